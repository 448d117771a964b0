#include "tools/qvhost/pdf_clip.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include <GfxState.h>
#include <splash/Splash.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashFont.h>
#include <splash/SplashPattern.h>
#include <splash/SplashScreen.h>
#include <splash/SplashTypes.h>

namespace qvhost {
namespace {

using plat::ddi::Clip;

// The box of a path's points (control points too): left, top, right,
// bottom, whole pixels around them.
RECTL Bounds(SplashPath& path) {
  double left = 0, top = 0, right = 0, bottom = 0;
  for (int i = 0; i < path.getLength(); ++i) {
    double x = 0, y = 0;
    unsigned char flag = 0;
    path.getPoint(i, &x, &y, &flag);
    if (i == 0) {
      left = right = x;
      top = bottom = y;
    }
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
  return {static_cast<LONG>(std::floor(left)) - 1, static_cast<LONG>(std::floor(top)) - 1,
          static_cast<LONG>(std::ceil(right)) + 1, static_cast<LONG>(std::ceil(bottom)) + 1};
}

RECTL Intersection(RECTL a, RECTL b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
bool Empty(RECTL r) { return r.left >= r.right || r.top >= r.bottom; }
bool Inside(RECTL inner, RECTL outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}
bool SameRects(const std::vector<RECTL>& a, const std::vector<RECTL>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RECTL& p, const RECTL& q) {
    return p.left == q.left && p.top == q.top && p.right == q.right && p.bottom == q.bottom;
  });
}

// The path of the DDI stand-in, in 28.4, of a Splash path in device pixels.
plat::ddi::Path DdiPath(SplashPath& path) {
  plat::ddi::Path out;
  for (int i = 0; i < path.getLength();) {
    double x = 0, y = 0;
    unsigned char flag = 0;
    path.getPoint(i, &x, &y, &flag);
    if (flag & splashPathFirst) {
      out.MoveTo(ToFix(x), ToFix(y));
      ++i;
    } else if ((flag & splashPathCurve) && i + 2 < path.getLength()) {
      double bx = 0, by = 0, cx = 0, cy = 0;
      path.getPoint(i + 1, &bx, &by, &flag);
      path.getPoint(i + 2, &cx, &cy, &flag);
      out.BezierTo({ToFix(x), ToFix(y)}, {ToFix(bx), ToFix(by)}, {ToFix(cx), ToFix(cy)});
      i += 3;
    } else {
      out.LineTo(ToFix(x), ToFix(y));
      ++i;
    }
    if ((flag & splashPathLast) && (flag & splashPathClosed)) out.Close();
  }
  return out;
}

// Appends `path`, its points mapped by `map`, to `out` (every subpath
// closed, as a clip closes it).
void AppendMapped(SplashPath& out, SplashPath& path, const Affine& map) {
  for (int i = 0; i < path.getLength();) {
    double x = 0, y = 0;
    unsigned char flag = 0;
    path.getPoint(i, &x, &y, &flag);
    double px = 0, py = 0;
    map.Apply(x, y, &px, &py);
    if (flag & splashPathFirst) {
      out.moveTo(px, py);
      ++i;
    } else if ((flag & splashPathCurve) && i + 2 < path.getLength()) {
      double bx = 0, by = 0, cx = 0, cy = 0;
      path.getPoint(i + 1, &bx, &by, &flag);
      path.getPoint(i + 2, &cx, &cy, &flag);
      map.Apply(bx, by, &bx, &by);
      map.Apply(cx, cy, &cx, &cy);
      out.curveTo(px, py, bx, by, cx, cy);
      i += 3;
    } else {
      out.lineTo(px, py);
      ++i;
    }
    if (flag & splashPathLast) out.close();
  }
}

// The part of a region (band-ordered rectangles) within `rect`, its rows
// of the same runs joined into bands again.
std::vector<RECTL> Within(const std::vector<RECTL>& region, RECTL rect) {
  std::vector<RECTL> out;
  std::size_t band_start = 0, previous_start = 0;  // the first rectangles of the last two bands
  for (std::size_t i = 0; i < region.size();) {
    const LONG top = region[i].top, bottom = region[i].bottom;
    band_start = out.size();
    for (; i < region.size() && region[i].top == top && region[i].bottom == bottom; ++i) {
      const RECTL part = Intersection(region[i], rect);
      if (!Empty(part)) out.push_back(part);
    }
    if (band_start == out.size()) continue;
    // Joined to the band above when it touches it with the same runs.
    const std::size_t above = band_start - previous_start;
    bool joins = previous_start < band_start && above == out.size() - band_start &&
                 out[previous_start].bottom == out[band_start].top;
    for (std::size_t k = 0; joins && k < above; ++k)
      joins = out[previous_start + k].left == out[band_start + k].left &&
              out[previous_start + k].right == out[band_start + k].right;
    if (joins) {
      for (std::size_t k = 0; k < above; ++k) out[previous_start + k].bottom = out[band_start + k].bottom;
      out.resize(band_start);
    } else {
      previous_start = band_start;
    }
  }
  return out;
}

struct Point {
  double x, y;
};

// Drops the points of a polyline that lie within `tolerance` of the line
// through their neighbours kept (Douglas and Peucker's simplification).
void Simplify(const std::vector<Point>& points, std::size_t first, std::size_t last, double tolerance,
              std::vector<Point>& out) {
  double farthest = 0;
  std::size_t at = first;
  const double dx = points[last].x - points[first].x, dy = points[last].y - points[first].y;
  const double length = std::hypot(dx, dy);
  for (std::size_t i = first + 1; i < last; ++i) {
    const double ex = points[i].x - points[first].x, ey = points[i].y - points[first].y;
    const double distance = length > 0 ? std::fabs(ex * dy - ey * dx) / length : std::hypot(ex, ey);
    if (distance > farthest) farthest = distance, at = i;
  }
  if (farthest > tolerance) {
    Simplify(points, first, at, tolerance, out);
    Simplify(points, at, last, tolerance, out);
  } else {
    out.push_back(points[last]);
  }
}

// A span of a band of the region: [left, right) x [top, bottom).
struct Span {
  LONG left, right, top, bottom;
};

// The outline of a region of band-ordered rectangles: the region cut into
// columns of spans, each span joined to the one under it where each meets
// only the other; each column a polygon down its right side and up its
// left, each side's steps smoothed into lines within half a pixel.  The
// polygons meet only along their edges: filled even-odd they make the
// region, within a pixel at its slanting edges.
plat::ddi::Path RegionOutline(const std::vector<RECTL>& rects) {
  std::vector<std::vector<Span>> columns;
  std::vector<std::size_t> open, next_open;  // the columns that end at the band before
  std::vector<Span> previous, band;
  auto overlaps = [](const Span& a, const Span& b) { return a.left < b.right && b.left < a.right; };
  for (std::size_t i = 0; i < rects.size();) {
    band.clear();
    const LONG top = rects[i].top, bottom = rects[i].bottom;
    for (; i < rects.size() && rects[i].top == top && rects[i].bottom == bottom; ++i)
      band.push_back({rects[i].left, rects[i].right, rects[i].top, rects[i].bottom});
    const bool touching = !previous.empty() && previous[0].bottom == band[0].top;
    next_open.clear();
    for (const Span& span : band) {
      std::size_t meets = 0, which = 0;
      for (std::size_t j = 0; touching && j < previous.size(); ++j)
        if (overlaps(previous[j], span)) ++meets, which = j;
      bool joined = false;
      if (meets == 1) {
        std::size_t below = 0;
        for (const Span& other : band) below += overlaps(previous[which], other);
        if (below == 1) {
          columns[open[which]].push_back(span);
          next_open.push_back(open[which]);
          joined = true;
        }
      }
      if (!joined) {
        columns.push_back({span});
        next_open.push_back(columns.size() - 1);
      }
    }
    open.swap(next_open);
    previous = band;
  }
  plat::ddi::Path path;
  for (const std::vector<Span>& column : columns) {
    std::vector<Point> right, left;
    for (const Span& s : column) {
      right.push_back({double(s.right), double(s.top)});
      right.push_back({double(s.right), double(s.bottom)});
    }
    for (auto s = column.rbegin(); s != column.rend(); ++s) {
      left.push_back({double(s->left), double(s->bottom)});
      left.push_back({double(s->left), double(s->top)});
    }
    std::vector<Point> polygon{right.front()};
    Simplify(right, 0, right.size() - 1, 0.5, polygon);
    polygon.push_back(left.front());
    Simplify(left, 0, left.size() - 1, 0.5, polygon);
    path.MoveTo(ToFix(polygon[0].x), ToFix(polygon[0].y));
    for (std::size_t k = 1; k < polygon.size(); ++k) path.LineTo(ToFix(polygon[k].x), ToFix(polygon[k].y));
    path.Close();
  }
  return path;
}

}  // namespace

FIX ToFix(double pixels) { return static_cast<FIX>(std::lround(pixels * 16.0)); }

ClipRegions::ClipRegions(SIZEL page)
    : page_(page), bitmap_(std::make_unique<SplashBitmap>(page.cx, page.cy, 1, splashModeMono1, false, true)) {
  // Splash keeps the screen's parameters by address and reads them at its
  // first fill: they live as long as the program.
  static SplashScreenParams screen = [] {
    SplashScreenParams params{};
    params.type = splashScreenDispersed;
    params.size = 2;
    params.dotRadius = -1;
    params.gamma = 1.0;
    params.blackThreshold = 0.0;
    params.whiteThreshold = 1.0;
    return params;
  }();
  splash_ = std::make_unique<Splash>(bitmap_.get(), false, &screen);
  SplashCoord identity[6] = {1, 0, 0, 1, 0, 0};
  splash_->setMatrix(identity);
  SplashColor white = {0xFF, 0xFF, 0xFF, 0xFF};
  splash_->setFillPattern(new SplashSolidColor(white));
}

ClipRegions::~ClipRegions() = default;

std::vector<RECTL> ClipRegions::Rects(RECTL box, const std::vector<const ClipShape*>& shapes, bool all_even_odd) {
  // Only the pixels that every shape may cover are painted and read.
  box = Intersection(box, {0, 0, page_.cx, page_.cy});
  for (const ClipShape* shape : shapes) box = Intersection(box, Bounds(*shape->path));
  if (Empty(box)) return {};
  // The box cleared, every shape but the last made the clip, the last
  // filled through it (Splash fills a path by its spans, much faster than
  // it tests each pixel of a clip).
  splash_->clipResetToRect(box.left, box.top, box.right, box.bottom);
  for (std::size_t i = 0; i + 1 < shapes.size(); ++i)
    splash_->clipToPath(shapes[i]->path.get(), all_even_odd || shapes[i]->even_odd);
  const int stride = bitmap_->getRowSize();
  unsigned char* bits = bitmap_->getDataPtr();
  for (LONG y = box.top; y < box.bottom; ++y) std::fill_n(bits + static_cast<std::ptrdiff_t>(y) * stride, stride, 0);
  splash_->fill(shapes.back()->path.get(), all_even_odd || shapes.back()->even_odd);

  std::vector<RECTL> rects;
  std::vector<std::pair<LONG, LONG>> previous, row;
  std::size_t band_start = 0;  // the first rectangle of the previous row's band
  for (LONG y = box.top; y < box.bottom; ++y) {
    const unsigned char* line = bits + static_cast<std::ptrdiff_t>(y) * stride;
    row.clear();
    LONG x = box.left;
    while (x < box.right) {
      // Whole bytes of nothing are skipped.
      if ((x & 7) == 0 && line[x >> 3] == 0) {
        x += 8;
        continue;
      }
      if (!((line[x >> 3] >> (7 - (x & 7))) & 1)) {
        ++x;
        continue;
      }
      const LONG first = x;
      while (x < box.right && ((line[x >> 3] >> (7 - (x & 7))) & 1)) ++x;
      row.emplace_back(first, x);
    }
    if (row == previous && !row.empty()) {
      for (std::size_t i = band_start; i < rects.size(); ++i) rects[i].bottom = y + 1;
      continue;
    }
    band_start = rects.size();
    for (const auto& run : row) rects.push_back({run.first, y, run.second, y + 1});
    previous.swap(row);
  }
  return rects;
}

std::optional<Clip> ClipRegions::Region(const ClipState& state, const ClipShape* extra) {
  if (Empty(state.rect)) return std::nullopt;
  std::vector<const ClipShape*> shapes;
  for (const ClipShape& shape : state.shapes) shapes.push_back(&shape);
  if (extra) shapes.push_back(extra);
  if (shapes.empty()) {
    const bool whole = Inside({0, 0, page_.cx, page_.cy}, state.rect);
    return whole ? Clip::Trivial({0, 0, page_.cx, page_.cy}) : Clip::Rect(state.rect);
  }
  const bool same =
      std::equal(shapes.begin(), shapes.end(), last_shapes_.begin(), last_shapes_.end(),
                 [](const ClipShape* a, const ClipShape& b) { return a->path == b.path && a->even_odd == b.even_odd; });
  if (!same) {
    last_shapes_.clear();
    for (const ClipShape* shape : shapes) last_shapes_.push_back(*shape);
    last_region_ = Rects({0, 0, page_.cx, page_.cy}, shapes, false);
  }
  std::vector<RECTL> rects = Within(last_region_, state.rect);
  if (rects.empty()) return std::nullopt;
  if (rects.size() == 1) return Clip::Rect(rects[0]);
  // The plug-in takes a complex clip as a path and fills it even-odd: one
  // of the shapes goes as that path when it alone, filled so, is the whole
  // region (the others and the rectangle leave it whole).
  // Only a shape within the rectangle can.
  for (const ClipShape* shape : shapes) {
    if (!Inside(Bounds(*shape->path), state.rect)) continue;
    const bool alone = shapes.size() == 1 && shape->even_odd;
    if (alone || SameRects(Rects(state.rect, {shape}, true), rects))
      return Clip::Outlined(std::move(rects), DdiPath(*shape->path));
  }
  // Else the region's own outline.
  plat::ddi::Path outline = RegionOutline(rects);
  return Clip::Outlined(std::move(rects), outline);
}

namespace {

// The subpaths of `path` as lines in user space, each curve cut into lines
// about two device pixels long (`to_device` maps user space onto the page),
// a closed subpath ending at its first point.
std::vector<std::vector<Point>> Flattened(const GfxPath* path, const Affine& to_device) {
  std::vector<std::vector<Point>> lines;
  auto device_length = [&](Point a, Point b) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    to_device.Apply(a.x, a.y, &ax, &ay);
    to_device.Apply(b.x, b.y, &bx, &by);
    return std::hypot(bx - ax, by - ay);
  };
  for (int i = 0; i < path->getNumSubpaths(); ++i) {
    const GfxSubpath* sub = path->getSubpath(i);
    const int n = sub->getNumPoints();
    if (n < 1) continue;
    std::vector<Point> line{{sub->getX(0), sub->getY(0)}};
    for (int j = 1; j < n;) {
      if (sub->getCurve(j) && j + 2 < n) {
        const Point p0 = line.back(), p1{sub->getX(j), sub->getY(j)}, p2{sub->getX(j + 1), sub->getY(j + 1)},
                    p3{sub->getX(j + 2), sub->getY(j + 2)};
        const double around = device_length(p0, p1) + device_length(p1, p2) + device_length(p2, p3);
        const int steps = std::clamp(static_cast<int>(std::ceil(around / 2)), 1, 1000);
        for (int k = 1; k <= steps; ++k) {
          const double t = static_cast<double>(k) / steps, r = 1 - t;
          const double a = r * r * r, b = 3 * r * r * t, c = 3 * r * t * t, d = t * t * t;
          line.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
        }
        j += 3;
      } else {
        line.push_back({sub->getX(j), sub->getY(j)});
        ++j;
      }
    }
    if (sub->isClosed()) line.push_back(line.front());
    lines.push_back(std::move(line));
  }
  return lines;
}

// Appends to `out` the dashes of `lines` under a dash array (lengths on and
// off in turn, an odd count repeated once) from `phase` into it, each
// subpath starting the array afresh.
void AppendDashes(SplashPath& out, const std::vector<std::vector<Point>>& lines, std::vector<double> dash,
                  double phase) {
  if (dash.size() % 2) dash.insert(dash.end(), dash.begin(), dash.end());
  double period = 0;
  for (double d : dash) period += d;
  for (const std::vector<Point>& line : lines) {
    // Where the phase puts the start: which entry, and how much of it is left.
    std::size_t entry = 0;
    double left = std::fmod(std::max(phase, 0.0), period);
    while (left >= dash[entry]) left -= dash[entry], entry = (entry + 1) % dash.size();
    left = dash[entry] - left;
    bool on = entry % 2 == 0;
    if (on) out.moveTo(line[0].x, line[0].y);
    for (std::size_t k = 1; k < line.size(); ++k) {
      Point from = line[k - 1];
      const Point to = line[k];
      double remaining = std::hypot(to.x - from.x, to.y - from.y);
      while (remaining > left) {
        const double t = left / remaining;
        from = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
        remaining -= left;
        if (on) out.lineTo(from.x, from.y);
        entry = (entry + 1) % dash.size();
        left = dash[entry];
        on = !on;
        if (on) out.moveTo(from.x, from.y);
      }
      left -= remaining;
      if (on) out.lineTo(to.x, to.y);
    }
  }
}

}  // namespace

