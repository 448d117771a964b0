// A length held in a metric and an imperial fixed-point form, rounded and
// written in the user's unit: 0 the millimetre field as it is, 1 millimetres
// (thousandths), 2 inches (hundred-thousandths), 3 points (the inch field
// times 72).  Both fields are 64 bits wide, so that the magnitude of any
// 32-bit stored length fits.
#pragma once

#include <cstdint>
#include <string>

namespace Qvpf {

struct UnitLength {
  char decimalSeparator = '.';
  std::uint64_t millimetres = 0;  // thousandths of a millimetre
  std::uint64_t inches = 0;       // hundred-thousandths of an inch
  bool halfUp = false;
};

// The length in the unit's fixed-point scale, rounded half up at the last
// kept decimal when halfUp is set (64-bit arithmetic).  Throws
// std::invalid_argument for a unit outside 0-3 ("Unknown aUnit(%d).\n") or
// decimals outside 0-5 ("Unknown decimals(%d).\n").
std::uint64_t RoundUnitValue(const UnitLength& length, int decimals, int unit);
// The text of the length (at most 63 characters); always true.
bool FormatUnitValue(const UnitLength& length, std::string& out, int decimals, int unit);
// The text of a magnitude in thousandths of a millimetre in `unit`, rounded
// half up, with "." as separator (the inch field is the metric one times
// 1000000 / 254000, in 64 bits).
std::string FormatMetricMagnitude(std::uint64_t millimetres, int decimals, int unit);

}  // namespace Qvpf
