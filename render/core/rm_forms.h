// The spooler's forms as the render core reads them: sizes and imageable
// area in 0.1 mm (the spooler keeps 1/1000 mm).
#pragma once

#include "platform/wintypes.h"

struct RmSpoolerForm {
  LONG width, height;
  LONG left, top, right, bottom;
  WCHAR name[32];
  DWORD flags;
};

inline constexpr int kRmFormFound = 1;
inline constexpr int kRmFormBeyondList = 2;
inline constexpr int kRmFormSpoolerFailed = 3;
inline constexpr int kRmFormBadArgument = 10;

// The form of that name (GetFormW), or without a name the form at the
// 1-based index of the spooler's list (EnumFormsW).
int RmGetSpoolerForm(HANDLE printer, const WCHAR* name, DWORD index, RmSpoolerForm* out);
