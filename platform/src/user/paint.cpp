// The paint cycle: update regions (kept as one rectangle per window),
// WM_PAINT and WM_ERASEBKGND, and the contexts on a window's surface.
#include <algorithm>

#include "platform/kernel.h"
#include "user_internal.h"

namespace plat::user {
namespace {

// Creates a new context on each call, which the caller must end with DeleteDC. The size is kept to
// at least 1 by 1, so a window with an empty client area still asks for a usable surface.
HDC SurfaceDC(const Window& w) {
  RECT rc = ClientRect(w);
  return gdi::CreateWindowDC(w.handle, std::max<LONG>(1, rc.right), std::max<LONG>(1, rc.bottom));
}

// A null rectangle clears everything pending. Otherwise the update area shrinks only if what is
// left is still one rectangle: taking (0,0,100,40) from (0,0,100,100) leaves (0,40,100,100), but
// taking (0,0,50,50) leaves it whole.
void Validate(Window& w, const RECT* rect) {
  if (!rect) {
    w.needs_paint = false;
    w.erase = false;
    return;
  }
  if (!w.needs_paint) return;
  RECT rest{};
  if (!SubtractRect(&rest, &w.update, rect) || IsRectEmpty(&rest)) {
    w.needs_paint = false;
    w.erase = false;
  } else {
    w.update = rest;
  }
}

// RDW_NOCHILDREN wins over RDW_ALLCHILDREN. With neither, children are included unless the parent
// clips them out of its own drawing.
bool IncludeChildren(const Window& w, UINT flags) {
  if (flags & RDW_NOCHILDREN) return false;
  if (flags & RDW_ALLCHILDREN) return true;
  return !(w.style & WS_CLIPCHILDREN);
}

// Applies the flags to one window and then to its children. A rectangle that misses the client
// area ends the call before any flag takes effect; a null one means the whole client area. Flags
// are recorded before the immediate erase and paint, since those act on the recorded state.
void Redraw(const WindowPtr& w, const RECT* rect, UINT flags, bool explicit_children) {
  RECT client = ClientRect(*w);
  RECT area = client;
  if (rect && !IntersectRect(&area, rect, &client)) return;
  if (flags & RDW_INVALIDATE) Invalidate(*w, &area, (flags & RDW_ERASE) != 0);
  if (flags & RDW_VALIDATE) {
    Validate(*w, rect ? &area : nullptr);
    if (flags & RDW_NOERASE) w->erase = false;
  }
  if (flags & RDW_INTERNALPAINT) w->internal_paint = true;
  if (flags & RDW_NOINTERNALPAINT) w->internal_paint = false;
  if ((flags & RDW_FRAME) && !(flags & RDW_NOFRAME)) ++w->frame_redraws;
  // A window is painted before its children.
  if (flags & RDW_ERASENOW && w->erase && (w->style & WS_VISIBLE)) {
    HDC dc = SurfaceDC(*w);
    // If the handler returns 0 the erase stays pending, so a later BeginPaint asks again.
    if (Send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) w->erase = false;
    DeleteDC(dc);
  }
  if (flags & RDW_UPDATENOW) PaintNow(w);
  // RedrawWindow passes explicit_children as true, so only RDW_ALLCHILDREN reaches the children.
  // InvalidateRect passes false and lets the window style decide.
  if (explicit_children ? (flags & RDW_ALLCHILDREN) != 0 : IncludeChildren(*w, flags)) {
    // The messages sent above may change the child list, so a snapshot is walked.
    for (const WindowPtr& c : Snapshot(w->children)) {
      RECT child_area;
      if (!IntersectRect(&child_area, &area, &c->rect)) continue;
      // Into the child's client coordinates.
      POINT origin = ClientOrigin(*c);
      POINT parent_origin = ClientOrigin(*w);
      // Child rectangles are kept in the parent's client coordinates. With the parent's client
      // origin at (100,100) and the child's at (110,120), the shift is (-10,-20), so (10,20,60,50)
      // becomes (0,0,50,30).
      OffsetRect(&child_area, parent_origin.x - origin.x, parent_origin.y - origin.y);
      Redraw(c, &child_area, flags, explicit_children);
    }
  }
}

}  // namespace

// Merges into one bounding rectangle: (0,0,10,10) and (90,90,100,100) give (0,0,100,100). When
// nothing is pending the stored rectangle is stale, so it is replaced. A request without erase
// does not cancel an earlier one with it.
void Invalidate(Window& w, const RECT* rect, bool erase) {
  RECT client = ClientRect(w);
  RECT area = client;
  if (rect && !IntersectRect(&area, rect, &client)) return;
  if (IsRectEmpty(&area)) return;
  if (w.needs_paint)
    UnionRect(&w.update, &w.update, &area);
  else
    w.update = area;
  w.needs_paint = true;
  if (erase) w.erase = true;
}

// Paints synchronously, without going through the message queue. A window that is hidden, or has a
// hidden ancestor, keeps its pending state for later.
void PaintNow(const WindowPtr& w) {
  if (!(w->needs_paint || w->internal_paint) || !IsWindowVisible(w->handle)) return;
  Send(w, WM_PAINT, 0, 0);
  // A handler that never calls BeginPaint would otherwise leave the window pending.
  w->needs_paint = false;
  w->internal_paint = false;
  w->erase = false;
}

}  // namespace plat::user

