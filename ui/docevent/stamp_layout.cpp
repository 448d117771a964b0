/*
 * Turns a stamp's measured size, angle and position code into a rotation, a shift and a copy grid,
 * then draws text stamps with it. StampText measures and frames the text, LayoutStamp fills a
 * StampLayout in coordinates that begin at the page extent's corner, and StampText then moves that
 * layout to the real area before asking GetStampPoint and GetBorderShape for coordinates. Those
 * two depend on a filled layout, so LayoutStamp has to run first. The DEVMODE readers supply the
 * paper size that scales watermark offsets to pixels.
 */
#include "ui/docevent/stamp_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "devmodel/idevice_model_mgr.h"
#include "ui/watermark/watermark_painter.h"

namespace Qvpf {

namespace {

constexpr double kItalicSlant = 0.2679492;  // tan 15 degrees

// The mask keeps the low 16 bits, so 65535 stays as it is and 65536 becomes 0.
std::uint16_t Truncate16(double value) { return static_cast<std::uint16_t>(TruncToInt32(value) & 0xFFFF); }

// The ceiling of a/b as a 16-bit count (0 for a non-positive quotient).
std::uint16_t CeilCount(float a, float b) {
  // 1000 over 300 gives 3.33 and so 4 copies, the last one overhanging the edge. The negated test
  // below also catches NaN from 0/0, and an infinite quotient is held to the largest 32-bit
  // integer before it is cut to 16 bits.
  const double q = std::ceil(static_cast<double>(a) / static_cast<double>(b));
  if (!(q > 0)) return 0;
  if (q >= 2147483647.0) return Truncate16(2147483647.0);
  return Truncate16(q);
}

// The four "ImageableArea" values of the job's paper, as the manager lists
// them (bottom, top, right, left).
bool PaperArea(IDeviceModelMgr* manager, const DEVMODEW* devmode, double values[4]) {
  std::string paper;
  if (!ReadDevmodeOption(manager, devmode, "PaperSize", paper) || paper.empty()) return false;
  std::vector<std::string> texts;
  // The callers index all four values, so a shorter list counts as a failure.
  if (manager->GetOptionAttributeValues("PaperSize", paper.c_str(), "ImageableArea", texts) != S_OK || texts.size() < 4)
    return false;
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    values[i] = std::strtod(texts[i].c_str(), &end);
    // strtod leaves the end pointer at the start when it finds no number, which is how unusable
    // text is told from a real 0.
    if (end == texts[i].c_str()) return false;
  }
  return true;
}

// The shift of a place code along one side: 1 (or anything else) the near
// edge, 2 the middle, 3 the far edge.
float Shift(int place, float extent, float occupied) {
  // With an extent of 1000 and an occupied size of 200, the middle is 400 and the far edge 800. A
  // stamp larger than the extent gets a negative shift and hangs over the near edge.
  if (place == 2) return extent * 0.5f - occupied * 0.5f;
  if (place == 3) return extent - occupied;
  return 0;
}

void SendPaperOffset(HDC dc, std::int32_t x, std::int32_t y) {
  const std::int32_t offset[2] = {x, y};
  ExtEscape(dc, kPlwEscSetPaperOffset, sizeof offset, reinterpret_cast<LPCSTR>(offset), 0, nullptr);
}

}  // namespace

StampSize GetPageExtent(const PageInfoRecord& page, std::uint16_t first_area) {
  // The area's corners may come in either order, hence the absolute differences; StampText takes
  // the smaller coordinate as the starting edge for the same reason.
  const float* area = first_area ? page.first : page.second;
  return {std::fabs(area[2] - area[0]), std::fabs(area[3] - area[1])};
}

bool GetWatermarkOffset(const StampContext& context, StampSize extent, StampPoint& offset,
                        const WatermarkRecord& record) {
  double area[4];
  if (!PaperArea(context.deviceModel, context.devmode, area)) return false;
  // Dividing by 100 brings the area to tenths of a millimetre, the unit of the offsets: a span of
  // 200000 becomes 2000, which is 200 mm.
  double width = (area[2] - area[3]) / 100;
  double height = (area[0] - area[1]) / 100;
  std::string orientation;
  if (!ReadDevmodeOption(context.deviceModel, context.devmode, "Orientation", orientation)) return false;
  // The sides must match the turned page extent, or the horizontal offset would be scaled by the
  // wrong side of the paper.
  if (orientation == "Landscape") std::swap(width, height);
  // Both sides are divisors below, so an empty or reversed area is refused here.
  if (!(width > 0) || !(height > 0)) return false;
  int horizontal = 0;
  int vertical = 0;
  if (record.byDisplayName) {
    horizontal = record.horizontal;
    vertical = record.vertical;
  } else if (context.deviceModel->GetOptionInt("wmHorizontal", horizontal) != S_OK ||
             context.deviceModel->GetOptionInt("wmVertical", vertical) != S_OK) {
    return false;
  }
  // An offset of 100 (10 mm) on a width of 2000 and an extent of 4724 pixels gives 236.2 pixels.
  offset.x = static_cast<float>(horizontal * static_cast<double>(extent.width) / width);
  offset.y = static_cast<float>(vertical * static_cast<double>(extent.height) / height);
  return true;
}

