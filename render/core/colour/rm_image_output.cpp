/*
 * Turns a rectangle of a GDI surface into a PCL XL image on the page. RmReadSourceImage copies the
 * rectangle into tightly packed rows, translating, scaling and mirroring on the way. RmOutputImage
 * then builds the palette, classifies and colour-converts, may queue a direct image while a group
 * is open, may turn the rows by 90 degrees, and writes the operators and data. RmOutputMonoImage
 * is the shorter two-colour path over the same reader. Pixels stay in blue, green, red order until
 * just before lossless or raw output, because the JPEG writer expects that order.
 */
#include "render/core/colour/rm_image_output.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/memory.h"
#include "render/core/colour/rm_colour_match.h"
#include "render/core/colour/rm_image_compress.h"
#include "render/core/colour/rm_pending_images.h"
#include "render/core/graphics/rm_gstate.h"
#include "render/core/graphics/rm_image_colour.h"
#include "render/core/graphics/rm_image_writers.h"
#include "render/core/graphics/rm_path_writers.h"
#include "render/core/page/rm_image_context.h"
#include "render/core/rm_base.h"
#include "render/core/stream/rm_stream.h"

namespace {

// Also serves as the mask that drops a colour's fourth byte before it is compared with black or
// white.
constexpr ULONG kWhite = 0xFFFFFF;
constexpr BYTE kColourSpaceGrey = 1;
constexpr BYTE kColourSpaceRgb = 2;
constexpr int kBitReversalLock = 4;

BYTE g_reversed[256];
bool g_reversed_built = false;

// The 256-entry table is filled on first use under the lock. Afterwards it is not written again,
// so callers can read it once the lock is released. Example: 0xB0 (10110000) maps to 0x0D
// (00001101).
const BYTE* ReversalTable() {
  RmLockHold hold(kBitReversalLock);
  if (!g_reversed_built) {
    for (int i = 0; i < 256; ++i) {
      BYTE r = 0;
      for (int b = 0; b < 8; ++b)
        if (i & (1 << b)) r = static_cast<BYTE>(r | (0x80 >> b));
      g_reversed[i] = r;
    }
    g_reversed_built = true;
  }
  return g_reversed;
}

// Without a translation object the colour passes unchanged, so callers need no null test of their
// own.
ULONG Xlate(XLATEOBJ* xlate, ULONG colour) { return xlate ? XLATEOBJ_iXlate(xlate, colour) : colour; }

// Below 8 bits the leftmost pixel sits in the high bits: at 1 bit, x = 10 is byte 1 shifted right
// by 5; at 4 bits, an even x is the high half. Wider pixels are put together with the lowest byte
// first.
ULONG PixelAt(const BYTE* row, DWORD x, DWORD bits) {
  switch (bits) {
    case 1:
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
      return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    case 8:
      return row[x];
    case 16:
      return row[2 * x] | static_cast<ULONG>(row[2 * x + 1]) << 8;
    case 24:
      return row[3 * x] | static_cast<ULONG>(row[3 * x + 1]) << 8 | static_cast<ULONG>(row[3 * x + 2]) << 16;
    default:
      return row[4 * x] | static_cast<ULONG>(row[4 * x + 1]) << 8 | static_cast<ULONG>(row[4 * x + 2]) << 16 |
             static_cast<ULONG>(row[4 * x + 3]) << 24;
  }
}

// Shifts a whole row left by `bits` bits (0 to 7), in place.
void ShiftLeft(BYTE* row, DWORD bytes, DWORD bits) {
  if (!bits) return;
  // Runs from left to right so that row[i + 1] still holds its old value when byte i takes bits
  // from it. Zeros enter at the end: {0x12, 0x30} shifted by 4 becomes {0x23, 0x00}.
  for (DWORD i = 0; i < bytes; ++i)
    row[i] = static_cast<BYTE>(row[i] << bits | (i + 1 < bytes ? row[i + 1] >> (8 - bits) : 0));
}

// An image's buffers: its rows in a block of its own (`data`) or in the
// job's kept source buffer (`kept`, let go when too large afterwards).
struct Buffers {
  HGLOBAL data = nullptr;
  std::vector<BYTE>* kept = nullptr;
  // Points into `data` or `kept`, so the destructor does not free it separately.
  BYTE* pixels = nullptr;
  BYTE* palette = nullptr;
  BYTE* palette_out = nullptr;
  // Covers the many early returns of RmOutputImage: whatever has been obtained so far is released
  // there.
  ~Buffers() {
    if (data) {
      GlobalUnlock(data);
      GlobalFree(data);
    }
    RmTrimKeptBuffer(kept);
    RmFree(palette);
    RmFree(palette_out);
  }
};

// The stream writers answer 0 for success.
bool Written(int result) { return result == 0; }

// Images are deferred while the colour matching keeps an image group open.
bool GroupMode(const RmPDEV* pdev) {
  // Testing pdev->image here lets the deferring path use the pending queue without another check.
  return pdev->color_match && (pdev->color_match->image_flags & kRmImgGroup) && pdev->image;
}

}  // namespace

