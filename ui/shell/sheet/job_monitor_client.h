// The client of the job-monitoring application: its library "Ornlib64.dll",
// found through the application's registry entry and bound at run time
// (OrnlibDll), offered through loader functions that never let a failure
// escape (OrnlibLoader_Init and the others), and the job record that is
// handed to it (who printed what, on which printer, as which job type, when
// a delayed job is due).  The library is outside this system; where it is
// not installed the loader gives nothing and the callers print without a
// report.  Every step writes a fixed text to the log method, which the
// library is given too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/registry.h"
#include "platform/wintypes.h"

namespace Qvpf {

class CJobOwnerInfo;
class IDeviceModelMgr;

inline constexpr char16_t kJobMonitorKey[] = u"SOFTWARE\\Velmora\\JobWatcher\\JobWat";
inline constexpr char16_t kJobMonitorValue[] = u"InstallDir";
inline constexpr char16_t kJobMonitorLibrary[] = u"Ornlib64.dll";
inline constexpr std::uint64_t kOrnlibTag = 88;

using OrnlibLogMethod = void (*)(const WCHAR* text);
using PfnOrnlibSetLogMethod = void (*)(OrnlibLogMethod method);
using PfnOrnlibInit = ULONG_PTR (*)(std::int32_t parameter);
using PfnOrnlibUninit = BOOL (*)(ULONG_PTR handle);
using PfnOrnlibGetClientId = const WCHAR* (*)(ULONG_PTR handle);
using PfnOrnlibGetJobId = BOOL (*)(ULONG_PTR handle, WCHAR* buffer, std::int32_t capacity);
using PfnOrnlibSet = BOOL (*)(ULONG_PTR handle, void* part_a);
using PfnOrnlibSend = BOOL (*)(ULONG_PTR handle);

// The registry reader of the application's entry.
class RegKey {
 public:
  enum class Error { kOpen = 0, kValue = 1 };
  RegKey() = default;
  ~RegKey();
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  // Throws Error::kOpen.
  void Open(HKEY root, const std::u16string& path, REGSAM access);
  // The REG_SZ value (below 520 bytes, not empty); throws Error::kValue.
  std::u16string Get(const std::u16string& name);

 private:
  HKEY key_ = nullptr;
  bool open_ = false;
};

// The binder of one loader handle.
class OrnlibDll {
 public:
  enum class Error {
    kNoInstallDir = 1,
    kBinding = 2,
    kInit = 3,
    kUninit = 4,
    kInvalid = 5,
    kNoClientId = 6,
    kNoJobId = 7,
    kSet = 8,
    kSend = 9
  };
  // Binds the library's seven entry points; throws Error::kBinding (or the
  // folder search's kNoInstallDir).
  OrnlibDll();
  ~OrnlibDll();
  OrnlibDll(const OrnlibDll&) = delete;
  OrnlibDll& operator=(const OrnlibDll&) = delete;

  // The valid binder behind a handle; throws Error::kInvalid.
  static OrnlibDll& Get(OrnlibDll* handle);
  static void GetRegData(std::u16string& key, std::u16string& value);
  // The application's folder, with its last backslash; throws kNoInstallDir.
  static std::u16string GetInstallDir();
  // Frees the library and clears the tag.
  void Release();

