// The paths of DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath: each is
// sorted into an ellipse, a single axis-aligned rectangle or a general path
// and written with the cheapest operator for its class, after its clip, its
// line attributes, its pen and brush.
#pragma once

#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

// Operation codes.
inline constexpr WORD kRmPathStroke = 1;
inline constexpr WORD kRmPathFill = 2;
inline constexpr WORD kRmPathStrokeAndFill = 3;

// Path classes.
inline constexpr int kRmPathEllipse = 1;
inline constexpr int kRmPathRectangle = 2;
inline constexpr int kRmPathGeneral = 3;

// TRUE (1) when drawn or skipped, FALSE (0) on failure.
BOOL RmDrawPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* pen, LINEATTRS* line,
                BRUSHOBJ* fill, POINTL* brush_origin, MIX mix, FLONG fill_options, WORD operation);

int RmPreparePath(RmPDEV* pdev, PATHOBJ* path, CLIPOBJ* clip, WORD operation);
int RmClassifyPath(PATHOBJ* path, const LINEATTRS* line, XFORMOBJ* xform, WORD operation);
// A closed subpath without curves whose first edge is horizontal and whose
// four points make an axis-aligned rectangle (callers check the count).
bool RmIsAxisRectangle(const PATHDATA& subpath);
// The clip is a rectangle that cuts the bounds, and the path (when given)
// is one four-point axis rectangle: the rectangle can be cut instead.
bool RmClipNeedsRect(PATHOBJ* path, CLIPOBJ* clip, const RECTL* bounds);
bool RmIsUniformScale(XFORMOBJ* xform, const LINEATTRS* line, WORD operation);
// The path's bounds in whole pixels (right and bottom rounded outward).
RECTL RmPathBounds(PATHOBJ* path);

int RmSetPathPenBrush(RmPDEV* pdev, BRUSHOBJ* pen, LINEATTRS* line, BRUSHOBJ* fill, POINTL* brush_origin, MIX mix,
                      FLONG fill_options, WORD operation, bool stamp_pass);
int RmSetLineAttributes(RmPDEV* pdev, LINEATTRS* line);
int RmSetDashFromStyle(RmPDEV* pdev, ULONG count, const FLOAT_LONG* style, FLOAT_LONG state, FLONG flags, LONG scale);

int RmEmitEllipse(RmPDEV* pdev, PATHOBJ* path, WORD operation);
int RmEmitRectangle(RmPDEV* pdev, PATHOBJ* path, CLIPOBJ* clip, WORD operation);
int RmEmitGeneralPath(RmPDEV* pdev, PATHOBJ* path, const LINEATTRS* line, XFORMOBJ* xform, WORD operation);
int RmPaintPath(RmPDEV* pdev, WORD operation);

// a x b for 2 x 3 matrices {m11, m12, m21, m22, dx, dy} (row vectors: a
// first, then b).
void RmMultiplyXform(const float a[6], const float b[6], float out[6]);
