// Code-page conversions and multi-byte text.
//
// 8-bit text is std::string (ANSI or UTF-8 by context), UTF-16 text is
// std::u16string.  Nothing here throws for bad input: conversions give an
// empty string.  The whole zero-terminated text is converted, so an embedded
// NUL ends it.  Code page 0 is the ANSI code page, 65001 UTF-8.
#pragma once

#include <memory>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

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

// Cuts a zero-terminated ANSI text in place to at most `max_bytes` bytes
// without splitting a double-byte character.  1, or 0 for a null text.
int TruncateMultiByteString(WORD max_bytes, char* text);

}  // namespace Qvpf
