// The DDI objects other than fonts: surfaces, clips, paths, transforms,
// line attributes, colour translations and brushes, with their services.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "ddi_internal.h"
#include "platform/winddi.h"

namespace plat::ddi {
namespace internal {

// Builds DDI objects in ordinary memory and answers a driver's service calls on them. Paths,
// clips, transforms, translations and brushes register the address of their embedded public struct
// when they are made; the extern "C" services look that address up to reach the private Impl, and
// the deleters unregister before they free. Surfaces are not registered, since the pixel helpers
// need nothing beyond the SURFOBJ. Clips and paths keep an enumeration cursor, which a start call
// resets before batches are fetched. The mutex returned here is held while the services touch
// those cursors, the handed-out paths and new brush blocks.
std::mutex& Mutex() {
  static auto* mutex = new std::mutex;  // process-wide, never destroyed
  return *mutex;
}

}  // namespace internal

using internal::Registry;

namespace {

int BitsOf(ULONG format) {
  switch (format) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    case BMF_32BPP:
      return 32;
    default:
      return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Surfaces
// ---------------------------------------------------------------------------
struct Surface::Impl {
  // Holds raw pointers into bits below, so bits must not be resized once Bitmap has filled this
  // in.
  SURFOBJ so{};
  std::vector<BYTE> bits;
  LONG stride = 0;
  bool bottom_up = false;
};

// An unknown format counts as 0 bits per pixel, which gives stride 0, no storage and a null
// pvScan0; pixel reads then return 0 and writes do nothing. Negative sizes are clamped for the
// allocation but stored unchanged in sizlBitmap, where the range checks reject every coordinate.
Surface Surface::Bitmap(LONG width, LONG height, ULONG format, bool bottom_up) {
  Surface s;
  s.impl_ = std::make_shared<Impl>();
  Impl& d = *s.impl_;
  const int bits = BitsOf(format);
  // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
  // words, so 16 bytes.
  d.stride = ((std::max<LONG>(width, 0) * bits + 31) / 32) * 4;
  d.bits.assign(static_cast<std::size_t>(d.stride) * std::max<LONG>(height, 0), 0);
  d.bottom_up = bottom_up;
  d.so.sizlBitmap = {width, height};
  d.so.cjBits = static_cast<ULONG>(d.bits.size());
  d.so.pvBits = d.bits.empty() ? nullptr : d.bits.data();
  // pvScan0 addresses the top row, which a bottom-up bitmap stores last. With 3 rows of 16 bytes
  // it is offset 32, and the negative lDelta brings row 2 to offset 0.
  d.so.pvScan0 = d.bits.empty() ? nullptr : (bottom_up ? d.bits.data() + d.bits.size() - d.stride : d.bits.data());
  d.so.lDelta = bottom_up ? -d.stride : d.stride;
  d.so.iBitmapFormat = format;
  d.so.iType = STYPE_BITMAP;
  d.so.fjBitmap = bottom_up ? 0 : BMF_TOPDOWN;
  d.so.iUniq = 1;
  return s;
}

// Has no pixel memory: pvScan0 stays null, so Row gives null, Pixel gives 0 and SetPixel has no
// effect.
Surface Surface::Device(LONG width, LONG height, DHPDEV dhpdev, HSURF hsurf) {
  Surface s;
  s.impl_ = std::make_shared<Impl>();
  Impl& d = *s.impl_;
  d.so.sizlBitmap = {width, height};
  d.so.dhpdev = dhpdev;
  d.so.hsurf = hsurf;
  d.so.iBitmapFormat = BMF_24BPP;
  d.so.iType = STYPE_DEVICE;
  return s;
}

SURFOBJ* Surface::get() const { return impl_ ? &impl_->so : nullptr; }
BYTE* Surface::Row(LONG y) const { return impl_ ? internal::RowOf(impl_->so, y) : nullptr; }
LONG Surface::Stride() const { return impl_ ? impl_->stride : 0; }

ULONG Surface::Pixel(LONG x, LONG y) const { return impl_ ? internal::GetPixel(impl_->so, x, y) : 0; }
void Surface::SetPixel(LONG x, LONG y, ULONG value) {
  if (impl_) internal::PutPixel(impl_->so, x, y, value);
}

namespace internal {

// The one place that checks y and applies lDelta, whose sign makes the same formula serve both row
// orders. y is widened first so that the product is signed and pointer-sized.
BYTE* RowOf(const SURFOBJ& so, LONG y) {
  if (!so.pvScan0 || y < 0 || y >= so.sizlBitmap.cy) return nullptr;
  return static_cast<BYTE*>(so.pvScan0) + static_cast<std::ptrdiff_t>(y) * so.lDelta;
}

ULONG GetPixel(const SURFOBJ& so, LONG x, LONG y) {
  BYTE* row = RowOf(so, y);
  if (!row || x < 0 || x >= so.sizlBitmap.cx) return 0;
  switch (so.iBitmapFormat) {
    case BMF_1BPP:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 5.
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case BMF_4BPP:
      // Even x is the high half of the byte, odd x the low half.
      return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    case BMF_8BPP:
      return row[x];
    case BMF_16BPP:
      return static_cast<ULONG>(row[2 * x] | (row[2 * x + 1] << 8));
    case BMF_24BPP:
      return static_cast<ULONG>(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
    case BMF_32BPP: {
      // Copied bytewise because the row pointer carries no promise of ULONG alignment.
      ULONG v;
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
    default:
      return 0;
  }
}

// Mirrors the layouts of GetPixel and ignores the same out-of-range coordinates. Bits of value
// above the pixel depth are dropped.
void PutPixel(const SURFOBJ& so, LONG x, LONG y, ULONG value) {
  BYTE* row = RowOf(so, y);
  if (!row || x < 0 || x >= so.sizlBitmap.cx) return;
  switch (so.iBitmapFormat) {
    case BMF_1BPP:
      // Clears the pixel's own bit before setting it, leaving the seven neighbours in the byte
      // alone; for x = 10 the mask is 0x80 >> 2 = 0x20.
      row[x / 8] = static_cast<BYTE>((row[x / 8] & ~(0x80 >> (x % 8))) | ((value & 1) ? (0x80 >> (x % 8)) : 0));
      break;
    case BMF_4BPP: {
      const int shift = x % 2 ? 0 : 4;
      row[x / 2] = static_cast<BYTE>((row[x / 2] & ~(0xF << shift)) | ((value & 0xF) << shift));
      break;
    }
    case BMF_8BPP:
      row[x] = static_cast<BYTE>(value);
      break;
    case BMF_16BPP:
      row[2 * x] = static_cast<BYTE>(value);
      row[2 * x + 1] = static_cast<BYTE>(value >> 8);
      break;
    case BMF_24BPP:
      row[3 * x] = static_cast<BYTE>(value);
      row[3 * x + 1] = static_cast<BYTE>(value >> 8);
      row[3 * x + 2] = static_cast<BYTE>(value >> 16);
      break;
    case BMF_32BPP:
      std::memcpy(row + 4 * x, &value, 4);
      break;
    default:
      break;
  }
}

}  // namespace internal

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------
namespace {

struct Segment {
  FLONG flags;  // PD_BEZIERS for Bézier points
  std::vector<POINTFIX> points;
};
struct Subpath {
  std::vector<Segment> segments;  // the first holds the start point
  bool closed = false;
};

}  // namespace

struct Path::Impl {
  PATHOBJ po{};
  std::vector<Subpath> subpaths;
  ULONG limit = 0;  // 0: no limit
  bool ellipse = false;
  // Enumeration: the records, made at vEnumStart.
  std::vector<PATHDATA> records;
  std::vector<std::vector<POINTFIX>> record_points;
  std::size_t next = 0;
  Clip::Impl* owner = nullptr;  // the clip that handed the path out

  // Appends a segment to the last subpath, counting its lines or curves into
  // the path object as it goes (the count is kept, never made again).
  void Append(Segment segment) {
    // Three points make one curve, so the 12 points of an ellipse add 4.
    if (segment.flags & PD_BEZIERS) {
      po.fl |= PO_BEZIERS;
      po.cCurves += static_cast<ULONG>(segment.points.size() / 3);
    } else {
      // The point of a MoveTo comes through here as well and counts as one, so a Rectangle adds 4
      // in total.
      po.cCurves += static_cast<ULONG>(segment.points.size());
    }
    subpaths.back().segments.push_back(std::move(segment));
  }

  // Flattens the subpaths into the records that PATHOBJ_bEnum hands out one by one. Calling it
  // again discards the earlier point arrays, so pptfx pointers from a previous enumeration must no
  // longer be used.
  void Start() {
    records.clear();
    record_points.clear();
    next = 0;
    for (const Subpath& s : subpaths) {
      // One record per run of points of one kind, cut at the limit.
      struct Run {
        FLONG kind;
        std::vector<POINTFIX> points;
      };
      std::vector<Run> runs;
      for (const Segment& seg : s.segments) {
        // The start point has kind 0 and merges with lines that follow it. Before a curve it stays
        // alone: an Ellipse gives a run of 1 point, then a run of 12.
        if (!runs.empty() && runs.back().kind == (seg.flags & PD_BEZIERS))
          runs.back().points.insert(runs.back().points.end(), seg.points.begin(), seg.points.end());
        else
          runs.push_back({seg.flags & PD_BEZIERS, seg.points});
      }
      const std::size_t first = records.size();
      for (const Run& run : runs) {
        std::size_t step = limit ? limit : run.points.size();
        // Curves may not be split inside a group of three points, so the limit is rounded down to
        // a multiple of 3 but never below 3: 7 becomes 6, and 2 becomes 3.
        if (run.kind & PD_BEZIERS) step = std::max<std::size_t>(3, step / 3 * 3);
        for (std::size_t i = 0; i < run.points.size(); i += step) {
          const std::size_t n = std::min(step, run.points.size() - i);
          record_points.emplace_back(run.points.begin() + static_cast<long>(i),
                                     run.points.begin() + static_cast<long>(i + n));
          records.push_back({run.kind, static_cast<ULONG>(n), nullptr});
        }
      }
      // A subpath without points adds no record; without this test the flags below would land on a
      // missing record or on the previous subpath's last one.
      if (records.size() == first) continue;
      // First and last may be the same record, which then carries both the begin and the end
      // flags; hence the |= on each.
      records[first].flags |= PD_BEGINSUBPATH | PD_RESETSTYLE;
      records.back().flags |= PD_ENDSUBPATH | (s.closed ? PD_CLOSEFIGURE : 0);
    }
    // records and record_points run in parallel, one entry each per batch, so the pointers can be
    // filled in by index once both lists are complete.
    for (std::size_t i = 0; i < records.size(); ++i) records[i].pptfx = record_points[i].data();
  }
};

namespace {
// Allocated once and never destroyed, so a path that dies during process exit can still unregister
// itself.
Registry<Path::Impl>& Paths() {
  static auto* r = new Registry<Path::Impl>;
  return *r;
}
}  // namespace

Path::Path()
    : impl_(new Impl, [](Impl* impl) {
        Paths().Remove(&impl->po);
        delete impl;
      }) {
  Paths().Add(&impl_->po, impl_.get());
}

// Opens a new subpath; Append adds to the last one, so this must come before any segment.
Path& Path::MoveTo(FIX x, FIX y) {
  impl_->subpaths.push_back({});
  impl_->Append({0, {{x, y}}});
  return *this;
}

Path& Path::LineTo(FIX x, FIX y) {
  if (impl_->subpaths.empty()) return MoveTo(x, y);
  impl_->Append({0, {{x, y}}});
  return *this;
}

Path& Path::BezierTo(POINTFIX c1, POINTFIX c2, POINTFIX end) {
  // With no current point the curve starts at its own first control point.
  if (impl_->subpaths.empty()) MoveTo(c1.x, c1.y);
  impl_->Append({PD_BEZIERS, {c1, c2, end}});
  return *this;
}

// Only marks the subpath; no closing point is added. Start turns the mark into PD_CLOSEFIGURE on
// the last record.
Path& Path::Close() {
  if (!impl_->subpaths.empty()) impl_->subpaths.back().closed = true;
  return *this;
}

// Takes whole units and stores them in sixteenths, so left = 2 becomes 32. The fourth side comes
// from the close mark, not from a point.
Path& Path::Rectangle(LONG left, LONG top, LONG right, LONG bottom) {
  MoveTo(left * 16, top * 16);
  LineTo(right * 16, top * 16);
  LineTo(right * 16, bottom * 16);
  LineTo(left * 16, bottom * 16);
  return Close();
}

Path& Path::Ellipse(LONG left, LONG top, LONG right, LONG bottom) {
  // Quarter arcs with the usual control distance of 0.5523 times the radius.
  const double cx = (left + right) * 8.0, cy = (top + bottom) * 8.0;
  // Halving the size and scaling by 16 gives the factor 8. For 0, 0, 10, 10 the centre and both
  // radii are 80, and the control offset is 0.5523 * 80, about 44.
  const double rx = (right - left) * 8.0, ry = (bottom - top) * 8.0;
  const double k = 0.5523;
  auto p = [](double x, double y) {
    return POINTFIX{static_cast<FIX>(std::lround(x)), static_cast<FIX>(std::lround(y))};
  };
  MoveTo(static_cast<FIX>(std::lround(cx + rx)), static_cast<FIX>(std::lround(cy)));
  BezierTo(p(cx + rx, cy + k * ry), p(cx + k * rx, cy + ry), p(cx, cy + ry));
  BezierTo(p(cx - k * rx, cy + ry), p(cx - rx, cy + k * ry), p(cx - rx, cy));
  BezierTo(p(cx - rx, cy - k * ry), p(cx - k * rx, cy - ry), p(cx, cy - ry));
  BezierTo(p(cx + k * rx, cy - ry), p(cx + rx, cy - k * ry), p(cx + rx, cy));
  Close();
  impl_->ellipse = true;
  impl_->po.fl |= PO_ELLIPSE;
  return *this;
}

// Takes effect at the next PATHOBJ_vEnumStart; records already made keep their size.
Path& Path::EnumLimit(ULONG points) {
  impl_->limit = points;
  return *this;
}

PATHOBJ* Path::get() const { return &impl_->po; }

// Copies the shape, limit, flags and curve count, but neither the enumeration state nor the owner.
// The copy needs its own PATHOBJ_vEnumStart, and EngDeletePath ignores it until a clip adopts it.
Path Path::Copy() const {
  Path copy;
  copy.impl_->subpaths = impl_->subpaths;
  copy.impl_->limit = impl_->limit;
  copy.impl_->ellipse = impl_->ellipse;
  copy.impl_->po.fl = impl_->po.fl;
  copy.impl_->po.cCurves = impl_->po.cCurves;
  return copy;
}

// ---------------------------------------------------------------------------
// Clips
// ---------------------------------------------------------------------------
struct Clip::Impl {
  CLIPOBJ co{};
  std::vector<RECTL> rects;
  std::size_t next = 0;
  ULONG limit = 0;
  std::vector<Path> handed_out;  // paths of CLIPOBJ_ppoGetPath not yet deleted
  std::optional<Path> outline;   // the path of a clip made from one
};

namespace {
Registry<Clip::Impl>& Clips() {
  static auto* r = new Registry<Clip::Impl>;
  return *r;
}

// Smallest rectangle around all entries; an empty list gives all zeros, as there is no first entry
// to start from.
RECTL Bounds(const std::vector<RECTL>& rects) {
  if (rects.empty()) return {0, 0, 0, 0};
  RECTL b = rects[0];
  for (const RECTL& r : rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

// Shared by the clip factories. The custom deleter takes the CLIPOBJ out of the registry before
// freeing it, so later lookups of that address fail instead of reaching freed memory.
std::shared_ptr<Clip::Impl> NewClip(BYTE complexity, std::vector<RECTL> rects, RECTL bounds) {
  std::shared_ptr<Clip::Impl> impl(new Clip::Impl, [](Clip::Impl* p) {
    Clips().Remove(&p->co);
    delete p;
  });
  impl->co.iUniq = 1;
  impl->co.rclBounds = bounds;
  impl->co.iDComplexity = complexity;
  impl->co.iFComplexity = complexity == DC_COMPLEX ? FC_COMPLEX : FC_RECT;
  impl->co.iMode = TC_RECTANGLES;
  impl->rects = std::move(rects);
  Clips().Add(&impl->co, impl.get());
  return impl;
}
}  // namespace

// Keeps no rectangle list, so enumeration reports 0 rectangles; CLIPOBJ_ppoGetPath falls back on
// the bounds.
Clip Clip::Trivial(RECTL bounds) {
  Clip c;
  c.impl_ = NewClip(DC_TRIVIAL, {}, bounds);
  return c;
}
Clip Clip::Rect(RECTL rect) {
  Clip c;
  c.impl_ = NewClip(DC_RECT, {rect}, rect);
  return c;
}
Clip Clip::Rects(std::vector<RECTL> rects) {
  Clip c;
  // Must be computed before the list is moved away in the next call.
  const RECTL bounds = Bounds(rects);
  c.impl_ = NewClip(DC_COMPLEX, std::move(rects), bounds);
  return c;
}

// Enumerates as rectangles like any complex clip, while CLIPOBJ_ppoGetPath returns the outline.
// The path is copied, so later changes to the caller's path do not show here.
Clip Clip::Outlined(std::vector<RECTL> rects, const Path& outline) {
  Clip c = Rects(std::move(rects));
  c.impl_->outline = outline.Copy();
  return c;
}

CLIPOBJ* Clip::get() const { return impl_ ? &impl_->co : nullptr; }
// Counts paths given out by CLIPOBJ_ppoGetPath and not yet passed to EngDeletePath.
int Clip::LivePaths() const {
  std::lock_guard<std::mutex> lock(internal::Mutex());
  return impl_ ? static_cast<int>(impl_->handed_out.size()) : 0;
}

// ---------------------------------------------------------------------------
// Transforms
// ---------------------------------------------------------------------------
struct Xform::Impl {
  XFORMOBJ xo{};
  XFORML m{};
};

namespace {
Registry<Xform::Impl>& Xforms() {
  static auto* r = new Registry<Xform::Impl>;
  return *r;
}
}  // namespace

Xform::Xform(const XFORML& matrix)
    : impl_(new Impl, [](Impl* p) {
        Xforms().Remove(&p->xo);
        delete p;
      }) {
  impl_->m = matrix;
  Xforms().Add(&impl_->xo, impl_.get());
}

XFORMOBJ* Xform::get() const { return &impl_->xo; }

// elWidth is a union: a cosmetic line leaves fl at 0 and stores an integer width, whereas
// GeometricLine sets LA_GEOMETRIC and stores a float.
LINEATTRS CosmeticLine(LONG width) {
  LINEATTRS la{};
  la.iJoin = JOIN_ROUND;
  la.iEndCap = ENDCAP_ROUND;
  la.elWidth.l = width;
  la.eMiterLimit = 10.0f;
  return la;
}

LINEATTRS GeometricLine(FLOATL width, ULONG join, ULONG end_cap, FLOATL miter) {
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  la.iJoin = join;
  la.iEndCap = end_cap;
  la.elWidth.e = width;
  la.eMiterLimit = miter;
  return la;
}

// ---------------------------------------------------------------------------
// Colour translation
// ---------------------------------------------------------------------------
struct Xlate::Impl {
  XLATEOBJ xo{};
  std::vector<ULONG> table;
  std::function<ULONG(ULONG)> translate;
};

namespace {
Registry<Xlate::Impl>& Xlates() {
  static auto* r = new Registry<Xlate::Impl>;
  return *r;
}
// Starts every translation as RGB to RGB; the factories then override the source type or flags
// where they differ.
std::shared_ptr<Xlate::Impl> NewXlate() {
  std::shared_ptr<Xlate::Impl> impl(new Xlate::Impl, [](Xlate::Impl* p) {
    Xlates().Remove(&p->xo);
    delete p;
  });
  impl->xo.iUniq = 1;
  impl->xo.iSrcType = PAL_RGB;
  impl->xo.iDstType = PAL_RGB;
  Xlates().Add(&impl->xo, impl.get());
  return impl;
}
}  // namespace

Xlate Xlate::Trivial() {
  Xlate x;
  x.impl_ = NewXlate();
  x.impl_->xo.flXlate = XO_TRIVIAL;
  return x;
}

// The entries move into the Impl first, because pulXlate points into that vector and is valid only
// while it stays unchanged.
Xlate Xlate::Table(std::vector<ULONG> entries) {
  Xlate x;
  x.impl_ = NewXlate();
  x.impl_->table = std::move(entries);
  x.impl_->xo.flXlate = XO_TABLE;
  x.impl_->xo.iSrcType = PAL_INDEXED;
  x.impl_->xo.cEntries = static_cast<ULONG>(x.impl_->table.size());
  x.impl_->xo.pulXlate = x.impl_->table.empty() ? nullptr : x.impl_->table.data();
  return x;
}

// Leaves flXlate at 0, so callers cannot shortcut through a table and have to ask XLATEOBJ_iXlate,
// which runs the function.
Xlate Xlate::Function(std::function<ULONG(ULONG)> translate) {
  Xlate x;
  x.impl_ = NewXlate();
  x.impl_->translate = std::move(translate);
  x.impl_->xo.iSrcType = PAL_BITFIELDS;
  return x;
}

XLATEOBJ* Xlate::get() const { return impl_ ? &impl_->xo : nullptr; }

// ---------------------------------------------------------------------------
// Brushes
// ---------------------------------------------------------------------------
struct Brush::Impl {
  BRUSHOBJ bo{};
  Surface pattern;
  Surface target;
  Xlate xlate;
  ULONG hatch = 0;
  PFN_DrvRealizeBrush realize = nullptr;
  // Growing the outer list moves the inner vectors but not their buffers, so pointers handed out
  // earlier stay valid as long as no block is resized or removed.
  std::vector<std::vector<BYTE>> blocks;  // what BRUSHOBJ_pvAllocRbrush gave
  int realize_calls = 0;
};

namespace {
Registry<Brush::Impl>& Brushes() {
  static auto* r = new Registry<Brush::Impl>;
  return *r;
}
std::shared_ptr<Brush::Impl> NewBrush() {
  std::shared_ptr<Brush::Impl> impl(new Brush::Impl, [](Brush::Impl* p) {
    Brushes().Remove(&p->bo);
    delete p;
  });
  Brushes().Add(&impl->bo, impl.get());
  return impl;
}
}  // namespace

Brush Brush::Solid(ULONG color) {
  Brush b;
  b.impl_ = NewBrush();
  b.impl_->bo.iSolidColor = color;
  return b;
}

// Starts out already realized: pvRbrush is set, so BRUSHOBJ_pvGetRbrush returns the record without
// calling a realizer. An empty record leaves it null.
Brush Brush::Realized(std::vector<BYTE> record) {
  Brush b;
  b.impl_ = NewBrush();
  b.impl_->bo.iSolidColor = 0xFFFFFFFF;
  if (!record.empty()) {
    // Eight-byte aligned, as the engine's blocks are.
    b.impl_->blocks.emplace_back(std::move(record));
    b.impl_->bo.pvRbrush = b.impl_->blocks.back().data();
  }
  return b;
}

// The colour 0xFFFFFFFF marks the brush as not solid, which lets BRUSHOBJ_pvGetRbrush go on to the
// realizer. The surfaces and translation are kept here as the arguments for that call.
Brush Brush::Pattern(Surface pattern, Xlate xlate, ULONG hatch, Surface target) {
  Brush b;
  b.impl_ = NewBrush();
  b.impl_->bo.iSolidColor = 0xFFFFFFFF;
  b.impl_->pattern = std::move(pattern);
  b.impl_->xlate = std::move(xlate);
  b.impl_->hatch = hatch;
  b.impl_->target = std::move(target);
  return b;
}

// Without a realizer a pattern brush yields null. That result is not remembered, so one set later
// is still used.
void Brush::SetRealizer(PFN_DrvRealizeBrush realize) { impl_->realize = realize; }
BRUSHOBJ* Brush::get() const { return impl_ ? &impl_->bo : nullptr; }
int Brush::RealizeCalls() const { return impl_ ? impl_->realize_calls : 0; }

}  // namespace plat::ddi

using namespace plat::ddi;

// ---------------------------------------------------------------------------
// The services
// ---------------------------------------------------------------------------
extern "C" {

// Rewinds the cursor and returns the number of rectangles, or 0xFFFFFFFF if there are more than
// cLimit. Even then enumeration can go on: 10 rectangles with a limit of 4 come as batches of 4, 4
// and 2.
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL /*bAll*/, ULONG /*iType*/, ULONG /*iDirection*/, ULONG cLimit) {
  Clip::Impl* clip = Clips().Find(pco);
  if (!clip) return 0xFFFFFFFF;
  std::lock_guard<std::mutex> lock(internal::Mutex());
  clip->next = 0;
  clip->limit = cLimit;
  if (cLimit && clip->rects.size() > cLimit) return 0xFFFFFFFF;
  return static_cast<ULONG>(clip->rects.size());
}

// The last batch arrives together with FALSE, so a caller must use the buffer before testing the
// result.
BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pv) {
  Clip::Impl* clip = Clips().Find(pco);
  if (!clip || !pv || cj < sizeof(ULONG)) return FALSE;
  std::lock_guard<std::mutex> lock(internal::Mutex());
  auto* out = reinterpret_cast<ENUMRECTS*>(pv);
  const std::size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  // The inner min keeps the unsigned subtraction from wrapping when the cursor is at the end.
  std::size_t n = std::min(room, clip->rects.size() - std::min(clip->next, clip->rects.size()));
  if (clip->limit) n = std::min<std::size_t>(n, clip->limit);
  out->c = static_cast<ULONG>(n);
  for (std::size_t i = 0; i < n; ++i) out->arcl[i] = clip->rects[clip->next + i];
  clip->next += n;
  return clip->next < clip->rects.size() ? TRUE : FALSE;
}

// The clip keeps the returned path alive in handed_out until EngDeletePath is called on it or the
// clip itself goes.
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  Clip::Impl* clip = Clips().Find(pco);
  if (!clip) return nullptr;
  std::vector<RECTL> rects;
  {
    std::lock_guard<std::mutex> lock(internal::Mutex());
    rects = clip->rects;
  }
  // Simple clips are described by their bounds, since a trivial one has no list at all.
  if (clip->co.iDComplexity != DC_COMPLEX) rects = {clip->co.rclBounds};
  Path path = clip->outline ? clip->outline->Copy() : Path();
  if (!clip->outline)
    for (const RECTL& r : rects) path.Rectangle(r.left, r.top, r.right, r.bottom);
  PATHOBJ* po = path.get();
  // The owner is what makes EngDeletePath accept this path and find the list it sits in.
  Paths().Find(po)->owner = clip;
  std::lock_guard<std::mutex> lock(internal::Mutex());
  clip->handed_out.push_back(std::move(path));
  return po;
}

void EngDeletePath(PATHOBJ* ppo) {
  Path::Impl* path = Paths().Find(ppo);
  if (!path || !path->owner) return;  // only paths the engine handed out are its to delete
  std::vector<Path> dropped;          // destroyed outside the lock
  {
    std::lock_guard<std::mutex> lock(internal::Mutex());
    auto& list = path->owner->handed_out;
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->get() == ppo) {
        dropped.push_back(std::move(*it));
        list.erase(it);
        break;
      }
    // The path is still held by dropped at this point, so its Impl can be written to.
    path->owner = nullptr;
  }
}

void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  if (Path::Impl* path = Paths().Find(ppo)) {
    std::lock_guard<std::mutex> lock(internal::Mutex());
    path->Start();
  }
}

// Delivers one record per call and returns FALSE along with the last one. The points belong to the
// path and last until it is restarted or destroyed.
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  Path::Impl* path = Paths().Find(ppo);
  if (!path || !ppd) return FALSE;
  std::lock_guard<std::mutex> lock(internal::Mutex());
  if (path->next >= path->records.size()) {
    *ppd = PATHDATA{0, 0, nullptr};
    return FALSE;
  }
  *ppd = path->records[path->next++];
  return path->next < path->records.size() ? TRUE : FALSE;
}

// Covers every stored point, curve control points included, so the box can be larger than the
// drawn curve. An unknown or empty path gives zeros.
void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx) {
  if (!prectfx) return;
  *prectfx = RECTFX{0, 0, 0, 0};
  Path::Impl* path = Paths().Find(ppo);
  if (!path) return;
  std::lock_guard<std::mutex> lock(internal::Mutex());
  bool first = true;
  for (const auto& s : path->subpaths)
    for (const auto& seg : s.segments)
      for (const POINTFIX& p : seg.points) {
        if (first) {
          *prectfx = RECTFX{p.x, p.y, p.x, p.y};
          first = false;
        }
        prectfx->xLeft = std::min(prectfx->xLeft, p.x);
        prectfx->yTop = std::min(prectfx->yTop, p.y);
        prectfx->xRight = std::max(prectfx->xRight, p.x);
        prectfx->yBottom = std::max(prectfx->yBottom, p.y);
      }
}

