/*
 * Selects the pen or brush source of the page stream from a GDI brush, a plain colour, a hatch or
 * an alpha value. RmSetBrush sorts the brush: solid colours go to RmSetSolidColor, hatches and
 * one-bit patterns to RmSetMonoPatternBrush, other bitmaps to RmSetBitmapPatternBrush. Their
 * colours pass through RmConvertBrushColors, which decides between grey and RGB; colours come in
 * as blue, green, red and are turned round for the stream. The setters return 1 for success and 0
 * for failure, the reverse of the RmXl calls below them. Pattern sizes depend on the resolution
 * settings and, during an alpha dither, on a thread-local override.
 */
#include "render/core/graphics/rm_brush.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "render/core/colour/rm_colour_match.h"
#include "render/core/graphics/rm_draw_state.h"
#include "render/core/graphics/rm_gstate.h"
#include "render/core/graphics/rm_image_colour.h"
#include "render/core/rm_settings.h"

namespace {

constexpr WORD kIdResolution = 20;
constexpr WORD kIdPatternResolution = 348;
// The value 1 ties the pattern scale to setting 20 and makes setting 348 and the dither override
// irrelevant.
constexpr WORD kIdPatternAtDeviceResolution = 386;

constexpr BYTE kWhite[3] = {255, 255, 255};
constexpr BYTE kBlack[3] = {0, 0, 0};

// The 16 x 16 hatches: rows of four bytes, the pattern in the first two
// (most significant bit first), 0xFF padding; a 0 bit is ink.
using Hatch = std::array<BYTE, 64>;
bool HatchInk(LONG style, int x, int y) {
  // Adding 16 keeps the remainder from going negative: x 0, y 15 gives -15, then 1, which is ink.
  // The diagonal thus joins up with the neighbouring tile.
  const int d = ((x - y) % 16 + 16) % 16;
  const int s = (x + y) % 16;
  switch (style) {
    case 0:
      return y == 7 || y == 8;
    case 1:
      return x == 7 || x == 8;
    case 2:
      return d == 0 || d == 1;
    // The sum wraps at 16, so this two-pixel diagonal also continues across the tile edge.
    case 3:
      return s == 15 || s == 0;
    case 4:
      return HatchInk(0, x, y) || HatchInk(1, x, y);
    case 5:
      return HatchInk(2, x, y) || HatchInk(3, x, y);
    default:
      return false;
  }
}
const std::array<Hatch, 6>& Hatches() {
  // Built once, on first use, and kept for the whole run; RmHatchPattern hands out pointers into
  // it.
  static const std::array<Hatch, 6> hatches = [] {
    std::array<Hatch, 6> all{};
    for (LONG style = 0; style < 6; ++style) {
      Hatch& h = all[style];
      h.fill(0xFF);
      // Ink clears bits in rows that start as all ones. The vertical hatch, with ink at x 7 and 8,
      // gives each row the bytes 0xFE, 0x7F, 0xFF, 0xFF.
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          if (HatchInk(style, x, y)) h[4 * y + x / 8] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
    }
    return all;
  }();
  return hatches;
}

// An 8 x 8 pattern whose rows are the given bytes, padded to four bytes.
std::array<BYTE, 32> Rows8(const BYTE (&rows)[8]) {
  // Eight pixels fill one byte, yet a row takes four, because RmSetMonoPatternBrush expects rows
  // padded to 32 bits.
  std::array<BYTE, 32> out{};
  out.fill(0xFF);
  for (int i = 0; i < 8; ++i) out[4 * i] = rows[i];
  return out;
}
constexpr BYTE kOverlayRows[8] = {0xBB, 0xBB, 0xEE, 0xEE, 0xBB, 0xBB, 0xEE, 0xEE};

struct Dither {
  BYTE row;
  WORD resolution;  // 0: setting 348 is left alone
};
// Eight bands of 32 alpha values: 128 / 32 is 4, which gives row 0x55 at 300 dpi. The highest
// alpha, 255, gives index 7, so the table is never overrun.
Dither DitherFor(BYTE alpha) {
  static constexpr Dither kDithers[8] = {{0x00, 0},   {0x11, 600}, {0x11, 600}, {0x55, 300},
                                         {0x55, 300}, {0x77, 600}, {0x77, 600}, {0xFF, 0}};
  return kDithers[alpha / 32];
}

// The setters that write to the stream test this first; RmConvertBrushColors asks for a valid PDEV
// alone.
bool Ok(RmPDEV* pdev) { return RmIsValidPdev(pdev) && pdev->stream; }

// The pattern resolution a dither brush asks for while it is selected: it is
// also given to setting 348, which the store may not hold.
thread_local WORD t_dither_resolution = 0;

// Pen ROPs other than these four become a plain copy of the pen.
BYTE PenRop(BYTE rop3) { return rop3 == 0xA0 || rop3 == 0xAA || rop3 == 0xF0 || rop3 == 0xFA ? rop3 : 0xF0; }

// The pattern and source modes are moved together; 1 makes white pixels transparent, 0 paints
// them.
bool Transparency(RmPDEV* pdev, BYTE mode) {
  return RmXlSetPatternTxMode(pdev, mode) == 0 && RmXlSetSourceTxMode(pdev, mode) == 0;
}

// Turns the RmXl answer, 0 for success, into the 1 that the setters return.
int SetSource(RmPDEV* pdev, BYTE kind, const RmXlPattern& pattern) {
  return (kind == kRmSelectPen ? RmXlSetPenPattern(pdev, &pattern) : RmXlSetBrushPattern(pdev, &pattern)) == 0;
}

// Whether every valid bit of the rows (padded to 32 bits) equals the first.
bool UniformBits(const BYTE* rows, LONG width, LONG height) {
  // An empty pattern counts as uniform, which also keeps rows[0] from being read. Padding bits are
  // not compared: a row 33 pixels wide takes eight bytes, but 33 bits are looked at.
  if (width <= 0 || height <= 0) return true;
  const LONG stride = (width + 31) / 32 * 4;
  const bool first = (rows[0] & 0x80) != 0;
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x)
      if (((rows[y * stride + x / 8] & (0x80 >> (x % 8))) != 0) != first) return false;
  return true;
}

