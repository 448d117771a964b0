// The image-settings preview's recolouring: an 8-bit sample picture whose
// palette is laid out by element (images, text, graphics) gets lightness,
// contrast and saturation applied to the palette entries of each element
// through a colour matrix, or is turned grey for monochrome output, and is
// then made a bitmap of the screen through a logical palette.  Only the
// platform's GDI is used, so that the resource checks run alone too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/gdi.h"

namespace Qvpf {

// The size of the packed form the preview copies: a 40-byte header and 256
// four-byte colour-table entries.
inline constexpr std::size_t kPreviewHeaderSize = 40;
inline constexpr std::size_t kPreviewPaletteEntries = 256;
inline constexpr std::size_t kPreviewInfoSize = kPreviewHeaderSize + kPreviewPaletteEntries * 4;

// One element's settings: its palette entries first to last and its values
// (each acts within -100 to 100).
struct PaletteAdjustment {
  int first = 0;
  int last = 0;
  int lightness = 0;
  int contrast = 0;
  int saturation = 0;
};

// Rows red, green, blue by columns red, green, blue, and one offset for all
// three components; 16.16 fixed point, truncated toward zero.
struct ColorAdjustMatrix {
  std::int32_t m[3][3] = {};
  std::int32_t offset = 0;
};

// The matrix of contrast factor c = 1 + 0.003 C and saturation factor
// s = 1 + 0.005 S (S < 0) or 1 + 0.01 S: s times the identity plus (c - s)
// times the luminance weights (0.3, 0.59, 0.11) in every row; the offset
// 0.5 L + 255 (1 - c).  A grey x becomes c x plus the offset.
ColorAdjustMatrix BuildColorAdjustMatrix(int lightness, int saturation, int contrast);
// Applies the matrix to colour-table entries (blue, green, red, reserved),
// each result held within 0 to 255; the reserved bytes stay.
void ApplyColorMatrix(const ColorAdjustMatrix& matrix, RGBQUAD* entries, std::size_t count);
// The grey of one entry: ((blue + red) x 85 + green x 86) >> 8.
BYTE GreyOf(const RGBQUAD& entry);
// Adjusts entries first to last of a table of `entries` entries: the matrix
// when any value is not 0, then, for monochrome output, every entry that is
// not grey turned grey.  False (nothing done) when first > last or the range
// leaves the table.
bool AdjustPaletteRange(RGBQUAD* table, std::size_t entries, const PaletteAdjustment& adjustment, bool monochrome);

// The resource is a device-independent bitmap of 8 bits with 256 colours
// (a colour count of 256, or 0 with 8 bits), uncompressed, with a 40-byte
// header, whose colour table and rows of its stride all lie within `size`.
bool IsAdjustableBitmapResource(const BYTE* data, std::size_t size);
// A logical palette (version 0x300) of one entry per colour-table entry of
// the header's colour count (0: two to the power of the bit count, none for
// more than 8 bits); null when that count is 0 or more than `available`.
HPALETTE CreatePaletteFromColorTable(const BITMAPINFO* info, std::size_t available);
// A bitmap compatible with the window's context of the header's size, the
// bits transferred through a memory context with the palette selected and
// realised; null when the transfer fails.
HBITMAP CreateDeviceBitmap(HWND window, const BITMAPINFO* info, const void* bits, HPALETTE palette);
// The preview's road for one resource: the header and colour table copied,
// the copy's table handed to `adjust`, a palette made of it and the bitmap
// made through it (the palette is deleted again).  Nullopt when the resource
// is not of the adjustable form (it is then shown as it is); a null bitmap
// when it could not be made.
std::optional<HBITMAP> MakeAdjustedBitmap(const BYTE* data, std::size_t size, HWND window,
                                          const std::function<void(RGBQUAD* table)>& adjust);

}  // namespace Qvpf
