// The language of the user interface and the resource files that carry it.
#pragma once

#include <array>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

// The languages the user interface offers, in the order it offers them.
inline constexpr std::array<DWORD, 6> SupportedUILanguages = {1033, 1028, 1042, 1054, 1066, 2052};

// The user's default UI language, read once and kept for the process.
WORD GetUserUILanguage();
// Suffix of the resource files of a language ("_1041"), empty for languages
// without one (English among them).  0 means the user's UI language.
std::u16string GetLanguageSuffix(WORD language);
// res.dll -> res_1041.dll; unchanged when the suffix is empty or the file
// name has no ".".
std::u16string AddLanguageSuffixToFileName(const std::u16string& file_name, WORD language);
// The number of the language's suffix when it is one of SupportedUILanguages,
// else 0.  0 means the user's UI language.
DWORD GetSupportedLanguageId(WORD language);

}  // namespace Qvpf
