// Dual colour: a page printed in black and one accent colour through a
// 17 x 17 x 17 grid.  The twelve grids (six accents, normal and saturation
// mode) are made at build time from dual_colour_anchors.txt.
#pragma once

#include "platform/wintypes.h"
#include "render/core/colour/rm_colour_tables.h"
#include "render/core/rm_pdev.h"

inline constexpr int kRmDualColourTableCount = 12;
// Per table and grid point: the red, green and blue levels.
extern const BYTE kRmDualColourTables[kRmDualColourTableCount][kRmGridSize][3];

struct RmDualColourLut {
  DWORD accent;      // 0 red, 1 green, 2 blue, 3 cyan, 4 magenta, 5 yellow
  DWORD saturation;  // 1: saturation mode
  WORD* grid;        // 4913 x 3 16-bit values (RmAllocLocked)
};

// The accent table of the job's dual-colour print colour (1 to 6: red,
// blue, green, cyan, magenta, yellow).
DWORD RmDualColourAccent(DWORD print_colour);
// 0, -1 without a record or PDEV, -8 without memory.
int RmBuildDualColorLut(RmDualColourLut* record, RmPDEV* pdev);
// Fills a grid from table `table` (0 to 11).
void RmFillDualColorLut(WORD* grid, DWORD table);
void RmFreeDualColorLut(RmDualColourLut* record);
// Null (or a record without grid) copies the pixels.
void RmApplyDualColorLut(const RmDualColourLut* record, const BYTE* source, BYTE* destination, DWORD pixels);
