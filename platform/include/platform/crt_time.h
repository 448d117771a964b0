// The C run-time's time formatting in the user's default locale.
//
// The locale is made for the one call (strftime_l) from the user's default
// LCID (GetUserDefaultLCID) and dropped after; the process locale is never
// changed.  The invariant locale (0x7F) and any LCID without an installed C
// locale format with the C/POSIX patterns ("%x" is "%m/%d/%y").
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "platform/wintypes.h"

namespace plat {

// The C locale name the LCID formats with ("C" for the invariant locale and
// for unknown ones).
std::string CrtLocaleNameOf(LCID lcid);
// strftime of `format` over `time` in the user's default locale; false when
// the result does not fit in `size` bytes (with its NUL) or is empty.
bool FormatTimeInUserLocale(char* out, std::size_t size, const char* format, const std::tm& time);

}  // namespace plat
