// The parts of the tray texts that read what the device reports, without the
// settings around them: a custom size "*Size:W,L" in micrometres and its
// text in millimetres or inches, and a name without its bracketed part.
#pragma once

#include <string>

namespace Qvpf {

// "*Size:W,L" (any prefix up to the colon) read into its two numbers
// (decimal, held within 32 bits); false when the colon, the comma or the
// order of the two is wrong.
bool ParseCustomSizeValue(const std::string& value, long& width, long& length);

// A custom size in micrometres: "8.2x11.6\"" in inches (tenths truncated),
// else "210x297mm".
std::u16string FormatCustomSize(long width, long length, bool inches);

// Removes the last bracketed part of a text (`open` ... `close`) with the
// one blank before it; with `weight_only` only a part that names a paper
// weight.  A text without an opening bracket before a closing one stays.
void StripBracketedText(std::u16string& text, char16_t open, char16_t close, bool weight_only);

}  // namespace Qvpf
