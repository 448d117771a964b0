/*
 * Writes UTF-16 units and bytes as hexadecimal digits and reads them back. The encoders take any
 * value, while the decoders differ on bad input: HexToWide returns what it had so far, and
 * HexToBytes fails without touching the caller's buffer.
 */
#include "common/hex_text.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/number_text.h"

namespace Qvpf {
namespace {

constexpr char kLowerHex[] = "0123456789abcdef";

}  // namespace

std::u16string WideToHex(const std::u16string& text) {
  std::u16string hex;
  hex.reserve(text.size() * 4);
  // The highest digit comes first: 0x0041 gives "0041".
  for (char16_t unit : text)
    for (int shift = 12; shift >= 0; shift -= 4) hex += static_cast<char16_t>(kLowerHex[(unit >> shift) & 0xF]);
  return hex;
}

std::u16string HexToWide(const std::u16string& hex) {
  std::u16string text;
  if (hex.size() % 4 != 0) return text;
  for (std::size_t i = 0; i < hex.size(); i += 4) {
    unsigned unit = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      int v = HexDigitValue(hex[i + k]);
      // The units before the bad group stay: "00410g42" gives "A".
      if (v < 0) return text;
      unit = (unit << 4) | static_cast<unsigned>(v);
    }
    // Appended as a one-character text, so a zero unit adds nothing.
    if (unit != 0) text += static_cast<char16_t>(unit);
  }
  return text;
}

std::string BytesToHex(const BYTE* bytes, std::size_t count) {
  if (!bytes) return {};
  std::string hex(count * 2, '\0');
  char* out = hex.data();
  for (std::size_t i = 0; i < count; ++i) {
    *out++ = kLowerHex[bytes[i] >> 4];
    *out++ = kLowerHex[bytes[i] & 0xF];
  }
  return hex;
}

HRESULT HexToBytes(const std::string& hex, BYTE* buffer, DWORD* capacity) {
  if (!capacity) return E_INVALIDARG;
  std::vector<BYTE> bytes;
  bytes.reserve(hex.size() / 2 + 1);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    char pair[3] = {hex[i], i + 1 < hex.size() ? hex[i + 1] : '\0', '\0'};
    // Two digits (or a last single one) need no strtoul; anything else
    // (white space, a sign, a "0x") is read as strtoul reads it.
    const int high = HexDigitValue(pair[0]);
    const int low = pair[1] == '\0' ? 0 : HexDigitValue(pair[1]);
    if (high >= 0 && low >= 0) {
      // A lone last digit is the whole value: "1f" gives 0x1F, a final "f" 0x0F.
      bytes.push_back(static_cast<BYTE>(pair[1] == '\0' ? high : high << 4 | low));
      continue;
    }
    char* end = nullptr;
    // "1g" reads as 1 and "-1" wraps round to 0xFF, while "g1" leaves `end` at the start and
    // fails.
    unsigned long v = std::strtoul(pair, &end, 16);
    if (end == pair) return E_FAIL;
    bytes.push_back(static_cast<BYTE>(v & 0xFF));
  }
  // An empty text succeeds before the buffer is looked at, so the buffer may be null here.
  if (bytes.empty()) return S_OK;
  if (!buffer || *capacity < bytes.size()) {
    *capacity = static_cast<DWORD>(bytes.size());
    return E_OUTOFMEMORY;
  }
  // Copied only once every pair has been read and the room is known to suffice.
  std::copy(bytes.begin(), bytes.end(), buffer);
  return S_OK;
}

}  // namespace Qvpf
