// The print spooler: drivers, printers with their printer data and devmodes,
// the form database and print jobs, in memory, with the driver files as real
// files in the driver folder.
//
// Windows' rules that callers meet:
// - Information calls (GetPrinterW, EnumPrintersW, GetPrinterDriverW, GetJobW,
//   EnumFormsW, GetFormW) take two calls: a short buffer fails with
//   ERROR_INSUFFICIENT_BUFFER and reports the size needed; the structures come
//   first in the caller's buffer, the strings and devmodes they point to follow
//   them in the same buffer.
// - Printer data calls return their error code; a short buffer gives
//   ERROR_MORE_DATA with the size needed (also for a null buffer), a missing
//   value or key ERROR_FILE_NOT_FOUND.  Names are matched without regard to
//   ASCII case.  GetPrinterDataW and friends work in "PrinterDriverData".
// - A handle carries the access it was opened with: a handle opened for use
//   (the default) gets ERROR_ACCESS_DENIED on printer-data changes, SetPrinter
//   (but level 9, the user's own devmode) and form changes.
// - Built-in forms cannot be changed or deleted (ERROR_INVALID_PARAMETER).
//   Every form change touches the last-write time of the registry key
//   HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Forms.
// - Jobs keep the bytes written to them; a finished job stays listed (as with
//   "keep printed jobs"), an aborted or deleted one is gone.  A job's
//   submission time is the layer clock's UTC time (timeapi.h) at StartDoc.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/wintypes.h"

#ifndef ERROR_INVALID_USER_BUFFER
#define ERROR_INVALID_USER_BUFFER 1784L
#endif
#ifndef ERROR_INVALID_PRIORITY
#define ERROR_INVALID_PRIORITY 1800L
#endif
#ifndef ERROR_SPL_NO_STARTDOC
#define ERROR_SPL_NO_STARTDOC 3003L
#endif

// Access rights.
#define SERVER_ACCESS_ADMINISTER 0x00000001
#define SERVER_ACCESS_ENUMERATE 0x00000002
#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define PRINTER_ACCESS_MANAGE_LIMITED 0x00000040
#define PRINTER_ALL_ACCESS 0x000F000C
#define PRINTER_READ 0x00020008
#define PRINTER_WRITE 0x00020008
#define PRINTER_EXECUTE 0x00020008
#define SERVER_ALL_ACCESS 0x000F0003
#define SERVER_READ 0x00020002
#define SERVER_WRITE 0x00020003
#define SERVER_EXECUTE 0x00020002

// EnumPrinters flags.
#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ENUM_FAVORITE 0x00000004
#define PRINTER_ENUM_NAME 0x00000008
#define PRINTER_ENUM_REMOTE 0x00000010
#define PRINTER_ENUM_SHARED 0x00000020
#define PRINTER_ENUM_NETWORK 0x00000040
#define PRINTER_ENUM_ICON8 0x00800000

// Printer attributes.
#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_ENABLE_DEVQ 0x00000080
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS 0x00000100
#define PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST 0x00000200
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400
#define PRINTER_ATTRIBUTE_ENABLE_BIDI 0x00000800
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000

