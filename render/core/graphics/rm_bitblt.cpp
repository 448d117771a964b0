/*
 * Turns blits into page stream commands, with the ROP4 deciding the route. RmBitBlt checks the
 * PDEV and the page flags, starts the page output and lets Decide pick a black or white fill, a
 * brush fill, a bitmap for the stream, no drawing, or a graphics engine call. Both fills keep one
 * order: pending images go out, the clip is settled, then the brush and the rectangle follow.
 * RmMaskBlt builds a masked image from two or three RmBitBlt calls. Success is 0 for the RmXl
 * calls and FlushPending, but nonzero for FillClip, RmSetBrush and the BOOL functions.
 */
#include "render/core/graphics/rm_bitblt.h"

#include <algorithm>
#include <cstdlib>

#include "platform/kernel.h"
#include "render/core/colour/rm_colour_match.h"
#include "render/core/colour/rm_image_output.h"
#include "render/core/graphics/rm_brush.h"
#include "render/core/graphics/rm_clip.h"
#include "render/core/graphics/rm_draw_path.h"
#include "render/core/graphics/rm_draw_state.h"
#include "render/core/graphics/rm_gstate.h"
#include "render/core/graphics/rm_path_writers.h"
#include "render/core/page/rm_blit_engine.h"
#include "render/core/page/rm_image_context.h"
#include "render/core/rm_pdev.h"

