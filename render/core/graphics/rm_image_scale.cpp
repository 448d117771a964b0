/*
 * Reduces images of three bytes a pixel by weighted averages, row by row, and turns images by 90
 * degrees. RmFitImageSize proposes a size, and RmImageScalerInit builds a map for each axis of the
 * source pixels under each output pixel. RmScaleAddRow then takes source rows from the top,
 * buffers them until the current output row is covered, and reduces them across and then down into
 * output_row. RmFreeScaleBuffers releases the maps and rows, which the scaler owns. Rotation
 * shares none of this state and keeps its own buffer.
 */
#include "render/core/graphics/rm_image_scale.h"

#include <algorithm>
#include <cstring>

#include "render/core/rm_base.h"

namespace {

constexpr DWORD kPixelBytes = 3;

// sum(weight x value) / sum(weights), rounded to nearest.
BYTE Average(DWORD sum, DWORD total) { return static_cast<BYTE>((sum + total / 2) / total); }

// Adds `weight` times the three bytes of a pixel to the sums.
void Accumulate(DWORD* sums, const BYTE* pixel, DWORD weight) {
  for (DWORD c = 0; c < kPixelBytes; ++c) sums[c] += weight * pixel[c];
}

// Weights are 256ths of a source pixel, and only the ends of a span can be partial. A span of one
// pixel averages to that pixel under any weight.
DWORD WeightAt(const RmScaleMapEntry& entry, DWORD index) {
  if (entry.first == entry.last) return 256;
  if (index == entry.first) return entry.first_weight;
  if (index == entry.last) return entry.last_weight;
  return 256;
}

// Makes sure the 16 reduced rows and the output row exist.
bool EnsureReducedRows(RmImageScaler* scaler) {
  // Existing rows are reused as they are, so the widths must stay the same until
  // RmFreeScaleBuffers has run.
  const SIZE_T bytes = static_cast<SIZE_T>(scaler->destination_width) * kPixelBytes;
  for (BYTE*& row : scaler->reduced_rows) {
    if (!row) row = static_cast<BYTE*>(RmAllocLocked(bytes));
    if (!row) return false;
  }
  if (!scaler->output_row) scaler->output_row = static_cast<BYTE*>(RmAllocLocked(bytes));
  return scaler->output_row != nullptr;
}

}  // namespace

int RmFitImageSize(DWORD source_width, DWORD source_height, DWORD wanted_width, DWORD wanted_height, DWORD* width,
                   DWORD* height, const RmImageScaler* scaler) {
  if (!width || !height || !scaler || scaler->mode != kRmScaleModeAverage) return 0;
  if (!source_width || !source_height || !wanted_width || !wanted_height || !scaler->x_resolution ||
      !scaler->y_resolution || !scaler->target_resolution)
    return 0;
  auto fit = [&](DWORD source, DWORD wanted, DWORD resolution) {
    DWORD w = static_cast<DWORD>(static_cast<unsigned long long>(wanted) * scaler->target_resolution / resolution);
    if (w == 0) w = 1;
    // Taking source / kRmScaleMaxRatio + 1 brings the ratio back within the limit that
    // RmImageScalerInit enforces. The minimum below keeps the image from being enlarged.
    if (source / w > kRmScaleMaxRatio) w = source / kRmScaleMaxRatio + 1;
    return std::min(w, source);
  };
  *width = fit(source_width, wanted_width, scaler->x_resolution);
  *height = fit(source_height, wanted_height, scaler->y_resolution);
  return 1;
}

RmScaleMapEntry* RmBuildScaleMap(DWORD source, DWORD destination) {
  if (!source || !destination || destination > source || source > 0xFFFF) return nullptr;
  auto* map = static_cast<RmScaleMapEntry*>(RmAllocLocked(sizeof(RmScaleMapEntry) * destination));
  if (!map) return nullptr;
  // Output pixel i starts at i * source / destination. The quotient is the source pixel, and the
  // weight is the part of it after the start. For 5 to 2, pixel 1 starts at 5 / 2 = 2 remainder 1,
  // with weight 256 - 128 = 128.
  auto start = [&](DWORD i, DWORD* weight) {
    const unsigned long long position = static_cast<unsigned long long>(i) * source;
    const DWORD r = static_cast<DWORD>(position % destination);
    *weight = 256 - r * 256 / destination;
    return static_cast<DWORD>(position / destination);
  };
  for (DWORD i = 0; i < destination; ++i) {
    DWORD weight = 0;
    map[i].first = static_cast<WORD>(start(i, &weight));
    map[i].first_weight = static_cast<WORD>(weight);
    if (i + 1 == destination) {
      map[i].last = static_cast<WORD>(source - 1);
      map[i].last_weight = 256;
      continue;
    }
    DWORD next_weight = 0;
    const DWORD next = start(i + 1, &next_weight);
    // A next start on a pixel boundary shares nothing, so this span ends one pixel earlier.
    // Otherwise the two spans split the 256 of the shared pixel: 5 to 2 gives spans 0 to 2 and 2
    // to 4, each with 128 of pixel 2.
    if (next_weight == 256) {
      map[i].last = static_cast<WORD>(next - 1);
      map[i].last_weight = 256;
    } else {
      map[i].last = static_cast<WORD>(next);
      map[i].last_weight = static_cast<WORD>(256 - next_weight);
    }
  }
  return map;
}

