/*
 * Gathers a job's device settings and texts and passes them to the hidden-watermark library,
 * partly through the Qvpf binder and partly through two entries looked up by name. A library
 * handle comes first: RmHvbCreateHandle wraps it, RmHvbCollectSettings uses it to ask which
 * settings are wanted and reads their values from the PDEV, and RmHvbSetJobInfo sends the job
 * record on it. Wide texts pass through AnsiText, so a null or unconvertible text ends the call
 * with a failure. The state kept here between calls is the job time, written under a lock.
 */
#include "render/core/job/rm_hvb_job_data.h"

#include <cstring>

#include "ddm/setting_code_table.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/timeapi.h"
#include "render/core/rm_base.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_settings.h"

namespace {

constexpr char kInteractionKeyword[] = "*CapSupport_ENABLE_HVB_INTERACTION:";
constexpr int kTimeLock = 6;

struct PdlRow {
  DWORD in_use;
  const char* name;
};
// The first row with a nonzero flag wins, so the library is given "PCLXL" here.
constexpr PdlRow kPdlNames[] = {{0, "Strelix"}, {1, "PCLXL"}};

// The job time handed to the library, kept process-wide.
LONGLONG g_job_time = 0;

// A block of the ANSI conversion, freed when it goes.
class AnsiText {
 public:
  // A null text leaves ok_ false, so callers need only test ok() to cover both a missing text and
  // a failed conversion.
  explicit AnsiText(const WCHAR* text) {
    if (text) ok_ = RmWideToAnsiAlloc(text, &text_, &length_) != 0;
  }
  ~AnsiText() {
    if (text_) RmFree(text_);
  }
  // A copy would free the same block twice.
  AnsiText(const AnsiText&) = delete;
  AnsiText& operator=(const AnsiText&) = delete;
  bool ok() const { return ok_; }
  const char* get() const { return text_; }
  DWORD length() const { return length_; }

 private:
  char* text_ = nullptr;
  DWORD length_ = 0;
  bool ok_ = false;
};

}  // namespace

const char* RmHvbPdlName() {
  for (const PdlRow& row : kPdlNames)
    if (row.in_use) return row.name;
  return nullptr;
}

bool RmIsHvbInteractionEnabled(RmPDEV* pdev, const WCHAR* model_name) {
  if (!RmIsValidPdev(pdev) || !pdev->plugin) return false;
  char value[32] = {};
  if (!pdev->plugin->GetDeviceKeyword(kInteractionKeyword, sizeof(value), value)) return false;
  // The match is exact and case-sensitive: "true" or an empty value counts as off.
  if (std::strcmp(value, "True") != 0) return false;
  if (!Qvpf::HvbLib_IsInstalled()) return false;
  const AnsiText model(model_name);
  if (!model.ok()) return false;
  return Qvpf::HvbLib_IsPrinterRegistered(model.get());
}

int RmHvbCreateHandle(const WCHAR* printer_name, const WCHAR* model_name, RmHvbHandle** out) {
  if (!printer_name || !model_name || !out) return kRmHvbBadArgument;
  DWORD language = 0;
  if (!RmGetResourceLanguage(&language)) return kRmHvbNoLanguage;
  const AnsiText printer(printer_name);
  if (!printer.ok()) return kRmHvbNotAnsi;
  const AnsiText model(model_name);
  if (!model.ok()) return kRmHvbNotAnsi;
  const char* pdl = RmHvbPdlName();
  if (!pdl) return kRmHvbBadArgument;
  Qvpf::HVBHANDLE library =
      Qvpf::HvbLib_CreateHandle(printer.get(), model.get(), pdl, static_cast<int>(language & 0xFFFF));
  if (!library) return kRmHvbLibraryFailed;
  auto* handle = static_cast<RmHvbHandle*>(GlobalAlloc(GPTR, sizeof(RmHvbHandle)));
  if (!handle) {
    // Nothing owns the library handle yet, so it must be released here or it would leak.
    Qvpf::HvbLib_ReleaseHandle(library);
    return kRmHvbNoMemory;
  }
  handle->library = library;
  *out = handle;
  return kRmHvbOk;
}

