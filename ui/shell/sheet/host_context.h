// Where a property sheet was opened and on which Windows the plug-in runs:
// the version tests, the browser's protected-mode test, the integrity level
// of the process, and the host context of a sheet (printer properties,
// printing defaults, printing preferences, an application's document
// properties, or no sheet at all).
#pragma once

#include <string>

#include "common/os_generation.h"
#include "platform/wintypes.h"

namespace Qvpf {

// Host context codes; they are also the store contexts of the settings.
inline constexpr DWORD kHostDeviceSheet = 0;
inline constexpr DWORD kHostPrintingDefaults = 1;
inline constexpr DWORD kHostPrintingPreferences = 2;
inline constexpr DWORD kHostDocumentProperties = 3;
inline constexpr DWORD kHostNoSheet = 4;
inline constexpr DWORD kHostUnknown = 10;

// Sub-codes of the caption test: 0 not run, 1 no caption matched, 2 a
// built-in caption matched, 3 the printer-UI library's caption matched.
inline constexpr DWORD kCaptionNotTested = 0;
inline constexpr DWORD kCaptionNoMatch = 1;
inline constexpr DWORD kCaptionBuiltIn = 2;
inline constexpr DWORD kCaptionPrinterUi = 3;

// Cached per process.
bool IsOsVistaOrLater();
bool IsOs61OrLater();

// 0 low, 1 medium, 2 high or above, 3 not known.
int GetIntegrityLevelCode();
bool IsIEProtectedModeProcess();

// `sheet_kind_code`: 0 device sheet, 1 document sheet with the user-default
// flag, 2 without it, 3 no parameter block.
DWORD DetectHostContext(HWND window, const std::u16string& driver_name, DWORD sheet_kind_code, DWORD* sub_code);
bool IsShellOwnedWindow(HWND window);
// True when no printing-defaults caption matched.
bool MatchPrintingDefaultsCaption(HWND window, const std::u16string& driver_name, DWORD* sub_code);
// The printer-UI library's printing-defaults caption in the user's language,
// into a buffer of 260 characters.
bool GetPrintingDefaultsCaption(WCHAR* caption);

}  // namespace Qvpf
