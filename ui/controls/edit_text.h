// Texts of the edit boxes: blank entries, line breaks for multi-line
// windows, and the cut of a typed text to the feature's limit.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class IDataMgr;

// True when the text is not empty and every character is white space by the
// C library's wide class test (iswspace); false for the empty text.
bool IsWhiteSpaceText(std::u16string text);

// The text with every line feed written as carriage return and line feed,
// for a multi-line edit window.
std::u16string ConvertLineBreaks(const std::u16string& text);

// Shortens a typed text to the feature's maximum length: in UTF-16 units
// without splitting a character when the job header is written in UTF-8
// (utf8), else in bytes of the settings' code page.  True when it was cut.
bool TruncateEditText(std::u16string& text, int maxLength, bool utf8, UINT codePage);
// The same with the job text's form from the settings ("pfsst_PJLUTF8") and
// the settings' code page.
bool TruncateToJobTextLimit(IDataMgr* data_mgr, std::u16string& text, int maxLength);

}  // namespace Qvpf
