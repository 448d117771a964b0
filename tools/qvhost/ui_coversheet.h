// qvhost ui coversheet: the fax cover sheet of a sample information block.
#pragma once

#include "tools/qvhost/command.h"

namespace qvhost {

// args[0] is "coversheet" (ui_coversheet.cpp).
int RunCoverSheet(const Args& args);

}  // namespace qvhost
