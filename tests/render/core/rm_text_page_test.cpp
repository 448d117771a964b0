// The fax transmission page: its lines laid out from the destination record
// and the page's text fields, the text-page and form-call command blocks, and
// direct-fax jobs sent once per destination.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/library.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "render/core/job/rm_text_page_block.h"
#include "render/core/page/rm_page_frame.h"
#include "render/core/page/rm_stored_pages.h"
#include "render/core/rm_base.h"
#include "render/core/rm_devdata_format.h"
#include "render/core/text/rm_text_page_lines.h"
#include "rm_page_test_util.h"

namespace qvtest {
namespace {

using devdata::Fields;

// Writes UTF-16 low byte first at a byte offset, without a terminator; the zeros already in the
// block end the text. A shorter text put over a longer one therefore keeps the old tail. The
// caller makes sure that the text fits in the block.
void PutWide(std::vector<BYTE>& block, std::size_t offset, const std::u16string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    block[offset + 2 * i] = static_cast<BYTE>(text[i]);
    block[offset + 2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
  }
}
// The offset counts bytes here too, and the low byte comes first.
void PutWord(std::vector<BYTE>& block, std::size_t offset, WORD value) {
  block[offset] = static_cast<BYTE>(value);
  block[offset + 1] = static_cast<BYTE>(value >> 8);
}

// A destination record and page fields, filled field by field.
struct Page {
  // Both blocks start zeroed, so a text that a test does not set is empty and a word it does not
  // set is 0.
  std::vector<BYTE> record = std::vector<BYTE>(kRmDestinationRecordSize);
  std::vector<BYTE> fields = std::vector<BYTE>(kRmTextPageFieldsSize);
};

// Lays out a page on construction and owns the resulting block until destruction. Pointers from
// Find lead into that block and must not outlive the object, while Texts returns copies.
struct Lines {
  RmTextPageLines* block = nullptr;
  WORD count = 0;
  Lines(const Page& page, const WCHAR* prefix = nullptr) {
    EXPECT_EQ(RmBuildTextPageLines(page.record.data(), page.fields.data(), prefix, &block, &count), 1);
  }
  ~Lines() { RmFree(block); }
  std::vector<std::u16string> Texts() const {
    std::vector<std::u16string> out;
    for (WORD i = 0; i < count; ++i) out.emplace_back(block->lines[i].text);
    return out;
  }
  // Returns the first line with exactly this text, or null. Lines are stored in layout order, so a
  // caller can step to the next one by index.
  const RmTextPageLine* Find(const std::u16string& text) const {
    for (WORD i = 0; i < count; ++i)
      if (text == block->lines[i].text) return &block->lines[i];
    return nullptr;
  }
};

// The strings of the page's titles and choices: "T<id>".
void WriteStrings(FakePluginPdev& plugin, RmPDEV* pdev) {
  // The resource file is named without a folder, so the program's path decides where it is looked
  // for; the file written below lies in that same folder.
  plat::SetExecutableFileName(u"C:\\drv\\qvrender.dll");
  RmSetModuleHandle(nullptr);
  plat::ResourceFile file;
  for (UINT id = 1770; id <= 1789; ++id) file.SetString(id, u"T" + plat::ToUtf16(std::to_string(id)));
  ASSERT_TRUE(file.WriteToWindowsPath(u"C:\\drv\\qvrstr.dll"));
  plugin.resource_path = u"qvrstr.dll";
  // Loading comes last, once the file exists and the plugin names it.
  RmLoadResourceModule(pdev);
}

class RmTextPageLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The locks are created before the device and the resource module are set up.
    RmCreateLocks();
    pdev_ = MakePdev(&plugin_);
    WriteStrings(plugin_, &pdev_);
  }
  // Frees the resource module until the getter returns null, so that the next test loads its own
  // strings.
  void TearDown() override {
    while (RmGetResourceModule()) RmFreeResourceModule();
  }
  FakePluginPdev plugin_;
  RmPDEV pdev_{};
};

