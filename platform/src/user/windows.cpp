// The window table: classes, creation and destruction, window slots,
// properties, text and the relations between windows.
#include <algorithm>
#include <cstring>

#include "platform/commctrl.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/sync.h"
#include "user_internal.h"

namespace plat::user {
namespace {

// Puts the window manager back to its starting state. next_handle is left alone, so a handle kept
// from before the reset does not come to name a later window. Clearing system_classes makes the
// next EnsureSystemClasses register the built-in classes again.
ResetRegistration reset_windows("user.windows", ResetRank::kUserAndCom, [] {
  State& s = GetState();
  std::vector<HWND> handles;
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    for (const auto& [handle, window] : s.windows) handles.push_back(handle);
    // Nothing is sent: the procedures may belong to a test that has ended.
    s.windows.clear();
    s.top_level.clear();
    s.classes.clear();
    s.next_atom = 0xC000;
    s.system_classes = false;
    s.queues.clear();
    s.quit_codes.clear();
    s.timers.clear();
    s.next_thread_timer = 0x7F00;
    s.focus = s.capture = s.active = s.mouse_window = s.track_leave = nullptr;
    s.log.clear();
    s.keys_down.clear();
    s.cursor_pos = POINT{kScreenWidth / 2, kScreenHeight / 2};
    s.cursor = nullptr;
    s.last_message = MSG{};
    s.queue_paints = true;
  }
  // The handles were copied beforehand because the table is empty by now; the drawing surfaces are
  // dropped after the mutex is released.
  for (HWND h : handles) gdi::ForgetWindowSurface(h);
});

bool NameEquals(const std::u16string& a, LPCWSTR b) { return EqualsNoCase(a, std::u16string_view(b, WideLength(b))); }

// The class a name (or an atom) stands for, for an instance: the instance's
// own class first, then global and system classes.
std::shared_ptr<ClassInfo> FindClass(LPCWSTR name, HINSTANCE instance) {
  State& s = GetState();
  if (!name) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  auto matches = [&](const ClassInfo& c) {
    // An atom arrives as a small integer in the pointer's place, so it is compared as a number and
    // never read as a string.
    if (IS_INTRESOURCE(name)) return c.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    return NameEquals(c.name, name);
  };
  // Three passes fix the precedence, whatever the order of registration. An instance that
  // registers its own "Button" gets that one, while other instances still reach the built-in class
  // in the last pass. System classes also carry CS_GLOBALCLASS, which is why the second pass has
  // to exclude them explicitly.
  for (const auto& c : s.classes)
    if (!c->system && !(c->style & CS_GLOBALCLASS) && c->instance == instance && matches(*c)) return c;
  for (const auto& c : s.classes)
    if (!c->system && (c->style & CS_GLOBALCLASS) && matches(*c)) return c;
  for (const auto& c : s.classes)
    if (c->system && matches(*c)) return c;
  return nullptr;
}

void EnsureSystemClasses() {
  State& s = GetState();
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (s.system_classes) return;
    // Set before the registration itself, so a nested call returns at once instead of adding every
    // class twice.
    s.system_classes = true;
  }
  constexpr UINT kRedraw = CS_HREDRAW | CS_VREDRAW;
  const SystemClass classes[] = {
      {u"Button", CS_DBLCLKS | CS_PARENTDC | kRedraw, ButtonProcedure(), 0, IDC_ARROW, 0},
      {u"Edit", CS_DBLCLKS | CS_PARENTDC, EditProcedure(), 0, IDC_IBEAM, 0},
      {u"Static", CS_DBLCLKS | CS_PARENTDC, StaticProcedure(), 0, IDC_ARROW, 0},
      {u"ListBox", CS_DBLCLKS | CS_PARENTDC, ListBoxProcedure(), 0, IDC_ARROW, 0},
      {u"ComboLBox", CS_DBLCLKS | CS_SAVEBITS, ListBoxProcedure(), 0, IDC_ARROW, 0},
      {u"ComboBox", CS_DBLCLKS | CS_PARENTDC | kRedraw, ComboBoxProcedure(), 0, IDC_ARROW, 0},
      {u"ScrollBar", CS_DBLCLKS | CS_PARENTDC, ScrollBarProcedure(), 0, IDC_ARROW, 0},
      {u"#32770", CS_DBLCLKS | CS_SAVEBITS, DialogProcedure(), DLGWINDOWEXTRA, IDC_ARROW, COLOR_3DFACE + 1},
      {WC_TABCONTROLW, CS_DBLCLKS | kRedraw, TabProcedure(), 0, IDC_ARROW, 0},
      {WC_TREEVIEWW, CS_DBLCLKS, TreeViewProcedure(), 0, IDC_ARROW, 0},
      {WC_LISTVIEWW, CS_DBLCLKS, ListViewProcedure(), 0, IDC_ARROW, 0},
      {TOOLTIPS_CLASSW, CS_DBLCLKS | CS_SAVEBITS, ToolTipProcedure(), 0, IDC_ARROW, 0},
      {TRACKBAR_CLASSW, CS_DBLCLKS, TrackbarProcedure(), 0, IDC_ARROW, 0},
      {UPDOWN_CLASSW, CS_DBLCLKS | kRedraw, UpDownProcedure(), 0, IDC_ARROW, 0},
      {DATETIMEPICK_CLASSW, CS_DBLCLKS, DateTimeProcedure(), 0, IDC_ARROW, 0},
  };
  for (const SystemClass& c : classes) RegisterSystemClass(c);
}

