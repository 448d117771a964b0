// Stand-ins for the render core's text calls, which come with the text
// work: until then each draws nothing.  The hooks call
// them under these names, so that the real calls replace them one for one.
#pragma once

#include "platform/winddi.h"
#include "platform/wintypes.h"

namespace pending {

BOOL RmTextOut(SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque_rect,
               BRUSHOBJ* foreground, BRUSHOBJ* opaque, POINTL* origin, MIX mix);

}  // namespace pending

struct RmPDEV;
namespace pending {
// The downloaded fonts' removal at page and document end; 0 (no font is
// downloaded yet).
int RmRemoveDownloadedFonts(RmPDEV* pdev);
}  // namespace pending