// The pattern origin has 16 signed bits, so a larger value wraps: 70000 becomes 4464 and 40000
// becomes -25536.
SHORT Low16(LONG v) { return static_cast<SHORT>(static_cast<WORD>(v & 0xFFFF)); }

WORD DestinationSize(RmPDEV* pdev, LONG size, bool halved) {
  WORD dpi = RmGetSettingWord(pdev, kIdResolution);
  if (dpi == 0) dpi = 600;
  // The scale counts 1/1200 inch per pattern pixel. At 600 dpi, 16 pixels with scale 4 give 600 *
  // 16 * 4 / 1200 = 32 device pixels, or 16 when a hatch halves the scale to 2. The product is
  // formed in 64 bits, and the result is clamped to what a WORD holds.
  const long long v = static_cast<long long>(dpi) * size * RmPatternScale(pdev, halved) / 1200;
  return static_cast<WORD>(std::clamp<long long>(v, 0, 0xFFFF));
}

}  // namespace

BYTE RmMixToRop3(ULONG mix) {
  static constexpr BYTE kTable[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                                      0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};
  // The low four bits select the foreground mix; a background mix in higher bits is ignored.
  // R2_COPYPEN, 13, gives 0xF0, and R2_WHITE, 16, wraps to index 0 and gives 0xFF.
  return kTable[mix & 0xF];
}

// The 64 bytes belong to the static table and must not be freed; a style outside 0 to 5 gives
// null.
const BYTE* RmHatchPattern(LONG style) {
  if (style < 0 || style > 5) return nullptr;
  return Hatches()[static_cast<std::size_t>(style)].data();
}