TEST_F(RmTextPageLinesTest, SectionsTakeTheirTextsByKind) {
  Page page;
  PutWide(page.fields, 2, u"P2");
  PutWide(page.record, 262, u"Name");
  PutWide(page.record, 344, u"Company");
  PutWord(page.fields, 72, 2);  // kind 3: string 1771
  PutWord(page.fields, 74, 1);  // kind 5: string 1772
  PutWide(page.record, 2, u"5551234");
  PutWide(page.fields, 78, u"F78");
  PutWide(page.fields, 578, u"F578");
  PutWide(page.record, 742, u"Nine");
  PutWide(page.record, 824, u"Ten");
  const Lines lines(page);
  // Titles stand even without a text of their own: T1784 closes section 3 with nothing after it. A
  // row whose text is empty adds no line.
  const std::vector<std::u16string> expected = {
      u"T1774", u"P2",                                                          // section 1
      u"T1776", u"Name", u"T1771", u"Company", u"T1772", u"T1778", u"5551234",  // section 2
      u"T1780", u"F78",  u"T1782", u"F578",    u"T1784",                        // section 3 (no texts at 160, 640)
      u"T1786", u"Nine", u"T1788", u"Ten",                                      // section 4
  };
  EXPECT_EQ(lines.Texts(), expected);
  // Positions and sizes as the rows give them; right-aligned rows end at
  // 1750 with every byte half the size wide: "T1774" at 10 pt is
  // 5 x 0.5 x 10 x 25.4 / 72 mm = 8.82 mm.
  struct Case {
    // x and y are in tenths of a millimetre and size in tenths of a point. "T1772" at size 90 is 5
    // x 0.5 x 9 x 25.4 / 72 = 7.94 mm wide, hence 1750 - 79. "P2" is right-aligned too, but ends
    // at 1397.
    std::u16string text;
    WORD x, y, size;
  } cases[] = {
      {u"T1774", 1750 - 88, 518, 100}, {u"P2", 1397 - 35, 518, 100},   {u"Name", 680, 669, 145},
      {u"T1771", 1708, 676, 120},      {u"T1772", 1750 - 79, 762, 90}, {u"5551234", 680, 864, 120},
      {u"Ten", 680, 1744, 110},
  };
  for (const Case& c : cases) {
    const RmTextPageLine* line = lines.Find(c.text);
    ASSERT_NE(line, nullptr) << plat::ToUtf8(c.text);
    EXPECT_EQ(line->x, c.x) << plat::ToUtf8(c.text);
    EXPECT_EQ(line->y, c.y) << plat::ToUtf8(c.text);
    EXPECT_EQ(line->size, c.size) << plat::ToUtf8(c.text);
    EXPECT_EQ(line->line_flag, 1);
  }
}

TEST_F(RmTextPageLinesTest, OwnTextsAndEntryKindLeaveRowsOut) {
  Page page;
  // The page and its texts are shared by the three blocks below, which change only a few words, so
  // each block restores what the one before it set.
  PutWide(page.fields, 14, u"Own");
  PutWide(page.record, 262, u"Name");
  PutWide(page.record, 344, u"Company");
  PutWord(page.fields, 72, 1);
  // This word picks among neighbouring strings: 1 gave T1772 in the test above, and 2 gives T1773
  // here.
  PutWord(page.fields, 74, 2);
  PutWide(page.record, 2, u"555");
  {
    PutWord(page.fields, 12, 1);  // the page's own texts
    const Lines lines(page);
    const auto texts = lines.Texts();
    // Field 2 is empty, so section 1 is its title alone and section 2 starts at index 1. "Own"
    // takes the place of the name and company rows.
    const std::vector<std::u16string> section2(texts.begin() + 1, texts.begin() + 3);
    EXPECT_EQ(section2, (std::vector<std::u16string>{u"T1776", u"Own"}));
    EXPECT_EQ(lines.Find(u"555"), nullptr);
  }
  {
    PutWord(page.fields, 12, 0);
    PutWord(page.record, 0, 1);  // entry kind 1: no rows of kinds 7 and 8
    const Lines lines(page);
    EXPECT_NE(lines.Find(u"Company"), nullptr);
    EXPECT_NE(lines.Find(u"T1773"), nullptr);
    EXPECT_EQ(lines.Find(u"T1778"), nullptr);
    EXPECT_EQ(lines.Find(u"555"), nullptr);
  }
  {
    PutWord(page.fields, 0, 3);  // the second tables: IDs one higher, no kinds 3 and 5
    // Back to entry kind 0, so that rows missing below are missing because of the second tables.
    PutWord(page.record, 0, 0);
    PutWide(page.fields, 2, u"P2");
    const Lines lines(page);
    EXPECT_NE(lines.Find(u"T1775"), nullptr);
    EXPECT_NE(lines.Find(u"T1779"), nullptr);
    // The choice words at 72 and 74 are still 1 and 2; their rows are absent because these tables
    // have no such kinds.
    EXPECT_EQ(lines.Find(u"T1770"), nullptr);
    EXPECT_EQ(lines.Find(u"T1773"), nullptr);
    // The row is right-aligned as before, but ends at 1715; two characters at 10 pt take 3.5 mm.
    EXPECT_EQ(lines.Find(u"P2")->x, 1715 - 35);
  }
}