// Gives the class its atom and puts it in the table. The dialog class has the fixed atom 32770 and
// uses up no number; the others count up from 0xC000, so the first class after a reset gets 0xC000
// and the next 0xC001.
ATOM AddClass(std::shared_ptr<ClassInfo> info) {
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (info->name == u"#32770")
    info->atom = 32770;
  else
    info->atom = s.next_atom++;
  s.classes.push_back(info);
  return info->atom;
}

// Unlinks a window from the one z-order list that holds it, chosen by its current WS_CHILD bit. It
// must therefore run before that bit changes, and the caller holds the mutex. A handle that is not
// in the list is no error.
void RemoveFromParent(State& s, const Window& w) {
  if (w.IsChild()) {
    if (WindowPtr parent = Find(w.parent, false)) {
      auto& c = parent->children;
      c.erase(std::remove(c.begin(), c.end(), w.handle), c.end());
    }
  } else {
    auto& t = s.top_level;
    t.erase(std::remove(t.begin(), t.end(), w.handle), t.end());
  }
}

// WM_DESTROY to the window, then its children, then WM_NCDESTROY.
void DestroyTree(const WindowPtr& w) {
  State& s = GetState();
  Send(w, WM_DESTROY, 0, 0);
  // Each child erases itself from w->children as it goes, so the loop runs over a snapshot.
  // Children that the WM_DESTROY handler already destroyed are left out of it.
  for (const WindowPtr& child : Snapshot(w->children)) {
    // Marks the child so that a DestroyWindow call from one of its own handlers returns at once
    // instead of starting a second teardown.
    child->destroying = true;
    DestroyTree(child);
  }
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // Timers, queued messages and the special roles (focus, capture and so on) are cleared while
    // the handle is still valid, so that the state keeps no reference to a window about to vanish.
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.window == w->handle; }),
                   s.timers.end());
    for (auto& [thread, queue] : s.queues)
      queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const QueuedMessage& m) { return m.msg.hwnd == w->handle; }),
                  queue.end());
    if (s.focus == w->handle) s.focus = nullptr;
    if (s.capture == w->handle) s.capture = nullptr;
    if (s.active == w->handle) s.active = nullptr;
    if (s.mouse_window == w->handle) s.mouse_window = nullptr;
    if (s.track_leave == w->handle) s.track_leave = nullptr;
  }
  // Sent while the window is still in the table: procedures such as StaticProc look their window
  // up first and would ignore the message otherwise.
  Send(w, WM_NCDESTROY, 0, 0);
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // Unlinking a child looks up its parent, which works because a parent leaves the table only
    // after its children are done.
    RemoveFromParent(s, *w);
    s.windows.erase(w->handle);
    // UnregisterClassW refuses a class while this count is above zero, so it has to balance the
    // increment in CreateWindowExW.
    if (w->cls) --w->cls->windows;
  }
  gdi::ForgetWindowSurface(w->handle);
}

// Climbs the parent links from the window. A window is not its own descendant, and the climb ends
// at the first top-level window, so ownership does not count.
bool IsDescendant(HWND ancestor, HWND window) {
  for (WindowPtr w = Find(window, false); w && w->IsChild(); w = Find(w->parent, false))
    if (w->parent == ancestor) return true;
  return false;
}

// Depth first, each parent before its children: if w holds A and B, and A holds A1, the result is
// A, A1, B. Siblings come in z order, top first.
void CollectChildren(const Window& w, std::vector<HWND>* out) {
  for (const WindowPtr& child : Snapshot(w.children)) {
    out->push_back(child->handle);
    CollectChildren(*child, out);
  }
}

