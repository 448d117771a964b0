/*
 * Loads a library from a path in the registry, passes calls on to its exported functions, and
 * checks whether it is installed or has a printer registered. HvbLib_CreateHandle comes first and
 * adds a load to a shared list; HvbLib_ReleaseHandle takes one off. The calls between them look up
 * their entry by name in the latest load each time and return a fixed value when there is none.
 * The list and the loader functions are reached under one mutex, which is not held while an
 * exported function runs.
 */
#include "common/hvb_library.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/library_binder.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "platform/user.h"

namespace Qvpf {

// "警告" and "予期しないエラーが発生しました。\n[隠し印刷の設定]の変更は破棄されます。"
const char kHvbWarningCaption[] = "\214x\215\220";
const char kHvbWarningText[] =
    "\227\134\212\372\202\265\202\310\202\242\203G\203\211\201[\202\252\224\255\220\266\202\265\202\334\202\265"
    "\202\275\201B\012[\211B\202\265\210\363\215\374\202\314\220\335\222\350]\202\314\225\317\215X\202\315\224j"
    "\212\374\202\263\202\352\202\334\202\267\201B";

namespace {

constexpr UINT kWarningCodePage = 932;
constexpr DWORD kInstallPathBytes = 256;

using LoadLibraryExAFn = HMODULE (*)(LPCSTR, HANDLE, DWORD);
using FreeLibraryFn = BOOL (*)(HMODULE);
using GetProcAddressFn = FARPROC (*)(HMODULE, LPCSTR);

// No load is tied to a handle: a release drops the latest one, whichever handle it is for.
struct HvbState {
  // LoadLibraryExA, FreeLibrary and GetProcAddress of KERNEL32: all or none.
  CLibraryBinder::LoaderCalls loader;
  // The loads of the library not yet freed, each through `loader`; the
  // entries are looked up in the latest.
  std::vector<CLibraryBinder> loads;
};

// Recursive, so that a thread already holding it can enter another function here that locks it. As
// a local static it is ready on first use, even during the start-up of other globals.
std::recursive_mutex& StateMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

HvbState& State() {
  static HvbState state;
  return state;
}

// Frees the latest load.
void FreeModule(HvbState& state) {
  if (!state.loads.empty()) state.loads.pop_back();
}

// The tests' reset frees every load, the latest first.
plat::ResetRegistration g_reset("Qvpf.HvbLibrary", plat::ResetRank::kLibraryHolders, [] {
  std::lock_guard<std::recursive_mutex> hold(StateMutex());
  HvbState& state = State();
  while (!state.loads.empty()) FreeModule(state);
  // Cleared only after the loads are gone, since each is freed through these loader calls.
  state = HvbState{};
});

// The library's full path; false when the key or value is missing, or when
// it is not a full path (a bare name would go through the search path).
bool ReadInstallPath(std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kHvbRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char buffer[kInstallPathBytes + 1] = {};
  // One byte less than the buffer, because a registry text need not be stored with a terminator;
  // the last zero then stays.
  DWORD type = 0, size = kInstallPathBytes;
  const LSTATUS status =
      RegQueryValueExA(key, kHvbInstallPathValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  path.assign(buffer, strnlen(buffer, kInstallPathBytes));
  // "C:\a.dll" and "\\server\a.dll" pass; "a.dll" and "\a.dll" do not.
  const bool drive = path.size() > 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                     (path[2] == '\\' || path[2] == '/');
  const bool unc = path.size() > 2 && path[0] == '\\' && path[1] == '\\';
  return drive || unc;
}

// The entry of the loaded library, or null.
FARPROC FindEntry(const char* name) {
  // The lock covers the lookup only; the returned pointer holds as long as its load stays in the
  // list.
  std::lock_guard<std::recursive_mutex> hold(StateMutex());
  HvbState& state = State();
  return state.loads.empty() ? nullptr : state.loads.back().Find(name);
}

// The cast is unchecked, so Fn must match the real signature of the export. A missing entry stays
// null, which the callers test.
template <class Fn>
Fn Entry(const char* name) {
  return reinterpret_cast<Fn>(FindEntry(name));
}

// The library-error warning, readable whatever the system's code page.
void ShowWarning(HWND owner) {
  // Without an owner window no message is shown.
  if (!owner) return;
  const std::u16string caption = MultiByteToWide(kHvbWarningCaption, kWarningCodePage);
  const std::u16string text = MultiByteToWide(kHvbWarningText, kWarningCodePage);
  MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

bool MatchesValueName(const char* name) {
  // The length test comes before name[5] is read. "TYPE_1" passes, "TYPE_" is too short and
  // "TYPE_A" has no digit there.
  return std::strstr(name, "TYPE_") != nullptr && std::strlen(name) >= 6 && name[5] >= '0' && name[5] <= '9';
}

// Whether the name stands in double quotes at one of its occurrences.
bool HoldsQuotedName(const std::string& data, const std::string& name) {
  // Goes on after a hit without quotes, so a name inside a longer one does not count: in
  // "XAB","AB" the name AB fails at the first place and matches at the second. Letter case counts.
  for (std::size_t at = data.find(name); at != std::string::npos; at = data.find(name, at + 1)) {
    if (at > 0 && data[at - 1] == '"' && at + name.size() < data.size() && data[at + name.size()] == '"') return true;
  }
  return false;
}

}  // namespace

// Binds once: later calls return at the first test. A partial set is dropped, so callers see all
// three or none, and the next call tries again.
bool BindLoaderEntries() {
  std::lock_guard<std::recursive_mutex> hold(StateMutex());
  CLibraryBinder::LoaderCalls& loader = State().loader;
  if (loader.load && loader.free && loader.find) return true;
  HMODULE kernel = GetModuleHandleW(u"KERNEL32");
  if (kernel) {
    loader.load = reinterpret_cast<LoadLibraryExAFn>(GetProcAddress(kernel, "LoadLibraryExA"));
    loader.free = reinterpret_cast<FreeLibraryFn>(GetProcAddress(kernel, "FreeLibrary"));
    loader.find = reinterpret_cast<GetProcAddressFn>(GetProcAddress(kernel, "GetProcAddress"));
  }
  if (loader.load && loader.free && loader.find) return true;
  loader = {};
  return false;
}

bool HvbLib_IsLoaded() {
  std::lock_guard<std::recursive_mutex> hold(StateMutex());
  return !State().loads.empty();
}

// Opens the file for reading and loads nothing; a file that is there but cannot be opened counts
// as not installed.
int HvbLib_IsInstalled() {
  std::string path;
  if (!ReadInstallPath(path)) return 0;
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(file);
  return 1;
}

bool HvbLib_IsPrinterRegistered(const char* printer_name) {
  if (!printer_name || !*printer_name) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kHvbRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  HKEY printers = nullptr;
  const LSTATUS opened = RegOpenKeyExA(key, kHvbPrintersSubKey, 0, KEY_READ, &printers);
  // The subkey handle stands on its own, so the parent can be closed before the result is tested.
  RegCloseKey(key);
  if (opened != ERROR_SUCCESS) return false;

  DWORD values = 0, longest_name = 0, longest_data = 0;
  bool found = false;
  if (RegQueryInfoKeyA(printers, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &longest_name,
                       &longest_data, nullptr, nullptr) == ERROR_SUCCESS) {
    const std::string name(printer_name);
    // The reported longest name leaves out its terminator. The calls are offered one byte less
    // than the buffers hold, so the last byte stays zero.
    std::vector<char> value_name(longest_name + 2);
    std::vector<BYTE> data(longest_data + 2);
    for (DWORD i = 0; i < values && !found; ++i) {
      // Set anew each time, because RegEnumValueA replaces both lengths with those of the value it
      // read.
      DWORD name_length = static_cast<DWORD>(value_name.size() - 1);
      DWORD data_length = static_cast<DWORD>(data.size() - 1);
      DWORD type = 0;
      std::fill(value_name.begin(), value_name.end(), '\0');
      std::fill(data.begin(), data.end(), BYTE{0});
      // Any failure ends the search, whether the list is at its end or a value no longer fits.
      if (RegEnumValueA(printers, i, value_name.data(), &name_length, nullptr, &type, data.data(), &data_length) !=
          ERROR_SUCCESS)
        break;
      if (!MatchesValueName(value_name.data())) continue;
      const char* text = reinterpret_cast<const char*>(data.data());
      found = HoldsQuotedName(std::string(text, strnlen(text, data_length)), name);
    }
  }
  RegCloseKey(printers);
  return found;
}

// Every failure gives null and leaves no added load behind. On success one load stays, to be
// paired with one HvbLib_ReleaseHandle.
HVBHANDLE HvbLib_CreateHandle(const char* printer_name, const char* driver_name, const char* pdl_name, int number) {
  std::string path;
  if (!ReadInstallPath(path)) return nullptr;
  if (!BindLoaderEntries()) return nullptr;
  QVHVB_CreateHandleFn create = nullptr;
  {
    std::lock_guard<std::recursive_mutex> hold(StateMutex());
    HvbState& state = State();
    CLibraryBinder library;
    // With this flag the search for the library's own dependencies starts in its folder. The flag
    // needs a full path, which ReadInstallPath ensures.
    if (!library.LoadEx(state.loader, path.c_str(), LOAD_WITH_ALTERED_SEARCH_PATH)) return nullptr;
    // Without its entry the library goes again at once.
    create = library.Find<QVHVB_CreateHandleFn>("QVHVB_CreateHandle");
    if (!create) return nullptr;
    // Kept in the list before the call below, so the code behind `create` stays loaded after
    // `library` goes.
    state.loads.push_back(std::move(library));
  }
  HVBHANDLE handle = create(printer_name, driver_name, pdl_name, number);
  if (!handle) {
    std::lock_guard<std::recursive_mutex> hold(StateMutex());
    FreeModule(State());
  }
  return handle;
}

// Gives 0 when no library is loaded or it lacks the entry.
int HvbLib_SetDriverSettings(HVBHANDLE handle, HvbDriverSetting* settings) {
  auto entry = Entry<QVHVB_SetDriverSettingsFn>("QVHVB_SetDriverSettings");
  return entry ? entry(handle, settings) : 0;
}

int HvbLib_SetHvbSettings(HVBHANDLE handle, const BYTE* settings, DWORD size, const BYTE* second, DWORD second_size) {
  auto entry = Entry<QVHVB_SetHVBSettingsFn>("QVHVB_SetHVBSettings");
  return entry ? entry(handle, settings, size, second, second_size) : 0;
}

int HvbLib_GetIDList(HVBHANDLE handle, HvbDriverSetting* settings) {
  auto entry = Entry<QVHVB_GetIDListFn>("QVHVB_GetIDList");
  return entry ? entry(handle, settings) : 0;
}

// -1 marks a missing library or entry, apart from a count of 0.
int HvbLib_GetSizeOfSettings(HVBHANDLE handle) {
  auto entry = Entry<QVHVB_GetCountFn>("QVHVB_GetSizeOfSettings");
  return entry ? entry(handle) : -1;
}

int HvbLib_GetNumOfOutputs(HVBHANDLE handle) {
  auto entry = Entry<QVHVB_GetCountFn>("QVHVB_GetNumOfOutputs");
  return entry ? entry(handle) : -1;
}

int HvbLib_GetNumOfIDs(HVBHANDLE handle) {
  auto entry = Entry<QVHVB_GetCountFn>("QVHVB_GetNumOfIDs");
  return entry ? entry(handle) : -1;
}

int HvbLib_DisplayUI(HVBHANDLE handle, HWND owner, BYTE* buffer, DWORD size, int* state) {
  auto entry = Entry<QVHVB_DisplayUIFn>("QVHVB_DisplayUI");
  const int result = entry ? entry(handle, owner, buffer, size, state) : -1;
  // The warning appears whether -1 came from the library or from a missing entry.
  if (result == -1) ShowWarning(owner);
  return result;
}

int HvbLib_CheckConflict(HVBHANDLE handle, HvbDriverSetting* settings, const BYTE* block, DWORD size, HWND owner) {
  auto entry = Entry<QVHVB_CheckConflictFn>("QVHVB_CheckConflict");
  const int result = entry ? entry(handle, settings, block, size, owner) : -1;
  if (result == -1) ShowWarning(owner);
  return result;
}

// The entry runs before its library is freed. The load goes even if the entry is missing or
// reports failure, so exactly one call per created handle keeps the list in step.
int HvbLib_ReleaseHandle(HVBHANDLE handle) {
  auto entry = Entry<QVHVB_ReleaseHandleFn>("QVHVB_ReleaseHandle");
  const int result = entry ? entry(handle) : 0;
  std::lock_guard<std::recursive_mutex> hold(StateMutex());
  FreeModule(State());
  return result;
}

}  // namespace Qvpf
