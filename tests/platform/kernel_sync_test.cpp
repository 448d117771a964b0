/*
 * Checks the layer's critical sections, thread-local slots, interlocked calls, waitable objects
 * and process handles against Windows behaviour. What another thread sees is tested by handing a
 * captureless lambda and a pointer to CreateThread, often through RunThread, and reading the
 * answer from the exit code or from a shared struct once the thread has ended. Ownership belongs
 * to a thread, so a test that asks whether something is held must ask from a second thread. Names,
 * slots and handles are state of the whole process, so tests give back what they take or call
 * ResetAll.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/handles.h"
#include "platform/layer.h"
#include "platform/sync.h"

namespace {

// Runs a routine on a layer thread and waits for it.
DWORD RunThread(LPTHREAD_START_ROUTINE routine, void* arg) {
  HANDLE t = CreateThread(nullptr, 0, routine, arg, 0, nullptr);
  // ASSERT macros need a function that returns void, so a failed check here is only recorded and
  // the helper goes on.
  EXPECT_NE(t, nullptr);
  // The wait has no limit: a routine that blocks on something the caller holds would hang the
  // test, so the routines passed in only try or wait with a timeout.
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  CloseHandle(t);
  return code;
}

TEST(CriticalSection, IsReentrantAndShowsItsOwner) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // A try by the owner succeeds and counts like an enter, so the depth is now 3 and needs three
  // leaves.
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  EXPECT_EQ(cs.RecursionCount, 3);
  // The field has a handle type but holds the thread id, hence the cast.
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(cs.OwningThread), GetCurrentThreadId());

  // Another thread can neither take it nor try it while this one holds it.
  auto other_try = [](void* p) -> DWORD {
    // Returns 1 when the section was refused and 0 when it was taken and left again.
    auto* section = static_cast<CRITICAL_SECTION*>(p);
    if (!TryEnterCriticalSection(section)) return 1;
    LeaveCriticalSection(section);
    return 0;
  };
  EXPECT_EQ(RunThread(other_try, &cs), 1u);

  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  EXPECT_EQ(RunThread(other_try, &cs), 1u);  // still held once
  LeaveCriticalSection(&cs);
  EXPECT_EQ(cs.RecursionCount, 0);
  EXPECT_EQ(RunThread(other_try, &cs), 0u);
  DeleteCriticalSection(&cs);
}

// A thread that finds the section held waits in EnterCriticalSection until
// the holder has left it as often as it entered, then holds it itself.
TEST(CriticalSection, WakesAThreadWaitingToEnter) {
  // The flags are atomic because the main thread reads them while the waiter runs. depth_seen can
  // be plain, since it is read only after the wait for the thread's end.
  struct Shared {
    CRITICAL_SECTION cs;
    std::atomic<bool> started{false};
    std::atomic<bool> entered{false};
    LONG depth_seen = 0;
  } shared;
  InitializeCriticalSection(&shared.cs);
  EnterCriticalSection(&shared.cs);
  EnterCriticalSection(&shared.cs);
  auto waiter = [](void* p) -> DWORD {
    auto* s = static_cast<Shared*>(p);
    // Set before entering: the main thread spins on this flag while it still holds the section, so
    // setting it afterwards would block both threads for good.
    s->started = true;
    EnterCriticalSection(&s->cs);
    s->entered = true;
    s->depth_seen = s->cs.RecursionCount;
    // Owner and depth are read while the section is held; after the leave another thread could
    // change them.
    const bool mine = reinterpret_cast<ULONG_PTR>(s->cs.OwningThread) == GetCurrentThreadId();
    LeaveCriticalSection(&s->cs);
    return mine ? 0 : 1;
  };
  HANDLE thread = CreateThread(nullptr, 0, waiter, &shared, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  while (!shared.started) std::this_thread::yield();
  LeaveCriticalSection(&shared.cs);
  // Holds whether the waiter is already blocked or has yet to reach the enter, as the depth only
  // went from 2 to 1.
  EXPECT_FALSE(shared.entered);  // still held once
  EXPECT_EQ(shared.cs.RecursionCount, 1);
  LeaveCriticalSection(&shared.cs);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  // The waiter returns 0 or 1, so a code that was never written shows up as 2.
  DWORD code = 2;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  CloseHandle(thread);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(shared.entered);
  // The waiter starts at its own depth of 1 and inherits nothing from the two enters of the former
  // holder.
  EXPECT_EQ(shared.depth_seen, 1);
  EXPECT_EQ(shared.cs.RecursionCount, 0);
  EXPECT_EQ(shared.cs.OwningThread, nullptr);
  // Free again, this thread takes it at once.
  EXPECT_TRUE(TryEnterCriticalSection(&shared.cs));
  LeaveCriticalSection(&shared.cs);
  DeleteCriticalSection(&shared.cs);
}

TEST(CriticalSection, ExcludesOtherThreads) {
  struct Shared {
    CRITICAL_SECTION cs;
    int counter = 0;
  } shared;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&shared.cs, 4000));
  EXPECT_EQ(shared.cs.SpinCount, 4000u);
  auto work = [](void* p) -> DWORD {
    auto* s = static_cast<Shared*>(p);
    for (int i = 0; i < 2000; ++i) {
      EnterCriticalSection(&s->cs);
      EnterCriticalSection(&s->cs);  // nested, as callers do through helpers
      // Read and write are separate steps on a plain int, so two threads inside at once could lose
      // an update. With exclusion the total is 4 * 2000 = 8000.
      int v = s->counter;
      s->counter = v + 1;
      // The inner leave only lowers the depth from 2 to 1; the section is released by the outer
      // one.
      LeaveCriticalSection(&s->cs);
      LeaveCriticalSection(&s->cs);
    }
    return 0;
  };
  HANDLE threads[4];
  for (auto& t : threads) t = CreateThread(nullptr, 0, work, &shared, 0, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, INFINITE), WAIT_OBJECT_0);
  for (auto t : threads) CloseHandle(t);
  EXPECT_EQ(shared.counter, 8000);
  DeleteCriticalSection(&shared.cs);
}

TEST(ThreadLocalSlots, EachThreadSeesItsOwnValue) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  // Null is also the value of a slot never set, so a successful read clears the last error to tell
  // it from a failure.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  int mine = 1;
  ASSERT_TRUE(TlsSetValue(slot, &mine));

  // seen_first starts as the main thread's pointer, so the null check passes only if the thread
  // really read an empty slot.
  struct Probe {
    DWORD slot;
    void* seen_first;
    void* seen_after_set;
  } probe{slot, &mine, nullptr};
  auto other = [](void* p) -> DWORD {
    auto* pr = static_cast<Probe*>(p);
    pr->seen_first = TlsGetValue(pr->slot);
    static int theirs = 2;
    TlsSetValue(pr->slot, &theirs);
    pr->seen_after_set = TlsGetValue(pr->slot);
    return 0;
  };
  RunThread(other, &probe);
  EXPECT_EQ(probe.seen_first, nullptr);  // a new thread starts at null
  EXPECT_NE(probe.seen_after_set, nullptr);
  EXPECT_EQ(TlsGetValue(slot), &mine);  // untouched by the other thread

  // Freed and allocated again, the slot starts at null everywhere.
  ASSERT_TRUE(TlsFree(slot));
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(TlsSetValue(slot, &mine));
  EXPECT_FALSE(TlsFree(slot));
  DWORD again = TlsAlloc();
  // The same index comes back, which makes the null check below show that the old pointer did not
  // survive the free.
  EXPECT_EQ(again, slot);
  EXPECT_EQ(TlsGetValue(again), nullptr);
  TlsFree(again);
}

TEST(ThreadLocalSlots, RunOutAfterAllSlots) {
  const std::size_t in_use = plat::TlsSlotsInUse();
  std::vector<DWORD> slots;
  for (;;) {
    DWORD s = TlsAlloc();
    if (s == TLS_OUT_OF_INDEXES) break;
    slots.push_back(s);
    // Ends the loop if the allocator never reports that it has run out.
    ASSERT_LT(slots.size(), 5000u);
  }
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  // Slots taken before this test count towards the total too, so they are added to those it could
  // get.
  EXPECT_EQ(slots.size() + in_use, 1088u);
  for (DWORD s : slots) TlsFree(s);
  EXPECT_EQ(plat::TlsSlotsInUse(), in_use);
}

TEST(Interlocked, GiveWindowsResults) {
  LONG v = 5;
  // Increment and decrement return the new value, while the exchange calls return the old one:
  // adding 3 to 9 returns 9 and leaves 12.
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
  EXPECT_EQ(v, 12);
  // The comparand is the last argument. The call returns the value it found, so a caller learns of
  // success by comparing that with the comparand.
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 0), 12);  // no match: unchanged
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
  EXPECT_EQ(v, 1);
  // The value needs more than 32 bits, so a call that worked on a LONG would lose the upper part.
  LONGLONG w = 0x100000000LL;
  EXPECT_EQ(InterlockedIncrement64(&w), 0x100000001LL);
  int a = 0, b = 0;
  PVOID p = &a;
  EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &a), &b);  // no match
  EXPECT_EQ(p, &b);
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &b), &b);
  EXPECT_EQ(p, &a);

  struct Counter {
    LONG value = 0;
  } counter;
  auto bump = [](void* c) -> DWORD {
    // The field is a plain LONG, so 3 * 10000 comes out as 30000 only if each increment is atomic.
    for (int i = 0; i < 10000; ++i) InterlockedIncrement(&static_cast<Counter*>(c)->value);
    return 0;
  };
  HANDLE t[3];
  for (auto& h : t) h = CreateThread(nullptr, 0, bump, &counter, 0, nullptr);
  WaitForMultipleObjects(3, t, TRUE, INFINITE);
  for (auto h : t) CloseHandle(h);
  EXPECT_EQ(counter.value, 30000);
}

TEST(Events, ManualResetStaysSignalledAutoResetReleasesOne) {
  // The second argument selects manual reset and the third the initial state.
  HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE automatic = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  ASSERT_NE(manual, nullptr);
  ASSERT_NE(automatic, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(manual, 20), static_cast<DWORD>(WAIT_TIMEOUT));
  ASSERT_TRUE(SetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);  // initially set
  EXPECT_EQ(WaitForSingleObject(automatic, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // A thread waiting forever is released by SetEvent from here.
  auto waiter = [](void* e) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(e), INFINITE) + 100; };
  // The waiter adds 100 to its wait result, so WAIT_OBJECT_0 arrives as 100 and differs from the 0
  // that code starts with.
  HANDLE t = CreateThread(nullptr, 0, waiter, automatic, 0, nullptr);
  // The event was consumed just above, so the thread must still be blocked here.
  EXPECT_EQ(WaitForSingleObject(t, 10), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(automatic);
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 100u);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // consumed by the waiter
  CloseHandle(t);
  CloseHandle(manual);
  CloseHandle(automatic);
}

TEST(NamedObjects, SecondCreateOpensTheFirst) {
  HANDLE a = CreateMutexA(nullptr, FALSE, "Local\\Mutex for DDM IF");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(plat::NamedObjectExists(u"Mutex for DDM IF"));
  HANDLE b = CreateMutexW(nullptr, FALSE, u"Local\\Mutex for DDM IF");
  ASSERT_NE(b, nullptr);
  // Creation succeeds either way; only the last error, read at once, tells a new object from an
  // opened one.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  HANDLE other = CreateMutexW(nullptr, FALSE, u"Local\\Mutex for UniDrv DDM IF");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // Names keep their case; another kind under the name is refused.
  HANDLE lower = CreateMutexW(nullptr, FALSE, u"local\\mutex for ddm if");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // Events and mutexes share one set of names, so this name is taken while the mutex lives.
  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"Mutex for DDM IF"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // Both handles are the same mutex: owning it through one blocks the other for other threads.
  ASSERT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  auto try_b = [](void* h) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(h), 0); };
  // This has to run on another thread, because the owner's own wait would succeed through either
  // handle.
  EXPECT_EQ(RunThread(try_b, b), static_cast<DWORD>(WAIT_TIMEOUT));
  ReleaseMutex(a);

  CloseHandle(a);
  EXPECT_TRUE(plat::NamedObjectExists(u"Mutex for DDM IF"));
  CloseHandle(b);
  EXPECT_FALSE(plat::NamedObjectExists(u"Mutex for DDM IF"));  // the last handle took the name with it
  CreateMutexW(nullptr, FALSE, u"Mutex for DDM IF");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(other);
  CloseHandle(lower);
}

TEST(NamedObjects, OpenFindsOnlyExistingNames) {
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"nothing"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, u"ev");
  HANDLE o = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"ev");
  ASSERT_NE(o, nullptr);
  // Setting through one handle and waiting through the other shows that both refer to one event.
  SetEvent(o);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"ev"), nullptr);
  CloseHandle(e);
  CloseHandle(o);
}

TEST(Mutexes, OwnershipIsPerThreadAndReentrant) {
  // TRUE makes the creating thread the owner at depth 1 from the start.
  HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // owner again: depth 2
  // Gives 0 only if the wait timed out, the release was refused and the error was ERROR_NOT_OWNER.
  // The error is read directly after the release, before another call can change it.
  auto take = [](void* h) -> DWORD {
    DWORD r = WaitForSingleObject(static_cast<HANDLE>(h), 10);
    BOOL released = ReleaseMutex(static_cast<HANDLE>(h));
    DWORD error = GetLastError();
    return r == WAIT_TIMEOUT && !released && error == ERROR_NOT_OWNER ? 0 : 1;
  };
  EXPECT_EQ(RunThread(take, m), 0u);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(RunThread(take, m), 0u);  // still owned once
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  auto take_and_free = [](void* h) -> DWORD {
    DWORD r = WaitForSingleObject(static_cast<HANDLE>(h), 0);
    return r == WAIT_OBJECT_0 && ReleaseMutex(static_cast<HANDLE>(h)) ? 0 : 1;
  };
  EXPECT_EQ(RunThread(take_and_free, m), 0u);
  CloseHandle(m);
}

TEST(Mutexes, AThreadThatEndsWhileOwningAbandonsTheMutex) {
  HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
  auto take_and_quit = [](void* h) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(h), 0); };
  // The exit code is the wait result, so this shows that the thread owned the mutex when it ended
  // without a release.
  EXPECT_EQ(RunThread(take_and_quit, m), WAIT_OBJECT_0);
  // An abandoned result still hands over ownership, so it calls for a release just as a normal
  // wait does.
  EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED_0);
  EXPECT_TRUE(ReleaseMutex(m));                         // ours now
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // no longer abandoned
  ReleaseMutex(m);
  CloseHandle(m);
}

TEST(Semaphores, CountDownAndRefuseTooManyReleases) {
  // The initial count of 3 lies above the maximum of 2.
  EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  HANDLE s = CreateSemaphoreW(nullptr, 2, 3, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  LONG previous = -1;
  // Two waits brought the count from 2 to 0, so adding 3 just fills it to the maximum and previous
  // reports 0.
  EXPECT_TRUE(ReleaseSemaphore(s, 3, &previous));
  EXPECT_EQ(previous, 0);
  // One more would make 4 of 3; the whole release is refused.
  EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  CloseHandle(s);
}

TEST(Waits, AnyGivesTheFirstSignalledAllNeedsEveryOne) {
  HANDLE e[3];
  for (auto& h : e) h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(e[2]);
  SetEvent(e[1]);
  // The lowest signalled index wins, not the event set first. Manual reset keeps both events set
  // for the waits that follow.
  EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 15), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(e[0]);
  EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 0), WAIT_OBJECT_0);

  // Wait-all takes objects only together: a free mutex beside an unset event stays free.
  HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
  HANDLE unset = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE pair[2] = {m, unset};
  EXPECT_EQ(WaitForMultipleObjects(2, pair, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  auto take = [](void* h) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(h), 0); };
  // Had the failed wait-all kept the mutex, this thread would own it and the other one would time
  // out.
  EXPECT_EQ(RunThread(take, m), WAIT_OBJECT_0);  // (and abandoned by that thread)
  CloseHandle(m);
  CloseHandle(unset);
  for (auto h : e) CloseHandle(h);
}

TEST(Waits, BadArgumentsFail) {
  HANDLE e = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE twice[2] = {e, e};
  // The same handle twice is refused only when waiting for all; the wait for any below accepts it
  // and returns index 0.
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(0, twice, FALSE, 0), WAIT_FAILED);
  // One handle above the limit, so the count alone makes the wait fail.
  std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, e);
  EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(many.size()), many.data(), FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x12345678), 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(e);
  // The event was created signalled, so a handle that still worked would give WAIT_OBJECT_0 here.
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);  // closed
  EXPECT_FALSE(SetEvent(e));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // The pseudo handles stand for the caller, which never ends while it waits.
  EXPECT_EQ(WaitForSingleObject(GetCurrentThread(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(GetCurrentProcess(), 5), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(Waits, ResetDropsNamesAndHandles) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, u"kept?");
  ASSERT_NE(e, nullptr);
  // The reset also closes the handle, which is why no CloseHandle follows.
  plat::ResetAll();
  EXPECT_FALSE(plat::NamedObjectExists(u"kept?"));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
}

}  // namespace

namespace {

TEST(ProcessTest, OnlyThisProcessOpensAndIsWow64ProcessAnswersWhatTheTestSet) {
  HANDLE self = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId());
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(plat::OpenProcessHandleCount(), 1u);
  // Starts as TRUE so that the FALSE checked below must have been written by the call.
  BOOL wow64 = TRUE;
  ASSERT_TRUE(IsWow64Process(self, &wow64));
  EXPECT_FALSE(wow64);
  plat::SetWow64Process(true);
  ASSERT_TRUE(IsWow64Process(self, &wow64));
  EXPECT_TRUE(wow64);
  EXPECT_TRUE(CloseHandle(self));
  EXPECT_EQ(plat::OpenProcessHandleCount(), 0u);
  // The record of requested access rights outlives the handle, which is already closed here.
  EXPECT_EQ(plat::OpenProcessAccesses(), std::vector<DWORD>{PROCESS_QUERY_LIMITED_INFORMATION});
  EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId() + 1), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(IsWow64Process(nullptr, &wow64));
}

}  // namespace
