/*
 * Converts between the ANSI code page and UTF-16, and finds where a byte string can be cut without
 * splitting a character. Both conversions call the system function twice, first for the length and
 * then to fill a string of that size. Empty input or a failed length query gives an empty string.
 */
#include "ansi.h"

#include <cstring>

#include "platform/codepage.h"

namespace plat::ansi {

std::u16string ToWide(std::string_view text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::u16string ToWide(const char* text) { return text ? ToWide(std::string_view(text)) : std::u16string(); }

std::string FromWide(std::u16string_view text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::size_t CutLength(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text.size();
  UINT cp = GetACP();
  if (cp == CP_UTF8) {
    std::size_t n = max_bytes;
    // Step back over continuation bytes to the start of the cut character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    // Double-byte text is scanned from the start, since a trail byte can have the value of a lead
    // byte.
    std::size_t step = IsDBCSLeadByteEx(cp, static_cast<BYTE>(text[i])) && i + 1 < text.size() ? 2 : 1;
    if (i + step > max_bytes) break;
    i += step;
  }
  return i;
}

}  // namespace plat::ansi
