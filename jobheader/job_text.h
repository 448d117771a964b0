// Text helpers of the job header writer: the code page of job texts, the
// UTF-8 switch, blank tests and cuts that keep characters whole.  They read
// the settings through the device-model manager only.
#pragma once

#include <string>
#include <vector>

#include "devmodel/idevice_model_mgr.h"
#include "platform/wintypes.h"

namespace Qvpf {

// True when "pfsst_PJLUTF8" reads "On" (false without a manager).
bool IsPjlUtf8Setting(IDeviceModelMgr* manager);

// The code page of job texts: the first "*CodePage:" value of the current
// "pfsst_FeatureSet" option as a decimal number (0 when it is no number); the
// ANSI code page when the feature or the attribute cannot be read.
UINT GetSettingsCodePage(IDeviceModelMgr* manager);

// True when every character is U+0020 or U+3000 (also for an empty text).
bool IsBlankText(const std::u16string& text);

// Cuts `text` to at most `count` UTF-16 units without leaving half of a
// surrogate pair; with `keep_whole` an ideographic variation sequence (a
// character followed by a selector U+E0100-U+E01EF) is kept whole too.  True
// when the text was cut; false when it was not longer than `count` or
// `count` is 0.
bool TruncateToCharCount(std::u16string& text, std::size_t count, bool keep_whole);

// The machine's default logon user name (Winlogon "DefaultUserName", 1 to
// 256 bytes); false when absent.
bool GetDefaultLogonUserName(std::u16string& name);

// The first value of an attribute list read as a decimal number (leading
// digits, 0 when there are none).
int FirstValueAsInt(const std::vector<std::string>& values);

}  // namespace Qvpf