// Printer status.
#define PRINTER_STATUS_PAUSED 0x00000001
#define PRINTER_STATUS_ERROR 0x00000002
#define PRINTER_STATUS_PENDING_DELETION 0x00000004
#define PRINTER_STATUS_PAPER_JAM 0x00000008
#define PRINTER_STATUS_PAPER_OUT 0x00000010
#define PRINTER_STATUS_MANUAL_FEED 0x00000020
#define PRINTER_STATUS_PAPER_PROBLEM 0x00000040
#define PRINTER_STATUS_OFFLINE 0x00000080
#define PRINTER_STATUS_IO_ACTIVE 0x00000100
#define PRINTER_STATUS_BUSY 0x00000200
#define PRINTER_STATUS_PRINTING 0x00000400
#define PRINTER_STATUS_OUTPUT_BIN_FULL 0x00000800
#define PRINTER_STATUS_NOT_AVAILABLE 0x00001000
#define PRINTER_STATUS_WAITING 0x00002000
#define PRINTER_STATUS_PROCESSING 0x00004000
#define PRINTER_STATUS_INITIALIZING 0x00008000
#define PRINTER_STATUS_WARMING_UP 0x00010000
#define PRINTER_STATUS_TONER_LOW 0x00020000
#define PRINTER_STATUS_NO_TONER 0x00040000
#define PRINTER_STATUS_PAGE_PUNT 0x00080000
#define PRINTER_STATUS_USER_INTERVENTION 0x00100000
#define PRINTER_STATUS_OUT_OF_MEMORY 0x00200000
#define PRINTER_STATUS_DOOR_OPEN 0x00400000
#define PRINTER_STATUS_SERVER_UNKNOWN 0x00800000
#define PRINTER_STATUS_POWER_SAVE 0x01000000

// SetPrinter level 0 commands.
#define PRINTER_CONTROL_PAUSE 1
#define PRINTER_CONTROL_RESUME 2
#define PRINTER_CONTROL_PURGE 3
#define PRINTER_CONTROL_SET_STATUS 4

// Forms.
#define FORM_USER 0x00000000
#define FORM_BUILTIN 0x00000001
#define FORM_PRINTER 0x00000002
#define STRING_NONE 0x00000001
#define STRING_MUIDLL 0x00000002
#define STRING_LANGPAIR 0x00000004

// Jobs.
#define JOB_STATUS_PAUSED 0x00000001
#define JOB_STATUS_ERROR 0x00000002
#define JOB_STATUS_DELETING 0x00000004
#define JOB_STATUS_SPOOLING 0x00000008
#define JOB_STATUS_PRINTING 0x00000010
#define JOB_STATUS_OFFLINE 0x00000020
#define JOB_STATUS_PAPEROUT 0x00000040
#define JOB_STATUS_PRINTED 0x00000080
#define JOB_STATUS_DELETED 0x00000100
#define JOB_STATUS_BLOCKED_DEVQ 0x00000200
#define JOB_STATUS_USER_INTERVENTION 0x00000400
#define JOB_STATUS_RESTART 0x00000800
#define JOB_STATUS_COMPLETE 0x00001000
#define JOB_CONTROL_PAUSE 1
#define JOB_CONTROL_RESUME 2
#define JOB_CONTROL_CANCEL 3
#define JOB_CONTROL_RESTART 4
#define JOB_CONTROL_DELETE 5
#define JOB_CONTROL_SENT_TO_PRINTER 6
#define JOB_CONTROL_LAST_PAGE_EJECTED 7
#define JOB_POSITION_UNSPECIFIED 0
#define NO_PRIORITY 0
#define MAX_PRIORITY 99
#define MIN_PRIORITY 1
#define DEF_PRIORITY 1

// ---------------------------------------------------------------------------
// Structures (Windows x64 layouts)
// ---------------------------------------------------------------------------
using PSECURITY_DESCRIPTOR = void*;

// The ANSI devmode, for the A calls: DEVMODEW with 8-bit device and form
// names, 156 bytes.
struct DEVMODEA {
  BYTE dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  SHORT dmOrientation;
  SHORT dmPaperSize;
  SHORT dmPaperLength;
  SHORT dmPaperWidth;
  SHORT dmScale;
  SHORT dmCopies;
  SHORT dmDefaultSource;
  SHORT dmPrintQuality;
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  BYTE dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmNup;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
using PDEVMODEA = DEVMODEA*;
using LPDEVMODEA = DEVMODEA*;

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  ACCESS_MASK DesiredAccess;
};
using PPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;
using LPPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;

struct PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
};
struct PRINTER_INFO_1A {
  DWORD Flags;
  LPSTR pDescription;
  LPSTR pName;
  LPSTR pComment;
};