// Reads a 4-byte or pointer-sized value from the extra bytes. The whole value must fit: with 8
// bytes, index 4 works for a LONG (4 + 4 = 8) but fails for an 8-byte value (4 + 8 = 12). Negative
// indexes that the callers do not recognise also end here and give ERROR_INVALID_INDEX.
LONG_PTR ReadExtra(const std::vector<BYTE>& extra, int index, std::size_t size) {
  if (index < 0 || static_cast<std::size_t>(index) + size > extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  if (size == sizeof(LONG)) {
    LONG v;
    // Copied bytewise because the index need not be aligned for the type.
    std::memcpy(&v, extra.data() + index, sizeof v);
    return v;
  }
  LONG_PTR v;
  std::memcpy(&v, extra.data() + index, sizeof v);
  return v;
}

// Stores a value and hands back the previous one. The range is tested again here because
// ReadExtra's 0 could be either a failure or a stored zero; on failure the last error is already
// set and nothing is written.
bool WriteExtra(std::vector<BYTE>& extra, int index, std::size_t size, LONG_PTR value, LONG_PTR* old) {
  *old = ReadExtra(extra, index, size);
  if (index < 0 || static_cast<std::size_t>(index) + size > extra.size()) return false;
  if (size == sizeof(LONG)) {
    LONG v = static_cast<LONG>(value);
    std::memcpy(extra.data() + index, &v, sizeof v);
  } else {
    std::memcpy(extra.data() + index, &value, sizeof value);
  }
  return true;
}

// Changes a style between the two notifications. The window may edit styleNew during
// WM_STYLECHANGING, so what is stored is the structure's value and not the argument.
LONG_PTR SetStyle(const WindowPtr& w, int index, DWORD value) {
  DWORD& field = index == GWL_STYLE ? w->style : w->ex_style;
  STYLESTRUCT change{field, value};
  Send(w, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
  // Read again after the message, since the handler may itself have changed the style;
  // WM_STYLECHANGED and the result then report the value really replaced.
  DWORD old = field;
  field = change.styleNew;
  change.styleOld = old;
  Send(w, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
  return static_cast<LONG_PTR>(static_cast<LONG>(old));
}

// Common reader behind GetWindowLongPtrW and GetWindowLongW. The size matters only for the user
// data and the extra bytes; the other slots come back in full and the LONG wrapper cuts them.
LONG_PTR GetLong(HWND window, int index, std::size_t size) {
  WindowPtr w = Find(window);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->IsChild() ? w->parent : w->owner);
    case GWLP_ID:
      // One slot with two meanings, as in CreateWindowExW's menu argument: an id for a child, a
      // menu handle for a top-level window.
      return w->IsChild() ? static_cast<LONG_PTR>(w->id) : reinterpret_cast<LONG_PTR>(w->menu);
    case GWL_STYLE:
      return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(static_cast<LONG>(w->ex_style));
    case GWLP_USERDATA:
      // The LONG form keeps the low 32 bits and sign-extends them, so a stored 0x180000000 reads
      // as the negative 0x80000000.
      return size == sizeof(LONG) ? static_cast<LONG>(w->user_data) : w->user_data;
    default:
      return ReadExtra(w->extra, index, size);
  }
}

// Common writer for both widths; it returns the previous value. Slots are written directly,
// without messages, apart from the styles, which go through SetStyle, and a child's parent, which
// goes through SetParent.
LONG_PTR SetLong(HWND window, int index, LONG_PTR value, std::size_t size) {
  WindowPtr w = Find(window);
  if (!w) return 0;
  LONG_PTR old = 0;
  // A result of 0 may be a true previous value. Clearing the last error first lets the caller tell
  // that from a failure, which sets it.
  SetLastError(ERROR_SUCCESS);
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT:
      if (w->IsChild()) {
        old = reinterpret_cast<LONG_PTR>(w->parent);
        // A child's parent cannot just be overwritten: the children lists of both parents have to
        // change with it.
        SetParent(window, reinterpret_cast<HWND>(value));
      } else {
        old = reinterpret_cast<LONG_PTR>(w->owner);
        // The owner is only a link and has no list of owned windows to update; DestroyWindow finds
        // them by scanning the table.
        w->owner = reinterpret_cast<HWND>(value);
      }
      return old;
    case GWLP_ID:
      if (w->IsChild()) {
        old = static_cast<LONG_PTR>(w->id);
        w->id = static_cast<UINT_PTR>(value);
      } else {
        old = reinterpret_cast<LONG_PTR>(w->menu);
        w->menu = reinterpret_cast<HMENU>(value);
      }
      return old;
    case GWL_STYLE:
    case GWL_EXSTYLE:
      return SetStyle(w, index, static_cast<DWORD>(value));
    case GWLP_USERDATA:
      old = w->user_data;
      // A 32-bit write replaces the whole slot with the sign-extended value, so the upper half of
      // an earlier pointer does not survive.
      w->user_data = size == sizeof(LONG) ? static_cast<LONG>(value) : value;
      return old;
    default:
      WriteExtra(w->extra, index, size, value, &old);
      return old;
  }
}

}  // namespace

State& GetState() {
  static State* state = [] {
    auto* s = new State;  // never destroyed: windows may be used while the process ends
    return s;
  }();
  return *state;
}

// The result is shared ownership, so the window object outlives its removal from the table for as
// long as a caller holds it. The mutex is recursive, which allows this call from code that already
// holds it.
WindowPtr Find(HWND handle, bool set_error) {
  State& s = GetState();
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    auto it = s.windows.find(handle);
    if (it != s.windows.end()) return it->second;
  }
  if (set_error) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

// Turns handles into owning pointers and silently drops those that no longer name a window. Loops
// that send messages use it, since handlers may change the original list.
std::vector<WindowPtr> Snapshot(const std::vector<HWND>& handles) {
  std::vector<WindowPtr> out;
  for (HWND h : handles)
    if (WindowPtr w = Find(h, false)) out.push_back(w);
  return out;
}

