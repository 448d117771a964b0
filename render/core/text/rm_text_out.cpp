/*
 * Writes a GDI text call as PCL XL. RmTextOut checks the page state, sets the clip, paints the
 * opaque rectangle, sends each batch of glyphs through RmOutputGlyphRun and ends with the extra
 * rectangles and the red-text mark, so later parts lie over earlier ones. A run sets its brush,
 * chooses a font class, computes the font, downloads what it needs and writes the text, in that
 * order, because the text selects its font by name. The text cache in the PDEV mirrors the
 * character state already sent; its force flag makes the next run write every attribute.
 */
#include "render/core/text/rm_text_out.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "render/core/graphics/rm_brush.h"
#include "render/core/graphics/rm_clip.h"
#include "render/core/graphics/rm_draw_state.h"
#include "render/core/graphics/rm_gstate.h"
#include "render/core/graphics/rm_image_colour.h"
#include "render/core/graphics/rm_path_writers.h"
#include "render/core/rm_devfonts.h"
#include "render/core/rm_settings.h"
#include "render/core/stream/rm_stream.h"
#include "render/core/text/rm_font_list.h"
#include "render/core/text/rm_font_subst.h"
#include "render/core/text/rm_red_text.h"
#include "render/core/text/rm_truetype.h"

namespace {

constexpr WORD kSettingTrueTypeOption = 17;
constexpr WORD kSettingColourMode = 270;
constexpr WORD kSettingTrueTypeAsBitmaps = 1335;

constexpr WORD kAttrCharAngle = 0xA1;
constexpr WORD kAttrCharScale = 0xA4;
constexpr WORD kAttrCharShear = 0xA5;
constexpr WORD kAttrCharSize = 0xA6;
constexpr WORD kAttrFontName = 0xA8;
constexpr WORD kAttrSymbolSet = 0xAA;
constexpr WORD kAttrTextData = 0xAB;
constexpr WORD kAttrCharSubModeArray = 0xAC;
constexpr WORD kAttrWritingMode = 0xAD;
constexpr WORD kAttrXSpacingData = 0xAF;
constexpr WORD kAttrYSpacingData = 0xB0;
constexpr WORD kAttrCharBoldValue = 0xB1;
constexpr BYTE kOpSetCharAttributes = 0x56;
constexpr BYTE kOpSetCharAngle = 0x64;
constexpr BYTE kOpSetCharScale = 0x65;
constexpr BYTE kOpSetCharShear = 0x66;
constexpr BYTE kOpSetFont = 0x6F;
constexpr BYTE kOpSetCharBoldValue = 0x7D;
constexpr BYTE kOpSetCharSubMode = 0x81;
constexpr BYTE kOpText = 0xA8;

ROP4 MixRop4(MIX mix) { return static_cast<ROP4>(RmMixToRop3((mix >> 8) & 0xF)) << 8 | RmMixToRop3(mix & 0xF); }

RECTL Normalised(const RECTL& r) {
  return {r.left < r.right ? r.left : r.right, r.top < r.bottom ? r.top : r.bottom, r.left < r.right ? r.right : r.left,
          r.top < r.bottom ? r.bottom : r.top};
}

// Results are collected with OR, here and in the other writers, so a failed write does not stop
// the later ones but still makes the return value -1.
int WriteAngle(RmPDEV* pdev, WORD angle) {
  int r = RmXlPutUInt16(pdev, angle);
  r |= RmXlPutAttrId(pdev, kAttrCharAngle);
  r |= RmStreamPutByte(pdev, kOpSetCharAngle);
  return r ? -1 : 0;
}

bool TrueTypeAsOutline(RmPDEV* pdev, FONTOBJ* font) {
  return (font->flFontType & FO_TYPE_TRUETYPE) && RmGetSettingLong(pdev, kSettingTrueTypeAsBitmaps) == 0;
}

}  // namespace

