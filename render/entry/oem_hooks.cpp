/*
 * Takes the graphics calls published by HookTable and passes them to the render core or to the
 * matching Eng function. A typical drawing entry traces its start, checks its pointers, wraps the
 * target in a CoreSurface so that the core finds its own PDEV, and returns through TraceResult.
 * The blits share RmBitBlt and differ in the kind number and raster operation; the path entries
 * share RmDrawPath and differ in the mode. Font queries start from a DHPDEV and count faces from
 * 1. Page and document entries also ask the plug-in's PDEV object whether this is a job-info job,
 * whose pages never reach the core.
 */
#include "render/entry/oem_hooks.h"

#include <array>

#include "platform/kernel.h"
#include "render/core/graphics/rm_bitblt.h"
#include "render/core/graphics/rm_draw_path.h"
#include "render/core/graphics/rm_mask_blits.h"
#include "render/core/page/rm_page_frame.h"
#include "render/core/rm_devfonts.h"
#include "render/core/rm_lifecycle.h"
#include "render/core/rm_trace.h"
#include "render/core/text/rm_devfont.h"
#include "render/core/text/rm_font_list.h"
#include "render/core/text/rm_text_out.h"
#include "render/entry/oem_escape.h"
#include "render/entry/oem_hvb_library.h"
#include "render/entry/oem_pdev.h"
#include "render/entry/rm_document.h"

namespace Qvpf {

namespace {

// The render core reads its PDEV from the dhpdev of the surface it is
// given; the core driver's surface carries its devobj there.  A drawing call
// hands the core a copy of the surface that carries the render-core PDEV.
class CoreSurface {
 public:
  // The copy is made only when a valid render-core PDEV is found; otherwise view_.dhpdev stays
  // null, which get() reads as "no view".
  explicit CoreSurface(SURFOBJ* surface) : original_(surface) {
    RmPDEV* pdev = RenderPdevOfSurface(surface);
    if (pdev) {
      // This is a shallow copy: the bits and handles are still those of the caller's surface, and
      // only dhpdev is replaced. The caller's SURFOBJ must keep its own dhpdev, since the core
      // driver and later entries read the devobj from it.
      view_ = *surface;
      view_.dhpdev = reinterpret_cast<DHPDEV>(pdev);
    }
  }
  // Hands out the copy when there is one, else the original pointer, which may be null. The copy
  // lives inside this object, so the pointer must not be used after the CoreSurface goes out of
  // scope.
  SURFOBJ* get() { return original_ && view_.dhpdev ? &view_ : original_; }

