// Image reduction and 90-degree turns.  Images whose resolution is higher
// than the page needs are reduced by area averaging before they go into the
// page stream: the caller feeds source rows one at a time and takes each
// destination row as soon as the source rows it covers are in.  On pages
// whose images must be turned, the pixel rows are turned by 90 degrees.
//
// Pixels are three bytes (blue, green, red) for the reducer; the turn works
// on 1 to 4 bytes a pixel.  Weights are 8-bit fixed point (256 is a whole
// source pixel).
#pragma once

#include "platform/wintypes.h"

// One entry of a reduction map, per destination pixel (or row): the first
// and the last source pixel it covers with their weights (1 to 256); source
// pixels between them weigh 256.
struct RmScaleMapEntry {
  WORD first;
  WORD first_weight;
  WORD last;
  WORD last_weight;
};

inline constexpr WORD kRmScaleModeAverage = 1;
inline constexpr int kRmScaleMaxRows = 16;
// No axis is reduced by more than this ratio.
inline constexpr DWORD kRmScaleMaxRatio = 14;

struct RmImageScaler {
  WORD mode;  // 1: reduction by area averaging; any other value: none
  WORD source_width, source_height;
  WORD destination_width, destination_height;
  WORD x_resolution, y_resolution, target_resolution;
  BYTE* source_rows[kRmScaleMaxRows];  // RmAllocLocked blocks, one source row each
  WORD buffered_rows;
  BYTE* output_row;  // destination width x 3 bytes
  WORD output_row_index;
  WORD source_rows_taken;
  BYTE* reduced_rows[kRmScaleMaxRows];  // the buffered rows reduced horizontally
  RmScaleMapEntry* x_map;
  RmScaleMapEntry* y_map;
};

// The reduced size of an image drawn at wanted width x height: per axis
// wanted x target resolution / axis resolution, at least 1, no more than a
// ratio of 14 (source / 14 + 1), never above the source.  1 when sizes were
// given, 0 when an argument is 0 or missing or the mode is not 1.
int RmFitImageSize(DWORD source_width, DWORD source_height, DWORD wanted_width, DWORD wanted_height, DWORD* width,
                   DWORD* height, const RmImageScaler* scaler);
// Sets the sizes up and, for mode 1, builds both maps.  1 when the reduction
// is set up; 0 for a zero size, an enlargement, a ratio over 14 or no memory.
int RmImageScalerInit(RmImageScaler* scaler, DWORD source_width, DWORD source_height, DWORD destination_width,
                      DWORD destination_height);
// A map of `destination` entries over `source` pixels (RmAllocLocked; free
// with RmFreeLocked), or null for an enlargement or no memory.
RmScaleMapEntry* RmBuildScaleMap(DWORD source, DWORD destination);
// Adds one source row of `row_bytes` bytes.  The byte count of the output
// row (destination width x 3) when one is ready in scaler->output_row, 0
// when more rows are needed, -1 when 16 rows are already buffered, the
// image has all its rows, or a buffer cannot be had.
int RmScaleAddRow(RmImageScaler* scaler, const BYTE* row, DWORD row_bytes);
// Reduces every buffered row into its reduced row; 1.
int RmScaleRowHorizontal(RmImageScaler* scaler);
// Makes the output row from the reduced rows; 1 when the last buffered
// source row also belongs to the next output row, else 0.
int RmScaleRowVertical(RmImageScaler* scaler);
// Frees every buffer and both maps and clears the pointers.
void RmFreeScaleBuffers(RmImageScaler* scaler);

// The buffer turned images are written into; it grows to the largest image
// and is reused (RmFreeRotationBuffer frees it).
struct RmRotationBuffer {
  DWORD capacity;
  BYTE* buffer;  // RmAllocLocked
};
void RmFreeRotationBuffer(RmRotationBuffer* rotation);

// Turns an image of 8, 16, 24 or 32 bits a pixel by 90 degrees into the
// rotation buffer: the result has width = height and height = width, rows
// without padding, and *result points to the buffer.  0 when turned, 1 when
// not (another depth, no memory).
int RmRotateImage90(DWORD width, DWORD height, DWORD row_bytes, DWORD bits_per_pixel, const BYTE* pixels, BYTE** result,
                    RmRotationBuffer* rotation);
// The same with bytes per pixel.  Destination pixel (height - 1 - y) of
// destination row x takes source pixel x of source row y.
int RmRotatePixels90(RmRotationBuffer* rotation, DWORD width, DWORD height, DWORD row_bytes, DWORD bytes_per_pixel,
                     const BYTE* pixels, BYTE** result);
