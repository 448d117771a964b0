// The toner-density dialog's indicator and the density spin boxes.
//
// The indicator is a picture of 3 rows (low, middle, high density) by 7
// cells (levels -3 to +3) that fills each row up to its chosen level in that
// row's shade of the target colour ("TargetColor": "Cyan", "Magenta",
// "Black", any other value yellow).  The cells are laid out by the dialog
// template: each takes the window rectangle of the item that its layout
// name's "Resource" names, once, when the dialog opens; a cell without such
// an item is not drawn.  The picture is drawn off screen and copied at
// WM_PAINT.
//
// The density spin boxes (of this dialog and of the image settings) show
// their own value message: the cleaned-up feature name and the range.
#pragma once

#include <array>
#include <string>

#include "ui/dialogcontrols/generic_bases.h"

namespace Qvpf {

inline constexpr int kIndicatorRows = 3;
inline constexpr int kIndicatorColumns = 7;
inline constexpr int kIndicatorCells = kIndicatorRows * kIndicatorColumns;

// The layout names of the cells, row by row (Low, Mid, High), each row M3,
// M2, M1, Standard, P1, P2, P3.
extern const std::array<const char*, kIndicatorCells> kIndicatorCellNames;

// The target colours of the indicator.
enum class DensityColor { kCyan, kMagenta, kYellow, kBlack };

// "Cyan", "Magenta", "Black"; any other value is yellow.
DensityColor DensityColorOf(const std::string& target);
// The shade of a row (0 low, 1 middle, 2 high) of the colour.
COLORREF DensityShade(DensityColor color, int row);
// The settings of the colour's low, middle and high levels.
std::array<const char*, kIndicatorRows> DensityLevelFeatures(DensityColor color);
// A row's cell `column` (0 = M3 ... 6 = P3) is coloured at `level` (-3 to
// +3; any other number fills no cell or every cell).
bool IsDensityCellFilled(int level, int column);

class CBitmapCtrl_Indicator : public bases::CBitmapCtrl {
 public:
  using Base = bases::CBitmapCtrl;
  using Base::Base;
  ~CBitmapCtrl_Indicator() override;

  // Once: the off-screen picture, white with a black border, and the cells'
  // rectangles from the dialog items.
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // Draws the cells for the current target colour and levels, then
  // invalidates the window.
  LRESULT Update(CMsgInfo& message) override;
  // Copies the off-screen picture into the paint rectangle.
  bool OnPaint() override;

  // A rectangle with a one-pixel black border filled with `color`, into the
  // off-screen picture.
  virtual void DrawCell(const RECT& rect, COLORREF color);

  bool IsReady() const { return initialised; }
  // The cell's rectangle in the indicator's client coordinates; false for a
  // cell without an item.
  bool GetCellRect(int cell, RECT& rect) const;
  HDC GetMemoryDC() const { return memoryDC; }

 protected:
  std::array<RECT, kIndicatorCells> cells{};
  std::array<bool, kIndicatorCells> cellDefined{};
  bool initialised = false;
  HDC memoryDC = nullptr;
  HBITMAP memoryBitmap = nullptr;
  HGDIOBJ memoryPrevious = nullptr;
  bool subclassed = false;
};

class CSpinEditBox_Density : public bases::CSpinEditBox {
 public:
  using Base = bases::CSpinEditBox;
  using Base::Base;
  // Message 01 for the name and the range of the display information.
  void ShowValueMessage() override;
};

// The name in the density boxes' message: accelerator marks removed, cut at
// the first line break, leading blanks removed, cut at the first "%s".
std::u16string DensityMessageName(const std::u16string& display_name);

}  // namespace Qvpf
