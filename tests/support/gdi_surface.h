// A colour memory context for tests that draw with GDI and read the pixels
// back (the GDI stand-in's tests, the drawing layer's).
#pragma once

#include "platform/gdi.h"

namespace qvtest {

// A memory context with a colour bitmap of w x h, filled white; freed with
// the object.
class ColorSurface {
 public:
  ColorSurface(int w, int h, COLORREF fill = RGB(255, 255, 255)) {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, w, h);
    DeleteDC(screen);
    old_ = SelectObject(dc_, bitmap_);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all{0, 0, w, h};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  ~ColorSurface() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  ColorSurface(const ColorSurface&) = delete;
  ColorSurface& operator=(const ColorSurface&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace qvtest