void RegisterSystemClass(const SystemClass& spec) {
  auto info = std::make_shared<ClassInfo>();
  info->name = spec.name;
  info->style = spec.style | CS_GLOBALCLASS;
  info->proc = spec.proc;
  info->wnd_extra = spec.wnd_extra;
  info->cursor = spec.cursor ? LoadCursorW(nullptr, spec.cursor) : nullptr;
  // The background is a system colour index plus one stored in the brush handle, so that 0 can
  // mean no background. For "#32770", COLOR_3DFACE + 1 gives 16.
  info->background = spec.background ? reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(spec.background)) : nullptr;
  info->system = true;
  AddClass(std::move(info));
}

// The size counts the terminating zero, while the result does not: "Hello" into a buffer of 4
// stores "Hel" and returns 3. With no buffer or a size of 0, nothing is written.
LRESULT CopyText(const std::u16string& text, WPARAM size, LPARAM buffer) {
  auto* out = reinterpret_cast<WCHAR*>(buffer);
  if (!out || size == 0) return 0;
  std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::copy_n(text.data(), n, out);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

std::u16string TextArg(LPARAM text) {
  auto* p = reinterpret_cast<const WCHAR*>(text);
  return p ? std::u16string(p, WideLength(p)) : std::u16string();
}

}  // namespace plat::user

using namespace plat;
using namespace plat::user;

extern "C" {

// ---------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------
ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  // cbSize must match exactly; a structure of another size is refused before its other fields are
  // used.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EnsureSystemClasses();
  State& s = GetState();
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // A name clashes only within the same instance and not with system classes, so a program may
    // register its own "Edit". FindClass then prefers it for that instance.
    for (const auto& c : s.classes)
      if (!c->system && c->instance == wc->hInstance && !IS_INTRESOURCE(wc->lpszClassName) &&
          EqualsNoCase(c->name, std::u16string_view(wc->lpszClassName, plat::WideLength(wc->lpszClassName)))) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
      }
  }
  auto info = std::make_shared<ClassInfo>();
  info->name = IS_INTRESOURCE(wc->lpszClassName) ? std::u16string() : TextArg(reinterpret_cast<LPARAM>(wc->lpszClassName));
  info->style = wc->style;
  info->proc = wc->lpfnWndProc;
  // Negative sizes become 0, because both counts are later cast to unsigned vector lengths and
  // would turn huge.
  info->cls_extra = std::max(0, wc->cbClsExtra);
  info->wnd_extra = std::max(0, wc->cbWndExtra);
  info->instance = wc->hInstance;
  info->icon = wc->hIcon;
  info->cursor = wc->hCursor;
  info->background = wc->hbrBackground;
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) info->menu_name = TextArg(reinterpret_cast<LPARAM>(wc->lpszMenuName));
  info->icon_small = wc->hIconSm;
  info->extra.assign(static_cast<std::size_t>(info->cls_extra), 0);
  return AddClass(std::move(info));
}

// Widens the older structure, with no small icon, and leaves the checks on the class name to
// RegisterClassExW.
ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style,         wc->lpfnWndProc,   wc->cbClsExtra,
                 wc->cbWndExtra,       wc->hInstance,     wc->hIcon,         wc->hCursor,
                 wc->hbrBackground,    wc->lpszMenuName,  wc->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE instance) {
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  for (auto it = s.classes.begin(); it != s.classes.end(); ++it) {
    const auto& c = *it;
    // System classes are passed over, so an attempt to unregister one ends in
    // ERROR_CLASS_DOES_NOT_EXIST.
    if (c->system || c->instance != instance) continue;
    bool match = IS_INTRESOURCE(class_name) ? c->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(class_name))
                                            : class_name && EqualsNoCase(c->name, std::u16string_view(class_name, plat::WideLength(class_name)));
    if (!match) continue;
    // The window count is kept by CreateWindowExW and DestroyTree. A class in use stays
    // registered, and the search stops here with an error.
    if (c->windows > 0) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
    s.classes.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR class_name, LPWNDCLASSEXW wc) {
  EnsureSystemClasses();
  auto c = FindClass(class_name, instance);
  if (!c || !wc) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *wc = WNDCLASSEXW{sizeof(WNDCLASSEXW), c->style,      c->proc,       c->cls_extra, c->wnd_extra, c->instance,
                    c->icon,             c->cursor,     c->background, nullptr,      class_name,   c->icon_small};
  // The atom doubles as the success value; AddClass hands out nonzero numbers starting at 0xC000,
  // or 32770 for dialogs.
  return c->atom;
}

int GetClassNameW(HWND window, LPWSTR class_name, int size) {
  WindowPtr w = Find(window);
  if (!w || !class_name || size <= 0) return 0;
  return static_cast<int>(CopyText(w->cls->name, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(class_name)));
}

