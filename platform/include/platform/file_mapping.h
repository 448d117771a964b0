// Mappings of files into memory: a mapping object over a file (or over fresh
// memory when no file is given) and views of it, as the kernel's memory
// calls give them.  The objects live with the other kernel file objects.
#pragma once

#include "platform/kernel.h"
#include "platform/wintypes.h"

#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08

#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

#define ERROR_MAPPED_ALIGNMENT 1132L
#define ERROR_USER_MAPPED_FILE 1224L

extern "C" {
// A mapping object of `file` (a handle from CreateFileW) whose size is the
// 64-bit size given, or the file's size for 0: null with
//   ERROR_INVALID_HANDLE     `file` is no file handle;
//   ERROR_ACCESS_DENIED      the file was not opened for reading (PAGE_READWRITE:
//                            for reading and writing);
//   ERROR_FILE_INVALID       the file is empty and no size is given;
//   ERROR_NOT_ENOUGH_MEMORY  a size beyond the file's end without write access;
//   ERROR_INVALID_PARAMETER  another protection, a name (named mappings are not
//                            kept), or no file and no size.
// PAGE_READWRITE lengthens the file to the size given.  With
// INVALID_HANDLE_VALUE for `file` the object is fresh zeroed memory of that
// size.  While the object or a view of it lives, the file cannot be made
// shorter than it (ERROR_USER_MAPPED_FILE from SetEndOfFile, and from
// CreateFileW when it would empty the file).  CloseHandle frees the object;
// its views stay usable until they are unmapped.
HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD maximum_size_high,
                          DWORD maximum_size_low, LPCWSTR name);
// A view of `bytes` bytes of the mapping from the 64-bit offset (a multiple
// of the allocation granularity, 64 KB) on; 0 bytes: to the mapping's end.
// FILE_MAP_READ reads; FILE_MAP_WRITE (and FILE_MAP_ALL_ACCESS) writes through
// to the file and needs a PAGE_READWRITE mapping; FILE_MAP_COPY gives a view
// whose writes stay in it.  Null with ERROR_INVALID_HANDLE,
// ERROR_MAPPED_ALIGNMENT, ERROR_ACCESS_DENIED (a view past the mapping's end,
// or writes the mapping does not allow) or ERROR_INVALID_PARAMETER.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desired_access, DWORD offset_high, DWORD offset_low,
                     SIZE_T bytes_to_map);
// Removes the view MapViewOfFile gave at `base`; ERROR_INVALID_ADDRESS for
// any other address.
BOOL UnmapViewOfFile(LPCVOID base);
}

namespace plat {
// The views mapped now (tests: what a caller left mapped).
std::size_t MappedViewCount();
}  // namespace plat