// Tests from the most general class down, so a scale that also has an offset reports GX_SCALE, and
// a mirroring factor of -1 counts as a scale too.
ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  Xform::Impl* x = Xforms().Find(pxo);
  if (!x) return 0xFFFFFFFF;
  if (pxform) *pxform = x->m;
  const XFORML& m = x->m;
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  if (m.eDx != 0 || m.eDy != 0) return GX_OFFSET;
  return GX_IDENTITY;
}

BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  Xform::Impl* x = Xforms().Find(pxo);
  if (!x || !pvIn || !pvOut || iMode > XF_INV_FXTOL) return FALSE;
  const XFORML& m = x->m;
  // Computed in double, because float products could lose the small difference that separates a
  // singular matrix from an invertible one.
  const double det = static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21;
  const bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
  if (inverse && det == 0) return FALSE;
  const auto* in = static_cast<const POINTL*>(pvIn);
  auto* out = static_cast<POINTL*>(pvOut);
  for (ULONG i = 0; i < cPoints; ++i) {
    // Both coordinates are read before anything is written, so pvIn and pvOut may be the same
    // array.
    double px = in[i].x, py = in[i].y;
    if (iMode == XF_INV_FXTOL) {
      px /= 16.0;
      py /= 16.0;
    }
    double rx, ry;
    if (!inverse) {
      // Vectors: the 2 x 2 part (the driver transforms widths and advances).
      rx = px * m.eM11 + py * m.eM21;
      ry = px * m.eM12 + py * m.eM22;
    } else {
      // Inverse of the 2 x 2 part. With both scales 2, a fixed-point 96 becomes 6, then 6 * 2 / 4
      // = 3; XF_LTOFX takes 3 back to 96.
      rx = (px * m.eM22 - py * m.eM21) / det;
      ry = (py * m.eM11 - px * m.eM12) / det;
    }
    if (iMode == XF_LTOFX) {
      rx *= 16.0;
      ry *= 16.0;
    }
    out[i].x = static_cast<LONG>(std::lround(rx));
    out[i].y = static_cast<LONG>(std::lround(ry));
  }
  return TRUE;
}

