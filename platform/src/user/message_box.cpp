// Message boxes: recorded and answered by the test's rules.
#include <deque>
#include <mutex>

#include "../library/ansi.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/user.h"

namespace plat {
namespace {

struct BoxState {
  std::mutex mutex;
  std::vector<MessageBoxRecord> boxes;
  std::deque<int> answers;
  std::function<int(const MessageBoxRecord&)> handler;
};

BoxState& State() {
  static BoxState state;
  return state;
}

ResetRegistration reset_boxes("user.message_boxes", ResetRank::kUserAndCom, [] {
  BoxState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.boxes.clear();
  s.answers.clear();
  s.handler = nullptr;
});

std::vector<int> Buttons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK:
      return {IDOK};
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
      return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
      return {};
  }
}

int Show(HWND owner, std::u16string text, std::u16string caption, UINT type, WORD language) {
  if (Buttons(type).empty()) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  MessageBoxRecord box{owner, std::move(text), std::move(caption), type, language, 0};
  std::function<int(const MessageBoxRecord&)> handler;
  bool answered = false;
  BoxState& s = State();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.answers.empty()) {
      box.answer = s.answers.front();
      s.answers.pop_front();
      answered = true;
    } else {
      handler = s.handler;
    }
  }
  // The handler runs unlocked: it may look at the boxes shown so far.
  if (!answered) box.answer = handler ? handler(box) : DefaultMessageBoxAnswer(type);
  std::lock_guard<std::mutex> lock(s.mutex);
  s.boxes.push_back(box);
  return box.answer;
}

}  // namespace

std::vector<MessageBoxRecord> MessageBoxes() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().boxes;
}

void ClearMessageBoxes() {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().boxes.clear();
}

void QueueMessageBoxAnswers(std::vector<int> answers) {
  std::lock_guard<std::mutex> lock(State().mutex);
  for (int a : answers) State().answers.push_back(a);
}

void SetMessageBoxHandler(std::function<int(const MessageBoxRecord& box)> handler) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().handler = std::move(handler);
}

int DefaultMessageBoxAnswer(UINT type) {
  std::vector<int> buttons = Buttons(type);
  if (buttons.empty()) return 0;
  std::size_t index = (type & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons[0];
}

}  // namespace plat

extern "C" {

int MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD language) {
  std::u16string t = text ? std::u16string(text) : std::u16string();
  std::u16string c = caption ? std::u16string(caption) : std::u16string(u"Error");
  return plat::Show(owner, std::move(t), std::move(c), type, language);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return MessageBoxExW(owner, text, caption, type, 0);
}

int MessageBoxExA(HWND owner, LPCSTR text, LPCSTR caption, UINT type, WORD language) {
  std::u16string t = plat::ansi::ToWide(text);
  std::u16string c = caption ? plat::ansi::ToWide(caption) : std::u16string(u"Error");
  return plat::Show(owner, std::move(t), std::move(c), type, language);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return MessageBoxExA(owner, text, caption, type, 0);
}

}  // extern "C"