LONG RmPatternScale(RmPDEV* pdev, bool halved) {
  LONG scale;
  if (RmGetSettingById(pdev, nullptr, kIdPatternAtDeviceResolution, kRmTypeWord) == 1) {
    WORD dpi = RmGetSettingWord(pdev, kIdResolution);
    // One pattern pixel becomes one device pixel: at 600 dpi the scale is 2, and 16 pixels stay
    // 16. Halving does not apply here.
    scale = 1200 / (dpi ? dpi : 600);
  } else {
    // The dither override comes before the stored setting, because the store may not have taken
    // the value. A setting of 0 counts as 300 dpi, which gives scale 4.
    WORD resolution = t_dither_resolution ? t_dither_resolution : RmGetSettingWord(pdev, kIdPatternResolution);
    scale = 1200 / (resolution ? resolution : 300);
    if (halved) scale /= 2;
  }
  return scale;
}

// Returns 1 for colour, with three bytes per pixel in the input's order, 2 for grey, with one byte
// per pixel, and 0 for failure. The caller does not know the outcome beforehand, so the output
// must have room for three bytes per pixel.
int RmConvertBrushColors(RmPDEV* pdev, const BYTE* pixels, DWORD width, DWORD height, BYTE* output) {
  if (!RmIsValidPdev(pdev) || !pixels || !output) return 0;
  DWORD result = 0;
  if (RmClassifyImageColor(&result, &pdev->draw.colour.set, pdev, pixels, width, height, nullptr, 0, kRmSourceDirect24,
                           24) != 0)
    return 0;
  if (pdev->color_match) {
    // Graphics colours through the job's colour matching.
    const int converted =
        RmColorConvertBitmap(pdev->color_match, result, pdev, nullptr, pixels, output, width, height, 1, 0);
    return converted == 1 || converted == 2 ? converted : 0;
  }
  const unsigned long long count = static_cast<unsigned long long>(width) * height;
  bool grey = true;
  // One coloured pixel is enough to make the whole set colour, so a palette or bitmap converted in
  // one call ends up in one colour space.
  for (unsigned long long i = 0; i < count && grey; ++i)
    grey = pixels[3 * i] == pixels[3 * i + 1] && pixels[3 * i + 1] == pixels[3 * i + 2];
  if (grey) {
    for (unsigned long long i = 0; i < count; ++i) output[i] = pixels[3 * i];
    return 2;
  }
  // Unlike memcpy, memmove also works when the output overlaps the input.
  std::memmove(output, pixels, count * 3);
  return 1;
}

int RmSetSolidColor(RmPDEV* pdev, const BYTE color[3], BYTE kind) {
  if (!Ok(pdev) || !color || kind < 1 || kind > 3) return 0;
  BYTE converted[3];
  const int result = RmConvertBrushColors(pdev, color, 1, 1, converted);
  if (result == 0) return 0;
  // Result 2, grey, selects colour space 1, and result 1, colour, selects space 2: the two
  // numberings run opposite ways.
  const BYTE space = result == 2 ? 1 : 2;
  auto one = [&](BYTE which) {
    // The colour space must come before the source, because changing it makes the selected source
    // unknown.
    if (RmXlSetColorSpace(pdev, space) != 0) return false;
    if (result == 2)
      return (which == kRmSelectPen ? RmXlSetPenGray(pdev, converted[0]) : RmXlSetBrushGray(pdev, converted[0])) == 0;
    // The converted bytes are blue, green, red, while the stream call takes red first.
    return (which == kRmSelectPen ? RmXlSetPenRgb(pdev, converted[2], converted[1], converted[0])
                                  : RmXlSetBrushRgb(pdev, converted[2], converted[1], converted[0])) == 0;
  };
  if (kind & kRmSelectPen && !one(kRmSelectPen)) return 0;
  if (kind & kRmSelectBrush && !one(kRmSelectBrush)) return 0;
  return 1;
}

