/*
 * Checks the integer arithmetic behind decimal edit boxes. A decimal is held as an int multiplied
 * by its scale, so 12.5 at scale 100 is 1250; parsing and formatting are the two directions of
 * that. Rounding and stepping work on the scaled int, the length functions convert between stored
 * tenths of a millimetre and the scaled int of the shown unit, and the Normalize functions add
 * checks of characters and range. The functions share no state, so each test calls them alone,
 * mostly with values at the ends of a range or of 32 bits.
 */
#include "ui/controls/scaled_decimal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Qvpf::kUnitInches;
using Qvpf::kUnitMillimetres;
using Qvpf::kUnitPoints;

// With the last flag false, more digits than the decimals allow are an error; with it true they
// are dropped, so 12.505 becomes 1250. The flag excuses nothing else: a second separator is still
// refused.
TEST(ParseScaledDecimal, ReadsScaledNumbersAndRefusesMalformedOnes) {
  struct Case {
    const char16_t* text;
    int scale, decimals;
    const char16_t* separator;
    bool more;
    bool ok;
    int value;
  } cases[] = {
      {u"12.5", 100, 2, u".", false, true, 1250},
      {u"12.505", 100, 2, u".", false, false, 0},  // three decimals
      {u"12.505", 100, 2, u".", true, true, 1250},  // cut to the scale's digits
      {u".5", 100, 2, u".", false, false, 0},
      {u"1.2.3", 100, 2, u".", false, false, 0},
      {u"1.2.3", 100, 3, u".", true, false, 0},  // second separator
      {u"-0.25", 100, 2, u".", false, true, -25},
      {u"-0,5", 10, 1, u",", false, true, -5},
      {u"7", 100, 2, u".", false, true, 700},
      {u"-7", 10, 1, u".", false, true, -70},
      {u"210,0", 10, 1, u",", false, true, 2100},
      {u"8.27", 100, 2, u".", false, true, 827},
      {u"595", 1, 0, u".", false, true, 595},
      {u"99999999999", 10, 1, u".", false, false, 0},  // beyond 32 bits: not wrapped
      {u"214748364.7", 10, 1, u".", false, true, 2147483647},
      {u"214748364.8", 10, 1, u".", false, false, 0},
      {u"-214748364.8", 10, 1, u".", false, true, -2147483647 - 1},
      {u"429496730", 10, 1, u".", false, false, 0},  // 4294967300 once scaled
  };
  for (const auto& c : cases) {
    // No row expects this number, so a write by a failed parse cannot go unnoticed.
    int value = -12345;
    const bool ok = Qvpf::ParseScaledDecimal(c.text, value, c.scale, c.decimals, c.separator, c.more);
    EXPECT_EQ(ok, c.ok) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    // If the two results differ, the check above has already failed and the value says nothing
    // more.
    if (ok && c.ok) {
      EXPECT_EQ(value, c.value);
    }
    if (!ok) {
      EXPECT_EQ(value, -12345);
    }  // a failure leaves the value
  }
}

// The sign needs care: -5 at scale 10 has a whole part of 0, which cannot carry the minus of -0,5.
// Truncation goes towards zero, so -59 without decimals gives -5 and not -6. The lowest int has no
// positive counterpart in 32 bits, so simply negating it would overflow.
TEST(FormatScaledDecimal, WritesTruncatedDecimalsWithTheSeparator) {
  struct Case {
    int value, scale, decimals;
    const char16_t* separator;
    // Drops the decimals only if all of them are zero: 1200 becomes 12, but 1250 stays 12.50.
    bool omit;
    const char16_t* text;
  } cases[] = {
      {-5, 10, 1, u",", false, u"-0,5"},   {1250, 100, 2, u".", true, u"12.50"}, {1200, 100, 2, u".", true, u"12"},
      {1200, 100, 2, u".", false, u"12.00"}, {2100, 10, 1, u",", false, u"210,0"}, {827, 100, 2, u".", false, u"8.27"},
      {595, 1, 0, u".", false, u"595"},    {-59, 10, 0, u".", false, u"-5"},     {12345, 1000, 3, u".", false, u"12.345"},
      {12345, 1000, 1, u".", false, u"12.3"},  // truncating
      {-2147483647 - 1, 10, 1, u".", false, u"-214748364.8"},
      {7, 0, 0, u".", false, u"7"},  // a scale below 1 counts as 1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Qvpf::FormatScaledDecimal(c.value, c.scale, c.decimals, c.separator, c.omit), c.text)
        << c.value << " " << c.scale << " " << c.decimals;
  }
}

