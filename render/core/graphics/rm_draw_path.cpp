/*
 * Draws a path into the PCL XL stream as an ellipse, a rectangle or a general path, stroked,
 * filled or both. RmDrawPath runs the sequence: page opened and pending images flushed, clip set,
 * path classified, then line attributes, pen and brush, and last the painting operator.
 * RmPreparePath and RmEmitRectangle work as a pair: the first opens the clip for a filled
 * rectangle and the second cuts the rectangle instead. The drawing functions answer 1 for success
 * while the RmXl writers answer 0, hence the comparisons in their returns.
 */
#include "render/core/graphics/rm_draw_path.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/core/graphics/rm_brush.h"
#include "render/core/graphics/rm_clip.h"
#include "render/core/graphics/rm_draw_state.h"
#include "render/core/graphics/rm_gstate.h"
#include "render/core/graphics/rm_path_writers.h"
#include "render/core/pclxl_codes.h"
#include "render/core/rm_settings.h"
#include "render/core/stream/rm_stream.h"

namespace {

constexpr WORD kIdResolution = 20;
constexpr WORD kIdCosmeticStyleUnit = 467;

bool Strokes(WORD op) { return op == kRmPathStroke || op == kRmPathStrokeAndFill; }
bool Fills(WORD op) { return op == kRmPathFill || op == kRmPathStrokeAndFill; }

// The first enumerated subpath record, and whether more follow.
bool FirstSubpath(PATHOBJ* path, PATHDATA* out, bool* more) {
  *out = PATHDATA{0, 0, nullptr};
  *more = false;
  if (!path) return false;
  // Restarting the enumeration lets the clip test, the classification and the rectangle writer
  // each read the same path in turn.
  PATHOBJ_vEnumStart(path);
  *more = PATHOBJ_bEnum(path, out) != FALSE;
  return out->count > 0 && out->pptfx;
}

// The path is one subpath of four points making an axis rectangle.
bool SingleRectangle(PATHOBJ* path, PATHDATA* first) {
  bool more = false;
  return FirstSubpath(path, first, &more) && !more && first->count == 4 && RmIsAxisRectangle(*first);
}

bool SolidLine(const LINEATTRS* line) { return !line || line->cstyle == 0 || !line->pstyle; }
bool Geometric(const LINEATTRS* line) { return line && (line->fl & LA_GEOMETRIC); }

ULONG Complexity(XFORMOBJ* xform, XFORML* matrix) {
  XFORML m{1, 0, 0, 1, 0, 0};
  const ULONG c = xform ? XFORMOBJ_iGetXform(xform, &m) : GX_IDENTITY;
  if (matrix) *matrix = m;
  return c == 0xFFFFFFFF ? GX_IDENTITY : c;
}

// The painting operators use both the current pen and the current brush, so a plain stroke needs a
// null brush and a plain fill a null pen; otherwise a source left from an earlier drawing would
// paint too. Stroke-and-fill leaves both in place.
int NullOther(RmPDEV* pdev, WORD op) {
  if (op == kRmPathStroke) return RmXlSetNullBrush(pdev);
  if (op == kRmPathFill) return RmXlSetNullPen(pdev);
  return 0;
}

WORD ToWord(long long v) { return static_cast<WORD>(std::clamp<long long>(v, 0, 0xFFFF)); }

}  // namespace

RECTL RmPathBounds(PATHOBJ* path) {
  RECTFX b{};
  PATHOBJ_vGetBounds(path, &b);
  // Coordinates are 28.4 fixed point, so the shift by 4 rounds left and top down to whole pixels.
  // Adding 16 first makes right and bottom exclusive: 160 (pixel 10.0) and 167 both give 11. The
  // sum is taken in 64 bits so that a coordinate near the LONG limit cannot overflow.
  return RECTL{b.xLeft >> 4, b.yTop >> 4, static_cast<LONG>((static_cast<long long>(b.xRight) + 16) >> 4),
               static_cast<LONG>((static_cast<long long>(b.yBottom) + 16) >> 4)};
}

