// The trackbar ("msctls_trackbar32").
#include <algorithm>

#include "comctl_internal.h"

namespace plat::user {
namespace {

// Holds a range, a position and step sizes, and reports user movement to the parent as scroll
// messages. TBM_ messages edit TrackData directly without notifying, while keys and DragTrackbar
// go through Move, which clamps, repaints and then calls Scroll. Clamp is applied whenever the
// position or the range changes, which keeps the thumb inside the range. Painting derives the
// thumb's place from the position each time.
struct TrackData : ControlData {
  int min = 0;
  int max = 100;
  int pos = 0;
  int page = 20;
  int line = 1;
  int frequency = 1;
  std::vector<int> tics;
  HFONT font = nullptr;
};

TrackData& Data(Window& w) { return StateOf<TrackData>(w); }

// If min is greater than max, the result is min.
int Clamp(const TrackData& d, int v) { return std::max(d.min, std::min(d.max, v)); }

void Scroll(const WindowPtr& w, WORD code, int pos) {
  WindowPtr parent = Find(w->parent, false);
  if (!parent) return;
  UINT message = (w->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  // The position travels in 16 bits, so 70000 arrives as 4464. A parent with larger ranges has to
  // read TBM_GETPOS.
  Send(parent, message, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(w->handle));
}

void Move(const WindowPtr& w, int to, WORD code) {
  TrackData& d = Data(*w);
  // Stored before the parent is told, so a handler that reads TBM_GETPOS sees the new value. The
  // message goes out even when clamping left the position unchanged.
  d.pos = Clamp(d, to);
  Invalidate(*w, nullptr, true);
  // Only the two thumb codes carry a position; the others send 0.
  Scroll(w, code, code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? d.pos : 0);
}

LRESULT CALLBACK TrackProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowPtr w = Find(window, false);
  if (!w) return 0;
  TrackData& d = Data(*w);
  int v = static_cast<int>(lparam);
  switch (message) {
    case TBM_GETPOS:
      return d.pos;
    case TBM_SETPOS:
      d.pos = Clamp(d, v);
      if (wparam) Invalidate(*w, nullptr, true);
      return 0;
    case TBM_GETRANGEMIN:
      return d.min;
    case TBM_GETRANGEMAX:
      return d.max;
    case TBM_SETRANGE:
      // Both ends are signed 16-bit values: a low word of 0xFFF6 means -10. Wider limits need
      // TBM_SETRANGEMIN and TBM_SETRANGEMAX.
      d.min = static_cast<SHORT>(LOWORD(lparam));
      d.max = static_cast<SHORT>(HIWORD(lparam));
      // The new range may exclude the old position.
      d.pos = Clamp(d, d.pos);
      if (wparam) Invalidate(*w, nullptr, true);
      return 0;
    case TBM_SETRANGEMIN:
      d.min = v;
      d.pos = Clamp(d, d.pos);
      if (wparam) Invalidate(*w, nullptr, true);
      return 0;
    case TBM_SETRANGEMAX:
      d.max = v;
      d.pos = Clamp(d, d.pos);
      if (wparam) Invalidate(*w, nullptr, true);
      return 0;
    case TBM_SETPAGESIZE: {
      int old = d.page;
      d.page = v;
      return old;
    }
    case TBM_GETPAGESIZE:
      return d.page;
    case TBM_SETLINESIZE: {
      int old = d.line;
      d.line = v;
      return old;
    }
    case TBM_GETLINESIZE:
      return d.line;
    case TBM_SETTICFREQ:
      // Kept at 1 or more because TBM_GETNUMTICS divides by it.
      d.frequency = std::max(1, static_cast<int>(wparam));
      Invalidate(*w, nullptr, true);
      return 0;
    case TBM_SETTIC:
      // Only positions strictly inside the range are accepted; the two ends are counted separately
      // by the + 2 in TBM_GETNUMTICS.
      if (v <= d.min || v >= d.max) return FALSE;
      d.tics.push_back(v);
      return TRUE;
    case TBM_CLEARTICS:
      d.tics.clear();
      return 0;
    case TBM_GETNUMTICS:
      if (w->style & TBS_NOTICKS) return 0;
      // For a range of 0 to 100 and a frequency of 20 this gives 6, both ends included.
      if (w->style & TBS_AUTOTICKS) return (d.max - d.min) / d.frequency + 1;
      return static_cast<LRESULT>(d.tics.size()) + 2;
    case TBM_GETTIC: {
      // The index refers to ascending order, while tics holds insertion order, so a sorted copy is
      // searched. Past the last tick the answer is -1.
      std::vector<int> sorted = d.tics;
      std::sort(sorted.begin(), sorted.end());
      return wparam < sorted.size() ? sorted[wparam] : -1;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      switch (wparam) {
        case VK_RIGHT:
        case VK_DOWN:
          Move(w, d.pos + d.line, TB_LINEDOWN);
          return 0;
        case VK_LEFT:
        case VK_UP:
          Move(w, d.pos - d.line, TB_LINEUP);
          return 0;
        case VK_NEXT:
          Move(w, d.pos + d.page, TB_PAGEDOWN);
          return 0;
        case VK_PRIOR:
          Move(w, d.pos - d.page, TB_PAGEUP);
          return 0;
        case VK_HOME:
          Move(w, d.min, TB_TOP);
          return 0;
        case VK_END:
          Move(w, d.max, TB_BOTTOM);
          return 0;
        default:
          return DefWindowProcW(window, message, wparam, lparam);
      }
    case WM_KEYUP:
      // Releasing a key that moves the thumb ends the tracking sequence begun by its key-down.
      if (wparam == VK_RIGHT || wparam == VK_DOWN || wparam == VK_LEFT || wparam == VK_UP || wparam == VK_NEXT ||
          wparam == VK_PRIOR || wparam == VK_HOME || wparam == VK_END)
        Scroll(w, TB_ENDTRACK, 0);
      return 0;
    case WM_LBUTTONDOWN:
      if (GetFocus() != window) SetFocus(window);
      return 0;
    case WM_PAINT: {
      Painting p(*w);
      if (HDC dc = p.dc) {
        RECT rc = p.client;
        FillRect(dc, &rc, ControlColor(window, WM_CTLCOLORSTATIC, dc));
        // Avoids dividing by zero when the range is empty.
        int span = std::max(1, d.max - d.min);
        bool vertical = (w->style & TBS_VERT) != 0;
        int length = vertical ? rc.bottom : rc.right;
        // The centre stays half a thumb away from both ends. With length 210, unscaled Dpi values
        // and position 50 of 0 to 100, it is 50 * 200 / 100 + 5 = 105, so the thumb covers 100 to
        // 110.
        int at = (d.pos - d.min) * std::max(0, length - Dpi(10)) / span + Dpi(5);
        RECT thumb = vertical ? RECT{0, at - Dpi(5), rc.right, at + Dpi(5)} : RECT{at - Dpi(5), 0, at + Dpi(5), rc.bottom};
        FillRect(dc, &thumb, GetSysColorBrush(COLOR_HIGHLIGHT));
      }
      return 0;
    }
    default:
      return ControlDefault(w, &d.font, message, wparam, lparam);
  }
}

}  // namespace

WNDPROC TrackbarProcedure() { return TrackProc; }

}  // namespace plat::user

namespace plat {
// Sends the parent the sequence of a finished mouse drag: track, final position, end of tracking.
// Move clamps the requested position both times.
void DragTrackbar(HWND trackbar, int position) {
  user::WindowPtr w = user::Find(trackbar, false);
  if (!w) return;
  user::Move(w, position, TB_THUMBTRACK);
  user::Move(w, position, TB_THUMBPOSITION);
  user::Scroll(w, TB_ENDTRACK, 0);
}
}  // namespace plat
