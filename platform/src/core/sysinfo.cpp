/*
 * Answers Windows queries about locale, version, processors, user and computer names and UI
 * language from the system profile. Each query works from a single copy of the profile, so one
 * answer is never a mix of two states, though a change may fall between two calls. The calls that
 * return text count the terminating null in the sizes they report, and set the last error when
 * they fail.
 */
#include "platform/sysinfo.h"

#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/profile.h"

namespace {

// Takes the two default constants, zero and the profile's own locale. GetLocaleInfoW refuses any
// other LCID, even one whose language Iso639 could name.
bool KnownLocale(LCID locale, const plat::SystemProfile& p) {
  return locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 0 || locale == p.user_locale;
}

// Only the primary language, the low ten bits, decides: 0x0411 gives 0x11 and so "ja". A language
// outside the table answers "en".
const char* Iso639(LCID lcid) {
  switch (PRIMARYLANGID(lcid)) {
    case 0x04:
      return "zh";
    case 0x07:
      return "de";
    case 0x09:
      return "en";
    case 0x0a:
      return "es";
    case 0x0c:
      return "fr";
    case 0x10:
      return "it";
    case 0x11:
      return "ja";
    case 0x12:
      return "ko";
    case 0x16:
      return "pt";
    case 0x1e:
      return "th";
    default:
      return "en";
  }
}

// Sizes are in WCHARs with the null included, so a four-letter name needs 5. A null or short
// buffer fails but still stores the needed size, which lets a caller ask, allocate and call again.
// On success the size becomes the count copied.
BOOL CopyName(const std::u16string& text, LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, text.c_str(), needed * sizeof(WCHAR));
  *size = needed;
  return TRUE;
}

bool Compare(std::uint64_t actual, std::uint64_t wanted, BYTE condition) {
  switch (condition) {
    case VER_EQUAL:
      return actual == wanted;
    case VER_GREATER:
      return actual > wanted;
    case VER_GREATER_EQUAL:
      return actual >= wanted;
    case VER_LESS:
      return actual < wanted;
    case VER_LESS_EQUAL:
      return actual <= wanted;
    // A condition that was never set in the mask reads as 0 and ends here, so its check fails.
    default:
      return false;
  }
}

// The lowest set bit of type_bit gives the slot, and each slot is three bits wide. VER_PLATFORMID
// is 0x8, bit 3, so its condition sits in bits 9 to 11 of the mask.
BYTE ConditionOf(DWORDLONG mask, DWORD type_bit) {
  int index = 0;
  while (index < 31 && !(type_bit & (1u << index))) ++index;
  return static_cast<BYTE>((mask >> (index * 3)) & 7);
}

}  // namespace

