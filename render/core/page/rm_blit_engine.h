// The bitmap blit engine: every bitmap a blit entry sends to the page (and
// that is not a plain fill) passes here.  The source rectangle is clipped to
// the source bitmap, the ROP, brush and transparency state are chosen, the
// clip is set, the image may be reduced to the page's resolution, and the
// rows go to the colour or the black-and-white image writer.
#pragma once

#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/colour/rm_image_output.h"
#include "render/core/graphics/rm_image_scale.h"
#include "render/core/rm_pdev.h"

// The blit kind of a source blit.
inline constexpr int kRmBlitSource = 2;

// The reduction of one blit: the scaler with the resolutions it works from,
// and the fitted size when the image is to be reduced.
struct RmBlitScaling {
  RmImageScaler scaler;
  DWORD fitted_width;
  DWORD fitted_height;
};

// 1 when the image was written (or there was nothing of the source to
// draw), 0 on a failure or a refused source (a source other than 24 bits
// without a colour translation, or one without bits).
int RmBlitToStream(RmPDEV* pdev, CLIPOBJ* clip, SURFOBJ* source, const SIZEL* source_size, const POINTL* source_origin,
                   const RECTL* destination, XLATEOBJ* xlate, BRUSHOBJ* brush, const POINTL* brush_origin, int kind,
                   BYTE rop3);
// 1 when the image is to be reduced (ROP3 0xCC, a source deeper than 8
// bits, reduction on in setting 1302 with the source resolution 350 and the
// page resolutions 20 and 21 given, and a fitted size smaller than the
// source); the scaling record is filled.  0 otherwise.
int RmImageScaleSetup(RmPDEV* pdev, RmBlitScaling* scaling, SURFOBJ* source, const RECTL* destination, BYTE rop3,
                      DWORD source_width, DWORD source_height);
// Whether a ROP3 leaves the pattern out (the brush is then not selected).
bool RmRopIgnoresPattern(BYTE rop3);