ULONG_PTR GetClassLongPtrW(HWND window, int index) {
  WindowPtr w = Find(window);
  if (!w) return 0;
  const ClassInfo& c = *w->cls;
  switch (index) {
    case GCLP_HBRBACKGROUND:
      return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR:
      return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON:
      return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM:
      return reinterpret_cast<ULONG_PTR>(c.icon_small);
    case GCLP_HMODULE:
      return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_CBWNDEXTRA:
      return static_cast<ULONG_PTR>(c.wnd_extra);
    case GCL_CBCLSEXTRA:
      return static_cast<ULONG_PTR>(c.cls_extra);
    case GCLP_WNDPROC:
      return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE:
      return c.style;
    case GCW_ATOM:
      return c.atom;
    default:
      // Other indexes address the class's extra bytes; an unknown negative one fails there with
      // ERROR_INVALID_INDEX.
      return static_cast<ULONG_PTR>(ReadExtra(c.extra, index, sizeof(ULONG_PTR)));
  }
}

DWORD GetClassLongW(HWND window, int index) { return static_cast<DWORD>(GetClassLongPtrW(window, index)); }

// Changes the ClassInfo shared by all windows of the class, so a new cursor or brush applies to
// existing windows too. A new procedure does not: each window copied the class procedure when it
// was created, so only later windows get it.
ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value) {
  WindowPtr w = Find(window);
  if (!w) return 0;
  // The old value has to be fetched before the switch overwrites it.
  ULONG_PTR old = GetClassLongPtrW(window, index);
  ClassInfo& c = *w->cls;
  switch (index) {
    case GCLP_HBRBACKGROUND:
      c.background = reinterpret_cast<HBRUSH>(value);
      break;
    case GCLP_HCURSOR:
      c.cursor = reinterpret_cast<HCURSOR>(value);
      break;
    case GCLP_HICON:
      c.icon = reinterpret_cast<HICON>(value);
      break;
    case GCLP_HICONSM:
      c.icon_small = reinterpret_cast<HICON>(value);
      break;
    case GCLP_WNDPROC:
      c.proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GCL_STYLE:
      c.style = static_cast<UINT>(value);
      break;
    default: {
      LONG_PTR previous;
      // The atom, the module and the two size counts have no case above, so trying to set them
      // falls through to here and fails the range check.
      if (!WriteExtra(c.extra, index, sizeof(LONG_PTR), value, &previous)) return 0;
      break;
    }
  }
  return old;
}

