// Texts and bytes written as hexadecimal digits, and read back.
#pragma once

#include <cstddef>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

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

}  // namespace Qvpf
