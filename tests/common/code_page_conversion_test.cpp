#include "common/code_page_conversion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/profile.h"

namespace Qvpf {
namespace {

void SetAnsiCodePage(UINT cp) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ansi_code_page = cp;
  plat::SetSystemProfile(profile);
}

TEST(CodePageConversion, Utf8AndAnsiRoundTrips) {
  EXPECT_EQ(Utf8ToWide("A\xC3\xA9\xE6\x97\xA5"), u"A\u00E9\u65E5");
  EXPECT_EQ(WideToUtf8(u"A\u00E9\u65E5"), "A\xC3\xA9\xE6\x97\xA5");
  EXPECT_EQ(AnsiToWide("\xE9"), u"\u00E9");  // 1252 by default
  EXPECT_EQ(WideToAnsi(u"\u00E9\u20AC"), "\xE9\x80");
  EXPECT_EQ(AnsiToUtf8("caf\xE9"), "caf\xC3\xA9");
  EXPECT_EQ(Utf8ToAnsi("caf\xC3\xA9"), "caf\xE9");
  // Characters the ANSI code page lacks become the default character.
  EXPECT_EQ(Utf8ToAnsi("\xE6\x97\xA5"), "?");
}

TEST(CodePageConversion, FollowsTheAnsiCodePageOfTheSystem) {
  SetAnsiCodePage(932);
  EXPECT_EQ(Utf8ToAnsi("\xE6\x97\xA5\xE6\x9C\xAC"), "\x93\xFA\x96\x7B");
  EXPECT_EQ(AnsiToWide("\x93\xFA\x96\x7B"), u"\u65E5\u672C");
}

TEST(CodePageConversion, FailuresGiveEmptyTexts) {
  EXPECT_EQ(Utf8ToWide(""), u"");
  EXPECT_EQ(WideToUtf8(u""), "");
  EXPECT_EQ(MultiByteToWide("abc", 12345), u"");  // unknown code page
  EXPECT_EQ(WideToMultiByte(u"abc", 12345), "");
  // The text ends at an embedded NUL.
  EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5)), u"ab");
  EXPECT_EQ(WideToUtf8(std::u16string(u"ab\0cd", 5)), "ab");
}

// ASCII texts take a shortcut between UTF-8 and UTF-16; texts with any other
// unit, or with one after an ASCII start, convert as before.
TEST(CodePageConversion, Utf8TextsWithAndWithoutNonAsciiUnits) {
  struct Case {
    std::string utf8;
    std::u16string wide;
  };
  const Case cases[] = {
      {"PaperSize", u"PaperSize"},            // ASCII alone
      {"\x7F ~", u"\u007F ~"},                // the last ASCII unit
      {"ab\xC2\x80", u"ab\u0080"},            // the first unit past ASCII
      {"A4\xE6\x97\xA5", u"A4\u65E5"},        // ASCII start, then three bytes
      {"\xF0\x9F\x98\x80x", u"\U0001F600x"},  // a surrogate pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;
    EXPECT_EQ(WideToUtf8(c.wide), c.utf8) << c.utf8;
    EXPECT_EQ(MultiByteToWide(c.utf8, CP_UTF8), c.wide) << c.utf8;
  }
  // A byte that is no UTF-8 after an ASCII start still becomes U+FFFD, and a
  // lone surrogate its UTF-8 spelling.
  EXPECT_EQ(Utf8ToWide("ab\xFF"), u"ab\uFFFD");
  EXPECT_EQ(WideToUtf8(std::u16string(u"ab") + char16_t{0xD800}), "ab\xEF\xBF\xBD");
  // The ASCII shortcut also stops at an embedded NUL, and code pages other
  // than UTF-8 keep their own mapping of the ASCII range.
  EXPECT_EQ(Utf8ToWide(std::string("key\0\xFF", 5)), u"key");
  EXPECT_EQ(WideToUtf8(std::u16string(u"key\0\u00E9", 5)), "key");
  SetAnsiCodePage(932);
  EXPECT_EQ(AnsiToWide("a\x93\xFA"), u"a\u65E5");
}

TEST(CodePageConversion, AllocatingConversion) {
  std::unique_ptr<WCHAR[]> out;
  ASSERT_EQ(MultiByteToWideAlloc("h\xC3\xA9", out, CP_UTF8), 3);
  ASSERT_TRUE(out);
  EXPECT_EQ(std::u16string(out.get()), u"h\u00E9");
  EXPECT_EQ(out[2], u'\0');

  EXPECT_EQ(MultiByteToWideAlloc("abc", out, 12345), 0);
  EXPECT_FALSE(out);
  EXPECT_EQ(MultiByteToWideAlloc(nullptr, out, CP_UTF8), 0);
  EXPECT_FALSE(out);
}

TEST(TextFunctions, TruncateMultiByteStringKeepsDoubleByteCharactersWhole) {
  SetAnsiCodePage(932);
  struct Case {
    WORD max;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {3, "\x93\xFA\x96\x7B", "\x93\xFA"},
      {4, "\x93\xFA\x96\x7B", "\x93\xFA\x96\x7B"},
      {1, "\x93\xFA", ""},
      {2, "a\x93\xFA", "a"},
      {3, "abcdef", "abc"},
      {0, "abc", ""},
      {10, "ab", "ab"},
      {5, "ab\x93", "ab\x93"},  // a lead byte without trail byte counts alone
  };
  for (const auto& c : cases) {
    std::vector<char> buffer(c.text.begin(), c.text.end());
    buffer.push_back('\0');
    EXPECT_EQ(TruncateMultiByteString(c.max, buffer.data()), 1);
    EXPECT_EQ(std::string(buffer.data()), c.expected) << c.max << " " << c.text;
  }
  EXPECT_EQ(TruncateMultiByteString(3, nullptr), 0);
}

TEST(TextFunctions, TruncateMultiByteStringUnderASingleByteCodePage) {
  char text[] = "\x93\xFA\x96\x7B";  // four characters of code page 1252
  TruncateMultiByteString(3, text);
  EXPECT_EQ(std::string(text), "\x93\xFA\x96");
}

}  // namespace
}  // namespace Qvpf
