/*
 * Runs a combo box with a field to type in, and a variant that holds the text to rules and limits.
 * Update hooks the edit window inside the combo box, whose messages then go through the hot-key
 * filter before the procedure it had. Refresh sets the list from the selected option and the field
 * from the feature's text, which may differ. In the variant, selectionEnded carries the news of a
 * choice from one notification to the close-up after it. The destructor gives the edit window its
 * procedure back.
 */
#include "ui/controls/edit_combo_box.h"

#include <vector>

#include "platform/codepage.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "settings/model_helpers.h"
#include "settings/rule_helpers.h"
#include "ui/controls/check_box.h"
#include "ui/controls/edit_text.h"

namespace Qvpf {
namespace {

BOOL CALLBACK KeepLastChild(HWND child, LPARAM last) {
  *reinterpret_cast<HWND*>(last) = child;
  // Going on to the end leaves the last child in the caller's variable; with no child the variable
  // keeps its null.
  return TRUE;
}

UINT CodePageOf(IDataMgr* data_mgr) { return GetSettingsCodePage(data_mgr->GetDeviceModelMgr()); }

}  // namespace

// --- CEditComboBox --------------------------------------------------------------

CEditComboBox::~CEditComboBox() {
  // A stored procedure means the hook was made. The window may already be destroyed by now, hence
  // the IsWindow test.
  if (previousEditProc && editWindow && IsWindow(editWindow)) {
    SetWindowLongPtrW(editWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousEditProc));
    SetWindowLongPtrW(editWindow, GWLP_USERDATA, 0);
  }
}

LRESULT CEditComboBox::OnInitDialog(CMsgInfo& message) {
  // A refused or left mark from an earlier showing would keep ShouldCommitOnKillFocus from
  // committing.
  flags = 0;
  return CComboBox::OnInitDialog(message);
}

LRESULT CEditComboBox::Update(CMsgInfo& message) {
  // This goes to CCtrlBase directly, past the combo box's own level. Update may run many times, as
  // SubclassEdit does nothing once the hook is made.
  const LRESULT result = CCtrlBase::Update(message);
  SubclassEdit();
  return result;
}

LRESULT CEditComboBox::OnCommand(CMsgInfo& message) {
  if (message.message == WM_COMMAND) {
    switch (HIWORD(message.wParam)) {
      case CBN_KILLFOCUS:
        return OnEditKillFocus(message);
      case CBN_EDITUPDATE:
        return OnEditUpdate(message);
      default:
        break;
    }
  }
  return CComboBox::OnCommand(message);
}

void CEditComboBox::Refresh(unsigned char refresh_flags, bool value_changed) {
  if (!dspInfo) return;
  // The list is rebuilt before a row is selected, because the row number counts in the new list.
  if (controlWindow && (refresh_flags & (kFlagRebound | kFlagOptionStatesChanged))) FillList(false);
  if (controlWindow && (refresh_flags != 0 || value_changed) &&
      dspInfo->GetSelectedIndex() < dspInfo->GetOptionCount()) {
    // Options that are not shown have no row, so the option index is turned into a row: if 3 shown
    // options come before option 5, row 3 is selected.
    SendMessageW(controlWindow, CB_SETCURSEL, dspInfo->CountShownBefore(dspInfo->GetSelectedIndex()), 0);
  }
  RefreshList(refresh_flags, value_changed);
  // CB_SETCURSEL puts the row's text into the field, so the feature's own text has to be written
  // after it.
  RefreshValue();
  UpdateToolTipText();
}

void CEditComboBox::RefreshValue() {
  if (dspInfo) SetEditText(SelectTextVariant(dspInfo->GetText()));
  ApplyDisplayState();
}

std::u16string CEditComboBox::GetEditText() {
  if (!controlWindow) return {};
  const auto length = static_cast<int>(SendMessageW(controlWindow, WM_GETTEXTLENGTH, 0, 0));
  if (length <= 0) return {};
  std::vector<WCHAR> buffer(static_cast<std::size_t>(length) + 1, 0);
  // The buffer has room for the terminating null. The copied count sets the length, since
  // WM_GETTEXTLENGTH may report more than is there.
  const UINT copied = GetDlgItemTextW(dialogWindow, controlId, buffer.data(), length + 1);
  return std::u16string(buffer.data(), copied);
}

void CEditComboBox::SetEditText(const std::u16string& text) {
  if (!controlWindow) return;
  SetWindowTextW(controlWindow, text.c_str());
  const auto end = static_cast<WORD>(text.size());
  // Equal start and end select nothing and just place the caret: "abc" gives 3 and 3.
  SendMessageW(controlWindow, CB_SETEDITSEL, 0, MAKELPARAM(end, end));
}