bool ReadDevmodeOption(IDeviceModelMgr* manager, const DEVMODEW* devmode, const char* feature, std::string& option) {
  if (!manager || !devmode) return false;
  const char* answer = nullptr;
  // The private part lies directly behind the public one, so the size handed over has to cover
  // both.
  const DWORD size = static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
  if (manager->GetOptionFromDevmode(devmode, size, feature, &answer) != S_OK || !answer) return false;
  // The text is copied into the caller's string; on the failing paths above that string is left
  // untouched.
  option = answer;
  return true;
}

bool GetImageableArea(IDeviceModelMgr* manager, const DEVMODEW* devmode, std::int32_t area[4]) {
  double values[4];
  if (!PaperArea(manager, devmode, values)) return false;
  // Picks left, top, right, bottom out of the manager's order of bottom, top, right, left.
  const int order[4] = {3, 1, 2, 0};
  for (int i = 0; i < 4; ++i) area[i] = TruncToInt32(values[order[i]]);
  return true;
}

std::int32_t LayoutStamp(const StampContext& context, StampSize extent, StampSize box, std::int16_t angle,
                         std::uint16_t border, std::uint16_t position, StampLayout& layout,
                         const WatermarkRecord& record) {
  const float w = box.width;
  const float h = box.height;
  const float r = static_cast<float>(angle * 3.1415926536 / 180);
  const float s = std::sin(r);
  const float c = std::cos(r);
  layout = StampLayout{};
  // With y growing downwards this matrix turns counter-clockwise for a positive angle: at 90
  // degrees the box's right end (w, 0) goes to (0, -w), above the origin.
  layout.m00 = c;
  layout.m01 = s;
  layout.m10 = -s;
  layout.m11 = c;
  // The space taken on the page starts as the unrotated box. A circle keeps it, because turning
  // does not change its outline.
  float occupied_w = w;
  float occupied_h = h;
  if (border == kStampBorderCircle) {
    // A circle turns about its centre.
    layout.tx = w / 2 - (w / 2 * c + h / 2 * s);
    layout.ty = h / 2 - (-s * w / 2 + h / 2 * c);
  } else {
    // Anything else turns about its corner and is shifted back into the
    // positive quadrant by its reference angle.
    // A negative angle turns clockwise: -45 is the turn of 315.
    const int a = (angle % 360 + 360) % 360;
    // t is the angle to the nearest horizontal axis, between 0 and 90, so its sine and cosine are
    // not negative and the sums below give the bounding box. 135 and 225 both give 45.
    int t = a;
    if (a > 90 && a <= 180)
      t = 180 - a;
    else if (a > 180 && a <= 270)
      t = a - 180;
    else if (a > 270)
      t = 360 - a;
    const float u = static_cast<float>(t) / 180 * 3.1415925f;
    const float sw = std::sin(u);
    const float cw = std::cos(u);
    occupied_w = w * cw + h * sw;
    occupied_h = w * sw + h * cw;
    // Each branch moves the leftmost and topmost rotated corners to 0. A box of 200 by 100 at 90
    // degrees occupies 100 by 200 and would reach up to -200, so ty is 200.
    if (a <= 90) {
      layout.tx = 0;
      layout.ty = w * sw;
    } else if (a <= 180) {
      layout.tx = w * cw;
      layout.ty = occupied_h;
    } else if (a <= 270) {
      layout.tx = occupied_w;
      layout.ty = h * cw;
    } else {
      layout.tx = h * sw;
      layout.ty = 0;
    }
  }
  if (position != kStampRepeat) {
    StampPoint offset;
    // Offsets that cannot be read do not stop the stamp; it is placed without them.
    if (context.kind != kStampKindHeaderFooter && !GetWatermarkOffset(context, extent, offset, record)) offset = {};
    layout.tx += Shift((position >> 8) & 0xF, extent.width, occupied_w) + offset.x;
    // The vertical offset is subtracted because y grows downwards: a positive value moves the
    // stamp up. Columns and rows stay 0, which marks the layout as a single placement.
    layout.ty += Shift(position & 0xF, extent.height, occupied_h) - offset.y;
    return 1;
  }
  layout.cellWidth = occupied_w;
  layout.cellHeight = occupied_h;
  layout.columns = CeilCount(extent.width, occupied_w);
  layout.rows = CeilCount(extent.height, occupied_h);
  // Two 16-bit counts can multiply to more than 32 bits hold, so the product is formed in 64 bits
  // before it is capped.
  const std::int64_t copies = static_cast<std::int64_t>(layout.columns) * layout.rows;
  return static_cast<std::int32_t>(std::min<std::int64_t>(copies, kStampMaxCopies));
}

