// Frames of N-up cells, the booklet placement matrix and the paper-type
// test.
#include "render/core/graphics/rm_nup_frames.h"

#include <gtest/gtest.h>

#include "render/core/page/rm_layout.h"
#include "render/core/page/rm_page_frame.h"
#include "render/core/page/rm_paper_geometry.h"
#include "rm_page_test_util.h"

namespace qvtest {
namespace {

class RmNupFramesTest : public PageFixture {};

TEST_F(RmNupFramesTest, FourCellsAtTwelveHundredDots) {
  Set(20, 1200);
  Set(21, 1200);
  Set(295, 4);
  Set(264, 3);  // left to right, top to bottom
  OpenPages();
  ASSERT_EQ(RmDrawNupPageBorders(&pdev_, 4), 0);
  const auto d = DecodedPages(true);
  ASSERT_TRUE(d.ok) << d.error;
  // A quarter point is 4.17 dots: pen width (4 + 4 + 1) / 2, half widths 3.
  EXPECT_EQ(d.All(pclxl::op::kSetPenWidth).at(0)->Find(pclxl::attr::kPenWidth)->Int(), 4);
  EXPECT_EQ(d.All(pclxl::op::kSetROP).at(0)->Find(pclxl::attr::kROP3)->Int(), 0xF0);
  const auto cursors = d.All(pclxl::op::kSetCursor);
  const auto lines = d.All(pclxl::op::kLinePath);
  ASSERT_EQ(cursors.size(), 16u);
  // At 1200 dpi the printable area begins 198.4 dots in and is 9524.4 x
  // 13634.6 dots; in page-stream dots (from the sheet's corner) the
  // top-left cell runs from (198.4, 198.4) to (4960.6, 7015.7), shrunk by
  // the half widths.
  EXPECT_EQ(cursors[0]->Find(pclxl::attr::kPoint)->Int(0), 198 + 3);
  EXPECT_EQ(cursors[0]->Find(pclxl::attr::kPoint)->Int(1), 198 + 3);
  EXPECT_EQ(lines[0]->Find(pclxl::attr::kEndPoint)->Int(0), 198 + 3);  // left edge downwards
  EXPECT_EQ(lines[0]->Find(pclxl::attr::kEndPoint)->Int(1), 7015 - 3);
  EXPECT_EQ(lines[1]->Find(pclxl::attr::kEndPoint)->Int(0), 4960 - 3);  // then the bottom edge
  // The top-right cell starts where the first ends.
  EXPECT_EQ(cursors[4]->Find(pclxl::attr::kPoint)->Int(0), 4960 + 3);
  EXPECT_EQ(pdev_.gstate.pen_width, -1);
}

TEST_F(RmNupFramesTest, ImageMatrixFlipsAndMoves) {
  // By hand: (x, y) -> T: (x + q, y + r) -> V(p): (x + q, p - y - r) ->
  // in (identity) -> V(s): (x + q, s - p + y + r).
  RmMatrix out{};
  ASSERT_EQ(RmBuildImageMatrix(&kRmIdentityMatrix, &out, 100, 10, 20, 300), 0);
  EXPECT_EQ(out.a, 1.0f);
  EXPECT_EQ(out.d, 1.0f);
  EXPECT_EQ(out.tx, 10.0f);
  EXPECT_EQ(out.ty, 220.0f);
  const RmMatrix twice{2, 0, 0, 2, 0, 0};
  ASSERT_EQ(RmBuildImageMatrix(&twice, &out, 100, 10, 20, 300), 0);
  // (x, y) -> (2 (x + 10), 300 - 2 (100 - y - 20)).
  EXPECT_EQ(out.a, 2.0f);
  EXPECT_EQ(out.tx, 20.0f);
  EXPECT_EQ(out.ty, 140.0f);
  EXPECT_NE(RmBuildImageMatrix(nullptr, &out, 0, 0, 0, 0), 0);
}

TEST_F(RmNupFramesTest, PaperTypeTest) {
  RmDataRecord* tray_one = RmGetTrayRecord(&pdev_, kTrayOne);
  RmDataRecord* tray_two = RmGetTrayRecord(&pdev_, kTrayTwo);
  ASSERT_NE(tray_one, nullptr);
  ASSERT_NE(tray_two, nullptr);
  const struct {
    const RmDataRecord* tray;
    DWORD type;
    int setting_266;
    int allowed;
  } cases[] = {
      {tray_one, 0, 0, 1}, {tray_one, 0, 5, 0},  // setting 266 names a type that may not be printed
      {tray_two, 7, 0, 0},                       // tray 2 takes no paper type
      {tray_one, 7, 0, 1}, {nullptr, 7, 0, 1},  {tray_two, 4, 0, 0},
      {tray_one, 4, 0, 1}, {tray_two, 3, 0, 1},  // other types ask the tray table: no record, allowed
  };
  for (const auto& c : cases) {
    Set(266, c.setting_266);
    EXPECT_EQ(RmPaperTypeAllowed(&pdev_, c.tray, c.type), c.allowed) << c.type << " " << c.setting_266;
  }
  RmFreeDataRecord(&tray_one, -1);
  RmFreeDataRecord(&tray_two, -1);
}

TEST_F(RmNupFramesTest, DeviceDataOlderThanFiveTwelveAllowEveryType) {
  devdata::Pair old;
  old.format = 256;
  BuildDeviceData(old);
  Set(266, 5);
  EXPECT_EQ(RmPaperTypeFlag(&pdev_, 5, 0x8003), 1);
  EXPECT_EQ(RmPaperTypeAllowed(&pdev_, nullptr, 0), 1);
}

}  // namespace
}  // namespace qvtest