int RmImageScalerInit(RmImageScaler* scaler, DWORD source_width, DWORD source_height, DWORD destination_width,
                      DWORD destination_height) {
  if (!scaler || !source_width || !source_height || !destination_width || !destination_height) return 0;
  if (source_width > 0xFFFF || source_height > 0xFFFF) return 0;
  if (destination_width > source_width || destination_height > source_height) return 0;
  if (source_width / destination_width > kRmScaleMaxRatio || source_height / destination_height > kRmScaleMaxRatio)
    return 0;
  scaler->source_width = static_cast<WORD>(source_width);
  scaler->source_height = static_cast<WORD>(source_height);
  scaler->destination_width = static_cast<WORD>(destination_width);
  scaler->destination_height = static_cast<WORD>(destination_height);
  scaler->buffered_rows = 0;
  scaler->output_row_index = 0;
  scaler->source_rows_taken = 0;
  if (scaler->mode != kRmScaleModeAverage) return 1;
  // Maps of an earlier run are released here, so both fields must be initialised before the first
  // call.
  RmFreeLocked(scaler->x_map);
  RmFreeLocked(scaler->y_map);
  scaler->x_map = RmBuildScaleMap(source_width, destination_width);
  scaler->y_map = RmBuildScaleMap(source_height, destination_height);
  return scaler->x_map && scaler->y_map ? 1 : 0;
}

// Leaves the source rows intact, because a row shared with the next output row is reduced again
// for that one.
int RmScaleRowHorizontal(RmImageScaler* scaler) {
  for (WORD b = 0; b < scaler->buffered_rows; ++b) {
    const BYTE* source = scaler->source_rows[b];
    BYTE* out = scaler->reduced_rows[b];
    for (DWORD i = 0; i < scaler->destination_width; ++i) {
      const RmScaleMapEntry& entry = scaler->x_map[i];
      DWORD sums[kPixelBytes] = {0, 0, 0};
      DWORD total = 0;
      for (DWORD s = entry.first; s <= entry.last; ++s) {
        const DWORD weight = WeightAt(entry, s);
        Accumulate(sums, source + s * kPixelBytes, weight);
        total += weight;
      }
      // Divides by the weights actually added. Values 10, 20, 30 with weights 256, 256, 128 give
      // (11520 + 320) / 640 = 18.
      for (DWORD c = 0; c < kPixelBytes; ++c) out[i * kPixelBytes + c] = Average(sums[c], total);
    }
  }
  return 1;
}

int RmScaleRowVertical(RmImageScaler* scaler) {
  const RmScaleMapEntry& entry = scaler->y_map[scaler->output_row_index];
  // The buffered rows are the source rows entry.first .. entry.last.
  const DWORD bytes = static_cast<DWORD>(scaler->destination_width) * kPixelBytes;
  for (DWORD i = 0; i < bytes; ++i) {
    DWORD sum = 0;
    DWORD total = 0;
    for (DWORD s = entry.first; s <= entry.last; ++s) {
      const DWORD weight = WeightAt(entry, s);
      sum += weight * scaler->reduced_rows[s - entry.first][i];
      total += weight;
    }
    scaler->output_row[i] = Average(sum, total);
  }
  // 1 means that the next output row begins with the last row used here, as source row 2 does in 5
  // to 2.
  const DWORD next = static_cast<DWORD>(scaler->output_row_index) + 1;
  return next < scaler->destination_height && scaler->y_map[next].first == entry.last ? 1 : 0;
}

