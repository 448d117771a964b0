/*
 * Holds images in a linked list until they can be colour-converted together, then writes them to
 * the page in the order they were added. RmPendingImageAdd copies the clip and takes over the
 * caller's pixel block, which stays unlocked while it waits. RmFlushPendingImages passes the list
 * to the job's colour matching and then to RmEmitPendingImage, which locks, writes and frees the
 * nodes from the front. If converting or writing fails, the flush drops what is left, so the list
 * is empty after either outcome.
 */
#include "render/core/colour/rm_pending_images.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/memory.h"
#include "render/core/colour/rm_colour_match.h"
#include "render/core/colour/rm_image_compress.h"
#include "render/core/colour/rm_image_output.h"
#include "render/core/graphics/rm_clip.h"
#include "render/core/graphics/rm_gstate.h"
#include "render/core/graphics/rm_image_writers.h"
#include "render/core/graphics/rm_path_copy.h"
#include "render/core/graphics/rm_path_writers.h"
#include "render/core/page/rm_image_context.h"
#include "render/core/rm_base.h"

namespace {

constexpr BYTE kColourSpaceRgb = 2;
constexpr BYTE kRopSourceCopy = 0xCC;

void FreeClip(RmClipCopy* clip) {
  RmFree(clip->path);
  clip->path = nullptr;
}

// Writes one pending image (its block locked); true when every operator
// was written.
bool EmitOne(RmPDEV* pdev, RmPendingImage* node, BYTE* rows) {
  // A copy is used because RmTurnImageForPage rewrites the size, position and matrix; the node
  // keeps the unturned values.
  RmImageDescription d = node->description;
  const RmStoredClip stored{node->clip.path, static_cast<LONG>(node->clip.path_size),
                            static_cast<LONG>(node->clip.subpaths)};
  // A path copy exists only for a complex clip; other kinds go through the saved header, or
  // through no clip object when the image had none.
  const bool clip_ok = node->clip.path ? RmSetClip(pdev, nullptr, &node->clip.destination, &stored) == 1
                                       : RmSetClip(pdev, node->clip.has_clip ? &node->clip.header : nullptr,
                                                   &node->clip.destination, nullptr) == 1;
  if (RmXlSetROP(pdev, kRopSourceCopy) != 0 || !clip_ok) return false;
  // Turned as direct images are.
  const int turn = RmTurnImageForPage(pdev, &d, &rows, 24);
  if (turn < 0) return false;
  const bool turned = turn == 1;
  const RmPointL cursor{static_cast<LONG>(d.x), static_cast<LONG>(d.y)};
  bool ok = RmXlSetCursor(pdev, cursor) == 0 && RmXlSetColorSpace(pdev, kColourSpaceRgb) == 0;
  RmImageBlocks blocks{};
  if (ok && RmImageMode(pdev) == kRmImageModeJpeg) {
    RmWriteJpegImage(pdev, &d, &blocks, rows);
    ok = !blocks.write_failed;
  }
  // In JPEG mode the rows are still written here when RmWriteJpegImage did not mark the
  // description as written.
  if (ok && d.state != kRmImageWrittenJpeg) {
    ok = RmXlBeginImage(pdev, kRmXlDirectPixel, kRmXl8Bit, d.width, d.height, static_cast<WORD>(d.destination_width),
                        static_cast<WORD>(d.destination_height)) == 0;
    // The rows are stored blue first while the colour space set above is RGB, so the bytes are
    // swapped in place before they go out.
    RmSwapRedBlue(rows, d.width, d.height);
    blocks.compression = RmImageMode(pdev) == kRmImageModeLossless ? kRmCompressDeltaRow : kRmCompressNone;
    ok = ok && RmWriteImageBlocks(pdev, d.height ? d.data_bytes / d.height : 0, d.height, &blocks, rows) == 1;
  }
  ok = RmXlEndImage(pdev) == 0 && ok;
  // The turn set a rotation of 90 and 270 more completes the circle, so later output is not
  // turned.
  if (turned) ok = RmXlSetPageRotation(pdev, 270) == 0 && ok;
  return ok;
}

}  // namespace

