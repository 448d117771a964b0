// Process-wide objects of the user-interface plug-in and their lifetime.
//
// The plug-in keeps a few objects for the whole life of its module: seven
// locks, the debug log's strings and streams, the user's display language and
// some constant tables.  LoadProcessObjects builds them in one fixed order
// when the module is loaded, before any entry point runs;
// UnloadProcessObjects destroys them when it is unloaded.
//
// The unload registration.  Every object that must go at unload registers
// what destroys it (RegisterUnloadAction) when it is made: the load steps as
// they complete, and the objects that services make on first use (the loaded
// descriptions, the resource libraries, the forms, the watermark lists, ...)
// when they make them.  Unload runs the actions in the reverse order of their
// registration, so objects made on first use go first, the last made first,
// then the load steps from the last to the first.  Actions still registered
// when the process ends run then.
//
// The tests' reset of the platform layer unloads a module that a test
// loaded, and otherwise destroys the objects of this file that a test made on
// first use, so that each test starts as a fresh process would.
#pragma once

#include <array>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/critical_section.h"
#include "platform/layer.h"
#include "platform/wintypes.h"

namespace Qvpf {

// ---------------------------------------------------------------------------
// The unload registration
// ---------------------------------------------------------------------------
// Appends an action; `name` tells what it destroys (for tests and traces).
// The answer identifies the registration for CancelUnloadAction.
unsigned long long RegisterUnloadAction(std::string name, std::function<void()> action);
// Removes a registration that has not run (an object destroyed before
// unload); false when it is not pending.
bool CancelUnloadAction(unsigned long long id);
// The names of the actions registered and not yet run, in registration order.
std::vector<std::string> PendingUnloadActions();
// Runs every registered action, the last registered first, each once; an
// action that registers another (an object made while another goes) has it
// run in the same pass.
void RunUnloadActions();

// ---------------------------------------------------------------------------
// Load and unload of the module
// ---------------------------------------------------------------------------
// Builds the load-time objects in their order (see process_objects.cpp for
// the steps).  False, doing nothing, while they are loaded already.
bool LoadProcessObjects();
// Runs the whole unload registration; the module counts as not loaded after.
void UnloadProcessObjects();
bool ProcessObjectsLoaded();

// The module handle that the plug-in's DllMain keeps (null: the process's own
// image, which is what a process that links the framework directly uses).
void SetModuleInstance(HMODULE module);
HMODULE GetModuleInstance();
// The file of that module (GetModuleFileNameW, 260 characters) and its folder
// with the last backslash; empty when it cannot be read.
std::u16string GetModulePath();
std::u16string GetModuleFolder();

// ---------------------------------------------------------------------------
// Load steps of the folders above
// ---------------------------------------------------------------------------
// Three load steps initialise the locks of services that live in folders
// above this one.  The layer that defines the locks registers them for their
// steps when the program installs its services (InstallModelServices);
// LoadProcessObjects initialises each at its step and registers its deletion
// as the other lock steps do.  A step that nobody registered is skipped.
enum class LoadStep {
  kAttributeCacheLock = 1,
  kDescriptionLock = 7,
  kFormsLock = 9,
};
// `name` names the unload action.  Always true; the last registration of a
// step holds.
bool RegisterLoadLock(LoadStep step, const char* name, CCriticalSection2& (*lock)());

// ---------------------------------------------------------------------------
// Locks
// ---------------------------------------------------------------------------
// The seven process-wide locks.  Four belong to services that exist on their
// own (AttributeCacheLock, DescriptionLock, FormsLock, ResourceLock); the
// other three are reached here.  Load initialises each in its step; unload
// deletes its critical section.  A lock used after unload is made usable
// again by the platform's critical section, as a lock used before load is.
CCriticalSection2& PlugInObjectLock();
CCriticalSection2& SpecialPagesLock();
CCriticalSection2& DocEventLock();

// Whether the lock's critical section is initialised now.
bool IsLockInitialized(const CCriticalSection2& lock);
// Initialises the critical section unless it is (so that a lock already made
// is never initialised twice).
void EnsureLockInitialized(CCriticalSection2& lock);
void DeleteLock(CCriticalSection2& lock);

// ---------------------------------------------------------------------------
// Objects made at load, or on first use in a process that did not load them
// ---------------------------------------------------------------------------
// One process-wide object of type T (the one template of the framework's
// singletons): made by Make (a load step) or by the first Get, which
// registers its destruction with the unload registration under `name`.
// Destroy removes it at once (a failure path, a reset) together with its
// registration; a later Get makes and registers a new one.  Get, Peek and
// Destroy are safe from several threads.
//
// The object of a service that has a lock of its own (given as `lock`) is
// made, emptied and destroyed while that lock is held, as the service's own
// members hold it; otherwise a mutex of the object's own guards it and the
// object's users guard its state.
//
// With a reset rank, the tests' reset (plat::ResetAll) resets the object at
// that rank: `empty` empties it in place (the object stays, and so do the
// pointers its users keep), or, without `empty`, the object is destroyed.
// Objects without a rank are reset by their owner's reset (the module's
// unload, the debug log).
//
// T is made by `factory`, else by its default constructor (a T with a
// private constructor names CProcessObject<T> a friend).
template <class T>
class CProcessObject {
 public:
  using Factory = std::unique_ptr<T> (*)();
  using Lock = CCriticalSection2& (*)();
  using Empty = void (*)(T&);

