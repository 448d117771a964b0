// Bitmaps of the GDI model: raster operations, Windows' monochrome
// conversions, the magenta-keyed mask composite of the picture controls
// (checked pixel by pixel and through a PNG read back with libpng), DIBs,
// images from files and resources, and icons with their masks.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "gdi_support.h"
#include "platform/gdi.h"
#include "platform/library.h"
#include "platform/paths.h"

namespace {

using gdi_test::ColorSurface;

constexpr COLORREF kMagenta = RGB(255, 0, 255);

TEST(GdiBitmap, RasterOperations) {
  // Pattern, source and destination bits; each ROP's result written as the
  // boolean expression that names it.
  const std::uint32_t P = 0xF0F0F0, S = 0xCCCCCC, D = 0xAAAAAA, M = 0xFFFFFF;
  struct Case {
    DWORD rop;
    std::uint32_t expected;
  } cases[] = {
      {SRCCOPY, S},           {SRCPAINT, S | D},         {SRCAND, S & D},      {SRCINVERT, S ^ D},
      {SRCERASE, S & ~D & M}, {NOTSRCCOPY, ~S & M},      {NOTSRCERASE, ~(S | D) & M},
      {MERGECOPY, P & S},     {MERGEPAINT, (~S & M) | D}, {PATCOPY, P},         {PATINVERT, P ^ D},
      {PATPAINT, P | (~S & M) | D}, {DSTINVERT, ~D & M}, {BLACKNESS, 0},       {WHITENESS, M},
  };
  for (const Case& c : cases) {
    // One-pixel surfaces: destination D, source S, brush P.
    ColorSurface dest(1, 1, RGB(0xAA, 0xAA, 0xAA));
    ColorSurface src(1, 1, RGB(0xCC, 0xCC, 0xCC));
    HBRUSH brush = CreateSolidBrush(RGB(0xF0, 0xF0, 0xF0));
    HGDIOBJ old = SelectObject(dest.dc(), brush);
    ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 1, 1, src.dc(), 0, 0, c.rop)) << std::hex << c.rop;
    COLORREF got = dest.At(0, 0);
    EXPECT_EQ(got, RGB(c.expected & 0xFF, (c.expected >> 8) & 0xFF, (c.expected >> 16) & 0xFF)) << std::hex << c.rop;
    SelectObject(dest.dc(), old);
    DeleteObject(brush);
  }
}

TEST(GdiBitmap, MonochromeConversions) {
  ColorSurface color(3, 1);
  SetPixel(color.dc(), 0, 0, kMagenta);
  SetPixel(color.dc(), 1, 0, RGB(255, 255, 255));
  SetPixel(color.dc(), 2, 0, RGB(0, 0, 255));
  HDC mono_dc = CreateCompatibleDC(nullptr);
  // A bitmap compatible with a new memory context is monochrome.
  HBITMAP mono = CreateCompatibleBitmap(mono_dc, 3, 1);
  BITMAP info{};
  ASSERT_EQ(GetObjectW(mono, sizeof(info), &info), int(sizeof(info)));
  EXPECT_EQ(info.bmBitsPixel, 1);
  HGDIOBJ old = SelectObject(mono_dc, mono);
  // Colour to monochrome: the source's background colour becomes white.
  SetBkColor(color.dc(), kMagenta);
  BitBlt(mono_dc, 0, 0, 3, 1, color.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mono_dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mono_dc, 1, 0), RGB(0, 0, 0));  // white is not the background: black
  EXPECT_EQ(GetPixel(mono_dc, 2, 0), RGB(0, 0, 0));
  // Monochrome to colour: 0 takes the destination's text colour, 1 its
  // background colour.
  ColorSurface out(3, 1);
  SetTextColor(out.dc(), RGB(10, 20, 30));
  SetBkColor(out.dc(), RGB(200, 100, 50));
  BitBlt(out.dc(), 0, 0, 3, 1, mono_dc, 0, 0, SRCCOPY);
  EXPECT_EQ(out.At(0, 0), RGB(200, 100, 50));
  EXPECT_EQ(out.At(1, 0), RGB(10, 20, 30));
  EXPECT_EQ(out.At(2, 0), RGB(10, 20, 30));
  SelectObject(mono_dc, old);
  DeleteObject(mono);
  DeleteDC(mono_dc);
}

