// Local, global and heap memory over malloc.  Each allocator keeps a table
// from block to size; the table's keys are stored scrambled so that a leak
// checker does not count them as references to the blocks.
#include "platform/memory.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/kernel.h"

namespace {

// Serves the local, global and private-heap calls from the C allocator while remembering the size
// of each live block. The Local and Global calls share one Heap, GetProcessHeap hands out a
// second, and HeapCreate adds private ones registered in the HeapSet. A call picks its Heap, takes
// that heap's mutex, looks an existing block up with Find, and then lets Allocate, Resize or Free
// change table and memory together. Handles are plain pointers: a block's address or a Heap's.
constexpr std::uintptr_t kScramble = 0xA5A5A5A5A5A5A5A5ULL;

// XOR with the same constant undoes itself, so BlockOf(KeyOf(p)) is p again.
std::uintptr_t KeyOf(const void* p) { return reinterpret_cast<std::uintptr_t>(p) ^ kScramble; }
void* BlockOf(std::uintptr_t key) { return reinterpret_cast<void*>(key ^ kScramble); }

struct BlockInfo {
  // The bytes asked for: a zero-byte block has size 0 although one byte is allocated, which keeps
  // its pointer from being null.
  std::size_t size;
  // A bare count for Lock and Unlock: neither Free nor Resize is held back by it.
  unsigned locks;
};

// One table of blocks.  Callers hold its mutex.
struct Heap {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, BlockInfo> blocks;
  std::size_t maximum = 0;  // 0: no limit
  std::size_t in_use = 0;
  std::size_t peak = 0;  // the most in use since the last look

