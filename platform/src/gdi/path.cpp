// Paths: BeginPath/EndPath brackets, their points (kept in device
// coordinates, read back in logical ones), and stroking and filling them.
#include <algorithm>
#include <cmath>

#include "gdi_internal.h"
#include "platform/kernel.h"

#ifndef ERROR_CAN_NOT_COMPLETE
// Keeps one path per device context and moves it through two states: open between BeginPath and
// EndPath, then closed once EndPath succeeds. CloseFigure needs the open state, while reading,
// flattening, rendering and conversion to a region need the closed one. PathFigures turns the
// stored points and type bytes into polylines for the last three of these. Rendering and
// PathToRegion use the path up, whereas GetPath leaves it alone and FlattenPath puts a closed,
// line-only path in its place.
#define ERROR_CAN_NOT_COMPLETE 1003L
#endif

namespace plat::gdi {

// Splits the path at each PT_MOVETO into figures of double coordinates, still in device space.
// Curves come out as 16 segments each, so callers see only polylines.
std::vector<PathFigure> PathFigures(const Path& path) {
  std::vector<PathFigure> figures;
  for (std::size_t i = 0; i < path.points.size(); ++i) {
    BYTE type = path.types[i] & ~PT_CLOSEFIGURE;
    const POINT& p = path.points[i];
    // A first point of another type also starts a figure, so back() below has a figure with at
    // least one point.
    if (type == PT_MOVETO || figures.empty()) {
      figures.push_back({});
      figures.back().points.emplace_back(p.x, p.y);
    } else if (type == PT_LINETO) {
      figures.back().points.emplace_back(p.x, p.y);
    } else if (type == PT_BEZIERTO && i + 2 < path.points.size()) {
      // Copies of the current point, since emplace_back below may reallocate the vector that holds
      // it.
      auto [x0, y0] = figures.back().points.back();
      const POINT &c1 = path.points[i], &c2 = path.points[i + 1], &e = path.points[i + 2];
      for (int s = 1; s <= 16; ++s) {
        // At s = 8 the weights are 1/8, 3/8, 3/8, 1/8: x values 0, 0, 80, 80 give 40. At s = 16, u
        // is 0 and the curve lands exactly on its end point.
        double t = s / 16.0, u = 1 - t;
        figures.back().points.emplace_back(
            u * u * u * x0 + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * e.x,
            u * u * u * y0 + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * e.y);
      }
      // The loop's own ++i takes the third point. Until then i stands on the curve's end point,
      // whose type byte is tested for PT_CLOSEFIGURE next.
      i += 2;
    }
    if (path.types[std::min(i, path.types.size() - 1)] & PT_CLOSEFIGURE) figures.back().closed = true;
  }
  return figures;
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {


// A path that EndPath closed; otherwise ERROR_CAN_NOT_COMPLETE.
bool Ready(Dc& d) {
  if (!d.state.path.closed) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return false;
  }
  return true;
}

void Discard(Dc& d) { d.state.path = Path{}; }

// Fills (closing every figure) and/or strokes the selected path, then
// discards it.
BOOL Render(Dc& d, bool fill, bool stroke) {
  // Failing here leaves a path that is still being built untouched.
  if (!Ready(d)) return FALSE;
  Raster* raster = Target(d);
  auto figures = PathFigures(d.state.path);
  // Without a raster nothing is drawn, yet the path is used up and the call succeeds.
  if (raster) {
    if (fill) {
      std::vector<std::vector<std::pair<double, double>>> shapes;
      for (const auto& f : figures) shapes.push_back(f.points);
      FillSpans(d, *raster, PolygonRegion(shapes, d.state.poly_fill), *CurrentBrush(d), true);
    }
    // Stroked after the fill so that the outline stays on top of it.
    if (stroke)
      for (const auto& f : figures) StrokePolyline(d, *raster, f.points, f.closed || fill, *CurrentPen(d));
  }
  Discard(d);
  return TRUE;
}

}  // namespace

extern "C" {

BOOL BeginPath(HDC dc) {
  return WithSurface(dc, FALSE, [](Dc& d) {
    d.state.path = Path{};
    d.state.path.open = true;
    return TRUE;
  });
}

BOOL EndPath(HDC dc) {
  return WithSurface(dc, FALSE, [](Dc& d) -> BOOL {
    // A second EndPath fails too, because the first one cleared open.
    if (!d.state.path.open) {
      SetLastError(ERROR_CAN_NOT_COMPLETE);
      return FALSE;
    }
    d.state.path.open = false;
    d.state.path.closed = true;
    return TRUE;
  });
}

BOOL AbortPath(HDC dc) {
  return WithSurface(dc, FALSE, [](Dc& d) {
    Discard(d);
    return TRUE;
  });
}

BOOL CloseFigure(HDC dc) {
  return WithSurface(dc, FALSE, [](Dc& d) -> BOOL {
    if (!d.state.path.open || d.state.path.types.empty()) {
      SetLastError(ERROR_CAN_NOT_COMPLETE);
      return FALSE;
    }
    PathClose(d);
    return TRUE;
  });
}

// Points in logical coordinates.  With count 0 the number of points; a
// smaller buffer gives -1 (ERROR_INVALID_PARAMETER).
int GetPath(HDC dc, POINT* points, BYTE* types, int count) {
  return WithSurface(dc, -1, [&](Dc& d) -> int {
    if (!Ready(d)) return -1;
    const Path& path = d.state.path;
    int n = static_cast<int>(path.points.size());
    // Answered before the pointers are checked, so a size query may pass null for both.
    if (count == 0) return n;
    if (count < n || !points || !types) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    Mapping m = LogicalToDevice(d.state);
    // Inverts the mapping: with m11 = 2, m22 = 4, offsets 10 and 20 and no cross terms, device
    // (30, 60) becomes (20, 40), det is 8, and the result is (10, 10).
    double det = m.m11 * m.m22 - m.m12 * m.m21;
    for (int i = 0; i < n; ++i) {
      POINT p = path.points[static_cast<std::size_t>(i)];
      // A mapping with det 0 has no inverse; its points are returned in device coordinates.
      if (det != 0) {
        double x = p.x - m.dx, y = p.y - m.dy;
        double lx = (x * m.m22 - y * m.m21) / det, ly = (y * m.m11 - x * m.m12) / det;
        p = {static_cast<LONG>(std::lround(lx)), static_cast<LONG>(std::lround(ly))};
      }
      points[i] = p;
      types[i] = path.types[static_cast<std::size_t>(i)];
    }
    return n;
  });
}

BOOL StrokePath(HDC dc) {
  return WithSurface(dc, FALSE, [](Dc& d) { return Render(d, false, true); });
}
BOOL FillPath(HDC dc) {
  return WithSurface(dc, FALSE, [](Dc& d) { return Render(d, true, false); });
}
BOOL StrokeAndFillPath(HDC dc) {
  return WithSurface(dc, FALSE, [](Dc& d) { return Render(d, true, true); });
}

// Béziers become line segments.
BOOL FlattenPath(HDC dc) {
  return WithSurface(dc, FALSE, [](Dc& d) -> BOOL {
    if (!Ready(d)) return FALSE;
    Path flat;
    // Lets Ready accept the flattened path, so it can still be stroked, filled or read.
    flat.closed = true;
    for (const auto& f : PathFigures(d.state.path)) {
      for (std::size_t i = 0; i < f.points.size(); ++i) {
        flat.points.push_back({static_cast<LONG>(std::lround(f.points[i].first)),
                               static_cast<LONG>(std::lround(f.points[i].second))});
        // Starting each figure with PT_MOVETO keeps it apart from the one before.
        flat.types.push_back(i == 0 ? PT_MOVETO : PT_LINETO);
      }
      if (f.closed && !flat.types.empty()) flat.types.back() |= PT_CLOSEFIGURE;
    }
    d.state.path = flat;
    return TRUE;
  });
}

HRGN PathToRegion(HDC dc) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = FindDc(dc);
  if (!d || !Ready(*d)) return nullptr;
  std::vector<std::vector<std::pair<double, double>>> shapes;
  for (const auto& f : PathFigures(d->state.path)) shapes.push_back(f.points);
  auto r = std::make_shared<RegionObject>();
  // The figures are passed in one call, so the polygon fill mode applies across them all.
  r->region = PolygonRegion(shapes, d->state.poly_fill);
  Discard(*d);
  return static_cast<HRGN>(Insert(r));
}

}  // extern "C"