bool RmIsAxisRectangle(const PATHDATA& s) {
  if (!(s.flags & PD_CLOSEFIGURE) || (s.flags & PD_BEZIERS) || s.count < 4 || !s.pptfx) return false;
  const POINTFIX* p = s.pptfx;
  // The edges must run horizontal, vertical, horizontal, vertical, which puts points 1 and 3 at
  // opposite corners; RmEmitRectangle and RmDrawPath rely on that.
  return p[1].y == p[0].y && p[2].x == p[1].x && p[3].y == p[2].y && p[0].x == p[3].x;
}

bool RmClipNeedsRect(PATHOBJ* path, CLIPOBJ* clip, const RECTL* bounds) {
  if (!clip || clip->iDComplexity != DC_RECT || !bounds) return false;
  const RECTL& c = clip->rclBounds;
  if (bounds->left >= c.left && bounds->top >= c.top && bounds->right <= c.right && bounds->bottom <= c.bottom)
    return false;
  if (!path) return true;
  PATHDATA first{};
  return SingleRectangle(path, &first);
}

bool RmIsUniformScale(XFORMOBJ* xform, const LINEATTRS* line, WORD operation) {
  if (!Strokes(operation) || !Geometric(line)) return false;
  XFORML m{};
  if (Complexity(xform, &m) != GX_SCALE) return false;
  return std::abs(static_cast<long long>(m.eM11)) == std::abs(static_cast<long long>(m.eM22));
}

// A stroked ellipse qualifies only with a solid cosmetic line, while a stroked rectangle may also
// have a solid geometric line if its transform is the identity. Other transforms need the general
// path, where the pen's matrix can be applied.
int RmClassifyPath(PATHOBJ* path, const LINEATTRS* line, XFORMOBJ* xform, WORD operation) {
  if (!path) return kRmPathGeneral;
  const bool ellipse = (path->fl & PO_ELLIPSE) != 0;
  if (operation == kRmPathFill && ellipse) return kRmPathEllipse;
  if (Strokes(operation) && ellipse && SolidLine(line) && !Geometric(line)) return kRmPathEllipse;
  PATHDATA first{};
  if (!SingleRectangle(path, &first)) return kRmPathGeneral;
  if (operation == kRmPathFill) return kRmPathRectangle;
  if (SolidLine(line) && (!Geometric(line) || Complexity(xform, nullptr) == GX_IDENTITY)) return kRmPathRectangle;
  return kRmPathGeneral;
}

int RmPreparePath(RmPDEV* pdev, PATHOBJ* path, CLIPOBJ* clip, WORD operation) {
  if (!RmIsValidPdev(pdev)) return 0;
  if (RmIsStampActive(pdev)) {
    const RmStampState& s = pdev->draw.stamp;
    // The clip is left as it stands for a stamp page without its own clip, and for a header or
    // footer outside a stamp page. Other stamps get the ordinary clip, without bounds.
    if ((s.stamp_page && !s.stamp_clip) || (!s.stamp_page && s.header_footer)) return 1;
    return RmSetClip(pdev, clip, nullptr, nullptr);
  }
  const RECTL bounds = RmPathBounds(path);
  // RmEmitRectangle repeats this test and does the cutting, so the stream's clip must be open
  // here. The two tests have to stay the same, or the rectangle could go out unclipped.
  if (operation == kRmPathFill && RmClipNeedsRect(path, clip, &bounds)) {
    // The rectangle is cut to the clip instead: no clip at all.
    if (pdev->draw.clip.kind != kRmRenderClipNone) {
      if (RmXlSetClipToPage(pdev) != 0) return 0;
      pdev->draw.clip.kind = kRmRenderClipNone;
    }
    return 1;
  }
  return RmSetClip(pdev, clip, &bounds, nullptr);
}

