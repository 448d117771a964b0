#include "prnmgr/core/pms_pool.h"

#include <cstdint>
#include <cstdlib>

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
namespace {

// Sizes are rounded up to 16 bytes; blocks up to 512 bytes are kept.
constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 32;
constexpr std::uint32_t kKept = 512;  // blocks kept of one size

struct FreeBlock {
  FreeBlock* next;
};

// The thread's blocks: trivially destructible, so that they can be looked at
// while the thread ends; the cleaner, made on the thread's first block, hands
// them back to the C heap then, after which blocks go straight there.
struct ThreadBlocks {
  FreeBlock* lists[kClasses];
  std::uint32_t counts[kClasses];
  bool cleaner_made;
  bool ended;
};

thread_local ThreadBlocks t_blocks;

struct Cleaner {
  ~Cleaner() {
    ThreadBlocks& blocks = t_blocks;
    blocks.ended = true;
    for (std::size_t c = 0; c < kClasses; ++c) {
      while (FreeBlock* block = blocks.lists[c]) {
        blocks.lists[c] = block->next;
        std::free(block);
      }
      blocks.counts[c] = 0;
    }
  }
};

void MakeCleaner(ThreadBlocks& blocks) {
  static thread_local Cleaner cleaner;
  (void)cleaner;
  blocks.cleaner_made = true;
}

std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

}  // namespace

void* pms_pool_allocate(std::size_t size) noexcept {
  if (size == 0) size = 1;
  const std::size_t c = ClassOf(size);
  if (c >= kClasses) return std::malloc(size);
  ThreadBlocks& blocks = t_blocks;
  if (FreeBlock* block = blocks.lists[c]) {
    blocks.lists[c] = block->next;
    --blocks.counts[c];
    return block;
  }
  if (!blocks.cleaner_made && !blocks.ended) MakeCleaner(blocks);
  // Blocks of a kept size always have the whole size: any thread may keep them.
  return std::malloc((c + 1) * kGranule);
}

void pms_pool_free(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (size == 0) size = 1;
  const std::size_t c = ClassOf(size);
  ThreadBlocks& blocks = t_blocks;
  if (c >= kClasses || blocks.ended || !blocks.cleaner_made || blocks.counts[c] >= kKept) {
    std::free(block);
    return;
  }
  auto* free_block = static_cast<FreeBlock*>(block);
  free_block->next = blocks.lists[c];
  blocks.lists[c] = free_block;
  ++blocks.counts[c];
}

bool pms_pool_keeps_blocks() noexcept { return true; }

#else

bool pms_pool_keeps_blocks() noexcept { return false; }

void* pms_pool_allocate(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }
void pms_pool_free(void* block, std::size_t) noexcept { std::free(block); }

#endif