bool GetStampPoint(const StampLayout& layout, StampPoint box_point, std::int32_t index, StampPoint& out) {
  out.x = box_point.x * layout.m00 + box_point.y * layout.m01 + layout.tx;
  out.y = box_point.x * layout.m10 + box_point.y * layout.m11 + layout.ty;
  // A single placement gives the same point for any index.
  if (layout.columns == 0 && layout.rows == 0) return true;
  // This check also keeps the modulo and division below from a zero column count, since the
  // product is then 0 and any index is past it.
  if (index < 0 || static_cast<std::int64_t>(index) + 1 > static_cast<std::int64_t>(layout.columns) * layout.rows)
    return false;
  // Copies run row by row: with 4 columns, index 5 is column 1 of row 1.
  out.x += static_cast<float>(index % layout.columns) * layout.cellWidth;
  out.y += static_cast<float>(index / layout.columns) * layout.cellHeight;
  return true;
}

void GetBorderShape(const StampLayout& layout, std::uint16_t border, StampSize box, float pen, std::int32_t index,
                    std::int32_t shape[8]) {
  for (int i = 0; i < 8; ++i) shape[i] = 0;
  const float w = box.width;
  const float h = box.height;
  // A pen draws centred on its path, so the path is moved in by half the pen width to keep the
  // stroke inside the box. A 100 by 50 box with pen 4 gets corners from (2, 2) to (98, 48).
  const float half = pen / 2;
  if (border == kStampBorderCircle) {
    StampPoint centre;
    // Only the centre goes through the layout; the ellipse rectangle around it stays upright at
    // any angle.
    GetStampPoint(layout, {w * 0.5f, h * 0.5f}, index, centre);
    shape[0] = TruncToInt32(centre.x - w / 2 + half + 0.5);
    shape[1] = TruncToInt32(centre.y - h / 2 + half + 0.5);
    shape[2] = TruncToInt32(centre.x + w / 2 - half + 0.5);
    shape[3] = TruncToInt32(centre.y + h / 2 - half + 0.5);
    return;
  }
  const StampPoint corners[4] = {
      {half, half}, {half + w - pen, half}, {half + w - pen, half + h - pen}, {half, half + h - pen}};
  for (int i = 0; i < 4; ++i) {
    StampPoint p;
    GetStampPoint(layout, corners[i], index, p);
    shape[2 * i] = TruncToInt32(p.x);
    shape[2 * i + 1] = TruncToInt32(p.y);
  }
}

