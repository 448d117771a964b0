// The "Button" class: push buttons, check boxes, radio buttons, group boxes
// and owner-drawn buttons.
#include "controls_internal.h"

namespace plat::user {
namespace {

// Runs push buttons, check boxes, radio buttons, group boxes and owner-drawn buttons from one
// window procedure and one state record per window. The type bits in the window style choose the
// behaviour and are read again for each message. A press by mouse or space sets pushed; the
// matching release ends in Clicked, which updates the check of the automatic types and then
// notifies the parent. Changes of state invalidate the window, and the drawing is left to Paint,
// which ButtonProc hands to ControlDefault.
struct ButtonData : ControlData {
  int check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  // Set while a mouse press is in progress. A press by the space key leaves it false, which is how
  // WM_KILLFOCUS tells the two apart.
  bool tracking = false;
  HFONT font = nullptr;
  UINT image_type = IMAGE_BITMAP;
  // The handle is stored but not destroyed here: BM_SETIMAGE returns the previous one to the
  // sender.
  HANDLE image = nullptr;
};

// The type is a number, not a set of flags, so it must be compared whole: BS_CHECKBOX (2) and
// BS_AUTOCHECKBOX (3) share a bit.
DWORD Type(const Window& w) { return w.style & BS_TYPEMASK; }

bool IsPush(DWORD type) {
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_PUSHBOX || type == BS_SPLITBUTTON ||
         type == BS_DEFSPLITBUTTON || type == BS_COMMANDLINK;
}
bool IsCheck(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

ButtonData& Data(Window& w) { return StateOf<ButtonData>(w); }

// Setting the value already held returns early and causes no repaint. No notification is sent from
// here; that is left to Clicked.
void SetCheck(const WindowPtr& w, int check) {
  ButtonData& d = Data(*w);
  if (d.check == check) return;
  d.check = check;
  Invalidate(*w, nullptr, true);
}

// Common end of a mouse click and a space press. The check changes before BN_CLICKED goes out, so
// a parent that queries it in its handler reads the new value. The non-automatic types keep their
// check for the parent to set.
void Clicked(const WindowPtr& w) {
  ButtonData& d = Data(*w);
  switch (Type(*w)) {
    case BS_AUTOCHECKBOX:
      SetCheck(w, d.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      break;
    case BS_AUTO3STATE:
      // Cycles unchecked (0), checked (1), indeterminate (2): from 2, (2 + 1) % 3 gives 0 again.
      SetCheck(w, (d.check + 1) % 3);
      break;
    case BS_AUTORADIOBUTTON:
      // Sent as a message instead of calling SetCheck, because the BM_SETCHECK handler also moves
      // WS_TABSTOP.
      SendMessageW(w->handle, BM_SETCHECK, BST_CHECKED, 0);
      // The other automatic radio buttons of the group go off.
      for (HWND other : DialogGroup(w->handle)) {
        if (other == w->handle) continue;
        WindowPtr o = Find(other, false);
        // The class is tested before the type, since the low style bits mean something else in
        // other classes.
        if (o && IsClass(*o, u"Button") && Type(*o) == BS_AUTORADIOBUTTON)
          SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
      }
      break;
    default:
      break;
  }
  // Must stay last: the parent's handler may destroy the window.
  NotifyParent(w->handle, BN_CLICKED);
}

void Paint(const WindowPtr& w) {
  ButtonData& d = Data(*w);
  Painting painting(*w);
  HDC dc = painting.dc;
  if (!dc) return;
  RECT rc = painting.client;
  DWORD type = Type(*w);
  bool enabled = !(w->style & WS_DISABLED);
  // The parent gets the dc and the whole client rectangle, so no background, frame or text is
  // drawn here.
  if (type == BS_OWNERDRAW) {
    UINT state = (d.pushed ? ODS_SELECTED : 0u) | (d.focused ? ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED);
    DRAWITEMSTRUCT dis{ODT_BUTTON, static_cast<UINT>(w->id), 0, ODA_DRAWENTIRE, state, w->handle, dc, rc, 0};
    if (WindowPtr parent = Find(w->parent, false)) Send(parent, WM_DRAWITEM, w->id, reinterpret_cast<LPARAM>(&dis));
      return;
  }
  HBRUSH back = ControlColor(w->handle, IsPush(type) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, dc);
  if (back) FillRect(dc, &rc, back);
  if (IsPush(type)) {
    RECT face = rc;
    FillRect(dc, &face, GetSysColorBrush(d.pushed ? COLOR_3DLIGHT : COLOR_3DFACE));
    FrameRect(dc, &face, GetSysColorBrush(COLOR_3DDKSHADOW));
    if (type == BS_DEFPUSHBUTTON || d.focused) {
      RECT inner = face;
      InflateRect(&inner, -1, -1);
      FrameRect(dc, &inner, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    if (d.image && (w->style & (BS_ICON | BS_BITMAP))) {
      int size = Dpi(16);
      // Centres the image: a 100 x 30 client area and a size of 16 give x = 42, y = 7.
      int x = (rc.right - size) / 2, y = (rc.bottom - size) / 2;
      if (d.image_type == IMAGE_ICON)
        DrawIconEx(dc, x, y, static_cast<HICON>(d.image), size, size, 0, nullptr, DI_NORMAL);
    } else {
      DrawControlText(dc, d.font, w->text, rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled);
    }
  } else if (IsCheck(type) || IsRadio(type)) {
    int box = Dpi(13);
    // Centres the box vertically: a height of 20 and a box of 13 give rows 3 to 16.
    RECT b{0, (rc.bottom - box) / 2, box, (rc.bottom - box) / 2 + box};
    if (w->style & BS_LEFTTEXT) OffsetRect(&b, rc.right - box, 0);
    FillRect(dc, &b, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &b, GetSysColorBrush(COLOR_WINDOWTEXT));
    if (d.check) {
      RECT mark = b;
      InflateRect(&mark, -Dpi(3), -Dpi(3));
      FillRect(dc, &mark, GetSysColorBrush(d.check == BST_INDETERMINATE ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    }
    RECT text = rc;
    if (w->style & BS_LEFTTEXT)
      text.right -= box + Dpi(4);
    else
      text.left += box + Dpi(4);
    UINT format = (w->style & BS_MULTILINE) ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
    DrawControlText(dc, d.font, w->text, text, format, enabled);
  } else if (type == BS_GROUPBOX) {
    int h = FontHeight(d.font);
    // The top edge runs through the middle of the label: with a font height of 16 the frame starts
    // at y = 8 while the text takes rows 0 to 16.
    RECT frame{0, h / 2, rc.right, rc.bottom};
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_3DSHADOW));
    RECT text{Dpi(8), 0, rc.right - Dpi(8), h};
    // Wipes the frame line behind the label. The control's font has to be selected for measuring,
    // or the gap would not match the text drawn afterwards.
    if (back) {
      SIZE extent{};
      HGDIOBJ old = d.font ? SelectObject(dc, d.font) : nullptr;
      GetTextExtentPoint32W(dc, w->text.c_str(), static_cast<int>(w->text.size()), &extent);
      if (old) SelectObject(dc, old);
      RECT label{text.left, 0, text.left + extent.cx, h};
      FillRect(dc, &label, back);
    }
    DrawControlText(dc, d.font, w->text, text, DT_SINGLELINE | DT_LEFT | DT_TOP, enabled);
  }
}

LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowPtr w = Find(window, false);
  if (!w) return 0;
  ButtonData& d = Data(*w);
  DWORD type = Type(*w);
  switch (message) {
    case WM_GETDLGCODE:
      // Tested first because IsPush is true for this type as well.
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (IsPush(type)) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    case WM_NCHITTEST:
      // Lets the mouse reach the controls that lie inside the group's frame.
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcW(window, message, wparam, lparam);
    case BM_GETCHECK:
      return IsCheck(type) || IsRadio(type) ? d.check : BST_UNCHECKED;
    case BM_SETCHECK:
      if (IsCheck(type) || IsRadio(type)) {
        int check = static_cast<int>(wparam);
        // Two-state types cannot hold the indeterminate value: 2 sent to a BS_CHECKBOX is stored
        // as 1.
        if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) check = BST_CHECKED;
        SetCheck(w, check > BST_INDETERMINATE ? BST_CHECKED : check);
        // The checked radio button of a group is its tab stop.
        if (IsRadio(type)) {
          if (check)
            w->style |= WS_TABSTOP;
          else
            w->style &= ~static_cast<DWORD>(WS_TABSTOP);
        }
      }
      return 0;
    case BM_GETSTATE:
      // The check fills the low two bits, below BST_PUSHED (4) and BST_FOCUS (8): a checked box
      // with the focus returns 1 | 8 = 9.
      return (IsCheck(type) || IsRadio(type) ? d.check : 0) | (d.pushed ? BST_PUSHED : 0) |
             (d.focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      if (d.pushed != (wparam != 0)) {
        d.pushed = wparam != 0;
        Invalidate(*w, nullptr, true);
      }
      return 0;
    case BM_SETSTYLE:
      // Replaces the low half, where the BS_ bits live, and keeps the WS_ bits of the upper half,
      // such as WS_DISABLED.
      w->style = (w->style & 0xFFFF0000u) | (static_cast<DWORD>(wparam) & 0xFFFFu);
      if (lparam) Invalidate(*w, nullptr, true);
      return 0;
    case BM_CLICK:
      if (w->style & WS_DISABLED) return 0;
      // Plays a whole click at client point (0, 0), which is inside a non-empty client area, so
      // the release counts as a click.
      Send(w, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      Send(w, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_SETIMAGE: {
      HANDLE old = d.image;
      d.image_type = static_cast<UINT>(wparam);
      d.image = reinterpret_cast<HANDLE>(lparam);
      Invalidate(*w, nullptr, true);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
      return wparam == d.image_type ? reinterpret_cast<LRESULT>(d.image) : 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(window, message, wparam, lparam);
      Invalidate(*w, nullptr, true);
      return r;
    }
    case WM_ENABLE:
      Invalidate(*w, nullptr, true);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX || (w->style & WS_DISABLED)) return 0;
      if (GetFocus() != window) SetFocus(window);
      // SetFocus sends messages whose handlers may destroy this window, so it is checked before
      // the capture is taken.
      if (!IsWindow(window)) return 0;
      SetCapture(window);
      d.tracking = true;
      d.pushed = true;
      Invalidate(*w, nullptr, true);
      if (message == WM_LBUTTONDBLCLK && (IsRadio(type) || type == BS_OWNERDRAW || (w->style & BS_NOTIFY)))
        NotifyParent(window, BN_DOUBLECLICKED);
      return 0;
    case WM_MOUSEMOVE:
      if (d.tracking) {
        RECT rc = ClientRect(*w);
        bool inside = PtInRect(&rc, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}) != FALSE;
        if (inside != d.pushed) {
          d.pushed = inside;
          Invalidate(*w, nullptr, true);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!d.tracking) return 0;
      // Cleared before ReleaseCapture, so that the WM_CAPTURECHANGED it causes finds no press to
      // cancel.
      d.tracking = false;
      d.pushed = false;
      RECT rc = ClientRect(*w);
      bool inside = PtInRect(&rc, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}) != FALSE;
      if (GetCapture() == window) ReleaseCapture();
      Invalidate(*w, nullptr, true);
      if (inside) Clicked(w);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture: the press is dropped without a click.
      if (d.tracking && reinterpret_cast<HWND>(lparam) != window) {
        d.tracking = false;
        d.pushed = false;
        Invalidate(*w, nullptr, true);
      }
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_SPACE && type != BS_GROUPBOX) {
        d.pushed = true;
        Invalidate(*w, nullptr, true);
        return 0;
      }
      return DefWindowProcW(window, message, wparam, lparam);
    case WM_KEYUP:
      // Requiring pushed ignores a space that went down while another window had the focus.
      if (wparam == VK_SPACE && d.pushed) {
        d.pushed = false;
        Invalidate(*w, nullptr, true);
        Clicked(w);
        return 0;
      }
      return DefWindowProcW(window, message, wparam, lparam);
    case WM_CHAR:
      return 0;
    case WM_SETFOCUS:
      d.focused = true;
      Invalidate(*w, nullptr, true);
      if (w->style & BS_NOTIFY) NotifyParent(window, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      d.focused = false;
      // Losing the focus cancels a space press, so the later key release does not click. A mouse
      // press is ended below, together with its capture.
      if (d.pushed && !d.tracking) d.pushed = false;
      Invalidate(*w, nullptr, true);
      if (w->style & BS_NOTIFY) NotifyParent(window, BN_KILLFOCUS);
      if (d.tracking && GetCapture() == window) {
        d.tracking = false;
        d.pushed = false;
        ReleaseCapture();
      }
      return 0;
    default:
      return ControlDefault(w, &d.font, message, wparam, lparam, Paint);
  }
}

}  // namespace

WNDPROC ButtonProcedure() { return ButtonProc; }

}  // namespace plat::user
