// Bitmap fonts: glyph runs that are not sent as outlines go out as PCL XL
// bitmap fonts (scaling technology 254) whose characters are the glyph
// bitmaps GDI renders at their final size and rotation.  Before Windows XP
// GDI does not embolden the bitmaps of a simulated bold font; the render
// core then widens each glyph by a border that grows with the size.
#pragma once

#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

struct RmRunFont;

// Left, top, right and bottom border in pixels.
struct RmBoldBorderWidths {
  LONG left, top, right, bottom;
};

// The 24-byte header (symbol set, characters, the resolution of settings 20
// and 21) between BeginFontHeader and EndFontHeader.  0 or -1.
int RmXlDownloadBitmapFontHeader(RmPDEV* pdev, DWORD characters, const RmRunFont* run);
// One glyph (its GLYPHPOS bits, else FONTOBJ_cGetGlyphs) as character `code`.
int RmXlDownloadBitmapGlyph(RmPDEV* pdev, FONTOBJ* font, GLYPHPOS position, WORD code, const RmRunFont* run);
// The border of a simulated bold glyph, its new size and whether the bits
// must be emboldened.  0.
int RmBoldBorder(RmPDEV* pdev, const GLYPHBITS* bits, const RmRunFont* run, LONG* width, LONG* height,
                 RmBoldBorderWidths* border, int* embolden);
// The glyph ORed at every offset of the border's walk into `out` (rows of
// (width + 7) / 8 bytes of the new size, zero-filled by the caller).  0.
int RmEmboldenGlyph(RmPDEV* pdev, const GLYPHBITS* bits, const RmBoldBorderWidths* border, BYTE* out);
