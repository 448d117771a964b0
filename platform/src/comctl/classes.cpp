// The common controls' classes, InitCommonControlsEx and shared helpers.
#include <atomic>
#include <mutex>

#include "comctl_internal.h"
#include "platform/layer.h"

namespace plat::user {
namespace {

// Records which common control classes were asked for and how often, and measures text for the
// controls. The flags and the count change together under one mutex and are read back through the
// two functions at the end.
std::mutex g_init_mutex;
DWORD g_init_flags = 0;
int g_init_count = 0;

ResetRegistration reset_init("comctl.init", ResetRank::kUserAndCom, [] {
  std::lock_guard<std::mutex> lock(g_init_mutex);
  g_init_flags = 0;
  g_init_count = 0;
});

}  // namespace

int TextExtent(HFONT font, const std::u16string& text) {
  HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The DC's former font goes back before the DC is deleted, so the caller's font is no longer
  // selected anywhere by this code.
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

}  // namespace plat::user

extern "C" {

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls) {
  if (!controls || controls->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  std::lock_guard<std::mutex> lock(plat::user::g_init_mutex);
  // Flags add up over calls; a rejected structure changes neither flags nor count.
  plat::user::g_init_flags |= controls->dwICC;
  ++plat::user::g_init_count;
  return TRUE;
}

void InitCommonControls() {
  INITCOMMONCONTROLSEX all{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  // Goes through the Ex call, so it is counted as well.
  InitCommonControlsEx(&all);
}

}  // extern "C"

namespace plat {

DWORD CommonControlsInitialized() {
  std::lock_guard<std::mutex> lock(user::g_init_mutex);
  return user::g_init_flags;
}

int CommonControlsInitCount() {
  std::lock_guard<std::mutex> lock(user::g_init_mutex);
  return user::g_init_count;
}

}  // namespace plat
