// qvhost ui sheet: the sample printer's property sheets and their pages.
#pragma once

#include "tools/qvhost/command.h"

namespace qvhost {

// args[0] is "sheet".
int RunUiSheet(const Args& args);

}  // namespace qvhost
