/*
 * Draws one watermark record, as text with an optional border or as a bitmap, once or tiled over
 * the page. For a single mark it measures the size in screen pixels, turns position and offsets
 * into a centre point relative to the page centre with y upwards, sets the world transform and
 * then fills paths or draws the bitmap. The last step of the transform converts screen pixels to
 * the output resolution. Measuring, colouring and transforming share the members record, zoom,
 * fontScale, inColor and transparent, so a change to one of them shows in the next call.
 */
#include "ui/watermark/watermark_painter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/gdi.h"
#include "platform/kernel.h"

namespace Qvpf {
namespace {

constexpr float kInchesPerMillimetre = 0.03937008f;
constexpr double kInchesPerMillimetreWide = 0.03937007859349251;  // the single value widened
// One single-precision step below the float nearest to pi. Its products are truncated to whole
// pixels, so another value can move a box by a pixel.
constexpr float kPi = 3.1415925f;
constexpr float kSquareShare = 1.2f;
constexpr float kSquareMargin = 0.20000005f;  // 1.2 - 1 in single precision
constexpr float kItalicSlant = 0.2679492f;    // tan 15 degrees
constexpr int kHatchIndex = 1;
constexpr COLORREF kShadowColour = 0xC8C8C8;
// A COLORREF is 0x00BBGGRR, so this is blue, not red.
constexpr COLORREF kDragColour = 0xFF0000;

// Drops the odd half pixel (5 gives 2). Sizes are halved through this one function when a mark is
// centred and when it is placed, so that the two agree.
int32_t Half(int32_t v) { return v / 2; }

// Stops at the capacity, so an array filled to its last element without a terminator is not read
// past its end.
std::u16string RecordText(const WCHAR* text, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && text[n]) ++n;
  return std::u16string(text, n);
}

// The angle folded into 0..90 degrees for the box of the rotated mark.
// Angles are first brought into 0..360, so that negative angles and turns of
// more than a full circle get the box of the angle they draw.
int32_t FoldAngle(int32_t angle) {
  // The remainder keeps the sign of the dividend: -30 stays -30, becomes 330 and folds to 30.
  // Likewise 135 folds to 45 and 200 to 20.
  int32_t a = angle % 360;
  if (a < 0) a += 360;
  if (a <= 90) return a;
  if (a <= 180) return 180 - a;
  if (a <= 270) return a - 180;
  return 360 - a;
}

}  // namespace

