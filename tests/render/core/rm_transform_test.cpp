// The page transform as page operators, sheet marks, grid placement and the
// turned-images decision.
#include "render/core/graphics/rm_transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/core/page/rm_layout.h"
#include "render/core/page/rm_page_frame.h"
#include "rm_page_test_util.h"

namespace qvtest {
namespace {

class RmTransformTest : public PageFixture {};

// Compares raw bytes instead of decoded operators, so a change of operand type or attribute order
// fails here even when the decoded values stay equal.
TEST_F(RmTransformTest, IdentityIsWrittenAsTheFivePageOperators) {
  ASSERT_EQ(RmCheckTransform(&pdev_, &kRmIdentityMatrix), 0);
  // SetPageRotation 0 (the base rotation), SetPageDefaultCTM, SetPageOrigin
  // (0, 0), SetPageScale (1.0, 1.0), SetPageRotation 0.
  EXPECT_EQ(Flushed(),
            Bytes({0xC3, 0x00, 0x00, 0xF8, 0x29, 0x76, 0x74, 0xD3, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x2A, 0x75, 0xD5, 0x00,
                   0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0xF8, 0x2B, 0x77, 0xC3, 0x00, 0x00, 0xF8, 0x29, 0x76}));
}

TEST_F(RmTransformTest, AnglesScalesAndMarksOfEachKindOfMatrix) {
  // The square root of one half is the sine and cosine of 45 degrees, which gives a matrix of unit
  // scale that fits none of the four right angles.
  const float half = std::sqrt(0.5f);
  const struct {
    RmMatrix m;
    DWORD orientation_code;
    // The base angle follows from the orientation code and the other angle from the matrix. For
    // {0, 2, -3, 0} with code 3 they are 90 and 270, and the scales are the lengths of the two
    // pairs: 2 for (0, 2) and 3 for (-3, 0). A negative determinant, as in {1, 0, 0, -1}, adds the
    // mirror comment.
    int base, angle;
    float scale_x, scale_y;
    const char* comment;
  } cases[] = {
      {{-1, 0, 0, -1, 0, 0}, 0, 0, 180, 1, 1, nullptr},    {{1, 0, 0, -1, 0, 0}, 0, 0, 0, 1, 1, "MIRROR!!!"},
      {{0, -1, 1, 0, 0, 0}, 0, 0, 90, 1, 1, nullptr},      {{0, 2, -3, 0, 0, 0}, 3, 90, 270, 2, 3, nullptr},
      {{0, 1, 1, 0, 0, 0}, 4, 270, 90, 1, 1, "MIRROR!!!"}, {{half, half, -half, half, 0, 0}, 2, 180, 0, 1, 1, "CTM!!!"},
  };
  std::size_t seen = 0;  // the comments of the cases before
  for (const auto& c : cases) {
    pdev_.page.orientation_code = c.orientation_code;
    ASSERT_EQ(RmCheckTransform(&pdev_, &c.m), 0);
    const auto d = DecodedPages(true);
    ASSERT_TRUE(d.ok) << d.error;
    auto comments = Comments(d);
    // The decoded pages still hold the output of the earlier cases, so the comments already
    // checked are cut from the front before comparing.
    comments.erase(comments.begin(), comments.begin() + static_cast<std::ptrdiff_t>(seen));
    seen += comments.size();
    if (c.comment)
      EXPECT_EQ(comments, std::vector<std::string>{c.comment}) << c.angle;
    else
      EXPECT_TRUE(comments.empty()) << c.angle;
    const auto rotations = d.All(pclxl::op::kSetPageRotation);
    // One transform writes the rotation twice, the base first and the matrix angle last, so the
    // final two entries belong to the current case.
    ASSERT_GE(rotations.size(), 2u);
    EXPECT_EQ(rotations[rotations.size() - 2]->Find(pclxl::attr::kPageAngle)->Int(), c.base);
    EXPECT_EQ(rotations.back()->Find(pclxl::attr::kPageAngle)->Int(), c.angle);
    const auto* scale = d.All(pclxl::op::kSetPageScale).back()->Find(pclxl::attr::kPageScale);
    EXPECT_NEAR(scale->Number(0), c.scale_x, 1e-5) << c.angle;
    EXPECT_NEAR(scale->Number(1), c.scale_y, 1e-5) << c.angle;
  }
}

TEST_F(RmTransformTest, LongOriginMovesGoInSteps) {
  const RmMatrix m{1, 0, 0, 1, 70000, -40000};
  ASSERT_EQ(RmCheckTransform(&pdev_, &m), 0);
  const auto d = DecodedPages(true);
  ASSERT_TRUE(d.ok) << d.error;
  const auto origins = d.All(pclxl::op::kSetPageOrigin);
  ASSERT_EQ(origins.size(), 3u);
  // A step must fit a signed 16-bit value, from -32768 to 32767. On x, 32767 + 32767 + 4466 =
  // 70000; on y, -32768 - 7232 = -40000 is used up after two steps, and the third moves y by 0.
  const long long expected[3][2] = {{32767, -32768}, {32767, -7232}, {4466, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(origins[i]->Find(pclxl::attr::kPageOrigin)->Int(0), expected[i][0]) << i;
    EXPECT_EQ(origins[i]->Find(pclxl::attr::kPageOrigin)->Int(1), expected[i][1]) << i;
  }
}

// After a transform is written, the cached clip state may no longer claim a rectangle, so a caller
// has to treat the clip as unknown. A cached page clip survives the same call.
TEST_F(RmTransformTest, WritingTheTransformForgetsARectangleClip) {
  pdev_.gstate.clip_kind = kRmClipRectangle;
  ASSERT_EQ(RmCheckTransform(&pdev_, &kRmIdentityMatrix), 0);
  EXPECT_EQ(pdev_.gstate.clip_kind, kRmClipUnknown);
  pdev_.gstate.clip_kind = kRmClipPage;
  ASSERT_EQ(RmCheckTransform(&pdev_, &kRmIdentityMatrix), 0);
  EXPECT_EQ(pdev_.gstate.clip_kind, kRmClipPage);
}

TEST_F(RmTransformTest, HypotByTheCubicIteration) {
  EXPECT_NEAR(RmHypot(3, 4), 5.0f, 1e-5);
  EXPECT_NEAR(RmHypot(-5, 12), 13.0f, 1e-5);
  // A zero operand must give the other one's magnitude exactly, and two zeros must give 0 rather
  // than a division by zero; the general cases above are allowed a small error.
  EXPECT_EQ(RmHypot(0, -2), 2.0f);
  EXPECT_EQ(RmHypot(0, 0), 0.0f);
}

TEST_F(RmTransformTest, SheetMarksAtSixHundredDots) {
  OpenPages();
  ASSERT_EQ(RmDrawSheetFrameLines(&pdev_), 0);
  const auto bytes = Flushed();
  // The dash: 600 / 15 on, 600 / 60 off.
  const auto dash = Bytes({0xC9, 0xC0, 0x02, 0x28, 0x00, 0x0A, 0x00, 0xF8, 0x4A, 0x70});
  // The dash is searched for anywhere in the stream, since its offset depends on the operators
  // written before it.
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), dash.begin(), dash.end()), bytes.end());
  const auto d = DecodedPages(true);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.All(pclxl::op::kSetPenWidth).at(0)->Find(pclxl::attr::kPenWidth)->Int(), 2);
  const auto cursors = d.All(pclxl::op::kSetCursor);
  const auto lines = d.All(pclxl::op::kLinePath);
  // A mark is one cursor move and one line, so equal indexes in the two lists belong to the same
  // mark.
  ASSERT_EQ(cursors.size(), 12u);
  ASSERT_EQ(lines.size(), 12u);
  // A4 at 600 dpi is 4960 x 7015 dots; the half width is 2 and a mark is
  // 10 mm = 236 dots long.  The first mark runs right along the bottom.
  EXPECT_EQ(cursors[0]->Find(pclxl::attr::kPoint)->Int(0), 2);
  EXPECT_EQ(cursors[0]->Find(pclxl::attr::kPoint)->Int(1), 7013);
  // The start x of 2 plus the mark length of 236 gives 238, and y is 2 dots above the page height:
  // 7015 - 2 = 7013.
  EXPECT_EQ(lines[0]->Find(pclxl::attr::kEndPoint)->Int(0), 238);
  EXPECT_EQ(lines[0]->Find(pclxl::attr::kEndPoint)->Int(1), 7013);
  // The left centre mark.
  EXPECT_EQ(cursors[10]->Find(pclxl::attr::kPoint)->Int(1), 3507 + 118);
  // Half of 7015 rounds down to 3507 and half a mark is 118, so this mark runs upwards from y 3625
  // to 3389.
  EXPECT_EQ(lines[10]->Find(pclxl::attr::kEndPoint)->Int(1), 3507 - 118);
  // The page ends with the identity transform and a reset cache.
  ASSERT_GE(d.operations.size(), 2u);
  // SetPageRotation is the last operator of a transform; here a single operator follows it in the
  // decoded output.
  EXPECT_EQ(d.operations[d.operations.size() - 2].code, pclxl::op::kSetPageRotation);
  // The value -1 cannot equal a real pen width, so the cache no longer vouches for the width used
  // by the marks.
  EXPECT_EQ(pdev_.gstate.pen_width, -1);
}