namespace {

constexpr BYTE kColourSpaceGrey = 1;
constexpr BYTE kColourSpaceRgb = 2;

enum class Action { kBlackWhite, kBrush, kNothing, kDone, kSource, kEngine };

// The low byte of a ROP4 is the foreground ROP3, the high byte the background one; equal bytes
// mean that a mask makes no difference. The special cases must come before the final comparison,
// which would send 0x0000 or 0xF0F0 to the source path.
Action Decide(ROP4 rop4, bool mask, bool brush) {
  const WORD rop = static_cast<WORD>(rop4 & 0xFFFF);
  // Equal pairs of ROP3s that ignore the source: both hex digits are 0, 5, A or F. Of the sixteen
  // such codes, 00 and FF are caught before the table and AA after it.
  static constexpr WORD kBrushRops[] = {0x0505, 0x0A0A, 0x0F0F, 0x5050, 0x5555, 0x5A5A, 0x5F5F,
                                        0xA0A0, 0xA5A5, 0xAFAF, 0xF0F0, 0xF5F5, 0xFAFA};
  if (rop == 0x0000 || rop == 0xFFFF) return Action::kBlackWhite;
  if (std::find(std::begin(kBrushRops), std::end(kBrushRops), rop) != std::end(kBrushRops)) return Action::kBrush;
  // Background AA keeps the destination, and the foreground needs just brush and destination, so
  // without a mask a brush fill will do. RmSetBrush looks at the AA byte again to make a pattern's
  // background transparent.
  if (rop == 0xAAA0 || rop == 0xAAF0) return mask ? Action::kEngine : Action::kBrush;
  if (rop == 0xAAAA) return Action::kNothing;
  // Foreground AA keeps the destination, so without a mask nothing is drawn. Unlike kNothing, this
  // case leaves the pending images unflushed.
  if (rop == 0xCCAA && !mask && brush) return Action::kDone;
  // For example, 0xCCCC goes to the source path and 0xCCAA with a mask to the engine.
  return (rop & 0xFF) == (rop >> 8) ? Action::kSource : Action::kEngine;
}

int FlushPending(RmPDEV* pdev) {
  const RmPageServices& services = pdev->draw.services;
  return services.flush_pending_images ? services.flush_pending_images(pdev, 1) : 0;
}

// A mirrored blit has its right edge left of its left edge, or its bottom above its top;
// FillRect's cut would take such a rectangle for an empty one.
RECTL Ordered(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

// The clip of a fill.  1 with *cut set when the fill is to be cut to the
// clip rectangle by hand (no clip written), 1 when the clip was set, 0 on
// failure.
int FillClip(RmPDEV* pdev, CLIPOBJ* clip, const RECTL& target, bool same_size, bool* cut) {
  *cut = false;
  if (same_size && RmClipNeedsRect(nullptr, clip, &target)) {
    // A clip still set in the stream would cut the new rectangle too, so it is reset to the page,
    // and the recorded kind is changed to match.
    if (pdev->draw.clip.kind != kRmRenderClipNone) {
      if (RmXlSetClipToPage(pdev) != 0) return 0;
      pdev->draw.clip.kind = kRmRenderClipNone;
    }
    *cut = true;
    return 1;
  }
  return RmSetClip(pdev, clip, &target, nullptr);
}

// The rectangle of a fill, cut to the clip rectangle when asked; false when
// nothing of it is left.
bool FillRect(const RECTL& target, CLIPOBJ* clip, bool cut, RECTL* out) {
  RECTL r = target;
  if (cut) {
    const RECTL& c = clip->rclBounds;
    // Right and bottom are exclusive: 0..100 cut to a clip of 20..60 leaves 20..60, while 0..10
    // gives left 20 and right 10, which is empty.
    r = RECTL{std::max(r.left, c.left), std::max(r.top, c.top), std::min(r.right, c.right),
              std::min(r.bottom, c.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return false;
  }
  *out = r;
  return true;
}

// Black and white are brush levels 0x00 and 0xFF, copied with ROP 0xF0. Both transparency modes
// are turned off, since a white fill would not show with them on.
BOOL BlackOrWhite(RmPDEV* pdev, CLIPOBJ* clip, const RECTL& target, bool same_size, bool white) {
  if (FlushPending(pdev) != 0) return FALSE;
  const RECTL ordered = Ordered(target);
  bool cut = false;
  if (!FillClip(pdev, clip, ordered, same_size, &cut)) return FALSE;
  const BYTE value = white ? 0xFF : 0x00;
  const BYTE pixel[3] = {value, value, value};
  BYTE converted[3] = {};
  const int kind = RmConvertBrushColors(pdev, pixel, 1, 1, converted);
  if (kind == 0) return FALSE;
  // The colour space first: a change of it makes the brush unknown.
  if (RmXlSetColorSpace(pdev, kind == 2 ? kColourSpaceGrey : kColourSpaceRgb) != 0 ||
      RmXlSetBrushGray(pdev, value) != 0 || RmXlSetNullPen(pdev) != 0 || RmXlSetFillMode(pdev, 1) != 0 ||
      RmXlSetROP(pdev, 0xF0) != 0 || RmXlSetPatternTxMode(pdev, 0) != 0 || RmXlSetSourceTxMode(pdev, 0) != 0)
    return FALSE;
  // A rectangle the stream refused is reported like any other write failure.
  RECTL r{};
  // A fill cut away entirely is a success, not an error.
  if (FillRect(ordered, clip, cut, &r) && RmXlRectangle(pdev, r.left, r.top, r.right, r.bottom) != 0) return FALSE;
  return TRUE;
}

BOOL BrushFill(RmPDEV* pdev, CLIPOBJ* clip, const RECTL& target, bool same_size, BRUSHOBJ* brush,
               const POINTL* brush_origin, ROP4 rop4) {
  if (FlushPending(pdev) != 0) return FALSE;
  const RECTL ordered = Ordered(target);
  bool cut = false;
  if (!FillClip(pdev, clip, ordered, same_size, &cut)) return FALSE;
  const POINTL origin = brush_origin ? *brush_origin : POINTL{0, 0};
  RECTL r{};
  const bool visible = FillRect(ordered, clip, cut, &r);
  // With a stamp layer the rectangle is drawn twice, since the overlay hatch needs two ROPs: the
  // first pass clears the hatch's ink pixels, the second puts the colour into them.
  const bool stamp_layer = RmIsStampActive(pdev) && RmGetStampLayer(pdev) != 0;
  for (int pass = 0; pass < (stamp_layer ? 2 : 1); ++pass) {
    if (!RmSetBrush(pdev, pass == 0 ? kRmSelectBrush : kRmSelectStampBrush, &origin, brush, &rop4) ||
        RmXlSetNullPen(pdev) != 0 || RmXlSetFillMode(pdev, 1) != 0)
      return FALSE;
    if (visible && RmXlRectangle(pdev, r.left, r.top, r.right, r.bottom) != 0) return FALSE;
  }
  return TRUE;
}

BOOL SourceBitmap(RmPDEV* pdev, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destination_rect,
                  const SIZEL& size, POINTL* source_point, BRUSHOBJ* brush, POINTL* brush_origin, ROP4 rop4) {
  const BYTE rop3 = static_cast<BYTE>(rop4 & 0xFF);
  // There is no FlushPending on this path; the pending image group itself is handed to
  // RmSelectBltColorMode, which settles the colour mode before the bitmap is sent.
  if (pdev->color_match && pdev->image) {
    const DWORD bits = source ? RmBitsPerPixel(source->iBitmapFormat) : 0;
    if (RmSelectBltColorMode(pdev->color_match, &pdev->image->pending.group, pdev, static_cast<DWORD>(size.cx),
                             static_cast<DWORD>(size.cy), bits, source ? kRmImageFromSurface : kRmImageNoSurface,
                             rop3) != 0)
      return FALSE;
  }
  return RmBlitToStream(pdev, clip, source, &size, source_point, destination_rect, xlate, brush, brush_origin,
                        kRmBlitSource, rop3) == 1
             ? TRUE
             : FALSE;
}

}  // namespace

BOOL RmBitBlt(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
              RECTL* destination_rect, RECTL* source_rect, POINTL* source_point, POINTL* mask_point, BRUSHOBJ* brush,
              POINTL* brush_origin, ROP4 rop4, int kind, COLORADJUSTMENT* adjustment, ULONG stretch_mode) {
  RmPDEV* pdev = RmPdevFromSurface(destination);
  if (!pdev) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A suppressed page reports failure, a skipped one success without drawing. Both tests stand
  // before begin_page_output, so neither starts any page output.
  if (pdev->draw.page_flags & kRmPageDrawingSuppressed) return FALSE;
  if (pdev->draw.page_flags & kRmPageDrawingSkipped) return TRUE;
  if (!destination_rect) return FALSE;
  const RmPageServices& services = pdev->draw.services;
  if (services.begin_page_output && services.begin_page_output(pdev) != 0) return FALSE;

  const RECTL& d = *destination_rect;
  const RECTL& s = source_rect ? *source_rect : d;
  // Sizes are absolute because mirrored rectangles are allowed, and the subtraction is done in 64
  // bits because the difference of two LONGs can overflow.
  const SIZEL size{static_cast<LONG>(std::llabs(static_cast<long long>(s.right) - s.left)),
                   static_cast<LONG>(std::llabs(static_cast<long long>(s.bottom) - s.top))};
  const bool same_size = size.cx == std::labs(d.right - d.left) && size.cy == std::labs(d.bottom - d.top);
  switch (Decide(rop4, mask != nullptr, brush != nullptr)) {
    case Action::kBlackWhite:
      return BlackOrWhite(pdev, clip, d, same_size, (rop4 & 0xFFFF) == 0xFFFF);
    case Action::kBrush:
      return BrushFill(pdev, clip, d, same_size, brush, brush_origin, rop4);
    case Action::kNothing:
      return FlushPending(pdev) == 0 ? TRUE : FALSE;
    case Action::kDone:
      return TRUE;
    case Action::kSource:
      return SourceBitmap(pdev, source, clip, xlate, destination_rect, size, source_point, brush, brush_origin, rop4);
    case Action::kEngine:
      break;
  }
  // Images still pending belong below this blit, so they are sent before the engine draws.
  if (FlushPending(pdev) != 0) return FALSE;
  if (kind == kRmBltStretchBlt || kind == kRmBltStretchBltRop)
    return EngStretchBltROP(destination, source, mask, clip, xlate, adjustment, brush_origin, destination_rect,
                            source_rect, mask_point, stretch_mode, brush, rop4);
  return EngBitBlt(destination, source, mask, clip, xlate, destination_rect, source_point, mask_point, brush,
                   brush_origin, rop4);
}

BOOL RmMaskBlt(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* second, SURFOBJ* mask, CLIPOBJ* clip,
               XLATEOBJ* source_xlate, XLATEOBJ* mask_xlate, RECTL* destination_rect, RECTL* source_rect,
               int or_mode) {
  auto step = [&](SURFOBJ* surface, XLATEOBJ* xlate, ROP4 rop4) {
    // Each step gets its own copy of the point, so a change made through the pointer cannot reach
    // the next step.
    POINTL point = source_rect ? POINTL{source_rect->left, source_rect->top} : POINTL{0, 0};
    return RmBitBlt(destination, surface, nullptr, clip, xlate, destination_rect, source_rect, &point, nullptr,
                    nullptr, nullptr, rop4, kRmBltMaskStep, nullptr, 0) != FALSE;
  };
  bool ok = true;
  if (or_mode) {
    // The step stands left of && so that it runs even after a failure. Where the mask is all ones,
    // the OR gives white and the AND then leaves the pixel of `second`; where it is zero, the
    // white of `second` keeps the destination.
    ok = step(mask, mask_xlate, 0xEEEE) && ok;
    ok = step(second, source_xlate, 0x8888) && ok;
  } else {
    // 0x22 is destination AND NOT mask. With destination 0x0F and source 0x3C the first XOR gives
    // 0x33; a mask of 0xFF clears it and the last XOR leaves 0x3C, the source, while a mask of 0
    // keeps 0x33 and the last XOR restores 0x0F.
    ok = step(source, source_xlate, 0x6666) && ok;
    ok = step(mask, mask_xlate, 0x2222) && ok;
    ok = step(source, source_xlate, 0x6666) && ok;
  }
  return ok ? TRUE : FALSE;
}