DWORD RmBitsPerPixel(ULONG format) {
  // Indexed by the GDI formats BMF_1BPP (1) to BMF_32BPP (6). Run-length and other packed formats
  // give 0, which callers take as a refusal.
  static constexpr DWORD kBits[7] = {0, 1, 4, 8, 16, 24, 32};
  return format >= 1 && format <= 6 ? kBits[format] : 0;
}

// Looks for a cheap way to translate 24 and 32-bit rows by probing the translation with one full
// byte in each position. If the answers show an identity or a red-blue exchange, whole rows can be
// moved without a call per pixel; anything else is translated pixel by pixel.
DWORD RmXlateKind(XLATEOBJ* xlate, DWORD bits_per_pixel) {
  // Palette pixels are kept as indices; their colours are translated through the palette instead.
  if (bits_per_pixel < 16) return kRmXlateNone;
  if (bits_per_pixel == 16) return kRmXlateEach;
  const ULONG probes[4] = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
  ULONG t[4];
  for (int i = 0; i < 4; ++i) t[i] = Xlate(xlate, probes[i]);
  const bool low_same = t[0] == 0xFF && t[1] == 0xFF00 && t[2] == 0xFF0000;
  if (low_same && t[3] == 0xFF000000 && bits_per_pixel == 24) return kRmXlateNone;
  if (low_same && t[3] == 0 && bits_per_pixel == 32) return kRmXlateDropFourth;
  // Full byte 0 coming back as byte 2 and the reverse, with byte 1 unmoved and byte 3 dropped,
  // means the two outer bytes trade places.
  if (t[0] == 0xFF0000 && t[1] == 0xFF00 && t[2] == 0xFF && t[3] == 0) return kRmXlateSwap;
  return kRmXlateEach;
}

void RmXlateRowTo24(const BYTE* row, BYTE* out, XLATEOBJ* xlate, DWORD kind, DWORD bits_per_pixel, DWORD count) {
  const DWORD step = bits_per_pixel / 8;
  // The shift flag concerns row alignment, which the caller has already dealt with, so it is
  // removed before the kinds are compared.
  const DWORD base = kind & ~kRmXlateShift;
  if (base == kRmXlateSwap) {
    for (DWORD x = 0; x < count; ++x) {
      // The step is 3 or 4 bytes, so the same loop serves both depths and skips the fourth byte of
      // a 32-bit pixel.
      const BYTE* p = row + step * x;
      BYTE* o = out + 3 * x;
      o[0] = p[2];
      o[1] = p[1];
      o[2] = p[0];
    }
  } else if (base == kRmXlateNone && bits_per_pixel == 24) {
    std::memcpy(out, row, static_cast<SIZE_T>(count) * 3);
  } else if (base == kRmXlateDropFourth) {
    for (DWORD x = 0; x < count; ++x) std::memcpy(out + 3 * x, row + step * x, 3);
  } else {
    for (DWORD x = 0; x < count; ++x) {
      // Also taken for 16-bit pixels, where the translation must deliver the 24-bit colour. The
      // low byte is stored first.
      const ULONG colour = Xlate(xlate, PixelAt(row, x, bits_per_pixel));
      BYTE* o = out + 3 * x;
      o[0] = static_cast<BYTE>(colour);
      o[1] = static_cast<BYTE>(colour >> 8);
      o[2] = static_cast<BYTE>(colour >> 16);
    }
  }
}

