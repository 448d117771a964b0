/*
 * Converts between decimal text and 32-bit integers that hold scaled values, so that 12.34 at
 * scale 100 is 1234, and adapts such values to millimetres, inches or points. Calculations run in
 * 64 bits, and results are range-checked or limited before they are narrowed to 32 bits.
 * Formatting cuts surplus digits, so LimitPrecision can be applied first to get rounding. Note the
 * opposite return values: ParseScaledDecimal returns true on success, while the two Normalize
 * functions return true when the text is refused.
 */
#include "ui/controls/scaled_decimal.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace Qvpf {
namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

int Saturate32(std::int64_t v) { return static_cast<int>(std::clamp(v, kInt32Min, kInt32Max)); }

std::int64_t SaturatingMultiply(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (!__builtin_mul_overflow(a, b, &r)) return r;
  // An overflow means neither factor is zero, so the two signs alone decide which limit applies.
  return (a < 0) != (b < 0) ? kInt64Min : kInt64Max;
}

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  // A sum can overflow only when both terms have the same sign, so the sign of b is enough.
  return b < 0 ? kInt64Min : kInt64Max;
}

// The magnitude of a 64-bit value, saturating (the lowest value has none).
std::int64_t Magnitude(std::int64_t v) { return v == kInt64Min ? kInt64Max : (v < 0 ? -v : v); }

// Decimal digits of a scale: log10, truncated.
int ScaleDigits(std::int64_t scale) {
  // Examples are 100 giving 2, 250 also giving 2, and anything below 10 giving 0.
  int digits = 0;
  while (scale >= 10) {
    scale /= 10;
    ++digits;
  }
  return digits;
}

std::int64_t PowerOfTen(int k) {
  std::int64_t p = 1;
  // The loop stops at 10 to the 18th, the largest power that fits; zero or a negative k gives 1.
  for (int i = 0; i < k && p <= kInt64Max / 10; ++i) p *= 10;
  return p;
}

std::u16string Ascii(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

// Applies the sign of `like` to a magnitude and saturates to 32 bits.
int WithSign(std::int64_t magnitude, std::int64_t like) { return Saturate32(like < 0 ? -magnitude : magnitude); }

}  // namespace

// Skips leading blanks, accepts one sign and reads digits up to the first other character. Thus
// "12a3" gives 12, and text without digits gives 0; numbers too long for 64 bits stop at the
// limit.
std::int64_t ReadDecimalNumber(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  std::int64_t v = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    const int digit = text[i] - u'0';
    // Accumulated on the sign's side so that the lowest value is reachable.
    if (negative) {
      // The limit is tested before multiplying, because signed overflow is undefined in C++.
      v = v < (kInt64Min + digit) / 10 ? kInt64Min : v * 10 - digit;
    } else {
      v = v > (kInt64Max - digit) / 10 ? kInt64Max : v * 10 + digit;
    }
  }
  return v;
}

// On failure value is left untouched. At scale 100, "12.3" becomes 12 * 100 plus the padded
// fraction "30", which is 1230.
bool ParseScaledDecimal(std::u16string_view text, int& value, int scale, int decimals, std::u16string_view separator,
                        bool allowMoreDecimals) {
  const std::int64_t s = std::max(scale, 1);
  const std::size_t at = separator.empty() ? std::u16string_view::npos : text.find(separator);
  if (at == std::u16string_view::npos) {
    const std::int64_t v = SaturatingMultiply(s, ReadDecimalNumber(text));
    if (v < kInt32Min || v > kInt32Max) return false;
    value = static_cast<int>(v);
    return true;
  }
  const std::u16string_view after = text.substr(at + separator.size());
  if (!allowMoreDecimals && after.size() > static_cast<std::size_t>(std::max(decimals, 0))) return false;
  // Text needs something before the separator, so ".5" is refused.
  if (at == 0) return false;
  if (after.find_first_of(separator) != std::u16string_view::npos) return false;

  const std::int64_t whole = ReadDecimalNumber(text.substr(0, at));
  const std::size_t digits = static_cast<std::size_t>(ScaleDigits(s));
  // The fraction is brought to exactly as many digits as the scale has, by cutting or by adding
  // zeros. At scale 100 "1.239" therefore gives 123, without rounding.
  std::u16string fraction(after.substr(0, std::min(after.size(), digits)));
  fraction.resize(digits, u'0');
  std::int64_t v = SaturatingAdd(ReadDecimalNumber(fraction), SaturatingMultiply(s, Magnitude(whole)));
  // The sign comes from the text because the whole part can lose it: "-0.5" has a whole part of 0
  // but must give -50 at scale 100.
  if (text.front() == u'-') v = -v;
  if (v < kInt32Min || v > kInt32Max) return false;
  value = static_cast<int>(v);
  return true;
}

std::u16string FormatScaledDecimal(int value, int scale, int decimals, std::u16string_view separator,
                                   bool omitZeroFraction) {
  const std::int64_t s = std::max(scale, 1);
  char buffer[64];
  if (decimals <= 0) {
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value / s));
    return Ascii(buffer);
  }
  // More places than a 32-bit scale has digits only write zeros.
  const int places = std::min(decimals, 10);
  const std::int64_t magnitude = Magnitude(value);
  const std::int64_t whole = magnitude / s;
  // Dividing the remainder by unit drops the digits that are not shown. For 1239 at scale 1000
  // with two places, unit is 10 and 239 / 10 gives 23, so the text is "1.23".
  const std::int64_t unit = std::max<std::int64_t>(s / PowerOfTen(places), 1);
  const std::int64_t fraction = (magnitude % s) / unit;
  // The sign is written separately because -50 at scale 100 has a whole part of 0 and would
  // otherwise lose its minus.
  const char* sign = value < 0 ? "-" : "";
  if (fraction != 0 || !omitZeroFraction) {
    std::snprintf(buffer, sizeof buffer, "%s%lld.%0*lld", sign, static_cast<long long>(whole), places,
                  static_cast<long long>(fraction));
  } else {
    std::snprintf(buffer, sizeof buffer, "%s%lld", sign, static_cast<long long>(whole));
  }
  std::u16string text = Ascii(buffer);
  const std::size_t dot = text.find(u'.');
  if (dot != std::u16string::npos) text.replace(dot, 1, separator);
  return text;
}

