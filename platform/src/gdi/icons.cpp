// Icons and the image loader: LoadImageW for bitmaps, icons and cursors
// (resources of a module, or files), LoadBitmapW, LoadIconWithScaleDown,
// icons made from bitmaps, and drawing them with their masks.
//
// An icon is a colour image and an AND mask (white where the icon is
// transparent).  Images with an alpha channel (32-bit entries, PNG entries)
// get their mask from it: alpha below 128 is transparent, and the colour is
// black there so that the XOR step leaves the background.  The system icons
// of a null instance (IDI_APPLICATION ... IDI_SHIELD) and cursors are drawn
// by the model: a filled disc in the icon's colour on a transparent square.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "dib.h"
#include "icon_image.h"
#include "gdi_internal.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"

namespace plat::gdi {
namespace {

constexpr DWORD kIconType = 0x1001;  // not an OBJ_* value: GetObjectType answers 0 for icons

struct Icon : Object {
  Icon() : Object(kIconType) {}
  Raster color;  // empty for a monochrome icon
  Raster mask;   // AND mask; a monochrome icon's mask is twice as high (AND over XOR)
  bool is_icon = true;
  DWORD hotspot_x = 0, hotspot_y = 0;
  bool shared = false;
  int width() const { return mask.width; }
  int height() const { return color.width ? color.height : mask.height / 2; }
};

struct SharedKey {
  HINSTANCE instance;
  std::u16string name;
  UINT type;
  int width, height;
  bool operator<(const SharedKey& o) const {
    return std::tie(instance, name, type, width, height) < std::tie(o.instance, o.name, o.type, o.width, o.height);
  }
};

std::map<SharedKey, HANDLE>& SharedImages() {
  static auto* images = new std::map<SharedKey, HANDLE>;
  return *images;
}

ResetRegistration reset_icons("gdi.icons", ResetRank::kGraphics, [] {
  State& s = GetState();
  Lock lock(s.mutex);
  SharedImages().clear();
});

std::shared_ptr<Icon> FindIcon(HICON icon) {
  auto o = Find(icon);
  if (!o || o->type != kIconType) return nullptr;
  return std::static_pointer_cast<Icon>(o);
}

// Runs fn(Icon&) under the lock; an unknown handle fails with
// ERROR_INVALID_CURSOR_HANDLE.
template <typename F>
BOOL WithIcon(HICON icon, F fn) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto i = FindIcon(icon);
  if (!i) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  return fn(*i);
}

int SystemIconSize() { return MulDivInt(32, GetState().screen_dpi, 96); }

std::shared_ptr<Icon> IconFromEntry(const BYTE* data, std::size_t size, int width, int height, bool cursor) {
  DWORD hx = 0, hy = 0;
  if (cursor && size >= 4) {
    // A cursor resource starts with its hot spot.
    hx = data[0] | (data[1] << 8);
    hy = data[2] | (data[3] << 8);
    data += 4;
    size -= 4;
  }
  auto image = DecodeIconImage(data, size);
  if (!image) return nullptr;
  auto icon = std::make_shared<Icon>();
  icon->is_icon = !cursor;
  icon->hotspot_x = hx;
  icon->hotspot_y = hy;
  if (width <= 0) width = image->first.width;
  if (height <= 0) height = image->first.height;
  icon->color = Resample(image->first, width, height);
  icon->mask = Resample(image->second, width, height);
  return icon;
}

std::shared_ptr<Icon> IconFromResource(HINSTANCE instance, LPCWSTR name, int width, int height, bool cursor) {
  auto group = ReadResource(instance, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
  if (!group || group->size() < 6) return nullptr;
  WORD count = static_cast<WORD>((*group)[4] | ((*group)[5] << 8));
  if (group->size() < 6 + std::size_t(count) * 14) return nullptr;
  std::vector<IconEntry> entries;
  std::vector<std::vector<BYTE>> images;
  images.reserve(count);
  for (WORD i = 0; i < count; ++i) {
    const BYTE* e = group->data() + 6 + std::size_t(i) * 14;
    int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    if (cursor) {  // cursor entries hold width and height as words
      w = e[0] | (e[1] << 8);
      h = (e[2] | (e[3] << 8)) / 2;
    }
    WORD bits = static_cast<WORD>(e[6] | (e[7] << 8));
    WORD id = static_cast<WORD>(e[12] | (e[13] << 8));
    auto data = ReadResource(instance, MAKEINTRESOURCEW(id), cursor ? RT_CURSOR : RT_ICON);
    if (!data) continue;
    images.push_back(std::move(*data));
    entries.push_back({w, h, bits, images.back().data(), images.back().size(), id, 0, 0});
  }
  if (entries.empty()) return nullptr;
  const IconEntry* pick = width > 0 && height > 0 ? BestEntry(entries, width, height) : &entries.front();
  return IconFromEntry(pick->data, pick->size, width, height, cursor);
}

std::shared_ptr<Icon> IconFromFile(const std::vector<BYTE>& file, int width, int height, bool cursor) {
  std::vector<IconEntry> entries = ParseIconFile(file.data(), file.size());
  if (entries.empty()) return nullptr;
  const IconEntry* pick = width > 0 && height > 0 ? BestEntry(entries, width, height) : &entries.front();
  auto icon = IconFromEntry(pick->data, pick->size, width, height, false);
  if (icon && cursor) {
    icon->is_icon = false;
    icon->hotspot_x = pick->hotspot_x;
    icon->hotspot_y = pick->hotspot_y;
  }
  return icon;
}

// The model's system icons and cursors: a disc on a transparent square.
std::shared_ptr<Icon> SystemIcon(WORD id, int width, int height, bool cursor) {
  std::uint32_t color;
  switch (id) {
    case 32513:  // IDI_HAND / IDI_ERROR
      color = 0xE81123;
      break;
    case 32514:  // IDI_QUESTION
    case 32516:  // IDI_ASTERISK / IDI_INFORMATION
      color = 0x0063B1;
      break;
    case 32515:  // IDI_EXCLAMATION / IDI_WARNING
      color = 0xFFB900;
      break;
    case 32512:  // IDI_APPLICATION
    case 32517:  // IDI_WINLOGO
    case 32518:  // IDI_SHIELD
      color = 0x808080;
      break;
    default:
      if (!cursor) return nullptr;
      color = 0x000000;
      break;
  }
  if (width <= 0) width = SystemIconSize();
  if (height <= 0) height = SystemIconSize();
  auto icon = std::make_shared<Icon>();
  icon->is_icon = !cursor;
  icon->color = Raster(width, height, 0);
  icon->mask = Raster(width, height, 0xFFFFFF);
  Region disc = Region::FromEllipse(0, 0, width, height);
  for (int y = 0; y < height; ++y)
    for (const Span& s : disc.Row(y))
      for (int x = std::max(s.x0, 0); x < std::min(s.x1, width); ++x) {
        icon->color.At(x, y) = color;
        icon->mask.At(x, y) = 0;
      }
  return icon;
}

std::u16string NameKey(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return u"#" + ToUtf16(std::to_string(reinterpret_cast<ULONG_PTR>(name)));
  std::u16string key(name);
  for (auto& c : key) c = FoldAscii(c);
  return key;
}

// The entry chosen is the best for the size (BestEntry), scaled to it: an
// image larger than asked is scaled down.
HANDLE LoadIconImage(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT load) {
  bool cursor = type == IMAGE_CURSOR;
  if ((load & LR_DEFAULTSIZE) && width == 0) width = SystemIconSize();
  if ((load & LR_DEFAULTSIZE) && height == 0) height = SystemIconSize();
  std::shared_ptr<Icon> icon;
  if (load & LR_LOADFROMFILE) {
    auto file = ReadWindowsFile(name);
    if (!file) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    icon = IconFromFile(*file, width, height, cursor);
  } else if (!instance && IS_INTRESOURCE(name)) {
    icon = SystemIcon(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)), width, height, cursor);
  } else {
    icon = IconFromResource(instance, name, width, height, cursor);
  }
  if (!icon) {
    if (GetLastError() == 0) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return Insert(icon);
}

HANDLE LoadBitmapImage(HINSTANCE instance, LPCWSTR name, int width, int height, UINT load) {
  std::optional<std::vector<BYTE>> data;
  bool file = (load & LR_LOADFROMFILE) != 0;
  data = file ? ReadWindowsFile(name) : ReadResource(instance, name, RT_BITMAP);
  if (!data) {
    SetLastError(file ? ERROR_FILE_NOT_FOUND : ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  auto image = ParseDib(data->data(), data->size(), file);
  if (!image) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  if (width > 0 || height > 0) {
    int w = width > 0 ? width : image->pixels.width, h = height > 0 ? height : image->pixels.height;
    if (w != image->pixels.width || h != image->pixels.height) {
      // Another size than the image's: the bitmap is made at that size.
      image->pixels = Resample(image->pixels, w, h);
      image->format.header.biWidth = w;
      image->format.header.biHeight = image->format.top_down() ? -h : h;
      image->bits.assign(image->format.image_size(), 0);
      WriteDibPixels(image->pixels, image->format, image->bits.data());
    }
  }
  return InsertBitmap(BitmapFromImage(*image, load));
}

// Draws an icon's mask or image at device (x, y) size w x h with a raster
// operation.
void DrawPart(Dc& dc, Raster& out, const Raster& part, int src_y, int src_h, int x, int y, int w, int h, DWORD rop,
              bool mono_part) {
  for (int j = 0; j < h; ++j) {
    int py = y + j;
    if (py < 0 || py >= out.height) continue;
    int sy = src_y + int(std::int64_t(j) * src_h / h);
    for (int i = 0; i < w; ++i) {
      int px = x + i;
      if (px < 0 || px >= out.width) continue;
      if (dc.state.clip && !dc.state.clip->Contains(px, py)) continue;
      int sx = int(std::int64_t(i) * part.width / w);
      std::uint32_t s = part.At(sx, sy);
      if (mono_part && TargetBits(dc) != 1) s = (s & 0xFFFFFF) ? 0xFFFFFF : 0;
      std::uint32_t& d = out.At(px, py);
      d = Rop3(rop, 0, s, d);
    }
  }
}

}  // namespace

int MulDivInt(int value, int numerator, int denominator) { return ::MulDiv(value, numerator, denominator); }

}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT load) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  State& s = GetState();
  Lock lock(s.mutex);
  SetLastError(0);
  bool shared = (load & LR_SHARED) && !(load & LR_LOADFROMFILE);
  SharedKey key{instance, NameKey(name), type, width, height};
  if (shared) {
    auto it = SharedImages().find(key);
    if (it != SharedImages().end() && Find(it->second)) return it->second;
  }
  HANDLE handle = nullptr;
  switch (type) {
    case IMAGE_BITMAP:
      handle = LoadBitmapImage(instance, name, width, height, load);
      break;
    case IMAGE_ICON:
    case IMAGE_CURSOR:
      handle = LoadIconImage(instance, name, type, width, height, load);
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  if (handle && shared) {
    if (auto icon = FindIcon(static_cast<HICON>(handle))) icon->shared = true;
    if (auto b = FindAs<Bitmap>(handle, OBJ_BITMAP)) b->stock = true;  // shared bitmaps outlive DeleteObject
    SharedImages()[key] = handle;
  }
  return handle;
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HBITMAP>(LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, 0));
}

