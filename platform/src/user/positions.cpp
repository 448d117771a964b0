// Window positions, sizes, the non-client frame, showing and enabling, and
// the mapping between coordinate systems.
#include <algorithm>

#include "platform/kernel.h"
#include "user_internal.h"

namespace plat::user {
namespace {

// SetWindowPos adds these two flags before WM_WINDOWPOSCHANGED, so that the handler can tell that
// the client area kept its size or its origin.
constexpr UINT kNoClientSize = 0x0800;  // SWP_NOCLIENTSIZE
constexpr UINT kNoClientMove = 0x1000;  // SWP_NOCLIENTMOVE

// True for the window itself and for a focused descendant, since hiding or disabling the window
// affects both.
bool ContainsFocus(HWND window) {
  HWND focus = GetFocus();
  return focus && (focus == window || IsChild(window, focus));
}

// Moves the window within its siblings' z order.
void Reorder(State& s, Window& w, HWND insert_after) {
  // Held from removal to insertion, so other users of the lock never see the list without this
  // window. The front of the list is the top of the z order.
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  std::vector<HWND>* list = &s.top_level;
  WindowPtr parent;
  if (w.IsChild()) {
    // Kept in a variable of the outer scope because the list pointer refers into the parent, which
    // must stay alive until the insertion.
    parent = Find(w.parent, false);
    if (!parent) return;
    list = &parent->children;
  }
  // Removing the window first prevents a duplicate entry, and the insertion point is found only
  // afterwards because erasing invalidates iterators.
  list->erase(std::remove(list->begin(), list->end(), w.handle), list->end());
  if (insert_after == HWND_TOPMOST) w.ex_style |= WS_EX_TOPMOST;
  if (insert_after == HWND_NOTOPMOST) w.ex_style &= ~static_cast<DWORD>(WS_EX_TOPMOST);
  auto pos = list->begin();
  if (insert_after == HWND_BOTTOM) {
    pos = list->end();
  } else if (insert_after == HWND_TOP || insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST) {
    // An ordinary top-level window goes below the leading topmost ones: with A and B topmost,
    // putting D on top of A, B, C gives A, B, D, C. Child windows and topmost windows go straight
    // to the front.
    if (!w.IsChild() && !(w.ex_style & WS_EX_TOPMOST))
      while (pos != list->end()) {
        WindowPtr t = Find(*pos, false);
        if (!t || !(t->ex_style & WS_EX_TOPMOST)) break;
        ++pos;
      }
  } else {
    // Places the window just below the given sibling. If that sibling is not in the list, the
    // window ends up at the bottom.
    pos = std::find(list->begin(), list->end(), insert_after);
    if (pos != list->end()) ++pos;
  }
  list->insert(pos, w.handle);
}

}  // namespace

// Picks a single border kind, the thick frame before the dialog frame before the thin line, then
// adds the edge styles to it. At 96 dpi a thick frame with caption and menu gives 4 on the left,
// right and bottom and 4 + 23 + 20 = 47 on top.
RECT NonClientInsets(DWORD style, DWORD ex_style, bool menu) {
  int border = 0;
  bool child = (style & WS_CHILD) != 0;
  if (style & WS_THICKFRAME)
    border = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME))
    border = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    border = GetSystemMetrics(SM_CXBORDER);
  if (ex_style & WS_EX_CLIENTEDGE) border += GetSystemMetrics(SM_CXEDGE);
  if (ex_style & WS_EX_STATICEDGE) border += GetSystemMetrics(SM_CXBORDER);
  RECT in{border, border, border, border};
  // WS_CAPTION is made of two bits, one of them WS_BORDER, so both must be present; a plain mask
  // test would give every bordered window a caption.
  if ((style & WS_CAPTION) == WS_CAPTION)
    in.top += GetSystemMetrics((ex_style & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  // Win32 uses a child's menu argument as its identifier, so a child gets no menu bar height.
  if (menu && !child) in.top += GetSystemMetrics(SM_CYMENU);
  return in;
}

// Adds the scroll bars to the frame. AdjustWindowRectEx calls NonClientInsets directly and
// therefore leaves them out.
static RECT Insets(const Window& w) {
  RECT in = NonClientInsets(w.style, w.ex_style, w.menu != nullptr);
  if (w.style & WS_VSCROLL) in.right += GetSystemMetrics(SM_CXVSCROLL);
  if (w.style & WS_HSCROLL) in.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return in;
}

// A child's rectangle is relative to its parent's client area, so the parent's origin is added.
// That origin comes from ClientOrigin, which calls back here, and the recursion climbs until it
// meets a top-level window. If the parent cannot be found, the rectangle is returned as stored.
RECT ScreenRect(const Window& w) {
  RECT r = w.rect;
  if (w.IsChild()) {
    if (WindowPtr p = Find(w.parent, false)) {
      POINT o = ClientOrigin(*p);
      OffsetRect(&r, o.x, o.y);
    }
  }
  return r;
}

// For a top-level window at (100,100) with 4 on the left and 27 on top, the origin is (104,127). A
// borderless child at (10,10) inside it then has its origin at (114,137).
POINT ClientOrigin(const Window& w) {
  RECT r = ScreenRect(w);
  RECT in = Insets(w);
  return POINT{r.left + in.left, r.top + in.top};
}

// Always starts at (0,0), so right and bottom are the width and height. A window smaller than its
// frame gets 0 rather than a negative size.
RECT ClientRect(const Window& w) {
  RECT in = Insets(w);
  LONG width = (w.rect.right - w.rect.left) - in.left - in.right;
  LONG height = (w.rect.bottom - w.rect.top) - in.top - in.bottom;
  return RECT{0, 0, std::max<LONG>(0, width), std::max<LONG>(0, height)};
}

}  // namespace plat::user

