// Focus, activation, capture, the keyboard and the mouse, and the helpers
// through which tests play the user.
#include <algorithm>
#include <cctype>

#include "platform/kernel.h"
#include "platform/library.h"
#include "user_internal.h"

namespace plat::user {
namespace {

// Keeps focus, active window, capture, pressed keys, cursor and mouse position in one State behind
// a recursive mutex, and plays user input as posted messages. Focus, activation and capture change
// under the lock, and the affected windows are told after it is released, so handlers see the new
// state. The input helpers first update the key table, then post to the capture window, the focus
// or the given window, and pump. TranslateMessage reads the same table to make characters, so
// modifiers have to stay down until pumping ends.
bool KeyDown(UINT vk) {
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  auto it = s.keys_down.find(vk);
  return it != s.keys_down.end() && it->second;
}

// Reads the key table at the moment of the call. MouseDown marks its button before calling and
// MouseUp clears it before, so a press carries its own button's flag and a release does not.
WPARAM MouseKeys(WPARAM button) {
  WPARAM keys = button;
  if (KeyDown(VK_LBUTTON)) keys |= MK_LBUTTON;
  if (KeyDown(VK_RBUTTON)) keys |= MK_RBUTTON;
  if (KeyDown(VK_SHIFT)) keys |= MK_SHIFT;
  if (KeyDown(VK_CONTROL)) keys |= MK_CONTROL;
  return keys;
}

// A client rectangle starts at 0,0, so half of right and bottom is the middle: 101 by 21 gives
// (50, 10).
POINT Centre(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return POINT{r.right / 2, r.bottom / 2};
}

// Puts a mouse message into the queue of the window under the mouse (or of
// the capture window) and pumps.
void DeliverMouse(HWND window, POINT client, UINT message, WPARAM keys) {
  State& s = GetState();
  POINT screen = client;
  // When the position cannot be converted, nothing is delivered and the stored mouse position
  // stays as it was.
  if (!ClientToScreen(window, &screen)) return;
  HWND capture = GetCapture();
  // A captured mouse goes to the capture window, with the point recomputed for it. Point (5,5) in
  // a client area at screen (100,100) is (105,105), and for a capture window whose client area
  // starts at (90,80) it becomes (15,25).
  HWND target = capture ? capture : window;
  POINT local = screen;
  ScreenToClient(target, &local);
  HWND leave = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.cursor_pos = screen;
    // A leave request serves once: it is cleared as the mouse reaches another target, and that
    // window has to call TrackMouseEvent again for the next leave.
    if (s.track_leave && s.track_leave != target) {
      leave = s.track_leave;
      s.track_leave = nullptr;
    }
    s.mouse_window = target;
  }
  if (leave) Post(leave, WM_MOUSELEAVE, 0, 0, true);
  bool button_down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
                     message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDOWN;
  // Activation comes before the press is posted, so the window handles the click when it is
  // already active. WS_EX_NOACTIVATE on the root window prevents this.
  if (button_down) {
    HWND root = GetAncestor(target, GA_ROOT);
    bool activates = !(GetWindowLongW(root, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
    if (root && activates && GetActiveWindow() != root) SetActiveWindow(root);
  }
  // The casts keep the low 16 bits with their sign. A captured drag can leave the window on the
  // left: -3 travels as 0xFFFD, and GET_X_LPARAM reads it back as -3.
  Post(target, message, keys, MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(local.x)),
                                         static_cast<WORD>(static_cast<SHORT>(local.y))),
       true);
  PumpMessages();
}

// Without a focus window the keys go to the active window. The result is null when there is
// neither, and callers then post nothing.
HWND KeyTarget() {
  HWND focus = GetFocus();
  return focus ? focus : GetActiveWindow();
}

// Packs the fields of a key message: repeat count 1, the scan code from bit 16, bit 29 for Alt,
// and bits 30 and 31 on release. 'A' has scan code 0x1E, so its press is 0x001E0001 and its
// release 0xC01E0001.
LPARAM KeyLParam(UINT vk, bool up, bool alt) {
  UINT scan = MapVirtualKeyW(vk, 0);
  LPARAM l = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
  if (alt) l |= 1 << 29;
  if (up) l |= static_cast<LPARAM>(0xC0000000u);
  return l;
}

struct CharKey {
  char16_t plain;
  char16_t shifted;
  UINT vk;
};
// Searched in both directions, by key in CharFromKey and by character in KeyForChar. Letters are
// missing because both compute them.
constexpr CharKey kCharKeys[] = {
    {u'0', u')', '0'},  {u'1', u'!', '1'},  {u'2', u'@', '2'},  {u'3', u'#', '3'},  {u'4', u'$', '4'},
    {u'5', u'%', '5'},  {u'6', u'^', '6'},  {u'7', u'&', '7'},  {u'8', u'*', '8'},  {u'9', u'(', '9'},
    {u' ', u' ', VK_SPACE}, {u';', u':', 0xBA}, {u'=', u'+', 0xBB}, {u',', u'<', 0xBC}, {u'-', u'_', 0xBD},
    {u'.', u'>', 0xBE}, {u'/', u'?', 0xBF}, {u'`', u'~', 0xC0}, {u'[', u'{', 0xDB}, {u'\\', u'|', 0xDC},
    {u']', u'}', 0xDD}, {u'\'', u'"', 0xDE},
};

}  // namespace

