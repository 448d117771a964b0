// Small readers that the paper-size features and the paper geometry share:
// numbers in description and settings texts, attribute answers as text, the
// pair texts "(x,y)" of the description, and the description's own strings.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class IDeviceModelMgr;

// The C library's atoi reading (leading blanks, a sign, then digits; 0 when
// there are none), held within 32 bits.
LONG ReadDecimal(const char* text);
inline LONG ReadDecimal(const std::string& text) { return ReadDecimal(text.c_str()); }

// Tenths of a millimetre as thousandths (x 100), held within 32 bits.
LONG ScaleTenths(long long tenths);

// An attribute answer as narrow text: ASCII bounded by its size, UTF-16
// converted to UTF-8, a 4-byte number in decimal.
std::string AnswerTextOf(DWORD type, const BYTE* data, DWORD size);
// An attribute answer as wide text (UTF-16 bounded by its size, ASCII read
// as UTF-8).
std::u16string AnswerWideOf(DWORD type, const BYTE* data, DWORD size);

// "(x,y)": the text between the first "(" and the next ",", and between that
// "," and the next ")", each read as a decimal integer (leading digits, 0
// when there are none).  False when the parenthesis or the comma is missing.
bool ParsePair(const std::string& text, LONG& first, LONG& second);

// String `id` of the string library of the manager's description; empty
// without a manager or a description, or when it cannot be loaded.
std::u16string DescriptionString(IDeviceModelMgr* manager, UINT id);

}  // namespace Qvpf
