// Code-page conversions over iconv.  CP_ACP is the profile's ANSI code page
// (1252 by default, see profile.h); 65001, 932, 936, 949, 950, 437, 850 and
// 1250 to 1258 are known, plus 20127 (US-ASCII) and 28591 to 28599 (ISO 8859).
#pragma once

#include "platform/wintypes.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define WC_ERR_INVALID_CHARS 0x00000080

extern "C" {
// Windows' rules: a length of -1 takes the text with its NUL and counts it in
// the result; an output size of 0 asks for the size needed; a short output
// fails with ERROR_INSUFFICIENT_BUFFER; an unknown code page with
// ERROR_INVALID_PARAMETER.  Bytes that do not decode become U+FFFD unless
// MB_ERR_INVALID_CHARS is given (then ERROR_NO_UNICODE_TRANSLATION); text that
// does not encode becomes the default character ("?" unless one is given).
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR source, int source_length, LPWSTR target,
                        int target_length);
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR source, int source_length, LPSTR target, int target_length,
                        LPCSTR default_char, BOOL* used_default_char);
BOOL IsDBCSLeadByte(BYTE test_char);
BOOL IsDBCSLeadByteEx(UINT code_page, BYTE test_char);
UINT GetACP();
UINT GetOEMCP();
BOOL IsValidCodePage(UINT code_page);
}
