// The passcode and login-name rules that the job-type dialogs, the
// print-time user-details pop-up and the job-type checks share.
#pragma once

#include <string>

#include "ui/shell/display/page_services.h"  // GetMinDigitPasscode, IsSecurePrintUserIDFromLoginName

namespace Qvpf {

class IDataMgr;

// The login name of the calling user as a user ID, cut to the "*MaxLength:"
// of "SecurePrintUserID": UTF-16 units without splitting a character when the
// job text is UTF-8, else bytes of the ANSI code page without splitting a
// double-byte character.  Without a login name (none or empty): string
// 13076, uncut.  A
// missing limit cuts nothing.  Always true.
bool GetLoginNameForUserID(std::u16string& name, IDataMgr* data_mgr);

// The ANSI-code-page cut of GetLoginNameForUserID on its own: the text's
// leading characters whose ANSI bytes fit into `limit`.
std::u16string CutToAnsiBytes(const std::u16string& text, std::size_t limit);

}  // namespace Qvpf
