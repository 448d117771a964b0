// The platform layer's own API: what tests and the command-line host use to
// set up and inspect the stand-ins.  The Windows calls themselves are declared
// in the per-area headers (kernel.h, codepage.h, ...).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/wintypes.h"

namespace plat {

// Every stand-in that keeps process-wide state registers a reset with a rank;
// ResetAll() runs them in ascending rank (the test main calls it before every
// test).  Registering the same name again replaces the earlier function.
void RegisterReset(const std::string& name, int rank, std::function<void()> reset);
void ResetAll();

// Registers a reset at static-initialisation time:
//   static plat::ResetRegistration reg("registry", 20, [] { ... });
struct ResetRegistration {
  ResetRegistration(const std::string& name, int rank, std::function<void()> reset) {
    RegisterReset(name, rank, std::move(reset));
  }
};

// UTF-8 <-> UTF-16 for the layer's own use (file names, test set-up).  Bad
// sequences become U+FFFD; these never fail.  Code-page conversions that the
// Windows API exposes are in codepage.h.
std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);

// Length of a NUL-terminated UTF-16 text (0 for null).
std::size_t WideLength(const WCHAR* text);

// ASCII-only case folding, as the registry and the file system use for names.
char16_t FoldAscii(char16_t c);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace plat
