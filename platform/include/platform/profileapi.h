// INI ("private profile") files with Windows' rules.
//
// Reading
// - A file that starts with FF FE is UTF-16 LE, one that starts with EF BB BF
//   is UTF-8, any other is in the ANSI code page (CP_ACP).  The file is read
//   afresh on every call, so a change on disk is seen at once.
// - "[name]" opens a section (the name is trimmed); "key=value" lines follow.
//   Lines whose first character that is not blank is ';' are comments; blank
//   lines are skipped; lines before the first section belong to none.  A line
//   without "=" is a key with an empty value.
// - Section and key names are compared without regard to case, and every call
//   trims the names it is given of blanks and tabs, as the file's are.  The first
//   section of a name and the first key of a name in it count for lookups;
//   listings (section names, key names, section contents) give every line in
//   file order.
// - Keys and values are trimmed of blanks and tabs; a value enclosed in a pair
//   of the same quote (" or ') loses the quotes when read as one value.
//   Section contents are given as "key=value" with both sides trimmed and the
//   quotes kept.
// - A file name without any folder is looked for in the Windows folder.
//
// Buffer rules (sizes in characters; bytes for the "A" forms)
// - One value: at most size - 1 characters and a NUL; a value cut short gives
//   size - 1.  A missing file, section or key gives the default (null = "",
//   trailing blanks removed) and the last error ERROR_FILE_NOT_FOUND.
// - Lists (section names for a null section, key names for a null key,
//   section contents): each string ends with a NUL and the list with one more;
//   the result counts every character but the last NUL.  A list that does not
//   fit is cut, ends with two NULs and gives size - 2.
// - A size of 0 gives 0 and writes nothing.
//
// Writing (WritePrivateProfileStringW, WritePrivateProfileStructW)
// - A null key removes the section, a null value removes the key; otherwise
//   the key's first line is replaced by "key=value", or the key is added after
//   the last key of its section, or the section is added at the end of the
//   file.  Everything else in the file is kept as it was, line ends included.
// - The file keeps its encoding.  A new file is written in the ANSI code page
//   when every character fits in it; otherwise (and when a write brings text
//   into an ANSI file that does not fit in it) the file is written as UTF-16
//   LE with its byte-order mark, so that no text is lost.
// - Names and values that would change the file's structure are refused with
//   ERROR_INVALID_PARAMETER: a line break in any of them, "]" in a section
//   name, "=" in a key, a key that begins with ";" or "[".
// - The folder must exist; a read-only file or folder gives
//   ERROR_ACCESS_DENIED (through CreateFileW).
#pragma once

#include "platform/wintypes.h"

#ifndef ERROR_BAD_LENGTH
#define ERROR_BAD_LENGTH 24L
#endif

extern "C" {
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR default_value, LPWSTR buffer, DWORD size,
                               LPCWSTR file_name);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size,
                               LPCSTR file_name);
// The value as a number: blanks, an optional sign, then decimal digits or
// "0x" and hexadecimal digits, up to the first other character; a negative
// number gives 0; a missing key gives the default.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT default_value, LPCWSTR file_name);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file_name);
// "key=value\0key=value\0\0".
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR file_name);
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file_name);
DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR file_name);
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR file_name);
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file_name);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file_name);
// A block of bytes as upper-case hexadecimal digits followed by a checksum
// byte (the sum of the bytes modulo 256).  Reading checks both: a value of
// another length gives ERROR_BAD_LENGTH, a bad digit or checksum
// ERROR_INVALID_DATA.  A null block removes the key.
BOOL GetPrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPVOID data, UINT size, LPCWSTR file_name);
BOOL WritePrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPVOID data, UINT size, LPCWSTR file_name);
}
