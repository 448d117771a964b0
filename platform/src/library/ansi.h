// Conversions between UTF-16 and the ANSI code page for the "A" forms of the
// calls of the library, COM, network and user areas.
#pragma once

#include <string>
#include <string_view>

namespace plat::ansi {

std::u16string ToWide(std::string_view text);
std::u16string ToWide(const char* text);  // null gives an empty text
std::string FromWide(std::u16string_view text);
// The length of the longest prefix of an ANSI text, at most max_bytes long,
// that does not end inside a multi-byte character.
std::size_t CutLength(std::string_view text, std::size_t max_bytes);

}  // namespace plat::ansi
