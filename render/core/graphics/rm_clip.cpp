/*
 * Turns a clip object or a stored clip path into clip operators of the page stream, leaving out
 * those the stream does not need. RmSetClip chooses the case by complexity, then SetRectangle or
 * SetComplex compares the request with pdev->draw.clip, the record of the clip now in force. For
 * paths, RmBuildClipPath keeps a heap copy in that same record, and its answer decides whether a
 * path is written and from which source. A new path replaces the old clip, so the stream is first
 * reset to the page.
 */
#include "render/core/graphics/rm_clip.h"

#include <algorithm>
#include <cstring>

#include "platform/memory.h"
#include "render/core/graphics/rm_gstate.h"
#include "render/core/graphics/rm_path_copy.h"
#include "render/core/graphics/rm_path_writers.h"

namespace {

// Blocks are allocated and freed through this same choice, so pdev->heap must not change while a
// copy is held.
HANDLE HeapOf(RmPDEV* pdev) { return pdev->heap ? pdev->heap : GetProcessHeap(); }

// Leaves clip.kind alone: a null copy is enough to make RmBuildClipPath treat the next path as
// new.
void ForgetKept(RmPDEV* pdev) {
  RmRenderClip& clip = pdev->draw.clip;
  if (clip.copy) HeapFree(HeapOf(pdev), 0, clip.copy);
  clip.copy = nullptr;
  clip.size = 0;
  clip.subpaths = 0;
}

// Null for a size of 0 or less, which includes a measured size above 0x7FFFFFFF that turned
// negative in the cast to LONG. Callers then go on without a kept copy.
RmFlatPath* NewBlock(RmPDEV* pdev, LONG size) {
  if (size <= 0) return nullptr;
  return static_cast<RmFlatPath*>(HeapAlloc(HeapOf(pdev), HEAP_ZERO_MEMORY, static_cast<SIZE_T>(size)));
}

// SetClipToPage, when the stream's clip is anything else.
bool ClipToPage(RmPDEV* pdev) {
  // The kept copy stays allocated here, but it no longer matches anything because the comparisons
  // also ask for the path kind.
  if (RmXlSetClipToPage(pdev) != 0) return false;
  pdev->draw.clip.kind = kRmRenderClipNone;
  return true;
}

// Shared edges count as inside, so a rectangle lies inside itself.
bool Inside(const RECTL& inner, const LONG outer[4]) {
  return inner.left >= outer[0] && inner.top >= outer[1] && inner.right <= outer[2] && inner.bottom <= outer[3];
}

int SetRectangle(RmPDEV* pdev, RECTL rect, const RECTL* bounds) {
  RmRenderClip& clip = pdev->draw.clip;
  // Swapped edges are put in order first, because Inside and the remembered rectangle rely on it:
  // {50, 40, 10, 20} becomes {10, 20, 50, 40}.
  rect = RECTL{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
               std::max(rect.top, rect.bottom)};
  const LONG ordered[4] = {rect.left, rect.top, rect.right, rect.bottom};
  if (bounds && Inside(*bounds, ordered)) {
    // The drawing lies inside: no clip at all.
    if (clip.kind != kRmRenderClipNone && !ClipToPage(pdev)) return 0;
    return 1;
  }
  if (clip.kind == kRmRenderClipRect && std::equal(ordered, ordered + 4, clip.rect)) return 1;
  // With {0, 0, 100, 100} in force, {10, 10, 50, 50} is written directly; going back to the larger
  // one is no narrowing, so the clip is first reset to the page.
  const bool narrows = clip.kind == kRmRenderClipRect && Inside(rect, clip.rect);
  if (!narrows && clip.kind != kRmRenderClipNone && !ClipToPage(pdev)) return 0;
  if (RmXlSetClipRectangle(pdev, rect.left, rect.top, rect.right, rect.bottom) != 0) return 0;
  clip.kind = kRmRenderClipRect;
  std::copy(ordered, ordered + 4, clip.rect);
  return 1;
}

int SetComplex(RmPDEV* pdev, PATHOBJ* path, const RmStoredClip* stored) {
  // Has to run before ClipToPage, which changes the kind that the comparison with the kept path
  // depends on.
  const int built = stored ? RmBuildClipPath(pdev, nullptr, stored->path, stored->size, stored->subpaths)
                           : RmBuildClipPath(pdev, path, nullptr, 0, 0);
  if (built == kRmClipPathFailed) return 0;
  if (built == kRmClipPathSame) return 1;
  RmRenderClip& clip = pdev->draw.clip;
  if (clip.kind != kRmRenderClipNone && !ClipToPage(pdev)) return 0;
  const int written = built == kRmClipPathKept
                          ? RmWritePathObject(pdev, nullptr, clip.copy, static_cast<DWORD>(clip.subpaths))
                      : stored ? RmWritePathObject(pdev, nullptr, stored->path, static_cast<DWORD>(stored->subpaths))
                               : RmWritePathObject(pdev, path, nullptr, 0);
  if (written != 1 || RmXlSetClipMode(pdev) != 0 || RmXlSetClipReplace(pdev) != 0) return 0;
  clip.kind = kRmRenderClipPath;
  return 1;
}

}  // namespace

