// Small helpers of the job header writer over the device-model manager: the
// UTF-8 switch of job texts and the number of an attribute's first value.
// The text helpers of the settings (settings/text_helpers.h,
// settings/model_helpers.h) serve the rest.
#pragma once

#include <string>
#include <vector>

#include "devmodel/idevice_model_mgr.h"
#include "settings/model_helpers.h"
#include "settings/text_helpers.h"

namespace Qvpf {

// True when "pfsst_PJLUTF8" reads "On" (false without a manager).
bool IsPjlUtf8Setting(IDeviceModelMgr* manager);

// The first value of an attribute list read as a decimal number (leading
// digits, 0 when there are none).
int FirstValueAsInt(const std::vector<std::string>& values);

}  // namespace Qvpf
