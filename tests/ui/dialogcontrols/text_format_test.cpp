#include "ui/dialogcontrols/text_format.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatDisplayText, FillsInOrderEscapesPercentAndKeepsEverythingElse) {
  struct Case {
    std::u16string format;
    std::vector<Qvpf::FormatArg> args;
    std::u16string expected;
  } cases[] = {
      {u"Custom (%s x %s mm)", {u"210", u"297"}, u"Custom (210 x 297 mm)"},  // width first
      {u" (%d%%)", {85}, u" (85%)"},
      {u"%d%%", {-3}, u"-3%"},
      {u"%s", {7}, u"7"},            // a number where a text is asked
      {u"%d", {u"A4"}, u"A4"},       // and the other way round
      {u"%%s %s", {u"x"}, u"%s x"},  // the escape wins over the placeholder after it
      {u"%%%d", {5}, u"%5"},
      {u"%s %s %s", {u"a"}, u"a %s %s"},  // surplus placeholders stay
      {u"%d", {}, u"%d"},
      {u"%1 %2 %x %n %p %08x %ls %", {u"a", u"b"}, u"%1 %2 %x %n %p %08x %ls %"},
      {u"100%", {u"a"}, u"100%"},  // a trailing "%" alone
      {u"a%%%%b", {}, u"a%%b"},
      {u"", {u"a"}, u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Qvpf::FormatDisplayText(c.format, c.args), c.expected);
  }
}

}  // namespace