TEST_F(RmTextPageLinesTest, LongTextsAreSplitShrunkAndCut) {
  Page page;
  // Section 3's kind 4: 100 bytes become 40, 40 and 20 at steps of 4 mm.
  const std::u16string hundred(100, u'a');
  PutWide(page.fields, 160, hundred);
  {
    const Lines lines(page);
    const RmTextPageLine* first = lines.Find(std::u16string(40, u'a'));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->y, 1101);
    // The pieces of one text are neighbours in the block, which is why they can be reached from
    // the first. Each lies 40 tenths of a millimetre below the one before.
    EXPECT_EQ(first[1].y, 1141);
    EXPECT_EQ(std::u16string(first[1].text), std::u16string(40, u'a'));
    EXPECT_EQ(first[2].y, 1181);
    EXPECT_EQ(std::u16string(first[2].text), std::u16string(20, u'a'));
  }
  // A CR LF ends a line and is dropped; more lines than the row takes are
  // dropped (section 2's kind 4 takes two).
  PutWide(page.record, 344, u"one\r\ntwo\r\nthree");
  {
    const Lines lines(page);
    ASSERT_NE(lines.Find(u"one"), nullptr);
    // Two pieces fit this row, so the second still gets a position and the third disappears.
    EXPECT_EQ(lines.Find(u"two")->y, 802);
    EXPECT_EQ(lines.Find(u"three"), nullptr);
  }
  // Kind 8 of 60 bytes: 107 / 60 x 2 / 0.3528 x 10 = 101.1 tenths of a point.
  PutWide(page.record, 2, std::u16string(60, u'9'));
  {
    const Lines lines(page);
    // At this row's usual size of 120, 60 bytes of half an em each would take 127 mm, more than
    // the 107 mm available, so the size is reduced until they fit.
    EXPECT_EQ(lines.Find(std::u16string(60, u'9'))->size, 101);
  }
  // With the prefix: 129 characters and a prefix of 3 are cut to 128.
  PutWide(page.record, 2, std::u16string(129, u'9'));
  PutWord(page.fields, 76, 1);
  // 129 characters fill bytes 2 to 259, so this word follows the number directly, with no null in
  // between.
  PutWord(page.record, 260, 2);
  // With the word at 260 set to 2 the prefix is read from element 2, "81#"; with 1 it is read from
  // element 9, "0". Each ends at the next null.
  const WCHAR prefix[16] = {u'x', u'x', u'8', u'1', u'#', 0, 0, 0, 0, u'0', 0};
  {
    const Lines lines(page, prefix);
    // The prefix is kept whole and the end of the number is cut: 3 + 125 = 128 characters, and
    // below 1 + 127.
    const std::u16string cut = u"81#" + std::u16string(125, u'9');
    ASSERT_NE(lines.Find(cut), nullptr);
  }
  PutWord(page.record, 260, 1);
  {
    const Lines lines(page, prefix);
    EXPECT_NE(lines.Find(u"0" + std::u16string(127, u'9')), nullptr);
  }
}

TEST(RmSplitTextLines, DoubleByteCharactersStayWhole) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  // In code page 932 the byte 0x82 leads a two-byte character. The current profile is read first
  // so that its other settings stay as they are.
  profile.ansi_code_page = 932;
  plat::SetSystemProfile(profile);
  // "a" and two double-byte characters (0x82 0xA0, 0x82 0xA2): a 4-byte line
  // takes "a" and the first one only.
  const char text[] = "a\x82\xA0\x82\xA2";
  DWORD offsets[4] = {}, lengths[4] = {};
  ASSERT_EQ(RmSplitTextLines(text, 5, 4, 4, offsets, lengths), 2);
  // The fourth byte would be half of the second character, so the line stops at 3 bytes and the
  // next one starts at offset 3 with the remaining 2.
  EXPECT_EQ(lengths[0], 3u);
  EXPECT_EQ(offsets[1], 3u);
  EXPECT_EQ(lengths[1], 2u);
  // A line narrower than a character ends the text.
  EXPECT_EQ(RmSplitTextLines(text + 1, 4, 1, 4, offsets, lengths), 1);
  // The line that could not take even one character is still counted, with length 0, and splitting
  // stops there instead of going round without progress.
  EXPECT_EQ(lengths[0], 0u);
}

