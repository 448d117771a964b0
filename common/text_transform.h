// Small transforms of texts: labels and message templates of the user
// interface, ASCII case and form encoding.
#pragma once

#include <string>

namespace Qvpf {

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
// The label of a message template as messages name a setting by it: cut at
// its first "%s", then at its first line break, without its trailing blanks
// and tabs; its last word stays ("Sheets per Subset %s" gives "Sheets per
// Subset").
std::u16string LabelBeforePlaceholder(const std::u16string& text);
// True when the label names a paper-weight unit: "gsm", "g/m2" or "g/" with
// the square-metre sign U+33A1.
bool ContainsWeightUnit(const std::u16string& label);
// Form encoding: 0-9, A-Z, a-z stay, a blank becomes "+", every other byte
// "%XX" with upper-case digits.
std::string UrlEncode(const std::string& text);

}  // namespace Qvpf
