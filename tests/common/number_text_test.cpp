/*
 * Checks the text-to-number parsers and the integer formatters against tables of inputs and
 * expected results. For the strict parsers an empty optional marks text that must be refused, and
 * the output is preset to a marker value so that a failed call can be seen to leave it alone.
 * StringToUInt follows other rules: it reports no failure, so bad or oversized text still has a
 * definite result.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Qvpf {
namespace {

struct UnsignedCase {
  const char* text;
  std::optional<DWORD> value;  // nullopt: the parser fails
};

TEST(NumberParsing, ParseUnsignedDecimal) {
  const UnsignedCase cases[] = {
      {"0", 0u},
      {"42", 42u},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"9999999999", std::nullopt},
      {"12a", std::nullopt},
      {" 1", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"", 0u},
      {nullptr, 0u},
      {"000123", 123u},
  };
  for (const auto& c : cases) {
    // No row expects 777, so finding it afterwards means the parser wrote nothing.
    DWORD value = 777;
    bool ok = ParseUnsignedDecimal(c.text, &value);
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(ok, c.value.has_value());
    EXPECT_EQ(value, c.value.value_or(777));  // untouched on failure
  }
}

TEST(NumberParsing, ParseSignedDecimal) {
  struct Case {
    const char* text;
    std::optional<LONG> value;
  };
  // The negative range reaches one further than the positive one, so 2147483648 passes only with a
  // minus. A lone minus reads as zero, like null text.
  const Case cases[] = {
      {"0", 0},
      {"123", 123},
      {"-123", -123},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", std::nullopt},
      {"-", 0},
      {"-000", 0},
      {"-0007", -7},
      {nullptr, 0},
      {"+5", std::nullopt},
      {"5-", std::nullopt},
      {"-5x", std::nullopt},
      {"--5", std::nullopt},
  };
  for (const auto& c : cases) {
    LONG value = 777;
    bool ok = ParseSignedDecimal(c.text, &value);
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(ok, c.value.has_value());
    EXPECT_EQ(value, c.value.value_or(777));
  }
}

TEST(NumberParsing, ParseHexDigitsAndParseUnsigned) {
  // Nine digits need more than 32 bits, and a 0x prefix is not a digit here.
  const UnsignedCase hex_cases[] = {
      {"0", 0u},
      {"1f", 31u},
      {"FFFFFFFF", 0xFFFFFFFFu},
      {"aBcD", 0xABCDu},
      {"123456789", std::nullopt},
      {"0x1", std::nullopt},
      {"g", std::nullopt},
      {"", 0u},
  };
  for (const auto& c : hex_cases) {
    DWORD value = 777;
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseHexDigits(c.text, &value), c.value.has_value());
    EXPECT_EQ(value, c.value.value_or(777));
  }
  // The prefix selects hex and must be followed by digits: "0x" fails although empty text gives 0.
  const UnsignedCase cases[] = {
      {"0x1F", 31u},
      {"0X1f", 31u},
      {"0X123456789", std::nullopt},
      {"0x", std::nullopt},
      {"0xZ", std::nullopt},
      {"17", 17u},
      {"0", 0u},
      {"", 0u},
      {"x1", std::nullopt},
  };
  for (const auto& c : cases) {
    DWORD value = 777;
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseUnsigned(c.text, &value), c.value.has_value());
    EXPECT_EQ(value, c.value.value_or(777));
  }
  // The text is valid, so the null output alone causes the refusal.
  EXPECT_FALSE(ParseUnsigned("1", nullptr));
}

TEST(NumberParsing, StringToUIntReadsLikeA32BitStrtol) {
  struct Case {
    const char* text;
    DWORD value;
  };
  // Values are clamped to the signed 32-bit range, then seen as unsigned: -3 becomes 4294967296 -
  // 3 = 4294967293, and -2147483649 stops at -2147483648, which reads as 2147483648.
  const Case cases[] = {
      {"0", 0u},
      {"123", 123u},
      {"2147483647", 2147483647u},
      {"2147483648", 2147483647u},
      {"4294967296", 2147483647u},
      {"99999999999999999999999", 2147483647u},
      {"-1", 4294967295u},
      {"-3", 4294967293u},
      {"-2147483648", 2147483648u},
      {"-2147483649", 2147483648u},
      {"  42", 42u},
      {"+7", 7u},
      {"12abc", 12u},
      {"abc", 0u},
      {"", 0u},
      {"0x1F", 31u},
      {"0X7fffffff", 2147483647u},
      {"0xFFFFFFFF", 2147483647u},
      {"0x", 0u},
      {"0xg", 0u},
      {" 0x10", 0u},  // the prefix must open the text: base 10 then
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StringToUInt(c.text), c.value);
  }
}

TEST(NumberFormatting, IntegersAsText) {
  EXPECT_EQ(IntToString(0), "0");
  EXPECT_EQ(IntToString(-42), "-42");
  EXPECT_EQ(IntToString(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntToWString(2147483647), u"2147483647");
  EXPECT_EQ(IntToWString(-7), u"-7");
}

}  // namespace
}  // namespace Qvpf