TEST(RmCopyIndexedEntry, ReadsOnlyEntriesInsideTheTable) {
  // A header of 1442 bytes and two entries of 742, which gives the valid indexes 0 and 1.
  std::vector<BYTE> table(1442 + 2 * 742);
  PutWord(table, 16, 3);  // one more than the table holds
  table[1442 + 742] = 0x5A;
  std::vector<BYTE> record(742);
  EXPECT_EQ(RmCopyIndexedEntry(table.data(), static_cast<DWORD>(table.size()), 1, record.data()), 1);
  EXPECT_EQ(record[0], 0x5A);
  // Index 2 is below the stated count of 3, but its entry would start where the table ends, so the
  // size of the table decides. Index 3 fails the count as well.
  EXPECT_EQ(RmCopyIndexedEntry(table.data(), static_cast<DWORD>(table.size()), 2, record.data()), 0);
  EXPECT_EQ(RmCopyIndexedEntry(table.data(), static_cast<DWORD>(table.size()), 3, record.data()), 0);
}

// --- The command blocks ------------------------------------------------------------

// A device font record whose characters 32 to 126 are all 500 units wide.
std::string FixedWidthFont() {
  std::string s(87, '\0');
  // The first and the last character that have a width.
  s[35] = 32;
  s[36] = 126;
  const auto put32 = [&s](std::size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  };
  std::string widths;
  // Two bytes per character, low byte first: 0x01F4 is 500, half an em as the expected advances
  // show.
  for (int c = 32; c <= 126; ++c) widths += std::string{'\xF4', '\x01'};
  // The offset is counted from byte 6 of the record, so the widths at byte 87 are stored as 81. It
  // has to be taken before the widths are appended, while s.size() is still 87.
  put32(63, static_cast<DWORD>(s.size() - 6));
  s += widths;
  return s;
}

// Reads a big-endian float. The bytes are widened to DWORD first, so that shifting a high byte by
// 24 does not reach the sign bit of an int.
float BeReal(const BYTE* p) {
  return std::bit_cast<float>(static_cast<DWORD>(p[0]) << 24 | static_cast<DWORD>(p[1]) << 16 |
                              static_cast<DWORD>(p[2]) << 8 | p[3]);
}

class RmTextPageBlockTest : public JobPageFixture {
 protected:
  void SetUp() override {
    JobPageFixture::SetUp();
    WriteStrings(job_plugin_, &pdev_);
    devdata::Pair pair;
    // Class 0 lines take font 5, class 1 lines font 6 (which has no record).
    pair.header[rm_devdata::kHeaderNumbers] = {Fields().U16(5).Bytes(), Fields().U16(6).Bytes()};
    pair.Add(11, 4, pair.Font("Other", "Other", {"Other"}, FixedWidthFont()));
    // The record that the number 5 leads to; record 4 is a neighbour under another name.
    pair.Add(11, 5, pair.Font("Fax", "Fax", {"Fax"}, FixedWidthFont()));
    BuildDeviceData(pair);
    SetPaper(2100, 2970, 42);
  }
  void TearDown() override {
    while (RmGetResourceModule()) RmFreeResourceModule();
    JobPageFixture::TearDown();
  }
  // Measures first and then builds into a buffer of exactly that size, so a disagreement between
  // the two shows in the result. A failed build, which returns a negative value, comes back as an
  // empty vector.
  std::vector<BYTE> Encode(const Page& page, int* measured) {
    *measured = RmMeasureTextPageBlock(page.record.data(), page.fields.data(), nullptr);
    std::vector<BYTE> out(*measured > 0 ? static_cast<std::size_t>(*measured) : 0);
    const int n = RmBuildTextPageBlock(page.record.data(), page.fields.data(), nullptr, &pdev_, out.data(),
                                       static_cast<DWORD>(out.size()));
    out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return out;
  }
};

