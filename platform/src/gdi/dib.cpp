/*
 * Converts between device-independent bitmap data and rasters whose pixels are 0x00RRGGBB.
 * ParseDibInfo checks the header and collects the channel masks and color table into a DibFormat,
 * which then steers ReadDibPixels and WriteDibPixels; these two do not check buffer lengths
 * themselves. ParseDib runs the whole path for an image in memory, with or without a file header,
 * and DibInfoBytes turns a format back into bytes. The functions share no state and work on their
 * arguments alone.
 */
#include "dib.h"

#include <cstring>

namespace plat::gdi {
namespace {

// Position of the lowest set bit: 0x7C00 gives 10. A zero mask gives 0, and the test for it keeps
// the loop from running forever.
int MaskShift(DWORD mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Length of the lowest unbroken run of ones: 0x7C00 gives 5. Set bits above a gap are not counted.
int MaskBits(DWORD mask) {
  mask >>= MaskShift(mask);
  int bits = 0;
  while (mask & 1) {
    mask >>= 1;
    ++bits;
  }
  return bits;
}

// A channel of `bits` bits (up to 32) to 8 bits and back.
BYTE Expand(DWORD value, DWORD mask) {
  if (!mask) return 0;
  int bits = MaskBits(mask);
  // 64-bit arithmetic is needed for a 32-bit channel, where both the shift by 32 and the product
  // with 255 would overflow a DWORD.
  std::uint64_t v = (value & mask) >> MaskShift(mask);
  std::uint64_t max = (std::uint64_t(1) << bits) - 1;
  // Adding half the divisor rounds to nearest. With 5 bits, 16 becomes (16 * 255 + 15) / 31 = 132
  // and 31 becomes 255.
  return static_cast<BYTE>(max ? (v * 255 + max / 2) / max : 0);
}

DWORD Compress(BYTE value, DWORD mask) {
  if (!mask) return 0;
  int bits = MaskBits(mask);
  std::uint64_t max = (std::uint64_t(1) << bits) - 1;
  // The inverse of Expand, also rounded: 132 becomes (132 * 31 + 127) / 255 = 16 again for 5 bits.
  return static_cast<DWORD>(((std::uint64_t(value) * max + 127) / 255) << MaskShift(mask)) & mask;
}

std::uint32_t QuadPixel(const RGBQUAD& q) {
  return (std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

// Compares by squared distance in RGB. The first of several equally close colors wins, an exact
// match ends the search, and an empty table gives index 0.
int Nearest(const std::vector<RGBQUAD>& colors, std::uint32_t pixel) {
  int best = 0;
  long best_distance = -1;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    long dr = long(colors[i].rgbRed) - long((pixel >> 16) & 0xFF);
    long dg = long(colors[i].rgbGreen) - long((pixel >> 8) & 0xFF);
    long db = long(colors[i].rgbBlue) - long(pixel & 0xFF);
    long d = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || d < best_distance) {
      best_distance = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return best;
}

// Without explicit masks, 16-bit pixels are 5-5-5 with the top bit unused, and 32-bit ones are
// 8-8-8. The other depths get masks too but do not read them.
void DefaultMasks(DibFormat* f) {
  if (f->header.biBitCount == 16) {
    f->masks[0] = 0x7C00, f->masks[1] = 0x03E0, f->masks[2] = 0x001F;
  } else {
    f->masks[0] = 0x00FF0000, f->masks[1] = 0x0000FF00, f->masks[2] = 0x000000FF;
  }
}

}  // namespace

std::optional<DibFormat> ParseDibInfo(const BYTE* info, std::size_t available, std::size_t entry_size) {
  if (!info || available < sizeof(BITMAPINFOHEADER)) return std::nullopt;
  DibFormat f;
  DWORD size;
  // Copied bytewise because the data need not be aligned. The size is checked against both ends
  // before it serves as an offset.
  std::memcpy(&size, info, 4);
  if (size < sizeof(BITMAPINFOHEADER) || size > available) return std::nullopt;
  std::memcpy(&f.header, info, sizeof(BITMAPINFOHEADER));
  const BITMAPINFOHEADER& h = f.header;
  // A negative height is valid and means that the top row comes first.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return std::nullopt;
  // Bounds that keep every raster allocation sane (256 megapixels).
  if (std::int64_t(h.biWidth) * (h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight) > (1 << 28))
    return std::nullopt;
  switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
      if (h.biCompression != BI_RGB) return std::nullopt;
      break;
    case 16:
    case 32:
      if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return std::nullopt;
      break;
    default:
      return std::nullopt;
  }
  // The offset never exceeds the available bytes, so the unsigned subtractions below cannot wrap.
  std::size_t offset = size;
  if (h.biCompression == BI_BITFIELDS) {
    // The three masks follow a 40-byte header; larger headers (52 bytes and
    // up) hold them.
    if (size >= 52) {
      std::memcpy(f.masks, info + 40, 12);
    } else {
      if (available - offset < 12) return std::nullopt;
      std::memcpy(f.masks, info + offset, 12);
      offset += 12;
    }
  } else {
    DefaultMasks(&f);
  }
  if (h.biBitCount <= 8) {
    // Zero colors used means a full table, 16 entries for 4 bits. A larger table than the depth
    // can index is refused.
    std::size_t count = h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
    if (count > (1u << h.biBitCount)) return std::nullopt;
    if (available - offset < count * entry_size) return std::nullopt;
    f.colors.resize(count);
    // A table of palette indexes is the caller's to resolve.
    if (entry_size == 4) std::memcpy(f.colors.data(), info + offset, count * 4);
  }
  return f;
}

// Always writes the 40-byte header, even if the format came from a larger one. Masks that lay
// inside that header therefore go behind it, where ParseDibInfo looks for them at this size.
std::vector<BYTE> DibInfoBytes(const DibFormat& format) {
  std::vector<BYTE> out(sizeof(BITMAPINFOHEADER));
  BITMAPINFOHEADER h = format.header;
  h.biSize = sizeof(BITMAPINFOHEADER);
  std::memcpy(out.data(), &h, sizeof(h));
  if (h.biCompression == BI_BITFIELDS) {
    out.resize(out.size() + 12);
    std::memcpy(out.data() + sizeof(h), format.masks, 12);
  }
  std::size_t at = out.size();
  out.resize(at + format.colors.size() * 4);
  if (!format.colors.empty()) std::memcpy(out.data() + at, format.colors.data(), format.colors.size() * 4);
  return out;
}

// Reads stride() bytes for each row, so the caller must supply them all.
Raster ReadDibPixels(const DibFormat& f, const BYTE* bits) {
  int w = f.width(), h = f.height();
  Raster r(w, h, 0);
  std::size_t stride = f.stride();
  for (int row = 0; row < h; ++row) {
    const BYTE* src = bits + stride * std::size_t(row);
    // Bottom-up images store the last row first: with three rows, stored row 0 is y = 2.
    int y = f.top_down() ? row : h - 1 - row;
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = 0;
      switch (f.header.biBitCount) {
        case 1:
        case 4:
        case 8: {
          int bpp = f.header.biBitCount;
          std::size_t bit = std::size_t(x) * bpp;
          // The leftmost pixel sits in the highest bits. With 4 bits and x = 3, bit is 12, so byte
          // 1 is shifted by 0 and gives its low half.
          unsigned index = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
          // A table may be shorter than the depth allows; indexes beyond it read as black.
          p = index < f.colors.size() ? QuadPixel(f.colors[index]) : 0;
          break;
        }
        case 16: {
          DWORD v = src[2 * x] | (DWORD(src[2 * x + 1]) << 8);
          p = (std::uint32_t(Expand(v, f.masks[0])) << 16) | (std::uint32_t(Expand(v, f.masks[1])) << 8) |
              Expand(v, f.masks[2]);
          break;
        }
        case 24:
          p = (std::uint32_t(src[3 * x + 2]) << 16) | (std::uint32_t(src[3 * x + 1]) << 8) | src[3 * x];
          break;
        case 32: {
          DWORD v;
          std::memcpy(&v, src + 4 * x, 4);
          p = (std::uint32_t(Expand(v, f.masks[0])) << 16) | (std::uint32_t(Expand(v, f.masks[1])) << 8) |
              Expand(v, f.masks[2]);
          break;
        }
        default:
          break;
      }
      r.At(x, y) = p;
    }
  }
  return r;
}

// Writes only the area that raster and format have in common; other pixels in the buffer keep
// their contents.
void WriteDibPixels(const Raster& r, const DibFormat& f, BYTE* bits) {
  int w = std::min(f.width(), r.width), h = std::min(f.height(), r.height);
  std::size_t stride = f.stride();
  for (int row = 0; row < f.height(); ++row) {
    int y = f.top_down() ? row : f.height() - 1 - row;
    // Skips and does not stop, because bottom-up images meet their highest y first.
    if (y >= h) continue;
    BYTE* dst = bits + stride * std::size_t(row);
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = r.At(x, y);
      BYTE red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
      switch (f.header.biBitCount) {
        case 1:
        case 4:
        case 8: {
          int bpp = f.header.biBitCount;
          unsigned index = static_cast<unsigned>(Nearest(f.colors, p));
          std::size_t bit = std::size_t(x) * bpp;
          int shift = 8 - bpp - int(bit % 8);
          BYTE mask = static_cast<BYTE>(((1u << bpp) - 1) << shift);
          // Neighboring pixels share this byte, so only the masked bits change. With 1 bit and x =
          // 10, it is byte 1 with shift 5 and mask 0x20.
          dst[bit / 8] = static_cast<BYTE>((dst[bit / 8] & ~mask) | ((index << shift) & mask));
          break;
        }
        case 16: {
          DWORD v = Compress(red, f.masks[0]) | Compress(green, f.masks[1]) | Compress(blue, f.masks[2]);
          dst[2 * x] = v & 0xFF;
          dst[2 * x + 1] = (v >> 8) & 0xFF;
          break;
        }
        case 24:
          dst[3 * x] = blue;
          dst[3 * x + 1] = green;
          dst[3 * x + 2] = red;
          break;
        case 32: {
          DWORD v = Compress(red, f.masks[0]) | Compress(green, f.masks[1]) | Compress(blue, f.masks[2]);
          std::memcpy(dst + 4 * x, &v, 4);
          break;
        }
        default:
          break;
      }
    }
  }
}

std::optional<DibImage> ParseDib(const BYTE* data, std::size_t size, bool has_file_header) {
  std::size_t base = 0;
  DWORD bits_offset = 0;
  if (has_file_header) {
    if (size < sizeof(BITMAPFILEHEADER) || data[0] != 'B' || data[1] != 'M') return std::nullopt;
    BITMAPFILEHEADER fh;
    std::memcpy(&fh, data, sizeof(fh));
    bits_offset = fh.bfOffBits;
    base = sizeof(BITMAPFILEHEADER);
  }
  if (size < base + sizeof(BITMAPINFOHEADER)) return std::nullopt;
  auto format = ParseDibInfo(data + base, size - base);
  if (!format) return std::nullopt;
  std::size_t info_size = format->header.biSize + format->colors.size() * 4;
  // Repeats the rule of ParseDibInfo for masks behind the header; the two must agree or the pixels
  // would be read from the wrong place.
  if (format->header.biCompression == BI_BITFIELDS && format->header.biSize < 52) info_size += 12;
  // The file header's offset counts from the start of the file, not from the info header. Without
  // one, or when it is 0, the pixels follow the color table directly.
  std::size_t at = has_file_header && bits_offset ? bits_offset : base + info_size;
  std::size_t need = format->image_size();
  // The first test guards the subtraction in the second from wrapping.
  if (at > size || size - at < need) return std::nullopt;
  DibImage image;
  image.format = *format;
  image.bits.assign(data + at, data + at + need);
  image.pixels = ReadDibPixels(image.format, image.bits.data());
  return image;
}

// One bit gives black and white whatever the palette holds. Other depths take the palette in order
// and fill up with black when it is too short.
std::vector<RGBQUAD> DefaultColorTable(int bits, const std::vector<PALETTEENTRY>& palette) {
  std::vector<RGBQUAD> table;
  if (bits == 1) return {{0, 0, 0, 0}, {255, 255, 255, 0}};
  std::size_t count = std::size_t(1) << bits;
  for (std::size_t i = 0; i < count; ++i) {
    if (i < palette.size())
      table.push_back({palette[i].peBlue, palette[i].peGreen, palette[i].peRed, 0});
    else
      table.push_back({0, 0, 0, 0});
  }
  return table;
}

Raster Resample(const Raster& source, int width, int height) {
  Raster out(width, height, 0);
  // An empty source has no pixel to sample, so the result keeps its initial zeros.
  if (source.width == 0 || source.height == 0) return out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out.At(x, y) =
          source.At(int(std::int64_t(x) * source.width / width), int(std::int64_t(y) * source.height / height));
  return out;
}

}  // namespace plat::gdi