struct PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};
struct PRINTER_INFO_2A {
  LPSTR pServerName;
  LPSTR pPrinterName;
  LPSTR pShareName;
  LPSTR pPortName;
  LPSTR pDriverName;
  LPSTR pComment;
  LPSTR pLocation;
  LPDEVMODEA pDevMode;
  LPSTR pSepFile;
  LPSTR pPrintProcessor;
  LPSTR pDatatype;
  LPSTR pParameters;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};

struct PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
};
struct PRINTER_INFO_4A {
  LPSTR pPrinterName;
  LPSTR pServerName;
  DWORD Attributes;
};

struct PRINTER_INFO_5W {
  LPWSTR pPrinterName;
  LPWSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
};
struct PRINTER_INFO_5A {
  LPSTR pPrinterName;
  LPSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
};

// Level 8: the global default devmode; level 9: the current user's own.
struct PRINTER_INFO_8W {
  LPDEVMODEW pDevMode;
};
struct PRINTER_INFO_9W {
  LPDEVMODEW pDevMode;
};

struct DRIVER_INFO_1W {
  LPWSTR pName;
};
struct DRIVER_INFO_1A {
  LPSTR pName;
};
struct DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
};
struct DRIVER_INFO_2A {
  DWORD cVersion;
  LPSTR pName;
  LPSTR pEnvironment;
  LPSTR pDriverPath;
  LPSTR pDataFile;
  LPSTR pConfigFile;
};
// pDependentFiles: a multi-string of full paths (each with its NUL, then one
// more NUL), null when the driver has none.
struct DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
};
struct DRIVER_INFO_3A {
  DWORD cVersion;
  LPSTR pName;
  LPSTR pEnvironment;
  LPSTR pDriverPath;
  LPSTR pDataFile;
  LPSTR pConfigFile;
  LPSTR pHelpFile;
  LPSTR pDependentFiles;
  LPSTR pMonitorName;
  LPSTR pDefaultDataType;
};

// Sizes in thousandths of a millimetre.
struct FORM_INFO_1W {
  DWORD Flags;
  LPWSTR pName;
  SIZEL Size;
  RECTL ImageableArea;
};
struct FORM_INFO_2W {
  DWORD Flags;
  LPCWSTR pName;
  SIZEL Size;
  RECTL ImageableArea;
  LPCSTR pKeyword;
  DWORD StringType;
  LPCWSTR pMuiDll;
  DWORD dwResourceId;
  LPCWSTR pDisplayName;
  LANGID wLangId;
};

struct DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
};

struct JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
};

struct PRINTER_ENUM_VALUESW {
  LPWSTR pValueName;
  DWORD cbValueName;  // bytes, with the NUL
  DWORD dwType;
  LPBYTE pData;
  DWORD cbData;
};

static_assert(sizeof(DEVMODEA) == 156);
static_assert(offsetof(DEVMODEA, dmFormName) == 70 && offsetof(DEVMODEA, dmLogPixels) == 102);
static_assert(sizeof(PRINTER_DEFAULTSW) == 24);
static_assert(sizeof(PRINTER_INFO_1W) == 32 && sizeof(PRINTER_INFO_1A) == 32);
static_assert(sizeof(PRINTER_INFO_2W) == 136 && sizeof(PRINTER_INFO_2A) == 136);
static_assert(offsetof(PRINTER_INFO_2W, pDevMode) == 56 && offsetof(PRINTER_INFO_2W, Attributes) == 104);
static_assert(offsetof(PRINTER_INFO_2W, AveragePPM) == 132);
static_assert(sizeof(PRINTER_INFO_4W) == 24 && sizeof(PRINTER_INFO_5W) == 32);
static_assert(sizeof(PRINTER_INFO_8W) == 8 && sizeof(PRINTER_INFO_9W) == 8);
static_assert(sizeof(DRIVER_INFO_1W) == 8 && sizeof(DRIVER_INFO_2W) == 48);
static_assert(sizeof(DRIVER_INFO_3W) == 80 && offsetof(DRIVER_INFO_3W, pDependentFiles) == 56);
static_assert(sizeof(FORM_INFO_1W) == 40 && offsetof(FORM_INFO_1W, Size) == 16 &&
              offsetof(FORM_INFO_1W, ImageableArea) == 24);
