// ShellExecuteW: recorded and answered by the test; nothing is ever started.
#include <deque>
#include <mutex>

#include "platform/layer.h"
#include "platform/shell.h"

namespace plat {
namespace {

// Answers launch requests without starting a program: ShellExecuteW takes an answer from a queue,
// else from a handler, else uses 42, and then records the call for ShellExecuteCalls to return.
// One ExecuteState, reached through S(), holds the queue, the handler and the records under its
// mutex, and a platform reset empties it.
struct ExecuteState {
  std::mutex mutex;
  std::vector<ShellExecuteRecord> calls;
  std::deque<INT_PTR> answers;
  std::function<INT_PTR(const ShellExecuteRecord&)> handler;
};

ExecuteState& S() {
  static auto* s = new ExecuteState;
  return *s;
}

ResetRegistration reset_execute("shell.execute", ResetRank::kSystemServices, [] {
  ExecuteState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.calls.clear();
  s.answers.clear();
  s.handler = nullptr;
});

std::u16string Text(LPCWSTR text) { return text ? std::u16string(text, WideLength(text)) : std::u16string(); }

}  // namespace
}  // namespace plat

using namespace plat;

extern "C" HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder,
                                   INT show) {
  // 42 counts as success because ShellExecute reports failures as values of 32 or less.
  ShellExecuteRecord r{owner, Text(verb), Text(file), Text(parameters), Text(folder), show, 42};
  std::function<INT_PTR(const ShellExecuteRecord&)> handler;
  bool answered = false;
  {
    ExecuteState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.answers.empty()) {
      r.answer = s.answers.front();
      s.answers.pop_front();
      answered = true;
    } else {
      handler = s.handler;
    }
  }
  // The handler runs outside the lock, so it can call back into these functions without deadlock.
  // Its own call is not yet in the record.
  if (!answered && handler) r.answer = handler(r);
  // An empty file name overrides a success answer but keeps a failure that was chosen.
  if (r.file.empty() && r.answer > 32) r.answer = SE_ERR_FNF;
  {
    ExecuteState& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.calls.push_back(r);
  }
  return reinterpret_cast<HINSTANCE>(r.answer);
}

namespace plat {

std::vector<ShellExecuteRecord> ShellExecuteCalls() {
  ExecuteState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.calls;
}

void QueueShellExecuteAnswers(std::vector<INT_PTR> answers) {
  ExecuteState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (INT_PTR a : answers) s.answers.push_back(a);
}

void SetShellExecuteHandler(std::function<INT_PTR(const ShellExecuteRecord& call)> handler) {
  ExecuteState& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.handler = std::move(handler);
}

}  // namespace plat
