/*
 * Checks which method numbers IsOemUIMethodSupported accepts for each value of its flag: some for
 * both, some only when it is false, some for neither.
 */
#include "common/oem_ui_capabilities.h"

#include <gtest/gtest.h>

namespace Qvpf {
namespace {

TEST(Capabilities, IsOemUIMethodSupported) {
  const WORD always[] = {2, 3, 7, 16, 22, 30};
  const WORD unidrv_only[] = {4, 5, 6, 12, 13, 15, 17, 32, 33};
  for (WORD i : always) {
    EXPECT_TRUE(IsOemUIMethodSupported(i, true)) << i;
    EXPECT_TRUE(IsOemUIMethodSupported(i, false)) << i;
  }
  for (WORD i : unidrv_only) {
    EXPECT_FALSE(IsOemUIMethodSupported(i, true)) << i;
    EXPECT_TRUE(IsOemUIMethodSupported(i, false)) << i;
  }
  // These lie below, between and above the accepted numbers.
  for (WORD i : {0, 1, 8, 14, 18, 31, 34, 100}) {
    EXPECT_FALSE(IsOemUIMethodSupported(i, true)) << i;
    EXPECT_FALSE(IsOemUIMethodSupported(i, false)) << i;
  }
}

}  // namespace
}  // namespace Qvpf
