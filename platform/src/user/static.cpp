// The "Static" class: texts, icons, bitmaps, rectangles, frames and
// owner-drawn statics.
#include "controls_internal.h"

namespace plat::user {
namespace {

// State of one static control, reached through Data(). WM_NCCREATE and STM_SETIMAGE set image and
// image_type together, and STM_GETIMAGE relies on that pairing. Nothing in this file deletes an
// image: a replaced handle goes back to whoever sent STM_SETIMAGE.
struct StaticData : ControlData {
  HFONT font = nullptr;
  UINT image_type = IMAGE_BITMAP;
  HANDLE image = nullptr;
  bool tracking = false;
};

StaticData& Data(Window& w) { return StateOf<StaticData>(w); }

DWORD Type(const Window& w) { return w.style & SS_TYPEMASK; }

// Builds the DrawText flags in stages: alignment from the type, then single-bit styles, then one
// ellipsis mode. SS_CENTER with SS_CENTERIMAGE starts as DT_CENTER | DT_WORDBREAK and ends as
// DT_CENTER | DT_SINGLELINE | DT_VCENTER.
UINT TextFormat(const Window& w) {
  UINT f = DT_EXPANDTABS;
  switch (Type(w)) {
    case SS_CENTER:
      f |= DT_CENTER | DT_WORDBREAK;
      break;
    case SS_RIGHT:
      f |= DT_RIGHT | DT_WORDBREAK;
      break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
      f |= DT_SINGLELINE;
      break;
    default:
      f |= DT_LEFT | DT_WORDBREAK;
      break;
  }
  if (w.style & SS_NOPREFIX) f |= DT_NOPREFIX;
  // DrawText honours DT_VCENTER only for single-line text, so word breaking has to be taken out
  // here.
  if (w.style & SS_CENTERIMAGE) f = (f & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
  if (w.style & SS_EDITCONTROL) f |= DT_EDITCONTROL;
  switch (w.style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS:
      f |= DT_END_ELLIPSIS;
      break;
    case SS_PATHELLIPSIS:
      f |= DT_PATH_ELLIPSIS;
      break;
    case SS_WORDELLIPSIS:
      f |= DT_WORD_ELLIPSIS;
      break;
    default:
      break;
  }
  return f;
}

void Paint(const WindowPtr& w) {
  StaticData& d = Data(*w);
  Painting painting(*w);
  HDC dc = painting.dc;
  if (!dc) return;
  RECT rc = painting.client;
  bool enabled = !(w->style & WS_DISABLED);
  switch (Type(*w)) {
    case SS_OWNERDRAW: {
      DRAWITEMSTRUCT dis{ODT_STATIC, static_cast<UINT>(w->id), 0, ODA_DRAWENTIRE, enabled ? 0u : ODS_DISABLED,
                         w->handle, dc, rc, 0};
      // The item structure lives on this stack frame, so it must be sent, not posted: the pointer
      // is good only until this case ends.
      if (WindowPtr parent = Find(w->parent, false)) Send(parent, WM_DRAWITEM, w->id, reinterpret_cast<LPARAM>(&dis));
      break;
    }
    case SS_BLACKRECT:
      FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
      break;
    case SS_GRAYRECT:
      FillRect(dc, &rc, GetSysColorBrush(COLOR_BACKGROUND));
      break;
    case SS_WHITERECT:
      FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
      break;
    case SS_BLACKFRAME:
      FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
      break;
    case SS_GRAYFRAME:
      FrameRect(dc, &rc, GetSysColorBrush(COLOR_BACKGROUND));
      break;
    case SS_WHITEFRAME:
      FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
      break;
    case SS_ETCHEDHORZ:
    case SS_ETCHEDVERT:
    case SS_ETCHEDFRAME:
      FrameRect(dc, &rc, GetSysColorBrush(COLOR_3DSHADOW));
      break;
    default: {
      HBRUSH back = ControlColor(w->handle, WM_CTLCOLORSTATIC, dc);
      if (back) FillRect(dc, &rc, back);
      if (Type(*w) == SS_ICON && d.image) {
        int size = GetSystemMetrics(SM_CXICON);
        // Centring takes rc.right as the width, which relies on a client rectangle starting at 0.
        // A 32-pixel icon in a 100-pixel control lands at (100 - 32) / 2 = 34; in a 20-pixel one
        // it starts at -6 and both edges are cut.
        int x = (w->style & SS_CENTERIMAGE) ? (rc.right - size) / 2 : 0;
        int y = (w->style & SS_CENTERIMAGE) ? (rc.bottom - size) / 2 : 0;
        DrawIconEx(dc, x, y, static_cast<HICON>(d.image), 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
      } else if (Type(*w) == SS_BITMAP && d.image) {
        BITMAP info{};
        GetObjectW(d.image, sizeof info, &info);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, d.image);
        int x = (w->style & SS_CENTERIMAGE) ? (rc.right - info.bmWidth) / 2 : 0;
        int y = (w->style & SS_CENTERIMAGE) ? (rc.bottom - info.bmHeight) / 2 : 0;
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        // The bitmap has to leave the memory DC before the DC is deleted, and GDI lets a bitmap be
        // selected into only one DC at a time.
        SelectObject(memory, old);
        DeleteDC(memory);
      } else if (Type(*w) != SS_ICON && Type(*w) != SS_BITMAP) {
        // Icon and bitmap types stay out of this branch even without an image, so an empty one
        // shows just its background.
        DrawControlText(dc, d.font, w->text, rc, TextFormat(*w), enabled, false);
      }
      break;
    }
  }
}

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The shared pointer keeps the window and its control data alive to the end of the call, even
  // when a parent destroys the control while handling a notification.
  WindowPtr w = Find(window, false);
  if (!w) return 0;
  StaticData& d = Data(*w);
  switch (message) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      DWORD type = Type(*w);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && (type == SS_ICON || type == SS_BITMAP)) {
        // The text of an icon or a bitmap static names its image: an
        // ordinal (0xFFFF, id) or a resource name.
        LPCWSTR name = cs->lpszName[0] == 0xFFFF ? MAKEINTRESOURCEW(cs->lpszName[1]) : cs->lpszName;
        UINT kind = type == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP;
        // The order of the tests matters: ordinal 0 gives a null name, and an ordinal must not be
        // dereferenced as name[0].
        if (name && (IS_INTRESOURCE(name) || name[0])) {
          d.image_type = kind;
          d.image = LoadImageW(cs->hInstance, name, kind, 0, 0, LR_SHARED | (kind == IMAGE_ICON ? LR_DEFAULTSIZE : 0));
        }
        // A failed load still returns TRUE, because CreateWindowExW gives up on the window when
        // WM_NCCREATE returns 0.
        return TRUE;
      }
      return DefWindowProcW(window, message, wparam, lparam);
    }
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      // Without SS_NOTIFY the control is transparent to the mouse, so hits pass to what lies
      // beneath it.
      return (w->style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
      if (w->style & SS_NOTIFY) d.tracking = true;
      return 0;
    case WM_LBUTTONUP:
      if ((w->style & SS_NOTIFY) && d.tracking) {
        // Cleared before notifying, so the flag is already settled if the parent's handler sends
        // more messages here. A release without an earlier press on this control sends no click.
        d.tracking = false;
        NotifyParent(window, STN_CLICKED);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (w->style & SS_NOTIFY) NotifyParent(window, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (w->style & SS_NOTIFY) NotifyParent(window, wparam ? STN_ENABLE : STN_DISABLE);
      Invalidate(*w, nullptr, true);
      return 0;
    case STM_SETIMAGE: {
      if (wparam != IMAGE_BITMAP && wparam != IMAGE_ICON && wparam != IMAGE_CURSOR) return 0;
      HANDLE old = d.image;
      d.image_type = static_cast<UINT>(wparam);
      d.image = reinterpret_cast<HANDLE>(lparam);
      Invalidate(*w, nullptr, true);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
      return wparam == d.image_type ? reinterpret_cast<LRESULT>(d.image) : 0;
    case STM_SETICON:
      // STM_SETICON carries the icon in wparam, while STM_SETIMAGE wants the type there and the
      // handle in lparam.
      return StaticProc(window, STM_SETIMAGE, IMAGE_ICON, static_cast<LPARAM>(wparam));
    case STM_GETICON:
      return StaticProc(window, STM_GETIMAGE, IMAGE_ICON, 0);
    case WM_SETTEXT: {
      // The default procedure handles the new text first; the repaint is requested after it.
      LRESULT r = DefWindowProcW(window, message, wparam, lparam);
      Invalidate(*w, nullptr, true);
      return r;
    }
    default:
      return ControlDefault(w, &d.font, message, wparam, lparam, Paint);
  }
}

}  // namespace

WNDPROC StaticProcedure() { return StaticProc; }

}  // namespace plat::user
