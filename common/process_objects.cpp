/*
 * Builds the module's locks, tables and other lasting objects in a fixed order and takes them down
 * in reverse. Each lock step and each object made puts a destroying action on one list, and
 * RunUnloadActions pops that list from its end, at unload or when the process ends. The same
 * objects can also be made by their first use, without a load. LoadProcessObjects lets one caller
 * through by an atomic flag, which UnloadProcessObjects clears last, so the module can be loaded
 * again afterwards. The module's path and the display language order are answered here too.
 */
#include "common/process_objects.h"

#include <atomic>
#include <cstdlib>
#include <utility>

#include "common/debug_log.h"
#include "common/resource_handler.h"
#include "common/ui_language.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/sysinfo.h"

namespace Qvpf {

// ---------------------------------------------------------------------------
// The unload registration
// ---------------------------------------------------------------------------
namespace {

struct UnloadEntry {
  unsigned long long id;
  std::string name;
  std::function<void()> action;
};

struct UnloadRegistry {
  std::mutex mutex;
  std::vector<UnloadEntry> actions;
  // Starts at 1, because CProcessObject keeps 0 for "no registration".
  unsigned long long next_id = 1;
  // Set by the first registration and never cleared, so one exit handler serves every later load
  // and unload.
  bool exit_hook = false;
};

// Never destroyed: actions may register while the process ends.
UnloadRegistry& Registry() {
  static UnloadRegistry* registry = new UnloadRegistry;
  return *registry;
}

std::atomic<bool> g_loaded{false};

}  // namespace

unsigned long long RegisterUnloadAction(std::string name, std::function<void()> action) {
  UnloadRegistry& registry = Registry();
  bool hook = false;
  unsigned long long id = 0;
  {
    std::lock_guard<std::mutex> hold(registry.mutex);
    id = registry.next_id++;
    registry.actions.push_back({id, std::move(name), std::move(action)});
    // Read and set under the same lock, so two threads that register at once cannot both install
    // the exit handler.
    hook = !registry.exit_hook;
    registry.exit_hook = true;
  }
  // What was never unloaded goes when the process ends.
  if (hook) std::atexit([] { RunUnloadActions(); });
  return id;
}

// An action that RunUnloadActions has already taken off the list is not found, even while it is
// still running, and the answer is then false.
bool CancelUnloadAction(unsigned long long id) {
  UnloadRegistry& registry = Registry();
  std::function<void()> dropped;  // destroyed outside the lock
  // Declared after `dropped` and therefore released before it: whatever the action captured is
  // destroyed with the mutex free and may itself call the registry.
  std::lock_guard<std::mutex> hold(registry.mutex);
  for (auto it = registry.actions.begin(); it != registry.actions.end(); ++it) {
    if (it->id == id) {
      dropped = std::move(it->action);
      registry.actions.erase(it);
      return true;
    }
  }
  return false;
}

std::vector<std::string> PendingUnloadActions() {
  UnloadRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  std::vector<std::string> names;
  names.reserve(registry.actions.size());
  for (const auto& entry : registry.actions) names.push_back(entry.name);
  return names;
}

// Looks at the end of the list afresh in each round. With A and B registered, where B registers C
// while it runs, the order is B, C, A.
void RunUnloadActions() {
  UnloadRegistry& registry = Registry();
  for (;;) {
    std::function<void()> action;
    {
      std::lock_guard<std::mutex> hold(registry.mutex);
      if (registry.actions.empty()) break;
      action = std::move(registry.actions.back().action);
      // Taken off before it runs, so that it runs once even if the action itself leads back into
      // this function.
      registry.actions.pop_back();
    }
    // Run without the registry's lock: an action may make or register.
    if (action) action();
  }
}

// ---------------------------------------------------------------------------
// Module
// ---------------------------------------------------------------------------
namespace {

std::atomic<HMODULE> g_module{nullptr};

}  // namespace

void SetModuleInstance(HMODULE module) { g_module.store(module); }
HMODULE GetModuleInstance() { return g_module.load(); }

std::u16string GetModulePath() {
  WCHAR buffer[MAX_PATH] = {};
  DWORD length = GetModuleFileNameW(GetModuleInstance(), buffer, MAX_PATH);
  // GetModuleFileNameW answers the full buffer size when it had to cut the path, so a length of
  // MAX_PATH means an incomplete path and counts as a failure.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::u16string(buffer, length);
}

std::u16string GetModuleFolder() {
  std::u16string path = GetModulePath();
  auto slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// ---------------------------------------------------------------------------
// Locks
// ---------------------------------------------------------------------------
CCriticalSection2& PlugInObjectLock() {
  // Never destroyed: unload actions that run while the process ends take it.
  static CCriticalSection2* lock = new CCriticalSection2;
  return *lock;
}

CCriticalSection2& SpecialPagesLock() {
  // Never destroyed: unload actions that run while the process ends take it.
  static CCriticalSection2* lock = new CCriticalSection2;
  return *lock;
}

CCriticalSection2& DocEventLock() {
  // Never destroyed: unload actions that run while the process ends take it.
  static CCriticalSection2* lock = new CCriticalSection2;
  return *lock;
}

// A null DebugInfo is the mark of an uninitialised section, so the lock's memory must be zeroed
// before its first initialisation for the answer to hold.
bool IsLockInitialized(const CCriticalSection2& lock) { return lock.m_cs.DebugInfo != nullptr; }

// Nothing is held between the test and the initialisation, so two threads must not call this for
// the same lock at once. During load the flag in LoadProcessObjects leaves a single caller.
void EnsureLockInitialized(CCriticalSection2& lock) {
  if (!IsLockInitialized(lock)) InitializeCriticalSection(&lock.m_cs);
}

// No thread may own the section or wait for it at this point; DeleteCriticalSection does not wait
// for them.
void DeleteLock(CCriticalSection2& lock) { DeleteCriticalSection(&lock.m_cs); }

// ---------------------------------------------------------------------------
// Language
// ---------------------------------------------------------------------------
namespace {

// 0 while not read at load.
std::atomic<DWORD> g_user_ui_language{0};

}  // namespace

// The stored value is 0 before load and again after unload; each call then asks GetUserUILanguage
// anew.
DWORD UserUILanguage() {
  DWORD language = g_user_ui_language.load();
  return language != 0 ? language : GetUserUILanguage();
}

// Slot 0 is the user's language and the supported ones follow from slot 1, so the array must have
// one slot more than SupportedUILanguages. A user's language that is also supported appears twice,
// since duplicates are not removed.
std::array<DWORD, 7> DisplayLanguageOrder() {
  std::array<DWORD, 7> order{};
  order[0] = UserUILanguage();
  for (std::size_t i = 0; i < SupportedUILanguages.size(); ++i) order[i + 1] = SupportedUILanguages[i];
  return order;
}

// ---------------------------------------------------------------------------
// Tables and objects
// ---------------------------------------------------------------------------
namespace {

// Holds the key as a plain pointer so that the table below can be constexpr; MakeMixedSizeTable
// copies the rows into entries with std::string keys.
struct MixedSizeRow {
  const char* key;
  WORD bitmap_id;
  int x;
  int y;
};

// The bitmap id does not identify a row, since several keys share a picture at different
// positions: 24140 stands at 89, 53 for "lA4p" and at 52, 80 for "lA4lr".
constexpr MixedSizeRow kMixedSizeRows[] = {
    {"lbp", 26113, 23, 44},     {"rbl", 26179, 68, 14},     {"lsl", 26112, 40, 44},      {"lsp", 26178, 63, 31},
    {"lA3lpr", 26114, 96, -1},  {"lB4lpr", 26115, 96, -1},  {"l8Klpr", 26116, 96, -1},   {"lL11lpr", 26117, 96, -1},
    {"lA3ll", 26118, 96, -1},   {"lB4ll", 26119, 96, -1},   {"l8Kll", 26120, 96, -1},    {"lL11ll", 26121, 96, -1},
    {"lA3lp", 26146, 96, -1},   {"lB4lp", 26147, 96, -1},   {"l8Klp", 26148, 96, -1},    {"lL11lp", 26149, 96, -1},
    {"lA3llr", 26150, 96, -1},  {"lB4llr", 26151, 96, -1},  {"l8Kllr", 26152, 96, -1},   {"lL11llr", 26153, 96, -1},
    {"lA4plr", 26122, 101, 11}, {"lB5plr", 26123, 101, 11}, {"l16Kplr", 26124, 101, 11}, {"lLTplr", 26125, 101, 11},
    {"lA4pp", 26126, 101, 11},  {"lB5pp", 26127, 101, 11},  {"l16Kpp", 26128, 101, 11},  {"lLTpp", 26129, 101, 11},
    {"lA4pl", 26154, 101, 11},  {"lB5pl", 26155, 101, 11},  {"l16Kpl", 26156, 101, 11},  {"lLTpl", 26157, 101, 11},
    {"lA4ppr", 26158, 101, 11}, {"lB5ppr", 26159, 101, 11}, {"l16Kppr", 26160, 101, 11}, {"lLTppr", 26161, 101, 11},
    {"lA3ppr", 26130, 18, 87},  {"lB4ppr", 26131, 18, 87},  {"l8Kppr", 26132, 18, 87},   {"lL11ppr", 26133, 18, 87},
    {"lA3plr", 26134, 18, 87},  {"lB4plr", 26135, 18, 87},  {"l8Kplr", 26136, 18, 87},   {"lL11plr", 26137, 18, 87},
    {"lA3pp", 26162, 18, 87},   {"lB4pp", 26163, 18, 87},   {"l8Kpp", 26164, 18, 87},    {"lL11pp", 26165, 18, 87},
    {"lA3pl", 26166, 18, 87},   {"lB4pl", 26167, 18, 87},   {"l8Kpl", 26168, 18, 87},    {"lL11pl", 26169, 18, 87},
    {"rA4lpr", 26138, 31, 87},  {"rB5lpr", 26139, 31, 87},  {"r16Klpr", 26140, 31, 87},  {"rLTlpr", 26141, 31, 87},
    {"rA4llr", 26142, 31, 87},  {"rB5llr", 26143, 31, 87},  {"r16Kllr", 26144, 31, 87},  {"rLTllr", 26145, 31, 87},
    {"rA4lp", 26170, 31, 85},   {"rB5lp", 26171, 31, 85},   {"r16Klp", 26172, 31, 85},   {"rLTlp", 26173, 31, 85},
    {"rA4ll", 26174, 31, 85},   {"rB5ll", 26175, 31, 85},   {"r16Kll", 26176, 31, 85},   {"rLTll", 26177, 31, 85},
    {"lpu", 24036, 80, 27},     {"llu", 24037, 35, 62},     {"rll", 24036, 75, 31},      {"lpl", 24037, 40, 51},
    {"lA4p", 24140, 89, 53},    {"l16Kp", 24146, 89, 53},   {"lA4pr", 24141, 89, 53},    {"l16Kpr", 24147, 89, 53},
    {"lB5p", 24142, 92, 53},    {"lB5pr", 24143, 92, 53},   {"lLTp", 24144, 93, 53},     {"lLTpr", 24145, 93, 53},
    {"lA4l", 24141, 52, 80},    {"l16Kl", 24147, 52, 80},   {"lA4lr", 24140, 52, 80},    {"l16Klr", 24146, 52, 80},
    {"lB5l", 24143, 55, 80},    {"lB5lr", 24142, 55, 80},   {"lLTl", 24145, 56, 80},     {"lLTlr", 24144, 56, 80},
    {"rA3l", 24148, 70, 41},    {"rB4l", 24150, 70, 41},    {"r8Kl", 24154, 70, 41},     {"rL11l", 24152, 70, 41},
    {"rA3lr", 24149, 70, 41},   {"rB4lr", 24151, 70, 41},   {"r8Klr", 24155, 70, 41},    {"rL11lr", 24153, 70, 41},
    {"lA3p", 24149, 41, 51},    {"lB4p", 24151, 41, 51},    {"l8Kp", 24155, 41, 51},     {"lL11p", 24153, 41, 51},
    {"lA3pr", 24148, 41, 51},   {"lB4pr", 24150, 41, 51},   {"l8Kpr", 24154, 41, 51},    {"lL11pr", 24152, 41, 51},
    {"rl", 26180, 104, 41},
};
// Adding or removing a row needs the same change to kMixedSizeBitmapCount in the header, or the
// build stops here.
static_assert(std::size(kMixedSizeRows) == kMixedSizeBitmapCount);

std::unique_ptr<std::vector<MixedSizeBitmapEntry>> MakeMixedSizeTable() {
  auto table = std::make_unique<std::vector<MixedSizeBitmapEntry>>();
  table->reserve(std::size(kMixedSizeRows));
  for (const MixedSizeRow& row : kMixedSizeRows) table->push_back({row.key, row.bitmap_id, row.x, row.y, 3});
  return table;
}

// Appends each media kind to both prefixes. Row 0 of the paper-size table gets the key
// "IsNaviPaperSizeCanSelectInEnvelope" and the macro
// "@CM_PaperSize_Fixed_CanSelectWhen_Navi_Media_Envelope". The loop runs over kNaviMediaKinds, so
// NaviConstraintTable must have at least as many rows.
std::unique_ptr<NaviConstraintTable> MakeNaviTable(const char* macro_prefix, const char* key_prefix) {
  auto table = std::make_unique<NaviConstraintTable>();
  for (std::size_t i = 0; i < kNaviMediaKinds.size(); ++i) {
    (*table)[i].message_key = std::string(key_prefix) + kNaviMediaKinds[i];
    (*table)[i].macro = std::string(macro_prefix) + kNaviMediaKinds[i];
  }
  return table;
}

std::unique_ptr<NaviConstraintTable> MakeNaviPaperSize() {
  return MakeNaviTable("@CM_PaperSize_Fixed_CanSelectWhen_Navi_Media_", "IsNaviPaperSizeCanSelectIn");
}
std::unique_ptr<NaviConstraintTable> MakeNaviPaperType() {
  return MakeNaviTable("@CM_PaperType_CanSelectWhen_Navi_Media_", "IsNaviPaperTypeCanSelectIn");
}
// Uses the same macros as the paper-type table; only the message keys differ, so a changed macro
// name has to be changed in both.
std::unique_ptr<NaviConstraintTable> MakeNaviBypassPaperType() {
  return MakeNaviTable("@CM_PaperType_CanSelectWhen_Navi_Media_", "IsNaviBypassPaperTypeCanSelectIn");
}
// Needed as a factory because the default one would make an empty string.
std::unique_ptr<std::string> MakeOnText() { return std::make_unique<std::string>("On"); }

// These definitions make none of the objects yet; each waits for Make or its first Get. None has a
// reset rank, so the reset below destroys them one by one, and a new object here must be added
// there, and to LoadProcessObjects if load is to make it.
CProcessObject<std::array<std::u16string, 2>> g_about_texts("About dialog texts");
CProcessObject<std::vector<MixedSizeBitmapEntry>> g_mixed_size("mixed-size bitmap table", MakeMixedSizeTable);
CProcessObject<std::string> g_on_text("custom paper-size On text", MakeOnText);
CProcessObject<NaviConstraintTable> g_navi_size("navigation paper-size constraints", MakeNaviPaperSize);
CProcessObject<NaviConstraintTable> g_navi_type("navigation paper-type constraints", MakeNaviPaperType);
CProcessObject<NaviConstraintTable> g_navi_bypass("navigation bypass paper-type constraints", MakeNaviBypassPaperType);
CProcessObject<DocEventMap> g_doc_events("document-event map");
CProcessObject<std::list<std::string>> g_favorites_default("favourites default list");

}  // namespace

// The references that these functions return end with the object, so they must not be kept across
// an unload or a Destroy.
const std::vector<MixedSizeBitmapEntry>& MixedSizeBitmapTable() { return g_mixed_size.Get(); }
const NaviConstraintTable& NaviPaperSizeConstraints() { return g_navi_size.Get(); }
const NaviConstraintTable& NaviPaperTypeConstraints() { return g_navi_type.Get(); }
const NaviConstraintTable& NaviBypassPaperTypeConstraints() { return g_navi_bypass.Get(); }
std::array<std::u16string, 2>& AboutDialogTexts() { return g_about_texts.Get(); }
const std::string& CustomPaperOnText() { return g_on_text.Get(); }
std::list<std::string>& FavoritesDefaultList() { return g_favorites_default.Get(); }
DocEventMap& GetDocEventMap() { return g_doc_events.Get(); }
void DestroyDocEventMap() { g_doc_events.Destroy(); }

// ---------------------------------------------------------------------------
// Load and unload
// ---------------------------------------------------------------------------
namespace {

// Each call registers one more deletion, even when the lock was initialised already, so a lock may
// go through here once per load. The action keeps a reference, so the lock object must outlive the
// registration.
void LockStep(const char* name, CCriticalSection2& lock) {
  EnsureLockInitialized(lock);
  RegisterUnloadAction(name, [&lock] { DeleteLock(lock); });
}

// Keeps the function that reaches the lock and not the lock itself, so registering a step does not
// touch the lock before load comes to it.
struct LoadLock {
  const char* name;
  CCriticalSection2& (*lock)();
};

struct LoadLocks {
  std::mutex mutex;
  std::map<LoadStep, LoadLock> locks;
};

// Never destroyed: registrations run while static objects are made.
LoadLocks& RegisteredLoadLocks() {
  static LoadLocks* locks = new LoadLocks;
  return *locks;
}

void LoadLockStep(LoadStep step) {
  LoadLock found{nullptr, nullptr};
  {
    LoadLocks& registered = RegisteredLoadLocks();
    std::lock_guard<std::mutex> hold(registered.mutex);
    auto it = registered.locks.find(step);
    // Copied out so that the mutex is free again when the lock's function and the unload
    // registration are called.
    if (it != registered.locks.end()) found = it->second;
  }
  if (found.lock) LockStep(found.name, found.lock());
}

// The tests' reset: a module that a test loaded goes with everything made on
// first use, as when a process ends; otherwise the objects of this file that
// a test made on first use go.
plat::ResetRegistration g_reset("Qvpf.ProcessObjects", plat::ResetRank::kModuleUnload, [] {
  if (ProcessObjectsLoaded()) {
    UnloadProcessObjects();
    return;
  }
  // Destroy also cancels the object's pending unload action, and does nothing for an object that
  // was never made.
  g_about_texts.Destroy();
  g_mixed_size.Destroy();
  g_on_text.Destroy();
  g_navi_size.Destroy();
  g_navi_type.Destroy();
  g_navi_bypass.Destroy();
  g_doc_events.Destroy();
  g_favorites_default.Destroy();
});

}  // namespace

// Only records the lock; it is initialised when a later load reaches the step, so a registration
// after that step waits for the next load. The name is kept as a pointer and must stay valid until
// then, as a literal does.
bool RegisterLoadLock(LoadStep step, const char* name, CCriticalSection2& (*lock)()) {
  LoadLocks& registered = RegisteredLoadLocks();
  std::lock_guard<std::mutex> hold(registered.mutex);
  registered.locks[step] = {name, lock};
  return true;
}

// The load steps in their order.  Each step registers its destruction as it
// completes, so unload undoes them from the last to the first.
bool LoadProcessObjects() {
  // Set before the first step, so a second caller is turned away even while the first is still
  // building.
  if (g_loaded.exchange(true)) return false;
  LoadLockStep(LoadStep::kAttributeCacheLock);
  MakeLogStrings();  // the debug log's strings
  MakeLogStreams();  // and its file streams
  LoadLockStep(LoadStep::kDescriptionLock);
  // The public-devmode feature table is constant data, keywords included:
  // nothing to make.
  LoadLockStep(LoadStep::kFormsLock);
  // The user's UI language is read once; DisplayLanguageOrder starts with it.
  g_user_ui_language.store(static_cast<DWORD>(GetUserDefaultUILanguage()));
  LockStep("resource lock", ResourceLock());
  LockStep("plug-in object lock", PlugInObjectLock());
  LockStep("special-pages lock", SpecialPagesLock());
  // Make leaves an object alone that an earlier Get made. Such an object keeps its earlier place
  // on the unload list and so is destroyed after the steps registered since.
  g_about_texts.Make();
  g_mixed_size.Make();
  g_on_text.Make();
  g_navi_size.Make();
  g_navi_type.Make();
  g_navi_bypass.Make();
  // Comes before the map it guards, so that unload destroys the map while this lock is still
  // initialised.
  LockStep("document-event lock", DocEventLock());
  g_doc_events.Make();
  g_favorites_default.Make();
  return true;
}

// Empties the whole list, including actions registered before the load or by objects made on first
// use since.
void UnloadProcessObjects() {
  RunUnloadActions();
  g_user_ui_language.store(0);
  // Cleared last, so a load attempted from within an unload action is refused.
  g_loaded.store(false);
}

bool ProcessObjectsLoaded() { return g_loaded.load(); }

}  // namespace Qvpf