bool CEditComboBox::ShouldCommitOnKillFocus(CMsgInfo* message) {
  if (!message) return false;
  if (message->message != WM_COMMAND || HIWORD(message->wParam) != CBN_KILLFOCUS) return true;
  // Moving to a cancel-type item gives up the typed text instead of committing it.
  if (IsCancelTypeItem(dialogWindow, GetFocus())) return false;
  return (flags & (kEditComboRefused | kEditComboLeft)) == 0;
}

void CEditComboBox::SubclassEdit() {
  // Hooking twice would store SharedControlProc as the previous procedure, and OnEditMessage would
  // then call itself without end.
  if (previousEditProc || !controlWindow) return;
  HWND last = nullptr;
  EnumChildWindows(controlWindow, &KeepLastChild, reinterpret_cast<LPARAM>(&last));
  if (!last) return;
  editWindow = last;
  previousEditProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(editWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SharedControlProc)));
  // The cast to IControlWindowProc comes first because, with two base classes, that part of the
  // object can lie at another address than the object itself.
  SetWindowLongPtrW(editWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<IControlWindowProc*>(this)));
}

LRESULT CEditComboBox::OnEditMessage(CMsgInfo& message) {
  CHotKeyEvent hot_key(message, dataMgr, this, editWindow, dialogWindow);
  if (const long handled = hot_key.OnKey()) return handled;
  if (!previousEditProc) return static_cast<LRESULT>(static_cast<LONG>(E_FAIL));
  return CallWindowProcW(previousEditProc, editWindow, message.message, message.wParam, message.lParam);
}

// --- CEditComboBox_Favorite ---------------------------------------------------------

LRESULT CEditComboBox_Favorite::OnCommand(CMsgInfo& message) {
  if (message.message != WM_COMMAND) return CEditComboBox::OnCommand(message);
  LRESULT result = 0;
  switch (HIWORD(message.wParam)) {
    case CBN_EDITUPDATE:
      result = OnEditUpdate(message);
      break;
    case CBN_CLOSEUP:
      result = OnCloseUp(message);
      break;
    case CBN_SELENDOK:
      // The close-up that follows shows the chosen option.
      result = OnSelChange(message);
      // Returning here skips the reset below, so the mark lasts until the close-up.
      selectionEnded = true;
      return result;
    case CBN_SELENDCANCEL:
      break;
    default:
      return CEditComboBox::OnCommand(message);
  }
  selectionEnded = false;
  return result;
}

LRESULT CEditComboBox_Favorite::OnCloseUp(CMsgInfo& message) {
  // After a choice the control is refreshed from the feature; a close-up without one is handled
  // like a change of the typed text.
  return selectionEnded ? Update(message) : OnEditUpdate(message);
}

bool CEditComboBox_Favorite::ValidateText(const std::u16string& text, bool refuse_blank) {
  const auto length = static_cast<long long>(text.size());
  if (!IsTextAcceptable(text) || length < GetMinTextLength() || length > GetMaxTextLength()) return false;
  // The empty text does not count as white space, so it is refused only by a minimum length above
  // 0.
  return !(refuse_blank && IsWhiteSpaceText(text));
}

bool CEditComboBox_Favorite::IsTextAcceptable(const std::u16string& text) {
  if (textChecker && !textChecker->CheckText(text, 0)) return false;
  long long length = static_cast<long long>(text.size());
  // Outside UTF-8 the limit counts bytes: four double-byte characters make 8 and fail a limit of
  // 6, though they are 4 units long. The empty text is skipped because WideCharToMultiByte takes a
  // source length of 0 as an error.
  if (!IsPjlUtf8Enabled(dataMgr) && !text.empty()) {
    length = WideCharToMultiByte(CodePageOf(dataMgr), 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  }
  return length <= GetMaxTextLength();
}

void CEditComboBox_Favorite::InitializeTextCheck(const std::string& feature) {
  SetItemText();
  // This limit counts characters, so a limit in bytes still depends on IsTextAcceptable or
  // TruncateToMaxLength.
  if (controlWindow) SendMessageW(controlWindow, CB_LIMITTEXT, static_cast<WPARAM>(GetMaxTextLength()), 0);
  textChecker = std::make_unique<CCheckStringCode>(dataMgr->GetDeviceModelMgr(), feature);
}

bool CEditComboBox_Favorite::TruncateToMaxLength(std::u16string& text) {
  return TruncateToJobTextLimit(dataMgr, text, GetMaxTextLength());
}

}  // namespace Qvpf
