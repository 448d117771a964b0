// The resource-file reader keeps the values nlohmann's SAX parser reads in
// a flat list of its own: these tests hold it to what nlohmann::json::parse
// (strict, no comments) accepts and decodes, and to the key order and the
// last-value-wins of the json objects it stands in for.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/layer.h"
#include "platform/library.h"

namespace {

const std::string kHead = R"({"format": "qv-resources", "other": )";

bool NlohmannAccepts(const std::string& text) { return !nlohmann::json::parse(text, nullptr, false).is_discarded(); }

// A value under a member the reader does not look at: the file reads when
// and only when the JSON text is valid.
void ExpectSameAcceptance(const std::string& value) {
  const std::string text = kHead + value + "}";
  EXPECT_EQ(plat::ResourceFile::Parse(text).has_value(), NlohmannAccepts(text)) << text;
}

TEST(ResourceJson, AcceptsWhatNlohmannAccepts) {
  // Values of every kind, nested, and the options of the parse: comments are
  // refused, and nesting has no limit of the reader's own.
  const char* const cases[] = {
      "true", "null", "[]", "{}", "[1,2]", "[1,]", "{\"a\":{\"b\":[true,false,null,{}]},\"c\":[[],{\"d\":[]}]}",
      "-9223372036854775808", "18446744073709551616", "1.5e3", "1e309", "\"\\uD83D\\uDE00\"", "\"\xc0\xaf\"",
      "/* c */ 1", "[1] // c", "[1 /* c */]",
  };
  for (const char* value : cases) ExpectSameAcceptance(value);
  ExpectSameAcceptance(std::string("\"a\0b\"", 5));
  ExpectSameAcceptance(std::string(100000, '[') + std::string(100000, ']'));
  ExpectSameAcceptance(std::string(100000, '[') + std::string(99999, ']'));
}

TEST(ResourceJson, TheWholeTextAsNlohmannReadsIt) {
  const std::string body = R"({"format": "qv-resources"})";
  const std::string texts[] = {
      body,
      "\xEF\xBB\xBF" + body,
      "\xEF\xBB" + body,
      "\xEF" + body,
      " \xEF\xBB\xBF" + body,
      body + "  \n",
      body + std::string("\0", 1),
      body + std::string(" \0garbage", 9),
      body + "x",
      body + body,
      "",
      "   ",
      std::string("\0", 1) + body,
      R"(["format", "qv-resources"])",
  };
  for (const std::string& text : texts) {
    const bool object = NlohmannAccepts(text) && nlohmann::json::parse(text, nullptr, false).is_object();
    EXPECT_EQ(plat::ResourceFile::Parse(text).has_value(), object) << text;
  }
}

TEST(ResourceJson, StringsDecodeAsNlohmannDecodesThem) {
  const char* const cases[] = {
      "\"plain\"", "\"\\u00e9t\\u00E9\"", "\"\\uD834\\uDD1E clef\"", "\"\\u20ac\\u0024\"", "\"a\\/b\\\\c\\\"d\"",
      "\"\xe6\x97\xa5\xe6\x9c\xac\"", "\"\\b\\f\\n\\r\\t\"", "\"\xf0\x9f\x98\x80\"",
  };
  for (const char* value : cases) {
    const std::string text = std::string(R"({"format": "qv-resources", "strings": {"7": )") + value + "}}";
    const auto file = plat::ResourceFile::Parse(text);
    ASSERT_TRUE(file) << text;
    const std::string expected = nlohmann::json::parse(text)["strings"]["7"].get<std::string>();
    EXPECT_EQ(file->Strings().at(7), plat::ToUtf16(expected)) << text;
  }
}

TEST(ResourceJson, AKeyGivenTwiceTakesItsLastValueInKeyOrder) {
  // "01" and "1" both name string 1; in key order "01" comes first, so "1"'s
  // last value is the one that stays.
  auto file = plat::ResourceFile::Parse(
      R"({"format": "qv-resources", "strings": {"1": "a", "01": "b", "1": "c", "2": "x", "2": "y"}})");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Strings().at(1), u"c");
  EXPECT_EQ(file->Strings().at(2), u"y");
  // The last "format" decides.
  EXPECT_FALSE(plat::ResourceFile::Parse(R"({"format": "qv-resources", "format": "other"})"));
  EXPECT_TRUE(plat::ResourceFile::Parse(R"({"format": "other", "format": "qv-resources"})"));
  // A member given twice with a bad and then a good value reads.
  EXPECT_TRUE(plat::ResourceFile::Parse(R"({"format": "qv-resources", "language": -1, "language": 9})"));
  EXPECT_EQ(plat::ResourceFile::Parse(R"({"format": "qv-resources", "language": 7, "language": 9})")->Language(), 9);
  // Dialogs are added in key order.
  auto dialogs = plat::ResourceFile::Parse(
      R"({"format": "qv-resources", "dialogs": {"B": {"rect": [0, 0, 1, 1]}, "A": {"rect": [0, 0, 2, 2]}}})");
  ASSERT_TRUE(dialogs);
  ASSERT_EQ(dialogs->Resources().size(), 2u);
  EXPECT_EQ(dialogs->Resources()[0].name.Name(), u"A");
  EXPECT_EQ(dialogs->Resources()[1].name.Name(), u"B");
}

TEST(ResourceJson, NumbersKeepNlohmannsKinds) {
  // Only a whole number without a sign is a language id; 18446744073709551615
  // read as a signed number is -1, which an item id takes as "no id".
  struct Case {
    const char* language;
    bool reads;
  };
  const Case cases[] = {{"9", true},      {"65535", true}, {"65536", false}, {"-0", false},
                        {"9.0", false},   {"9e0", false},  {"-9", false},    {"18446744073709551616", false}};
  for (const Case& c : cases) {
    const std::string text = std::string(R"({"format": "qv-resources", "language": )") + c.language + "}";
    EXPECT_EQ(plat::ResourceFile::Parse(text).has_value(), c.reads) << text;
  }
  const std::string item = R"({"format": "qv-resources", "dialogs": {"1": {"rect": [0, 0, 9, 9], "items": [
      {"class": "Button", "id": 18446744073709551615, "rect": [18446744073709551615, 0, 1, 1]}]}}})";
  EXPECT_TRUE(plat::ResourceFile::Parse(item));
}

}  // namespace