int RmHvbGetIdList(Qvpf::HVBHANDLE library, RmHvbIdList* list) {
  if (!list) return kRmHvbBadArgument;
  const int n = Qvpf::HvbLib_GetNumOfIDs(library);
  if (n == -1) return kRmHvbLibraryFailed;
  // A count the 16-bit list cannot hold is the library's fault.
  if (n < 0 || n > 0xFFFF) return kRmHvbLibraryFailed;
  // A count of 0 still allocates one entry, which keeps the pointer non-null while list->count
  // stays 0.
  auto* entries = static_cast<Qvpf::HvbDriverSetting*>(
      GlobalAlloc(GPTR, static_cast<SIZE_T>(n ? n : 1) * sizeof(Qvpf::HvbDriverSetting)));
  if (!entries) return kRmHvbNoMemory;
  // Each entry carries its own structure size, set before the library fills the array.
  for (int i = 0; i < n; ++i) entries[i].size = sizeof(Qvpf::HvbDriverSetting);
  if (!Qvpf::HvbLib_GetIDList(library, entries)) {
    list->count = 0;
    list->entries = nullptr;
    GlobalFree(entries);
    return kRmHvbLibraryFailed;
  }
  list->count = static_cast<WORD>(n);
  list->entries = entries;
  return kRmHvbOk;
}

int RmHvbFillIdValues(RmPDEV* pdev, RmHvbIdList* list) {
  // An empty list is an error here, so a library that asks for no settings makes
  // RmHvbCollectSettings return kRmHvbNoSettings.
  if (!list || list->count == 0 || !list->entries) return kRmHvbNoSettings;
  for (WORD i = 0; i < list->count; ++i) {
    Qvpf::HvbDriverSetting& entry = list->entries[i];
    const WORD id = Qvpf::SettingCodeToFunctionId(entry.id);
    if (id == 0) return kRmHvbNoTranslation;
    // Type, size and slot are set afresh for each entry because the read receives their addresses.
    // The first setting that fails ends the loop, with earlier entries already filled.
    WORD type = kRmTypeLong;
    DWORD size = 4;
    std::uint64_t slot = 0;
    if (RmDdmGetValue(id, pdev, &type, &size, &slot) != kRmSettingOk) return kRmHvbUnreadable;
    DWORD value = 0;
    std::memcpy(&value, &slot, 4);
    entry.value = static_cast<LONG>(value);
  }
  return kRmHvbOk;
}

void RmHvbFreeIdList(RmHvbIdList* list) {
  if (!list) return;
  if (list->entries) GlobalFree(list->entries);
  // The list structure is freed too, so it must be a GlobalAlloc block and never a local variable.
  GlobalFree(list);
}

int RmHvbCollectSettings(RmHvbHandle* handle, RmPDEV* pdev, const void* work_area, const void* work_buffer,
                         RmHvbIdList** out) {
  if (!work_area || !work_buffer || !out || !handle) return kRmHvbBadArgument;
  // The zero fill matters: if RmHvbGetIdList fails early, entries is still null and
  // RmHvbFreeIdList can run on the list.
  auto* list = static_cast<RmHvbIdList*>(GlobalAlloc(GPTR, sizeof(RmHvbIdList)));
  if (!list) return kRmHvbNoMemory;
  int result = RmHvbGetIdList(handle->library, list);
  if (result == kRmHvbOk) result = RmHvbFillIdValues(pdev, list);
  if (result != kRmHvbOk) {
    RmHvbFreeIdList(list);
    return result;
  }
  *out = list;
  return kRmHvbOk;
}

