// COM initialisation, activation over registered classes, task memory.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/com.h"
#include "platform/com_object.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"

namespace plat {
namespace {

// Compares raw bytes, which is not the numeric order of the GUID's fields, but any consistent
// strict order is enough for the map.
struct GuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

// Copying an entry does not add a reference, so the map's copy and a copy taken out of it share
// one. Whoever removes or replaces an entry must pass the old copy to ReleaseEntry exactly once.
struct ClassEntry {
  IUnknown* object = nullptr;  // a class object (held)
  std::u16string server;       // or an in-process server library
  DWORD cookie = 0;            // CoRegisterClassObject's cookie, 0 for the layer's registrations
};

struct ComState {
  std::mutex mutex;
  std::map<GUID, ClassEntry, GuidLess> classes;
  std::vector<HMODULE> servers;  // loaded in-process servers, freed at reset
  DWORD next_cookie = 1;
  std::atomic<int> activations{0};
  std::atomic<unsigned> generation{1};
};

// Allocated once and not deleted, so the state stays usable by code that runs during static
// destruction.
ComState& State() {
  static ComState* state = new ComState;
  return *state;
}

// Per-thread initialisation; a reset makes every thread's count stale.
struct ThreadCom {
  unsigned generation = 0;
  int count = 0;
  DWORD mode = 0;
};
thread_local ThreadCom t_com;

// A thread's count cannot be cleared from another thread, so a reset only bumps the generation and
// each thread discards its stale count here on its next call.
ThreadCom& ThisThread() {
  unsigned g = State().generation.load();
  if (t_com.generation != g) t_com = ThreadCom{g, 0, 0};
  return t_com;
}

// A class factory over a creation function.
class CreatorFactory final : public ComObject<IClassFactory, IID_IClassFactory> {
 public:
  explicit CreatorFactory(std::function<HRESULT(REFIID, void**)> create) : create_(std::move(create)) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return create_(riid, object);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  std::function<HRESULT(REFIID, void**)> create_;
};

void ReleaseEntry(ClassEntry& e) {
  if (e.object) e.object->Release();
  e.object = nullptr;
}

// The class object of a CLSID, with a reference for the caller.
HRESULT GetClassObject(REFCLSID clsid, DWORD context, REFIID riid, void** object) {
  ComState& s = State();
  // Counted before any check, so failed attempts show up in ComActivationCount too.
  ++s.activations;
  if (ThisThread().count == 0) return CO_E_NOTINITIALIZED;
  if (!(context & CLSCTX_INPROC)) return REGDB_E_CLASSNOTREG;
  IUnknown* held = nullptr;
  std::u16string server;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.classes.find(clsid);
    if (it == s.classes.end()) return REGDB_E_CLASSNOTREG;
    held = it->second.object;
    server = it->second.server;
    // The reference is taken under the lock, so a concurrent unregistration cannot destroy the
    // object before the QueryInterface below. That call runs unlocked because the object may call
    // back into these functions, and the mutex is not recursive.
    if (held) held->AddRef();
  }
  if (held) {
    HRESULT hr = held->QueryInterface(riid, object);
    held->Release();
    return hr;
  }
  // An in-process server: load it (once) and ask its DllGetClassObject.
  HMODULE module = LoadLibraryW(server.c_str());
  if (!module) return HRESULT_FROM_WIN32(GetLastError());
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // One handle is recorded per successful load, repeats included, so the reset's FreeLibrary
    // calls balance the loads: three activations push three handles.
    s.servers.push_back(module);
  }
  FARPROC proc = GetProcAddress(module, "DllGetClassObject");
  if (!proc) return CO_E_ERRORINDLL;
  LPFNGETCLASSOBJECT get = reinterpret_cast<LPFNGETCLASSOBJECT>(proc);
  return get(clsid, riid, object);
}

// Entries and modules are moved out under the lock and released after it, since a Release may
// re-enter COM. Objects go before libraries because their code may live in a module about to be
// unloaded. Raising the generation then voids every thread's initialisation.
ResetRegistration reset_com("com", ResetRank::kUserAndCom, [] {
  ComState& s = State();
  std::vector<ClassEntry> entries;
  std::vector<HMODULE> servers;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto& [clsid, e] : s.classes) entries.push_back(e);
    s.classes.clear();
    servers.swap(s.servers);
    s.next_cookie = 1;
  }
  for (auto& e : entries) ReleaseEntry(e);
  for (HMODULE m : servers) FreeLibrary(m);
  s.activations = 0;
  ++s.generation;
});

}  // namespace

