/*
 * Checks the conversion of a length to a unit and its output as decimal text. Rounding comes first
 * and keeps the stored scale, and formatting then places the decimal point. A length carries
 * separate millimetre and inch values, and the unit number decides which one is read.
 */
#include "ui/controls/unit_length.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

Qvpf::UnitLength Length(std::uint32_t mm, std::uint32_t in, bool half_up = true) {
  Qvpf::UnitLength length;
  length.millimetres = mm;
  length.inches = in;
  length.halfUp = half_up;
  return length;
}

TEST(FormatUnitValue, RoundsAndWritesInTheUnit) {
  // Unit 1 reads thousandths of a millimetre, unit 2 hundred-thousandths of an inch, and unit 3
  // turns those inches into points at 72 each. Unit 0 takes the millimetre field as a plain
  // number. With half_up off the rest is cut: 148999 at two decimals is 148.99. The product
  // 100000000 * 72 = 7200000000 needs more than 32 bits.
  struct Case {
    std::uint32_t mm, in;
    bool half_up;
    int decimals, unit;
    const char* text;
  } cases[] = {
      {210000, 0, true, 1, 1, "210.0"},      {148499, 0, true, 0, 1, "148"},     {148500, 0, true, 0, 1, "149"},
      {148499, 0, false, 0, 1, "148"},       {148999, 0, false, 2, 1, "148.99"}, {0, 826771, true, 2, 2, "8.27"},
      {0, 826771, true, 3, 2, "8.268"},      {0, 826771, true, 5, 2, "8.26771"}, {0, 100000, true, 0, 3, "72"},
      {0, 10000000, true, 0, 3, "7200"},  // 100 in: beyond 32 bits of points
      {0, 100000000, true, 1, 3, "72000.0"}, {1234, 0, true, 2, 0, "1234.00"},   {0, 5000, true, 4, 2, "0.0500"},
  };
  for (const auto& c : cases) {
    std::string text;
    EXPECT_TRUE(Qvpf::FormatUnitValue(Length(c.mm, c.in, c.half_up), text, c.decimals, c.unit));
    EXPECT_EQ(text, c.text) << c.mm << " " << c.in << " d" << c.decimals << " u" << c.unit;
  }
  Qvpf::UnitLength comma = Length(210000, 0);
  comma.decimalSeparator = ',';
  std::string text;
  Qvpf::FormatUnitValue(comma, text, 1, 1);
  EXPECT_EQ(text, "210,0");
}

TEST(RoundUnitValue, ScalesAndRejectsUnknownUnitsAndDecimals) {
  // The result stays in thousandths: 148.5 rounds up to 149 and comes back as 149000.
  EXPECT_EQ(Qvpf::RoundUnitValue(Length(148500, 0), 0, 1), 149000u);
  EXPECT_EQ(Qvpf::RoundUnitValue(Length(148500, 0), 3, 1), 148500u) << "nothing below a thousandth";
  // Five decimals match the full inch scale, so nothing is rounded and the whole 64-bit product
  // must survive.
  EXPECT_EQ(Qvpf::RoundUnitValue(Length(0, 4294967295u), 5, 3), 4294967295ull * 72);
  EXPECT_EQ(Qvpf::RoundUnitValue(Length(7, 0), 0, 0), 7u);
  try {
    Qvpf::RoundUnitValue(Length(1, 1), 0, 4);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Unknown aUnit(%d).\n");
  }
  try {
    // Six is the first rejected count, since five decimals are still accepted above.
    Qvpf::RoundUnitValue(Length(1, 1), 6, 1);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Unknown decimals(%d).\n");
  }
  EXPECT_THROW(Qvpf::RoundUnitValue(Length(1, 1), -1, 1), std::invalid_argument);
  EXPECT_THROW(Qvpf::RoundUnitValue(Length(1, 1), 0, -1), std::invalid_argument);
}

}  // namespace
