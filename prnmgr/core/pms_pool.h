// The blocks of the small objects the SNMP core makes and frees for every
// message (values, bindings, PDUs, packets, codecs, short texts): each thread
// keeps the blocks it frees, by size, for the allocations it makes next, so
// that decoding and encoding a message cost no trips to the C heap once a
// thread has seen a message of its size.  Blocks go back to the C heap past a
// few hundred of one size and when the thread ends.
//
// Builds with a sanitizer take every block from the C heap, so that the
// sanitizer sees each object's life.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_PMS_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QV_PMS_POOL 0
#endif
#endif
#ifndef QV_PMS_POOL
#define QV_PMS_POOL 1
#endif

#if QV_PMS_POOL
// The thread's free blocks by size class (sizes rounded up to 16 bytes;
// classes up to 512 bytes, at most 512 blocks of one), trivially
// destructible, so that they can be looked at while the thread ends; the
// cleaner, made with the thread's first block, hands them back to the C heap
// then, after which blocks go straight there.
struct PmsFreeBlock {
  PmsFreeBlock* next;
};
struct PmsThreadBlocks {
  static constexpr std::size_t kGranule = 16;
  static constexpr std::size_t kClasses = 32;
  static constexpr std::uint32_t kKept = 512;
  PmsFreeBlock* lists[kClasses];
  std::uint32_t counts[kClasses];
  bool cleaner_made;
  bool ended;
};
extern thread_local PmsThreadBlocks t_pms_blocks;

// What pms_pool_allocate and pms_pool_free do past a block kept of the size.
void* pms_pool_allocate_new(std::size_t size) noexcept;
void pms_pool_free_to_heap(void* block, std::size_t size) noexcept;

// A block of `size` bytes (aligned as malloc aligns), or null: one the
// thread keeps of the size, else a new one.
inline void* pms_pool_allocate(std::size_t size) noexcept {
  const std::size_t c = (size == 0 ? 0 : (size - 1) / PmsThreadBlocks::kGranule);
  if (c < PmsThreadBlocks::kClasses) {
    PmsThreadBlocks& blocks = t_pms_blocks;
    if (PmsFreeBlock* block = blocks.lists[c]) {
      blocks.lists[c] = block->next;
      --blocks.counts[c];
      return block;
    }
  }
  return pms_pool_allocate_new(size);
}
// Gives back a block of pms_pool_allocate with the same size: the thread
// keeps it while it keeps fewer than 512 of the size.
inline void pms_pool_free(void* block, std::size_t size) noexcept {
  const std::size_t c = (size == 0 ? 0 : (size - 1) / PmsThreadBlocks::kGranule);
  PmsThreadBlocks& blocks = t_pms_blocks;
  if (block == nullptr || c >= PmsThreadBlocks::kClasses || blocks.ended || !blocks.cleaner_made ||
      blocks.counts[c] >= PmsThreadBlocks::kKept) {
    pms_pool_free_to_heap(block, size);
    return;
  }
  auto* free_block = static_cast<PmsFreeBlock*>(block);
  free_block->next = blocks.lists[c];
  blocks.lists[c] = free_block;
  ++blocks.counts[c];
}
#else
// A block of `size` bytes (aligned as malloc aligns), or null.
void* pms_pool_allocate(std::size_t size) noexcept;
// Gives back a block of pms_pool_allocate with the same size.
void pms_pool_free(void* block, std::size_t size) noexcept;
#endif

// Whether the pool keeps blocks (not in builds with a sanitizer).
bool pms_pool_keeps_blocks() noexcept;

// A standard allocator over the pool, for the containers of these objects.
template <class T>
struct CPmsPoolAllocator {
  using value_type = T;
  CPmsPoolAllocator() = default;
  template <class U>
  CPmsPoolAllocator(const CPmsPoolAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    void* block = pms_pool_allocate(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t n) noexcept { pms_pool_free(block, n * sizeof(T)); }
  template <class U>
  bool operator==(const CPmsPoolAllocator<U>&) const noexcept {
    return true;
  }
};

// The allocation of a class through the pool; its constructors must not throw.
class CPmsPooled {
 public:
  static void* operator new(std::size_t size) {
    void* block = pms_pool_allocate(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return pms_pool_allocate(size); }
  static void operator delete(void* block, std::size_t size) noexcept { pms_pool_free(block, size); }
};