bool StampText(const StampContext& context, HDC dc, const PageInfoRecord& page, std::uint16_t position,
               const LOGFONTW& font, const WCHAR* text, COLORREF color, std::uint16_t border, std::uint16_t first_area,
               const WatermarkRecord& record) {
  const int saved = SaveDC(dc);
  SetMapMode(dc, MM_TEXT);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetBkMode(dc, TRANSPARENT);
  // Removing the clip region lets the stamp reach parts of the page that the document's own
  // clipping would cut off; RestoreDC at the end brings the region back.
  SelectClipRgn(dc, nullptr);

  HFONT created_font = CreateFontIndirectW(&font);
  HGDIOBJ old_font = SelectObject(dc, created_font);
  HGDIOBJ old_pen = nullptr;
  HGDIOBJ old_brush = nullptr;
  HPEN pen_object = nullptr;
  HBRUSH brush_object = nullptr;

  int length = 0;
  while (text && text[length]) ++length;
  RECT measured{0, 0, 0, 0};
  if (length > 0) DrawTextW(dc, text, length, &measured, DT_CALCRECT | DT_NOCLIP);
  double w = measured.right - measured.left;
  const double h = measured.bottom - measured.top;
  // A slanted glyph leans out past the measured width: a height of 100 adds about 27 pixels.
  if (font.lfItalic) w += h * kItalicSlant;

  const StampSize extent = GetPageExtent(page, first_area);
  POINT origin{0, 0};
  GetWindowOrgEx(dc, &origin);

  StampSize box{static_cast<float>(w), static_cast<float>(h)};
  StampPoint inner{0, 0};
  std::uint16_t layout_border = kStampBorderNone;
  std::int32_t pen = 0;
  const bool framed = border == kStampBorderRectangle || border == kStampBorderCircle;
  if (framed) {
    // The pen grows with the font: a height of -100 gives 6 pixels, or 7 in bold. lfHeight has to
    // be negative here, as StampTextWatermark makes it, for the width to come out positive.
    pen = TruncToInt32(-static_cast<double>(font.lfHeight) * (font.lfWeight == FW_BOLD ? 0.07 : 0.06) + 0.5);
    if (border == kStampBorderRectangle) {
      // A text of 100 by 20 with pen 6 gets a box of 126 by 30.
      box = {static_cast<float>(w * 1.2 + pen), static_cast<float>(h * 1.2 + pen)};
    } else {
      // The circle has to enclose the text's diagonal: 30 by 40 with pen 3 gives 50 + 6 = 56.
      const float d = static_cast<float>(std::sqrt(w * w + h * h) + 2.0 * pen);
      box = {d, d};
    }
    inner = {static_cast<float>(box.width * 0.5 - w * 0.5), static_cast<float>(box.height * 0.5 - h * 0.5)};
    layout_border = border;
  }

  // Nothing to draw: an empty text, or a box too small to place (its sides
  // divide the page into copies).
  if (length > 0 && box.width >= 1 && box.height >= 1) {
    if (framed) {
      pen_object = CreatePen(PS_SOLID, pen, color);
      // A hollow brush keeps Polygon and Ellipse from filling the frame over the text just drawn.
      LOGBRUSH hollow{BS_NULL, 0, 0};
      brush_object = CreateBrushIndirect(&hollow);
      old_pen = SelectObject(dc, pen_object);
      old_brush = SelectObject(dc, brush_object);
    }
    const auto angle = static_cast<std::int16_t>(TruncToInt32(font.lfEscapement / 10.0 + 0.5));
    StampLayout layout;
    const std::int32_t count = LayoutStamp(context, extent, box, angle, layout_border, position, layout, record);
    // The extent begins at its area's left and top edge on the page, inside
    // the printable area.
    const float* area = first_area ? page.first : page.second;
    // Adding the window origin cancels its subtraction in GDI's mapping, so the results land on
    // device pixels.
    layout.tx += static_cast<float>(origin.x) + std::min(area[0], area[2]);
    layout.ty += static_cast<float>(origin.y) + std::min(area[1], area[3]);
    SetROP2(dc, R2_COPYPEN);
    SetTextColor(dc, color);
    const bool repeat = position == kStampRepeat;
    for (std::int32_t i = 0; i < count; ++i) {
      std::int32_t ox = 0;
      std::int32_t oy = 0;
      if (repeat) {
        StampPoint p0;
        StampPoint pi;
        // The escape carries the distance from copy 0, and the same distance is taken off the
        // drawing point, so in the second area the copies are drawn at copy 0's place and differ
        // by the announced offset.
        GetStampPoint(layout, inner, 0, p0);
        GetStampPoint(layout, inner, i, pi);
        ox = TruncToInt32(pi.x - p0.x);
        oy = TruncToInt32(pi.y - p0.y);
        SendPaperOffset(dc, ox, oy);
      } else if (!first_area) {
        // A single stamp in the second area announces its whole place; what is left for TextOutW
        // is a fraction of a pixel, which truncates to 0.
        StampPoint p0;
        GetStampPoint(layout, inner, 0, p0);
        ox = TruncToInt32(p0.x);
        oy = TruncToInt32(p0.y);
        SendPaperOffset(dc, ox, oy);
      }
      StampPoint pt;
      GetStampPoint(layout, inner, i, pt);
      if (!first_area) {
        pt.x -= static_cast<float>(ox);
        pt.y -= static_cast<float>(oy);
      }
      TextOutW(dc, TruncToInt32(pt.x), TruncToInt32(pt.y), text, length);
      if (framed) {
        std::int32_t shape[8];
        GetBorderShape(layout, border, box, static_cast<float>(pen), i, shape);
        // The frame moves with its text.
        if (!first_area)
          for (int k = 0; k < 8; k += 2) {
            shape[k] -= ox;
            shape[k + 1] -= oy;
          }
        if (border == kStampBorderRectangle) {
          const POINT corners[4] = {
              {shape[0], shape[1]}, {shape[2], shape[3]}, {shape[4], shape[5]}, {shape[6], shape[7]}};
          Polygon(dc, corners, 4);
        } else {
          Ellipse(dc, shape[0], shape[1], shape[2], shape[3]);
        }
      }
    }
  }

  // The old objects go back first, because a pen, brush or font still selected into a device
  // context must not be deleted.
  SelectObject(dc, old_font);
  if (old_brush) SelectObject(dc, old_brush);
  if (old_pen) SelectObject(dc, old_pen);
  DeleteObject(created_font);
  if (pen_object) DeleteObject(pen_object);
  if (brush_object) DeleteObject(brush_object);
  RestoreDC(dc, saved);
  return true;
}

}  // namespace Qvpf