// The image at least as large as the size asked, scaled down to it; the
// caller owns the icon.
HRESULT LoadIconWithScaleDown(HINSTANCE instance, LPCWSTR name, int width, int height, HICON* icon) {
  if (!icon || !name || width <= 0 || height <= 0) return E_INVALIDARG;
  *icon = nullptr;
  State& s = GetState();
  Lock lock(s.mutex);
  SetLastError(0);
  HANDLE h = LoadIconImage(instance, name, IMAGE_ICON, width, height, 0);
  if (!h) {
    DWORD error = GetLastError();
    return static_cast<HRESULT>(0x80070000u | (error ? error : ERROR_RESOURCE_NAME_NOT_FOUND));
  }
  *icon = static_cast<HICON>(h);
  return S_OK;
}

HICON CreateIconIndirect(PICONINFO info) {
  if (!info || !info->hbmMask) return nullptr;
  State& s = GetState();
  Lock lock(s.mutex);
  auto mask = FindAs<Bitmap>(info->hbmMask, OBJ_BITMAP);
  auto color = info->hbmColor ? FindAs<Bitmap>(info->hbmColor, OBJ_BITMAP) : nullptr;
  if (!mask || (info->hbmColor && !color)) return nullptr;
  mask->PullDib();
  auto icon = std::make_shared<Icon>();
  icon->is_icon = info->fIcon != FALSE;
  icon->hotspot_x = info->xHotspot;
  icon->hotspot_y = info->yHotspot;
  icon->mask = *mask->raster;
  for (auto& p : icon->mask.pixels) p = (p & 0xFFFFFF) ? 0xFFFFFF : 0;
  if (color) {
    color->PullDib();
    icon->color = *color->raster;
    // A 32-bit DIB section with alpha decides the mask, as for loaded icons.
    if (color->dib) {
      DibFormat f;
      f.header = color->dib_header;
      MaskFromAlpha(f, color->dib_bits.data(), &icon->color, &icon->mask);
    }
  }
  return static_cast<HICON>(Insert(icon));
}

