/*
 * Builds popup menus from the layout's child items, shows them and hands the chosen line to the
 * entry it belongs to. Each entry draws its command ids from one running number, which a menu
 * passes to every child it creates and takes back in AddEntry, so the id ranges do not overlap.
 * Lines are collected as item structures first and put into a real menu when the menu is shown.
 * The picked id then travels down through OnSelect until an entry recognises it as its own.
 * Building must come before showing, and the strings behind the lines must live as long as the
 * entries.
 */
#include "ui/controls/menus.h"

#include "common/code_page_conversion.h"
#include "common/text_transform.h"
#include "constraints/cst_handler.h"
#include "constraints/cst_message.h"
#include "platform/htmlhelp.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"
#include "ui/controls/help_launcher.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {

// --- CMenuEntry -----------------------------------------------------------------

CMenuEntry::CMenuEntry(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, const std::string& item,
                       UINT first_id)
    : CCtrlBase(owner_info, data_mgr, dialog, item, 0), firstId(first_id), nextId(first_id) {
  // The entry is bound and its state and value are read at once, because the lines built later
  // depend on them. Virtual calls made in this constructor do not reach overrides in derived
  // classes.
  Initialize(nullptr);
  GetDisplayFlags();
  if (dspInfo) dspInfo->UpdateValue();
}

// The line gets the current id and the number moves on, for separators too: an entry starting at
// 100 with three lines uses 100 to 102 and its next id is 103. An entry whose next id equals its
// first id therefore has no lines. The text is kept as a pointer, not copied, so the caller's
// string must neither move nor change while the item is in use.
void CMenuEntry::AddItem(UINT mask, UINT type, UINT state, const std::u16string* line_text) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof(MENUITEMINFOW);
  info.fMask = mask;
  info.fType = type;
  info.fState = state;
  info.wID = nextId;
  info.dwTypeData = line_text ? const_cast<LPWSTR>(line_text->c_str()) : nullptr;
  info.cch = line_text ? static_cast<UINT>(line_text->size()) : 0;
  items.push_back(info);
  ++nextId;
}

void CMenuEntry::AppendTo(HMENU menu) {
  // Position 0xFFFFFFFF, taken as a position by the TRUE, appends at the end, so the lines appear
  // in the order they were added.
  for (const MENUITEMINFOW& info : items) InsertMenuItemW(menu, 0xFFFFFFFF, TRUE, &info);
}

// Other states give 0, an enabled line without a check mark; an option that is not allowed can
// thus still be picked.
UINT CMenuEntry::StateToMenuState(DisplayState state) const {
  if (state == kStateChecked) return MFS_CHECKED;
  if (state == kStateDimmed) return MFS_GRAYED;
  return 0;
}

// Pads the first line with blanks so that the popup becomes about `width` pixels wide. False means
// that the entry has no line and the caller should try the next one; true ends the search even if
// nothing could be measured.
bool CMenuEntry::FitText(HWND window, int width) {
  if (items.empty()) return false;
  // A copy is needed: after an earlier call the item points into fitText, which is assigned anew
  // below.
  const std::u16string line = items.front().dwTypeData ? std::u16string(items.front().dwTypeData) : std::u16string();
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HDC dc = GetDC(window);
  if (!dc) return true;
  // Measured in the system's menu font, since the line will appear in the menu and not in the
  // window's font.
  HFONT font = CreateFontIndirectW(&metrics.lfMenuFont);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  RECT space{0, 0, 0, 0};
  DrawTextW(dc, u" ", 1, &space, DT_CALCRECT | DT_SINGLELINE);
  RECT measured{0, 0, 0, 0};
  DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &measured, DT_CALCRECT | DT_SINGLELINE);
  if (old) SelectObject(dc, old);
  if (font) DeleteObject(font);
  ReleaseDC(window, dc);
  const int available = width - 5 * GetSystemMetrics(SM_CXMENUCHECK);
  const int text_width = measured.right - measured.left;
  const int space_width = space.right - space.left;
  if (available >= text_width && space_width > 0) {
    // For example, a width of 200 with 15-pixel check marks leaves 125; a text of 80 and blanks of
    // 4 then give 45 / 4 = 11 blanks. The division rounds down, so the line does not exceed the
    // room. The result is held in a member because the item only points to it.
    fitText = line + std::u16string(static_cast<std::size_t>((available - text_width) / space_width), u' ');
    items.front().dwTypeData = const_cast<LPWSTR>(fitText.c_str());
    items.front().cch = static_cast<UINT>(fitText.size());
  }
  return true;
}

