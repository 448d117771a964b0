/*
 * Supplies the render core with its common services: zeroed memory blocks, numbered locks, the
 * shared string-resource module, device keyword lookups, host program checks and text conversion.
 * RmCreateLocks has to run before the locks exclude anyone, because entering a lock that was not
 * created does nothing. Lock 1 belongs to the resource module state and lock 7 to the cached
 * system version. Strings handed back as new blocks come from RmAlloc and are the caller's to
 * release with RmFree. Return codes differ between groups: the int keyword readers mostly give 0
 * for success, while the folder and conversion functions give 0 for failure.
 */
#include "render/core/rm_base.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>

#include "common/debug_log.h"
#include "common/string_codec.h"
#include "common/ui_language.h"
#include "devmodel/dxd_loader.h"
#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/memory.h"
#include "platform/shell.h"
#include "platform/sync.h"
#include "platform/sysinfo.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_code_table.h"

namespace {

struct RmLock {
  CRITICAL_SECTION section;
  // False from static zero initialisation until RmCreateLocks succeeds; the section must not be
  // touched before then.
  bool created;
};
RmLock g_locks[kRmLockCount];

// The string-resource module and the module folder (lock 1).
struct ResourceModuleState {
  HMODULE module = nullptr;
  // Counts successful RmLoadResourceModule calls, so it stays 0 while no module is loaded.
  DWORD references = 0;
  // While this is null, GetModuleFileNameW reports the path of the process's executable instead of
  // a library.
  HMODULE own_module = nullptr;
  bool folder_read = false;
  // Kept with its trailing backslash so that a file name can be appended directly.
  WCHAR folder[MAX_PATH] = {};
};
ResourceModuleState g_resource;

// The cached answer of RmIsWindowsXPOrLater (lock 7).
int g_xp_or_later = -1;

// Unloads the string module whatever its reference count, then puts the whole state back to its
// start values, which also forgets the own module handle and the cached folder. The version answer
// returns to -1, meaning not asked yet.
plat::ResetRegistration g_reset("render core base", plat::ResetRank::kLibraryHolders, [] {
  RmEnterLock(1);
  if (g_resource.module) FreeLibrary(g_resource.module);
  g_resource = ResourceModuleState{};
  RmLeaveLock(1);
  g_xp_or_later = -1;
});

// The two hosts that take the larger hook table.
constexpr const char16_t* kSpecialHosts[] = {u"qvplwapp.exe", u"qvdocvw.exe"};

// Tests for a file by opening it, so a directory, or a file that another program holds open for
// writing, counts as absent too.
bool OpensForReading(const WCHAR* name) {
  HANDLE file =
      CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// A missing device or plugin reads the same as a missing keyword. The callers write a zero into
// the last byte of their buffer afterwards, so they don't rely on the plugin to terminate the
// value.
bool ReadKeyword(RmPDEV* pdev, const char* keyword, WORD size, char* out) {
  if (!pdev || !pdev->plugin) return false;
  return pdev->plugin->GetDeviceKeyword(keyword, size, out);
}

// Copies at most count - 1 characters and terminates.
void CopyWide(WCHAR* out, const WCHAR* text, std::size_t count) {
  // With no room at all, not even the terminator may be written.
  if (count == 0) return;
  std::size_t i = 0;
  for (; i + 1 < count && text[i]; ++i) out[i] = text[i];
  out[i] = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------
void* RmAlloc(SIZE_T bytes) { return GlobalAlloc(GMEM_ZEROINIT, bytes); }
// Takes blocks from RmAlloc, which are fixed memory whose handle is also the address. Blocks from
// RmAllocLocked must go to RmFreeLocked instead.
void RmFree(void* block) {
  if (block) GlobalFree(block);
}
// Allocates a movable zeroed block and returns its locked address. That address is not the handle,
// so the handle has to be recovered when the block is released.
void* RmAllocLocked(SIZE_T bytes) {
  HGLOBAL block = GlobalAlloc(GHND, bytes);
  if (!block) return nullptr;
  void* address = GlobalLock(block);
  // Without an address the caller could never release the block, so it is freed here.
  if (!address) GlobalFree(block);
  return address;
}
void RmFreeLocked(void* address) {
  if (!address) return;
  HGLOBAL block = GlobalHandle(address);
  if (!block) return;
  GlobalUnlock(block);
  GlobalFree(block);
}
std::size_t RmWideLength(const WCHAR* text) { return plat::WideLength(text); }
WCHAR* RmWideDup(const WCHAR* text) {
  if (!text) return nullptr;
  const std::size_t length = RmWideLength(text);
  auto* copy = static_cast<WCHAR*>(RmAlloc((length + 1) * sizeof(WCHAR)));
  // The terminator needn't be copied, because RmAlloc zeroes the block and it has one character
  // more than the text.
  if (copy) std::memcpy(copy, text, length * sizeof(WCHAR));
  return copy;
}

// ---------------------------------------------------------------------------
// Locks
// ---------------------------------------------------------------------------
void RmCreateLocks() {
  for (RmLock& lock : g_locks) {
    // Lets the function run more than once: initialising a section that is already live would
    // corrupt it.
    if (lock.created) continue;
    lock.created = InitializeCriticalSectionAndSpinCount(&lock.section, 4000) != FALSE;
  }
}

void RmDeleteLocks() {
  for (RmLock& lock : g_locks) {
    if (!lock.created) continue;
    DeleteCriticalSection(&lock.section);
    // Turns later enter and leave calls into no-ops and allows RmCreateLocks to build the lock
    // again.
    lock.created = false;
  }
}

// An unknown number or a lock not yet created is passed over silently, so the caller gets no
// exclusion and no error. Critical sections may be entered again by the same thread, which
// RmLoadResourceModule needs when it calls RmGetModuleFolder under lock 1.
void RmEnterLock(int lock) {
  if (lock < 0 || lock >= kRmLockCount || !g_locks[lock].created) return;
  EnterCriticalSection(&g_locks[lock].section);
}

void RmLeaveLock(int lock) {
  if (lock < 0 || lock >= kRmLockCount || !g_locks[lock].created) return;
  LeaveCriticalSection(&g_locks[lock].section);
}

// ---------------------------------------------------------------------------
// String-resource module
// ---------------------------------------------------------------------------
void RmSetModuleHandle(HMODULE module) {
  RmLockHold hold(1);
  // To take effect this must come before the first successful RmGetModuleFolder, which caches the
  // folder.
  g_resource.own_module = module;
}

int RmGetModuleFolder(WCHAR* out, DWORD count) {
  if (!out || count == 0) return 0;
  RmLockHold hold(1);
  if (!g_resource.folder_read) {
    WCHAR name[MAX_PATH + 1] = {};
    HMODULE own = g_resource.own_module;
    const DWORD length = GetModuleFileNameW(own, name, MAX_PATH + 1);
    // When the path doesn't fit, the call returns the full buffer size, MAX_PATH + 1. Leaving
    // before folder_read is set means that a failure is tried again next time.
    if (length == 0 || length > MAX_PATH) return 0;
    std::u16string text(name, length);
    const auto slash = text.rfind(u'\\');
    // Cuts behind the last backslash: "C:\drv\core.dll" becomes "C:\drv\". A name without a
    // backslash gives an empty folder.
    text = slash == std::u16string::npos ? std::u16string() : text.substr(0, slash + 1);
    CopyWide(g_resource.folder, text.c_str(), MAX_PATH);
    g_resource.folder_read = true;
  }
  CopyWide(out, g_resource.folder, count);
  return 1;
}

// Replaces the name in place by its variant for the user's language if that file exists, and
// otherwise leaves it alone. The buffer must have room for MAX_PATH characters.
void RmLocalizeModuleName(WCHAR* name) {
  if (!name) return;
  const std::u16string text(name);
  if (text.size() < 8) return;
  // The last four characters are taken as the extension and the suffix goes before them: with a
  // suffix "_x", "strings.dll" becomes "strings_x.dll".
  const std::u16string candidate = text.substr(0, text.size() - 4) +
                                   Qvpf::GetLanguageSuffix(GetUserDefaultUILanguage()) + text.substr(text.size() - 4);
  if (candidate.size() >= MAX_PATH) return;
  if (OpensForReading(candidate.c_str())) {
    CopyWide(name, candidate.c_str(), MAX_PATH);
    return;
  }
  WCHAR folder[MAX_PATH + 1] = {};
  if (!RmGetModuleFolder(folder, MAX_PATH + 1)) return;
  const std::u16string full = std::u16string(folder) + candidate;
  if (full.size() > MAX_PATH) return;
  // The folder serves only for the test. The bare name is stored, because RmLoadResourceModule
  // puts the folder in front itself.
  if (OpensForReading(full.c_str())) CopyWide(name, candidate.c_str(), MAX_PATH);
}

// Loads the module on the first call and only counts on later ones. A failed load leaves the count
// at 0, so the next call tries again. Each successful call needs one RmFreeResourceModule.
void RmLoadResourceModule(RmPDEV* pdev) {
  RmLockHold hold(1);
  if (g_resource.references == 0 && !g_resource.module) {
    WCHAR name[MAX_PATH] = {};
    WCHAR folder[MAX_PATH + 1] = {};
    bool named = pdev && pdev->plugin && pdev->plugin->GetResourceStringDllPath(name);
    name[MAX_PATH - 1] = 0;
    if (named && RmGetModuleFolder(folder, MAX_PATH + 1) && RmWideLength(folder) + RmWideLength(name) <= MAX_PATH) {
      RmLocalizeModuleName(name);
      const std::u16string path = std::u16string(folder) + name;
      // Checked again because the language suffix may have lengthened the name. The load flags map
      // the library without running its entry point or loading its imports, which is enough for
      // reading strings.
      if (path.size() <= MAX_PATH)
        g_resource.module =
            LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
    }
  }
  if (g_resource.module) ++g_resource.references;
}

void RmFreeResourceModule() {
  RmLockHold hold(1);
  if (g_resource.references == 0) return;
  // The last reference unloads the module, after which handles obtained earlier from
  // RmGetResourceModule are no longer valid.
  if (g_resource.references == 1) {
    if (g_resource.module) FreeLibrary(g_resource.module);
    g_resource.module = nullptr;
  }
  --g_resource.references;
}

// Adds no reference, so the caller must hold one from RmLoadResourceModule for as long as it uses
// the handle.
HMODULE RmGetResourceModule() {
  if (!g_resource.module) return nullptr;
  RmLockHold hold(1);
  return g_resource.module;
}

bool RmGetResourceLanguage(DWORD* language) {
  if (!language) return false;
  HMODULE module = RmGetResourceModule();
  if (!module) return false;
  WCHAR buffer[5] = {};
  // Five characters leave room for four digits and the terminator; a longer string is cut.
  if (LoadStringW(module, 8308, buffer, 5) <= 0 || buffer[0] == 0) return false;
  DWORD value = 0;
  // Reads the leading decimal digits: "1033" goes 1, 10, 103, 1033. Text that doesn't start with a
  // digit gives 0 and still counts as success.
  for (int i = 0; buffer[i] >= u'0' && buffer[i] <= u'9'; ++i) value = value * 10 + (buffer[i] - u'0');
  *language = value;
  return true;
}

// ---------------------------------------------------------------------------
// Host program
// ---------------------------------------------------------------------------
WCHAR* RmGetHostName() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments) return nullptr;
  WCHAR* result = nullptr;
  if (count > 0 && arguments[0]) {
    const std::u16string first(arguments[0]);
    const auto slash = first.rfind(u'\\');
    // Keeps what follows the last backslash, so "C:\Windows\splwow64.exe" gives "splwow64.exe".
    // The copy is needed because the argument block is freed below.
    result = RmWideDup((slash == std::u16string::npos ? first : first.substr(slash + 1)).c_str());
  }
  LocalFree(arguments);
  return result;
}

bool RmIsSplwow64Host() {
  WCHAR* host = RmGetHostName();
  if (!host) return false;
  const std::u16string name(host);
  RmFree(host);
  // The command line holds the name as the starter wrote it, so it may lack the extension.
  return plat::EqualsNoCase(name, u"splwow64") || plat::EqualsNoCase(name, u"splwow64.exe");
}

// Turns the first eight characters of a name, with ASCII letters lowered, into 24 Base64
// characters. The output needs 25 bytes and holds an empty string after a failure.
bool RmEncodeHostName(const WCHAR* host, char* out) {
  if (!out) return false;
  out[0] = 0;
  if (!host) return false;
  WCHAR lower[9] = {};
  for (int i = 0; i < 8 && host[i]; ++i) {
    const WCHAR c = host[i];
    lower[i] = (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c - u'A' + u'a') : c;
  }
  BYTE scrambled[19] = {};
  std::int32_t length = 0;
  // The input is the whole of lower: nine two-byte characters, the zero padding included, make 18
  // bytes. Base64 turns each three bytes into four characters, hence 24 below.
  if (Qvpf::ScrambleXor4(lower, 18, scrambled, &length, 19) != 0 || length != 18) return false;
  char encoded[25] = {};
  std::int32_t written = 0;
  if (Qvpf::EncodeBase64(scrambled, 18, encoded, &written, 25) != 0 || written != 24) return false;
  std::memcpy(out, encoded, 24);
  out[24] = 0;
  return true;
}

// Encodes the running program's name and the listed names the same way and compares the results.
// Only eight characters take part, so "QVPLWAPP" matches even without its extension, while
// "qvdocvw" doesn't, since its eighth character is the dot.
bool RmIsSpecialHost() {
  WCHAR* host = RmGetHostName();
  if (!host) return false;
  char encoded[25] = {};
  const bool ok = RmEncodeHostName(host, encoded);
  RmFree(host);
  if (!ok) return false;
  for (const char16_t* special : kSpecialHosts) {
    char known[25] = {};
    if (RmEncodeHostName(special, known) && std::memcmp(encoded, known, 24) == 0) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Device keywords
// ---------------------------------------------------------------------------
namespace {

// The capabilities every device has.
constexpr DWORD kFixedCapabilities[] = {0x10000, 0x20000, 0x40000};

// The device keyword of each other capability; 0x2000 and the codes not
// listed are no capability.
constexpr RmCodeRow<DWORD, const char*> kCapabilityKeywords[] = {
    {0x400, "*CapSupport_BOOKLET_ORDER_FACEUP:"},
    {0x800, "*CapSupport_RYOBI_FONT:"},
    {0x1000, "*CapSupport_HEISEI_FONT:"},
    {0x2000000, "*CapSupport_JBA:"},
    {0x4000000, "*CapSupport_VJCL_BKTP:"},
    {0x20000000, "*CapSupport_FONTHDR_WO_METRICS:"},
    {0xFFFF0024, "*CapSupport_ENABLE_HVB_INTERACTION:"},
    {0xFFFF0026, "*CapSupport_INTERPOSER_BY_PDL:"},
    {0xFFFF002A, "*CapSupport_CONST_BOXPRINT:"},
    {0xFFFF002D, "*CapSupport_COMBO_BKLT_FINISHING:"},
    {0xFFFF0035, "*CapSupport_SWITCH_BOOKLET_HEADERFOOTER:"},
    {0xFFFF003C, "*CapSupport_PCL_NEWSECTION_COMMAND:"},
};

}  // namespace

bool RmHasCapability(RmPDEV* pdev, DWORD code) {
  if (std::find(std::begin(kFixedCapabilities), std::end(kFixedCapabilities), code) != std::end(kFixedCapabilities))
    return true;
  // The fixed capabilities were answered above without a device. From here a code without a
  // keyword is simply not supported.
  const char* keyword = RmLookupCode(kCapabilityKeywords, code, nullptr);
  if (!keyword) return false;
  char value[32] = {};
  if (!ReadKeyword(pdev, keyword, sizeof(value), value)) return false;
  value[sizeof(value) - 1] = 0;
  // The comparison is exact, so "true" or "TRUE" doesn't enable a capability.
  return std::strcmp(value, "True") == 0;
}

// Returns 0 when the keyword holds one of the three known words and 1 otherwise, leaving the
// output untouched in that case.
int RmGetColorDeviceKind(RmPDEV* pdev, BYTE* kind) {
  if (!kind) return 1;
  char value[256] = {};
  if (!ReadKeyword(pdev, "*RMColorDevice:", sizeof(value), value)) return 1;
  value[sizeof(value) - 1] = 0;
  if (std::strcmp(value, "BW") == 0)
    *kind = kRmColorDeviceBw;
  else if (std::strcmp(value, "COLOR") == 0)
    *kind = kRmColorDeviceColor;
  else if (std::strcmp(value, "COLORONLY") == 0)
    *kind = kRmColorDeviceColorOnly;
  else
    return 1;
  return 0;
}

int RmGetDeviceMode(RmPDEV* pdev, BYTE* mode) {
  if (!mode) return 1;
  char value[256] = {};
  if (!ReadKeyword(pdev, "*RMDeviceMode:", sizeof(value), value)) return 1;
  value[sizeof(value) - 1] = 0;
  // The position in this list is the mode number, so "DIRECTFAX" gives 1 and "MF_MN" gives 3.
  // Reordering it would change what callers receive, and the loop bound must match its length.
  static constexpr const char* kModes[] = {"PRINTER", "DIRECTFAX", "PRINTER_MN", "MF_MN"};
  for (BYTE i = 0; i < 4; ++i) {
    if (std::strcmp(value, kModes[i]) == 0) {
      *mode = i;
      return 0;
    }
  }
  return 1;
}

int RmGetDeviceModeClass(RmPDEV* pdev) {
  if (!pdev) return 0;
  BYTE mode = 0;
  if (RmGetDeviceMode(pdev, &mode) != 0) return 0;
  // Shifted by one so that 0 can stand for an unknown mode: "PRINTER" gives 1 and "MF_MN" gives 4.
  return 1 + mode;
}

int RmGetFontStreamMode(RmPDEV* pdev, DWORD* mode) {
  if (!mode) return 1;
  char value[256] = {};
  if (!ReadKeyword(pdev, "*RMFontStream:", sizeof(value), value)) return 1;
  value[sizeof(value) - 1] = 0;
  *mode = static_cast<DWORD>(std::atoi(value));
  return 0;
}

int RmGetModuleKeyValue(RmPDEV* pdev, int kind, WCHAR** name) {
  if (!name) return 1;
  const char* keyword = kind == 1 ? "*RMVskDLL:" : kind == 4 ? "*RMVskIFDLL:" : kind == 5 ? "*RMMMRDLL:" : nullptr;
  if (!keyword) return 1;
  char value[256] = {};
  if (!ReadKeyword(pdev, keyword, sizeof(value), value)) return 1;
  value[sizeof(value) - 1] = 0;
  WCHAR* block = nullptr;
  DWORD count = 0;
  // This helper returns 0 on failure, the reverse of the function it is called from.
  if (!RmAnsiToWideAlloc(value, &block, &count)) return 1;
  *name = block;
  return 0;
}

WCHAR* RmGetFormFolder(RmPDEV* pdev) {
  if (!pdev || !pdev->plugin) return nullptr;
  Qvpf::IDeviceModelMgr* manager = pdev->plugin->GetDeviceModelMgr();
  if (!manager) return nullptr;
  std::vector<std::string> values;
  if (FAILED(manager->GetFeatureAttributeValues("FormFolder", "DefaultOption", values)) || values.empty())
    return nullptr;
  std::u16string folder = plat::ToUtf16(values.front());
  // The first value is taken as the folder and always gets a backslash, so a file name can follow
  // directly.
  folder += u'\\';
  return RmWideDup(folder.c_str());
}

int RmGetFeatureRange(IRmPluginPdev* plugin, const char* feature, LONG* minimum, LONG* maximum) {
  if (!plugin || !feature || !minimum || !maximum) return 0;
  char low[64] = {};
  char high[64] = {};
  if (!plugin->GetFeatureAttribute(feature, "*MinValue:", sizeof(low), low)) return 0;
  if (!plugin->GetFeatureAttribute(feature, "*MaxValue:", sizeof(high), high)) return 0;
  // Both limits are read before either output is written, so a failure leaves the caller's values
  // as they were.
  low[63] = high[63] = 0;
  *minimum = std::atoi(low);
  *maximum = std::atoi(high);
  return 1;
}

int RmGetDriverRegistryKey(RmPDEV* pdev, WCHAR** key) {
  if (!key) return 1;
  std::u16string path;
  if (pdev && pdev->printer) {
    try {
      path = Qvpf::GetDriverRegistryKeyPath(pdev->printer);
    } catch (const std::exception&) {
      path.clear();  // no description to read the key from
    }
  }
  if (!path.empty()) path += u'\\';
  // Keeps the key, with its terminator, within 512 characters.
  if (path.size() > 511) path.resize(511);
  auto* block = static_cast<WCHAR*>(RmAlloc((path.size() + 1) * sizeof(WCHAR)));
  if (!block) return 1;
  std::memcpy(block, path.data(), path.size() * sizeof(WCHAR));
  *key = block;
  // An empty path returns 1 although a block holding an empty string was stored, so the caller has
  // to free the key in that case as well.
  return path.empty() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Numbers, files, folders, system
// ---------------------------------------------------------------------------
bool RmParseNumber(const WCHAR* text, DWORD* value) {
  if (!value || !text) return false;
  DWORD result = 0;
  // Hexadecimal needs the 0x prefix and at least one digit: "0x1F" gives 1, then 1 * 16 + 15 = 31.
  if (text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    const WCHAR* p = text + 2;
    if (!*p) return false;
    for (; *p; ++p) {
      DWORD digit;
      if (*p >= u'0' && *p <= u'9')
        digit = *p - u'0';
      else if (*p >= u'A' && *p <= u'F')
        digit = *p - u'A' + 10;
      else if (*p >= u'a' && *p <= u'f')
        digit = *p - u'a' + 10;
      else
        return false;
      result = result * 16 + digit;
    }
  } else {
    if (!*text) return false;
    for (const WCHAR* p = text; *p; ++p) {
      // The whole text must be digits. A sign, a blank or a trailing letter rejects it and leaves
      // the output unchanged.
      if (*p < u'0' || *p > u'9') return false;
      result = result * 10 + static_cast<DWORD>(*p - u'0');
    }
  }
  *value = result;
  return true;
}

DWORD RmGetFileSize(const WCHAR* name) {
  if (!name) return 0;
  HANDLE file =
      CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  CloseHandle(file);
  // Zero stands for an empty file as well as for one that can't be opened or measured.
  return size == INVALID_FILE_SIZE ? 0 : size;
}

int RmGetDebugLogFolder(WCHAR* buffer) {
  if (!buffer) return 0;
  std::u16string folder = Qvpf::GetWindowsDriveRoot();
  if (folder.empty()) return 0;
  if (folder.back() != u'\\') folder += u'\\';
  // CreateDirectoryW makes only the last level of a path, so the folders are checked and created
  // one after the other. From "C:\" the result is "C:\DEBUG_LOG\WIN2000", without a closing
  // backslash.
  for (const char16_t* level : {u"DEBUG_LOG", u"WIN2000"}) {
    if (folder.back() != u'\\') folder += u'\\';
    folder += level;
    if (folder.size() >= MAX_PATH) return 0;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(folder.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      FindClose(find);
    } else if (!CreateDirectoryW(folder.c_str(), nullptr)) {
      return 0;
    }
  }
  CopyWide(buffer, folder.c_str(), MAX_PATH);
  return 1;
}

bool RmIsWindowsXPOrLater() {
  RmLockHold hold(7);
  if (g_xp_or_later < 0) {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwMajorVersion = 5;
    info.dwMinorVersion = 1;
    // Asks for version 5.1 or higher. The minor number decides only when the major numbers are
    // equal, so 6.0 passes and 5.0 fails.
    DWORDLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    g_xp_or_later = VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION, mask) ? 1 : 0;
  }
  return g_xp_or_later == 1;
}

// ---------------------------------------------------------------------------
// Text conversion
// ---------------------------------------------------------------------------
UINT RmResolveCodePage(UINT code_page) {
  // Zero and code pages that aren't installed fall back to the system's ANSI code page, returned
  // as its actual number.
  if (code_page != 0 && IsValidCodePage(code_page)) return code_page;
  return GetACP();
}

int RmWideToAnsiAlloc(const WCHAR* text, char** block, DWORD* length) {
  if (!text || !block || !length) return 0;
  // The length -1 makes the size include the terminator. "abc" gives 4 here, and the reported
  // length is 3.
  const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return 0;
  auto* out = static_cast<char*>(RmAlloc(static_cast<SIZE_T>(size)));
  if (!out) return 0;
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, out, size, nullptr, nullptr) <= 0) {
    RmFree(out);
    return 0;
  }
  *block = out;
  *length = static_cast<DWORD>(size - 1);
  return 1;
}

int RmAnsiToWideAlloc(const char* text, WCHAR** block, DWORD* count) {
  if (!text || !block || !count) return 0;
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return 0;
  auto* out = static_cast<WCHAR*>(RmAlloc(static_cast<SIZE_T>(n) * 2));
  if (!out) return 0;
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, out, n) <= 0) {
    RmFree(out);
    return 0;
  }
  *block = out;
  *count = static_cast<DWORD>(n);
  return 1;
}

