/*
 * Turns raw icon bytes into a colour raster and a mask raster of equal size. ParseIconFile reads
 * the directory of a file into entries that point into the caller's buffer, BestEntry picks one of
 * them by area and depth, and DecodeIconImage decodes the bytes of one image, trying PNG first and
 * a DIB second. For a 32-bit DIB, MaskFromAlpha may then replace the mask read from the AND rows.
 * Nothing is shared between calls, but entries are usable only as long as the file buffer lives.
 */
#include "icon_image.h"

#include <cstring>

#include "dib.h"
#include "png_internal.h"

namespace plat::gdi {

bool MaskFromAlpha(const DibFormat& format, const BYTE* bits, Raster* color, Raster* mask) {
  if (format.header.biBitCount != 32 || format.header.biCompression != BI_RGB) return false;
  int w = format.width(), h = format.height();
  if (color->width != w || color->height != h || mask->width != w || mask->height != h) return false;
  std::size_t stride = format.stride();
  bool any_alpha = false;
  for (int row = 0; row < h && !any_alpha; ++row)
    for (int x = 0; x < w && !any_alpha; ++x) any_alpha = bits[stride * std::size_t(row) + std::size_t(x) * 4 + 3] != 0;
  // A 32-bit image whose fourth bytes are all zero would otherwise turn out wholly transparent.
  if (!any_alpha) return false;
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      // Bottom-up rows are stored last line first: with h = 32, row 0 in memory is y = 31.
      int y = format.top_down() ? row : h - 1 - row;
      bool transparent = bits[stride * std::size_t(row) + std::size_t(x) * 4 + 3] < 128;
      mask->At(x, y) = transparent ? 0xFFFFFF : 0;
      if (transparent) color->At(x, y) = 0;
    }
  return true;
}

std::vector<IconEntry> ParseIconFile(const BYTE* file, std::size_t size) {
  std::vector<IconEntry> entries;
  if (size < 6) return entries;
  WORD count = static_cast<WORD>(file[4] | (file[5] << 8));
  if (size < 6 + std::size_t(count) * 16) return entries;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* e = file + 6 + std::size_t(i) * 16;
    DWORD length, offset;
    std::memcpy(&length, e + 8, 4);
    std::memcpy(&offset, e + 12, 4);
    // Testing offset first keeps size - offset from wrapping. With size 100, offset 90 and length
    // 20 only 10 bytes remain, so the entry is skipped and the rest are still read.
    if (offset > size || size - offset < length) continue;
    // Bytes 6 and 7 are stored twice, as bit count and as hotspot_y, because the parser does not
    // know whether it reads an icon or a cursor file.
    entries.push_back({e[0] ? e[0] : 256, e[1] ? e[1] : 256, e[6] | (e[7] << 8), file + offset, length, 0,
                       DWORD(e[4] | (e[5] << 8)), DWORD(e[6] | (e[7] << 8))});
  }
  return entries;
}

std::optional<std::pair<Raster, Raster>> DecodeIconImage(const BYTE* data, std::size_t size) {
  if (auto png = DecodePng(data, size)) {
    Raster color = png->pixels, mask(color.width, color.height, 0);
    for (std::size_t i = 0; i < color.pixels.size(); ++i)
      if (png->alpha[i] < 128) {
        mask.pixels[i] = 0xFFFFFF;
        color.pixels[i] = 0;
      }
    return std::make_pair(std::move(color), std::move(mask));
  }
  auto format = ParseDibInfo(data, size);
  // The height counts XOR and AND rows together, 64 for an image 32 high, so it has to be positive
  // and even.
  if (!format || format->header.biHeight <= 0 || format->header.biHeight % 2) return std::nullopt;
  int w = format->width(), h = format->height() / 2;
  DibFormat xor_format = *format;
  xor_format.header.biHeight = h;
  std::size_t info_size = format->header.biSize + format->colors.size() * 4;
  // A short header with BI_BITFIELDS is followed by three DWORD colour masks before the pixels.
  if (format->header.biCompression == BI_BITFIELDS && format->header.biSize < 52) info_size += 12;
  std::size_t xor_size = xor_format.image_size();
  DibFormat and_format;
  and_format.header = xor_format.header;
  and_format.header.biBitCount = 1;
  and_format.header.biClrUsed = 0;
  and_format.colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  std::size_t and_size = and_format.image_size();
  if (size < info_size + xor_size) return std::nullopt;
  Raster color = ReadDibPixels(xor_format, data + info_size);
  Raster mask(w, h, 0);
  // Without complete AND rows the mask stays 0, which is opaque everywhere.
  if (size >= info_size + xor_size + and_size) mask = ReadDibPixels(and_format, data + info_size + xor_size);
  if (format->header.biBitCount == 32) MaskFromAlpha(xor_format, data + info_size, &color, &mask);
  return std::make_pair(std::move(color), std::move(mask));
}

const IconEntry* BestEntry(const std::vector<IconEntry>& entries, int width, int height) {
  const IconEntry* best = nullptr;
  auto score = [&](const IconEntry& e) {
    long area = long(e.width) * e.height, want = long(width) * height;
    if (e.width == width && e.height == height) return std::pair<long, int>(0, -e.bit_count);
    if (area >= want) return std::pair<long, int>(area - want, -e.bit_count);
    // The large constant ranks smaller images after larger ones. For 32 x 32 (1024), 48 x 48
    // scores 1280 and 16 x 16 scores 1000000768. The negated depth lets more bits win a tie.
    return std::pair<long, int>(1000000000L + (want - area), -e.bit_count);
  };
  for (const IconEntry& e : entries)
    if (!best || score(e) < score(*best)) best = &e;
  return best;
}

}  // namespace plat::gdi