using namespace plat;
using namespace plat::user;

extern "C" {

BOOL GetWindowRect(HWND window, LPRECT rect) {
  WindowPtr w = Find(window);
  if (!w || !rect) return FALSE;
  *rect = ScreenRect(*w);
  return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  WindowPtr w = Find(window);
  if (!w || !rect) return FALSE;
  *rect = ClientRect(*w);
  return TRUE;
}

// Grows a wanted client rectangle into a window rectangle. At 96 dpi, (0,0,200,100) with a thick
// frame and caption becomes (-4,-27,204,104).
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style) {
  if (!rect) return FALSE;
  RECT in = NonClientInsets(style, ex_style, menu != FALSE);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// Announces the change, applies it in the order move, size, z order, visibility, and then reports
// the result. MoveWindow, ShowWindow and BringWindowToTop all end up here.
BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  State& s = GetState();
  // The old geometry is taken before any message is sent; it later decides what changed and which
  // part of the parent was uncovered.
  RECT old = w->rect;
  RECT old_client = ClientRect(*w);
  POINT old_origin = ClientOrigin(*w);
  WINDOWPOS pos{window, insert_after, x, y, width, height, flags};
  // The parts that do not change carry their current values.
  if (flags & SWP_NOMOVE) {
    pos.x = old.left;
    pos.y = old.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = old.right - old.left;
    pos.cy = old.bottom - old.top;
  }
  // Requests to show a visible window or hide a hidden one are dropped, so the handlers see only
  // real changes.
  if ((flags & SWP_SHOWWINDOW) && (w->style & WS_VISIBLE)) pos.flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
  if ((flags & SWP_HIDEWINDOW) && !(w->style & WS_VISIBLE)) pos.flags &= ~static_cast<UINT>(SWP_HIDEWINDOW);
  // The handler may edit the structure, so the steps below read the position, size, order and
  // flags from it and not from the parameters.
  if (!(flags & SWP_NOSENDCHANGING)) Send(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  // The handler may also have destroyed the window.
  if (!IsWindow(window)) return FALSE;
  UINT f = pos.flags;
  if (!(f & SWP_NOMOVE)) {
    // Measured from the current rectangle, not the saved one, because the handler may have moved
    // the window itself. Shifting all four edges keeps the size.
    LONG dx = pos.x - w->rect.left, dy = pos.y - w->rect.top;
    OffsetRect(&w->rect, dx, dy);
  }
  if (!(f & SWP_NOSIZE)) {
    w->rect.right = w->rect.left + std::max(0, pos.cx);
    w->rect.bottom = w->rect.top + std::max(0, pos.cy);
  }
  if (!(f & SWP_NOZORDER)) Reorder(s, *w, pos.hwndInsertAfter);
  bool shown = false, hidden = false;
  if ((f & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
    w->style |= WS_VISIBLE;
    shown = true;
  }
  if ((f & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
    // Focus leaves before the window is hidden: to the parent for a child, to nothing for a
    // top-level window.
    if (ContainsFocus(window)) SetFocus(w->IsChild() ? w->parent : nullptr);
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    hidden = true;
  }
  if (f & SWP_FRAMECHANGED) {
    // The handler gets a copy, and what it writes there is not used; the client area still comes
    // from the styles through ClientRect.
    RECT nc = w->rect;
    Send(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&nc));
  }
  RECT new_client = ClientRect(*w);
  POINT new_origin = ClientOrigin(*w);
  bool sized = new_client.right != old_client.right || new_client.bottom != old_client.bottom;
  bool moved = new_origin.x != old_origin.x || new_origin.y != old_origin.y;
  if (!sized) pos.flags |= kNoClientSize;
  if (!moved) pos.flags |= kNoClientMove;
  // WM_WINDOWPOSCHANGED carries the final geometry, after clamping and any edits by the first
  // handler.
  pos.x = w->rect.left;
  pos.y = w->rect.top;
  pos.cx = w->rect.right - w->rect.left;
  pos.cy = w->rect.bottom - w->rect.top;
  if (!(f & SWP_NOREDRAW) && (shown || sized || (f & SWP_FRAMECHANGED))) Invalidate(*w, nullptr, true);
  // The parent must redraw what the window used to cover. The saved rectangle is already in the
  // parent's client coordinates, so it needs no mapping. Hiding does this even with SWP_NOREDRAW.
  if (hidden || (!(f & SWP_NOREDRAW) && w->IsChild() && (moved || sized)))
    if (WindowPtr parent = Find(w->parent, false)) {
      RECT area = old;
      Invalidate(*parent, &area, true);
    }
  Send(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : static_cast<UINT>(SWP_NOREDRAW)));
}

// Returns whether the window was visible before, not whether the call succeeded. Minimizing and
// maximizing set only the two state flags, which are kept from being true together; the rectangle
// stays as it was.
BOOL ShowWindow(HWND window, int command) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  bool was = (w->style & WS_VISIBLE) != 0;
  bool show = command != SW_HIDE;
  UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  // These commands, and any command on a child, leave the active window alone when showing.
  if (command == SW_SHOWNA || command == SW_SHOWNOACTIVATE || command == SW_SHOWMINNOACTIVE || command == SW_HIDE ||
      w->IsChild())
    flags |= SWP_NOACTIVATE;
  switch (command) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      w->minimized = true;
      w->maximized = false;
      break;
    case SW_MAXIMIZE:
      w->maximized = true;
      w->minimized = false;
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      w->minimized = w->maximized = false;
      break;
    default:
      break;
  }
  // Sent only when visibility really changes, and before the style bit does.
  if (show != was) Send(w, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  if (!IsWindow(window)) return was;
  SetWindowPos(window, nullptr, 0, 0, 0, 0, flags | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  // SetWindowPos does not activate anything here, so activation is done as a separate step once
  // the window is visible.
  if (show && !w->IsChild() && !(flags & SWP_NOACTIVATE)) SetActiveWindow(window);
  // Hiding the active top-level window passes activation to its owner.
  if (!show && !w->IsChild() && GetActiveWindow() == window) SetActiveWindow(w->owner);
  return was ? TRUE : FALSE;
}

// Climbs through the parents: a visible child of a hidden window counts as hidden. A child whose
// parent cannot be found also gives FALSE.
BOOL IsWindowVisible(HWND window) {
  for (WindowPtr w = Find(window, false); w; w = w->IsChild() ? Find(w->parent, false) : nullptr) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!w->IsChild()) return TRUE;
  }
  return FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  bool was_disabled = (w->style & WS_DISABLED) != 0;
  // Nothing changes, so no message is sent. Both paths return the earlier state: TRUE means the
  // window was disabled.
  if (enable ? !was_disabled : was_disabled) return was_disabled ? TRUE : FALSE;
  if (!enable) {
    // Focus and mouse capture are given up before the style changes, so a disabled window does not
    // go on receiving input through them.
    if (ContainsFocus(window)) SetFocus(nullptr);
    if (GetCapture() == window) ReleaseCapture();
    w->style |= WS_DISABLED;
  } else {
    w->style &= ~static_cast<DWORD>(WS_DISABLED);
  }
  Send(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
  Invalidate(*w, nullptr, true);
  return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  WindowPtr w = Find(window);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
  WindowPtr w = Find(window, false);
  return w && w->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
  WindowPtr w = Find(window, false);
  return w && w->maximized ? TRUE : FALSE;
}

