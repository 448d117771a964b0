// Everything the platform layer offers in place of <windows.h>.  The socket
// headers (winsock.h, iphlpapi.h, network.h) are not included: they carry
// Windows' socket values and cannot meet the C library's socket headers.
#pragma once

#include "platform/codepage.h"
#include "platform/com.h"
#include "platform/environment.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/memory.h"
#include "platform/profileapi.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/spooler.h"
#include "platform/sync.h"
#include "platform/sysinfo.h"
#include "platform/timeapi.h"
#include "platform/user.h"
#include "platform/wintypes.h"
