// Helpers the built-in controls share: their font, their colours from the
// parent, and text drawing.
#pragma once

#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "user_internal.h"

namespace plat::user {

// A control's state, made on first use.
template <typename T>
T& StateOf(Window& w) {
  if (!w.control) w.control = std::make_shared<T>();
  return *w.Control<T>();
}

// BeginPaint for the life of the object, EndPaint after it; dc is null when
// there is nothing to paint on.
struct Painting {
  explicit Painting(const Window& w) : window(w.handle), dc(BeginPaint(w.handle, &paint)), client(ClientRect(w)) {}
  ~Painting() {
    if (dc) EndPaint(window, &paint);
  }
  Painting(const Painting&) = delete;
  Painting& operator=(const Painting&) = delete;
  HWND window;
  PAINTSTRUCT paint{};
  HDC dc;
  RECT client;
};

// What every built-in control does with the messages it leaves: it keeps
// its font (WM_SETFONT, which redraws when asked, and WM_GETFONT), paints
// with its paint function (background included, so WM_ERASEBKGND has nothing
// to do) and hands the rest to DefWindowProcW.
LRESULT ControlDefault(const WindowPtr& w, HFONT* font, UINT message, WPARAM wparam, LPARAM lparam,
                       void (*paint)(const WindowPtr&) = nullptr);

// The brush a control paints its background with: the parent's answer to
// WM_CTLCOLOR* (which also sets the context's colours), else the default.
HBRUSH ControlColor(HWND control, UINT message, HDC dc);

// Draws a control's text with its font (grey when disabled), on a
// transparent background unless asked to keep the context's mode.
void DrawControlText(HDC dc, HFONT font, const std::u16string& text, RECT rect, UINT format, bool enabled,
                     bool transparent = true);

// The height of a line of the control's font (the font model's), for item
// heights and layout.
int FontHeight(HFONT font);

// A class brush value (a COLOR_* index plus one, or a brush).
HBRUSH RealBrush(HBRUSH brush);

// Dialog units of the screen's dpi: value * dpi / 96.
int Dpi(int value96);

// The edit child of a combo box hands the combo its keys (the arrows, F4,
// and Enter and Esc while the list is down): true when the combo took it.
bool ComboEditKey(HWND edit, UINT message, WPARAM key);
// True when the window is a combo box's edit child and the list is down
// (the dialog manager must leave Enter and Esc to the combo then).
bool ComboWantsKeys(HWND edit);
// The combo box's list window reports the mouse: an item under the mouse
// while it is down, and an item clicked.
void ComboListHover(HWND combo, int index);
void ComboListChose(HWND combo, int index);

inline bool IsClass(const Window& w, const char16_t* name) { return EqualsNoCase(w.cls->name, std::u16string_view(name)); }

}  // namespace plat::user