// Returns 0 while more rows are needed, the byte count when output_row is finished, or -1 on
// failure. The row is copied, so the caller may reuse its memory; output_row must be used before a
// later call overwrites it.
int RmScaleAddRow(RmImageScaler* scaler, const BYTE* row, DWORD row_bytes) {
  if (!scaler || !row || !scaler->x_map || !scaler->y_map) return -1;
  if (scaler->buffered_rows >= kRmScaleMaxRows || scaler->output_row_index >= scaler->destination_height) return -1;
  const SIZE_T source_bytes = static_cast<SIZE_T>(scaler->source_width) * kPixelBytes;
  BYTE*& slot = scaler->source_rows[scaler->buffered_rows];
  if (!slot) slot = static_cast<BYTE*>(RmAllocLocked(source_bytes));
  if (!slot) return -1;
  std::memcpy(slot, row, std::min<SIZE_T>(row_bytes, source_bytes));
  ++scaler->buffered_rows;
  ++scaler->source_rows_taken;

  const RmScaleMapEntry& entry = scaler->y_map[scaler->output_row_index];
  // entry.last counts from 0, so the output row is due after last + 1 source rows: in 5 to 2,
  // after the third and the fifth.
  if (scaler->source_rows_taken < static_cast<DWORD>(entry.last) + 1) return 0;
  if (!EnsureReducedRows(scaler)) return -1;

  const SIZE_T destination_bytes = static_cast<SIZE_T>(scaler->destination_width) * kPixelBytes;
  if (scaler->source_width > scaler->destination_width) {
    RmScaleRowHorizontal(scaler);
  } else {
    for (WORD b = 0; b < scaler->buffered_rows; ++b)
      std::memcpy(scaler->reduced_rows[b], scaler->source_rows[b], destination_bytes);
  }
  if (scaler->source_height > scaler->destination_height) {
    // Exchanging the pointers keeps each buffer in exactly one slot, so it is freed once.
    if (RmScaleRowVertical(scaler) == 1) {
      // The last row starts the next output row: it becomes the only one.
      std::swap(scaler->source_rows[0], scaler->source_rows[scaler->buffered_rows - 1]);
      scaler->buffered_rows = 1;
    } else {
      scaler->buffered_rows = 0;
    }
  } else {
    // At equal heights each map entry covers one row, so the single buffered row is the output.
    std::memcpy(scaler->output_row, scaler->reduced_rows[0], destination_bytes);
    scaler->buffered_rows = 0;
  }
  ++scaler->output_row_index;
  return static_cast<int>(destination_bytes);
}

// The pointers are cleared as well, so RmScaleAddRow refuses rows until RmImageScalerInit has
// built new maps.
void RmFreeScaleBuffers(RmImageScaler* scaler) {
  if (!scaler) return;
  for (BYTE*& row : scaler->source_rows) {
    RmFreeLocked(row);
    row = nullptr;
  }
  for (BYTE*& row : scaler->reduced_rows) {
    RmFreeLocked(row);
    row = nullptr;
  }
  RmFreeLocked(scaler->output_row);
  scaler->output_row = nullptr;
  RmFreeLocked(scaler->x_map);
  scaler->x_map = nullptr;
  RmFreeLocked(scaler->y_map);
  scaler->y_map = nullptr;
  scaler->buffered_rows = 0;
}

void RmFreeRotationBuffer(RmRotationBuffer* rotation) {
  if (!rotation) return;
  RmFreeLocked(rotation->buffer);
  rotation->buffer = nullptr;
  rotation->capacity = 0;
}

int RmRotatePixels90(RmRotationBuffer* rotation, DWORD width, DWORD height, DWORD row_bytes, DWORD bytes_per_pixel,
                     const BYTE* pixels, BYTE** result) {
  if (!rotation || !pixels || !result || !width || !height || !bytes_per_pixel) return 1;
  if (static_cast<unsigned long long>(width) * bytes_per_pixel > row_bytes) return 1;
  const unsigned long long need = static_cast<unsigned long long>(width) * height * bytes_per_pixel;
  if (need > 0xFFFFFFFFull) return 1;
  if (need > rotation->capacity || !rotation->buffer) {
    // The old buffer is released only once the larger one exists, so a failed allocation leaves
    // rotation usable.
    BYTE* larger = static_cast<BYTE*>(RmAllocLocked(static_cast<SIZE_T>(need)));
    if (!larger) return 1;
    RmFreeLocked(rotation->buffer);
    rotation->buffer = larger;
    rotation->capacity = static_cast<DWORD>(need);
  }
  // Clears the whole capacity, since a smaller image would otherwise leave older pixels behind its
  // own.
  std::memset(rotation->buffer, 0, rotation->capacity);
  // The turned image is height pixels wide and width rows high.
  const SIZE_T out_row = static_cast<SIZE_T>(height) * bytes_per_pixel;
  for (DWORD y = 0; y < height; ++y) {
    const BYTE* source = pixels + static_cast<SIZE_T>(y) * row_bytes;
    for (DWORD x = 0; x < width; ++x) {
      // The turn is clockwise: source row y becomes column height - 1 - y, and column x becomes
      // row x. In an image 2 wide and 3 high, pixel (0, 0) goes to row 0, column 2.
      BYTE* out = rotation->buffer + x * out_row + static_cast<SIZE_T>(height - 1 - y) * bytes_per_pixel;
      std::memcpy(out, source + static_cast<SIZE_T>(x) * bytes_per_pixel, bytes_per_pixel);
    }
  }
  *result = rotation->buffer;
  return 0;
}

int RmRotateImage90(DWORD width, DWORD height, DWORD row_bytes, DWORD bits_per_pixel, const BYTE* pixels, BYTE** result,
                    RmRotationBuffer* rotation) {
  // Pixels move as whole bytes, so depths of 1 and 4 bits are refused.
  switch (bits_per_pixel) {
    case 8:
    case 16:
    case 24:
    case 32:
      return RmRotatePixels90(rotation, width, height, row_bytes, bits_per_pixel / 8, pixels, result);
    default:
      return 1;
  }
}