// The character of a key on the layer's keyboard (a US layout).
char16_t CharFromKey(UINT vk, bool shift, bool ctrl) {
  // Letter keys have the codes of the capitals. Ctrl takes precedence over Shift and gives the
  // place in the alphabet, so Ctrl+C is 3, the value the edit control takes as copy.
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return static_cast<char16_t>(vk - 'A' + 1);
    return static_cast<char16_t>(shift ? vk : vk - 'A' + 'a');
  }
  // Other keys give no character with Ctrl, so this test has to stand before Return, Tab and the
  // table.
  if (ctrl) return 0;
  switch (vk) {
    case VK_RETURN:
      return u'\r';
    case VK_BACK:
      return u'\b';
    case VK_TAB:
      return u'\t';
    case VK_ESCAPE:
      return 0x1B;
    default:
      break;
  }
  if (vk >= 0x60 && vk <= 0x69) return static_cast<char16_t>(u'0' + (vk - 0x60));  // numeric pad
  for (const auto& k : kCharKeys)
    if (k.vk == vk) return shift ? k.shifted : k.plain;
  // Zero means that the key types nothing, and TranslateMessage then posts no character.
  return 0;
}

// The key (and whether Shift is needed) that types a character; vk 0 when
// the keyboard has none.
UINT KeyForChar(char16_t c, bool* shift) {
  *shift = false;
  if (c >= u'a' && c <= u'z') return static_cast<UINT>(c - u'a' + 'A');
  if (c >= u'A' && c <= u'Z') {
    *shift = true;
    return static_cast<UINT>(c);
  }
  if (c == u'\r' || c == u'\n') return VK_RETURN;
  if (c == u'\t') return VK_TAB;
  if (c == u'\b') return VK_BACK;
  for (const auto& k : kCharKeys) {
    // The unshifted column is tested first, so a space, which stands in both columns, is typed
    // without Shift.
    if (k.plain == c) return k.vk;
    if (k.shifted == c) {
      *shift = true;
      return k.vk;
    }
  }
  return 0;
}

}  // namespace plat::user

using namespace plat;
using namespace plat::user;

