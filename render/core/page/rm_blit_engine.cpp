/*
 * Takes one blit from its caller's rectangles to a call of an image writer. RmBlitToStream narrows
 * origin, size and target to the bitmap, sets the ROP and the brush or transparency state, then
 * the clip, and may narrow the rectangles again to that clip. Only the final size goes to
 * RmImageScaleSetup, whose fitted size, if accepted by the scaler, replaces the source size in the
 * matrix. The mirroring of the destination is set aside while edges are compared and put back
 * before scaling and output.
 */
#include "render/core/page/rm_blit_engine.h"

#include <algorithm>
#include <cstdlib>

#include "render/core/colour/rm_colour_match.h"
#include "render/core/graphics/rm_brush.h"
#include "render/core/graphics/rm_clip.h"
#include "render/core/graphics/rm_gstate.h"
#include "render/core/rm_settings.h"

namespace {

constexpr WORD kIdResolutionX = 20;
constexpr WORD kIdResolutionY = 21;
constexpr WORD kIdSourceResolution = 350;
constexpr WORD kIdReduceImages = 1302;
constexpr BYTE kSrcCopy = 0xCC;

// Widened before subtracting, as the distance between two LONG values can exceed a LONG. Being
// absolute, it serves mirrored rectangles too.
long long Span(LONG a, LONG b) { return std::llabs(static_cast<long long>(b) - a); }

// Moves the edge `from` towards `to` by `part` of `whole`.
LONG MoveEdge(LONG from, LONG to, long long part, long long whole) {
  if (whole <= 0) return from;
  // Moving 100 towards 300 by 10 of 40 gives 100 + 200 × 10 / 40 = 150. With the edges swapped,
  // 300 moves down to 250, so mirrored destinations need no case of their own.
  return static_cast<LONG>(from + (static_cast<long long>(to) - from) * part / whole);
}

}  // namespace

bool RmRopIgnoresPattern(BYTE rop3) {
  // The pattern picks one of the two hex digits of a ROP3, so a code with equal digits gives the
  // same result for either pattern bit. The listed ones also depend on the source; 0x00, 0x55,
  // 0xAA and 0xFF do not and are absent here.
  static constexpr BYTE kNoPattern[] = {0x11, 0x22, 0x33, 0x44, 0x66, 0x77, 0x88, 0x99, 0xBB, 0xCC, 0xDD, 0xEE};
  return std::find(std::begin(kNoPattern), std::end(kNoPattern), rop3) != std::end(kNoPattern);
}

int RmImageScaleSetup(RmPDEV* pdev, RmBlitScaling* scaling, SURFOBJ* source, const RECTL* destination, BYTE rop3,
                      DWORD source_width, DWORD source_height) {
  if (!RmIsValidPdev(pdev) || !scaling || !source || !destination) return 0;
  if (rop3 != kSrcCopy || RmBitsPerPixel(source->iBitmapFormat) <= 8) return 0;
  if (RmGetSettingById(pdev, nullptr, kIdReduceImages, kRmTypeByte) == 0) return 0;
  const LONG target = RmGetSettingShort(pdev, kIdSourceResolution);
  const LONG x_resolution = RmGetSettingShort(pdev, kIdResolutionX);
  const LONG y_resolution = RmGetSettingShort(pdev, kIdResolutionY);
  // Checked while still signed, because the values are narrowed to WORD below.
  if (target <= 0 || x_resolution <= 0 || y_resolution <= 0) return 0;
  *scaling = RmBlitScaling{};
  RmImageScaler& s = scaling->scaler;
  s.mode = kRmScaleModeAverage;
  s.x_resolution = static_cast<WORD>(x_resolution);
  s.y_resolution = static_cast<WORD>(y_resolution);
  s.target_resolution = static_cast<WORD>(target);
  DWORD width = 0, height = 0;
  const auto wanted_width = static_cast<DWORD>(Span(destination->left, destination->right));
  const auto wanted_height = static_cast<DWORD>(Span(destination->top, destination->bottom));
  if (!RmFitImageSize(source_width, source_height, wanted_width, wanted_height, &width, &height, &s)) return 0;
  // Shrinking one side is enough: a 1000 × 800 source fitted to 500 × 800 is reduced, while one
  // fitted to its own size is not. The scaler may already be partly filled on a 0 here, so callers
  // must go by the result.
  if (width >= source_width && height >= source_height) return 0;
  scaling->fitted_width = width;
  scaling->fitted_height = height;
  return 1;
}

