// Device-independent bitmaps: reading and writing their rows.
#pragma once

#include <optional>
#include <vector>

#include "platform/gdi.h"

namespace plat::gdi {

// A DIB's description: its header (biHeight negative for top-down rows),
// its colour table and the row size.
struct DibFormat {
  BITMAPINFOHEADER header{};
  std::vector<RGBQUAD> colors;  // 1, 4 and 8 bits
  DWORD masks[3] = {0, 0, 0};   // BI_BITFIELDS: red, green, blue
  int width() const { return header.biWidth; }
  int height() const { return header.biHeight < 0 ? -header.biHeight : header.biHeight; }
  bool top_down() const { return header.biHeight < 0; }
  std::size_t stride() const { return ((std::size_t(header.biWidth) * header.biBitCount + 31) / 32) * 4; }
  std::size_t image_size() const { return stride() * std::size_t(height()); }
};

// Parses a BITMAPINFO (header, masks and colour table) of the supported
// depths (1, 4, 8, 16, 24, 32 bits; BI_RGB, and BI_BITFIELDS for 16 and 32).
// available: how many bytes the info may take (kCallerInfo for a
// BITMAPINFO a caller hands over, whose size the header itself gives);
// entry_size: 4 for a table of RGBQUADs, 2 for one of palette indexes
// (DIB_PAL_COLORS: the colours are left black for the caller to fill).
constexpr std::size_t kCallerInfo = static_cast<std::size_t>(-1) / 2;
std::optional<DibFormat> ParseDibInfo(const BYTE* info, std::size_t available, std::size_t entry_size = 4);
// The table entry size of a DIB usage (DIB_RGB_COLORS, DIB_PAL_COLORS).
constexpr std::size_t DibEntrySize(UINT usage) { return usage == DIB_PAL_COLORS ? 2 : 4; }
// The bytes of a BITMAPINFO for a format (header, masks, colour table).
std::vector<BYTE> DibInfoBytes(const DibFormat& format);

// Rows of a DIB into a raster (0x00RRGGBB, top down) and back.  Writing maps
// each pixel to the nearest colour of the table for 1, 4 and 8 bits.
Raster ReadDibPixels(const DibFormat& format, const BYTE* bits);
void WriteDibPixels(const Raster& raster, const DibFormat& format, BYTE* bits);

// A file or resource image: a BITMAPFILEHEADER is skipped when present.
struct DibImage {
  DibFormat format;
  Raster pixels;
  std::vector<BYTE> bits;  // the rows as stored
};
std::optional<DibImage> ParseDib(const BYTE* data, std::size_t size, bool has_file_header);

// A colour table of 2^bits entries from the context's palette (the default
// palette's colours, padded with black); two entries black and white for
// 1 bit.
std::vector<RGBQUAD> DefaultColorTable(int bits, const std::vector<PALETTEENTRY>& palette);

// Nearest-neighbour resampling (used when a loaded image is asked at another
// size).
Raster Resample(const Raster& source, int width, int height);

}  // namespace plat::gdi