extern "C" {

// Type 0 turns a key into its scan code and type 1 goes the other way: 'A' gives 0x1E, and 0x1E
// gives 'A'. Another type, or a code missing from the table, gives 0, which KeyLParam then puts
// into the message as it is.
UINT MapVirtualKeyW(UINT code, UINT type) {
  // Scan codes of the US keyboard for the keys the layer types.
  static const struct {
    UINT vk, scan;
  } kScan[] = {{VK_ESCAPE, 0x01}, {'1', 0x02},      {'2', 0x03},     {'3', 0x04},     {'4', 0x05},   {'5', 0x06},
               {'6', 0x07},       {'7', 0x08},      {'8', 0x09},     {'9', 0x0A},     {'0', 0x0B},   {VK_BACK, 0x0E},
               {VK_TAB, 0x0F},    {'Q', 0x10},      {'W', 0x11},     {'E', 0x12},     {'R', 0x13},   {'T', 0x14},
               {'Y', 0x15},       {'U', 0x16},      {'I', 0x17},     {'O', 0x18},     {'P', 0x19},   {VK_RETURN, 0x1C},
               {VK_CONTROL, 0x1D}, {'A', 0x1E},     {'S', 0x1F},     {'D', 0x20},     {'F', 0x21},   {'G', 0x22},
               {'H', 0x23},       {'J', 0x24},      {'K', 0x25},     {'L', 0x26},     {VK_SHIFT, 0x2A}, {'Z', 0x2C},
               {'X', 0x2D},       {'C', 0x2E},      {'V', 0x2F},     {'B', 0x30},     {'N', 0x31},   {'M', 0x32},
               {VK_MENU, 0x38},   {VK_SPACE, 0x39}, {VK_F1, 0x3B},   {VK_F2, 0x3C},   {VK_F3, 0x3D}, {VK_F4, 0x3E},
               {VK_F5, 0x3F},     {VK_F10, 0x44},   {VK_HOME, 0x47}, {VK_UP, 0x48},   {VK_PRIOR, 0x49}, {VK_LEFT, 0x4B},
               {VK_RIGHT, 0x4D},  {VK_END, 0x4F},   {VK_DOWN, 0x50}, {VK_NEXT, 0x51}, {VK_INSERT, 0x52}, {VK_DELETE, 0x53}};
  for (const auto& e : kScan) {
    if (type == 0 && e.vk == code) return e.scan;
    if (type == 1 && e.scan == code) return e.vk;
  }
  return 0;
}

HWND SetFocus(HWND window) {
  State& s = GetState();
  if (window && !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (window) {
    HWND root = GetAncestor(window, GA_ROOT);
    // The top-level window is activated first. Its handlers may set a focus of their own, which is
    // why the old focus is read only afterwards.
    if (root && GetActiveWindow() != root) SetActiveWindow(root);
  }
  HWND old;
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    old = s.focus;
    // Setting the focus where it already is sends no messages, so handlers that set it again do
    // not loop.
    if (old == window) return old;
    // The new focus is in place when the old window hears that it lost it.
    s.focus = window;
  }
  if (WindowPtr o = Find(old, false)) Send(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  if (WindowPtr n = Find(window, false)) {
    bool still;
    {
      std::lock_guard<std::recursive_mutex> lock(s.mutex);
      // The WM_KILLFOCUS handler may have moved the focus on. That inner call has sent its own
      // messages, so WM_SETFOCUS to this window would be wrong by now.
      still = s.focus == window;
    }
    if (still) Send(n, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  // Handlers may have destroyed the old window in the meantime, so its handle is checked before it
  // is returned.
  return IsWindow(old) ? old : nullptr;
}

HWND GetFocus() {
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.focus;
}

HWND SetActiveWindow(HWND window) {
  State& s = GetState();
  if (window) {
    WindowPtr w = Find(window);
    if (!w) return nullptr;
    // A child cannot be active itself; its top-level window takes its place. Passing null leaves
    // no window active.
    if (w->IsChild()) window = GetAncestor(window, GA_ROOT);
  }
  HWND old;
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    old = s.active;
    if (old == window) return old;
    s.active = window;
  }
  if (WindowPtr o = Find(old, false)) {
    // The old window hears of its loss before the new one is told, and each gets WM_NCACTIVATE
    // ahead of WM_ACTIVATE. s.active already names the new window during all four messages.
    Send(o, WM_NCACTIVATE, FALSE, 0);
    Send(o, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(window));
  }
  if (WindowPtr n = Find(window, false)) {
    Send(n, WM_NCACTIVATE, TRUE, 0);
    // The high word tells the handler whether the window is minimized.
    Send(n, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, n->minimized ? 1 : 0), reinterpret_cast<LPARAM>(old));
  }
  return IsWindow(old) ? old : nullptr;
}

HWND GetActiveWindow() {
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.active;
}

// There is one active window for the whole layer, so foreground and active are the same.
HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND window) {
  if (!IsWindow(window)) return FALSE;
  SetActiveWindow(window);
  return TRUE;
}

HWND SetCapture(HWND window) {
  State& s = GetState();
  HWND old;
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    old = s.capture;
    // A null or invalid handle ends the capture instead of leaving the old one in place.
    s.capture = IsWindow(window) ? window : nullptr;
  }
  // Capturing again for the same window is silent. Another owner learns in lparam who takes over.
  if (old && old != window)
    if (WindowPtr o = Find(old, false)) Send(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return old;
}

BOOL ReleaseCapture() {
  State& s = GetState();
  HWND old;
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    old = s.capture;
    // Cleared before the message goes out, so a handler of WM_CAPTURECHANGED that calls GetCapture
    // gets null. Without a capture the call still returns TRUE.
    s.capture = nullptr;
  }
  if (WindowPtr o = Find(old, false)) Send(o, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.capture;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track) {
  if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // A query answers through the caller's own structure and changes no state.
  if (track->dwFlags & TME_QUERY) {
    track->dwFlags = s.track_leave ? TME_LEAVE : 0;
    track->hwndTrack = s.track_leave;
    return TRUE;
  }
  // Requests without TME_LEAVE, such as hover alone, succeed and do nothing.
  if (!(track->dwFlags & TME_LEAVE)) return TRUE;
  if (track->dwFlags & TME_CANCEL) {
    // Cancelling affects only a request of the same window; another window's request stays.
    if (s.track_leave == track->hwndTrack) s.track_leave = nullptr;
    return TRUE;
  }
  if (!Find(track->hwndTrack)) return FALSE;
  // mouse_window is the last target of DeliverMouse, so SetCursorPos does not influence this test.
  if (s.mouse_window != track->hwndTrack) {
    // The mouse is not over the window: the leave comes at once.
    Post(track->hwndTrack, WM_MOUSELEAVE, 0, 0, true);
    return TRUE;
  }
  // There is room for one request, so a new one replaces that of another window. DeliverMouse
  // posts the leave when the target changes.
  s.track_leave = track->hwndTrack;
  return TRUE;
}

BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT track) { return TrackMouseEvent(track); }

