/*
 * Downloads bitmap glyphs to the printer as a PCL XL soft font. The font header goes out under the
 * run's font name, and glyphs follow one at a time, each as a 10-byte character header plus its
 * rows. For a font with simulated bold, RmBoldBorder first chooses how far the glyph grows on each
 * side, and RmEmboldenGlyph then draws it repeatedly into the larger cell using those same widths.
 * The fields inside the headers are big-endian, unlike the little-endian values of the surrounding
 * stream.
 */
#include "render/core/text/rm_bitmap_font.h"

#include <cstring>
#include <vector>

#include "render/core/rm_base.h"
#include "render/core/rm_bytes.h"
#include "render/core/rm_settings.h"
#include "render/core/stream/rm_stream.h"
#include "render/core/text/rm_font_list.h"
#include "render/core/text/rm_run_font.h"
#include "render/core/text/rm_truetype.h"

namespace {

constexpr BYTE kOpEndFontHeader = 0x51;
constexpr DWORD kHeaderSize = 24;
constexpr DWORD kCharHeaderSize = 10;
constexpr WORD kSettingResolutionX = 20;
constexpr WORD kSettingResolutionY = 21;

// Rows are padded to whole bytes: a width of 9 takes (9 + 7) / 8 = 2 bytes, and a width of 0 takes
// none.
DWORD RowBytes(LONG width) { return static_cast<DWORD>((width + 7) / 8); }

// The leftmost pixel is the top bit of its byte: x = 10 is read from byte 1 with a shift of 5. The
// caller keeps x and y inside the bitmap.
bool Pixel(const GLYPHBITS* bits, LONG x, LONG y) {
  const BYTE* row = bits->aj + static_cast<std::size_t>(y) * RowBytes(bits->sizlBitmap.cx);
  return (row[x / 8] >> (7 - x % 8)) & 1;
}

}  // namespace

// The character count goes into a 16-bit field, hence the limit. The three stream calls are all
// made even if one fails, and the failure shows in the combined result.
int RmXlDownloadBitmapFontHeader(RmPDEV* pdev, DWORD characters, const RmRunFont* run) {
  if (!pdev || !run || characters > 0xFFFF) return -1;
  BYTE header[kHeaderSize] = {};
  RmPutBeWord(header + 2, run->symbol_set);
  header[4] = 254;
  RmPutBeWord(header + 6, static_cast<WORD>(characters));
  header[8] = 'B';
  header[9] = 'R';
  // The 4 is the byte length of the "BR" data, the two resolution words that follow at 14 and 16.
  RmPutBeDword(header + 10, 4);
  RmPutBeWord(header + 14, static_cast<WORD>(RmGetSettingShort(pdev, kSettingResolutionX)));
  RmPutBeWord(header + 16, static_cast<WORD>(RmGetSettingShort(pdev, kSettingResolutionY)));
  header[18] = header[19] = 0xFF;
  const WORD name_length = static_cast<WORD>(strnlen(run->font_name, kRmFontNameMax));
  int r = RmXlBeginFontHeader(pdev, name_length, run->font_name);
  r |= RmXlReadFontHeader(pdev, kHeaderSize, header);
  r |= RmStreamPutByte(pdev, kOpEndFontHeader);
  return r ? -1 : 0;
}

// Without `bits` just the border and the flag are delivered, and the width and height are left
// untouched. On Windows XP or later, or without a run, the border is zero and the flag is 0.
int RmBoldBorder(RmPDEV* pdev, const GLYPHBITS* bits, const RmRunFont* run, LONG* width, LONG* height,
                 RmBoldBorderWidths* border, int* embolden) {
  RmBoldBorderWidths b{};
  int flag = 0;
  if (!RmIsWindowsXPOrLater() && run) {
    LONG r = RmGetSettingShort(pdev, kSettingResolutionX);
    // Also keeps the division below from dividing by zero.
    if (r <= 0) r = 72;
    // The size in hundredths of a point, 7200 to the inch: 50 units at a resolution of 300 give
    // 1200.
    const LONG s = static_cast<LONG>(run->char_size) * 7200 / r;
    flag = 1;
    if (s < 650) {
      flag = 0;
    } else if (s < 1500) {
      b = {0, 1, 1, 0};
    } else if (s < 2100) {
      b = {1, 1, 1, 1};
    } else if (s < 2500) {
      b = {1, 2, 2, 1};
    } else if (s < 2900) {
      b = {2, 2, 2, 2};
    } else {
      // Sizes past what any page shows are held to a border the 16-bit
      // glyph size can take.
      LONG t = (s - 2900) / 600 + 5;
      if (t > 1024) t = 1024;
      // An odd total puts the extra pixel at the top and right: s = 3000 gives t = 5, so 2 left
      // and bottom, 3 top and right.
      b.left = b.bottom = t / 2;
      b.top = b.right = t - t / 2;
    }
  }
  if (border) *border = b;
  if (embolden) *embolden = flag;
  if (bits) {
    if (width) *width = bits->sizlBitmap.cx + b.left + b.right;
    if (height) *height = bits->sizlBitmap.cy + b.top + b.bottom;
  }
  return 0;
}

