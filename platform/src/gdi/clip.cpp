// Regions and clipping.  Clip regions are kept in device coordinates; the
// logical rectangles of IntersectClipRect and ExcludeClipRect are mapped
// when they are given.
#include <algorithm>

#include "gdi_internal.h"
#include "platform/kernel.h"

using namespace plat::gdi;

namespace {

// Every region handle made in this file comes from here: the region is moved into a fresh object,
// so no two handles share one.
HRGN NewRegion(Region region) {
  auto r = std::make_shared<RegionObject>();
  r->region = std::move(region);
  return static_cast<HRGN>(Insert(r));
}

std::shared_ptr<RegionObject> FindRegion(HRGN region) { return FindAs<RegionObject>(region, OBJ_REGION); }

// The surface's whole area, for combining with "no clip region".
Region SurfaceRegion(Dc& dc) {
  // A printer's page is its printable area, whether its pixels exist yet or not.
  if (dc.kind == DcKind::Printer) return Region::FromRect(0, 0, dc.page_width, dc.page_height);
  // A context without a raster yields an empty 0 x 0 region, so GetClipBox then reports an empty
  // area instead of failing.
  Raster* r = Target(dc);
  int w = r ? r->width : 0, h = r ? r->height : 0;
  return Region::FromRect(0, 0, w, h);
}

// With no clip region set, the whole surface stands in for it, which gives RGN_DIFF something to
// cut from. On a 100 x 50 surface, excluding 0,0,10,50 leaves x from 10 to 100. The clip is set
// afterwards even when the result is empty, and an empty clip is not the same as none.
int ClipCombine(Dc& dc, const Region& with, int mode) {
  Region current = dc.state.clip ? *dc.state.clip : SurfaceRegion(dc);
  if (mode == RGN_COPY) {
    dc.state.clip = with;
  } else {
    dc.state.clip = Region::Combine(current, with, mode);
  }
  return dc.state.clip->Complexity();
}

// The mapping can flip an axis, so the mapped corners are sorted again. With y scaled by -1 and no
// offset, top 10 and bottom 20 become -10 and -20, and are returned as top -20, bottom -10.
RECT MapRect(Dc& dc, int l, int t, int r, int b) {
  Mapping m = LogicalToDevice(dc.state);
  POINT a = m.Map(l, t), c = m.Map(r, b);
  return {std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

// A logical rectangle combined into the clip region.
int ClipRect(HDC dc, int left, int top, int right, int bottom, int mode) {
  return WithDc(dc, ERROR, [&](Dc& d) {
    RECT r = MapRect(d, left, top, right, bottom);
    return ClipCombine(d, Region::FromRect(r.left, r.top, r.right, r.bottom), mode);
  });
}

}  // namespace

extern "C" {

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return NewRegion(Region::FromRect(left, top, right, bottom));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  return NewRegion(Region::FromEllipse(left, top, right, bottom));
}

int CombineRgn(HRGN dest, HRGN first, HRGN second, int mode) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = FindRegion(dest), a = FindRegion(first);
  // RGN_COPY reads the first source only. Letting it stand in for the second allows a null second
  // handle to pass the check below.
  auto b = mode == RGN_COPY ? a : FindRegion(second);
  // The destination must already exist, as it is overwritten and not created. The range test
  // relies on the modes being consecutive from RGN_AND to RGN_COPY.
  if (!d || !a || !b || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  d->region = Region::Combine(a->region, b->region, mode);
  return d->region.Complexity();
}

int GetRgnBox(HRGN region, RECT* box) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto r = FindRegion(region);
  if (!r || !box) return ERROR;
  *box = r->region.Box();
  return r->region.Complexity();
}

BOOL PtInRegion(HRGN region, int x, int y) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto r = FindRegion(region);
  // An unknown handle counts as containing no point, so FALSE does not tell a miss from an error.
  return r && r->region.Contains(x, y) ? TRUE : FALSE;
}

int OffsetRgn(HRGN region, int dx, int dy) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto r = FindRegion(region);
  if (!r) return ERROR;
  r->region.Offset(dx, dy);
  return r->region.Complexity();
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = FindDc(dc);
  auto r = FindRegion(region);
  auto b = FindAs<Brush>(brush, OBJ_BRUSH);
  if (!d || !r || !b) return FALSE;
  // Having no raster is not an error: nothing is filled and the call still returns TRUE.
  Raster* raster = Target(*d);
  auto bitmap = SelectedBitmap(*d);
  // The fill has to stay between PullDib and PushDib when a bitmap is selected.
  if (bitmap) bitmap->PullDib();
  if (raster) {
    // Region coordinates are logical; the fill follows the viewport origin.
    Region area = r->region;
    Mapping m = LogicalToDevice(d->state);
    // Only the local copy moves, so the region object keeps its coordinates. The casts drop any
    // fraction of the offset.
    area.Offset(static_cast<int>(m.dx), static_cast<int>(m.dy));
    FillSpans(*d, *raster, area, *b, false);
  }
  if (bitmap) bitmap->PushDib();
  return TRUE;
}

int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

// The region is in device coordinates; the context keeps a copy.
int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = FindDc(dc);
  if (!d) return ERROR;
  // A null region means "remove the clip", which makes sense for RGN_COPY only; any other mode
  // would need a second operand.
  if (!region) {
    if (mode != RGN_COPY) return ERROR;
    d->state.clip.reset();
    return SIMPLEREGION;
  }
  auto r = FindRegion(region);
  if (!r || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  return ClipCombine(*d, r->region, mode);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  return ClipRect(dc, left, top, right, bottom, RGN_AND);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  return ClipRect(dc, left, top, right, bottom, RGN_DIFF);
}

// The box of what can be drawn, in logical coordinates.
int GetClipBox(HDC dc, RECT* box) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = FindDc(dc);
  if (!d || !box) return ERROR;
  // A selected clip region may reach past the surface, so it is cut to it first: a clip 500 wide
  // on a surface 100 wide reports 100.
  Region area = d->state.clip ? Region::Combine(*d->state.clip, SurfaceRegion(*d), RGN_AND) : SurfaceRegion(*d);
  RECT device = area.Box();
  POINT corners[2] = {{device.left, device.top}, {device.right, device.bottom}};
  Mapping m = LogicalToDevice(d->state);
  // The mapping is undone with its inverse matrix. With m11 = m22 = 2, no shear and dx = 10, the
  // determinant is 4 and device x 30 gives (20 * 2) / 4 = 10. A determinant of 0 has no inverse,
  // and the box then stays in device coordinates.
  double det = m.m11 * m.m22 - m.m12 * m.m21;
  if (det != 0) {
    for (POINT& p : corners) {
      double x = p.x - m.dx, y = p.y - m.dy;
      p = {static_cast<LONG>((x * m.m22 - y * m.m21) / det), static_cast<LONG>((y * m.m11 - x * m.m12) / det)};
    }
  }
  *box = {std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
          std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
  return area.Complexity();
}

// 1 and the clip region copied into the given region; 0 when the context has
// none; -1 on error.
int GetClipRgn(HDC dc, HRGN region) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = FindDc(dc);
  auto r = FindRegion(region);
  if (!d || !r) return -1;
  // The given region is left untouched here. A clip region that exists but is empty goes on to
  // return 1.
  if (!d->state.clip) return 0;
  r->region = *d->state.clip;
  return 1;
}

}  // extern "C"
