/*
 * Checks MulDiv against a table of operands: the product is formed in 64 bits, halves round away
 * from zero, and -1 stands for failure.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/kernel.h"

namespace {

TEST(MulDiv, RoundsHalfAwayFromZeroInSixtyFourBits) {
  // 10 * 1 / 4 is 2.5 and gives 3. INT_MAX * 2 / 1 is 4294967294, too large for int, so it gives
  // -1 just as the zero divisor does.
  struct Case {
    int number, numerator, denominator, expected;
  } cases[] = {
      {13, 144, 96, 20},   // 19.5 rounds up
      {9, 144, 96, 14},    // 13.5
      {-9, 144, 96, -14},  // -13.5 rounds away from zero
      {9, -144, 96, -14},   {9, 144, -96, -14},
      {-9, -144, -96, -14}, {10, 1, 4, 3},                         // 2.5
      {10, 1, 3, 3},                                               // 3.33
      {40, 120, 96, 50},    {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the product needs 62 bits
      {INT_MAX, 2, 1, -1},                                         // the result does not fit
      {5, 7, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << " * " << c.numerator << " / " << c.denominator;
  }
}

}  // namespace
