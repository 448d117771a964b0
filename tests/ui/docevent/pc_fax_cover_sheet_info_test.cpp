#include "ui/docevent/pc_fax_cover_sheet_info.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Qvpf::PcFaxCoverSheetInfo;

// An answer as the fax library leaves it: texts in memory of its own.
TEST(PcFaxCoverSheetInfo, ACopyIsOneBlockWithItsTextsAfterTheHead) {
  const char16_t addresses[] =
      u"0301\0"
      u"0302\0";  // two addresses, then the empty text
  const char16_t comment[] = u"Hi";
  const char16_t line1[] = u"Ann";
  const char16_t line4[] = u"555";
  PcFaxCoverSheetInfo answer{};
  answer.wanted = 7;
  answer.paperKind = 1;
  answer.recipientMode = 1;
  answer.printSender = 1;
  answer.reserved = 0xAA;
  answer.addresses = addresses;
  answer.comment = comment;
  answer.senderLine1 = line1;
  answer.senderLine4 = line4;
  // 72 + list (5 + 5 + 1 characters) + "Hi" (3) + "Ann" (4) + "555" (4), two
  // bytes each.
  EXPECT_EQ(Qvpf::PcFaxCoverSheetInfoSize(answer), 72u + 2 * (11 + 3 + 4 + 4));

  PcFaxCoverSheetInfo* holder = nullptr;
  ASSERT_TRUE(Qvpf::CopyPcFaxCoverSheetInfo(&holder, &answer));
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->wanted, 7);
  EXPECT_EQ(holder->paperKind, 1);
  EXPECT_EQ(holder->recipientMode, 1);
  EXPECT_EQ(holder->printSender, 1);
  EXPECT_EQ(holder->reserved, 0);
  const auto* base = reinterpret_cast<const BYTE*>(holder);
  // In pointer order right after the head: the list, then the comment, line
  // 1 and line 4; null texts stay null.
  EXPECT_EQ(reinterpret_cast<const BYTE*>(holder->addresses), base + 72);
  EXPECT_EQ(reinterpret_cast<const BYTE*>(holder->comment), base + 72 + 22);
  EXPECT_EQ(reinterpret_cast<const BYTE*>(holder->senderLine1), base + 72 + 28);
  EXPECT_EQ(reinterpret_cast<const BYTE*>(holder->senderLine4), base + 72 + 36);
  EXPECT_EQ(holder->recipient, nullptr);
  EXPECT_EQ(holder->senderLine2, nullptr);
  EXPECT_NE(holder->addresses, addresses);
  EXPECT_EQ(Qvpf::CoverSheetAddresses(holder->addresses), (std::vector<std::u16string>{u"0301", u"0302"}));
  EXPECT_EQ(Qvpf::CoverSheetText(holder->comment), u"Hi");
  EXPECT_EQ(Qvpf::CoverSheetText(holder->senderLine4), u"555");
  EXPECT_EQ(Qvpf::CoverSheetText(holder->senderLine3), u"");

  // No answer: the block stays.
  PcFaxCoverSheetInfo* before = holder;
  EXPECT_FALSE(Qvpf::CopyPcFaxCoverSheetInfo(&holder, nullptr));
  EXPECT_EQ(holder, before);
  // A second answer replaces it.
  PcFaxCoverSheetInfo empty{};
  ASSERT_TRUE(Qvpf::CopyPcFaxCoverSheetInfo(&holder, &empty));
  EXPECT_EQ(holder->addresses, nullptr);
  EXPECT_EQ(Qvpf::PcFaxCoverSheetInfoSize(*holder), 72u);
  Qvpf::FreePcFaxCoverSheetInfo(&holder);
  EXPECT_EQ(holder, nullptr);
}

TEST(PcFaxCoverSheetInfo, BuiltContentPutsEachSenderLineAtItsPointer) {
  Qvpf::PcFaxCoverSheetContent content;
  content.printSender = 1;
  for (int i = 0; i < 5; ++i) content.senderLines[i] = std::u16string(u"L") + char16_t(u'1' + i);
  content.addresses = {u"a", u"", u"b"};
  PcFaxCoverSheetInfo* holder = nullptr;
  ASSERT_TRUE(Qvpf::BuildPcFaxCoverSheetInfo(&holder, content));
  EXPECT_EQ(Qvpf::CoverSheetText(holder->senderLine1), u"L1");
  EXPECT_EQ(Qvpf::CoverSheetText(holder->senderLine2), u"L2");
  EXPECT_EQ(Qvpf::CoverSheetText(holder->senderLine3), u"L3");
  EXPECT_EQ(Qvpf::CoverSheetText(holder->senderLine4), u"L4");
  EXPECT_EQ(Qvpf::CoverSheetText(holder->senderLine5), u"L5");
  // An empty address cannot be in the list: it would end it.
  EXPECT_EQ(Qvpf::CoverSheetAddresses(holder->addresses), (std::vector<std::u16string>{u"a", u"b"}));
  Qvpf::FreePcFaxCoverSheetInfo(&holder);
}

}  // namespace
