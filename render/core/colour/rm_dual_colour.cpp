/*
 * Turns a job's dual-colour setting into a grid of 16-bit levels and runs pixels through it.
 * RmBuildDualColorLut picks one of the twelve byte tables, six accents in two modes, and widens it
 * into a grid the record owns; RmApplyDualColorLut interpolates that grid for each pixel. The
 * record's grid must be null or owned before the first build, because building frees it.
 */
#include "render/core/colour/rm_dual_colour.h"

#include <algorithm>
#include <cstring>

#include "render/core/rm_base.h"

DWORD RmDualColourAccent(DWORD print_colour) {
  switch (print_colour) {
    case 2:
      return 2;
    case 3:
      return 1;
    case 4:
      return 3;
    case 5:
      return 4;
    case 6:
      return 5;
    default:
      return 0;
  }
}

void RmFillDualColorLut(WORD* grid, DWORD table) {
  const WORD* identity = RmIdentityCurve();
  const auto& levels = kRmDualColourTables[std::min<DWORD>(table, kRmDualColourTableCount - 1)];
  for (int p = 0; p < kRmGridSize; ++p)
    for (int c = 0; c < 3; ++c) grid[p * 3 + c] = identity[levels[p][c]];
}

int RmBuildDualColorLut(RmDualColourLut* record, RmPDEV* pdev) {
  if (!record || !pdev) return -1;
  record->accent = RmDualColourAccent(pdev->job_attributes.dual_color);
  record->saturation = pdev->job_attributes.dual_color_saturation == 1 ? 1 : 0;
  RmFreeLocked(record->grid);
  record->grid = static_cast<WORD*>(RmAllocGrid());
  if (!record->grid) return -8;
  RmFillDualColorLut(record->grid, record->accent + (record->saturation ? 6 : 0));
  return 0;
}

void RmFreeDualColorLut(RmDualColourLut* record) {
  if (!record) return;
  RmFreeLocked(record->grid);
  record->grid = nullptr;
}

void RmApplyDualColorLut(const RmDualColourLut* record, const BYTE* source, BYTE* destination, DWORD pixels) {
  if (!source || !destination) return;
  if (!record || !record->grid) {
    std::memmove(destination, source, static_cast<SIZE_T>(pixels) * 3);
    return;
  }
  for (DWORD p = 0; p < pixels; ++p) {
    const BYTE* in = source + p * 3;
    long long sums[3];
    RmInterpolateGrid(record->grid, in[2] * 257u, in[1] * 257u, in[0] * 257u, sums);
    // Held back until all three channels are done, so source and destination may be the same
    // buffer.
    BYTE out[3];
    for (int c = 0; c < 3; ++c) {
      // The weights sum to 4096, so a full-scale sum is 65535 x 4096 and the shift by 16 leaves a
      // 12-bit level, 4095. Rounding that to a byte gives (4095 + 8) >> 4 = 256, hence the cap at
      // 255.
      const long long value = sums[c] < 0x10000 ? 0 : sums[c] > 0xFFEFFFF ? 4095 : sums[c] >> 16;
      out[c] = static_cast<BYTE>(std::min<long long>((value + 8) >> 4, 255));
    }
    BYTE* o = destination + p * 3;
    o[0] = out[2];
    o[1] = out[1];
    o[2] = out[0];
  }
}
