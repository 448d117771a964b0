// The setting-code table: its ranges, lookups both ways and the codes
// without a function ID.
#include "ddm/setting_code_table.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(SettingCodeTable, RangesHoldTheirPairsAndNoCodeOrIdTwice) {
  // Pair counts per range, in table order; they add up to the 1266 checked at the end. A pair
  // added to the table changes both its range's entry and the total.
  const std::size_t expected[] = {25, 47, 48, 48, 48, 40, 64, 24, 65, 256, 67, 32, 95, 280, 10, 117};
  const auto table = Qvpf::SettingCodeTable();
  // Has to stop the test on a mismatch, since the loop below indexes expected by the table's size.
  ASSERT_EQ(table.size(), std::size(expected));
  // Shared by all ranges, so a code or an ID repeated in two different ranges is caught as well as
  // one repeated within a range.
  std::set<unsigned> codes, ids;
  std::size_t total = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(Qvpf::SettingCodePairCount(table[i]), expected[i]) << "range " << i + 1;
    for (const auto& run : table[i].runs) {
      EXPECT_GE(run.first_code, table[i].low);
      EXPECT_LE(run.last_code, table[i].high);
      for (unsigned c = run.first_code; c <= run.last_code; ++c) {
        EXPECT_TRUE(codes.insert(c).second) << c;
        // A run pairs codes and IDs at a constant distance: the code n places after first_code has
        // the ID n places after first_id.
        EXPECT_TRUE(ids.insert(run.first_id + (c - run.first_code)).second) << c;
        ++total;
      }
    }
  }
  EXPECT_EQ(total, 1266u);
}

// IDs do not rise with the codes: 289 (0x0121) pairs with 0x0728, while the higher 0x0151 pairs
// with the lower 0x0725. Each pair is therefore looked up in both directions.
TEST(SettingCodeTable, LookupsBothWays) {
  const struct {
    WORD code;
    WORD id;
  } cases[] = {
      {1, 1},           {0x0019, 0x0019}, {289, 0x0728},    {0x0122, 0x0729}, {0x0151, 0x0725},
      {0x01CF, 0x1021}, {0x0323, 0x1103}, {0x040D, 0x01C8}, {0x0501, 0x2009}, {0x0594, 0x2012},
      {0x9005, 0x7201}, {0x2512, 0x724D}, {0x2030, 0x724B}, {0x251E, 0x727A}, {0x0A00, 0x0A00},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Qvpf::SettingCodeToFunctionId(c.code), c.id) << c.code;
    EXPECT_EQ(Qvpf::FunctionIdToSettingCode(c.id), c.code) << c.id;
  }
  // Gaps inside an interval, codes outside every interval, unpaired IDs.
  for (WORD code : {570, 981, 1282, 0x0502, 0x0510, 0x1022, 0x0000, 0x001A, 0x8000, 0xFFFF})
    EXPECT_EQ(Qvpf::SettingCodeToFunctionId(code), 0) << code;
  // 0 means "no pair" in both directions, which works because neither code 0 nor ID 0 is paired.
  for (WORD id : {0, 0x0500, 0x7FFF}) EXPECT_EQ(Qvpf::FunctionIdToSettingCode(id), 0) << id;
}

}  // namespace
