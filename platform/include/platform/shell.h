// Shell folders and the shell's folder and path helpers.
//
// Known folders (for the profile's user name <user>):
//   CSIDL_PERSONAL          C:\Users\<user>\Documents
//   CSIDL_APPDATA           C:\Users\<user>\AppData\Roaming
//   CSIDL_LOCAL_APPDATA     C:\Users\<user>\AppData\Local
//   CSIDL_PROFILE           C:\Users\<user>
//   CSIDL_COMMON_APPDATA    C:\ProgramData
//   CSIDL_COMMON_DOCUMENTS  C:\Users\Public\Documents
//   CSIDL_WINDOWS           the Windows folder (paths.h)
//   CSIDL_SYSTEM            its System32 folder
//   CSIDL_PROGRAM_FILES     C:\Program Files
// As on an installed system these folders always exist: SHGetFolderPathW
// makes the folder when it is missing, with or without CSIDL_FLAG_CREATE.
// A test makes a query fail with plat::FailFolderQuery.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/wintypes.h"

#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROFILE 0x0028
#define CSIDL_COMMON_DOCUMENTS 0x002E
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

extern "C" {
// The folder into a buffer of MAX_PATH characters: S_OK, E_INVALIDARG for an
// unknown folder or a null buffer, or the failure a test set (the buffer is
// then the empty text).
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);

// Makes a folder and every folder above it that is missing: ERROR_SUCCESS;
// ERROR_ALREADY_EXISTS when it was there (ERROR_FILE_EXISTS when a file of
// that name is); ERROR_BAD_PATHNAME for a path that is not absolute;
// ERROR_FILENAME_EXCED_RANGE for one of 248 characters or more (the longest
// folder name CreateDirectoryW takes is MAX_PATH - 12);
// ERROR_PATH_NOT_FOUND for a drive that does not exist; ERROR_ACCESS_DENIED
// when a folder on the way is read-only.  The result is also the last error.
int SHCreateDirectoryExW(HWND owner, LPCWSTR path, const SECURITY_ATTRIBUTES* security);
int SHCreateDirectory(HWND owner, LPCWSTR path);

// FILE_ATTRIBUTE_DIRECTORY for a folder, else FALSE.
BOOL PathIsDirectoryW(LPCWSTR path);
BOOL PathFileExistsW(LPCWSTR path);

// Splits a command line into arguments by Windows' rules: the first (the
// program) runs to the next quote when it starts with one, else to the first
// blank or tab; in the others blanks and tabs separate outside quotes, 2n
// backslashes before a quote give n and the quote opens or closes a quoted
// part, 2n + 1 give n and a literal quote, other backslashes stay, and "" inside
// a quoted part is a literal quote.  An empty line gives the executable's
// file name alone.  One LocalAlloc block (pointers, then the texts) that the
// caller frees with LocalFree; null with ERROR_INVALID_PARAMETER when
// `count` is null.
LPWSTR* CommandLineToArgvW(LPCWSTR command_line, int* count);

// Nothing is started: each call is recorded and answers what the test
// queued (plat::QueueShellExecuteAnswers) or its handler, else 42 (above 32:
// success).  Answers of 32 or less are Windows' errors (SE_ERR_*).
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder, INT show);
}

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#define SE_ERR_DLLNOTFOUND 32

namespace plat {
struct ShellExecuteRecord {
  HWND owner = nullptr;
  std::u16string verb, file, parameters, folder;
  int show = 0;
  INT_PTR answer = 0;
};
std::vector<ShellExecuteRecord> ShellExecuteCalls();
void QueueShellExecuteAnswers(std::vector<INT_PTR> answers);
void SetShellExecuteHandler(std::function<INT_PTR(const ShellExecuteRecord& call)> handler);

// Test API: SHGetFolderPathW for this folder (without flags) fails with the
// result given; S_OK lets it answer again.  A reset clears every failure.
void FailFolderQuery(int folder, HRESULT result);
// The Windows path of a known folder (as SHGetFolderPathW answers it, without
// making it); empty for an unknown folder.
std::u16string KnownFolderPath(int folder);
}  // namespace plat
