// What the loader offers the rest of the library area.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace plat::library_internal {

// The message of a module's message table (module NULL: the executable); on
// failure the Win32 error to report.
bool ModuleMessage(HMODULE module, DWORD id, DWORD language, std::u16string* text, DWORD* error);

}  // namespace plat::library_internal