// Geometric entries are floats cut to whole numbers, cosmetic ones the low 16 bits of the long.
// Each is multiplied by the scale and saturated to a WORD.
int RmSetDashFromStyle(RmPDEV* pdev, ULONG count, const FLOAT_LONG* style, FLOAT_LONG state, FLONG flags, LONG scale) {
  if (count == 0 || !style) return RmXlSetSolidLine(pdev) == 0;
  const bool geometric = (flags & LA_GEOMETRIC) != 0;
  count = std::min<ULONG>(count, 0xFFFF);
  auto raw = [&](ULONG i) -> long long {
    return geometric ? static_cast<long long>(style[i].e) : static_cast<long long>(style[i].l & 0xFFFF);
  };
  std::vector<WORD> entries(count);
  for (ULONG i = 0; i < count; ++i) entries[i] = ToWord(scale * raw(i));
  long long offset = geometric ? static_cast<long long>(state.e) : state.l;
  // A LineDashStyle begins with a dash, so a style that begins with a gap has its last entry moved
  // to the front and the offset moved past it. The style {3, 5} becomes {5, 3} with 5 added to the
  // offset, which starts the line in the gap of 3.
  if (flags & LA_STARTGAP) {
    std::rotate(entries.begin(), entries.end() - 1, entries.end());
    offset += raw(count - 1);
  }
  return RmXlSetLineDash(pdev, static_cast<WORD>(count), entries.data(), ToWord(scale * offset)) == 0;
}

int RmSetLineAttributes(RmPDEV* pdev, LINEATTRS* line) {
  if (!RmIsValidPdev(pdev) || !line) return 0;
  if (Geometric(line)) {
    const BYTE join = line->iJoin == JOIN_ROUND ? 1 : line->iJoin == JOIN_BEVEL ? 2 : line->iJoin == JOIN_MITER ? 0 : 1;
    const BYTE cap = line->iEndCap == ENDCAP_ROUND ? 1 : line->iEndCap == ENDCAP_SQUARE ? 2 : 0;
    if (RmXlSetLineJoin(pdev, join) != 0 || RmXlSetLineCap(pdev, cap) != 0) return 0;
    // The negated test also catches a NaN, so the finite check below is left with infinity, which
    // becomes 65535. The correction changes the structure passed in; RmDrawPath hands over a copy.
    if (!(line->eMiterLimit >= 1.0f)) line->eMiterLimit = 1.0f;
    // MiterLength is a whole number in the protocol: a limit between two
    // goes out as the nearer one.
    const float limit = std::isfinite(line->eMiterLimit) ? std::min(line->eMiterLimit, 65535.0f) : 65535.0f;
    if (RmXlSetMiterLimit(pdev, static_cast<WORD>(std::lround(limit))) != 0) return 0;
    // PenWidth is a whole number too: the nearer one.
    const float width = line->elWidth.e;
    const long width_pixels = std::isfinite(width) ? std::lround(std::clamp(width, 0.0f, 65535.0f)) : 0;
    if (RmXlSetPenWidth(pdev, static_cast<WORD>(width_pixels)) != 0) return 0;
    return RmSetDashFromStyle(pdev, line->cstyle, line->pstyle, line->elStyleState, line->fl, 1);
  }
  if (RmXlSetPenWidth(pdev, ToWord(line->elWidth.l)) != 0) return 0;
  if (line->fl & LA_ALTERNATE) {
    FLOAT_LONG alternate[2];
    alternate[0].l = 1;
    alternate[1].l = 1;
    return RmSetDashFromStyle(pdev, 2, alternate, line->elStyleState, line->fl, 1);
  }
  const std::uintptr_t unit = RmQuerySetting(pdev, kIdCosmeticStyleUnit, kRmTypeByte, 1);
  LONG c = unit == kRmNoSetting ? 24 : static_cast<LONG>(unit & 0xFF);
  if (c < 1 || c > 24) c = 24;
  WORD dpi = RmGetSettingWord(pdev, kIdResolution);
  // The unit is counted at 600 dpi: 24 gives a scale of 24 at 600 dpi, 12 at 300 and 48 at 1200. A
  // style entry of 3 then becomes 72, 36 or 144.
  const LONG scale = c * static_cast<LONG>(dpi) / 600;
  return RmSetDashFromStyle(pdev, line->cstyle, line->pstyle, line->elStyleState, line->fl, scale);
}

