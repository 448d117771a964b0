/*
 * Supplies the slower paths of a per-thread block pool: getting new blocks, returning surplus
 * ones, and emptying the lists when a thread ends. A thread's first new block of a pooled size
 * also makes a thread-local cleaner, whose destructor frees the kept blocks. Without pooling,
 * calls go straight to malloc and free.
 */
#include "prnmgr/core/pms_pool.h"

#include <cstdint>
#include <cstdlib>

#if QV_PMS_POOL
thread_local PmsThreadBlocks t_pms_blocks;

namespace {

struct Cleaner {
  ~Cleaner() {
    PmsThreadBlocks& blocks = t_pms_blocks;
    // Frees made later in the thread's end see this and bypass the emptied lists.
    blocks.ended = true;
    for (std::size_t c = 0; c < PmsThreadBlocks::kClasses; ++c) {
      while (PmsFreeBlock* block = blocks.lists[c]) {
        blocks.lists[c] = block->next;
        std::free(block);
      }
      blocks.counts[c] = 0;
    }
  }
};

void MakeCleaner(PmsThreadBlocks& blocks) {
  static thread_local Cleaner cleaner;
  (void)cleaner;
  blocks.cleaner_made = true;
}

}  // namespace

void* pms_pool_allocate_new(std::size_t size) noexcept {
  if (size == 0) size = 1;
  // Sizes 1 to 16 give class 0 and 17 gives class 1; 512 gives 31, the last class kept.
  const std::size_t c = (size - 1) / PmsThreadBlocks::kGranule;
  if (c >= PmsThreadBlocks::kClasses) return std::malloc(size);
  PmsThreadBlocks& blocks = t_pms_blocks;
  if (!blocks.cleaner_made && !blocks.ended) MakeCleaner(blocks);
  // Blocks of a kept size always have the whole size: any thread may keep them.
  return std::malloc((c + 1) * PmsThreadBlocks::kGranule);
}

void pms_pool_free_to_heap(void* block, std::size_t) noexcept { std::free(block); }

bool pms_pool_keeps_blocks() noexcept { return true; }

#else

bool pms_pool_keeps_blocks() noexcept { return false; }

void* pms_pool_allocate(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }
void pms_pool_free(void* block, std::size_t) noexcept { std::free(block); }

#endif
