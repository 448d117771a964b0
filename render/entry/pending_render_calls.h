// Stand-ins for the render core's blit, brush and text calls, which come with
// the bitmap and text work: until then each draws nothing.  The hooks call
// them under these names, so that the real calls replace them one for one.
#pragma once

#include "platform/winddi.h"
#include "platform/wintypes.h"

namespace pending {

// kind 0 CopyBits, 1 StretchBlt, 2 BitBlt, 3 StretchBltROP; FALSE (nothing drawn).
BOOL RmBitBlt(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
              RECTL* destination_rect, RECTL* source_rect, POINTL* source_point, POINTL* mask_point, BRUSHOBJ* brush,
              POINTL* brush_origin, ROP4 rop4, int kind, COLORADJUSTMENT* adjustment, ULONG stretch_mode);
// FALSE: the brush is not realised.
BOOL RmRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate, ULONG hatch);
BOOL RmAlphaBlend(SURFOBJ* destination, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destination_rect,
                  RECTL* source_rect, BLENDOBJ* blend);
BOOL RmTransparentBlt(SURFOBJ* destination, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destination_rect,
                      RECTL* source_rect, ULONG transparent, ULONG reserved);

}  // namespace pending