void RegisterClassFactory(REFCLSID clsid, IClassFactory* factory) {
  if (!factory) return;
  // Taken before the old entry is released, so registering the same factory again cannot drop its
  // last reference. For a new CLSID the old entry is empty and ReleaseEntry does nothing.
  factory->AddRef();
  ClassEntry old;
  {
    ComState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto& e = s.classes[clsid];
    old = e;
    e = ClassEntry{factory, {}, 0};
  }
  ReleaseEntry(old);
}

void RegisterClassCreator(REFCLSID clsid, std::function<HRESULT(REFIID riid, void** object)> create) {
  auto* factory = new CreatorFactory(std::move(create));
  RegisterClassFactory(clsid, factory);
  // The class map now holds its own reference, so the creation reference is given up.
  factory->Release();
}

void RegisterInprocServer(REFCLSID clsid, std::u16string_view library) {
  ClassEntry old;
  {
    ComState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto& e = s.classes[clsid];
    old = e;
    e = ClassEntry{nullptr, std::u16string(library), 0};
  }
  ReleaseEntry(old);
}

void UnregisterClass(REFCLSID clsid) {
  ClassEntry old;
  {
    ComState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.classes.find(clsid);
    if (it == s.classes.end()) return;
    old = it->second;
    s.classes.erase(it);
  }
  ReleaseEntry(old);
}

int ComInitializeCount() { return ThisThread().count; }
int ComActivationCount() { return State().activations.load(); }

}  // namespace plat

extern "C" {

HRESULT CoInitializeEx(LPVOID reserved, DWORD co_init) {
  if (reserved) return E_INVALIDARG;
  plat::ThreadCom& t = plat::ThisThread();
  // Only the apartment bit is compared; other flags are ignored and cannot cause a mode conflict.
  DWORD mode = co_init & COINIT_APARTMENTTHREADED;
  if (t.count > 0 && t.mode != mode) return RPC_E_CHANGED_MODE;
  t.mode = mode;
  // Success is S_OK for the first call and S_FALSE for nested ones. Both raise the count, so both
  // need a CoUninitialize; once the count is back to 0 the thread may choose another mode.
  return t.count++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  plat::ThreadCom& t = plat::ThisThread();
  if (t.count > 0) --t.count;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD cls_context, LPVOID server_info, REFIID riid, LPVOID* object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (server_info) return E_INVALIDARG;
  return plat::GetClassObject(clsid, cls_context, riid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD cls_context, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  void* pv = nullptr;
  // Asks for the factory rather than the object itself; the factory reference is dropped once the
  // instance exists.
  HRESULT hr = plat::GetClassObject(clsid, cls_context, IID_IClassFactory, &pv);
  if (FAILED(hr)) return hr;
  if (!pv) return E_UNEXPECTED;
  auto* factory = static_cast<IClassFactory*>(pv);
  hr = factory->CreateInstance(outer, riid, object);
  factory->Release();
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN object, DWORD, DWORD, LPDWORD cookie) {
  if (!object || !cookie) return E_INVALIDARG;
  object->AddRef();
  plat::ClassEntry old;
  {
    plat::ComState& s = plat::State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // One entry is kept per CLSID, so a second registration replaces the first, whose cookie then
    // no longer matches anything in CoRevokeClassObject.
    auto& e = s.classes[clsid];
    old = e;
    e = plat::ClassEntry{object, {}, s.next_cookie++};
    *cookie = e.cookie;
  }
  plat::ReleaseEntry(old);
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  plat::ClassEntry old;
  {
    plat::ComState& s = plat::State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The map is keyed by CLSID, so the cookie needs a linear search. Cookie 0 marks entries
    // registered through the plat functions, and the test refuses it so that they cannot be
    // revoked here.
    auto it = s.classes.begin();
    while (it != s.classes.end() && (cookie == 0 || it->second.cookie != cookie)) ++it;
    if (it == s.classes.end()) return CO_E_OBJNOTREG;
    old = it->second;
    s.classes.erase(it);
  }
  plat::ReleaseEntry(old);
  return S_OK;
}

// A size of 0 becomes 1 because malloc(0) may return null, which a caller would take for a failed
// allocation.
LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size) { return std::realloc(block, size ? size : 1); }
void CoTaskMemFree(LPVOID block) { std::free(block); }

}  // extern "C"
