// String, number and language helpers of the framework.
//
// 8-bit text is std::string (ANSI or UTF-8 by context), UTF-16 text is
// std::u16string.  Nothing here throws for bad input: conversions give an
// empty string, parsers answer false and leave their output alone.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

// ---------------------------------------------------------------------------
// Code-page conversions.  The whole zero-terminated text is converted, so an
// embedded NUL ends it.  Code page 0 is the ANSI code page, 65001 UTF-8.
// ---------------------------------------------------------------------------
std::u16string MultiByteToWide(const std::string& text, UINT code_page);
std::string WideToMultiByte(const std::u16string& text, UINT code_page);
std::u16string Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::u16string& text);
std::u16string AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::u16string& text);
std::string Utf8ToAnsi(const std::string& text);
std::string AnsiToUtf8(const std::string& text);

// Converts a zero-terminated text into a newly allocated UTF-16 buffer.
// Answers the number of units written, terminator included, or 0 on failure
// (then `out` is empty).
int MultiByteToWideAlloc(const char* text, std::unique_ptr<WCHAR[]>& out, UINT code_page);

// ---------------------------------------------------------------------------
// Numbers and hexadecimal
// ---------------------------------------------------------------------------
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

// Every UTF-16 unit as four lower-case hexadecimal digits.
std::u16string WideToHex(const std::u16string& text);
// Groups of four hexadecimal digits (either case) back to UTF-16 units; a
// group of zeros adds nothing.  A length that is not a multiple of four gives
// an empty text; a group with another character ends the decoding.
std::u16string HexToWide(const std::u16string& hex);
// Every byte as two lower-case hexadecimal digits.
std::string BytesToHex(const BYTE* bytes, std::size_t count);
// Decodes pairs of hexadecimal characters (a last single character when the
// length is odd) into `buffer`.  E_FAIL for a pair of which nothing can be
// read; E_OUTOFMEMORY with the needed count in `*capacity` when the buffer is
// too small or null; E_INVALIDARG when `capacity` is null.  The capacity is
// left as it was on success.
HRESULT HexToBytes(const std::string& hex, BYTE* buffer, DWORD* capacity);

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------
// Removes accelerator marks: every "(&X)" group and every single "&"; "&&"
// becomes "&".
std::u16string RemoveAccelerator(const std::u16string& label);
// Removes every line feed (carriage returns stay).
std::u16string RemoveNewlines(const std::u16string& text);
// Changes a-z to A-Z and nothing else.
std::string ToUpperAscii(const std::string& text);
// Cuts a message template at its first "%s", then at its first line feed,
// then after its last blank (the blank stays).
std::u16string CutAtPlaceholder(const std::u16string& text);
// True when the label names a paper-weight unit: "gsm", "g/m2" or "g/" with
// the square-metre sign U+33A1.
bool ContainsWeightUnit(const std::u16string& label);
// Form encoding: 0-9, A-Z, a-z stay, a blank becomes "+", every other byte
// "%XX" with upper-case digits.
std::string UrlEncode(const std::string& text);
// Cuts a zero-terminated ANSI text in place to at most `max_bytes` bytes
// without splitting a double-byte character.  1, or 0 for a null text.
int TruncateMultiByteString(WORD max_bytes, char* text);
// The name of the user of the calling thread.
bool GetLoginUserName(std::u16string& name);

// ---------------------------------------------------------------------------
// Language
// ---------------------------------------------------------------------------
// The languages the user interface offers, in the order it offers them.
inline constexpr std::array<DWORD, 6> SupportedUILanguages = {1033, 1028, 1042, 1054, 1066, 2052};

// The user's default UI language, read once and kept for the process.
WORD GetUserUILanguage();
// Suffix of the resource files of a language ("_1041"), empty for languages
// without one (English among them).  0 means the user's UI language.
std::u16string GetLanguageSuffix(WORD language);
// res.dll -> res_1041.dll; unchanged when the suffix is empty or the file
// name has no ".".
std::u16string AddLanguageSuffixToFileName(const std::u16string& file_name, WORD language);
// The number of the language's suffix when it is one of SupportedUILanguages,
// else 0.  0 means the user's UI language.
DWORD GetSupportedLanguageId(WORD language);

// ---------------------------------------------------------------------------
// Arithmetic expressions: "+ - * /", parentheses, decimal numbers, blanks.
// ---------------------------------------------------------------------------
struct ExpressionCursor {
  std::uint64_t position = 0;  // read position in text
  char current = 0;            // current character, 0 at the end
  std::string text;
  int depth = 0;  // parenthesis nesting of the evaluation
};

// Evaluates the expression in cursor.text from cursor.position (set it to 0
// first).  Division by 0 leaves the dividend; what cannot be read counts 0.
double EvaluateExpression(ExpressionCursor& cursor);

// ---------------------------------------------------------------------------
// Other
// ---------------------------------------------------------------------------
// Tenths of a millimetre to points (1/72 inch): 254 gives 72.
LONG TenthMmToPoints(LONG tenth_mm);
// True for the DeviceCapabilities indexes that the user-interface plug-in
// answers itself (the others are left to the core driver).
bool IsOemUIMethodSupported(WORD capability, bool postscript);

}  // namespace Qvpf