// --- CMenu --------------------------------------------------------------------------

void CMenu::Build() {
  // A hidden menu gets neither a line nor entries and uses no id, so its parent treats it as
  // absent when it places separators.
  if (GetFeatureState() == kStateHidden) return;
  // The menu's own line takes its id before the children take theirs: with 100 for the menu, the
  // first child starts at 101.
  AddItems();
  CreateEntries();
}

std::u16string CMenu::GetMenuText() {
  if (!GetFeatureName().empty()) return RemoveAccelerator(SelectTextVariant(GetFeatureDisplayName()));
  return LayoutNameLabel(dataMgr, itemName);
}

void CMenu::AddItems() {
  text = GetMenuText();
  AddItem(MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE, MFT_STRING, StateToMenuState(GetFeatureState()), &text);
}

std::list<std::string> CMenu::ChildItems() {
  std::list<std::string> children;
  if (!dataMgr) return children;
  CLayoutQuery(dataMgr).EnumLayout(itemName, children, true);
  return children;
}

DWORD CMenu::ItemType(const std::string& child) { return CLayoutQuery(dataMgr).GetLayoutTypeID(child); }

void CMenu::AddEntry(std::unique_ptr<CMenuEntry> entry) {
  nextId = entry->GetNextId();
  entries.push_back(std::move(entry));
}

// Creates the children in layout order and drops separators that would lead the menu, follow one
// another or end it. An entry without lines, such as a hidden submenu, does not count as content
// between two separators.
void CMenu::CreateEntries() {
  CCtrCreator creator(owner, dataMgr);
  bool separator_blocked = true;
  for (const std::string& child : ChildItems()) {
    const DWORD type = ItemType(child);
    if (type == kTypeMenuSeparator && separator_blocked) continue;
    const UINT before = nextId;
    std::unique_ptr<CMenuEntry> entry = creator.CreateMenu(dialogWindow, type, child, nextId);
    if (!entry) continue;
    if (type == kTypeMenuSeparator) {
      separator_blocked = true;
    } else if (entry->GetNextId() != before) {
      separator_blocked = false;
    }
    AddEntry(std::move(entry));
  }
  // A separator that only entries without lines follow would end the menu:
  // it goes again, and its id with it.
  for (std::size_t i = entries.size(); i-- > 0;) {
    if (dynamic_cast<CMenuSeparator*>(entries[i].get())) {
      nextId = entries[i]->GetFirstId();
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
    if (entries[i]->GetNextId() != entries[i]->GetFirstId()) break;
  }
}

void CMenu::AppendTo(HMENU menu) {
  if (items.empty()) return;
  HMENU popup = CreatePopupMenu();
  for (auto& entry : entries) entry->AppendTo(popup);
  // The popup handle goes into a copy, because it is valid for this showing alone while the stored
  // item is used again next time. Once inserted, the popup belongs to `menu` and is destroyed with
  // it.
  MENUITEMINFOW own = items.front();
  own.hSubMenu = popup;
  InsertMenuItemW(menu, 0xFFFFFFFF, TRUE, &own);
}

bool CMenu::OnSelect(UINT id) {
  for (auto& entry : entries) {
    if (entry->OnSelect(id)) return true;
  }
  return false;
}

bool CMenu::Show(POINT point) {
  HMENU popup = CreatePopupMenu();
  if (!popup) return false;
  for (auto& entry : entries) entry->AppendTo(popup);
  // TPM_RETURNCMD makes the call answer the chosen id instead of sending a command message. It
  // answers 0 when nothing was chosen, so the ids must start above 0.
  const UINT id = static_cast<UINT>(
      TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, dialogWindow, nullptr));
  const bool handled = id != 0 && OnSelect(id);
  DestroyMenu(popup);
  return handled;
}

