// Everything the platform layer offers in place of <windows.h>.
#pragma once

#include "platform/codepage.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/wintypes.h"
#include "platform/sysinfo.h"
#include "platform/sync.h"
#include "platform/timeapi.h"
#include "platform/profileapi.h"
#include "platform/memory.h"
#include "platform/environment.h"
#include "platform/shell.h"
