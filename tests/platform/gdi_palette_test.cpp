// Logical palettes of the GDI model (made, read, selected, realised,
// deleted) and SetDIBits from 8-bit DIBs with a colour table, by RGB colours
// or by indexes into the context's palette.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi.h"
#include "platform/window.h"

namespace {

// A logical palette of the given colours (COLORREFs).
std::vector<BYTE> LogPalette(const std::vector<COLORREF>& colours, WORD version = 0x300) {
  std::vector<BYTE> buffer(sizeof(LOGPALETTE) + colours.size() * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(buffer.data());
  palette->palVersion = version;
  palette->palNumEntries = static_cast<WORD>(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    palette->palPalEntry[i] = {GetRValue(colours[i]), GetGValue(colours[i]), GetBValue(colours[i]), 0};
  }
  return buffer;
}

// An 8-bit DIB header with `colours` table entries (blue, green, red).
std::vector<BYTE> Info8(int width, int height, const std::vector<COLORREF>& colours) {
  std::vector<BYTE> buffer(sizeof(BITMAPINFOHEADER) + colours.size() * 4, 0);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 8;
  header.biCompression = BI_RGB;
  header.biClrUsed = static_cast<DWORD>(colours.size());
  std::memcpy(buffer.data(), &header, sizeof header);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    BYTE* entry = buffer.data() + sizeof header + i * 4;
    entry[0] = GetBValue(colours[i]);
    entry[1] = GetGValue(colours[i]);
    entry[2] = GetRValue(colours[i]);
  }
  return buffer;
}

TEST(GdiPalette, MadeReadSelectedRealisedAndDeleted) {
  const std::size_t before = plat::gdi::ObjectCount(OBJ_PAL);
  // Version 0x300 and at least one entry.
  for (const auto& bad : {LogPalette({RGB(1, 2, 3)}, 0x200), LogPalette({})}) {
    EXPECT_EQ(CreatePalette(reinterpret_cast<const LOGPALETTE*>(bad.data())), nullptr);
  }
  const auto log = LogPalette({RGB(10, 20, 30), RGB(200, 100, 50), RGB(0, 0, 255)});
  HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(log.data()));
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(plat::gdi::ObjectCount(OBJ_PAL), before + 1);
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 3u);
  PALETTEENTRY entries[3]{};
  ASSERT_EQ(GetPaletteEntries(palette, 1, 3, entries), 2u);  // from entry 1 to the end
  EXPECT_EQ(entries[0].peRed, 200);
  EXPECT_EQ(entries[1].peBlue, 255);
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(190, 110, 40)), 1u);

  HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ stock = GetStockObject(DEFAULT_PALETTE);
  // The context starts with the default palette; selecting answers it.
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), stock);
  EXPECT_EQ(SelectPalette(dc, palette, FALSE), stock);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), palette);
  // A true-colour context maps every colour as it is: nothing to realise.
  EXPECT_EQ(RealizePalette(dc), 0u);
  EXPECT_EQ(SelectPalette(dc, static_cast<HPALETTE>(stock), FALSE), palette);
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_EQ(plat::gdi::ObjectCount(OBJ_PAL), before);
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 0u);
}

TEST(GdiPalette, SetDIBitsTakesEightBitRowsThroughTheColourTable) {
  // 3 x 2, bottom up: rows of 4 bytes; the first row in memory is the bottom one.
  const std::vector<COLORREF> colours = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 128, 0), RGB(12, 34, 56)};
  const BYTE bits[8] = {1, 2, 3, 0xEE, 3, 0, 1, 0xEE};
  auto info = Info8(3, 2, colours);
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 3, 2);
  ASSERT_NE(bitmap, nullptr);
  const auto* dib = reinterpret_cast<const BITMAPINFO*>(info.data());
  EXPECT_EQ(SetDIBits(screen, bitmap, 0, 2, bits, dib, DIB_RGB_COLORS), 2);
  const plat::gdi::Raster* raster = plat::gdi::BitmapRaster(bitmap);
  ASSERT_NE(raster, nullptr);
  const COLORREF top[3] = {RGB(12, 34, 56), RGB(0, 0, 0), RGB(255, 0, 0)};
  const COLORREF bottom[3] = {RGB(255, 0, 0), RGB(0, 128, 0), RGB(12, 34, 56)};
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(raster->Color(x, 0), top[x]) << x;
    EXPECT_EQ(raster->Color(x, 1), bottom[x]) << x;
  }

  // By indexes into the palette of the context: entry i of the table names
  // palette entry table[i].
  const auto log = LogPalette({RGB(9, 9, 9), RGB(1, 2, 3), RGB(250, 240, 230), RGB(7, 7, 7)});
  HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(log.data()));
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ previous = SelectPalette(memory, palette, FALSE);
  RealizePalette(memory);
  std::vector<BYTE> indexed(sizeof(BITMAPINFOHEADER) + 4 * sizeof(WORD), 0);
  std::memcpy(indexed.data(), info.data(), sizeof(BITMAPINFOHEADER));
  const WORD table[4] = {2, 1, 0, 3};
  std::memcpy(indexed.data() + sizeof(BITMAPINFOHEADER), table, sizeof table);
  EXPECT_EQ(SetDIBits(memory, bitmap, 0, 2, bits, reinterpret_cast<const BITMAPINFO*>(indexed.data()), DIB_PAL_COLORS),
            2);
  // Top row: indexes 3, 0, 1; bottom row: 1, 2, 3.
  const COLORREF top_by_palette[3] = {RGB(7, 7, 7), RGB(250, 240, 230), RGB(1, 2, 3)};
  const COLORREF bottom_by_palette[3] = {RGB(1, 2, 3), RGB(9, 9, 9), RGB(7, 7, 7)};
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(raster->Color(x, 0), top_by_palette[x]) << x;
    EXPECT_EQ(raster->Color(x, 1), bottom_by_palette[x]) << x;
  }
  SelectPalette(memory, static_cast<HPALETTE>(previous), FALSE);
  DeleteDC(memory);
  DeleteObject(palette);

  // One scan from scan 1 (the top row of a bottom-up DIB); nothing past the
  // height; a DIB of another bit count than its table allows is refused.
  const BYTE row[4] = {0, 0, 0, 0};
  EXPECT_EQ(SetDIBits(screen, bitmap, 1, 1, row, dib, DIB_RGB_COLORS), 1);
  EXPECT_EQ(raster->Color(2, 0), RGB(0, 0, 0));
  EXPECT_EQ(raster->Color(2, 1), RGB(7, 7, 7));
  EXPECT_EQ(SetDIBits(screen, bitmap, 2, 1, row, dib, DIB_RGB_COLORS), 0);
  auto too_many = Info8(3, 2, std::vector<COLORREF>(257, RGB(1, 1, 1)));
  EXPECT_EQ(SetDIBits(screen, bitmap, 0, 2, bits, reinterpret_cast<const BITMAPINFO*>(too_many.data()), DIB_RGB_COLORS),
            0);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
}

}  // namespace
