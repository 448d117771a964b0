// Critical sections, thread-local slots, interlocked operations, events,
// mutexes, semaphores and the waits on them.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/layer.h"
#include "platform/sync.h"
#include "waitable.h"

namespace plat::kernel {

// Implements Windows locks, waits, thread-local slots and interlocked calls on C++ threads.
// Events, mutexes and semaphores are Waitable objects behind handles; Wait sleeps on one shared
// condition variable and rechecks its objects after a wake, so code that makes an object signalled
// must change it under DispatcherMutex and then notify DispatcherChanged. Named objects sit in a
// map of weak pointers under the same mutex. Critical sections stay outside this, with their own
// state hung off DebugInfo. A mutex joins its owner's thread-local list when acquired, which lets
// thread exit abandon it.
std::mutex& DispatcherMutex() {
  static auto* m = new std::mutex;  // never destroyed: threads may still end during exit
  return *m;
}

// Waiters on different objects share it, so wakes must use notify_all; notify_one could wake a
// thread whose object did not change.
std::condition_variable& DispatcherChanged() {
  static auto* cv = new std::condition_variable;
  return *cv;
}

namespace {

// ---------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------
class EventObject : public Waitable {
 public:
  EventObject(bool manual, bool signaled) : manual_(manual), signaled_(signaled) {}
  bool Signaled(DWORD) const override { return signaled_; }
  // Wait calls this under the dispatcher lock once Signaled is true. An auto-reset event is
  // consumed here, so one SetEvent lets a single wait through, while a manual one stays set. The
  // result says whether the object was abandoned, which does not happen to events.
  bool Acquire(DWORD) override {
    if (!manual_) signaled_ = false;
    return false;
  }
  void Set(bool on) { signaled_ = on; }

 private:
  bool manual_;
  bool signaled_;
};

class MutexObject;

// The mutexes a thread owns, so that they can be abandoned when it ends.
struct OwnedMutexes {
  std::vector<std::weak_ptr<MutexObject>> list;
  ~OwnedMutexes();
};
thread_local OwnedMutexes t_owned;

class MutexObject : public Waitable, public std::enable_shared_from_this<MutexObject> {
 public:
  // The owner itself sees the mutex as signalled, so a thread can wait on its own mutex again
  // without blocking.
  bool Signaled(DWORD tid) const override { return owner_ == 0 || owner_ == tid; }
  bool Acquire(DWORD tid) override {
    // A repeated wait deepens the hold, and needs a matching Release before the mutex is free.
    if (owner_ == tid) {
      ++depth_;
      return false;
    }
    owner_ = tid;
    depth_ = 1;
    t_owned.list.push_back(weak_from_this());
    // Passed on once: the next owner learns that the previous one ended while holding the mutex,
    // and the flag is cleared for those after it.
    bool abandoned = abandoned_;
    abandoned_ = false;
    return abandoned;
  }
  // Dispatcher lock held.
  bool Release(DWORD tid) {
    // tid must be the calling thread's, because the list pruned below is the caller's own t_owned.
    // A free mutex or one held by another thread is refused.
    if (owner_ != tid || depth_ == 0) return false;
    if (--depth_ == 0) {
      owner_ = 0;
      auto& list = t_owned.list;
      list.erase(std::remove_if(list.begin(), list.end(),
                                [this](const std::weak_ptr<MutexObject>& w) {
                                  auto p = w.lock();
                                  return !p || p.get() == this;
                                }),
                 list.end());
    }
    return true;
  }
  // Frees the mutex whatever its depth and leaves a mark for the next Acquire to report.
  // Dispatcher lock held.
  void Abandon(DWORD tid) {
    if (owner_ != tid) return;
    owner_ = 0;
    depth_ = 0;
    abandoned_ = true;
  }

 private:
  DWORD owner_ = 0;
  LONG depth_ = 0;
  bool abandoned_ = false;
};

// Runs at thread exit. The early return spares threads that hold no mutexes the lock and the wake.
OwnedMutexes::~OwnedMutexes() {
  if (list.empty()) return;
  AbandonOwnedMutexes();
}

class SemaphoreObject : public Waitable {
 public:
  SemaphoreObject(LONG count, LONG maximum) : count_(count), maximum_(maximum) {}
  bool Signaled(DWORD) const override { return count_ > 0; }
  // Relies on Wait having seen count_ above 0 under the same lock; otherwise the count would go
  // negative.
  bool Acquire(DWORD) override {
    --count_;
    return false;
  }
  // Dispatcher lock held.
  bool Release(LONG n, LONG* previous) {
    // Comparing with the room left avoids overflow in count_ + n. With a maximum of 5 and a count
    // of 3, releasing 2 works and releasing 3 is refused with nothing changed.
    if (n <= 0 || n > maximum_ - count_) return false;
    if (previous) *previous = count_;
    count_ += n;
    return true;
  }