// Cuts towards zero, and clamps because converting an out-of-range double to an integer is
// undefined; NaN gives 0. Callers that want the nearest pixel add 0.5 first, which does so for
// positive values.
int32_t TruncToInt32(double v) {
  if (!(v == v)) return 0;
  if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// The page size, printable area and insets are in screen pixels: they are added to offsets
// computed from the screen's logPixels, and SetMarkTransform scales the sum to the output.
CWatermarkPainter::CWatermarkPainter(CGraphics* g, HDC dc, int32_t page_width, int32_t page_height,
                                     const RECT& printable_area, const RECT& extra)
    : graphics(g),
      measuring(dc),
      pageWidth(page_width),
      pageHeight(page_height),
      printable(printable_area),
      insets(extra),
      screen(std::make_unique<GDIInfo>()) {}

CWatermarkPainter::~CWatermarkPainter() = default;

bool CWatermarkPainter::IsCircle() const {
  // A border value outside the enumeration also counts as a circle, here and in every branch that
  // tests for off and square first.
  return record.border != kWatermarkBorderOff && record.border != kWatermarkBorderSquare;
}

// ---------------------------------------------------------------------------
// Font and measuring
// ---------------------------------------------------------------------------
LOGFONTW CWatermarkPainter::GetScaledLogFont() const {
  LOGFONTW font = record.font;
  const float width = float(font.lfWidth) * fontScale;
  const float height = float(font.lfHeight) * fontScale;
  // The record's font size is in points, 72 to the inch. The negative height asks GDI for a
  // character height instead of a cell height: 48 points at 96 pixels per inch give -64. A width
  // of 0 stays 0, which leaves the width to the font mapper.
  font.lfWidth = -MulDiv(TruncToInt32(double(width) + 0.5), screen->logPixelsX, 72);
  font.lfHeight = -MulDiv(TruncToInt32(double(height) + 0.5), screen->logPixelsY, 72);
  return font;
}

MarkSize CWatermarkPainter::MeasureText() {
  const LOGFONTW font = GetScaledLogFont();
  const std::u16string text = RecordText(record.text, kWatermarkTextLength + 1);
  HFONT made = CreateFontIndirectW(&font);
  // If the font cannot be created, the text is measured with whatever font the device context
  // holds. The old font is selected back before the delete, as a font must not be deleted while
  // selected.
  HGDIOBJ old = made ? SelectObject(measuring, made) : nullptr;
  RECT extent{0, 0, 0, 0};
  DrawTextW(measuring, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &extent,
            DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  if (old) SelectObject(measuring, old);
  if (made) DeleteObject(made);
  MarkSize size{extent.right - extent.left, extent.bottom - extent.top};
  // Widens the box for the overhang of slanted glyphs. Both signs are negative, so the width
  // grows: a height of 100 adds 26.
  if (record.font.lfItalic == 1) size.width -= TruncToInt32(float(size.height) * -kItalicSlant);
  return size;
}

float CWatermarkPainter::GetBorderWidth() const {
  if (record.type != kWatermarkText && record.type != kWatermarkTimeStamp) return 0.0f;
  // The scaled height is negative, so the negative share makes the width positive: -64 gives 3.84
  // at zoom 1, or 4.48 for weight 700. The result does not depend on record.border, so text
  // without a border is also placed with this allowance; a bitmap gets 0.
  const float share = record.font.lfWeight == 700 ? -0.07f : -0.06f;
  return float(GetScaledLogFont().lfHeight) * share * zoom;
}

MarkSize CWatermarkPainter::MeasureMark() {
  const MarkSize text = MeasureText();
  const float b = GetBorderWidth();
  if (record.border == kWatermarkBorderOff) return text;
  if (record.border == kWatermarkBorderSquare) {
    return {TruncToInt32(float(text.width) * kSquareShare + b), TruncToInt32(float(text.height) * kSquareShare + b)};
  }
  // The circle's diameter is the diagonal of the text box plus the line width: 240 by 70 gives
  // 250, and with a width of 3.84 the side is 253. The squares are summed unsigned because signed
  // overflow is undefined; a sum that turns negative counts as 0.
  const int32_t squares =
      int32_t(uint32_t(text.width) * uint32_t(text.width) + uint32_t(text.height) * uint32_t(text.height));
  const int32_t side = TruncToInt32(double(b) + std::sqrt(double(squares < 0 ? 0 : squares)));
  return {side, side};
}

MarkSize CWatermarkPainter::GetRotatedBox(MarkSize box) const {
  // With the angle folded into 0 to 90, sine and cosine are not negative and the plain sums give
  // the bounding box. A 200 by 50 box at 30 degrees becomes 198 by 143, and the same at 150 or
  // 330.
  const float theta = float(FoldAngle(record.angle)) / 180.0f * kPi;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  return {TruncToInt32(float(box.width) * c + float(box.height) * s),
          TruncToInt32(float(box.width) * s + float(box.height) * c)};
}

// A circle covers the same square at every angle, so only the other marks grow when rotated.
MarkSize CWatermarkPainter::GetPlacedBox(MarkSize box) const { return IsCircle() ? box : GetRotatedBox(box); }

MarkSize CWatermarkPainter::GetBitmapMarkSize(const CBitmap& bitmap, int32_t scale) const {
  auto side = [&](int32_t pixels, int32_t per_metre, int32_t lp) {
    // Goes from pixels to millimetres, inches and screen pixels, then applies the percentage. 300
    // pixels at 11811 per metre are one inch, which is 96 pixels on a 96 dpi screen at scale 100
    // and 48 at scale 50.
    return TruncToInt32(double(pixels) / double(per_metre) * 1000.0 * kInchesPerMillimetreWide * double(lp) *
                            double(scale) / 100.0 +
                        0.5);
  };
  return {side(bitmap.Width(), bitmap.PelsPerMeterX(), screen->logPixelsX),
          side(bitmap.Height(), bitmap.PelsPerMeterY(), screen->logPixelsY)};
}

COLORREF CWatermarkPainter::GetMarkColour() const {
  const int density = std::clamp<int>(record.density, 0, 100);
  // Density mixes the colour with white: 100 keeps it and 0 gives white. A channel of 0 at density
  // 40 becomes 153. Grey is taken from the lightened channels, so density counts there too.
  auto lighten = [&](int c) { return c + (255 - c) * (100 - density) / 100; };
  int red = lighten(GetRValue(record.color));
  int green = lighten(GetGValue(record.color));
  int blue = lighten(GetBValue(record.color));
  if (!inColor) red = green = blue = TruncToInt32(0.3 * red + 0.6 * green + 0.1 * blue);
  return RGB(red, green, blue);
}

// ---------------------------------------------------------------------------
// Placement and transform
// ---------------------------------------------------------------------------
MarkPlacement CWatermarkPainter::PlaceMark(MarkSize box) const {
  // Offsets are in tenths of a millimetre, hence the division by 10: 100 is 10 mm, about 37.8
  // pixels at 96 dpi.
  const float qx = float(record.horizontal) * kInchesPerMillimetre * float(screen->logPixelsX) / 10.0f;
  const float qy = float(record.vertical) * kInchesPerMillimetre * float(screen->logPixelsY) / 10.0f;
  const float e = GetBorderWidth() * 0.5f;
  const int32_t pw2 = (printable.right - printable.left) / 2;
  const int32_t ph2 = (printable.bottom - printable.top) / 2;
  const int32_t ml = insets.left, mt = insets.top, mr = insets.right, mb = insets.bottom;
  const int32_t hw = Half(box.width), hh = Half(box.height);

  // Results are the mark's centre measured from the page centre, y upwards. For the edge positions
  // the box and half the line width must fit inside the printable area: a box of 200 in a width of
  // 800 with e = 2 and no insets or offset gives -298 at the left and 298 at the right.
  const float left = float(hw) + qx + e - float(pw2) + float(ml);
  const float centre_x = float(ml) + qx - float(mr);
  const float right = float(pw2 - mr) + qx - float(hw) - e;
  const float top = float(ph2 - mt) + qy - float(hh) - e;
  const float middle_y = float(mb) + qy - float(mt);
  const float bottom = float(hh) + qy + e - float(ph2) + float(mb);
  // Positions run row by row: left, middle, right of the top, middle and bottom rows.
  if (record.position < 0 || record.position > 8) return {qx, qy};
  const float columns[3] = {left, centre_x, right};
  const float rows[3] = {top, middle_y, bottom};
  // Position 5, for example, is column 2 and row 1: right, middle.
  return {columns[record.position % 3], rows[record.position / 3]};
}

bool CWatermarkPainter::SetMarkTransform(float origin_x, float origin_y, float x, float y, float angle) {
  const XFORM mirror{1, 0, 0, -1, 0, 0};
  const float theta = angle / 180.0f * kPi;
  const XFORM rotate{std::cos(theta), std::sin(theta), -std::sin(theta), std::cos(theta), 0, 0};
  // The order of the steps matters. The mark's centre moves to the origin, y is turned upwards so
  // that a positive angle runs counter-clockwise, then come rotation and zoom. The offset x, y
  // follows the zoom and is not multiplied by it. After that y is turned back, the origin moves to
  // the page centre and screen pixels become output pixels, a factor of 6.25 from 96 to 600 dpi.
  graphics->ResetWorldTransform();
  graphics->Translate(origin_x, origin_y);
  graphics->Combine(mirror);
  graphics->Combine(rotate);
  graphics->Scale(zoom, zoom);
  graphics->Translate(x, y);
  graphics->Combine(mirror);
  graphics->Translate(float(Half(pageWidth)), float(Half(pageHeight)));
  graphics->Scale(float(graphics->Resolution()[0]) / float(screen->logPixelsX),
                  float(graphics->Resolution()[1]) / float(screen->logPixelsY));
  return true;
}

std::unique_ptr<CBrush> CWatermarkPainter::MakeBrush() const {
  const COLORREF colour = GetMarkColour();
  if (transparent) return std::make_unique<CHatchBrush>(kHatchIndex, colour);
  return std::make_unique<CSolidBrush>(colour);
}

// ---------------------------------------------------------------------------
// Text marks
// ---------------------------------------------------------------------------
bool CWatermarkPainter::DrawTextMark() {
  // Empty text is a success with nothing drawn.
  if (!record.text[0]) return true;
  const MarkSize mark = MeasureMark();
  if (record.repeatOnWholePage) return DrawTextMarkRepeated(mark);
  // Placement uses the rotated box, so that the turned corners stay inside the edge. The transform
  // below takes the unrotated size, because the mark is turned about its own centre.
  const MarkPlacement at = PlaceMark(GetPlacedBox(mark));
  SetMarkTransform(float(-Half(mark.width)), float(-Half(mark.height)), at.x, at.y, float(record.angle));
  DrawTextMarkInBox(RECT{0, 0, mark.width, mark.height});
  return true;
}

bool CWatermarkPainter::DrawTextMarkInBox(const RECT& box) {
  CFont font(GetScaledLogFont());
  const std::unique_ptr<CBrush> brush = MakeBrush();
  const float b = GetBorderWidth();
  const float e = b * 0.5f;
  const MarkSize text = MeasureText();
  auto at = [](float v) { return TruncToInt32(double(v) + 0.5); };
  // The ring is a line of width b centred on the box edge: with b = 4 and a right edge of 100 it
  // runs from 98 to 102. The box has to start at 0, 0, since the text origin below takes right and
  // bottom as width and height.
  const RECT inner{at(float(box.left) + e), at(float(box.top) + e), at(float(box.right) - e),
                   at(float(box.bottom) - e)};
  const RECT outer{at(float(box.left) - e), at(float(box.top) - e), at(float(box.right) + e),
                   at(float(box.bottom) + e)};
  CPath border;
  BuildBorderRing(border, outer, inner);
  POINT origin{0, 0};
  if (record.border == kWatermarkBorderSquare) {
    origin = {at(float(text.width) * kSquareMargin * 0.5f + b), at(float(text.height) * kSquareMargin * 0.5f + b)};
  } else if (IsCircle()) {
    origin = {at(float(Half(box.right - text.width)) + e), at(float(Half(box.bottom - text.height)) + e)};
  }
  CPath glyphs;
  glyphs.AddText(RecordText(record.text, kWatermarkTextLength + 1), font, origin);
  FillMark(*brush, border, glyphs);
  return true;
}

void CWatermarkPainter::BuildBorderRing(CPath& border, const RECT& first, const RECT& second) const {
  if (record.border == kWatermarkBorderOff) return;
  const bool square = record.border == kWatermarkBorderSquare;
  square ? border.AddRectangle(first) : border.AddEllipse(first);
  // Has to come between the two outlines: it turns only the first, so they run in opposite
  // directions and the inside stays open. That holds whichever is the larger, and the callers pass
  // them in different orders. Without a border the path stays empty and FillMark skips it.
  border.Reverse();
  square ? border.AddRectangle(second) : border.AddEllipse(second);
}

void CWatermarkPainter::FillMark(CBrush& brush, CPath& border, CPath& glyphs) {
  // Ring and glyphs are filled separately, so glyphs that touch the ring do not cut holes into it.
  if (!border.Points().empty()) graphics->RenderPath(brush, border);
  if (!glyphs.Points().empty()) graphics->RenderPath(brush, glyphs);
}

bool CWatermarkPainter::DrawTextMarkRepeated(MarkSize mark) {
  const MarkSize box = GetPlacedBox(mark);
  CFont font(GetScaledLogFont());
  const std::unique_ptr<CBrush> brush = MakeBrush();
  const float b = GetBorderWidth();
  const float e = b * 0.5f;
  const MarkSize text = MeasureText();
  const int32_t ei = TruncToInt32(double(e) + 0.5);
  auto at = [](float v) { return TruncToInt32(double(v) + 0.5); };
  const RECT inner{ei, ei, at(float(mark.width) - e), at(float(mark.height) - e)};
  const RECT outer{TruncToInt32(0.5f - e), TruncToInt32(0.5f - e), at(float(mark.width) + e),
                   at(float(mark.height) + e)};
  CPath border;
  BuildBorderRing(border, inner, outer);
  POINT origin{0, 0};
  if (record.border == kWatermarkBorderSquare) {
    origin = {TruncToInt32(float(text.width) * kSquareMargin * 0.5f + b),
              TruncToInt32(float(text.height) * kSquareMargin * 0.5f + b)};
  } else if (IsCircle()) {
    origin = {at(float(Half(mark.width - text.width)) + e), at(float(Half(mark.height - text.height)) + e)};
  }
  CPath glyphs;
  glyphs.AddText(RecordText(record.text, kWatermarkTextLength + 1), font, origin);
  const int32_t pw2 = (printable.right - printable.left) / 2;
  const int32_t ph2 = (printable.bottom - printable.top) / 2;
  // Font, brush and paths are built once and only the transform changes per cell. The record's
  // position and offsets play no part here: the first cell lies at the top left of the printable
  // area.
  for (const GridPosition& cell : BuildRepeatGrid(box.width, box.height)) {
    const int32_t x = ei - pw2 + cell.x + Half(box.width);
    // Cells count downwards from the top while the transform takes y upwards, hence the
    // subtraction.
    const int32_t y = ph2 - cell.y - ei - Half(box.height);
    SetMarkTransform(float(-Half(mark.width)), float(-Half(mark.height)), float(x), float(y), float(record.angle));
    FillMark(*brush, border, glyphs);
  }
  return true;
}

std::vector<GridPosition> CWatermarkPainter::BuildRepeatGrid(int32_t cell_width, int32_t cell_height) const {
  std::vector<GridPosition> grid;
  // A cell without extent would never advance the loops. The 64-bit counters let the last step
  // pass the page size without overflow. A page of 800 by 1000 with cells of 300 by 400 gives 9
  // cells, those at the far edges reaching beyond the page.
  if (cell_width < 1 || cell_height < 1) return grid;
  for (int64_t x = 0; x < pageWidth; x += cell_width) {
    for (int64_t y = 0; y < pageHeight; y += cell_height) grid.push_back({int32_t(x), int32_t(y)});
  }
  return grid;
}

bool CWatermarkPainter::DrawTextMarkOutline(const RECT& box) {
  CFont font(GetScaledLogFont());
  const std::unique_ptr<CBrush> brush = MakeBrush();
  const float b = GetBorderWidth();
  CPen pen;
  pen.kind = kBrushSolid;
  // The pen width is converted to output pixels here: b = 4 at 600 dpi against a 96 dpi screen
  // gives 25. The frame follows the box edge itself, with no second outline.
  pen.width = TruncToInt32(double(float(graphics->Resolution()[1]) * b / float(screen->logPixelsY)) + 0.5);
  pen.color = GetMarkColour();
  if (transparent) {
    pen.kind = kBrushHatch;
    pen.hatch = kHatchIndex;
  }
  const MarkSize text = MeasureText();
  auto at = [](float v) { return TruncToInt32(double(v) + 0.5); };
  POINT origin{0, 0};
  if (record.border == kWatermarkBorderSquare) {
    CPath frame;
    frame.AddRectangle(box);
    graphics->DrawPath(pen, frame);
    origin = {at(float(text.width) * kSquareMargin * 0.5f + b), at(float(text.height) * kSquareMargin * 0.5f + b)};
  } else if (IsCircle()) {
    CPath frame;
    frame.AddEllipse(box);
    graphics->DrawPath(pen, frame);
    origin = {at(float(Half(box.right - text.width)) + b * 0.5f), at(float(Half(box.bottom - text.height)) + b * 0.5f)};
  }
  CPath glyphs;
  glyphs.AddText(RecordText(record.text, kWatermarkTextLength + 1), font, origin);
  if (!glyphs.Points().empty()) graphics->RenderPath(*brush, glyphs);
  return true;
}

// ---------------------------------------------------------------------------
// Bitmap marks
// ---------------------------------------------------------------------------
bool CWatermarkPainter::LoadBitmap(CBitmap& bitmap) const { return bitmap.Load() && bitmap.IsLoaded(); }

bool CWatermarkPainter::DrawBitmapMark() {
  if (!record.bitmapPath[0]) return true;
  CBitmap bitmap(RecordText(record.bitmapPath, kWatermarkPathLength + 1));
  if (!LoadBitmap(bitmap)) return false;
  // Clamped before the cast, since a negative density would turn into a large unsigned value.
  bitmap.ApplyDensity(static_cast<uint16_t>(std::clamp<int>(record.density, 0, 100)));
  if (!inColor) bitmap.ToGrey();
  if (record.scale == 0) return false;
  const MarkSize size = GetBitmapMarkSize(bitmap, record.scale);
  if (record.repeatOnWholePage) return DrawBitmapMarkRepeated(bitmap, size);
  const MarkPlacement at = PlaceMark(size);
  // Bitmaps are drawn upright; record.angle is not used for them.
  SetMarkTransform(float(-Half(size.width)), float(-Half(size.height)), at.x, at.y, 0);
  graphics->DrawBitmap(bitmap, RECT{0, 0, size.width, size.height});
  return true;
}

double CWatermarkPainter::RepeatedBitmapFactor(int32_t w, int32_t h, int32_t s, std::size_t tiles) {
  const double limit = kBitmapMarkPixelLimit;
  const double n = double(tiles);
  float e =
      float(w) * 0.0039f * 200.0f * float(s) / 100.0f * float(h) * 0.0039f * 200.0f * float(s) / 100.0f * float(tiles);
  if (double(e) > limit) e = float(limit);
  // This factor makes f about 15 * w * h whatever the number of tiles, while e grows with the
  // tiles and the scale. At scale 100, e before its cap exceeds f from 25 tiles on. The tile count
  // must not be 0; the caller returns earlier on an empty grid.
  double k = std::sqrt(15.0 / n);
  const double f = double(w) * k * double(h) * k * n;
  // The factor at which all tiles together hold exactly the limit in pixels.
  const double shrink = std::sqrt(limit / double(w) / double(h) / n);
  if (f > limit) {
    k = shrink;
  } else if (double(e) > f) {
    k = 1;
    // Full resolution is kept while all tiles together fit the limit: 60 tiles of 100 by 100 need
    // 600000 pixels. Beyond it, the comparison tells whether e was capped above and picks the
    // factor accordingly.
    if (double(w) * double(h) * n > limit) k = double(e) == double(float(limit)) ? shrink : std::sqrt(15.0 / n);
  }
  return k;
}

bool CWatermarkPainter::DrawBitmapMarkRepeated(CBitmap& bitmap, MarkSize size) {
  const std::vector<GridPosition> grid = BuildRepeatGrid(size.width, size.height);
  if (grid.empty()) return true;
  // Changes only the number of pixels in the bitmap. The tiles keep their size on the page,
  // because size was measured before this call and is used for the target rectangles.
  bitmap.Scale(RepeatedBitmapFactor(bitmap.Width(), bitmap.Height(), record.scale, grid.size()));
  const int32_t pw2 = (printable.right - printable.left) / 2;
  const int32_t ph2 = (printable.bottom - printable.top) / 2;
  for (const GridPosition& cell : grid) {
    const int32_t x = Half(size.width) - pw2 + cell.x;
    const int32_t y = ph2 - cell.y - Half(size.height);
    SetMarkTransform(float(-Half(size.width)), float(-Half(size.height)), float(x), float(y), 0);
    graphics->DrawBitmap(bitmap, RECT{0, 0, size.width, size.height});
  }
  return true;
}

// ---------------------------------------------------------------------------
// Extent, rectangle on the page, drag image
// ---------------------------------------------------------------------------
bool CWatermarkPainter::GetMarkExtent(RECT* out) {
  if (!out) return false;
  *out = RECT{0, 0, 0, 0};
  // Any type other than text and time stamp is treated as a bitmap. If loading fails, the caller
  // is left with the zeroed rectangle.
  if (record.type != kWatermarkText && record.type != kWatermarkTimeStamp) {
    CBitmap bitmap(RecordText(record.bitmapPath, kWatermarkPathLength + 1));
    if (!LoadBitmap(bitmap)) return false;
    const MarkSize size = GetBitmapMarkSize(bitmap, record.scale);
    *out = RECT{0, 0, size.width, size.height};
    return true;
  }
  const MarkSize box = GetPlacedBox(MeasureMark());
  *out = RECT{0, 0, box.width, box.height};
  return true;
}

bool CWatermarkPainter::GetMarkRectOnPage(RECT* out) {
  // A tiled mark has no single rectangle, and a mark with both offsets 0 is reported as having
  // none either.
  if (!out || record.repeatOnWholePage || (record.horizontal == 0 && record.vertical == 0)) return false;
  RECT extent{};
  if (!GetMarkExtent(&extent)) return false;
  const MarkSize box{extent.right, extent.bottom};
  const MarkPlacement at = PlaceMark(box);
  // Goes from a centre with y upwards to a top left corner with y downwards. A box of 200 by 100
  // placed at 50, 30 on a page of 800 by 1000 starts at 350, 420, before half the line width is
  // added on every side.
  const float cx = float(Half(pageWidth)) + at.x - float(Half(box.width));
  const float cy = float(Half(pageHeight)) - at.y - float(Half(box.height));
  const int32_t ei = TruncToInt32(double(GetBorderWidth() * 0.5f) + 0.5);
  *out = RECT{TruncToInt32(cx - float(ei)), TruncToInt32(cy - float(ei)),
              TruncToInt32(float(box.width) + cx + float(ei)), TruncToInt32(float(box.height) + cy + float(ei))};
  return true;
}

bool CWatermarkPainter::DrawDragImage() {
  if (zoom == 1.0f) return false;
  if (record.type != kWatermarkText && record.type != kWatermarkTimeStamp) {
    if (!record.bitmapPath[0]) return true;
    CBitmap bitmap(RecordText(record.bitmapPath, kWatermarkPathLength + 1));
    if (!LoadBitmap(bitmap)) return false;
    bitmap.ApplyDensity(static_cast<uint16_t>(std::clamp<int>(record.density, 0, 100)));
    if (!inColor) bitmap.ToGrey();
    const MarkSize size = GetBitmapMarkSize(bitmap, record.scale);
    SetMarkTransform(float(-Half(size.width)), float(-Half(size.height)), 0, 0, 0);
    graphics->DrawBitmap(bitmap, RECT{0, 0, size.width, size.height});
    return true;
  }
  if (!record.text[0]) return true;
  // GetBorderWidth includes the zoom; dividing takes it out again, so the shadow's distance does
  // not change with it.
  const float d = GetBorderWidth() / zoom;
  const MarkSize mark = MeasureMark();
  const RECT box{0, 0, mark.width, mark.height};
  // The shadow goes first so that the mark covers it. With y upwards, d and -d move it right and
  // down.
  SetMarkTransform(float(-Half(mark.width)), float(-Half(mark.height)), d, -d, float(record.angle));
  record.color = kShadowColour;
  DrawTextMarkOutline(box);
  SetMarkTransform(float(-Half(mark.width)), float(-Half(mark.height)), 0, 0, float(record.angle));
  // Brush and pen take their colour from the record, so it is set before each outline and still
  // holds kDragColour after the call. Density and inColor apply to both colours.
  record.color = kDragColour;
  DrawTextMarkOutline(box);
  return true;
}

}  // namespace Qvpf
