// Messages: sending, posting, the per-thread queues, the pump, the timers and
// the message log.
#include <algorithm>

#include "platform/kernel.h"
#include "platform/sync.h"
#include "platform/timeapi.h"
#include "user_internal.h"

namespace plat::user {
namespace {

// Models a message system: posts go into per-thread queues, sends call the window procedure
// directly on the calling thread, and both end in Deliver, which logs before it calls. NextMessage
// picks what a thread gets next and builds WM_QUIT, WM_PAINT and WM_TIMER on demand from stored
// state. PeekMessageW, GetMessageW and PumpMessages sit on top of it, and DispatchMessageW hands
// the result on. The shared state is guarded by one recursive mutex, which Deliver does not hold
// while a procedure runs; the send depth is kept per thread.
thread_local int t_send_depth = 0;

void Log(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool posted) {
  UINT code = 0;
  // The code is copied out now because the log keeps only the raw lparam, and the header it points
  // to may be gone when the log is read.
  if (message == WM_NOTIFY && lparam) code = reinterpret_cast<const NMHDR*>(lparam)->code;
  if (message == WM_COMMAND) code = HIWORD(wparam);
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.log.push_back(LoggedMessage{++s.sequence, window, message, wparam, lparam, code, posted, t_send_depth});
}

// Logging comes first, so a message stands in the log before those its procedure sends. The depth
// rises only around the call: a dispatched message logs depth 0, and one sent from inside its
// procedure logs depth 1.
LRESULT Deliver(const WindowPtr& w, UINT message, WPARAM wparam, LPARAM lparam, bool posted) {
  Log(w->handle, message, wparam, lparam, posted);
  WNDPROC proc = w->proc;
  ++t_send_depth;
  LRESULT result = proc ? proc(w->handle, message, wparam, lparam) : DefWindowProcW(w->handle, message, wparam, lparam);
  --t_send_depth;
  return result;
}

bool InRange(UINT message, UINT first, UINT last) {
  // A range of 0 to 0 means no filter, as in PeekMessageW.
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}

bool MatchesWindow(HWND filter, HWND window) {
  if (!filter) return true;
  // A filter of -1 asks for thread messages only, those without a window.
  if (filter == reinterpret_cast<HWND>(-1)) return window == nullptr;
  return window == filter || IsChild(filter, window);
}

POINT CursorPos() {
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.cursor_pos;
}

// The next message of the calling thread that the filter lets through:
// posted (and input) messages first, then WM_QUIT, then WM_PAINT (unless the
// queue paints no more: SetQueuePaints), then WM_TIMER.  Timers that fired
// are not due again until their period has passed on the clock.
bool NextMessage(MSG* out, HWND filter, UINT first, UINT last, bool remove, bool* input) {
  State& s = GetState();
  DWORD thread = GetCurrentThreadId();
  *input = false;
  bool paints = true;
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    auto qit = s.queues.find(thread);
    if (qit != s.queues.end()) {
      auto& queue = qit->second;
      for (auto it = queue.begin(); it != queue.end(); ++it) {
        // Messages that fail the filter are skipped but keep their place, so a filtered call can
        // take a later message ahead of earlier ones.
        if (!InRange(it->msg.message, first, last) || !MatchesWindow(filter, it->msg.hwnd)) continue;
        *out = it->msg;
        *input = it->input;
        if (remove) queue.erase(it);
        return true;
      }
    }
    auto quit = s.quit_codes.find(thread);
    // Only the message range is tested here; a window filter does not hold back WM_QUIT.
    if (quit != s.quit_codes.end() && InRange(WM_QUIT, first, last)) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quit->second), 0, GetTickCount(), s.cursor_pos, 0};
      if (remove) s.quit_codes.erase(quit);
      return true;
    }
    paints = s.queue_paints;
  }
  if (paints && InRange(WM_PAINT, first, last)) {
    // Candidates are copied out under the lock, and their visibility is tested after it is
    // released.
    std::vector<WindowPtr> windows;
    {
      std::lock_guard<std::recursive_mutex> lock(s.mutex);
      for (const auto& [handle, w] : s.windows)
        if (w->thread == thread && (w->needs_paint || w->internal_paint) && MatchesWindow(filter, handle))
          windows.push_back(w);
    }
    for (const WindowPtr& w : windows) {
      // Hidden windows keep their paint flags and are offered once they become visible. Nothing is
      // cleared here even when remove is set: the same WM_PAINT comes back until the window is
      // validated or DispatchMessageW clears the flags.
      if (!IsWindowVisible(w->handle)) continue;
      *out = MSG{w->handle, WM_PAINT, 0, 0, GetTickCount(), CursorPos(), 0};
      return true;
    }
  }
  if (InRange(WM_TIMER, first, last)) {
    ULONGLONG now = GetTickCount64();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    Timer* due = nullptr;
    for (Timer& t : s.timers) {
      if (t.thread != thread || !MatchesWindow(filter, t.window)) continue;
      if (now - t.last < t.elapse) continue;
      // Among due timers the one with the earliest deadline wins, and a tie goes to the one
      // earlier in the list. Last 1000 with period 100 is due at 1100, last 1050 with period 20 at
      // 1070, so the second goes first.
      if (!due || t.last + t.elapse < due->last + due->elapse) due = &t;
    }
    if (due) {
      *out = MSG{due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), static_cast<DWORD>(now),
                 s.cursor_pos, 0};
      // The next period counts from now, so missed periods collapse into one message. With last
      // 1000, period 100 and now 1350, one WM_TIMER comes out and the next is due at 1450.
      if (remove) due->last = now;
      return true;
    }
  }
  return false;
}

}  // namespace