// Zero bits are painted in color0 and one bits in color1; with a transparent background the one
// bits are not painted and color1 is not used. Patterns that come down to a single colour are sent
// as solid colours, the others with a two-entry palette.
int RmSetMonoPatternBrush(RmPDEV* pdev, BYTE kind, int background, const BYTE color0[3], const BYTE color1[3],
                          const POINTL* origin, LONG width, LONG height, const BYTE* rows, int source) {
  if (!Ok(pdev) || !color0 || !color1 || !rows || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
    return 0;
  if (kind == kRmSelectBoth)
    return RmSetMonoPatternBrush(pdev, kRmSelectPen, background, color0, color1, origin, width, height, rows, source) &&
           RmSetMonoPatternBrush(pdev, kRmSelectBrush, background, color0, color1, origin, width, height, rows, source);
  if (kind != kRmSelectPen && kind != kRmSelectBrush) return 0;
  const bool transparent = background == kRmBackgroundTransparent;
  // Equal colours make the bits irrelevant. That does not hold for a transparent background, where
  // the one bits still have to stay unpainted.
  if (!transparent && std::memcmp(color0, color1, 3) == 0)
    return Transparency(pdev, 0) && RmSetSolidColor(pdev, color0, kind);
  if (UniformBits(rows, width, height)) {
    const bool first_set = (rows[0] & 0x80) != 0;
    if (!Transparency(pdev, 0)) return 0;
    // A transparent pattern of nothing but one bits paints nothing, so the source is switched off
    // instead of being set to a colour.
    if (transparent && first_set) return (kind == kRmSelectPen ? RmXlSetNullPen(pdev) : RmXlSetNullBrush(pdev)) == 0;
    return RmSetSolidColor(pdev, first_set ? color1 : color0, kind);
  }
  if (!Transparency(pdev, transparent ? 1 : 0)) return 0;
  BYTE colors[6];
  std::memcpy(colors, color0, 3);
  std::memcpy(colors + 3, transparent ? kWhite : color1, 3);
  BYTE converted[6];
  // With a transparent background just color0 is converted, and the white entry is written into
  // the palette by hand, so colour matching cannot tint it. Otherwise both colours go in together
  // and share one colour space.
  const int result = RmConvertBrushColors(pdev, colors, transparent ? 1 : 2, 1, converted);
  if (result == 0) return 0;
  BYTE palette[6];
  WORD palette_length;
  BYTE space;
  if (result == 1) {
    space = 2;
    palette_length = 6;
    for (int e = 0; e < (transparent ? 1 : 2); ++e) {
      palette[3 * e] = converted[3 * e + 2];
      palette[3 * e + 1] = converted[3 * e + 1];
      palette[3 * e + 2] = converted[3 * e];
    }
    if (transparent) {
      // White is what the transparent mode drops, so a white foreground is moved to 254 to stay
      // visible. The grey palette below does the same.
      if (palette[0] == 255 && palette[1] == 255 && palette[2] == 255) palette[0] = palette[1] = palette[2] = 254;
      palette[3] = palette[4] = palette[5] = 255;
    }
  } else {
    space = 1;
    palette_length = 2;
    palette[0] = converted[0];
    palette[1] = transparent ? 255 : converted[1];
    if (transparent && palette[0] == 255) palette[0] = 254;
  }
  // Hatches alone are halved; brush patterns and the built-in 8 x 8 rows keep the full scale.
  const bool halved = source == kRmPatternHatch;
  RmXlPattern pattern{};
  pattern.color_space = space;
  pattern.palette_depth = 2;
  pattern.palette_length = palette_length;
  pattern.palette = palette;
  pattern.color_mapping = 1;
  pattern.color_depth = 0;
  pattern.width = static_cast<WORD>(width);
  pattern.height = static_cast<WORD>(height);
  pattern.destination_width = DestinationSize(pdev, width, halved);
  pattern.destination_height = DestinationSize(pdev, height, halved);
  pattern.pad_bytes_multiple = 4;
  // Rows are counted with their padding: an 8 x 8 pattern takes 32 bytes, a 16 x 16 hatch 64.
  pattern.data_length = static_cast<DWORD>(height) * static_cast<DWORD>((width + 31) / 32 * 4);
  pattern.data = rows;
  pattern.origin_x = origin ? Low16(origin->x) : 0;
  pattern.origin_y = origin ? Low16(origin->y) : 0;
  return SetSource(pdev, kind, pattern);
}

int RmSetBitmapPatternBrush(RmPDEV* pdev, BYTE kind, const POINTL* origin, const RmRealizedBrush* brush) {
  if (!Ok(pdev) || !brush || brush->width <= 0 || brush->height <= 0 || brush->width > 0xFFFF || brush->height > 0xFFFF)
    return 0;
  if (kind == kRmSelectBoth)
    return RmSetBitmapPatternBrush(pdev, kRmSelectPen, origin, brush) &&
           RmSetBitmapPatternBrush(pdev, kRmSelectBrush, origin, brush);
  if (kind != kRmSelectPen && kind != kRmSelectBrush) return 0;
  // Colour patterns are painted opaque; there is no background argument as there is for the mono
  // patterns.
  if (!Transparency(pdev, 0)) return 0;
  const auto width = static_cast<DWORD>(brush->width);
  const auto height = static_cast<DWORD>(brush->height);
  const BYTE* rows = RmRealizedBrushRows(brush);
  const BYTE* base = reinterpret_cast<const BYTE*>(brush);
  RmXlPattern pattern{};
  pattern.width = static_cast<WORD>(width);
  pattern.height = static_cast<WORD>(height);
  pattern.destination_width = DestinationSize(pdev, brush->width, false);
  pattern.destination_height = DestinationSize(pdev, brush->height, false);
  pattern.origin_x = origin ? Low16(origin->x) : 0;
  pattern.origin_y = origin ? Low16(origin->y) : 0;
  std::vector<BYTE> data;
  BYTE palette[768] = {};
  if (brush->format == kRmBrush24Bit) {
    // Rows are kept with a stride of four bytes; the pattern is sent packed.
    const DWORD stride = (width * 3 + 3) / 4 * 4;
    data.resize(static_cast<std::size_t>(width) * height * 3);
    // Drops the row padding: three pixels take 9 bytes but are stored in 12. The uniform test and
    // the conversion below expect pixels without gaps.
    for (DWORD y = 0; y < height; ++y) std::memcpy(&data[y * width * 3], rows + y * stride, width * 3);
    bool uniform = true;
    for (std::size_t i = 3; i < data.size() && uniform; i += 3) uniform = std::memcmp(&data[i], &data[0], 3) == 0;
    // A pattern of one colour needs no pattern data and is sent as a solid colour.
    if (uniform) return RmSetSolidColor(pdev, data.data(), kind);
    std::vector<BYTE> converted(data.size());
    const int result = RmConvertBrushColors(pdev, data.data(), width, height, converted.data());
    if (result == 0) return 0;
    if (result == 1) {
      for (std::size_t i = 0; i < converted.size(); i += 3) std::swap(converted[i], converted[i + 2]);
      pattern.color_space = 2;
      data.swap(converted);
    } else {
      pattern.color_space = 1;
      // Grey output holds one byte per pixel, so just the first third of the buffer counts.
      data.assign(converted.begin(), converted.begin() + static_cast<long>(data.size() / 3));
    }
    pattern.color_mapping = 0;
    pattern.color_depth = 2;
    pattern.pad_bytes_multiple = 1;
  } else {
    DWORD row_bytes, depth, palette_bytes;
    switch (brush->format) {
      case kRmBrush1Bit:
        // Pixel rows are rounded up to four bytes in the three indexed formats: ten pixels of four
        // bits need 5 bytes and take 8. The palette sizes are 2, 16 and 256 entries of three
        // bytes.
        row_bytes = (width + 31) / 32 * 4;
        depth = 0;
        palette_bytes = 6;
        break;
      case kRmBrush4Bit:
        row_bytes = (width + 7) / 8 * 4;
        depth = 1;
        palette_bytes = 48;
        break;
      case kRmBrush8Bit:
        row_bytes = (width + 3) / 4 * 4;
        depth = 2;
        palette_bytes = 768;
        break;
      default:
        return 0;
    }
    const DWORD entries = static_cast<DWORD>(std::clamp<LONG>(brush->palette_count, 0, 256));
    const BYTE* quads = base + brush->palette_offset;
    // The palette offset counts from the start of the brush structure, so zero or less cannot
    // point to a palette.
    if (entries == 0 || brush->palette_offset <= 0) return 0;
    bool uniform = true;
    // Entries are four bytes long, but the fourth byte is no part of the colour and is not
    // compared.
    for (DWORD i = 1; i < entries && uniform; ++i) uniform = std::memcmp(quads + 4 * i, quads, 3) == 0;
    if (uniform) return RmSetSolidColor(pdev, quads, kind);
    // A short palette is filled up to the format's full length with zeros, that is black. Black is
    // neutral, so the filler does not turn a grey palette into colour.
    const DWORD used = std::min(entries, palette_bytes / 3);
    BYTE packed[768] = {};
    for (DWORD i = 0; i < used; ++i) std::memcpy(packed + 3 * i, quads + 4 * i, 3);
    BYTE converted[768] = {};
    const int result = RmConvertBrushColors(pdev, packed, palette_bytes / 3, 1, converted);
    if (result == 0) return 0;
    if (result == 1) {
      for (DWORD i = 0; i < palette_bytes / 3; ++i) {
        palette[3 * i] = converted[3 * i + 2];
        palette[3 * i + 1] = converted[3 * i + 1];
        palette[3 * i + 2] = converted[3 * i];
      }
      pattern.color_space = 2;
      pattern.palette_length = static_cast<WORD>(palette_bytes);
    } else {
      std::memcpy(palette, converted, palette_bytes / 3);
      pattern.color_space = 1;
      pattern.palette_length = static_cast<WORD>(palette_bytes / 3);
    }
    pattern.palette_depth = 2;
    pattern.palette = palette;
    pattern.color_mapping = 1;
    pattern.color_depth = static_cast<BYTE>(depth);
    pattern.pad_bytes_multiple = 4;
    data.assign(rows, rows + static_cast<std::size_t>(row_bytes) * height);
  }
  // Taken from the buffer itself, so it fits both the packed 24-bit pixels and the padded indexed
  // rows. The pattern points to local data, valid until this function returns.
  pattern.data_length = static_cast<DWORD>(data.size());
  pattern.data = data.data();
  return SetSource(pdev, kind, pattern);
}

// Two passes put the colour on the hatch's zero bits and leave the page visible between them. The
// first ANDs with black on zero bits and white on one bits, which clears the zero bits to 0; the
// stamp pass ORs with the colour on zero bits and black on one bits. A page value D thus becomes
// (D AND 0) OR colour, or (D AND 255) OR 0, which is D.
int RmSetHatchOverlayBrush(RmPDEV* pdev, BYTE kind, const BYTE color[3], bool stamp_pass) {
  if (!Ok(pdev) || !color) return 0;
  if (RmXlSetROP(pdev, stamp_pass ? 0xFA : 0xA0) != 0) return 0;
  const auto rows = Rows8(kOverlayRows);
  return stamp_pass ? RmSetMonoPatternBrush(pdev, kind, kRmBackgroundOpaque, color, kBlack, nullptr, 8, 8, rows.data(),
                                            kRmPatternBuiltIn8x8)
                    : RmSetMonoPatternBrush(pdev, kind, kRmBackgroundOpaque, kBlack, kWhite, nullptr, 8, 8, rows.data(),
                                            kRmPatternBuiltIn8x8);
}

int RmSetAlphaDitherBrush(RmPDEV* pdev, BYTE kind, BYTE alpha) {
  if (!Ok(pdev)) return 0;
  const Dither dither = DitherFor(alpha);
  if (dither.resolution) {
    const DWORD value = dither.resolution;
    // Setting 348 is not put back here; RmSetAlphaRop saves it before the call and restores it
    // afterwards.
    RmDdmSetValue(kIdPatternResolution, pdev, &value);
  }
  if (RmXlSetROP(pdev, 0xA0) != 0) return 0;
  const BYTE rows8[8] = {dither.row, dither.row, dither.row, dither.row,
                         dither.row, dither.row, dither.row, dither.row};
  const auto rows = Rows8(rows8);
  // RmPatternScale reads this during the next call, so it must be set before and cleared after,
  // with no return between. At 600 dpi a 600 dpi dither keeps its 8 pixels, a 300 dpi one grows to
  // 16, unless setting 386 is 1.
  t_dither_resolution = dither.resolution;
  const int answer = RmSetMonoPatternBrush(pdev, kind, kRmBackgroundOpaque, kBlack, kWhite, nullptr, 8, 8, rows.data(),
                                           kRmPatternBuiltIn8x8);
  t_dither_resolution = 0;
  return answer;
}

int RmSetAlphaRop(SURFOBJ* surface, const BLENDFUNCTION* blend, ROP4* rop4) {
  if (!surface || !blend || !rop4) return 0;
  RmPDEV* pdev = RmPdevFromSurface(surface);
  if (!Ok(pdev)) return 0;
  if (blend->BlendOp != 0 || blend->BlendFlags != 0 || blend->AlphaFormat > 1) return 0;
  // The two ends of the alpha range need no dither: 255 copies the source and 0 keeps the
  // destination. These cases also rewrite the caller's ROP4; values between leave it as it was.
  if (blend->SourceConstantAlpha == 255) {
    *rop4 = 0xCCCC;
    return RmXlSetROP(pdev, 0xCC) == 0;
  }
  if (blend->SourceConstantAlpha == 0) {
    *rop4 = 0xAAAA;
    return RmXlSetROP(pdev, 0xAA) == 0;
  }
  if (RmXlSetROP(pdev, static_cast<BYTE>((*rop4 >> 8) & 0xFF)) != 0) return 0;
  const auto kept = static_cast<DWORD>(RmGetSettingWord(pdev, kIdPatternResolution));
  int answer = Transparency(pdev, 1) ? RmSetAlphaDitherBrush(pdev, kRmSelectBrush, blend->SourceConstantAlpha) : 0;
  // Runs after a failed dither too, so the dither's resolution does not stay behind for later
  // patterns.
  RmDdmSetValue(kIdPatternResolution, pdev, &kept);
  return answer;
}

int RmSetBrush(RmPDEV* pdev, BYTE selector, const POINTL* origin, BRUSHOBJ* brush, const ROP4* rop4) {
  if (!Ok(pdev)) return 0;
  const bool stamp_pass = (selector & 0x80) != 0;
  // A stamp selector is the negated kind in a byte: 0xFE becomes 2. 0x80 negates to itself and is
  // rejected by the range test.
  const BYTE kind = stamp_pass ? static_cast<BYTE>(-selector) : selector;
  if (kind < 1 || kind > 3) return 0;
  if (!brush) {
    if (rop4) {
      BYTE rop3 = static_cast<BYTE>(*rop4 & 0xFF);
      if (kind == kRmSelectPen) rop3 = PenRop(rop3);
      if (RmXlSetROP(pdev, rop3) != 0) return 0;
    }
    if (!Transparency(pdev, 0)) return 0;
    // Without a brush object the source in use stays; one that the page
    // has not set yet (or that a colour space change made unknown) becomes
    // the printer's default, black.
    static constexpr BYTE kBlack[3] = {0, 0, 0};
    for (BYTE which : {kRmSelectPen, kRmSelectBrush}) {
      const RmSourceCache& cached = which == kRmSelectPen ? pdev->gstate.pen : pdev->gstate.brush;
      if ((kind & which) && cached.kind == kRmSourceUnknown && !RmSetSolidColor(pdev, kBlack, which)) return 0;
    }
    return 1;
  }
  const RmRealizedBrush* realized = nullptr;
  // Kinds 0 to 5 are hatches. 6 without a realized brush means a solid colour, which the test
  // below relies on.
  LONG brush_kind = 6;
  BYTE solid[3] = {};
  // GDI's mark for a brush that is no solid colour; its pattern has to come from the realized
  // brush, and without one the call fails.
  if (brush->iSolidColor == 0xFFFFFFFF) {
    realized = static_cast<const RmRealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
    if (!realized) return 0;
    brush_kind = realized->hatch;
  } else {
    // The device colour's low three bytes, in memory order: blue, green, red.
    solid[0] = static_cast<BYTE>(brush->iSolidColor);
    solid[1] = static_cast<BYTE>(brush->iSolidColor >> 8);
    solid[2] = static_cast<BYTE>(brush->iSolidColor >> 16);
  }
  int background = kRmBackgroundOpaque;
  if (rop4) {
    BYTE rop3 = static_cast<BYTE>(*rop4 & 0xFF);
    if (kind == kRmSelectPen) rop3 = PenRop(rop3);
    if (RmXlSetROP(pdev, rop3) != 0) return 0;
    // A background ROP3 of AA keeps the destination: 0xAAF0 copies the pattern's zero bits and
    // leaves the one bits unpainted.
    if (((*rop4 >> 8) & 0xFF) == 0xAA) background = kRmBackgroundTransparent;
  }
  if (brush_kind == 6 && !realized) {
    if (RmIsStampActive(pdev) && RmGetStampLayer(pdev) != 0) {
      DWORD result = 0;
      if (RmClassifyImageColor(&result, &pdev->draw.colour.set, pdev, solid, 1, 1, nullptr, 0, kRmSourceDirect24, 24) !=
          0)
        return 0;
      // The overlay hatch writes its own ROP, 0xA0 or 0xFA, over the one set from the ROP4 above.
      return Transparency(pdev, 1) && RmSetHatchOverlayBrush(pdev, kind, solid, stamp_pass) ? 1 : 0;
    }
    return Transparency(pdev, 0) && RmSetSolidColor(pdev, solid, kind) ? 1 : 0;
  }
  const BYTE* quads = reinterpret_cast<const BYTE*>(realized) + realized->palette_offset;
  const bool two_colours = realized->palette_count >= 2 && realized->palette_offset > 0;
  if (brush_kind >= 0 && brush_kind <= 5) {
    if (!two_colours) return 0;
    // The hatch comes from the built-in table, not from the realized rows. Its ink is the zero
    // bits, which take palette entry 1; the one bits take entry 0.
    return RmSetMonoPatternBrush(pdev, kind, background, quads + 4, quads, origin, 16, 16, RmHatchPattern(brush_kind),
                                 kRmPatternHatch);
  }
  if (realized->format == kRmBrush1Bit) {
    if (!two_colours) return 0;
    return RmSetMonoPatternBrush(pdev, kind, background, quads + 4, quads, origin, realized->width, realized->height,
                                 RmRealizedBrushRows(realized), kRmPatternBrush);
  }
  // The background is not passed on, so a multi-colour pattern stays opaque even when the ROP4
  // asks for a transparent one.
  return RmSetBitmapPatternBrush(pdev, kind, origin, realized);
}
