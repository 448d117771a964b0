// Flat copies of GDI paths: one block that holds a 16-byte record per
// enumerated subpath (its PD_ flags, its point count and a pointer to its
// first point) followed by all points in order (28.4 fixed point).  The
// pointers point into the block itself, so a copy moved elsewhere has them
// relocated.  The kept clip path and the clips of deferred images are such
// copies.
#pragma once

#include "platform/winddi.h"
#include "platform/wintypes.h"

#include <functional>

// Calls `record` for every enumerated subpath record of the path, in order,
// until it answers false; false then, true when all were seen.
bool RmForEachPathRecord(PATHOBJ* path, const std::function<bool(const PATHDATA&)>& record);

struct RmFlatSubpath {
  DWORD flags;
  DWORD count;
  POINTFIX* points;
};
static_assert(sizeof(RmFlatSubpath) == 16);

// The block: the records first, the points behind them.
struct RmFlatPath {
  RmFlatSubpath subpaths[1];
};

// (2 x subpaths + points) x 8 bytes; the subpath count goes to *subpaths.
// 0 for a missing or empty path.
DWORD RmPathObjectSize(PATHOBJ* path, DWORD* subpaths);
// Fills a zeroed block of `size` bytes from the path; false when the path
// does not fit the block (it changed since it was measured).
bool RmCopyPathObject(PATHOBJ* path, RmFlatPath* block, DWORD size, DWORD subpaths);
// Copies a block and moves every pointer to the new place.
void RmCopyClipPath(RmFlatPath* to, const RmFlatPath* from, DWORD size, DWORD subpaths);
// Whether the path enumerates exactly as the copy's records and points (one
// pass, nothing allocated).
bool RmPathMatchesCopy(PATHOBJ* path, const RmFlatPath* copy, DWORD subpaths);
// Compares the flags and counts of every record, then the points byte by
// byte.
bool RmClipPathDiffers(const RmFlatPath* a, const RmFlatPath* b, DWORD size, DWORD subpaths);
