/*
 * Draws colour-keyed and per-pixel-alpha images as masked blits, and builds the records of
 * realised brushes. Both blits ask Capable first; MaskWork then makes a copy of the source, an
 * all-ones mask and a black-and-white translation. A builder clears the mask bits of the pixels to
 * leave out and whitens them in the copy, and RmMaskBlt gets source, copy and mask together. When
 * nothing was drawn, the engine's own call receives the original arguments. Blends without
 * per-pixel alpha go through RmSetAlphaRop and RmBitBlt instead. RmRealizeBrush stands apart and
 * shares just the row and pixel helpers.
 */
#include "render/core/graphics/rm_mask_blits.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/kernel.h"
#include "render/core/graphics/rm_bitblt.h"
#include "render/core/graphics/rm_brush.h"
#include "render/core/graphics/rm_draw_state.h"
#include "render/core/rm_pdev.h"

namespace {

// All three colour bytes are equal, so the value is white in RGB and in BGR order alike.
constexpr ULONG kWhite = 0xFFFFFF;

// A work surface: the SURFOBJ and its bits in one block.
struct WorkSurface {
  // Must stay the first member: RmFreeWorkSurface casts the SURFOBJ pointer back to the block that
  // was allocated.
  SURFOBJ so;
  BYTE bits[1];
};

// Takes every field from shape except pvBits and cjBits. pvScan0 is still the shape's afterwards,
// so the caller must point it into the new bits before any row is used.
SURFOBJ* MakeSurface(const SURFOBJ& shape, std::size_t bytes) {
  void* block = std::calloc(1, offsetof(WorkSurface, bits) + (bytes ? bytes : 1));
  if (!block) return nullptr;
  auto* work = static_cast<WorkSurface*>(block);
  work->so = shape;
  work->so.pvBits = work->bits;
  work->so.cjBits = static_cast<ULONG>(bytes);
  return &work->so;
}

// Row 0 is at pvScan0 and lDelta is negative for a bottom-up bitmap, so the product has to be
// signed; widening y first keeps it from overflowing 32 bits on a 64-bit build.
BYTE* RowOf(const SURFOBJ* s, LONG y) {
  return static_cast<BYTE*>(s->pvScan0) + static_cast<std::ptrdiff_t>(y) * s->lDelta;
}

// The value of pixel x of a row in the source's format.
ULONG ReadPixel(const BYTE* row, LONG x, ULONG format) {
  switch (format) {
    case BMF_1BPP:
      // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case BMF_4BPP:
      // The even pixel is the high half of the byte: pixel 5 is the low half of byte 2.
      return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0xF;
    case BMF_8BPP:
      return row[x];
    case BMF_16BPP:
      return static_cast<ULONG>(row[2 * x] | row[2 * x + 1] << 8);
    case BMF_24BPP:
      return static_cast<ULONG>(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16);
    case BMF_32BPP:
      // The top byte is made unsigned before its shift, since 0x80 or more shifted by 24 as an int
      // would run into the sign bit.
      return static_cast<ULONG>(row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16) |
             static_cast<ULONG>(row[4 * x + 3]) << 24;
    default:
      return 0;
  }
}

// Below 8 bits a pixel the byte is read, changed and written back, so the neighbouring pixels in
// it survive. An unknown format writes nothing.
void WritePixel(BYTE* row, LONG x, ULONG format, ULONG value) {
  switch (format) {
    case BMF_1BPP: {
      const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
      row[x / 8] = static_cast<BYTE>(value & 1 ? row[x / 8] | bit : row[x / 8] & ~bit);
      break;
    }
    case BMF_4BPP:
      row[x / 2] = static_cast<BYTE>(x % 2 == 0 ? (row[x / 2] & 0x0F) | (value & 0xF) << 4
                                                : (row[x / 2] & 0xF0) | (value & 0xF));
      break;
    case BMF_8BPP:
      row[x] = static_cast<BYTE>(value);
      break;
    case BMF_16BPP:
      row[2 * x] = static_cast<BYTE>(value);
      row[2 * x + 1] = static_cast<BYTE>(value >> 8);
      break;
    case BMF_24BPP:
      for (int i = 0; i < 3; ++i) row[3 * x + i] = static_cast<BYTE>(value >> (8 * i));
      break;
    case BMF_32BPP:
      for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<BYTE>(value >> (8 * i));
      break;
    default:
      break;
  }
}

void ClearMaskBit(SURFOBJ* mask, LONG x, LONG y) {
  BYTE* row = RowOf(mask, y);
  row[x / 8] = static_cast<BYTE>(row[x / 8] & ~(0x80 >> (x % 8)));
}

// XLATEOBJ_iXlate reports failure as 0xFFFFFFFF, whose low 24 bits would pass for white, so that
// value is ruled out. The callers check xlate for null.
bool TranslatesToWhite(XLATEOBJ* xlate, ULONG value) { return (XLATEOBJ_iXlate(xlate, value) & 0xFFFFFF) == kWhite &&
                                                              XLATEOBJ_iXlate(xlate, value) != 0xFFFFFFFF; }

// The format range admits the plain 1 to 32 bit layouts and shuts out the run-length, JPEG and PNG
// ones, which have no directly addressable pixels. The positive sizes also make the later casts to
// size_t valid.
bool Usable(const SURFOBJ* s) {
  return s && s->pvScan0 && s->sizlBitmap.cx > 0 && s->sizlBitmap.cy > 0 && s->iBitmapFormat >= BMF_1BPP &&
         s->iBitmapFormat <= BMF_32BPP;
}

// The copy, the mask and the two-entry table of one blit, freed together.
struct MaskWork {
  // The pointers start as null so that the destructor can run after a Make that got just some of
  // the three; each free function accepts null.
  SURFOBJ* copy = nullptr;
  SURFOBJ* mask = nullptr;
  XLATEOBJ* mono = nullptr;
  ~MaskWork() {
    RmFreeWorkSurface(copy);
    RmFreeWorkSurface(mask);
    RmFreeMonoXlate(mono);
  }
  bool Make(const SURFOBJ* source) {
    copy = RmCopySurface(source);
    mask = RmCreateMaskSurface(source);
    mono = RmCreateMonoXlate();
    return copy && mask && mono;
  }
};

// Gives the PDEV only when the job attributes hold the asked capability bit, so one null test
// covers both a foreign surface and a missing capability.
RmPDEV* Capable(SURFOBJ* destination, DWORD bit) {
  RmPDEV* pdev = RmPdevFromSurface(destination);
  if (!pdev || !(pdev->job_attributes.transparency_method & bit)) return nullptr;
  return pdev;
}

}  // namespace

