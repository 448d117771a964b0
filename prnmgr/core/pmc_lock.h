// CPmcLock: the critical section of the SNMP core.
//
// The core guards its process-wide objects with critical sections: recursive,
// owned by one thread at a time.  This is the one place that says how.
#pragma once

#include "platform/sync.h"

class CPmcLock {
 public:
  CPmcLock() { InitializeCriticalSection(&section_); }
  ~CPmcLock() { DeleteCriticalSection(&section_); }
  CPmcLock(const CPmcLock&) = delete;
  CPmcLock& operator=(const CPmcLock&) = delete;

  void enter() { EnterCriticalSection(&section_); }
  void leave() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

// Enters a lock for the life of a scope.
class CPmcLockGuard {
 public:
  explicit CPmcLockGuard(CPmcLock& lock) : lock_(lock) { lock_.enter(); }
  ~CPmcLockGuard() { lock_.leave(); }
  CPmcLockGuard(const CPmcLockGuard&) = delete;
  CPmcLockGuard& operator=(const CPmcLockGuard&) = delete;

 private:
  CPmcLock& lock_;
};