// New bitmaps the caller deletes: a monochrome mask (twice as high for a
// monochrome icon) and a colour bitmap.
BOOL GetIconInfo(HICON icon, PICONINFO info) {
  if (!info) return FALSE;
  return WithIcon(icon, [&](Icon& i) {
    info->fIcon = i.is_icon ? TRUE : FALSE;
    info->xHotspot = i.is_icon ? DWORD(i.width() / 2) : i.hotspot_x;
    info->yHotspot = i.is_icon ? DWORD(i.height() / 2) : i.hotspot_y;
    auto mask = NewBitmap(i.mask.width, i.mask.height, 1, 0);
    *mask->raster = i.mask;
    info->hbmMask = InsertBitmap(mask);
    info->hbmColor = nullptr;
    if (i.color.width) {
      auto color = NewBitmap(i.color.width, i.color.height, 32, 0);
      *color->raster = i.color;
      info->hbmColor = InsertBitmap(color);
    }
    return TRUE;
  });
}

// Shared icons stay (and the call succeeds), as on Windows.
BOOL DestroyIcon(HICON icon) {
  return WithIcon(icon, [&](Icon& i) {
    if (!i.shared) GetState().objects.erase(reinterpret_cast<ULONG_PTR>(icon));
    return TRUE;
  });
}