std::shared_ptr<SplashPath> ClipRegions::StrokeOutline(GfxState* state, const Affine& to_device) {
  // The path in user space, stroked there by Splash with the map onto the
  // page as its matrix; the outline comes back in user space.  Splash
  // strokes what it is given whole: a dashed line is cut into its dashes
  // first.
  SplashPath user;
  const GfxPath* path = state->getPath();
  double phase = 0;
  const std::vector<double>& dash = state->getLineDash(&phase);
  double period = 0;
  bool dash_ok = !dash.empty();
  for (double d : dash) period += d, dash_ok = dash_ok && d >= 0;
  if (dash_ok && period > 0) {
    AppendDashes(user, Flattened(path, to_device), dash, phase);
  } else {
    for (int i = 0; i < path->getNumSubpaths(); ++i) {
      const GfxSubpath* sub = path->getSubpath(i);
      const int n = sub->getNumPoints();
      if (n < 1) continue;
      user.moveTo(sub->getX(0), sub->getY(0));
      for (int j = 1; j < n;) {
        if (sub->getCurve(j) && j + 2 < n) {
          user.curveTo(sub->getX(j), sub->getY(j), sub->getX(j + 1), sub->getY(j + 1), sub->getX(j + 2),
                       sub->getY(j + 2));
          j += 3;
        } else {
          user.lineTo(sub->getX(j), sub->getY(j));
          ++j;
        }
      }
      if (sub->isClosed()) user.close();
    }
  }
  auto outline = std::make_shared<SplashPath>();
  if (user.getLength() == 0) return outline;
  // A line thinner than a device pixel is drawn one pixel wide.
  const double scale = std::sqrt(std::fabs(to_device.a * to_device.d - to_device.b * to_device.c));
  double width = state->getLineWidth();
  if (scale > 0 && width * scale < 1.0) width = 1.0 / scale;
  SplashCoord matrix[6] = {to_device.a, to_device.b, to_device.c, to_device.d, to_device.e, to_device.f};
  splash_->setMatrix(matrix);
  splash_->setLineWidth(width);
  splash_->setLineCap(std::clamp(static_cast<int>(state->getLineCap()), 0, 2));
  splash_->setLineJoin(std::clamp(static_cast<int>(state->getLineJoin()), 0, 2));
  splash_->setMiterLimit(std::max(1.0, state->getMiterLimit()));
  std::unique_ptr<SplashPath> stroked(splash_->makeStrokePath(&user, width));
  SplashCoord identity[6] = {1, 0, 0, 1, 0, 0};
  splash_->setMatrix(identity);
  if (stroked) AppendMapped(*outline, *stroked, to_device);
  return outline;
}