int LimitPrecision(int value, int maximum, int minimum, int scale, int decimals) {
  // The lower bound is kept from exceeding the upper one, which std::clamp requires.
  const std::int64_t m = std::clamp<std::int64_t>(value, std::min(minimum, maximum), maximum);
  if (m == 0) return 0;
  const int digits = ScaleDigits(std::max(scale, 1));
  if (decimals < digits) {
    // Adds half a unit of the last shown place, so that later cutting rounds to nearest. With
    // scale 1000 and two places, 1236 becomes 1241 and is shown as 1.24. If the addition would
    // pass the limit, the value stays as it is.
    const std::int64_t half = 5 * PowerOfTen(digits - decimals - 1);
    if (m > 0 && m + half <= maximum) return static_cast<int>(m + half);
    if (m < 0 && m - half >= minimum) return static_cast<int>(m - half);
  }
  return static_cast<int>(m);
}

// Must stay in step with DisplayScale: one place and factor 10 become two places and 100 for
// inches, or no places and 1 for points.
int DisplayDecimals(int decimals, int unitKind, bool convertible) {
  if (convertible && unitKind == kUnitInches) return decimals + 1;
  if (convertible && unitKind == kUnitPoints) return std::max(decimals - 1, 0);
  return decimals;
}

int DisplayScale(int factor, int unitKind, bool convertible) {
  if (convertible && unitKind == kUnitInches) return Saturate32(static_cast<std::int64_t>(factor) * 10);
  if (convertible && unitKind == kUnitPoints) return std::max(factor / 10, 1);
  return factor;
}

// Works on the magnitude and keeps one extra digit for rounding, so negative lengths mirror
// positive ones. For inches, 850 gives 21590, then (21590 + 5) / 10 = 2159; for points, 612 gives
// the same 2159.
int LengthToStored(int shown, int unitKind, bool convertible) {
  const std::int64_t a = Magnitude(shown);
  if (convertible && unitKind == kUnitInches) return WithSign(((a * 254 / 10) + 5) / 10, shown);
  if (convertible && unitKind == kUnitPoints) return WithSign((((a * 1000 / 72) * 254 / 100) + 5) / 10, shown);
  return shown;
}

// The reverse of LengthToStored, with the same rounding: 2159 becomes 850 for inches and 612 for
// points.
int LengthToDisplay(int stored, int unitKind, bool convertible) {
  const std::int64_t v = Magnitude(stored);
  if (convertible && unitKind == kUnitInches) return WithSign(((v * 1000 / 254) + 5) / 10, stored);
  if (convertible && unitKind == kUnitPoints) return WithSign(((((v * 1000 / 254) * 72) / 100) + 5) / 10, stored);
  return stored;
}

int SpinDecimalStep(int lastValue, int delta, int scale, int decimals, int minimum, int maximum) {
  // One step is one unit of the last shown place, but at least 1. At scale 100 with one decimal it
  // is 10, so a delta of -3 takes 250 to 220.
  const std::int64_t step = std::max<std::int64_t>(std::max(scale, 1) / PowerOfTen(std::max(decimals, 0)), 1);
  const std::int64_t v = SaturatingAdd(lastValue, SaturatingMultiply(step, delta));
  if (v > maximum) return maximum;
  if (v < minimum) return minimum;
  return static_cast<int>(v);
}

bool NormalizeIntegerText(std::u16string& text, int& value, int factor, int minimum, int maximum) {
  if (text.empty()) return true;
  const std::size_t start = text.front() == u'-' ? 1 : 0;
  // Only a leading minus and digits pass; a plus sign or a blank is refused, with text and value
  // unchanged.
  if (!std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), IsDigit)) return true;
  if (text == u"-" || text == u"-0") return true;
  const std::int64_t number = ReadDecimalNumber(text);
  const std::int64_t stored = SaturatingMultiply(number, factor);
  // The limits apply to the number times factor, while value receives the number itself. With
  // factor 10 and maximum 2000, "200" passes and "201" does not.
  if (number < kInt32Min || number > kInt32Max || stored < minimum || stored > maximum) return true;
  value = static_cast<int>(number);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  // An accepted text is rewritten in plain form, so "007" becomes "7".
  const std::u16string tidy = Ascii(buffer);
  if (tidy != text) text = tidy;
  return false;
}

bool NormalizeDecimalText(std::u16string_view text, int& value, int scale, int decimals, std::u16string_view separator,
                          int minimum, int maximum) {
  if (text.empty() || text == u"-") return true;
  const std::size_t start = text.front() == u'-' ? 1 : 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    // ReadDecimalNumber would accept blanks and a plus sign, so they are refused here before
    // parsing.
    if (!IsDigit(text[i]) && separator.find(text[i]) == std::u16string_view::npos) return true;
  }
  int a = 0;
  if (!ParseScaledDecimal(text, a, scale, decimals, separator, false)) return true;
  // The limits are in scaled units, and value is written only after they are met.
  if (a < minimum || a > maximum) return true;
  value = a;
  return false;
}

}  // namespace Qvpf
