#include "render/core/graphics/rm_path_writers.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/kernel.h"
#include "platform/winddi.h"
#include "render/core/graphics/rm_path_copy.h"
#include "rm_draw_test_util.h"

namespace {

namespace xl = qvtest::pclxl;
using qvtest::Bytes;

class RmPathWritersTest : public qvtest::DrawFixture {};

TEST(RmPathWriters, TypeMaskOfEachRange) {
  struct Case {
    LONG value;
    BYTE mask;
  } cases[] = {{-40000, 0}, {-32769, 0}, {-32768, 8}, {-129, 8},   {-128, 10}, {-1, 10},   {0, 15},   {127, 15},
               {128, 13},   {255, 13},   {256, 12},   {32767, 12}, {32768, 4}, {65535, 4}, {65536, 0}};
  for (const Case& c : cases) EXPECT_EQ(RmCoordTypeMask(c.value), c.mask) << c.value;
}

TEST(RmPathWriters, PageAngleComesBackWithinOneTurn) {
  struct Case {
    LONG in;
    SHORT out;
  } cases[] = {{90, 90}, {360, 360}, {-360, -360}, {361, 1}, {-361, -1}, {450, 90}, {720, 360}, {-450, -90}};
  for (const Case& c : cases) EXPECT_EQ(RmNormalizePageAngle(c.in), c.out) << c.in;
}

// From (0,0): (200,10), (10,200) are smaller as ubytes than as deltas
// (-190 needs sint16); (10,10), (20,15) are as small either way, and the
// relative form wins the tie.
TEST_F(RmPathWritersTest, AbsoluteOnlyWhenStrictlySmaller) {
  RmPointL current{0, 0};
  const RmPointL far[] = {{200, 10}, {10, 200}};
  ASSERT_EQ(RmXlLinePath(&pdev_, 2, far, &current), 0);
  EXPECT_EQ(Fresh(), Bytes({0xC1, 0x02, 0x00, 0xF8, 0x4D, 0xC0, 0x00, 0xF8, 0x50, 0x9B, 0xFB, 0x04, 200, 10, 10, 200}));
  EXPECT_EQ(current.x, 10);
  EXPECT_EQ(current.y, 200);

  current = {0, 0};
  const RmPointL near[] = {{10, 10}, {20, 15}};
  ASSERT_EQ(RmXlLinePath(&pdev_, 2, near, &current), 0);
  EXPECT_EQ(Fresh(), Bytes({0xC1, 0x02, 0x00, 0xF8, 0x4D, 0xC0, 0x01, 0xF8, 0x50, 0x9D, 0xFB, 0x04, 10, 10, 10, 5}));
}

TEST_F(RmPathWritersTest, WithoutCurrentPointOnlyAbsolute) {
  const RmPointL points[] = {{-5, 300}, {1000, -2}};
  ASSERT_EQ(RmXlLinePath(&pdev_, 2, points, nullptr), 0);
  // -5 and -2 need a signed type, 300 and 1000 more than a byte: sint16.
  EXPECT_EQ(Fresh(), Bytes({0xC1, 0x02, 0x00, 0xF8, 0x4D, 0xC0, 0x03, 0xF8, 0x50, 0x9B,
                            0xFB, 0x08, 0xFB, 0xFF, 0x2C, 0x01, 0xE8, 0x03, 0xFE, 0xFF}));
}

// x = 40000 is beyond sint16: the page origin moves there in steps of at
// most 32767 and back (-32768 first), and the point is written as (0, 0).
TEST_F(RmPathWritersTest, FarPointInsideOriginSteps) {
  ASSERT_EQ(RmXlSetCursor(&pdev_, RmPointL{40000, 10}), 0);
  EXPECT_EQ(Fresh(), Bytes({0xD3, 0xFF, 0x7F, 0x0A, 0x00, 0xF8, 0x2A, 0x75,     // 32767, 10
                            0xD3, 0x41, 0x1C, 0x00, 0x00, 0xF8, 0x2A, 0x75,     // 7233, 0
                            0xD0, 0x00, 0x00, 0xF8, 0x4C, 0x6B,                 // SetCursor (0,0)
                            0xD3, 0x00, 0x80, 0xF6, 0xFF, 0xF8, 0x2A, 0x75,     // -32768, -10
                            0xD3, 0xC0, 0xE3, 0x00, 0x00, 0xF8, 0x2A, 0x75}));  // -7232, 0
}

// A span of 140000 pixels: origin at its middle (70000, 5), divisor 3.
TEST_F(RmPathWritersTest, WideSpanUnderPageScale) {
  ASSERT_EQ(RmXlRectangle(&pdev_, 0, 0, 140000, 10), 0);
  const auto ops = Ops();
  ASSERT_EQ(ops.size(), 9u);
  const std::vector<std::vector<double>> origins = {{32767, 5}, {32767, 0}, {4466, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ops[i].code, xl::op::kSetPageOrigin);
    EXPECT_EQ(ops[i].Find(xl::attr::kPageOrigin)->numbers, origins[i]);
  }
  EXPECT_EQ(ops[3].Find(xl::attr::kPageScale)->numbers, (std::vector<double>{3, 3}));
  EXPECT_EQ(ops[4].code, xl::op::kRectangle);
  EXPECT_EQ(ops[4].Find(xl::attr::kBoundingBox)->numbers, (std::vector<double>{-23333, -1, 23333, 1}));
  EXPECT_NEAR(ops[5].Find(xl::attr::kPageScale)->Number(0), 1.0 / 3, 1e-6);
  const std::vector<std::vector<double>> back = {{-32768, -5}, {-32768, 0}, {-4464, 0}};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ops[6 + i].Find(xl::attr::kPageOrigin)->numbers, back[i]);
}