void RmTextSpacing(const STROBJ* text, ULONG count, const GLYPHPOS* positions, std::vector<SHORT>* x,
                   std::vector<SHORT>* y) {
  x->clear();
  y->clear();
  if (count == 0 || !positions) return;
  if (count == 1) {
    x->push_back(0);
    return;
  }
  if (text && text->ulCharInc) {
    // With a fixed advance every entry is the same, the last included: three glyphs at 60 in
    // reversed horizontal text give x = -60, -60, -60 and leave y empty.
    SHORT step = static_cast<SHORT>(text->ulCharInc);
    if (text->flAccel & SO_REVERSED) step = static_cast<SHORT>(-step);
    (text->flAccel & SO_HORIZONTAL ? x : y)->assign(count, step);
    return;
  }
  bool x_varies = false, y_varies = false;
  // An axis gets an array only if some glyph leaves the first one's coordinate. Positions 100,
  // 160, 250 on one baseline give x = 60, 90, 0 and no y; the last entry stays 0 because no glyph
  // follows it.
  for (ULONG i = 1; i < count; ++i) {
    x_varies = x_varies || positions[i].ptl.x != positions[0].ptl.x;
    y_varies = y_varies || positions[i].ptl.y != positions[0].ptl.y;
  }
  auto differences = [&](std::vector<SHORT>* out, bool along_x) {
    out->resize(count, 0);
    for (ULONG i = 0; i + 1 < count; ++i) {
      const LONG d =
          along_x ? positions[i + 1].ptl.x - positions[i].ptl.x : positions[i + 1].ptl.y - positions[i].ptl.y;
      (*out)[i] = static_cast<SHORT>(static_cast<WORD>(d));
    }
  };
  if (x_varies) differences(x, true);
  if (y_varies) differences(y, false);
}

int RmXlSetFont(RmPDEV* pdev, WORD name_length, const char* name, float char_size, WORD symbol_set) {
  if (!pdev || !name) return -1;
  RmTextStateCache& cache = pdev->text;
  // Sizes are compared exactly. The force flag is only read here; RmXlWriteText clears it, so a
  // call to this function alone leaves it set.
  if (!cache.force && cache.char_size == char_size && cache.symbol_set == symbol_set &&
      std::strncmp(cache.font_name, name, sizeof(cache.font_name)) == 0)
    return 0;
  cache.char_size = char_size;
  cache.symbol_set = symbol_set;
  std::memset(cache.font_name, 0, sizeof(cache.font_name));
  std::memcpy(cache.font_name, name, name_length < sizeof(cache.font_name) ? name_length : sizeof(cache.font_name) - 1);
  int r = RmXlPutUByteArray(pdev, name_length, reinterpret_cast<const BYTE*>(name));
  r |= RmXlPutAttrId(pdev, kAttrFontName);
  r |= RmXlPutReal32(pdev, char_size);
  r |= RmXlPutAttrId(pdev, kAttrCharSize);
  r |= RmXlPutUInt16(pdev, symbol_set);
  r |= RmXlPutAttrId(pdev, kAttrSymbolSet);
  r |= RmStreamPutByte(pdev, kOpSetFont);
  return r ? -1 : 0;
}