bool CMenu::ShowBelow(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  const POINT point{rect.left, rect.bottom};
  // A menu without a caption of its own is fitted to the window it opens under; the first entry
  // that has a line is the one padded.
  if (text.empty()) {
    for (auto& entry : entries) {
      if (entry->FitText(window, rect.right - rect.left)) break;
    }
  }
  return Show(point);
}

// --- CContextMenu ---------------------------------------------------------------------

void CContextMenu::CreateEntries() {
  bool separator_blocked = false;
  for (const std::string& child : ChildItems()) {
    const DWORD type = ItemType(child);
    std::unique_ptr<CMenuEntry> entry;
    if (type == kTypeMenuItem) {
      std::string feature;
      if (!CLayoutQuery(dataMgr).GetLayoutFeature(child, feature)) feature.clear();
      if (feature == "Help" || feature == "ContextHelp") {
        entry = std::make_unique<CMenuActionHelp>(owner, dataMgr, dialogWindow, child, nextId, helpTopic);
      } else if (feature == "OpenVersions") {
        entry = std::make_unique<CMenuAction_OpenVersions>(owner, dataMgr, dialogWindow, child, nextId);
      } else {
        entry = std::make_unique<CMenuAction>(owner, dataMgr, dialogWindow, child, nextId);
      }
      separator_blocked = false;
    } else if (type == kTypeMenuSeparator) {
      if (separator_blocked) continue;
      entry = std::make_unique<CMenuSeparator>(owner, dataMgr, dialogWindow, child, nextId);
      separator_blocked = true;
    } else {
      continue;
    }
    entry->Build();
    AddEntry(std::move(entry));
  }
}

// --- Lines ----------------------------------------------------------------------------

std::u16string CMenuItems::GetItemText(unsigned option_index) {
  return SelectTextVariant(dspInfo->GetOptionDisplayName(option_index));
}

void CMenuItems::AddItems() {
  if (!dspInfo) return;
  // Without this flag the options that are not selected are greyed, while the selected one keeps
  // its check mark.
  const bool permission = GetOwnerFlag();
  const bool feature_dimmed = GetFeatureState() == kStateDimmed;
  for (unsigned i = 0; i < dspInfo->GetOptionCount(); ++i) {
    const DisplayState option = dspInfo->GetOptionState(i);
    if (option == kStateHidden) continue;
    DisplayState state = kStateChecked;
    if (i != dspInfo->GetSelectedIndex()) state = permission ? option : kStateDimmed;
    UINT menu_state = StateToMenuState(state);
    // Added to the state instead of replacing it, so in a dimmed feature the selected line is both
    // checked and grey.
    if (feature_dimmed) menu_state |= MFS_GRAYED;
    texts.push_back(GetItemText(i));
    // AddItem keeps the address of the characters, so `texts` must leave its elements in place
    // while it grows.
    AddItem(MIIM_STATE | MIIM_ID | MIIM_TYPE, MFT_STRING, menu_state, &texts.back());
    if (HasSeparatorAfter(i)) AddItem(MIIM_STATE | MIIM_ID | MIIM_TYPE, MFT_SEPARATOR, 0, nullptr);
  }
}

