/*
 * Each wrapper below turns one C++ call into one call of a named entry, and the load lives in a
 * CLibraryBinder local to that call. Two things outlast the call, both in the shared ZadcState:
 * the path with the bound loader functions, and one binder for each open device. The path has to
 * be set before the first wrapper is used, because LoadLibraryOnce loads whatever path is
 * remembered then. The mutex covers the state and the load itself, but it is released before an
 * entry runs.
 */
#include "ui/devcaps/device_config_library.h"

#include <cstring>
#include <map>
#include <mutex>

#include "common/library_binder.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"

namespace Qvpf {

namespace {

// LOAD_WITH_ALTERED_SEARCH_PATH: the library's own dependencies come from
// its folder.
constexpr DWORD kLoadFlags = 0x00000008;

// The state of the whole process, reached through State() with Mutex() held. An empty path means
// that none has been accepted yet, and a null kernel32 that the loader is not bound.
struct ZadcState {
  char path[kZadcMaxPath + 1] = {};
  HMODULE kernel32 = nullptr;
  CLibraryBinder::LoaderCalls loader;
  // The load each open device keeps until its close.
  std::map<ZADCHANDLE, CLibraryBinder> devices;
};

// A function-local static is built on first use, so the mutex exists whenever the reset
// registration or a wrapper first asks for it.
std::recursive_mutex& Mutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

ZadcState& State() {
  static ZadcState state;
  return state;
}

// Assigning a fresh state drops the path, the loader and the kept loads together, so a new path
// can be accepted afterwards. Device handles opened before the reset no longer have a load kept
// for them.
plat::ResetRegistration g_reset("Qvpf.ZadcLibrary", plat::ResetRank::kLibraryHolders, [] {
  std::lock_guard hold(Mutex());
  State() = ZadcState{};
});

// One load of the remembered library for one call; empty when the loader or
// the library cannot be had.
CLibraryBinder LoadLibraryOnce() {
  CLibraryBinder binder;
  // The loader functions must be bound before LoadEx can use them; BindLoader takes and releases
  // the mutex by itself.
  if (!ZadcLib_BindLoader()) return binder;
  std::lock_guard hold(Mutex());
  binder.LoadEx(State().loader, State().path, kLoadFlags);
  return binder;
}

// Calls the entry `name` of a fresh load with the arguments; `failure` when
// the library or the entry is missing.  The load is freed afterwards.
template <class Fn, class Result, class... Args>
Result CallEntry(const char* name, Result failure, Args... args) {
  // The binder has to live until the entry has returned, since freeing the load earlier could
  // unmap the code being run.
  CLibraryBinder binder = LoadLibraryOnce();
  Fn entry = binder.Find<Fn>(name);
  return entry ? entry(args...) : failure;
}

using OpenDeviceFn = void* (*)(const char*, const char*, void*);
using CloseDeviceFn = int (*)(void*);
using SelectDeviceFn = int (*)(void*, HWND, const char*, const char*, const char*);
using SetAttributeFn = int (*)(void*, const char*, const void*);
using GetValueBooleanFn = int (*)(void*, const char*, WORD, std::int16_t*);
using GetValueIntegerFn = int (*)(void*, const char*, WORD, std::int32_t*);
using GetValueStringFn = int (*)(void*, const char*, WORD, char*);
using GetNumberFn = int (*)(void*, std::uint32_t*);
using GetTrayInfoFn = int (*)(void*, WORD, BYTE*);
using GetCharSetFn = int (*)(void*, std::int32_t, std::int32_t*);

}  // namespace

bool ZadcLib_SetLibraryPath(const char* path) {
  if (!path) return false;
  std::lock_guard hold(Mutex());
  ZadcState& state = State();
  // Once a path is remembered this comparison alone decides, and it is exact: the same file
  // spelled in another case or with other separators is refused.
  if (state.path[0] != '\0') return std::strcmp(state.path, path) == 0;
  // A longer path would name another file once cut: refused.
  const std::size_t length = strnlen(path, kZadcMaxPath + 1);
  // The scan stops at 260 characters, so a path of 259 is stored with its NUL in the last byte of
  // the array, and one of 260 or more is refused.
  if (length == 0 || length > kZadcMaxPath) return false;
  std::memcpy(state.path, path, length);
  state.path[length] = '\0';
  return true;
}

bool ZadcLib_BindLoader() {
  std::lock_guard hold(Mutex());
  ZadcState& state = State();
  if (state.kernel32) return true;
  // GetModuleHandleA adds no reference, so there is nothing to release later.
  HMODULE kernel32 = GetModuleHandleA("KERNEL32");
  if (!kernel32) return false;
  // The three pointers are gathered in a local first, so that a partial set never reaches the
  // shared state.
  CLibraryBinder::LoaderCalls calls;
  calls.load = reinterpret_cast<HMODULE (*)(LPCSTR, HANDLE, DWORD)>(GetProcAddress(kernel32, "LoadLibraryExA"));
  calls.free = reinterpret_cast<BOOL (*)(HMODULE)>(GetProcAddress(kernel32, "FreeLibrary"));
  calls.find = reinterpret_cast<FARPROC (*)(HMODULE, LPCSTR)>(GetProcAddress(kernel32, "GetProcAddress"));
  if (!calls.load || !calls.free || !calls.find) {
    state.kernel32 = nullptr;
    state.loader = {};
    return false;
  }
  state.kernel32 = kernel32;
  state.loader = calls;
  return true;
}

ZADCHANDLE ZadcLib_OpenDevice(const char* resource_module, const char* device_module) {
  CLibraryBinder binder = LoadLibraryOnce();
  auto entry = binder.Find<OpenDeviceFn>("QVZADC_OpenDevice");
  if (!entry) return nullptr;
  ZADCHANDLE device = entry(resource_module, device_module, nullptr);
  if (device) {
    std::lock_guard hold(Mutex());
    // Moving the binder into the map is what keeps the library loaded after this return. When the
    // open fails the binder stays local and its load is freed.
    State().devices[device] = std::move(binder);
  }
  return device;
}

int ZadcLib_CloseDevice(ZADCHANDLE device) {
  // The close entry runs through its own short load while the kept one is still in the map, so it
  // meets the library with the handle's state intact.
  const int code = CallEntry<CloseDeviceFn>("QVZADC_CloseDevice", 1, device);
  // Declared outside the locked block so that the last load is freed after the mutex is released.
  // The kept load goes whatever code the close answered, and a handle without a kept load just
  // returns the code.
  CLibraryBinder kept;
  {
    std::lock_guard hold(Mutex());
    auto it = State().devices.find(device);
    if (it != State().devices.end()) {
      kept = std::move(it->second);
      State().devices.erase(it);
    }
  }
  return code;  // the kept load is freed here
}

int ZadcLib_SelectDevice(ZADCHANDLE device, HWND owner, const char* port, const char* driver,
                         const char* sys_object_id) {
  return CallEntry<SelectDeviceFn>("QVZADC_SelectDevice", 1, device, owner, port, driver, sys_object_id);
}

int ZadcLib_SetAttribute(ZADCHANDLE device, const char* name, const void* value) {
  return CallEntry<SetAttributeFn>("QVZADC_SetAttribute", 1, device, name, value);
}

int ZadcLib_GetValueBoolean(ZADCHANDLE device, const char* name, WORD index, std::int16_t* value) {
  return CallEntry<GetValueBooleanFn>("QVZADC_GetValueBoolean", 1, device, name, index, value);
}

int ZadcLib_GetValueInteger(ZADCHANDLE device, const char* name, WORD index, std::int32_t* value) {
  return CallEntry<GetValueIntegerFn>("QVZADC_GetValueInteger", 1, device, name, index, value);
}

int ZadcLib_GetValueString(ZADCHANDLE device, const char* name, WORD index, char* buffer) {
  return CallEntry<GetValueStringFn>("QVZADC_GetValueString", 1, device, name, index, buffer);
}

int ZadcLib_GetNumberOfInputTrayInfo(ZADCHANDLE device, std::uint32_t* count) {
  return CallEntry<GetNumberFn>("QVZADC_GetNumberOfInputTrayInfo", 1, device, count);
}

int ZadcLib_GetInputTrayInfo(ZADCHANDLE device, WORD index, BYTE* record) {
  return CallEntry<GetTrayInfoFn>("QVZADC_GetInputTrayInfo", 1, device, index, record);
}

int ZadcLib_GetNumberOfInputTrayInfoEx(ZADCHANDLE device, std::uint32_t* count) {
  return CallEntry<GetNumberFn>("QVZADC_GetNumberOfInputTrayInfoEx", 1, device, count);
}

int ZadcLib_GetInputTrayInfoEx(ZADCHANDLE device, WORD index, BYTE* record) {
  return CallEntry<GetTrayInfoFn>("QVZADC_GetInputTrayInfoEx", 1, device, index, record);
}

int ZadcLib_GetCharSet(ZADCHANDLE device, std::int32_t* charset) {
  // The entry's second argument is fixed at 0 and is not offered to callers.
  return CallEntry<GetCharSetFn>("QVZADC_GetCharSet", 1, device, static_cast<std::int32_t>(0), charset);
}

}  // namespace Qvpf