void AppendGlyph(SplashPath& clip, SplashFont& font, int code, double x, double y, const Affine& to_device) {
  std::unique_ptr<SplashPath> glyph(font.getGlyphPath(code));
  if (!glyph || glyph->getLength() == 0) return;
  // About the origin: the map onto the page moved by it.
  Affine at = to_device;
  at.e += to_device.a * x + to_device.c * y;
  at.f += to_device.b * x + to_device.d * y;
  AppendMapped(clip, *glyph, at);
}

std::optional<ClipShape> ShownSamples(const std::vector<bool>& shown, int width, int height, const Affine& to_device) {
  auto area = std::make_shared<SplashPath>();
  auto corner = [&](int u, int v) {
    double x = 0, y = 0;
    to_device.Apply(u, v, &x, &y);
    return std::pair{x, y};
  };
  for (int v = 0; v < height; ++v)
    for (int u = 0; u < width;) {
      if (!shown[static_cast<std::size_t>(v) * static_cast<std::size_t>(width) + u]) {
        ++u;
        continue;
      }
      const int first = u;
      while (u < width && shown[static_cast<std::size_t>(v) * static_cast<std::size_t>(width) + u]) ++u;
      const auto [x0, y0] = corner(first, v);
      const auto [x1, y1] = corner(u, v);
      const auto [x2, y2] = corner(u, v + 1);
      const auto [x3, y3] = corner(first, v + 1);
      area->moveTo(x0, y0);
      area->lineTo(x1, y1);
      area->lineTo(x2, y2);
      area->lineTo(x3, y3);
      area->close();
    }
  if (area->getLength() == 0) return std::nullopt;
  return ClipShape{area, false};
}

void SpreadShown(std::vector<ULONG>& samples, const std::vector<bool>& shown, int width, int height) {
  auto at = [width](int u, int v) { return static_cast<std::size_t>(v) * static_cast<std::size_t>(width) + u; };
  for (int v = 0; v < height; ++v)
    for (int u = 0; u < width; ++u) {
      if (shown[at(u, v)]) continue;
      for (const auto& [du, dv] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}}) {
        const int nu = u + du, nv = v + dv;
        if (nu >= 0 && nv >= 0 && nu < width && nv < height && shown[at(nu, nv)]) {
          samples[at(u, v)] = samples[at(nu, nv)];
          break;
        }
      }
    }
}

bool InKeyRanges(const unsigned char* sample, int components, const int* ranges) {
  for (int i = 0; i < components; ++i)
    if (sample[i] < ranges[2 * i] || sample[i] > ranges[2 * i + 1]) return false;
  return true;
}

}  // namespace qvhost
