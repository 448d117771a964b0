/*
 * Implements list, combo, button, radio and edit controls that turn window messages into changes
 * of settings in the data manager, and refreshes into what the user sees. Manual changes by list,
 * combo or defaults button also empty "NetworkAddress" through one helper, while the query button
 * and the "On" radio button share QueryDevice. Most overrides add a step before or after their
 * base class, and that order matters: a query has to finish before the list and value are read
 * again. Nearly every path first checks for a null data manager, display information or window.
 */
#include "ui/dialogcontrols/option_controls.h"

#include <list>
#include <memory>
#include <vector>

#include "common/printer_info.h"
#include "constraints/cst_info.h"
#include "constraints/cst_message.h"
#include "platform/commctrl.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/spooler.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"
#include "ui/devcaps/device_config.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {
namespace {

void ClearNetworkAddress(IDataMgr* data_mgr) {
  if (data_mgr) data_mgr->SetCurrentOptionW("NetworkAddress", u"");
}

// Draws one half of an option row.
void DrawRowText(HDC dc, const std::u16string& text, RECT rect, UINT extra) {
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
            DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | extra);
}

}  // namespace

// --- Installable-option list --------------------------------------------------

LRESULT CListBox_OptionList::OnCommand(CMsgInfo& message) {
  if (message.message == WM_COMMAND && HIWORD(message.wParam) == LBN_DBLCLK) return OnDoubleClick(message);
  return Base::OnCommand(message);
}

// Hidden and dimmed differ here: a dimmed item stays visible but takes no input, while a hidden or
// unavailable one is neither visible nor enabled. The title follows the list in both respects.
void CListBox_OptionList::ApplyDisplayState() {
  // The windows are looked up anew: the item's layout may have moved them.
  DWORD id = 0;
  HWND control = LayoutResource(itemName, "Resource", id) ? GetDlgItem(dialogWindow, static_cast<int>(id)) : nullptr;
  HWND title = LayoutResource(itemName, "Title", id) ? GetDlgItem(dialogWindow, static_cast<int>(id)) : nullptr;
  const bool available = IsAvailable();
  const DisplayState state = GetDisplayState();
  const bool shown = available && state != kStateHidden;
  const bool enabled = available && state != kStateDimmed && state != kStateHidden;
  for (HWND window : {control, title}) {
    if (!window) continue;
    ShowWindow(window, shown ? SW_SHOW : SW_HIDE);
    EnableWindow(window, enabled);
  }
}

// Two lookups are chained. The row gives an option keyword of the list's own feature, which yields
// the label; the same keyword is then used as a feature name, whose current option yields the
// value. Each text fails on its own, so a missing label still leaves the value readable.
void CListBox_OptionList::GetRowTexts(UINT row, std::u16string& label, std::u16string& value) {
  label.clear();
  value.clear();
  if (!dspInfo || !dataMgr) return;
  const std::string option = dspInfo->GetOptionKeyword(OptionOfLine(row));
  if (option.empty()) return;
  if (!dataMgr->GetOptionDisplayNameW(dspInfo->GetFeatureName(), option, label)) label.clear();
  // The option's keyword names the installable option's own feature.
  std::string current;
  if (dataMgr->GetCurrentOption(option, current) != S_OK || !dataMgr->GetOptionDisplayNameW(option, current, value)) {
    value.clear();
  }
}

void CListBox_OptionList::DrawItemText(const DRAWITEMSTRUCT& item) {
  std::u16string label;
  std::u16string value;
  GetRowTexts(item.itemID, label, value);
  const int mode = SetBkMode(item.hDC, TRANSPARENT);
  // Splits the row in two with a pixel between the halves: with a right edge of 301 the label
  // spans 1 to 150 and the value 151 to 301. Text too long for its half ends in an ellipsis.
  const LONG middle = item.rcItem.right / 2;
  DrawRowText(item.hDC, label, RECT{1, item.rcItem.top, middle, item.rcItem.bottom}, DT_NOPREFIX);
  DrawRowText(item.hDC, value, RECT{middle + 1, item.rcItem.top, item.rcItem.right, item.rcItem.bottom}, 0);
  SetBkMode(item.hDC, mode);
}

