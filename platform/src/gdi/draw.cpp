// Coordinates, raster operations, lines and shapes, and User's rectangle
// calls.
#include <algorithm>
#include <cmath>

#include "gdi_internal.h"
#include "platform/kernel.h"

namespace plat::gdi {
namespace {

// Halves round towards positive infinity: 2.5 gives 3 and -2.5 gives -2. A shape moved by whole
// pixels across zero therefore keeps its size, which rounding away from zero would not ensure.
long Round(double v) { return static_cast<long>(std::floor(v + 0.5)); }

// The extents of the fixed map modes: window units per inch against the
// device's pixels per inch (y grows upwards in all of them).
bool FixedExtents(int mode, const Dc& dc, SIZE* window, SIZE* viewport) {
  // The window extent takes this value on both axes and the viewport extent takes the device's
  // pixels per inch, with y negated. At 96 pixels per inch MM_LOENGLISH maps 100 units to 96
  // pixels, and a logical y of 100 lands at -96, above the origin.
  int units = 0;
  switch (mode) {
    case MM_LOMETRIC:
      units = 254;
      break;
    case MM_HIMETRIC:
      units = 2540;
      break;
    case MM_LOENGLISH:
      units = 100;
      break;
    case MM_HIENGLISH:
      units = 1000;
      break;
    case MM_TWIPS:
      units = 1440;
      break;
    default:
      // The output sizes stay unwritten for MM_TEXT and the two scalable modes, so a caller must
      // not read them after FALSE.
      return false;
  }
  *window = {units, units};
  *viewport = {DcDpiX(dc), -DcDpiY(dc)};
  return true;
}

// MM_ISOTROPIC: the viewport extent shrinks on one axis so that a logical
// unit is as long on both.
void AdjustIsotropic(DcState& s) {
  // The zero tests protect the two divisions below.
  if (s.map_mode != MM_ISOTROPIC || s.window_ext.cx == 0 || s.window_ext.cy == 0) return;
  double sx = std::fabs(double(s.viewport_ext.cx) / s.window_ext.cx);
  double sy = std::fabs(double(s.viewport_ext.cy) / s.window_ext.cy);
  // The scales are compared as magnitudes, so the sign of the old extent has to be put back.
  // Otherwise an axis that runs upwards would flip.
  auto with_sign = [](long magnitude, LONG like) { return static_cast<LONG>(like < 0 ? -magnitude : magnitude); };
  // The axis with the larger scale is reduced to the smaller one. With a window of 100 x 100 and a
  // viewport of 200 x -50 the scales are 2 and 0.5, so the viewport becomes 50 x -50.
  if (sx > sy)
    s.viewport_ext.cx = with_sign(Round(std::fabs(double(s.window_ext.cx)) * sy), s.viewport_ext.cx);
  else if (sy > sx)
    s.viewport_ext.cy = with_sign(Round(std::fabs(double(s.window_ext.cy)) * sx), s.viewport_ext.cy);
}

// The order of the operands matters because points are row vectors. Scaling by 2 and then moving
// by 10 gives eDx = 10, while moving by 10 and then scaling by 2 gives eDx = 20.
XFORM Multiply(const XFORM& a, const XFORM& b) {
  // a then b
  XFORM r;
  r.eM11 = a.eM11 * b.eM11 + a.eM12 * b.eM21;
  r.eM12 = a.eM11 * b.eM12 + a.eM12 * b.eM22;
  r.eM21 = a.eM21 * b.eM11 + a.eM22 * b.eM21;
  r.eM22 = a.eM21 * b.eM12 + a.eM22 * b.eM22;
  r.eDx = a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx;
  r.eDy = a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy;
  return r;
}

}  // namespace

// The whole mapping is worked out in doubles and rounded once at the end, so the fractions of
// scale and offset do not add up as separate errors.
POINT Mapping::Map(double x, double y) const {
  double ox, oy;
  Apply(x, y, &ox, &oy);
  return {static_cast<LONG>(Round(ox)), static_cast<LONG>(Round(oy))};
}

// Builds the mapping afresh from the current state. A Mapping that a caller holds does not follow
// later changes of origin, extent or world transform.
Mapping LogicalToDevice(const DcState& s) {
  // A zero window extent falls back to scale 1 instead of dividing by zero. As an example, window
  // extent 100, viewport extent 50, window origin 10 and viewport origin 5 give a scale of 0.5 and
  // an offset of 5 - 10 * 0.5 = 0, so logical 10 maps to device 5.
  double sx = s.window_ext.cx ? double(s.viewport_ext.cx) / s.window_ext.cx : 1.0;
  double sy = s.window_ext.cy ? double(s.viewport_ext.cy) / s.window_ext.cy : 1.0;
  // page -> device: (p - window_org) * scale + viewport_org
  Mapping page{sx, 0, 0, sy, s.viewport_org.x - s.window_org.x * sx, s.viewport_org.y - s.window_org.y * sy};
  // The world transform takes part only in GM_ADVANCED; a stored one has no effect in other modes.
  if (s.graphics_mode != GM_ADVANCED) return page;
  const XFORM& w = s.world;
  Mapping m;
  // The world transform comes first and the page mapping second. The page has no cross terms, so
  // each product of the two matrices shrinks to a single multiplication.
  m.m11 = w.eM11 * page.m11;
  m.m12 = w.eM12 * page.m22;
  m.m21 = w.eM21 * page.m11;
  m.m22 = w.eM22 * page.m22;
  m.dx = w.eDx * page.m11 + page.dx;
  m.dy = w.eDy * page.m22 + page.dy;
  return m;
}

// The length in device pixels of one logical unit along x. Taking the length of the mapped vector
// keeps it right under rotation and never negative when an axis is mirrored; pen widths depend on
// this.
double ScaleX(const DcState& s) {
  Mapping m = LogicalToDevice(s);
  return std::sqrt(m.m11 * m.m11 + m.m12 * m.m12);
}
// The same measure for a logical unit along y, taken from the second row of the matrix.
double ScaleY(const DcState& s) {
  Mapping m = LogicalToDevice(s);
  return std::sqrt(m.m21 * m.m21 + m.m22 * m.m22);
}

std::uint32_t Rop2(int rop2, std::uint32_t pen, std::uint32_t dest) {
  // R2_x - 1 is a 4-bit table indexed by (pen bit << 1) | dest bit.
  unsigned code = static_cast<unsigned>(rop2 - 1) & 0xF;
  std::uint32_t out = 0;
  // Each set bit of the code adds the pixels' bits that match its pen and destination combination.
  // R2_XORPEN is 7, so the code is 6 (binary 0110): entries 1 and 2 contribute ~pen & dest and pen
  // & ~dest, which together are the exclusive or.
  for (unsigned i = 0; i < 4; ++i) {
    if (!(code & (1u << i))) continue;
    std::uint32_t p = (i & 2) ? pen : ~pen;
    std::uint32_t d = (i & 1) ? dest : ~dest;
    out |= p & d;
  }
  // The complements above set the top byte. Clearing it keeps the result in the 0x00RRGGBB form
  // and apart from kTransparentPixel.
  return out & 0x00FFFFFF;
}

std::uint32_t Rop3(DWORD rop, std::uint32_t pattern, std::uint32_t source, std::uint32_t dest) {
  // The ternary code (bits 16 to 23) is a table indexed by
  // (pattern bit << 2) | (source bit << 1) | dest bit.
  unsigned code = (rop >> 16) & 0xFF;
  std::uint32_t out = 0;
  // Works like Rop2 with a third operand. SRCCOPY has the code 0xCC (binary 11001100), which
  // selects entries 2, 3, 6 and 7, exactly those with the source bit set, so the result is the
  // source whatever the pattern and destination hold.
  for (unsigned i = 0; i < 8; ++i) {
    if (!(code & (1u << i))) continue;
    std::uint32_t p = (i & 4) ? pattern : ~pattern;
    std::uint32_t s = (i & 2) ? source : ~source;
    std::uint32_t d = (i & 1) ? dest : ~dest;
    out |= p & s & d;
  }
  return out & 0x00FFFFFF;
}

namespace {
// A context without a clip region clips nothing, so the raster's own bounds need a separate test.
bool Clipped(const Dc& dc, int x, int y) { return dc.state.clip && !dc.state.clip->Contains(x, y); }
}  // namespace

namespace {
// ROP2 of a pen pixel over a destination pixel; a monochrome target keeps
// black or white.
std::uint32_t Rop2OnTarget(int rop2, bool mono, std::uint32_t pen, std::uint32_t dest) {
  const std::uint32_t p = Rop2(rop2, pen, dest);
  // The low byte alone decides between the two values: 0x7F there turns black and 0x80 turns
  // white.
  return mono ? ((p & 0xFF) >= 0x80 ? 0x00FFFFFF : 0) : p;
}
}  // namespace

// Takes device coordinates, and any value may be passed, since pixels outside the raster or the
// clip region are dropped. The pixel is combined with what is there, so under R2_XORPEN a second
// call at the same place undoes the first; callers have to visit each pixel once.
void PutPixel(Dc& dc, Raster& raster, int x, int y, std::uint32_t color) {
  // The bounds test has to come before At forms a reference into the raster.
  if (!raster.Contains(x, y) || Clipped(dc, x, y)) return;
  std::uint32_t& p = raster.At(x, y);
  p = Rop2OnTarget(dc.state.rop2, TargetBits(dc) == 1, color, p);
}

namespace {
// Hatch patterns, 8 x 8, one byte per row (bit 7 is the leftmost pixel).
const BYTE kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};
// Colours use only the low 24 bits, so a value with the top byte set cannot be mistaken for one.
// It must be tested for before a pixel is written or combined.
constexpr std::uint32_t kTransparentPixel = 0xFF000000;
}  // namespace

