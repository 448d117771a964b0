// System metrics, colours and parameters at the screen's dpi.
#include <atomic>
#include <cstring>

#include "platform/kernel.h"
#include "platform/layer.h"
#include "user_internal.h"

namespace plat::user {
namespace {

// Windows 10's defaults.
constexpr COLORREF kDefaultColors[31] = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
    RGB(240, 240, 240),
};

// Counted outside the state lock, so it is atomic: MessageBeep may run on any thread while
// BeepCount reads it.
std::atomic<int> g_beeps{0};

// Returns the shared colour state to its starting values under the state mutex. The brush handles
// are only forgotten here, not deleted, so this relies on the GDI objects being gone already. A
// null entry makes GetSysColorBrush create a fresh brush on its next call.
ResetRegistration reset_colors("user.colors", ResetRank::kUserAndCom, [] {
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // The brushes went with the GDI model's own reset.
  for (int i = 0; i < 31; ++i) {
    s.colors[i] = kDefaultColors[i];
    s.color_brushes[i] = nullptr;
  }
  g_beeps = 0;
});

// The initializer matters here, not the value: it fills the colour table during static
// initialization, so colours can be read before any reset has run.
bool g_colors_ready = [] {
  State& s = GetState();
  for (int i = 0; i < 31; ++i) s.colors[i] = kDefaultColors[i];
  return true;
}();

// One row of the metric table. Rows with scaled set go through Scale; the others, such as the
// screen size and one-pixel borders, are returned unchanged at every dpi.
struct Metric {
  int index;
  int value;  // at 96 dpi
  bool scaled;
};
// Height at 96 dpi, taken off the bottom of the screen by WorkAreaBottom. At 144 dpi it becomes
// 60.
constexpr int kTaskBar = 40;
// Searched from the top by GetSystemMetricsForDpi, so the first row with a given index wins.
// Metrics that depend on the work area are computed in that function's switch instead.
constexpr Metric kMetrics[] = {
    {SM_CXSCREEN, kScreenWidth, false},
    {SM_CYSCREEN, kScreenHeight, false},
    {SM_CXVSCROLL, 17, true},
    {SM_CYHSCROLL, 17, true},
    {SM_CYCAPTION, 23, true},
    {SM_CXBORDER, 1, false},
    {SM_CYBORDER, 1, false},
    {SM_CXDLGFRAME, 3, true},
    {SM_CYDLGFRAME, 3, true},
    {SM_CYVTHUMB, 17, true},
    {SM_CXHTHUMB, 17, true},
    {SM_CXICON, 32, true},
    {SM_CYICON, 32, true},
    {SM_CXCURSOR, 32, true},
    {SM_CYCURSOR, 32, true},
    {SM_CYMENU, 20, true},
    {SM_MOUSEPRESENT, 1, false},
    {SM_CYVSCROLL, 17, true},
    {SM_CXHSCROLL, 17, true},
    {SM_SWAPBUTTON, 0, false},
    {SM_CXMIN, 136, true},
    {SM_CYMIN, 39, true},
    {SM_CXSIZE, 36, true},
    {SM_CYSIZE, 22, true},
    {SM_CXFRAME, 4, true},
    {SM_CYFRAME, 4, true},
    {SM_CXMINTRACK, 136, true},
    {SM_CYMINTRACK, 39, true},
    {SM_CXDOUBLECLK, 4, true},
    {SM_CYDOUBLECLK, 4, true},
    {SM_CXICONSPACING, 75, true},
    {SM_CYICONSPACING, 75, true},
    {SM_CXEDGE, 2, true},
    {SM_CYEDGE, 2, true},
    {SM_CXSMICON, 16, true},
    {SM_CYSMICON, 16, true},
    {SM_CYSMCAPTION, 22, true},
    {SM_CXSMSIZE, 22, true},
    {SM_CYSMSIZE, 21, true},
    {SM_CXMENUSIZE, 19, true},
    {SM_CYMENUSIZE, 19, true},
    {SM_CXDRAG, 4, true},
    {SM_CYDRAG, 4, true},
    {SM_CXMENUCHECK, 15, true},
    {SM_CYMENUCHECK, 15, true},
    {SM_XVIRTUALSCREEN, 0, false},
    {SM_YVIRTUALSCREEN, 0, false},
    {SM_CXVIRTUALSCREEN, kScreenWidth, false},
    {SM_CYVIRTUALSCREEN, kScreenHeight, false},
    {SM_CMONITORS, 1, false},
    {SM_CXFOCUSBORDER, 1, false},
    {SM_CYFOCUSBORDER, 1, false},
    {SM_CXPADDEDBORDER, 4, true},
    {SM_REMOTESESSION, 0, false},
};

// Rounds to the nearest pixel by adding half the divisor. For example, 17 at 144 dpi is (2448 +
// 48) / 96 = 26. The product is formed in 64 bits so that a large dpi cannot overflow it.
int Scale(int value, int dpi) { return static_cast<int>((static_cast<long long>(value) * dpi + 48) / 96); }

// Builds a 9-point font. A negative lfHeight asks for character height rather than cell height; at
// 96 dpi it is -((864 + 36) / 72) = -12.
LOGFONTW UiFont(int dpi) {
  LOGFONTW f{};
  f.lfHeight = -static_cast<LONG>((9LL * dpi + 36) / 72);
  f.lfWeight = FW_NORMAL;
  f.lfCharSet = DEFAULT_CHARSET;
  f.lfQuality = CLEARTYPE_QUALITY;
  const char16_t face[] = u"Segoe UI";
  // The array's size includes its terminating null, so nine UTF-16 units are copied; the rest of
  // the name is already zero.
  std::memcpy(f.lfFaceName, face, sizeof face);
  return f;
}

// Shared by the metrics and SPI_GETWORKAREA so that both report the same edge. At 96 dpi it is the
// screen height less 40.
int WorkAreaBottom(int dpi) { return kScreenHeight - Scale(kTaskBar, dpi); }

}  // namespace
}  // namespace plat::user

