/*
 * Pins the byte layout of the summary block that stores the special-pages list, in both
 * directions. Elements are put into a CSP_ListViewDisplayInfo, built into a block and compared
 * byte by byte, or a block is handed in and the resulting elements are examined. A block has a
 * four-byte header, then one record per element, then a zero byte as the end mark; a record starts
 * with its kind and its own length. Keywords are stored as numeric codes, so the code tables must
 * be loaded before a block is built.
 */
#include "ui/specialpages/sp_summary_block.h"

#include <gtest/gtest.h>

#include "support/sp_summary_vectors.h"
#include "ui/specialpages/sp_display_info.h"
#include "ui/specialpages/sp_test_util.h"

namespace Qvpf {
namespace {

using test::SPData;

// A model whose code tables are loaded and whose list is the given elements.
struct Loaded {
  SPData d;
  CSP_ListViewDisplayInfo model;
  Loaded() { model.LoadOptionCodes(d.data); }
  // Returns a copy of the block, cut to the size reported by the model, so the tests can index it
  // freely.
  std::vector<BYTE> Build() {
    uint32_t size = 0;
    const BYTE* block = model.BuildSummaryBlock(size);
    EXPECT_EQ(size, kSPSummaryBlockSize);
    return std::vector<BYTE>(block, block + size);
  }
};

// Reads a two-byte number stored low byte first; the caller must leave room for at + 1.
int Le16(const std::vector<BYTE>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

TEST(SPSummaryBlockTest, EmptyListWritesZeros) {
  Loaded l;
  EXPECT_EQ(l.Build(), std::vector<BYTE>(kSPSummaryBlockSize, 0));
}

// The record is kind 1, length 14, cover option 1, size 8 in two bytes, colour 2, type 2, printing
// 2, inserter 1, units 1, length and width. The width 70000 does not fit 16 bits: only 70000 -
// 65536 = 4464 = 0x1170 is kept, written 0x70, 0x11.
TEST(SPSummaryBlockTest, FrontCoverRecordBytes) {
  Loaded l;
  l.model.Elements().push_back(std::make_unique<CSP_CoverElement>("FrontOnly", "A3", "Blue", "Thick", "Back", "On",
                                                                  "Inches", 2970, 70000, kSPFrontCover, 0));
  auto b = l.Build();
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(std::vector<BYTE>(b.begin() + 4, b.begin() + 18),
            (std::vector<BYTE>{1, 14, 1, 8, 0, 2, 2, 2, 1, 1, 0x9A, 0x0B, 0x70, 0x11}));
  EXPECT_EQ(Le16(b, 7), 8);
  EXPECT_EQ(Le16(b, 14), 2970);
  EXPECT_EQ(b[18], 0);
}

// An insert takes 17 bytes: the sheet count and the page sit between the units and the custom
// size. An exception takes 16: after the paper come duplex and units, one byte each, then start
// page, end page, length and width. The second record starts at 4 + 17 = 21 and its end mark is at
// 21 + 16 = 37.
TEST(SPSummaryBlockTest, InsertAndExceptionRecordBytesAndMissingCodes) {
  Loaded l;
  l.model.Elements().push_back(
      std::make_unique<CSP_InsertElement>("Before", "Letter", "White", "Plain", "Off", "Point", 2, 0, 5, 6, 0));
  auto range = std::make_unique<CSP_ExceptionElement>("NoSuchSize", "Blue", "Tab1", "Millimeter", 7, 8,
                                                      "DuplexShortEdge");
  range->SetStartPage(3);
  range->SetEndPage(9);
  l.model.Elements().push_back(std::move(range));
  auto b = l.Build();
  EXPECT_EQ(std::vector<BYTE>(b.begin() + 4, b.begin() + 21),
            (std::vector<BYTE>{3, 17, 0, 1, 0, 1, 1, 0, 2, 2, 0, 0, 0, 5, 0, 6, 0}));
  // The unknown size is written 0.
  EXPECT_EQ(std::vector<BYTE>(b.begin() + 21, b.begin() + 37),
            (std::vector<BYTE>{4, 16, 0, 0, 2, 20, 3, 0, 3, 0, 9, 0, 7, 0, 8, 0}));
  EXPECT_EQ(b[37], 0);
}

// Builds a list in the order a block must have, front cover first and back cover last. Values vary
// with i, so a record that is lost or moved shows up in the comparison, and every keyword has a
// code in SPData, so it can be read back.
void AddFullList(CSP_ListViewDisplayInfo& model, int inserts, int exceptions) {
  auto& list = model.Elements();
  list.push_back(std::make_unique<CSP_CoverElement>("Both", "A4", "White", "Plain", "Both", "Off", "Millimeter", 0,
                                                    0, kSPFrontCover, 0));
  for (int i = 0; i < inserts; ++i) {
    list.push_back(std::make_unique<CSP_InsertElement>("After", "A4", "Blue", "Thick", "On", "Inches", i % 7 + 1,
                                                       i + 1, i, 2 * i, 0));
  }
  for (int i = 0; i < exceptions; ++i) {
    auto range = std::make_unique<CSP_ExceptionElement>("A3", "White", "Plain", "Point", i, i + 1, "Simplex");
    range->SetStartPage(1000 + 2 * i);
    range->SetEndPage(1000 + 2 * i + 1);
    list.push_back(std::move(range));
  }
  list.push_back(std::make_unique<CSP_CoverElement>("Both", "Letter", "Blue", "Thick", "Back", "On", "Millimeter",
                                                    1, 2, kSPBackCover, 0));
}

TEST(SPSummaryBlockTest, FullListFillsTheBlockToItsLastByteAndReadsBack) {
  Loaded l;
  // The counts are chosen to fit exactly: 4 + 14 + 250 * 17 + 250 * 16 + 14 = 8282 bytes, plus the
  // end mark makes 8283.
  AddFullList(l.model, 250, 250);
  auto b = l.Build();
  // The back cover's record ends at 8281, the end byte is the last byte.
  EXPECT_EQ(b[8283 - 1 - 14], 2);
  EXPECT_EQ(b[8283 - 14], 14);
  EXPECT_EQ(b[8282], 0);
  SPSummaryEntryList list;
  EXPECT_EQ(ParseSPSummaryBlock(list, b.data(), 8283), 502u);

  CSP_ListViewDisplayInfo reader;
  // The reader never called LoadOptionCodes; SetSummaryBlock gets the codes from the data manager
  // it is given.
  EXPECT_TRUE(reader.SetSummaryBlock(l.d.data, b, 8283));
  ASSERT_EQ(reader.Elements().size(), l.model.Elements().size());
  for (std::size_t i = 0; i < reader.Elements().size(); ++i) {
    EXPECT_FALSE(reader.Elements()[i]->IsDifferent(l.model.Elements()[i].get())) << i;
  }
}

// A list that is too long is cut at a whole record, never within one: 4 + 14 + 486 * 17 = 8280,
// and one more insert would end at 8297.
TEST(SPSummaryBlockTest, LongerListStopsBeforeTheEndOfTheBlock) {
  Loaded l;
  AddFullList(l.model, 600, 0);
  auto b = l.Build();
  SPSummaryEntryList list;
  // After the header, the front cover and 486 inserts (8280 bytes) another
  // insert and the end byte do not fit.
  EXPECT_EQ(ParseSPSummaryBlock(list, b.data(), 8283), 487u);
  EXPECT_EQ(b[8280], 0);
}

// The result tells whether the held block changed, not whether it was usable: a bad block still
// returns true, but leaves the list empty.
TEST(SPSummaryBlockTest, SetSummaryBlockComparesAndDropsBadOrDisorderedBlocks) {
  SPData d;
  CSP_ListViewDisplayInfo model;
  auto good = qvtest::SPBlock(1, {{3, 17, 1, 9, 0, 1, 1, 0, 0, 4, 0, 2, 0, 0, 0, 0, 0}}, 8283);
  EXPECT_TRUE(model.SetSummaryBlock(d.data, good, 8283));
  ASSERT_EQ(model.Elements().size(), 1u);
  EXPECT_EQ(model.Elements()[0]->GetInsertOption(), "After");
  EXPECT_EQ(model.Elements()[0]->GetPaperSize(), "A4");
  EXPECT_EQ(model.Elements()[0]->GetSheetCount(), 4);
  EXPECT_EQ(model.Elements()[0]->GetInsertPage(), 2);
  EXPECT_FALSE(model.SetSummaryBlock(d.data, good, 8283));
  // Another size replaces the held block.
  std::vector<BYTE> shorter(good.begin(), good.begin() + 40);
  // 40 bytes are enough, since the single record ends at 4 + 17 = 21 and the end mark follows.
  EXPECT_TRUE(model.SetSummaryBlock(d.data, shorter, 40));
  EXPECT_EQ(model.Elements().size(), 1u);

  auto back_first = qvtest::SPBlock(2, {qvtest::kSPBackCover, qvtest::kSPInsert}, 8283);
  EXPECT_TRUE(model.SetSummaryBlock(d.data, back_first, 8283));
  EXPECT_TRUE(model.Elements().empty());
  auto two_fronts = qvtest::SPBlock(2, {qvtest::kSPFrontCover, qvtest::kSPFrontCover}, 8283);
  EXPECT_TRUE(model.SetSummaryBlock(d.data, two_fronts, 8283));
  EXPECT_TRUE(model.Elements().empty());
  // Kind 7 is unknown, and it discards the whole list, including the valid insert in front of it.
  auto bad = qvtest::SPBlock(2, {qvtest::kSPInsert, {7, 14}}, 8283);
  EXPECT_TRUE(model.SetSummaryBlock(d.data, bad, 8283));
  EXPECT_TRUE(model.Elements().empty());
}

TEST(SPSummaryBlockTest, CodeTables) {
  SPData d;
  // Replaces the option names SPData gave this feature, so Letter and A3 are absent from the table
  // below.
  d.model.AddFeature("SPPaperSize", {{"A4", 9}, {"Neg", -1}, {"Wrap", 65535}, {"Text", 0}});
  d.model.SetOptionAttr("SPPaperSize", "Text", "*Value:", {"abc"});
  d.model.AddFeature("SPPaperSize2nd", {{"A4-2nd", 9}, {"NoValue", 4}});
  d.model.option_attrs_.erase({"SPPaperSize2nd", "NoValue", "*Value:"});
  std::map<int, std::string> table;
  LoadWordCodes(d.data, "SPPaperSize", table);
  LoadWordCodes(d.data, "SPPaperSize2nd", table);
  // Word codes are signed 16-bit values, so 65535 becomes -1 and replaces "Neg", which had that
  // code. The text "abc" reads as 0, and an option without a value is skipped. The second load
  // adds to the table, and its "A4-2nd" takes over code 9.
  EXPECT_EQ(table, (std::map<int, std::string>{{-1, "Wrap"}, {0, "Text"}, {9, "A4-2nd"}}));
  EXPECT_EQ(WordCodeOf(table, "Wrap"), -1);
  // "A4" lost its entry to "A4-2nd", and a keyword that is not found gives 0, the same answer as
  // for "Text".
  EXPECT_EQ(WordCodeOf(table, "A4"), 0);
  EXPECT_EQ(KeywordOfWordCode(table, 0xFFFF), "Wrap");
  EXPECT_EQ(KeywordOfWordCode(table, 5), "");
  std::map<int, std::string> bytes;
  d.model.AddFeature("Byte", {{"Big", 258}, {"Two", 2}});
  LoadByteCodes(d.data, "Byte", bytes);
  // 258 is 0x102, whose low byte is 2, the code of "Two"; just one entry is left, and it is the
  // later option.
  EXPECT_EQ(bytes, (std::map<int, std::string>{{2, "Two"}}));
  EXPECT_EQ(ByteCodeOf(bytes, "Two"), 2);
  EXPECT_EQ(ByteCodeOf({}, "Two"), 0);
}

}  // namespace
}  // namespace Qvpf