// A quarter turn makes the grid fill by columns and walk its rows backwards: with 3 rows it starts
// at row 2 and steps by -1. A half turn gives the same directions as no turn. Skewed matrices and
// those with a zero row are refused with -1.
TEST_F(RmTransformTest, PlacementDirectionsOfRightAngledMatrices) {
  const struct {
    RmMatrix m;
    int result;
    LONG row_major;
    SHORT row_start, row_step;
  } cases[] = {
      {{2, 0, 0, 2, 5, 5}, 0, 1, 0, 1},  {{0, 1, -1, 0, 0, 0}, 0, 0, 2, -1}, {{-1, 0, 0, -1, 0, 0}, 0, 1, 0, 1},
      {{1, 1, 0, 1, 0, 0}, -1, 0, 0, 0}, {{0, 0, 0, 1, 0, 0}, -1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    RmPlacement p{};
    p.matrix = c.m;
    // Unequal counts of columns and rows make a mix-up of the two show in the start and end
    // values.
    p.columns = 2;
    p.rows = 3;
    ASSERT_EQ(RmSetPlacementDirections(&p), c.result);
    // After a refusal the direction fields are not compared, so the table's zeros there promise
    // nothing.
    if (c.result != 0) continue;
    EXPECT_EQ(p.row_major, c.row_major);
    EXPECT_EQ(p.row_start, c.row_start);
    EXPECT_EQ(p.row_step, c.row_step);
    EXPECT_EQ(p.column_start, 0);
    EXPECT_EQ(p.column_end, 1);
  }
}

// The answer is 1 when the class of the device code differs from the class the layout expects.
// Portrait 1-up expects class 1, so 0x0606 on A4, being class 2, is turned. Landscape or 2-up
// expects class 2, and the same pair then gives 0.
TEST_F(RmTransformTest, TurnedImagesByCodeClass) {
  const WORD a4 = 9, a3 = 8, other = 70;
  const WORD pair_0606[2] = {0x0606, 0};
  const WORD pair_0303[2] = {0x0303, 0};
  // The first code belongs to neither class, so the second one decides.
  const WORD pair_none[2] = {0x0707, 0x0202};
  const struct {
    const WORD* codes;
    const WORD* paper;
    LONG landscape;
    WORD nup;
    int turned;
  } cases[] = {
      {pair_0606, &a4, 0, 1, 1},                                   // A4 is a small paper: class 2
      {pair_0606, &a4, 0, 2, 0},                                   // 2-up expects class 2
      {pair_0606, &a4, 1, 1, 0},    {pair_0606, &a3, 0, 1, 0},     // A3 is a large paper: class 1
      {pair_0303, &other, 0, 1, 1}, {pair_none, &other, 0, 1, 0},  // the second code: class 1
  };
  for (const auto& c : cases) {
    RmCodeClassRequest request{};
    request.landscape = c.landscape;
    request.paper_code = c.paper;
    request.nup = c.nup;
    request.device_codes = c.codes;
    EXPECT_EQ(RmQueryCodeClass(&pdev_, &request), c.turned) << *c.paper << " " << c.nup;
  }
}

}  // namespace
}  // namespace qvtest