// With size 0 it only measures and returns the bytes including the terminator; otherwise it
// converts and returns them without it. "ab" gives 3 and then 2. Zero means failure, but an empty
// text converted into a buffer also returns 0.
int RmWideToAnsiBuffer(UINT code_page, const WCHAR* text, char* buffer, int size) {
  if (!text || size < 0 || (size > 0 && !buffer)) return 0;
  const UINT cp = RmResolveCodePage(code_page);
  // The byte count: each character converted on its own.
  const int characters = static_cast<int>(RmWideLength(text));
  int bytes = 0;
  for (int i = 0; i < characters; ++i) {
    char scratch[2] = {};
    WideCharToMultiByte(cp, 0, text + i, 1, scratch, 2, nullptr, nullptr);
    // A second byte that is not zero marks a double-byte character; one that fails to convert
    // still counts as one byte.
    bytes += scratch[1] != 0 ? 2 : 1;
  }
  if (size == 0) return bytes + 1;
  if (size < bytes + 1) return 0;
  const int written = characters ? WideCharToMultiByte(cp, 0, text, characters, buffer, size, nullptr, nullptr) : 0;
  if (characters && written <= 0) return 0;
  buffer[bytes < written ? written : bytes] = 0;
  return bytes;
}

char* RmWideToAnsiNew(const WCHAR* text) {
  if (!text) return nullptr;
  const int bytes = RmWideToAnsiBuffer(0, text, nullptr, 0);
  if (bytes <= 0) return nullptr;
  auto* out = static_cast<char*>(RmAlloc(static_cast<SIZE_T>(bytes) + 1));
  if (!out) return nullptr;
  // The measured size already includes the terminator, so 1 means an empty text. Converting that
  // would return 0 and look like a failure, so the zeroed block is used as it is.
  if (bytes > 1 && RmWideToAnsiBuffer(0, text, out, bytes + 1) <= 0) {
    RmFree(out);
    return nullptr;
  }
  return out;
}