int RmXlWriteText(RmPDEV* pdev, FONTOBJ*, STROBJ* text, ULONG count, const GLYPHPOS* positions, const WORD* data,
                  const RmRunFont* run) {
  // The count goes into 16-bit array lengths below, hence the upper limit.
  if (!pdev || !positions || !data || !run || count == 0 || count > 0xFFFF) return -1;
  std::vector<SHORT> x, y;
  RmTextSpacing(text, count, positions, &x, &y);
  RmTextStateCache& cache = pdev->text;
  const bool force = cache.force != 0;
  int r = 0;
  if (force || cache.bold != run->bold) {
    cache.bold = run->bold;
    r |= RmXlPutReal32(pdev, run->bold);
    r |= RmXlPutAttrId(pdev, kAttrCharBoldValue);
    r |= RmStreamPutByte(pdev, kOpSetCharBoldValue);
  }
  if (force || cache.shear_x != run->shear_x || cache.shear_y != run->shear_y) {
    cache.shear_x = run->shear_x;
    cache.shear_y = run->shear_y;
    r |= RmXlPutReal32XY(pdev, run->shear_x, run->shear_y);
    r |= RmXlPutAttrId(pdev, kAttrCharShear);
    r |= RmStreamPutByte(pdev, kOpSetCharShear);
    // Shear and scale are each followed by the angle the cache already holds; a new angle is
    // written later, after the cursor. Under force this is left out, since the angle is then
    // written further down in any case.
    if (!force) r |= WriteAngle(pdev, cache.angle);
  }
  if (force || cache.scale_x != run->scale_x || cache.scale_y != run->scale_y) {
    cache.scale_x = run->scale_x;
    cache.scale_y = run->scale_y;
    r |= RmXlPutReal32XY(pdev, run->scale_x, run->scale_y);
    r |= RmXlPutAttrId(pdev, kAttrCharScale);
    r |= RmStreamPutByte(pdev, kOpSetCharScale);
    if (!force) r |= WriteAngle(pdev, cache.angle);
  }
  if (force || cache.sub_mode != run->sub_mode) {
    cache.sub_mode = run->sub_mode;
    r |= RmXlPutUByteArray(pdev, 1, &run->sub_mode);
    r |= RmXlPutAttrId(pdev, kAttrCharSubModeArray);
    r |= RmStreamPutByte(pdev, kOpSetCharSubMode);
  }
  if (force || cache.writing_mode != run->writing_mode) {
    cache.writing_mode = run->writing_mode;
    r |= RmXlPutUByte(pdev, run->writing_mode);
    r |= RmXlPutAttrId(pdev, kAttrWritingMode);
    r |= RmStreamPutByte(pdev, kOpSetCharAttributes);
  }
  const WORD name_length = static_cast<WORD>(strnlen(run->font_name, kRmFontNameMax));
  r |= RmXlSetFont(pdev, name_length, run->font_name, run->char_size, run->symbol_set);
  r |= RmXlSetCursor(pdev, RmPointL{positions[0].ptl.x, positions[0].ptl.y});
  if (force || cache.angle != run->angle) {
    cache.angle = run->angle;
    r |= WriteAngle(pdev, run->angle);
  }
  r |= RmXlPutUInt16Array(pdev, static_cast<WORD>(count), data);
  r |= RmXlPutAttrId(pdev, kAttrTextData);
  if (!x.empty()) {
    r |= RmXlPutSInt16Array(pdev, static_cast<WORD>(x.size()), x.data());
    r |= RmXlPutAttrId(pdev, kAttrXSpacingData);
  }
  if (!y.empty()) {
    r |= RmXlPutSInt16Array(pdev, static_cast<WORD>(y.size()), y.data());
    r |= RmXlPutAttrId(pdev, kAttrYSpacingData);
  }
  r |= RmStreamPutByte(pdev, kOpText);
  // Cleared only now, because RmXlSetFont above reads the flag itself and must still see it set.
  cache.force = 0;
  return r ? -1 : 0;
}

int RmSetTextBrush(RmPDEV* pdev, BRUSHOBJ* foreground, MIX mix, int layer) {
  if (!pdev || !foreground) return 0;
  if (RmXlSetROP(pdev, RmMixToRop3(mix & 0xF)) != 0) return 0;
  ULONG color = foreground->iSolidColor;
  // 0xFFFFFFFF in iSolidColor means that the brush has no single solid colour; such text is
  // printed black.
  if (color == 0xFFFFFFFF) color = 0;
  const BYTE bgr[3] = {static_cast<BYTE>(color), static_cast<BYTE>(color >> 8), static_cast<BYTE>(color >> 16)};
  if (RmIsStampActive(pdev)) {
    DWORD result = 0;
    if (RmClassifyImageColor(&result, &pdev->draw.colour.set, pdev, bgr, 1, 1, nullptr, 0, kRmSourceDirect24, 24) != 0)
      return 0;
  }
  if (RmXlSetPatternTxMode(pdev, 0) != 0 || RmXlSetSourceTxMode(pdev, 0) != 0) return 0;
  int selected;
  // The one place where the layer counts: on a stamp layer it tells the overlay brush which of the
  // two passes this is.
  if (RmIsStampActive(pdev) && RmGetStampLayer(pdev) != 0)
    selected = RmSetHatchOverlayBrush(pdev, kRmSelectBrush, bgr, layer != 0);
  else
    selected = RmSetSolidColor(pdev, bgr, kRmSelectBrush);
  if (!selected) return 0;
  return RmXlSetFillMode(pdev, 1) == 0 ? 1 : 0;
}