 private:
  LONG count_;
  LONG maximum_;
};

// What the pseudo handles stand for in a wait: the caller itself, which it
// can never see signalled.
class NeverSignaled : public Waitable {
 public:
  bool Signaled(DWORD) const override { return false; }
};

// Cached per thread to save a system call on lock operations. A Linux thread id is never 0, which
// lets 0 mean no owner.
DWORD CurrentTid() {
  thread_local DWORD tid = static_cast<DWORD>(::gettid());
  return tid;
}

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------
std::map<std::u16string, std::weak_ptr<Waitable>>& Names() {  // dispatcher lock held
  // The pointers are weak, so a name does not keep its object alive. An expired entry stays until
  // the name is created again or a reset clears the map.
  static auto* names = new std::map<std::u16string, std::weak_ptr<Waitable>>;
  return *names;
}

std::u16string NormalName(std::u16string_view name) {
  constexpr std::u16string_view kLocal = u"Local\\";
  if (name.substr(0, kLocal.size()) == kLocal) name.remove_prefix(kLocal.size());
  return std::u16string(name);
}

// The process handles of OpenProcess, and what IsWow64Process answers.
class ProcessObject : public KernelObject {
 public:
  // Live drops when the last reference to the object goes, so a handle left open shows up in
  // OpenProcessHandleCount.
  explicit ProcessObject(DWORD granted) : access(granted) { ++Live(); }
  ~ProcessObject() override { --Live(); }
  static std::atomic<std::size_t>& Live() {
    static std::atomic<std::size_t> live{0};
    return live;
  }
  const DWORD access;
};
std::atomic<bool> g_wow64{false};
std::mutex& ProcessesMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<DWORD>& ProcessAccesses() {
  static std::vector<DWORD> accesses;
  return accesses;
}
ResetRegistration reset_processes("processes", ResetRank::kSync, [] {
  g_wow64.store(false);
  std::lock_guard<std::mutex> lock(ProcessesMutex());
  ProcessAccesses().clear();
});

// Objects still held through handles survive; they just can no longer be found by name.
ResetRegistration reset_sync("sync", ResetRank::kSync, [] {
  std::lock_guard<std::mutex> lock(DispatcherMutex());
  Names().clear();
});

std::u16string AnsiToWide(LPCSTR text) {
  if (!text) return {};
  // The length of -1 makes the count include the terminator: abc gives 4, and the final resize
  // brings it back to 3.
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

// Creates (or, for a name in use, opens) a named object.  `make` builds a new
// object; T is the kind a name must hold to be opened.
template <typename T, typename Make>
HANDLE CreateNamed(LPCWSTR name, Make make) {
  std::shared_ptr<T> object;
  DWORD error = ERROR_SUCCESS;
  if (name && *name) {
    // Lookup and insertion share one hold of the lock, so two threads creating the same name end
    // up with one object.
    std::lock_guard<std::mutex> lock(DispatcherMutex());
    std::u16string key = NormalName(name);
    auto it = Names().find(key);
    // Locking the weak pointer keeps the object alive from here on, even if its last handle closes
    // meanwhile. An expired entry counts as absent and is overwritten below.
    std::shared_ptr<Waitable> existing = it == Names().end() ? nullptr : it->second.lock();
    if (existing) {
      // A name in use by another kind of object fails the call instead of being replaced.
      object = std::dynamic_pointer_cast<T>(existing);
      if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      error = ERROR_ALREADY_EXISTS;
    } else {
      object = make();
      Names()[key] = object;
    }
  } else {
    // make needs the lock even without a name, since an initially owned mutex calls Acquire.
    std::lock_guard<std::mutex> lock(DispatcherMutex());
    object = make();
  }
  HANDLE h = InsertHandle(object);
  // Set after InsertHandle so that it is the last value the caller sees. ERROR_ALREADY_EXISTS is
  // what tells an open from a create, as both return a handle.
  SetLastError(error);
  return h;
}

template <typename T>
HANDLE OpenNamed(LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<T> object;
  {
    std::lock_guard<std::mutex> lock(DispatcherMutex());
    auto it = Names().find(NormalName(name));
    std::shared_ptr<Waitable> existing = it == Names().end() ? nullptr : it->second.lock();
    if (!existing) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    object = std::dynamic_pointer_cast<T>(existing);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  }
  HANDLE h = InsertHandle(object);
  SetLastError(ERROR_SUCCESS);
  return h;
}

template <typename T>
std::shared_ptr<T> Lookup(HANDLE h) {
  auto object = LookupHandleAs<T>(h);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// ---------------------------------------------------------------------------
// Critical sections
// ---------------------------------------------------------------------------
// A section is held by the thread whose id is in `owner` (0: free), `depth`
// times; only the owner touches `depth`.  Taking a free section is one
// compare-exchange.  A thread that finds it held sleeps on `freed`, counted
// in `sleepers`, and the thread that frees it wakes one sleeper only when
// there is one, so uncontended use never touches the mutex.
struct SectionState {
  std::atomic<DWORD> owner{0};
  LONG depth = 0;
  std::atomic<int> sleepers{0};
  std::mutex mutex;  // guards the sleep on `freed`
  std::condition_variable freed;
};

bool TryTake(SectionState* s, DWORD tid) {
  DWORD expected = 0;
  return s->owner.compare_exchange_strong(expected, tid, std::memory_order_seq_cst, std::memory_order_relaxed);
}

// Enter's wait for a section another thread holds.  The sleeper counts
// itself before it looks again (both sequentially consistent, as are the
// free and the count's read in Leave), so either it sees the section freed
// or the thread freeing it sees the sleeper and wakes it; the wake is sent
// under the mutex, which the sleeper holds from its look until it sleeps.
void TakeContended(SectionState* s, DWORD tid) {
  std::unique_lock<std::mutex> lock(s->mutex);
  s->sleepers.fetch_add(1, std::memory_order_seq_cst);
  while (!TryTake(s, tid)) s->freed.wait(lock);
  // Relaxed is enough here: a count read too high costs a needless wake, not a lost one.
  s->sleepers.fetch_sub(1, std::memory_order_relaxed);
}

// Leave's part once the depth is back at 0.
void Release(SectionState* s) {
  s->owner.store(0, std::memory_order_seq_cst);
  if (s->sleepers.load(std::memory_order_seq_cst) == 0) return;
  std::lock_guard<std::mutex> lock(s->mutex);
  // Ownership is not handed over: a thread arriving now may take the section before the woken
  // sleeper, which then sleeps again.
  s->freed.notify_one();
}

// A zero-filled record that was never initialised: made usable on first use.
// Kept out of line so that StateOf's usual path stays a load.
[[gnu::noinline]] SectionState* MakeStateOf(LPCRITICAL_SECTION section) {
  std::atomic_ref<void*> info(section->DebugInfo);
  auto* fresh = new SectionState;
  void* expected = nullptr;
  // Two threads may race here. The exchange publishes one state; the loser deletes its own and
  // uses the winner's, which the failed exchange left in expected.
  if (info.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return fresh;
  delete fresh;
  return static_cast<SectionState*>(expected);
}

inline SectionState* StateOf(LPCRITICAL_SECTION section) {
  void* state = std::atomic_ref<void*>(section->DebugInfo).load(std::memory_order_acquire);
  return state ? static_cast<SectionState*>(state) : MakeStateOf(section);
}

// ---------------------------------------------------------------------------
// Thread-local slots
// ---------------------------------------------------------------------------
constexpr DWORD kTlsSlots = 1088;

// Allocating and freeing a slot both raise its generation, and a stored value counts only while
// its generation matches. After alloc (1), free (2) and alloc (3), a value stored under 1 reads as
// null, with no need to visit other threads' tables.
struct TlsTable {
  std::mutex mutex;
  std::array<std::atomic<bool>, kTlsSlots> used{};
  std::array<std::atomic<std::uint64_t>, kTlsSlots> generation{};
};

TlsTable& Tls() {
  static auto* table = new TlsTable;
  return *table;
}

struct TlsValue {
  std::uint64_t generation = 0;
  void* value = nullptr;
};
thread_local std::vector<TlsValue> t_tls;

// ---------------------------------------------------------------------------
// Waits
// ---------------------------------------------------------------------------
std::shared_ptr<Waitable> WaitableOf(HANDLE h) {
  static auto* pseudo = new std::shared_ptr<Waitable>(std::make_shared<NeverSignaled>());
  if (h == GetCurrentThread() || h == GetCurrentProcess()) return *pseudo;
  return LookupHandleAs<Waitable>(h);
}

// The shared pointers keep the objects alive through the wait even if their handles are closed
// meanwhile.
DWORD Wait(const std::vector<std::shared_ptr<Waitable>>& objects, bool wait_all, DWORD milliseconds) {
  DWORD tid = CurrentTid();
  // Fixed once, so wakes meant for other objects do not stretch the timeout.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock<std::mutex> lock(DispatcherMutex());
  for (bool last_look = false;;) {
    if (wait_all) {
      // Nothing is acquired until the whole set is signalled under one hold of the lock, so a
      // waiting thread never sits on part of it.
      bool all = std::all_of(objects.begin(), objects.end(), [&](const auto& o) { return o->Signaled(tid); });
      if (all) {
        bool abandoned = false;
        // The |= does not short-circuit, so Acquire still runs for the objects after an abandoned
        // one.
        for (auto& o : objects) abandoned |= o->Acquire(tid);
        DispatcherChanged().notify_all();
        return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
      }
    } else {
      // The lowest signalled index wins, and just that object is acquired. Index 2 gives
      // WAIT_OBJECT_0 + 2, or WAIT_ABANDONED_0 + 2 if its former owner ended while holding it.
      for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->Signaled(tid)) {
          bool abandoned = objects[i]->Acquire(tid);
          DispatcherChanged().notify_all();
          return (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
        }
      }
    }
    // A zero timeout still gets one look at the objects. After a timed-out sleep there is one
    // more, as an object may have been signalled before the lock was regained.
    if (milliseconds == 0 || last_look) return WAIT_TIMEOUT;
    if (milliseconds == INFINITE) {
      DispatcherChanged().wait(lock);
    } else if (DispatcherChanged().wait_until(lock, deadline) == std::cv_status::timeout) {
      last_look = true;
    }
  }
}

}  // namespace

void AbandonOwnedMutexes() {
  DWORD tid = CurrentTid();
  std::lock_guard<std::mutex> lock(DispatcherMutex());
  auto list = std::move(t_owned.list);
  t_owned.list.clear();
  for (auto& w : list)
    if (auto m = w.lock()) m->Abandon(tid);
  DispatcherChanged().notify_all();
}

}  // namespace plat::kernel

using namespace plat::kernel;

namespace plat {

std::size_t TlsSlotsInUse() {
  auto& t = Tls();
  return static_cast<std::size_t>(
      std::count_if(t.used.begin(), t.used.end(), [](const std::atomic<bool>& u) { return u.load(); }));
}

bool NamedObjectExists(std::u16string_view name) {
  std::lock_guard<std::mutex> lock(DispatcherMutex());
  auto it = Names().find(NormalName(name));
  return it != Names().end() && !it->second.expired();
}

}  // namespace plat

extern "C" {

// ---------------------------------------------------------------------------
// Critical sections
// ---------------------------------------------------------------------------
void InitializeCriticalSection(LPCRITICAL_SECTION section) { InitializeCriticalSectionAndSpinCount(section, 0); }

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spin_count) {
  if (!section) return FALSE;
  section->DebugInfo = new SectionState;
  section->LockCount = -1;
  section->RecursionCount = 0;
  section->OwningThread = nullptr;
  section->LockSemaphore = nullptr;
  // Recorded in the section, but EnterCriticalSection does not spin: it tries once and then goes
  // to sleep.
  section->SpinCount = spin_count;
  return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  SectionState* s = StateOf(section);
  DWORD tid = CurrentTid();
  // The relaxed read suffices because only this thread stores its own id in owner. An owner
  // entering again goes straight to the depth count.
  if (s->owner.load(std::memory_order_relaxed) != tid && !TryTake(s, tid)) TakeContended(s, tid);
  ++s->depth;
  section->RecursionCount = s->depth;
  section->OwningThread = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(tid));
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  SectionState* s = StateOf(section);
  DWORD tid = CurrentTid();
  if (s->owner.load(std::memory_order_relaxed) != tid && !TryTake(s, tid)) return FALSE;
  ++s->depth;
  section->RecursionCount = s->depth;
  section->OwningThread = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(tid));
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  SectionState* s = StateOf(section);
  // Leaving a section the thread does not hold is a caller's fault; it is
  // ignored rather than corrupting the lock.
  if (s->owner.load(std::memory_order_relaxed) != CurrentTid() || s->depth == 0) return;
  section->RecursionCount = --s->depth;
  if (s->depth == 0) {
    // Cleared before Release, because afterwards another thread may already have written its own
    // id here.
    section->OwningThread = nullptr;
    Release(s);
  }
}

