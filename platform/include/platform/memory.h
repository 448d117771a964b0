// Memory: the local and global allocators and heaps.
//
// Every block is its own malloc block (so AddressSanitizer watches each one);
// the layer records each block's size and owner.  Local and global blocks are
// one kind, as on 32- and 64-bit Windows: LocalFree frees a GlobalAlloc block
// and the other way round.  Movable blocks are not moved: their handle is the
// block's address, and Lock gives it back.  A private heap (HeapCreate) frees
// every block it still holds when it is destroyed.
//
// The layer keeps no reference a leak checker would follow, so a block that
// nobody frees is still reported as a leak.  Resets leave memory alone: a
// block belongs to whoever allocated it.
#pragma once

#include <cstddef>

#include "platform/wintypes.h"

#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_NOCOMPACT 0x0010u
#define LMEM_NODISCARD 0x0020u
#define LMEM_ZEROINIT 0x0040u
#define LMEM_MODIFY 0x0080u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_MODIFY 0x0080u
#define GMEM_SHARE 0x2000u
#define GMEM_DDESHARE 0x2000u
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

#define HEAP_NO_SERIALIZE 0x00000001u
#define HEAP_GROWABLE 0x00000002u
#define HEAP_GENERATE_EXCEPTIONS 0x00000004u
#define HEAP_ZERO_MEMORY 0x00000008u
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010u

extern "C" {
// A null result sets ERROR_NOT_ENOUGH_MEMORY.  Free gives null on success and
// the block back (ERROR_INVALID_HANDLE) for something that is not a block.
// ReAlloc without the MOVEABLE flag can only keep or shrink a block in place;
// with ZEROINIT the part that grows is zero-filled.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalReAlloc(HLOCAL block, SIZE_T bytes, UINT flags);
HLOCAL LocalFree(HLOCAL block);
SIZE_T LocalSize(HLOCAL block);
LPVOID LocalLock(HLOCAL block);
BOOL LocalUnlock(HLOCAL block);

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
HGLOBAL GlobalFree(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
LPVOID GlobalLock(HGLOBAL block);
// Non-zero while the block stays locked; 0 with ERROR_SUCCESS when this was
// the last lock (or the block was not locked).
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalHandle(LPCVOID address);

// A heap with a maximum size refuses blocks that would take it past it.
HANDLE HeapCreate(DWORD options, SIZE_T initial_size, SIZE_T maximum_size);
// The process heap cannot be destroyed (ERROR_INVALID_PARAMETER).
BOOL HeapDestroy(HANDLE heap);
HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes);
// A null block succeeds; a block of another heap fails (ERROR_INVALID_PARAMETER).
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
// (SIZE_T)-1 for a block the heap does not hold.
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID block);
}

namespace plat {
// Test API: blocks alive now from LocalAlloc/GlobalAlloc, and in one heap.
std::size_t LocalBlockCount();
// Bytes of LocalAlloc/GlobalAlloc blocks in use now, and the most that were
// in use since the last TakeLocalPeakBytes (which starts a new count).
std::size_t LocalBytesInUse();
std::size_t TakeLocalPeakBytes();
std::size_t HeapBlockCount(HANDLE heap);
// Heaps made by HeapCreate and not destroyed.
std::size_t PrivateHeapCount();
}  // namespace plat
