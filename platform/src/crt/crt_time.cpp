/*
 * Formats a time the way the user's default locale would, by mapping the Windows locale identifier
 * to a POSIX locale name and handing strftime_l a temporary locale object, so the process-wide
 * locale stays untouched.
 */
#include "platform/crt_time.h"

#include <clocale>
#include <locale.h>

#include "platform/sysinfo.h"

namespace plat {

std::string CrtLocaleNameOf(LCID lcid) {
  switch (lcid & 0xFFFF) {
    case 0x0409: return "en_US.UTF-8";
    case 0x0809: return "en_GB.UTF-8";
    case 0x0407: return "de_DE.UTF-8";
    case 0x040C: return "fr_FR.UTF-8";
    case 0x0411: return "ja_JP.UTF-8";
    default: return "C";
  }
}

bool FormatTimeInUserLocale(char* out, std::size_t size, const char* format, const std::tm& time) {
  if (!out || size == 0 || !format) return false;
  locale_t locale = newlocale(LC_ALL_MASK, CrtLocaleNameOf(GetUserDefaultLCID()).c_str(), static_cast<locale_t>(0));
  // A locale not installed on this machine formats as the C locale.
  if (!locale) locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (!locale) return false;
  const std::size_t written = strftime_l(out, size, format, &time, locale);
  freelocale(locale);
  // After a zero return the buffer's contents are unspecified, so it becomes an empty string.
  if (written == 0) out[0] = '\0';
  return written != 0;
}

}  // namespace plat
