// The process environment as Windows programs see it: the layer keeps its own
// block of variables, apart from the POSIX environment of the test process.
//
// Names are compared without regard to case and keep the case they were set
// with.  The block is filled on first use after each reset from the layer's
// state at that moment (the system profile's user name, the Windows folder):
//   SystemRoot, windir   the Windows folder ("C:\Windows")
//   SystemDrive          "C:"
//   USERNAME             the profile's user name
//   COMPUTERNAME         the profile's computer name
//   USERPROFILE          "C:\Users\<user>"
//   APPDATA              "C:\Users\<user>\AppData\Roaming"
//   LOCALAPPDATA         "C:\Users\<user>\AppData\Local"
//   TEMP, TMP            "C:\Users\<user>\AppData\Local\Temp" (GetTempPathW's folder)
//   ProgramData, ALLUSERSPROFILE   "C:\ProgramData"
//   PUBLIC               "C:\Users\Public"
//   ProgramFiles         "C:\Program Files"
//   OS                   "Windows_NT"
// A test that changes the profile or the Windows folder after the first use
// calls plat::ReseedEnvironment() to fill the block again.
//
// The command line (GetCommandLineW) is the executable's file name as
// GetModuleFileNameW(NULL) reports it, in quotes, until a test sets another
// (plat::SetCommandLine); a reset returns to that default.
#pragma once

#include <string>
#include <string_view>

#include "platform/wintypes.h"

extern "C" {
// The length without the NUL when the value fits; the size needed with the
// NUL when it does not (or the buffer is null); 0 with ERROR_ENVVAR_NOT_FOUND
// for a variable that is not set.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// A null value removes the variable.  A name that is empty or holds "="
// fails with ERROR_INVALID_PARAMETER.
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
// Replaces every %NAME% of a set variable by its value; a %NAME% that is not
// set stays as it is (its closing "%" may open the next name) and a lone "%"
// stays.  The result is the size needed with the NUL, whether or not it fit;
// 0 only on a null source.
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);
DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size);
// The same for the user of a token (the layer has one user: the token is not
// used).  FALSE with ERROR_INSUFFICIENT_BUFFER when the result does not fit.
BOOL ExpandEnvironmentStringsForUserW(HANDLE token, LPCWSTR source, LPWSTR destination, DWORD size);
// The process's command line.  The text stays valid until the next
// plat::SetCommandLine or reset.
LPWSTR GetCommandLineW();
}

namespace plat {
// Test API: fills the block again from the current profile and paths.
void ReseedEnvironment();
// The current value, or nothing.
bool GetEnvironmentValue(std::u16string_view name, std::u16string* value);
// What GetCommandLineW answers from now on.
void SetCommandLine(std::u16string_view command_line);
}  // namespace plat