// The maximum comes before the minimum in the arguments. The shown unit is the scale divided by
// ten for each decimal: 1000 with 2 decimals gives 10, so 8265 + 5 = 8270 is kept as a multiple of
// 10.
TEST(LimitPrecision, RoundsHalfAwayFromZeroWithinTheRange) {
  // Inches in thousandths shown with 2 decimals: half a shown unit is 5.
  EXPECT_EQ(Qvpf::LimitPrecision(8265, 10000, -10000, 1000, 2), 8270);
  EXPECT_EQ(Qvpf::LimitPrecision(-8265, 10000, -10000, 1000, 2), -8270);
  EXPECT_EQ(Qvpf::LimitPrecision(9998, 10000, 0, 1000, 2), 9998);  // rounding would leave the range
  EXPECT_EQ(Qvpf::LimitPrecision(20000, 10000, 0, 1000, 2), 10000);  // clamped first
  EXPECT_EQ(Qvpf::LimitPrecision(0, 10000, -10000, 1000, 2), 0);
  EXPECT_EQ(Qvpf::LimitPrecision(123, 1000, 0, 10, 1), 123);  // nothing below the shown decimal
}

// Conversions round to the nearest unit: 2100 × 100 / 254 is 826.8, hence 827, and 2100 × 72 / 254
// is 595.3, hence 595. With the last argument false the value passes through unchanged, whatever
// the unit.
TEST(LengthUnits, ConvertsTenthsOfMillimetresToTheShownUnit) {
  // Stored 2100 (210.0 mm): 8.27 in, 595 pt.
  EXPECT_EQ(Qvpf::LengthToDisplay(2100, kUnitInches, true), 827);
  EXPECT_EQ(Qvpf::LengthToDisplay(2100, kUnitPoints, true), 595);
  EXPECT_EQ(Qvpf::LengthToDisplay(2100, kUnitMillimetres, true), 2100);
  EXPECT_EQ(Qvpf::LengthToDisplay(2100, kUnitInches, false), 2100);
  EXPECT_EQ(Qvpf::LengthToDisplay(-2100, kUnitInches, true), -827);
  EXPECT_EQ(Qvpf::LengthToDisplay(254, kUnitInches, true), 100);  // 1.00 in
  EXPECT_EQ(Qvpf::LengthToDisplay(254, kUnitPoints, true), 72);
  // Typing 8.27 in stores 2101 (210.1 mm): the shown unit is coarser.
  EXPECT_EQ(Qvpf::LengthToStored(827, kUnitInches, true), 2101);
  EXPECT_EQ(Qvpf::LengthToStored(-827, kUnitInches, true), -2101);
  EXPECT_EQ(Qvpf::LengthToStored(72, kUnitPoints, true), 254);
  // 595 × 254 / 72 is 2099.03, so a trip through points does not return to the 2100 it began with.
  EXPECT_EQ(Qvpf::LengthToStored(595, kUnitPoints, true), 2099);
  EXPECT_EQ(Qvpf::LengthToStored(2147483647, kUnitInches, true), 2147483647);  // saturates

  // Decimals and scale move together: inches gain one decimal and ten times the scale, points lose
  // one decimal and nine tenths of the scale. If only one moved, 827 would be shown with its
  // separator in the wrong place.
  EXPECT_EQ(Qvpf::DisplayDecimals(1, kUnitInches, true), 2);
  EXPECT_EQ(Qvpf::DisplayDecimals(1, kUnitPoints, true), 0);
  EXPECT_EQ(Qvpf::DisplayDecimals(0, kUnitPoints, true), 0);  // never below 0
  EXPECT_EQ(Qvpf::DisplayDecimals(1, kUnitPoints, false), 1);
  EXPECT_EQ(Qvpf::DisplayScale(10, kUnitInches, true), 100);
  EXPECT_EQ(Qvpf::DisplayScale(10, kUnitPoints, true), 1);
  EXPECT_EQ(Qvpf::DisplayScale(1, kUnitPoints, true), 1);  // never below 1
  EXPECT_EQ(Qvpf::DisplayScale(10, kUnitMillimetres, true), 10);
}

