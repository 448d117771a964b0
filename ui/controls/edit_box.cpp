/*
 * Moves typed text between an edit window and the feature's display information, and restores the
 * earlier content when the text is refused. The plain box copies the window text on each update
 * notification, so its commit checks that copy; the number box ignores updates and parses the
 * window text itself when it loses the focus or is validated. Parsing leaves its result in
 * typedValue, which is scaled by the factor before it is stored and applied. Updating also hooks
 * the window procedure, so that hot keys are seen before the edit window handles them.
 */
#include "ui/controls/edit_box.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/text_transform.h"
#include "constraints/cst_numbered_messages.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "ui/controls/check_box.h"
#include "ui/controls/scaled_decimal.h"

namespace Qvpf {
namespace {

// Notifications of edit windows.
constexpr WORD kEditKillFocus = 0x0200;
constexpr WORD kEditUpdate = 0x0400;
// The window text buffer: at most 1023 characters take part in a check.
constexpr int kTextBuffer = 1024;

bool IsKillFocus(const CMsgInfo& message) {
  return message.message == WM_COMMAND && HIWORD(message.wParam) == kEditKillFocus;
}

}  // namespace

// --- CEditBox -----------------------------------------------------------------

CEditBox::~CEditBox() {
  // The window may already be destroyed, hence IsWindow. If it outlives this object, the hook must
  // go, or later messages would reach a deleted object.
  if (previousWindowProc && controlWindow && IsWindow(controlWindow)) {
    SetWindowLongPtrW(controlWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousWindowProc));
    SetWindowLongPtrW(controlWindow, GWLP_USERDATA, 0);
  }
}

LRESULT CEditBox::OnInitDialog(CMsgInfo& message) {
  leaving = false;
  return Update(message);
}

LRESULT CEditBox::Update(CMsgInfo& message) {
  // The base update runs first because the hook needs controlWindow; repeated updates are
  // harmless, as SubclassWindow does nothing once hooked.
  const LRESULT result = CCtrlBase::Update(message);
  SubclassWindow();
  return result;
}

LRESULT CEditBox::OnCommand(CMsgInfo& message) {
  if (message.message != WM_COMMAND) return 0;
  switch (HIWORD(message.wParam)) {
    case kEditKillFocus:
      return CommitText(message);
    case kEditUpdate:
      return OnTextChange(message);
    default:
      return 0;
  }
}

void CEditBox::RefreshList(unsigned char, bool) {
  SetItemText();
  if (dspInfo && dialogWindow && controlId != 0) {
    SendDlgItemMessageW(dialogWindow, controlId, EM_SETLIMITTEXT, static_cast<WPARAM>(dspInfo->GetMaxLength()), 0);
  }
  // Made anew because the checker is tied to the feature name, which may differ after a refresh.
  checker = std::make_unique<CCheckStringCode>(dataMgr->GetDeviceModelMgr(), GetFeatureName());
}

void CEditBox::RefreshValue() {
  if (dspInfo && controlWindow) SetWindowTextW(controlWindow, dspInfo->GetText().c_str());
  ApplyDisplayState();
}

LRESULT CEditBox::OnTextChange(CMsgInfo&) {
  if (!dspInfo) return 1;
  const std::u16string text = ReadText();
  if (text != dspInfo->GetText()) dspInfo->SetText(text);
  return 1;
}

LRESULT CEditBox::CommitText(CMsgInfo& message) {
  if (!dspInfo) return 1;
  const std::u16string text = dspInfo->GetText();
  if (!IsInRange(text)) {
    // The window's own undo brings back the text of the last commit; its
    // EN_UPDATE hands that text to the display information again.
    SendDlgItemMessageW(dialogWindow, controlId, EM_UNDO, 0, 0);
    // EM_UNDO is sent synchronously, so its update notification has already run OnTextChange and
    // GetText now gives the restored text, not the refused one.
    const auto end = static_cast<WPARAM>(dspInfo->GetText().size());
    SendDlgItemMessageW(dialogWindow, controlId, EM_SETSEL, end, static_cast<LPARAM>(end));
  } else if (dspInfo->Apply()) {
    message.PostRefresh();
  }
  // Runs after acceptance and refusal alike: a later undo cannot go back past the text as it
  // stands now.
  SendDlgItemMessageW(dialogWindow, controlId, EM_EMPTYUNDOBUFFER, 0, 0);
  return 1;
}

