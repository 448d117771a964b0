/*
 * Checks the critical section in two ways: nested entries on the raw m_cs while other threads try
 * to take it, and four threads sharing one counter through the scoped lock. The recursion count
 * shows whether entries and leaves balance.
 */
#include "common/critical_section.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace Qvpf {
namespace {

TEST(CriticalSection2, IsReentrantAndExcludesOtherThreads) {
  CCriticalSection2 lock;
  EnterCriticalSection(&lock.m_cs);
  EnterCriticalSection(&lock.m_cs);  // the owner may enter again
  EXPECT_EQ(lock.m_cs.RecursionCount, 2);

  BOOL other_got_it = TRUE;
  // The attempt must come from another thread, since the owner's own try would simply enter again.
  std::thread([&] { other_got_it = TryEnterCriticalSection(&lock.m_cs); }).join();
  EXPECT_FALSE(other_got_it);

  LeaveCriticalSection(&lock.m_cs);
  std::thread([&] { other_got_it = TryEnterCriticalSection(&lock.m_cs); }).join();
  EXPECT_FALSE(other_got_it);  // still held once
  LeaveCriticalSection(&lock.m_cs);

  std::thread([&] {
    other_got_it = TryEnterCriticalSection(&lock.m_cs);
    if (other_got_it) LeaveCriticalSection(&lock.m_cs);
  }).join();
  EXPECT_TRUE(other_got_it);
}

TEST(CriticalSection2, SerialisesAProcessWideCounter) {
  // Destroyed through its base, as the process-wide objects hold it.
  std::unique_ptr<CCriticalSection2> lock = std::make_unique<CCriticalSection2>();
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        CCriticalSectionLock hold(*lock);
        // Read and write are separate steps, so two threads inside together would lose increments
        // and miss 4 * 10000 = 40000.
        long seen = counter;
        counter = seen + 1;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 40000);
  EXPECT_EQ(lock->m_cs.RecursionCount, 0);
  lock.reset();
}

}  // namespace
}  // namespace Qvpf
