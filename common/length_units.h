// Lengths from one unit to another.
#pragma once

#include "platform/wintypes.h"

namespace Qvpf {

// Tenths of a millimetre to points (1/72 inch): 254 gives 72.
LONG TenthMmToPoints(LONG tenth_mm);

}  // namespace Qvpf
