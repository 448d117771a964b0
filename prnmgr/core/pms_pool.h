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
#include <new>

// A block of `size` bytes (aligned as malloc aligns), or null.
void* pms_pool_allocate(std::size_t size) noexcept;
// Gives back a block of pms_pool_allocate with the same size.
void pms_pool_free(void* block, std::size_t size) noexcept;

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
