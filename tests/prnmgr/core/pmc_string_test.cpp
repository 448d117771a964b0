/*
 * Checks how CPmcString sizes, reuses and gives up its block, and what its editing, searching and
 * comparing calls answer. The tests build their own strings and mostly read capacity, length and
 * text back after each call. The rule behind the capacity checks is that a block must hold the
 * text and its terminator.
 */
#include "prnmgr/core/pmc_string.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "platform/profile.h"

namespace {

// Below 1024 characters the capacity is a power of two, 64 at the least, and strictly above the
// length: 63 characters fit 64, while 64 need 128. From 1024 on it is exactly the length plus one.
TEST(PmcString, CapacityStepsByLength) {
  struct Case {
    std::size_t n;
    std::uint64_t capacity;
  } cases[] = {{1, 64},    {63, 64},     {64, 128},    {127, 128},  {128, 256},
               {511, 512}, {1023, 1024}, {1024, 1025}, {5000, 5001}};
  for (const Case& c : cases) {
    CPmcString s;
    std::string text(c.n, 'x');
    s.assign(text.c_str());
    EXPECT_EQ(s.capacity(), c.capacity) << c.n;
    EXPECT_EQ(s.length(), c.n);
    EXPECT_EQ(s.c_str()[c.n], 0);
  }
}

TEST(PmcString, BlockIsReusedOnlyWhileTheTerminatorFits) {
  CPmcString s;
  s.assign(std::string(10, 'a').c_str());
  const char* block = s.c_str();
  s.assign(std::string(20, 'b').c_str());
  EXPECT_EQ(s.c_str(), block);
  EXPECT_EQ(s.capacity(), 64u);
  s.assign(std::string(64, 'c').c_str());
  EXPECT_EQ(s.capacity(), 128u);
  EXPECT_EQ(std::string(s.c_str()), std::string(64, 'c'));
}

TEST(PmcString, AppendToFullLengthTakesANewBlock) {
  CPmcString s;
  s.assign(std::string(60, 'a').c_str());
  s.append("bcd");  // 63 < 64: same block
  EXPECT_EQ(s.capacity(), 64u);
  s.append('e');  // 64 == capacity: the terminator needs a new block
  EXPECT_EQ(s.capacity(), 128u);
  EXPECT_EQ(s.length(), 64u);
  EXPECT_EQ(std::string(s.c_str()), std::string(60, 'a') + "bcde");
}

TEST(PmcString, EmptyStringOwnsNoBlock) {
  CPmcString s;
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.capacity(), 0u);
  ASSERT_NE(s.c_str(), nullptr);
  EXPECT_STREQ(s.c_str(), "");
  s.assign("abc");
  // A length of zero gives the block up as clear does, so the capacity falls to 0 and does not
  // stay at 64.
  s.assign("", 0);
  EXPECT_EQ(s.capacity(), 0u);
  s.assign("abc");
  s.clear();
  EXPECT_EQ(s.capacity(), 0u);
  EXPECT_STREQ(s.c_str(), "");
}

TEST(PmcString, AssignFromOwnDataChangesNothing) {
  CPmcString s("abcdef");
  s.assign(s.c_str());
  EXPECT_STREQ(s.c_str(), "abcdef");
  s.assign(s);
  EXPECT_STREQ(s.c_str(), "abcdef");
  s.append(s.c_str() + 1, 3);  // a source inside the own block
  EXPECT_STREQ(s.c_str(), "abcdefbcd");
}

TEST(PmcString, Erase) {
  CPmcString s("abcdef");
  // Erasing from 0 to the end empties the string and drops its block, while the cut at 2 below
  // leaves text and keeps the 64 bytes.
  s.erase(0, CPmcString::npos);
  EXPECT_EQ(s.capacity(), 0u);

  CPmcString t("abcdef");
  t.erase(2, CPmcString::npos);
  EXPECT_STREQ(t.c_str(), "ab");
  EXPECT_EQ(t.capacity(), 64u);

  CPmcString u("abcdef");
  u.erase(1, 2);
  EXPECT_STREQ(u.c_str(), "adef");
  EXPECT_EQ(u.length(), 4u);

  CPmcString v("abc");
  v.erase(3, 1);  // past the end: nothing
  EXPECT_STREQ(v.c_str(), "abc");
  v.erase(1, 5);  // cut at 1
  EXPECT_STREQ(v.c_str(), "a");
}

TEST(PmcString, Find) {
  CPmcString s("1.3.6.1");
  EXPECT_EQ(s.find('.'), 1u);
  EXPECT_EQ(s.find('.', 2), 3u);
  EXPECT_EQ(s.find('x'), CPmcString::npos);
  EXPECT_EQ(s.find('\0'), CPmcString::npos);
  EXPECT_EQ(s.find('1', 7), CPmcString::npos);
}

TEST(PmcString, FindSkipsTrailBytesOfDoubleByteCharacters) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ansi_code_page = 932;
  plat::SetSystemProfile(profile);
  // 0x95 0x5C is one Shift-JIS character whose trail byte is a backslash.
  CPmcString s("\x95\x5C\x5C");
  // A plain byte search would answer 1, the trail byte.
  EXPECT_EQ(s.find('\\'), 2u);
}

TEST(PmcString, CompareGivesMinusOneZeroOrOne) {
  CPmcString s("abc");
  EXPECT_EQ(s.compare("abc"), 0);
  EXPECT_EQ(s.compare("abd"), -1);
  EXPECT_EQ(s.compare("abb"), 1);
  // A text that is a prefix of the other is the smaller one.
  EXPECT_EQ(s.compare("abcdef"), -1);
  EXPECT_EQ(s.compare("a"), 1);
  CPmcString high("\xF0");
  // As a signed char 0xF0 would be -16 and sort below 'a'.
  EXPECT_EQ(high.compare("a"), 1);  // unsigned bytes
  EXPECT_TRUE(s.equals(CPmcString("abc")));
  EXPECT_FALSE(s.equals(CPmcString("ab")));
}

}  // namespace
