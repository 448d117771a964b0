// Red text: which colours and runs count as red, and the underline bar or
// shading drawn after the glyphs.
#include "render/core/text/rm_red_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rm_draw_test_util.h"

namespace qvtest {
namespace {

namespace op = pclxl::op;
namespace attr = pclxl::attr;

ULONG Rgb(int r, int g, int b) { return static_cast<ULONG>(r << 16 | g << 8 | b); }

// A STROBJ over positions given by hand.
struct HandRun {
  explicit HandRun(std::u16string t, std::vector<POINTL> points, FLONG accel = 0) : text(std::move(t)) {
    for (const POINTL& p : points) positions.push_back(GLYPHPOS{1, nullptr, p});
    so.cGlyphs = static_cast<ULONG>(positions.size());
    so.flAccel = accel;
    so.pgp = positions.data();
    so.pwszOrg = text.data();
  }
  std::u16string text;
  std::vector<GLYPHPOS> positions;
  STROBJ so{};
};

TEST(RmRedTextTest, RedColours) {
  // Lightness, saturation and hue worked out by hand on the 0-255 scale.
  struct Row {
    int r, g, b;
    int red;
  } rows[] = {
      {255, 0, 0, 1},      // L 128, S 255, H 0
      {128, 0, 0, 0},      // L 64
      {255, 128, 128, 0},  // L 192
      {240, 5, 5, 1},      // L 122, S 245
      {230, 20, 20, 0},    // S 214
      {255, 30, 0, 1},     // H 5
      {255, 60, 0, 0},     // H 10
      {255, 0, 30, 1},     // H -5 + 255 = 250
      {0, 0, 0, 0},        // grey
  };
  HandRun run(u"ab", {{0, 0}, {10, 0}});
  for (const Row& r : rows) EXPECT_EQ(RmIsRedTextRun(Rgb(r.r, r.g, r.b), &run.so), r.red) << r.r << "," << r.g;
}

TEST(RmRedTextTest, RunsThatCount) {
  const ULONG red = Rgb(255, 0, 0);
  HandRun spaces(u" \x3000 ", {{0, 0}, {10, 0}, {20, 0}});
  EXPECT_EQ(RmIsRedTextRun(red, &spaces.so), 0);
  HandRun diagonal(u"abc", {{0, 0}, {10, 6}, {20, 12}});  // 30 degrees
  EXPECT_EQ(RmIsRedTextRun(red, &diagonal.so), 0);
  EXPECT_EQ(RmRunDirection(&diagonal.so, 3, diagonal.positions.data()), 0);
  HandRun vertical(u"abc", {{5, 0}, {5, 10}, {5, 20}});
  EXPECT_EQ(RmIsRedTextRun(red, &vertical.so), 1);
  EXPECT_EQ(RmRunDirection(&vertical.so, 3, vertical.positions.data()), 2);
  HandRun flagged(u"abc", {{0, 0}, {10, 6}, {20, 12}}, SO_VERTICAL);
  EXPECT_EQ(RmRunDirection(&flagged.so, 3, flagged.positions.data()), 2);
  HandRun one(u"a", {{0, 0}});
  EXPECT_EQ(RmIsRedTextRun(red, &one.so), 1);
  STROBJ empty{};
  EXPECT_EQ(RmIsRedTextRun(red, &empty), 0);
  // A run handed out in batches is gathered first.
  plat::ddi::Font font(plat::ddi::Font::Spec{});
  plat::ddi::GlyphRun batches(font, {u"Hello", {100, 200}, false, 2});
  EXPECT_EQ(batches.get()->pgp, nullptr);
  EXPECT_EQ(RmIsRedTextRun(red, batches.get()), 1);
}

class RmRedEmphasisTest : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    plugin_.manager = &manager_;
    manager_.ints = {{348, 600}, {20, 600}, {386, 0}};
  }
  // The bounding boxes of the rectangles written.
  std::vector<std::vector<long long>> Boxes(const std::vector<pclxl::Operation>& ops) {
    std::vector<std::vector<long long>> out;
    for (const auto& o : ops)
      if (o.code == op::kRectangle) {
        const auto* box = o.Find(attr::kBoundingBox);
        out.push_back({box->Int(0), box->Int(1), box->Int(2), box->Int(3)});
      }
    return out;
  }
  FakeDdmManager manager_;
  BRUSHOBJ brush_{Rgb(255, 0, 0), nullptr, 0};
};

