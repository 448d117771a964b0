// Windows data types, result codes and structures as the drivers see them.
//
// Widths follow 64-bit Windows (LLP64): LONG and DWORD are 32 bits, pointers
// and the *_PTR types are 64 bits.  Wide text is UTF-16 (char16_t).  Every
// structure that crosses a byte boundary (DEVMODEW, LOGFONTW, ...) has the
// exact Windows layout, checked by the static_asserts at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Scalars
// ---------------------------------------------------------------------------
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using INT = std::int32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using UCHAR = std::uint8_t;
using CHAR = char;
using WCHAR = char16_t;
using BOOL = std::int32_t;
using BOOLEAN = std::uint8_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORDLONG = std::uint64_t;
using DWORD64 = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using SSIZE_T = std::ptrdiff_t;
using LANGID = WORD;
using LCID = DWORD;
using LCTYPE = DWORD;
using ATOM = WORD;
using COLORREF = DWORD;
using HRESULT = std::int32_t;
using LRESULT = LONG_PTR;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using FLOAT = float;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using PBYTE = BYTE*;
using LPBYTE = BYTE*;
using PDWORD = DWORD*;
using LPDWORD = DWORD*;
using PLONG = LONG*;
using LPLONG = LONG*;
using PULONG = ULONG*;
using LPSTR = char*;
using LPCSTR = const char*;
using PSTR = char*;
using PCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;
using PWCHAR = WCHAR*;

// The UTF-16 string type of the whole system (Windows' std::wstring).
using wstring16 = std::u16string;

#ifndef TRUE
// Any nonzero BOOL counts as true, so test a result against FALSE or zero rather than for equality
// with TRUE. The #ifndef guards leave a definition from another header in place.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
// As on Windows, the 260 includes the terminating null, so a buffer of this size holds a path of
// at most 259 characters.
#define MAX_PATH 260

// Calling conventions mean nothing on x86-64 Linux; kept so declarations read
// as the Windows ones do.
#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE

// Each argument is cut to its low 8 bits before joining, so stray high bits cannot leak into the
// other half: MAKEWORD(0x34, 0x12) gives 0x1234, and so does MAKEWORD(0xFF34, 0x12).
#define MAKEWORD(lo, hi) static_cast<WORD>((static_cast<BYTE>(lo)) | (static_cast<WORD>(static_cast<BYTE>(hi)) << 8))
// The high half is widened to DWORD before the shift. A WORD alone would promote to signed int,
// and shifting 0x8000 by 16 would run into its sign bit. MAKELONG(1, 0x8000) has the bits
// 0x80000001 and so reads as a negative LONG.
#define MAKELONG(lo, hi) static_cast<LONG>((static_cast<WORD>(lo)) | (static_cast<DWORD>(static_cast<WORD>(hi)) << 16))
#define LOWORD(l) static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff)
// Takes bits 16 to 31 even when the argument is 64 bits wide; anything above is masked off,
// including the sign extension of a negative LONG. For 0x12345678 this gives 0x1234 and LOWORD
// gives 0x5678.
#define HIWORD(l) static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff)
#define LOBYTE(w) static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff)
#define HIBYTE(w) static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff)
// The primary language fills the low 10 bits and the sublanguage the 6 bits above: MAKELANGID(9,
// 1) is 0x0400 | 0x0009 = 0x0409. PRIMARYLANGID and SUBLANGID split it again into 9 and 1. The
// primary value is not masked here, so it must stay below 0x400.
#define MAKELANGID(p, s) static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p))
#define PRIMARYLANGID(lgid) static_cast<WORD>(static_cast<WORD>(lgid) & 0x3ff)
#define SUBLANGID(lgid) static_cast<WORD>(static_cast<WORD>(lgid) >> 10)
// Carries a 16-bit resource number in a pointer-typed value. The result must never be
// dereferenced; callers tell it from a real name with IS_INTRESOURCE. Numbers above 65535 are
// truncated, so 65537 becomes 1.
#define MAKEINTRESOURCEW(i) reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i)))
#define MAKEINTRESOURCEA(i) reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i)))
// True when nothing is set above the low 16 bits, which includes a null pointer. Code that must
// tell null from a resource number has to test for null first.
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

