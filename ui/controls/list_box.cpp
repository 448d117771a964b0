/*
 * Fills a Windows list box with the options of a feature, keeps its selected line in step with the
 * setting and draws the lines of owner-drawn lists. Hidden options get no line, so line numbers
 * and option indices differ and are converted in both directions through dspInfo. Refresh refills
 * the list and measures its rows, then RefreshValue sets the selection; a line picked by the user
 * goes from OnCommand through OnSelChange to dspInfo. OnDrawItem prepares font and colours, calls
 * the virtual icon and text steps, and puts the DC back as it was. The iconic list replaces those
 * steps and the row height with values scaled from its layout.
 */
#include "ui/controls/list_box.h"

#include <cstdlib>
#include <vector>

#include "constraints/cst_message.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "settings/data_mgr.h"
#include "ui/controls/combo_box.h"

namespace Qvpf {
namespace {

// The system's warning icon (IDI_WARNING).
constexpr WORD kSystemWarningIcon = 32515;

// Runs `measure` on a DC of the list with the list's own font selected.
template <class Measure>
void WithListFont(HWND list, Measure measure) {
  // Without a window or a DC `measure` is not run at all, so a caller must give its result a
  // usable value beforehand, as MeasureListRowHeight does with 0.
  HDC dc = list ? GetDC(list) : nullptr;
  if (!dc) return;
  HGDIOBJ previous = nullptr;
  // WM_GETFONT answers null for a list that uses the system font; the DC's own font then stays
  // selected and there is nothing to put back.
  if (auto font = reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0))) previous = SelectObject(dc, font);
  measure(dc);
  if (previous) SelectObject(dc, previous);
  ReleaseDC(list, dc);
}

}  // namespace

CListBox::~CListBox() {
  for (HICON icon : {warningIcon, extraIcon, markIcon}) {
    if (icon) DestroyIcon(icon);
  }
}

LRESULT CListBox::OnCommand(CMsgInfo& message) {
  if (message.message == WM_COMMAND && HIWORD(message.wParam) == LBN_SELCHANGE) return OnSelChange(message);
  return 0;
}