SURFOBJ* RmCopySurface(const SURFOBJ* source) {
  if (!Usable(source) || !source->pvBits) return nullptr;
  // The copy inherits the stride, format and direction of the source, so the same x, y and pixel
  // format address the same pixel in both.
  SURFOBJ* copy = MakeSurface(*source, source->cjBits);
  if (!copy) return nullptr;
  std::memcpy(copy->pvBits, source->pvBits, source->cjBits);
  // The scan-0 row keeps its distance from the start of the bits.
  const std::ptrdiff_t offset = static_cast<const BYTE*>(source->pvScan0) - static_cast<const BYTE*>(source->pvBits);
  // For a bottom-up source of 10 rows of 4 bytes, scan 0 is at byte 36 with a stride of -4; the
  // copy needs the same 36, or its rows would run out of the block.
  copy->pvScan0 = static_cast<BYTE*>(copy->pvBits) + offset;
  return copy;
}

SURFOBJ* RmCreateMaskSurface(const SURFOBJ* source) {
  if (!Usable(source)) return nullptr;
  // Rows are padded to whole bytes, not to 4: a width of 10 gives 2 bytes. Code that walks the
  // mask must go by lDelta.
  const LONG stride = (source->sizlBitmap.cx + 7) / 8;
  const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(source->sizlBitmap.cy);
  SURFOBJ shape{};
  shape.sizlBitmap = source->sizlBitmap;
  shape.lDelta = stride;
  shape.iBitmapFormat = BMF_1BPP;
  shape.iType = STYPE_BITMAP;
  // Mask rows are stored top-down even when the source is bottom-up. Row y still matches in both,
  // because each surface counts from its own pvScan0.
  shape.fjBitmap = BMF_TOPDOWN;
  SURFOBJ* mask = MakeSurface(shape, bytes);
  if (!mask) return nullptr;
  mask->pvScan0 = mask->pvBits;
  std::memset(mask->pvBits, 0xFF, bytes);
  return mask;
}