TEST_F(RmTextPageBlockTest, LinesBecomeFontMatrixAndTextCommands) {
  // Only section 4's kind 9 and its title ("T1786" at 10 pt, "abc" at 13 pt).
  job_plugin_.resource_path.clear();
  while (RmGetResourceModule()) RmFreeResourceModule();
  // With the resource module gone the titles have no text and add no line, which leaves "abc" as
  // the only line of the page.
  Page page;
  PutWide(page.record, 742, u"abc");
  int measured = 0;
  const auto block = Encode(page, &measured);
  // 19 + DA 4 + Db 26 + Dd (15 + 5 x 3).
  ASSERT_EQ(measured, 19 + 4 + 26 + 30);
  ASSERT_EQ(block.size(), 79u);
  const std::vector<BYTE> header = {0x41, 0x52, 0x41, 0x4B, 0x02, 0x41, 0x4C, 0x01, 0x00, 0x00,
                                    0x00, 0x0D, 0x41, 0x4D, 0x02, 0x04, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::vector<BYTE>(block.begin(), block.begin() + 19), header);
  // DA: font 5 with bit 0x2.
  EXPECT_EQ(std::vector<BYTE>(block.begin() + 19, block.begin() + 23), (std::vector<BYTE>{0x44, 0x41, 0x00, 0x07}));
  // Db: 13 pt at 600 dpi is 108.33 dots each way, the y axis turned up.
  const BYTE* db = block.data() + 23;
  EXPECT_EQ(db[0], 0x44);
  EXPECT_EQ(db[1], 0x62);
  // 130 tenths of a point, 720 of them to the inch, at 600 dots per inch give 108.33.
  EXPECT_FLOAT_EQ(BeReal(db + 2), 600.0f * 130 / 720);
  EXPECT_EQ(BeReal(db + 6), 0.0f);
  EXPECT_EQ(BeReal(db + 10), 0.0f);
  EXPECT_FLOAT_EQ(BeReal(db + 14), -600.0f * 130 / 720);
  // Dd: 68 mm and 164 mm at 600 dpi, three advances of half an em at 13 pt.
  const BYTE* dd = block.data() + 49;
  EXPECT_EQ(dd[0], 0x44);
  EXPECT_EQ(dd[1], 0x64);
  // Positions go from tenths of a millimetre to dots with 254 tenths to the inch: 680 becomes
  // about 1606.3 and 1640 about 3874.
  EXPECT_FLOAT_EQ(BeReal(dd + 2), 680.0f * 600 / 254);
  EXPECT_FLOAT_EQ(BeReal(dd + 6), 1640.0f * 600 / 254);
  EXPECT_EQ(dd[10], 0x02);
  EXPECT_EQ(dd[11] << 8 | dd[12], 3);
  // 500 units are half an em, so each advance is 108.33 / 2 dots.
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(BeReal(dd + 13 + 4 * i), 54.166668f);
  // The character count follows the three advances: 13 + 4 x 3 = 25, and the characters begin at
  // 27.
  EXPECT_EQ(dd[25] << 8 | dd[26], 3);
  EXPECT_EQ(std::string(dd + 27, dd + 30), "abc");
}

TEST_F(RmTextPageBlockTest, SizeAndClassAreWrittenOnlyWhenTheyChange) {
  Page page;
  // Section 3's kind 2 (14.5 pt) then kind 4 (9 pt, two lines) of one class.
  PutWide(page.fields, 78, u"xy");
  PutWide(page.fields, 160, std::u16string(50, u'z'));
  job_plugin_.resource_path.clear();
  while (RmGetResourceModule()) RmFreeResourceModule();
  int measured = 0;
  const auto block = Encode(page, &measured);
  // One DA, a Db for 145 and one for 90 (the second line of 90 has none).
  EXPECT_EQ(measured, 19 + 4 + 26 + (15 + 10) + 26 + (15 + 200) + (15 + 50));
  // Each Dd takes 15 bytes plus five per character, four for the advance and one for the code.
  // "xy" adds 10, and the 50 z's split into 40 and 10 add 200 and 50, which makes 380 bytes in
  // all.
  EXPECT_EQ(static_cast<int>(block.size()), measured);
  int da = 0, db = 0, dd = 0;
  // Walks the commands after the 19-byte header by their own lengths. An unknown name stops the
  // test, since without a length the next command could not be found.
  for (std::size_t i = 19; i + 1 < block.size();) {
    const std::string command(block.begin() + static_cast<long>(i), block.begin() + static_cast<long>(i) + 2);
    if (command == "DA") {
      ++da;
      i += 4;
    } else if (command == "Db") {
      ++db;
      i += 26;
    } else {
      ASSERT_EQ(command, "Dd");
      ++dd;
      const BYTE* p = block.data() + i;
      const int n = p[11] << 8 | p[12];
      // The number of characters sits behind the n advances, so its place depends on n.
      const int length = p[13 + 4 * n] << 8 | p[14 + 4 * n];
      i += 15 + 4 * static_cast<std::size_t>(n) + static_cast<std::size_t>(length);
    }
  }
  EXPECT_EQ(da, 1);
  EXPECT_EQ(db, 2);
  EXPECT_EQ(dd, 3);
}

