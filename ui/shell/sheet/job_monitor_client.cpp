/*
 * Describes a print job to the job monitor's library, which is found through the registry and
 * loaded at run time. FillJobMonitorRecord opens the library, stores its handle in the record and
 * copies the job's data in; CommitJobMonitorRecord adds the times and passes the record on;
 * ResetJobMonitorRecord or the destructor closes the library again. The OrnlibLoader functions
 * stand between the record and the library and turn the binder's exceptions into null or 0. The
 * log method and the load count are shared by the whole process.
 */
#include "ui/shell/sheet/job_monitor_client.h"

#include <atomic>
#include <type_traits>
#include <cstring>

#include "common/code_page_conversion.h"
#include "devmodel/idevice_model_mgr.h"
#include "jobheader/job_owner_info.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "platform/timeapi.h"
#include "ui/shell/com/module_state.h"
#include "ui/shell/sheet/job_owner_services.h"

namespace Qvpf {
namespace {

// Counts the calls of OrnlibLoader_Init, failed ones included; closing a library does not lower
// it.
std::atomic<long> g_loads{0};

// The plug-in's own empty log method: nothing is written unless a method of
// the application's is put in its place.
void NoJobMonitorLog(const WCHAR*) {}

// Never null, since SetJobMonitorLogMethod puts the empty method in place of null; Log can
// therefore call it unchecked.
std::atomic<OrnlibLogMethod> g_log{&NoJobMonitorLog};
plat::ResetRegistration g_log_reset("Qvpf.JobMonitorLog", plat::ResetRank::kLibraryHolders,
                                    [] { g_log.store(&NoJobMonitorLog); });

void Log(const char16_t* text) { g_log.load()(text); }

// The parts are plain byte arrays, so values go in and out by memcpy, which asks no alignment of
// the offset.
void PutInt(BYTE* part, std::size_t offset, std::int32_t value) { std::memcpy(part + offset, &value, 4); }

void PutText(BYTE* part, const JobMonitorText& field, const std::u16string& text) {
  // The field's length includes the terminator: a field of 32 characters keeps 31 and always ends
  // in zero. It must be at least 1, or the subtraction would wrap. Clearing the whole field first
  // removes what is left of a longer earlier text.
  const std::size_t n = std::min(text.size(), field.chars - 1);
  std::memset(part + field.offset, 0, field.chars * 2);
  std::memcpy(part + field.offset, text.data(), n * 2);
}

// A job-owner text as UTF-16 through the ANSI code page.
std::u16string OwnerText(const CJobOwnerInfo& job_owner, DWORD entry) {
  std::string text = job_owner.GetString(entry);
  // Brings both modes to the ANSI code page, so that the one conversion below suits either.
  if (job_owner.IsUtf8Mode()) text = Utf8ToAnsi(text);
  return AnsiToWide(text);
}

// Drops the loader pointer without closing the library, so a record that still holds one has to go
// through ResetJobMonitorRecord.
void ClearRecord(JobMonitorRecord& record) {
  std::memset(record.part_a, 0, sizeof record.part_a);
  std::memset(record.part_b, 0, sizeof record.part_b);
  // Each part begins with its own size in bytes.
  PutInt(record.part_a, 0, static_cast<std::int32_t>(kJobMonitorPartASize));
  PutInt(record.part_b, 0, static_cast<std::int32_t>(kJobMonitorPartBSize));
  PutInt(record.part_a, kPartAFixedValues, 2);
  PutInt(record.part_a, kPartAFixedValues + 4, 1);
  PutInt(record.part_a, kPartAFixedValues + 8, 1);
  record.delayed_time = 0;
  std::memset(record.client_id, 0, sizeof record.client_id);
  record.loader = nullptr;
}

// Seconds since 1970 of a FILETIME (UTC or local alike).
std::int64_t SecondsOf(const FILETIME& time) {
  const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // A FILETIME counts 100-nanosecond steps from 1601; 11644473600 seconds lie between that and
  // 1970. Fractions of a second are dropped, so FileTimeOfSeconds does not restore them.
  return static_cast<std::int64_t>(ticks / 10000000ull) - 11644473600ll;
}

FILETIME FileTimeOfSeconds(std::int64_t seconds) {
  const std::uint64_t ticks = static_cast<std::uint64_t>(seconds + 11644473600ll) * 10000000ull;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

// ---------------------------------------------------------------------------
// RegKey
// ---------------------------------------------------------------------------
RegKey::~RegKey() {
  // A failed close is only logged, as a destructor must not throw while GetInstallDir moves on to
  // its next try.
  if (open_ && RegCloseKey(key_) != ERROR_SUCCESS) Log(u"RegKey::~RegKey: RegCloseKey() failed");
}

void RegKey::Open(HKEY root, const std::u16string& path, REGSAM access) {
  if (RegOpenKeyExW(root, path.c_str(), 0, access, &key_) != ERROR_SUCCESS) {
    Log(u"RegKey::Open: RegOpenKeyEx() failed");
    throw Error::kOpen;
  }
  open_ = true;
}

// Returns a non-empty REG_SZ text or throws kValue; it gives no partial results.
std::u16string RegKey::Get(const std::u16string& name) {
  WCHAR buffer[MAX_PATH] = {};
  DWORD type = 0;
  DWORD size = sizeof buffer;
  if (RegQueryValueExW(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) {
    Log(u"RegKey::Get: RegQueryValueEx() failed");
    throw Error::kValue;
  }
  if (type != REG_SZ) {
    Log(u"RegKey::Get: entry is not REG_SZ");
    throw Error::kValue;
  }
  // The size is in bytes: the buffer holds 520, and a value that fills it completely is refused as
  // possibly cut. At least one zeroed character therefore follows an accepted value, even one
  // stored without a terminator.
  if (size >= sizeof buffer || size < 2 || buffer[0] == 0) {
    Log(u"RegKey::Get: insufficient buffer");
    throw Error::kValue;
  }
  buffer[MAX_PATH - 1] = 0;
  return std::u16string(buffer);
}

// ---------------------------------------------------------------------------
// OrnlibDll
// ---------------------------------------------------------------------------
void OrnlibDll::GetRegData(std::u16string& key, std::u16string& value) {
  key = kJobMonitorKey;
  value = kJobMonitorValue;
}

// The first view whose value names an existing file or folder wins. The user's key goes before the
// machine's, and within each the default view before the 32-bit one, where a 32-bit installer's
// entries lie on 64-bit Windows.
std::u16string OrnlibDll::GetInstallDir() {
  std::u16string key_path, value_name;
  GetRegData(key_path, value_name);
  const struct {
    HKEY root;
    REGSAM access;
  } tries[] = {{HKEY_CURRENT_USER, KEY_READ},
               {HKEY_CURRENT_USER, KEY_READ | KEY_WOW64_32KEY},
               {HKEY_LOCAL_MACHINE, KEY_READ},
               {HKEY_LOCAL_MACHINE, KEY_READ | KEY_WOW64_32KEY}};
  for (const auto& attempt : tries) {
    try {
      RegKey key;
      key.Open(attempt.root, key_path, attempt.access);
      std::u16string path = key.Get(value_name);
      const DWORD attributes = GetFileAttributesW(path.c_str());
      // A path that no longer exists is treated like a missing value, so an outdated user entry
      // does not hide the machine's.
      if (attributes == INVALID_FILE_ATTRIBUTES) continue;
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // A file: its drive and folder.
        const std::size_t slash = path.find_last_of(u"\\/");
        path = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
      }
      if (!path.empty() && path.back() != u'\\') path += u'\\';
      return path;
    } catch (RegKey::Error) {
      // A key or value this view lacks: the next view is tried.
    }
  }
  Log(u"OrnlibDll::GetInstallDir: failed");
  throw Error::kNoInstallDir;
}

OrnlibDll::OrnlibDll() {
  tag = kOrnlibTag;
  // Stands outside the try because nothing is loaded yet: its kNoInstallDir reaches the caller
  // unchanged, while failures below all leave as kBinding.
  const std::u16string folder = GetInstallDir();
  try {
    const std::u16string path = folder + kJobMonitorLibrary;
    if (path.size() >= MAX_PATH) {
      Log(u"OrnlibDll::OrnlibDll: _tmakepath_s() failed");
      throw Error::kBinding;
    }
    library = LoadLibraryInModuleContext(path.c_str());
    if (!library) {
      Log(u"OrnlibDll::OrnlibDll: LoadLibrary() failed");
      throw Error::kBinding;
    }
    // Looks up one export and stores it with the type of the member it is given. One missing
    // export fails the whole binding, so a constructed binder has no null function pointers.
    auto bind = [&](auto& pointer, const char* name, const char16_t* failure) {
      pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(GetProcAddress(library, name));
      if (!pointer) {
        Log(failure);
        throw Error::kBinding;
      }
    };
    bind(set_log_method, "Ornlib_SetLogMethodW", u"OrnlibDll::OrnlibDll: GetProcAddress(SetLogMethod) failed");
    bind(init, "Ornlib_Init", u"OrnlibDll::OrnlibDll: GetProcAddress(Init) failed");
    bind(uninit, "Ornlib_Uninit", u"OrnlibDll::OrnlibDll: GetProcAddress(Uninit) failed");
    bind(get_client_id, "Ornlib_GetClientIdW", u"OrnlibDll::OrnlibDll: GetProcAddress(GetClientId) failed");
    bind(get_job_id, "Ornlib_GetJobIdW", u"OrnlibDll::OrnlibDll: GetProcAddress(GetJobId) failed");
    bind(set, "Ornlib_SetW", u"OrnlibDll::OrnlibDll: GetProcAddress(Set) failed");
    bind(send, "Ornlib_Send", u"OrnlibDll::OrnlibDll: GetProcAddress(Send) failed");
    // Hands over the log method in force now, before Ornlib_Init is called, so that the library
    // can already log its start.
    set_log_method(g_log.load());
  } catch (Error) {
    // The destructor does not run for an object whose constructor throws, so the library has to be
    // freed here.
    Release();
    Log(u"OrnlibDll::OrnlibDll: failed");
    throw Error::kBinding;
  }
}

OrnlibDll::~OrnlibDll() { Release(); }

// Can run twice, as the first call clears the pointer. The cleared tag makes Get refuse the object
// from then on.
void OrnlibDll::Release() {
  if (library) FreeLibrary(library);
  library = nullptr;
  tag = 0;
}

// The gate for the loader functions that take a handle: a null pointer, a wrong tag or an unloaded
// library becomes kInvalid, which they turn into null or 0.
OrnlibDll& OrnlibDll::Get(OrnlibDll* handle) {
  if (!handle || handle->tag != kOrnlibTag || !handle->library) {
    Log(u"OrnlibDll::Get: Invalid handle");
    throw Error::kInvalid;
  }
  return *handle;
}

// ---------------------------------------------------------------------------
// Loader functions
// ---------------------------------------------------------------------------
OrnlibDll* OrnlibLoader_Init() {
  Log(u"OrnlibLoader_Init");
  ++g_loads;
  // Stays null if the constructor throws, and deleting null does nothing. If only the library's
  // init fails, the delete unloads it without calling uninit, as there is no handle to give back.
  OrnlibDll* binder = nullptr;
  try {
    binder = new OrnlibDll();
    binder->handle = binder->init(binder->init_parameter);
    if (binder->handle == 0) throw OrnlibDll::Error::kInit;
    return binder;
  } catch (OrnlibDll::Error) {
    delete binder;
    Log(u"OrnlibLoader_Init failed");
    return nullptr;
  }
}

int OrnlibLoader_Uninit(OrnlibDll* binder) {
  Log(u"OrnlibLoader_Uninit");
  try {
    OrnlibDll& dll = OrnlibDll::Get(binder);
    // Only the low byte of the library's answer counts: 0x100 reads as failure, 1 as success. The
    // other calls are tested the same way.
    const bool done = (dll.uninit(dll.handle) & 0xFF) != 0;
    dll.handle = 0;
    // The binder goes even when the library reports failure, so after a valid handle was passed
    // the caller must drop the pointer whether the result is 1 or 0.
    delete binder;
    if (!done) throw OrnlibDll::Error::kUninit;
    return 1;
  } catch (OrnlibDll::Error) {
    Log(u"OrnlibLoader_Uninit failed");
    return 0;
  }
}

// The library's own pointer is returned, not a copy; FillJobMonitorRecord converts the text at
// once.
const WCHAR* OrnlibLoader_GetClientId(OrnlibDll* binder) {
  Log(u"OrnlibLoader_GetClientId");
  try {
    OrnlibDll& dll = OrnlibDll::Get(binder);
    const WCHAR* id = dll.get_client_id(dll.handle);
    if (!id) throw OrnlibDll::Error::kNoClientId;
    return id;
  } catch (OrnlibDll::Error) {
    Log(u"OrnlibLoader_GetClientId failed");
    return nullptr;
  }
}

// The buffer must hold kJobMonitorJobIdChars characters, since that length is passed on without
// asking the caller.
int OrnlibLoader_GetJobId(OrnlibDll* binder, WCHAR* buffer) {
  Log(u"OrnlibLoader_GetJobId");
  try {
    OrnlibDll& dll = OrnlibDll::Get(binder);
    if (!(dll.get_job_id(dll.handle, buffer, static_cast<std::int32_t>(kJobMonitorJobIdChars)) & 0xFF))
      throw OrnlibDll::Error::kNoJobId;
    return 1;
  } catch (OrnlibDll::Error) {
    Log(u"OrnlibLoader_GetJobId failed");
    return 0;
  }
}

int OrnlibLoader_Set(OrnlibDll* binder, void* part_a) {
  Log(u"OrnlibLoader_Set");
  try {
    OrnlibDll& dll = OrnlibDll::Get(binder);
    // Tested after the handle, so an invalid handle is the error logged when both are wrong.
    if (!part_a) {
      Log(u"OrnlibLoader_Set: info is null");
      throw OrnlibDll::Error::kSet;
    }
    if (!(dll.set(dll.handle, part_a) & 0xFF)) throw OrnlibDll::Error::kSet;
    return 1;
  } catch (OrnlibDll::Error) {
    Log(u"OrnlibLoader_Set failed");
    return 0;
  }
}

int OrnlibLoader_Send(OrnlibDll* binder) {
  Log(u"OrnlibLoader_Send");
  try {
    OrnlibDll& dll = OrnlibDll::Get(binder);
    if (!(dll.send(dll.handle) & 0xFF)) throw OrnlibDll::Error::kSend;
    return 1;
  } catch (OrnlibDll::Error) {
    Log(u"OrnlibLoader_Send failed");
    return 0;
  }
}

// ---------------------------------------------------------------------------
// The record
// ---------------------------------------------------------------------------
JobMonitorRecord::JobMonitorRecord() { ClearRecord(*this); }
// Closes the library if the record still holds it, so a return before the reset does not leave it
// loaded.
JobMonitorRecord::~JobMonitorRecord() { ResetJobMonitorRecord(*this); }

std::int32_t JobMonitorRecord::Int(const BYTE* part, std::size_t offset) const {
  std::int32_t value = 0;
  std::memcpy(&value, part + offset, 4);
  return value;
}

// Stops at the first zero or at the end of the field, so a field filled to its last character is
// read without running past it.
std::u16string JobMonitorRecord::Text(const BYTE* part, const JobMonitorText& field) const {
  std::u16string text;
  for (std::size_t i = 0; i < field.chars; ++i) {
    char16_t c = 0;
    std::memcpy(&c, part + field.offset + 2 * i, 2);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

void InitJobMonitorRecord(JobMonitorRecord& record) {
  if (record.loader) ResetJobMonitorRecord(record);
  ClearRecord(record);
}

void ResetJobMonitorRecord(JobMonitorRecord& record) {
  // Must come before ClearRecord, which sets the loader pointer to null and would leave the
  // library loaded.
  if (record.loader) OrnlibLoader_Uninit(record.loader);
  ClearRecord(record);
}

// Fax is the one type that depends on more than its name: 5 if a line of the PJL text begins with
// the destination command, otherwise 1. Unknown types give 0.
std::int32_t JobMonitorTypeCode(const std::string& job_type, const std::string& pjl_lines) {
  if (job_type == "SecurePrint") return 2;
  if (job_type == "SamplePrint") return 3;
  if (job_type == "DelayedPrint") return 4;
  if (job_type == "Form") return 7;
  if (job_type == "SaveToMailBox") return 8;
  if (job_type != "Fax") return 0;
  static constexpr char kDestination[] = "@PJL SET JOBATTR=\"@DESE";
  std::size_t start = 0;
  // Only line starts are compared, so the command in the middle of a line does not count. For
  // "A\n@PJL SET JOBATTR=..." the first pass finds the break at 1 and the second compares from 2.
  // A text ending in a line break brings start to its size, which compare still accepts.
  while (start <= pjl_lines.size()) {
    const std::size_t end = pjl_lines.find('\n', start);
    if (pjl_lines.compare(start, sizeof kDestination - 1, kDestination) == 0) return 5;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return 1;
}

// On true the library stays open in the record until it is reset or destroyed. A failure at the
// client or job identifier resets the record, so false leaves it empty with nothing loaded.
bool FillJobMonitorRecord(JobMonitorRecord& record, CJobOwnerInfo& job_owner, IDeviceModelMgr* manager) {
  if (record.loader) ResetJobMonitorRecord(record);
  record.loader = OrnlibLoader_Init();
  if (!record.loader) return false;
  const WCHAR* client = OrnlibLoader_GetClientId(record.loader);
  if (!client) {
    ResetJobMonitorRecord(record);
    return false;
  }
  // The last byte of client_id is kept free: CommitJobMonitorRecord stores its outcome there.
  const std::string client_ansi = WideToAnsi(client).substr(0, kJobMonitorClientIdSize - 1);
  std::memcpy(record.client_id, client_ansi.data(), client_ansi.size());
  WCHAR job_id[kJobMonitorJobIdChars] = {};
  if (!OrnlibLoader_GetJobId(record.loader, job_id)) {
    ResetJobMonitorRecord(record);
    return false;
  }
  // Guarantees an end for the conversions below, even if the library filled the whole buffer.
  job_id[kJobMonitorJobIdChars - 1] = 0;
  PutText(record.part_b, kPartBJobId, job_id);
  PutText(record.part_b, kPartBDocumentName, OwnerText(job_owner, kJoiDocumentName));
  // The names shift on the way: the job owner's printer name goes into the server field, and its
  // port name into the printer field of both parts.
  PutText(record.part_a, kPartAServerName, OwnerText(job_owner, kJoiPrinterName));
  PutText(record.part_a, kPartAUserName, OwnerText(job_owner, kJoiUserName));
  const std::u16string printer = OwnerText(job_owner, kJoiPortName);
  PutText(record.part_a, kPartAPrinterName, printer);
  PutText(record.part_b, kPartBPrinterName, printer);
  PutText(record.part_b, kPartBFormName, OwnerText(job_owner, kJoiFormName));

  const std::string job_type = job_owner.GetString(kJoiJobType);
  const std::string pjl_lines = job_owner.GetString(kJoiFaxLines);
  PutInt(record.part_b, kPartBJobType, JobMonitorTypeCode(job_type, pjl_lines));

  // The job identifier for the printer: client "." job, 1 to 126 characters of both.
  std::string joined = client_ansi;
  const std::string job_ansi = WideToAnsi(job_id).substr(0, kJobMonitorClientIdSize);
  const std::size_t both = joined.size() + job_ansi.size();
  // With the dot the result has at most 127 characters: "ab" and "12" give "ab.12". Outside the
  // limits the job owner keeps what it had.
  if (both >= 1 && both <= 126) job_owner.SetString(kJoiJobClientId, joined + "." + job_ansi);

  std::string staple;
  const bool staple_read = manager && manager->GetOptionString("StapleInMenu", staple) == S_OK;
  // Only a setting that was read and says "Off" gives 0; a missing manager or a failed read counts
  // as 1.
  PutInt(record.part_b, kPartBStaple, staple_read && staple == "Off" ? 0 : 1);
  int delayed = 0;
  if (manager && manager->GetOptionInt("DelayedPrintTime", delayed) == S_OK)
    record.delayed_time = static_cast<WORD>(delayed);

  if (job_type == "Fax") {
    PutText(record.part_b, kPartBFaxLine1, AnsiToWide(job_owner.GetString(kJoiFaxLine1)));
    PutText(record.part_b, kPartBFaxLine2, AnsiToWide(job_owner.GetString(kJoiFaxLine2)));
  }
  return true;
}

// Completes part B before handing the record over. Nothing is returned; the outcome is left in the
// last byte of client_id, and a record without a loader is not touched.
void CommitJobMonitorRecord(JobMonitorRecord& record) {
  if (!record.loader) return;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const std::int64_t now_seconds = SecondsOf(now);
  PutInt(record.part_b, kPartBReportTime, static_cast<std::int32_t>(static_cast<std::uint32_t>(now_seconds)));
  std::int32_t delay = 0;
  // Type 4 is "DelayedPrint"; other jobs report a delay of 0.
  if (record.Int(record.part_b, kPartBJobType) == 4) {
    FILETIME local{};
    FileTimeToLocalFileTime(&now, &local);
    const std::int64_t local_seconds = SecondsOf(local);
    SYSTEMTIME day{};
    FileTimeToSystemTime(&local, &day);
    // The hour is in the high byte and the minute in the low one: 0x0E1E is 14:30, or 870 minutes.
    const int due_minutes = (record.delayed_time >> 8) * 60 + (record.delayed_time & 0xFF);
    // Taking off the time of day leaves local midnight of today.
    std::int64_t date = local_seconds - (day.wHour * 3600 + day.wMinute * 60 + day.wSecond);
    // A time already past means tomorrow. At 15:00 with 14:30 due, 900 > 870 adds a day, and the
    // delay is 86400 - 1800 = 84600 seconds.
    if (day.wHour * 60 + day.wMinute > due_minutes) date += 86400;
    const FILETIME due = FileTimeOfSeconds(date + due_minutes * 60);
    delay = static_cast<std::int32_t>(SecondsOf(due) - local_seconds);
  }
  PutInt(record.part_b, kPartBDelay, delay);
  BYTE* part_b = record.part_b;
  // Part A carries the address of part B, not its contents, so it is valid only while this record
  // exists and stays where it is.
  std::memcpy(record.part_a + kPartAPartB, &part_b, sizeof part_b);
  record.client_id[kJobMonitorClientIdSize - 1] =
      static_cast<char>(OrnlibLoader_Set(record.loader, record.part_a) == 1 ? 1 : 0);
}

bool IsJobMonitorEnabled(IDeviceModelMgr* manager) {
  std::string use;
  if (!IsCapabilitySupported(manager, "CapSupport_JOBWAT")) return false;
  if (manager->GetOptionString("UseJobWatcher", use) != S_OK || use == "Off") return false;
  // The only proof accepted is a real start: the library is found, bound and initialized, then
  // closed again. Each such test raises the load count by one.
  OrnlibDll* probe = OrnlibLoader_Init();
  if (!probe) return false;
  OrnlibLoader_Uninit(probe);
  return true;
}

// Takes effect for this code's own messages at once; a library already loaded keeps the method it
// got when it was bound.
void SetJobMonitorLogMethod(OrnlibLogMethod method) { g_log.store(method ? method : &NoJobMonitorLog); }
OrnlibLogMethod JobMonitorLogMethod() { return g_log.load(); }
long JobMonitorLoadCount() { return g_loads.load(); }

}  // namespace Qvpf
