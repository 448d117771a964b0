// The settable system profile: language, locale, Windows version, processor
// and user.  The Windows calls that report these (GetUserDefaultUILanguage,
// GetLocaleInfoW, GetVersionExW, VerifyVersionInfoW, GetNativeSystemInfo,
// GetUserNameW, GetACP, ...) read this one record.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace plat {

struct SystemProfile {
  LANGID ui_language = 1033;                // GetUserDefaultUILanguage
  LCID user_locale = 1033;                  // GetUserDefaultLCID / LOCALE_USER_DEFAULT
  int country_code = 1;                     // LOCALE_ICOUNTRY
  int measurement = 1;                      // LOCALE_IMEASURE: 0 metric, 1 U.S.
  std::u16string decimal_separator = u".";  // LOCALE_SDECIMAL
  int date_order = 0;                       // LOCALE_IDATE: 0 month/day/year, 1 day/month/year, 2 year/month/day
  UINT ansi_code_page = 1252;               // GetACP, CP_ACP
  UINT oem_code_page = 437;                 // GetOEMCP, CP_OEMCP
  DWORD os_major = 10;                      // GetVersionExW
  DWORD os_minor = 0;
  DWORD os_build = 19045;
  DWORD os_platform_id = 2;         // VER_PLATFORM_WIN32_NT
  WORD processor_architecture = 9;  // PROCESSOR_ARCHITECTURE_AMD64
  DWORD processor_count = 8;
  std::u16string user_name = u"user";        // GetUserNameW
  std::u16string computer_name = u"QVHOST";  // GetComputerNameW
};

// The current profile (a copy) and its replacement.  A reset restores the
// defaults above.
SystemProfile GetSystemProfile();
void SetSystemProfile(const SystemProfile& profile);
// The profile's code pages alone, without a copy of the rest (GetACP and the
// conversions of CP_ACP ask often).
UINT SystemAnsiCodePage();
UINT SystemOemCodePage();

}  // namespace plat
