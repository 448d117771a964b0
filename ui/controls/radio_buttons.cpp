/*
 * Shows the options of a feature as radio buttons and turns a click into a selection. Initialize
 * hides an unavailable group or registers tooltips, RefreshList builds the buttons from the child
 * layout items, and RefreshValue marks the selected one and applies visibility. The index in
 * buttons is also the option index, which links texts, states, help topics and clicks. Until
 * RefreshList has run, buttons is empty and lookups by window or id find only the group's own
 * controls.
 */
#include "ui/controls/radio_buttons.h"

#include "common/text_transform.h"
#include "constraints/cst_message.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"

namespace Qvpf {

std::list<std::string> CRadioButtons::ChildItems() {
  std::list<std::string> children;
  CLayoutQuery(dataMgr).EnumLayout(itemName, children, true);
  return children;
}

void CRadioButtons::HideChildren() {
  // The children are read from the layout rather than from buttons, so hiding also works in
  // Initialize, where buttons has just been emptied.
  for (const std::string& child : ChildItems()) {
    DWORD id = 0;
    HWND window = LayoutResource(child, "Resource", id) && dialogWindow ? GetDlgItem(dialogWindow, static_cast<int>(id))
                                                                        : nullptr;
    if (window) {
      SetDisplayState(kStateHidden, window);
    } else {
      SetDisplayState(kStateHidden, nullptr);
    }
  }
}

bool CRadioButtons::Initialize(CToolTip* tooltip) {
  CCtrlBase::Initialize(tooltip);
  if (!dspInfo) return false;
  buttons.clear();
  const bool available = IsAvailable();
  if (!available) {
    HideChildren();
    return false;
  }
  if (tooltip) {
    for (const std::string& child : ChildItems()) {
      DWORD id = 0;
      // A child without a resource id or window simply gets no tooltip.
      if (!LayoutResource(child, "Resource", id) || !dialogWindow) continue;
      if (HWND window = GetDlgItem(dialogWindow, static_cast<int>(id))) tooltip->AddTool(window);
    }
  }
  return true;
}

void CRadioButtons::RefreshList(unsigned char, bool) {
  SetItemText();
  buttons.clear();
  const std::string group_topic = CCtrlBase::GetHelpTopic();
  // Every child gets an entry, even without a window. Skipping one would shift later buttons away
  // from their options.
  for (const std::string& child : ChildItems()) {
    Button button;
    DWORD id = 0;
    if (LayoutResource(child, "Resource", id)) {
      button.id = static_cast<int>(id);
      button.window = dialogWindow ? GetDlgItem(dialogWindow, button.id) : nullptr;
    }
    button.helpTopic = CLayoutQuery(dataMgr).GetLayoutAttrID(child, "*HelpTopic:");
    if (button.helpTopic.empty()) button.helpTopic = group_topic;
    buttons.push_back(std::move(button));
  }
  SetButtonTexts();
}

bool CRadioButtons::SetButtonTexts() {
  if (!dspInfo) return true;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (!buttons[i].window) continue;
    const std::u16string label = SelectTextVariant(dspInfo->GetOptionDisplayName(static_cast<unsigned>(i)));
    SetDlgItemTextW(dialogWindow, buttons[i].id, label.c_str());
  }
  return true;
}

void CRadioButtons::RefreshValue() {
  if (dspInfo && !buttons.empty() && dspInfo->GetSelectedIndex() < buttons.size()) {
    const Button& selected = buttons[dspInfo->GetSelectedIndex()];
    // CheckRadioButton clears the other buttons in the id range from first to last, so the
    // children's resource ids must lie between those of the first and last child.
    if (selected.window) CheckRadioButton(dialogWindow, buttons.front().id, buttons.back().id, selected.id);
  }
  ApplyDisplayState();
}

void CRadioButtons::ApplyDisplayState() {
  ApplyDisplayStateTo(nullptr);
  if (!dspInfo) return;
  const DisplayState feature = dspInfo->GetState();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (!buttons[i].window) continue;
    const DisplayState option = dspInfo->GetOptionState(static_cast<unsigned>(i));
    // Hidden wins over dimmed, whether it comes from the feature or the option: a hidden option in
    // a dimmed feature is hidden.
    DisplayState state = kStateNormal;
    if (feature == kStateHidden || option == kStateHidden) {
      state = kStateHidden;
    } else if (feature == kStateDimmed || option == kStateDimmed) {
      state = kStateDimmed;
    }
    if (!GetOwnerFlag()) state = AdjustStateForSheet(state);
    SetDisplayState(state, buttons[i].window);
  }
  // This comes last so that it overrides the states the loop has just set.
  if (!IsAvailable()) HideChildren();
}

