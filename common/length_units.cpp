/*
 * Converts by magnitude in 64 bits, so negative lengths mirror positive ones: 254 gives 1000, 720,
 * then 72.
 */
#include "common/length_units.h"

#include <cstdint>

namespace Qvpf {

LONG TenthMmToPoints(LONG tenth_mm) {
  std::int64_t a = tenth_mm < 0 ? -static_cast<std::int64_t>(tenth_mm) : tenth_mm;
  std::int64_t t = a * 1000 / 254;
  std::int64_t p = t * 72 / 100;
  std::int64_t points = (p + 5) / 10;
  return static_cast<LONG>(tenth_mm < 0 ? -points : points);
}

}  // namespace Qvpf
