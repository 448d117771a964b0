/*
 * Opens a help topic on a detached worker thread and hands the resulting window back if it arrives
 * in time. Caller and worker share one reference-counted request: the worker stores the answer
 * under the request's mutex and signals, while the caller waits for that signal or gives up. A
 * separate process-wide count of running workers lets WaitForHelpWorkers block until the last one
 * is done.
 */
#include "ui/controls/help_launcher.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/com.h"
#include "platform/htmlhelp.h"
#include "platform/library.h"

namespace Qvpf {
namespace {

using HtmlHelpProc = HWND (*)(HWND, LPCWSTR, UINT, DWORD_PTR);

std::uint64_t SteadyNow() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

struct Workers {
  std::mutex mutex;
  std::condition_variable idle;
  int running = 0;
  std::function<std::uint64_t()> clock = SteadyNow;
};

// Allocated once and not deleted, so a worker that outlives its caller can still lock the mutex
// while the process shuts down.
Workers& W() {
  static auto* w = new Workers;
  return *w;
}

// One request, shared by the caller and the worker: whoever leaves last
// frees it.
struct HelpRequest {
  std::u16string path;
  UINT command = 0;
  DWORD_PTR data = 0;
  std::mutex mutex;
  std::condition_variable finished_signal;
  bool finished = false;
  HWND answer = nullptr;
};

void RunRequest(const std::shared_ptr<HelpRequest>& request, HMODULE module) {
  CoInitialize(nullptr);
  HWND answer = nullptr;
  if (auto proc = reinterpret_cast<HtmlHelpProc>(GetProcAddress(module, MAKEINTRESOURCEA(15)))) {
    answer = proc(GetDesktopWindow(), request->path.c_str(), request->command, request->data);
  }
  CoUninitialize();
  FreeLibrary(module);
  {
    std::lock_guard lock(request->mutex);
    request->answer = answer;
    request->finished = true;
  }
  request->finished_signal.notify_all();
  // The count drops last, after the library is released and the answer is published, so 0 means
  // that no worker has such work left.
  Workers& w = W();
  std::lock_guard lock(w.mutex);
  --w.running;
  w.idle.notify_all();
}

}  // namespace

HWND ShowHelpInThread(HWND, const std::u16string& path, UINT command, DWORD_PTR data) {
  // The worker keeps its own reference to the help control.
  HMODULE module = LoadLibraryW(u"hhctrl.ocx");
  if (!module) return nullptr;
  auto request = std::make_shared<HelpRequest>();
  request->path = path;
  request->command = command;
  request->data = data;
  std::function<std::uint64_t()> clock;
  {
    Workers& w = W();
    std::lock_guard lock(w.mutex);
    // Counted before the thread starts; if the worker did it, WaitForHelpWorkers could see 0 too
    // early.
    ++w.running;
    clock = w.clock;
  }
  try {
    // From here the worker owns the module reference and frees it; only a failed thread start
    // frees it below.
    std::thread([request, module] { RunRequest(request, module); }).detach();
  } catch (const std::system_error&) {
    FreeLibrary(module);
    Workers& w = W();
    std::lock_guard lock(w.mutex);
    --w.running;
    return nullptr;
  }
  const std::uint64_t start = clock();
  std::unique_lock lock(request->mutex);
  // Waits in slices of at most 50 ms and rereads the clock, so a replaced clock also ends the
  // wait. With 9980 ms gone, the next slice is 20 ms.
  while (!request->finished) {
    const std::uint64_t now = clock();
    if (now - start >= kHelpWaitMs) return nullptr;
    const std::uint64_t left = kHelpWaitMs - (now - start);
    request->finished_signal.wait_for(lock, std::chrono::milliseconds(left < 50 ? left : 50));
  }
  return request->answer;
}

void SetHelpClock(std::function<std::uint64_t()> now_ms) {
  Workers& w = W();
  std::lock_guard lock(w.mutex);
  w.clock = now_ms ? std::move(now_ms) : SteadyNow;
}

void ResetHelpLauncher() { SetHelpClock(nullptr); }

void WaitForHelpWorkers() {
  Workers& w = W();
  std::unique_lock lock(w.mutex);
  w.idle.wait(lock, [&] { return w.running == 0; });
}

}  // namespace Qvpf
