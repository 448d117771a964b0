/*
 * Pins down three free text helpers by value: the blank test, line-break conversion, and
 * truncation in place, whose result tells whether anything was cut.
 */
#include "ui/controls/edit_text.h"

#include <gtest/gtest.h>

namespace {

TEST(IsWhiteSpaceText, NeedsAtLeastOneCharacterAllBlank) {
  EXPECT_FALSE(Qvpf::IsWhiteSpaceText(u""));
  EXPECT_TRUE(Qvpf::IsWhiteSpaceText(u"   "));
  EXPECT_TRUE(Qvpf::IsWhiteSpaceText(u"\t \r\n"));
  EXPECT_FALSE(Qvpf::IsWhiteSpaceText(u" a "));
}

TEST(ConvertLineBreaks, WritesCarriageReturnBeforeEachLineFeed) {
  // A line feed at the very end gets its carriage return too.
  EXPECT_EQ(Qvpf::ConvertLineBreaks(u"a\nb\n"), u"a\r\nb\r\n");
  EXPECT_EQ(Qvpf::ConvertLineBreaks(u"a\nbc"), u"a\r\nbc");
  EXPECT_EQ(Qvpf::ConvertLineBreaks(u""), u"");
}

TEST(TruncateEditText, CutsToBytesOfTheCodePageOrToWholeCharacters) {
  // Three double-byte characters in CP932 are 6 bytes: 4 bytes keep two.
  std::u16string kana = u"\u3042\u3044\u3046";
  EXPECT_TRUE(Qvpf::TruncateEditText(kana, 4, false, 932));
  EXPECT_EQ(kana, u"\u3042\u3044");
  // Two single-byte letters and one double-byte character make 4 bytes, exactly the limit, so
  // nothing is cut.
  std::u16string fits = u"ab\u3042";
  EXPECT_FALSE(Qvpf::TruncateEditText(fits, 4, false, 932));
  EXPECT_EQ(fits, u"ab\u3042");
  // UTF-8 job header, 4 units: a surrogate pair at units 4-5 goes whole.
  std::u16string pair = u"abc\xD842\xDFB7";
  EXPECT_TRUE(Qvpf::TruncateEditText(pair, 4, true, 932));
  EXPECT_EQ(pair, u"abc");
  std::u16string shortText = u"abcd";
  EXPECT_FALSE(Qvpf::TruncateEditText(shortText, 4, true, 932));
}

}  // namespace
