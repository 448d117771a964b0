// The date-time picker ("SysDateTimePick32"): a time and the picture it is
// shown in.
#include <algorithm>
#include <cstdio>

#include "comctl_internal.h"
#include "platform/timeapi.h"

namespace plat::user {
namespace {

// Keeps a date-time picker's time, or the state of having none, and turns it into the window's
// text through a picture string. PickerProc changes the data by message and then calls Show, which
// formats the time and asks for a repaint; WM_PAINT merely draws the stored text. SetPickerTime
// takes the same path from outside the window procedure and, unlike DTM_SETSYSTEMTIME, also
// notifies the parent. A change to the time, the none flag or the format needs a Show, or the text
// goes stale.
struct PickerData : ControlData {
  // The member initialisers run before this body, so the local time is what remains in time.
  PickerData() { GetLocalTime(&time); }
  SYSTEMTIME time{};
  bool none = false;
  std::u16string format;  // empty: the style's format
  SYSTEMTIME range[2] = {};
  DWORD range_flags = 0;
  HFONT font = nullptr;
};

PickerData& Data(Window& w) { return StateOf<PickerData>(w); }

const char16_t* kDays[] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
const char16_t* kMonths[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                             u"July",    u"August",   u"September", u"October", u"November", u"December"};

// Pads with zeros to at least width digits and never cuts: 7 with width 2 gives "07", 2024 with
// width 2 gives "2024".
std::u16string Number(int v, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, v);
  return ToUtf16(buffer);
}

std::u16string DefaultFormat(DWORD style) {
  // DTS_TIMEFORMAT is more than one bit and shares one with DTS_UPDOWN. The whole value is
  // compared so that an up-down picker for dates is not taken for a time picker.
  if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return u"h:mm:ss tt";
  if (style & DTS_LONGDATEFORMAT) return u"dddd, MMMM d, yyyy";
  return u"M/d/yyyy";
}

}  // namespace

// A picture string ("' 'HH' : 'mm", "dddd, MMMM d, yyyy") applied to a time:
// quoted texts are copied ('' is a quote), runs of d, M, y, h, H, m, s and t
// are the fields, all else is copied.
std::u16string FormatPickerTime(const std::u16string& format, const SYSTEMTIME& t) {
  std::u16string out;
  for (std::size_t i = 0; i < format.size();) {
    char16_t c = format[i];
    if (c == u'\'') {
      std::size_t j = i + 1;
      // Copies up to the closing quote. If there is none, the rest of the string counts as text
      // and the outer loop ends.
      for (; j < format.size(); ++j) {
        if (format[j] != u'\'') {
          out.push_back(format[j]);
          continue;
        }
        // A doubled quote inside a text stands for one quote and does not close it: 'it''s' gives
        // it's.
        if (j + 1 < format.size() && format[j + 1] == u'\'') {
          out.push_back(u'\'');
          ++j;
          continue;
        }
        break;
      }
      // Here the opening quote was closed at once, with nothing between.
      if (j == i + 1 && j < format.size()) out.push_back(u'\'');  // '' outside a text
      i = j + 1;
      continue;
    }
    std::size_t run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    int hour12 = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
    switch (c) {
      // One or two letters give the number, three the first three letters of the name, more the
      // full name. The weekday comes from wDayOfWeek and is not worked out from the date; the
      // remainder keeps the index inside the table.
      case u'd':
        if (run == 1)
          out += Number(t.wDay, 1);
        else if (run == 2)
          out += Number(t.wDay, 2);
        else if (run == 3)
          out += std::u16string(kDays[t.wDayOfWeek % 7]).substr(0, 3);
        else
          out += kDays[t.wDayOfWeek % 7];
        break;
      // Months count from 1 and the table from 0: adding 11 modulo 12 maps 1 to 0 and 12 to 11,
      // and even a month of 0 stays inside the table.
      case u'M':
        if (run == 1)
          out += Number(t.wMonth, 1);
        else if (run == 2)
          out += Number(t.wMonth, 2);
        else if (run == 3)
          out += std::u16string(kMonths[(t.wMonth + 11) % 12]).substr(0, 3);
        else
          out += kMonths[(t.wMonth + 11) % 12];
        break;
      case u'y':
        // For 2007, y gives "7", yy gives "07" and longer runs give "2007".
        if (run <= 2)
          out += Number(t.wYear % 100, run == 1 ? 1 : 2);
        else
          out += Number(t.wYear, 4);
        break;
      case u'h':
        out += Number(hour12, run >= 2 ? 2 : 1);
        break;
      case u'H':
        out += Number(t.wHour, run >= 2 ? 2 : 1);
        break;
      case u'm':
        out += Number(t.wMinute, run >= 2 ? 2 : 1);
        break;
      case u's':
        out += Number(t.wSecond, run >= 2 ? 2 : 1);
        break;
      case u't':
        out += run >= 2 ? (t.wHour < 12 ? u"AM" : u"PM") : (t.wHour < 12 ? u"A" : u"P");
        break;
      default:
        // The whole run is copied, since i then skips all of it.
        out.append(run, c);
        break;
    }
    i += run;
  }
  return out;
}

