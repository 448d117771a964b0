// Debugger output: OutputDebugStringW keeps every text it is given, in call
// order, for the tests to read (no debugger is attached).
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

extern "C" {
// A null text is kept as an empty one.
void OutputDebugStringW(LPCWSTR text);
}

namespace plat {
// The texts passed to OutputDebugStringW since the last reset, in order.
std::vector<std::u16string> DebugOutput();
}  // namespace plat
