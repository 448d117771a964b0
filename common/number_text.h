// Numbers read from and written as text.
//
// Parsers answer false and leave their output alone when the text is not a
// number of their form; nothing here throws for bad input.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

// 0-9.
constexpr bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
// The value of a hexadecimal digit (0-9, A-F, a-f), or -1.
constexpr int HexDigitValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// Digits 0-9 only, value within 32 bits.  A null or empty text gives 0.
bool ParseUnsignedDecimal(const char* text, DWORD* value);
// An optional leading "-", then digits; -2147483648 to 2147483647.  A null
// text and a lone "-" give 0.  A "+" sign is refused.
bool ParseSignedDecimal(const char* text, LONG* value);
// 0-9, A-F, a-f, at most eight digits, no prefix.  An empty text gives 0.
bool ParseHexDigits(const char* text, DWORD* value);
// Hexadecimal after "0x"/"0X" (texts of three or more characters), else
// decimal.  False when `value` is null.
bool ParseUnsigned(const char* text, DWORD* value);

inline bool ParseUnsignedDecimal(const std::string& text, DWORD* value) {
  return ParseUnsignedDecimal(text.c_str(), value);
}
inline bool ParseSignedDecimal(const std::string& text, LONG* value) { return ParseSignedDecimal(text.c_str(), value); }
inline bool ParseHexDigits(const std::string& text, DWORD* value) { return ParseHexDigits(text.c_str(), value); }
inline bool ParseUnsigned(const std::string& text, DWORD* value) { return ParseUnsigned(text.c_str(), value); }

// Reads the text the way the C library's strtol does on a 32-bit long: base
// 16 after "0x"/"0X", else base 10; leading blanks and a sign are accepted,
// reading stops at the first character that does not fit, and the value is
// clamped to -2147483648..2147483647 before it is taken as unsigned (so
// "4294967296" gives 2147483647 and "-1" gives 4294967295).
DWORD StringToUInt(const std::string& text);

std::string IntToString(LONG value);
std::u16string IntToWString(LONG value);

}  // namespace Qvpf