// Only reserves a zero-filled block; BRUSHOBJ_pvGetRbrush attaches it to the brush once the
// realizer succeeds.
PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  Brush::Impl* brush = Brushes().Find(pbo);
  if (!brush || cj == 0) return nullptr;
  std::lock_guard<std::mutex> lock(internal::Mutex());
  brush->blocks.emplace_back(cj, 0);
  return brush->blocks.back().data();
}

// Realizes a pattern brush on first use and keeps the result in pvRbrush. The mutex is not held
// around the realizer, which may call BRUSHOBJ_pvAllocRbrush; that locks the same non-recursive
// mutex.
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  Brush::Impl* brush = Brushes().Find(pbo);
  if (!brush) return pbo ? pbo->pvRbrush : nullptr;
  if (pbo->pvRbrush || pbo->iSolidColor != 0xFFFFFFFF) return pbo->pvRbrush;
  if (!brush->realize) return nullptr;
  // Counts attempts, failed ones included; a brush with its result in place does not get here
  // again.
  ++brush->realize_calls;
  const std::size_t before = brush->blocks.size();
  if (!brush->realize(pbo, brush->target.get(), brush->pattern.get(), nullptr, brush->xlate.get(), brush->hatch))
    return nullptr;
  // Only a block added during this call counts as the result, and the newest wins if there were
  // several.
  if (brush->blocks.size() > before) pbo->pvRbrush = brush->blocks.back().data();
  return pbo->pvRbrush;
}

ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) { return pbo ? pbo->iSolidColor : 0xFFFFFFFF; }

// Table lookups read the public fields alone and give 0xFFFFFFFF for an index past the end. A null
// object, or one with neither table nor function, returns the colour unchanged.
ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  if (!pxlo) return iColor;
  Xlate::Impl* x = Xlates().Find(pxlo);
  if (pxlo->flXlate & XO_TABLE) {
    if (pxlo->pulXlate && iColor < pxlo->cEntries) return pxlo->pulXlate[iColor];
    return 0xFFFFFFFF;
  }
  if (x && x->translate) return x->translate(iColor);
  return iColor;
}

// With a null pPal it returns the entry count, so a caller can size its buffer and call again;
// otherwise it copies at most cPal entries.
ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  if (!pxlo || (iPal != XO_SRCPALETTE && iPal != XO_DESTPALETTE)) return 0;
  if (iPal == XO_DESTPALETTE) return 0;  // the device's palette is RGB
  if (!(pxlo->flXlate & XO_TABLE) || !pxlo->pulXlate) return 0;
  if (!pPal) return pxlo->cEntries;
  const ULONG n = std::min(cPal, pxlo->cEntries);
  for (ULONG i = 0; i < n; ++i) pPal[i] = pxlo->pulXlate[i];
  return n;
}

}  // extern "C"