 private:
  SURFOBJ* original_;
  // Zeroed so that a null dhpdev marks a view that was never filled.
  SURFOBJ view_{};
};

// Sets the error code and gives the FALSE to return, so a refusal is a single assignment in the
// entries.
BOOL Refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// The traced result of an entry.
BOOL TraceResult(const char* name, BOOL result) {
  RmTraceOut("%s RetValue = %d", name, result);
  RmTraceTime(name);
  return result;
}

// Faces are 1-based while the block array is 0-based: face 1 is font_blocks[0], and the last valid
// face is resident_fonts. The slot itself can be null, so callers test the result even for a face
// in range.
RmDeviceFontBlock* FontBlock(RmPDEV* pdev, ULONG face) {
  if (!pdev->font_blocks || face < 1 || face > pdev->resident_fonts) return nullptr;
  return pdev->font_blocks[face - 1];
}

// A missing object counts as an ordinary job, so the page entries then go on to the core.
bool IsJobInfoJob(COemPDEVUni* object) { return object && object->GetJobInfoJob(); }

// Deducing F lets entries of different signatures share one helper; ToPfn turns each into the
// common pointer type of DRVFN.
template <class F>
DRVFN Entry(ULONG index, F function) {
  return DRVFN{index, plat::ddi::ToPfn(function)};
}

// The order of this list matters to Table25, which inserts its extra entries by position. Adding
// or moving a line here means checking the indexes 3 and 5 there, and the count in HookTable.
const std::array<DRVFN, 21>& Table21() {
  static const std::array<DRVFN, 21> table = {
      Entry(INDEX_DrvAlphaBlend, &DrvAlphaBlend),
      Entry(INDEX_DrvBitBlt, &DrvBitBlt),
      Entry(INDEX_DrvCopyBits, &DrvCopyBits),
      Entry(INDEX_DrvFillPath, &DrvFillPath),
      Entry(INDEX_DrvGetGlyphMode, &DrvGetGlyphMode),
      Entry(INDEX_DrvQueryAdvanceWidths, &DrvQueryAdvanceWidths),
      Entry(INDEX_DrvQueryFont, &DrvQueryFont),
      Entry(INDEX_DrvQueryFontData, &DrvQueryFontData),
      Entry(INDEX_DrvQueryFontTree, &DrvQueryFontTree),
      Entry(INDEX_DrvRealizeBrush, &DrvRealizeBrush),
      Entry(INDEX_DrvStretchBlt, &DrvStretchBlt),
      Entry(INDEX_DrvStretchBltROP, &DrvStretchBltROP),
      Entry(INDEX_DrvStrokeAndFillPath, &DrvStrokeAndFillPath),
      Entry(INDEX_DrvStrokePath, &DrvStrokePath),
      Entry(INDEX_DrvTextOut, &DrvTextOut),
      Entry(INDEX_DrvTransparentBlt, &DrvTransparentBlt),
      Entry(INDEX_DrvStartDoc, &OemStartDoc),
      Entry(INDEX_DrvEndDoc, &DrvEndDoc),
      Entry(INDEX_DrvStartPage, &OemStartPage),
      Entry(INDEX_DrvSendPage, &DrvSendPage),
      Entry(INDEX_DrvEscape, &DrvEscape),
  };
  return table;
}

const std::array<DRVFN, 25>& Table25() {
  // Built once, on first use, from the base table. DitherColor goes in before base entry 3
  // (FillPath), and GradientFill, LineTo and PlgBlt before base entry 5 (QueryAdvanceWidths). The
  // result starts with AlphaBlend, BitBlt, CopyBits, DitherColor, FillPath, GetGlyphMode,
  // GradientFill, and 21 + 1 + 3 entries fill the 25 slots exactly.
  static const auto table = [] {
    const auto& base = Table21();
    std::array<DRVFN, 25> t{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < base.size(); ++i) {
      if (i == 3) t[n++] = Entry(INDEX_DrvDitherColor, &DrvDitherColor);
      if (i == 5) {
        t[n++] = Entry(INDEX_DrvGradientFill, &DrvGradientFill);
        t[n++] = Entry(INDEX_DrvLineTo, &DrvLineTo);
        t[n++] = Entry(INDEX_DrvPlgBlt, &DrvPlgBlt);
      }
      t[n++] = base[i];
    }
    return t;
  }();
  return table;
}

}  // namespace

// Only null pointers are caught here; dhpdev is taken to be a devobj without further proof. The
// signature check comes in RenderPdevOfDevobj, for the render-core PDEV.
COemPDEVUni* PdevObjectOfSurface(const SURFOBJ* surface) {
  if (!surface || !surface->dhpdev) return nullptr;
  return PdevObjectOf(reinterpret_cast<const DEVOBJ*>(surface->dhpdev));
}

// Follows devobj, plug-in object and render-core PDEV in turn, and a gap at any step gives null.
// RmIsValidPdev has the last word, so a pointer it rejects is reported as missing.
RmPDEV* RenderPdevOfDevobj(DHPDEV dhpdev) {
  COemPDEVUni* object = dhpdev ? PdevObjectOf(reinterpret_cast<const DEVOBJ*>(dhpdev)) : nullptr;
  RmPDEV* pdev = object ? object->GetRenderPdev() : nullptr;
  return RmIsValidPdev(pdev) ? pdev : nullptr;
}

RmPDEV* RenderPdevOfSurface(const SURFOBJ* surface) { return surface ? RenderPdevOfDevobj(surface->dhpdev) : nullptr; }

// The returned pointer refers to a static table, so the caller need not copy or free it. The
// counts are written out here and must equal the array sizes.
const DRVFN* HookTable(bool special_host, ULONG* count) {
  if (count) *count = special_host ? 25 : 21;
  return special_host ? Table25().data() : Table21().data();
}

// --- Blits --------------------------------------------------------------------

BOOL DrvCopyBits(SURFOBJ* destination, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destination_rect,
                 POINTL* source_point) {
  RmTraceIn("DrvCopyBits");
  BOOL result = FALSE;
  // The clip, the colour translation and the source point are passed on unchecked. The source's
  // type is tested before the destination's, so a non-bitmap source leads to the white fill
  // whatever the destination is.
  if (!destination || !source || !destination_rect) {
    result = Refuse();
  } else if (source->iType != STYPE_BITMAP) {
    // From the device to a bitmap: the rectangle becomes white.
    result = EngEraseSurface(destination, destination_rect, 0xFFFFFFFF);
  } else if (destination->iType == STYPE_DEVICE) {
    // A copy has no scaling, so the source rectangle is given the destination's size; where to
    // read from is told by source_point. 0xCCCC is the plain source copy for foreground and
    // background alike, and the 0 after it is the kind number of CopyBits.
    RECTL source_rect = *destination_rect;
    CoreSurface core(destination);
    result = RmBitBlt(core.get(), source, nullptr, clip, xlate, destination_rect, &source_rect, source_point,
                               nullptr, nullptr, nullptr, 0xCCCC, 0, nullptr, 0);
  } else {
    result = Refuse();
  }
  return TraceResult("DrvCopyBits", result);
}

BOOL DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* target_rect,
               POINTL* source_point, POINTL* mask_point, BRUSHOBJ* brush, POINTL* brush_origin, ROP4 rop4) {
  RmTraceIn("DrvBitBlt");
  BOOL result = FALSE;
  // The source may be null here, because a raster operation can need only the brush or the target.
  if (!target || !target_rect) {
    result = Refuse();
  } else {
    // As in DrvCopyBits, source and target rectangles are equal because BitBlt does not scale.
    // Kind 2 marks the call as a BitBlt for RmBitBlt, and there is no colour adjustment or stretch
    // mode to hand over.
    RECTL source_rect = *target_rect;
    CoreSurface core(target);
    result = RmBitBlt(core.get(), source, mask, clip, xlate, target_rect, &source_rect, source_point,
                               mask_point, brush, brush_origin, rop4, 2, nullptr, 0);
  }
  return TraceResult("DrvBitBlt", result);
}