  void* Allocate(std::size_t bytes, bool zero) {
    // Written as a subtraction so that no sum can overflow; the first test keeps the subtraction
    // from wrapping. With maximum 100 and in_use 60, 40 bytes pass (60 > 60 is false) and 50 are
    // refused (60 > 50).
    if (maximum && (bytes > maximum || in_use > maximum - bytes)) return nullptr;
    void* p = zero ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    if (!p) return nullptr;
    blocks[KeyOf(p)] = BlockInfo{bytes, 0};
    in_use += bytes;
    if (in_use > peak) peak = in_use;
    return p;
  }
  BlockInfo* Find(const void* p) {
    auto it = blocks.find(KeyOf(p));
    return it == blocks.end() ? nullptr : &it->second;
  }
  // The block must be in the table: the iterator is used unchecked, so callers run Find first.
  void Free(void* p) {
    auto it = blocks.find(KeyOf(p));
    in_use -= it->second.size;
    blocks.erase(it);
    std::free(p);
  }
  // Grows or shrinks; in place only when `may_move` is false.
  void* Resize(void* p, std::size_t bytes, bool may_move, bool zero) {
    BlockInfo* info = Find(p);
    std::size_t old = info->size;
    // Only the growth counts against the limit: with maximum 100 and in_use 80, taking a block
    // from 30 to 50 adds 20 and just fits.
    if (maximum && bytes > old && (bytes - old > maximum || in_use > maximum - (bytes - old))) return nullptr;
    if (!may_move && bytes > old) return nullptr;
    if (!may_move) {
      info->size = bytes;  // the block keeps its room; only its size shrinks
      in_use -= old - bytes;
      return p;
    }
    // Key and lock count are saved first, since realloc may invalidate p and the erase below
    // destroys the entry behind info.
    std::uintptr_t old_key = KeyOf(p);
    unsigned locks = info->locks;
    void* q = std::realloc(p, bytes ? bytes : 1);
    // A failed realloc leaves the old block alive, and its entry is still untouched here.
    if (!q) return nullptr;
    // Erase before insert: when realloc returns the same address, the reverse order would drop the
    // new entry.
    blocks.erase(old_key);
    blocks[KeyOf(q)] = BlockInfo{bytes, locks};
    in_use = in_use - old + bytes;
    if (in_use > peak) peak = in_use;
    // Clears just the added tail; growing from 10 to 16 zeroes bytes 10 to 15.
    if (zero && bytes > old) std::memset(static_cast<char*>(q) + old, 0, bytes - old);
    return q;
  }
  void FreeAll() {
    for (auto& [key, info] : blocks) std::free(BlockOf(key));
    blocks.clear();
    in_use = 0;
  }
};

Heap& LocalHeap() {
  static auto* heap = new Heap;  // never destroyed: blocks may be freed during exit
  return *heap;
}

// Not entered in Heaps(), so HeapDestroy finds no such heap and refuses it.
Heap& ProcessHeap() {
  static auto* heap = new Heap;
  return *heap;
}

struct HeapSet {
  std::mutex mutex;
  std::unordered_set<Heap*> heaps;  // private heaps
};

HeapSet& Heaps() {
  static auto* set = new HeapSet;
  return *set;
}

Heap* HeapOf(HANDLE h) {
  if (h == reinterpret_cast<HANDLE>(&ProcessHeap())) return &ProcessHeap();
  HeapSet& s = Heaps();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto* heap = static_cast<Heap*>(h);
  return s.heaps.count(heap) ? heap : nullptr;
}

void* NoMemory() {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

// --- Local / global ---------------------------------------------------------
HLOCAL Alloc(UINT flags, SIZE_T bytes) {
  Heap& h = LocalHeap();
  std::lock_guard<std::mutex> lock(h.mutex);
  void* p = h.Allocate(bytes, (flags & LMEM_ZEROINIT) != 0);
  return p ? p : NoMemory();
}

// Null means freed, or nothing to free; a block the table does not know comes back to the caller
// as the sign of failure.
HLOCAL Free(HLOCAL block) {
  if (!block) return nullptr;
  Heap& h = LocalHeap();
  std::lock_guard<std::mutex> lock(h.mutex);
  if (!h.Find(block)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return block;
  }
  h.Free(block);
  return nullptr;
}

HLOCAL ReAlloc(HLOCAL block, SIZE_T bytes, UINT flags) {
  Heap& h = LocalHeap();
  std::lock_guard<std::mutex> lock(h.mutex);
  if (!block || !h.Find(block)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (flags & LMEM_MODIFY) return block;  // only the flags change, and they mean nothing here
  // Without LMEM_MOVEABLE a block can shrink but not grow: 32 to 16 bytes succeeds, 16 to 32 ends
  // in NoMemory.
  void* p = h.Resize(block, bytes, (flags & LMEM_MOVEABLE) != 0, (flags & LMEM_ZEROINIT) != 0);
  return p ? p : NoMemory();
}

SIZE_T Size(HLOCAL block) {
  Heap& h = LocalHeap();
  std::lock_guard<std::mutex> lock(h.mutex);
  BlockInfo* info = block ? h.Find(block) : nullptr;
  if (!info) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return info->size;
}

LPVOID Lock(HLOCAL block) {
  Heap& h = LocalHeap();
  std::lock_guard<std::mutex> lock(h.mutex);
  BlockInfo* info = block ? h.Find(block) : nullptr;
  if (!info) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++info->locks;
  return block;
}

// FALSE has two meanings told apart by the last error: ERROR_SUCCESS when the count is at zero,
// ERROR_INVALID_HANDLE for an unknown block. After two locks, the first call returns TRUE and the
// second FALSE.
BOOL Unlock(HLOCAL block) {
  Heap& h = LocalHeap();
  std::lock_guard<std::mutex> lock(h.mutex);
  BlockInfo* info = block ? h.Find(block) : nullptr;
  if (!info) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (info->locks > 0) --info->locks;
  if (info->locks == 0) {
    SetLastError(ERROR_SUCCESS);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

namespace plat {

std::size_t LocalBlockCount() {
  Heap& h = LocalHeap();
  std::lock_guard<std::mutex> lock(h.mutex);
  return h.blocks.size();
}

std::size_t TakeLocalPeakBytes() {
  Heap& h = LocalHeap();
  std::lock_guard<std::mutex> lock(h.mutex);
  const std::size_t peak = h.peak;
  // The next period starts from the bytes still held, not from zero, so peak never falls below
  // in_use.
  h.peak = h.in_use;
  return peak;
}

std::size_t LocalBytesInUse() {
  Heap& h = LocalHeap();
  std::lock_guard<std::mutex> lock(h.mutex);
  return h.in_use;
}

std::size_t HeapBlockCount(HANDLE heap) {
  Heap* h = HeapOf(heap);
  if (!h) return 0;
  std::lock_guard<std::mutex> lock(h->mutex);
  return h->blocks.size();
}

std::size_t PrivateHeapCount() {
  HeapSet& s = Heaps();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.heaps.size();
}

}  // namespace plat

extern "C" {

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return Alloc(flags, bytes); }
HLOCAL LocalReAlloc(HLOCAL block, SIZE_T bytes, UINT flags) { return ReAlloc(block, bytes, flags); }
HLOCAL LocalFree(HLOCAL block) { return Free(block); }
SIZE_T LocalSize(HLOCAL block) { return Size(block); }
LPVOID LocalLock(HLOCAL block) { return Lock(block); }
BOOL LocalUnlock(HLOCAL block) { return Unlock(block); }

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) { return Alloc(flags, bytes); }
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags) { return ReAlloc(block, bytes, flags); }
HGLOBAL GlobalFree(HGLOBAL block) { return Free(block); }
SIZE_T GlobalSize(HGLOBAL block) { return Size(block); }
LPVOID GlobalLock(HGLOBAL block) { return Lock(block); }
BOOL GlobalUnlock(HGLOBAL block) { return Unlock(block); }

HGLOBAL GlobalHandle(LPCVOID address) {
  Heap& h = LocalHeap();
  std::lock_guard<std::mutex> lock(h.mutex);
  if (!address || !h.Find(address)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return const_cast<LPVOID>(address);
}

HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T maximum_size) {
  auto* heap = new Heap;
  heap->maximum = maximum_size;
  HeapSet& s = Heaps();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.heaps.insert(heap);
  return heap;
}

BOOL HeapDestroy(HANDLE heap) {
  HeapSet& s = Heaps();
  Heap* h = nullptr;
  {
    // Taking the heap out of the set under the lock lets one of two competing calls win it; the
    // other finds nothing and fails.
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.heaps.find(static_cast<Heap*>(heap));
    if (it != s.heaps.end()) {
      h = *it;
      s.heaps.erase(it);
    }
  }
  if (!h) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    // The inner scope releases the mutex before delete destroys it along with the heap.
    std::lock_guard<std::mutex> lock(h->mutex);
    h->FreeAll();
  }
  delete h;
  return TRUE;
}

HANDLE GetProcessHeap() { return &ProcessHeap(); }

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  Heap* h = HeapOf(heap);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(h->mutex);
  void* p = h->Allocate(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
  return p ? p : NoMemory();
}

LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes) {
  Heap* h = HeapOf(heap);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(h->mutex);
  if (!block || !h->Find(block)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* p = h->Resize(block, bytes, (flags & HEAP_REALLOC_IN_PLACE_ONLY) == 0, (flags & HEAP_ZERO_MEMORY) != 0);
  return p ? p : NoMemory();
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID block) {
  Heap* h = HeapOf(heap);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!block) return TRUE;
  std::lock_guard<std::mutex> lock(h->mutex);
  if (!h->Find(block)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  h->Free(block);
  return TRUE;
}

SIZE_T HeapSize(HANDLE heap, DWORD, LPCVOID block) {
  Heap* h = HeapOf(heap);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    // An impossible size marks the failure, because 0 is a valid answer.
    return static_cast<SIZE_T>(-1);
  }
  std::lock_guard<std::mutex> lock(h->mutex);
  BlockInfo* info = block ? h->Find(block) : nullptr;
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<SIZE_T>(-1);
  }
  return info->size;
}

}  // extern "C"