static_assert(sizeof(FORM_INFO_2W) == 88 && offsetof(FORM_INFO_2W, pKeyword) == 40 &&
              offsetof(FORM_INFO_2W, wLangId) == 80);
static_assert(sizeof(DOC_INFO_1W) == 24);
static_assert(sizeof(JOB_INFO_1W) == 96 && offsetof(JOB_INFO_1W, Status) == 56 &&
              offsetof(JOB_INFO_1W, Submitted) == 76);
static_assert(sizeof(PRINTER_ENUM_VALUESW) == 32);

extern "C" {
// A null name opens the local print server (forms only; SERVER_ACCESS_*
// rights).  Null defaults, or a DesiredAccess of 0, open for use.  A printer
// whose administration the test API refused fails an administering open with
// ERROR_ACCESS_DENIED; an unknown name fails with ERROR_INVALID_PRINTER_NAME.
BOOL OpenPrinterW(LPWSTR printer_name, HANDLE* printer, PRINTER_DEFAULTSW* defaults);
// Ends a document still open on the handle, as EndDocPrinter would.
BOOL ClosePrinter(HANDLE printer);

// Levels 1, 2, 4, 5, 8, 9.  Level 2's devmode is the user's own when set,
// else the global one.
BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD buffer_size, LPDWORD needed);
BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD buffer_size, LPDWORD needed);
// Level 0 (commands), 2 (comment, location, share and port names, attributes,
// priorities, devmode when given, name), 8 (global devmode), 9 (the user's
// devmode; null removes it; use access suffices).
BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command);
BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD buffer_size, LPDWORD needed,
                   LPDWORD returned);

// Levels 1, 2, 3.  A null environment is "Windows x64".
BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD buffer_size,
                       LPDWORD needed);
BOOL GetPrinterDriverA(HANDLE printer, LPSTR environment, DWORD level, LPBYTE buffer, DWORD buffer_size,
                       LPDWORD needed);
// Level 1: "C:\Windows\System32\spool\drivers\x64" (sizes in bytes).
BOOL GetPrinterDriverDirectoryW(LPWSTR server, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD buffer_size,
                                LPDWORD needed);

DWORD GetPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name, LPDWORD type, LPBYTE data, DWORD size,
                        LPDWORD needed);
DWORD SetPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name, DWORD type, LPBYTE data, DWORD size);
DWORD DeletePrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name);
// The values of one key (not of its subkeys) as PRINTER_ENUM_VALUESW records.
DWORD EnumPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPBYTE buffer, DWORD buffer_size, LPDWORD needed,
                         LPDWORD returned);
// The names of a key's subkeys as a multi-string (an empty key name: the
// top-level keys); sizes in bytes.
DWORD EnumPrinterKeyW(HANDLE printer, LPCWSTR key_name, LPWSTR sub_keys, DWORD size, LPDWORD needed);
DWORD DeletePrinterKeyW(HANDLE printer, LPCWSTR key_name);
DWORD GetPrinterDataW(HANDLE printer, LPWSTR value_name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed);
DWORD SetPrinterDataW(HANDLE printer, LPWSTR value_name, DWORD type, LPBYTE data, DWORD size);
DWORD DeletePrinterDataW(HANDLE printer, LPWSTR value_name);