TEST_F(RmTextPageBlockTest, AMissingFontFailsTheBlock) {
  Page page;
  PutWide(page.record, 742, u"abc");
  // A character without a width.
  PutWide(page.record, 824, u"\u00e9");
  int measured = 0;
  EXPECT_TRUE(Encode(page, &measured).empty());
  // Measuring does not need character widths and still succeeds; building needs them and fails.
  EXPECT_GT(measured, 0);
  // The font of class 0 missing from the device data.
  devdata::Pair pair;
  pair.header[rm_devdata::kHeaderNumbers] = {Fields().U16(9).Bytes()};
  pair.Add(11, 5, pair.Font("Fax", "Fax", {"Fax"}, FixedWidthFont()));
  BuildDeviceData(pair);
  // A fresh page without the accented character, so the missing font is the only reason left for a
  // failure.
  Page plain;
  PutWide(plain.record, 742, u"abc");
  EXPECT_TRUE(Encode(plain, &measured).empty());
}

TEST_F(RmTextPageBlockTest, FormCallNamesTheFormFile) {
  manager_.texts[1830] = u"C:\\Forms\\Cover.vrf";
  BYTE* block = nullptr;
  // Only the file's base name goes in, without folder and extension: "Cover" follows its length 5,
  // one byte per character.
  ASSERT_EQ(RmBuildFormCallBlock(&pdev_, &block), 34);
  const std::vector<BYTE> expected = {0x45, 0x67, 0x00, 0x05, 'C',  'o',  'v',  'e',  'r',  0x3F, 0x80, 0x00,
                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00,
                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::vector<BYTE>(block, block + 34), expected);
  // The block belongs to the caller.
  RmFree(block);
  manager_.texts[1830] = u"";
  EXPECT_EQ(RmBuildFormCallBlock(&pdev_, &block), 0);
  // The pointer still held the freed block, so this also shows that the call resets it when there
  // is no form.
  EXPECT_EQ(block, nullptr);
}

TEST_F(RmTextPageBlockTest, FieldsComeFromTheSettings) {
  manager_.ints[1804] = 1;
  manager_.ints[1807] = 2;
  manager_.ints[379] = 1;
  manager_.texts[1805] = u"ABCDEFGHIJ";
  manager_.texts[1806] = u"Own text";
  manager_.texts[1823] = u"Last";
  // The settings are written before the cache is set up and the fields are read after it; keep
  // this order when adding a setting.
  RmDdmInitCache(&pdev_, false);
  // Filled with 0xEE, so bytes behind a text match the zeros expected below only if the call
  // clears them.
  std::vector<BYTE> fields(kRmTextPageFieldsSize, 0xEE);
  ASSERT_EQ(RmReadTextPageFields(&pdev_, fields.data()), 0);
  EXPECT_EQ(fields[0], 1);
  EXPECT_EQ(fields[72], 2);
  // Fewer than two destinations: the own-text flag stays 0.
  EXPECT_EQ(fields[12], 0);
  std::vector<BYTE> expected(kRmTextPageFieldsSize);
  // Ten letters need 20 bytes, but the flag at 12 follows the field, so only five fit and no null
  // comes after them.
  PutWide(expected, 2, u"ABCDE");  // the first 10 bytes
  EXPECT_EQ(std::vector<BYTE>(fields.begin() + 2, fields.begin() + 12),
            std::vector<BYTE>(expected.begin() + 2, expected.begin() + 12));
  PutWide(expected, 14, u"Own text");
  PutWide(expected, 640, u"Last");
  EXPECT_EQ(std::vector<BYTE>(fields.begin() + 14, fields.begin() + 72),
            std::vector<BYTE>(expected.begin() + 14, expected.begin() + 72));
  EXPECT_EQ(std::vector<BYTE>(fields.begin() + 640, fields.end()),
            std::vector<BYTE>(expected.begin() + 640, expected.end()));
  // Two destinations: setting 379.
  std::vector<BYTE> table(1442 + 2 * 742);
  PutWord(table, 16, 2);
  ASSERT_EQ(RmSetFaxDestinations(&pdev_, table.data(), static_cast<DWORD>(table.size())), 0);
  // The number of destinations is looked at on each read, so the same settings now give the flag.
  ASSERT_EQ(RmReadTextPageFields(&pdev_, fields.data()), 0);
  EXPECT_EQ(fields[12], 1);
}

