// Message boxes: recorded and answered by the test's rules.
#include <deque>
#include <mutex>

#include "../library/ansi.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/registry.h"
#include "platform/user.h"

namespace plat {
namespace {

// Answers message boxes without showing any: a request is checked for a known button style,
// answered at once from state set beforehand, recorded, and returned to the caller. The wide and
// ANSI entry points turn their arguments into one record and meet in Show. Answers, ticks, handler
// and records share one mutex. Nothing waits for an answer, so answers, ticks and the handler must
// be in place before the box is raised.
struct BoxState {
  std::mutex mutex;
  std::vector<MessageBoxRecord> boxes;
  std::deque<int> answers;
  std::deque<bool> ticks;
  // Consulted only when no queued answer is left; while it is empty, the default button decides.
  std::function<int(const MessageBoxRecord&)> handler;
};

// A function-local static is built on first use, so other static initialisers can call this in
// whatever order they run.
BoxState& State() {
  static BoxState state;
  return state;
}

ResetRegistration reset_boxes("user.message_boxes", ResetRank::kUserAndCom, [] {
  BoxState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.boxes.clear();
  s.answers.clear();
  s.ticks.clear();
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

// Fills in the answer (and the tick) of the box.
int Show(MessageBoxRecord& box) {
  // Rejected before the shared state is touched, so such a box uses up no answer or tick and is
  // not recorded.
  if (Buttons(box.type).empty()) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  const UINT type = box.type;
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
      // Copied so that it can be called after the lock is released, even if SetMessageBoxHandler
      // replaces it meanwhile.
      handler = s.handler;
    }
    // Only a box with a check box takes a tick, so plain boxes in between do not shift the queue.
    if (box.check_box && !s.ticks.empty()) {
      box.checked = s.ticks.front();
      s.ticks.pop_front();
    }
  }
  // The handler runs unlocked: it may look at the boxes shown so far.
  if (!answered) box.answer = handler ? handler(box) : DefaultMessageBoxAnswer(type);
  // Recorded once the answer is known, so a box that the handler itself raises is listed before
  // the outer one.
  std::lock_guard<std::mutex> lock(s.mutex);
  s.boxes.push_back(box);
  return box.answer;
}

int Show(HWND owner, std::u16string text, std::u16string caption, UINT type, WORD language) {
  MessageBoxRecord box;
  box.owner = owner;
  box.text = std::move(text);
  box.caption = std::move(caption);
  box.type = type;
  box.language = language;
  return Show(box);
}

constexpr char16_t kDontShowAgainKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain";

bool DontShowAgainValueExists(const std::u16string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kDontShowAgainKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // Null type, data and size ask only whether the value exists; its contents play no part.
  const bool found = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

void StoreDontShowAgainValue(const std::u16string& name) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kDontShowAgainKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  static constexpr char16_t kNo[] = u"no";
  // The size of a REG_SZ is in bytes and includes the terminator: three char16_t units make 6.
  RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kNo), sizeof kNo);
  RegCloseKey(key);
}

}  // namespace

std::vector<MessageBoxRecord> MessageBoxes() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().boxes;
}

void ClearMessageBoxes() {
  // Drops the records alone; queued answers, ticks and the handler stay in force for later boxes.
  std::lock_guard<std::mutex> lock(State().mutex);
  State().boxes.clear();
}

void QueueMessageBoxAnswers(std::vector<int> answers) {
  std::lock_guard<std::mutex> lock(State().mutex);
  for (int a : answers) State().answers.push_back(a);
}

void QueueMessageBoxChecks(std::vector<bool> ticks) {
  std::lock_guard<std::mutex> lock(State().mutex);
  for (bool t : ticks) State().ticks.push_back(t);
}

void SetMessageBoxHandler(std::function<int(const MessageBoxRecord& box)> handler) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().handler = std::move(handler);
}

int DefaultMessageBoxAnswer(UINT type) {
  std::vector<int> buttons = Buttons(type);
  if (buttons.empty()) return 0;
  // MB_DEFBUTTON2 is 0x100, so MB_YESNO with it gives index 1, IDNO. MB_OK with MB_DEFBUTTON3
  // gives index 2, past its single button, and falls back to IDOK.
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

int SHMessageBoxCheckW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, int default_answer, LPCWSTR value_name) {
  const std::u16string name = value_name ? std::u16string(value_name) : std::u16string();
  // A stored value ends the call here: no box is recorded and no queued answer or tick is used.
  if (plat::DontShowAgainValueExists(name)) return default_answer;
  plat::MessageBoxRecord box;
  box.owner = owner;
  box.text = text ? std::u16string(text) : std::u16string();
  box.caption = caption ? std::u16string(caption) : std::u16string(u"Error");
  box.type = type;
  box.check_box = true;
  box.check_value_name = name;
  const int answer = plat::Show(box);
  // Show returns 0 for an invalid style, and a box that never appeared must not suppress later
  // ones.
  if (answer != 0 && box.checked) plat::StoreDontShowAgainValue(name);
  return answer;
}

}  // extern "C"
