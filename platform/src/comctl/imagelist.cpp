// Image lists: images of one size with their masks.
#include <algorithm>
#include <mutex>
#include <set>

#include "comctl_internal.h"
#include "platform/layer.h"

// Holds equally sized images as pixel arrays with a transparency flag per pixel, and draws them
// pixel by pixel. Live lists are registered in a mutex-guarded set, and the functions taking a
// handle check it there before using the list. Bitmaps enter through AddRaster, which cuts them
// into cells; icons are first scaled to one cell. The mutex protects the set, not a list's
// contents, so callers must not change or destroy a list while another thread uses it.
struct _IMAGELIST {
  int width = 0;
  int height = 0;
  UINT flags = 0;
  // CLR_NONE means no background: ImageList_Draw then leaves transparent pixels alone.
  COLORREF back = CLR_NONE;
  // Both vectors hold width * height entries, row by row from the top; pixel (x, y) is at y *
  // width + x.
  struct Image {
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
    std::vector<bool> transparent;
  };
  std::vector<Image> images;
};

namespace plat::user {
namespace {

std::mutex g_lists_mutex;
std::set<HIMAGELIST>& Lists() {
  // Allocated and not deleted, so no destructor takes the set away from code that still runs at
  // program exit.
  static auto* lists = new std::set<HIMAGELIST>;
  return *lists;
}

// Deletes the lists still alive, so a handle kept across a reset is no longer valid.
ResetRegistration reset_lists("comctl.imagelists", ResetRank::kUserAndCom, [] {
  std::lock_guard<std::mutex> lock(g_lists_mutex);
  for (HIMAGELIST l : Lists()) delete l;
  Lists().clear();
});

// Compares the address with the registered ones without reading through it, so a handle to a
// destroyed list can be checked.
HIMAGELIST Valid(HIMAGELIST list) {
  std::lock_guard<std::mutex> lock(g_lists_mutex);
  return Lists().count(list) ? list : nullptr;
}

// Cuts a raster into images of the list's size (the left-most first).
int AddRaster(HIMAGELIST list, const gdi::Raster& colour, const gdi::Raster* mask, bool use_key, COLORREF key) {
  if (colour.width < list->width || colour.height < list->height) return -1;
  // Whole cells only: a raster 70 wide in a list of width 16 gives 4 images and the last 6 columns
  // are dropped. Rows below the list's height are dropped too.
  int count = colour.width / list->width;
  int first = static_cast<int>(list->images.size());
  for (int n = 0; n < count; ++n) {
    _IMAGELIST::Image image;
    for (int y = 0; y < list->height; ++y)
      for (int x = 0; x < list->width; ++x) {
        int sx = n * list->width + x;
        std::uint32_t p = colour.At(sx, y);
        bool clear = false;
        // White in the mask means transparent. Pixels the mask does not reach stay opaque.
        if ((list->flags & ILC_MASK) && mask && mask->Contains(sx, y)) clear = (mask->At(sx, y) & 0xFFFFFF) == 0xFFFFFF;
        // The key colour decides alone when it is used. Without ILC_MASK neither mask nor key has
        // an effect.
        if ((list->flags & ILC_MASK) && use_key) clear = gdi::ToColor(p) == (key & 0xFFFFFF);
        image.pixels.push_back(p);
        image.transparent.push_back(clear);
      }
    list->images.push_back(std::move(image));
  }
  // The index of the first new image; the others follow it directly.
  return first;
}

}  // namespace
}  // namespace plat::user

using namespace plat;
using namespace plat::user;