// ---------------------------------------------------------------------------
// Handles: distinct pointer types, as with STRICT.
// ---------------------------------------------------------------------------
using HANDLE = void*;
using PHANDLE = HANDLE*;
// Gives each handle name its own struct, so passing an HKEY where an HWND is expected fails to
// compile, while any of them still converts implicitly to the void* HANDLE. The struct is only a
// tag for the type system. The macro ends without a semicolon because each use supplies it.
#define QV_DECLARE_HANDLE(name) \
  struct name##__ {             \
    int unused;                 \
  };                            \
  using name = name##__*
QV_DECLARE_HANDLE(HINSTANCE);
QV_DECLARE_HANDLE(HKEY);
QV_DECLARE_HANDLE(HWND);
QV_DECLARE_HANDLE(HDC);
QV_DECLARE_HANDLE(HRSRC);
QV_DECLARE_HANDLE(HICON);
QV_DECLARE_HANDLE(HBITMAP);
QV_DECLARE_HANDLE(HBRUSH);
QV_DECLARE_HANDLE(HFONT);
QV_DECLARE_HANDLE(HPEN);
QV_DECLARE_HANDLE(HMENU);
using HMODULE = HINSTANCE;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HGDIOBJ = void*;
using PHKEY = HKEY*;

// All bits set, so it is not null: a test for a null handle does not catch it, and a test against
// this value does not catch null. Check for the one the called function returns on failure.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
// This is also a possible low half of a real file size. On Windows, callers that can meet such
// files consult GetLastError before treating it as a failure, and the same holds for
// INVALID_SET_FILE_POINTER.
#define INVALID_FILE_SIZE (static_cast<DWORD>(0xFFFFFFFF))
#define INVALID_SET_FILE_POINTER (static_cast<DWORD>(-1))
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(-1))

// Standard rights, shared by every securable object (keys, printers, events).
#define DELETE 0x00010000L
#define READ_CONTROL 0x00020000L
#define WRITE_DAC 0x00040000L
#define WRITE_OWNER 0x00080000L
#define SYNCHRONIZE 0x00100000L
// The four rights DELETE, READ_CONTROL, WRITE_DAC and WRITE_OWNER together (0x10000 + 0x20000 +
// 0x40000 + 0x80000); STANDARD_RIGHTS_ALL adds SYNCHRONIZE to reach 0x1F0000.
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
// The read, write and execute forms are all the same bit, so testing for one of them cannot tell
// which kind of access was asked for. The object's specific rights have to do that.
#define STANDARD_RIGHTS_READ READ_CONTROL
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#define STANDARD_RIGHTS_EXECUTE READ_CONTROL
#define STANDARD_RIGHTS_ALL 0x001F0000L
#define MAXIMUM_ALLOWED 0x02000000L

// ---------------------------------------------------------------------------
// HRESULT codes
// ---------------------------------------------------------------------------
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
// Only the sign bit decides. S_FALSE (1) therefore counts as success, and code that cares about
// the difference must compare with S_OK.
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
// Codes such as 0x80004005 do not fit a signed 32-bit value, so the literal passes through an
// unsigned type and keeps its bits as a negative HRESULT (-2147467259 here). The result stays a
// constant expression, usable in case labels.
#define QV_HR(x) static_cast<HRESULT>(static_cast<std::uint32_t>(x))
#define S_OK QV_HR(0x00000000)
#define S_FALSE QV_HR(0x00000001)
#define E_NOTIMPL QV_HR(0x80004001)
#define E_NOINTERFACE QV_HR(0x80004002)
#define E_POINTER QV_HR(0x80004003)
#define E_ABORT QV_HR(0x80004004)
#define E_FAIL QV_HR(0x80004005)
#define E_UNEXPECTED QV_HR(0x8000FFFF)
// This and the next three are Win32 codes in HRESULT form: 5, 6, 14 and 87 in the low 16 bits. Out
// of memory matches ERROR_OUTOFMEMORY (14), not ERROR_NOT_ENOUGH_MEMORY (8), which converts to
// 0x80070008.
#define E_ACCESSDENIED QV_HR(0x80070005)
#define E_HANDLE QV_HR(0x80070006)
#define E_OUTOFMEMORY QV_HR(0x8007000E)
#define E_INVALIDARG QV_HR(0x80070057)
#define CLASS_E_NOAGGREGATION QV_HR(0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE QV_HR(0x80040111)
#define REGDB_E_CLASSNOTREG QV_HR(0x80040154)
#define CO_E_NOTINITIALIZED QV_HR(0x800401F0)
#define RPC_E_CHANGED_MODE QV_HR(0x80010106)

