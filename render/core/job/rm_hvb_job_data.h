// What the render core hands the hidden-watermark library about a job: the
// check that the device and the library take part, the library handle for
// the printer and model, the values of the settings the library asks for
// (its setting numbers translated to function IDs through the setting code
// table) and the job information record.  The library is reached through
// its binder; results are the codes below.
#pragma once

#include "common/hvb_library.h"
#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

// Result codes.
inline constexpr int kRmHvbOk = 1;
inline constexpr int kRmHvbBadArgument = -1;
inline constexpr int kRmHvbNoTranslation = -4;
inline constexpr int kRmHvbNoMemory = -5;
inline constexpr int kRmHvbUnreadable = -6;
inline constexpr int kRmHvbNotAnsi = -7;
inline constexpr int kRmHvbNoLanguage = -8;
inline constexpr int kRmHvbNoSettings = -100;
inline constexpr int kRmHvbLibraryFailed = -101;

// A library handle and the number of outputs the library reports (written
// by the job output).  GlobalAlloc, zero-filled; freed by the caller.
struct RmHvbHandle {
  Qvpf::HVBHANDLE library;
  DWORD outputs;
};

// The settings the library asked for: `count` entries of 12 bytes (size,
// value, the library's number), GlobalAlloc blocks freed by the caller.
struct RmHvbIdList {
  WORD count;
  Qvpf::HvbDriverSetting* entries;
};

// The job information record (808 bytes, texts in the ANSI code page).
inline constexpr DWORD kRmHvbJobInfoSize = 808;
struct RmHvbJobInfo {
  DWORD size;
  DWORD reserved;
  LONGLONG time;  // seconds since 1970-01-01 00:00 UTC
  char host_address[16];
  char user_name[256];
  char host_name[260];
  char document_name[260];
};
static_assert(sizeof(RmHvbJobInfo) == kRmHvbJobInfoSize);

// The texts of the job information, in this order.
struct RmHvbJobTexts {
  const WCHAR* host_address;
  const WCHAR* user_name;
  const WCHAR* host_name;
  const WCHAR* document_name;
};

// The name the library is given for the page description language.
const char* RmHvbPdlName();

bool RmIsHvbInteractionEnabled(RmPDEV* pdev, const WCHAR* model_name);
int RmHvbCreateHandle(const WCHAR* printer_name, const WCHAR* model_name, RmHvbHandle** out);
int RmHvbCollectSettings(RmHvbHandle* handle, RmPDEV* pdev, const void* work_area, const void* work_buffer,
                         RmHvbIdList** out);
int RmHvbGetIdList(Qvpf::HVBHANDLE library, RmHvbIdList* list);
int RmHvbFillIdValues(RmPDEV* pdev, RmHvbIdList* list);
int RmHvbSetJobInfo(Qvpf::HVBHANDLE library, const RmHvbJobTexts* texts);
// Frees a list made by RmHvbCollectSettings (its entries with it).
void RmHvbFreeIdList(RmHvbIdList* list);

// The text in the ANSI code page into `capacity` bytes, cut by whole
// characters; false when it cannot be converted.
bool RmCopyWideAsAnsi(const WCHAR* text, DWORD capacity, char* output);

// The library's QVHVB_SetJobInfo and QVHVB_AddHV (marks output `number` of
// the job file into the output file) on the loaded library: its answer, 0
// when the library or the entry is missing.
int RmHvbLibSetJobInfo(Qvpf::HVBHANDLE library, RmHvbJobInfo* record);
int RmHvbLibAddMark(Qvpf::HVBHANDLE library, const char* job_file, const char* output_file, const char* client_id,
                    int number);
