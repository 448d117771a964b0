// What other areas of the layer ask of the registry.
#pragma once

#include <string_view>

namespace plat::registry::internal {

// Creates the key (a full path, as the test API takes) when missing and moves
// its last-write time to now, as a change below it would.
void TouchKey(std::u16string_view path);

}  // namespace plat::registry::internal
