/*
 * Pins down how the layer's Win32 local, global and heap calls allocate, resize, free and report
 * errors. The tests work through the public calls, and some also compare the layer's own counts of
 * live blocks and heaps. Error codes are read straight after the call under test, since a later
 * call may replace them. The local allocator and the process heap are shared by the whole process,
 * so their counts are compared with one taken at the start of the test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel.h"
#include "platform/memory.h"

namespace {

bool AllZero(const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

TEST(LocalMemory, AllocSizeReAllocFree) {
  std::size_t before = plat::LocalBlockCount();
  HLOCAL p = LocalAlloc(LPTR, 100);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllZero(p, 100));
  EXPECT_EQ(LocalSize(p), 100u);
  EXPECT_EQ(plat::LocalBlockCount(), before + 1);
  // The fill lets kept bytes be told from zeroed ones after the block moves.
  std::memset(p, 0xAB, 100);

  // Without MOVEABLE a block only keeps or shrinks its place.
  EXPECT_EQ(LocalReAlloc(p, 200, LMEM_ZEROINIT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(LocalReAlloc(p, 50, 0), p);
  EXPECT_EQ(LocalSize(p), 50u);
  // The block is 50 bytes long by now, so bytes 0 to 49 must survive and the 250 from offset 50
  // must be zero. Bytes 50 to 99 were given up by the shrink and may not come back as 0xAB.
  HLOCAL q = LocalReAlloc(p, 300, LMEM_MOVEABLE | LMEM_ZEROINIT);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(LocalSize(q), 300u);
  EXPECT_EQ(static_cast<unsigned char*>(q)[49], 0xAB);    // kept
  EXPECT_TRUE(AllZero(static_cast<char*>(q) + 50, 250));  // the grown part is zero

  EXPECT_EQ(LocalFree(q), nullptr);
  EXPECT_EQ(plat::LocalBlockCount(), before);
  int not_a_block = 0;
  // LocalFree gives the handle back on failure and null on success, so freeing null counts as
  // success.
  EXPECT_EQ(LocalFree(&not_a_block), &not_a_block);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(LocalFree(nullptr), nullptr);
  EXPECT_EQ(LocalSize(&not_a_block), 0u);
}

TEST(GlobalMemory, SharesTheLocalAllocatorAndCountsLocks) {
  HGLOBAL g = GlobalAlloc(GHND, 16);
  ASSERT_NE(g, nullptr);
  void* p = GlobalLock(g);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllZero(p, 16));
  EXPECT_EQ(GlobalLock(g), p);
  EXPECT_EQ(GlobalHandle(p), g);
  EXPECT_TRUE(GlobalUnlock(g));  // one lock left
  // FALSE here means the lock count reached zero, not a failure; only the last error tells the two
  // apart.
  EXPECT_FALSE(GlobalUnlock(g));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(GlobalSize(g), 16u);
  EXPECT_EQ(LocalFree(g), nullptr);  // one allocator for both
  // A block of zero bytes is still a real block with a handle of its own, which has to be freed.
  HGLOBAL zero = GlobalAlloc(GMEM_FIXED, 0);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(GlobalSize(zero), 0u);
  EXPECT_EQ(GlobalFree(zero), nullptr);
}

TEST(Heaps, PrivateHeapFreesEverythingAtDestroy) {
  HANDLE heap = HeapCreate(0, 8192, 0);
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(plat::PrivateHeapCount(), 1u);
  void* record = HeapAlloc(heap, HEAP_ZERO_MEMORY, 512);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(AllZero(record, 512));
  void* work = HeapAlloc(heap, 0, 6148);
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(HeapSize(heap, 0, work), 6148u);
  EXPECT_EQ(plat::HeapBlockCount(heap), 2u);

  // Blocks belong to their heap.
  EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, work));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(HeapSize(GetProcessHeap(), 0, work), static_cast<SIZE_T>(-1));

  void* grown = HeapReAlloc(heap, HEAP_ZERO_MEMORY, record, 1024);
  ASSERT_NE(grown, nullptr);
  EXPECT_TRUE(AllZero(static_cast<char*>(grown) + 512, 512));
  // The refused growth leaves the old block valid and owned by the heap.
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, grown, 4096), nullptr);
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));

  // Destroying the heap frees the blocks still in it (the leak checker would tell otherwise).
  EXPECT_TRUE(HeapDestroy(heap));
  EXPECT_EQ(plat::PrivateHeapCount(), 0u);
  EXPECT_FALSE(HeapDestroy(heap));
  EXPECT_EQ(HeapAlloc(heap, 0, 8), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(HeapDestroy(GetProcessHeap()));
}

TEST(Heaps, MaximumSizeIsEnforced) {
  HANDLE heap = HeapCreate(0, 0, 1000);
  void* a = HeapAlloc(heap, 0, 600);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(HeapAlloc(heap, 0, 600), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // 600 + 400 is exactly the limit of 1000, so the limit itself may be reached. Freeing the first
  // block makes room for 600 again.
  void* b = HeapAlloc(heap, 0, 400);
  EXPECT_NE(b, nullptr);
  EXPECT_TRUE(HeapFree(heap, 0, a));
  EXPECT_NE(HeapAlloc(heap, 0, 600), nullptr);
  HeapDestroy(heap);
}

TEST(Heaps, ProcessHeap) {
  HANDLE heap = GetProcessHeap();
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(GetProcessHeap(), heap);
  std::size_t before = plat::HeapBlockCount(heap);
  void* p = HeapAlloc(heap, HEAP_ZERO_MEMORY, 64);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(plat::HeapBlockCount(heap), before + 1);
  EXPECT_TRUE(HeapFree(heap, 0, p));
  EXPECT_FALSE(HeapFree(heap, 0, p));  // already freed
  EXPECT_EQ(plat::HeapBlockCount(heap), before);
}

}  // namespace
