// The page's pending images: images of an open image group, kept until the
// colour engine has seen the whole group.  The list owns its nodes and
// their data blocks; nodes leave it only at its ends.
#pragma once

#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/colour/rm_image_desc.h"
#include "render/core/rm_pdev.h"

struct RmFlatPath;

// The open image group: kind 3 while a group is open, the bits per pixel
// and the key destination width and height (0 once the group goes on by
// the other dimension only).
inline constexpr DWORD kRmImageGroupOpen = 3;
struct RmImageGroup {
  DWORD kind;
  DWORD bits;
  DWORD key_width;
  DWORD key_height;
};

// The clip of a pending image: its destination rectangle, the clip
// object's header (bounds and complexity) and, for a complex clip, a flat
// copy of its path.
struct RmClipCopy {
  RECTL destination;
  DWORD has_clip;
  CLIPOBJ header;
  RmFlatPath* path;  // RmAlloc block, or null
  DWORD path_size;
  DWORD subpaths;
};

struct RmPendingImage {
  RmPendingImage* next;
  RmPendingImage* previous;
  RmClipCopy clip;
  RmImageDescription description;
  HGLOBAL data;   // movable block of the rows (3 bytes a pixel, blue first)
  BYTE* address;  // while locked
};

struct RmPendingImageList {
  DWORD count;
  RmPendingImage* first;
  RmPendingImage* last;
  RmImageGroup group;
};

// Copies the destination rectangle and the clip (trivial, rectangle or
// complex with its path); 0, or -1 for another complexity or a path that
// cannot be copied.
int RmCopyClip(const RECTL* destination, CLIPOBJ* clip, RmClipCopy* out);
// Appends an image; 0 (the caller's address and handle are cleared, the
// node owns the block, unlocked), -1 bad input or unsupported clip, -2 no
// memory.
int RmPendingImageAdd(RmPendingImageList* list, CLIPOBJ* clip, const RECTL* destination,
                      const RmImageDescription* description, BYTE** address, HGLOBAL* handle);
// Removes the first or the last node (-1 for another); its clip copy is
// freed, its data block too with free_data = 1.  0, also for an empty list.
int RmPendingImageRemove(RmPendingImageList* list, RmPendingImage* node, int free_data);
int RmPendingImageLock(RmPendingImage* node, BYTE** address, HGLOBAL* handle);
int RmPendingImageUnlock(RmPendingImage* node, BYTE* address, HGLOBAL handle);
// Removes every node with its data.
void RmPendingImageClear(RmPendingImageList* list);
// Writes every pending image from the first and removes it: 1 when the
// list is empty at the end, 0 when a write failed.
int RmEmitPendingImage(RmPDEV* pdev);
// Converts (through the job's colour matching) and writes the pending
// images: 0, or -1 after removing them all.  Kind 0 ends the grouping.
int RmFlushPendingImages(RmPDEV* pdev, int kind);