int RmSetPathPenBrush(RmPDEV* pdev, BRUSHOBJ* pen, LINEATTRS* line, BRUSHOBJ* fill, POINTL* brush_origin, MIX mix,
                      FLONG fill_options, WORD operation, bool stamp_pass) {
  if (!RmIsValidPdev(pdev)) return 0;
  if (Strokes(operation) && !RmSetLineAttributes(pdev, line)) return 0;
  const ROP4 rop4 = static_cast<ROP4>(RmMixToRop3(mix & 0xF)) | static_cast<ROP4>(RmMixToRop3((mix >> 8) & 0xF)) << 8;
  if (Strokes(operation) && !RmSetBrush(pdev, stamp_pass ? kRmSelectStampPen : kRmSelectPen, brush_origin, pen, &rop4))
    return 0;
  if (Fills(operation)) {
    if (!RmSetBrush(pdev, stamp_pass ? kRmSelectStampBrush : kRmSelectBrush, brush_origin, fill, &rop4)) return 0;
    if (fill_options != FP_ALTERNATEMODE && fill_options != FP_WINDINGMODE) return 0;
    if (RmXlSetFillMode(pdev, fill_options == FP_ALTERNATEMODE ? 1 : 0) != 0) return 0;
  }
  return 1;
}

int RmPaintPath(RmPDEV* pdev, WORD operation) {
  if (NullOther(pdev, operation) != 0) return 0;
  return RmXlPaintPath(pdev) == 0 ? 1 : 0;
}

int RmEmitEllipse(RmPDEV* pdev, PATHOBJ* path, WORD operation) {
  RECTFX b{};
  PATHOBJ_vGetBounds(path, &b);
  if (NullOther(pdev, operation) != 0) return 0;
  return RmXlEllipse(pdev, RmFixToPixel(b.xLeft), RmFixToPixel(b.yTop), RmFixToPixel(b.xRight),
                     RmFixToPixel(b.yBottom)) == 0
             ? 1
             : 0;
}

int RmEmitRectangle(RmPDEV* pdev, PATHOBJ* path, CLIPOBJ* clip, WORD operation) {
  PATHDATA first{};
  if (!SingleRectangle(path, &first)) return 0;
  const POINTFIX a = first.pptfx[1], c = first.pptfx[3];
  long long left = std::min(a.x, c.x), right = std::max(a.x, c.x);
  long long top = std::min(a.y, c.y), bottom = std::max(a.y, c.y);
  if (left == right && top == bottom) {
    ++right;
    ++bottom;
  }
  if (operation == kRmPathFill) {
    const RECTL bounds = RmPathBounds(path);
    // Clip bounds are whole pixels, so they are multiplied by 16 to meet the path's fixed-point
    // values: a rectangle from 0 to 320 under a clip ending at pixel 10 is cut to 160.
    if (RmClipNeedsRect(path, clip, &bounds)) {
      const RECTL& r = clip->rclBounds;
      left = std::max<long long>(left, static_cast<long long>(r.left) * 16);
      top = std::max<long long>(top, static_cast<long long>(r.top) * 16);
      right = std::min<long long>(right, static_cast<long long>(r.right) * 16);
      bottom = std::min<long long>(bottom, static_cast<long long>(r.bottom) * 16);
      if (left >= right || top >= bottom) return 1;  // nothing of it is inside
    }
  }
  if (NullOther(pdev, operation) != 0) return 0;
  auto pixel = [](long long v) { return RmFixToPixel(static_cast<FIX>(v)); };
  return RmXlRectangle(pdev, pixel(left), pixel(top), pixel(right), pixel(bottom)) == 0 ? 1 : 0;
}

void RmMultiplyXform(const float a[6], const float b[6], float out[6]) {
  const float r[6] = {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3],        a[2] * b[0] + a[3] * b[2],
                      a[2] * b[1] + a[3] * b[3], a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
  // The product is built in a local array first, so the output may be the same array as either
  // input.
  std::copy(r, r + 6, out);
}