// The brush's colour at a device pixel; kTransparentPixel where a hatch
// brush leaves the background in TRANSPARENT mode.
std::uint32_t BrushPixel(Dc& dc, const Brush& brush, int x, int y) {
  switch (brush.log.lbStyle) {
    case BS_SOLID:
      // A brush marked dc_brush has no fixed colour of its own here; it follows the context's
      // brush colour at the time of drawing.
      return ResolveColor(dc, brush.dc_brush ? dc.state.dc_brush_color : brush.log.lbColor);
    case BS_HATCHED: {
      int hatch = static_cast<int>(brush.log.lbHatch);
      // A hatch index outside the table falls back to the horizontal pattern, which keeps the
      // lookup in range.
      if (hatch < 0 || hatch > 5) hatch = 0;
      // The pattern is anchored at device (0, 0), not at the shape, so neighbouring fills join
      // without a seam. The second modulo handles negative coordinates: x = -1 gives -1 % 8 = -1,
      // then 7, the rightmost pixel of the row.
      bool on = (kHatch[hatch][((y % 8) + 8) % 8] >> (7 - ((x % 8) + 8) % 8)) & 1;
      if (on) return ResolveColor(dc, brush.log.lbColor);
      return dc.state.bk_mode == OPAQUE ? ResolveColor(dc, dc.state.bk_color) : kTransparentPixel;
    }
    case BS_PATTERN:
    case BS_DIBPATTERN: {
      // A missing or empty pattern paints black; the size tests also protect the modulo operations
      // below from a zero divisor.
      if (!brush.pattern || brush.pattern->width == 0 || brush.pattern->height == 0) return 0;
      int px = ((x % brush.pattern->width) + brush.pattern->width) % brush.pattern->width;
      int py = ((y % brush.pattern->height) + brush.pattern->height) % brush.pattern->height;
      std::uint32_t p = brush.pattern->At(px, py);
      // A monochrome pattern carries no colours of its own: its non-zero pixels take the context's
      // background colour and its zero pixels the text colour.
      if (brush.pattern_mono)
        return ResolveColor(dc, (p & 0xFFFFFF) ? dc.state.bk_color : dc.state.text_color);
      // A coloured pattern is reduced to black or white when the target has one bit per pixel,
      // with the background colour as the reference.
      return TargetBits(dc) == 1 ? ToMono(p, dc.state.bk_color) : p;
    }
    default:
      // Styles not handled above, BS_NULL among them, leave every pixel as it is.
      return kTransparentPixel;
  }
}

// A solid brush looks the same at every pixel, so its colour is resolved once, at (0, 0). The
// initialiser of color_ reads solid_, so solid_ has to stay declared ahead of it in the class:
// members are initialised in declaration order.
BrushPixels::BrushPixels(Dc& dc, const Brush& brush)
    : dc_(dc), brush_(brush), solid_(brush.log.lbStyle == BS_SOLID), color_(solid_ ? BrushPixel(dc, brush, 0, 0) : 0) {}

// Expects an area in device coordinates. With use_rop2 the brush is combined with the destination
// through the context's ROP2, as the shapes need; without it the pixels are overwritten, as
// FillRect and FrameRect need.
void FillSpans(Dc& dc, Raster& raster, const Region& area, const Brush& brush, bool use_rop2) {
  if (brush.log.lbStyle == BS_NULL) return;
  const BrushPixels pixels(dc, brush);
  const bool mono = TargetBits(dc) == 1;
  const int rop2 = dc.state.rop2;
  // Rows are limited to the raster here and columns in the call below, so the area itself may
  // reach beyond the raster on any side.
  int top = std::max(area.top(), 0), bottom = std::min(area.bottom(), raster.height);
  for (int y = top; y < bottom; ++y) {
    for (const Span& s : area.Row(y)) {
      // The callback receives half-open runs, so x1 is one past the last pixel to write.
      ForVisibleRuns(dc, y, std::max(s.x0, 0), std::min(s.x1, raster.width), [&](int x0, int x1) {
        std::uint32_t* row = &raster.At(0, y);
        // With one colour and no raster operation the old pixels do not matter, so the whole run
        // can be filled in one go.
        if (pixels.Solid() && !use_rop2) {
          std::fill(row + x0, row + x1, pixels.At(x0, y));
          return;
        }
        for (int x = x0; x < x1; ++x) {
          std::uint32_t c = pixels.At(x, y);
          // The marker has to be skipped before the raster operation, which would otherwise treat
          // it as a colour.
          if (c == kTransparentPixel) continue;
          row[x] = use_rop2 ? Rop2OnTarget(rop2, mono, c, row[x]) : c;
        }
      });
    }
  }
}