  explicit constexpr CProcessObject(const char* name, Factory factory = &MakeNew) : name_(name), factory_(factory) {}
  CProcessObject(const char* name, Lock lock, plat::ResetRank rank, Empty empty = nullptr, Factory factory = &MakeNew)
      : name_(name), factory_(factory), lock_(lock), empty_(empty), ranked_(true) {
    plat::RegisterReset(
        name, rank, [this] { Reset(); }, this);
  }
  // A module's copy goes when the module is unloaded; its reset goes with it.
  ~CProcessObject() {
    if (ranked_) plat::UnregisterReset(name_, this);
  }
  CProcessObject(const CProcessObject&) = delete;
  CProcessObject& operator=(const CProcessObject&) = delete;

  T& Get() {
    Guard hold(*this);
    if (!object_) MakeLocked();
    return *object_;
  }
  // The object, or null while it is not made.
  T* Peek() {
    Guard hold(*this);
    return object_.get();
  }
  void Make() {
    Guard hold(*this);
    if (!object_) MakeLocked();
  }
  void Destroy() {
    std::unique_ptr<T> gone;  // destroyed after the object's own mutex is left
    Guard hold(*this);
    if (registration_ != 0) CancelUnloadAction(registration_);
    registration_ = 0;
    gone = std::move(object_);
    if (lock_) gone.reset();  // a service's object goes under the service's lock
  }

 private:
  // Holds the service's lock, or the object's own mutex.
  class Guard {
   public:
    explicit Guard(CProcessObject& owner) : lock_(owner.lock_ ? &owner.lock_() : nullptr), mutex_(owner.mutex_) {
      if (lock_)
        lock_->Enter();
      else
        mutex_.lock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      if (lock_)
        lock_->Leave();
      else
        mutex_.unlock();
    }

   private:
    CCriticalSection2* lock_;
    std::mutex& mutex_;
  };

  static std::unique_ptr<T> MakeNew() { return std::unique_ptr<T>(new T()); }
  void MakeLocked() {
    object_ = factory_();
    registration_ = RegisterUnloadAction(name_, [this] { Unload(); });
  }
  // The registered action (already taken off the registration).
  void Unload() {
    std::unique_ptr<T> gone;
    Guard hold(*this);
    registration_ = 0;
    gone = std::move(object_);
    if (lock_) gone.reset();
  }
  void Reset() {
    if (!empty_) {
      Destroy();
      return;
    }
    Guard hold(*this);
    if (object_) empty_(*object_);
  }

  const char* name_;
  Factory factory_;
  Lock lock_ = nullptr;
  Empty empty_ = nullptr;
  bool ranked_ = false;
  std::mutex mutex_;
  std::unique_ptr<T> object_;
  unsigned long long registration_ = 0;
};

// The user's default UI language (GetUserDefaultUILanguage, zero-extended),
// read once at load; in a process that did not load, the framework's own
// reading (GetUserUILanguage).
DWORD UserUILanguage();
// UserUILanguage, then the six SupportedUILanguages in their order: the
// order in which displays look for a text in a language.
std::array<DWORD, 7> DisplayLanguageOrder();

// One picture of the mixed-size preview: key, bitmap resource, position (y is
// -1 where there is none) and a last number, 3 in every row.
struct MixedSizeBitmapEntry {
  std::string key;
  WORD bitmap_id;
  int x;
  int y;
  int last;
};
inline constexpr std::size_t kMixedSizeBitmapCount = 105;
const std::vector<MixedSizeBitmapEntry>& MixedSizeBitmapTable();

// The constraint of one media kind of the paper navigation: the key of its
// constraint message and the constraint macro that decides whether the choice
// is allowed.
struct NaviConstraint {
  std::string message_key;
  std::string macro;
};
// Rows in the order of kNaviMediaKinds.
inline constexpr std::array<const char*, 8> kNaviMediaKinds = {"Envelope", "Postcard", "Label", "Thick",
                                                               "Coated",   "Long",     "Plain", "Other"};
using NaviConstraintTable = std::array<NaviConstraint, 8>;
const NaviConstraintTable& NaviPaperSizeConstraints();
const NaviConstraintTable& NaviPaperTypeConstraints();
const NaviConstraintTable& NaviBypassPaperTypeConstraints();

// The two texts of the About dialog (empty until the dialog fills them).
std::array<std::u16string, 2>& AboutDialogTexts();
// "On", as the custom paper-size dialog compares it.
const std::string& CustomPaperOnText();
// The favourites default list: empty until the favourite-settings command
// fills it once.
std::list<std::string>& FavoritesDefaultList();

// The document-event map: printer handle to its document-event handler
// (owned by the document-event code, which holds DocEventLock while it uses
// the map).  Made empty at load; its entries are removed at unload without
// deleting the handlers.
class CDocEvent;
using DocEventMap = std::map<HANDLE, CDocEvent*>;
DocEventMap& GetDocEventMap();
// Removes the map's entries and frees it (the handlers are not deleted); the
// next GetDocEventMap makes an empty one.
void DestroyDocEventMap();

}  // namespace Qvpf
