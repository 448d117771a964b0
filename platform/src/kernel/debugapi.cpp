/*
 * Keeps each text passed to OutputDebugStringW in call order, with null stored as an empty text.
 * DebugOutput returns a copy of the list, and a layer reset empties it; one mutex guards all
 * three.
 */
#include "platform/debugapi.h"

#include <mutex>

#include "platform/layer.h"

namespace {

struct DebugState {
  std::mutex mutex;
  std::vector<std::u16string> texts;
};

DebugState& S() {
  static DebugState state;
  return state;
}

plat::ResetRegistration reset_debug_output("debug output", plat::ResetRank::kSystemServices, [] {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().texts.clear();
});

}  // namespace

extern "C" void OutputDebugStringW(LPCWSTR text) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().texts.emplace_back(text ? std::u16string(text) : std::u16string());
}

namespace plat {
std::vector<std::u16string> DebugOutput() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().texts;
}
}  // namespace plat