#define FACILITY_WIN32 7
// Zero stays S_OK, and a value with the top bit set is taken as an HRESULT already and returned as
// is, so converting twice does no harm. Any other code keeps its low 16 bits and gains facility 7
// and the failure bit: 2 becomes 0x2 | 0x70000 | 0x80000000 = 0x80070002.
constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t x) {
  return static_cast<HRESULT>(x) <= 0 ? static_cast<HRESULT>(x)
                                      : static_cast<HRESULT>((x & 0x0000FFFFu) | (FACILITY_WIN32 << 16) | 0x80000000u);
}
// Drops the facility and the failure bit, so 0x80070057 gives 87. The result is a Win32 error code
// only when the facility is FACILITY_WIN32.
#define HRESULT_CODE(hr) ((hr)&0xFFFF)

// ---------------------------------------------------------------------------
// Win32 error codes
// ---------------------------------------------------------------------------
#define ERROR_SUCCESS 0L
// The L suffix makes these constants 64-bit on x86-64 Linux, whereas DWORD and LONG are 32-bit
// here. Comparisons still work, because every DWORD value fits the wider type, but a variadic call
// or template deduction sees a long.
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_BAD_FORMAT 11L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BROKEN_PIPE 109L
#define ERROR_DISK_FULL 112L
#define ERROR_CALL_NOT_IMPLEMENTED 120L
// Distinct from ERROR_MORE_DATA (234), though both report a buffer that is too small. On Windows
// the spooler's enumeration calls use this one and registry value queries use the other, so a
// retry loop must test for the right code.
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_INVALID_LEVEL 124L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_PRINT_CANCELLED 63L
#define ERROR_ENVVAR_NOT_FOUND 203L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
// A wait result that shares the number space of the errors; ERROR_TIMEOUT (1460) is a separate
// code, and a check for one misses the other.
#define WAIT_TIMEOUT 258L
// On Windows this marks the normal end of an index-based enumeration, such as that of registry
// keys, not a failure.
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_DIRECTORY 267L
#define ERROR_INVALID_ADDRESS 487L
#define ERROR_ARITHMETIC_OVERFLOW 534L
#define ERROR_NOACCESS 998L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_KEY_DELETED 1018L
#define ERROR_KEY_HAS_CHILDREN 1020L
#define ERROR_DLL_INIT_FAILED 1114L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_CANCELLED 1223L
#define ERROR_NOT_FOUND 1168L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815L
#define ERROR_UNKNOWN_PRINTER_DRIVER 1797L
#define ERROR_INVALID_PRINTER_NAME 1801L
#define ERROR_PRINTER_ALREADY_EXISTS 1802L
#define ERROR_INVALID_PRINTER_COMMAND 1803L
#define ERROR_INVALID_DATATYPE 1804L
#define ERROR_INVALID_ENVIRONMENT 1805L
#define ERROR_INVALID_FORM_NAME 1902L
#define ERROR_INVALID_FORM_SIZE 1903L
#define ERROR_ALREADY_WAITING 1904L
#define ERROR_PRINTER_DELETED 1905L
#define ERROR_INVALID_PRINTER_STATE 1906L
#define ERROR_TIMEOUT 1460L
#define ERROR_FILE_INVALID 1006L
#define RPC_S_OK 0L
// On Windows, UuidCreate returns this together with a usable identifier that is only guaranteed
// unique on this computer, so it is not a plain failure.
#define RPC_S_UUID_LOCAL_ONLY 1824L
#define RPC_S_UUID_NO_ADDRESS 1739L