void RmFreeWorkSurface(SURFOBJ* surface) {
  if (surface) std::free(reinterpret_cast<WorkSurface*>(surface));
}

XLATEOBJ* RmCreateMonoXlate() {
  // The table lies directly behind the XLATEOBJ in one block, so a single free releases both.
  void* block = std::calloc(1, sizeof(XLATEOBJ) + 2 * sizeof(ULONG));
  if (!block) return nullptr;
  auto* xlate = static_cast<XLATEOBJ*>(block);
  auto* table = reinterpret_cast<ULONG*>(static_cast<BYTE*>(block) + sizeof(XLATEOBJ));
  table[0] = 0x000000;
  table[1] = kWhite;
  xlate->flXlate = XO_TABLE;
  xlate->iSrcType = PAL_INDEXED;
  xlate->iDstType = PAL_RGB;
  xlate->cEntries = 2;
  xlate->pulXlate = table;
  return xlate;
}

void RmFreeMonoXlate(XLATEOBJ* xlate) { std::free(xlate); }

LONG RmFindWhiteValue(const SURFOBJ* source, XLATEOBJ* xlate) {
  if (!source) return -1;
  switch (source->iBitmapFormat) {
    case BMF_1BPP:
    case BMF_4BPP:
    case BMF_8BPP: {
      if (!xlate) return -1;
      const ULONG depth = source->iBitmapFormat == BMF_1BPP ? 1 : source->iBitmapFormat == BMF_4BPP ? 4 : 8;
      // Without a table, the translation is asked for each index.
      const ULONG count = xlate->pulXlate && (xlate->flXlate & XO_TABLE) ? xlate->cEntries : 1u << depth;
      // Bounded by the table and by the depth: a 4-bit source with a table of 20 entries tries
      // indexes 0 to 15. The lowest white index wins.
      for (ULONG i = 0; i < count && i < (1u << depth); ++i) {
        const ULONG colour = xlate->pulXlate && (xlate->flXlate & XO_TABLE) ? xlate->pulXlate[i]
                                                                             : XLATEOBJ_iXlate(xlate, i);
        if ((colour & 0xFFFFFF) == kWhite && colour != 0xFFFFFFFF) return static_cast<LONG>(i);
      }
      return -1;
    }
    case BMF_16BPP:
      // Which bits carry colour depends on the 16-bit layout, so all 16 bits set, the low 15 and
      // the high 15 are tried in turn and the translation decides. Without a translation there is
      // no answer.
      for (ULONG v : {0xFFFFu, 0x7FFFu, 0xFFFEu})
        if (xlate && TranslatesToWhite(xlate, v)) return static_cast<LONG>(v);
      return -1;
    case BMF_24BPP:
      return (!xlate || TranslatesToWhite(xlate, kWhite)) ? static_cast<LONG>(kWhite) : -1;
    case BMF_32BPP:
      if (!xlate || TranslatesToWhite(xlate, kWhite)) return static_cast<LONG>(kWhite);
      // 0xFFFFFF00 covers layouts with the colour in the upper three bytes. As a LONG it is -256,
      // distinct from the -1 for "none", and the callers' cast to ULONG restores the same bits.
      if (TranslatesToWhite(xlate, 0xFFFFFF00u)) return -256;
      return -1;
    default:
      return -1;
  }
}

int RmBuildColorKeyMask(const SURFOBJ* source, XLATEOBJ* xlate, ULONG key, SURFOBJ* copy, SURFOBJ* mask,
                        int* white_found) {
  if (!Usable(source) || !copy || !mask) return 0;
  const LONG white = RmFindWhiteValue(source, xlate);
  const bool found = white != -1;
  if (white_found) *white_found = found ? 1 : 0;
  const ULONG format = source->iBitmapFormat;
  for (LONG y = 0; y < source->sizlBitmap.cy; ++y) {
    const BYTE* row = RowOf(source, y);
    for (LONG x = 0; x < source->sizlBitmap.cx; ++x) {
      // The key is compared in the source's own format, before translation. Pixels are read from
      // the source and written to the copy, so whitening cannot affect a later comparison.
      if (ReadPixel(row, x, format) != key) continue;
      ClearMaskBit(mask, x, y);
      // With no white value the copy keeps the original pixel and the mask alone marks it;
      // white_found lets the blit tell the two cases apart.
      if (found) WritePixel(RowOf(copy, y), x, format, static_cast<ULONG>(white));
    }
  }
  return 1;
}

