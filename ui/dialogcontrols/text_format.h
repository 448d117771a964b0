// The one formatter of the texts that the plug-in uses as formats: option
// display texts such as the custom size's ("%s x %s mm"), the zoom text
// ("%d%%") and other resource strings.  Those texts come from the device
// description and the resource libraries, so they are never handed to printf:
// "%s" and "%d" take the arguments in order (a number is written in decimal,
// whichever of the two it meets), "%%" becomes "%", and every other "%"
// sequence, or a placeholder past the last argument, is kept as text.
#pragma once

#include <string>
#include <vector>

#include "common/text_fill.h"

namespace Qvpf {

using FormatArg = TextInsert;

std::u16string FormatDisplayText(const std::u16string& format, const std::vector<FormatArg>& args);

}  // namespace Qvpf
