// qvhost ui watermarks: the sample printer's watermarks.
#pragma once

#include "tools/qvhost/command.h"

namespace qvhost {

// args[0] is "watermarks"; the verb and its name follow.
int RunWatermarks(const Args& args);
// args[0] is "watermark": one watermark drawn by the preview or the painter
// (ui_watermark.cpp).
int RunWatermark(const Args& args);

}  // namespace qvhost
