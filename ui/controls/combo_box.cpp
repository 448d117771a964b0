/*
 * Fills, sizes and draws drop-down lists of a feature's options and selects the option the user
 * picks. Hidden options are left out of the list, so list positions and option indexes differ, and
 * the code converts between them through the option data at each crossing. A refresh refills the
 * list when needed, sets the selection and updates the tip; filling also measures the texts, which
 * decides the drop-down width and the kind of tip. Owner drawing runs through overridable steps,
 * with which the iconic box adds a picture per option.
 */
#include "ui/controls/combo_box.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "common/text_transform.h"
#include "constraints/cst_message.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/sysinfo.h"
#include "settings/data_mgr.h"
#include "settings/paper_helpers.h"

namespace Qvpf {
namespace {

// Whether the system is Windows XP or later, asked once per process.
struct VersionCache {
  std::mutex mutex;
  int xpOrLater = -1;  // -1: not asked yet
};

VersionCache& Versions() {
  // Never freed, so the reset callback can still use it whatever the order in which static objects
  // are destroyed.
  static auto* cache = new VersionCache;
  return *cache;
}

plat::ResetRegistration g_reset("Qvpf.ComboBox", plat::ResetRank::kModuleUnload, [] {
  VersionCache& cache = Versions();
  std::lock_guard lock(cache.mutex);
  // Makes the next caller ask the system again.
  cache.xpOrLater = -1;
});

bool VersionAtLeast(DWORD major, DWORD minor) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return false;
  // The minor number counts only when the major ones are equal: 6.0 satisfies a request for 5.1. A
  // failed query reads as an older system.
  return info.dwMajorVersion > major || (info.dwMajorVersion == major && info.dwMinorVersion >= minor);
}

bool IsXpOrLater() {
  VersionCache& cache = Versions();
  std::lock_guard lock(cache.mutex);
  if (cache.xpOrLater < 0) cache.xpOrLater = VersionAtLeast(5, 1) ? 1 : 0;
  return cache.xpOrLater == 1;
}

bool IsVistaOrLater() { return VersionAtLeast(6, 0); }

int DpiY(HDC dc) { return dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96; }

}  // namespace

// --- CComboBox ----------------------------------------------------------------

CComboBox::~CComboBox() {
  for (HICON icon : {notAllowedIcon, changeIcon, markedIcon}) {
    if (icon) DestroyIcon(icon);
  }
}

bool CComboBox::Initialize(CToolTip* tooltip) {
  // Once the control has its option data, a further call succeeds at once and ignores the tooltip
  // passed in.
  if (HasDspInfo()) return true;
  if (!CCtrlBase::Initialize(nullptr)) return false;
  SetToolTip(tooltip);
  return true;
}

bool CComboBox::IsControlWindow(HWND window) {
  if (!window) return false;
  if (window == controlWindow) return true;
  // The dropped list is a window of its own, not a child found through the control's handle, so
  // its handle is asked for and counts as part of the control.
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  return controlWindow && GetComboBoxInfo(controlWindow, &info) && info.hwndList == window;
}

LRESULT CComboBox::OnInitDialog(CMsgInfo& message) {
  PrepareWindow();
  return Update(message);
}

LRESULT CComboBox::OnCommand(CMsgInfo& message) {
  if (message.message != WM_COMMAND) return 0;
  switch (HIWORD(message.wParam)) {
    case CBN_DROPDOWN:
      return OnDropDown(message);
    case CBN_CLOSEUP:
      // The box shows the current option again when the list closes
      // without a choice.
      return Update(message);
    case CBN_SELENDOK:
      return OnSelChange(message);
    default:
      return 0;
  }
}

bool CComboBox::IsToolTipEnabled() {
  return IsFeatureOption(dataMgr, "pfsst_UseComboBoxExtension", "On") ||
         IsFeatureOption(dataMgr, "pfsst_UseToolTip", "On");
}

bool CComboBox::IsOwnerDrawn() const {
  return controlWindow && (GetWindowLongPtrW(controlWindow, GWL_STYLE) & CBS_OWNERDRAWFIXED) != 0;
}

