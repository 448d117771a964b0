// The window manager's state, shared by the window table, the message queues,
// the dialog manager and the controls.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/window.h"

namespace plat::user {

struct ClassInfo {
  std::u16string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int cls_extra = 0;
  int wnd_extra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::u16string menu_name;
  HICON icon_small = nullptr;
  std::vector<BYTE> extra;
  bool system = false;
  int windows = 0;
};

// The private state of a built-in control, kept with its window.
struct ControlData {
  virtual ~ControlData() = default;
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<ClassInfo> cls;
  HWND parent = nullptr;  // for children
  HWND owner = nullptr;   // for top-level windows
  std::vector<HWND> children;  // z order, top first (creation appends at the bottom)
  HINSTANCE instance = nullptr;
  UINT_PTR id = 0;  // a child's id
  HMENU menu = nullptr;  // a top-level window's menu bar
  DWORD style = 0;
  DWORD ex_style = 0;
  std::u16string text;
  RECT rect{};  // window rect: in the parent's client coordinates for a child, screen for others
  WNDPROC proc = nullptr;
  LONG_PTR user_data = 0;
  std::vector<BYTE> extra;
  std::vector<std::pair<std::u16string, HANDLE>> props;
  DWORD thread = 0;
  bool destroying = false;
  bool dialog = false;  // run by the dialog manager
  bool minimized = false;
  bool maximized = false;
  // Painting
  bool needs_paint = false;
  bool erase = false;
  bool internal_paint = false;
  RECT update{};  // client coordinates
  int frame_redraws = 0;
  bool redraw = true;  // WM_SETREDRAW
  std::shared_ptr<ControlData> control;
  std::shared_ptr<ControlData> dialog_data;  // the dialog manager's, for dialogs
  // Scroll bars of the window (SB_HORZ, SB_VERT): range, page, position.
  struct ScrollBar {
    int min = 0, max = 100;
    UINT page = 0;
    int pos = 0;
    bool disabled = false;
  } scroll[2];

  bool IsChild() const { return (style & WS_CHILD) != 0; }
  template <typename T>
  T* Control() const {
    return dynamic_cast<T*>(control.get());
  }
};

using WindowPtr = std::shared_ptr<Window>;

struct Timer {
  HWND window = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  ULONGLONG last = 0;
  DWORD thread = 0;
};

struct QueuedMessage {
  MSG msg{};
  bool input = false;  // from the mouse or keyboard helpers
};

struct State {
  std::recursive_mutex mutex;
  std::map<HWND, WindowPtr> windows;  // ordered by handle: creation order
  std::vector<HWND> top_level;        // z order, top first
  std::uintptr_t next_handle = 0x00030000;
  std::vector<std::shared_ptr<ClassInfo>> classes;
  ATOM next_atom = 0xC000;
  bool system_classes = false;
  std::map<DWORD, std::deque<QueuedMessage>> queues;
  std::map<DWORD, int> quit_codes;  // PostQuitMessage, per thread
  std::vector<Timer> timers;
  UINT_PTR next_thread_timer = 0x7F00;
  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND active = nullptr;
  HWND mouse_window = nullptr;  // the window under the mouse
  HWND track_leave = nullptr;   // TME_LEAVE
  std::vector<LoggedMessage> log;
  std::uint64_t sequence = 0;
  std::map<UINT, bool> keys_down;
  POINT cursor_pos{960, 540};
  HCURSOR cursor = nullptr;
  MSG last_message{};
  bool queue_paints = true;  // the queue hands out WM_PAINT (SetQueuePaints)
  COLORREF colors[31] = {};
  HBRUSH color_brushes[31] = {};
};

State& GetState();

// The window of a handle (null when it is not one; the last error is then
// ERROR_INVALID_WINDOW_HANDLE when set_error).
WindowPtr Find(HWND handle, bool set_error = true);
std::vector<WindowPtr> Snapshot(const std::vector<HWND>& handles);

// Sends through the window's procedure, logging the message.
LRESULT Send(const WindowPtr& window, UINT message, WPARAM wparam, LPARAM lparam);
// Queues a message for the window's thread (input: from the test's mouse or
// keyboard).
bool Post(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool input = false);
// WM_COMMAND to the parent of a control: MAKEWPARAM(id, code), the control.
void NotifyParent(HWND control, WORD code);
// WM_NOTIFY to the parent of a control with the given header (hwndFrom and
// idFrom are filled in).
LRESULT NotifyParentOf(HWND control, NMHDR* header);

// Geometry
RECT ScreenRect(const Window& window);        // window rect in screen coordinates
RECT ClientRect(const Window& window);        // (0, 0, width, height)
POINT ClientOrigin(const Window& window);     // the client area's top left in screen coordinates
RECT NonClientInsets(DWORD style, DWORD ex_style, bool menu);  // left, top, right, bottom widths
void Invalidate(Window& window, const RECT* rect, bool erase);

// Painting: paints a window at once when it has an update region.
void PaintNow(const WindowPtr& window);

// The dialog manager's hook into the pump (dialog.cpp).
BOOL IsDialogMessageForPump(const MSG& msg);
// Runs a modal loop for a window (a dialog or a property sheet) with the
// dialog manager's rules: pump, the next script, pump, the close box, and a
// forced end when nothing ends it.
INT_PTR RunModalLoop(HWND window, HWND owner, const std::u16string& kind, const std::function<bool()>& ended,
                     const std::function<INT_PTR()>& result, const std::function<void(INT_PTR)>& force_end);
// The items of a control's WS_GROUP group, in order (all of them, whatever
// their state).
std::vector<HWND> DialogGroup(HWND control);
// Dialog templates for the property sheets: a module's RT_DIALOG resource, a
// template in memory, a dialog made from one, and a template's client size
// in pixels.
std::optional<DialogTemplateData> LoadDialogTemplate(HINSTANCE instance, LPCWSTR name);
std::optional<DialogTemplateData> DialogTemplateInMemory(const DLGTEMPLATE* dialog);
HWND CreateDialogFromData(const DialogTemplateData& t, HINSTANCE instance, HWND parent, DLGPROC proc, LPARAM param);
SIZE TemplatePixelSize(const DialogTemplateData& t);
// Gives a dialog item the focus as the dialog manager does (selecting the
// text of an edit control first).
void DialogSetFocus(HWND control);

// Built-in classes: the window table registers them all once (and again
// after a reset) with these procedures.
struct SystemClass {
  const char16_t* name;
  UINT style;
  WNDPROC proc;
  int wnd_extra;
  LPCWSTR cursor;  // IDC_* or null
  int background;  // COLOR_* + 1, or 0
};
void RegisterSystemClass(const SystemClass& spec);
WNDPROC ButtonProcedure();
WNDPROC EditProcedure();
WNDPROC StaticProcedure();
WNDPROC ListBoxProcedure();  // "ListBox" and "ComboLBox"
WNDPROC ComboBoxProcedure();
WNDPROC ScrollBarProcedure();
WNDPROC DialogProcedure();
WNDPROC TabProcedure();
WNDPROC TreeViewProcedure();
WNDPROC ListViewProcedure();
WNDPROC ToolTipProcedure();
WNDPROC TrackbarProcedure();
WNDPROC UpDownProcedure();
WNDPROC DateTimeProcedure();

// Text helpers
LRESULT CopyText(const std::u16string& text, WPARAM size, LPARAM buffer);  // WM_GETTEXT's answer
std::u16string TextArg(LPARAM text);                                       // a WM_SETTEXT argument

// The screen's size in pixels.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

}  // namespace plat::user
