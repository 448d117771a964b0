// The document-properties file: a per-document INI file in which the
// non-devmode store keeps values that follow one document but do not fit
// into the DEVMODE.  Its path travels inside DEVMODEs (the feature
// "DocPropFileName"), so a path is used only when it names a file the
// system's own code creates: made absolute, a file directly in the user's
// temporary folder whose name begins with "ddm" (the application settings
// escape's files) or "qv" (the property sheet's) and ends with ".tmp" (ASCII
// case ignored, as the file system does).  Any other path counts as none.
//
// Entries: one section per store subkey ("NonDev"); keys are the feature
// keyword and values the value text, each UTF-16 unit as four lower-case
// hexadecimal digits (WideToHex), but for byte-array values, whose text is
// hexadecimal already and is written as it is.  An absent entry reads as
// "NoData".  The read operations are CPreservation's (ReadDocPropFile,
// WriteDocPropFile).
#pragma once

#include <string>

namespace Qvpf {

inline constexpr char16_t kDocPropNoData[] = u"NoData";
// The longest entry the stores read, in characters.
inline constexpr unsigned kDocPropEntryLimit = 65536;

// The absolute path of a usable document-properties file named by the
// property text, or the empty text.
std::u16string GetDocPropFilePath(const std::u16string& property);

}  // namespace Qvpf