TEST_F(RmTextPageBlockTest, TransmissionEntriesCarryTheTableTexts) {
  std::vector<BYTE> table(1442 + 742);
  PutWord(table, 16, 1);
  PutWide(table, 18, u"Sender");
  PutWide(table, 100, u"Comment");
  // The number lies 2 bytes into the entry, behind the kind word.
  PutWide(table, 1442 + 2, u"555");
  BYTE record[kRmDestinationRecordSize] = {};
  EXPECT_EQ(RmCopyTransmissionEntry(&pdev_, 0, record), -1);  // no table
  ASSERT_EQ(RmSetFaxDestinations(&pdev_, table.data(), static_cast<DWORD>(table.size())), 0);
  ASSERT_EQ(RmCopyTransmissionEntry(&pdev_, 0, record), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(record + 2)), u"555");
  // Sender and comment stand once in the table's header and are placed behind the 742 bytes of the
  // entry, at 742 and 824, where section 4 of the page takes its texts from.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(record + 742)), u"Sender");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(record + 824)), u"Comment");
  // The table holds one entry, so index 1 is past its end.
  EXPECT_EQ(RmCopyTransmissionEntry(&pdev_, 1, record), -1);
}

// --- Direct-fax jobs ------------------------------------------------------------------

struct RawBlock {
  HANDLE printer;
  ULONGLONG offset;
  DWORD length;
};

// The context is the vector given when the observer was set; blocks are noted in the order they
// are written.
void NoteRaw(HANDLE printer, ULONGLONG offset, DWORD length, void* context) {
  static_cast<std::vector<RawBlock>*>(context)->push_back({printer, offset, length});
}

class FaxPlugin : public JobPlugin {
 public:
  std::vector<BYTE> table;
  // An empty table stands for a job without destinations and leaves *out untouched.
  bool GetFaxDestinationTable(std::vector<BYTE>* out) override {
    if (table.empty()) return false;
    *out = table;
    return true;
  }
};

class RmDirectFaxTest : public RmTextPageBlockTest {
 protected:
  void SetUp() override {
    // The base setup runs first, because it loads the strings and builds the device data; only
    // then does the fax plugin replace the job plugin on the device.
    RmTextPageBlockTest::SetUp();
    fax_plugin_.manager = &manager_;
    fax_plugin_.resource_path = u"qvrstr.dll";
    pdev_.plugin = &fax_plugin_;
    pdev_.fax_device = 1;
    RmSetRawBlockObserver(NoteRaw, &raw_);
  }
  // Sends one page with nothing drawn on it. Within this fixture the name Page means this method
  // and no longer the struct of record and fields.
  void Page() {
    ASSERT_EQ(RmBeginPageOutput(&pdev_), 0);
    ASSERT_EQ(RmEndLogicalPage(&pdev_), 0);
  }
  // Destination n's entry: its number, kind 0.
  void AddDestinations(const std::vector<std::u16string>& numbers) {
    auto& table = fax_plugin_.table;
    // Replaces any earlier table, so changes to single entries have to come after this call. The
    // zeros give each entry kind 0.
    table.assign(1442 + 742 * numbers.size(), 0);
    PutWord(table, 16, static_cast<WORD>(numbers.size()));
    for (std::size_t i = 0; i < numbers.size(); ++i) PutWide(table, 1442 + 742 * i + 2, numbers[i]);
  }
  // Spool job n decoded with the raw blocks written to its printer.
  pclxl::Decoded Job(std::size_t n, HANDLE printer) {
    const auto jobs = plat::spooler::Jobs(kPrinter);
    EXPECT_GT(jobs.size(), n);
    pclxl::DecodeOptions options;
    // Raw blocks are not PCL XL operators, so the decoder has to be told where they lie. Offsets
    // count within one job, so blocks written to another printer handle are left out.
    for (const RawBlock& raw : raw_)
      if (raw.printer == printer) options.raw_blocks.emplace_back(raw.offset, raw.length);
    auto d = pclxl::Decode(jobs[n].bytes, options);
    EXPECT_TRUE(d.ok) << d.error;
    const auto check = pclxl::CheckJob(jobs[n].bytes, options);
    EXPECT_TRUE(check.ok()) << check.Text();
    return d;
  }
  static std::vector<std::string> RawTexts(const pclxl::Decoded& d) {
    std::vector<std::string> out;
    // Built from a range, since a raw block contains null bytes.
    for (const auto* op : d.All(pclxl::kRawBlock)) out.emplace_back(op->data.begin(), op->data.end());
    return out;
  }

