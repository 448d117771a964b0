// The colours of the header and footer text, by the option keyword of
// "HFFontColor": what the dialog's colour list draws as swatches and what
// the stamped text is printed in.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

// The colour of a keyword of the table; false for any other keyword.
bool HeaderFooterColor(const std::string& keyword, COLORREF& color);

}  // namespace Qvpf
