// Brush and pen selection: a GDI brush object and a ROP4 become the brush or
// pen source, the raster operation and the transparency modes of the page
// stream; built-in hatch patterns, the stamp overlay pattern and the dither
// patterns of constant-alpha blends are selected here too.  Colours are
// three bytes, blue first.  Results: 1 on success, 0 on failure.
#pragma once

#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

// Selector of brush operations; with the top bit set (255 pen, 254 brush)
// the call is a drawing's second, stamp-layer pass.
inline constexpr BYTE kRmSelectPen = 1;
inline constexpr BYTE kRmSelectBrush = 2;
inline constexpr BYTE kRmSelectBoth = 3;
inline constexpr BYTE kRmSelectStampPen = 255;
inline constexpr BYTE kRmSelectStampBrush = 254;

// Background of two-colour patterns.
inline constexpr int kRmBackgroundOpaque = 1;
inline constexpr int kRmBackgroundTransparent = 2;

// Pattern sources of RmSetMonoPatternBrush.
inline constexpr int kRmPatternHatch = 1;
inline constexpr int kRmPatternBrush = 0;
inline constexpr int kRmPatternBuiltIn8x8 = -1;

// Realised brush formats.
inline constexpr LONG kRmBrush1Bit = 1;
inline constexpr LONG kRmBrush4Bit = 2;
inline constexpr LONG kRmBrush8Bit = 3;
inline constexpr LONG kRmBrush24Bit = 5;

// The record DrvRealizeBrush builds for a pattern brush: this header, then
// the pattern rows, each padded to 32 bits (24-bit patterns: three bytes a
// pixel), and the palette (four bytes an entry, blue first) at its offset.
struct RmRealizedBrush {
  LONG width;
  LONG height;
  LONG format;
  DWORD flags;
  LONG palette_count;
  LONG palette_offset;  // from the record's start
  LONG hatch;           // 0 to 5 a GDI hatch style, 6 and above a bitmap
};
static_assert(sizeof(RmRealizedBrush) == 28);
// The pattern rows behind the header.
inline const BYTE* RmRealizedBrushRows(const RmRealizedBrush* brush) {
  return reinterpret_cast<const BYTE*>(brush + 1);
}

// The ROP3 of a 4-bit mix mode (R2_WHITE, R2_BLACK ... R2_MERGEPEN).
BYTE RmMixToRop3(ULONG mix);
// A built-in hatch (style 0 to 5): 16 rows of four bytes.
const BYTE* RmHatchPattern(LONG style);

int RmSetBrush(RmPDEV* pdev, BYTE selector, const POINTL* origin, BRUSHOBJ* brush, const ROP4* rop4);
int RmSetSolidColor(RmPDEV* pdev, const BYTE color[3], BYTE kind);
int RmSetMonoPatternBrush(RmPDEV* pdev, BYTE kind, int background, const BYTE color0[3], const BYTE color1[3],
                          const POINTL* origin, LONG width, LONG height, const BYTE* rows, int source);
int RmSetBitmapPatternBrush(RmPDEV* pdev, BYTE kind, const POINTL* origin, const RmRealizedBrush* brush);
int RmSetHatchOverlayBrush(RmPDEV* pdev, BYTE kind, const BYTE color[3], bool stamp_pass);
int RmSetAlphaDitherBrush(RmPDEV* pdev, BYTE kind, BYTE alpha);
// The ROP4 of a constant-alpha blend (BlendOp 0, BlendFlags 0, AlphaFormat 0
// or 1): alpha 255 copies the source, 0 leaves the destination, others mix
// through a dither pattern.
int RmSetAlphaRop(SURFOBJ* surface, const BLENDFUNCTION* blend, ROP4* rop4);

// Classifies the pixels for the page and converts them through the job's
// colour matching (as graphics), or without a colour-matching context
// leaves them as they are: 1 colour (three bytes a pixel, blue first), 2
// grey (one byte a pixel; without a context when every pixel is grey), 0 on
// failure.
int RmConvertBrushColors(RmPDEV* pdev, const BYTE* pixels, DWORD width, DWORD height, BYTE* output);
// The factor of pattern destination sizes: 1200 / setting 20 when setting
// 386 is 1, else 1200 / setting 348, halved for the built-in hatches.
LONG RmPatternScale(RmPDEV* pdev, bool halved);
