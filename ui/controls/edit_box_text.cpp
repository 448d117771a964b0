/*
 * Holds typed text to its feature's rules and runs the read-only summary box that opens a menu. A
 * checked box reads its window and tests the text with IsInRange; a good text goes to
 * lastAcceptedText and the display info, a refused one brings a message and the return of
 * lastAcceptedText. The derived boxes choose the message. The summary box hooks its window in
 * OnInitDialog, passes the focus on as soon as it arrives, and takes the hook off in its
 * destructor.
 */
#include "ui/controls/edit_box_text.h"

#include "common/text_transform.h"
#include "constraints/cst_numbered_messages.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"
#include "ui/controls/edit_text.h"
#include "ui/controls/menus.h"

namespace Qvpf {
namespace {

bool SettingIs(IDataMgr* data_mgr, const char* name, const char* value) {
  std::string current;
  return data_mgr->GetCurrentOption(name, current) == S_OK && current == value;
}

}  // namespace

// --- The checked text boxes ---------------------------------------------------

bool CEditBoxCheckedText::Validate() {
  // A control without display info, or not in the normal state, passes unchecked, so it cannot
  // hold the user in the display.
  if (!dspInfo || dspInfo->GetState() != kStateNormal) return true;
  if (IsInRange(ReadText())) return true;
  // The message and the focus change can send notifications back to the dialog before they return,
  // so busy covers the whole recovery.
  busy = true;
  ShowValueMessage();
  if (controlWindow) SetFocus(controlWindow);
  SetTextAndCaret(lastAcceptedText);
  busy = false;
  return false;
}

LRESULT CEditBoxCheckedText::OnInitDialog(CMsgInfo& message) {
  const LRESULT result = CEditBox::OnInitDialog(message);
  std::u16string current;
  const std::string feature = GetFeatureName();
  // With no feature name the setting is not read. Clearing after a failed read makes the empty
  // text the fallback for the first refusal.
  if (feature.empty() || dataMgr->GetCurrentOptionW(feature.c_str(), current) != S_OK) current.clear();
  lastAcceptedText = current;
  return result;
}

LRESULT CEditBoxCheckedText::CommitText(CMsgInfo& message) {
  if (!dspInfo || !IsCheckWanted(&message)) return 1;
  const std::u16string text = ReadText();
  if (IsInRange(text)) {
    // The fallback moves on before the text is applied, and the refresh is requested last, after
    // Apply has run.
    lastAcceptedText = text;
    dspInfo->SetText(text);
    dspInfo->Apply();
    message.PostRefresh();
  } else {
    ShowValueMessage();
    if (controlWindow) {
      SetWindowTextW(controlWindow, lastAcceptedText.c_str());
      SetFocus(controlWindow);
    }
  }
  return 1;
}

bool CEditBoxCheckedText::CheckTextCharacters(const std::u16string& text) {
  // Before the first list refresh there are no rules to hold the text to.
  return !checker || checker->CheckText(text, singleByteOnly ? 1 : 0);
}

void CEditBoxSBCS::ShowValueMessage() {
  CCstMessage_54 message(dataMgr, StringLibraryName(dataMgr), dialogWindow, GetFeatureName());
  message.Show();
}

void CEditBoxMBCS::ShowValueMessage() {
  if (IsPjlUtf8Enabled(dataMgr)) {
    CCstMessage_119 message(dataMgr, StringLibraryName(dataMgr), dialogWindow, GetFeatureName());
    message.Show();
    return;
  }
  CCstMessage_24 message(dataMgr, StringLibraryName(dataMgr), dialogWindow, GetFeatureName());
  message.Show();
}

bool CEditBoxMBCS::TruncateToLimit(std::u16string& text) {
  // Without display info the limit passed on is 0, not "unlimited".
  return TruncateToJobTextLimit(dataMgr, text, dspInfo ? dspInfo->GetMaxLength() : 0);
}

void CEditBoxMBCS_UserID::ShowValueMessage() {
  // The base method chooses between its two messages itself, so the labelled message below is left
  // for job text that is not UTF-8 on a device type other than "MF".
  if (IsPjlUtf8Enabled(dataMgr) || SettingIs(dataMgr, "pfsst_DeviceType", "MF")) {
    CEditBoxMBCS::ShowValueMessage();
    return;
  }
  const std::u16string label = RemoveAccelerator(SelectTextVariant(GetFeatureDisplayName()));
  CCstMessage_05 message(dataMgr, StringLibraryName(dataMgr), dialogWindow, GetFeatureName());
  message.ShowFor(label);
}

// --- The summary boxes ----------------------------------------------------------

LRESULT CSubClass_Summary::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Windows makes WM_CONTEXTMENU out of the right button's release, so the button messages are
  // swallowed together with it.
  if (message == WM_CONTEXTMENU || message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) return 1;
  return CSubClassBase::WindowProc(window, message, wparam, lparam);
}