// Nulling DebugInfo lets a later Enter build a fresh state and makes a second delete return early.
// The section must be free and without sleepers, since the state is destroyed outright.
void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  if (!section || !section->DebugInfo) return;
  delete static_cast<SectionState*>(section->DebugInfo);
  section->DebugInfo = nullptr;
  section->RecursionCount = 0;
  section->OwningThread = nullptr;
}

// ---------------------------------------------------------------------------
// Thread-local slots
// ---------------------------------------------------------------------------
DWORD TlsAlloc() {
  auto& t = Tls();
  std::lock_guard<std::mutex> lock(t.mutex);
  for (DWORD i = 0; i < kTlsSlots; ++i) {
    if (!t.used[i].load()) {
      // Raised before used is set, so TlsGetValue, which takes no lock, sees the new generation
      // once it sees the slot in use.
      t.generation[i].fetch_add(1);
      t.used[i].store(true);
      SetLastError(ERROR_SUCCESS);
      return i;
    }
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index) {
  auto& t = Tls();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (index >= kTlsSlots || !t.used[index].load()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t.used[index].store(false);
  t.generation[index].fetch_add(1);  // every thread's value of the slot is gone
  return TRUE;
}

LPVOID TlsGetValue(DWORD index) {
  auto& t = Tls();
  if (index >= kTlsSlots || !t.used[index].load()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A slot holding null and a failed call both return null, so success clears the last error to
  // tell them apart.
  SetLastError(ERROR_SUCCESS);
  // t_tls grows only when a value is set, so a shorter table means this thread has stored nothing
  // in the slot.
  if (index >= t_tls.size()) return nullptr;
  const TlsValue& v = t_tls[index];
  return v.generation == t.generation[index].load() ? v.value : nullptr;
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
  auto& t = Tls();
  if (index >= kTlsSlots || !t.used[index].load()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (index >= t_tls.size()) t_tls.resize(index + 1);
  t_tls[index] = TlsValue{t.generation[index].load(), value};
  return TRUE;
}

// ---------------------------------------------------------------------------
// Interlocked operations
// ---------------------------------------------------------------------------
LONG InterlockedIncrement(LONG volatile* addend) { return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(LONG volatile* addend) { return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchangeAdd(LONG volatile* addend, LONG value) {
  return __atomic_fetch_add(addend, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand) {
  // The builtin writes the value it found into comparand when the compare fails, so comparand
  // holds the old value either way. With 5 stored, comparing 5 and exchanging 9 stores 9 and
  // returns 5; comparing 7 stores nothing and also returns 5.
  __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;  // the old value, whether or not it matched
}
LONGLONG InterlockedIncrement64(LONGLONG volatile* addend) { return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST); }
LONGLONG InterlockedDecrement64(LONGLONG volatile* addend) { return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST); }
LONGLONG InterlockedExchange64(LONGLONG volatile* target, LONGLONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
LONGLONG InterlockedExchangeAdd64(LONGLONG volatile* addend, LONGLONG value) {
  return __atomic_fetch_add(addend, value, __ATOMIC_SEQ_CST);
}
LONGLONG InterlockedCompareExchange64(LONGLONG volatile* destination, LONGLONG exchange, LONGLONG comparand) {
  __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
PVOID InterlockedCompareExchangePointer(PVOID volatile* destination, PVOID exchange, PVOID comparand) {
  __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

// ---------------------------------------------------------------------------
// Events, mutexes, semaphores
// ---------------------------------------------------------------------------
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCWSTR name) {
  return CreateNamed<EventObject>(name, [&] { return std::make_shared<EventObject>(manual_reset, initial_state); });
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manual_reset, BOOL initial_state, LPCSTR name) {
  std::u16string wide = AnsiToWide(name);
  return CreateEventW(security, manual_reset, initial_state, name ? wide.c_str() : nullptr);
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) { return OpenNamed<EventObject>(name); }

BOOL SetEvent(HANDLE event) {
  auto e = Lookup<EventObject>(event);
  if (!e) return FALSE;
  std::lock_guard<std::mutex> lock(DispatcherMutex());
  e->Set(true);
  // Wakes every waiter. For an auto-reset event the first to regain the lock consumes it, and the
  // others find it clear.
  DispatcherChanged().notify_all();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto e = Lookup<EventObject>(event);
  if (!e) return FALSE;
  std::lock_guard<std::mutex> lock(DispatcherMutex());
  e->Set(false);
  return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCWSTR name) {
  // A mutex that exists already is opened; its owner is not changed.
  return CreateNamed<MutexObject>(name, [&] {
    auto m = std::make_shared<MutexObject>();
    // Acquire stores weak_from_this in the thread's list, so it has to come after make_shared and
    // cannot move into the constructor.
    if (initial_owner) m->Acquire(CurrentTid());
    return m;
  });
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initial_owner, LPCSTR name) {
  std::u16string wide = AnsiToWide(name);
  return CreateMutexW(security, initial_owner, name ? wide.c_str() : nullptr);
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) { return OpenNamed<MutexObject>(name); }

BOOL ReleaseMutex(HANDLE mutex) {
  auto m = Lookup<MutexObject>(mutex);
  if (!m) return FALSE;
  std::lock_guard<std::mutex> lock(DispatcherMutex());
  if (!m->Release(CurrentTid())) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  DispatcherChanged().notify_all();
  return TRUE;
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initial_count, LONG maximum_count, LPCWSTR name) {
  // Checked before the name lookup, so bad counts fail even when the name exists. With good counts
  // an existing semaphore keeps its own.
  if (maximum_count <= 0 || initial_count < 0 || initial_count > maximum_count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateNamed<SemaphoreObject>(name,
                                      [&] { return std::make_shared<SemaphoreObject>(initial_count, maximum_count); });
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG release_count, LPLONG previous_count) {
  auto s = Lookup<SemaphoreObject>(semaphore);
  if (!s) return FALSE;
  std::lock_guard<std::mutex> lock(DispatcherMutex());
  // Tested apart from Release so that a refusal below can only mean too many posts.
  if (release_count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!s->Release(release_count, previous_count)) {
    SetLastError(ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  DispatcherChanged().notify_all();
  return TRUE;
}

// ---------------------------------------------------------------------------
// Waits
// ---------------------------------------------------------------------------
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<Waitable>> objects;
  objects.reserve(count);
  // Handles are resolved before the wait starts, so one bad handle fails the call with nothing
  // acquired.
  for (DWORD i = 0; i < count; ++i) {
    auto o = WaitableOf(handles[i]);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // Windows refuses to wait for all of a list that names one object twice.
    if (wait_all && std::find(objects.begin(), objects.end(), o) != objects.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(o));
  }
  return Wait(objects, wait_all != FALSE, milliseconds);
}

HANDLE OpenProcess(DWORD access, BOOL, DWORD process_id) {
  // Only the calling process can be opened. The access mask is recorded for OpenProcessAccesses
  // and is not checked here.
  if (process_id != static_cast<DWORD>(::getpid())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(ProcessesMutex());
  ProcessAccesses().push_back(access);
  return plat::InsertHandle(std::make_shared<ProcessObject>(access));
}

BOOL IsWow64Process(HANDLE process, BOOL* wow64) {
  // The pseudo handle is compared by value because no ProcessObject stands behind it; another
  // handle must have come from OpenProcess.
  if (!wow64 || (process != GetCurrentProcess() && !plat::LookupHandleAs<ProcessObject>(process))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *wow64 = g_wow64.load() ? TRUE : FALSE;
  return TRUE;
}

DWORD GetCurrentThreadId() { return CurrentTid(); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

}  // extern "C"

namespace plat {
void SetWow64Process(bool wow64) { g_wow64.store(wow64); }
// Returns a copy, so the caller can read it without the lock.
std::vector<DWORD> OpenProcessAccesses() {
  std::lock_guard<std::mutex> lock(ProcessesMutex());
  return ProcessAccesses();
}
std::size_t OpenProcessHandleCount() { return ProcessObject::Live().load(); }
}  // namespace plat
