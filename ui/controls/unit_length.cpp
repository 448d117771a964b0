/*
 * Rounds and prints fixed-point lengths. RoundUnitValue picks the field and adds half of the last
 * kept decimal; FormatUnitValue then splits the sum into whole and fraction by plain truncation.
 */
#include "ui/controls/unit_length.h"

#include <stdexcept>

namespace Qvpf {
namespace {

std::uint64_t PowerOfTen(int k) {
  std::uint64_t p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  return p;
}

void CheckArguments(int decimals, int unit) {
  if (unit < 0 || unit > 3) throw std::invalid_argument("Unknown aUnit(%d).\n");
  if (decimals < 0 || decimals > 5) throw std::invalid_argument("Unknown decimals(%d).\n");
}

}  // namespace

std::uint64_t RoundUnitValue(const UnitLength& length, int decimals, int unit) {
  CheckArguments(decimals, unit);
  std::uint64_t v = 0;
  int k = 0;
  switch (unit) {
    case 0:
      v = length.millimetres;
      break;
    case 1:
      v = length.millimetres;
      k = 3 - decimals;
      break;
    case 2:
      v = length.inches;
      k = 5 - decimals;
      break;
    default:
      // Points share the inch scale: 100000 (one inch) becomes 7200000, printed as 72.
      v = length.inches * 72;
      k = 5 - decimals;
      break;
  }
  if (!length.halfUp) return v;
  const std::uint64_t scale = k > 0 ? PowerOfTen(k) : 1;
  // Rounding before the split lets a carry reach the whole part: 12960 with one decimal in unit 1
  // has scale 100, becomes 13010 and prints as "13.0".
  return (10 * v + 5 * scale) / 10;
}

bool FormatUnitValue(const UnitLength& length, std::string& out, int decimals, int unit) {
  const std::uint64_t a = RoundUnitValue(length, decimals, unit);
  std::uint64_t whole = a;
  std::uint64_t fraction = 0;
  if (unit == 1) {
    whole = a / 1000;
    fraction = (a % 1000) / (3 - decimals > 0 ? PowerOfTen(3 - decimals) : 1);
  } else if (unit == 2 || unit == 3) {
    whole = a / 100000;
    fraction = (a % 100000) / (5 - decimals > 0 ? PowerOfTen(5 - decimals) : 1);
  }
  out = std::to_string(whole);
  if (decimals > 0) {
    std::string digits = std::to_string(fraction);
    // Restores leading zeros lost in the number: 105000 in unit 2 with two decimals has fraction
    // 5, padded to "05" for "1.05".
    if (digits.size() < static_cast<std::size_t>(decimals)) digits.insert(0, decimals - digits.size(), '0');
    out += length.decimalSeparator;
    out += digits;
  }
  if (out.size() > 63) out.resize(63);
  return true;
}

std::string FormatMetricMagnitude(std::uint64_t millimetres, int decimals, int unit) {
  UnitLength length;
  length.decimalSeparator = '.';
  length.millimetres = millimetres;
  // Multiplying first keeps the digits: 25400 gives exactly 100000, one inch.
  length.inches = millimetres * 1000000 / 254000;
  length.halfUp = true;
  std::string text;
  FormatUnitValue(length, text, decimals, unit);
  return text;
}

}  // namespace Qvpf
