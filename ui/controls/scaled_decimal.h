// Numbers typed into the numeric boxes: whole numbers and decimals held as
// scaled integers (12.5 with scale 10 is 125), written with the user's
// decimal separator, and lengths stored in tenths of a millimetre but shown
// in millimetres, inches or points.
//
// Texts are read like wcstol (base 10) but in 64 bits, saturating; a number
// that does not fit 32 bits once scaled is refused, never wrapped into range.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Qvpf {

// Unit kinds of the setting "Units".
enum : int { kUnitMillimetres = 0, kUnitInches = 1, kUnitPoints = 2 };

// The leading number of the text as wcstol reads it (blanks, a sign,
// digits), saturated at the 64-bit bounds; 0 without digits.
std::int64_t ReadDecimalNumber(std::u16string_view text);

// The text as a scaled integer: "12.5" with scale 100 is 1250.  Fails on a
// separator first, a second separator, more than `decimals` decimals (unless
// allowMoreDecimals), or a result outside 32 bits.  A scale below 1 counts
// as 1.
bool ParseScaledDecimal(std::u16string_view text, int& value, int scale, int decimals, std::u16string_view separator,
                        bool allowMoreDecimals);

// The scaled integer written with `decimals` decimals (truncating) and the
// separator; with omitZeroFraction a zero fraction is left out ("12").
std::u16string FormatScaledDecimal(int value, int scale, int decimals, std::u16string_view separator,
                                   bool omitZeroFraction);

// The value clamped to [minimum, maximum] and moved half a shown unit away
// from zero where that stays in range, so that the truncating
// FormatScaledDecimal rounds half away from zero.
int LimitPrecision(int value, int maximum, int minimum, int scale, int decimals);

// The decimal places shown by a length box in the unit kind (never below 0)
// and its scale (never below 1); a box that is not convertible keeps its own.
int DisplayDecimals(int decimals, int unitKind, bool convertible);
int DisplayScale(int factor, int unitKind, bool convertible);

// A length between stored tenths of a millimetre and the shown unit (scaled
// by DisplayScale), rounded half away from zero, saturating at 32 bits.
int LengthToStored(int shown, int unitKind, bool convertible);
int LengthToDisplay(int stored, int unitKind, bool convertible);

// One spin step of a decimal box: lastValue moved by delta units of the last
// shown decimal (scale / 10^decimals, at least 1), the maximum taken first
// when the result leaves [minimum, maximum].
int SpinDecimalStep(int lastValue, int delta, int scale, int decimals, int minimum, int maximum);

// The typed text of an integer box checked and tidied: refused (true) when
// empty, holding anything but digits after one leading "-", only "-" or
// "-0", or when value × factor lies outside [minimum, maximum].  Accepted
// texts are rewritten without leading zeros; value gets the number.
bool NormalizeIntegerText(std::u16string& text, int& value, int factor, int minimum, int maximum);

// The typed text of a decimal box checked: refused (true) when empty, holding
// anything but digits and separator characters after one leading "-", only
// "-", not parsed by ParseScaledDecimal, or outside [minimum, maximum] (shown
// units).  value gets the scaled number of an accepted text.
bool NormalizeDecimalText(std::u16string_view text, int& value, int scale, int decimals, std::u16string_view separator,
                          int minimum, int maximum);

}  // namespace Qvpf
