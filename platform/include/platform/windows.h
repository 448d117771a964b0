// Everything the platform layer offers in place of <windows.h>.
#pragma once

#include "platform/codepage.h"
#include "platform/com.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/user.h"
#include "platform/wintypes.h"
#include "platform/sysinfo.h"
