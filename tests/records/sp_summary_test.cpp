/*
 * Checks the SP summary block parser and its two writers against byte vectors shared through
 * support/sp_summary_vectors.h. Neutral turns a parsed entry into the vectors' record type, so
 * that whole records compare at once; EntryOf goes the other way and feeds the writers. The
 * parsing test starts from a used list to see that it is reset. The writing tests fill their
 * output with 0xCC first, so that a byte the writer leaves alone can be told from one it wrote.
 */
#include "records/sp_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/sp_summary_vectors.h"

namespace Qvpf {
namespace {

// A field added to both types has to be added here and in EntryOf as well; left out, it keeps its
// default and the comparisons no longer see the parsed value.
qvtest::SPVectorRecord Neutral(const SPSummaryEntry& e) {
  return {.type = e.type,
          .cover_option = e.cover_option,
          .printing_option = e.printing_option,
          .insert_option = e.insert_option,
          .paper_size = e.paper.paper_size,
          .paper_color = e.paper.paper_color,
          .paper_type = e.paper.paper_type,
          .inserter = e.paper.inserter,
          .units = e.paper.units,
          .duplex = e.duplex,
          .custom_length = e.paper.custom_length,
          .custom_width = e.paper.custom_width,
          .page = e.page,
          .sheets = e.sheets,
          .first_page = e.first_page,
          .last_page = e.last_page};
}

SPSummaryEntry EntryOf(const qvtest::SPVectorRecord& r) {
  SPSummaryEntry e;
  e.type = static_cast<uint8_t>(r.type);
  e.cover_option = static_cast<uint8_t>(r.cover_option);
  e.printing_option = static_cast<uint8_t>(r.printing_option);
  e.insert_option = static_cast<uint8_t>(r.insert_option);
  // paper_size is the one signed field: 0xFFFF would come out as -1 here, while the other fields
  // are cut to 8 or 16 unsigned bits.
  e.paper = {.paper_size = static_cast<int16_t>(r.paper_size),
             .custom_length = static_cast<uint16_t>(r.custom_length),
             .custom_width = static_cast<uint16_t>(r.custom_width),
             .paper_type = static_cast<uint8_t>(r.paper_type),
             .paper_color = static_cast<uint8_t>(r.paper_color),
             .inserter = static_cast<uint16_t>(r.inserter),
             .units = static_cast<uint8_t>(r.units)};
  e.duplex = static_cast<uint8_t>(r.duplex);
  e.page = static_cast<uint16_t>(r.page);
  e.sheets = static_cast<uint16_t>(r.sheets);
  e.first_page = static_cast<uint16_t>(r.first_page);
  e.last_page = static_cast<uint16_t>(r.last_page);
  return e;
}

std::vector<SPSummaryEntry> EntriesOf(const std::vector<qvtest::SPVectorRecord>& records) {
  std::vector<SPSummaryEntry> entries;
  for (const auto& r : records) entries.push_back(EntryOf(r));
  return entries;
}

TEST(SPSummaryTest, SharedVectors) {
  for (const auto& v : qvtest::SPSummaryVectors()) {
    SCOPED_TRACE(v.name);
    SPSummaryEntryList list;
    list.entries.resize(3);  // left over from an earlier parse
    list.cursor = 2;
    uint32_t count = ParseSPSummaryBlock(list, v.block.data(), static_cast<uint32_t>(v.block.size()));
    EXPECT_EQ(count, v.count);
    EXPECT_EQ(list.count, v.count);
    EXPECT_EQ(list.cursor, 0u);
    // A refused block still has to answer v.count and store it in the list, as checked above; the
    // entries are dropped, with not even an end entry left.
    if (v.refused) {
      EXPECT_TRUE(list.entries.empty());
      continue;
    }
    // The parser closes the list with an entry of its own, so two records give three entries.
    // ASSERT stops here on a wrong size because the loop indexes the entries.
    ASSERT_EQ(list.entries.size(), v.records.size() + 1);
    for (std::size_t i = 0; i < v.records.size(); ++i) EXPECT_EQ(Neutral(list.entries[i]), v.records[i]) << i;
    EXPECT_EQ(list.entries.back().type, kSPRecordEnd);
  }
}

TEST(SPSummaryTest, NullBlockIsRefused) {
  SPSummaryEntryList list;
  // The length of 100 shows that the null pointer itself is refused, not an empty block.
  EXPECT_EQ(ParseSPSummaryBlock(list, nullptr, 100), 0u);
  EXPECT_TRUE(list.entries.empty());
}

// The writer gives back, byte for byte, the vectors whose records carry their
// own size as length byte and have nothing behind the end byte.
TEST(SPSummaryTest, WriterMakesTheVectorsBlocks) {
  for (const std::string name :
       {"all zero block", "header ignored", "front cover", "every kind in order", "end byte is the last byte"}) {
    SCOPED_TRACE(name);
    const auto vectors = qvtest::SPSummaryVectors();
    const auto& v = *std::find_if(vectors.begin(), vectors.end(), [&](const auto& x) { return x.name == name; });
    // Little-endian: 02 00 00 00 gives 2. The header is passed on by itself because the writer
    // does not count the entries.
    const auto header = static_cast<int32_t>(v.block[0] | (v.block[1] << 8) | (v.block[2] << 16) | (v.block[3] << 24));
    std::vector<BYTE> block(v.block.size(), 0xCC);
    WriteSPSummaryBlock(block.data(), static_cast<uint32_t>(block.size()), header, EntriesOf(v.records));
    EXPECT_EQ(block, v.block);
  }
}

TEST(SPSummaryTest, RecordWriterAnswersTheSizeAndSkipsOtherTypes) {
  struct Case {
    const std::vector<uint8_t>& bytes;
    const qvtest::SPVectorRecord& record;
  };
  for (const Case& c :
       {Case{qvtest::kSPFrontCover, qvtest::kSPFrontCoverRecord},
        Case{qvtest::kSPBackCover, qvtest::kSPBackCoverRecord}, Case{qvtest::kSPInsert, qvtest::kSPInsertRecord},
        Case{qvtest::kSPException, qvtest::kSPExceptionRecord}}) {
    SCOPED_TRACE(c.record.type);
    std::vector<BYTE> out(20, 0xCC);
    EXPECT_EQ(WriteSPSummaryRecord(out.data(), EntryOf(c.record)), c.bytes.size());
    EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + static_cast<long>(c.bytes.size())), c.bytes);
    // The byte behind the record is untouched: the end byte is the block writer's work.
    EXPECT_EQ(out[c.bytes.size()], 0xCC);
  }
  for (uint8_t type : {kSPRecordEnd, uint8_t{5}, uint8_t{255}}) {
    SPSummaryEntry entry;
    entry.type = type;
    std::vector<BYTE> out(20, 0xCC);
    // int{type} prints a number; a uint8_t would print as a character.
    EXPECT_EQ(WriteSPSummaryRecord(out.data(), entry), 0u) << int{type};
    EXPECT_EQ(out, std::vector<BYTE>(20, 0xCC));
  }
}