// ---------------------------------------------------------------------------
// Structures
// ---------------------------------------------------------------------------
struct GUID {
  // The first three members are integers in the machine's byte order, while Data4 is a plain byte
  // sequence. On a little-endian machine the first eight bytes in memory therefore do not follow
  // the order of the printed form.
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using UUID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
// Compares the integer members first, so most unequal identifiers are settled before the byte loop
// runs. IID, CLSID and UUID are aliases of GUID, so this one operator serves them all, and
// functions cannot be overloaded on the difference.
inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }
inline bool IsEqualIID(const IID& a, const IID& b) { return a == b; }
inline bool IsEqualCLSID(const CLSID& a, const CLSID& b) { return a == b; }

// By Windows' convention right and bottom lie just outside the area, so the width is right - left:
// 10 and 110 give 100.
struct RECT {
  LONG left, top, right, bottom;
};
using RECTL = RECT;
using PRECT = RECT*;
using LPRECT = RECT*;
using PRECTL = RECTL*;
struct POINT {
  LONG x, y;
};
using POINTL = POINT;
using PPOINT = POINT*;
struct SIZE {
  LONG cx, cy;
};
using SIZEL = SIZE;
using PSIZE = SIZE*;
// The 16-bit form, 4 bytes in all; coordinates outside -32768 to 32767 do not fit.
struct POINTS {
  SHORT x, y;
};

struct SYSTEMTIME {
  WORD wYear;
  // Months run from 1 to 12, unlike the C library's tm_mon, and wDayOfWeek counts from 0 for
  // Sunday. The weekday sits between month and day, which matters in positional initialisers.
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using PSYSTEMTIME = SYSTEMTIME*;
using LPSYSTEMTIME = SYSTEMTIME*;

// 100-nanosecond intervals since 1601-01-01 UTC.
struct FILETIME {
  // The low half comes first and the struct is only 4-byte aligned, so build the 64-bit count as
  // (high << 32) | low instead of casting the pointer. One second is 10,000,000 units, and the
  // Unix epoch lies 11,644,473,600 seconds after the start of this scale.
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;
using LPFILETIME = FILETIME*;

// The two halves overlay QuadPart, low half first, which matches a little-endian machine:
// 0x100000002 reads as LowPart 2 and HighPart 1. HighPart is signed because it carries the sign of
// the whole number; ULARGE_INTEGER has an unsigned one. The halves are reached through u.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;

#define LF_FACESIZE 32
struct LOGFONTW {
  // In Windows' font mapping a negative height asks for a character height, a positive one for a
  // cell height and zero for a default size, so the sign must survive any scaling.
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // Room for 31 UTF-16 units and the terminating null. Five LONGs and eight BYTEs put it at offset
  // 28, and 28 + 64 gives the 92 bytes asserted below.
  WCHAR lfFaceName[LF_FACESIZE];
};
using PLOGFONTW = LOGFONTW*;
using LPLOGFONTW = LOGFONTW*;
// The ANSI form: the same fields with a face name of 32 bytes (60 bytes).
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // The limit is in bytes, so a face name in a multibyte code page has room for fewer characters
  // than in the wide form.
  CHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTW) == 92 && sizeof(LOGFONTA) == 60);