void RmXlateRowTo1(const BYTE* row, BYTE* out, XLATEOBJ* xlate, DWORD kind, DWORD bits_per_pixel, DWORD count) {
  (void)kind;
  // Starts from all black, which also clears the padding bits. The loop below sets a bit just for
  // pure white, so 0xFFFFFE stays black.
  std::memset(out, 0, (count + 7) / 8);
  for (DWORD x = 0; x < count; ++x)
    if ((Xlate(xlate, PixelAt(row, x, bits_per_pixel)) & kWhite) == kWhite)
      out[x / 8] = static_cast<BYTE>(out[x / 8] | (0x80 >> (x % 8)));
}

// Moves a row that starts inside a byte to a byte boundary. With a nonzero shift it reads
// row[bytes], so the input must be one byte longer than `bytes`. `out` may be `row` itself, since
// byte i depends on bytes i and i + 1 alone.
void RmShiftRow(const BYTE* row, BYTE* out, DWORD bytes, DWORD shift) {
  for (DWORD i = 0; i < bytes; ++i)
    out[i] = static_cast<BYTE>(row[i] << shift | (shift ? row[i + 1] >> (8 - shift) : 0));
}

void RmMirrorRow(BYTE* row, DWORD width, DWORD bytes, DWORD bits_per_pixel) {
  // A width of 0 must stop here, as width - 1 would wrap round in the 24-bit loop.
  if (!row || !width) return;
  switch (bits_per_pixel) {
    case 24:
      for (DWORD a = 0, b = width - 1; a < b; ++a, --b)
        for (int c = 0; c < 3; ++c) std::swap(row[3 * a + c], row[3 * b + c]);
      break;
    case 8:
      std::reverse(row, row + width);
      break;
    case 4:
      // Reversing bytes and then halves leaves the padding in front, and the shift moves it back
      // to the end. With width 3, {0x12, 0x30} becomes {0x30, 0x12}, then {0x03, 0x21}, then
      // {0x32, 0x10}: pixels 3, 2, 1.
      std::reverse(row, row + bytes);
      for (DWORD i = 0; i < bytes; ++i) row[i] = static_cast<BYTE>(row[i] << 4 | row[i] >> 4);
      if (width % 2) ShiftLeft(row, bytes, 4);
      break;
    case 1: {
      const BYTE* table = ReversalTable();
      std::reverse(row, row + bytes);
      for (DWORD i = 0; i < bytes; ++i) row[i] = table[row[i]];
      // Same idea for single bits: a width of 10 fills 2 bytes with 6 padding bits, which end up
      // in front and are shifted out by 8 - 2 = 6.
      if (width % 8) ShiftLeft(row, bytes, 8 - width % 8);
      break;
    }
    default:
      break;
  }
}

int RmIsBlackWhiteSource(SURFOBJ* source, const POINTL* origin, XLATEOBJ* xlate, BRUSHOBJ* brush, DWORD rop,
                         DWORD width, DWORD height) {
  // GDI marks a brush that is not a solid colour with iSolidColor 0xFFFFFFFF; such a brush is
  // turned down.
  if ((rop != 0xB8 && rop != 0xE2) || !brush || brush->iSolidColor == 0xFFFFFFFF || !source || !origin ||
      !source->pvScan0)
    return 0;
  auto black_or_white = [](ULONG colour) { return (colour & kWhite) == 0 || (colour & kWhite) == kWhite; };
  const DWORD depth = RmBitsPerPixel(source->iBitmapFormat);
  // At 1 bit the two translated colours settle the answer, even if one of them does not occur. No
  // pixel is read, so the rectangle needs no bounds check.
  if (depth == 1) return black_or_white(Xlate(xlate, 0)) && black_or_white(Xlate(xlate, 1)) ? 1 : 0;
  if (!depth || origin->x < 0 || origin->y < 0 || origin->x + static_cast<LONG>(width) > source->sizlBitmap.cx ||
      origin->y + static_cast<LONG>(height) > source->sizlBitmap.cy)
    return 0;
  const BYTE* scan0 = static_cast<const BYTE*>(source->pvScan0);
  for (DWORD y = 0; y < height; ++y) {
    // lDelta is signed and negative for a bottom-up bitmap, hence the signed product.
    const BYTE* row = scan0 + static_cast<std::ptrdiff_t>(origin->y + static_cast<LONG>(y)) * source->lDelta;
    for (DWORD x = 0; x < width; ++x)
      if (!black_or_white(Xlate(xlate, PixelAt(row, static_cast<DWORD>(origin->x) + x, depth)))) return 0;
  }
  return 1;
}