using namespace plat;
using namespace plat::user;

extern "C" {

// A dpi of 0 is taken as 96. An unknown index gives 0, which callers cannot tell from a metric
// whose value is 0.
int GetSystemMetricsForDpi(int index, UINT dpi) {
  int d = static_cast<int>(dpi ? dpi : 96);
  switch (index) {
    case SM_CXFULLSCREEN:
      return kScreenWidth;
    case SM_CYFULLSCREEN:
      // The 23 repeats the SM_CYCAPTION row of the table, so the two must change together.
      return WorkAreaBottom(d) - Scale(23, d);
    case SM_CXMAXIMIZED:
      // A maximized window hangs over both edges by its frame and padding, the SM_CXFRAME and
      // SM_CXPADDEDBORDER values. They are scaled separately to match the sum of those two
      // metrics: at 108 dpi each 4 becomes 5, giving 10, while scaling 8 at once would give 9.
      return kScreenWidth + 2 * (Scale(4, d) + Scale(4, d));
    case SM_CYMAXIMIZED:
      return WorkAreaBottom(d) + 2 * (Scale(4, d) + Scale(4, d));
    default:
      break;
  }
  for (const Metric& m : kMetrics)
    if (m.index == index) return m.scaled ? Scale(m.value, d) : m.value;
  return 0;
}

int GetSystemMetrics(int index) { return GetSystemMetricsForDpi(index, static_cast<UINT>(plat::ScreenDpi())); }

// An index outside 0 to 30 returns 0, the same value as black.
COLORREF GetSysColor(int index) {
  if (index < 0 || index > 30) return 0;
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.colors[index];
}

// Creates each brush on first use and then hands the same handle to every caller. The state keeps
// ownership, and the lock is held across creation so that two threads cannot each make one.
HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index > 30) return nullptr;
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (!s.color_brushes[index]) s.color_brushes[index] = CreateSolidBrush(s.colors[index]);
  return s.color_brushes[index];
}