// A scanline fill: for each pixel row it finds where the edges cross the row's centre line, sorts
// the crossings and fills between them by the fill mode. Points are in device coordinates and keep
// their fractions.
Region PolygonRegion(const std::vector<std::vector<std::pair<double, double>>>& figures, int fill_mode) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  double ymin = 1e18, ymax = -1e18;
  for (const auto& f : figures) {
    if (f.size() < 2) continue;
    for (std::size_t i = 0; i < f.size(); ++i) {
      // The modulo joins the last point to the first, so figures are closed whether or not the
      // caller repeats the starting point.
      auto a = f[i], b = f[(i + 1) % f.size()];
      // A horizontal edge cannot cross a row's centre line, and it would make the divisor in the
      // interpolation below zero.
      if (a.second == b.second) continue;
      int dir = a.second < b.second ? 1 : -1;
      // The edge's direction is saved before the swap, because the winding rule needs it. After
      // the swap y0 is less than y1 for every stored edge.
      if (dir < 0) std::swap(a, b);
      edges.push_back({a.first, a.second, b.first, b.second, dir});
      ymin = std::min(ymin, a.second);
      ymax = std::max(ymax, b.second);
    }
  }
  Region r;
  if (edges.empty()) return r;
  int y0 = static_cast<int>(std::floor(ymin)), y1 = static_cast<int>(std::ceil(ymax));
  std::vector<std::pair<double, int>> cross;
  for (int y = y0; y < y1; ++y) {
    // Rows are sampled at their centre, so row 3 looks at y = 3.5.
    double cy = y + 0.5;
    cross.clear();
    for (const Edge& e : edges) {
      // The lower end of the range counts and the upper end does not. When a vertex lies exactly
      // on a centre line, two edges that meet there in passing are counted once, not twice, which
      // would turn inside into outside for the rest of the row.
      if (cy < e.y0 || cy >= e.y1) continue;
      double x = e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
      cross.emplace_back(x, e.dir);
    }
    // The pairs below are neighbours only once sorted by x; edges are stored in the order of the
    // figures.
    std::sort(cross.begin(), cross.end());
    int winding = 0;
    for (std::size_t i = 0; i + 1 < cross.size(); ++i) {
      // For two nested squares drawn in the same direction the winding runs 1, 2, 1, so WINDING
      // fills the inner one too. ALTERNATE counts 1, 2, 3 and leaves the inner one out, because 2
      // is even.
      winding += fill_mode == WINDING ? cross[i].second : 1;
      bool inside = fill_mode == WINDING ? winding != 0 : (winding & 1) != 0;
      if (!inside) continue;
      // A pixel is inside when its centre is.
      int xa = static_cast<int>(std::ceil(cross[i].first - 0.5));
      // Crossings at 2.0 and 5.0 give the columns 2, 3 and 4, and so do crossings at 2.5 and 5.5.
      // A centre exactly on the left edge is in and one on the right edge is out, so two shapes
      // that share an edge do not both claim its pixels.
      int xb = static_cast<int>(std::ceil(cross[i + 1].first - 0.5));
      if (xb > xa) r.AddSpan(y, xa, xb);
    }
  }
  return r;
}

