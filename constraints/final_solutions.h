// The solution search that the actions and the data manager use: the
// handler's FindSolutions and, on a customised driver, a check of the found
// changes against the features that the driver's pre-configuration locks.
// When a locked feature stands in the way, two repairs are tried (the
// "MultipleUp"/"ImageOrder" pair and a replacement paper size); otherwise
// the final information is marked so that the actions warn the user (its
// no-solution and installable-option flags).  A replacement paper size
// becomes the only solution, marked to be applied although the search
// failed.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class CFinalSolutionsInfo;
class ICstHandler;

// `final` is a fresh final information.  False when the search fails or a
// locked feature blocks it; the handler's what-if model keeps no pending
// options afterwards.
bool FindFinalSolutions(ICstHandler* handler, DEVMODEW* devmode, DWORD size, const std::string& feature,
                        const std::string& option, CFinalSolutionsInfo& final);

}  // namespace Qvpf
