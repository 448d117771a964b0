// The page's pending images: images of an open image group, kept until the
// colour engine has seen the whole group.  The list owns its nodes and
// their data blocks; nodes leave it only at its ends.
#pragma once

#include "platform/wintypes.h"
#include "render/core/colour/rm_image_desc.h"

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

struct RmPendingImage {
  RmPendingImage* next;
  RmPendingImage* previous;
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
