// Helpers for the texts that settings carry: cutting a text to a byte budget
// in a code page or to a count of UTF-16 units without breaking characters,
// picking the keyed variant of a resource text, blank texts, the
// application's name in a document name, numbers, the host process and the
// machine's default logon user.  They keep no state and report no errors but
// by their answers.
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class IDeviceModelMgr;

// Removes the text's last UTF-16 unit while the text converted to the code
// page (without terminator) is longer than `limit` bytes.  True when a unit
// was removed; false, with the text unchanged, when the code page cannot
// convert it.
bool TruncateToByteLength(std::u16string& text, UINT code_page, std::size_t limit);

// Cuts the text to at most `limit` units without leaving half a character:
// lone low surrogates go, and (with `keep_whole`, which counts as set whenever
// the limit does not exceed the length) a high surrogate without its low half
// within the limit goes too, together with its base character when it is the
// first half of a variation selector (0xDB40).  True when the text became
// shorter.
bool TruncateToCharCount(std::u16string& text, std::size_t limit, bool keep_whole);

// The variant of a resource text for a key.  Variants follow the plain part,
// each as CR, key, CR, text (up to the next CR or the end); the variant whose
// key equals `key` (as UTF-8) answers, else the last variant with an empty
// key, else the plain part.
std::u16string SelectTextVariant(const std::string& key, const std::u16string& text);

// Every character is a blank (U+0020) or an ideographic space (U+3000); true
// for the empty text.
bool IsBlankText(const std::u16string& text);

// While "RemoveAppNamefromDocName" is "On", removes the first of the
// application-name prefixes the document name begins with (case matters).
// Nothing without a manager.
void StripApplicationNameFromDocName(IDeviceModelMgr* manager, std::u16string& name);

// The first "*Description:" value of each option of "ExePrefixInfo", in
// option order (options without one are passed over); empty when the
// feature cannot be listed.
void GetApplicationNamePrefixes(IDeviceModelMgr* manager, std::vector<std::u16string>& prefixes);

// StringToUInt of the text: hexadecimal after "0x", else decimal.
int ParseIntValue(const std::string& text);

// The host process is the 32-bit print helper "splwow64" (".exe" optional,
// ASCII case ignored).
bool IsSplwow64Process();

// The first argument of the process's command line after its last "\".
bool GetProcessFileName(std::u16string& name);

// "DefaultUserName" of the HKLM key
// "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Winlogon", when it holds 1 to
// 256 bytes.
bool GetDefaultLogonUserName(std::u16string& name);

}  // namespace Qvpf