CEditBox_Summary::~CEditBox_Summary() {
  // The hook object goes with this control: the edit window gets the
  // procedure it had before both takeovers.
  if (!controlWindow || !IsWindow(controlWindow) || summarySubclass.GetWindow() != controlWindow) return;
  SetWindowLongPtrW(controlWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(summarySubclass.GetPreviousWindowProc()));
  SetWindowLongPtrW(controlWindow, GWLP_USERDATA, 0);
  // The property goes only while it still points to this object's hook; a value set by another
  // hook stays.
  if (GetPropW(controlWindow, kSubClassProperty) == &summarySubclass) RemovePropW(controlWindow, kSubClassProperty);
  previousWindowProc = nullptr;
}

LRESULT CEditBox_Summary::OnInitDialog(CMsgInfo& message) {
  // The comparison keeps a second initialization from hooking the same window again.
  if (controlWindow && summarySubclass.GetWindow() != controlWindow) summarySubclass.Attach(controlWindow);
  leaving = false;
  return Update(message);
}

LRESULT CEditBox_Summary::OnCommand(CMsgInfo& message) {
  if (message.message != WM_COMMAND || HIWORD(message.wParam) != EN_SETFOCUS) return CEditBox::OnCommand(message);
  // The focus leaves before the menu opens. The search can come back to this box when it is the
  // sole tab stop; the focus is then given to no window.
  HWND next = dialogWindow ? GetNextDlgTabItem(dialogWindow, controlWindow, FALSE) : nullptr;
  SetFocus(next && next != controlWindow ? next : nullptr);
  if (OpenMenu(GetMenuName())) message.PostRefresh();
  return 1;
}

LRESULT CEditBox_Summary::OnCtlColor(CMsgInfo& message) {
  auto dc = reinterpret_cast<HDC>(message.wParam);
  if (dc) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  }
  // A read-only edit window would otherwise get the dialog's face colour. System brushes are
  // shared and must not be deleted by the caller.
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

bool CEditBox_Summary::OpenMenu(const std::string& menu_name) {
  if (menu_name.empty()) return false;
  CCtrCreator creator(owner, dataMgr);
  std::unique_ptr<CMenuEntry> entry = creator.CreateMenu(dialogWindow, kTypeMenu, menu_name, 1);
  // An entry that is not a CMenu is not shown, yet the result is still true. The entry is freed on
  // return.
  if (auto* menu = dynamic_cast<CMenu*>(entry.get()); menu && controlWindow) menu->ShowBelow(controlWindow);
  return true;
}

std::string CEditBox_Summary::MenuUnlessButtonDisabled(const std::string& button, const std::string& menu) {
  DWORD id = 0;
  if (LayoutResource(button, "Resource", id) && dialogWindow) {
    // Only a window that exists and is disabled holds the menu back; a missing layout item or
    // window does not.
    HWND window = GetDlgItem(dialogWindow, static_cast<int>(id));
    if (window && !IsWindowEnabled(window)) return {};
  }
  return menu;
}

}  // namespace Qvpf
