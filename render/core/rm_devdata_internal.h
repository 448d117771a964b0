// The bounded readers that the device-data container and the record kinds
// share.  Each reads at the file's position and advances it; each fails
// (code 1) rather than read beyond the image.
#pragma once

#include "render/core/rm_devdata.h"

namespace rm_devdata {

WORD ReadBytes(RmDeviceDataFile* file, void* out, DWORD count);
WORD Skip(RmDeviceDataFile* file, DWORD count);
WORD ReadU8(RmDeviceDataFile* file, BYTE* value);
WORD ReadU16(RmDeviceDataFile* file, WORD* value);
WORD ReadU32(RmDeviceDataFile* file, DWORD* value);
// The bytes at the position, `count` of them in the image (null when they
// are not), and the position moved past them.
WORD Reference(RmDeviceDataFile* file, DWORD count, const BYTE** bytes);

// A text field of n bytes (a string reference or masked ANSI text).
WORD ReadTextField(RmDeviceDataFile* file, DWORD n, RmText* text);
// A 16-bit length n and, when n is not 0, a text field of n bytes.
WORD ReadCountedText(RmDeviceDataFile* file, RmText* text);
WORD ReadValue(RmDeviceDataFile* file, RmValue* value);
WORD ReadInlineValue(RmDeviceDataFile* file, RmInlineValue* value);
WORD ReadEntryList(RmDeviceDataFile* file, int kind, RmEntryList* list);
// Skips an entry list by its byte length.
WORD SkipEntryList(RmDeviceDataFile* file);
WORD Read517(RmDeviceDataFile* file, RmEntry517* entry, bool with_last_byte);

void FreeText(RmText* text);
void FreeValue(RmValue* value);
void FreeInlineValue(RmInlineValue* value);
void FreeEntryList(RmEntryList* list);

// The file that holds a record by its index byte.
inline RmDeviceDataFile* Holder(RmDeviceDataFile* a, RmDeviceDataFile* b, BYTE file_byte) {
  return file_byte == kInDdd ? a : b;
}

}  // namespace rm_devdata