// Returns packed rows without 4-byte padding, or null. Mode 1 gives 1 bit a pixel, otherwise
// depths up to 8 stay as they are and deeper ones become 24 bits. With `kept` the rows live in
// that vector and *handle stays null; without it the caller owns the locked block and must unlock
// and free it.
BYTE* RmReadSourceImage(SURFOBJ* source, const SIZEL* size, const POINTL* origin, XLATEOBJ* xlate, int mode,
                        HGLOBAL* handle, RmScalerState* scaler, DWORD mirror, std::vector<BYTE>* kept) {
  if (!source || !size || !origin || !handle || !source->pvScan0 || size->cx <= 0 || size->cy <= 0) return nullptr;
  *handle = nullptr;
  // The rectangle must lie inside the bitmap.
  if (origin->x < 0 || origin->y < 0 || origin->x + size->cx > source->sizlBitmap.cx ||
      origin->y + size->cy > source->sizlBitmap.cy)
    return nullptr;
  const DWORD depth = RmBitsPerPixel(source->iBitmapFormat);
  if (!depth) return nullptr;
  const DWORD work = depth <= 8 ? depth : 24;
  const bool mono = mode == 1;
  // The scaler works on 24-bit rows, so mono output and palette indices bypass it; averaging
  // indices would be meaningless.
  const bool scaling = scaler && scaler->active && scaler->scaler && !mono && work == 24;
  const DWORD width = scaling ? scaler->width : static_cast<DWORD>(size->cx);
  const DWORD height = scaling ? scaler->height : static_cast<DWORD>(size->cy);
  const DWORD source_width = static_cast<DWORD>(size->cx);
  // Rounded up to whole bytes: 5 pixels of 4 bits take 3 bytes.
  const DWORD row_bytes = mono ? (width + 7) / 8 : (work * width + 7) / 8;
  const DWORD source_row_bytes = mono ? (source_width + 7) / 8 : (work * source_width + 7) / 8;
  const SIZE_T total = static_cast<SIZE_T>(row_bytes) * height;
  HGLOBAL block = nullptr;
  BYTE* data = nullptr;
  if (kept) {
    data = RmKeptBuffer(kept, total);
  } else if ((block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total ? total : 1)) != nullptr) {
    data = static_cast<BYTE*>(GlobalLock(block));
  }
  if (!data) return nullptr;
  // Nonzero for 1 and 4-bit sources alone: x = 5 at 1 bit gives 5, x = 3 at 4 bits gives 12 % 8 =
  // 4.
  const DWORD bit_offset = (static_cast<DWORD>(origin->x) * depth) % 8;
  DWORD kind = RmXlateKind(xlate, depth);
  if (bit_offset) kind |= kRmXlateShift;
  // Whole source bytes the rectangle's rows span, and one more for a shift.
  const DWORD span = (bit_offset + depth * source_width + 7) / 8;
  std::vector<BYTE> shifted(span + 1), translated(std::max(source_row_bytes, 3 * source_width) + 1);
  const BYTE* scan0 = static_cast<const BYTE*>(source->pvScan0);
  // Counts output rows, which lag behind the source rows when the scaler merges several into one.
  DWORD produced = 0;
  bool failed = false;
  for (LONG r = 0; r < size->cy && produced < height; ++r) {
    // Vertical mirroring is done by reading the source rows from the last to the first, so the
    // scaler and the output need no change.
    const LONG y = mirror & kRmMirrorVertical ? origin->y + size->cy - 1 - r : origin->y + r;
    const BYTE* row = scan0 + static_cast<std::ptrdiff_t>(y) * source->lDelta + origin->x * depth / 8;
    if (kind & kRmXlateShift) {
      // The extra byte wanted by the shift may lie beyond the scan line, so the copy stops at the
      // line's end and the rest of the scratch row stays zero.
      const DWORD available = std::min<DWORD>(
          span + 1, static_cast<DWORD>(std::abs(source->lDelta)) - static_cast<DWORD>(origin->x * depth / 8));
      std::fill(shifted.begin(), shifted.end(), 0);
      std::memcpy(shifted.data(), row, available);
      RmShiftRow(shifted.data(), shifted.data(), span, bit_offset);
      row = shifted.data();
    }
    // Translated rows of the size asked for go straight into their place.
    BYTE* target = data + static_cast<SIZE_T>(produced) * row_bytes;
    // A row bound for the scaler goes into scratch space, because it has the source width and may
    // not yield an output row yet.
    BYTE* translate_into = scaling ? translated.data() : target;
    const BYTE* out = row;
    if (mono && depth != 1) {
      RmXlateRowTo1(row, translate_into, xlate, kind, depth, source_width);
      out = translate_into;
    } else if (!mono && depth > 8) {
      RmXlateRowTo24(row, translate_into, xlate, kind, depth, source_width);
      out = translate_into;
    }
    if (scaling) {
      // A negative answer is a failure, 0 means that more source rows are needed, and otherwise a
      // finished row waits in output_row.
      const int ready = RmScaleAddRow(scaler->scaler, out, 3 * source_width);
      if (ready < 0) {
        failed = true;
        break;
      }
      if (ready == 0) continue;
      out = scaler->scaler->output_row;
    }
    // Needed for untranslated rows, which still lie in the source or the shift buffer, and for
    // scaled rows.
    if (out != target) std::memcpy(target, out, row_bytes);
    if (mono) {
      // Clears source pixels beyond the right edge that came along in the last byte: width 10
      // leaves 2 used bits, so the mask is 0xC0.
      const DWORD tail = width % 8;
      if (tail) target[row_bytes - 1] = static_cast<BYTE>(target[row_bytes - 1] & (0xFF << (8 - tail)));
    }
    // Done last, on the finished row, so that the width is the one after scaling.
    if (mirror & kRmMirrorHorizontal) RmMirrorRow(target, width, row_bytes, mono ? 1 : work);
    ++produced;
  }
  if (failed) {
    // A kept buffer belongs to the caller and is left alone; the block is still unknown to the
    // caller and must go here.
    if (block) {
      GlobalUnlock(block);
      GlobalFree(block);
    }
    return nullptr;
  }
  // Rows the scaler did not make stay zero, as in a fresh block.
  if (kept)
    std::memset(data + static_cast<SIZE_T>(produced) * row_bytes, 0, total - static_cast<SIZE_T>(produced) * row_bytes);
  *handle = block;
  return data;
}

