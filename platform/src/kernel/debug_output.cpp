// OutputDebugString: the texts a debugger would show, kept for tests.
#include <mutex>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/kernel.h"
#include "platform/layer.h"

namespace {

struct DebugState {
  std::mutex mutex;
  std::vector<std::u16string> texts;
  bool debugger = false;
};

DebugState& State() {
  static DebugState* state = new DebugState;  // process-wide, never destroyed
  return *state;
}

plat::ResetRegistration reset_debug_output("debug output", plat::ResetRank::kSystemServices, [] {
  DebugState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.texts.clear();
  s.debugger = false;
});

// Both output entries end here; the text is taken by value and moved into the list.
void Keep(std::u16string text) {
  DebugState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.texts.push_back(std::move(text));
}

}  // namespace

extern "C" {

// A null text is kept as an empty one, so the call still shows in the list.
void OutputDebugStringW(LPCWSTR text) { Keep(text ? std::u16string(text) : std::u16string()); }

void OutputDebugStringA(LPCSTR text) {
  if (!text || !*text) {
    Keep({});
    return;
  }
  // Length -1 makes the count include the NUL: a plain "ab" gives 3, and dropping the last unit
  // below leaves 2. If the conversion fails, an empty text is kept.
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::u16string wide(n > 0 ? static_cast<std::size_t>(n) : 0, u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  if (!wide.empty()) wide.pop_back();  // the NUL
  Keep(std::move(wide));
}

BOOL IsDebuggerPresent() {
  DebugState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.debugger ? TRUE : FALSE;
}

}  // extern "C"

namespace plat {

// Returns a copy made under the mutex, so later output does not change it.
std::vector<std::u16string> DebugOutput() {
  DebugState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.texts;
}

// Drops only the texts; the debugger flag stays, while a layer reset clears both.
void ClearDebugOutput() {
  DebugState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.texts.clear();
}

void SetDebuggerPresent(bool present) {
  DebugState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.debugger = present;
}

}  // namespace plat