bool CRadioButtons::IsItemId(UINT id) {
  // A button without a resource keeps id 0, so an id of 0 would otherwise match it.
  if (id == 0) return false;
  if (CCtrlBase::IsItemId(id)) return true;
  for (const Button& button : buttons) {
    if (button.id == static_cast<int>(id)) return true;
  }
  return false;
}

bool CRadioButtons::IsControlWindow(HWND window) {
  if (!window) return false;
  if (CCtrlBase::IsControlWindow(window)) return true;
  return ButtonAt(window) >= 0;
}

int CRadioButtons::ButtonAt(HWND window) const {
  // Buttons without a window hold null, so a null argument must be refused before the search.
  if (!window) return -1;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].window == window) return static_cast<int>(i);
  }
  return -1;
}

LRESULT CRadioButtons::OnCommand(CMsgInfo& message) {
  // Only a click selects; focus changes and other notifications do not.
  if (HIWORD(message.wParam) != BN_CLICKED || !dspInfo) return 1;
  // The choice is read back from the dialog, and the value buttons.size() means that no button is
  // checked.
  std::size_t checked = buttons.size();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].window && IsDlgButtonChecked(dialogWindow, buttons[i].id) == BST_CHECKED) {
      checked = i;
      break;
    }
  }
  // With no button checked there is no choice to make.
  if (checked == buttons.size()) return 1;
  CCstMessageCreator creator(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  // SelectIndex expects a position among the shown options. With option 1 of four hidden, button 3
  // becomes position 2.
  dspInfo->SelectIndex(&creator, dspInfo->CountShownBefore(static_cast<unsigned>(checked)));
  message.PostRefresh();
  return 1;
}

LRESULT CRadioButtons::GetToolTipText(CMsgInfo& message) {
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(message.lParam);
  const int index = ButtonAt(message.GetTargetWindow());
  if (!info || index < 0 || !dspInfo) return 0;
  std::u16string text =
      RemoveAccelerator(SelectTextVariant(dspInfo->GetOptionDisplayName(static_cast<unsigned>(index))));
  const std::size_t first = text.find_first_not_of(u' ');
  text = first == std::u16string::npos ? std::u16string() : text.substr(first);
  // The text is cut to leave room for the terminating zero. It is copied into the message's own
  // buffer because the local string is gone once the method returns.
  constexpr std::size_t kRoom = sizeof(info->szText) / sizeof(info->szText[0]);
  const std::size_t length = std::min(text.size(), kRoom - 1);
  std::copy_n(text.begin(), length, info->szText);
  info->szText[length] = 0;
  info->lpszText = info->szText;
  return 0;
}

// A message from one of the buttons gets that button's topic; otherwise the group's topic is used.
std::string CRadioButtons::GetHelpTopic(CMsgInfo* message) {
  if (message) {
    const int index = ButtonAt(message->GetTargetWindow());
    if (index >= 0) return buttons[static_cast<std::size_t>(index)].helpTopic;
  }
  return CCtrlBase::GetHelpTopic(message);
}

bool CRadioButtons_Units::Initialize(CToolTip* tooltip) {
  // Once the display information exists the method returns early, so a repeated call does not
  // reset a choice made since.
  if (dspInfo) return true;
  if (!CRadioButtons::Initialize(tooltip)) return false;
  const std::string feature = LayoutFeature();
  std::vector<std::string> defaults;
  std::string current;
  // The setting is written only when both reads succeed and it differs from the first default.
  if (dataMgr->GetFeatureAttribute(feature, "DefaultOption", defaults) == S_OK && !defaults.empty() &&
      dataMgr->GetCurrentOption(feature, current) == S_OK && current != defaults.front()) {
    dataMgr->SetCurrentOption(feature, defaults.front());
  }
  return true;
}

void CRadioButtons_Units::Refresh(unsigned char flags, bool value_changed) {
  // The buttons are rebuilt only after a rebind, but the checked button and states are refreshed
  // on each call.
  if (flags & kFlagRebound) RefreshList(flags, value_changed);
  RefreshValue();
}

}  // namespace Qvpf