namespace {

// StretchBlt (kind 1) and StretchBltROP (kind 3): the source rectangle
// serves as source point too.
BOOL Stretch(const char* name, SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
             COLORADJUSTMENT* adjustment, RECTL* destination_rect, RECTL* source_rect, POINTL* mask_point, ULONG mode,
             BRUSHOBJ* brush, POINTL* brush_origin, ROP4 rop4, int kind) {
  RmTraceIn("%s", name);
  BOOL result = FALSE;
  if (!destination || !source_rect) {
    result = Refuse();
  } else {
    // A RECTL begins with left and top, in the layout of a POINTL's x and y, so the cast below
    // yields the rectangle's upper left corner. With a source rectangle of (10, 20, 110, 220) the
    // source point is (10, 20).
    CoreSurface core(destination);
    result = RmBitBlt(core.get(), source, mask, clip, xlate, destination_rect, source_rect,
                               reinterpret_cast<POINTL*>(source_rect), mask_point, brush, brush_origin, rop4, kind,
                               adjustment, mode);
  }
  return TraceResult(name, result);
}

}  // namespace

// A plain stretch has no brush and is always a source copy, hence the null brush and 0xCCCC. The
// unnamed POINTL, the halftone origin, is not used.
BOOL DrvStretchBlt(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   COLORADJUSTMENT* adjustment, POINTL*, RECTL* destination_rect, RECTL* source_rect,
                   POINTL* mask_point, ULONG mode) {
  return Stretch("DrvStretchBlt", destination, source, mask, clip, xlate, adjustment, destination_rect, source_rect,
                 mask_point, mode, nullptr, nullptr, 0xCCCC, 1);
}

// Unlike DrvStretchBlt, this passes the halftone origin on, in the place of the brush origin,
// together with the caller's brush and raster operation.
BOOL DrvStretchBltROP(SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                      COLORADJUSTMENT* adjustment, POINTL* halftone_origin, RECTL* destination_rect, RECTL* source_rect,
                      POINTL* mask_point, ULONG mode, BRUSHOBJ* brush, ROP4 rop4) {
  return Stretch("DrvStretchBltROP", destination, source, mask, clip, xlate, adjustment, destination_rect, source_rect,
                 mask_point, mode, brush, halftone_origin, rop4, 3);
}

BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate, ULONG hatch) {
  RmTraceIn("DrvRealizeBrush");
  // The target gets the same wrapping as in the drawing calls, and a null target stays null
  // through CoreSurface. Argument checks are left to RmRealizeBrush.
  CoreSurface core(target);
  return TraceResult("DrvRealizeBrush", RmRealizeBrush(brush, core.get(), pattern, mask, xlate, hatch));
}