// The picture controls' layer drawing: a mask made through a monochrome
// bitmap keyed on magenta, then SRCPAINT and SRCAND onto the picture below.
void CompositeLayer(HDC target, HDC picture, int w, int h, int x, int y) {
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC mono_dc = CreateCompatibleDC(screen);
  HBITMAP mono = CreateBitmap(w, h, 1, 1, nullptr);
  HGDIOBJ old_mono = SelectObject(mono_dc, mono);
  SetBkColor(picture, kMagenta);
  BitBlt(mono_dc, 0, 0, w, h, picture, 0, 0, SRCCOPY);
  HDC mask_dc = CreateCompatibleDC(screen);
  HBITMAP mask = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old_mask = SelectObject(mask_dc, mask);
  BitBlt(mask_dc, 0, 0, w, h, mono_dc, 0, 0, NOTSRCCOPY);
  BitBlt(picture, 0, 0, w, h, mask_dc, 0, 0, MERGEPAINT);
  BitBlt(target, x, y, w, h, mask_dc, 0, 0, SRCPAINT);
  BitBlt(target, x, y, w, h, picture, 0, 0, SRCAND);
  SelectObject(mono_dc, old_mono);
  SelectObject(mask_dc, old_mask);
  DeleteObject(mono);
  DeleteObject(mask);
  DeleteDC(mono_dc);
  DeleteDC(mask_dc);
  DeleteDC(screen);
}

std::vector<std::uint8_t> ReadRgbWithLibpng(const std::string& path, png_uint_32* width, png_uint_32* height) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  *width = image.width;
  *height = image.height;
  return rgb;
}

TEST(GdiBitmap, MagentaKeyedLayerLeavesThePictureBelow) {
  const int W = 12, H = 9, LW = 6, LH = 5, LX = 3, LY = 2;
  // Below: every pixel its own colour.  The layer: a magenta frame around a
  // blue square, one magenta pixel inside.
  auto below = [](int x, int y) { return RGB(20 * x, 25 * y, 90); };
  auto layer_is_magenta = [&](int x, int y) {
    return x == 0 || y == 0 || x == LW - 1 || y == LH - 1 || (x == 2 && y == 2);
  };
  ColorSurface target(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) SetPixel(target.dc(), x, y, below(x, y));
  ColorSurface layer(LW, LH);
  for (int y = 0; y < LH; ++y)
    for (int x = 0; x < LW; ++x) SetPixel(layer.dc(), x, y, layer_is_magenta(x, y) ? kMagenta : RGB(0, 0, 255));

  CompositeLayer(target.dc(), layer.dc(), LW, LH, LX, LY);

  auto expected = [&](int x, int y) {
    int lx = x - LX, ly = y - LY;
    bool inside = lx >= 0 && ly >= 0 && lx < LW && ly < LH;
    return inside && !layer_is_magenta(lx, ly) ? RGB(0, 0, 255) : below(x, y);
  };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) EXPECT_EQ(target.At(x, y), expected(x, y)) << x << "," << y;

  std::string path = plat::DriveRoot() + "/composite.png";
  const plat::gdi::Raster* raster = plat::gdi::ContextRaster(target.dc());
  ASSERT_NE(raster, nullptr);
  ASSERT_TRUE(plat::gdi::WritePng(*raster, path));
  png_uint_32 width = 0, height = 0;
  std::vector<std::uint8_t> rgb = ReadRgbWithLibpng(path, &width, &height);
  ASSERT_EQ(width, png_uint_32(W));
  ASSERT_EQ(height, png_uint_32(H));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const std::uint8_t* p = rgb.data() + (std::size_t(y) * W + x) * 3;
      EXPECT_EQ(RGB(p[0], p[1], p[2]), expected(x, y)) << x << "," << y;
    }
  EXPECT_FALSE(plat::gdi::WritePng(*raster, plat::DriveRoot() + "/no/such/folder/x.png"));
}