// Only the high bit is reported, and the toggle bit stays 0 for keys such as Caps Lock. The result
// is negative while the key is down.
SHORT GetKeyState(int virtual_key) { return KeyDown(static_cast<UINT>(virtual_key)) ? static_cast<SHORT>(0x8000) : 0; }

SHORT GetAsyncKeyState(int virtual_key) { return GetKeyState(virtual_key); }

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  *point = s.cursor_pos;
  return TRUE;
}

// Stores the position without posting WM_MOUSEMOVE or changing mouse_window; tests that need the
// message use MoveMouse.
BOOL SetCursorPos(int x, int y) {
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.cursor_pos = POINT{x, y};
  return TRUE;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  if (!name) return nullptr;
  // Without an instance the name must be an integer id of a system cursor, and a string name
  // fails. With an instance the cursor is loaded as a shared image from that module.
  if (!instance) {
    if (!IS_INTRESOURCE(name)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    return plat::SystemCursor(name);
  }
  return static_cast<HCURSOR>(LoadImageW(instance, name, IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
}

HCURSOR SetCursor(HCURSOR cursor) {
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  HCURSOR old = s.cursor;
  s.cursor = cursor;
  return old;
}

HCURSOR GetCursor() {
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.cursor;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  bool alt = (msg->lParam & (1 << 29)) != 0;
  // Alt switches the Ctrl rule off, so Ctrl+Alt+A gives "a" and not 1. The key states are those of
  // now, not of the time when the message was posted.
  char16_t c = CharFromKey(static_cast<UINT>(msg->wParam), KeyDown(VK_SHIFT), KeyDown(VK_CONTROL) && !alt);
  if (!c) return FALSE;
  // A key pressed with Alt becomes WM_SYSCHAR: Alt+F posts "f" that way. The key's lParam is
  // passed on, so scan code and Alt bit stay readable.
  Post(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, c, msg->lParam, true);
  return TRUE;
}

}  // extern "C"

namespace plat {

HCURSOR SystemCursor(LPCWSTR id) {
  if (!IS_INTRESOURCE(id)) return nullptr;
  auto n = static_cast<std::uintptr_t>(reinterpret_cast<ULONG_PTR>(id));
  // Ids outside this range have no handle. Inside it, the handles lie 4 apart, so id 32512 gives
  // 0x50000 + 0x1FC00 = 0x6FC00, the same at each call.
  if (n < 32512 || n > 32651) return nullptr;
  // One fixed handle per system cursor, far from every other handle.
  return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x00050000) + n * 4);
}

// Changes the table alone and sends no message, so a test can hold a modifier across several calls
// and must release it itself.
void SetKeyDown(UINT virtual_key, bool down) {
  user::State& s = user::GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.keys_down[virtual_key] = down;
}

void MoveMouse(HWND window, POINT point) { user::DeliverMouse(window, point, WM_MOUSEMOVE, user::MouseKeys(0)); }

void MouseDown(HWND window, POINT point, bool right) {
  SetKeyDown(right ? VK_RBUTTON : VK_LBUTTON, true);
  user::DeliverMouse(window, point, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, user::MouseKeys(0));
}

void MouseUp(HWND window, POINT point, bool right) {
  SetKeyDown(right ? VK_RBUTTON : VK_LBUTTON, false);
  user::DeliverMouse(window, point, right ? WM_RBUTTONUP : WM_LBUTTONUP, user::MouseKeys(0));
}

void Click(HWND window, POINT point, DWORD keys) {
  if (keys & MK_SHIFT) SetKeyDown(VK_SHIFT, true);
  if (keys & MK_CONTROL) SetKeyDown(VK_CONTROL, true);
  // The move goes first, so the window sees the mouse arrive and mouse_window is set before the
  // press. The modifiers stay down until the release has been pumped.
  MoveMouse(window, point);
  MouseDown(window, point);
  MouseUp(window, point);
  if (keys & MK_SHIFT) SetKeyDown(VK_SHIFT, false);
  if (keys & MK_CONTROL) SetKeyDown(VK_CONTROL, false);
}

void Click(HWND window) { Click(window, user::Centre(window)); }

void RightClick(HWND window, POINT point) {
  MoveMouse(window, point);
  MouseDown(window, point, true);
  MouseUp(window, point, true);
}

void RightClick(HWND window) { RightClick(window, user::Centre(window)); }

void DoubleClick(HWND window, POINT point) {
  Click(window, point);
  // Looked up after the first click, whose handlers may have changed the capture. The class of the
  // window that gets the message decides.
  HWND target = GetCapture() ? GetCapture() : window;
  // Without CS_DBLCLKS the second press is an ordinary WM_LBUTTONDOWN, as Windows does it.
  bool dbl = (GetClassLongW(target, GCL_STYLE) & CS_DBLCLKS) != 0;
  SetKeyDown(VK_LBUTTON, true);
  user::DeliverMouse(window, point, dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, user::MouseKeys(0));
  MouseUp(window, point);
}

void PressKey(UINT virtual_key, std::vector<UINT> modifiers) {
  for (UINT m : modifiers) SetKeyDown(m, true);
  // Read after the modifiers are set, so an Alt among them counts. The release reuses both values
  // and thus matches the press in its kind of message.
  bool alt = user::KeyDown(VK_MENU);
  bool sys = alt || virtual_key == VK_F10;
  if (HWND target = user::KeyTarget()) {
    SetKeyDown(virtual_key, true);
    user::Post(target, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, virtual_key, user::KeyLParam(virtual_key, false, alt), true);
    PumpMessages();
  }
  SetKeyDown(virtual_key, false);
  // The target is looked up again, since the press may have moved the focus; after a Tab the
  // release goes to the newly focused window.
  if (HWND target = user::KeyTarget()) {
    user::Post(target, sys ? WM_SYSKEYUP : WM_KEYUP, virtual_key, user::KeyLParam(virtual_key, true, alt), true);
    PumpMessages();
  }
  for (UINT m : modifiers) SetKeyDown(m, false);
}

void PressAccessKey(char16_t letter) {
  char16_t upper = letter >= u'a' && letter <= u'z' ? static_cast<char16_t>(letter - u'a' + u'A') : letter;
  bool shift = false;
  UINT vk = user::KeyForChar(upper, &shift);
  if (upper >= u'A' && upper <= u'Z') vk = upper;
  // A character without a key is dropped. The Shift result is not used, so only Alt is held down.
  if (!vk) return;
  PressKey(vk, {VK_MENU});
}

void TypeText(std::u16string_view text) {
  for (char16_t c : text) {
    bool shift = false;
    UINT vk = user::KeyForChar(c, &shift);
    // Each character is a full press and release, with Shift where the layout needs it: "a!"
    // becomes A, then Shift+1. The target is found anew for each, so text follows a focus that
    // moves while typing.
    if (vk) {
      PressKey(vk, shift ? std::vector<UINT>{VK_SHIFT} : std::vector<UINT>{});
    } else if (HWND target = user::KeyTarget()) {
      // A character no key gives (an input method's): WM_CHAR alone.
      user::Post(target, WM_CHAR, c, 1, true);
      PumpMessages();
    }
  }
}

}  // namespace plat