  FaxPlugin fax_plugin_;
  std::vector<RawBlock> raw_;
};

TEST_F(RmDirectFaxTest, EachDestinationGetsItsOwnJob) {
  AddDestinations({u"5551234", u"5559876"});
  Page();
  Page();
  // Ending the job is what sends the kept pages, once for each destination.
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  const auto jobs = plat::spooler::Jobs(kPrinter);
  ASSERT_EQ(jobs.size(), 2u);
  ASSERT_EQ(raw_.size(), 2u);
  // The first destination uses the job's own printer handle and the second gets a handle of its
  // own, which is how Job tells their raw blocks apart.
  EXPECT_EQ(raw_[0].printer, job_);
  EXPECT_NE(raw_[1].printer, job_);
  const std::string numbers[] = {"5551234", "5559876"};
  for (std::size_t n = 0; n < 2; ++n) {
    const auto d = Job(n, raw_[n].printer);
    // The transmission page, then the two kept pages.
    EXPECT_EQ(d.pages, 3) << n;
    EXPECT_EQ(d.All(pclxl::op::kBeginSession).size(), 1u);
    const auto raw = RawTexts(d);
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0].substr(0, 4), "ARAK");
    // The number appears in the block as plain single-byte text, so a search can show that each
    // job carries its own number and not the other one.
    EXPECT_NE(raw[0].find(numbers[n]), std::string::npos) << n;
    EXPECT_EQ(raw[0].find(numbers[1 - n]), std::string::npos) << n;
    // The raw block lies inside the first page.
    const auto names = d.OperatorNames();
    EXPECT_LT(names.find("BeginPage"), names.find("Raw"));
    EXPECT_LT(names.find("Raw"), names.find("EndPage"));
  }
  // The second job is a spool job of its own, ended and closed.
  EXPECT_TRUE(plat::spooler::Jobs(kPrinter)[1].ended);
}

TEST_F(RmDirectFaxTest, AFormTransmissionCallsTheForm) {
  AddDestinations({u"5551234"});
  // Set after AddDestinations, which would have cleared it. 1442 is the kind word of the first
  // entry.
  PutWord(fax_plugin_.table, 1442, 2);  // transmission kind 2
  manager_.texts[1830] = u"C:\\Forms\\Cover.vrf";
  Page();
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  const auto d = Job(0, job_);
  const auto raw = RawTexts(d);
  ASSERT_EQ(raw.size(), 2u);
  // The length 9 is given because the text contains a null. The literal is split since otherwise
  // the C of "Cover" would be read as another hexadecimal digit of \x05.
  EXPECT_EQ(raw[0].substr(0, 9), std::string("Eg\0\x05"
                                             "Cover",
                                             9));
  EXPECT_EQ(raw[1].substr(0, 4), "ARAK");
  // The form call and the text block share the transmission page, so the second page is the kept
  // one.
  EXPECT_EQ(d.pages, 2);
}

TEST_F(RmDirectFaxTest, ATextBlockThatCannotBeEncodedLeavesThePageWithoutText) {
  devdata::Pair pair;
  pair.header[rm_devdata::kHeaderNumbers] = {Fields().U16(9).Bytes()};  // no such font
  BuildDeviceData(pair);
  SetPaper(2100, 2970, 42);
  AddDestinations({u"5551234"});
  Page();
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  const auto d = Job(0, job_);
  // The transmission page is still sent ahead of the kept page; only its text is missing.
  EXPECT_EQ(d.pages, 2);
  EXPECT_TRUE(raw_.empty());
}

TEST_F(RmDirectFaxTest, WithoutDestinationsThePagesStillGo) {
  Page();
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  EXPECT_EQ(plat::spooler::Jobs(kPrinter).size(), 1u);
  const auto d = Job(0, job_);
  // Without a destination there is no transmission page, just the page itself.
  EXPECT_EQ(d.pages, 1);
  EXPECT_TRUE(raw_.empty());
  // A missing destination table is not an error of the job.
  EXPECT_FALSE(pdev_.page.job_state & kRmJobAborted);
}

}  // namespace
}  // namespace qvtest