// ---------------------------------------------------------------------------
// Creation and destruction
// ---------------------------------------------------------------------------
HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  EnsureSystemClasses();
  auto cls = FindClass(class_name, instance);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  bool message_only = parent == HWND_MESSAGE;
  if (message_only) parent = nullptr;
  WindowPtr parent_window;
  if (parent) {
    parent_window = Find(parent);
    if (!parent_window) return nullptr;
  }
  bool child = (style & WS_CHILD) != 0;
  // A child has to have an existing parent, and the code below relies on that when it uses
  // parent_window without a test.
  if (child && !parent_window) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  State& s = GetState();
  auto w = std::make_shared<Window>();
  w->cls = cls;
  w->instance = instance;
  // The window starts out hidden whatever the caller asked for; ShowWindow at the end does the
  // showing once creation has succeeded.
  w->style = style & ~static_cast<DWORD>(WS_VISIBLE);
  w->ex_style = ex_style;
  if (!child) {
    w->style |= WS_CLIPSIBLINGS;
    // With neither WS_CHILD nor WS_POPUP it is an overlapped window, which gets a caption even if
    // none was requested.
    if (!(style & WS_POPUP)) w->style |= WS_CAPTION;
  }
  if (child) {
    w->parent = parent;
    w->id = reinterpret_cast<UINT_PTR>(menu);
  } else {
    // The owner of a top-level window is a top-level window.
    HWND owner = parent;
    // If the given parent is a button inside a dialog, the climb goes from the button to the
    // dialog, and the dialog becomes the owner.
    while (WindowPtr o = Find(owner, false)) {
      if (!o->IsChild()) break;
      owner = o->parent;
    }
    w->owner = owner;
    w->menu = menu;
  }
  // A default x replaces y as well, whatever y holds; in the same way a default width decides the
  // height below.
  if (x == CW_USEDEFAULT) {
    x = child ? 0 : 100;
    y = child ? 0 : 100;
  }
  if (width == CW_USEDEFAULT) {
    width = child ? 0 : 800;
    height = child ? 0 : 600;
  }
  // Negative sizes collapse to empty: x = 10 with a width of -5 gives left = right = 10, so right
  // is never less than left.
  w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  w->proc = cls->proc;
  w->extra.assign(static_cast<std::size_t>(cls->wnd_extra), 0);
  w->thread = GetCurrentThreadId();
  w->dialog = cls->name == u"#32770";
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    w->handle = reinterpret_cast<HWND>(s.next_handle);
    // Handles only grow, 0x30000 then 0x30002 and so on, which makes the handle-ordered map run in
    // creation order.
    s.next_handle += 2;
    s.windows[w->handle] = w;
    ++cls->windows;
    if (child) {
      parent_window->children.push_back(w->handle);
    } else {
      // Above every window but the topmost ones (unless it is topmost itself).
      auto pos = s.top_level.begin();
      // With T1 and T2 topmost above A, a new ordinary window goes in after T2, giving T1, T2, B,
      // A. A new topmost window skips the loop and goes to the very front.
      if (!(ex_style & WS_EX_TOPMOST))
        while (pos != s.top_level.end()) {
          WindowPtr t = Find(*pos, false);
          if (!t || !(t->ex_style & WS_EX_TOPMOST)) break;
          ++pos;
        }
      s.top_level.insert(pos, w->handle);
    }
  }
  // From here on, window procedures run and may destroy the window, so a copy of the handle is
  // kept and checked with IsWindow after them.
  HWND handle = w->handle;
  CREATESTRUCTW cs{param,  instance, menu, parent, height, width, y, x, static_cast<LONG>(w->style), window_name,
                   class_name, ex_style};
  // The window is already in the table, because its procedure looks it up by handle from this
  // first message on. A zero result cancels the creation.
  if (!Send(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    // The handler may have destroyed the window itself before refusing, in which case there is
    // nothing left to destroy.
    if (IsWindow(handle)) DestroyWindow(handle);
    return nullptr;
  }
  // A scratch copy: whatever the handler does to this rectangle leaves w->rect unchanged.
  RECT nc = w->rect;
  Send(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&nc));
  if (Send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (IsWindow(handle)) DestroyWindow(handle);
    return nullptr;
  }
  // WM_CREATE can report success and still have destroyed the window.
  if (!IsWindow(handle)) return nullptr;
  RECT client = ClientRect(*w);
  Send(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  POINT origin = ClientOrigin(*w);
  // WM_MOVE gives a child's position in its parent's client coordinates, and ClientOrigin returns
  // screen coordinates.
  if (child) ScreenToClient(parent, &origin);
  Send(w, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if (child && !(ex_style & WS_EX_NOPARENTNOTIFY) && parent_window)
    Send(parent_window, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, w->id), reinterpret_cast<LPARAM>(handle));
  // Tests the caller's style, since WS_VISIBLE was taken out of w->style above.
  if ((style & WS_VISIBLE) && IsWindow(handle)) ShowWindow(handle, SW_SHOW);
  return IsWindow(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND window) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  // A handler may call DestroyWindow again for a window being torn down; that counts as success
  // and does no further work.
  if (w->destroying) return TRUE;
  w->destroying = true;
  State& s = GetState();
  // Owned windows go first.
  std::vector<HWND> owned;
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // Only the handles are gathered under the lock. Destroying inside the loop would erase entries
    // from the map being walked and send messages with the mutex held.
    for (const auto& [handle, other] : s.windows)
      if (!other->IsChild() && other->owner == window) owned.push_back(handle);
  }
  for (HWND o : owned) DestroyWindow(o);
  // The focus leaves the window and its children.
  HWND focus = GetFocus();
  // Focus and capture are given up before DestroyTree, while the window and its children can still
  // receive the messages this causes. A child's focus passes to its parent.
  if (focus == window || IsDescendant(window, focus)) SetFocus(w->IsChild() ? w->parent : nullptr);
  if (GetCapture() == window || IsDescendant(window, GetCapture())) ReleaseCapture();
  if (!w->IsChild() && (w->style & WS_VISIBLE))
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A parent that is itself being destroyed is not told about each child it loses, and neither is
  // one whose child has WS_EX_NOPARENTNOTIFY.
  if (w->IsChild() && !(w->ex_style & WS_EX_NOPARENTNOTIFY))
    if (WindowPtr parent = Find(w->parent, false))
      if (!parent->destroying)
        Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, w->id), reinterpret_cast<LPARAM>(window));
  DestroyTree(w);
  return TRUE;
}

BOOL IsWindow(HWND window) { return Find(window, false) != nullptr; }

BOOL IsChild(HWND parent, HWND window) { return IsDescendant(parent, window) ? TRUE : FALSE; }

HWND GetParent(HWND window) {
  WindowPtr w = Find(window);
  if (!w) return nullptr;
  return w->IsChild() ? w->parent : w->owner;
}

// Moves a window between the children lists and the top-level list, and returns the former parent.
// A null result can also mean that the window was top-level before.
HWND SetParent(HWND window, HWND parent) {
  WindowPtr w = Find(window);
  if (!w) return nullptr;
  WindowPtr p;
  if (parent) {
    p = Find(parent);
    if (!p) return nullptr;
  }
  State& s = GetState();
  HWND old = w->IsChild() ? w->parent : nullptr;
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // Must come before the style changes below, because RemoveFromParent uses the WS_CHILD bit to
  // pick the list to search.
  RemoveFromParent(s, *w);
  if (p) {
    w->parent = parent;
    w->style |= WS_CHILD;
    w->style &= ~static_cast<DWORD>(WS_POPUP);
    p->children.push_back(window);
  } else {
    w->parent = nullptr;
    w->style &= ~static_cast<DWORD>(WS_CHILD);
    // Without a parent the window becomes top-level and goes to the top of the z order.
    s.top_level.insert(s.top_level.begin(), window);
  }
  return old;
}

