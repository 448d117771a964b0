// What the built-in controls share.
#include "controls_internal.h"

namespace plat::user {

// Supplies the built-in controls with a background brush, text drawing, a font height and default
// message handling. ControlColor asks the parent first and turns to DefWindowProcW when there is
// no parent or it answers zero. ControlDefault keeps the font in the caller's variable, which
// DrawControlText and FontHeight can then be given.
HBRUSH ControlColor(HWND control, UINT message, HDC dc) {
  WindowPtr w = Find(control, false);
  if (!w) return nullptr;
  WindowPtr parent = w->IsChild() ? Find(w->parent, false) : nullptr;
  LRESULT brush = parent ? Send(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)) : 0;
  if (!brush) brush = DefWindowProcW(parent ? parent->handle : control, message, reinterpret_cast<WPARAM>(dc),
                                      reinterpret_cast<LPARAM>(control));
  // The answer may be a colour index plus one: COLOR_WINDOW + 1 is 6, which RealBrush turns into a
  // real brush.
  return RealBrush(reinterpret_cast<HBRUSH>(brush));
}

void DrawControlText(HDC dc, HFONT font, const std::u16string& text, RECT rect, UINT format, bool enabled,
                     bool transparent) {
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  int mode = transparent ? SetBkMode(dc, TRANSPARENT) : GetBkMode(dc);
  COLORREF colour = 0;
  if (!enabled) colour = SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
  if (!enabled) SetTextColor(dc, colour);
  SetBkMode(dc, mode);
  if (old) SelectObject(dc, old);
}

int FontHeight(HFONT font) {
  HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // The font belongs to the caller, so it has to leave the context before DeleteDC.
  SelectObject(dc, old);
  DeleteDC(dc);
  return tm.tmHeight;
}

LRESULT ControlDefault(const WindowPtr& w, HFONT* font, UINT message, WPARAM wparam, LPARAM lparam,
                       void (*paint)(const WindowPtr&)) {
  switch (message) {
    case WM_PAINT:
      if (!paint) break;
      paint(w);
      return 0;
    case WM_SETFONT:
      *font = reinterpret_cast<HFONT>(wparam);
      if (lparam) Invalidate(*w, nullptr, true);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(*font);
    case WM_ERASEBKGND:
      return 1;
    default:
      break;
  }
  return DefWindowProcW(w->handle, message, wparam, lparam);
}

// Adding 48, half of 96, rounds positive values to the nearest pixel: 15 at 120 dpi is (1800 + 48)
// / 96 = 19.
int Dpi(int value96) { return static_cast<int>((static_cast<long long>(value96) * ScreenDpi() + 48) / 96); }

}  // namespace plat::user
