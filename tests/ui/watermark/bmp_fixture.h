// Small BMP files for the drawing layer's tests, written byte by byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace qvtest {

struct BmpSpec {
  int32_t width = 2;
  int32_t height = 2;  // negative: rows top-down in the file
  uint16_t bits = 24;
  uint32_t header_size = 40;
  uint32_t colors_used = 0;
  std::vector<RGBQUAD> palette;  // written as given (1, 4, 8 bits)
  // The pixel at (x, y), y counted from the top: 0x00RRGGBB for 24 bits, the
  // palette index otherwise.
  std::function<uint32_t(int32_t x, int32_t y)> pixel = [](int32_t, int32_t) { return 0u; };
};

inline std::string BmpBytes(const BmpSpec& spec) {
  const int32_t rows = spec.height < 0 ? -spec.height : spec.height;
  const std::size_t stride = ((std::size_t(spec.width) * spec.bits + 31) / 32) * 4;
  std::string pixels(stride * std::size_t(rows), '\0');
  for (int32_t y = 0; y < rows; ++y) {
    // The file's row r holds image row y: bottom-up unless the height is negative.
    const int32_t r = spec.height < 0 ? y : rows - 1 - y;
    char* row = pixels.data() + stride * std::size_t(r);
    for (int32_t x = 0; x < spec.width; ++x) {
      const uint32_t v = spec.pixel(x, y);
      if (spec.bits == 24) {
        row[3 * x] = char(v & 0xFF);
        row[3 * x + 1] = char((v >> 8) & 0xFF);
        row[3 * x + 2] = char((v >> 16) & 0xFF);
      } else if (spec.bits == 8) {
        row[x] = char(v);
      } else if (spec.bits == 1) {
        if (v) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
      }
    }
  }
  const std::size_t offset = 14 + spec.header_size + spec.palette.size() * 4;
  std::string file(offset, '\0');
  BITMAPFILEHEADER fh{0x4D42, DWORD(offset + pixels.size()), 0, 0, DWORD(offset)};
  std::memcpy(file.data(), &fh, 14);
  BITMAPINFOHEADER h{spec.header_size, spec.width, spec.height, 1, spec.bits, BI_RGB, DWORD(pixels.size()), 0, 0,
                     spec.colors_used, 0};
  std::memcpy(file.data() + 14, &h, 40);
  if (!spec.palette.empty())
    std::memcpy(file.data() + 14 + spec.header_size, spec.palette.data(), spec.palette.size() * 4);
  return file + pixels;
}

}  // namespace qvtest