bool CMenuItems::OnSelect(UINT id) {
  if (!CMenuEntry::OnSelect(id) || !dspInfo) return false;
  // A position among the shown lines, not an option index; IndexFromPosition converts it below,
  // after the selection has been attempted.
  const unsigned position = IdToIndex(id);
  CCstMessageCreator creator(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  dspInfo->SelectIndex(&creator, position);
  // The held selection follows the setting again: a refused change is undone.
  dspInfo->UpdateValue();
  const unsigned index = dspInfo->IndexFromPosition(position);
  // The option's action runs only if the option is really the selected one now, not after a
  // refused change. Picking the option that was already selected runs it too.
  if (index == dspInfo->GetSelectedIndex()) RunOptionAction(index);
  return true;
}

void CMenuAction::AddItems() {
  // The suffix has to be set before GetText, which composes the line's text.
  if (HasDialogOrMenuAction()) SetSuffixStringId(4);
  text = GetText();
  AddItem(MIIM_STATE | MIIM_ID | MIIM_TYPE, MFT_STRING, GetMenuState(), &text);
}

UINT CMenuAction::GetMenuState() { return StateToMenuState(GetFeatureState()); }

bool CMenuAction::OnSelect(UINT id) {
  if (!CMenuEntry::OnSelect(id)) return false;
  std::vector<std::string> values;
  // The attribute needs two values, the word "OpenDialog" and the dialog to open. With anything
  // else nothing opens, yet the answer is true, since the id was this entry's and no other entry
  // should be asked.
  if (dataMgr && dataMgr->GetFeatureAttribute(GetFeatureName(), "*Action:", values) == S_OK && values.size() >= 2 &&
      values[0] == "OpenDialog") {
    OpenActionDialog(values[1]);
  }
  return true;
}

void CMenuSeparator::AddItems() { AddItem(MIIM_STATE | MIIM_ID | MIIM_TYPE, MFT_SEPARATOR, 0, nullptr); }

bool CMenuActionHelp::OnSelect(UINT id) {
  if (!CMenuEntry::OnSelect(id)) return false;
  std::u16string file;
  if (!helpTopic.empty() && owner && owner->GetHelpFileName(file)) {
    // HTML Help addresses a topic inside a help file as the file name, two colons and the topic,
    // for example "driver.chm::topic.htm".
    ShowHelpInThread(GetDesktopWindow(), file + u"::" + Utf8ToWide(helpTopic), HH_DISPLAY_TOPIC, 0);
  }
  return true;
}

std::u16string CMenuAction_OpenVersions::GetDisplayText() {
  // Set again right before the text is read, this overrides the suffix 4 that AddItems may have
  // chosen for a line that opens a dialog.
  SetSuffixStringId(0);
  return CMenuAction::GetDisplayText();
}

// The check mark shows that the function is switched on, although the line itself opens settings.
// It is added to the base state, so a dimmed line can be grey and checked at once; the two classes
// below work the same way.
UINT CMenuAction_TransparencySeparators::GetMenuState() {
  UINT state = CMenuAction::GetMenuState();
  if (IsFeatureOption(dataMgr, "SeparatorOptions", "Blank") ||
      IsFeatureOption(dataMgr, "SeparatorOptions", "Printed")) {
    state |= MFS_CHECKED;
  }
  return state;
}

UINT CMenuAction_MixedSizeSettings::GetMenuState() {
  UINT state = CMenuAction::GetMenuState();
  if (IsFeatureOption(dataMgr, "EnableMixSizePrint", "True")) state |= MFS_CHECKED;
  return state;
}

UINT CMenuAction_SeparatorsCovers::GetMenuState() {
  UINT state = CMenuAction::GetMenuState();
  // One of the three settings being "On" is enough for the check mark.
  if (IsFeatureOption(dataMgr, "AddFrontCover", "On") || IsFeatureOption(dataMgr, "AddBackCover", "On") ||
      IsFeatureOption(dataMgr, "InsertSeparators", "On")) {
    state |= MFS_CHECKED;
  }
  return state;
}

}  // namespace Qvpf