namespace {

// The pixels of a one-pixel line from a to b, without the end point (as
// LineTo draws), with the pen's dash pattern.
void ThinLine(Dc& dc, Raster& raster, POINT a, POINT b, std::uint32_t color, int style, int* dash_pos) {
  // The entries of each pattern are lengths in pixels, dash and gap in turn, beginning with a
  // dash.
  static const int kDash[] = {18, 6};
  static const int kDot[] = {3, 3};
  static const int kDashDot[] = {9, 6, 3, 6};
  static const int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
  const int* pattern = nullptr;
  int count = 0;
  switch (style) {
    case PS_DASH:
      pattern = kDash, count = 2;
      break;
    case PS_DOT:
      pattern = kDot, count = 2;
      break;
    case PS_DASHDOT:
      pattern = kDashDot, count = 4;
      break;
    case PS_DASHDOTDOT:
      pattern = kDashDotDot, count = 6;
      break;
    // Other styles, PS_SOLID among them, keep the null pattern and draw every pixel.
    default:
      break;
  }
  int period = 0;
  for (int i = 0; i < count; ++i) period += pattern[i];
  auto on = [&](int pos) {
    if (!pattern) return true;
    // The period is zero without a pattern, so the test above has to return before this modulo.
    int p = pos % period;
    for (int i = 0; i < count; ++i) {
      // Even entries are dashes. For PS_DASHDOT, with a period of 24, position 16 passes the 9 and
      // the 6, leaves 1 and falls into entry 2, so it is drawn.
      if (p < pattern[i]) return (i % 2) == 0;
      p -= pattern[i];
    }
    return true;
  };
  // Bresenham's algorithm with dy kept negative, so that one error term serves lines of every
  // slope and direction.
  long dx = std::labs(long(b.x) - a.x), dy = -std::labs(long(b.y) - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  long err = dx + dy;
  long x = a.x, y = a.y;
  // The loop ends on reaching b without drawing it, and a line whose ends are equal draws nothing
  // at all.
  while (x != b.x || y != b.y) {
    // The position lives with the caller, so the pattern runs on through the corners of a polyline
    // instead of starting again at each segment.
    if (on((*dash_pos)++)) {
      PutPixel(dc, raster, int(x), int(y), color);
    } else if (dc.state.bk_mode == OPAQUE) {
      PutPixel(dc, raster, int(x), int(y), ResolveColor(dc, dc.state.bk_color));
    }
    // The doubled error is taken before either step, so both tests judge the same state and a
    // diagonal move can pass both. From (0, 0) to (4, 2) the pixels are (0, 0), (1, 1), (2, 1) and
    // (3, 2).
    long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Pixels whose centre lies within half the width of the segment (round ends).
void AddCapsule(Region* r, double ax, double ay, double bx, double by, double half) {
  int x0 = static_cast<int>(std::floor(std::min(ax, bx) - half)), x1 = static_cast<int>(std::ceil(std::max(ax, bx) + half));
  int y0 = static_cast<int>(std::floor(std::min(ay, by) - half)), y1 = static_cast<int>(std::ceil(std::max(ay, by) + half));
  double vx = bx - ax, vy = by - ay, len2 = vx * vx + vy * vy;
  for (int y = y0; y <= y1; ++y) {
    // A negative start means that no run is open. Negative columns read the same way, so a run
    // that enters from the left begins at column 0, the first that a raster has.
    int start = -1;
    // The loop goes one column beyond the box, where nothing is inside, so that a run reaching the
    // last column is still closed and added.
    for (int x = x0; x <= x1 + 1; ++x) {
      bool in = false;
      if (x <= x1) {
        double px = x + 0.5 - ax, py = y + 0.5 - ay;
        // t is the nearest point's place along the segment. Clamping it to 0..1 makes the distance
        // beyond either end count from the end point, which gives the round caps. A segment of no
        // length uses t = 0 and yields a disc.
        double t = len2 > 0 ? std::clamp((px * vx + py * vy) / len2, 0.0, 1.0) : 0.0;
        double dx = px - t * vx, dy = py - t * vy;
        in = dx * dx + dy * dy <= half * half;
      }
      if (in && start < 0) start = x;
      if (!in && start >= 0) {
        r->AddSpan(y, start, x);
        start = -1;
      }
    }
  }
}

}  // namespace

// Takes points in device coordinates, while the pen's width is logical and is scaled here. Thin
// pens go through ThinLine with their dash pattern; wider ones are painted solid, whatever their
// style.
void StrokePolyline(Dc& dc, Raster& raster, const std::vector<std::pair<double, double>>& points, bool closed,
                    const Pen& pen) {
  if (pen.log.lopnStyle == PS_NULL || points.empty()) return;
  std::uint32_t color = ResolveColor(dc, pen.dc_pen ? dc.state.dc_pen_color : pen.log.lopnColor);
  // Only the x scale is used, for strokes in every direction. A pen of width 0 stays 0 under any
  // scale and so takes the thin branch.
  double width = pen.log.lopnWidth.x * ScaleX(dc.state);
  std::vector<std::pair<double, double>> pts = points;
  // Repeating the first point adds the closing segment; it also supplies the pixel that each
  // segment leaves out at its end.
  if (closed && pts.size() > 1) pts.push_back(pts.front());
  if (width <= 1.5) {
    // One dash position serves all segments of the polyline.
    int dash = 0;
    // Each segment omits its end point and the next one draws it as its start, so a joint is drawn
    // once. That matters for raster operations such as R2_XORPEN. The last pixel of an open line
    // stays undrawn.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      POINT a{static_cast<LONG>(Round(pts[i].first)), static_cast<LONG>(Round(pts[i].second))};
      POINT b{static_cast<LONG>(Round(pts[i + 1].first)), static_cast<LONG>(Round(pts[i + 1].second))};
      ThinLine(dc, raster, a, b, color, static_cast<int>(pen.log.lopnStyle), &dash);
    }
    return;
  }
  // All segments are gathered into one region first and painted afterwards, not segment by
  // segment.
  Region area;
  double half = width / 2;
  // Wide lines are centred on the pixel centres of the thin line's pixels.
  for (std::size_t i = 0; i + 1 < pts.size(); ++i)
    AddCapsule(&area, std::floor(pts[i].first) , std::floor(pts[i].second), std::floor(pts[i + 1].first),
               std::floor(pts[i + 1].second), half);
  // A single point has no segment, so the loop above adds nothing for it; a wide pen marks it with
  // a disc.
  if (pts.size() == 1) AddCapsule(&area, pts[0].first, pts[0].second, pts[0].first, pts[0].second, half);
  Brush solid;
  solid.log = {BS_SOLID, ToColor(color), 0};
  // The region may reach beyond the raster and is cut to it here. PutPixel then applies the clip
  // region and the raster operation.
  int top = std::max(area.top(), 0), bottom = std::min(area.bottom(), raster.height);
  for (int y = top; y < bottom; ++y)
    for (const Span& s : area.Row(y))
      for (int x = std::max(s.x0, 0); x < std::min(s.x1, raster.width); ++x) PutPixel(dc, raster, x, y, color);
}

namespace {

using Figure = std::vector<std::pair<double, double>>;

// Unlike Mapping::Map this keeps the fractions, so that polygon filling sees the exact edges and
// rounding is left to the stroke.
Figure MapPoints(const Dc& dc, const POINT* points, int count) {
  Mapping m = LogicalToDevice(dc.state);
  Figure f;
  for (int i = 0; i < count; ++i) {
    double x, y;
    m.Apply(points[i].x, points[i].y, &x, &y);
    f.emplace_back(x, y);
  }
  return f;
}

// Ellipse outline as four cubic Béziers (device coordinates), starting at the
// right end and going counter-clockwise on the screen, as GDI records it.
std::vector<POINT> EllipseBeziers(const Mapping& m, double l, double t, double r, double b) {
  // The share of the radius between an axis point and its control point, which makes a cubic curve
  // follow a quarter ellipse closely. For l = 0 and r = 100 the centre and radius are 50, so the
  // control point right of the top lies at 50 + 50 * k, about 77.6.
  const double k = 0.5522847498;
  double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  double pts[13][2] = {{cx + rx, cy},          {cx + rx, cy - ry * k}, {cx + rx * k, cy - ry}, {cx, cy - ry},
                       {cx - rx * k, cy - ry}, {cx - rx, cy - ry * k}, {cx - rx, cy},          {cx - rx, cy + ry * k},
                       {cx - rx * k, cy + ry}, {cx, cy + ry},          {cx + rx * k, cy + ry}, {cx + rx, cy + ry * k},
                       {cx + rx, cy}};
  std::vector<POINT> out;
  // Mapping the control points is enough even under rotation, because an affine mapping of a
  // Bézier curve is the curve of its mapped points. The 13 points are a start and three for each
  // of four curves, the last equal to the first.
  for (auto& p : pts) out.push_back(m.Map(p[0], p[1]));
  return out;
}

// Expects a starting point followed by groups of three, so the list must not be empty. An
// incomplete group at the end is ignored.
Figure FlattenBeziers(const std::vector<POINT>& pts) {
  Figure f;
  f.emplace_back(pts[0].x, pts[0].y);
  for (std::size_t i = 1; i + 2 < pts.size(); i += 3) {
    // The curve starts where the previous one ended: at s = 16, u is 0 and the point is exactly
    // the group's last one, so the curves join without a gap.
    double x0 = f.back().first, y0 = f.back().second;
    // Each curve becomes 16 straight pieces whatever its size; an ellipse of four curves gives 65
    // points.
    for (int s = 1; s <= 16; ++s) {
      double t = s / 16.0, u = 1 - t;
      double x = u * u * u * x0 + 3 * u * u * t * pts[i].x + 3 * u * t * t * pts[i + 1].x + t * t * t * pts[i + 2].x;
      double y = u * u * u * y0 + 3 * u * u * t * pts[i].y + 3 * u * t * t * pts[i + 1].y + t * t * t * pts[i + 2].y;
      f.emplace_back(x, y);
    }
  }
  return f;
}

// Fills and outlines a closed shape given as a device figure.
void DrawShape(Dc& dc, Raster* raster, const Region& interior, const Figure& outline) {
  if (!raster) return;
  // The interior is filled before the outline is stroked, so the pen lies on top of the brush
  // along the edge. Both use the context's ROP2.
  FillSpans(dc, *raster, interior, *CurrentBrush(dc), true);
  StrokePolyline(dc, *raster, outline, true, *CurrentPen(dc));
}

// Device rectangle of a logical one when the mapping keeps axes; normalised.
bool DeviceRect(const Dc& dc, int l, int t, int r, int b, RECT* out) {
  Mapping m = LogicalToDevice(dc.state);
  // On false, *out is not written. Callers choose their own way out: Rectangle turns to a polygon,
  // while PatBlt and FillRect fail.
  if (!m.Simple()) return false;
  // Two opposite corners are enough when axes stay axes. A mapping with y upwards swaps top and
  // bottom, which the minimum and maximum below put right.
  POINT a = m.Map(l, t), c = m.Map(r, b);
  *out = {std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
  return true;
}

}  // namespace

bool PathRecording(const Dc& dc) { return dc.state.path.open; }

// Takes device coordinates, so changes of the mapping during recording do not move points already
// stored. points and types run in parallel and must grow together.
void PathMoveTo(Dc& dc, POINT p) {
  Path& path = dc.state.path;
  // Must be read before the push, so that it is the index of the figure's first point.
  path.figure_start = static_cast<int>(path.points.size());
  path.points.push_back(p);
  path.types.push_back(PT_MOVETO);
}

namespace {
void EnsureFigure(Dc& dc) {
  Path& path = dc.state.path;
  // A line or curve needs a point to start from. When no figure has begun, or the last one was
  // closed, a new figure starts at the current position, which is logical and has to be mapped.
  if (path.figure_start < 0 || path.types.empty() || (path.types.back() & PT_CLOSEFIGURE)) {
    Mapping m = LogicalToDevice(dc.state);
    PathMoveTo(dc, m.Map(dc.state.position.x, dc.state.position.y));
  }
}
}  // namespace

// Does not move the context's current position; the callers set it after this call, since
// EnsureFigure may still need the old one.
void PathLineTo(Dc& dc, POINT p) {
  EnsureFigure(dc);
  dc.state.path.points.push_back(p);
  dc.state.path.types.push_back(PT_LINETO);
}

void PathBezierTo(Dc& dc, POINT c1, POINT c2, POINT end) {
  EnsureFigure(dc);
  // A curve is stored as three entries of the same type, so readers of the path have to take
  // PT_BEZIERTO points in threes.
  for (POINT p : {c1, c2, end}) {
    dc.state.path.points.push_back(p);
    dc.state.path.types.push_back(PT_BEZIERTO);
  }
}

void PathClose(Dc& dc) {
  Path& path = dc.state.path;
  if (path.types.empty() || path.figure_start < 0) return;
  // Closing adds no point, only a flag on the last one. EnsureFigure sees the flag and begins a
  // new figure for whatever follows.
  path.types.back() |= PT_CLOSEFIGURE;
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {

// A drawing call: the context and the raster it draws on (null for
// information contexts, where the calls succeed and draw nothing).
template <typename R, typename F>
R WithDrawing(HDC dc, R fail_value, F fn) {
  // Target(d) may be null, so each callback has to test the pointer before it touches pixels.
  return WithSurface(dc, fail_value, [&](Dc& d) { return fn(d, Target(d)); });
}

// A brush argument of User's calls: a brush, or a system colour index + 1
// (COLOR_WINDOW + 1) resolved through the colours User installs.
std::shared_ptr<Brush> BrushArgument(HBRUSH brush) {
  // Real brush handles are tried first; only a value that is not one is read as a colour index.
  if (auto b = FindAs<Brush>(brush, OBJ_BRUSH)) return b;
  auto value = reinterpret_cast<ULONG_PTR>(brush);
  auto resolver = GetState().sys_color;
  // Zero is no brush and larger values are not taken for an index. Without an installed resolver
  // an index cannot be turned into a colour either.
  if (value == 0 || value > 64 || !resolver) return nullptr;
  auto b = std::make_shared<Brush>();
  // The argument is one above the index, so that index 0 differs from a null handle: COLOR_WINDOW,
  // 5, arrives as 6 and 5 is looked up.
  b->log = {BS_SOLID, resolver(static_cast<int>(value - 1)), 0};
  return b;
}

// An origin: the previous one into *previous, then (unless only read) moved
// to (x, y).
BOOL MoveOrigin(HDC dc, int x, int y, POINT* previous, POINT DcState::*origin, bool read_only) {
  return WithDc(dc, FALSE, [&](Dc& d) {
    // The old origin is written before the change, which lets the reading calls share this code by
    // skipping the next step.
    if (previous) *previous = d.state.*origin;
    if (!read_only) d.state.*origin = {x, y};
    return TRUE;
  });
}

BOOL SetExtent(HDC dc, int x, int y, SIZE* previous, SIZE DcState::*extent) {
  return WithDc(dc, FALSE, [&](Dc& d) -> BOOL {
    // The old extent is reported even when the call goes on to ignore or refuse the new one.
    if (previous) *previous = d.state.*extent;
    if (d.state.map_mode != MM_ISOTROPIC && d.state.map_mode != MM_ANISOTROPIC) return TRUE;
    // A zero extent is refused, as the scales divide by the window extent.
    if (x == 0 || y == 0) return FALSE;
    d.state.*extent = {x, y};
    // In MM_ISOTROPIC every change of an extent adjusts the viewport at once, and the adjustment
    // only ever shrinks it. The window extent should therefore be set before the viewport extent,
    // or the viewport is fitted to the old window first.
    AdjustIsotropic(d.state);
    return TRUE;
  });
}

}  // namespace

extern "C" {

// --- Coordinates -----------------------------------------------------------

int SetMapMode(HDC dc, int mode) {
  return WithDc(dc, 0, [&](Dc& d) -> int {
    // An unknown mode returns 0 and leaves the state untouched; the valid modes start at MM_TEXT.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    int old = d.state.map_mode;
    d.state.map_mode = mode;
    SIZE w, v;
    if (mode == MM_TEXT) {
      d.state.window_ext = {1, 1};
      d.state.viewport_ext = {1, 1};
    } else if (FixedExtents(mode, d, &w, &v)) {
      d.state.window_ext = w;
      d.state.viewport_ext = v;
    } else if (mode == MM_ISOTROPIC && old != MM_ANISOTROPIC) {
      // MM_ISOTROPIC starts from the MM_LOMETRIC extents, except when it follows MM_ANISOTROPIC,
      // whose extents are kept. MM_ANISOTROPIC itself keeps whatever extents were in force.
      FixedExtents(MM_LOMETRIC, d, &d.state.window_ext, &d.state.viewport_ext);
    }
    // Reads the mode from the state, so the new mode has to be stored before this call. It does
    // nothing outside MM_ISOTROPIC.
    AdjustIsotropic(d.state);
    return old;
  });
}

int GetMapMode(HDC dc) {
  return WithDc(dc, 0, [](Dc& d) { return d.state.map_mode; });
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
  return MoveOrigin(dc, x, y, previous, &DcState::viewport_org, false);
}
BOOL GetViewportOrgEx(HDC dc, POINT* origin) { return MoveOrigin(dc, 0, 0, origin, &DcState::viewport_org, true); }
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous) {
  // MoveOrigin enters WithDc again from inside this callback, so WithDc has to allow nested calls
  // on one context.
  return WithDc(dc, FALSE, [&](Dc& d) {
    POINT p = d.state.viewport_org;
    return MoveOrigin(dc, p.x + dx, p.y + dy, previous, &DcState::viewport_org, false);
  });
}
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
  return MoveOrigin(dc, x, y, previous, &DcState::window_org, false);
}
BOOL GetWindowOrgEx(HDC dc, POINT* origin) { return MoveOrigin(dc, 0, 0, origin, &DcState::window_org, true); }
// Extents change only in the two scalable modes; elsewhere the call succeeds
// and changes nothing, as on Windows.
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous) {
  return SetExtent(dc, x, y, previous, &DcState::viewport_ext);
}
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous) {
  return SetExtent(dc, x, y, previous, &DcState::window_ext);
}
BOOL GetViewportExtEx(HDC dc, SIZE* extent) {
  return WithDc(dc, FALSE, [&](Dc& d) {
    // In MM_ISOTROPIC this is the adjusted extent, which can be smaller than the one the caller
    // set.
    if (extent) *extent = d.state.viewport_ext;
    return TRUE;
  });
}
BOOL GetWindowExtEx(HDC dc, SIZE* extent) {
  return WithDc(dc, FALSE, [&](Dc& d) {
    if (extent) *extent = d.state.window_ext;
    return TRUE;
  });
}

BOOL SetWorldTransform(HDC dc, const XFORM* xform) {
  return WithDc(dc, FALSE, [&](Dc& d) -> BOOL {
    // The graphics mode has to be GM_ADVANCED before a transform can be set.
    if (!xform || d.state.graphics_mode != GM_ADVANCED) return FALSE;
    // A transform that cannot be inverted is refused.
    if (xform->eM11 * xform->eM22 - xform->eM12 * xform->eM21 == 0) return FALSE;
    d.state.world = *xform;
    return TRUE;
  });
}

BOOL GetWorldTransform(HDC dc, XFORM* xform) {
  return WithDc(dc, FALSE, [&](Dc& d) -> BOOL {
    if (!xform) return FALSE;
    *xform = d.state.world;
    return TRUE;
  });
}

BOOL ModifyWorldTransform(HDC dc, const XFORM* xform, DWORD mode) {
  return WithDc(dc, FALSE, [&](Dc& d) -> BOOL {
    if (d.state.graphics_mode != GM_ADVANCED) return FALSE;
    switch (mode) {
      case MWT_IDENTITY:
        // The identity ignores xform, so a null pointer is accepted for this mode alone.
        d.state.world = {1, 0, 0, 1, 0, 0};
        return TRUE;
      case MWT_LEFTMULTIPLY:
        if (!xform) return FALSE;
        // On the left, the new transform acts on points before the existing one does.
        d.state.world = Multiply(*xform, d.state.world);
        return TRUE;
      case MWT_RIGHTMULTIPLY:
        if (!xform) return FALSE;
        // On the right, it acts on the result of the existing transform.
        d.state.world = Multiply(d.state.world, *xform);
        return TRUE;
      default:
        return FALSE;
    }
  });
}

BOOL CombineTransform(XFORM* result, const XFORM* first, const XFORM* second) {
  // Multiply returns a new matrix before result is assigned, so result may be the same object as
  // first or second.
  if (!result || !first || !second) return FALSE;
  *result = Multiply(*first, *second);
  return TRUE;
}

BOOL LPtoDP(HDC dc, POINT* points, int count) {
  return WithDc(dc, FALSE, [&](Dc& d) -> BOOL {
    // A null array is accepted when there are no points to convert.
    if (!points && count > 0) return FALSE;
    Mapping m = LogicalToDevice(d.state);
    for (int i = 0; i < count; ++i) points[i] = m.Map(points[i].x, points[i].y);
    return TRUE;
  });
}

BOOL DPtoLP(HDC dc, POINT* points, int count) {
  return WithDc(dc, FALSE, [&](Dc& d) -> BOOL {
    if (!points && count > 0) return FALSE;
    Mapping m = LogicalToDevice(d.state);
    // The inverse exists only when the determinant is not zero. The test comes before the loop, so
    // a failing call leaves all points unchanged.
    double det = m.m11 * m.m22 - m.m12 * m.m21;
    if (det == 0) return FALSE;
    for (int i = 0; i < count; ++i) {
      double x = points[i].x - m.dx, y = points[i].y - m.dy;
      // Undoes the offset and then applies the inverse matrix. With a scale of 0.5 on both axes
      // and dx = 10, device x = 20 gives x = 10, det = 0.25 and lx = 10 * 0.5 / 0.25 = 20.
      double lx = (x * m.m22 - y * m.m21) / det, ly = (y * m.m11 - x * m.m12) / det;
      points[i] = {static_cast<LONG>(Round(lx)), static_cast<LONG>(Round(ly))};
    }
    return TRUE;
  });
}

// --- Pixels and lines ------------------------------------------------------

COLORREF GetPixel(HDC dc, int x, int y) {
  return WithDrawing(dc, static_cast<COLORREF>(CLR_INVALID), [&](Dc& d, Raster* r) -> COLORREF {
    // An information context has no pixels to read, so this call fails there, unlike the shape
    // calls.
    if (!r) return CLR_INVALID;
    POINT p = LogicalToDevice(d.state).Map(x, y);
    if (!r->Contains(p.x, p.y) || Clipped(d, p.x, p.y)) return CLR_INVALID;
    return r->Color(p.x, p.y);
  });
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  return WithDrawing(dc, static_cast<COLORREF>(CLR_INVALID), [&](Dc& d, Raster* r) -> COLORREF {
    if (!r) return CLR_INVALID;
    POINT p = LogicalToDevice(d.state).Map(x, y);
    if (!r->Contains(p.x, p.y) || Clipped(d, p.x, p.y)) return CLR_INVALID;
    std::uint32_t c = ResolveColor(d, color);
    // The pixel is stored directly, without the context's ROP2. The return value is the colour
    // that was written, which can differ from the one asked for.
    r->At(p.x, p.y) = c;
    return ToColor(c);
  });
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  return WithDc(dc, FALSE, [&](Dc& d) {
    if (previous) *previous = d.state.position;
    // The position is kept in logical units, while the path receives the mapped point.
    d.state.position = {x, y};
    if (PathRecording(d)) PathMoveTo(d, LogicalToDevice(d.state).Map(x, y));
    return TRUE;
  });
}

BOOL GetCurrentPositionEx(HDC dc, POINT* position) {
  return WithDc(dc, FALSE, [&](Dc& d) {
    if (position) *position = d.state.position;
    return TRUE;
  });
}

BOOL LineTo(HDC dc, int x, int y) {
  return WithDrawing(dc, FALSE, [&](Dc& d, Raster* r) {
    Mapping m = LogicalToDevice(d.state);
    if (PathRecording(d)) {
      PathLineTo(d, m.Map(x, y));
    } else if (r) {
      POINT from = d.state.position, to{x, y};
      StrokePolyline(d, *r, MapPoints(d, std::vector<POINT>{from, to}.data(), 2), false, *CurrentPen(d));
    }
    // The old position has to survive until here: the stroke starts from it, and so may a new
    // figure in the path. It also moves when there is no raster to draw on.
    d.state.position = {x, y};
    return TRUE;
  });
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  return WithDrawing(dc, FALSE, [&](Dc& d, Raster* r) -> BOOL {
    // The points carry their own start, so this call neither uses nor moves the current position.
    if (!points || count < 2) return FALSE;
    if (PathRecording(d)) {
      Mapping m = LogicalToDevice(d.state);
      PathMoveTo(d, m.Map(points[0].x, points[0].y));
      for (int i = 1; i < count; ++i) PathLineTo(d, m.Map(points[i].x, points[i].y));
    } else if (r) {
      StrokePolyline(d, *r, MapPoints(d, points, count), false, *CurrentPen(d));
    }
    return TRUE;
  });
}

BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count) {
  return WithDrawing(dc, FALSE, [&](Dc& d, Raster* r) -> BOOL {
    // Each curve takes two control points and an end point, so the count has to be a multiple of
    // three.
    if (!points || count == 0 || count % 3 != 0) return FALSE;
    Mapping m = LogicalToDevice(d.state);
    if (PathRecording(d)) {
      for (DWORD i = 0; i < count; i += 3)
        PathBezierTo(d, m.Map(points[i].x, points[i].y), m.Map(points[i + 1].x, points[i + 1].y),
                     m.Map(points[i + 2].x, points[i + 2].y));
    } else if (r) {
      // The current position is the start of the first curve and goes in front of the caller's
      // points.
      std::vector<POINT> device{m.Map(d.state.position.x, d.state.position.y)};
      for (DWORD i = 0; i < count; ++i) device.push_back(m.Map(points[i].x, points[i].y));
      StrokePolyline(d, *r, FlattenBeziers(device), false, *CurrentPen(d));
    }
    // Set last, because both branches may start from the old position.
    d.state.position = points[count - 1];
    return TRUE;
  });
}

