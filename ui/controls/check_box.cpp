/*
 * Keeps a tick box in step with an on/off feature and filters the keys typed in edit fields. A
 * click maps the tick to an option and selects it; a refresh maps the selected option back to the
 * tick. The key filter validates the field before the focus may move on and leaves marks in the
 * data manager's current options, which the buttons share.
 */
#include "ui/controls/check_box.h"

#include "constraints/cst_message.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "settings/data_mgr.h"

namespace Qvpf {

unsigned FindBooleanOptionIndex(CCtrlBase* control, bool on) {
  CDspInfo* info = control ? control->GetDspInfo() : nullptr;
  if (!info) return 0;
  for (unsigned i = 0; i < info->GetOptionCount(); ++i) {
    const std::string keyword = info->GetOptionKeyword(i);
    if (on ? (keyword == "On" || keyword == "True") : (keyword == "Off" || keyword == "False")) return i;
  }
  // No match looks the same as a match at index 0.
  return 0;
}

void CCheckBox::RefreshValue() {
  if (dspInfo && dialogWindow && controlId != 0) {
    const bool ticked = dspInfo->GetSelectedIndex() == FindBooleanOptionIndex(this, true);
    CheckDlgButton(dialogWindow, controlId, ticked ? BST_CHECKED : BST_UNCHECKED);
  }
  ApplyDisplayState();
}

std::unique_ptr<CCstMessageCreator> CCheckBox::CreateMessageCreator() {
  return std::make_unique<CCstMessageCreator>(dataMgr, StringLibraryName(dataMgr), dialogWindow);
}

LRESULT CCheckBox::OnCommand(CMsgInfo& message) {
  if (!dspInfo) return 1;
  const std::unique_ptr<CCstMessageCreator> creator = CreateMessageCreator();
  const bool ticked = IsDlgButtonChecked(dialogWindow, controlId) == BST_CHECKED;
  const unsigned index = FindBooleanOptionIndex(this, ticked);
  // SelectIndex takes a position among the shown options, not an index: with one hidden option
  // ahead of it, index 2 becomes position 1.
  dspInfo->SelectIndex(creator.get(), dspInfo->CountShownBefore(index));
  message.PostRefresh();
  return 1;
}

namespace {

bool IsDigitOrLetter(WPARAM key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'); }

bool SameKey(char c, WPARAM key) {
  if (key >= '0' && key <= '9') return c == static_cast<char>(key);
  // Letter key codes equal the capitals, so 'K' matches both "K" and "k" in the table.
  return c == static_cast<char>(key) || c == static_cast<char>(key - 'A' + 'a');
}

}  // namespace

long CHotKeyEvent::OnKey() {
  const WPARAM key = message.wParam;
  switch (message.message) {
    case WM_KEYDOWN:
      if (key != VK_F1) return 0;
      dataMgr->SetCurrentOption("IsHelpHotKeyDown", "True");
      if (control && control->ValidateOnLeave()) control->OnHelp(message);
      return 1;
    case WM_SYSKEYDOWN:
      if (!IsDigitOrLetter(key)) return 0;
      if (key == 'D') {
        // Alt+D acts like holding a cancel-type button down; WM_SYSKEYUP below resets the mark.
        dataMgr->SetCurrentOption("IsDefultCancelBtnDown", "True");
      } else if (key == 'H') {
        // Set only when the field's value is refused, which makes CButton::ShowHelp skip the help
        // once.
        if (control && !control->ValidateOnLeave()) dataMgr->SetCurrentOption("IsHelpHotKeyDown", "True");
      } else {
        // Sent, not posted, so the dialog has handled it before the table is read.
        if (dialogWindow) SendMessageW(dialogWindow, WM_APP + 4, 0, 0);
        std::string table;
        if (dataMgr->GetCurrentOption("HotKeyTable", table) != S_OK) table.clear();
        for (char c : table) {
          if (!SameKey(c, key)) continue;
          if (control && !control->ValidateOnLeave()) SetFocus(editWindow);
          // One validation is enough, even if the table lists the key twice.
          break;
        }
      }
      return 1;
    case WM_SYSKEYUP:
      if (key != 'D') return 0;
      dataMgr->SetCurrentOption("IsDefultCancelBtnDown", "False");
      return 1;
    default:
      return 0;
  }
}

long CHotKeyEvent_DeleteAction::OnKey() {
  // A refused value ends Alt+D here, before the base can set the cancel mark.
  if (message.message == WM_SYSKEYDOWN && message.wParam == 'D' && control && !control->ValidateOnLeave()) {
    SetFocus(editWindow);
    return 1;
  }
  return CHotKeyEvent::OnKey();
}

}  // namespace Qvpf
