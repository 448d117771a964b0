/*
 * Checks that tenths of a millimetre become points rounded to the nearest: 2970 * 72 / 254 is
 * 841.9, so 842.
 */
#include "common/length_units.h"

#include <gtest/gtest.h>

namespace Qvpf {
namespace {

TEST(Units, TenthMmToPoints) {
  struct Case {
    LONG tenth_mm;
    LONG points;
  };
  const Case cases[] = {
      {2100, 595}, {2970, 842}, {254, 72}, {-254, -72}, {0, 0}, {1, 0}, {-2147483647 - 1, -608735522},
  };
  for (const auto& c : cases) EXPECT_EQ(TenthMmToPoints(c.tenth_mm), c.points) << c.tenth_mm;
}

}  // namespace
}  // namespace Qvpf
