/*
 * Measures, copies, relocates and compares GDI paths as single memory blocks. Making a copy takes
 * two passes over the path: RmPathObjectSize gives the byte size and the subpath count, and
 * RmCopyPathObject fills a block of that size using the same two numbers. Both passes, and the
 * comparison of a live path with its copy, go through RmForEachPathRecord, which restarts the
 * enumeration each time.
 */
#include "render/core/graphics/rm_path_copy.h"

#include <cstring>

bool RmForEachPathRecord(PATHOBJ* path, const std::function<bool(const PATHDATA&)>& record) {
  if (!path) return false;
  PATHOBJ_vEnumStart(path);
  PATHDATA data{};
  BOOL more = TRUE;
  while (more) {
    // PATHOBJ_bEnum answers FALSE together with the last record, so that record must still be
    // handed on; just an empty one at the end is dropped.
    more = PATHOBJ_bEnum(path, &data);
    if (data.count == 0 && !more) break;
    if (!record(data)) return false;
  }
  return true;
}

DWORD RmPathObjectSize(PATHOBJ* path, DWORD* subpaths) {
  if (subpaths) *subpaths = 0;
  if (!path) return 0;
  unsigned long long records = 0, points = 0;
  RmForEachPathRecord(path, [&](const PATHDATA& data) {
    ++records;
    points += data.count;
    return true;
  });
  // A record takes 16 bytes and a point 8: one subpath of 4 points needs (2 + 4) x 8 = 48 bytes.
  // The 64-bit sum cannot wrap before the limit is tested.
  const unsigned long long size = (2 * records + points) * 8;
  if (records == 0 || size > 0x7FFFFFFF) return 0;
  if (subpaths) *subpaths = static_cast<DWORD>(records);
  return static_cast<DWORD>(size);
}

bool RmCopyPathObject(PATHOBJ* path, RmFlatPath* block, DWORD size, DWORD subpaths) {
  if (!path || !block) return false;
  const unsigned long long header = static_cast<unsigned long long>(subpaths) * sizeof(RmFlatSubpath);
  if (header > size) return false;
  auto* base = reinterpret_cast<BYTE*>(block);
  auto* points = reinterpret_cast<POINTFIX*>(base + header);
  const unsigned long long room = (size - header) / sizeof(POINTFIX);
  unsigned long long used = 0;
  DWORD record = 0;
  const bool copied = RmForEachPathRecord(path, [&](const PATHDATA& data) {
    if (record >= subpaths || used + data.count > room || (!data.pptfx && data.count)) return false;
    RmFlatSubpath& out = block->subpaths[record++];
    out.flags = data.flags;
    out.count = data.count;
    out.points = points + used;
    if (data.count) std::memcpy(points + used, data.pptfx, data.count * sizeof(POINTFIX));
    used += data.count;
    return true;
  });
  if (!copied) return false;
  // A path that now has fewer records than were measured fails too, as the tail of the block would
  // be unfilled.
  return record == subpaths;
}

void RmCopyClipPath(RmFlatPath* to, const RmFlatPath* from, DWORD size, DWORD subpaths) {
  if (!to || !from || size == 0) return;
  std::memcpy(to, from, size);
  const auto* old_base = reinterpret_cast<const BYTE*>(from);
  auto* new_base = reinterpret_cast<BYTE*>(to);
  for (DWORD i = 0; i < subpaths; ++i) {
    POINTFIX*& p = to->subpaths[i].points;
    // The offset from the block's start is kept: a pointer 32 bytes into `from` becomes one 32
    // bytes into `to`.
    if (p) p = reinterpret_cast<POINTFIX*>(new_base + (reinterpret_cast<const BYTE*>(p) - old_base));
  }
}

bool RmClipPathDiffers(const RmFlatPath* a, const RmFlatPath* b, DWORD size, DWORD subpaths) {
  if (!a || !b) return true;
  // The pointers are left out of the comparison, since they differ between two blocks even when
  // the paths are equal.
  for (DWORD i = 0; i < subpaths; ++i)
    if (a->subpaths[i].flags != b->subpaths[i].flags || a->subpaths[i].count != b->subpaths[i].count) return true;
  const DWORD header = subpaths * static_cast<DWORD>(sizeof(RmFlatSubpath));
  if (header >= size) return false;
  return std::memcmp(reinterpret_cast<const BYTE*>(a) + header, reinterpret_cast<const BYTE*>(b) + header,
                     size - header) != 0;
}

bool RmPathMatchesCopy(PATHOBJ* path, const RmFlatPath* copy, DWORD subpaths) {
  if (!path || !copy) return false;
  DWORD record = 0;
  const bool same = RmForEachPathRecord(path, [&](const PATHDATA& data) {
    if (record >= subpaths) return false;
    const RmFlatSubpath& kept = copy->subpaths[record++];
    return kept.flags == data.flags && kept.count == data.count &&
           (data.count == 0 ||
            (data.pptfx && std::memcmp(kept.points, data.pptfx, data.count * sizeof(POINTFIX)) == 0));
  });
  return same && record == subpaths;
}