namespace {

// The description of the destination: position, size and mirror flags.
DWORD Place(const RECTL* destination, RmImageDescription* d) {
  // A rectangle may be given with its edges exchanged. Left 300 and right 100 give x = 100, a
  // width of 200 and the horizontal mirror flag.
  d->x = static_cast<float>(std::min(destination->left, destination->right));
  d->y = static_cast<float>(std::min(destination->top, destination->bottom));
  d->destination_width = static_cast<DWORD>(std::abs(destination->right - destination->left));
  d->destination_height = static_cast<DWORD>(std::abs(destination->bottom - destination->top));
  DWORD mirror = 0;
  if (destination->right < destination->left) mirror |= kRmMirrorHorizontal;
  if (destination->bottom < destination->top) mirror |= kRmMirrorVertical;
  return mirror;
}

// Just the first choice: the block writer resets it to none when compression does not pay. Outside
// the lossless mode, an image not sent as JPEG goes out raw.
BYTE ImageCompression(RmPDEV* pdev, BYTE colour_space) {
  if (RmImageMode(pdev) != kRmImageModeLossless) return kRmCompressNone;
  return colour_space == kColourSpaceGrey ? kRmCompressRunLength : kRmCompressDeltaRow;
}

}  // namespace

// Turns the rows and rewrites the description to match. 0 means that nothing changed and the image
// can be written upright, 1 that it was turned, -1 that the page rotation could not be written
// after rows and description had already changed. After 1 the caller must undo the rotation.
int RmTurnImageForPage(RmPDEV* pdev, RmImageDescription* d, BYTE** rows, DWORD bits_per_pixel) {
  RmImageContext* context = pdev->image;
  if (!pdev->page.turn_images || !context || !context->may_turn || d->width < kRmTurnMinimum ||
      d->height < kRmTurnMinimum)
    return 0;
  BYTE* result = nullptr;
  if (RmRotateImage90(d->width, d->height, (bits_per_pixel * d->width + 7) / 8, bits_per_pixel, *rows, &result,
                      &context->rotation) != 0)
    return 0;
  *rows = result;
  std::swap(d->width, d->height);
  std::swap(d->destination_width, d->destination_height);
  // Combines the matrix with a quarter turn and drops the translation: the identity 1, 0, 0, 1
  // becomes 0, 1, -1, 0.
  const float m[6] = {-d->matrix[1], d->matrix[0], -d->matrix[3], d->matrix[2], 0, 0};
  std::memcpy(d->matrix, m, sizeof(m));
  // The destination sizes are already exchanged here, so destination_width is the old height. An
  // image at (100, 200), 300 wide and 50 high, moves to x = -(200 + 50) = -250 and y = 100.
  const float x = -(static_cast<float>(static_cast<LONG>(d->y)) + static_cast<float>(d->destination_width));
  d->y = static_cast<float>(static_cast<LONG>(d->x));
  d->x = x;
  return RmXlSetPageRotation(pdev, 90) == 0 ? 1 : -1;
}

