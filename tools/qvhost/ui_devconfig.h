// The "qvhost ui" sub-commands of the device configuration and the font
// substitution table (tools/qvhost/ui_devconfig.cpp).
#pragma once

#include "tools/qvhost/command.h"

namespace qvhost {

// "autoconfig" or "fonts".
bool IsDeviceConfigCommand(const Args& args);
int RunDeviceConfigCommand(const Args& args);

}  // namespace qvhost