extern "C" {

LANGID GetUserDefaultUILanguage() { return plat::GetSystemProfile().ui_language; }
LANGID GetSystemDefaultUILanguage() { return plat::GetSystemProfile().ui_language; }
// The language ID is the low word of the LCID; the sort bits above it are dropped.
LANGID GetUserDefaultLangID() { return static_cast<LANGID>(plat::GetSystemProfile().user_locale & 0xFFFF); }
LCID GetUserDefaultLCID() { return plat::GetSystemProfile().user_locale; }
LCID GetSystemDefaultLCID() { return plat::GetSystemProfile().user_locale; }

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int data_length) {
  auto p = plat::GetSystemProfile();
  // A null buffer is accepted only with length 0, which asks for the size.
  if (!KnownLocale(locale, p) || data_length < 0 || (data_length > 0 && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool as_number = (type & LOCALE_RETURN_NUMBER) != 0;
  // The modifier bits must go before the switch, or no case would match.
  LCTYPE what = type & ~(LOCALE_RETURN_NUMBER | LOCALE_NOUSEROVERRIDE);
  std::u16string text;
  DWORD number = 0;
  switch (what) {
    case LOCALE_ILANGUAGE: {
      char hex[8];
      // Four hex digits, padded with zeros: LCID 0x0409 gives the text "0409" and the number 1033.
      std::snprintf(hex, sizeof(hex), "%04x", p.user_locale & 0xFFFF);
      text = plat::ToUtf16(hex);
      number = p.user_locale & 0xFFFF;
      break;
    }
    case LOCALE_ICOUNTRY:
      text = plat::ToUtf16(std::to_string(p.country_code));
      number = static_cast<DWORD>(p.country_code);
      break;
    case LOCALE_IMEASURE:
      text = plat::ToUtf16(std::to_string(p.measurement));
      number = static_cast<DWORD>(p.measurement);
      break;
    case LOCALE_IDATE:
      text = plat::ToUtf16(std::to_string(p.date_order));
      number = static_cast<DWORD>(p.date_order);
      break;
    case LOCALE_SDECIMAL:
      text = p.decimal_separator;
      break;
    case LOCALE_STHOUSAND:
      // Derived from the decimal separator so that the two differ: a decimal "," gives ".",
      // anything else gives ",".
      text = p.decimal_separator == u"," ? u"." : u",";
      break;
    case LOCALE_SISO639LANGNAME:
      text = plat::ToUtf16(Iso639(p.user_locale));
      break;
    case LOCALE_IDEFAULTANSICODEPAGE:
      text = plat::ToUtf16(std::to_string(p.ansi_code_page));
      number = p.ansi_code_page;
      break;
    default:
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
  }
  if (as_number) {
    // The number fills two WCHARs (one DWORD).
    if (data_length == 0) return 2;
    if (data_length < 2) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    // The buffer need only be aligned for a WCHAR, so the DWORD is copied as bytes.
    std::memcpy(data, &number, sizeof(number));
    return 2;
  }
  int needed = static_cast<int>(text.size() + 1);
  if (data_length == 0) return needed;
  if (data_length < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(data, text.c_str(), static_cast<std::size_t>(needed) * sizeof(WCHAR));
  return needed;
}

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int data_length) {
  WCHAR wide[128];
  int n = GetLocaleInfoW(locale, type & ~LOCALE_RETURN_NUMBER, wide, 128);
  if (n == 0) return 0;
  // The count n includes the null, which must stay out of the view or it would be converted as
  // part of the text.
  std::string text = plat::ToUtf8(std::u16string_view(wide, static_cast<std::size_t>(n - 1)));
  int needed = static_cast<int>(text.size() + 1);
  if (data_length == 0) return needed;
  // The size is in UTF-8 bytes, so it can be larger than the wide count. A negative length also
  // fails here.
  if (!data || data_length < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(data, text.c_str(), static_cast<std::size_t>(needed));
  return needed;
}

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  // The caller must fill in the size first: it tells the two layouts apart and bounds the clearing
  // below.
  if (!info ||
      (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) && info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto p = plat::GetSystemProfile();
  DWORD size = info->dwOSVersionInfoSize;
  // Clears everything after the leading size field, so fields not set below, such as the service
  // pack, read as zero.
  std::memset(reinterpret_cast<BYTE*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
  info->dwMajorVersion = p.os_major;
  info->dwMinorVersion = p.os_minor;
  info->dwBuildNumber = p.os_build;
  info->dwPlatformId = p.os_platform_id;
  // This field exists only in the larger layout; in the smaller one the write would land past the
  // caller's struct.
  if (size == sizeof(OSVERSIONINFOEXW)) reinterpret_cast<OSVERSIONINFOEXW*>(info)->wProductType = 1;
  return TRUE;
}

// Fills the slot that ConditionOf reads, clearing it first so that a repeated call replaces the
// old condition. VER_MAJORVERSION (bit 1) with VER_GREATER_EQUAL (3) on an empty mask gives 3 <<
// 3, or 0x18. Calls are chained by passing each result in as the next mask.
ULONGLONG VerSetConditionMask(ULONGLONG mask, DWORD type_bit, BYTE condition) {
  for (int index = 0; index < 8; ++index) {
    if (type_bit & (1u << index)) {
      mask &= ~(static_cast<ULONGLONG>(7) << (index * 3));
      mask |= static_cast<ULONGLONG>(condition & 7) << (index * 3);
    }
  }
  return mask;
}

BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD type_mask, DWORDLONG condition_mask) {
  if (!info || type_mask == 0 || condition_mask == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto p = plat::GetSystemProfile();
  bool ok = true;
  // Major, minor and service pack compare as one ordered tuple, as Windows does.
  DWORD version_bits = type_mask & (VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR | VER_SERVICEPACKMINOR);
  if (version_bits) {
    // One condition governs the whole tuple, that of the major version if it is asked for. With
    // major and minor both asked for, the minor version's own condition is not read.
    BYTE condition = ConditionOf(condition_mask, version_bits & VER_MAJORVERSION   ? VER_MAJORVERSION
                                                 : version_bits & VER_MINORVERSION ? VER_MINORVERSION
                                                                                   : VER_SERVICEPACKMAJOR);
    // Each field gets 16 bits with the major version on top, so one integer comparison orders the
    // tuples. Version 10.0 packs to 0x000A000000000000 and 6.1 to 0x0006000100000000, so 10.0 is
    // greater despite its lower minor. Fields not asked for are zero on both sides and cannot sway
    // the result.
    auto pack = [&](DWORD major, DWORD minor, DWORD spmajor, DWORD spminor) {
      std::uint64_t v = 0;
      v |= (version_bits & VER_MAJORVERSION) ? static_cast<std::uint64_t>(major) << 48 : 0;
      v |= (version_bits & VER_MINORVERSION) ? static_cast<std::uint64_t>(minor & 0xFFFF) << 32 : 0;
      v |= (version_bits & VER_SERVICEPACKMAJOR) ? static_cast<std::uint64_t>(spmajor & 0xFFFF) << 16 : 0;
      v |= (version_bits & VER_SERVICEPACKMINOR) ? static_cast<std::uint64_t>(spminor & 0xFFFF) : 0;
      return v;
    };
    // The profile's side counts as service pack 0.0. The profile is the left operand, so
    // VER_GREATER_EQUAL means at least the version in info.
    ok = Compare(pack(p.os_major, p.os_minor, 0, 0),
                 pack(info->dwMajorVersion, info->dwMinorVersion, info->wServicePackMajor, info->wServicePackMinor),
                 condition);
  }
  if (ok && (type_mask & VER_BUILDNUMBER))
    ok = Compare(p.os_build, info->dwBuildNumber, ConditionOf(condition_mask, VER_BUILDNUMBER));
  if (ok && (type_mask & VER_PLATFORMID))
    ok = Compare(p.os_platform_id, info->dwPlatformId, ConditionOf(condition_mask, VER_PLATFORMID));
  if (!ok) SetLastError(ERROR_OLD_WIN_VERSION);
  return ok ? TRUE : FALSE;
}

void GetNativeSystemInfo(LPSYSTEM_INFO info) {
  auto p = plat::GetSystemProfile();
  std::memset(info, 0, sizeof(*info));
  info->wProcessorArchitecture = p.processor_architecture;
  info->dwPageSize = 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFFFFFEFFFFULL);
  info->dwNumberOfProcessors = p.processor_count;
  // One bit per processor from bit 0 up: 4 processors give 0xF. A shift by 64 or more would be
  // undefined, so such counts set every bit.
  info->dwActiveProcessorMask = p.processor_count >= 64 ? ~DWORD_PTR{0} : ((DWORD_PTR{1} << p.processor_count) - 1);
  info->dwProcessorType = 8664;
  info->dwAllocationGranularity = 65536;
}

void GetSystemInfo(LPSYSTEM_INFO info) { GetNativeSystemInfo(info); }

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) { return CopyName(plat::GetSystemProfile().user_name, buffer, size); }

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name = plat::ToUtf8(plat::GetSystemProfile().user_name);
  // Counts UTF-8 bytes, not letters: a name of the single letter "é" needs 3 with its null.
  DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), needed);
  *size = needed;
  return TRUE;
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  return CopyName(plat::GetSystemProfile().computer_name, buffer, size);
}

}  // extern "C"

