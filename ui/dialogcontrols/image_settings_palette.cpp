/*
 * Recolours an 8-bit sample picture by rewriting its colour table, so the pixel indices are not
 * touched. MakeAdjustedBitmap drives it: the resource check comes first, since the later steps
 * rely on the sizes it has proved, and then a private copy of the header and table goes to the
 * caller's function, which can use AdjustPaletteRange on it. The changed table gives a logical
 * palette, and CreateDeviceBitmap makes a bitmap from it and the original pixels, which the caller
 * owns and must delete.
 */
#include "ui/dialogcontrols/image_settings_palette.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/window.h"

namespace Qvpf {
namespace {

std::int32_t Fixed(double value) { return static_cast<std::int32_t>(value * 65536.0); }

BYTE Clamp(std::int64_t value) {
  if (value <= 0) return 0;
  if (value >= 255) return 255;
  return static_cast<BYTE>(value);
}

// Bytes per row, rounded up to a multiple of 4 as the DIB format needs: width 5 gives (40 + 31) /
// 32 = 2 units of 4, so 8 bytes. The 64-bit arithmetic keeps a huge width from overflowing.
std::uint64_t Stride(std::int32_t width) { return ((static_cast<std::uint64_t>(width) * 8 + 31) / 32) * 4; }

}  // namespace

ColorAdjustMatrix BuildColorAdjustMatrix(int lightness, int saturation, int contrast) {
  const double l = std::clamp(lightness, -100, 100);
  const double sat = std::clamp(saturation, -100, 100);
  const double con = std::clamp(contrast, -100, 100);
  const double c = 1 + 0.003 * con;
  const double s = sat < 0 ? 1 + 0.005 * sat : 1 + 0.01 * sat;
  // The weights add up to 1, so each row adds up to c. With saturation 100 and contrast 0 the red
  // row is 1.7, -0.59, -0.11, which leaves greys unchanged.
  const double weights[3] = {0.3, 0.59, 0.11};
  ColorAdjustMatrix matrix;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // s times the identity plus (c - s) times the weight row.
      const double value = row == column ? weights[column] * c + (1 - weights[column]) * s : weights[column] * (c - s);
      matrix.m[row][column] = Fixed(value);
    }
  }
  // The contrast part pivots on white: at contrast 100 white gives 331.5 - 76.5 = 255, while black
  // falls below 0 and is clamped later.
  matrix.offset = Fixed(0.5 * l + 255 * (1 - c));
  return matrix;
}

void ApplyColorMatrix(const ColorAdjustMatrix& matrix, RGBQUAD* entries, std::size_t count) {
  std::int64_t k[3][3];
  for (int row = 0; row < 3; ++row) {
    // Dropping 2 bits leaves 14 fraction bits, and the factor 257 on the inputs adds about 8 more,
    // hence the final shift by 22. For a factor of 1.0, 16384 * 255 * 257 >> 22 = 255.
    for (int column = 0; column < 3; ++column) k[row][column] = matrix.m[row][column] >> 2;
  }
  // The shift rounds down, so lightness 1 (offset 0.5) adds 0 and lightness -1 adds -1.
  const std::int64_t offset = matrix.offset >> 16;
  for (std::size_t i = 0; i < count; ++i) {
    RGBQUAD& e = entries[i];
    const std::int64_t in[3] = {e.rgbRed * 257, e.rgbGreen * 257, e.rgbBlue * 257};
    // Results are collected first because every row needs the three original components.
    BYTE out[3];
    for (int row = 0; row < 3; ++row) {
      out[row] = Clamp(offset + ((k[row][0] * in[0] + k[row][1] * in[1] + k[row][2] * in[2]) >> 22));
    }
    e.rgbRed = out[0];
    e.rgbGreen = out[1];
    e.rgbBlue = out[2];
  }
}

BYTE GreyOf(const RGBQUAD& entry) {
  // The factors add up to 256, so white stays 255 and an entry that is already grey maps to
  // itself.
  return static_cast<BYTE>(((entry.rgbBlue + entry.rgbRed) * 85 + entry.rgbGreen * 86) >> 8);
}