TEST(SPSummaryTest, BlockWriterKeepsRoomForTheEndByte) {
  const std::vector<SPSummaryEntry> entries = EntriesOf({qvtest::kSPFrontCoverRecord, qvtest::kSPInsertRecord});
  // 4 + 14 + 17 + 1 bytes hold both records and the end byte.
  std::vector<BYTE> fits(36, 0xCC);
  WriteSPSummaryBlock(fits.data(), 36, 2, entries);
  EXPECT_EQ(fits, qvtest::SPBlock(2, {qvtest::kSPFrontCover, qvtest::kSPInsert}));
  // One byte less: the insert is left out, the end byte follows the cover.
  std::vector<BYTE> short_block(35, 0xCC);
  // Header and cover take 18 bytes, which leaves 17: enough for the insert alone, but not for the
  // end byte behind it.
  WriteSPSummaryBlock(short_block.data(), 35, 2, entries);
  EXPECT_EQ(short_block, qvtest::SPBlock(2, {qvtest::kSPFrontCover}, 35));
  // An entry of another type is left out; the header keeps the given count.
  SPSummaryEntry end;
  std::vector<BYTE> skipped(40, 0xCC);
  // Two entries are given and one is written, so a header of 3 can come from neither number.
  WriteSPSummaryBlock(skipped.data(), 40, 3, {end, entries[1]});
  EXPECT_EQ(skipped, qvtest::SPBlock(3, {qvtest::kSPInsert}, 40));
}

}  // namespace
}  // namespace Qvpf
