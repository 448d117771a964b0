// The binding of the maker's device-configuration library, an outside shared
// library in the driver's folder (its name is the description keyword
// "*DriverADCDLL:") that reads a printer's installed options, trays and
// paper.  It is reached through twelve C entry points named QVZADC_*.
//
// The binding remembers one library path per process (the first one given
// wins; a later, different one is refused), loads the library through
// KERNEL32's LoadLibraryExA for each call, finds the entry by name, calls it
// and frees the library again.  A successful ZadcLib_OpenDevice keeps one
// load until the ZadcLib_CloseDevice of its handle, so that the library's
// state behind the handle survives; every other wrapper leaves the load
// count as it found it.
//
// Every wrapper but ZadcLib_OpenDevice answers the entry's 32-bit code; 0 and
// 8 both mean success.  The binding itself answers 1 (null for the open)
// when the loader, the library or the entry cannot be had.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

namespace Qvpf {

// A device handle of the library; null when none.
using ZADCHANDLE = void*;

// The record QVZADC_GetInputTrayInfo fills (the caller's 576-byte buffer),
// and the Ex form with the media-size code at 552.
inline constexpr std::size_t kZadcTrayRecordSize = 576;
inline constexpr std::size_t kZadcTrayWidthOffset = 8;
inline constexpr std::size_t kZadcTrayLengthOffset = 12;
inline constexpr std::size_t kZadcTrayTypeOffset = 424;
inline constexpr std::size_t kZadcTrayColourOffset = 488;
inline constexpr std::size_t kZadcTrayNameBytes = 64;
inline constexpr std::size_t kZadcTrayMediaOffset = 552;
// The caller's buffer of a text value.
inline constexpr std::size_t kZadcValueTextBytes = 256;
// The longest library path the binding takes (without its NUL).
inline constexpr std::size_t kZadcMaxPath = 259;

// True when `path` is now the remembered one: the first path of the process
// (a null path, or one longer than kZadcMaxPath, is refused), or the same
// path again.
bool ZadcLib_SetLibraryPath(const char* path);
// Binds LoadLibraryExA, FreeLibrary and GetProcAddress of the loaded
// KERNEL32, once; all three or none.
bool ZadcLib_BindLoader();

ZADCHANDLE ZadcLib_OpenDevice(const char* resource_module, const char* device_module);
int ZadcLib_CloseDevice(ZADCHANDLE device);
int ZadcLib_SelectDevice(ZADCHANDLE device, HWND owner, const char* port, const char* driver,
                         const char* sys_object_id);
int ZadcLib_SetAttribute(ZADCHANDLE device, const char* name, const void* value);
int ZadcLib_GetValueBoolean(ZADCHANDLE device, const char* name, WORD index, std::int16_t* value);
int ZadcLib_GetValueInteger(ZADCHANDLE device, const char* name, WORD index, std::int32_t* value);
// `buffer` holds kZadcValueTextBytes bytes.
int ZadcLib_GetValueString(ZADCHANDLE device, const char* name, WORD index, char* buffer);
int ZadcLib_GetNumberOfInputTrayInfo(ZADCHANDLE device, std::uint32_t* count);
// `record` holds kZadcTrayRecordSize bytes.
int ZadcLib_GetInputTrayInfo(ZADCHANDLE device, WORD index, BYTE* record);
int ZadcLib_GetNumberOfInputTrayInfoEx(ZADCHANDLE device, std::uint32_t* count);
int ZadcLib_GetInputTrayInfoEx(ZADCHANDLE device, WORD index, BYTE* record);
int ZadcLib_GetCharSet(ZADCHANDLE device, std::int32_t* charset);

// Results 0 and 8 of the library.
inline bool ZadcSucceeded(int code) { return code == 0 || code == 8; }

}  // namespace Qvpf
