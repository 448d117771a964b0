/*
 * Turns clicks on push buttons into menus, dialogs, restored defaults or help. A window is hooked
 * at its first refresh: SharedControlProc then finds the control in the window's user data and
 * hands it the messages, and WindowProc follows the mouse before passing them to the previous
 * procedure. Clicks arrive separately in OnCommand, which picks the work from the feature's
 * "*Action:" values and posts a refresh. The hook holds a raw pointer to the control, so the
 * destructor has to undo it.
 */
#include "ui/controls/button.h"

#include <memory>

#include "common/code_page_conversion.h"
#include "platform/controls.h"
#include "platform/htmlhelp.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"
#include "ui/controls/help_launcher.h"
#include "ui/controls/menus.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/commands/ui_command.h"
#include "ui/shell/display/dsp_dlg.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {
namespace {

constexpr int kSuffixOpens = 4;
constexpr UINT kSummaryIcon = 3045;

bool IsCancelLike(const std::string& feature) {
  return feature == "Defaults" || feature == "Cancel" || feature == "DefaultAll";
}

}  // namespace

LRESULT CALLBACK SharedControlProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The slot holds an IControlWindowProc pointer, so it must be read back as that very type; the
  // CCtrlBase part of the same object can lie at another address and is reached by the
  // dynamic_cast below.
  auto* control = reinterpret_cast<IControlWindowProc*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!control) return DefWindowProcW(window, message, wparam, lparam);
  auto* base = dynamic_cast<CCtrlBase*>(control);
  CMsgInfo record(message, wparam, lparam, base ? base->GetDialogWindow() : nullptr);
  return control->WindowProc(record);
}

bool IsCancelTypeItem(HWND dialog, HWND window) {
  // GetDlgItem gives null for an item the dialog lacks, so a null window would otherwise match a
  // missing button.
  if (!dialog || !window) return false;
  for (int id : {IDCANCEL, 3110, 3033}) {
    if (window == GetDlgItem(dialog, id)) return true;
  }
  return false;
}

CButton::~CButton() {
  // The window may be gone before the control. If it is still there, its old procedure comes back
  // first and the pointer is cleared after that, so no later message reaches the deleted object.
  if (subclassed && controlWindow && IsWindow(controlWindow)) {
    if (previousWindowProc) {
      SetWindowLongPtrW(controlWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousWindowProc));
    }
    SetWindowLongPtrW(controlWindow, GWLP_USERDATA, 0);
  }
}

std::vector<std::string> CButton::ActionValues() const {
  std::vector<std::string> values;
  const std::string feature = GetFeatureName();
  // A failed lookup may leave values behind; clearing them lets callers take an empty list as "no
  // action".
  if (dataMgr && !feature.empty() && dataMgr->GetFeatureAttribute(feature, "*Action:", values) != S_OK) {
    values.clear();
  }
  return values;
}

int CButton::SheetKind() const { return owner ? static_cast<int>(owner->SheetKind()) : 1; }

LRESULT CButton::OnCommand(CMsgInfo& message) {
  // Help is settled before any action is looked up and returns 0 without posting a refresh.
  if (GetFeatureName() == "Help") {
    ShowHelp();
    FocusBack();
    return 0;
  }
  const std::vector<std::string> action = ActionValues();
  if (action.empty()) return 1;
  const std::string& kind = action[0];
  const std::string target = action.size() > 1 ? action[1] : std::string();
  if (kind == "OpenMenu") {
    OpenMenu(target);
    FocusBack();
  } else if (kind == "OpenDialog") {
    OpenDialog(target);
    FocusBack();
  } else if (kind == "Default") {
    // Here the focus returns before the work, while the other kinds give it back afterwards.
    FocusBack();
    RestoreDefaults();
  } else if (kind == "DefaultAll") {
    RestoreAllDefaults();
    FocusBack();
  } else {
    FocusBack();
  }
  message.PostRefresh();
  return 1;
}

