// The perfect-binding pages' read-only summary: an owner-drawn list of one
// line per option of its feature, each option keyword naming a setting and
// its display name the label: "label: value", the lengths in the page's unit
// ("PerfectBindingUnits"), the other settings by their current option's
// name.  A line is indented by its option's "*Rank:", drawn grey while its
// setting is dimmed and marked with the layout library's icon 28709 while
// the setting's value is marked by a constraint.  The list scrolls
// horizontally to its widest line; a click changes nothing.
#pragma once

#include <string>

#include "ui/dialogcontrols/generic_bases.h"

namespace Qvpf {

// The string ids of the unit names.
inline constexpr UINT kSummaryMillimetreUnit = 13093;
inline constexpr UINT kSummaryInchUnit = 13094;

// The settings the summary shows as lengths (tenths of a millimetre).
bool IsSummaryLengthSetting(const std::string& setting);

class CListBox_PB_Summary : public bases::CListBox {
 public:
  using Base = bases::CListBox;
  using Base::Base;
  ~CListBox_PB_Summary() override;

  // Every command is ignored (0): a selection changes no setting.
  LRESULT OnCommand(CMsgInfo& message) override;
  void Refresh(unsigned char flags, bool value_changed) override;
  COLORREF SetItemTextColor(const DRAWITEMSTRUCT& item) override;
  // The mark icon of a marked value.
  void DrawItemIcon(const DRAWITEMSTRUCT& item) override;
  void DrawItemText(const DRAWITEMSTRUCT& item) override;

  // The left edge moved right by the rank of the line's option.
  virtual int IndentForRank(UINT line, int left);
  virtual int MeasureTextWidth(const std::u16string& text);
  virtual void FitIconSize(int& width, int& height);
  virtual int GetItemHeight(HDC dc);
  virtual HICON LoadIcon(LPCWSTR name, int width, int height);

  // The line of option `option` of the list's feature.
  virtual std::u16string GetOptionLineText(unsigned option);
  // A stored length (decimal or "0x" hexadecimal tenths of a millimetre) with
  // `decimals` decimals in millimetres (one more in inches), a blank and the
  // unit's name.
  virtual std::u16string FormatLength(const std::string& value, int decimals);

  int GetWidestLine() const { return widestLine; }
  int GetStoredClientWidth() const { return clientWidth; }

 protected:
  std::u16string GetLineText(UINT line) override { return GetOptionLineText(OptionOfLine(line)); }
  std::string OptionKeywordOfLine(UINT line) const;

  int widestLine = 0;
  int clientWidth = 0;
  // Loaded shared, once; never destroyed.
  HICON summaryMarkIcon = nullptr;
};

}  // namespace Qvpf
