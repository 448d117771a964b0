/*
 * Turns text into 32-bit numbers and numbers into text. The Parse functions are strict: one
 * character out of place or a value out of range gives false, and the result is built in a local,
 * so the output is written only on success. StringToUInt is the lenient counterpart, which clamps
 * instead of refusing.
 */
#include "common/number_text.h"

#include <cstdint>
#include <cstdlib>

namespace Qvpf {

bool ParseUnsignedDecimal(const char* text, DWORD* value) {
  if (!value) return false;
  std::uint64_t result = 0;
  if (text) {
    for (const char* p = text; *p; ++p) {
      if (!IsDecimalDigit(*p)) return false;
      result = result * 10 + static_cast<std::uint64_t>(*p - '0');
      // Tested after each digit, so `result` stays below 2^32 and the next times ten cannot
      // overflow 64 bits.
      if (result > 0xFFFFFFFFull) return false;
    }
  }
  *value = static_cast<DWORD>(result);
  return true;
}

bool ParseSignedDecimal(const char* text, LONG* value) {
  if (!value) return false;
  if (!text || *text != '-') {
    DWORD magnitude = 0;
    if (!ParseUnsignedDecimal(text, &magnitude) || magnitude > 2147483647u) return false;
    *value = static_cast<LONG>(magnitude);
    return true;
  }
  const char* p = text + 1;
  while (*p == '0') ++p;
  std::int64_t result = 0;
  for (; *p; ++p) {
    if (!IsDecimalDigit(*p)) return false;
    // Built downwards from zero, since 2147483648 does not fit a positive LONG: "-12" runs 0, -1,
    // -12.
    result = result * 10 - (*p - '0');
    if (result < -2147483648ll) return false;
  }
  *value = static_cast<LONG>(result);
  return true;
}

bool ParseHexDigits(const char* text, DWORD* value) {
  if (!value) return false;
  DWORD result = 0;
  int digits = 0;
  if (text) {
    for (const char* p = text; *p; ++p) {
      int v = HexDigitValue(static_cast<unsigned char>(*p));
      // Leading zeros count as digits, so "000000001" is refused although its value is 1.
      if (v < 0 || ++digits > 8) return false;
      result = (result << 4) | static_cast<DWORD>(v);
    }
  }
  *value = result;
  return true;
}

bool ParseUnsigned(const char* text, DWORD* value) {
  if (!value) return false;
  // A bare "0x" falls through to the decimal parser, which refuses it at the "x".
  if (text && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && text[2] != '\0')
    return ParseHexDigits(text + 2, value);
  return ParseUnsignedDecimal(text, value);
}

DWORD StringToUInt(const std::string& text) {
  int base = (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ? 16 : 10;
  // strtoll reads the same characters as strtol; only the range differs, and
  // the range of the drivers' platform is that of a 32-bit long.
  constexpr long long kLongMax = 2147483647;
  constexpr long long kLongMin = -2147483647 - 1;
  long long v = std::strtoll(text.c_str(), nullptr, base);
  if (v > kLongMax) v = kLongMax;
  if (v < kLongMin) v = kLongMin;
  return static_cast<DWORD>(static_cast<LONG>(v));
}

std::string IntToString(LONG value) { return std::to_string(value); }

std::u16string IntToWString(LONG value) {
  std::string narrow = std::to_string(value);
  return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace Qvpf
