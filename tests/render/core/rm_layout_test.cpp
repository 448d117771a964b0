// The layout settings record, N-up cells, placement matrices, the page
// transform and the booklet arithmetic.
#include "render/core/page/rm_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "render/core/page/rm_page_frame.h"
#include "rm_page_test_util.h"

namespace qvtest {
namespace {

// The margins of the sheet and of its pages (4.2 mm at 600 dpi): the page
// stream counts its dots from the sheet's corner, a page its own from its
// paper's corner; their printable areas start this far in.
constexpr float kMargin = 42 * 600 / 254.0f;

// Where a page's printable area (w x h, from its margins) lands through a
// matrix.
RmRectF Extent(const RmMatrix& m, float w, float h) {
  RmRectF e{1e9f, 1e9f, -1e9f, -1e9f};
  for (float x : {kMargin, kMargin + w})
    for (float y : {kMargin, kMargin + h}) {
      float sx = 0, sy = 0;
      RmApplyMatrix(&m, x, y, &sx, &sy);
      e.left = std::min(e.left, sx);
      e.right = std::max(e.right, sx);
      e.top = std::min(e.top, sy);
      e.bottom = std::max(e.bottom, sy);
    }
  return e;
}

class RmLayoutTest : public PageFixture {
 protected:
  RmLayoutSettings& layout() { return pdev_.page.layout; }
};

TEST_F(RmLayoutTest, SettingsOutsideTheirValuesRefuseTheRecord) {
  const struct {
    WORD id;
    int value;
    int result;
  } cases[] = {
      {263, 24, -1}, {263, 25, 0}, {263, 400, 0}, {263, 401, -1},  // zoom percent, zoom on
      {295, 3, -1},  {295, 32, 0}, {264, 7, -1},  {264, 6, 0},     // pages per sheet, N-up order
      {16, 4, -1},   {267, 9, -1}, {437, 4, -1},  {294, 3, -1},    // duplex, gutter, half turn, orientation
  };
  for (const auto& c : cases) {
    Set(1281, 1);
    Set(263, 100);
    Set(295, 1);
    Set(264, 0);
    Set(c.id, c.value);
    RmLayoutSettings record{};
    EXPECT_EQ(RmLoadLayoutSettings(&record, &pdev_, &pdev_.job_attributes, nullptr, nullptr), c.result)
        << c.id << " = " << c.value;
    manager_.ints.erase(c.id);
    Set(16, 1), Set(267, 0), Set(437, 0), Set(294, 0);
  }
}

TEST_F(RmLayoutTest, ValuesOfTheRecord) {
  Set(295, 8);
  Set(267, 6);
  Set(268, 50);
  Set(16, 3);
  Set(382, 5);
  RmLayoutSettings record{};
  ASSERT_EQ(RmLoadLayoutSettings(&record, &pdev_, &pdev_.job_attributes, nullptr, nullptr), 0);
  EXPECT_EQ(record.columns, 2);
  EXPECT_EQ(record.rows, 4);
  EXPECT_EQ(record.rotated_cells, 1u);
  EXPECT_EQ(record.effective_rotation, 1u);
  EXPECT_EQ(record.gutter_side, 3u);
  EXPECT_EQ(record.gutter_front, 50);
  EXPECT_EQ(record.duplex, 1u);
  EXPECT_EQ(record.alignment, 0u);
  EXPECT_EQ(record.resolution_x, 600);
  // Posters and booklets have neither duplex nor gutter.
  pdev_.job_attributes.booklet = 1;
  Set(322, 0);
  Set(1291, 0);
  Set(1292, 0);
  Set(1363, 0);
  ASSERT_EQ(RmLoadLayoutSettings(&record, &pdev_, &pdev_.job_attributes, nullptr, nullptr), 0);
  EXPECT_EQ(record.duplex, 0u);
  EXPECT_EQ(record.gutter_side, 0u);
  EXPECT_EQ(record.binding, 1u);
  EXPECT_EQ(record.nup_booklet, 1u);
  Set(322, 2);
  EXPECT_EQ(RmLoadLayoutSettings(&record, &pdev_, &pdev_.job_attributes, nullptr, nullptr), -1);
}

// Four pages a sheet in each N-up order, portrait and landscape: which of
// the sheet's quarters each cell takes.  The sheet's quarters in sheet dots
// (y up from the bottom edge): A4 at 600 dpi with margins of 4.2 mm has its
// printable area from 99.2 to 4861.4 across and from 99.2 to 6916.5 up.
// A landscape page lies turned with its top to the sheet's left edge, so
// the sheet reads turned a quarter clockwise: its lower left quarter is
// the top left one as it reads, its upper left the top right, its lower
// right the bottom left and its upper right the bottom right.
TEST_F(RmLayoutTest, FourUpCellsFollowTheOrderAsTheSheetReads) {
  const RmRectL tl{99, 6916, 2480, 3507}, tr{2480, 6916, 4861, 3507};
  const RmRectL bl{99, 3507, 2480, 99}, br{2480, 3507, 4861, 99};
  const struct {
    int orientation;  // setting 294: 1 portrait, 2 landscape
    int order;        // setting 264
    RmRectL cells[4];
  } cases[] = {
      // Portrait: 1 2 / 3 4, 1 3 / 2 4, 2 1 / 4 3, 3 1 / 4 2 as they read.
      {1, 3, {tl, tr, bl, br}},
      {1, 4, {tl, bl, tr, br}},
      {1, 5, {tr, tl, br, bl}},
      {1, 6, {tr, br, tl, bl}},
      // No order of its own: rows counted up from the bottom.
      {1, 0, {bl, br, tl, tr}},
      // Landscape, the same orders as the turned sheet reads them.
      {2, 3, {bl, tl, br, tr}},
      {2, 4, {bl, br, tl, tr}},
      {2, 5, {tl, bl, tr, br}},
      {2, 6, {tl, tr, bl, br}},
  };
  Set(295, 4);
  for (const auto& c : cases) {
    Set(294, c.orientation);
    Set(264, c.order);
    OpenPages();
    for (int n = 0; n < 4; ++n) {
      RmRectL cell{};
      ASSERT_EQ(RmCellRect(&cell, &pdev_, &layout(), n, 0), 0);
      const RmRectL& e = c.cells[n];
      EXPECT_TRUE(cell.left == e.left && cell.top == e.top && cell.right == e.right && cell.bottom == e.bottom)
          << "orientation " << c.orientation << " order " << c.order << " cell " << n << ": " << cell.left << ","
          << cell.top << "," << cell.right << "," << cell.bottom;
    }
  }
  RmRectL cell{};
  EXPECT_EQ(RmCellRect(&cell, &pdev_, &layout(), 32, 0), -1);
  EXPECT_EQ(RmCellRect(&cell, &pdev_, &layout(), 0, 2), -1);
}

// The cell alignment in each corner: a page that leaves room in its cell is
// pushed as its code says, as the sheet reads: 0 top left, 1 top right, 2
// bottom right, 3 bottom left, 4 the middle.  Fitted to its cell, a page
// leaves room along one axis only, so each code is seen in the axis where
// the page has room: a square page in the tall lower left quarter of a
// portrait sheet (four pages a sheet, order 0) has room above and below it,
// a tall one beside it.  Two pages a sheet turn the cells: the sheet reads
// turned a quarter clockwise, so its top left as it reads is the lower half's
// lower left (y up), the top right its upper left, the bottom left its
// lower right; there a square page has room beside it, a long one above
// and below it.  A back side in long-edge duplex mirrors the code across
// the binding, left to right as the sheet reads.
TEST_F(RmLayoutTest, AlignmentPushesThePageIntoItsCorner) {
  enum Where { kLow, kHigh, kMiddle };
  const struct {
    const char* name;
    int pages;            // pages a sheet: 4 (order 0) or 2 (order 1)
    LONG page_w, page_h;  // the page's printable area, 0.1 mm
    DWORD code;
    DWORD duplex;  // 0 simplex, 2 long edge
    int side;
    Where across, up;  // where the page lies in its cell, in the sheet's x and y (up)
  } cases[] = {
      {"square 0", 4, 1000, 1000, 0, 0, 0, kLow, kHigh},
      {"square 1", 4, 1000, 1000, 1, 0, 0, kLow, kHigh},
      {"square 2", 4, 1000, 1000, 2, 0, 0, kLow, kLow},
      {"square 3", 4, 1000, 1000, 3, 0, 0, kLow, kLow},
      {"square 4", 4, 1000, 1000, 4, 0, 0, kLow, kMiddle},
      {"tall 0", 4, 1000, 2000, 0, 0, 0, kLow, kLow},
      {"tall 1", 4, 1000, 2000, 1, 0, 0, kHigh, kLow},
      {"tall 2", 4, 1000, 2000, 2, 0, 0, kHigh, kLow},
      {"tall 3", 4, 1000, 2000, 3, 0, 0, kLow, kLow},
      {"tall 4", 4, 1000, 2000, 4, 0, 0, kMiddle, kLow},
      {"turned square 0", 2, 1000, 1000, 0, 0, 0, kLow, kLow},
      {"turned square 1", 2, 1000, 1000, 1, 0, 0, kLow, kLow},  // no room up
      {"turned square 2", 2, 1000, 1000, 2, 0, 0, kHigh, kLow},
      {"turned square 3", 2, 1000, 1000, 3, 0, 0, kHigh, kLow},
      {"turned square 4", 2, 1000, 1000, 4, 0, 0, kMiddle, kLow},
      {"turned long 0", 2, 300, 1000, 0, 0, 0, kLow, kLow},
      {"turned long 1", 2, 300, 1000, 1, 0, 0, kLow, kHigh},
      {"turned long 2", 2, 300, 1000, 2, 0, 0, kLow, kHigh},
      {"turned long 3", 2, 300, 1000, 3, 0, 0, kLow, kLow},
      {"turned long 4", 2, 300, 1000, 4, 0, 0, kLow, kMiddle},
      // The back of a long-edge duplex sheet: 0 and 3 change places, as 1
      // and 2 do.
      {"back 0", 2, 1000, 1000, 0, 2, 1, kHigh, kLow},
      {"back 1", 2, 1000, 1000, 1, 2, 1, kHigh, kLow},
      {"back 2", 2, 1000, 1000, 2, 2, 1, kLow, kLow},
      {"back 3", 2, 1000, 1000, 3, 2, 1, kLow, kLow},
      {"back 4", 2, 1000, 1000, 4, 2, 1, kMiddle, kLow},
      // A simplex job's second page keeps its code.
      {"simplex back 0", 2, 1000, 1000, 0, 0, 1, kLow, kLow},
  };
  const float sheet_h = 2970 * 600 / 254.0f;
  for (const auto& c : cases) {
    Set(295, c.pages);
    Set(264, c.pages == 4 ? 0 : 1);
    OpenPages();
    RmLayoutSettings record = layout();
    record.page.printable_width = c.page_w;
    record.page.printable_height = c.page_h;
    record.alignment = c.code;
    record.duplex = c.duplex;
    RmRectF cell{};
    ASSERT_EQ(RmCellRectF(&cell, &pdev_, &record, 0, c.side), 0);
    // The lower left quarter, or the lower half (y up).
    EXPECT_NEAR(cell.left, 99.21f, 0.05f) << c.name;
    EXPECT_NEAR(cell.bottom, 99.21f, 0.05f) << c.name;
    EXPECT_NEAR(cell.top, 3507.87f, 0.05f) << c.name;
    EXPECT_NEAR(cell.right, c.pages == 4 ? 2480.31f : 4861.42f, 0.05f) << c.name;
    RmMatrix m{};
    ASSERT_EQ(RmCellMatrix(&pdev_, &m, &record, 0, c.side), 0);
    EXPECT_EQ(m.a == 0.0f, c.pages == 2) << c.name;  // turned cells
    // The page in page-stream dots (y down from the sheet's corner), back
    // to sheet dots, y up.
    const RmRectF e = Extent(m, c.page_w * 600 / 254.0f, c.page_h * 600 / 254.0f);
    const float left = e.left, right = e.right;
    const float top = sheet_h - e.top, bottom = sheet_h - e.bottom;
    auto check = [&](Where where, float low, float high, float cell_low, float cell_high, const char* axis) {
      const float tolerance = 0.5f;
      // How far the page's edges lie inside the cell's: none on the side
      // it is pushed to, as much on both sides in the middle.
      const float low_gap = low - cell_low, high_gap = cell_high - high;
      const float expected_low = where == kLow ? 0.0f : where == kMiddle ? high_gap : low_gap;
      const float expected_high = where == kHigh ? 0.0f : high_gap;
      EXPECT_NEAR(low_gap, expected_low, tolerance) << c.name << " " << axis;
      EXPECT_NEAR(high_gap, expected_high, tolerance) << c.name << " " << axis;
      EXPECT_GT(high - low, 100.0f) << c.name << " " << axis;
    };
    check(c.across, left, right, cell.left, cell.right, "across");
    check(c.up, bottom, top, cell.bottom, cell.top, "up");
  }
}

TEST_F(RmLayoutTest, OnePageOfTheSheetsOwnPaperIsPlacedUnchanged) {
  OpenPages();
  RmMatrix m{};
  ASSERT_EQ(RmCellMatrix(&pdev_, &m, &layout(), 0, 0), 0);
  EXPECT_EQ(m.a, 1.0f);
  EXPECT_EQ(m.b, 0.0f);
  EXPECT_EQ(m.c, 0.0f);
  EXPECT_EQ(m.d, 1.0f);
  EXPECT_EQ(m.tx, 0.0f);
  EXPECT_EQ(m.ty, 0.0f);
}

// A landscape page on the portrait A4 sheet lies turned with its top to the
// sheet's left edge, its paper (7015.7 x 4960.6 dots at 600 dpi) over the
// turned sheet: its corner at the sheet's bottom-left corner (0, 7015.7),
// its x axis up the sheet, its y axis across, so its printable area (from
// 99.2 in) lands on the sheet's.
TEST_F(RmLayoutTest, OneLandscapePageCoversTheTurnedSheet) {
  Set(7, 2);
  OpenPages();
  RmMatrix m{};
  ASSERT_EQ(RmCellMatrix(&pdev_, &m, &layout(), 0, 0), 0);
  EXPECT_EQ(m.a, 0.0f);
  EXPECT_EQ(m.b, -1.0f);
  EXPECT_EQ(m.c, 1.0f);
  EXPECT_EQ(m.d, 0.0f);
  EXPECT_NEAR(m.tx, 0.0f, 0.01f);
  EXPECT_NEAR(m.ty, 2970 * 600 / 254.0f, 0.01f);
  const RmRectF e = Extent(m, 2886 * 600 / 254.0f, 2016 * 600 / 254.0f);
  EXPECT_NEAR(e.left, kMargin, 0.01f);
  EXPECT_NEAR(e.top, kMargin, 0.01f);
  EXPECT_NEAR(e.right, kMargin + 2016 * 600 / 254.0f, 0.01f);
  EXPECT_NEAR(e.bottom, kMargin + 2886 * 600 / 254.0f, 0.01f);
}

TEST_F(RmLayoutTest, PosterFramePageAndEscapeCellFollowTheCell) {
  OpenPages();
  RmMatrix cell{}, page{};
  ASSERT_EQ(RmCellMatrix(&pdev_, &cell, &layout(), 0, 0), 0);
  // The sheet's own paper: the cell's matrix.
  pdev_.page.page_size = layout().page;
  ASSERT_EQ(RmNupPageMatrix(&pdev_, &page, &layout()), 0);
  EXPECT_EQ(std::memcmp(&page, &cell, sizeof(RmMatrix)), 0);
  // A paper twice as wide and high is fitted at half the scale.
  pdev_.page.page_size.width *= 2;
  pdev_.page.page_size.height *= 2;
  pdev_.page.page_size.printable_width *= 2;
  pdev_.page.page_size.printable_height *= 2;
  ASSERT_EQ(RmNupPageMatrix(&pdev_, &page, &layout()), 0);
  EXPECT_NEAR(page.a, cell.a / 2, 1e-5);
  EXPECT_NEAR(page.d, cell.d / 2, 1e-5);
  // The escape's origin: the page's point (x, y) lands where the cell puts
  // it, and its origin goes there.
  RmMatrix moved{};
  ASSERT_EQ(RmEscapeCellMatrix(&pdev_, &moved, &layout(), 120.0f, 45.0f), 0);
  float x = 0, y = 0, cx = 0, cy = 0;
  RmApplyMatrix(&moved, 0.0f, 0.0f, &x, &y);
  RmApplyMatrix(&cell, 120.0f, 45.0f, &cx, &cy);
  EXPECT_FLOAT_EQ(x, cx);
  EXPECT_FLOAT_EQ(y, cy);
  EXPECT_EQ(RmNupPageMatrix(&pdev_, nullptr, &layout()), -1);
}

TEST_F(RmLayoutTest, TwoUpPortraitTurnsEachPageIntoItsHalf) {
  Set(295, 2);
  Set(264, 1);  // left to right as the turned sheet reads
  OpenPages();
  // The printable area is 4762.2 x 6817.3 dots; a page lying across a half
  // (6817.3 x 4762.2 into 4762.2 x 3408.7) is scaled by 2016 / 2886.
  const float page_w = 2016 * 600 / 254.0f, page_h = 2886 * 600 / 254.0f;
  const float scale = 2016.0f / 2886.0f;
  for (int n = 0; n < 2; ++n) {
    RmMatrix m{};
    ASSERT_EQ(RmCellMatrix(&pdev_, &m, &layout(), n, 0), 0);
    EXPECT_EQ(m.a, 0.0f);
    EXPECT_EQ(m.d, 0.0f);
    EXPECT_NEAR(m.b, -scale, 1e-4);
    EXPECT_NEAR(m.c, scale, 1e-4);
    // The first page lies in the lower half, the second in the upper one:
    // turned a quarter clockwise to read, the lower half is the left one.
    const float low = kMargin + (n == 0 ? page_h / 2 : 0), high = kMargin + (n == 0 ? page_h : page_h / 2);
    const RmRectF e = Extent(m, page_w, page_h);
    EXPECT_GE(e.left, kMargin - 0.5f);
    EXPECT_LE(e.right, kMargin + page_w + 0.5f);
    EXPECT_GE(e.top, low - 0.5f) << n;
    EXPECT_LE(e.bottom, high + 0.5f) << n;
  }
}

TEST_F(RmLayoutTest, ConcatenationAppliesTheFirstMatrixFirst) {
  const RmMatrix move{1, 0, 0, 1, 10, 5};
  const RmMatrix twice{2, 0, 0, 2, 0, 0};
  const RmMatrix turn{0, 1, -1, 0, 0, 0};  // (x, y) -> (-y, x)
  RmMatrix m{};
  ASSERT_EQ(RmConcatMatrix(&m, &move, &twice), 0);
  EXPECT_EQ(m.tx, 20.0f);
  EXPECT_EQ(m.ty, 10.0f);
  ASSERT_EQ(RmConcatMatrix(&m, &move, &turn), 0);
  float x = 0, y = 0;
  RmApplyMatrix(&m, 1, 2, &x, &y);  // (11, 7) turned
  EXPECT_EQ(x, -7.0f);
  EXPECT_EQ(y, 11.0f);
}

TEST_F(RmLayoutTest, TheCurrentTransformIsNotWrittenAgain) {
  OpenPages();
  const RmMatrix m{1, 0, 0, 1, 100, 200};
  ASSERT_EQ(RmSetPageTransform(&pdev_, &m), 0);
  const std::size_t once = Flushed().size();
  EXPECT_GT(once, 0u);
  ASSERT_EQ(RmSetPageTransform(&pdev_, &m), 0);
  EXPECT_EQ(Flushed().size(), once);
  ASSERT_EQ(RmResetPageTransform(&pdev_), 0);
  ASSERT_EQ(RmSetPageTransform(&pdev_, &m), 0);
  EXPECT_GT(Flushed().size(), once);
}

TEST_F(RmLayoutTest, BookletArithmetic) {
  EXPECT_EQ(RmBookletSideCount(0, 10, 1), 7);  // ((10 + 6) div 4) x 2 - 1
  EXPECT_EQ(RmBookletSideCount(0, 9, 1), 5);
  EXPECT_EQ(RmBookletSideCount(0, 9, 0), 6);
  EXPECT_EQ(RmBookletSideCount(4, 9, 1), 4);  // a later subset ignores the cover
  // Six pages on four sides: side 0 right holds page 4, side 1 right page
  // 2, side 2 right would hold page 6, which is blank.
  EXPECT_EQ(RmBookletPageNumber(0, 5, 0, 1, 1, 0, 0), 4);
  EXPECT_EQ(RmBookletPageNumber(0, 5, 1, 1, 1, 0, 0), 2);
  EXPECT_EQ(RmBookletPageNumber(0, 5, 2, 1, 1, 0, 0), -100);
  EXPECT_EQ(RmBookletPageNumber(0, 5, 0, 1, 0, 0, 0), 3);
  // 40 pages in subsets of at most 3 sheets: 10 sheets in 4 subsets of 3,
  // 3, 2 and 2 sheets.
  int list[8] = {};
  EXPECT_EQ(RmBookletSubsets(40, 0, 3, nullptr), 4);
  ASSERT_EQ(RmBookletSubsets(40, 0, 3, list), 4);
  const int forward[8] = {0, 11, 12, 23, 24, 31, 32, 39};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(list[i], forward[i]) << i;
  ASSERT_EQ(RmBookletSubsets(40, 1, 3, list), 4);
  const int backward[8] = {32, 39, 24, 31, 12, 23, 0, 11};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(list[i], backward[i]) << i;
  // The last subset is clipped to the last page.
  ASSERT_EQ(RmBookletSubsets(10, 0, 2, list), 2);
  EXPECT_EQ(list[1], 7);
  EXPECT_EQ(list[3], 9);
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {

// A booklet's sides as they read, the halves numbered by the booklet
// arithmetic and placed by the booklet matrix.  The pages lie turned a
// quarter: for the left binding with their tops to the sheet's left edge
// (the sheet reads turned clockwise), for the right binding turned the other
// way (it reads turned counter-clockwise).  The sides come from the
// innermost sheet out, each sheet's inside first.  Left-bound, 8 pages:
// 4 | 5, 6 | 3, 2 | 7, 8 | 1 (the outer sheet's outside shows the back
// cover left of the front cover); right-bound, each side mirrored: 5 | 4,
// 3 | 6, 7 | 2, 1 | 8.
TEST_F(RmLayoutTest, BookletSidesReadFromTheBinding) {
  OpenPages();
  const struct {
    int binding;
    int pages;
    std::vector<std::pair<int, int>> sides;  // (left, right) as the side reads, from 1
  } cases[] = {
      {1, 8, {{4, 5}, {6, 3}, {2, 7}, {8, 1}}},
      {2, 8, {{5, 4}, {3, 6}, {7, 2}, {1, 8}}},
      {1, 12, {{6, 7}, {8, 5}, {4, 9}, {10, 3}, {2, 11}, {12, 1}}},
      {2, 12, {{7, 6}, {5, 8}, {9, 4}, {3, 10}, {11, 2}, {1, 12}}},
  };
  const float page_w = 2016 * 600 / 254.0f, page_h = 2886 * 600 / 254.0f;
  for (const auto& c : cases) {
    RmLayoutSettings booklet = layout();
    booklet.booklet = 1;
    booklet.binding = static_cast<DWORD>(c.binding);
    ASSERT_EQ(RmBookletSideCount(0, c.pages - 1, 0), static_cast<int>(c.sides.size()));
    for (int side = 0; side < static_cast<int>(c.sides.size()); ++side) {
      int left = 0, right = 0;
      for (int position : {0, 1}) {
        const int page = RmBookletPageNumber(0, c.pages - 1, side, c.binding, position, 0, 0) + 1;
        RmMatrix m{};
        ASSERT_EQ(RmBookletMatrix(&pdev_, &booklet, position, side / 2, 0, &m), 0);
        // Turned a quarter: towards the left edge (90 degrees) for the left
        // binding, towards the right edge for the right one.
        EXPECT_EQ(m.b < 0, c.binding == 1) << "binding " << c.binding << " side " << side;
        float x = 0, y = 0;
        RmApplyMatrix(&m, kMargin + page_w / 2, kMargin + page_h / 2, &x, &y);
        // Across the sheet as it reads: from its bottom edge when turned
        // clockwise, from its top edge when turned counter-clockwise.
        const float across = m.b < 0 ? kMargin + page_h - y : y - kMargin;
        (across < page_h / 2 ? left : right) = page;
      }
      EXPECT_EQ(std::make_pair(left, right), c.sides[static_cast<std::size_t>(side)])
          << "binding " << c.binding << ", " << c.pages << " pages, side " << side;
    }
  }
}

TEST_F(RmLayoutTest, BookletPagesStayInTheirHalfAndMoveByTheCreep) {
  OpenPages();
  RmLayoutSettings booklet = layout();
  booklet.binding = 1;
  booklet.binding_margin_flag = 1;
  booklet.binding_margin = 50;  // 5 mm
  booklet.creep_flag = 1;
  booklet.creep_margin = 30;  // 3 mm of room
  booklet.creep_on = 1;
  booklet.creep_size = 100;  // 1 mm a sheet
  // Page-stream dots of the sheet: the printable area is 4762.2 x 6817.3
  // from 99.2 in, the fold at 3408.7 down from its top; the margin and the
  // room keep the pages 8 mm = 189.0 dots from it.
  const float fold = kMargin + 3408.66f, keep = 80 * 600 / 254.0f, creep = 10 * 600 / 254.0f;
  const float page_w = 2016 * 600 / 254.0f, page_h = 2886 * 600 / 254.0f;
  for (int position : {0, 1}) {
    float near_edge[3] = {};
    for (int sheet = 0; sheet < 3; ++sheet) {
      RmMatrix m{};
      ASSERT_EQ(RmBookletMatrix(&pdev_, &booklet, position, sheet, 0, &m), 0);
      EXPECT_EQ(m.a, 0.0f);  // turned by 90 degrees
      EXPECT_EQ(m.d, 0.0f);
      const RmRectF e = Extent(m, page_w, page_h);
      EXPECT_GE(e.left, kMargin - 0.5f);
      EXPECT_LE(e.right, kMargin + page_w + 0.5f);
      const float lowest = e.top, highest = e.bottom;
      // Position 1 is the half above the fold (smaller page-stream y), the
      // right one as the sheet reads turned a quarter clockwise.
      if (position == 1) {
        EXPECT_GE(lowest, kMargin - 0.5f);
        EXPECT_LE(highest, fold + 0.5f);
        near_edge[sheet] = highest;
      } else {
        EXPECT_GE(lowest, fold - 0.5f);
        EXPECT_LE(highest, kMargin + page_h + 0.5f);
        near_edge[sheet] = lowest;
      }
    }
    // Sheet 0 keeps the margin and the room; each later sheet moves 1 mm
    // closer, until the 3 mm of room are used.
    const float sign = position == 1 ? 1.0f : -1.0f;
    EXPECT_NEAR(near_edge[0], fold - sign * keep, 0.05f) << position;
    EXPECT_NEAR(near_edge[1] - near_edge[0], sign * creep, 0.05f) << position;
    EXPECT_NEAR(near_edge[2] - near_edge[1], sign * creep, 0.05f) << position;
  }
  RmMatrix m{};
  EXPECT_EQ(RmBookletMatrix(&pdev_, &booklet, 2, 0, 0, &m), -1);
}

}  // namespace
}  // namespace qvtest
