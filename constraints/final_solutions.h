// The solution search that actions, the data manager and the forwarding
// handlers run: the handler's own search (through its virtual slot, so an
// override applies), followed on a customised driver by the checks of the
// features its pre-configuration locks.
#pragma once

#include <string>

#include "constraints/cst_info.h"
#include "platform/wintypes.h"

namespace Qvpf {

class ICstHandler;

// The changes that make the feature's option valid, in `solutions` (the
// caller passes a fresh record).  False when the search fails; the record's
// flags then say what the user is to be told.
bool FindFinalSolutions(ICstHandler* handler, DEVMODEW* devmode, DWORD size, const std::string& feature,
                        const std::string& option, CFinalSolutionsInfo& solutions);

}  // namespace Qvpf
