// Automation strings (BSTR): UTF-16 texts with their byte length in the four
// bytes before the pointer and a NUL after the text, from the task allocator.
#pragma once

#include "platform/wintypes.h"

using BSTR = WCHAR*;

extern "C" {
// Null for a null text.
BSTR SysAllocString(const WCHAR* text);
// `length` characters copied from `text` (zeros when it is null).
BSTR SysAllocStringLen(const WCHAR* text, UINT length);
void SysFreeString(BSTR text);
// 0 for null.
UINT SysStringLen(BSTR text);
}

namespace plat {
// BSTRs allocated and not yet freed.
long LiveBstrs();
}  // namespace plat