bool RmCopyWideAsAnsi(const WCHAR* text, DWORD capacity, char* output) {
  if (!output || capacity == 0) return false;
  const AnsiText ansi(text);
  if (!ansi.ok()) return false;
  // Whole characters from the start while they fit before the terminator.
  const UINT code_page = GetACP();
  DWORD kept = 0;
  while (kept < ansi.length()) {
    const BYTE c = static_cast<BYTE>(ansi.get()[kept]);
    const DWORD step = IsDBCSLeadByteEx(code_page, c) && kept + 1 < ansi.length() ? 2 : 1;
    // One byte is reserved for the terminator. With capacity 16, a double-byte character starting
    // at offset 14 would need 16 bytes against a limit of 15, so the text ends at 14.
    if (kept + step > capacity - 1) break;
    kept += step;
  }
  std::memcpy(output, ansi.get(), kept);
  output[kept] = 0;
  return true;
}

namespace {

// An entry of the library the binder loaded, found by the path it was
// loaded from; null when it is not loaded or has no such entry.
FARPROC LoadedEntry(const char* name) {
  if (!Qvpf::HvbLib_IsLoaded()) return nullptr;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, Qvpf::kHvbRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  char path[257] = {};
  // One byte less than the buffer is offered, because a registry string may be stored without its
  // terminator.
  DWORD size = 256;
  DWORD type = 0;
  const LSTATUS read =
      RegQueryValueExA(key, Qvpf::kHvbInstallPathValue, nullptr, &type, reinterpret_cast<LPBYTE>(path), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ) return nullptr;
  path[256] = 0;
  // This takes no reference on the module, so there is nothing to free, and the entry is valid
  // only while the library stays loaded.
  HMODULE module = GetModuleHandleA(path);
  return module ? GetProcAddress(module, name) : nullptr;
}

}  // namespace

int RmHvbLibSetJobInfo(Qvpf::HVBHANDLE library, RmHvbJobInfo* record) {
  if (!record) return 0;
  using SetJobInfoFn = int (*)(Qvpf::HVBHANDLE, RmHvbJobInfo*);
  auto entry = reinterpret_cast<SetJobInfoFn>(LoadedEntry("QVHVB_SetJobInfo"));
  return entry ? entry(library, record) : 0;
}

int RmHvbLibAddMark(Qvpf::HVBHANDLE library, const char* job_file, const char* output_file, const char* client_id,
                    int number) {
  if (!job_file || !output_file) return 0;
  using AddMarkFn = int (*)(Qvpf::HVBHANDLE, const char*, const char*, const char*, int);
  auto entry = reinterpret_cast<AddMarkFn>(LoadedEntry("QVHVB_AddHV"));
  return entry ? entry(library, job_file, output_file, client_id, number) : 0;
}

int RmHvbSetJobInfo(Qvpf::HVBHANDLE library, const RmHvbJobTexts* texts) {
  if (!texts) return kRmHvbBadArgument;
  RmHvbJobInfo record{};
  record.size = kRmHvbJobInfoSize;
  {
    RmLockHold hold(kTimeLock);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // 100-ns ticks since 1601 to seconds since 1970.
    g_job_time = static_cast<LONGLONG>(ticks / 10000000ULL) - 11644473600LL;
    record.time = g_job_time;
  }
  // Each text is cut to its field, so host_address keeps at most 15 bytes. One failed conversion
  // stops the record from being sent.
  if (!RmCopyWideAsAnsi(texts->user_name, sizeof(record.user_name), record.user_name) ||
      !RmCopyWideAsAnsi(texts->document_name, sizeof(record.document_name), record.document_name) ||
      !RmCopyWideAsAnsi(texts->host_address, sizeof(record.host_address), record.host_address) ||
      !RmCopyWideAsAnsi(texts->host_name, sizeof(record.host_name), record.host_name))
    return kRmHvbLibraryFailed;
  return RmHvbLibSetJobInfo(library, &record) ? kRmHvbOk : kRmHvbLibraryFailed;
}