// One step is the scale divided by ten for each decimal, times the delta. Here the minimum comes
// before the maximum, the reverse of LimitPrecision.
TEST(SpinDecimalStep, StopsAtTheEndsOfTheRange) {
  // 99.9 with maximum 100.0 (tenths): 100.0, then 100.0 again.
  int v = Qvpf::SpinDecimalStep(999, 1, 10, 1, 0, 1000);
  EXPECT_EQ(v, 1000);
  EXPECT_EQ(Qvpf::SpinDecimalStep(v, 1, 10, 1, 0, 1000), 1000);
  EXPECT_EQ(Qvpf::SpinDecimalStep(5, -1, 100, 2, 5, 1000), 5);
  EXPECT_EQ(Qvpf::SpinDecimalStep(827, 1, 100, 2, 0, 10000), 828);  // one hundredth of an inch
  // 10 with no decimals makes a step of 10, so 20 + 3 × 10 = 50.
  EXPECT_EQ(Qvpf::SpinDecimalStep(20, 3, 10, 0, 0, 1000), 50);  // whole units of a scale-10 box
}

// The result is true for a refusal, the opposite of ParseScaledDecimal. An accepted text is
// rewritten without leading zeros, 007 as 7; a refused one stays as typed.
TEST(NormalizeIntegerText, RefusesBadTextsAndTidiesGoodOnes) {
  struct Case {
    const char16_t* text;
    // Multiplies the number only for the range check: 99 × 10 = 990 fits below 999, yet the value
    // handed back is 99.
    int factor;
    bool refused;
    const char16_t* tidy;
    int value;
  } cases[] = {
      {u"0", 1, true, u"0", 0},           {u"1000", 1, true, u"1000", 0}, {u"007", 1, false, u"7", 7},
      {u"999", 1, false, u"999", 999},    {u"1", 1, false, u"1", 1},     {u"-", 1, true, u"-", 0},
      {u"-0", 1, true, u"-0", 0},         {u"12a", 1, true, u"12a", 0},  {u"", 1, true, u"", 0},
      {u"1,5", 1, true, u"1,5", 0},       {u"--5", 1, true, u"--5", 0},  {u" 5", 1, true, u" 5", 0},
      {u"99999999999", 1, true, u"99999999999", 0},
      {u"99", 10, false, u"99", 99},      {u"100", 10, true, u"100", 0},  // 1000 stored
  };
  for (const auto& c : cases) {
    // A copy, because the function edits the text in place.
    std::u16string text = c.text;
    int value = 0;
    const bool refused = Qvpf::NormalizeIntegerText(text, value, c.factor, 1, 999);
    EXPECT_EQ(refused, c.refused) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(text, c.tidy);
    if (!refused) {
      EXPECT_EQ(value, c.value);
    }
  }
  // 10 × 429496730 wraps to 4 in 32 bits: refused, not taken as 4.
  std::u16string wrap = u"429496730";
  int value = 0;
  EXPECT_TRUE(Qvpf::NormalizeIntegerText(wrap, value, 10, 1, 999));
  // The table's range starts at 1, so a negative number needs a range of its own. The zero goes
  // and the sign stays.
  std::u16string negative = u"-05";
  EXPECT_FALSE(Qvpf::NormalizeIntegerText(negative, value, 1, -10, 10));
  EXPECT_EQ(negative, u"-5");
  EXPECT_EQ(value, -5);
}

// True again means refused. The range is checked on the scaled number: 1000.0 is 10000, just on
// the maximum, and 1000.1 is 10001, one beyond it.
TEST(NormalizeDecimalText, ChecksCharactersParseAndRange) {
  struct Case {
    const char16_t* text;
    const char16_t* separator;
    bool refused;
    int value;
  } cases[] = {
      {u"210.0", u".", false, 2100}, {u"210,0", u",", false, 2100}, {u"210,0", u".", true, 0},
      {u"-", u".", true, 0},         {u"", u".", true, 0},          {u"5.05", u".", true, 0},  // two decimals
      {u"1000.0", u".", false, 10000}, {u"1000.1", u".", true, 0},  {u"-1.0", u".", true, 0},  // below 0
      {u"0", u".", false, 0},        {u"1e3", u".", true, 0},       {u".5", u".", true, 0},
  };
  for (const auto& c : cases) {
    int value = -1;
    const bool refused = Qvpf::NormalizeDecimalText(c.text, value, 10, 1, c.separator, 0, 10000);
    EXPECT_EQ(refused, c.refused) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    if (!refused) {
      EXPECT_EQ(value, c.value);
    }
  }
}

}  // namespace
