// The watermark painter: lays one watermark out on a page and draws it
// through a Mini-GDI surface.
//
// Layout happens in layout pixels, pixels at the screen's resolution
// (GDIInfo); the last step of the transform scales them to the surface's
// device pixels, so one layout serves the preview and print jobs of any
// resolution.  A text or time-stamp mark is drawn as filled glyph outlines
// with an optional circle or square border, a bitmap mark as an image; once
// at one of nine positions with an offset, or tiled over the whole page.
//
// Clients make the context and the CGraphics, construct the painter, set the
// flags they need, copy the record in, call DrawBitmapMark for a bitmap
// record and DrawTextMark otherwise, and destroy the painter before the
// CGraphics.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/wintypes.h"
#include "ui/watermark/mini_gdi.h"
#include "ui/watermark/watermark_info.h"

namespace Qvpf {

// Where a mark goes on the page: its offset from the page centre in layout
// pixels, x to the right and y upwards.
struct MarkPlacement {
  float x;
  float y;
};

// A box size in layout pixels.
struct MarkSize {
  int32_t width;
  int32_t height;
};

// The positions a repeated mark is tiled at: top-left corners of the cells.
struct GridPosition {
  int32_t x;
  int32_t y;
};

// Truncation toward zero that stays inside int32 (0 for NaN), so that no
// size taken from a file or a setting overflows.
int32_t TruncToInt32(double v);

// Largest number of bitmap pixels all tiles of a repeated bitmap mark share.
inline constexpr double kBitmapMarkPixelLimit = 13791008;

class CWatermarkPainter {
 public:
  CWatermarkPainter(CGraphics* graphics, HDC measuring, int32_t page_width, int32_t page_height, const RECT& printable,
                    const RECT& insets);
  virtual ~CWatermarkPainter();
  CWatermarkPainter(const CWatermarkPainter&) = delete;
  CWatermarkPainter& operator=(const CWatermarkPainter&) = delete;

  // A text or time-stamp record; an empty text draws nothing and is true.
  bool DrawTextMark();
  // A bitmap record; an empty path is true, a file that cannot be loaded or a
  // scale of 0 is false, nothing drawn.
  bool DrawBitmapMark();
  // (0, 0, width, height) of the mark's bounding box.
  bool GetMarkExtent(RECT* out);
  // The mark's bounding box on the page; false when both offsets are 0, when
  // the mark is repeated, or without `out`.
  bool GetMarkRectOnPage(RECT* out);
  // The mark as a grey shadow and a blue drawing at the page centre (for the
  // preview's drag); false at zoom 1.  Leaves the record's colour blue.
  bool DrawDragImage();

  // The steps, public for the preview and for tests.
  LOGFONTW GetScaledLogFont() const;
  // The text's extent with the scaled font (virtual so that tests can fix it).
  virtual MarkSize MeasureText();
  float GetBorderWidth() const;
  MarkSize MeasureMark();
  MarkSize GetRotatedBox(MarkSize box) const;
  // The box the placement uses: the text box rotated unless it is a circle.
  MarkSize GetPlacedBox(MarkSize box) const;
  MarkPlacement PlaceMark(MarkSize box) const;
  bool SetMarkTransform(float origin_x, float origin_y, float x, float y, float angle);
  COLORREF GetMarkColour() const;
  bool DrawTextMarkInBox(const RECT& box);
  bool DrawTextMarkRepeated(MarkSize box);
  // Cells of the page, column by column; empty for a cell narrower or lower
  // than one pixel.
  std::vector<GridPosition> BuildRepeatGrid(int32_t cell_width, int32_t cell_height) const;
  // The physical size the file states, times `scale` percent, in layout pixels.
  MarkSize GetBitmapMarkSize(const CBitmap& bitmap, int32_t scale) const;
  bool DrawBitmapMarkRepeated(CBitmap& bitmap, MarkSize box);
  bool DrawTextMarkOutline(const RECT& box);
  // The shrink factor of the bitmap of a repeated mark of n tiles.
  static double RepeatedBitmapFactor(int32_t width, int32_t height, int32_t scale, std::size_t tiles);

  const GDIInfo& Screen() const { return *screen; }

  CGraphics* graphics;
  WatermarkRecord record{};
  HDC measuring;
  int32_t pageWidth;
  int32_t pageHeight;
  RECT printable;
  RECT insets;
  uint8_t inColor = 1;
  uint8_t transparent = 0;
  float zoom = 1.0f;
  float fontScale = 1.0f;
  std::unique_ptr<GDIInfo> screen;

 private:
  bool IsCircle() const;
  std::unique_ptr<CBrush> MakeBrush() const;
  bool LoadBitmap(CBitmap& bitmap) const;
  // The border as the ring between two shapes (the first reversed).
  void BuildBorderRing(CPath& border, const RECT& first, const RECT& second) const;
  // The border first, then the glyphs.
  void FillMark(CBrush& brush, CPath& border, CPath& glyphs);
};

}  // namespace Qvpf
