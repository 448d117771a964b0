// The primitives under the render core's output targets: file wrappers,
// temporary file names and the registry key under which work files are
// registered, bounded writes to the spooler, a second raw spooler job on the
// same printer, and the driver's folder and module paths.
#pragma once

#include "platform/spooler.h"
#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

// File flags of RmCreateFile.
inline constexpr DWORD kRmFileCreateAlways = 0x1;
inline constexpr DWORD kRmFileReadOnly = 0x2;

// The most bytes one WritePrinter call is given.
inline constexpr DWORD kRmPrinterChunk = 1000000;

// Characters of the temporary-key prefix, terminator included.
inline constexpr DWORD kRmTempKeyPrefixSize = 128;

HANDLE RmCreateFile(const WCHAR* name, DWORD flags);
BOOL RmReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read);
BOOL RmWriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written);
// Moves to the end of the file: the new position, or -1.
LONG RmSeekFile(HANDLE file);

// A new, empty file named "QVP....tmp" in the temporary, Windows, system or
// current folder, the first that works; 0 when none does (no fixed fallback
// name: a name anybody could create beforehand is never used).
int RmMakeTempFileName(WCHAR* name);

// WritePrinter in pieces of at most 1000000 bytes: a failed or short piece
// before the last fails the whole call (0 written); the last piece's result
// is the result.
BOOL RmWritePrinter(HANDLE printer, const void* data, DWORD count, DWORD* written);
// A new raw job ("RAW", one page open) on the printer of the handle; null on
// any failure.  Close it with EndPagePrinter, EndDocPrinter and ClosePrinter.
HANDLE RmOpenRawPrinterJob(HANDLE printer, const void* unused, const WCHAR* document, const void* unused2);

// GlobalAlloc blocks, freed by the caller; null on failure.
PRINTER_INFO_5W* RmGetPrinterInfo5(HANDLE printer);
BYTE* RmGetDriverInfo(HANDLE printer, DWORD level);
// The driver file's folder with its backslash ("C:\drivers\x64\3\").
WCHAR* RmGetDriverFolder(HANDLE printer);
// The driver folder and the module file of that kind (1, 4, 5).
WCHAR* RmGetModuleDllPath(RmPDEV* pdev, HANDLE printer, int kind);

// The process-wide temporary-key prefix (lock 2): "Software\Velmora\Print
// Driver Data\" until a job sets its driver's key.  A key of more than 127
// characters is refused (false) and the prefix stays.
bool RmSetTempKeyPrefix(const WCHAR* prefix);
void RmGetTempKeyPrefix(WCHAR* out, DWORD count);
// The prefix of a job: its driver's registry key (RmGetDriverRegistryKey);
// false when there is none or it is too long.
bool RmMakeJobTempKeyPrefix(RmPDEV* pdev, WCHAR* out);
