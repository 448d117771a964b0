// The render core's base services: the nine process-wide locks, the
// string-resource module with its language suffix, the plug-in's module
// folder, the host-program tests, the device keywords the core reads
// directly, the driver's registry key, text conversions between UTF-16 and
// the ANSI code page, and small utilities.
//
// Blocks that these functions hand out are zero-filled GlobalAlloc blocks;
// the caller frees them with GlobalFree.
#pragma once

#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

// --- Locks -------------------------------------------------------------------
// Lock 0: device data and the profile; 1: the string module and the module
// folder; 2: the temporary-key prefix; 3: the text-table selection; 4: the
// byte table; 6: the hidden-watermark time value; 7: the system version check.
inline constexpr int kRmLockCount = 9;
// Made at process attach with a spin count of 4000, removed at detach.  A lock
// that was not made is entered and left as a no-op.
void RmCreateLocks();
void RmDeleteLocks();
void RmEnterLock(int lock);
void RmLeaveLock(int lock);

// Holds a render-core lock for a scope.
class RmLockHold {
 public:
  explicit RmLockHold(int lock) : lock_(lock) { RmEnterLock(lock_); }
  RmLockHold(const RmLockHold&) = delete;
  RmLockHold& operator=(const RmLockHold&) = delete;
  ~RmLockHold() { RmLeaveLock(lock_); }

 private:
  int lock_;
};

// --- String-resource module --------------------------------------------------
// The plug-in's own module handle, stored at process attach (null: the
// executable).
void RmSetModuleHandle(HMODULE module);
// Loads the module on first use and counts one user more.
void RmLoadResourceModule(RmPDEV* pdev);
// One user less; the last one unloads the module.
void RmFreeResourceModule();
HMODULE RmGetResourceModule();
// The decimal number in string 8308 of the module.
bool RmGetResourceLanguage(DWORD* language);
// The folder of the plug-in's module file with its last backslash, cut to
// count - 1 characters; 1, or 0 when the file name cannot be read.
int RmGetModuleFolder(WCHAR* out, DWORD count);
// Replaces a module file name (at most 260 characters, in place) by its form
// for the user's UI language ("name_1041.dll") when that file exists.
void RmLocalizeModuleName(WCHAR* name);

// --- Host program ------------------------------------------------------------
// The file name of the process's first command-line argument (new block).
WCHAR* RmGetHostName();
bool RmIsSplwow64Host();
bool RmIsSpecialHost();
// The 24 characters that identify a host name (its first 8 characters in
// lower case, scrambled and base64-encoded) into `out` of 25 bytes; false
// when a step fails (the output is then empty).
bool RmEncodeHostName(const WCHAR* host, char* out);

// --- Device keywords ---------------------------------------------------------
bool RmHasCapability(RmPDEV* pdev, DWORD code);
int RmGetColorDeviceKind(RmPDEV* pdev, BYTE* kind);
int RmGetDeviceMode(RmPDEV* pdev, BYTE* mode);
int RmGetDeviceModeClass(RmPDEV* pdev);
int RmGetFontStreamMode(RmPDEV* pdev, DWORD* mode);
// Module kinds: 1 "*RMVskDLL:", 4 "*RMVskIFDLL:", 5 "*RMMMRDLL:".
int RmGetModuleKeyValue(RmPDEV* pdev, int kind, WCHAR** name);
WCHAR* RmGetFormFolder(RmPDEV* pdev);
int RmGetFeatureRange(IRmPluginPdev* plugin, const char* feature, LONG* minimum, LONG* maximum);
// The driver's registry key path with a backslash (at most 511 characters);
// 1 when it is empty (the block is still handed out).
int RmGetDriverRegistryKey(RmPDEV* pdev, WCHAR** key);

// --- Numbers, files, folders, system -----------------------------------------
// "0x" and hexadecimal digits, or decimal digits; 32 bits, wrapping.
bool RmParseNumber(const WCHAR* text, DWORD* value);
DWORD RmGetFileSize(const WCHAR* name);
// "<drive of the Windows folder>DEBUG_LOG\WIN2000", each level made when
// missing, into 260 characters.
int RmGetDebugLogFolder(WCHAR* buffer);
bool RmIsWindowsXPOrLater();

// --- Text conversion ---------------------------------------------------------
UINT RmResolveCodePage(UINT code_page);
int RmWideToAnsiAlloc(const WCHAR* text, char** block, DWORD* length);
int RmAnsiToWideAlloc(const char* text, WCHAR** block, DWORD* count);
int RmWideToAnsiBuffer(UINT code_page, const WCHAR* text, char* buffer, int size);
char* RmWideToAnsiNew(const WCHAR* text);
int RmAnsiToWideBuffer(UINT code_page, WCHAR* buffer, const char* text, int count);
WCHAR* RmAnsiToWideNew(const char* text, DWORD* count);
// As RmAnsiToWideNew over `length` bytes, which need not be terminated.
WCHAR* RmAnsiToWideNewN(const char* text, DWORD length, DWORD* count);
WCHAR* RmAnsiToWideFixed(WCHAR* buffer, const char* text, int count);

// --- Small helpers -----------------------------------------------------------
// A zero-filled GlobalAlloc block.
void* RmAlloc(SIZE_T bytes);
void RmFree(void* block);
// A zero-filled movable block, locked; its address or null.
void* RmAllocLocked(SIZE_T bytes);
// Unlocks and frees a block of RmAllocLocked (null: nothing).
void RmFreeLocked(void* address);
WCHAR* RmWideDup(const WCHAR* text);
std::size_t RmWideLength(const WCHAR* text);