// Ors shifted copies of the glyph into `out`, which the caller must supply zeroed and large enough
// for the glyph plus its border.
int RmEmboldenGlyph(RmPDEV*, const GLYPHBITS* bits, const RmBoldBorderWidths* border, BYTE* out) {
  if (!bits || !border || !out) return -1;
  const RmBoldBorderWidths& b = *border;
  // The walk round the border: top edge, left edge, bottom edge, right
  // edge, then the glyph's own place.
  std::vector<POINTL> offsets;
  // With left and bottom 0 and top and right 1, the walk gives (0,-1) and (1,0) twice each, then
  // (0,0). Repeats do no harm because bits are only set. A zero border leaves just (0,0), a plain
  // copy.
  for (LONG x = -b.left; x <= b.right - 1; ++x) offsets.push_back({x, -b.top});
  for (LONG y = -b.top; y <= b.bottom - 1; ++y) offsets.push_back({-b.left, y});
  for (LONG x = b.right; x >= -b.left + 1; --x) offsets.push_back({x, b.bottom});
  for (LONG y = b.bottom; y >= -b.top + 1; --y) offsets.push_back({b.right, y});
  offsets.push_back({0, 0});
  const LONG cx = bits->sizlBitmap.cx, cy = bits->sizlBitmap.cy;
  const LONG width = cx + b.left + b.right;
  const DWORD row_bytes = RowBytes(width);
  for (const POINTL& d : offsets) {
    for (LONG y = 0; y < cy; ++y) {
      for (LONG x = 0; x < cx; ++x) {
        if (!Pixel(bits, x, y)) continue;
        // Adding the left and top border makes the smallest offset land on 0, and the largest on
        // the last column or row, so no bounds check is needed here.
        const LONG ox = x + b.left + d.x, oy = y + b.top + d.y;
        out[static_cast<std::size_t>(oy) * row_bytes + ox / 8] |= static_cast<BYTE>(0x80 >> (ox % 8));
      }
    }
  }
  return 0;
}

int RmXlDownloadBitmapGlyph(RmPDEV* pdev, FONTOBJ* font, GLYPHPOS position, WORD code, const RmRunFont* run) {
  if (!pdev || !run) return -1;
  // The bitmap that came with the position is used if there is one; otherwise the font object is
  // asked for it by glyph handle.
  GLYPHBITS* bits = position.pgdf ? position.pgdf->pgb : nullptr;
  if (!bits) {
    HGLYPH glyph = position.hg;
    PVOID data = nullptr;
    if (!font || FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &glyph, &data) != 1 || !data) return -1;
    bits = static_cast<GLYPHDATA*>(data)->gdf.pgb;
  }
  if (!bits || bits->sizlBitmap.cx < 0 || bits->sizlBitmap.cy < 0) return -1;
  LONG width = bits->sizlBitmap.cx, height = bits->sizlBitmap.cy;
  // GDI counts y downwards and the character header upwards, so the sign turns: an origin y of -20
  // gives a top of 20, or 21 with a top border of 1.
  LONG left = bits->ptlOrigin.x, top = -bits->ptlOrigin.y;
  RmBoldBorderWidths border{};
  int embolden = 0;
  if (font && (font->flFontType & FO_SIM_BOLD)) {
    RmBoldBorder(pdev, bits, run, &width, &height, &border, &embolden);
    left = bits->ptlOrigin.x - border.left;
    top = border.top - bits->ptlOrigin.y;
  }
  // Both go into 16-bit fields. The limit also keeps the row total, at most 8192 * 65535 bytes,
  // within a DWORD.
  if (width > 0xFFFF || height > 0xFFFF) return -1;
  const DWORD rows = RowBytes(width) * static_cast<DWORD>(height);
  // Zero-filled because emboldening only sets bits and would keep any stray ones.
  std::vector<BYTE> data(kCharHeaderSize + rows, 0);
  data[0] = 0;  // format 0
  data[1] = 0;  // class 0
  RmPutBeWord(&data[2], static_cast<WORD>(left));
  RmPutBeWord(&data[4], static_cast<WORD>(top));
  RmPutBeWord(&data[6], static_cast<WORD>(width));
  RmPutBeWord(&data[8], static_cast<WORD>(height));
  if (embolden) {
    RmEmboldenGlyph(pdev, bits, &border, data.data() + kCharHeaderSize);
  } else {
    // Unchanged rows; a border without emboldening keeps the glyph at the
    // top left of the wider cell.
    const DWORD source_row = RowBytes(bits->sizlBitmap.cx), target_row = RowBytes(width);
    for (LONG y = 0; y < bits->sizlBitmap.cy && y < height; ++y)
      std::memcpy(data.data() + kCharHeaderSize + static_cast<std::size_t>(y) * target_row,
                  bits->aj + static_cast<std::size_t>(y) * source_row, source_row);
  }
  return RmXlReadChar(pdev, code, static_cast<DWORD>(data.size()), data.data());
}
