/*
 * Delegates to the shared FillTextInserts, passing kPercentEscape for the "%%" rule.
 */
#include "ui/dialogcontrols/text_format.h"

namespace Qvpf {

std::u16string FormatDisplayText(const std::u16string& format, const std::vector<FormatArg>& args) {
  return FillTextInserts(format, args, InsertCodes::kPercentEscape);
}

}  // namespace Qvpf