// Levels 1 and 2.  Names are matched without regard to ASCII case; an unknown
// name fails with ERROR_INVALID_FORM_NAME, an existing one on AddForm with
// ERROR_FILE_EXISTS, a size that is not positive or an inverted imageable area
// with ERROR_INVALID_FORM_SIZE; a record flagged FORM_BUILTIN is refused with
// ERROR_INVALID_PARAMETER.
BOOL EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD buffer_size, LPDWORD needed, LPDWORD returned);
BOOL GetFormW(HANDLE printer, LPWSTR form_name, DWORD level, LPBYTE buffer, DWORD buffer_size, LPDWORD needed);
BOOL AddFormW(HANDLE printer, DWORD level, LPBYTE form);
BOOL SetFormW(HANDLE printer, LPWSTR form_name, DWORD level, LPBYTE form);
BOOL DeleteFormW(HANDLE printer, LPWSTR form_name);

// Level 1.  The data type is the document's, else the handle's default, else
// "RAW"; an output file receives the job's bytes at EndDocPrinter.  Returns
// the job id, 0 on failure.
DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE doc_info);
BOOL StartPagePrinter(HANDLE printer);
BOOL EndPagePrinter(HANDLE printer);
BOOL WritePrinter(HANDLE printer, LPVOID buffer, DWORD size, LPDWORD written);
BOOL EndDocPrinter(HANDLE printer);
BOOL AbortPrinter(HANDLE printer);
// Level 1.  An unknown job fails with ERROR_INVALID_PARAMETER.
BOOL GetJobW(HANDLE printer, DWORD job_id, DWORD level, LPBYTE buffer, DWORD buffer_size, LPDWORD needed);
// Level 0 (command only) or 1 (document name, priority 1 to 99, position;
// then the command, if any).
BOOL SetJobW(HANDLE printer, DWORD job_id, DWORD level, LPBYTE info, DWORD command);
BOOL EnumJobsW(HANDLE printer, DWORD first_job, DWORD count, DWORD level, LPBYTE buffer, DWORD buffer_size,
               LPDWORD needed, LPDWORD returned);
}