extern "C" {

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int, int) {
  if (width <= 0 || height <= 0) return nullptr;
  auto* list = new _IMAGELIST;
  list->width = width;
  list->height = height;
  list->flags = flags;
  std::lock_guard<std::mutex> lock(g_lists_mutex);
  Lists().insert(list);
  return list;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  std::lock_guard<std::mutex> lock(g_lists_mutex);
  // A handle that is not registered is refused here, which keeps a second destroy from deleting
  // the list twice.
  if (!Lists().erase(list)) return FALSE;
  delete list;
  return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  if (!Valid(list)) return -1;
  const gdi::Raster* colour = gdi::BitmapRaster(image);
  if (!colour) return -1;
  return AddRaster(list, *colour, mask ? gdi::BitmapRaster(mask) : nullptr, false, 0);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) {
  if (!Valid(list)) return -1;
  const gdi::Raster* colour = gdi::BitmapRaster(image);
  if (!colour) return -1;
  // Pixels of the key colour become transparent; the bitmap itself is only read.
  return AddRaster(list, *colour, nullptr, true, mask);
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  if (!Valid(list)) return -1;
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return -1;
  const gdi::Raster* colour = gdi::BitmapRaster(info.hbmColor);
  const gdi::Raster* mask = gdi::BitmapRaster(info.hbmMask);
  int result = -1;
  if (colour) {
    // The icon is scaled to the list's size (nearest pixel).
    gdi::Raster scaled(list->width, list->height);
    // Filled with 0, so where the icon has no mask the pixels count as opaque.
    gdi::Raster scaled_mask(list->width, list->height, 0);
    for (int y = 0; y < list->height; ++y)
      for (int x = 0; x < list->width; ++x) {
        // Picks one source pixel per target pixel: from 32 to 16 wide, x = 5 reads column 10.
        int sx = x * colour->width / list->width, sy = y * colour->height / list->height;
        scaled.At(x, y) = colour->At(sx, sy);
        if (mask && mask->Contains(sx, sy)) scaled_mask.At(x, y) = mask->At(sx, sy);
      }
    UINT flags = list->flags;
    // AddRaster reads a mask only with ILC_MASK set. The flag is turned on for the copy below, so
    // an icon keeps its shape even in a list created without masks, and the list's own flags are
    // restored afterwards.
    list->flags |= ILC_MASK;
    _IMAGELIST copy = *list;
    // Emptied so that the one image added next is at the front.
    copy.images.clear();
    AddRaster(&copy, scaled, &scaled_mask, false, 0);
    list->flags = flags;
    if (!copy.images.empty()) {
      // A negative index, or one at or past the end, appends the icon instead of replacing an
      // image.
      if (index < 0 || index >= static_cast<int>(list->images.size())) {
        list->images.push_back(copy.images.front());
        result = static_cast<int>(list->images.size()) - 1;
      } else {
        list->images[static_cast<std::size_t>(index)] = copy.images.front();
        result = index;
      }
    }
  }
  // GetIconInfo hands out bitmaps the caller must delete. The rasters belong to them, so this
  // comes after the last use of the pixels.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return result;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
  if (!Valid(list)) return FALSE;
  // -1 stands for all images.
  if (index == -1) {
    list->images.clear();
    return TRUE;
  }
  if (index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
  // Images behind the removed one move down by one index.
  list->images.erase(list->images.begin() + index);
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) { return Valid(list) ? static_cast<int>(list->images.size()) : 0; }

BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height) {
  if (!Valid(list)) return FALSE;
  if (width) *width = list->width;
  if (height) *height = list->height;
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour) {
  if (!Valid(list)) return CLR_NONE;
  COLORREF old = list->back;
  list->back = colour;
  return old;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  if (!Valid(list) || index < 0 || index >= static_cast<int>(list->images.size())) return FALSE;
  const _IMAGELIST::Image& image = list->images[static_cast<std::size_t>(index)];
  // Transparent pixels are skipped when the style asks for it or when there is no background to
  // fill them with.
  bool transparent = (style & ILD_TRANSPARENT) || list->back == CLR_NONE;
  for (int py = 0; py < list->height; ++py)
    for (int px = 0; px < list->width; ++px) {
      std::size_t i = static_cast<std::size_t>(py * list->width + px);
      bool clear = image.transparent[i];
      if (style & ILD_MASK) {
        // Draws the mask in place of the image: white where transparent, black where opaque, the
        // same meaning AddRaster gives it.
        SetPixel(dc, x + px, y + py, clear ? RGB(255, 255, 255) : RGB(0, 0, 0));
        continue;
      }
      if (clear) {
        if (!transparent) SetPixel(dc, x + px, y + py, list->back);
        continue;
      }
      SetPixel(dc, x + px, y + py, gdi::ToColor(image.pixels[i]));
    }
  return TRUE;
}

}  // extern "C"

namespace plat {

// Reads one stored pixel without drawing. Either output may be null; on false neither is written.
bool ImageListPixel(HIMAGELIST list, int index, int x, int y, COLORREF* colour, bool* transparent) {
  if (!user::Valid(list) || index < 0 || index >= static_cast<int>(list->images.size()) || x < 0 || y < 0 ||
      x >= list->width || y >= list->height)
    return false;
  const auto& image = list->images[static_cast<std::size_t>(index)];
  std::size_t i = static_cast<std::size_t>(y * list->width + x);
  if (colour) *colour = gdi::ToColor(image.pixels[i]);
  if (transparent) *transparent = image.transparent[i];
  return true;
}

UINT ImageListFlags(HIMAGELIST list) { return user::Valid(list) ? list->flags : 0; }

}  // namespace plat