// DEVMODEW: the public part of a devmode, 220 bytes.  The display variant of
// the union at offset 76 (dmPosition ...) is not used by printer drivers and is
// not declared; dmNup shares its place with dmDisplayFlags.
#define CCHDEVICENAME 32
#define CCHFORMNAME 32
struct DEVMODEW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  // Size of the public part only. Private driver data starts dmSize bytes from the beginning and
  // is dmDriverExtra bytes long, so copying a whole devmode takes dmSize + dmDriverExtra bytes:
  // 220 + 100 = 320. Locate the private part with the stored dmSize, since a devmode made to
  // another layout may have a different one.
  WORD dmSize;
  WORD dmDriverExtra;
  // A mask of DM_ bits telling which members carry meaning. A member whose bit is clear is to be
  // ignored, whatever value it holds, so setting a member also means setting its bit.
  DWORD dmFields;
  SHORT dmOrientation;
  SHORT dmPaperSize;
  // Lengths and widths are in tenths of a millimetre, so A4 is 2970 by 2100. A SHORT ends at
  // 32767, a little under 3.28 metres.
  SHORT dmPaperLength;
  SHORT dmPaperWidth;
  SHORT dmScale;
  SHORT dmCopies;
  SHORT dmDefaultSource;
  // On Windows a positive value is a resolution in dots per inch and a negative one a predefined
  // quality level. When dmYResolution is in use, this member holds the horizontal resolution.
  SHORT dmPrintQuality;
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  WCHAR dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmNup;  // dmDisplayFlags on displays
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
using PDEVMODEW = DEVMODEW*;
using LPDEVMODEW = DEVMODEW*;

#define DM_SPECVERSION 0x0401

// One bit per entry in dmFields, combined with OR: orientation and paper size together are 0x3.
// The constants are 64-bit longs here, so a complement such as ~DM_COPIES has high bits set that
// vanish when the result is stored back into the DWORD.
#define DM_ORIENTATION 0x00000001L
#define DM_PAPERSIZE 0x00000002L
#define DM_PAPERLENGTH 0x00000004L
#define DM_PAPERWIDTH 0x00000008L
#define DM_SCALE 0x00000010L
#define DM_POSITION 0x00000020L
// This bit and DM_DISPLAYFLAGS refer to the same four bytes, declared as dmNup. The bit that is
// set tells how to read them.
#define DM_NUP 0x00000040L
#define DM_DISPLAYORIENTATION 0x00000080L
#define DM_COPIES 0x00000100L
#define DM_DEFAULTSOURCE 0x00000200L
#define DM_PRINTQUALITY 0x00000400L
#define DM_COLOR 0x00000800L
#define DM_DUPLEX 0x00001000L
#define DM_YRESOLUTION 0x00002000L
#define DM_TTOPTION 0x00004000L
#define DM_COLLATE 0x00008000L
#define DM_FORMNAME 0x00010000L
#define DM_LOGPIXELS 0x00020000L
#define DM_BITSPERPEL 0x00040000L
#define DM_PELSWIDTH 0x00080000L
#define DM_PELSHEIGHT 0x00100000L
#define DM_DISPLAYFLAGS 0x00200000L
#define DM_DISPLAYFREQUENCY 0x00400000L
#define DM_ICMMETHOD 0x00800000L
#define DM_ICMINTENT 0x01000000L
#define DM_MEDIATYPE 0x02000000L
#define DM_DITHERTYPE 0x04000000L
#define DM_PANNINGWIDTH 0x08000000L
#define DM_PANNINGHEIGHT 0x10000000L
#define DM_DISPLAYFIXEDOUTPUT 0x20000000L

// Field values the drivers use.
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2
#define DMDUP_SIMPLEX 1
// On Windows vertical means binding along the long edge and horizontal along the short edge, with
// pages flipped accordingly.
#define DMDUP_VERTICAL 2
#define DMDUP_HORIZONTAL 3
#define DMCOLLATE_FALSE 0
#define DMCOLLATE_TRUE 1
#define DMICM_SATURATE 1
#define DMICM_CONTRAST 2
#define DMICM_COLORIMETRIC 3
#define DMICM_ABS_COLORIMETRIC 4
#define DMPAPER_LETTER 1
#define DMPAPER_A3 8
#define DMPAPER_A4 9
// Start of the range for driver-defined paper sizes; DMBIN_USER plays the same part for paper
// sources.
#define DMPAPER_USER 256
// Shares the value 1 with DMBIN_UPPER, so the two cannot be told apart in a devmode or both appear
// as cases of one switch.
#define DMBIN_ONLYONE 1
#define DMBIN_UPPER 1
#define DMBIN_LOWER 2
#define DMBIN_MIDDLE 3
#define DMBIN_MANUAL 4
#define DMBIN_ENVELOPE 5
#define DMBIN_ENVMANUAL 6
#define DMBIN_AUTO 7
#define DMBIN_TRACTOR 8
#define DMBIN_SMALLFMT 9
#define DMBIN_LARGEFMT 10
#define DMBIN_LARGECAPACITY 11
#define DMBIN_CASSETTE 14
#define DMBIN_FORMSOURCE 15
#define DMBIN_USER 256

