// Red text kept visible in black-and-white output: the device setting
// "UniversalEmphasisPrint" (the job's emphasis mode) underlines red text or
// lays it on a light or dark shading; in monochrome output the text itself
// is printed black (the text call does that before its runs).
#pragma once

#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

// Emphasis modes.
inline constexpr DWORD kRmEmphasisNone = 0;
inline constexpr DWORD kRmEmphasisShadeLight = 1;
inline constexpr DWORD kRmEmphasisShadeDark = 2;
inline constexpr DWORD kRmEmphasisUnderline = 3;

// Whether a text call in this colour (red in bits 16 to 23, green 8 to 15,
// blue 0 to 7) counts as red text: a hue near red, strongly saturated, of
// middle lightness, on a horizontal or vertical run that is not only
// spaces.  1 or 0.
int RmIsRedTextRun(ULONG color, STROBJ* text);
// 1 horizontal, 2 vertical, 0 neither or fewer than two glyphs.
int RmRunDirection(STROBJ* text, ULONG count, const GLYPHPOS* positions);
// The mark of the PDEV's emphasis mode after the glyphs: a bar under (or
// beside, for vertical text) the background rectangle, or the shading
// pattern over it, in the text's colour.  Nothing for text that is neither
// horizontal nor vertical.  1, or 0 without the font's transform or metrics.
int RmDrawRedEmphasis(RmPDEV* pdev, BRUSHOBJ* foreground, STROBJ* text, FONTOBJ* font);
