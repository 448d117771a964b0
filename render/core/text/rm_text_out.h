// The render core's text call: a GDI text call becomes the opaque
// background, one glyph run per batch of glyphs (each in one font: a device
// font, a downloaded outline font or a downloaded bitmap font), the extra
// rectangles GDI hands over (underline and strike-out) and the red-text
// mark.  The character attributes go through the PDEV's text-state cache,
// so that each is written only when it changes.
#pragma once

#include <vector>

#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"
#include "render/core/text/rm_run_font.h"

// TRUE when written or skipped, FALSE on failure (ERROR_INVALID_PARAMETER
// for a missing argument or PDEV).
BOOL RmTextOut(SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque_rect,
               BRUSHOBJ* foreground, BRUSHOBJ* opaque, POINTL* origin, MIX mix);
// One run of `count` glyphs in layer 0, or 1 for the stamp layer's pass.
// 1 when written (also for no glyph), 0 on failure.
int RmOutputGlyphRun(RmPDEV* pdev, BRUSHOBJ* foreground, ULONG count, GLYPHPOS* positions, FONTOBJ* font, STROBJ* text,
                     const WCHAR* chars, MIX mix, int layer);
// ROP, transparency modes, the brush in the text colour and fill mode 1.
// 1, or 0 when the stamp's colour check fails.
int RmSetTextBrush(RmPDEV* pdev, BRUSHOBJ* foreground, MIX mix, int layer);
// The run's font class (0 device, 1 outline, 2 bitmap), the device-font
// entry of class 0 and whether the run gives glyph indexes.  0 or -1.
int RmChooseFontClass(RmPDEV* pdev, FONTOBJ* font, STROBJ* text, int* font_class, WORD* device_index, int* glyph_index);
// The character attributes that changed, SetFont, SetCursor, the angle and
// the text with its spacing arrays.  0 or -1.
int RmXlWriteText(RmPDEV* pdev, FONTOBJ* font, STROBJ* text, ULONG count, const GLYPHPOS* positions, const WORD* data,
                  const RmRunFont* run);
// SetFont unless the cache already holds that font, size and symbol set.
int RmXlSetFont(RmPDEV* pdev, WORD name_length, const char* name, float char_size, WORD symbol_set);
// The spacing arrays of a run (x and y; an empty one is not written).
void RmTextSpacing(const STROBJ* text, ULONG count, const GLYPHPOS* positions, std::vector<SHORT>* x,
                   std::vector<SHORT>* y);
