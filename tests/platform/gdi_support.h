// Helpers of the GDI tests: colour memory contexts and pixel access.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi.h"

namespace gdi_test {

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

inline LOGFONTW Font(const char16_t* face, LONG height, LONG weight = FW_NORMAL) {
  LOGFONTW log{};
  log.lfHeight = height;
  log.lfWeight = weight;
  log.lfCharSet = DEFAULT_CHARSET;
  std::size_t n = std::char_traits<char16_t>::length(face);
  std::memcpy(log.lfFaceName, face, n * sizeof(char16_t));
  return log;
}

inline HFONT MakeFont(const char16_t* face, LONG height, LONG weight = FW_NORMAL) {
  LOGFONTW log = Font(face, height, weight);
  return CreateFontIndirectW(&log);
}

}  // namespace gdi_test