using namespace plat;
using namespace plat::user;

extern "C" {

// Takes over the pending area and clears the flags before WM_ERASEBKGND is sent, so an
// invalidation made by that handler counts as new work.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  WindowPtr w = Find(window);
  if (!w || !paint) return nullptr;
  *paint = PAINTSTRUCT{};
  RECT area = w->needs_paint ? w->update : RECT{0, 0, 0, 0};
  bool erase = w->erase;
  w->needs_paint = false;
  w->internal_paint = false;
  w->erase = false;
  HDC dc = SurfaceDC(*w);
  if (!dc) return nullptr;
  // With only an internal paint pending the area is empty, and so is the clip.
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  paint->hdc = dc;
  paint->rcPaint = area;
  // TRUE tells the application to erase for itself: an erase was pending and the handler returned
  // 0.
  paint->fErase = erase && !Send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? TRUE : FALSE;
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (!paint || !paint->hdc) return FALSE;
  DeleteDC(paint->hdc);
  return TRUE;
}

// The context is new on each call and must go back through ReleaseDC, which deletes it.
HDC GetDC(HWND window) {
  // The desktop window's context is the screen's, as with no window.
  if (!window || window == GetDesktopWindow()) return CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  WindowPtr w = Find(window);
  return w ? SurfaceDC(*w) : nullptr;
}

HDC GetWindowDC(HWND window) { return GetDC(window); }

HDC GetDCEx(HWND window, HRGN clip, DWORD flags) {
  HDC dc = GetDC(window);
  if (dc && clip && (flags & DCX_INTERSECTRGN)) ExtSelectClipRgn(dc, clip, RGN_AND);
  if (dc && clip && (flags & DCX_EXCLUDERGN)) ExtSelectClipRgn(dc, clip, RGN_DIFF);
  return dc;
}

int ReleaseDC(HWND, HDC dc) { return dc && DeleteDC(dc) ? 1 : 0; }

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  UINT flags = RDW_INVALIDATE | (erase ? RDW_ERASE : 0u);
  // Without a window, every window is invalidated in full and the rectangle is ignored.
  if (!window) {
    for (HWND h : plat::AllWindows())
      if (WindowPtr w = Find(h, false)) Invalidate(*w, nullptr, erase != FALSE);
    return TRUE;
  }
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  Redraw(w, rect, flags, false);
  return TRUE;
}

// The region is reduced to its bounding box. A null region means the whole client area, whereas an
// empty one means nothing to do.
BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase) {
  RECT box{};
  if (region && GetRgnBox(region, &box) == NULLREGION) return TRUE;
  return InvalidateRect(window, region ? &box : nullptr, erase);
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  Validate(*w, rect);
  return TRUE;
}

// Reports the area without validating it. If asked to erase and the handler does so, the flag is
// cleared and BeginPaint will not send the message again.
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  if (!w->needs_paint) {
    if (rect) SetRectEmpty(rect);
    return FALSE;
  }
  if (rect) *rect = w->update;
  if (erase && w->erase) {
    HDC dc = SurfaceDC(*w);
    if (Send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) w->erase = false;
    DeleteDC(dc);
  }
  return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags) {
  RECT box{};
  const RECT* area = rect;
  if (!rect && region) {
    GetRgnBox(region, &box);
    area = &box;
  }
  if (!window) {
    // Child windows are skipped here because Redraw reaches them through their parents when
    // RDW_ALLCHILDREN is set.
    for (HWND h : plat::AllWindows())
      if (WindowPtr w = Find(h, false))
        if (!w->IsChild()) Redraw(w, area, flags, true);
    return TRUE;
  }
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  Redraw(w, area, flags, true);
  return TRUE;
}

BOOL UpdateWindow(HWND window) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  PaintNow(w);
  return TRUE;
}

// Moves no pixels: the whole client area is reported as updated, and SW_INVALIDATE marks all of it
// for repainting. Children are shifted by changing their rectangles directly, so they get no
// position messages.
int ScrollWindowEx(HWND window, int dx, int dy, const RECT*, const RECT*, HRGN, LPRECT updated, UINT flags) {
  WindowPtr w = Find(window);
  if (!w) return ERROR;
  if (flags & SW_SCROLLCHILDREN)
    for (const WindowPtr& c : Snapshot(w->children)) OffsetRect(&c->rect, dx, dy);
  RECT all = ClientRect(*w);
  if (updated) *updated = all;
  if (flags & SW_INVALIDATE) Invalidate(*w, nullptr, (flags & SW_ERASE) != 0);
  return SIMPLEREGION;
}

}  // extern "C"

namespace plat {

// Reports only a pending update area; a pending internal paint does not count.
bool NeedsPaint(HWND window, RECT* update) {
  user::WindowPtr w = user::Find(window, false);
  if (!w || !w->needs_paint) return false;
  if (update) *update = w->update;
  return true;
}

int FrameRedrawCount(HWND window) {
  user::WindowPtr w = user::Find(window, false);
  return w ? w->frame_redraws : 0;
}

}  // namespace plat