LRESULT Send(const WindowPtr& window, UINT message, WPARAM wparam, LPARAM lparam) {
  return Deliver(window, message, wparam, lparam, false);
}

bool Post(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool input) {
  WindowPtr w = Find(window);
  if (!w) return false;
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // The message goes to the queue of the thread that owns the window, not the caller's, stamped
  // with the time and cursor position at posting.
  s.queues[w->thread].push_back(
      QueuedMessage{MSG{window, message, wparam, lparam, GetTickCount(), s.cursor_pos, 0}, input});
  return true;
}

// Packs the control id into the low word and the code into the high word of wparam, where Log and
// CommandCodes read them back. Does nothing for a window that is not a child or whose parent is
// not found.
void NotifyParent(HWND control, WORD code) {
  WindowPtr w = Find(control, false);
  if (!w || !w->IsChild()) return;
  WindowPtr parent = Find(w->parent, false);
  if (!parent) return;
  Send(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(control));
}

// Fills in the sender fields of the header; the caller must set the code beforehand, since Log
// reads it before the parent's procedure runs. Returns the parent's answer, or 0 when there is no
// parent to ask.
LRESULT NotifyParentOf(HWND control, NMHDR* header) {
  WindowPtr w = Find(control, false);
  if (!w || !w->IsChild()) return 0;
  WindowPtr parent = Find(w->parent, false);
  if (!parent) return 0;
  header->hwndFrom = control;
  header->idFrom = w->id;
  return Send(parent, WM_NOTIFY, w->id, reinterpret_cast<LPARAM>(header));
}

}  // namespace plat::user

using namespace plat;
using namespace plat::user;

extern "C" {

LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window == HWND_BROADCAST) {
    for (HWND h : plat::AllWindows()) {
      // Looked up again at its turn, because a procedure called earlier in the loop may have
      // destroyed this window.
      WindowPtr w = Find(h, false);
      if (w && !w->IsChild()) Send(w, message, wparam, lparam);
    }
    return 0;
  }
  WindowPtr w = Find(window);
  if (!w) return 0;
  return Send(w, message, wparam, lparam);
}

// Delivers at once, just as a send does, but drops the procedure's result: TRUE says only that the
// window was found.
BOOL SendNotifyMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  Send(w, message, wparam, lparam);
  return TRUE;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!window) return PostThreadMessageW(GetCurrentThreadId(), message, wparam, lparam);
  if (window == HWND_BROADCAST) {
    for (HWND h : plat::AllWindows()) {
      WindowPtr w = Find(h, false);
      if (w && !w->IsChild()) Post(h, message, wparam, lparam);
    }
    return TRUE;
  }
  return Post(window, message, wparam, lparam) ? TRUE : FALSE;
}

BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // The thread id is not checked; indexing creates a queue for an id that has none yet.
  s.queues[thread_id].push_back(QueuedMessage{MSG{nullptr, message, wparam, lparam, GetTickCount(), s.cursor_pos, 0}});
  return TRUE;
}