int RmEmitGeneralPath(RmPDEV* pdev, PATHOBJ* path, const LINEATTRS* line, XFORMOBJ* xform, WORD operation) {
  // The points are written before the page transform changes, so the pen's matrix affects the
  // stroke and not the position of the path.
  if (RmWritePathObject(pdev, path, nullptr, 0) != 1) return 0;
  // A fill uses no pen and a cosmetic line takes no pen transform; for a uniform scale RmDrawPath
  // has sent an adjusted pen width. These are painted under the page transform as it stands.
  if (operation == kRmPathFill || !Geometric(line) || RmIsUniformScale(xform, line, operation))
    return RmPaintPath(pdev, operation);
  XFORML m{};
  const ULONG complexity = Complexity(xform, &m);
  const RmPageServices& services = pdev->draw.services;
  if (complexity == GX_IDENTITY || !services.get_page_transform || !services.set_page_transform)
    return RmPaintPath(pdev, operation);
  // The pen's transform applies to the stroke: paint under it, then put the
  // page transform back.
  float page[6];
  if (services.get_page_transform(pdev, page) != 0) return 0;
  const float pen[6] = {m.eM11, complexity == GX_SCALE ? 0.0f : m.eM12, complexity == GX_SCALE ? 0.0f : m.eM21,
                        m.eM22, complexity == GX_SCALE ? 0.0f : m.eDx,  complexity == GX_SCALE ? 0.0f : m.eDy};
  float product[6];
  RmMultiplyXform(pen, page, product);
  services.set_page_transform(pdev, product);
  const int painted = RmPaintPath(pdev, operation);
  // The page transform is put back even when painting failed, and a failure to do so fails the
  // call, since later drawing depends on it.
  if (services.set_page_transform(pdev, page) != 0) return 0;
  return painted;
}

BOOL RmDrawPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* pen, LINEATTRS* line,
                BRUSHOBJ* fill, POINTL* brush_origin, MIX mix, FLONG fill_options, WORD operation) {
  RmPDEV* pdev = RmPdevFromSurface(surface);
  if (!pdev || !path || operation < kRmPathStroke || operation > kRmPathStrokeAndFill) return FALSE;
  if (pdev->draw.page_flags & kRmPageDrawingSuppressed) return FALSE;
  if (pdev->draw.page_flags & kRmPageDrawingSkipped) return TRUE;
  if (Strokes(operation) && !line) return FALSE;
  const RmPageServices& services = pdev->draw.services;
  // The page is opened before the pending images are flushed, and both come before this path's
  // clip and operators so that earlier images stay underneath.
  if (services.begin_page_output && services.begin_page_output(pdev) != 0) return FALSE;
  if (services.flush_pending_images && services.flush_pending_images(pdev, 1) != 0) return FALSE;
  if (!RmPreparePath(pdev, path, clip, operation)) return FALSE;

  const int kind = RmClassifyPath(path, line, xform, operation);
  LINEATTRS used{};
  if (line) used = *line;
  if (kind == kRmPathRectangle && operation != kRmPathFill) {
    PATHDATA first{};
    if (SingleRectangle(path, &first) && first.pptfx[1].x == first.pptfx[3].x && first.pptfx[1].y == first.pptfx[3].y)
      used.iJoin = JOIN_ROUND;  // a rectangle of no area
  }
  if (RmIsUniformScale(xform, line, operation)) {
    XFORML m{};
    Complexity(xform, &m);
    used.elWidth.e = static_cast<FLOATL>(std::floor((m.eM11 + m.eM22) * 0.5 * used.elWidth.e + 0.5));
  }
  LINEATTRS* attributes = line ? &used : nullptr;
  const bool stamp_layer = RmIsStampActive(pdev) && RmGetStampLayer(pdev) != 0;
  // With a stamp layer the path is painted twice: the first pass uses the ordinary pen and brush,
  // the second the stamp ones.
  for (int pass = 0; pass < (stamp_layer ? 2 : 1); ++pass) {
    if (!RmSetPathPenBrush(pdev, pen, attributes, fill, brush_origin, mix, fill_options, operation, pass == 1))
      return FALSE;
    int drawn = 0;
    switch (kind) {
      case kRmPathEllipse:
        drawn = RmEmitEllipse(pdev, path, operation);
        break;
      case kRmPathRectangle:
        drawn = RmEmitRectangle(pdev, path, clip, operation);
        break;
      default:
        drawn = RmEmitGeneralPath(pdev, path, line, xform, operation);
        break;
    }
    if (!drawn) return FALSE;
  }
  // The raised limit was set in the copy; it is carried back to the caller's line once everything
  // has been drawn.
  if (line && line->eMiterLimit < 1.0f) line->eMiterLimit = 1.0f;
  return TRUE;
}
