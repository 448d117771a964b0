// Small helpers of the job header writer: the number of an attribute's first
// value.  The settings' helpers serve the rest (settings/text_helpers.h,
// settings/model_helpers.h, and settings/rule_helpers.h for the UTF-8 switch
// of job texts).
#pragma once

#include <string>
#include <vector>

#include "devmodel/idevice_model_mgr.h"
#include "settings/model_helpers.h"
#include "settings/rule_helpers.h"
#include "settings/text_helpers.h"

namespace Qvpf {

// The first value of an attribute list read as a decimal number (leading
// digits, 0 when there are none).
int FirstValueAsInt(const std::vector<std::string>& values);

}  // namespace Qvpf
