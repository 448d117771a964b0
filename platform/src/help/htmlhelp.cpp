// HTML Help, recorded.
#include <condition_variable>
#include <mutex>

#include "../user/user_internal.h"
#include "platform/htmlhelp.h"
#include "platform/layer.h"
#include "platform/sync.h"

namespace plat {
namespace {

struct HelpState {
  std::mutex mutex;
  std::vector<HtmlHelpRecord> calls;
  bool opens = true;
  bool held = false;
  std::condition_variable released;
  std::vector<HWND> windows;
};

// Allocated once and never freed, so calls made late in process shutdown still find a live mutex
// and lists.
HelpState& S() {
  static auto* s = new HelpState;
  return *s;
}

// Clearing held and waking the waiters lets a thread blocked in HtmlHelpW go on after a reset.
ResetRegistration reset_help("htmlhelp", ResetRank::kUserAndCom, [] {
  HelpState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.calls.clear();
  s.opens = true;
  s.held = false;
  s.released.notify_all();
  s.windows.clear();
});

HWND HelpWindow() {
  static const WNDCLASSEXW wc = [] {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.style = CS_GLOBALCLASS;
    c.lpfnWndProc = DefWindowProcW;
    c.lpszClassName = u"HH Parent";
    return c;
  }();
  WNDCLASSEXW info;
  // The class is registered only when the lookup fails, so later help windows reuse it.
  if (!GetClassInfoExW(nullptr, wc.lpszClassName, &info)) RegisterClassExW(&wc);
  return CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, u"HTML Help", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                         nullptr, nullptr);
}

}  // namespace
}  // namespace plat

using namespace plat;

// The call is entered in the record only at the end, so one that is being held does not show in
// HtmlHelpCalls until it is released.
extern "C" HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data) {
  HtmlHelpRecord r;
  r.caller = caller;
  r.file = user::TextArg(reinterpret_cast<LPARAM>(file));
  r.command = command;
  r.data = data;
  if (command == HH_DISPLAY_TOPIC && data) r.topic = user::TextArg(static_cast<LPARAM>(data));
  r.thread = GetCurrentThreadId();
  bool opens;
  {
    HelpState& s = S();
    std::unique_lock<std::mutex> lock(s.mutex);
    // The wait gives up the mutex while it sleeps, which is what lets HoldHtmlHelp take it and
    // clear held.
    s.released.wait(lock, [&] { return !s.held; });
    opens = s.opens;
  }
  if (command == HH_CLOSE_ALL) {
    std::vector<HWND> windows;
    {
      HelpState& s = S();
      std::lock_guard<std::mutex> lock(s.mutex);
      // The list is swapped out under the mutex and the windows are destroyed after it is
      // released, because DestroyWindow sends messages and the mutex is not recursive.
      windows.swap(s.windows);
    }
    for (HWND w : windows)
      if (IsWindow(w)) DestroyWindow(w);
  } else if (command != HH_INITIALIZE && command != HH_UNINITIALIZE && opens && !r.file.empty()) {
    r.answer = HelpWindow();
  }
  HelpState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (r.answer) s.windows.push_back(r.answer);
  s.calls.push_back(r);
  return r.answer;
}

namespace plat {

std::vector<HtmlHelpRecord> HtmlHelpCalls() {
  HelpState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.calls;
}

void HoldHtmlHelp(bool hold) {
  HelpState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.held = hold;
  if (!hold) s.released.notify_all();
}

// A held call reads this flag only after it wakes, so a value set before the release still decides
// its outcome.
void SetHtmlHelpOpens(bool opens) {
  HelpState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.opens = opens;
}

}  // namespace plat