TEST_F(RmRedEmphasisTest, UnderlineBarUnderOrBesideTheText) {
  pdev_.job_attributes.emphasis = kRmEmphasisUnderline;
  HandRun run(u"ab", {{0, 0}, {10, 0}});
  run.so.rclBkGround = {10, 100, 200, 140};  // 40 high: a bar of 2
  plat::ddi::Font font(plat::ddi::Font::Spec{});
  ASSERT_EQ(RmDrawRedEmphasis(&pdev_, &brush_, &run.so, font.get()), 1);
  auto ops = Ops();
  EXPECT_EQ(Boxes(ops), (std::vector<std::vector<long long>>{{10, 139, 200, 141}}));
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.front().code, op::kSetPenSource);
  EXPECT_TRUE(ops.front().Has(attr::kNullPen));

  // Vertical text (the font turned by 90 degrees): a bar at the right edge,
  // 50 wide giving 3 (2 left of it, 1 right).
  plat::ddi::Font::Spec turned;
  turned.transform = {0, -1, 1, 0, 0, 0};
  plat::ddi::Font vertical(turned);
  run.so.rclBkGround = {100, 10, 150, 300};
  ASSERT_EQ(RmDrawRedEmphasis(&pdev_, &brush_, &run.so, vertical.get()), 1);
  EXPECT_EQ(Boxes(Ops()), (std::vector<std::vector<long long>>{{148, 10, 151, 300}}));

  // Text at 30 degrees gets no mark.
  plat::ddi::Font::Spec slanted;
  slanted.transform = {0.866f, -0.5f, 0.5f, 0.866f, 0, 0};
  plat::ddi::Font at30(slanted);
  ASSERT_EQ(RmDrawRedEmphasis(&pdev_, &brush_, &run.so, at30.get()), 1);
  EXPECT_TRUE(Fresh().empty());
  FONTOBJ unknown{};
  EXPECT_EQ(RmDrawRedEmphasis(&pdev_, &brush_, &run.so, &unknown), 0);
}

TEST_F(RmRedEmphasisTest, ShadingOverTheBackground) {
  HandRun run(u"ab", {{0, 0}, {10, 0}});
  run.so.rclBkGround = {10, 100, 200, 140};
  plat::ddi::Font font(plat::ddi::Font::Spec{});
  for (DWORD mode : {kRmEmphasisShadeLight, kRmEmphasisShadeDark}) {
    pdev_.job_attributes.emphasis = mode;
    RmResetGraphicsState(&pdev_);
    ASSERT_EQ(RmDrawRedEmphasis(&pdev_, &brush_, &run.so, font.get()), 1);
    const auto ops = Ops();
    EXPECT_EQ(Boxes(ops), (std::vector<std::vector<long long>>{{10, 100, 200, 140}}));
    // A pattern brush of 8 by 8 pixels; the pattern resolution is back.
    const pclxl::Operation* pattern = nullptr;
    for (const auto& o : ops)
      if (o.code == op::kBeginRastPattern) pattern = &o;
    ASSERT_NE(pattern, nullptr) << mode;
    EXPECT_EQ(pattern->Find(attr::kSourceWidth)->Int(), 8);
    EXPECT_EQ(manager_.ints[348], 600);
    std::vector<BYTE> rows;
    for (const auto& o : ops)
      if (o.code == op::kReadRastPattern) rows.insert(rows.end(), o.data.begin(), o.data.end());
    ASSERT_EQ(rows.size(), 32u);
    EXPECT_EQ(rows[0], mode == kRmEmphasisShadeLight ? 0x77 : 0x55);
    EXPECT_EQ(rows[8], mode == kRmEmphasisShadeLight ? 0xDD : 0x55);
  }
}

}  // namespace
}  // namespace qvtest
