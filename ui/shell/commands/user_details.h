// The user-details step that a job (or a form registration) of the
// "Standard" accounting system needs while the account pop-up is on: whether
// the print type asks for it, and the dialog "DLG_D030_EnterUserDetails" made
// by name through the display factory.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class IDataMgr;
class IDeviceModelMgr;

inline constexpr char kUserDetailsDialogName[] = "DLG_D030_EnterUserDetails";

// True when the account pop-up setting ("AccountPopup_Admin" for the
// "Administrator" account mode, else "AccountPopup_User") is "On" and the
// accounting and colour settings leave something to enter for the print type.
bool NeedsUserDetailsDialog(IDeviceModelMgr* manager, const std::string& print_type);
// Runs the dialog modal to `parent`: 1 OK (the document events' settings are
// loaded again outside the protected mode), 2 when none could be made; any
// answer but OK shows message 76.
int ShowUserDetailsDialog(IDataMgr* data_mgr, const std::u16string& string_library, HWND parent);

}  // namespace Qvpf
