// The page stream's graphics state as the render core last wrote it, so that
// each attribute is written only when it changes.  RmResetGraphicsState puts
// every field to a value that matches nothing ever sent.
#pragma once

#include "platform/wintypes.h"

inline constexpr WORD kRmPaletteMax = 768;
inline constexpr WORD kRmPatternCacheBytes = 192;
inline constexpr int kRmDashCacheEntries = 20;

// Brush and pen kinds.
inline constexpr LONG kRmSourceNull = 0;
inline constexpr LONG kRmSourceGray = 1;
inline constexpr LONG kRmSourceRgb = 2;
inline constexpr LONG kRmSourcePattern = 3;
inline constexpr LONG kRmSourceUnknown = 4;

// Clip kinds.
inline constexpr LONG kRmClipPage = 0;
inline constexpr LONG kRmClipRectangle = 1;
inline constexpr LONG kRmClipPath = 2;
inline constexpr LONG kRmClipUnknown = 4;

struct RmSourceCache {
  LONG kind;
  BYTE pattern_color_space;
  BYTE pattern_palette_depth;
  WORD pattern_palette_length;
  BYTE pattern_palette[kRmPaletteMax];
  BYTE grey;
  BYTE red, green, blue;
  DWORD pattern_length;  // 0 when longer than the cached bytes
  BYTE pattern_data[kRmPatternCacheBytes];
};

struct RmGraphicsStateCache {
  BYTE color_space;
  BYTE palette_depth;
  WORD palette_length;  // 0 no palette
  BYTE palette[kRmPaletteMax];
  RmSourceCache brush;
  RmSourceCache pen;
  LONG clip_kind;
  BYTE clip_mode;
  LONG clip_rect[4];
  BYTE fill_mode;
  LONG miter_word;
  float miter_float;
  BYTE line_cap;
  BYTE line_join;
  LONG dash_count;  // 0 solid, -1 unknown
  WORD dash_entries[kRmDashCacheEntries];
  WORD dash_offset;
  LONG pen_width;
  BYTE pattern_tx_mode;
  BYTE source_tx_mode;
  WORD rop3;
};