void PostQuitMessage(int exit_code) {
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // Kept outside the queue, one code per thread: WM_QUIT therefore comes after the posted
  // messages, and a second call before it is taken replaces the code.
  s.quit_codes[GetCurrentThreadId()] = exit_code;
}

// Bypasses Deliver, so a subclass procedure passing a message on adds no second log entry and does
// not raise the depth.
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!procedure) return 0;
  return procedure(window, message, wparam, lparam);
}

BOOL PeekMessageW(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
  if (!msg) return FALSE;
  bool input = false;
  if (!NextMessage(msg, window, first, last, (remove & PM_REMOVE) != 0, &input)) return FALSE;
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // Recorded for peeks that do not remove as well; GetMessagePos and GetMessageTime read it.
  s.last_message = *msg;
  return TRUE;
}

// Does not wait: with nothing to fetch it returns -1 and sets ERROR_TIMEOUT. Since -1 is not zero,
// a loop that stops only on FALSE carries on after it.
BOOL GetMessageW(LPMSG msg, HWND window, UINT first, UINT last) {
  if (!PeekMessageW(msg, window, first, last, PM_REMOVE)) {
    SetLastError(ERROR_TIMEOUT);
    return -1;
  }
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  // A timer with a callback bypasses the window procedure, so it leaves no entry in the message
  // log. One without a callback goes on to the window like other messages.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  WindowPtr w = Find(msg->hwnd, false);
  if (!w) return 0;
  if (msg->message == WM_PAINT) {
    LRESULT r = Deliver(w, WM_PAINT, 0, 0, true);
    // A procedure that does not validate would get WM_PAINT for ever; the
    // model validates after one WM_PAINT.
    w->needs_paint = false;
    w->internal_paint = false;
    w->erase = false;
    return r;
  }
  return Deliver(w, msg->message, msg->wParam, msg->lParam, true);
}

DWORD GetMessagePos() {
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // The x coordinate is the low word and y the high word: x 10 and y 20 give 20 * 65536 + 10 =
  // 1310730.
  return static_cast<DWORD>(MAKELONG(s.last_message.pt.x, s.last_message.pt.y));
}

LONG GetMessageTime() {
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return static_cast<LONG>(s.last_message.time);
}

BOOL InSendMessage() { return FALSE; }

// ---------------------------------------------------------------------------
// Timers
// ---------------------------------------------------------------------------
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
  if (window && !Find(window)) return 0;
  // Periods are clamped, not refused: a request for 1 ms becomes USER_TIMER_MINIMUM, 10 ms.
  if (elapse < USER_TIMER_MINIMUM) elapse = USER_TIMER_MINIMUM;
  if (elapse > USER_TIMER_MAXIMUM) elapse = USER_TIMER_MAXIMUM;
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  ULONGLONG now = GetTickCount64();
  if (window) {
    for (Timer& t : s.timers)
      if (t.window == window && t.id == id) {
        // Setting an existing timer again changes it in place and restarts its period, so no
        // duplicate arises.
        t.elapse = elapse;
        t.proc = procedure;
        t.last = now;
        return id ? id : 1;
      }
    s.timers.push_back(Timer{window, id, elapse, procedure, now, Find(window, false)->thread});
    // Zero would mean failure to the caller, so a window timer with id 0 reports 1, though it is
    // stored under 0.
    return id ? id : 1;
  }
  // A thread timer: an id of its own, unless an existing one is named.
  DWORD thread = GetCurrentThreadId();
  for (Timer& t : s.timers)
    if (!t.window && t.id == id && id != 0 && t.thread == thread) {
      t.elapse = elapse;
      t.proc = procedure;
      t.last = now;
      return id;
    }
  // An id that names no existing timer of this thread is not adopted; the caller must keep the
  // returned one for KillTimer.
  UINT_PTR new_id = ++s.next_thread_timer;
  s.timers.push_back(Timer{nullptr, new_id, elapse, procedure, now, thread});
  return new_id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  State& s = GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  for (auto it = s.timers.begin(); it != s.timers.end(); ++it)
    if (it->window == window && it->id == id) {
      // Erasing invalidates the iterator, which is why this branch returns and does not continue
      // the loop.
      s.timers.erase(it);
      // A WM_TIMER already queued for it goes too.
      for (auto& [thread, queue] : s.queues)
        queue.erase(std::remove_if(queue.begin(), queue.end(),
                                   [&](const QueuedMessage& m) {
                                     // NextMessage builds WM_TIMER straight from the timer list,
                                     // so entries matching here were put in a queue by a post. The
                                     // queues of all threads are searched.
                                     return m.msg.message == WM_TIMER && m.msg.hwnd == window && m.msg.wParam == id;
                                   }),
                    queue.end());
      return TRUE;
    }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // extern "C"

