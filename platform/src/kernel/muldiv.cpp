// MulDiv: the scaling every dpi computation goes through.
#include <cstdint>

#include "platform/kernel.h"

// Multiplies in 64 bits and divides magnitudes, rounding halves away from zero: 5 * 1 / 2 gives 3,
// -5 * 1 / 2 gives -3. A zero denominator or a result outside int gives -1.
extern "C" int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = std::int64_t(number) * numerator;
  const std::int64_t half = denominator > 0 ? denominator / 2 : -(std::int64_t(denominator) / 2);
  const std::int64_t magnitude = (product >= 0 ? product : -product) + half;
  const std::int64_t divisor = denominator > 0 ? denominator : -std::int64_t(denominator);
  const bool negative = (product < 0) != (denominator < 0);
  const std::int64_t quotient = magnitude / divisor;
  const std::int64_t result = negative ? -quotient : quotient;
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return static_cast<int>(result);
}