BITMAPINFO Header24(int w, int h) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  return info;
}

TEST(GdiBitmap, DibSectionRowsAndGetDIBits) {
  // 5 x 3 at 24 bits: rows of 16 bytes, bottom up.
  BITMAPINFO info = Header24(5, 3);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  auto* rows = static_cast<BYTE*>(bits);
  for (int row = 0; row < 3; ++row)
    for (int x = 0; x < 5; ++x) {
      BYTE* p = rows + row * 16 + x * 3;
      p[0] = BYTE(x);        // blue
      p[1] = BYTE(row);      // green
      p[2] = BYTE(100 + x);  // red
    }
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  // The first row in memory is the bottom one.
  EXPECT_EQ(GetPixel(dc, 1, 2), RGB(101, 0, 1));
  EXPECT_EQ(GetPixel(dc, 4, 0), RGB(104, 2, 4));
  // Drawing goes back into the caller's bits.
  SetPixel(dc, 0, 0, RGB(7, 8, 9));
  EXPECT_EQ(rows[2 * 16 + 0], 9);
  EXPECT_EQ(rows[2 * 16 + 1], 8);
  EXPECT_EQ(rows[2 * 16 + 2], 7);
  SelectObject(dc, old);

  // GetDIBits: the size query, then the rows of a colour copy.
  ColorSurface copy(5, 3);
  HDC src = CreateCompatibleDC(nullptr);
  old = SelectObject(src, dib);
  BitBlt(copy.dc(), 0, 0, 5, 3, src, 0, 0, SRCCOPY);
  SelectObject(src, old);
  DeleteDC(src);
  BITMAPINFO query{};
  query.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  ASSERT_NE(GetDIBits(dc, copy.bitmap(), 0, 3, nullptr, &query, DIB_RGB_COLORS), 0);
  EXPECT_EQ(query.bmiHeader.biWidth, 5);
  EXPECT_EQ(query.bmiHeader.biHeight, 3);
  EXPECT_EQ(query.bmiHeader.biBitCount, 32);
  BITMAPINFO want = Header24(5, 3);
  ASSERT_NE(GetDIBits(dc, copy.bitmap(), 0, 3, nullptr, &want, DIB_RGB_COLORS), 0);
  EXPECT_EQ(want.bmiHeader.biSizeImage, 48u);
  std::vector<BYTE> out(48, 0xEE);
  EXPECT_EQ(GetDIBits(dc, copy.bitmap(), 0, 3, out.data(), &want, DIB_RGB_COLORS), 3);
  std::vector<BYTE> expected(rows, rows + 48);
  for (int row = 0; row < 3; ++row) std::memset(expected.data() + row * 16 + 15, 0, 1);  // the padding byte
  EXPECT_EQ(out, expected);
  // One row from scan 1 (counted from the bottom).
  std::vector<BYTE> one(16, 0xEE);
  EXPECT_EQ(GetDIBits(dc, copy.bitmap(), 1, 1, one.data(), &want, DIB_RGB_COLORS), 1);
  EXPECT_EQ(std::vector<BYTE>(one.begin(), one.begin() + 15), std::vector<BYTE>(rows + 16, rows + 31));
  DeleteDC(dc);
  DeleteObject(dib);
}