int RmCopyClip(const RECTL* destination, CLIPOBJ* clip, RmClipCopy* out) {
  if (!destination || !out) return -1;
  *out = RmClipCopy{};
  out->destination = *destination;
  if (!clip) return 0;
  out->has_clip = 1;
  out->header = *clip;
  if (clip->iDComplexity == DC_TRIVIAL || clip->iDComplexity == DC_RECT) return 0;
  if (clip->iDComplexity != DC_COMPLEX) return -1;
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  if (!path) return -1;
  DWORD subpaths = 0;
  const DWORD size = RmPathObjectSize(path, &subpaths);
  // The answer stays -1 when the path size is 0, the allocation fails or the copy fails.
  int answer = -1;
  if (size) {
    out->path = static_cast<RmFlatPath*>(RmAlloc(size));
    if (out->path && RmCopyPathObject(path, out->path, size, subpaths)) {
      out->path_size = size;
      out->subpaths = subpaths;
      answer = 0;
    } else {
      FreeClip(out);
    }
  }
  // A path from CLIPOBJ_ppoGetPath belongs to the caller and has to be deleted after success and
  // failure alike.
  EngDeletePath(path);
  return answer;
}

int RmPendingImageAdd(RmPendingImageList* list, CLIPOBJ* clip, const RECTL* destination,
                      const RmImageDescription* description, BYTE** address, HGLOBAL* handle) {
  if (!list || !destination || !description || !address || !handle || !*handle) return -1;
  auto* node = new (std::nothrow) RmPendingImage{};
  if (!node) return -2;
  // The clip is copied before the node is linked, so an unsupported clip leaves the list and the
  // caller's block untouched.
  if (RmCopyClip(destination, clip, &node->clip) != 0) {
    delete node;
    return -1;
  }
  node->description = *description;
  node->previous = list->last;
  if (list->last)
    list->last->next = node;
  else
    list->first = node;
  list->last = node;
  ++list->count;
  if (RmPendingImageUnlock(node, *address, *handle) != 0) {
    node->data = nullptr;  // the caller keeps its block
    RmPendingImageRemove(list, node, 0);
    return -1;
  }
  *address = nullptr;
  *handle = nullptr;
  return 0;
}

int RmPendingImageRemove(RmPendingImageList* list, RmPendingImage* node, int free_data) {
  if (!list) return -1;
  if (list->count == 0 || !node) return 0;
  if (node != list->first && node != list->last) return -1;
  if (node->previous) node->previous->next = node->next;
  if (node->next) node->next->previous = node->previous;
  if (list->first == node) list->first = node->next;
  if (list->last == node) list->last = node->previous;
  --list->count;
  FreeClip(&node->clip);
  if (free_data == 1 && node->data) {
    // A node that is still locked, as after RmEmitPendingImage wrote it, is unlocked before its
    // block is freed.
    if (node->address) GlobalUnlock(node->data);
    GlobalFree(node->data);
  }
  delete node;
  return 0;
}

int RmPendingImageLock(RmPendingImage* node, BYTE** address, HGLOBAL* handle) {
  if (!node || !address || !node->data) return -1;
  // A repeated call returns the address already held without another GlobalLock, so one unlock is
  // enough.
  if (!node->address) node->address = static_cast<BYTE*>(GlobalLock(node->data));
  if (!node->address) return -1;
  *address = node->address;
  if (handle) *handle = node->data;
  return 0;
}

int RmPendingImageUnlock(RmPendingImage* node, BYTE* address, HGLOBAL handle) {
  if (!node || !handle) return -1;
  if (address) GlobalUnlock(handle);
  node->data = handle;
  node->address = nullptr;
  return 0;
}

void RmPendingImageClear(RmPendingImageList* list) {
  if (!list) return;
  while (list->first) RmPendingImageRemove(list, list->first, 1);
  list->count = 0;
  list->last = nullptr;
}

int RmEmitPendingImage(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || !pdev->image) return 0;
  RmPendingImageList& list = pdev->image->pending;
  while (list.first) {
    RmPendingImage* node = list.first;
    BYTE* rows = nullptr;
    if (RmPendingImageLock(node, &rows, nullptr) != 0 || !EmitOne(pdev, node, rows)) return 0;
    RmPendingImageRemove(&list, node, 1);
  }
  return 1;
}

int RmFlushPendingImages(RmPDEV* pdev, int kind) {
  if (!RmIsValidPdev(pdev) || !pdev->image) return 0;
  RmPendingImageList& list = pdev->image->pending;
  if (list.count == 0) {
    // The group flag is cleared here only for an empty list; otherwise the kind is handed to
    // RmColorConvertImage.
    if (kind == 0 && pdev->color_match) pdev->color_match->image_flags &= static_cast<WORD>(~kRmImgGroup);
    return 0;
  }
  // Without colour matching the images count as converted and are written as they are.
  const int converted = pdev->color_match ? RmColorConvertImage(pdev->color_match, &list, pdev, kind) : 0;
  if (converted == 0 && RmEmitPendingImage(pdev) == 1) return 0;
  RmPendingImageClear(&list);
  return -1;
}