void CListBox_OptionList::Refresh(unsigned char flags, bool value_changed) {
  Base::Refresh(flags, value_changed);
  if (!controlWindow) return;
  InvalidateRect(controlWindow, nullptr, TRUE);
  // The scroll bar depends on the number of rows and the height of the box, so a refresh that
  // reports no rebinding, state change or value change only repaints.
  if (!(flags & (kFlagRebound | kFlagOptionStatesChanged)) && !value_changed) return;
  const DWORD rows = GetListBoxInfo(controlWindow);
  if (rows == 0) return;
  if (rowHeight <= 0) rowHeight = MeasureListRowHeight(controlWindow);
  if (rowHeight <= 0) return;
  RECT client{};
  GetClientRect(controlWindow, &client);
  // The division counts whole rows only: a client height of 100 with rows of 16 holds 6, so 6 rows
  // need no bar and 7 do. The style bit tells whether the bar is already there, which avoids
  // toggling it at every refresh.
  const bool wanted = (client.bottom - client.top) / rowHeight < static_cast<LONG>(rows);
  const bool shown = (GetWindowLongW(controlWindow, GWL_STYLE) & WS_VSCROLL) != 0;
  if (wanted == shown) return;
  ShowScrollBar(controlWindow, SB_VERT, wanted);
  InvalidateRect(controlWindow, nullptr, TRUE);
}