// --- Shapes ----------------------------------------------------------------

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  return WithDrawing(dc, FALSE, [&](Dc& d, Raster* r) -> BOOL {
    Mapping m = LogicalToDevice(d.state);
    if (PathRecording(d)) {
      // Recorded as one closed figure; compatible mode leaves out the right
      // and bottom edge as it does when drawing.
      int rr = right, bb = bottom;
      if (d.state.graphics_mode == GM_COMPATIBLE) {
        // A width or height that is zero or negative is left alone, so the edges do not cross. A
        // rectangle from 0 to 10 is recorded from 0 to 9.
        rr = right > left ? right - 1 : right;
        bb = bottom > top ? bottom - 1 : bottom;
      }
      // The figure starts at the upper right corner and runs over the left side.
      PathMoveTo(d, m.Map(rr, top));
      PathLineTo(d, m.Map(left, top));
      PathLineTo(d, m.Map(left, bb));
      PathLineTo(d, m.Map(rr, bb));
      PathClose(d);
      return TRUE;
    }
    // Comes after the path branch, so recording works on a context without a raster.
    if (!r) return TRUE;
    RECT dr;
    if (DeviceRect(d, left, top, right, bottom, &dr)) {
      // Interior and outline inside [left, right) x [top, bottom).
      Region interior = Region::FromRect(dr.left, dr.top, dr.right, dr.bottom);
      // The pen runs along the outermost pixels (each corner drawn once).
      Figure outline{{dr.left, dr.top}, {dr.right - 1, dr.top}, {dr.right - 1, dr.bottom - 1}, {dr.left, dr.bottom - 1}};
      DrawShape(d, r, interior, outline);
      return TRUE;
    }
    // Under a rotation or shear the rectangle is no longer aligned with the pixels, so its four
    // mapped corners are filled and stroked as a polygon.
    POINT pts[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    Figure f = MapPoints(d, pts, 4);
    DrawShape(d, r, PolygonRegion({f}, ALTERNATE), f);
    return TRUE;
  });
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  return WithDrawing(dc, FALSE, [&](Dc& d, Raster* r) -> BOOL {
    Mapping m = LogicalToDevice(d.state);
    int rr = right, bb = bottom;
    if (d.state.graphics_mode == GM_COMPATIBLE) {
      // The reduced edges feed only the Bézier outline. The axis-aligned drawing below uses the
      // full bounds, whose region already leaves out the right and bottom edge.
      rr = right > left ? right - 1 : right;
      bb = bottom > top ? bottom - 1 : bottom;
    }
    std::vector<POINT> bez = EllipseBeziers(m, left, top, rr, bb);
    if (PathRecording(d)) {
      PathMoveTo(d, bez[0]);
      for (std::size_t i = 1; i + 2 < bez.size(); i += 3) PathBezierTo(d, bez[i], bez[i + 1], bez[i + 2]);
      PathClose(d);
      return TRUE;
    }
    if (!r) return TRUE;
    RECT dr;
    if (DeviceRect(d, left, top, right, bottom, &dr)) {
      Region interior = Region::FromEllipse(dr.left, dr.top, dr.right, dr.bottom);
      FillSpans(d, *r, interior, *CurrentBrush(d), true);
      auto pen = CurrentPen(d);
      if (pen->log.lopnStyle != PS_NULL) {
        // The pen is at least one device pixel wide, so a pen of width 0 still shows.
        int w = std::max(1, static_cast<int>(Round(pen->log.lopnWidth.x * ScaleX(d.state))));
        Region inner = Region::FromEllipse(dr.left + w, dr.top + w, dr.right - w, dr.bottom - w);
        // The outline is the full ellipse less one inset by the pen's width, so a wide pen grows
        // inwards and stays within the bounds.
        Region ring = Region::Combine(interior, inner, RGN_DIFF);
        std::uint32_t c = ResolveColor(d, pen->dc_pen ? d.state.dc_pen_color : pen->log.lopnColor);
        for (int y = std::max(ring.top(), 0); y < std::min(ring.bottom(), r->height); ++y)
          for (const Span& s : ring.Row(y))
            for (int x = std::max(s.x0, 0); x < std::min(s.x1, r->width); ++x) PutPixel(d, *r, x, y, c);
      }
      return TRUE;
    }
    // A rotated ellipse is drawn as a polygon of the flattened curves.
    Figure f = FlattenBeziers(bez);
    DrawShape(d, r, PolygonRegion({f}, ALTERNATE), f);
    return TRUE;
  });
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  return WithDrawing(dc, FALSE, [&](Dc& d, Raster* r) -> BOOL {
    if (PathRecording(d) || !r) {
      // Recorded as its rectangle: the Parts outline plain shapes only.
      return Rectangle(dc, left, top, right, bottom);
    }
    RECT dr;
    // A mapping that does not keep axes draws plain corners.
    if (!DeviceRect(d, left, top, right, bottom, &dr)) return Rectangle(dc, left, top, right, bottom);
    // The corner ellipses cannot be larger than the rectangle: a width of 30 on a rectangle 20
    // pixels wide becomes 20.
    int ew = std::min<int>(std::abs(width), dr.right - dr.left), eh = std::min<int>(std::abs(height), dr.bottom - dr.top);
    // The shape is the union of an upright bar, a lying bar and an ellipse in each corner. With
    // left 0, right 20 and ew 6 the upright bar covers the columns 3 to 16.
    Region shape = Region::FromRect(dr.left + ew / 2, dr.top, dr.right - ew / 2, dr.bottom);
    shape = Region::Combine(shape, Region::FromRect(dr.left, dr.top + eh / 2, dr.right, dr.bottom - eh / 2), RGN_OR);
    for (auto [x, y] : {std::pair{dr.left, dr.top}, {dr.right - ew, dr.top}, {dr.left, dr.bottom - eh},
                        {dr.right - ew, dr.bottom - eh}})
      shape = Region::Combine(shape, Region::FromEllipse(x, y, x + ew, y + eh), RGN_OR);
    FillSpans(d, *r, shape, *CurrentBrush(d), true);
    auto pen = CurrentPen(d);
    if (pen->log.lopnStyle != PS_NULL) {
      // Collects the pixels whose four direct neighbours all lie in the shape; what remains of the
      // shape is its border. The test runs against the whole shape, not just the part on the
      // raster, so the raster's edge does not produce a false outline.
      Region shrunk;
      for (int y = shape.top(); y < shape.bottom(); ++y)
        for (const Span& s : shape.Row(y))
          for (int x = s.x0; x < s.x1; ++x)
            if (shape.Contains(x - 1, y) && shape.Contains(x + 1, y) && shape.Contains(x, y - 1) &&
                shape.Contains(x, y + 1))
              shrunk.AddSpan(y, x, x + 1);
      Region ring = Region::Combine(shape, shrunk, RGN_DIFF);
      std::uint32_t c = ResolveColor(d, pen->dc_pen ? d.state.dc_pen_color : pen->log.lopnColor);
      for (int y = std::max(ring.top(), 0); y < std::min(ring.bottom(), r->height); ++y)
        for (const Span& s : ring.Row(y))
          for (int x = std::max(s.x0, 0); x < std::min(s.x1, r->width); ++x) PutPixel(d, *r, x, y, c);
    }
    return TRUE;
  });
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  return WithDrawing(dc, FALSE, [&](Dc& d, Raster* r) -> BOOL {
    if (!points || count < 2) return FALSE;
    if (PathRecording(d)) {
      Mapping m = LogicalToDevice(d.state);
      PathMoveTo(d, m.Map(points[0].x, points[0].y));
      for (int i = 1; i < count; ++i) PathLineTo(d, m.Map(points[i].x, points[i].y));
      PathClose(d);
      return TRUE;
    }
    Figure f = MapPoints(d, points, count);
    // Self-crossing polygons depend on the context's fill mode, which the convex shapes above do
    // not need.
    DrawShape(d, r, PolygonRegion({f}, d.state.poly_fill), f);
    return TRUE;
  });
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  return WithDrawing(dc, FALSE, [&](Dc& d, Raster* r) -> BOOL {
    if (!r) return TRUE;
    RECT dr;
    // The rectangle is normalised, so negative sizes work: x = 10 with width -4 covers the columns
    // 6 to 9. A mapping that does not keep axes is refused.
    if (!DeviceRect(d, x, y, x + width, y + height, &dr)) return FALSE;
    auto brush = CurrentBrush(d);
    const BrushPixels pixels(d, *brush);
    for (int py = std::max<LONG>(dr.top, 0); py < std::min<LONG>(dr.bottom, r->height); ++py)
      for (int px = std::max<LONG>(dr.left, 0); px < std::min<LONG>(dr.right, r->width); ++px) {
        if (Clipped(d, px, py)) continue;
        std::uint32_t p = pixels.At(px, py);
        // In the gaps of a hatch the destination pixel stands in as the pattern, so PATCOPY leaves
        // the pixel unchanged.
        if (p == kTransparentPixel) p = r->At(px, py);
        std::uint32_t& dest = r->At(px, py);
        // No source bitmap takes part, so its operand is zero. The context's ROP2 is not used
        // here.
        dest = Rop3(rop, p, 0, dest);
      }
    return TRUE;
  });
}

