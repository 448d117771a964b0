// The DeviceCapabilities questions that the user-interface plug-in answers.
#pragma once

#include "platform/wintypes.h"

namespace Qvpf {

// True for the DeviceCapabilities indexes that the user-interface plug-in
// answers itself (the others are left to the core driver).
bool IsOemUIMethodSupported(WORD capability, bool postscript);

}  // namespace Qvpf
