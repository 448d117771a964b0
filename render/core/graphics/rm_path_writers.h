// The path writers every drawing operation uses: the page transform
// operators, the packing of point lists into the smallest PCL XL data type
// (absolute or relative to the current point), and SetCursor, LinePath,
// BezierPath, Rectangle, Ellipse and a whole GDI path.  Each operator is
// written inside a coordinate fit (rm_gstate.h) that keeps its coordinates
// within 16 bits, and leaves the page transform as it found it.  Results are
// 0 or -1 unless said.
#pragma once

#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/graphics/rm_gstate.h"
#include "render/core/rm_pdev.h"

struct RmFlatPath;

// Page transform operators.  Each makes a rectangle or path clip of the
// graphics-state cache unknown.
int RmXlSetPageOrigin(RmPDEV* pdev, SHORT x, SHORT y);
// Angles beyond one turn either way are brought back into -360 to 360.
int RmXlSetPageRotation(RmPDEV* pdev, SHORT angle);
int RmXlSetPageScale(RmPDEV* pdev, float x, float y);
// The angle RmXlSetPageRotation writes for `angle`.
SHORT RmNormalizePageAngle(LONG angle);

// A 28.4 fixed-point coordinate as the nearest whole device pixel (a half
// goes up, towards positive infinity).
inline LONG RmFixToPixel(FIX v) { return static_cast<LONG>((static_cast<long long>(v) + 8) >> 4); }

// The data types one coordinate fits: an OR of these flags.
inline constexpr BYTE kRmFitsUByte = 0x1;
inline constexpr BYTE kRmFitsSByte = 0x2;
inline constexpr BYTE kRmFitsUInt16 = 0x4;
inline constexpr BYTE kRmFitsSInt16 = 0x8;
BYTE RmCoordTypeMask(LONG value);

// PointType values (the protocol's data-type enumeration).
inline constexpr BYTE kRmPointUByte = 0;
inline constexpr BYTE kRmPointSByte = 1;
inline constexpr BYTE kRmPointUInt16 = 2;
inline constexpr BYTE kRmPointSInt16 = 3;
inline constexpr BYTE kRmPointNone = 255;

// ((x - previous x) / scale x, (y - previous y) / scale y), truncated.
RmPointL RmFitDelta(const RmCoordFit* fit, RmPointL point, RmPointL previous);

// Packs as many of the points (at most 65535) as one data type holds, as
// fitted absolute points or, with a current point, as deltas when those are
// at least as small.  A new buffer (delete[]) of *packed_count points, or
// null with *point_type 255 when not even the first point fits.  The current
// point advances to the last point packed; *relative tells which form was
// chosen.  Bézier deltas are taken from the start of each curve.
BYTE* RmPackPoints(DWORD count, const RmPointL* points, const RmCoordFit* fit, BYTE* point_type, DWORD* packed_count,
                   DWORD* packed_bytes, RmPointL* current, bool* relative, bool beziers);

int RmXlSetCursor(RmPDEV* pdev, RmPointL point);
int RmXlLineTo(RmPDEV* pdev, RmPointL point);
// Pieces of LinePath / LineRelPath; `current` (or none) is the current point
// before the first point and becomes the last point.
int RmXlLinePath(RmPDEV* pdev, DWORD count, const RmPointL* points, RmPointL* current);
// Pieces of BezierPath / BezierRelPath; the count is a multiple of 3.
int RmXlBezierPath(RmPDEV* pdev, DWORD count, const RmPointL* points, RmPointL* current);
// A BoundingBox operator inside the fit of its two corners, with ClipRegion
// interior ahead of the box when asked.
int RmXlBoxOperator(RmPDEV* pdev, LONG left, LONG top, LONG right, LONG bottom, BYTE code, bool clip_region);
int RmXlRectangle(RmPDEV* pdev, LONG left, LONG top, LONG right, LONG bottom);
int RmXlEllipse(RmPDEV* pdev, LONG left, LONG top, LONG right, LONG bottom);
int RmXlNewPath(RmPDEV* pdev);
int RmXlCloseSubPath(RmPDEV* pdev);
int RmXlPaintPath(RmPDEV* pdev);

// NewPath and every subpath of a GDI path or of a flat path copy (one of
// the two): SetCursor at each subpath's start, LinePath or BezierPath pieces,
// CloseSubPath for closed figures.  1 on success, 0 on failure (a Bézier
// record whose points are not a multiple of 3 also sets
// ERROR_INVALID_PARAMETER; a copy with no subpath fails).
int RmWritePathObject(RmPDEV* pdev, PATHOBJ* path, const RmFlatPath* copy, DWORD subpath_count);