int RmAnsiToWideBuffer(UINT code_page, WCHAR* buffer, const char* text, int count) {
  if (!text) return 0;
  const UINT cp = code_page == 0 ? GetACP() : code_page;
  int characters = 0;
  int bytes = 0;
  while (text[bytes]) {
    // A lead byte at the very end counts as a single character, which keeps the scan from stepping
    // over the terminator.
    if (IsDBCSLeadByteEx(cp, static_cast<BYTE>(text[bytes])) && text[bytes + 1])
      bytes += 2;
    else
      bytes += 1;
    ++characters;
  }
  if (count > 0 && buffer) {
    const int converted = bytes ? MultiByteToWideChar(cp, 0, text, bytes, buffer, characters) : 0;
    buffer[converted > 0 ? converted : 0] = 0;
    if (converted > 0) characters = converted;
  }
  return characters;
}

WCHAR* RmAnsiToWideNewN(const char* text, DWORD length, DWORD* count) {
  if (!text) return nullptr;
  DWORD bytes = 0;
  while (bytes < length && text[bytes]) ++bytes;
  // A code page's character never takes more UTF-16 units than it has bytes,
  // so one conversion into a block of that size does; the block is zeroed,
  // so the text ends with a zero.
  auto* out = static_cast<WCHAR*>(RmAlloc((static_cast<SIZE_T>(bytes) + 1) * sizeof(WCHAR)));
  if (!out) return nullptr;
  const int n =
      bytes ? MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(bytes), out, static_cast<int>(bytes)) : 0;
  // An empty text skips the conversion and is no failure; the result is then an empty string with
  // a count of 0.
  if (bytes && n <= 0) {
    RmFree(out);
    return nullptr;
  }
  if (count) *count = static_cast<DWORD>(n);
  return out;
}

WCHAR* RmAnsiToWideNew(const char* text, DWORD* count) {
  if (!text) return nullptr;
  // The count reported here leaves out the terminator, unlike that of RmAnsiToWideAlloc.
  return RmAnsiToWideNewN(text, static_cast<DWORD>(std::strlen(text)), count);
}

WCHAR* RmAnsiToWideFixed(WCHAR* buffer, const char* text, int count) {
  if (!buffer || !text) return buffer;
  // Without a count, the buffer is taken to hold one character for each byte of the text plus the
  // terminator.
  if (count < 1) count = static_cast<int>(std::strlen(text)) + 1;
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  // Converting into a full-size copy first lets a long text be cut instead of failing: with a
  // count of 4, "abcdef" ends as "abc". If conversion fails, the copy stays empty and so does the
  // buffer.
  std::u16string wide(n > 0 ? static_cast<std::size_t>(n) : 1, u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  CopyWide(buffer, wide.c_str(), static_cast<std::size_t>(count));
  return buffer;
}