BOOL BringWindowToTop(HWND window) {
  return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// A null window or the desktop stands for the screen, with origin (0,0). Moving from a client
// origin of (104,127) to the screen adds 104 and 127 to each point.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT of{0, 0}, ot{0, 0};
  if (from && from != GetDesktopWindow()) {
    WindowPtr w = Find(from);
    if (!w) return 0;
    of = ClientOrigin(*w);
  }
  if (to && to != GetDesktopWindow()) {
    WindowPtr w = Find(to);
    if (!w) return 0;
    ot = ClientOrigin(*w);
  }
  LONG dx = of.x - ot.x, dy = of.y - ot.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // Two windows with the same origin also return 0, so the last error is cleared to let callers
  // tell that result from a failure.
  SetLastError(ERROR_SUCCESS);
  return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy)));
}

BOOL ScreenToClient(HWND window, POINT* point) {
  WindowPtr w = Find(window);
  if (!w || !point) return FALSE;
  POINT o = ClientOrigin(*w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  WindowPtr w = Find(window);
  if (!w || !point) return FALSE;
  POINT o = ClientOrigin(*w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

// The point is in the parent's client coordinates. Outside the client area the result is null;
// inside it, the first child hit in z order wins, and the parent itself is returned if none is
// hit.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  WindowPtr p = Find(parent);
  if (!p) return nullptr;
  RECT client = ClientRect(*p);
  if (!PtInRect(&client, point)) return nullptr;
  for (const WindowPtr& c : Snapshot(p->children)) {
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->ex_style & WS_EX_TRANSPARENT)) continue;
    if (PtInRect(&c->rect, point)) return c->handle;
  }
  return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

HWND RealChildWindowFromPoint(HWND parent, POINT point) {
  WindowPtr p = Find(parent);
  if (!p) return nullptr;
  HWND found = parent;
  for (const WindowPtr& c : Snapshot(p->children)) {
    if (!(c->style & WS_VISIBLE) || !PtInRect(&c->rect, point)) continue;
    // Group boxes let the point through to what lies behind them.
    bool group_box = EqualsNoCase(c->cls->name, std::u16string_view(u"Button")) && (c->style & 0xF) == 7;
    if (group_box) {
      // Only the first group box is remembered, and it is the answer only if no other visible
      // child lies under the point.
      if (found == parent) found = c->handle;
      continue;
    }
    return c->handle;
  }
  return found;
}

HWND WindowFromPoint(POINT point) {
  State& s = GetState();
  std::vector<HWND> top;
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // The list is copied under the lock, and the search then runs on the copy without holding it.
    top = s.top_level;
  }
  for (const WindowPtr& t : Snapshot(top)) {
    if (!(t->style & WS_VISIBLE)) continue;
    RECT r = ScreenRect(*t);
    if (!PtInRect(&r, point)) continue;
    HWND current = t->handle;
    // Goes down one level per turn, converting the screen point for each window. It stops when no
    // child is hit, or when the point lies on the current window's frame, where the child search
    // returns null.
    for (;;) {
      POINT local = point;
      ScreenToClient(current, &local);
      HWND next = ChildWindowFromPointEx(current, local, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT);
      if (!next || next == current) break;
      // Static texts and group boxes are transparent to the mouse.
      WindowPtr n = Find(next, false);
      if (n && (EqualsNoCase(n->cls->name, std::u16string_view(u"Static")) ||
                (EqualsNoCase(n->cls->name, std::u16string_view(u"Button")) && (n->style & 0xF) == 7)))
        break;
      current = next;
    }
    return current;
  }
  return nullptr;
}

}  // extern "C"
