/*
 * Checks the label, message and URL helpers with fixed inputs and expected results. The functions
 * are called on their own, with no profile or other state to prepare, so the tests can run in any
 * order. Tables are walked by a loop that prints the failing text as UTF-8.
 */
#include "common/text_transform.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/layer.h"

namespace Qvpf {
namespace {

TEST(TextFunctions, RemoveAccelerator) {
  struct Case {
    std::u16string label;
    std::u16string expected;
  };
  // "(&A)(&B)x" shows that more than one group is removed from a label.
  const Case cases[] = {
      {u"Print(&P)...", u"Print..."},
      {u"A&&B", u"A&B"},
      {u"&File", u"File"},
      {u"Save &As", u"Save As"},
      {u"Open(&", u"Open("},
      {u"Tab(&T", u"Tab(T"},
      {u"(&A)(&B)x", u"x"},
      {u"((&A))", u"()"},
      {u"&&&", u"&"},
      {u"R&&D(&R)", u"R&D"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(RemoveAccelerator(c.label), c.expected) << plat::ToUtf8(c.label);
}

TEST(TextFunctions, SmallTextHelpers) {
  EXPECT_EQ(RemoveNewlines(u"a\nb\r\nc\n"), u"ab\rc");
  EXPECT_EQ(ToUpperAscii("abz AZ 09 \xE9"), "ABZ AZ 09 \xE9");

  struct Case {
    std::u16string text;
    std::u16string expected;
  };
  // The space before the cut is kept, as in "Copies: ".
  const Case cut_cases[] = {
      {u"Copies: %s pages", u"Copies: "},
      {u"Paper size\nis wrong %s", u"Paper "},
      {u"First line %s\nsecond", u"First line "},
      {u"Single", u"Single"},
      {u"Two words", u"Two "},
      {u"", u""},
  };
  for (const auto& c : cut_cases) EXPECT_EQ(CutAtPlaceholder(c.text), c.expected) << plat::ToUtf8(c.text);
}

TEST(TextFunctions, LabelBeforePlaceholderKeepsTheLastWord) {
  struct Case {
    std::u16string text;
    std::u16string expected;
  };
  // Unlike CutAtPlaceholder, this keeps the last word and drops the white space at the end: "Paper
  // size \t\r\nis wrong %s" gives "Paper size", not "Paper ". The text ends at the first newline
  // or placeholder, whichever comes first. A text of spaces only becomes empty.
  const Case cases[] = {
      {u"Sheets per Subset", u"Sheets per Subset"},
      {u"Job Type", u"Job Type"},
      {u"Width %s", u"Width"},
      {u"Centre Margin Width: %s", u"Centre Margin Width:"},
      {u"Paper size \t\r\nis wrong %s", u"Paper size"},
      {u"First line\nsecond %s", u"First line"},
      {u"   ", u""},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(LabelBeforePlaceholder(c.text), c.expected) << plat::ToUtf8(c.text);
}

TEST(TextFunctions, ContainsWeightUnit) {
  EXPECT_TRUE(ContainsWeightUnit(u"Plain (64-90 gsm)"));
  EXPECT_TRUE(ContainsWeightUnit(u"Thick 120g/m2"));
  EXPECT_TRUE(ContainsWeightUnit(u"Thick 120g/\u33A1"));
  EXPECT_FALSE(ContainsWeightUnit(u"Plain (64-90 GSM)"));
  EXPECT_FALSE(ContainsWeightUnit(u"g/m"));
  EXPECT_FALSE(ContainsWeightUnit(u""));
}

TEST(TextFunctions, UrlEncode) {
  // "&" must be escaped, since it would otherwise separate two query parameters.
  EXPECT_EQ(UrlEncode("a b&c"), "a+b%26c");
  EXPECT_EQ(UrlEncode("Az09-_.~"), "Az09%2D%5F%2E%7E");
  EXPECT_EQ(UrlEncode("\xC3\xA9/"), "%C3%A9%2F");
  EXPECT_EQ(UrlEncode(""), "");
}

}  // namespace
}  // namespace Qvpf