namespace {

// Stores the text in the window itself, so that painting and whatever else reads w->text see the
// same string. A picker without a time has an empty text.
void Show(const WindowPtr& w) {
  PickerData& d = Data(*w);
  w->text = d.none ? std::u16string() : FormatPickerTime(d.format.empty() ? DefaultFormat(w->style) : d.format, d.time);
  Invalidate(*w, nullptr, true);
}

LRESULT CALLBACK PickerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowPtr w = Find(window, false);
  if (!w) return 0;
  PickerData& d = Data(*w);
  switch (message) {
    case WM_CREATE: {
      // With DTS_UPDOWN (the time format has it) the picker's spin part is a
      // child up-down control at its right edge, as on Windows.
      if (w->style & DTS_UPDOWN) {
        RECT client{};
        GetClientRect(window, &client);
        // The spin part is never wider than the client area, so its left edge cannot become
        // negative in a narrow picker.
        const int width = std::min<int>(GetSystemMetrics(SM_CXVSCROLL), client.right);
        CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, client.right - width, 0, width, client.bottom,
                        window, nullptr, nullptr, nullptr);
      }
      Show(w);
      return 0;
    }
    case DTM_GETSYSTEMTIME:
      if (!lparam) return GDT_ERROR;
      // The caller's structure is left as it was when the picker has no time.
      if (d.none) return GDT_NONE;
      *reinterpret_cast<SYSTEMTIME*>(lparam) = d.time;
      return GDT_VALID;
    case DTM_SETSYSTEMTIME:
      if (wparam == GDT_NONE) {
        // Only a picker with DTS_SHOWNONE can be emptied. The old time stays in d.time, hidden by
        // the flag.
        if (!(w->style & DTS_SHOWNONE)) return FALSE;
        d.none = true;
      } else {
        if (!lparam) return FALSE;
        d.time = *reinterpret_cast<const SYSTEMTIME*>(lparam);
        d.none = false;
      }
      Show(w);
      return TRUE;
    case DTM_SETFORMATW:
      // An empty format makes Show fall back to the one the style implies.
      d.format = TextArg(lparam);
      Show(w);
      return TRUE;
    case DTM_SETRANGE:
      if (lparam) {
        auto* r = reinterpret_cast<const SYSTEMTIME*>(lparam);
        d.range[0] = r[0];
        d.range[1] = r[1];
      }
      // The flags are replaced even without a pair of times; the stored limits then stay as they
      // were.
      d.range_flags = static_cast<DWORD>(wparam);
      return TRUE;
    case DTM_GETRANGE:
      if (wparam) {
        auto* r = reinterpret_cast<SYSTEMTIME*>(wparam);
        r[0] = d.range[0];
        r[1] = d.range[1];
      }
      return d.range_flags;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT: {
      Painting p(*w);
      if (p.dc) {
        FillRect(p.dc, &p.client, GetSysColorBrush(COLOR_WINDOW));
        DrawControlText(p.dc, d.font, w->text, p.client, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                        !(w->style & WS_DISABLED));
      }
      return 0;
    }
    default:
      return ControlDefault(w, &d.font, message, wparam, lparam);
  }
}

}  // namespace

WNDPROC DateTimeProcedure() { return PickerProc; }

}  // namespace plat::user

namespace plat {
void SetPickerTime(HWND picker, const SYSTEMTIME& time) {
  user::WindowPtr w = user::Find(picker, false);
  if (!w) return;
  user::PickerData& d = user::Data(*w);
  d.time = time;
  // Giving a time ends the none state, as the message does.
  d.none = false;
  user::Show(w);
  NMDATETIMECHANGE nm{};
  nm.nmhdr.code = DTN_DATETIMECHANGE;
  nm.dwFlags = GDT_VALID;
  nm.st = time;
  // Sent last, so a parent that asks for the time or the text in its handler already gets the new
  // one.
  user::NotifyParentOf(picker, &nm.nmhdr);
}
}  // namespace plat