// Answers 1 when the image was written, queued or had nothing to draw, and 0 on failure. The order
// matters: colours are classified before the conversion overwrites the pixels, and the turn comes
// before the cursor and sizes are used.
int RmOutputImage(RmPDEV* pdev, SURFOBJ* source, const SIZEL* size, const POINTL* origin, const RECTL* destination,
                  XLATEOBJ* xlate, const float* matrix, CLIPOBJ* clip, RmScalerState* scaler, int plain_copy) {
  if (!RmIsValidPdev(pdev) || !destination) return 0;
  RmImageDescription d{};
  const DWORD mirror = Place(destination, &d);
  if (d.destination_width == 0 || d.destination_height == 0) return 1;  // nothing to draw
  if (matrix) std::memcpy(d.matrix, matrix, sizeof(d.matrix));
  if (!source) return 1;
  if (!size || !origin) return 0;
  const DWORD depth = RmBitsPerPixel(source->iBitmapFormat);
  const DWORD work = depth <= 8 ? depth : 24;
  const bool indexed = work <= 8 && depth != 0;
  const bool scaling = scaler && scaler->active && scaler->scaler && work == 24;
  const DWORD width = scaling ? scaler->width : static_cast<DWORD>(size->cx);
  const DWORD height = scaling ? scaler->height : static_cast<DWORD>(size->cy);
  // The description holds width and height as 16-bit values, so larger images are refused instead
  // of being cut off.
  if (!depth || width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) return 0;
  d.width = static_cast<WORD>(width);
  d.height = static_cast<WORD>(height);
  d.source_kind = kRmImageFromSurface;
  d.color_type = indexed ? kRmImageIndexed : kRmImageRgb;
  d.bits_per_component = static_cast<BYTE>(indexed ? depth : 8);
  d.state = kRmImageCreated;
  d.data_bytes = (work * width + 7) / 8 * height;

  Buffers b;
  bool deferring = GroupMode(pdev);
  // An image written at once is read into the job's kept buffer; one that
  // may be queued gets a block of its own, which the queue takes.
  if (!deferring && pdev->image) b.kept = &pdev->image->source_rows;
  b.pixels = RmReadSourceImage(source, size, origin, xlate, 0, &b.data, scaler, mirror, b.kept);
  if (!b.pixels && deferring) {
    // The group is written first, then this image directly.
    if (RmFlushPendingImages(pdev, 0) != 0) return 0;
    deferring = false;
    b.pixels = RmReadSourceImage(source, size, origin, xlate, 0, &b.data, scaler, mirror);
  }
  if (!b.pixels) return 0;
  DWORD entries = 0;
  bool black_white = false;
  if (indexed) {
    // The translation's own table sets the palette size, at most 256 entries. Without one the
    // depth decides, for example 16 entries at 4 bits.
    entries = std::min<DWORD>(xlate && xlate->pulXlate ? xlate->cEntries : 0, 256);
    if (entries == 0) entries = 1u << depth;
    b.palette = static_cast<BYTE*>(RmAlloc(3 * entries));
    b.palette_out = static_cast<BYTE*>(RmAlloc(3 * entries));
    if (!b.palette || !b.palette_out) return 0;
    for (DWORD i = 0; i < entries; ++i) {
      const ULONG colour = xlate && xlate->pulXlate ? xlate->pulXlate[i] : Xlate(xlate, i);
      b.palette[3 * i] = static_cast<BYTE>(colour);
      b.palette[3 * i + 1] = static_cast<BYTE>(colour >> 8);
      b.palette[3 * i + 2] = static_cast<BYTE>(colour >> 16);
    }
    // A plain copy does not take this shortcut. Otherwise a palette of nothing but black and white
    // can go out as grey, one byte an entry.
    if (!plain_copy) {
      black_white = true;
      for (DWORD i = 0; i < entries && black_white; ++i) {
        const BYTE* p = b.palette + 3 * i;
        black_white = (p[0] == 0 && p[1] == 0 && p[2] == 0) || (p[0] == 255 && p[1] == 255 && p[2] == 255);
      }
    }
  }
  DWORD classification = 0;
  if (RmClassifyImageColor(&classification, &pdev->draw.colour.set, pdev, b.pixels, width, height, b.palette, entries,
                           indexed ? kRmSourcePalette : kRmSourceDirect24, work) != 0)
    return 0;

  // Palette images are not queued; they go on to be written directly.
  if (deferring && !indexed) {
    const int queued = RmPendingImageAdd(&pdev->image->pending, clip, destination, &d, &b.pixels, &b.data);
    // The queue now holds the image, and it will be written with its group.
    if (queued == 0) return 1;
    // -2 is the one refusal with a way out: the waiting group is written first, to keep the
    // drawing order, and this image then follows directly. Other answers are failures.
    if (queued != -2 || RmFlushPendingImages(pdev, 0) != 0) return 0;
  }
  // Colour conversion in place: each pixel only from itself.
  int converted = 0;
  if (pdev->color_match) {
    converted = RmColorConvertImageRows(pdev, pdev->color_match, b.pixels, b.pixels, width, height, b.palette,
                                        b.palette_out, entries, d.color_type, work, black_white ? 1 : 0);
  } else {
    if (indexed) std::memcpy(b.palette_out, b.palette, 3 * entries);
    converted = 1;
    if (black_white) {
      // The three components are equal for black and white, so the first one serves as the grey
      // value.
      for (DWORD i = 0; i < entries; ++i) b.palette_out[i] = b.palette[3 * i];
      converted = 2;
    }
  }
  BYTE colour_space = kColourSpaceRgb;
  // 2 stands for a grey result and 1 for a colour one; other answers end the output.
  if (converted == 2) {
    colour_space = kColourSpaceGrey;
    if (indexed) {
      d.color_type = kRmImageIndexedGrey;
    } else {
      d.color_type = kRmImageGrey;
      // Grey direct pixels take one byte where colour took three.
      d.data_bytes /= 3;
    }
  } else if (converted != 1) {
    return 0;
  }
  d.palette = indexed ? b.palette_out : nullptr;
  d.palette_count = static_cast<WORD>(entries);
  d.palette_depth = kRmXl8Bit;  // a byte a component
  d.palette_bytes = indexed ? entries * (colour_space == kColourSpaceGrey ? 1 : 3) : 0;

  // Direct images of 24 (colour) or 8 (grey) bits, indexed images of their depth.
  DWORD out_bits = indexed ? work : (colour_space == kColourSpaceRgb ? 24 : 8);
  BYTE* rows = b.pixels;
  const int turn = RmTurnImageForPage(pdev, &d, &rows, out_bits);
  if (turn < 0) return 0;
  const bool turned = turn == 1;
  // Taken after the turn, which may have moved the position, even to a negative x.
  const LONG cursor[2] = {static_cast<LONG>(d.x), static_cast<LONG>(d.y)};
  const BYTE depth_code = work >= 8 ? kRmXl8Bit : work == 4 ? kRmXl4Bit : kRmXl1Bit;
  RmImageBlocks blocks{};
  bool ok = true;
  bool jpeg = false;
  if (RmImageMode(pdev) == kRmImageModeJpeg && plain_copy) {
    RmWriteJpegImage(pdev, &d, &blocks, rows);
    // The state tells whether the JPEG block went out. If it is unchanged, nothing was written and
    // the image is written below in the ordinary way.
    jpeg = d.state == kRmImageWrittenJpeg;
    ok = !blocks.write_failed;
  }
  if (!jpeg) {
    const RmPointL at{cursor[0], cursor[1]};
    ok = Written(RmXlSetCursor(pdev, at));
    if (ok && indexed) {
      // The stream wants red first, while the palette was built with blue first. The palette is
      // handled like one row of pixels.
      if (colour_space == kColourSpaceRgb) RmSwapRedBlue(d.palette, entries, 1);
      ok = Written(RmXlSetColorSpacePalette(pdev, colour_space, kRmXl8Bit, depth_code,
                                            static_cast<WORD>(d.palette_bytes), d.palette));
    } else if (ok) {
      ok = Written(RmXlSetColorSpace(pdev, colour_space));
      if (colour_space == kColourSpaceRgb) RmSwapRedBlue(rows, d.width, d.height);
    }
    ok = ok &&
         Written(RmXlBeginImage(pdev, indexed ? kRmXlIndexedPixel : kRmXlDirectPixel, depth_code, d.width, d.height,
                                static_cast<WORD>(d.destination_width), static_cast<WORD>(d.destination_height)));
    blocks.compression = ImageCompression(pdev, colour_space);
    ok = ok && RmWriteImageBlocks(pdev, (out_bits * d.width + 7) / 8, d.height, &blocks, rows) == 1;
  }
  // The writer call stands before `&& ok` so that EndImage is sent even after an earlier failure.
  ok = Written(RmXlEndImage(pdev)) && ok;
  // Completes the full circle, 90 + 270 = 360, so that later drawing finds the page upright. It
  // too is sent after a failure.
  if (turned) ok = Written(RmXlSetPageRotation(pdev, 270)) && ok;
  return ok ? 1 : 0;
}