HWND GetAncestor(HWND window, UINT flags) {
  WindowPtr w = Find(window);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT:
      return w->IsChild() ? w->parent : GetDesktopWindow();
    case GA_ROOT:
      // Follows parents up to the first window that is no child; if a parent is no longer in the
      // table, the last window reached is the answer.
      while (w->IsChild()) {
        WindowPtr p = Find(w->parent, false);
        if (!p) break;
        w = p;
      }
      return w->handle;
    case GA_ROOTOWNER: {
      // Finds the root first and then follows owners. For a button in a dialog owned by a main
      // window, GA_ROOT gives the dialog and GA_ROOTOWNER the main window.
      HWND root = GetAncestor(window, GA_ROOT);
      for (WindowPtr r = Find(root, false); r && r->owner;) {
        WindowPtr o = Find(r->owner, false);
        if (!o) break;
        r = o;
        root = r->handle;
      }
      return root;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// A fixed handle below 0x30000, where created windows start, so it cannot collide with one. It has
// no entry in the table, so Find does not know it.
HWND GetDesktopWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x00010010)); }

HWND GetWindow(HWND window, UINT command) {
  WindowPtr w = Find(window);
  if (!w) return nullptr;
  State& s = GetState();
  // The sibling list is copied under the lock and then searched freely. It is in z order, so
  // GW_HWNDNEXT means the window just below and GW_HWNDPREV the one just above.
  std::vector<HWND> siblings;
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (w->IsChild()) {
      if (WindowPtr p = Find(w->parent, false)) siblings = p->children;
    } else {
      siblings = s.top_level;
    }
  }
  auto pos = std::find(siblings.begin(), siblings.end(), window);
  switch (command) {
    case GW_HWNDFIRST:
      return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST:
      return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT:
      // A window missing from its list has no neighbours, and the bottom one has no next; both
      // cases give null.
      return pos == siblings.end() || pos + 1 == siblings.end() ? nullptr : *(pos + 1);
    case GW_HWNDPREV:
      return pos == siblings.end() || pos == siblings.begin() ? nullptr : *(pos - 1);
    case GW_OWNER:
      return w->IsChild() ? nullptr : w->owner;
    case GW_CHILD:
      return w->children.empty() ? nullptr : w->children.front();
    case GW_ENABLEDPOPUP: {
      std::lock_guard<std::recursive_mutex> lock(s.mutex);
      // Walks from the top of the z order, so of several visible, enabled windows owned by this
      // one the uppermost is returned.
      for (HWND t : s.top_level) {
        WindowPtr o = Find(t, false);
        if (o && o->owner == window && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return t;
      }
      return nullptr;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND GetTopWindow(HWND window) {
  if (!window) {
    State& s = GetState();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.top_level.empty() ? nullptr : s.top_level.front();
  }
  return GetWindow(window, GW_CHILD);
}

// Gathers all descendants first and calls back afterwards, so the callback may create or destroy
// windows. A null parent means the descendants of every top-level window, but not those windows
// themselves.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lparam) {
  if (!callback) return FALSE;
  std::vector<HWND> all;
  if (parent) {
    WindowPtr p = Find(parent);
    if (!p) return FALSE;
    CollectChildren(*p, &all);
  } else {
    std::vector<HWND> top;
    {
      State& s = GetState();
      std::lock_guard<std::recursive_mutex> lock(s.mutex);
      top = s.top_level;
    }
    for (const WindowPtr& t : Snapshot(top)) CollectChildren(*t, &all);
  }
  // A window destroyed by an earlier callback is skipped. A callback that returns FALSE ends the
  // walk, yet the function still returns TRUE.
  for (HWND h : all)
    if (IsWindow(h) && !callback(h, lparam)) break;
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM lparam) {
  if (!callback) return FALSE;
  std::vector<HWND> top;
  {
    State& s = GetState();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    top = s.top_level;
  }
  // Works on a copy in z order; windows created by the callback are not visited.
  for (HWND h : top)
    if (IsWindow(h) && !callback(h, lparam)) break;
  return TRUE;
}

HWND FindWindowExW(HWND parent, HWND after, LPCWSTR class_name, LPCWSTR window_name) {
  std::vector<HWND> list;
  if (parent) {
    WindowPtr p = Find(parent);
    if (!p) return nullptr;
    list = p->children;
  } else {
    State& s = GetState();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    list = s.top_level;
  }
  auto pos = list.begin();
  if (after) {
    // The search resumes just below this window, so passing the previous result steps through all
    // matches. A window that is not in the list ends the search with null.
    pos = std::find(list.begin(), list.end(), after);
    if (pos == list.end()) return nullptr;
    ++pos;
  }
  for (; pos != list.end(); ++pos) {
    WindowPtr w = Find(*pos, false);
    if (!w) continue;
    if (class_name) {
      bool match = IS_INTRESOURCE(class_name) ? w->cls->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(class_name))
                                              : NameEquals(w->cls->name, class_name);
      if (!match) continue;
    }
    // The title must match exactly, including case, unlike the class name. It is compared with the
    // stored text, without sending WM_GETTEXT, and a null title accepts any window.
    if (window_name && w->text != TextArg(reinterpret_cast<LPARAM>(window_name))) continue;
    return w->handle;
  }
  return nullptr;
}

HWND FindWindowW(LPCWSTR class_name, LPCWSTR window_name) { return FindWindowExW(nullptr, nullptr, class_name, window_name); }

DWORD GetWindowThreadProcessId(HWND window, LPDWORD process_id) {
  WindowPtr w = Find(window);
  if (!w) return 0;
  if (process_id) *process_id = GetCurrentProcessId();
  return w->thread;
}

// ---------------------------------------------------------------------------
// Slots
// ---------------------------------------------------------------------------
LONG_PTR GetWindowLongPtrW(HWND window, int index) { return GetLong(window, index, sizeof(LONG_PTR)); }
// The two widths differ only in the size passed on; the LONG versions below cut the result to 32
// bits.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) { return SetLong(window, index, value, sizeof(LONG_PTR)); }
LONG GetWindowLongW(HWND window, int index) { return static_cast<LONG>(GetLong(window, index, sizeof(LONG))); }
LONG SetWindowLongW(HWND window, int index, LONG value) { return static_cast<LONG>(SetLong(window, index, value, sizeof(LONG))); }

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------
BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  // Goes through the window's procedure so that a control can react to its new text, as StaticProc
  // does by repainting.
  return Send(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR text, int size) {
  WindowPtr w = Find(window);
  if (!w || !text || size <= 0) return 0;
  // Leaves the caller with an empty string if the procedure copies nothing.
  text[0] = 0;
  return static_cast<int>(Send(w, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND window) {
  WindowPtr w = Find(window);
  if (!w) return 0;
  return static_cast<int>(Send(w, WM_GETTEXTLENGTH, 0, 0));
}

// ---------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------
BOOL SetPropW(HWND window, LPCWSTR name, HANDLE data) {
  WindowPtr w = Find(window);
  if (!w || !name) return FALSE;
  // An atom name is turned into text, so atom 5 is stored as "#5" and shares its entry with the
  // string "#5". GetPropW and RemovePropW build their keys in the same way and must stay in step
  // with this.
  std::u16string key = IS_INTRESOURCE(name) ? u"#" + plat::ToUtf16(std::to_string(reinterpret_cast<ULONG_PTR>(name)))
                                            : TextArg(reinterpret_cast<LPARAM>(name));
  // Names compare without case, and setting an existing one replaces its value, so each name has
  // one entry.
  for (auto& [k, v] : w->props)
    if (EqualsNoCase(k, key)) {
      v = data;
      return TRUE;
    }
  w->props.emplace_back(key, data);
  return TRUE;
}

HANDLE GetPropW(HWND window, LPCWSTR name) {
  // A missing window gives null without setting the last error, unlike in SetPropW.
  WindowPtr w = Find(window, false);
  if (!w || !name) return nullptr;
  std::u16string key = IS_INTRESOURCE(name) ? u"#" + plat::ToUtf16(std::to_string(reinterpret_cast<ULONG_PTR>(name)))
                                            : TextArg(reinterpret_cast<LPARAM>(name));
  for (const auto& [k, v] : w->props)
    if (EqualsNoCase(k, key)) return v;
  return nullptr;
}

HANDLE RemovePropW(HWND window, LPCWSTR name) {
  WindowPtr w = Find(window, false);
  if (!w || !name) return nullptr;
  std::u16string key = IS_INTRESOURCE(name) ? u"#" + plat::ToUtf16(std::to_string(reinterpret_cast<ULONG_PTR>(name)))
                                            : TextArg(reinterpret_cast<LPARAM>(name));
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (EqualsNoCase(it->first, key)) {
      // The value is saved first because erasing invalidates the iterator.
      HANDLE v = it->second;
      w->props.erase(it);
      return v;
    }
  return nullptr;
}

int EnumPropsW(HWND window, PROPENUMPROCW callback) {
  WindowPtr w = Find(window);
  if (!w || !callback) return -1;
  // Runs over a copy, so the callback may remove or add properties without disturbing the loop.
  auto props = w->props;
  // -1 stands when there are no properties. Otherwise the result is what the last callback
  // returned, which is 0 if it stopped the enumeration.
  int last = -1;
  for (const auto& [k, v] : props) {
    last = callback(window, k.c_str(), v);
    if (!last) break;
  }
  return last;
}

}  // extern "C"

namespace plat {

std::vector<HWND> AllWindows() {
  user::State& s = user::GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  std::vector<HWND> out;
  for (const auto& [handle, w] : s.windows) out.push_back(handle);
  return out;
}

std::u16string WindowClassName(HWND window) {
  user::WindowPtr w = user::Find(window, false);
  return w ? w->cls->name : std::u16string();
}

// Reads the stored text directly and sends no message, so it bypasses a procedure that answers
// WM_GETTEXT in its own way. An unknown handle gives an empty string.
std::u16string WindowText(HWND window) {
  user::WindowPtr w = user::Find(window, false);
  return w ? w->text : std::u16string();
}

}  // namespace plat
