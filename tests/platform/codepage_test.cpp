/*
 * Tests the Windows code page conversions against known bytes, round trips, and the size and error
 * rules of the two conversion calls. Two helpers wrap those calls, and one test compares their
 * output with that of the iconv command as an independent source. The last two tests change the
 * system profile, which GetACP, GetOEMCP, CP_ACP and CP_OEMCP follow. Both first expect the
 * default pages, so they need an unchanged profile when they start.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/codepage.h"
#include "platform/kernel.h"
#include "platform/profile.h"

namespace {

// The first call, without a buffer, returns the number of bytes and the second fills a string of
// that size. The length is passed explicitly, so no closing NUL is counted. A failed conversion
// counts 0 bytes and gives an empty string.
std::string ToCodePage(UINT cp, const std::u16string& text) {
  int n = WideCharToMultiByte(cp, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(cp, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::u16string FromCodePage(UINT cp, const std::string& bytes) {
  int n = MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

// The text is placed between single quotes in a shell command, so it must not contain one. If the
// command cannot be started, the result is empty and the comparison fails.
std::string ShellIconv(const std::string& utf8, const char* to) {
  std::string cmd = "printf '%s' '" + utf8 + "' | iconv -f UTF-8 -t " + to;
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The text mixes double-byte characters, ASCII and a half-width katakana, which is a single byte
// in 932.
TEST(CodePages, Cp932MatchesTheIconvCommand) {
  const std::u16string text = u"\u65e5\u672c\u8a9e\u30c6\u30ad\u30b9\u30c8 abc \uff71";
  EXPECT_EQ(ToCodePage(932, text), ShellIconv("日本語テキスト abc ｱ", "CP932"));
  EXPECT_EQ(FromCodePage(932, ToCodePage(932, text)), text);
}

// A round trip shows that no character is lost, not that the bytes are the right ones. The UTF-8
// row includes a character that takes two UTF-16 units.
TEST(CodePages, RoundTripsAcrossTheKnownPages) {
  struct Case {
    UINT cp;
    std::u16string text;
  } cases[] = {
      {65001, u"\u00e9\u4e2d\U0001F600"},
      {936, u"\u4e2d\u6587"},
      {949, u"\ud55c\uad6d\uc5b4"},
      {950, u"\u7e41\u9ad4"},
      {1250, u"\u0141\u00f3d\u017a"},
      {1251, u"\u041f\u0440\u0438"},
      {1252, u"caf\u00e9 \u20ac"},
      {1253, u"\u0391\u03b2"},
      {1254, u"\u011f\u015f"},
      {1255, u"\u05d0\u05d1"},
      {1256, u"\u0639\u0631"},
      {1257, u"\u0101\u0113"},
      {1258, u"\u0103\u20ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(FromCodePage(c.cp, ToCodePage(c.cp, c.text)), c.text) << c.cp;
}

TEST(CodePages, WindowsSizeRules) {
  // -1 counts the NUL; 0 output asks for the size; a short buffer fails.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0), 4);
  // "abc" with its NUL needs 4 units, so a buffer of 2 is too short.
  WCHAR small[2];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, small, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "abc", -1, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Undecodable bytes: U+FFFD, or failure when asked to be strict.
  EXPECT_EQ(FromCodePage(CP_UTF8,
                         "a\xFF"
                         "b"),
            u"a\uFFFDb");
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  // Unencodable characters: the default character, and the flag says so.
  BOOL used = FALSE;
  // Zeroed because a conversion with an explicit length writes no NUL, and EXPECT_STREQ needs one
  // after the two bytes.
  char out[8] = {};
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a\u4e2d", 2, out, 8, nullptr, &used), 2);
  EXPECT_STREQ(out, "a?");
  EXPECT_TRUE(used);
}

// Code page 1252 has no lead bytes, so 0x82 becomes one only after the switch to 932, where 82 A0
// is a single hiragana.
TEST(CodePages, AnsiCodePageFollowsTheProfile) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_FALSE(IsDBCSLeadByte(0x82));
  auto profile = plat::GetSystemProfile();
  profile.ansi_code_page = 932;
  plat::SetSystemProfile(profile);
  EXPECT_TRUE(IsDBCSLeadByte(0x82));
  EXPECT_FALSE(IsDBCSLeadByte(0x41));
  EXPECT_EQ(FromCodePage(CP_ACP, "\x82\xa0"), u"\u3042");
}

// GetACP, GetOEMCP and the conversions of CP_ACP and CP_OEMCP read the code
// pages of the current profile, each on its own.
TEST(CodePages, OemCodePageFollowsTheProfile) {
  EXPECT_EQ(GetOEMCP(), 437u);
  EXPECT_EQ(FromCodePage(CP_OEMCP, "\x9b"), u"\u00a2");  // cent sign in 437
  auto profile = plat::GetSystemProfile();
  profile.oem_code_page = 850;
  plat::SetSystemProfile(profile);
  EXPECT_EQ(GetOEMCP(), 850u);
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(FromCodePage(CP_OEMCP, "\x9b"), u"\u00f8");  // o with stroke in 850
  EXPECT_EQ(FromCodePage(CP_ACP, "\x9b"), u"\u203a");    // single right angle quote in 1252
  // The local copy still holds 850 as its OEM page, so setting it again changes only the ANSI
  // page.
  profile.ansi_code_page = 932;
  plat::SetSystemProfile(profile);
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(GetOEMCP(), 850u);
}

}  // namespace