int RmBuildAlphaMask(const SURFOBJ* source, XLATEOBJ* xlate, SURFOBJ* copy, SURFOBJ* mask, int* white_found) {
  if (!Usable(source) || source->iBitmapFormat != BMF_32BPP || !copy || !mask) return 0;
  const LONG white = RmFindWhiteValue(source, xlate);
  const bool found = white != -1;
  if (white_found) *white_found = found ? 1 : 0;
  for (LONG y = 0; y < source->sizlBitmap.cy; ++y) {
    const BYTE* row = RowOf(source, y);
    for (LONG x = 0; x < source->sizlBitmap.cx; ++x) {
      // Alpha is the fourth byte of the pixel. It is a threshold, not a blend: 0x7F is left out,
      // 0x80 is drawn at full strength.
      if (row[4 * x + 3] >= 0x80) continue;  // drawn unblended
      ClearMaskBit(mask, x, y);
      if (found) WritePixel(RowOf(copy, y), x, BMF_32BPP, static_cast<ULONG>(white));
    }
  }
  return 1;
}

BOOL RmTransparentBlt(SURFOBJ* destination, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destination_rect,
                      RECTL* source_rect, ULONG transparent, ULONG reserved) {
  if (!Capable(destination, kRmCanTransparentBlt)) return FALSE;
  BOOL drawn = FALSE;
  if (!source_rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
  } else if (source && source->iBitmapFormat >= BMF_1BPP && source->iBitmapFormat <= BMF_32BPP) {
    // Lives until RmMaskBlt has returned, then frees all three surfaces before any fall-back to
    // the engine.
    MaskWork work;
    int white = 0;
    if (work.Make(source) && RmBuildColorKeyMask(source, xlate, transparent, work.copy, work.mask, &white) == 1)
      drawn = RmMaskBlt(destination, source, work.copy, work.mask, clip, xlate, work.mono, destination_rect,
                        source_rect, white);
  }
  if (drawn) return drawn;
  // Failed allocations, formats outside the range and an RmMaskBlt that drew nothing all come
  // here.
  return EngTransparentBlt(destination, source, clip, xlate, destination_rect, source_rect, transparent, reserved);
}

