// What the image writers know of one image: where it goes, its size and
// colour type, its palette and its data size.  A pending image keeps a
// whole copy.
#pragma once

#include "platform/wintypes.h"

// Source kinds.
inline constexpr BYTE kRmImageNoSurface = 1;
inline constexpr BYTE kRmImageFromSurface = 2;
// Colour types.
inline constexpr BYTE kRmImageGrey = 3;
inline constexpr BYTE kRmImageRgb = 4;
inline constexpr BYTE kRmImageIndexedGrey = 10;
inline constexpr BYTE kRmImageIndexed = 11;
// Image states.
inline constexpr BYTE kRmImageCreated = 1;
inline constexpr BYTE kRmImageWrittenJpeg = 4;

struct RmImageDescription {
  float x, y;          // the left and top of the destination rectangle
  float matrix[6];     // the caller's image matrix
  WORD width, height;  // in pixels, after reduction
  BYTE source_kind;
  BYTE color_type;
  BYTE palette_depth;  // the PaletteDepth enumeration (2: a byte a component)
  WORD palette_count;
  DWORD palette_bytes;
  BYTE* palette;            // 3 bytes an entry (blue, green, red), or 1 for grey
  BYTE bits_per_component;  // the source depth when 8 or less, else 8
  BYTE state;
  DWORD data_bytes;  // bytes per row (rounded up to whole bytes) x height
  DWORD destination_width, destination_height;
};