TEST_F(RmPathWritersTest, BezierCountMustBeWholeCurves) {
  const RmPointL points[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  EXPECT_EQ(RmXlBezierPath(&pdev_, 4, points, nullptr), -1);
  RmPointL current{0, 0};
  // Deltas are taken from the start of each curve: (10,0) (20,0) (30,0)
  // from (0,0), then (1,1) (2,2) (3,3) from (30,0).
  const RmPointL curves[] = {{10, 0}, {20, 0}, {30, 0}, {31, 1}, {32, 2}, {33, 3}};
  ASSERT_EQ(RmXlBezierPath(&pdev_, 6, curves, &current), 0);
  EXPECT_EQ(Fresh(), Bytes({0xC1, 0x06, 0x00, 0xF8, 0x4D, 0xC0, 0x01, 0xF8, 0x50, 0x95, 0xFB, 0x0C,
                            10,   0,    20,   0,    30,   0,    1,    1,    2,    2,    3,    3}));
  EXPECT_EQ(current.x, 33);
}

// Points that no single type holds are cut into pieces, each in its own fit.
TEST_F(RmPathWritersTest, LineBeyondEveryTypeStartsAFitAtItsPoint) {
  const RmPointL points[] = {{100000, 0}};
  ASSERT_EQ(RmXlLinePath(&pdev_, 1, points, nullptr), 0);
  const auto ops = Ops();
  ASSERT_EQ(ops.size(), 9u);
  EXPECT_EQ(ops[4].code, xl::op::kLinePath);
  EXPECT_EQ(ops[4].data, (std::vector<BYTE>{0, 0}));
  // 100000 = 32767 * 3 + 1699, and back.
  EXPECT_EQ(ops[3].Find(xl::attr::kPageOrigin)->numbers, (std::vector<double>{1699, 0}));
  EXPECT_EQ(ops[8].Find(xl::attr::kPageOrigin)->numbers, (std::vector<double>{-1696, 0}));
}

TEST_F(RmPathWritersTest, ClosedRectanglePath) {
  plat::ddi::Path path;
  path.Rectangle(10, 10, 20, 20);
  EXPECT_EQ(RmWritePathObject(&pdev_, path.get(), nullptr, 0), 1);
  EXPECT_EQ(Fresh(), Bytes({0x85, 0xD0, 0x0A, 0x0A, 0xF8, 0x4C, 0x6B, 0xC1, 0x03, 0x00, 0xF8, 0x4D, 0xC0,
                            0x01, 0xF8, 0x50, 0x9D, 0xFB, 0x06, 10,   0,    0,    10,   0xF6, 0,    0x84}));
}

// The path is copied into one flat block; the copy writes the same bytes
// as the path, and a record of Bézier points that are not whole curves fails.
TEST_F(RmPathWritersTest, FlatCopyWritesAsThePath) {
  plat::ddi::Path path;
  path.MoveTo(0, 0).BezierTo({160, 0}, {160, 160}, {0, 160}).Close();
  path.Rectangle(1, 1, 5, 5);
  DWORD subpaths = 0;
  const DWORD size = RmPathObjectSize(path.get(), &subpaths);
  ASSERT_EQ(subpaths, 3u);  // start point, curve, rectangle
  EXPECT_EQ(size, (2 * 3 + 1 + 3 + 4) * 8u);
  std::vector<std::uint64_t> block(size / 8, 0);
  auto* copy = reinterpret_cast<RmFlatPath*>(block.data());
  ASSERT_TRUE(RmCopyPathObject(path.get(), copy, size, subpaths));
  ASSERT_EQ(RmWritePathObject(&pdev_, path.get(), nullptr, 0), 1);
  const auto from_path = Fresh();
  ASSERT_EQ(RmWritePathObject(&pdev_, nullptr, copy, subpaths), 1);
  EXPECT_EQ(Fresh(), from_path);
  EXPECT_EQ(Decode(from_path).size(), 7u);  // NewPath SetCursor BezierRelPath CloseSubPath SetCursor LineRelPath Close

  std::vector<std::uint64_t> moved(size / 8, 0);
  auto* other = reinterpret_cast<RmFlatPath*>(moved.data());
  RmCopyClipPath(other, copy, size, subpaths);
  EXPECT_FALSE(RmClipPathDiffers(copy, other, size, subpaths));
  EXPECT_EQ(reinterpret_cast<BYTE*>(other->subpaths[2].points) - reinterpret_cast<BYTE*>(other),
            reinterpret_cast<BYTE*>(copy->subpaths[2].points) - reinterpret_cast<BYTE*>(copy));
  other->subpaths[2].points[1].x += 16;
  EXPECT_TRUE(RmClipPathDiffers(copy, other, size, subpaths));

  copy->subpaths[1].count = 2;  // two points of a curve
  SetLastError(0);
  EXPECT_EQ(RmWritePathObject(&pdev_, nullptr, copy, subpaths), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RmWritePathObject(&pdev_, nullptr, copy, 0), 0);
}

}  // namespace
