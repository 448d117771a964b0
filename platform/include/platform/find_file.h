// One entry found by name, as FindFirstFileW finds it, without a find handle.
#pragma once

#include <optional>
#include <string_view>

#include "platform/kernel.h"

namespace plat {

// What FindFirstFileW finds first for the name (wildcards allowed), or
// nothing; a name without wildcards costs one look-up of its path.
std::optional<WIN32_FIND_DATAW> FindFile(std::u16string_view path);

}  // namespace plat
