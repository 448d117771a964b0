/*
 * Builds, measures and paints the lines of a read-only list of settings. GetOptionLineText is the
 * one source of a line's text: Refresh uses it to find the widest line and set the scroll range,
 * and DrawItemText uses it through GetLineText to paint. Colour, icon and indent are looked up
 * again at each draw from the option keyword behind the line, so they follow the current
 * constraints. The client width and the mark icon are kept once obtained.
 */
#include "ui/dialogcontrols/pb_summary_list.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/number_text.h"
#include "common/text_transform.h"
#include "constraints/cst_info.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/library.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/unit_length.h"

namespace Qvpf {
namespace {

constexpr const char* kLengthSettings[] = {
    "FinishingSizeWidth",         "FinishingSizeLength",         "FinishingSizeShift_HeadTail",
    "FinishingSizeShift_Fore",    "ImagePositionShift_Height",   "ImagePositionShift_Width",
    "TrimAngleShift_Head",        "TrimAngleShift_Tail",         "TrimAngleShift_Fore",
    "TrimPositionShift_HeadTail", "CoverPositionShift_Vertical", "CoverPositionShift_Horizontal"};

// The unit codes of FormatUnitValue.
constexpr int kMillimetres = 1;
constexpr int kInches = 2;

}  // namespace

bool IsSummaryLengthSetting(const std::string& setting) {
  // The match is exact, and a setting missing from the table is shown by its option's display name
  // instead of as a length.
  return std::find(std::begin(kLengthSettings), std::end(kLengthSettings), setting) != std::end(kLengthSettings);
}

CListBox_PB_Summary::~CListBox_PB_Summary() = default;

LRESULT CListBox_PB_Summary::OnCommand(CMsgInfo&) { return 0; }

std::string CListBox_PB_Summary::OptionKeywordOfLine(UINT line) const {
  // An empty keyword stands for a list without display information; the colour and icon methods
  // test for it before asking about a setting.
  return dspInfo ? dspInfo->GetOptionKeyword(OptionOfLine(line)) : std::string();
}

// The unsigned result is reinterpreted as signed 32-bit, so "0xFFFFFFF6" is -10. Its magnitude
// becomes 10 * 100 = 1000, which is formatted without a sign, and the "-" is put in front at the
// end.
std::u16string CListBox_PB_Summary::FormatLength(const std::string& value, int decimals) {
  const auto n = static_cast<std::int32_t>(StringToUInt(value));
  // The magnitude in 64 bits: -2147483648 has none in 32.
  const std::uint64_t magnitude = static_cast<std::uint64_t>(n < 0 ? -static_cast<std::int64_t>(n) : n) * 100;
  std::string units;
  dataMgr->GetCurrentOption("PerfectBindingUnits", units);
  std::string number;
  std::u16string unit_name;
  if (units == "Millimeter") {
    number = FormatMetricMagnitude(magnitude, decimals, kMillimetres);
    dataMgr->GetString(kSummaryMillimetreUnit, unit_name);
  } else if (units == "Inches") {
    // An inch is 25.4 mm, so the same number of decimals would be coarser; one more is asked for.
    // The summary's lines pass 1, giving one decimal in millimetres and two in inches.
    number = FormatMetricMagnitude(magnitude, decimals + 1, kInches);
    dataMgr->GetString(kSummaryInchUnit, unit_name);
  }
  return Utf8ToWide((n < 0 ? "-" : "") + number) + u" " + unit_name;
}

std::u16string CListBox_PB_Summary::GetOptionLineText(unsigned option) {
  // An option number past the end gives an empty text, so measuring or drawing such a line needs
  // no extra test.
  if (!dspInfo || option >= dspInfo->GetOptionCount()) return {};
  const std::string setting = dspInfo->GetOptionKeyword(option);
  std::u16string label;
  dataMgr->GetOptionDisplayNameW(GetFeatureName(), setting, label);
  label = RemoveAccelerator(label);
  // The label is cut at its placeholder because the value is joined on below rather than formatted
  // in: "Width%s" leaves "Width", and the line reads "Width: " and the value.
  if (const std::size_t placeholder = label.find(u"%s"); placeholder != std::u16string::npos) {
    label.resize(placeholder);
  }
  label = RemoveNewlines(label);
  std::string current;
  // A setting that cannot be read still has its line, showing the label alone without a colon.
  if (dataMgr->GetCurrentOption(setting, current) != S_OK) return label;
  std::u16string value;
  if (IsSummaryLengthSetting(setting)) {
    value = FormatLength(current, 1);
  } else if (dataMgr->GetOptionDisplayNameW(setting, current, value)) {
    value = RemoveAccelerator(value);
  }
  return label + u": " + value;
}

void CListBox_PB_Summary::Refresh(unsigned char flags, bool value_changed) {
  Base::Refresh(flags, value_changed);
  if (!controlWindow) return;
  InvalidateRect(controlWindow, nullptr, TRUE);
  // The width is read once, at the first refresh that carries flags or a changed value, and then
  // kept as long as it is not 0. DrawItemText uses it as the least right edge of a line.
  if ((flags != 0 || value_changed) && clientWidth == 0) {
    RECT client{};
    GetClientRect(controlWindow, &client);
    clientWidth = client.right - client.left;
  }
  int widest = 0;
  const int icon = GetSystemMetrics(SM_CXSMICON);
  if (dspInfo) {
    for (unsigned i = 0; i < dspInfo->GetOptionCount(); ++i) {
      // Room for the icon and two pixels is added to each text: a text of 100 with an icon of 16
      // counts as 118. The maximum starts from 0 at every refresh, so the scroll range also
      // shrinks when the texts get shorter.
      widest = std::max(widest, MeasureTextWidth(GetOptionLineText(i)) + icon + 2);
    }
  }
  widestLine = widest;
  SendMessageW(controlWindow, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widestLine), 0);
}

