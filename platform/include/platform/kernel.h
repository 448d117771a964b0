// Kernel calls: last error, handles, files and folders.  Paths go through the
// path mapper (paths.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/wintypes.h"

// ---------------------------------------------------------------------------
// Last error (one per thread) and handles
// ---------------------------------------------------------------------------
extern "C" {
DWORD GetLastError();
void SetLastError(DWORD error);
BOOL CloseHandle(HANDLE handle);
// number * numerator / denominator computed in 64 bits and rounded half away
// from zero; -1 for a zero denominator or a result outside 32 bits.
int MulDiv(int number, int numerator, int denominator);
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define FILE_ATTRIBUTE_DEVICE 0x00000040

#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u
// Opens a symbolic link itself: the layer refuses to follow a link then.
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000u

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using PWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
static_assert(sizeof(WIN32_FIND_DATAW) == 592);

struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
};

extern "C" {
// File semantics worth knowing:
// - A file or folder without any POSIX write bit is read-only, also for root:
//   writing to it, or creating a file in such a folder, fails with
//   ERROR_ACCESS_DENIED.  FILE_ATTRIBUTE_READONLY at creation makes such a file.
// - Sharing modes are accepted and not enforced.
// - Regular files report FILE_ATTRIBUTE_ARCHIVE, plus READONLY when read-only.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags_and_attributes, HANDLE template_file);
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags_and_attributes, HANDLE template_file);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD to_read, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD to_write, LPDWORD written, LPOVERLAPPED overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position, DWORD method);
DWORD GetFileSize(HANDLE file, LPDWORD size_high);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME last_access, LPFILETIME last_write);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* last_access, const FILETIME* last_write);
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info);

BOOL DeleteFileW(LPCWSTR name);
BOOL DeleteFileA(LPCSTR name);
BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL fail_if_exists);
BOOL MoveFileW(LPCWSTR existing, LPCWSTR target);
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags);
BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES security);
BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryW(LPCWSTR name);
DWORD GetFileAttributesW(LPCWSTR name);
DWORD GetFileAttributesA(LPCSTR name);
BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes);

// Wildcards * and ? in the last component, matched without regard to case;
// "." and ".." are not listed.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
BOOL FindClose(HANDLE find);

// "C:\Users\<user>\AppData\Local\Temp\": made on first use, mode 0700.
DWORD GetTempPathW(DWORD buffer_length, LPWSTR buffer);
DWORD GetTempPathA(DWORD buffer_length, LPSTR buffer);
UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR temp_file_name);
DWORD GetCurrentDirectoryW(DWORD buffer_length, LPWSTR buffer);
// The absolute form of a path, by text alone (the file need not exist): a
// relative path is taken from the current directory, "\a" and "C:a" from the
// root of their drive (C: for the former), "/" becomes "\", "." and ".."
// components fold (never above the drive or the UNC share), and trailing dots
// and blanks of the last component go.  A "\\?\" or "\\.\" path is given
// back as it is.  Result as for GetCurrentDirectoryW; `file_part` (optional)
// points at the last component in the buffer, null when the path ends with a
// separator.  0 with ERROR_INVALID_PARAMETER for a null or empty name.
DWORD GetFullPathNameW(LPCWSTR name, DWORD buffer_length, LPWSTR buffer, LPWSTR* file_part);
// The short form of the path of an existing file or folder.  The drive's
// file systems keep no 8.3 names, so it is the path as given.  The length
// without the terminator, or the size needed (terminator included) when the
// buffer is too small; 0 with ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND
// when nothing is there, ERROR_INVALID_PARAMETER for a null name.
DWORD GetShortPathNameW(LPCWSTR long_path, LPWSTR short_path, DWORD buffer_length);
DWORD GetWindowsDirectoryW(LPWSTR buffer, UINT size);
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);
}

// ---------------------------------------------------------------------------
// Debug output: what a debugger would show, kept in order for tests.
// ---------------------------------------------------------------------------
extern "C" {
void OutputDebugStringW(LPCWSTR text);
// In the ANSI code page.
void OutputDebugStringA(LPCSTR text);
// FALSE: no debugger is attached (tests may say otherwise).
BOOL IsDebuggerPresent();
}

namespace plat {
// Every text given to OutputDebugString since the last reset, oldest first
// (a null text is kept as an empty one).
std::vector<std::u16string> DebugOutput();
void ClearDebugOutput();
void SetDebuggerPresent(bool present);
}  // namespace plat

namespace plat {
// The free space of the drives as WriteFile sees it: with a budget, writes
// take at most that many more bytes in all and then fail with
// ERROR_DISK_FULL (the bytes that fit are written and counted); none (the
// default, and after a reset) leaves the space unlimited.
void SetDiskFreeBytes(std::optional<std::uint64_t> bytes);
// The bytes ReadFile has delivered from the file at `path` (a Windows path)
// since the last reset, over all its handles.
std::uint64_t FileBytesRead(std::u16string_view path);
}  // namespace plat

namespace plat {
// FILETIME <-> POSIX time (seconds and nanoseconds since 1970).
FILETIME FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds);
void UnixFromFileTime(const FILETIME& ft, std::int64_t* seconds, std::int64_t* nanoseconds);
// Maps a POSIX errno to the Win32 error that Windows gives in its place.
DWORD Win32ErrorFromErrno(int err);
}  // namespace plat