// --- User's rectangle drawing ------------------------------------------------

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  return WithDrawing(dc, 0, [&](Dc& d, Raster* r) -> int {
    if (!rect) return 0;
    // The brush is checked before the raster, so a bad brush fails on information contexts too.
    auto b = BrushArgument(brush);
    if (!b) return 0;
    if (!r) return 1;
    RECT dr;
    if (!DeviceRect(d, rect->left, rect->top, rect->right, rect->bottom, &dr)) return 0;
    // The pixels are overwritten with the given brush; neither the context's own brush nor its
    // ROP2 plays a part.
    FillSpans(d, *r, Region::FromRect(dr.left, dr.top, dr.right, dr.bottom), *b, false);
    return 1;
  });
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  return WithDrawing(dc, 0, [&](Dc& d, Raster* r) -> int {
    if (!rect) return 0;
    auto b = BrushArgument(brush);
    if (!b) return 0;
    if (!r) return 1;
    RECT dr;
    if (!DeviceRect(d, rect->left, rect->top, rect->right, rect->bottom, &dr)) return 0;
    // An empty rectangle counts as drawn and must not reach the inset below, which would turn its
    // sides inside out further.
    if (dr.right <= dr.left || dr.bottom <= dr.top) return 1;
    Region outer = Region::FromRect(dr.left, dr.top, dr.right, dr.bottom);
    // The frame is one device pixel thick at any scale, because the inset is taken after mapping.
    Region inner = Region::FromRect(dr.left + 1, dr.top + 1, dr.right - 1, dr.bottom - 1);
    FillSpans(d, *r, Region::Combine(outer, inner, RGN_DIFF), *b, false);
    return 1;
  });
}

