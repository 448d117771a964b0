// Bit-block transfers of a page: by the ROP4 a blit becomes a rectangle
// filled with black, white or the brush, nothing at all, the source bitmap
// sent to the page stream through the blit engine, or the graphics engine's
// own EngBitBlt / EngStretchBltROP where the result truly depends on a mask.
// A masked image is drawn as a short sequence of such blits.
#pragma once

#include "platform/winddi.h"
#include "platform/wintypes.h"

// Call kinds.
inline constexpr int kRmBltCopyBits = 0;
inline constexpr int kRmBltStretchBlt = 1;
inline constexpr int kRmBltBitBlt = 2;
inline constexpr int kRmBltStretchBltRop = 3;
inline constexpr int kRmBltMaskStep = 4;

// TRUE on success, FALSE on failure (ERROR_INVALID_PARAMETER when the
// destination leads to no render-core PDEV).
BOOL RmBitBlt(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
              RECTL* destination_rect, RECTL* source_rect, POINTL* source_point, POINTL* mask_point, BRUSHOBJ* brush,
              POINTL* brush_origin, ROP4 rop4, int kind, COLORADJUSTMENT* adjustment, ULONG stretch_mode);
// Draws `source` through a one-bit mask: with `or_mode` the mask is ORed
// onto the destination and `second` (the source with its masked pixels
// white) ANDed over it; otherwise source XOR, mask AND, source XOR.  Every
// step runs; TRUE only when all succeeded.
BOOL RmMaskBlt(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* second, SURFOBJ* mask, CLIPOBJ* clip,
               XLATEOBJ* source_xlate, XLATEOBJ* mask_xlate, RECTL* destination_rect, RECTL* source_rect,
               int or_mode);
