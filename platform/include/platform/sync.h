// Threads and synchronisation: critical sections, thread-local slots,
// interlocked operations, events, mutexes, semaphores, threads and waits.
//
// Events, mutexes, semaphores and threads are kernel objects in the layer's
// handle table (handles.h); CloseHandle drops a handle, and an object lives
// while a handle or a running thread still refers to it.  Named events,
// mutexes and semaphores share one name space (names compared with case, as
// Windows does; "Local\" names are the same as bare names, "Global\" ones are
// their own).
#pragma once

#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/wintypes.h"

#define INFINITE 0xFFFFFFFFu
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_ALL_ACCESS 0x001FFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_FAILED 0xFFFFFFFFu
#define STILL_ACTIVE 259u
#define MAXIMUM_WAIT_OBJECTS 64

#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000

#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu

#define EVENT_MODIFY_STATE 0x0002u
#define EVENT_ALL_ACCESS 0x001F0003u
#define MUTEX_ALL_ACCESS 0x001F0001u
#define SEMAPHORE_ALL_ACCESS 0x001F0003u

#define ERROR_NOT_OWNER 288L
#define ERROR_TOO_MANY_POSTS 298L

// The 40-byte record of 64-bit Windows.  The layer keeps its lock in a block
// that InitializeCriticalSection makes and DeleteCriticalSection frees
// (DebugInfo points to it); OwningThread and RecursionCount show the owner's
// thread id and depth, as on Windows.  Critical sections are re-entrant.  A
// zero-filled record that was never initialised (a static used before its
// initialiser ran) is made usable on first use rather than crashing.
// Leaving a section the thread does not hold is ignored.
struct CRITICAL_SECTION {
  void* DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
using PCRITICAL_SECTION = CRITICAL_SECTION*;
static_assert(sizeof(CRITICAL_SECTION) == 40);

using PTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
using LPTHREAD_START_ROUTINE = PTHREAD_START_ROUTINE;

extern "C" {

// ---------------------------------------------------------------------------
// Critical sections
// ---------------------------------------------------------------------------
void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spin_count);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// ---------------------------------------------------------------------------
// Thread-local slots.  1088 slots, as on Windows.  A slot starts at null in
// every thread each time it is allocated.  TlsGetValue sets the last error to
// ERROR_SUCCESS on success (a stored null is told apart that way); an index
// that is not allocated gives ERROR_INVALID_PARAMETER.
// ---------------------------------------------------------------------------
DWORD TlsAlloc();
BOOL TlsFree(DWORD index);
LPVOID TlsGetValue(DWORD index);
BOOL TlsSetValue(DWORD index, LPVOID value);

// ---------------------------------------------------------------------------
// Interlocked operations (sequentially consistent).  Increment, Decrement
// and ExchangeAdd's sum give the new value, Exchange and CompareExchange the
// old one, ExchangeAdd the old one.
// ---------------------------------------------------------------------------
LONG InterlockedIncrement(LONG volatile* addend);
LONG InterlockedDecrement(LONG volatile* addend);
LONG InterlockedExchange(LONG volatile* target, LONG value);
LONG InterlockedExchangeAdd(LONG volatile* addend, LONG value);
LONG InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand);
LONGLONG InterlockedIncrement64(LONGLONG volatile* addend);
LONGLONG InterlockedDecrement64(LONGLONG volatile* addend);
LONGLONG InterlockedExchange64(LONGLONG volatile* target, LONGLONG value);
LONGLONG InterlockedExchangeAdd64(LONGLONG volatile* addend, LONGLONG value);
LONGLONG InterlockedCompareExchange64(LONGLONG volatile* destination, LONGLONG exchange, LONGLONG comparand);
PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value);
PVOID InterlockedCompareExchangePointer(PVOID volatile* destination, PVOID exchange, PVOID comparand);