TEST(GdiBitmap, StretchDIBitsCountsSourceRowsFromTheBottom) {
  // 2 x 2 bottom-up: bottom row red, top row green.
  BITMAPINFO info = Header24(2, 2);
  BYTE bits[16] = {0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0};
  ColorSurface s(4, 4);
  // Source (0, 0) 2 x 1 is the bottom row; stretched to 4 x 2.
  EXPECT_EQ(StretchDIBits(s.dc(), 0, 0, 4, 2, 0, 0, 2, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY), 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(s.At(x, y), RGB(255, 0, 0)) << x << "," << y;
  EXPECT_EQ(s.At(0, 2), RGB(255, 255, 255));
  // The whole image, shrunk to one pixel with HALFTONE: the average.
  SetStretchBltMode(s.dc(), HALFTONE);
  StretchDIBits(s.dc(), 3, 3, 1, 1, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(s.At(3, 3), RGB(128, 128, 0));
}

TEST(GdiBitmap, BlitsOntoTheirOwnSurfaceReadThePixelsFromBeforeTheBlit) {
  // Four pixels a, b, c, d; each blit overlaps its source by two pixels.
  const COLORREF a = RGB(10, 0, 0), b = RGB(0, 20, 0), c = RGB(0, 0, 30), d = RGB(40, 40, 40);
  struct Case {
    int dest_x, src_x;
    COLORREF expected[4];
  } cases[] = {
      {1, 0, {a, a, b, c}},  // to the right: a pixel is read before the blit writes it
      {0, 1, {b, c, d, d}},  // to the left
  };
  for (const Case& k : cases) {
    ColorSurface s(4, 1);
    const COLORREF start[4] = {a, b, c, d};
    for (int x = 0; x < 4; ++x) SetPixel(s.dc(), x, 0, start[x]);
    ASSERT_TRUE(BitBlt(s.dc(), k.dest_x, 0, 3, 1, s.dc(), k.src_x, 0, SRCCOPY));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(s.At(x, 0), k.expected[x]) << k.dest_x << " pixel " << x;
  }
}

TEST(GdiBitmap, PlainCopiesStopAtTheSourceTheDestinationAndTheClip) {
  // A 3 x 3 source; a 4 x 4 blit to (-1, 1) from (0, -1) reaches source
  // columns 1-2 and rows 0-1 only, onto destination columns 0-1 and rows
  // 2-3, and the clip leaves out (1, 3).
  auto source_colour = [](int x, int y) { return RGB(10 * x + 1, 20 * y + 1, 77); };
  ColorSurface src(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) SetPixel(src.dc(), x, y, source_colour(x, y));
  const COLORREF grey = RGB(128, 128, 128);
  ColorSurface dest(4, 4, grey);
  ExcludeClipRect(dest.dc(), 1, 3, 2, 4);
  ASSERT_TRUE(BitBlt(dest.dc(), -1, 1, 4, 4, src.dc(), 0, -1, SRCCOPY));
  SelectClipRgn(dest.dc(), nullptr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool copied = x < 2 && y >= 2 && !(x == 1 && y == 3);
      EXPECT_EQ(dest.At(x, y), copied ? source_colour(x + 1, y - 2) : grey) << x << "," << y;
    }
}

TEST(GdiBitmap, ShrinkingCombinesOnlyTheSourcePixelsInsideTheSource) {
  // A 3 x 2 source; one destination pixel covers source columns 1 to 4 of
  // both rows, of which columns 1 and 2 exist.
  ColorSurface src(3, 2);
  SetPixel(src.dc(), 1, 0, RGB(100, 0, 200));
  SetPixel(src.dc(), 2, 0, RGB(0, 51, 1));
  SetPixel(src.dc(), 1, 1, RGB(255, 255, 255));
  SetPixel(src.dc(), 2, 1, RGB(1, 2, 3));
  SetPixel(src.dc(), 0, 0, RGB(0, 0, 0));  // outside the covered columns
  struct Case {
    int mode;
    COLORREF expected;
  } cases[] = {
      // Means rounded: red (100+0+255+1)/4 = 89, green (0+51+255+2)/4 = 77,
      // blue (200+1+255+3)/4 = 114.75.
      {HALFTONE, RGB(89, 77, 115)},
      {BLACKONWHITE, RGB(100 & 0 & 255 & 1, 0 & 51 & 255 & 2, 200 & 1 & 255 & 3)},
      {WHITEONBLACK, RGB(100 | 0 | 255 | 1, 0 | 51 | 255 | 2, 200 | 1 | 255 | 3)},
      {COLORONCOLOR, RGB(100, 0, 200)},  // the first covered pixel
  };
  for (const Case& c : cases) {
    ColorSurface dest(2, 1, RGB(7, 7, 7));
    SetStretchBltMode(dest.dc(), c.mode);
    ASSERT_TRUE(StretchBlt(dest.dc(), 1, 0, 1, 1, src.dc(), 1, 0, 4, 2, SRCCOPY));
    EXPECT_EQ(dest.At(1, 0), c.expected) << c.mode;
    EXPECT_EQ(dest.At(0, 0), RGB(7, 7, 7)) << c.mode;
  }
  // A block of one colour averages to that colour.
  ColorSurface alike(3, 3, RGB(201, 3, 77));
  ColorSurface dest(1, 1);
  SetStretchBltMode(dest.dc(), HALFTONE);
  ASSERT_TRUE(StretchBlt(dest.dc(), 0, 0, 1, 1, alike.dc(), 0, 0, 3, 3, SRCCOPY));
  EXPECT_EQ(dest.At(0, 0), RGB(201, 3, 77));
}

// A BMP file: 24-bit, 2 x 2.
std::vector<BYTE> BmpFile() {
  std::vector<BYTE> file(14 + 40 + 16, 0);
  BITMAPFILEHEADER fh{0x4D42, DWORD(file.size()), 0, 0, 54};
  std::memcpy(file.data(), &fh, 14);
  BITMAPINFOHEADER h{40, 2, 2, 1, 24, BI_RGB, 16, 3780, 3780, 0, 0};
  std::memcpy(file.data() + 14, &h, 40);
  BYTE rows[16] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
  std::memcpy(file.data() + 54, rows, 16);
  return file;
}

TEST(GdiBitmap, LoadImageFromFilesAndResources) {
  std::ofstream(plat::DriveRoot() + "/mark.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(BmpFile().data()), 70);
  HBITMAP dib = static_cast<HBITMAP>(
      LoadImageW(nullptr, u"C:\\mark.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  ASSERT_NE(dib, nullptr);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectW(dib, sizeof(ds), &ds), int(sizeof(ds)));
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
  EXPECT_EQ(ds.dsBmih.biWidth, 2);
  EXPECT_EQ(ds.dsBmih.biXPelsPerMeter, 3780);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 255));  // bottom row first in the file
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  SelectObject(dc, old);
  EXPECT_EQ(LoadImageW(nullptr, u"C:\\missing.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);

  // The same image as a bitmap resource (the file without its file header).
  std::vector<BYTE> bmp = BmpFile();
  plat::ResourceFile res;
  res.AddResource(2, 150, std::vector<std::uint8_t>(bmp.begin() + 14, bmp.end()));
  ASSERT_TRUE(res.WriteToWindowsPath(u"C:\\res\\layout.dll"));
  HMODULE module = LoadLibraryExW(u"C:\\res\\layout.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  HBITMAP ddb = LoadBitmapW(module, MAKEINTRESOURCEW(150));
  ASSERT_NE(ddb, nullptr);
  BITMAP bm{};
  GetObjectW(ddb, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmWidth, 2);
  old = SelectObject(dc, ddb);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 255, 0));
  SelectObject(dc, old);
  EXPECT_EQ(LoadBitmapW(module, MAKEINTRESOURCEW(151)), nullptr);
  DeleteObject(ddb);
  DeleteObject(dib);
  DeleteDC(dc);
  FreeLibrary(module);
}

// An icon file with one 4 x 4 32-bit image: an opaque red square in a
// transparent frame (alpha 0), and its AND mask.
std::vector<BYTE> IconFile() {
  const int W = 4, H = 4;
  std::vector<BYTE> image(40 + W * H * 4 + H * 4, 0);
  BITMAPINFOHEADER h{40, W, 2 * H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(image.data(), &h, 40);
  for (int row = 0; row < H; ++row)
    for (int x = 0; x < W; ++x) {
      bool inner = x >= 1 && x <= 2 && row >= 1 && row <= 2;
      BYTE* p = image.data() + 40 + (row * W + x) * 4;
      p[2] = inner ? 255 : 0;
      p[3] = inner ? 255 : 0;
    }
  for (int row = 0; row < H; ++row) {
    bool edge = row == 0 || row == 3;
    image[40 + W * H * 4 + row * 4] = edge ? 0xF0 : 0x90;  // 1 = transparent
  }
  std::vector<BYTE> file(6 + 16);
  file[2] = 1;  // icon
  file[4] = 1;  // one image
  BYTE* e = file.data() + 6;
  e[0] = W;
  e[1] = H;
  e[4] = 1;
  e[6] = 32;
  DWORD size = DWORD(image.size()), offset = 22;
  std::memcpy(e + 8, &size, 4);
  std::memcpy(e + 12, &offset, 4);
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

TEST(GdiBitmap, IconsDrawThroughTheirMask) {
  std::vector<BYTE> file = IconFile();
  std::ofstream(plat::DriveRoot() + "/mark.ico", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  HICON icon = static_cast<HICON>(LoadImageW(nullptr, u"C:\\mark.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(icon, nullptr);
  ColorSurface s(6, 6, RGB(0, 128, 0));
  ASSERT_TRUE(DrawIconEx(s.dc(), 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      bool red = x >= 2 && x <= 3 && y >= 2 && y <= 3;
      EXPECT_EQ(s.At(x, y), red ? RGB(255, 0, 0) : RGB(0, 128, 0)) << x << "," << y;
    }
  // Stretched to 8 x 8 at the origin: the square doubles.
  ColorSurface big(8, 8, RGB(0, 128, 0));
  DrawIconEx(big.dc(), 0, 0, icon, 8, 8, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(big.At(2, 2), RGB(255, 0, 0));
  EXPECT_EQ(big.At(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(big.At(1, 1), RGB(0, 128, 0));
  EXPECT_EQ(big.At(6, 6), RGB(0, 128, 0));
  // GetIconInfo hands out copies: a monochrome mask and a colour image.
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP mask{};
  GetObjectW(info.hbmMask, sizeof(mask), &mask);
  EXPECT_EQ(mask.bmBitsPixel, 1);
  EXPECT_EQ(mask.bmHeight, 4);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));

  // Shared system icons: one handle, never destroyed.
  HANDLE a = LoadImageW(nullptr, MAKEINTRESOURCEW(32516), IMAGE_ICON, 16, 16, LR_SHARED);
  HANDLE b = LoadImageW(nullptr, MAKEINTRESOURCEW(32516), IMAGE_ICON, 16, 16, LR_SHARED);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(DestroyIcon(static_cast<HICON>(a)));
  EXPECT_TRUE(DrawIconEx(s.dc(), 0, 0, static_cast<HICON>(a), 0, 0, 0, nullptr, DI_NORMAL));
  // LoadIconW: shared, at the system's icon size (32 x 32).
  HICON standard = LoadIconW(nullptr, MAKEINTRESOURCEW(32516));
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(32516)), standard);
  ASSERT_TRUE(GetIconInfo(standard, &info));
  GetObjectW(info.hbmColor, sizeof(mask), &mask);
  EXPECT_EQ(mask.bmWidth, 32);
  EXPECT_EQ(mask.bmHeight, 32);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  HICON scaled = nullptr;
  EXPECT_EQ(LoadIconWithScaleDown(nullptr, MAKEINTRESOURCEW(32515), 24, 24, &scaled), S_OK);
  ASSERT_NE(scaled, nullptr);
  ASSERT_TRUE(GetIconInfo(scaled, &info));
  GetObjectW(info.hbmColor, sizeof(mask), &mask);
  EXPECT_EQ(mask.bmWidth, 24);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  DestroyIcon(scaled);
}

}  // namespace
