// CPmcLock: the critical section of the SNMP core.
//
// The core guards its process-wide objects with critical sections: recursive,
// owned by one thread at a time.  This is the one place that says how; it is a
// recursive mutex until the platform layer offers critical sections.
#pragma once

#include <mutex>

class CPmcLock {
 public:
  CPmcLock() = default;
  CPmcLock(const CPmcLock&) = delete;
  CPmcLock& operator=(const CPmcLock&) = delete;

  void enter() { mutex_.lock(); }
  void leave() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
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
