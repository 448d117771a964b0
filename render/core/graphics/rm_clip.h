// The clip of a drawing: a GDI clip object (or a clip path kept with a
// deferred image) becomes the page stream's clip.  A rectangle that holds
// the drawing is not written at all, a smaller rectangle inside the current
// one is written without first clearing the clip, and a complex clip is
// compared with the copy kept of the last one, so that the same clip path
// is written once per page.
#pragma once

#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

struct RmFlatPath;

// A clip path kept with a deferred image, instead of a clip object.
struct RmStoredClip {
  const RmFlatPath* path;  // none: the drawing is not clipped
  LONG size;
  LONG subpaths;
};

// 1 on success, 0 on failure (a writer failed, an unknown complexity).
int RmSetClip(RmPDEV* pdev, CLIPOBJ* clip, const RECTL* bounds, const RmStoredClip* stored);

// RmBuildClipPath answers.
inline constexpr int kRmClipPathFailed = 0;
inline constexpr int kRmClipPathSame = 1;  // the clip already written
inline constexpr int kRmClipPathKept = 2;  // new, and kept
inline constexpr int kRmClipPathNew = 3;   // new, and could not be kept
int RmBuildClipPath(RmPDEV* pdev, PATHOBJ* path, const RmFlatPath* copy, LONG size, LONG subpaths);