int RmBlitToStream(RmPDEV* pdev, CLIPOBJ* clip, SURFOBJ* source, const SIZEL* source_size, const POINTL* source_origin,
                   const RECTL* destination, XLATEOBJ* xlate, BRUSHOBJ* brush, const POINTL* brush_origin, int kind,
                   BYTE rop3) {
  if (!RmIsValidPdev(pdev) || !destination || !source_size) return 0;
  RECTL target = *destination;
  POINTL origin = source_origin ? *source_origin : POINTL{0, 0};
  long long width = source_size->cx, height = source_size->cy;
  if (source) {
    if (!xlate && source->iBitmapFormat != BMF_24BPP) return 0;
    if (!source->pvScan0) return 0;  // a surface without bits (the device itself)
    // Columns left of or rows above the bitmap are left out; the
    // destination loses the same share, so the rest keeps its scale.
    if (origin.x < 0) {
      const long long cut = -static_cast<long long>(origin.x);
      // With a width of 50, an origin of -10 and a destination from 0 to 100, the left edge moves
      // to 20 and 40 columns remain. The minimum stops the edge at the opposite one when the whole
      // width is cut.
      target.left = MoveEdge(target.left, target.right, std::min(cut, width), width);
      width -= cut;
      origin.x = 0;
    }
    if (origin.y < 0) {
      const long long cut = -static_cast<long long>(origin.y);
      target.top = MoveEdge(target.top, target.bottom, std::min(cut, height), height);
      height -= cut;
      origin.y = 0;
    }
    width = std::min<long long>(width, static_cast<long long>(source->sizlBitmap.cx) - origin.x);
    height = std::min<long long>(height, static_cast<long long>(source->sizlBitmap.cy) - origin.y);
    if (width <= 0 || height <= 0) return 1;  // nothing of the source lies in the bitmap
  }
  // Decided on the part inside the bitmap, before the clip can narrow origin and size further.
  const bool mono = kind == kRmBlitSource && source &&
                    RmIsBlackWhiteSource(source, &origin, xlate, brush, rop3, static_cast<DWORD>(width),
                                         static_cast<DWORD>(height)) == 1;
  // The RmXl calls report success as 0, whereas RmSetBrush and RmSetClip report it as non-zero,
  // hence the opposite tests.
  if (RmXlSetROP(pdev, rop3) != 0) return 0;
  if (!brush || RmRopIgnoresPattern(rop3)) {
    if (RmXlSetPatternTxMode(pdev, 0) != 0 || RmXlSetSourceTxMode(pdev, 0) != 0) return 0;
  } else {
    const POINTL at = brush_origin ? *brush_origin : POINTL{0, 0};
    // A ROP4 holds one ROP3 for each state of a mask; there is no mask here, so both bytes get the
    // same code, 0xC0 becoming 0xC0C0.
    const ROP4 rop4 = static_cast<ROP4>(rop3) | static_cast<ROP4>(rop3) << 8;
    if (!RmSetBrush(pdev, kRmSelectBrush, &at, brush, &rop4)) return 0;
  }
  // The destination in order; a mirrored one keeps its mirroring for the
  // image writer.
  const bool mirror_x = target.right < target.left, mirror_y = target.bottom < target.top;
  RECTL ordered{std::min(target.left, target.right), std::min(target.top, target.bottom),
                std::max(target.left, target.right), std::max(target.top, target.bottom)};
  // While the image group flag is set, no clip is set here; RmOutputImage still receives the clip
  // object.
  const bool deferred = pdev->color_match && (pdev->color_match->image_flags & kRmImgGroup);
  if (!deferred && !RmSetClip(pdev, clip, &ordered, nullptr)) return 0;
  // An unstretched blit under a rectangular clip sends only the rows and
  // columns inside the clip.
  const bool stretched = width != ordered.right - ordered.left || height != ordered.bottom - ordered.top;
  if (pdev->job_attributes.setting_29253 && clip && clip->iDComplexity == DC_RECT && !stretched && source) {
    const RECTL& c = clip->rclBounds;
    const LONG left = std::max(ordered.left, c.left), top = std::max(ordered.top, c.top);
    const LONG right = std::min(ordered.right, c.right), bottom = std::min(ordered.bottom, c.bottom);
    if (right <= left || bottom <= top) return 1;  // all of it is clipped away
    // In source terms: a mirrored axis cuts from the other end.
    const LONG skip_x = mirror_x ? ordered.right - right : left - ordered.left;
    const LONG skip_y = mirror_y ? ordered.bottom - bottom : top - ordered.top;
    origin.x += skip_x;
    origin.y += skip_y;
    width = right - left;
    height = bottom - top;
    ordered = RECTL{left, top, right, bottom};
  }
  RECTL placed = ordered;
  if (mirror_x) std::swap(placed.left, placed.right);
  if (mirror_y) std::swap(placed.top, placed.bottom);

  const SIZEL size{static_cast<LONG>(width), static_cast<LONG>(height)};
  RmBlitScaling* scaling = nullptr;
  RmScalerState state{};
  if (kind == kRmBlitSource && source) {
    // If this allocation fails the blit goes on, with the image unreduced.
    scaling = static_cast<RmBlitScaling*>(std::calloc(1, sizeof(RmBlitScaling)));
    if (scaling && RmImageScaleSetup(pdev, scaling, source, &placed, rop3, static_cast<DWORD>(width),
                                     static_cast<DWORD>(height)) == 1) {
      // A ratio the scaler refuses leaves the image unreduced.
      if (RmImageScalerInit(&scaling->scaler, static_cast<DWORD>(width), static_cast<DWORD>(height),
                            scaling->fitted_width, scaling->fitted_height) == 1)
        state = RmScalerState{1, &scaling->scaler, scaling->fitted_width, scaling->fitted_height};
    }
  }
  const DWORD out_width = state.active ? state.width : static_cast<DWORD>(width);
  const DWORD out_height = state.active ? state.height : static_cast<DWORD>(height);
  // At least 1, so that an empty destination does not divide by zero in the matrix.
  const long long span_x = std::max<long long>(1, ordered.right - ordered.left);
  const long long span_y = std::max<long long>(1, ordered.bottom - ordered.top);
  // Image pixels per device pixel: 600 columns over a span of 300 give 2.0. The spans come from
  // the ordered rectangle, so the factors carry no mirroring.
  const float matrix[6] = {static_cast<float>(out_width) / static_cast<float>(span_x), 0, 0,
                           static_cast<float>(out_height) / static_cast<float>(span_y), 0, 0};
  int written = 0;
  if (mono)
    written = RmOutputMonoImage(pdev, source, &size, &origin, &placed, xlate, &state);
  else
    written = RmOutputImage(pdev, source, &size, &origin, &placed, xlate, matrix, clip, &state, rop3 == kSrcCopy);
  // `state` points into this record, so it can be freed only after the writer has returned.
  if (scaling) {
    RmFreeScaleBuffers(&scaling->scaler);
    std::free(scaling);
  }
  return written ? 1 : 0;
}