  std::uint64_t tag = 0;
  std::int32_t init_parameter = 1;
  HMODULE library = nullptr;
  PfnOrnlibSetLogMethod set_log_method = nullptr;
  PfnOrnlibInit init = nullptr;
  PfnOrnlibUninit uninit = nullptr;
  PfnOrnlibGetClientId get_client_id = nullptr;
  PfnOrnlibGetJobId get_job_id = nullptr;
  PfnOrnlibSet set = nullptr;
  PfnOrnlibSend send = nullptr;
  ULONG_PTR handle = 0;
};

// The loader functions: none lets a failure out.
OrnlibDll* OrnlibLoader_Init();
int OrnlibLoader_Uninit(OrnlibDll* binder);
const WCHAR* OrnlibLoader_GetClientId(OrnlibDll* binder);
int OrnlibLoader_GetJobId(OrnlibDll* binder, WCHAR* buffer);
int OrnlibLoader_Set(OrnlibDll* binder, void* part_a);
int OrnlibLoader_Send(OrnlibDll* binder);

// The record parts handed to the library, little-endian byte images.
inline constexpr std::size_t kJobMonitorPartASize = 1192;
inline constexpr std::size_t kJobMonitorPartBSize = 1620;
inline constexpr std::size_t kJobMonitorClientIdSize = 64;
inline constexpr std::size_t kJobMonitorJobIdChars = 65;

// Byte offsets and character capacities of the parts' fields.
struct JobMonitorText {
  std::size_t offset;
  std::size_t chars;
};
inline constexpr JobMonitorText kPartAServerName{4, 257};
inline constexpr JobMonitorText kPartAPrinterName{518, 261};
inline constexpr JobMonitorText kPartAUserName{1040, 65};
inline constexpr std::size_t kPartAFixedValues = 1172;  // int32 2, 1, 1
inline constexpr std::size_t kPartAPartB = 1184;        // pointer to part B
inline constexpr JobMonitorText kPartBJobId{4, 65};
inline constexpr JobMonitorText kPartBDocumentName{134, 261};
inline constexpr JobMonitorText kPartBFormName{656, 81};
inline constexpr JobMonitorText kPartBFaxLine1{818, 33};
inline constexpr JobMonitorText kPartBFaxLine2{884, 33};
inline constexpr std::size_t kPartBJobType = 952;
inline constexpr std::size_t kPartBReportTime = 956;
inline constexpr std::size_t kPartBDelay = 960;
inline constexpr std::size_t kPartBStaple = 964;
inline constexpr JobMonitorText kPartBPrinterName{968, 261};

struct JobMonitorRecord {
  JobMonitorRecord();
  ~JobMonitorRecord();
  JobMonitorRecord(const JobMonitorRecord&) = delete;
  JobMonitorRecord& operator=(const JobMonitorRecord&) = delete;

  OrnlibDll* loader = nullptr;
  alignas(8) BYTE part_a[kJobMonitorPartASize] = {};
  alignas(8) BYTE part_b[kJobMonitorPartBSize] = {};
  // The client identifier in the ANSI code page; its last byte holds the
  // result of the last Ornlib_SetW (1 success).
  char client_id[kJobMonitorClientIdSize] = {};
  WORD delayed_time = 0;  // hour in the high byte, minute in the low byte

  BYTE set_result() const { return static_cast<BYTE>(client_id[kJobMonitorClientIdSize - 1]); }
  std::int32_t Int(const BYTE* part, std::size_t offset) const;
  std::u16string Text(const BYTE* part, const JobMonitorText& field) const;
};

void InitJobMonitorRecord(JobMonitorRecord& record);
void ResetJobMonitorRecord(JobMonitorRecord& record);
bool FillJobMonitorRecord(JobMonitorRecord& record, CJobOwnerInfo& job_owner, IDeviceModelMgr* manager);
void CommitJobMonitorRecord(JobMonitorRecord& record);
// The capability "CapSupport_JOBWAT", "UseJobWatcher" readable and not "Off",
// and a probe of the library that succeeds.
bool IsJobMonitorEnabled(IDeviceModelMgr* manager);
// The job type code of a job type text and the extra PJL lines.
std::int32_t JobMonitorTypeCode(const std::string& job_type, const std::string& pjl_lines);

// The log method (for the tests: a method of their own, null for the default).
void SetJobMonitorLogMethod(OrnlibLogMethod method);
OrnlibLogMethod JobMonitorLogMethod();
// How many times OrnlibLoader_Init was called in this process.
long JobMonitorLoadCount();

}  // namespace Qvpf
