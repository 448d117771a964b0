// The up-down control ("msctls_updown32") with its buddy window.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "comctl_internal.h"

namespace plat::user {
namespace {

// State of one up-down control. lower and upper stay as the caller gave them, so lower may be the
// larger; their order decides which way the up arrow counts. Code that needs real bounds goes
// through Low and High.
struct UpDownData : ControlData {
  int lower = 100;  // Windows' default range: 100 down to 0
  int upper = 0;
  int pos = 0;
  HWND buddy = nullptr;
  // 10 or 16; UDM_SETBASE refuses other values, and Format and ReadBuddy rely on it.
  int base = 10;
  HFONT font = nullptr;
};

UpDownData& Data(Window& w) { return StateOf<UpDownData>(w); }

int Low(const UpDownData& d) { return std::min(d.lower, d.upper); }
int High(const UpDownData& d) { return std::max(d.lower, d.upper); }

// Hexadecimal has at least four digits: 255 gives 0x00FF. Decimal works on the magnitude and adds
// the sign last, so the comma loop doesn't count the minus as a digit. The widening to long long
// lets the smallest int be negated.
std::u16string Format(const Window& w, const UpDownData& d, int v) {
  std::string digits = d.base == 16 ? [&] {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%04X", static_cast<unsigned>(v));
    return std::string(buffer);
  }()
                                    : std::to_string(v < 0 ? -static_cast<long long>(v) : v);
  if (d.base == 10 && !(w.style & UDS_NOTHOUSANDS)) {
    // Inserting from the right keeps the remaining indexes valid: 1234567 becomes 1234,567 at
    // index 4, then 1,234,567 at index 1. Three digits or fewer get no comma.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  }
  if (d.base == 10 && v < 0) digits.insert(digits.begin(), '-');
  return ToUtf16(digits);
}

void UpdateBuddy(const WindowPtr& w) {
  UpDownData& d = Data(*w);
  if ((w->style & UDS_SETBUDDYINT) && IsWindow(d.buddy)) SetWindowTextW(d.buddy, Format(*w, d, d.pos).c_str());
}

// A buddy's text as a position (thousands separators allowed); false when it
// is not a number in the range.
bool ReadBuddy(const UpDownData& d, int* v) {
  if (!IsWindow(d.buddy)) return false;
  std::u16string text = WindowText(d.buddy);
  std::string digits;
  for (char16_t c : text)
    if (c != u',') digits.push_back(static_cast<char>(c));
  // strtol stops at the terminator of an empty text, which would pass the check below and read as
  // 0.
  if (digits.empty()) return false;
  char* end = nullptr;
  // Base 16 accepts the 0x prefix that Format writes.
  long value = std::strtol(digits.c_str(), &end, d.base == 16 ? 16 : 10);
  if (!end || *end) return false;
  // On failure *v is left alone, so a caller that set it to the current position still has that.
  if (value < Low(d) || value > High(d)) return false;
  *v = static_cast<int>(value);
  return true;
}

void Attach(const WindowPtr& w, HWND buddy) {
  UpDownData& d = Data(*w);
  d.buddy = buddy;
  // Without an alignment style the buddy is just remembered and neither window moves.
  if (!IsWindow(buddy) || !(w->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  // The arrows go beside the buddy, which gives up their width.
  RECT b{}, me{};
  GetWindowRect(buddy, &b);
  GetWindowRect(w->handle, &me);
  HWND parent = GetParent(buddy);
  // The two corners go from screen to parent coordinates, which MoveWindow expects for a child
  // window.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
  int width = me.right - me.left;
  if (w->style & UDS_ALIGNRIGHT) {
    // With a buddy from 10 to 110 and arrows 16 wide, the buddy ends at 94 and the arrows fill 94
    // to 110.
    MoveWindow(buddy, b.left, b.top, b.right - b.left - width, b.bottom - b.top, FALSE);
    MoveWindow(w->handle, b.right - width, b.top, width, b.bottom - b.top, FALSE);
  } else {
    MoveWindow(buddy, b.left + width, b.top, b.right - b.left - width, b.bottom - b.top, FALSE);
    MoveWindow(w->handle, b.left, b.top, width, b.bottom - b.top, FALSE);
  }
}

void Step(const WindowPtr& w, bool up) {
  UpDownData& d = Data(*w);
  // A number typed into the buddy since the last step is the starting point; unreadable text
  // leaves the stored position.
  if (w->style & UDS_SETBUDDYINT) {
    int v;
    if (ReadBuddy(d, &v)) d.pos = v;
  }
  NMUPDOWN nm{};
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = d.pos;
  // Up moves towards upper. With the default range, 100 down to 0, up therefore gives -1; with 0
  // up to 100 it gives 1.
  nm.iDelta = (up == (d.upper >= d.lower)) ? 1 : -1;
  // A nonzero answer cancels the step. The parent may also change iDelta, which is why it is read
  // again below, or destroy the control.
  if (NotifyParentOf(w->handle, &nm.hdr)) return;
  if (!IsWindow(w->handle)) return;
  int v = d.pos + nm.iDelta;
  // In a range of 0 to 100, a step from 100 to 101 goes to 0 with UDS_WRAP and stays at 100
  // without it. The parent gets the scroll messages in both cases.
  if (v < Low(d) || v > High(d)) {
    if (w->style & UDS_WRAP)
      v = v < Low(d) ? High(d) : Low(d);
    else
      v = std::max(Low(d), std::min(High(d), v));
  }
  d.pos = v;
  UpdateBuddy(w);
  if (WindowPtr parent = Find(w->parent, false)) {
    UINT message = (w->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    // The message has 16 bits for the position: 70000 arrives as 4464. UDM_GETPOS32 gives the
    // whole value.
    Send(parent, message, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(d.pos)), reinterpret_cast<LPARAM>(w->handle));
    Send(parent, message, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(d.pos)), reinterpret_cast<LPARAM>(w->handle));
  }
}

LRESULT CALLBACK UpDownProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowPtr w = Find(window, false);
  if (!w) return 0;
  UpDownData& d = Data(*w);
  switch (message) {
    case WM_CREATE:
      if (w->style & UDS_AUTOBUDDY) Attach(w, GetWindow(window, GW_HWNDPREV));
      return 0;
    case UDM_SETRANGE:
      // The casts to SHORT keep the sign: a word of 0xFFF6 is -10. A new range leaves pos as it is
      // until the next step or set position.
      d.upper = static_cast<SHORT>(LOWORD(lparam));
      d.lower = static_cast<SHORT>(HIWORD(lparam));
      return 0;
    case UDM_GETRANGE:
      return MAKELRESULT(static_cast<WORD>(d.upper), static_cast<WORD>(d.lower));
    case UDM_SETRANGE32:
      d.lower = static_cast<int>(wparam);
      d.upper = static_cast<int>(lparam);
      return 0;
    case UDM_GETRANGE32:
      if (wparam) *reinterpret_cast<int*>(wparam) = d.lower;
      if (lparam) *reinterpret_cast<int*>(lparam) = d.upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = d.pos;
      int v = message == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lparam)) : static_cast<int>(lparam);
      // The position is clamped, not refused, and the answer is the previous one.
      d.pos = std::max(Low(d), std::min(High(d), v));
      UpdateBuddy(w);
      return old;
    }
    case UDM_GETPOS: {
      int v = d.pos;
      // The buddy's text wins over the stored position. If it can't be read, the high word is 1
      // and the low word holds the last good position.
      bool error = (w->style & UDS_SETBUDDYINT) && !ReadBuddy(d, &v);
      if (!error) d.pos = v;
      return MAKELRESULT(static_cast<WORD>(d.pos), error ? 1 : 0);
    }
    case UDM_GETPOS32: {
      int v = d.pos;
      bool error = (w->style & UDS_SETBUDDYINT) && !ReadBuddy(d, &v);
      if (!error) d.pos = v;
      if (lparam) *reinterpret_cast<BOOL*>(lparam) = error ? TRUE : FALSE;
      return d.pos;
    }
    case UDM_SETBUDDY: {
      HWND old = d.buddy;
      Attach(w, reinterpret_cast<HWND>(wparam));
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(d.buddy);
    case UDM_SETBASE: {
      if (wparam != 10 && wparam != 16) return 0;
      int old = d.base;
      d.base = static_cast<int>(wparam);
      return old;
    }
    case UDM_GETBASE:
      return d.base;
    case WM_LBUTTONDOWN: {
      RECT rc = ClientRect(*w);
      int y = GET_Y_LPARAM(lparam), x = GET_X_LPARAM(lparam);
      // The right half is up on a horizontal control, the top half on a vertical one: at a height
      // of 40, y 19 is up and y 20 is down.
      bool up = (w->style & UDS_HORZ) ? x >= rc.right / 2 : y < rc.bottom / 2;
      Step(w, up);
      return 0;
    }
    case WM_PAINT: {
      Painting p(*w);
      if (p.dc) {
        FillRect(p.dc, &p.client, GetSysColorBrush(COLOR_3DFACE));
        FrameRect(p.dc, &p.client, GetSysColorBrush(COLOR_3DSHADOW));
      }
      return 0;
    }
    default:
      return ControlDefault(w, &d.font, message, wparam, lparam);
  }
}

}  // namespace

WNDPROC UpDownProcedure() { return UpDownProc; }

}  // namespace plat::user

namespace plat {
void ClickUpDown(HWND updown, bool up) {
  RECT rc{};
  GetClientRect(updown, &rc);
  bool horizontal = (GetWindowLongW(updown, GWL_STYLE) & UDS_HORZ) != 0;
  // Quarter points fall well inside the halves that WM_LBUTTONDOWN tells apart: at a height of 40,
  // up clicks at y 10 and down at y 30.
  POINT p = horizontal ? POINT{up ? rc.right * 3 / 4 : rc.right / 4, rc.bottom / 2}
                       : POINT{rc.right / 2, up ? rc.bottom / 4 : rc.bottom * 3 / 4};
  Click(updown, p);
}
}  // namespace plat
