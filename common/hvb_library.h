// The binder of the hidden-watermark library, an outside product that shows
// its own settings dialog and exchanges settings with the driver.  Its
// installer writes the library's full path and the list of printers it
// serves under HKEY_LOCAL_MACHINE (kHvbRegistryKey).  The library is loaded
// by HvbLib_CreateHandle and freed by HvbLib_ReleaseHandle (or when no handle
// results); every other wrapper looks its entry up by name in the loaded
// library on each call, a library that is not loaded counting as a missing
// entry.  The module is process-wide and its callers run on the
// user-interface thread; a lock keeps its handle consistent all the same.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

inline constexpr char kHvbRegistryKey[] = "SOFTWARE\\Velmora\\Halvion Basic";
inline constexpr char kHvbInstallPathValue[] = "DRVIFInstallPath";
inline constexpr char kHvbPrintersSubKey[] = "PRINTERS";

// A handle of the library's own; null when none.
using HVBHANDLE = void*;

// One setting that the driver and the library exchange (12 bytes).
struct HvbDriverSetting {
  DWORD size;  // always 12
  LONG value;  // the driver's value
  WORD id;     // the library's number for the setting
  WORD reserved;
};
static_assert(sizeof(HvbDriverSetting) == 12);

// The entry points' types.
using QVHVB_CreateHandleFn = HVBHANDLE (*)(const char* printer_name, const char* driver_name, const char* pdl_name,
                                           int number);
using QVHVB_SetDriverSettingsFn = int (*)(HVBHANDLE handle, HvbDriverSetting* settings);
using QVHVB_SetHVBSettingsFn = int (*)(HVBHANDLE handle, const BYTE* settings, DWORD size, const BYTE* second,
                                       DWORD second_size);
using QVHVB_GetSizeOfSettingsFn = int (*)(HVBHANDLE handle);
using QVHVB_DisplayUIFn = int (*)(HVBHANDLE handle, HWND owner, BYTE* buffer, DWORD size, int* state);
using QVHVB_CheckConflictFn = int (*)(HVBHANDLE handle, HvbDriverSetting* settings, const BYTE* block, DWORD size,
                                      HWND owner);
using QVHVB_GetCountFn = int (*)(HVBHANDLE handle);
using QVHVB_GetIDListFn = int (*)(HVBHANDLE handle, HvbDriverSetting* settings);
using QVHVB_ReleaseHandleFn = int (*)(HVBHANDLE handle);

// 1 when "DRVIFInstallPath" can be read and names a file that opens for
// reading, else 0.
int HvbLib_IsInstalled();
// True when a value of the "PRINTERS" subkey whose name holds "TYPE_" and
// has a digit as its sixth character holds the name in double quotes
// (anywhere in its data).  False for a null or empty name, a missing key or
// an enumeration error.
bool HvbLib_IsPrinterRegistered(const char* printer_name);
// Loads the library from "DRVIFInstallPath" (a full path; anything else is
// refused) and returns the handle of its "QVHVB_CreateHandle".  Null when a
// step fails or the entry answers null; the library is then freed again.
HVBHANDLE HvbLib_CreateHandle(const char* printer_name, const char* driver_name, const char* pdl_name, int number);
// The entries' answers; 0 when missing.
int HvbLib_SetDriverSettings(HVBHANDLE handle, HvbDriverSetting* settings);
int HvbLib_SetHvbSettings(HVBHANDLE handle, const BYTE* settings, DWORD size, const BYTE* second, DWORD second_size);
int HvbLib_GetIDList(HVBHANDLE handle, HvbDriverSetting* settings);
// The entries' answers; -1 when missing.
int HvbLib_GetSizeOfSettings(HVBHANDLE handle);
int HvbLib_GetNumOfOutputs(HVBHANDLE handle);
int HvbLib_GetNumOfIDs(HVBHANDLE handle);
// The entries' answers; when the entry is missing or answers -1, the
// library-error warning on the owner window (none without one) and -1.
int HvbLib_DisplayUI(HVBHANDLE handle, HWND owner, BYTE* buffer, DWORD size, int* state);
int HvbLib_CheckConflict(HVBHANDLE handle, HvbDriverSetting* settings, const BYTE* block, DWORD size, HWND owner);
// The entry's answer (0 when missing); then the library is freed.
int HvbLib_ReleaseHandle(HVBHANDLE handle);

// Binds LoadLibraryExA, FreeLibrary and GetProcAddress from KERNEL32, once;
// all three or none.
bool BindLoaderEntries();
// Whether the library is loaded now.
bool HvbLib_IsLoaded();

// The warning's caption and text as stored (code page 932).
extern const char kHvbWarningCaption[];
extern const char kHvbWarningText[];

}  // namespace Qvpf
