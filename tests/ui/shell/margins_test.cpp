// The print-margin table: seven entries read once when it is made (six
// margin entries and the other sizes under "dummy"), margins in the order
// left, top, right, bottom, and the reset of one entry to its defaults side
// by side.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/shell/command_fakes.h"
#include "ui/shell/display/page_services.h"

namespace Qvpf {
namespace {

class MarginsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 1; n <= 6; ++n) {
      const std::string base = "MarginsEntry" + std::to_string(n);
      data.options[base + "_PaperSize"] = "NotDefined";
      for (const char* side : {"_Left", "_Top", "_Right", "_Bottom"}) data.options[base + side] = "0";
    }
    for (const char* side : {"_Left", "_Top", "_Right", "_Bottom"}) data.options[std::string("Margins") + side] = "0";
  }
  qvtest::CommandDataMgr data;
};

TEST_F(MarginsTest, ReadsTheSevenEntriesOnceInTheOrderLeftTopRightBottom) {
  data.options["MarginsEntry2_PaperSize"] = "A4";
  data.options["MarginsEntry2_Left"] = "11";
  data.options["MarginsEntry2_Top"] = "22";
  data.options["MarginsEntry2_Right"] = "33";
  data.options["MarginsEntry2_Bottom"] = "-44";
  data.options["Margins_Left"] = "5";
  data.options["Margins_Top"] = "6";
  data.options["Margins_Right"] = "7";
  data.options["Margins_Bottom"] = "8";
  data.options["MarginsEntry6_PaperSize"] = "Letter";
  data.options["MarginsEntry6_Top"] = "wide";
  const CMargins table(&data);
  // Later changes are not followed.
  data.options["MarginsEntry2_Left"] = "99";
  data.options["MarginsEntry2_PaperSize"] = "A3";

  struct Case {
    int entry;
    const char* paper;
    bool readable;
    long left, top, right, bottom;
  };
  const Case cases[] = {
      {1, "NotDefined", true, 0, 0, 0, 0},      {2, "A4", true, 11, 22, 33, -44},
      {6, "Letter", false, -1, -1, -1, -1},     {7, "dummy", true, 5, 6, 7, 8},
      {0, "NotDefined", false, -1, -1, -1, -1}, {8, "NotDefined", false, -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    long left = -1, top = -1, right = -1, bottom = -1;
    EXPECT_EQ(table.GetPaperSize(c.entry), c.paper) << c.entry;
    EXPECT_EQ(table.GetMargins(c.entry, left, top, right, bottom), c.readable) << c.entry;
    EXPECT_EQ(left, c.left) << c.entry;
    EXPECT_EQ(top, c.top) << c.entry;
    EXPECT_EQ(right, c.right) << c.entry;
    EXPECT_EQ(bottom, c.bottom) << c.entry;
  }
}

TEST_F(MarginsTest, AnUnreadablePaperSizeIsNotDefined) {
  data.options.erase("MarginsEntry4_PaperSize");
  EXPECT_EQ(CMargins(&data).GetPaperSize(4), "NotDefined");
  EXPECT_EQ(CMargins(nullptr).GetPaperSize(7), "dummy");
}

TEST_F(MarginsTest, SetDefaultResetsEachSideThatHasADefaultAndSkipsTheOthers) {
  // Entry 3 has no default for its top margin: the bottom still gets its own
  // (not the value that would follow in one list of all four).
  data.options["MarginsEntry3_Left"] = "100";
  data.options["MarginsEntry3_Right"] = "101";
  data.options["MarginsEntry3_Top"] = "102";
  data.options["MarginsEntry3_Bottom"] = "103";
  data.attrs["MarginsEntry3_Left|DefaultOption"] = {"1"};
  data.attrs["MarginsEntry3_Right|DefaultOption"] = {"2"};
  data.attrs["MarginsEntry3_Bottom|DefaultOption"] = {"4"};
  data.attrs["Margins_Top|DefaultOption"] = {"70"};
  CMargins table(&data);
  table.SetDefault(3);
  EXPECT_EQ(data.options["MarginsEntry3_Left"], "1");
  EXPECT_EQ(data.options["MarginsEntry3_Right"], "2");
  EXPECT_EQ(data.options["MarginsEntry3_Top"], "102");
  EXPECT_EQ(data.options["MarginsEntry3_Bottom"], "4");
  // Entry 7 is the other sizes' set.
  table.SetDefault(7);
  EXPECT_EQ(data.options["Margins_Top"], "70");
  EXPECT_EQ(data.options["Margins_Left"], "0");
  // The table keeps what it read.
  long left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_TRUE(table.GetMargins(3, left, top, right, bottom));
  EXPECT_EQ(left, 100);
  EXPECT_EQ(bottom, 103);
}

}  // namespace
}  // namespace Qvpf
