// The graphics entry points the plug-in hooks (EnableDriver's two tables):
// each checks its arguments, writes the call trace, finds the render core's
// PDEV through the core driver's devobj and the plug-in's PDEV object, and
// passes the call on.  Argument failures set ERROR_INVALID_PARAMETER.
#pragma once

#include "platform/printoem.h"
#include "platform/winddi.h"
#include "render/core/rm_pdev.h"

namespace Qvpf {

class COemPDEVUni;

// The PDEV object and the render-core PDEV of a drawing call's surface (its
// dhpdev is the core driver's devobj); null when missing or, for the
// render-core PDEV, when either signature is wrong.
COemPDEVUni* PdevObjectOfSurface(const SURFOBJ* surface);
RmPDEV* RenderPdevOfSurface(const SURFOBJ* surface);
RmPDEV* RenderPdevOfDevobj(DHPDEV dhpdev);

// The two tables: 21 entries, or 25 for the special hosts (DitherColor,
// GradientFill, LineTo and PlgBlt added).
const DRVFN* HookTable(bool special_host, ULONG* count);

BOOL DrvCopyBits(SURFOBJ* destination, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destination_rect,
                 POINTL* source_point);
BOOL DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* target_rect,
               POINTL* source_point, POINTL* mask_point, BRUSHOBJ* brush, POINTL* brush_origin, ROP4 rop4);
BOOL DrvStretchBlt(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   COLORADJUSTMENT* adjustment, POINTL* halftone_origin, RECTL* destination_rect, RECTL* source_rect,
                   POINTL* mask_point, ULONG mode);
BOOL DrvStretchBltROP(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                      COLORADJUSTMENT* adjustment, POINTL* halftone_origin, RECTL* destination_rect, RECTL* source_rect,
                      POINTL* mask_point, ULONG mode, BRUSHOBJ* brush, ROP4 rop4);
BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate, ULONG hatch);
BOOL DrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                   POINTL* brush_origin, LINEATTRS* line, MIX mix);
BOOL DrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brush_origin, MIX mix,
                 FLONG options);
BOOL DrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* pen,
                          LINEATTRS* line, BRUSHOBJ* fill, POINTL* brush_origin, MIX mix, FLONG options);
BOOL DrvAlphaBlend(SURFOBJ* destination, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destination_rect,
                   RECTL* source_rect, BLENDOBJ* blend);
BOOL DrvTransparentBlt(SURFOBJ* destination, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destination_rect,
                       RECTL* source_rect, ULONG transparent, ULONG reserved);
BOOL DrvTextOut(SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque_rect,
                BRUSHOBJ* foreground, BRUSHOBJ* opaque, POINTL* origin, MIX mix);
IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, PVOID metrics,
                      ULONG size);
BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths, ULONG count);
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* font);
BOOL OemStartPage(SURFOBJ* surface);
BOOL DrvSendPage(SURFOBJ* surface);
BOOL DrvEndDoc(SURFOBJ* surface, FLONG flags);
ULONG DrvDitherColor(DHPDEV dhpdev, ULONG mode, ULONG rgb, ULONG* dither);
BOOL DrvPlgBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
               COLORADJUSTMENT* adjustment, POINTL* brush_origin, POINTFIX* points, RECTL* source_rect,
               POINTL* mask_point, ULONG mode);
BOOL DrvLineTo(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* bounds,
               MIX mix);
BOOL DrvGradientFill(SURFOBJ* surface, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices, ULONG vertex_count,
                     PVOID mesh, ULONG mesh_count, RECTL* bounds, POINTL* dither_origin, ULONG mode);

// The debug log's switches of the document and page entries.
inline constexpr LONG kLogRenderStartDoc = 0x100000;
inline constexpr LONG kLogRenderStartPage = 0x200000;

}  // namespace Qvpf