LRESULT CListBox_OptionList::OnDoubleClick(CMsgInfo& message) {
  if (!GetOwnerFlag() || !dspInfo || !dataMgr || !controlWindow) return 1;
  // LB_GETCURSEL gives LB_ERR, a negative value, when no row is selected.
  const LRESULT row = SendMessageW(controlWindow, LB_GETCURSEL, 0, 0);
  if (row < 0) return 1;
  const std::string feature = dspInfo->GetOptionKeyword(OptionOfLine(static_cast<UINT>(row)));
  if (feature.empty()) return 1;
  // The clicked option is a feature in its own right, so a temporary display information is made
  // for it. State, option states and value are brought up to date before the state is tested and
  // the next option is looked for, since a new object has not read them yet.
  std::unique_ptr<CDspInfo> option = CreateDspInfo(dataMgr, feature, nullptr);
  option->SetFeatureName(feature);
  option->UpdateState();
  option->UpdateOptionStates();
  option->UpdateValue();
  if (option->GetState() != kStateNormal) return 1;
  const unsigned next = option->NextSelectableIndex();
  CCstMessageCreator creator(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  // SelectIndex takes a position among the shown options, not an index into all of them: if next
  // is 3 and one earlier option is not shown, position 2 is passed. Repainting and clearing the
  // address happen only when the selection succeeds.
  if (option->SelectIndex(&creator, option->CountShownBefore(next))) {
    message.PostRefresh();
    InvalidateRect(controlWindow, nullptr, TRUE);
    ClearNetworkAddress(dataMgr);
  }
  return 1;
}

// --- Product name --------------------------------------------------------------

LRESULT CStaticText_ProductName::Update(CMsgInfo&) {
  if (!dspInfo) return 1;
  if (GetDisplayFlags() != 0) {
    // The level passed here must match the structure used below: level 2 goes with
    // PRINTER_INFO_2W. The driver name points into the holder's buffer, so the holder has to live
    // until the text is set.
    PrinterInfoHolder info(owner ? owner->Printer() : nullptr, 2);
    if (owner && info.Load() && info.Info()) {
      const WCHAR* driver = info.As<PRINTER_INFO_2W>()->pDriverName;
      if (dialogWindow && controlId != 0) SetDlgItemTextW(dialogWindow, controlId, driver ? driver : u"");
      CCtrlBase::ApplyTitleFont();
    }
  }
  ApplyDisplayState();
  return 1;
}

// --- Settings group ------------------------------------------------------------

LRESULT CComboBox_SettingsToChange::OnSelChange(CMsgInfo& message) {
  ClearNetworkAddress(dataMgr);
  return Base::OnSelChange(message);
}

void CComboBox_SettingsToChange::Refresh(unsigned char flags, bool value_changed) {
  Base::Refresh(flags, value_changed);
  RefreshList(flags, value_changed);
}

// --- Defaults ----------------------------------------------------------------------

void CButton_DefaultOptions::RestoreDefaults() {
  // Later writes win: the base restores its defaults first, the two creep sizes follow, and the
  // solutions found for "AllProp" and "OPEN" are written last. When no solutions are found, the
  // defaults written so far stay.
  ClearNetworkAddress(dataMgr);
  Base::RestoreDefaults();
  if (!dataMgr) return;
  for (const char* feature : {"NormalPaperCreepSize", "ThickPaperCreepSize"}) ApplyDefaultOption(dataMgr, feature);
  CFinalSolutionsInfo solutions;
  if (!dataMgr->FindFinalSolutions(nullptr, 0, "AllProp", "OPEN", solutions)) return;
  for (const auto& [feature, option] : solutions.GetSolutions()) dataMgr->SetCurrentOption(feature, option);
}

// --- Device query ------------------------------------------------------------------

namespace {

void QueryDevice(HWND dialog, IDataMgr* data_mgr) {
  if (!data_mgr) return;
  CADCInfomationControl control(dialog, data_mgr);
  std::string address;
  control.WriteResults(address);
}

}  // namespace

LRESULT CButton_GetprinterInfomation::OnCommand(CMsgInfo& message) {
  QueryDevice(dialogWindow, dataMgr);
  return Base::OnCommand(message);
}

bool CRadioButtons_BiDirectionalCommunication::IsItemChecked(const std::string& item) {
  DWORD id = 0;
  if (!LayoutResource(item, "Resource", id)) return false;
  return IsDlgButtonChecked(dialogWindow, static_cast<int>(id)) == BST_CHECKED;
}

void CRadioButtons_BiDirectionalCommunication::RunDeviceQuery() { QueryDevice(dialogWindow, dataMgr); }

LRESULT CRadioButtons_BiDirectionalCommunication::OnCommand(CMsgInfo& message) {
  // Each message carries the control id in a different place: the low word of wParam, the whole of
  // wParam, or the notification header. Other messages leave 0, which never equals the "On"
  // button's id, so they go straight to the base.
  UINT id = 0;
  switch (message.message) {
    case WM_COMMAND:
      id = LOWORD(message.wParam);
      break;
    case WM_DRAWITEM:
      id = static_cast<UINT>(message.wParam);
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(message.lParam);
      if (!header) return Base::OnCommand(message);
      id = static_cast<UINT>(header->idFrom);
      break;
    }
    default:
      break;
  }
  if (id == kBiDirectionalOnButtonId && IsItemChecked("RBN_D038_BiDirectionalCommunication_On")) {
    RunDeviceQuery();
    // The query may have changed settings, so the option list, the value and then the control are
    // renewed in that order before the base handles the click. The cast gives null for display
    // information of another kind, and the list step is then skipped.
    if (auto* select = dynamic_cast<CDspInfo_Select*>(dspInfo.get())) select->RefreshOptionList();
    if (dspInfo) dspInfo->UpdateValue();
    RefreshValue();
  }
  return Base::OnCommand(message);
}

// --- Result box ------------------------------------------------------------------

LRESULT CEdit_ADCResult::OnInitDialog(CMsgInfo& message) {
  // Emptied before Update runs, so that the box does not open with the result of an earlier query.
  if (dataMgr) dataMgr->SetCurrentOptionW("ADCResult", u"");
  leaving = false;
  return Update(message);
}

}  // namespace Qvpf