BOOL DrvAlphaBlend(SURFOBJ* destination, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destination_rect,
                   RECTL* source_rect, BLENDOBJ* blend) {
  RmTraceIn("DrvAlphaBlend");
  CoreSurface core(destination);
  // The core's result goes only to the trace; the caller is told TRUE whatever it was. To find a
  // failed blend, look at the trace and not at the return value.
  TraceResult("DrvAlphaBlend",
              RmAlphaBlend(core.get(), source, clip, xlate, destination_rect, source_rect, blend));
  return TRUE;
}

BOOL DrvTransparentBlt(SURFOBJ* destination, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destination_rect,
                       RECTL* source_rect, ULONG transparent, ULONG reserved) {
  RmTraceIn("DrvTransparentBlt");
  CoreSurface core(destination);
  // Handled like DrvAlphaBlend: the real result is traced and TRUE is returned.
  TraceResult("DrvTransparentBlt", RmTransparentBlt(core.get(), source, clip, xlate, destination_rect,
                                                             source_rect, transparent, reserved));
  return TRUE;
}

// --- Paths and text ----------------------------------------------------------------

BOOL DrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                   POINTL* brush_origin, LINEATTRS* line, MIX mix) {
  RmTraceIn("DrvStrokePath");
  BOOL result = FALSE;
  // A geometric line has its width in world units and needs the transform to become device units,
  // so a null xform is refused only when LA_GEOMETRIC is set. A cosmetic line may come without
  // one.
  if (!surface || !path || !line || ((line->fl & LA_GEOMETRIC) && !xform)) {
    result = Refuse();
  } else {
    CoreSurface core(surface);
    // The stroke brush takes the pen's place and the fill brush is null; the options are 0 because
    // a fill mode has no meaning for a stroke.
    result = RmDrawPath(core.get(), path, clip, xform, brush, line, nullptr, brush_origin, mix, 0, kRmPathStroke);
  }
  return TraceResult("DrvStrokePath", result);
}

BOOL DrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brush_origin, MIX mix,
                 FLONG options) {
  RmTraceIn("DrvFillPath");
  BOOL result = FALSE;
  if (!surface || !path) {
    result = Refuse();
  } else {
    // The transform, pen and line attributes are null because a fill uses none of them.
    CoreSurface core(surface);
    result =
        RmDrawPath(core.get(), path, clip, nullptr, nullptr, nullptr, brush, brush_origin, mix, options, kRmPathFill);
  }
  return TraceResult("DrvFillPath", result);
}

BOOL DrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* pen,
                          LINEATTRS* line, BRUSHOBJ* fill, POINTL* brush_origin, MIX mix, FLONG options) {
  RmTraceIn("DrvStrokeAndFillPath");
  BOOL result = FALSE;
  // The same rule as in DrvStrokePath, since this call strokes the path too.
  if (!surface || !path || !line || ((line->fl & LA_GEOMETRIC) && !xform)) {
    result = Refuse();
  } else {
    // One call carries both brushes, pen before fill, so the core can deal with outline and
    // interior together.
    CoreSurface core(surface);
    result =
        RmDrawPath(core.get(), path, clip, xform, pen, line, fill, brush_origin, mix, options, kRmPathStrokeAndFill);
  }
  return TraceResult("DrvStrokeAndFillPath", result);
}

BOOL DrvTextOut(SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque_rect,
                BRUSHOBJ* foreground, BRUSHOBJ* opaque, POINTL* origin, MIX mix) {
  RmTraceIn("DrvTextOut");
  // No argument is checked here; a null surface reaches RmTextOut as null.
  CoreSurface core(surface);
  return TraceResult("DrvTextOut",
                     RmTextOut(core.get(), text, font, clip, extra, opaque_rect, foreground, opaque, origin, mix));
}

// --- Fonts ------------------------------------------------------------------------

IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG face, ULONG_PTR* id) {
  RmTraceIn("DrvQueryFont");
  RmTraceIn("Font Face = %ld", static_cast<long>(face));
  // Cleared before any check, so the caller finds a defined id on failure too.
  if (id) *id = 0;
  IFIMETRICS* result = nullptr;
  RmPDEV* pdev = RenderPdevOfDevobj(dhpdev);
  // A bad PDEV or face sets the error code. A face in range whose block is missing also returns
  // null, but leaves the last error as it was.
  if (!pdev || face < 1 || face > pdev->resident_fonts) {
    SetLastError(ERROR_INVALID_PARAMETER);
  } else if (RmDeviceFontBlock* block = FontBlock(pdev, face)) {
    result = block->Ifi();
  }
  RmTraceOut("DrvQueryFont RetValue = 0x%08X", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(result)));
  RmTraceTime("DrvQueryFont");
  return result;
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG face, ULONG mode, ULONG_PTR* id) {
  RmTraceIn("DrvQueryFontTree");
  RmTraceIn("Font Face = %ld", static_cast<long>(face));
  if (id) *id = 0;
  PVOID result = nullptr;
  RmPDEV* pdev = RenderPdevOfDevobj(dhpdev);
  // The face is checked before the mode, so both modes below can rely on a valid PDEV and a face
  // in range.
  if (!pdev || face < 1 || face > pdev->resident_fonts) {
    SetLastError(ERROR_INVALID_PARAMETER);
  } else if (mode == QFT_KERNPAIRS) {
    RmTracePrint("Mode = QFT_KERNPAIRS");
    RmDeviceFontBlock* block = FontBlock(pdev, face);
    // A font without kerning pairs gives null with no error code set, which tells it apart from a
    // refused call.
    if (block && block->kern_count != 0) result = block->Pairs();
  } else if (mode == QFT_GLYPHSET) {
    RmTracePrint("Mode = QFT_GLYPHSET");
    result = RmQueryFontTree(pdev, face);
  } else {
    RmTracePrint("Invalid iMode: %d", static_cast<int>(mode));
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  RmTraceOut("DrvQueryFontTree RetValue = 0x%08X", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(result)));
  RmTraceTime("DrvQueryFontTree");
  return result;
}

LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, PVOID metrics,
                      ULONG size) {
  RmTraceIn("DrvQueryFontData");
  RmPDEV* pdev = RenderPdevOfDevobj(dhpdev);
  // A null PDEV is passed on as it is; RmQueryFontData gets to decide on the arguments.
  const LONG result = RmQueryFontData(pdev, font, mode, glyph, data, static_cast<FD_DEVICEMETRICS*>(metrics), size);
  RmTraceOut("DrvQueryFontData RetValue = %ld", static_cast<long>(result));
  RmTraceTime("DrvQueryFontData");
  return result;
}

BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths, ULONG count) {
  RmTraceIn("DrvQueryAdvanceWidths");
  RmPDEV* pdev = RenderPdevOfDevobj(dhpdev);
  BOOL result = FALSE;
  if (!font || !glyphs || !widths || !pdev || (mode != QAW_GETWIDTHS && mode != QAW_GETEASYWIDTHS)) {
    result = Refuse();
  } else if (count == 0) {
    result = TRUE;
  } else if (font->iFace < 1 || font->iFace > pdev->resident_fonts) {
    result = Refuse();
  } else {
    RmDeviceFontBlock* block = FontBlock(pdev, font->iFace);
    XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
    if (block && xform) {
      // Sends a vector of 4096 units along x through the font's transform and takes its length, so
      // the scale also holds for rotated text. Dividing by 4096 later is the shift by 12. A
      // transform that halves sizes gives 2048.
      POINTL unit{4096, 0}, scaled{0, 0};
      XFORMOBJ_bApplyXform(xform, XF_LTOL, 1, &unit, &scaled);
      const LONG scale = static_cast<LONG>(RmIntHypot(scaled.x, scaled.y));
      auto* out = static_cast<USHORT*>(widths);
      for (ULONG i = 0; i < count; ++i) {
        // The average width is the fallback, used when the block has no reader or the reader knows
        // no width for this glyph.
        LONG width = block->Ifi()->fwdAveCharWidth;
        if (block->has_reader) {
          const WORD w = RmDevFontCharWidth(&block->reader, static_cast<WORD>(glyphs[i] & 0xFFFF));
          if (w != kRmNoWidth) width = w;
        }
        // Adding 8 and clearing the low four bits rounds to the nearest multiple of 16. A width of
        // 600 at scale 2048 gives 300, then 308, stored as 304. The product is formed in 64 bits
        // so that it cannot overflow a LONG before the shift.
        const long long value = ((static_cast<long long>(width) * scale) >> 12) + 8;
        out[i] = static_cast<USHORT>(value & 0xFFF0);
      }
      result = TRUE;
    }
  }
  return TraceResult("DrvQueryAdvanceWidths", result);
}