BOOL InvertRect(HDC dc, const RECT* rect) {
  return WithDrawing(dc, FALSE, [&](Dc& d, Raster* r) -> BOOL {
    if (!rect) return FALSE;
    if (!r) return TRUE;
    RECT dr;
    if (!DeviceRect(d, rect->left, rect->top, rect->right, rect->bottom, &dr)) return FALSE;
    // Inverts the 24 colour bits in place, so calling it twice on the same rectangle restores the
    // pixels as long as nothing was drawn between.
    for (int y = std::max<LONG>(dr.top, 0); y < std::min<LONG>(dr.bottom, r->height); ++y)
      for (int x = std::max<LONG>(dr.left, 0); x < std::min<LONG>(dr.right, r->width); ++x)
        if (!Clipped(d, x, y)) r->At(x, y) = ~r->At(x, y) & 0x00FFFFFF;
    return TRUE;
  });
}

// The dotted focus frame: every other pixel of the outline inverted.
BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  return WithDrawing(dc, FALSE, [&](Dc& d, Raster* r) -> BOOL {
    if (!rect) return FALSE;
    if (!r) return TRUE;
    RECT dr;
    if (!DeviceRect(d, rect->left, rect->top, rect->right, rect->bottom, &dr)) return FALSE;
    // Drawing the same frame again erases it. Within one call each pixel must therefore be flipped
    // at most once, which the loops below ensure.
    auto flip = [&](int x, int y) {
      if (r->Contains(x, y) && !Clipped(d, x, y)) r->At(x, y) = ~r->At(x, y) & 0x00FFFFFF;
    };
    for (int x = dr.left; x < dr.right; x += 2) {
      flip(x, dr.top);
      // In a rectangle one pixel high the top and bottom rows are the same, and a second flip
      // would undo the first.
      if (dr.bottom - 1 > dr.top) flip(x, dr.bottom - 1);
    }
    // The corner rows belong to the loop above, so the sides start two below the top and stop
    // before the last row. For (0, 0, 6, 5) the columns 0, 2 and 4 are flipped in rows 0 and 4,
    // and row 2 in the columns 0 and 5.
    for (int y = dr.top + 2; y < dr.bottom - 1; y += 2) {
      flip(dr.left, y);
      if (dr.right - 1 > dr.left) flip(dr.right - 1, y);
    }
    return TRUE;
  });
}

