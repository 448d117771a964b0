// Pictures for the finishing preview and the finisher summary pictures: a
// layout library of placeholders, one bitmap per picture id of their tables
// (the id written in black on a coloured box inside a one-pixel magenta
// border, so that the layers' transparency shows), and bitmap 24257, the
// background pattern (a checkerboard of two greys, 8 x 8).  The sample
// printer's layout library is made with it, and the tests and benchmarks
// build theirs the same way.
#pragma once

#include <algorithm>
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
#include "platform/window.h"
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

// The ten digits as drawn by the screen's default GUI font (black on white),
// drawn once: the placeholders copy them.
inline const std::vector<plat::gdi::Raster>& DigitRasters() {
  static const std::vector<plat::gdi::Raster> digits = [] {
    std::vector<plat::gdi::Raster> out;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (char16_t c = u'0'; c <= u'9'; ++c) {
      const WCHAR text[2] = {c, 0};
      RECT cell{};
      DrawTextW(dc, text, 1, &cell, DT_CALCRECT | DT_SINGLELINE);
      cell.right = std::max<LONG>(cell.right, 1);
      cell.bottom = std::max<LONG>(cell.bottom, 1);
      HBITMAP bitmap = CreateCompatibleBitmap(screen, cell.right, cell.bottom);
      HGDIOBJ previous = SelectObject(dc, bitmap);
      HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
      FillRect(dc, &cell, white);
      DeleteObject(white);
      SetTextColor(dc, RGB(0, 0, 0));
      SetBkMode(dc, TRANSPARENT);
      DrawTextW(dc, text, 1, &cell, DT_SINGLELINE);
      const plat::gdi::Raster* drawn = plat::gdi::BitmapRaster(bitmap);
      out.push_back(drawn ? *drawn : plat::gdi::Raster(1, 1));
      SelectObject(dc, previous);
      DeleteObject(bitmap);
    }
    SelectObject(dc, font);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return out;
  }();
  return digits;
}

// The placeholder of one picture as a raster: magenta border, coloured box,
// the id in black in its middle (cut at the box).
inline plat::gdi::Raster PlaceholderRaster(unsigned id, int width, int height) {
  static constexpr std::uint32_t kColours[] = {0xFFF4C0, 0xC0E8FF, 0xD0FFD0, 0xFFD0D0,
                                               0xE8D0FF, 0xFFE0B0, 0xC8F0F0, 0xF0F0F0};
  plat::gdi::Raster out(width, height, kPictureMagenta);
  for (int y = 1; y < height - 1; ++y)
    for (int x = 1; x < width - 1; ++x) out.At(x, y) = kColours[id % 8];
  const std::string text = std::to_string(id);
  const auto& digits = DigitRasters();
  int text_width = 0;
  int text_height = 0;
  for (char c : text) {
    text_width += digits[c - '0'].width;
    text_height = std::max(text_height, digits[c - '0'].height);
  }
  int left = (width - text_width) / 2;
  const int top = (height - text_height) / 2;
  for (char c : text) {
    const plat::gdi::Raster& digit = digits[c - '0'];
    for (int y = 0; y < digit.height; ++y)
      for (int x = 0; x < digit.width; ++x) {
        const int px = left + x;
        const int py = top + y;
        if (px >= 1 && py >= 1 && px < width - 1 && py < height - 1 && (digit.At(x, y) & 0xFFFFFF) == 0)
          out.At(px, py) = 0;
      }
    left += digit.width;
  }
  return out;
}

// A raster of at most 16 colours as a 4-bit bitmap resource (one with more
// colours is stored with 32 bits).
inline std::vector<std::uint8_t> RasterResource(const plat::gdi::Raster& raster) {
  std::vector<std::uint32_t> palette;
  for (std::uint32_t p : raster.pixels) {
    p &= 0xFFFFFF;
    if (std::find(palette.begin(), palette.end(), p) != palette.end()) continue;
    if (palette.size() == 16)
      return BitmapResource(raster.width, raster.height, [&](int x, int y) { return raster.At(x, y) & 0xFFFFFF; });
    palette.push_back(p);
  }
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = raster.width;
  header.biHeight = raster.height;
  header.biPlanes = 1;
  header.biBitCount = 4;
  header.biCompression = BI_RGB;
  header.biClrUsed = static_cast<DWORD>(palette.size());
  const std::size_t stride = (std::size_t(raster.width) * 4 + 31) / 32 * 4;
  std::vector<std::uint8_t> data(sizeof(header) + palette.size() * 4 + stride * raster.height);
  std::memcpy(data.data(), &header, sizeof(header));
  std::uint8_t* colours = data.data() + sizeof(header);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    colours[4 * i] = palette[i] & 0xFF;
    colours[4 * i + 1] = (palette[i] >> 8) & 0xFF;
    colours[4 * i + 2] = (palette[i] >> 16) & 0xFF;
  }
  std::uint8_t* bits = colours + palette.size() * 4;
  for (int y = 0; y < raster.height; ++y) {
    std::uint8_t* row = bits + stride * (raster.height - 1 - y);
    for (int x = 0; x < raster.width; ++x) {
      const auto index = static_cast<std::uint8_t>(
          std::find(palette.begin(), palette.end(), raster.At(x, y) & 0xFFFFFF) - palette.begin());
      row[x / 2] |= x % 2 ? index : static_cast<std::uint8_t>(index << 4);
    }
  }
  return data;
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
