// DefWindowProcW: what a window does with the messages its procedure leaves.
#include "platform/kernel.h"
#include "user_internal.h"

namespace plat::user {

// A class brush may be a system colour index plus one.
HBRUSH RealBrush(HBRUSH brush) {
  auto value = reinterpret_cast<std::uintptr_t>(brush);
  // Values from 1 to 31 are too small to be handles: 6 means colour index 5. Zero stays null,
  // which callers read as no brush.
  if (value >= 1 && value <= 31) return GetSysColorBrush(static_cast<int>(value - 1));
  return brush;
}

}  // namespace plat::user

using namespace plat;
using namespace plat::user;

// Much of the work is passing messages on: to the parent or owner, or back to the same window as a
// higher-level message. A right click becomes WM_CONTEXTMENU, and Alt+F4 becomes WM_SYSCOMMAND and
// then WM_CLOSE. Both go through Send, so the window's own procedure can step in at each stage.
extern "C" LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowPtr w = Find(window, false);
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      // A name below 0x10000 is a resource number in pointer form and must not be read as text.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = TextArg(reinterpret_cast<LPARAM>(cs->lpszName));
      return TRUE;
    }
    case WM_SETTEXT:
      w->text = TextArg(lparam);
      if (!w->IsChild()) ++w->frame_redraws;  // the caption is drawn again
      return TRUE;
    case WM_GETTEXT:
      return CopyText(w->text, wparam, lparam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Even with nothing to draw, the pair is needed to validate the update region, or WM_PAINT
      // would keep coming back.
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = RealBrush(w->cls->background);
      // Zero tells the sender that the background has not been erased.
      if (!brush || !wparam) return 0;
      RECT rc = ClientRect(*w);
      FillRect(reinterpret_cast<HDC>(wparam), &rc, brush);
      return 1;
    }
    case WM_SETCURSOR: {
      // The parent comes first, so it can override the child's cursor. A parent that also ends up
      // here asks its own parent, and so on upwards.
      if (w->IsChild())
        if (WindowPtr parent = Find(w->parent, false))
          if (Send(parent, WM_SETCURSOR, wparam, lparam)) return TRUE;
      if (LOWORD(lparam) == HTCLIENT && w->cls->cursor) {
        SetCursor(w->cls->cursor);
        return TRUE;
      }
      return FALSE;
    }
    case WM_MOUSEACTIVATE:
      if (w->IsChild())
        if (WindowPtr parent = Find(w->parent, false)) {
          LRESULT r = Send(parent, WM_MOUSEACTIVATE, wparam, lparam);
          if (r) return r;
        }
      return MA_ACTIVATE;
    case WM_CONTEXTMENU:
      if (w->IsChild())
        if (WindowPtr parent = Find(w->parent, false)) Send(parent, WM_CONTEXTMENU, wparam, lparam);
      return 0;
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      // The click is in client coordinates but WM_CONTEXTMENU carries screen ones. These can be
      // negative, and 16 bits keep the sign: -5 is packed as 0xFFFB and GET_X_LPARAM reads -5
      // again.
      ClientToScreen(window, &p);
      Send(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
           MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x)), static_cast<WORD>(static_cast<SHORT>(p.y))));
      return 0;
    }
    case WM_KEYDOWN:
      // The high bit of GetKeyState means the key is down, so F1 with Shift or Ctrl asks for no
      // help.
      if (wparam == VK_F1 && !(GetKeyState(VK_SHIFT) & 0x8000) && !(GetKeyState(VK_CONTROL) & 0x8000)) {
        HELPINFO help{};
        help.cbSize = sizeof help;
        help.iContextType = HELPINFO_WINDOW;
        help.iCtrlId = w->IsChild() ? static_cast<int>(w->id) : 0;
        help.hItemHandle = window;
        help.dwContextId = 0;
        GetCursorPos(&help.MousePos);
        Send(w, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
      }
      return 0;
    case WM_KEYUP:
      // A position of -1 marks a menu asked for by keyboard, with no mouse point.
      if (wparam == VK_APPS) Send(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), static_cast<LPARAM>(-1));
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 is set while Alt is held. The close goes to the root window, so Alt+F4 works from a
      // focused child too.
      if (wparam == VK_F4 && (lparam & (1 << 29))) {
        HWND root = GetAncestor(window, GA_ROOT);
        if (WindowPtr r = Find(root, false)) Send(r, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSKEYUP:
      if (wparam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000))
        Send(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), static_cast<LPARAM>(-1));
      return 0;
    case WM_SYSCHAR:
      // No menu bar answers the access key.
      if (wparam != VK_SPACE) MessageBeep(0);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are reserved for the system, so 0xF063 still counts as SC_CLOSE, 0xF060.
      if ((wparam & 0xFFF0) == SC_CLOSE) Send(w, WM_CLOSE, 0, 0);
      return 0;
    case WM_HELP:
      // Help climbs from child to parent, then from a top-level window to its owner, until a
      // procedure handles it or the chain ends.
      if (w->IsChild()) {
        if (WindowPtr parent = Find(w->parent, false)) return Send(parent, WM_HELP, wparam, lparam);
      } else if (WindowPtr owner = Find(w->owner, false)) {
        return Send(owner, WM_HELP, wparam, lparam);
      }
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
      if (!pos) return 0;
      if (!(pos->flags & 0x1000)) {  // SWP_NOCLIENTMOVE
        POINT origin = ClientOrigin(*w);
        // WM_MOVE gives a child's position within the parent's client area, and a top-level
        // window's on the screen.
        if (w->IsChild()) ScreenToClient(w->parent, &origin);
        Send(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(origin.x)),
                                       static_cast<WORD>(static_cast<SHORT>(origin.y))));
      }
      if (!(pos->flags & 0x0800)) {  // SWP_NOCLIENTSIZE
        RECT rc = ClientRect(*w);
        // Minimized is tested first, so a window with both flags set reports SIZE_MINIMIZED.
        WPARAM kind = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        Send(w, WM_SIZE, kind, MAKELPARAM(rc.right, rc.bottom));
      }
      return 0;
    }
    case WM_ACTIVATE:
      // A nonzero high word means the window is minimized, and then it takes no focus.
      if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(wparam)) SetFocus(window);
      return 0;
    case WM_NCACTIVATE:
      return TRUE;
    case WM_NCHITTEST: {
      POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      RECT r = ScreenRect(*w);
      if (!PtInRect(&r, p)) return HTNOWHERE;
      ScreenToClient(window, &p);
      RECT c = ClientRect(*w);
      // Inside the window but outside the client area is all HTBORDER; the caption is not told
      // apart.
      return PtInRect(&c, p) ? HTCLIENT : HTBORDER;
    }
    case WM_NOTIFYFORMAT:
      return NFR_UNICODE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      auto dc = reinterpret_cast<HDC>(wparam);
      // The text and background colours go with the brush returned, so text drawn opaque matches
      // the area around it.
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_CTLCOLORSCROLLBAR:
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
      auto dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_3DFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
    }
    case WM_CANCELMODE:
      // Capture held by another window is left alone.
      if (GetCapture() == window) ReleaseCapture();
      return 0;
    case WM_SETREDRAW:
      w->redraw = wparam != 0;
      return 0;
    default:
      return 0;
  }
}