BOOL RmAlphaBlend(SURFOBJ* destination, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destination_rect,
                  RECTL* source_rect, BLENDOBJ* blend) {
  if (!Capable(destination, kRmCanAlphaBlend)) return FALSE;
  if (!source_rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL drawn = FALSE;
  // Per-pixel alpha goes through the mask and needs a 32-bit source; other depths leave drawn
  // FALSE and fall to the engine. Any other blend is expressed as a raster operation for the whole
  // image.
  if (blend && blend->BlendFunction.AlphaFormat == AC_SRC_ALPHA) {
    if (source && source->iBitmapFormat == BMF_32BPP) {
      MaskWork work;
      int white = 0;
      if (work.Make(source) && RmBuildAlphaMask(source, xlate, work.copy, work.mask, &white) == 1)
        drawn = RmMaskBlt(destination, source, work.copy, work.mask, clip, xlate, work.mono, destination_rect,
                          source_rect, white);
    }
  } else if (blend) {
    ROP4 rop4 = 0xCACA;
    // Has to precede the blit: it receives rop4 by address, and the blit uses whatever value is
    // there afterwards.
    const int selected = RmSetAlphaRop(destination, &blend->BlendFunction, &rop4);
    POINTL point{source_rect->left, source_rect->top};
    const BOOL blitted = RmBitBlt(destination, source, nullptr, clip, xlate, destination_rect, source_rect, &point,
                                  nullptr, nullptr, nullptr, rop4, kRmBltStretchBltRop, nullptr, 4);
    drawn = selected && blitted ? TRUE : FALSE;
  }
  if (drawn) return drawn;
  return EngAlphaBlend(destination, source, clip, xlate, destination_rect, source_rect, blend);
}

BOOL RmRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch) {
  RmPDEV* pdev = RmPdevFromSurface(target);
  if (!brush || !pattern || !pdev) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Values below HS_DDI_MAX name a stock hatch. Such a record holds the hatch number and the
  // palette but no rows, and its size and format fields stay 0.
  const bool bitmap = hatch >= HS_DDI_MAX;
  const ULONG format = pattern->iBitmapFormat;
  const LONG width = pattern->sizlBitmap.cx, height = pattern->sizlBitmap.cy;
  std::size_t row_bytes = 0, pattern_bytes = 0;
  LONG out_format = 0;
  if (bitmap) {
    ULONG bits = 0;
    switch (format) {
      case BMF_1BPP:
      case BMF_4BPP:
      case BMF_8BPP:
        bits = format == BMF_1BPP ? 1 : format == BMF_4BPP ? 4 : 8;
        out_format = static_cast<LONG>(format);
        break;
      case BMF_16BPP:
      case BMF_24BPP:
      case BMF_32BPP:
        // The deeper formats are all stored as 24-bit colour; indexed ones keep their depth and
        // rely on the palette in the record.
        bits = 24;
        out_format = kRmBrush24Bit;
        break;
      default:
        return FALSE;
    }
    if (width <= 0 || height <= 0 || !pattern->pvScan0) return FALSE;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 units, so
    // 16 bytes.
    row_bytes = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    pattern_bytes = row_bytes * static_cast<std::size_t>(height);
  }
  const ULONG entries = xlate && (xlate->flXlate & XO_TABLE) && xlate->pulXlate ? xlate->cEntries : 0;
  const std::size_t size = sizeof(RmRealizedBrush) + pattern_bytes + 4 * static_cast<std::size_t>(entries);
  // The offset and count fields are LONG, so a larger record could not be described.
  if (size > 0x7FFFFFFF) return FALSE;
  auto* record = static_cast<RmRealizedBrush*>(BRUSHOBJ_pvAllocRbrush(brush, static_cast<ULONG>(size)));
  if (!record) return FALSE;
  std::memset(record, 0, size);
  record->hatch = static_cast<LONG>(hatch);
  record->palette_count = static_cast<LONG>(entries);
  // The record is laid out as header, rows, palette. An 8 x 8 pattern at 24 bits has 8 rows of 24
  // bytes, which puts the palette 192 bytes behind the header.
  record->palette_offset = static_cast<LONG>(sizeof(RmRealizedBrush) + pattern_bytes);
  BYTE* base = reinterpret_cast<BYTE*>(record);
  for (ULONG i = 0; i < entries; ++i) {
    const ULONG colour = xlate->pulXlate[i];
    for (int k = 0; k < 4; ++k) base[record->palette_offset + 4 * i + k] = static_cast<BYTE>(colour >> (8 * k));
  }
  if (bitmap) {
    record->width = width;
    record->height = height;
    record->format = out_format;
    // Rows are written from row 0 onwards, so the record is top-down whatever the pattern's own
    // direction; bit 0 (BMF_TOPDOWN) records that.
    record->flags = static_cast<DWORD>(pattern->fjBitmap) | 1;
    BYTE* rows = base + sizeof(RmRealizedBrush);
    for (LONG y = 0; y < height; ++y) {
      const BYTE* in = RowOf(pattern, y);
      BYTE* out = rows + row_bytes * static_cast<std::size_t>(y);
      if (out_format != kRmBrush24Bit) {
        // Copies the padding as well, so the pattern's rows must be padded to 4 bytes too.
        std::memcpy(out, in, row_bytes);
        continue;
      }
      for (LONG x = 0; x < width; ++x) {
        ULONG colour = 0;
        if (format == BMF_24BPP) {
          colour = ReadPixel(in, x, format);
        } else {
          const ULONG value = ReadPixel(in, x, format);
          colour = xlate ? XLATEOBJ_iXlate(xlate, value) : value;
        }
        for (int k = 0; k < 3; ++k) out[3 * x + k] = static_cast<BYTE>(colour >> (8 * k));
      }
    }
  }
  // Set last, once the record is complete; the failure returns above leave the assignment undone.
  brush->pvRbrush = record;
  return TRUE;
}