int RmChooseFontClass(RmPDEV* pdev, FONTOBJ* font, STROBJ* text, int* font_class, WORD* device_index,
                      int* glyph_index) {
  if (!pdev || !font || !text || !font_class || !device_index || !glyph_index) return -1;
  *device_index = kRmNoDeviceFont;
  *glyph_index = 0;
  *font_class = kRmFontTrueType;
  // Such a run holds glyph indexes instead of characters, so it never reaches the device-font
  // choices below.
  if (text->flAccel & SO_GLYPHINDEX_TEXTOUT) {
    *glyph_index = 1;
    *font_class = TrueTypeAsOutline(pdev, font) ? kRmFontTrueType : kRmFontBitmap;
    return 0;
  }
  if (font->flFontType & FO_TYPE_DEVICE) {
    // iFace counts from 1, so face 3 reads font_blocks[2]. Its font_id is then searched among the
    // device fonts, and a missing entry is a failure, not a reason to download the font.
    if (font->iFace < 1 || font->iFace > pdev->resident_fonts || !pdev->font_blocks || !pdev->device_fonts) return -1;
    const DWORD id = pdev->font_blocks[font->iFace - 1]->font_id;
    for (WORD i = 0; i < pdev->device_font_count; ++i) {
      if (pdev->device_fonts[i].font_id == id) {
        *font_class = kRmFontDevice;
        *device_index = i;
        return 0;
      }
    }
    return -1;
  }
  // Substitution is tried only when the setting is 3. An index left at kRmNoDeviceFont means that
  // no substitute was found, and the run goes on to the download classes.
  if (RmGetSettingShort(pdev, kSettingTrueTypeOption) == 3) {
    WORD index = kRmNoDeviceFont;
    if (RmSubstituteDeviceFont(pdev, font, &index) != 0) return -1;
    if (index != kRmNoDeviceFont) {
      *font_class = kRmFontDevice;
      *device_index = index;
      return 0;
    }
  }
  // Not substituted: TrueType fonts go as outlines unless setting 1335 asks
  // for bitmaps.
  *font_class = TrueTypeAsOutline(pdev, font) ? kRmFontTrueType : kRmFontBitmap;
  return 0;
}

int RmOutputGlyphRun(RmPDEV* pdev, BRUSHOBJ* foreground, ULONG count, GLYPHPOS* positions, FONTOBJ* font, STROBJ* text,
                     const WCHAR* chars, MIX mix, int layer) {
  // Comes before the test of chars, so an empty batch does not fail the whole call for want of
  // characters.
  if (count == 0) return 1;
  if (!chars || !positions || count > 0xFFFF) return 0;
  if (!RmSetTextBrush(pdev, foreground, mix, layer)) return 0;
  // A copy, because the steps below may rewrite it while the caller's characters are still needed
  // for the glyph download.
  std::vector<WORD> buffer(chars, chars + count);
  int font_class = kRmFontTrueType, glyph_index = 0;
  WORD device_index = kRmNoDeviceFont;
  if (RmChooseFontClass(pdev, font, text, &font_class, &device_index, &glyph_index) != 0) return 0;
  // The class is passed by address and may change here, so a run that started with a device font
  // can still take the download path below.
  if (font_class == kRmFontDevice && RmCheckDeviceFontChars(pdev, font, count, &font_class,
                                                            reinterpret_cast<WCHAR*>(buffer.data()), device_index) != 0)
    return 0;
  IFIMETRICS* ifi = FONTOBJ_pifi(font);
  if (!ifi) return 0;
  RmRunFont run{};
  RmTtFontInfo tt{};
  if (RmComputeFontTransform(pdev, font, text, &font_class, device_index, &run, &tt, ifi) != 0) return 0;
  if (font_class != kRmFontDevice) {
    // Downloaded fonts are addressed by glyph handle, of which the low 16 bits are kept; the
    // handles replace the characters in the buffer.
    for (ULONG i = 0; i < count; ++i) buffer[i] = static_cast<WORD>(positions[i].hg);
    if (RmEnsureDownloadedFont(pdev, font, text, count, font_class, &run, &tt) != 0) return 0;
    if (RmDownloadRunGlyphs(pdev, font, text, count, positions, font_class, &run, &tt, buffer.data(), chars) != 0)
      return 0;
  }
  return RmXlWriteText(pdev, font, text, count, positions, buffer.data(), &run) == 0 ? 1 : 0;
}