// The answer is the same for every font, so neither argument is named or read.
ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) {
  RmTraceIn("DrvGetGlyphMode");
  RmTraceOut("DrvGetGlyphMode RetValue = %ld", static_cast<long>(FO_GLYPHBITS));
  RmTraceTime("DrvGetGlyphMode");
  return FO_GLYPHBITS;
}

// --- Pages and the document end ---------------------------------------------------

BOOL OemStartPage(SURFOBJ* surface) {
  COemPDEVUni* object = PdevObjectOfSurface(surface);
  if (object) {
    const DEVOBJ* devobj = reinterpret_cast<const DEVOBJ*>(surface->dhpdev);
    OemDebugDump(kLogRenderStartPage, "<UNI::OEMStartPage>\tin", devobj->pPublicDM, object->GetDeviceModelMgr());
    // A job-info job reports success without starting a page, and page_started stays false for it.
    if (IsJobInfoJob(object)) return TRUE;
    // COemPDEVBase::TakeOver and OemResetPDEV read this flag to tell a reset before the first page
    // from one in mid-document. It is set before RmStartPage runs, so it does not depend on that
    // call's result.
    if (DocumentInfoUni* document = object->GetDocumentInfo()) document->page_started = true;
  }
  return RmStartPage(surface);
}

BOOL DrvSendPage(SURFOBJ* surface) {
  // Matches OemStartPage: a page that was never started in the core must not be sent either.
  if (IsJobInfoJob(PdevObjectOfSurface(surface))) return TRUE;
  return RmSendPage(surface);
}

BOOL DrvEndDoc(SURFOBJ* surface, FLONG flags) {
  COemPDEVUni* object = PdevObjectOfSurface(surface);
  // Turns the end of a job-info job into an abort, so RmEndJob is not run for it.
  if (IsJobInfoJob(object)) flags |= ED_ABORTDOC;
  RmTraceIn("DrvEndDoc");
  BOOL result = FALSE;
  if (RmPDEV* pdev = RenderPdevOfSurface(surface)) {
    // The downloaded fonts are removed first, while the output is still open. Then the job is
    // aborted or, if a page was started, ended; a document without pages does neither.
    // RmCloseOutput follows in all three cases.
    RmRemoveDownloadedFonts(pdev);
    if (flags & ED_ABORTDOC)
      RmAbortJob(pdev);
    else if (pdev->flags & kRmPdevPageStarted)
      RmEndJob(pdev);
    RmCloseOutput(pdev);
    // Clears the bits 0x00115004 and leaves the others, so that these marks of the finished
    // document do not carry over to the next one on this PDEV.
    pdev->flags &= 0xFFEEAFFB;
    result = TRUE;
  } else {
    result = Refuse();
  }
  RmTraceOut("DrvEndDoc RetValue = %d", result);
  RmTraceTime("DrvEndDoc");
  if (object) {
    // The document must be dropped before OemInstallHvbJob runs: finding none, that function
    // clears the settings pointers that referred to the document's buffers. This happens even when
    // the render-core PDEV was refused above.
    object->SetDocumentInfo(nullptr);
    OemInstallHvbJob(object);  // nothing of the document stays in the render core
  }
  return result;
}

// --- The special hosts' four -------------------------------------------------------

ULONG DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_SOLID; }

BOOL DrvPlgBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
               COLORADJUSTMENT* adjustment, POINTL* brush_origin, POINTFIX* points, RECTL* source_rect,
               POINTL* mask_point, ULONG mode) {
  // The work is left to the engine and its result is not passed on; DrvLineTo and DrvGradientFill
  // below do the same.
  EngPlgBlt(target, source, mask, clip, xlate, adjustment, brush_origin, points, source_rect, mask_point, mode);
  return TRUE;
}

BOOL DrvLineTo(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* bounds,
               MIX mix) {
  EngLineTo(surface, clip, brush, x1, y1, x2, y2, bounds, mix);
  return TRUE;
}

BOOL DrvGradientFill(SURFOBJ* surface, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices, ULONG vertex_count,
                     PVOID mesh, ULONG mesh_count, RECTL* bounds, POINTL* dither_origin, ULONG mode) {
  EngGradientFill(surface, clip, xlate, vertices, vertex_count, mesh, mesh_count, bounds, dither_origin, mode);
  return TRUE;
}

}  // namespace Qvpf
