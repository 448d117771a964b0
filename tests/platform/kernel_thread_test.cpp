/*
 * Follows layer threads from creation to their end: exit codes, suspension, ExitThread, closed
 * handles and the pseudo handles. Routines are captureless lambdas, so they reach test state
 * through the pointer argument or through static variables. Results are read after a wait on the
 * thread handle or, once that is closed, after WaitForAllThreads.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/sync.h"

namespace {

// Passed to the thread by address, so it must outlive it. seen_tid is plain because it is read
// only after the thread has ended.
struct Gate {
  HANDLE go;
  DWORD seen_tid = 0;
  std::atomic<int> stage{0};
};

TEST(Threads, ExitCodeIsStillActiveUntilTheRoutineReturns) {
  Gate gate;
  gate.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  auto routine = [](void* p) -> DWORD {
    auto* g = static_cast<Gate*>(p);
    g->seen_tid = GetCurrentThreadId();
    WaitForSingleObject(g->go, INFINITE);
    return 42;
  };
  DWORD tid = 0;
  HANDLE t = CreateThread(nullptr, 0, routine, &gate, 0, &tid);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(tid, 0u);
  EXPECT_NE(tid, GetCurrentThreadId());
  EXPECT_EQ(GetThreadId(t), tid);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  // The routine cannot get past its wait before SetEvent, so this reading does not race with its
  // end.
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(t, 10), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_GE(plat::RunningThreadCount(), 1u);
  SetEvent(gate.go);
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(gate.seen_tid, tid);
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);  // stays signalled
  CloseHandle(t);
  CloseHandle(gate.go);
  EXPECT_TRUE(plat::WaitForAllThreads(5000));
  EXPECT_EQ(plat::RunningThreadCount(), 0u);
}

// Its destructor writes through the pointer, so the flag must live longer than the thread's stack.
struct Unwound {
  bool* flag;
  ~Unwound() { *flag = true; }
};

TEST(Threads, ExitThreadEndsTheThreadAndUnwindsItsStack) {
  static bool unwound = false;
  // The static keeps its value if the test runs again in the same process.
  unwound = false;
  auto routine = [](void*) -> DWORD {
    Unwound guard{&unwound};
    ExitThread(7);
  };
  HANDLE t = CreateThread(nullptr, 0, routine, nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 7u);
  // ExitThread does not return to the routine, so only stack unwinding can have set the flag.
  EXPECT_TRUE(unwound);
  CloseHandle(t);
}

TEST(Threads, SuspendedThreadWaitsForResume) {
  Gate gate;
  auto routine = [](void* p) -> DWORD {
    static_cast<Gate*>(p)->stage = 1;
    return 0;
  };
  HANDLE t = CreateThread(nullptr, 0, routine, &gate, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, 10), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(gate.stage.load(), 0);
  // ResumeThread returns the suspend count from before the call: 1 for the suspended thread, 0
  // once it has run and ended.
  EXPECT_EQ(ResumeThread(t), 1u);
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(gate.stage.load(), 1);
  EXPECT_EQ(ResumeThread(t), 0u);
  CloseHandle(t);
}

TEST(Threads, ClosingTheHandleLeavesTheThreadRunning) {
  // As the unload-delay thread: started, its handle closed at once, nobody waits.
  static std::atomic<int> done{0};
  done = 0;
  auto routine = [](void*) -> DWORD {
    Sleep(20);
    done = 1;
    return 0;
  };
  HANDLE t = CreateThread(nullptr, 0, routine, nullptr, 0, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(CloseHandle(t));
  // With the handle gone this is the only way left to wait for the thread before done is read.
  EXPECT_TRUE(plat::WaitForAllThreads(5000));
  EXPECT_EQ(done.load(), 1);
}

TEST(Threads, CurrentIdsAndPseudoHandles) {
  EXPECT_NE(GetCurrentThreadId(), 0u);
  EXPECT_NE(GetCurrentProcessId(), 0u);
  EXPECT_EQ(GetCurrentThread(), reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)));
  EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(GetCurrentThread(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(GetThreadId(GetCurrentThread()), GetCurrentThreadId());
  // A thread without a routine is refused at creation.
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_FALSE(GetExitCodeThread(reinterpret_cast<HANDLE>(0x4444), &code));
  Sleep(0);
  Sleep(1);
}

}  // namespace
