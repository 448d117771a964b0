// The printer's data values under "PrinterDriverData" (typed readers and
// writers over the spooler's GetPrinterDataExW family) and the printer
// identifier "PRNID" kept among them.  Every function takes a printer handle
// that the caller opened and still owns; none closes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

// "PrinterDriverData", or "PrinterDriverData\<sub_key>" when a sub-key is
// given.
std::u16string PrinterDataKey(const std::u16string& sub_key);

// Readers.  A missing value, or one of another type than the reader needs,
// gives false; `text` and `value` are then left alone and the lists stay
// empty (they are emptied first).
bool GetPrinterDataString(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                          std::u16string& text);
bool GetPrinterDataMultiString(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                               std::vector<std::u16string>& list);
bool GetPrinterDataDword(HANDLE printer, const std::u16string& sub_key, const std::u16string& name, DWORD& value);
bool GetPrinterDataBinary(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                          std::vector<BYTE>& bytes);
// Reads a REG_BINARY value into the caller's buffer.  When `*size` is below
// the value's size (or there is no buffer), the value's size is stored in
// `*size` and the answer is false; on success `*size` is left as it was.
bool GetPrinterDataBinaryToBuffer(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                                  DWORD* size, BYTE* buffer);
// A copy of a value of any type directly under "PrinterDriverData", with its
// size in `*size`; null when the value is missing or empty.
std::unique_ptr<BYTE[]> GetPrinterDataAlloc(HANDLE printer, const std::u16string& name, DWORD* size);

// Writers and the deleter: true when the spooler reports success.
bool SetPrinterDataString(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                          const std::u16string& text);
// Each string with its NUL, then one more NUL (an empty list writes one NUL).
bool SetPrinterDataMultiString(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                               const std::vector<std::u16string>& list);
bool SetPrinterDataDword(HANDLE printer, const std::u16string& sub_key, const std::u16string& name, DWORD value);
// The bytes are taken over and released once written.
bool SetPrinterDataBinaryVector(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                                std::vector<BYTE> bytes);
// Directly under "PrinterDriverData"; false without a call when `name` or
// `data` is null or `size` is 0.
bool SetPrinterDataBinaryRaw(HANDLE printer, const WCHAR* name, const void* data, DWORD size);
// False without a call when the name is empty, `data` is null or `size` is 0.
bool SetPrinterDataBinary(HANDLE printer, const std::u16string& sub_key, const std::u16string& name, const void* data,
                          DWORD size);
// False without a call when the name is empty.
bool DeletePrinterDataValue(HANDLE printer, const std::u16string& sub_key, const std::u16string& name);

// The printer identifier: "PRNID" when it is stored, else a new one (the
// driver's name, ":" and a new UUID) that is stored first.  False, with
// nothing given, when no identifier is stored and the new one cannot be
// (a handle without the right to change the printer's data).
bool GetPrinterId(HANDLE printer, std::u16string* id);
bool SetPrinterId(HANDLE printer, const std::u16string& id);

}  // namespace Qvpf
