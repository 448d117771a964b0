// Threads: each CreateThread is a detached POSIX thread whose kernel object is
// signalled when its routine returns or it calls ExitThread.
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>

#include "platform/sync.h"
#include "waitable.h"

namespace plat::kernel {
namespace {

class ThreadObject : public Waitable {
 public:
  ThreadObject(LPTHREAD_START_ROUTINE start, LPVOID parameter, bool suspended)
      : start_(start), parameter_(parameter), suspended_(suspended) {}

  bool Signaled(DWORD) const override { return finished_; }

  // All fields below are guarded by the dispatcher lock.
  LPTHREAD_START_ROUTINE start_;
  LPVOID parameter_;
  bool suspended_;
  bool started_ = false;  // the thread has run far enough to know its id
  bool finished_ = false;
  DWORD tid_ = 0;
  DWORD exit_code_ = STILL_ACTIVE;
  DWORD pending_exit_code_ = 0;  // set by the routine's return or ExitThread
};

// Threads that have not ended yet; guarded by the dispatcher lock.
std::set<std::shared_ptr<ThreadObject>>& Running() {
  static auto* running = new std::set<std::shared_ptr<ThreadObject>>;
  return *running;
}

thread_local ThreadObject* t_self = nullptr;

// At exit, threads still running would outlive the objects they use: give
// them a moment to end first.
void WaitAtExit() { plat::WaitForAllThreads(10000); }

// Marks the thread ended, whether its routine returned or it unwound through
// ExitThread.
struct Finisher {
  std::shared_ptr<ThreadObject> self;
  ~Finisher() {
    AbandonOwnedMutexes();
    std::lock_guard<std::mutex> lock(DispatcherMutex());
    self->exit_code_ = self->pending_exit_code_;
    self->finished_ = true;
    Running().erase(self);
    DispatcherChanged().notify_all();
  }
};

void* Trampoline(void* arg) {
  std::unique_ptr<std::shared_ptr<ThreadObject>> holder(static_cast<std::shared_ptr<ThreadObject>*>(arg));
  std::shared_ptr<ThreadObject> self = *holder;
  holder.reset();
  {
    std::unique_lock<std::mutex> lock(DispatcherMutex());
    self->tid_ = GetCurrentThreadId();
    self->started_ = true;
    DispatcherChanged().notify_all();
    DispatcherChanged().wait(lock, [&] { return !self->suspended_; });
  }
  t_self = self.get();
  Finisher finisher{self};
  DWORD code = self->start_(self->parameter_);
  std::lock_guard<std::mutex> lock(DispatcherMutex());
  self->pending_exit_code_ = code;
  return nullptr;
}

}  // namespace
}  // namespace plat::kernel

using namespace plat::kernel;

namespace plat {

std::size_t RunningThreadCount() {
  std::lock_guard<std::mutex> lock(DispatcherMutex());
  return Running().size();
}

bool WaitForAllThreads(DWORD milliseconds) {
  std::unique_lock<std::mutex> lock(DispatcherMutex());
  return DispatcherChanged().wait_for(lock, std::chrono::milliseconds(milliseconds), [] { return Running().empty(); });
}

}  // namespace plat

extern "C" {

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creation_flags,
                    LPDWORD thread_id) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  static const bool at_exit_registered = std::atexit(WaitAtExit) == 0;
  (void)at_exit_registered;

  auto object = std::make_shared<ThreadObject>(start, parameter, (creation_flags & CREATE_SUSPENDED) != 0);
  {
    std::lock_guard<std::mutex> lock(DispatcherMutex());
    Running().insert(object);
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  auto* arg = new std::shared_ptr<ThreadObject>(object);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, Trampoline, arg);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete arg;
    std::lock_guard<std::mutex> lock(DispatcherMutex());
    Running().erase(object);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  DWORD tid;
  {
    std::unique_lock<std::mutex> lock(DispatcherMutex());
    DispatcherChanged().wait(lock, [&] { return object->started_; });
    tid = object->tid_;
  }
  if (thread_id) *thread_id = tid;
  HANDLE h = plat::InsertHandle(object);
  SetLastError(ERROR_SUCCESS);
  return h;
}

void ExitThread(DWORD exit_code) {
  if (t_self) {
    {
      std::lock_guard<std::mutex> lock(DispatcherMutex());
      t_self->pending_exit_code_ = exit_code;
    }
    pthread_exit(nullptr);  // unwinds the stack; the trampoline's finisher signals the handle
  }
  // Not a thread of CreateThread's: ending it would pull the ground from under
  // its owner (the test runner, the host).  Stop here instead of returning.
  std::abort();
}

DWORD ResumeThread(HANDLE thread) {
  auto t = plat::LookupHandleAs<ThreadObject>(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  std::lock_guard<std::mutex> lock(DispatcherMutex());
  DWORD previous = t->suspended_ ? 1 : 0;
  t->suspended_ = false;
  DispatcherChanged().notify_all();
  return previous;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code) {
  if (!exit_code) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (thread == GetCurrentThread()) {
    *exit_code = STILL_ACTIVE;
    return TRUE;
  }
  auto t = plat::LookupHandleAs<ThreadObject>(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(DispatcherMutex());
  *exit_code = t->exit_code_;
  return TRUE;
}

DWORD GetThreadId(HANDLE thread) {
  if (thread == GetCurrentThread()) return GetCurrentThreadId();
  auto t = plat::LookupHandleAs<ThreadObject>(thread);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::lock_guard<std::mutex> lock(DispatcherMutex());
  return t->tid_;
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    ::sched_yield();
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

BOOL SwitchToThread() { return ::sched_yield() == 0; }

}  // extern "C"
