// The thread's block pool of the SNMP objects: a freed block serves the next
// allocation of its size class (sizes rounded up to 16 bytes, up to 512), and
// blocks of other classes, larger ones and null pass through untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "prnmgr/core/pms_pool.h"

namespace {

// Every byte of a block is writable and keeps what was written.
void ExpectWritable(void* block, std::size_t size) {
  ASSERT_NE(block, nullptr);
  auto* bytes = static_cast<unsigned char*>(block);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 1);
  for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(bytes[i], static_cast<unsigned char>(i * 7 + 1)) << i;
}

TEST(PmsPool, AFreedBlockServesItsSizeClassAgain) {
  // (size freed, size asked next, whether the same class)
  struct Case {
    std::size_t freed;
    std::size_t asked;
    bool same_class;
  };
  const std::vector<Case> cases = {
      {0, 1, true},     {1, 16, true},    {16, 1, true},    {17, 32, true},  {32, 17, true},
      {16, 17, false},  {33, 32, false},  {500, 512, true}, {497, 496, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.freed) + " then " + std::to_string(c.asked));
    void* block = pms_pool_allocate(c.freed);
    ExpectWritable(block, c.freed == 0 ? 1 : c.freed);
    pms_pool_free(block, c.freed);
    void* next = pms_pool_allocate(c.asked);
    ExpectWritable(next, c.asked);
    // Only a pool that keeps blocks hands the same one out; a sanitizer
    // build takes each from the C heap.
    if (pms_pool_keeps_blocks()) {
      if (c.same_class) {
        EXPECT_EQ(next, block);
      } else {
        EXPECT_NE(next, block);
      }
    }
    pms_pool_free(next, c.asked);
  }
}

TEST(PmsPool, BlocksComeBackLastFreedFirst) {
  void* a = pms_pool_allocate(48);
  void* b = pms_pool_allocate(48);
  ASSERT_NE(a, b);
  pms_pool_free(a, 48);
  pms_pool_free(b, 48);
  void* first = pms_pool_allocate(40);
  void* second = pms_pool_allocate(40);
  if (pms_pool_keeps_blocks()) {
    EXPECT_EQ(first, b);
    EXPECT_EQ(second, a);
  }
  EXPECT_NE(first, second);
  pms_pool_free(first, 40);
  pms_pool_free(second, 40);
}

TEST(PmsPool, LargeBlocksAndNullPassThrough) {
  void* large = pms_pool_allocate(513);
  ExpectWritable(large, 513);
  pms_pool_free(large, 513);
  void* huge = pms_pool_allocate(1 << 20);
  ExpectWritable(huge, 1 << 20);
  pms_pool_free(huge, 1 << 20);
  pms_pool_free(nullptr, 16);
  pms_pool_free(nullptr, 4096);
}

}  // namespace