void CButton::Refresh(unsigned char flags, bool value_changed) {
  // The list depends on the bound feature and is rebuilt on a rebind only; the value is refreshed
  // each time. SubclassWindow does nothing once the window is hooked.
  if (flags & kFlagRebound) RefreshList(flags, value_changed);
  RefreshValue();
  SubclassWindow();
}

std::u16string CButton::GetDisplayText() {
  // The suffix has to be set before the base builds the caption. "OpenVersions" goes without one
  // even when it opens something.
  SetSuffixStringId(HasDialogOrMenuAction() && GetFeatureName() != "OpenVersions" ? kSuffixOpens : 0);
  return CCtrlBase::GetDisplayText();
}

std::u16string CButton_DOT::GetDisplayText() {
  SetSuffixStringId(kSuffixOpens);
  return CCtrlBase::GetDisplayText();
}

DisplayState CButton::AdjustStateForSheet(DisplayState state) {
  const std::string feature = GetFeatureName();
  // These buttons keep the state they are given; the sheet's adjustment in the base applies to the
  // rest.
  if (feature == "OK" || feature == "Cancel" || feature == "Help" || HasDialogOrMenuAction()) return state;
  return CCtrlBase::AdjustStateForSheet(state);
}

void CButton::OpenMenu(const std::string& menu_name) {
  CCtrCreator creator(owner, dataMgr);
  std::unique_ptr<CMenuEntry> entry = creator.CreateMenu(dialogWindow, kTypeMenu, menu_name, 1);
  // The entry is owned here and destroyed on return, so the menu exists only for the length of
  // ShowBelow. An entry that is no CMenu is dropped unseen.
  if (auto* menu = dynamic_cast<CMenu*>(entry.get())) menu->ShowBelow(MenuAnchor());
}

void CButton::OpenDialog(const std::string& dialog_name) {
  std::unique_ptr<CDspDlg> dialog = CDspCreator().CreateDialog(owner, dataMgr, GetOwnerFlag(), dialog_name);
  if (!dialog) return;
  dialog->SetParentWindow(dialogWindow);
  // Only the number of values counts: kind, target and any third one ask for the property sheet
  // command. If the dialog made is not a sheet, it opens as a plain dialog below.
  if (ActionValues().size() == 3) {
    if (auto* sheet = dynamic_cast<CDspPropSheet*>(dialog.get())) {
      CUICmd_OpenPropSheet(sheet, dataMgr, GetFeatureName()).Execute();
      return;
    }
  }
  CUICmd_OpenDlg(dialog.get(), dataMgr).Execute();
}

void CButton::RestoreDefaults() { CUICmd_Default(dataMgr, SheetKind(), displayLayoutName).Execute(); }

void CButton::RestoreDefaultsFuncID1646() {
  CUICmd_Default_FuncID1646(dataMgr, SheetKind(), displayLayoutName).Execute();
}

void CButton::RestoreDefaultsPaperOutput() {
  CUICmd_Default_PaperOutput(dataMgr, SheetKind(), displayLayoutName).Execute();
}

void CButton::RestoreAllDefaults() { CUICmd_DefaultAll(dataMgr, SheetKind()).Execute(); }

void CButton::ShowHelp() {
  std::string down;
  // The hot key filter of the edit fields sets this mark. Finding it "True" uses it up: this call
  // only resets it and returns the focus, and the next one opens the help.
  if (dataMgr && dataMgr->GetCurrentOption("IsHelpHotKeyDown", down) == S_OK && down == "True") {
    dataMgr->SetCurrentOption("IsHelpHotKeyDown", "False");
    FocusBack();
    return;
  }
  std::u16string file;
  if (!owner || !owner->GetHelpFileName(file) || !dataMgr) return;
  const std::string topic = CLayoutQuery(dataMgr).GetLayoutAttrID(displayLayoutName, "*HelpTopic:");
  if (topic.empty()) return;
  // HTML Help addresses a page inside a help file as file::topic, so "a.chm" and "/b.htm" become
  // "a.chm::/b.htm".
  ShowHelpInThread(GetDesktopWindow(), file + u"::" + Utf8ToWide(topic), HH_DISPLAY_TOPIC, 0);
}