// Writes the rectangle as a two-entry palette image. Deeper sources are reduced to pure white
// against everything else, and the rows come in a block that is freed at the end.
int RmOutputMonoImage(RmPDEV* pdev, SURFOBJ* source, const SIZEL* size, const POINTL* origin, const RECTL* destination,
                      XLATEOBJ* xlate, RmScalerState* scaler) {
  (void)scaler;
  if (!RmIsValidPdev(pdev) || !destination || !source || !size || !origin) return 0;
  RmImageDescription d{};
  const DWORD mirror = Place(destination, &d);
  if (d.destination_width == 0 || d.destination_height == 0) return 1;  // nothing to draw
  const DWORD depth = RmBitsPerPixel(source->iBitmapFormat);
  if (!depth || size->cx <= 0 || size->cy <= 0 || size->cx > 0xFFFF || size->cy > 0xFFFF) return 0;
  // Entry 0 is black and entry 1 white, matching the bits that RmXlateRowTo1 sets.
  BYTE palette[6] = {0, 0, 0, 255, 255, 255};
  // A 1-bit source is copied without translation, so its colours must go into the palette. A
  // translation that makes 0 white and 1 black yields 255, 255, 255, 0, 0, 0; a colour other than
  // white becomes black.
  if (depth == 1) {
    for (int n = 0; n < 2; ++n) {
      const ULONG colour = xlate && xlate->pulXlate && xlate->cEntries > static_cast<ULONG>(n)
                               ? xlate->pulXlate[n]
                               : Xlate(xlate, static_cast<ULONG>(n));
      std::memset(palette + 3 * n, (colour & kWhite) == kWhite ? 255 : 0, 3);
    }
  }
  // Red, green and blue are equal in both entries, so no exchange of red and blue is needed.
  if (!Written(RmXlSetColorSpacePalette(pdev, kColourSpaceRgb, kRmXl8Bit, kRmXl1Bit, 6, palette))) return 0;
  HGLOBAL handle = nullptr;
  BYTE* rows = RmReadSourceImage(source, size, origin, xlate, 1, &handle, nullptr, mirror);
  if (!rows) return 0;
  const WORD width = static_cast<WORD>(size->cx), height = static_cast<WORD>(size->cy);
  RmImageBlocks blocks{};
  blocks.compression = RmImageMode(pdev) == kRmImageModeLossless ? kRmCompressRunLength : kRmCompressNone;
  const RmPointL at{static_cast<LONG>(d.x), static_cast<LONG>(d.y)};
  // The chain stops at the first failing step; EndImage follows regardless.
  bool ok = Written(RmXlSetCursor(pdev, at)) &&
            Written(RmXlBeginImage(pdev, kRmXlIndexedPixel, kRmXl1Bit, width, height,
                                   static_cast<WORD>(d.destination_width), static_cast<WORD>(d.destination_height))) &&
            RmWriteImageBlocks(pdev, (width + 7u) / 8, height, &blocks, rows) == 1;
  ok = Written(RmXlEndImage(pdev)) && ok;
  // No kept buffer was passed to the reader, so the handle is a real block here.
  GlobalUnlock(handle);
  GlobalFree(handle);
  return ok ? 1 : 0;
}
