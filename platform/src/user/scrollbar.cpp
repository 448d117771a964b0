// Scroll bars: a window's own (SB_HORZ, SB_VERT) and the "ScrollBar" control
// (SB_CTL).
#include <algorithm>

#include "controls_internal.h"

namespace plat::user {
namespace {

// A scroll bar control keeps its values in the same slot as a window's horizontal bar. Other
// selectors, SB_BOTH included, give null. The pointer refers into the window, so it must not
// outlive the caller's WindowPtr.
Window::ScrollBar* Bar(const WindowPtr& w, int bar) {
  if (bar == SB_HORZ || bar == SB_CTL) return &w->scroll[0];
  if (bar == SB_VERT) return &w->scroll[1];
  return nullptr;
}

// The last position is the one at which the page still fits: a range of 0 to 99 with a page of 10
// stops at 90. Without a page the limit is 99. A page larger than the range pushes the limit below
// the minimum, and the position then becomes the minimum.
int ClampPos(const Window::ScrollBar& b, int pos) {
  int max = b.max - (b.page ? static_cast<int>(b.page) - 1 : 0);
  return std::max(b.min, std::min(pos, std::max(b.min, max)));
}

// Turns the control's messages into the public calls with SB_CTL, so the control and a window's
// own bars share one set of rules.
LRESULT CALLBACK ScrollBarProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case SBM_SETPOS:
      return SetScrollPos(window, SB_CTL, static_cast<int>(wparam), static_cast<BOOL>(lparam));
    case SBM_GETPOS:
      return GetScrollPos(window, SB_CTL);
    case SBM_SETRANGE:
      SetScrollRange(window, SB_CTL, static_cast<int>(wparam), static_cast<int>(lparam), FALSE);
      return 0;
    case SBM_GETRANGE:
      return GetScrollRange(window, SB_CTL, reinterpret_cast<int*>(wparam), reinterpret_cast<int*>(lparam));
    case SBM_SETSCROLLINFO:
      return SetScrollInfo(window, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lparam), static_cast<BOOL>(wparam));
    case SBM_GETSCROLLINFO:
      return GetScrollInfo(window, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lparam));
    case WM_GETDLGCODE:
      // Asks the dialog code to leave the arrow keys to this control.
      return DLGC_WANTARROWS;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

WNDPROC ScrollBarProcedure() { return ScrollBarProc; }

}  // namespace plat::user

using namespace plat;
using namespace plat::user;

extern "C" {

// Only the fields named in the mask are stored. The result is the position after clamping, which
// may differ from the one asked for.
int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL) {
  WindowPtr w = Find(window);
  if (!w || !info) return 0;
  Window::ScrollBar* b = Bar(w, bar);
  if (!b) return 0;
  if (info->fMask & SIF_RANGE) {
    b->min = info->nMin;
    b->max = info->nMax;
  }
  if (info->fMask & SIF_PAGE) b->page = info->nPage;
  if (info->fMask & SIF_POS) b->pos = info->nPos;
  // Runs even when no position was given, because a new range or page may leave the old position
  // out of bounds.
  b->pos = ClampPos(*b, b->pos);
  return b->pos;
}

BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
  WindowPtr w = Find(window);
  if (!w || !info) return FALSE;
  Window::ScrollBar* b = Bar(w, bar);
  if (!b) return FALSE;
  if (info->fMask & SIF_RANGE) {
    info->nMin = b->min;
    info->nMax = b->max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = b->page;
  if (info->fMask & SIF_POS) info->nPos = b->pos;
  // No separate drag position is kept, so this equals the current position.
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b->pos;
  return TRUE;
}

int SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
  WindowPtr w = Find(window);
  if (!w) return 0;
  Window::ScrollBar* b = Bar(w, bar);
  if (!b) return 0;
  int old = b->pos;
  // Only SIF_POS is set, so the zeros for range and page are not stored.
  SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(window, bar, &info, redraw);
  return old;
}

int GetScrollPos(HWND window, int bar) {
  WindowPtr w = Find(window);
  if (!w) return 0;
  Window::ScrollBar* b = Bar(w, bar);
  return b ? b->pos : 0;
}

BOOL SetScrollRange(HWND window, int bar, int min, int max, BOOL redraw) {
  SCROLLINFO info{sizeof info, SIF_RANGE, min, max, 0, 0, 0};
  return Find(window) && SetScrollInfo(window, bar, &info, redraw) >= 0;
}

BOOL GetScrollRange(HWND window, int bar, int* min, int* max) {
  SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(window, bar, &info)) return FALSE;
  if (min) *min = info.nMin;
  if (max) *max = info.nMax;
  return TRUE;
}

// For a window's own bars this changes the style bits that Insets reads, so the client area grows
// or shrinks and is invalidated in full.
BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : bar == SB_BOTH ? WS_HSCROLL | WS_VSCROLL : 0;
  // A control is a window of its own, so it is shown or hidden as one and no style bits are
  // touched.
  if (bar == SB_CTL) return ShowWindow(window, show ? SW_SHOW : SW_HIDE), TRUE;
  if (show)
    w->style |= bits;
  else
    w->style &= ~bits;
  Invalidate(*w, nullptr, true);
  return TRUE;
}

BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  // A bar has one disabled flag for both arrows: disabling a single arrow leaves it enabled.
  bool disabled = arrows == ESB_DISABLE_BOTH;
  if (bar == SB_HORZ || bar == SB_CTL || bar == SB_BOTH) w->scroll[0].disabled = disabled;
  if (bar == SB_VERT || bar == SB_BOTH) w->scroll[1].disabled = disabled;
  return TRUE;
}

}  // extern "C"
