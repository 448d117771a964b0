// Pictures for the finishing preview and the finisher summary pictures: a
// layout library of placeholders, one bitmap per picture id of their tables
// (the id written in black on a coloured box inside a one-pixel magenta
// border, so that the layers' transparency shows), and bitmap 24257, the
// background pattern (a checkerboard of two greys, 8 x 8).  The sample
// printer's layout library is made with it, and the tests and benchmarks
// build theirs the same way.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "ui/controls/finisher_pictures.h"
#include "ui/controls/finishing_layers.h"

namespace qvtest {

inline constexpr std::uint32_t kPictureMagenta = 0xFF00FF;
inline constexpr std::uint32_t kPatternLight = 0xE0E0E0;
inline constexpr std::uint32_t kPatternDark = 0xB0B0B0;
inline constexpr unsigned kPatternId = 24257;

// A bitmap resource in its stored form: a BITMAPINFOHEADER and 32-bit rows
// bottom up, the pixel colour given per position (0x00RRGGBB, rows top down).
inline std::vector<std::uint8_t> BitmapResource(int width, int height,
                                                const std::function<std::uint32_t(int, int)>& pixel) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  std::vector<std::uint8_t> data(sizeof(header) + std::size_t(width) * height * 4);
  std::memcpy(data.data(), &header, sizeof(header));
  std::uint8_t* bits = data.data() + sizeof(header);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixel(x, height - 1 - y);
      std::uint8_t* b = bits + (std::size_t(y) * width + x) * 4;
      b[0] = p & 0xFF;
      b[1] = (p >> 8) & 0xFF;
      b[2] = (p >> 16) & 0xFF;
      b[3] = 0;
    }
  }
  return data;
}

inline std::uint32_t PatternPixel(int x, int y) { return ((x / 4 + y / 4) % 2) ? kPatternDark : kPatternLight; }

// The placeholder of one picture as a raster: magenta border, coloured box,
// the id in black.
inline plat::gdi::Raster PlaceholderRaster(unsigned id, int width, int height) {
  static constexpr std::uint32_t kColours[] = {0xFFF4C0, 0xC0E8FF, 0xD0FFD0, 0xFFD0D0,
                                               0xE8D0FF, 0xFFE0B0, 0xC8F0F0, 0xF0F0F0};
  plat::gdi::Raster out(width, height, kPictureMagenta);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  if (dc && bitmap) {
    HGDIOBJ previous = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    HBRUSH magenta = CreateSolidBrush(plat::gdi::ToColor(kPictureMagenta));
    FillRect(dc, &all, magenta);
    DeleteObject(magenta);
    RECT box{1, 1, width - 1, height - 1};
    HBRUSH colour = CreateSolidBrush(plat::gdi::ToColor(kColours[id % 8]));
    FillRect(dc, &box, colour);
    DeleteObject(colour);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const std::u16string text = plat::ToUtf16(std::to_string(id));
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &box,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, font);
    if (const plat::gdi::Raster* drawn = plat::gdi::BitmapRaster(bitmap)) out = *drawn;
    SelectObject(dc, previous);
  }
  if (bitmap) DeleteObject(bitmap);
  if (dc) DeleteDC(dc);
  return out;
}

inline std::vector<std::uint8_t> RasterResource(const plat::gdi::Raster& raster) {
  return BitmapResource(raster.width, raster.height, [&](int x, int y) { return raster.At(x, y) & 0xFFFFFF; });
}

// The size of a layer table's placeholders (the sheets by their row).
inline SIZE PlaceholderSize(std::string_view table, unsigned row) {
  auto is = [&](const char* prefix) { return table.substr(0, std::strlen(prefix)) == prefix; };
  if (table == "SHEET") return row == 0 ? SIZE{76, 104} : SIZE{104, 76};
  if (table == "PERFECT_BINDING") return row < 4 ? SIZE{76, 104} : SIZE{104, 76};
  if (is("PAGES_") || table == "ORDER_32") return SIZE{56, 56};
  if (is("COLOUR_") || is("DUPLEX_COLOUR")) return SIZE{20, 12};
  if (is("DUPLEX_")) return SIZE{14, 14};
  if (table == "STAPLE") return SIZE{12, 8};
  if (table == "PUNCH") return SIZE{10, 10};
  if (is("POSTER")) return SIZE{88, 98};
  if (table == "BK_SHEET") return SIZE{70, 70};
  if (table == "BK_PAGES") return SIZE{30, 40};
  if (table == "BK_COLOUR") return SIZE{20, 16};
  if (is("BK_ORDER")) return SIZE{20, 12};
  if (is("BK_FOLDSTAPLE")) return SIZE{12, 30};
  if (table == "DIVIDE") return SIZE{16, 16};
  return SIZE{32, 32};  // the status icons
}

// Adds a placeholder for every picture of the preview's layer tables and of
// the finisher summary pictures, and the background pattern.
inline void AddPreviewPictures(plat::ResourceFile& file) {
  constexpr int kBitmap = 2;
  std::set<unsigned> made;
  for (std::size_t i = 0; i < Qvpf::kFinishingLayerRowsCount; ++i) {
    const Qvpf::LayerRow& row = Qvpf::kFinishingLayerRows[i];
    if (row.picture == 0 || !made.insert(row.picture).second) continue;
    const SIZE size = PlaceholderSize(row.table, row.row);
    file.AddResource(kBitmap, static_cast<int>(row.picture),
                     RasterResource(PlaceholderRaster(row.picture, size.cx, size.cy)));
  }
  for (std::size_t i = 0; i < Qvpf::kFinisherPictureRowsCount; ++i) {
    for (int id : {Qvpf::kFinisherPictureRows[i].first, Qvpf::kFinisherPictureRows[i].second}) {
      if (id < 1000 || id > 0xFFFF || !made.insert(static_cast<unsigned>(id)).second) continue;
      file.AddResource(kBitmap, id, RasterResource(PlaceholderRaster(static_cast<unsigned>(id), 64, 64)));
    }
  }
  file.AddResource(kBitmap, static_cast<int>(kPatternId), BitmapResource(8, 8, PatternPixel));
}

}  // namespace qvtest