LRESULT CListBox::OnSelChange(CMsgInfo& message) {
  if (!dspInfo || !controlWindow) return 1;
  const LRESULT line = SendMessageW(controlWindow, LB_GETCURSEL, 0, 0);
  // No line selected is no option to choose (position 0 would be the first).
  if (line < 0) return 1;
  CCstMessageCreator creator(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  dspInfo->SelectIndex(&creator, static_cast<unsigned>(line));
  // The choice can change other settings through the constraints, so the refresh is posted for
  // after this message instead of being done inside it.
  message.PostRefresh();
  return 1;
}

// Rebinding comes first, because the lines are built from the options of the feature bound now.
// Refilling comes before RefreshValue, because LB_RESETCONTENT also drops the selection.
void CListBox::Refresh(unsigned char flags, bool value_changed) {
  if (flags & kFlagRebound) RefreshList(flags, value_changed);
  if ((flags & (kFlagRebound | kFlagOptionStatesChanged)) && dspInfo && controlWindow) {
    SendMessageW(controlWindow, LB_RESETCONTENT, 0, 0);
    for (unsigned i = 0; i < dspInfo->GetOptionCount(); ++i) {
      if (dspInfo->GetOptionState(i) == kStateHidden) continue;
      const std::u16string text = SelectTextVariant(dspInfo->GetOptionDisplayName(i));
      // The lines must stand in option order, since line numbers are converted by counting the
      // options that are not hidden. A list with a sorting style would break that link.
      SendMessageW(controlWindow, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    if (GetWindowLongPtrW(controlWindow, GWL_STYLE) & LBS_OWNERDRAWFIXED) {
      WithListFont(controlWindow, [this](HDC dc) { SetItemHeights(dc); });
    }
  }
  if (flags != 0 || value_changed) RefreshValue();
}

void CListBox::RefreshValue() {
  if (dspInfo && controlWindow) {
    SendMessageW(controlWindow, LB_SETCURSEL, dspInfo->CountShownBefore(dspInfo->GetSelectedIndex()), 0);
  }
  ApplyDisplayState();
}

int ListRowHeight(HDC dc) {
  TEXTMETRICW metrics{};
  if (!dc || !GetTextMetricsW(dc, &metrics)) return 0;
  return metrics.tmHeight;
}

int MeasureListRowHeight(HWND list) {
  int height = 0;
  WithListFont(list, [&height](HDC dc) { height = ListRowHeight(dc); });
  return height;
}

void CListBox::SetItemHeights(HDC dc) {
  if (!controlWindow || !dc) return;
  const int height = ListRowHeight(dc);
  // A height of 0 means that measuring failed; the rows then keep the height they have.
  if (height <= 0) return;
  SendMessageW(controlWindow, LB_SETITEMHEIGHT, static_cast<WPARAM>(-1), MAKELPARAM(height, 0));
  SendMessageW(controlWindow, LB_SETITEMHEIGHT, 0, MAKELPARAM(height, 0));
}

unsigned CListBox::OptionOfLine(UINT line) const { return dspInfo ? dspInfo->IndexFromPosition(line) : 0; }

LRESULT CListBox::OnDrawItem(LPARAM draw_item) {
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(draw_item);
  // Windows sends the item number -1 for an empty list that has the focus, which would be no valid
  // line. A mere focus change is not drawn either, so no focus rectangle appears.
  if (!item || !dspInfo || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || static_cast<int>(item->itemID) < 0) {
    return 0;
  }
  // The line is drawn in the list's own font, the one its height was
  // measured in.
  HGDIOBJ previous_font = nullptr;
  if (auto font = controlWindow ? reinterpret_cast<HFONT>(SendMessageW(controlWindow, WM_GETFONT, 0, 0)) : nullptr) {
    previous_font = SelectObject(item->hDC, font);
  }
  // Both colour steps answer the colour they found, and these are restored below, because the DC
  // belongs to the sender of the message and serves further lines.
  const COLORREF text = SetItemTextColor(*item);
  const COLORREF background = FillItemBackground(*item);
  DrawItemIcon(*item);
  DrawItemText(*item);
  SetTextColor(item->hDC, text);
  SetBkColor(item->hDC, background);
  if (previous_font) SelectObject(item->hDC, previous_font);
  return 1;
}

COLORREF CListBox::SetItemTextColor(const DRAWITEMSTRUCT& item) {
  const COLORREF previous = GetTextColor(item.hDC);
  // Disabled is tested before selected, so a line that is both gets grey text; FillItemBackground
  // matches it with the button face colour instead of the highlight.
  if (item.itemState & ODS_DISABLED) {
    SetTextColor(item.hDC, GetSysColor(COLOR_GRAYTEXT));
  } else if (item.itemState & ODS_SELECTED) {
    SetTextColor(item.hDC, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  return previous;
}

COLORREF CListBox::FillItemBackground(const DRAWITEMSTRUCT& item) {
  const COLORREF previous = GetBkColor(item.hDC);
  // A line that is not selected is filled with the background colour already set in the DC. The
  // DC's colour itself is not changed here, as the text is later drawn transparently over the
  // fill.
  COLORREF fill = previous;
  if (item.itemState & ODS_SELECTED) {
    fill = GetSysColor((item.itemState & ODS_DISABLED) ? COLOR_BTNFACE : COLOR_HIGHLIGHT);
  }
  if (HBRUSH brush = CreateSolidBrush(fill)) {
    FillRect(item.hDC, &item.rcItem, brush);
    DeleteObject(brush);
  }
  return previous;
}

HICON CListBox::WarningIcon() {
  if (!warningIcon) {
    warningIcon = static_cast<HICON>(
        LoadImageW(nullptr, MAKEINTRESOURCEW(kSystemWarningIcon), IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
  }
  return warningIcon;
}

HICON CListBox::MarkIcon() {
  // A failed load leaves the member null, so the next drawing tries again; a loaded icon is kept
  // until the list is destroyed.
  if (!markIcon) {
    if (HMODULE module = LayoutLibraryModule(dataMgr, kMarkedOptionIcon, RT_GROUP_ICON)) {
      markIcon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(kMarkedOptionIcon), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    }
  }
  return markIcon;
}

void CListBox::DrawItemIcon(const DRAWITEMSTRUCT& item) {
  HICON icon = nullptr;
  switch (dspInfo->GetOptionState(OptionOfLine(item.itemID))) {
    case kStateNotAllowed:
      icon = WarningIcon();
      break;
    case kStateMarked:
      icon = MarkIcon();
      break;
    default:
      return;
  }
  if (!icon) return;
  DrawIconEx(item.hDC, item.rcItem.left + 1, item.rcItem.top, icon, GetSystemMetrics(SM_CXSMICON),
             GetSystemMetrics(SM_CYSMICON), 0, nullptr, DI_NORMAL);
}

void CListBox::DrawItemText(const DRAWITEMSTRUCT& item) {
  const int mode = SetBkMode(item.hDC, TRANSPARENT);
  RECT rect = item.rcItem;
  // The icon's room is left free on lines without an icon too, so the names stay aligned. With
  // 16-pixel small icons the icon covers offsets 1 to 16 and the text begins at 17.
  rect.left += GetSystemMetrics(SM_CXSMICON) + 1;
  const std::u16string text = GetLineText(item.itemID);
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect, DT_SINGLELINE | DT_VCENTER);
  SetBkMode(item.hDC, mode);
}

std::u16string CListBox::GetLineText(UINT line) { return dspInfo->GetOptionDisplayName(OptionOfLine(line)); }

CIconicListBox::~CIconicListBox() = default;

void CIconicListBox::SetItemHeights(HDC dc) {
  if (!controlWindow || !dc) return;
  // Layout values are scaled by dpi / 96: an item height of 32 becomes 32 * 144 / 96 = 48 pixels
  // at 144 dpi. The font plays no part here, unlike in the base class.
  const int height = MulDiv(iconLayout.itemHeight, GetDeviceCaps(dc, LOGPIXELSY), 96);
  SendMessageW(controlWindow, LB_SETITEMHEIGHT, static_cast<WPARAM>(-1), MAKELPARAM(height, 0));
  SendMessageW(controlWindow, LB_SETITEMHEIGHT, 0, MAKELPARAM(height, 0));
}

UINT CIconicListBox::IconOfLine(UINT line) {
  UINT id = static_cast<UINT>(iconLayout.iconResource);
  if (!dspInfo || dspInfo->GetOptionCount() == 0) return id;
  std::vector<std::string> values;
  const std::string option = dspInfo->GetOptionKeyword(OptionOfLine(line));
  if (dataMgr->GetOptionAttribute(GetFeatureName(), option, "*Icon:", values) == S_OK && !values.empty()) {
    // Text that does not begin with a number converts to 0, which replaces the default icon as
    // well; DrawItemIcon then draws no picture.
    id = static_cast<UINT>(std::strtoul(values.front().c_str(), nullptr, 10));
  }
  return id;
}

void CIconicListBox::DrawItemIcon(const DRAWITEMSTRUCT& item) {
  const UINT id = IconOfLine(item.itemID);
  // A resource id has 16 bits. A larger number would be cut by MAKEINTRESOURCEW and name another
  // icon, 65537 becoming 1.
  if (id == 0 || id > 0xFFFF) return;
  HMODULE module = LayoutLibraryModule(dataMgr, id, RT_GROUP_ICON);
  if (!module) return;
  auto icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, 0));
  if (!icon) return;
  const int dpi_x = GetDeviceCaps(item.hDC, LOGPIXELSX);
  const int dpi_y = GetDeviceCaps(item.hDC, LOGPIXELSY);
  DrawIconEx(item.hDC, MulDiv(iconLayout.iconLeft, dpi_x, 96), item.rcItem.top, icon,
             MulDiv(iconLayout.iconSize, dpi_x, 96), MulDiv(iconLayout.iconSize, dpi_y, 96), 0, nullptr, DI_NORMAL);
  // The icon was loaded for this line alone and not as a shared one, so it has to be destroyed
  // after each drawing or handles would pile up.
  DestroyIcon(icon);
}

void CIconicListBox::DrawItemText(const DRAWITEMSTRUCT& item) {
  const int mode = SetBkMode(item.hDC, TRANSPARENT);
  RECT rect = item.rcItem;
  rect.left = MulDiv(iconLayout.textLeft, GetDeviceCaps(item.hDC, LOGPIXELSX), 96);
  // The name of the line's own option (the one whose icon is drawn), hidden
  // options passed over.
  const std::u16string text = GetLineText(item.itemID);
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect, DT_SINGLELINE | DT_VCENTER);
  SetBkMode(item.hDC, mode);
}

// RebindFeature runs before UpdateState, so that the state read is the one of the feature bound
// now. Both are called for their effect as well as their answer, so neither may be skipped when
// the other reports a change.
unsigned char CListView::GetDisplayFlags() {
  if (!dspInfo) return 0;
  unsigned char flags = 0;
  if (RebindFeature()) flags |= kFlagRebound;
  if (dspInfo->UpdateState()) flags |= kFlagStateChanged;
  return flags;
}

}  // namespace Qvpf