// A copy takes precedence when both sources are given. The caller keeps ownership of its path;
// what is kept is a separate block.
int RmBuildClipPath(RmPDEV* pdev, PATHOBJ* path, const RmFlatPath* copy, LONG size, LONG subpaths) {
  if (!RmIsValidPdev(pdev) || (!path && !copy)) return kRmClipPathFailed;
  RmRenderClip& clip = pdev->draw.clip;
  if (copy) {
    if (size <= 0 || subpaths <= 0) return kRmClipPathFailed;
    if (clip.kind == kRmRenderClipPath && clip.copy && clip.size == size && clip.subpaths == subpaths &&
        !RmClipPathDiffers(clip.copy, copy, static_cast<DWORD>(size), static_cast<DWORD>(subpaths)))
      return kRmClipPathSame;
    ForgetKept(pdev);
    RmFlatPath* block = NewBlock(pdev, size);
    if (!block) return kRmClipPathNew;
    RmCopyClipPath(block, copy, static_cast<DWORD>(size), static_cast<DWORD>(subpaths));
    clip.copy = block;
    clip.size = size;
    clip.subpaths = subpaths;
    return kRmClipPathKept;
  }
  // The same path as the kept one, found in one pass.
  if (clip.kind == kRmRenderClipPath && clip.copy &&
      RmPathMatchesCopy(path, clip.copy, static_cast<DWORD>(clip.subpaths)))
    return kRmClipPathSame;
  DWORD count = 0;
  const DWORD measured = RmPathObjectSize(path, &count);
  const LONG measured_size = static_cast<LONG>(measured);
  const LONG measured_count = static_cast<LONG>(count);
  if (clip.kind == kRmRenderClipPath && clip.copy && measured && clip.size == measured_size &&
      clip.subpaths == measured_count) {
    // Equal sizes do not prove equal paths, so the path is flattened into a temporary block and
    // compared. If it differs, it overwrites the kept block in place, which fits because size and
    // subpath count are the same.
    RmFlatPath* temporary = NewBlock(pdev, measured_size);
    if (!temporary) {
      ForgetKept(pdev);
      return kRmClipPathNew;
    }
    int answer = kRmClipPathSame;
    if (!RmCopyPathObject(path, temporary, measured, count)) {
      ForgetKept(pdev);
      answer = kRmClipPathNew;
    } else if (RmClipPathDiffers(clip.copy, temporary, measured, count)) {
      RmCopyClipPath(clip.copy, temporary, measured, count);
      answer = kRmClipPathKept;
    }
    HeapFree(HeapOf(pdev), 0, temporary);
    return answer;
  }
  // The old copy goes before the new one is tried, so a failure below cannot leave a stale path to
  // be matched later.
  ForgetKept(pdev);
  RmFlatPath* block = NewBlock(pdev, measured_size);
  if (!block) return kRmClipPathNew;
  if (!RmCopyPathObject(path, block, measured, count)) {
    HeapFree(HeapOf(pdev), 0, block);
    return kRmClipPathNew;
  }
  clip.copy = block;
  clip.size = measured_size;
  clip.subpaths = measured_count;
  return kRmClipPathKept;
}

int RmSetClip(RmPDEV* pdev, CLIPOBJ* clip, const RECTL* bounds, const RmStoredClip* stored) {
  if (!RmIsValidPdev(pdev)) return 0;
  RmRenderClip& render = pdev->draw.clip;
  // Settled first, because the branches below take any kind other than none as a clip they know.
  if (render.kind == kRmRenderClipUnknown) {
    if (RmXlSetClipToPage(pdev) != 0) return 0;
    render.kind = kRmRenderClipNone;
  }
  if (stored) {
    // A deferred image's clip path; without one the image is not clipped.
    if (!stored->path || stored->size <= 0 || stored->subpaths <= 0)
      return render.kind == kRmRenderClipNone || ClipToPage(pdev) ? 1 : 0;
    return SetComplex(pdev, nullptr, stored);
  }
  if (!clip || clip->iDComplexity == DC_TRIVIAL) return render.kind == kRmRenderClipNone || ClipToPage(pdev) ? 1 : 0;
  if (clip->iDComplexity == DC_RECT) return SetRectangle(pdev, clip->rclBounds, bounds);
  if (clip->iDComplexity != DC_COMPLEX) return 0;
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  if (!path) return 0;
  const int answer = SetComplex(pdev, path, nullptr);
  // The path from CLIPOBJ_ppoGetPath belongs to the caller, so it is deleted whether or not
  // SetComplex succeeded.
  EngDeletePath(path);
  return answer;
}