void CButton::SubclassWindow() {
  // Hooking twice would store SharedControlProc as its own predecessor, and CallWindowProcW would
  // then recurse without end.
  if (subclassed || !controlWindow) return;
  subclassed = true;
  // The pointer goes in before the procedure is swapped, since SharedControlProc without it would
  // send messages to DefWindowProcW, past the button's own procedure.
  SetWindowLongPtrW(controlWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<IControlWindowProc*>(this)));
  previousWindowProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(controlWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SharedControlProc)));
}

LRESULT CButton::WindowProc(CMsgInfo& message) {
  HWND window = controlWindow;
  switch (message.message) {
    case WM_LBUTTONDOWN:
      if (IsCancelLike(GetFeatureName())) dataMgr->SetCurrentOption("IsDefultCancelBtnDown", "True");
      break;
    case WM_LBUTTONUP: {
      const int pending = pendingCommandId;
      // A pending check lives until the next release, whatever the button.
      pendingCommandId = 0;
      if (!IsCancelLike(GetFeatureName())) break;
      dataMgr->SetCurrentOption("IsDefultCancelBtnDown", "False");
      // The coordinates are signed: with the mouse captured, a release left of or above the button
      // gives negative values, such as 0xFFFB for -5.
      const int x = static_cast<short>(LOWORD(message.lParam));
      const int y = static_cast<short>(HIWORD(message.lParam));
      RECT client{};
      GetClientRect(window, &client);
      // The right and bottom edges are exclusive: in a client area 80 wide, x = 79 is inside and x
      // = 80 outside.
      const bool outside = x < 0 || y < 0 || x >= client.right || y >= client.bottom;
      if (outside && pending != 0 && dialogWindow) {
        // Repeats the edit box's focus-loss notification so that its postponed check runs now.
        // Being posted, it reaches the dialog after the button has processed this release.
        PostMessageW(dialogWindow, WM_COMMAND, MAKEWPARAM(pending, kNotifyKillFocus),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialogWindow, pending)));
      }
      break;
    }
    case kMsgPendingCheck:
      pendingCommandId = static_cast<int>(static_cast<std::uint32_t>(message.lParam));
      return 1;
    default:
      break;
  }
  if (previousWindowProc) {
    return CallWindowProcW(previousWindowProc, window, message.message, message.wParam, message.lParam);
  }
  return DefWindowProcW(window, message.message, message.wParam, message.lParam);
}

LRESULT CButtonSummary::OnInitDialog(CMsgInfo& message) {
  std::u16string library;
  if (controlWindow && dataMgr && dataMgr->GetResourceDllName(u"Layout", library)) {
    if (HMODULE module = dataMgr->FindResourceModule(library, kSummaryIcon, RT_GROUP_ICON, 0)) {
      // Size 0 without LR_DEFAULTSIZE keeps the resource's own size, and a shared icon needs no
      // DestroyIcon. If any step fails, the button just stays without a picture.
      if (HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(kSummaryIcon), IMAGE_ICON, 0, 0, LR_SHARED)) {
        SendMessageW(controlWindow, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
      }
    }
  }
  return Update(message);
}

HWND CButtonSummary::MenuAnchor() {
  DWORD id = 0;
  if (dialogWindow && LayoutResource(anchorItemName, "Resource", id)) {
    // Falls back to the button itself when the anchor's name has no id or the dialog has no such
    // item.
    if (HWND anchor = GetDlgItem(dialogWindow, static_cast<int>(id))) return anchor;
  }
  return controlWindow;
}

}  // namespace Qvpf
