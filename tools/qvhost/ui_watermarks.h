// qvhost ui watermarks: the sample printer's watermarks.
#pragma once

#include "tools/qvhost/command.h"

namespace qvhost {

// args[0] is "watermarks"; the verb and its name follow.
int RunWatermarks(const Args& args);

}  // namespace qvhost