bool AdjustPaletteRange(RGBQUAD* table, std::size_t entries, const PaletteAdjustment& adjustment, bool monochrome) {
  if (!table || adjustment.first < 0 || adjustment.first > adjustment.last ||
      static_cast<std::size_t>(adjustment.last) >= entries) {
    return false;
  }
  RGBQUAD* target = table + adjustment.first;
  const std::size_t count = static_cast<std::size_t>(adjustment.last - adjustment.first) + 1;
  if (adjustment.lightness != 0 || adjustment.saturation != 0 || adjustment.contrast != 0) {
    // The settings struct lists contrast before saturation, but this call takes saturation first;
    // all are ints, so a swap would compile unnoticed.
    ApplyColorMatrix(BuildColorAdjustMatrix(adjustment.lightness, adjustment.saturation, adjustment.contrast), target,
                     count);
  }
  if (monochrome) {
    for (std::size_t i = 0; i < count; ++i) {
      RGBQUAD& e = target[i];
      if (e.rgbRed == e.rgbGreen && e.rgbGreen == e.rgbBlue) continue;
      const BYTE grey = GreyOf(e);
      e.rgbRed = e.rgbGreen = e.rgbBlue = grey;
    }
  }
  return true;
}

bool IsAdjustableBitmapResource(const BYTE* data, std::size_t size) {
  if (!data || size < kPreviewHeaderSize) return false;
  BITMAPINFOHEADER header;
  std::memcpy(&header, data, sizeof header);
  if (header.biSize != kPreviewHeaderSize || header.biPlanes != 1 || header.biBitCount != 8 ||
      header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0) {
    return false;
  }
  if (header.biClrUsed != 0 && header.biClrUsed != kPreviewPaletteEntries) return false;
  // A negative height means rows stored top-down. It is widened before the negation because the
  // lowest 32-bit value has no positive counterpart in 32 bits.
  const std::uint64_t rows = header.biHeight < 0 ? -static_cast<std::int64_t>(header.biHeight) : header.biHeight;
  return kPreviewInfoSize + Stride(header.biWidth) * rows <= size;
}

HPALETTE CreatePaletteFromColorTable(const BITMAPINFO* info, std::size_t available) {
  if (!info) return nullptr;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  std::size_t count = header.biClrUsed;
  if (count == 0) count = header.biBitCount <= 8 ? std::size_t(1) << header.biBitCount : 0;
  if (count == 0 || count > available) return nullptr;
  std::vector<BYTE> buffer(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(buffer.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(count);
  for (std::size_t i = 0; i < count; ++i) {
    const RGBQUAD& entry = info->bmiColors[i];
    palette->palPalEntry[i] = PALETTEENTRY{entry.rgbRed, entry.rgbGreen, entry.rgbBlue, 0};
  }
  return CreatePalette(palette);
}

HBITMAP CreateDeviceBitmap(HWND window, const BITMAPINFO* info, const void* bits, HPALETTE palette) {
  if (!info || !bits) return nullptr;
  HDC window_dc = GetDC(window);
  if (!window_dc) return nullptr;
  HDC memory = CreateCompatibleDC(window_dc);
  HBITMAP bitmap = nullptr;
  if (memory) {
    HPALETTE previous_palette = palette ? SelectPalette(memory, palette, FALSE) : nullptr;
    if (palette) RealizePalette(memory);
    const int width = info->bmiHeader.biWidth;
    const int rows = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    // Made from the window's context, as a new memory context holds a monochrome bitmap and would
    // yield a monochrome one.
    bitmap = CreateCompatibleBitmap(window_dc, width, rows);
    HGDIOBJ previous_bitmap = bitmap ? SelectObject(memory, bitmap) : nullptr;
    const bool transferred =
        bitmap && SetDIBits(memory, bitmap, 0, static_cast<UINT>(rows), bits, info, DIB_RGB_COLORS) != 0;
    // The earlier objects go back before any deletion: a bitmap or palette should not be deleted
    // while selected into a context, and MakeAdjustedBitmap deletes the palette once this returns.
    if (previous_bitmap) SelectObject(memory, previous_bitmap);
    if (previous_palette) SelectPalette(memory, previous_palette, FALSE);
    if (!transferred && bitmap) {
      DeleteObject(bitmap);
      bitmap = nullptr;
    }
    DeleteDC(memory);
  }
  ReleaseDC(window, window_dc);
  return bitmap;
}

std::optional<HBITMAP> MakeAdjustedBitmap(const BYTE* data, std::size_t size, HWND window,
                                          const std::function<void(RGBQUAD* table)>& adjust) {
  if (!IsAdjustableBitmapResource(data, size)) return std::nullopt;
  // The header and its 256 entries, copied: the resource stays as it is.
  std::vector<BYTE> copy(data, data + kPreviewInfoSize);
  auto* info = reinterpret_cast<BITMAPINFO*>(copy.data());
  if (adjust) adjust(info->bmiColors);
  HPALETTE palette = CreatePaletteFromColorTable(info, kPreviewPaletteEntries);
  HBITMAP bitmap = CreateDeviceBitmap(window, info, data + kPreviewInfoSize, palette);
  if (palette) DeleteObject(palette);
  return bitmap;
}

}  // namespace Qvpf
