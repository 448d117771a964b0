// The lock object of the framework's process-wide objects: one Windows
// critical section, made by the constructor and removed by the destructor.
// Users enter and leave the member directly (re-entrant); the holder neither
// counts nor checks ownership.
#pragma once

#include "platform/sync.h"

namespace Qvpf {

class CCriticalSection2 {
 public:
  CCriticalSection2() { InitializeCriticalSection(&m_cs); }
  CCriticalSection2(const CCriticalSection2&) = delete;
  CCriticalSection2& operator=(const CCriticalSection2&) = delete;
  virtual ~CCriticalSection2() { DeleteCriticalSection(&m_cs); }

  void Enter() { EnterCriticalSection(&m_cs); }
  void Leave() { LeaveCriticalSection(&m_cs); }

  CRITICAL_SECTION m_cs;
};

// Holds a critical section for the life of a scope.
class CCriticalSectionLock {
 public:
  explicit CCriticalSectionLock(CCriticalSection2& lock) : lock_(lock) { lock_.Enter(); }
  CCriticalSectionLock(const CCriticalSectionLock&) = delete;
  CCriticalSectionLock& operator=(const CCriticalSectionLock&) = delete;
  ~CCriticalSectionLock() { lock_.Leave(); }

 private:
  CCriticalSection2& lock_;
};

}  // namespace Qvpf