namespace {
// Matches the whole LANGID, unlike Iso639: 1031 gives "de-DE", but German with another sublanguage
// falls through to "en-US".
std::u16string LanguageName(LANGID language) {
  switch (language) {
    case 1041: return u"ja-JP";
    case 1042: return u"ko-KR";
    case 2052: return u"zh-CN";
    case 1028: return u"zh-TW";
    case 1031: return u"de-DE";
    case 1036: return u"fr-FR";
    case 1040: return u"it-IT";
    case 3082: return u"es-ES";
    case 2057: return u"en-GB";
    default: return u"en-US";
  }
}
}  // namespace

extern "C" BOOL GetUserPreferredUILanguages(DWORD flags, PULONG count, PWSTR buffer, PULONG buffer_size) {
  if (flags != MUI_LANGUAGE_NAME || !count || !buffer_size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string name = LanguageName(plat::GetSystemProfile().ui_language);
  // The result is a list ended by an empty string, so one name takes two nulls: "en-US" needs 7.
  const ULONG needed = static_cast<ULONG>(name.size() + 2);
  *count = 1;
  // Without a buffer this is a size query and succeeds whatever size was passed in; a buffer that
  // is too small fails, but learns the needed size too.
  if (!buffer) {
    *buffer_size = needed;
    return TRUE;
  }
  if (*buffer_size < needed) {
    *buffer_size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = 0;
  buffer[name.size() + 1] = 0;
  *buffer_size = needed;
  return TRUE;
}