// Indexes out of range are skipped without failing the call. A count of 0 is accepted even with
// null arrays, and the broadcast still goes out.
BOOL SetSysColors(int count, const INT* indexes, const COLORREF* colours) {
  if (count < 0 || (count && (!indexes || !colours))) return FALSE;
  State& s = GetState();
  {
    // This scope ends before the broadcast, so the call does not hold the mutex while window
    // procedures run.
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    for (int i = 0; i < count; ++i) {
      int index = indexes[i];
      if (index < 0 || index > 30) continue;
      // Keeps only the three colour bytes: 0x02112233 is stored as 0x00112233.
      s.colors[index] = colours[i] & 0x00FFFFFF;
      // The cached brush still has the old colour; clearing the entry makes the next request build
      // a new one. Handles obtained earlier stop being valid here.
      if (s.color_brushes[index]) {
        DeleteObject(s.color_brushes[index]);
        s.color_brushes[index] = nullptr;
      }
    }
  }
  SendMessageW(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
  return TRUE;
}

// Each supported action returns TRUE from inside the switch. Leaving the switch by break, for a
// bad argument or an unknown action, ends in ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfoW(UINT action, UINT uparam, PVOID param, UINT) {
  int dpi = plat::ScreenDpi();
  switch (action) {
    case SPI_GETNONCLIENTMETRICS: {
      auto* m = static_cast<NONCLIENTMETRICSW*>(param);
      constexpr UINT kOldSize = sizeof(NONCLIENTMETRICSW) - sizeof(int);  // without iPaddedBorderWidth
      if (!m || (m->cbSize != sizeof(NONCLIENTMETRICSW) && m->cbSize != kOldSize)) break;
      // The caller's size limits the final copy. The structure is filled in full locally, and a
      // caller with the shorter layout gets everything but the last field, so nothing is written
      // past its buffer.
      UINT size = m->cbSize;
      NONCLIENTMETRICSW v{};
      v.cbSize = size;
      v.iBorderWidth = 1;
      v.iScrollWidth = Scale(17, dpi);
      v.iScrollHeight = Scale(17, dpi);
      v.iCaptionWidth = Scale(36, dpi);
      v.iCaptionHeight = Scale(22, dpi);
      v.lfCaptionFont = UiFont(dpi);
      v.iSmCaptionWidth = Scale(22, dpi);
      v.iSmCaptionHeight = Scale(22, dpi);
      v.lfSmCaptionFont = UiFont(dpi);
      v.iMenuWidth = Scale(19, dpi);
      v.iMenuHeight = Scale(19, dpi);
      v.lfMenuFont = UiFont(dpi);
      v.lfStatusFont = UiFont(dpi);
      v.lfMessageFont = UiFont(dpi);
      v.iPaddedBorderWidth = Scale(4, dpi);
      std::memcpy(m, &v, size);
      return TRUE;
    }
    case SPI_GETICONTITLELOGFONT: {
      auto* f = static_cast<LOGFONTW*>(param);
      if (!f || (uparam != 0 && uparam != sizeof(LOGFONTW))) break;
      *f = UiFont(dpi);
      return TRUE;
    }
    case SPI_GETWORKAREA: {
      auto* r = static_cast<RECT*>(param);
      if (!r) break;
      *r = RECT{0, 0, kScreenWidth, WorkAreaBottom(dpi)};
      return TRUE;
    }
    case SPI_GETKEYBOARDCUES: {
      auto* b = static_cast<BOOL*>(param);
      if (!b) break;
      *b = FALSE;
      return TRUE;
    }
    default:
      break;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

UINT GetDpiForWindow(HWND window) { return IsWindow(window) ? static_cast<UINT>(plat::ScreenDpi()) : 0; }

UINT GetDpiForSystem() { return static_cast<UINT>(plat::ScreenDpi()); }

UINT GetDoubleClickTime() { return 500; }

// Makes no sound; the call is only counted.
BOOL MessageBeep(UINT) {
  ++g_beeps;
  return TRUE;
}

}  // extern "C"

namespace plat {
int BeepCount() { return user::g_beeps.load(); }
}  // namespace plat
