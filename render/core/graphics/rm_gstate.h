// The cached PCL XL state writers: one operation per state operator, each
// writing its operator only when the value differs from what the page
// stream already holds (the PDEV's graphics-state cache), and recording the
// new value after a complete write.  0, or -1 when the stream refused a byte
// (the cache is then left as it was).
#pragma once

#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

// A raster pattern for the brush or the pen.
struct RmXlPattern {
  BYTE color_space;
  BYTE palette_depth;
  WORD palette_length;
  const BYTE* palette;
  BYTE color_mapping;
  BYTE color_depth;
  WORD width, height;
  WORD destination_width, destination_height;
  BYTE pad_bytes_multiple;
  DWORD data_length;
  const BYTE* data;
  SHORT origin_x, origin_y;
};

int RmXlSetColorSpace(RmPDEV* pdev, BYTE color_space);
// The colour space with a palette for an indexed image or pattern of the
// colour depth image_depth (ColorDepth: 0 one bit, 1 four bits, 2 eight
// bits).  The palette goes out with exactly one entry per pixel value (2, 16
// or 256 entries, three bytes each for RGB): padded with zeros, or cut.
// palette_depth is the PaletteDepth enumeration (2 for a byte a component).
// -1 for a palette over 768 bytes (RGB) or 256 bytes (grey) or another depth.
int RmXlSetColorSpacePalette(RmPDEV* pdev, BYTE color_space, BYTE palette_depth, BYTE image_depth, WORD palette_length,
                             const BYTE* palette);
int RmXlSetNullBrush(RmPDEV* pdev);
int RmXlSetBrushGray(RmPDEV* pdev, BYTE grey);
int RmXlSetBrushRgb(RmPDEV* pdev, BYTE red, BYTE green, BYTE blue);
int RmXlSetBrushPattern(RmPDEV* pdev, const RmXlPattern* pattern);
int RmXlSetNullPen(RmPDEV* pdev);
int RmXlSetPenGray(RmPDEV* pdev, BYTE grey);
int RmXlSetPenRgb(RmPDEV* pdev, BYTE red, BYTE green, BYTE blue);
int RmXlSetPenPattern(RmPDEV* pdev, const RmXlPattern* pattern);
int RmXlSetFillMode(RmPDEV* pdev, BYTE mode);
int RmXlSetMiterLimit(RmPDEV* pdev, WORD limit);
int RmXlSetLineCap(RmPDEV* pdev, BYTE cap);
int RmXlSetLineJoin(RmPDEV* pdev, BYTE join);
int RmXlSetSolidLine(RmPDEV* pdev);
int RmXlSetLineDash(RmPDEV* pdev, WORD count, const WORD* entries, WORD offset);
int RmXlSetPenWidth(RmPDEV* pdev, WORD width);
int RmXlSetClipReplace(RmPDEV* pdev);
int RmXlSetClipRectangle(RmPDEV* pdev, LONG left, LONG top, LONG right, LONG bottom);
int RmXlSetClipToPage(RmPDEV* pdev);
int RmXlSetClipMode(RmPDEV* pdev);
int RmXlSetPatternTxMode(RmPDEV* pdev, BYTE mode);
int RmXlSetSourceTxMode(RmPDEV* pdev, BYTE mode);
int RmXlSetROP(RmPDEV* pdev, BYTE rop3);

// The coordinate fit that keeps PCL XL coordinates within 16 bits: an origin
// subtracted from every point and a divisor, entered and left with page
// transform operators around one operator.
struct RmCoordFit {
  LONG origin_x, origin_y;
  SHORT rotation;
  float scale_x, scale_y;
};
struct RmPointL {
  LONG x, y;
};
void RmFitCoordinates(const RmPointL* points, DWORD count, RmCoordFit* fit);
RmPointL RmFitPoint(const RmCoordFit* fit, RmPointL point);
int RmEnterCoordFit(RmPDEV* pdev, const RmCoordFit* fit);
int RmLeaveCoordFit(RmPDEV* pdev, const RmCoordFit* fit);
// Every write of the page transform makes a rectangle or path clip unknown.
void RmNotePageTransformWritten(RmPDEV* pdev);
