// Kernel objects that a thread can wait for (events, mutexes, semaphores,
// threads).  All of them change state under one dispatcher lock and announce
// every change on one condition variable, so that a wait for several objects
// sees them all at once.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/handles.h"
#include "platform/wintypes.h"

namespace plat::kernel {

std::mutex& DispatcherMutex();
std::condition_variable& DispatcherChanged();

class Waitable : public KernelObject {
 public:
  // Both are called with the dispatcher lock held.  Signaled: whether a wait
  // by the thread `tid` would be satisfied now.  Acquire: what satisfying the
  // wait does to the object (an auto-reset event resets, a semaphore counts
  // down, a mutex becomes the thread's); true when the object was abandoned.
  virtual bool Signaled(DWORD tid) const = 0;
  virtual bool Acquire(DWORD tid) {
    (void)tid;
    return false;
  }
};

// Called by a thread on its way out, before its handle is signalled: every
// mutex it still owns becomes abandoned.
void AbandonOwnedMutexes();

}  // namespace plat::kernel