// DI_NORMAL: the mask with SRCAND, then the image with SRCINVERT; DI_MASK
// or DI_IMAGE alone copy that part (SRCCOPY).  A size of 0 is the icon's own,
// or the system icon size with DI_DEFAULTSIZE.  A flicker-free brush paints
// the rectangle first.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT /*step*/, HBRUSH flicker_free,
                UINT flags) {
  State& s = GetState();
  Lock lock(s.mutex);
  auto d = FindDc(dc);
  auto i = FindIcon(icon);
  if (!d || !i) {
    SetLastError(d ? ERROR_INVALID_CURSOR_HANDLE : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if ((flags & DI_NORMAL) == 0) return FALSE;
  if (width == 0) width = (flags & DI_DEFAULTSIZE) ? SystemIconSize() : i->width();
  if (height == 0) height = (flags & DI_DEFAULTSIZE) ? SystemIconSize() : i->height();
  auto bitmap = SelectedBitmap(*d);
  if (bitmap) bitmap->PullDib();
  Raster* out = Target(*d);
  if (out) {
    Mapping m = LogicalToDevice(d->state);
    POINT a = m.Map(x, y), b = m.Map(x + width, y + height);
    int w = b.x - a.x, h = b.y - a.y;
    if (flicker_free) {
      if (auto brush = FindAs<Brush>(flicker_free, OBJ_BRUSH))
        FillSpans(*d, *out, Region::FromRect(a.x, a.y, b.x, b.y), *brush, false);
    }
    bool mono = i->color.width == 0;
    int ih = i->height();
    bool both = (flags & DI_NORMAL) == DI_NORMAL;
    if (flags & DI_MASK) DrawPart(*d, *out, i->mask, 0, ih, a.x, a.y, w, h, both ? SRCAND : SRCCOPY, true);
    if (flags & DI_IMAGE) {
      if (mono)
        DrawPart(*d, *out, i->mask, ih, ih, a.x, a.y, w, h, both ? SRCINVERT : SRCCOPY, true);
      else
        DrawPart(*d, *out, i->color, 0, ih, a.x, a.y, w, h, both ? SRCINVERT : SRCCOPY, false);
    }
  }
  if (bitmap) bitmap->PushDib();
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

}  // extern "C"