// ---------------------------------------------------------------------------
// Layout checks
// ---------------------------------------------------------------------------
static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(ULONG) == 4, "32-bit LONG/DWORD");
static_assert(sizeof(WCHAR) == 2, "UTF-16 WCHAR");
static_assert(sizeof(void*) == 8, "64-bit pointers");
static_assert(sizeof(GUID) == 16);
static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8 && sizeof(SIZE) == 8);
static_assert(sizeof(SYSTEMTIME) == 16);
static_assert(sizeof(FILETIME) == 8);
static_assert(sizeof(LARGE_INTEGER) == 8);
static_assert(sizeof(LOGFONTW) == 92);
static_assert(offsetof(LOGFONTW, lfItalic) == 20);
static_assert(offsetof(LOGFONTW, lfFaceName) == 28);
// The offsets below pin each member because devmodes are exchanged as raw bytes: inserting,
// widening or reordering a member would shift everything after it. A failing check means the
// struct has to change, not the number.
static_assert(sizeof(DEVMODEW) == 220);
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64);
static_assert(offsetof(DEVMODEW, dmSize) == 68);
static_assert(offsetof(DEVMODEW, dmDriverExtra) == 70);
static_assert(offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76);
static_assert(offsetof(DEVMODEW, dmPaperSize) == 78);
static_assert(offsetof(DEVMODEW, dmPaperLength) == 80);
static_assert(offsetof(DEVMODEW, dmPaperWidth) == 82);
static_assert(offsetof(DEVMODEW, dmScale) == 84);
static_assert(offsetof(DEVMODEW, dmCopies) == 86);
static_assert(offsetof(DEVMODEW, dmDefaultSource) == 88);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90);
static_assert(offsetof(DEVMODEW, dmColor) == 92);
static_assert(offsetof(DEVMODEW, dmDuplex) == 94);
static_assert(offsetof(DEVMODEW, dmYResolution) == 96);
static_assert(offsetof(DEVMODEW, dmTTOption) == 98);
static_assert(offsetof(DEVMODEW, dmCollate) == 100);
// Thirteen SHORTs from offset 76 end at 102, where the form name needs only 2-byte alignment. Its
// 64 bytes reach 166, and dmLogPixels fills the two bytes up to 168, so the DWORDs follow without
// padding.
static_assert(offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(DEVMODEW, dmLogPixels) == 166);
static_assert(offsetof(DEVMODEW, dmBitsPerPel) == 168);
static_assert(offsetof(DEVMODEW, dmPelsWidth) == 172);
static_assert(offsetof(DEVMODEW, dmPelsHeight) == 176);
static_assert(offsetof(DEVMODEW, dmNup) == 180);
static_assert(offsetof(DEVMODEW, dmDisplayFrequency) == 184);
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188);
static_assert(offsetof(DEVMODEW, dmICMIntent) == 192);
static_assert(offsetof(DEVMODEW, dmMediaType) == 196);
static_assert(offsetof(DEVMODEW, dmDitherType) == 200);
static_assert(offsetof(DEVMODEW, dmReserved1) == 204);
static_assert(offsetof(DEVMODEW, dmReserved2) == 208);
static_assert(offsetof(DEVMODEW, dmPanningWidth) == 212);
// The last DWORD ends at 216 + 4 = 220, which leaves no tail padding before the private driver
// data.
static_assert(offsetof(DEVMODEW, dmPanningHeight) == 216);