void CComboBox::PrepareWindow() {
  if (!controlWindow) return;
  if (IsOwnerDrawn()) {
    HDC dc = GetDC(controlWindow);
    const int height = GetItemHeight(dc);
    if (dc) ReleaseDC(controlWindow, dc);
    // Index -1 sets the height of the selection field and index 0 that of the list rows, which
    // share one height in a fixed owner-drawn box.
    SendMessageW(controlWindow, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
    SendMessageW(controlWindow, CB_SETITEMHEIGHT, 0, height);
  }
  if (IsXpOrLater()) SendMessageW(controlWindow, CB_SETMINVISIBLE, 10, 0);
}

void CComboBox::Refresh(unsigned char flags, bool value_changed) {
  if (!dspInfo) return;
  // Option states decide which rows exist, so a change of state refills the list just as a rebind
  // does.
  if (controlWindow && (flags & (kFlagRebound | kFlagOptionStatesChanged))) SetDropDownWidth(FillList(true));
  if (controlWindow) {
    // Comes after the filling, since CB_RESETCONTENT drops the selection. With options A (hidden),
    // B and C and C selected, index 2 has one shown option before it and becomes row 1.
    SendMessageW(controlWindow, CB_SETCURSEL, dspInfo->CountShownBefore(dspInfo->GetSelectedIndex()), 0);
  }
  CCtrlBase::Refresh(flags, value_changed);
  // Must follow SetDropDownWidth, whose finding picks the text of the tip.
  UpdateToolTipText();
}

int CComboBox::FillList(bool measure) {
  SendMessageW(controlWindow, CB_RESETCONTENT, 0, 0);
  int widest = 0;
  for (unsigned i = 0; i < dspInfo->GetOptionCount(); ++i) {
    // Rows are added in option order without the hidden ones; IndexFromPosition relies on this,
    // and a box that sorted its rows would break it.
    if (dspInfo->GetOptionState(i) == kStateHidden) continue;
    const std::u16string text = SelectTextVariant(dspInfo->GetOptionDisplayName(i));
    SendMessageW(controlWindow, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (measure) widest = std::max(widest, MeasureTextWidth(text));
  }
  return widest;
}

LRESULT CComboBox::OnSelChange(CMsgInfo& message) {
  if (!dspInfo || !controlWindow) return 1;
  const LRESULT selected = SendMessageW(controlWindow, CB_GETCURSEL, 0, 0);
  // CB_ERR is negative and means that no row is selected.
  if (selected < 0) return 1;
  const auto position = static_cast<unsigned>(selected);
  const unsigned option = dspInfo->IndexFromPosition(position);
  // Read before SelectIndex can change it. Picking the current option again runs its action too,
  // even when SelectIndex reports no change.
  const unsigned previous = dspInfo->GetSelectedIndex();
  {
    CCstMessageCreator creator(dataMgr, StringLibraryName(dataMgr), dialogWindow);
    if (dspInfo->SelectIndex(&creator, position) || option == previous) RunOptionAction(option);
  }
  message.PostRefresh();
  UpdateToolTipText();
  return 1;
}

// --- Owner drawing --------------------------------------------------------------

LRESULT CComboBox::OnDrawItem(LPARAM lparam) {
  auto* given = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
  // Changes of focus alone need no drawing, and the item number is -1 when the box has nothing to
  // show.
  if (!given || !dspInfo || !(given->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) ||
      static_cast<int>(given->itemID) < 0) {
    return 0;
  }
  DRAWITEMSTRUCT& item = *given;
  // Windows does not know about dimmed options, so the state is added to the structure itself,
  // where the colour steps below look for it.
  if (dspInfo->GetOptionState(dspInfo->IndexFromPosition(item.itemID)) == kStateDimmed) item.itemState |= ODS_DISABLED;
  COLORREF text_colour = 0;
  COLORREF back_colour = 0;
  SetItemTextColor(item, text_colour);
  // The background fills the whole item rectangle and so has to precede icons and text. The two
  // colours saved on the way are put back at the end, as the device context belongs to the caller.
  DrawItemBackground(item, back_colour);
  DrawItemIcons(item);
  DrawItemText(item);
  SetTextColor(item.hDC, text_colour);
  SetBkColor(item.hDC, back_colour);
  return 1;
}

void CComboBox::SetItemTextColor(const DRAWITEMSTRUCT& item, COLORREF& previous) {
  previous = GetTextColor(item.hDC);
  // Disabled is tested before selected: a dimmed row under the cursor gets grey text, on the
  // button-face colour that DrawItemBackground picks for it.
  if (item.itemState & ODS_DISABLED) {
    SetTextColor(item.hDC, GetSysColor(COLOR_GRAYTEXT));
  } else if (item.itemState & ODS_SELECTED) {
    SetTextColor(item.hDC, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
}

void CComboBox::DrawItemBackground(const DRAWITEMSTRUCT& item, COLORREF& previous) {
  previous = GetBkColor(item.hDC);
  COLORREF colour = previous;
  if (item.itemState & ODS_SELECTED) {
    colour = GetSysColor((item.itemState & ODS_DISABLED) ? COLOR_BTNFACE : COLOR_HIGHLIGHT);
  }
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(item.hDC, &item.rcItem, brush);
  DeleteObject(brush);
}

void CComboBox::DrawItemIcons(DRAWITEMSTRUCT& item) { DrawStateIcon(item); }

HMODULE LayoutLibraryModule(IDataMgr* data_mgr, UINT id, LPCWSTR type) {
  std::u16string library;
  if (!data_mgr || !data_mgr->GetResourceDllName(u"Layout", library)) return nullptr;
  return data_mgr->FindResourceModule(library, id, type, 0);
}

HMODULE CComboBox::LayoutIconModule(UINT id) { return LayoutLibraryModule(dataMgr, id, RT_GROUP_ICON); }

void CComboBox::DrawStateIcon(const DRAWITEMSTRUCT& item) {
  const DisplayState state = dspInfo->GetOptionState(dspInfo->IndexFromPosition(item.itemID));
  int width = GetSystemMetrics(SM_CXSMICON);
  int height = GetSystemMetrics(SM_CYSMICON);
  FitIconSize(width, height);
  HICON icon = nullptr;
  switch (state) {
    case kStateChange:
    case kStateSelectionChange:
      // Each icon is loaded when first needed and kept with the control; DrawIconEx below scales
      // it to the size worked out for this draw.
      if (!changeIcon) changeIcon = LoadStateIcon(kChangeIconId, width, height);
      icon = changeIcon;
      break;
    case kStateMarked:
      if (!markedIcon) {
        // This icon comes from the layout library, while the other two go through LoadStateIcon,
        // which passes no module and so names system icons.
        if (HMODULE module = LayoutIconModule(kMarkedIconId)) {
          markedIcon = static_cast<HICON>(
              LoadImageW(module, MAKEINTRESOURCEW(kMarkedIconId), IMAGE_ICON, width, height, LR_SHARED));
        }
      }
      icon = markedIcon;
      break;
    case kStateNotAllowed:
      if (!notAllowedIcon) notAllowedIcon = LoadStateIcon(kNotAllowedIconId, width, height);
      icon = notAllowedIcon;
      break;
    default:
      return;
  }
  if (!icon) return;
  // The offset is applied to a copy, so it does not move the rectangle used later for the text.
  DRAWITEMSTRUCT copy = item;
  OffsetStateIcon(copy);
  DrawIconEx(copy.hDC, copy.rcItem.left + 1, copy.rcItem.top, icon, width, height, 0, nullptr, DI_NORMAL);
}

void CComboBox::DrawItemText(DRAWITEMSTRUCT& item) {
  // Otherwise the text would paint its own background over the selection colour.
  SetBkMode(item.hDC, TRANSPARENT);
  AdjustTextRect(item);
  const std::u16string text = SelectTextVariant(dspInfo->GetOptionDisplayName(dspInfo->IndexFromPosition(item.itemID)));
  DrawTextW(item.hDC, text.c_str(), -1, &item.rcItem, DT_SINGLELINE | DT_VCENTER);
}

// The left edge is replaced, not shifted, so texts line up whether or not a row has an icon: with
// 16-pixel small icons they start at 20. GetIconColumnWidth reserves the same amount when the list
// width is worked out.
void CComboBox::AdjustTextRect(DRAWITEMSTRUCT& item) { item.rcItem.left = GetSystemMetrics(SM_CXSMICON) + 4; }

int CComboBox::GetIconColumnWidth() { return GetSystemMetrics(SM_CXSMICON) + 4; }

int OwnerDrawItemHeight(HDC dc) {
  if (!dc) return 0;
  TEXTMETRICW metrics{};
  if (!GetTextMetricsW(dc, &metrics)) return 0;
  // MulDiv rounds to nearest: a text height of 16 at 120 DPI gives 14 * 120 / 96 = 17.5, hence 18.
  // A result of 0 stands for "unknown" in LimitIconToItemHeight.
  return MulDiv(metrics.tmHeight - 2, DpiY(dc), 96);
}

int CComboBox::ComputeItemHeight(HDC dc) { return OwnerDrawItemHeight(dc); }

HICON LoadSizedIcon(LPCWSTR name, int width, int height) {
  // LoadIconWithScaleDown exists from Vista on and shrinks a larger image; older systems use
  // LoadImageW.
  if (IsVistaOrLater()) {
    HICON icon = nullptr;
    return SUCCEEDED(LoadIconWithScaleDown(nullptr, name, width, height, &icon)) ? icon : nullptr;
  }
  return static_cast<HICON>(LoadImageW(nullptr, name, IMAGE_ICON, width, height, LR_SHARED));
}

HICON CComboBox::LoadStateIcon(UINT id, int width, int height) {
  return LoadSizedIcon(MAKEINTRESOURCEW(id), width, height);
}

void LimitIconToItemHeight(int item_height, int& width, int& height) {
  if (item_height == 0) return;
  // With an item height of 16, a 16 by 16 icon becomes 15 by 15 from Vista on and keeps its size
  // before that. Smaller icons are never enlarged.
  const int limit = IsVistaOrLater() ? item_height - 1 : item_height;
  width = std::min(width, limit);
  height = std::min(height, limit);
}

void CComboBox::FitIconSize(int& width, int& height) {
  if (!controlWindow) return;
  HDC dc = GetDC(controlWindow);
  const int item_height = ComputeItemHeight(dc);
  if (dc) ReleaseDC(controlWindow, dc);
  LimitIconToItemHeight(item_height, width, height);
}

// --- Widths and tips ------------------------------------------------------------

LRESULT CComboBox::OnDropDown(CMsgInfo&) {
  // The width was worked out when the list was filled and is applied each time the list opens.
  if (controlWindow) SendMessageW(controlWindow, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(dropDownWidth), 0);
  return 1;
}

void CComboBox::SetDropDownWidth(int widest) {
  // Without the extension, both the width and the wider-than-field mark keep their earlier values.
  if (!controlWindow || !IsFeatureOption(dataMgr, "pfsst_UseComboBoxExtension", "On")) return;
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  if (!GetComboBoxInfo(controlWindow, &info)) return;
  const int field = info.rcItem.right - info.rcItem.left;
  const int icon = IsOwnerDrawn() ? GetIconColumnWidth() : 0;
  // For a field of 100, a text of 90 and an icon column of 20, 110 exceeds the field, so the list
  // becomes 90 + 20 + 4 plus the scroll bar, 131 if that is 17 wide. Otherwise it is as wide as
  // the field.
  if (field < widest + icon) {
    textWiderThanField = true;
    dropDownWidth = widest + GetSystemMetrics(SM_CXVSCROLL) + icon + 4;
  } else {
    textWiderThanField = false;
    dropDownWidth = field;
  }
}

int MeasureTextInDialogFont(HWND control, HWND dialog, const std::u16string& text) {
  if (!control) return 0;
  HDC dc = GetDC(control);
  if (!dc) return 0;
  HGDIOBJ old = nullptr;
  // A fresh device context has the system font, which would give wrong widths. A dialog that
  // answers null uses the system font itself, so nothing is selected.
  if (auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0))) old = SelectObject(dc, font);
  RECT rect{0, 0, 0, 0};
  // DT_CALCRECT only measures. Like the drawing in DrawItemText, it treats "&" as an accelerator
  // mark and does not count it.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT);
  if (old) SelectObject(dc, old);
  ReleaseDC(control, dc);
  return rect.right - rect.left;
}

int CComboBox::MeasureTextWidth(const std::u16string& text) {
  return MeasureTextInDialogFont(controlWindow, dialogWindow, text);
}

void CComboBox::SetToolTip(CToolTip* tooltip) {
  if (tooltip && controlWindow) tooltip->AddTool(controlWindow);
  toolTip = tooltip;
}

void CComboBox::GetCurrentOptionDisplayName(std::u16string& name) {
  name.clear();
  std::string option;
  const std::string feature = GetFeatureName();
  // Any failure leaves the name empty, which UpdateToolTipText passes on as an empty tip.
  if (feature.empty() || dataMgr->GetCurrentOption(feature, option) != S_OK) return;
  if (!dataMgr->GetOptionDisplayNameW(feature, option, name)) name.clear();
}

void CComboBox::UpdateToolTipText() {
  if (!toolTip) return;
  std::u16string text;
  // A text too wide for the field gets the current option's full name as its tip; only when all
  // texts fit can the tip be the control's caption, without its accelerator.
  if (textWiderThanField) {
    if (IsFeatureOption(dataMgr, "pfsst_UseComboBoxExtension", "On")) GetCurrentOptionDisplayName(text);
  } else if (IsFeatureOption(dataMgr, "pfsst_UseToolTip", "On")) {
    text = RemoveAccelerator(SelectTextVariant(GetDisplayText()));
  }
  // Sent even when empty, so that the previous tip's text does not linger.
  toolTip->UpdateToolText(controlWindow, text.c_str());
}

// --- CIconicComboBox --------------------------------------------------------------

void CIconicComboBox::Refresh(unsigned char flags, bool value_changed) {
  CComboBox::Refresh(flags, value_changed);
  if (!controlWindow) return;
  RECT client{};
  GetClientRect(controlWindow, &client);
  // Only marks the box, its children and its frame as needing paint; without RDW_UPDATENOW the
  // drawing waits for the next WM_PAINT.
  RedrawWindow(controlWindow, &client, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void CIconicComboBox::DrawItemIcons(DRAWITEMSTRUCT& item) {
  // The state icon is placed from the untouched rectangle, whereas DrawItemIcon moves the item's
  // own. The text step then replaces the left edge but keeps the shifted top.
  const DRAWITEMSTRUCT copy = item;
  DrawStateIcon(copy);
  DrawItemIcon(item);
}

void CIconicComboBox::DrawItemIcon(DRAWITEMSTRUCT& item) {
  if (dspInfo->GetOptionCount() == 0) return;
  std::vector<std::string> values;
  const unsigned option = dspInfo->IndexFromPosition(item.itemID);
  if (dataMgr->GetOptionAttribute(GetFeatureName(), dspInfo->GetOptionKeyword(option), "*Icon:", values) != S_OK ||
      values.empty()) {
    return;
  }
  const auto id = static_cast<UINT>(std::strtoul(values.front().c_str(), nullptr, 10));
  HMODULE module = LayoutIconModule(id);
  if (!module) return;
  // Loaded unshared at its own size for each draw, so it must be destroyed here.
  auto icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, 0));
  if (!icon) return;
  OffsetItemIcon(item);
  DrawIcon(item.hDC, item.rcItem.left, item.rcItem.top, icon);
  DestroyIcon(icon);
}

void CIconicComboBox::OffsetStateIcon(DRAWITEMSTRUCT& item) {
  // Truncated to whole pixels: 6 at 96 DPI, and 7.5 becomes 7 at 120.
  item.rcItem.top += static_cast<int>(6.0 * DpiY(item.hDC) / 96.0);
}

void CIconicComboBox::OffsetItemIcon(DRAWITEMSTRUCT& item) {
  item.rcItem.left += ScaleForDeviceDpi(item.hDC, 16, LOGPIXELSX);
  // Integer division gives 1 pixel from 96 to 191 DPI and 2 from 192.
  item.rcItem.top += DpiY(item.hDC) / 96;
}

void CIconicComboBox::AdjustTextRect(DRAWITEMSTRUCT& item) {
  // The text starts after both icon columns, 20 and 27 units scaled one by one, whatever left edge
  // OffsetItemIcon has set.
  item.rcItem.left = ScaleForDeviceDpi(item.hDC, 20, LOGPIXELSX) + ScaleForDeviceDpi(item.hDC, 27, LOGPIXELSX);
}

// 26 at 96 DPI or without a device context; at 120 DPI, 32.5 is cut to 32.
int CIconicComboBox::GetItemHeight(HDC dc) { return 26 * DpiY(dc) / 96; }

// --- CComboBox_BypassFeedOrientation_Dummy -----------------------------------------

void CComboBox_BypassFeedOrientation_Dummy::SetDisplayState(DisplayState, HWND) {
  // The state passed in is ignored: the title ends up hidden and disabled whatever it is, and the
  // box's own window is not touched here.
  if (!titleWindow) return;
  ShowWindow(titleWindow, SW_HIDE);
  EnableWindow(titleWindow, FALSE);
}

}  // namespace Qvpf