// ---------------------------------------------------------------------------
// The layer's own API for tests and the host.  A reset removes every driver,
// printer and job and restores the built-in forms.
// ---------------------------------------------------------------------------
namespace plat::spooler {

// The folder the driver files live in: the system folder's
// "spool\drivers\x64\3" (C:\Windows\System32\spool\drivers\x64\3).
std::u16string DriverFolder();

struct DriverSpec {
  std::u16string name;
  std::u16string environment = u"Windows x64";
  DWORD version = 3;
  // File names in the driver folder (a name may hold a subfolder).
  std::u16string driver_file;
  std::u16string config_file;
  std::u16string data_file;
  std::u16string help_file;
  std::vector<std::u16string> dependent_files;
  std::u16string monitor_name;
  std::u16string default_datatype;
};

// Installs (or replaces) a driver.  Every file the DriverSpec names that exists in
// the POSIX source folder is copied into the driver folder; names without a
// file there stay listed (a driver may name a file that is missing).  An
// empty source folder copies nothing.  False when a copy fails.
bool InstallDriver(const DriverSpec& spec, const std::string& source_folder = {});
// The same from a list of POSIX files: each is copied into the driver folder
// and, when the DriverSpec lists no dependent files, named as one, in list order.
bool InstallDriverFiles(DriverSpec spec, const std::vector<std::string>& posix_files);

struct PrinterSpec {
  std::u16string name;
  std::u16string driver;
  std::u16string port = u"USB001:";
  std::u16string share_name;
  std::u16string comment;
  std::u16string location;
  DWORD attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_DEVQ;
  DWORD status = 0;
  DWORD priority = 1;
  std::vector<BYTE> devmode;  // the global default devmode; empty for none
};

// Adds a printer of an installed driver, with an empty "PrinterDriverData"
// key.  False for a name in use or an unknown driver.
bool AddPrinter(const PrinterSpec& spec);
// Removes the printer; its open handles then fail with ERROR_PRINTER_DELETED.
bool RemovePrinter(std::u16string_view name);
bool SetPrinterStatus(std::u16string_view name, DWORD status);
bool SetPrinterAttributes(std::u16string_view name, DWORD attributes);
// When refused, opening the printer with PRINTER_ACCESS_ADMINISTER fails with
// ERROR_ACCESS_DENIED (the user lacks the right).
bool AllowAdminister(std::u16string_view name, bool allowed);

// Printer data: key paths below the printer ("PrinterDriverData\Sub").
bool SetPrinterData(std::u16string_view printer, std::u16string_view key, std::u16string_view value, DWORD type,
                    std::vector<BYTE> data);
std::optional<registry::Value> GetPrinterData(std::u16string_view printer, std::u16string_view key,
                                              std::u16string_view value);
// The printer's data tree in the format of registry::Dump, the printer's name
// as the root.
std::string DumpPrinterData(std::u16string_view printer);

// Devmodes as bytes (dmSize + dmDriverExtra).
bool SetGlobalDevmode(std::u16string_view printer, std::vector<BYTE> devmode);
std::vector<BYTE> GlobalDevmode(std::u16string_view printer);
std::vector<BYTE> UserDevmode(std::u16string_view printer, std::u16string_view user);

// Forms.
struct Form {
  std::u16string name;
  DWORD flags = FORM_USER;
  SIZEL size{};
  RECTL imageable_area{};
  std::string keyword;
};
std::vector<Form> Forms();  // in enumeration order
enum class FormOperation { kAdd, kSet, kDelete };
// A denied operation fails with ERROR_ACCESS_DENIED whatever the handle's rights.
void DenyFormOperation(FormOperation operation, bool denied = true);

// Jobs.
struct Job {
  DWORD id = 0;
  std::u16string printer;
  std::u16string document;
  std::u16string datatype;
  std::u16string user;
  std::u16string output_file;
  DWORD status = 0;
  DWORD pages = 0;
  bool ended = false;    // EndDocPrinter ran
  bool removed = false;  // aborted, cancelled or deleted
  std::vector<BYTE> bytes;
  std::vector<DWORD> write_calls;  // the size asked of each WritePrinter call, in order
};
// Every job of the printer (an empty name: of all printers), removed ones
// too, in the order they were started.
std::vector<Job> Jobs(std::u16string_view printer = {});
std::optional<Job> FindJob(DWORD job_id);
// WritePrinter on the printer fails with ERROR_DISK_FULL once a job holds
// this many bytes (bytes up to the limit are kept).
void FailWritesAfter(std::u16string_view printer, std::optional<std::size_t> bytes);
// Call n (1, 2, ...) of WritePrinter within each job of the printer writes
// at most `written` bytes and succeeds (a short write), or with none fails
// with ERROR_WRITE_FAULT and writes nothing.  Either way the call's size is
// kept in Job::write_calls.  A reset forgets the faults.
void FailWriteCall(std::u16string_view printer, std::size_t call, std::optional<DWORD> written);

// Printer and server handles open now.
std::size_t OpenHandleCount();
// Printer-data calls made (GetPrinterDataExW and the rest of the Ex family,
// including the calls of the plain forms) since the last reset.
std::size_t PrinterDataCallCount();

}  // namespace plat::spooler

// The printing system's document events, as a printer driver's user-interface
// plug-in receives them for a device context (DrvDocumentEvent).
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_QUERYFILTER 14
#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

// QUERYFILTER's output: the events wanted, at most cElementsAllocated.
struct DOCEVENT_FILTER {
  UINT cbSize;
  UINT cElementsAllocated;
  UINT cElementsNeeded;
  UINT cElementsReturned;
  DWORD aDocEventCall[1];
};
// CREATEDCPRE's input.
struct DOCEVENT_CREATEDCPRE {
  PWSTR pszDriver;
  PWSTR pszDevice;
  DEVMODEW* pdm;
  BOOL bIC;
};
// ESCAPE's input: the application's ExtEscape.
struct DOCEVENT_ESCAPE {
  int iEscape;
  int cjInput;
  PVOID pvInData;
};