// Both limits are inclusive and count UTF-16 units: with limits 1 and 8, an empty text and one of
// 9 units are refused, one of 8 passes.
bool CEditBox::IsInRange(const std::u16string& text) {
  if (!dspInfo) return false;
  const auto length = static_cast<long long>(text.size());
  return length >= dspInfo->GetMinLength() && length <= dspInfo->GetMaxLength() && CheckTextCharacters(text);
}

// Millimetres also serve when the setting cannot be read or holds another word.
int CEditBox::GetUnitKind() {
  std::string units;
  if (dataMgr->GetCurrentOption("Units", units) != S_OK) return kUnitMillimetres;
  if (units == "Inches") return kUnitInches;
  if (units == "Point") return kUnitPoints;
  return kUnitMillimetres;
}

std::u16string CEditBox::ReadText() {
  std::vector<WCHAR> buffer(kTextBuffer, 0);
  const UINT length = GetDlgItemTextW(dialogWindow, controlId, buffer.data(), kTextBuffer);
  return std::u16string(buffer.data(), std::min<UINT>(length, kTextBuffer - 1));
}

void CEditBox::SetTextAndCaret(const std::u16string& text) {
  SetDlgItemTextW(dialogWindow, controlId, text.c_str());
  const auto end = static_cast<WPARAM>(text.size());
  SendDlgItemMessageW(dialogWindow, controlId, EM_SETSEL, end, static_cast<LPARAM>(end));
}

// Only a focus loss can be exempt from the check. The two focus tests come last because they may
// post messages, which must not happen when busy or leaving already decides.
bool CEditBox::IsCheckWanted(CMsgInfo* message) {
  if (!message) return false;
  if (!IsKillFocus(*message)) return true;
  return !busy && !leaving && !IsCancelFocused() && !IsFocusOnRelatedControl(*message);
}

bool CEditBox::IsCancelFocused() {
  HWND focus = GetFocus();
  if (IsCancelTypeItem(dialogWindow, focus)) {
    std::string down;
    if (dataMgr->GetCurrentOption("IsDefultCancelBtnDown", down) == S_OK && down == "True") {
      // The focused Cancel item gets a message carrying this box's id, since the check is skipped
      // here.
      PostMessageW(focus, kMsgPendingCheck, 0, static_cast<LPARAM>(controlId));
      return true;
    }
  }
  HWND sheet = dialogWindow ? GetParent(dialogWindow) : nullptr;
  // The null tests matter: without them, no focus and no Cancel button would compare equal.
  return focus && sheet && focus == GetDlgItem(sheet, IDCANCEL);
}

bool CEditBox::IsFocusOnRelatedControl(CMsgInfo& message) {
  const std::string related = dataMgr->GetLayoutAttrID(itemName, "*RelatedCtrlID:");
  if (related.empty()) return false;
  DWORD id = 0;
  if (!LayoutResource(related, "Resource", id)) return false;
  HWND focus = GetFocus();
  if (!focus || !dialogWindow || focus != GetDlgItem(dialogWindow, static_cast<int>(id))) return false;
  // The caller skips its check in this case, so the refresh is requested here.
  message.PostRefresh();
  return true;
}

long CEditBox::OnHotKey(CMsgInfo& message) {
  CHotKeyEvent hot_key(message, dataMgr, this, controlWindow, dialogWindow);
  return hot_key.OnKey();
}

LRESULT CEditBox::WindowProc(CMsgInfo& message) {
  if (OnHotKey(message) != 0) return 0;
  if (!previousWindowProc) return static_cast<LRESULT>(static_cast<LONG>(E_FAIL));
  return CallWindowProcW(previousWindowProc, controlWindow, message.message, message.wParam, message.lParam);
}

void CEditBox::SubclassWindow() {
  // Hooking twice would save the shared procedure as the previous one, and forwarding would then
  // call itself endlessly.
  if (previousWindowProc || !controlWindow) return;
  previousWindowProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(controlWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SharedControlProc)));
  // Cast to the interface first: with two base classes its address can differ from that of the
  // whole object.
  SetWindowLongPtrW(controlWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<IControlWindowProc*>(this)));
}

// --- CEditBox_Value -------------------------------------------------------------