// With an icon 16 wide and a left edge of 1, rank "1" starts at 18 and rank "2" at 34. A missing,
// unreadable or other rank keeps the edge as given.
int CListBox_PB_Summary::IndentForRank(UINT line, int left) {
  std::vector<std::string> rank;
  if (dataMgr->GetOptionAttribute(GetFeatureName(), OptionKeywordOfLine(line), "*Rank:", rank) != S_OK ||
      rank.empty()) {
    return left;
  }
  const int icon = GetSystemMetrics(SM_CXSMICON);
  if (rank.front() == "1") return left + icon + 1;
  if (rank.front() == "2") return left + 2 * icon + 1;
  return left;
}

int CListBox_PB_Summary::MeasureTextWidth(const std::u16string& text) {
  return MeasureTextInDialogFont(controlWindow, dialogWindow, text);
}

int CListBox_PB_Summary::GetItemHeight(HDC dc) { return OwnerDrawItemHeight(dc); }

void CListBox_PB_Summary::FitIconSize(int& width, int& height) {
  if (!controlWindow) return;
  HDC dc = GetDC(controlWindow);
  const int item_height = GetItemHeight(dc);
  // A window DC is borrowed only for measuring the item height and must go back by ReleaseDC; the
  // null test covers a GetDC that failed.
  if (dc) ReleaseDC(controlWindow, dc);
  LimitIconToItemHeight(item_height, width, height);
}

HICON CListBox_PB_Summary::LoadIcon(LPCWSTR name, int width, int height) { return LoadSizedIcon(name, width, height); }

COLORREF CListBox_PB_Summary::SetItemTextColor(const DRAWITEMSTRUCT& item) {
  // The base class sets its colour first so that the grey replaces it. The colour it returned is
  // passed on unchanged, so the caller can restore the one in force before both.
  const COLORREF previous = Base::SetItemTextColor(item);
  const std::string setting = OptionKeywordOfLine(item.itemID);
  if (!setting.empty() && dataMgr->GetConstraintKind(setting.c_str()) == kConstraintDimout) {
    SetTextColor(item.hDC, GetSysColor(COLOR_GRAYTEXT));
  }
  return previous;
}

void CListBox_PB_Summary::DrawItemIcon(const DRAWITEMSTRUCT& item) {
  const std::string setting = OptionKeywordOfLine(item.itemID);
  std::string current;
  if (setting.empty() || dataMgr->GetCurrentOption(setting, current) != S_OK) return;
  if (!IsOptionMarkedByConstraint(dataMgr, setting, current)) return;
  int width = GetSystemMetrics(SM_CXSMICON);
  int height = GetSystemMetrics(SM_CYSMICON);
  // The size is fitted before loading because LoadImageW is asked for exactly this size. Later
  // draws reuse the handle, and DrawIconEx stretches it if the fitted size has changed.
  FitIconSize(width, height);
  if (!summaryMarkIcon) {
    if (HMODULE module = LayoutLibraryModule(dataMgr, kMarkedOptionIcon, RT_GROUP_ICON)) {
      // LR_SHARED leaves the icon to the system, so this class must not destroy it. A failed load
      // keeps the handle null, and the next marked line tries again.
      summaryMarkIcon = static_cast<HICON>(
          LoadImageW(module, MAKEINTRESOURCEW(kMarkedOptionIcon), IMAGE_ICON, width, height, LR_SHARED));
    }
  }
  if (!summaryMarkIcon) return;
  DrawIconEx(item.hDC, item.rcItem.left + 1, item.rcItem.top, summaryMarkIcon, width, height, 0, nullptr, DI_NORMAL);
}

void CListBox_PB_Summary::DrawItemText(const DRAWITEMSTRUCT& item) {
  const std::u16string text = GetLineText(item.itemID);
  RECT rect = item.rcItem;
  rect.left = IndentForRank(item.itemID, 1);
  // The right edge is never left of the text's end, so a line wider than the control is drawn in
  // full and can be scrolled into view. With a client width of 200, a left edge of 18 and a text
  // of 250, it is 268.
  rect.right = std::max(clientWidth, static_cast<int>(rect.left) + MeasureTextWidth(text));
  // Transparent mode keeps the background already painted behind the text; the previous mode is
  // put back because the DC belongs to the caller.
  const int mode = SetBkMode(item.hDC, TRANSPARENT);
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  SetBkMode(item.hDC, mode);
}

}  // namespace Qvpf