// --- Rectangle helpers -------------------------------------------------------

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
  // The edges are stored as given, without sorting them; a rectangle with left beyond right simply
  // counts as empty elsewhere.
  if (!rect) return FALSE;
  *rect = {left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(RECT* rect) { return SetRect(rect, 0, 0, 0, 0); }
BOOL CopyRect(RECT* dest, const RECT* src) {
  if (!dest || !src) return FALSE;
  *dest = *src;
  return TRUE;
}
BOOL OffsetRect(RECT* rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}
BOOL InflateRect(RECT* rect, int dx, int dy) {
  if (!rect) return FALSE;
  // Each side moves, so the width changes by twice dx: 10 to 20 with dx = 3 becomes 7 to 23.
  // Negative values shrink, and shrinking too far leaves a rectangle that IsRectEmpty reports as
  // empty.
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}
// The right and bottom edges are exclusive, so equal edges hold no pixel. A null pointer counts as
// empty.
BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }
BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b) {
  if (!dest || !a || !b) return FALSE;
  // The result is built in a local, so dest may be the same object as a or b. Columns 0 to 10 and
  // 10 to 20 give left = right = 10: rectangles that only touch do not intersect.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *dest = {0, 0, 0, 0};
    return FALSE;
  }
  *dest = r;
  return TRUE;
}
BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b) {
  if (!dest || !a || !b) return FALSE;
  if (IsRectEmpty(a) && IsRectEmpty(b)) {
    *dest = {0, 0, 0, 0};
    return FALSE;
  }
  // An empty rectangle is left out altogether, as its coordinates would otherwise stretch the
  // union.
  if (IsRectEmpty(a)) {
    *dest = *b;
  } else if (IsRectEmpty(b)) {
    *dest = *a;
  } else {
    *dest = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
             std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}
// The first rectangle less the second when the second takes a whole side
// off it; otherwise the first unchanged (a rectangle cannot hold a hole).
BOOL SubtractRect(RECT* dest, const RECT* a, const RECT* b) {
  if (!dest || !a || !b) return FALSE;
  // Working on a copy lets dest be the same object as a.
  RECT r = *a, overlap;
  if (IntersectRect(&overlap, a, b)) {
    // An overlap over the full height can take off the left or right side. With a = (0, 0, 10, 10)
    // and b = (6, -5, 20, 20) the overlap is (6, 0, 10, 10), so right becomes 6. A strip from 3 to
    // 6 touches neither side and changes nothing.
    if (overlap.top == r.top && overlap.bottom == r.bottom) {
      // When b covers all of a, left moves to the right edge and the result is empty, which the
      // test further down turns into zeros and FALSE.
      if (overlap.left == r.left) r.left = overlap.right;
      else if (overlap.right == r.right) r.right = overlap.left;
    } else if (overlap.left == r.left && overlap.right == r.right) {
      if (overlap.top == r.top) r.top = overlap.bottom;
      else if (overlap.bottom == r.bottom) r.bottom = overlap.top;
    }
  }
  *dest = r;
  if (IsRectEmpty(&r)) {
    *dest = {0, 0, 0, 0};
    return FALSE;
  }
  return TRUE;
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  // Two null pointers do not count as equal.
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL PtInRect(const RECT* rect, POINT p) {
  // Left and top belong to the rectangle, right and bottom do not, so a point on the edge between
  // two neighbours lies in just one of them.
  return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

}  // extern "C"