bool CEditBox_Value::Validate() {
  if (!dspInfo) return true;
  const DisplayState state = dspInfo->GetState();
  if (state == kStateNormal || state == kStateDimmed || state == kStateHidden) {
    std::u16string text = ReadText();
    if (NormalizeText(text)) {
      // The message box and SetFocus can cause another focus loss; busy keeps IsCheckWanted from
      // letting a second message appear.
      busy = true;
      ShowValueMessage();
      SetValueText(ToDisplayValue(dspInfo->GetValue()));
      if (controlWindow) SetFocus(controlWindow);
      busy = false;
      return false;
    }
    dspInfo->SetValue(ToStoredValue(typedValue));
    dspInfo->Apply();
  }
  // Other states show no number to read: nothing is written.
  return true;
}

void CEditBox_Value::OnLeave(CMsgInfo&) {
  // Unfinished typing is dropped in favour of the stored number; leaving then stays set until
  // OnInitDialog clears it.
  if (dspInfo) SetValueText(ToDisplayValue(dspInfo->GetValue()));
  leaving = true;
}

void CEditBox_Value::RefreshList(unsigned char flags, bool value_changed) {
  CEditBox::RefreshList(flags, value_changed);
  if (titleWindow) SetWindowTextW(titleWindow, GetDisplayText().c_str());
  if (dialogWindow && controlId != 0) {
    int maximum = 0;
    int minimum = 0;
    GetRange(maximum, minimum);
    // Replaces the limit set by the base. Both ends are measured because of the minus sign: a
    // range of -100 to 50 needs 4 characters, though the maximum needs only 2.
    const std::size_t limit = std::max(FormatValue(maximum).size(), FormatValue(minimum).size());
    SendDlgItemMessageW(dialogWindow, controlId, EM_SETLIMITTEXT, static_cast<WPARAM>(limit), 0);
  }
}

void CEditBox_Value::RefreshValue() {
  if (dspInfo) SetValueText(dspInfo->GetValue());
  ApplyDisplayState();
}

void CEditBox_Value::Refresh(unsigned char flags, bool value_changed) {
  RefreshList(flags, value_changed);
  RefreshValue();
}

LRESULT CEditBox_Value::CommitText(CMsgInfo& message) {
  if (!dspInfo) return 1;
  std::u16string text = ReadText();
  // NormalizeText returns true for a refused text, so typedValue may be used only in this branch.
  if (!NormalizeText(text)) {
    dspInfo->SetValue(ToStoredValue(typedValue));
    SetValueText(dspInfo->GetValue());
    dspInfo->Apply();
    message.PostRefresh();
  } else if (IsCheckWanted(&message)) {
    ShowValueMessage();
    SetValueText(dspInfo->GetValue());
    if (controlWindow) SetFocus(controlWindow);
  }
  return 1;
}

bool CEditBox_Value::NormalizeText(std::u16string& text) {
  if (!dspInfo) return true;
  return NormalizeIntegerText(text, typedValue, factor, dspInfo->GetMinValue(), dspInfo->GetMaxValue());
}

void CEditBox_Value::ShowValueMessage() {
  if (!dspInfo) return;
  int maximum = 0;
  int minimum = 0;
  GetRange(maximum, minimum);
  const std::u16string label = LabelBeforePlaceholder(RemoveAccelerator(SelectTextVariant(dspInfo->GetDisplayName())));
  CCstMessage_01 message(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  message.ShowFor(label, FormatValue(minimum), FormatValue(maximum));
}

// Multiplies in 64 bits and clamps: with factor 10, a shown 300000000 becomes 2147483647 instead
// of overflowing.
int CEditBox_Value::ToStoredValue(int shown) {
  const long long stored = static_cast<long long>(shown) * factor;
  return static_cast<int>(std::clamp<long long>(stored, INT32_MIN, INT32_MAX));
}

// Division drops the remainder: with factor 10, a stored 127 shows as 12, which converts back to
// 120. A factor of 0 leaves the number unscaled.
int CEditBox_Value::ToDisplayValue(int stored) { return factor != 0 ? stored / factor : stored; }

void CEditBox_Value::SetValueText(int shown) { SetTextAndCaret(FormatValue(shown)); }

// The limits are held in stored units and are converted here to the units the user sees.
void CEditBox_Value::GetRange(int& maximum, int& minimum) {
  maximum = ToDisplayValue(GetMaxValue());
  minimum = ToDisplayValue(GetMinValue());
}

std::u16string CEditBox_Value::FormatValue(int value) {
  // The longest int, -2147483648, takes 11 characters and the terminator, so 16 suffice.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

int CEditBox_Value::GetMinValue() { return dspInfo ? dspInfo->GetMinValue() : 0; }

int CEditBox_Value::GetMaxValue() { return dspInfo ? dspInfo->GetMaxValue() : 0; }

}  // namespace Qvpf