namespace plat {

// Selects by the window that received the message; messages still waiting in a queue are not in
// the log yet.
std::vector<LoggedMessage> MessageLog(HWND window) {
  user::State& s = user::GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  std::vector<LoggedMessage> out;
  for (const auto& m : s.log)
    if (m.window == window) out.push_back(m);
  return out;
}

std::vector<LoggedMessage> AllMessages() {
  user::State& s = user::GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.log;
}

// Lists each window once, in the order of its first logged message.
std::vector<HWND> TouchedWindows() {
  user::State& s = user::GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  std::vector<HWND> out;
  for (const auto& m : s.log)
    if (std::find(out.begin(), out.end(), m.window) == out.end()) out.push_back(m.window);
  return out;
}

void ClearMessageLogs() {
  user::State& s = user::GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // The sequence counter is left alone, so numbering continues across a clear.
  s.log.clear();
}

// The window is the one that received WM_COMMAND, normally the control's parent. Ids are compared
// as 16 bits, so control_id -1 matches 65535.
std::vector<UINT> CommandCodes(HWND window, int control_id) {
  std::vector<UINT> out;
  for (const auto& m : MessageLog(window))
    if (m.message == WM_COMMAND && LOWORD(m.wparam) == static_cast<WORD>(control_id)) out.push_back(m.notify_code);
  return out;
}

std::vector<UINT> NotifyCodes(HWND window) {
  std::vector<UINT> out;
  for (const auto& m : MessageLog(window))
    if (m.message == WM_NOTIFY) out.push_back(m.notify_code);
  return out;
}

int PumpMessages(int max_messages) {
  int count = 0;
  std::vector<std::pair<HWND, UINT_PTR>> fired;
  while (count < max_messages) {
    MSG msg;
    bool input = false;
    // Looks without removing, so a timer that already fired in this pump is still due when the
    // loop stops on it.
    if (!user::NextMessage(&msg, nullptr, 0, 0, false, &input)) break;
    if (msg.message == WM_TIMER) {
      // Each timer fires at most once per pump, whatever the clock does.
      std::pair<HWND, UINT_PTR> key{msg.hwnd, msg.wParam};
      if (std::find(fired.begin(), fired.end(), key) != fired.end()) break;
      fired.push_back(key);
    }
    if (msg.message == WM_QUIT) {
      // WM_QUIT is consumed but not counted, and it ends the pump even if paints or timers are
      // waiting.
      PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
      break;
    }
    // Taken through PeekMessageW so that the last message's position and time are up to date
    // before a procedure asks for them.
    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    if (input && msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
      // The system asks for the cursor before it hands over mouse input.
      user::WindowPtr w = user::Find(msg.hwnd, false);
      if (w && GetCapture() == nullptr)
        user::Send(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg.hwnd), MAKELPARAM(HTCLIENT, msg.message));
    }
    ++count;
    // A message the dialog code handles is neither translated nor dispatched, yet it counts
    // towards max_messages.
    if (msg.message != WM_PAINT && msg.message != WM_TIMER && user::IsDialogMessageForPump(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return count;
}

void SetQueuePaints(bool paints) {
  user::State& s = user::GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // Windows keep their paint flags while this is off, so pending paints are offered again once it
  // is turned back on.
  s.queue_paints = paints;
}

// Copies the calling thread's queue without removing anything; a pending quit, paint or due timer
// does not show up here.
std::vector<MSG> QueuedMessages() {
  user::State& s = user::GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  std::vector<MSG> out;
  auto it = s.queues.find(GetCurrentThreadId());
  if (it != s.queues.end())
    for (const auto& m : it->second) out.push_back(m.msg);
  return out;
}

UINT TimerPeriod(HWND window, UINT_PTR id) {
  user::State& s = user::GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // Reports the clamped period, so a timer set with 1 gives 10. As no stored period is 0, a result
  // of 0 means there is no such timer.
  for (const auto& t : s.timers)
    if (t.window == window && t.id == id) return t.elapse;
  return 0;
}

std::size_t TimerCount() {
  user::State& s = user::GetState();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.timers.size();
}

}  // namespace plat