// ---------------------------------------------------------------------------
// Events, mutexes, semaphores.  Creating a named object that exists opens it
// (ERROR_ALREADY_EXISTS; the initial state is then ignored); a name held by an
// object of another kind fails with ERROR_INVALID_HANDLE.  The "A" forms take
// names in the ANSI code page.
// ---------------------------------------------------------------------------
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manual_reset, BOOL initial_state, LPCWSTR name);
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manual_reset, BOOL initial_state, LPCSTR name);
HANDLE OpenEventW(DWORD access, BOOL inherit, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// A mutex is owned by a thread and re-entrant for it; ReleaseMutex by another
// thread fails with ERROR_NOT_OWNER.  A thread that ends while it owns a mutex
// abandons it: the next wait that gets it answers WAIT_ABANDONED_0 + index.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES security, BOOL initial_owner, LPCWSTR name);
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initial_owner, LPCSTR name);
HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES security, LONG initial_count, LONG maximum_count, LPCWSTR name);
// A release that would pass the maximum fails with ERROR_TOO_MANY_POSTS.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG release_count, LPLONG previous_count);

// ---------------------------------------------------------------------------
// Threads.  Each thread is a real POSIX thread; its handle is signalled when
// the routine returns or the thread calls ExitThread.  The stack size asked
// for is not used (every thread gets the system's default stack, which is at
// least Windows' 1 MB).  CREATE_SUSPENDED holds the routine back until
// ResumeThread.  Thread ids are the system's thread ids.
// ---------------------------------------------------------------------------
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack_size, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creation_flags, LPDWORD thread_id);
// Ends the calling thread, unwinding its stack, and signals its handle with
// the exit code.  Only for threads that CreateThread started: called on any
// other thread (the test runner's, the host's main thread) it aborts.
[[noreturn]] void ExitThread(DWORD exit_code);
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code);
DWORD GetThreadId(HANDLE thread);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// Pseudo handles: (HANDLE)-2 and (HANDLE)-1, accepted where a thread or
// process handle is.  Waiting on them never succeeds (the caller would wait
// for itself); they need no CloseHandle.
HANDLE GetCurrentThread();
HANDLE GetCurrentProcess();
void Sleep(DWORD milliseconds);
BOOL SwitchToThread();

// ---------------------------------------------------------------------------
// Processes.  The only process is this one (the window stand-ins report it
// for every window): OpenProcess of its id gives a handle of the requested
// access, any other id fails with ERROR_INVALID_PARAMETER.  IsWow64Process
// answers what plat::SetWow64Process set (false after a reset).
// ---------------------------------------------------------------------------
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD process_id);
BOOL IsWow64Process(HANDLE process, BOOL* wow64);

// ---------------------------------------------------------------------------
// Waits.  The objects are events, mutexes, semaphores and threads.  A time-out
// gives WAIT_TIMEOUT; a handle that is not one of these gives WAIT_FAILED with
// ERROR_INVALID_HANDLE; more than MAXIMUM_WAIT_OBJECTS or none gives
// WAIT_FAILED with ERROR_INVALID_PARAMETER.  With wait_all the objects are
// taken together, at once, only when all of them are signalled.
// ---------------------------------------------------------------------------
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds);

}  // extern "C"

namespace plat {

// Test API.
// Threads started by CreateThread that have not ended yet.
std::size_t RunningThreadCount();
// Waits up to the given time for every thread started by CreateThread to end;
// true when none is left.
bool WaitForAllThreads(DWORD milliseconds);
// Thread-local slots allocated now.  Slots belong to the code that allocated
// them (a module allocates its slot once, at load) and are kept across resets.
std::size_t TlsSlotsInUse();
// Whether a named event, mutex or semaphore exists (has an open handle).
bool NamedObjectExists(std::u16string_view name);
// What IsWow64Process answers for this process.
void SetWow64Process(bool wow64);
// The access of each OpenProcess since the last reset, and the process
// handles open now.
std::vector<DWORD> OpenProcessAccesses();
std::size_t OpenProcessHandleCount();

}  // namespace plat