BOOL RmTextOut(SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque_rect,
               BRUSHOBJ* foreground, BRUSHOBJ* opaque, POINTL* origin, MIX mix) {
  RmPDEV* pdev = RmPdevFromSurface(surface);
  if (!pdev || !text || !font || !foreground) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A suppressed page fails the call; a skipped one reports success and writes nothing.
  if (pdev->draw.page_flags & kRmPageDrawingSuppressed) return FALSE;
  if (pdev->draw.page_flags & kRmPageDrawingSkipped) return TRUE;
  const RmPageServices& services = pdev->draw.services;
  // Both services are optional. Images still pending are flushed before any text is written, so
  // that they end up below it.
  if (services.begin_page_output && services.begin_page_output(pdev) == -1) return FALSE;
  if (services.flush_pending_images && services.flush_pending_images(pdev, 1) != 0) return FALSE;

  const RmStampState& stamp = pdev->draw.stamp;
  // In two stamp cases the clip already in force stays and the one of this call is ignored: a
  // header or footer stamp off the stamp page, and a stamp page without stamp_clip.
  const bool keep_clip =
      (stamp.mode && stamp.header_footer && !stamp.stamp_page) || (stamp.stamp_page && !stamp.stamp_clip);
  if (!keep_clip && !RmSetClip(pdev, clip, nullptr, nullptr)) return FALSE;

  const ROP4 rop4 = MixRop4(mix);
  if (opaque_rect) {
    const RECTL r = Normalised(*opaque_rect);
    if (!RmSetBrush(pdev, kRmSelectBrush, origin, opaque, &rop4) || RmXlSetNullPen(pdev) != 0 ||
        RmXlSetFillMode(pdev, 1) != 0 || RmXlRectangle(pdev, r.left, r.top, r.right, r.bottom) != 0)
      return FALSE;
  }

  DWORD emphasis = 0;
  // Tested before the colour is changed, since black would no longer count as red. The 0 is stored
  // in the brush object itself, which the glyphs, the extra rectangles and the mark all use
  // afterwards.
  if (RmIsRedTextRun(foreground->iSolidColor, text)) {
    emphasis = pdev->job_attributes.emphasis;
    if (emphasis && RmQuerySetting(pdev, kSettingColourMode, kRmTypeShort, 2) == 1) foreground->iSolidColor = 0;
  }

  const bool stamp_layer = RmIsStampActive(pdev) && RmGetStampLayer(pdev) != 0;
  auto run = [&](ULONG count, GLYPHPOS* positions, const WCHAR* chars) {
    // On a stamp layer each batch is written twice at the same place, as layer 0 and then as layer
    // 1; when the first pass fails the second is not tried.
    if (!RmOutputGlyphRun(pdev, foreground, count, positions, font, text, chars, mix, 0)) return false;
    return !stamp_layer || RmOutputGlyphRun(pdev, foreground, count, positions, font, text, chars, mix, 1);
  };
  if (text->pgp) {
    if (!run(text->cGlyphs, text->pgp, text->pwszOrg)) return FALSE;
  } else {
    const WCHAR* chars = text->pwszOrg;
    ULONG left = text->cGlyphs;
    STROBJ_vEnumStart(text);
    for (BOOL more = TRUE; more;) {
      ULONG count = 0;
      GLYPHPOS* positions = nullptr;
      // The return value tells whether more batches follow, so the batch just delivered is written
      // even when it is FALSE.
      more = STROBJ_bEnum(text, &count, &positions);
      // A batch longer than the characters left has no characters.
      const WCHAR* batch = chars && count <= left ? chars : nullptr;
      if (!run(count, positions, batch)) return FALSE;
      if (chars && count <= left) {
        chars += count;
        left -= count;
      }
    }
  }

  if (extra) {
    // The brush is set again because each glyph run has selected its own.
    if (!RmSetBrush(pdev, kRmSelectBrush, origin, foreground, &rop4) || RmXlSetNullPen(pdev) != 0 ||
        RmXlSetFillMode(pdev, 1) != 0)
      return FALSE;
    // The list has no count; a rectangle of four zeros ends it.
    for (const RECTL* e = extra; e->left || e->top || e->right || e->bottom; ++e) {
      const RECTL r = Normalised(*e);
      if (RmXlRectangle(pdev, r.left, r.top, r.right, r.bottom) != 0) return FALSE;
    }
  }
  if (emphasis && !RmDrawRedEmphasis(pdev, foreground, text, font)) return FALSE;
  return TRUE;
}
