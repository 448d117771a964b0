// Bitmap fonts: the header with the resolution settings, the glyph bitmaps
// as characters, the bold border of systems before Windows XP and the
// emboldened bits.
#include "render/core/text/rm_bitmap_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/profile.h"
#include "render/core/text/rm_font_list.h"
#include "rm_draw_test_util.h"

namespace qvtest {
namespace {

namespace op = pclxl::op;
namespace attr = pclxl::attr;

// A GLYPHBITS block of the given rows.
std::vector<BYTE> Bits(LONG x, LONG y, LONG cx, LONG cy, const std::vector<BYTE>& rows) {
  std::vector<BYTE> block(offsetof(GLYPHBITS, aj) + std::max<std::size_t>(rows.size(), 4), 0);
  auto* gb = reinterpret_cast<GLYPHBITS*>(block.data());
  gb->ptlOrigin = {x, y};
  gb->sizlBitmap = {cx, cy};
  std::memcpy(gb->aj, rows.data(), rows.size());
  return block;
}

class RmBitmapFontTest : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    plugin_.manager = &manager_;
    manager_.ints = {{20, 300}, {21, 600}};
    std::strcpy(run_.font_name, "F:BM");
    run_.symbol_set = 309;
    run_.char_size = 41;
  }
  void TearDown() override {
    RmForgetDownloadedFonts(&pdev_);
    DrawFixture::TearDown();
  }
  // The data of the characters that `body` writes, inside a defined font.
  std::vector<std::vector<BYTE>> Characters(const std::function<int()>& body, int expected = 0) {
    EXPECT_EQ(RmXlDownloadBitmapFontHeader(&pdev_, 1024, &run_), 0);
    EXPECT_EQ(RmXlPutUByteArray(&pdev_, 4, reinterpret_cast<const BYTE*>("F:BM")), 0);
    EXPECT_EQ(RmXlPutAttrId(&pdev_, attr::kFontName), 0);
    EXPECT_EQ(RmStreamPutByte(&pdev_, op::kBeginChar), 0);
    EXPECT_EQ(body(), expected);
    EXPECT_EQ(RmStreamPutByte(&pdev_, op::kEndChar), 0);
    std::vector<std::vector<BYTE>> out;
    for (const auto& o : Ops())
      if (o.code == op::kReadChar) out.push_back(o.data);
    return out;
  }
  FakeDdmManager manager_;
  RmRunFont run_{};
  FONTOBJ font_{};
  std::vector<BYTE> bits_;
};

TEST_F(RmBitmapFontTest, HeaderCarriesBothResolutions) {
  ASSERT_EQ(RmXlDownloadBitmapFontHeader(&pdev_, 1024, &run_), 0);
  const auto ops = Ops();
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].code, op::kBeginFontHeader);
  EXPECT_EQ(ops[0].Find(attr::kFontName)->Text(), "F:BM");
  EXPECT_EQ(ops[1].data, Bytes({0x00, 0x00, 0x01, 0x35, 0xFE, 0x00, 0x04, 0x00, 0x42, 0x52, 0x00, 0x00,
                                0x00, 0x04, 0x01, 0x2C, 0x02, 0x58, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(ops[2].code, op::kEndFontHeader);
  EXPECT_EQ(RmXlDownloadBitmapFontHeader(&pdev_, 0x10000, &run_), -1);
}

TEST_F(RmBitmapFontTest, GlyphBitsAsTheyAreRendered) {
  // Ten pixels wide (two bytes a row), two rows, origin (-1, -5).
  bits_ = Bits(-1, -5, 10, 2, {0xFF, 0xC0, 0x81, 0x40});
  const std::vector<BYTE> plain = {0, 0, 0xFF, 0xFF, 0x00, 0x05, 0x00, 0x0A, 0x00, 0x02, 0xFF, 0xC0, 0x81, 0x40};
  auto one = [this] {
    GLYPHDEF def{};
    def.pgb = reinterpret_cast<GLYPHBITS*>(bits_.data());
    GLYPHPOS position{7, &def, {0, 0}};
    return RmXlDownloadBitmapGlyph(&pdev_, &font_, position, 3, &run_);
  };
  auto chars = Characters(one);
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0], plain);
  // Windows XP and later embolden the bits themselves.
  font_.flFontType = FO_TYPE_TRUETYPE | FO_SIM_BOLD;
  chars = Characters(one);
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0], plain);
}

TEST_F(RmBitmapFontTest, BoldBeforeWindowsXp) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.os_major = 5;
  profile.os_minor = 0;
  plat::SetSystemProfile(profile);
  // 41 pixels at 300 dpi: 984 hundredths of a point, border 0, 1, 1, 0.
  bits_ = Bits(2, -3, 1, 1, {0x80});
  font_.flFontType = FO_TYPE_TRUETYPE | FO_SIM_BOLD;
  auto chars = Characters([this] {
    GLYPHDEF def{};
    def.pgb = reinterpret_cast<GLYPHBITS*>(bits_.data());
    return RmXlDownloadBitmapGlyph(&pdev_, &font_, GLYPHPOS{1, &def, {0, 0}}, 0, &run_);
  });
  ASSERT_EQ(chars.size(), 1u);
  // Copies at (0, -1), (1, 0) and (0, 0) of the border walk, placed one row
  // down: pixels (0, 0), (1, 1) and (0, 1).
  EXPECT_EQ(chars[0], Bytes({0, 0, 0x00, 0x02, 0x00, 0x04, 0x00, 0x02, 0x00, 0x02, 0x80, 0xC0}));

  // The border by size, at 72 dpi (setting 20 = 0): s = 100 x the size.
  manager_.ints[20] = 0;
  struct Row {
    float size;
    RmBoldBorderWidths border;
    int embolden;
  } rows[] = {{6.9f, {0, 0, 0, 0}, 0}, {7, {0, 1, 1, 0}, 1},  {14, {0, 1, 1, 0}, 1},
              {15, {1, 1, 1, 1}, 1},   {21, {1, 2, 2, 1}, 1}, {25, {2, 2, 2, 2}, 1},
              {29, {2, 3, 3, 2}, 1},   {41, {3, 4, 4, 3}, 1}, {40, {3, 3, 3, 3}, 1}};
  const auto glyph = Bits(0, 0, 5, 4, std::vector<BYTE>(4, 0));
  for (const Row& r : rows) {
    RmRunFont run{};
    run.char_size = r.size;
    LONG width = 0, height = 0;
    RmBoldBorderWidths border{9, 9, 9, 9};
    int embolden = -1;
    ASSERT_EQ(RmBoldBorder(&pdev_, reinterpret_cast<const GLYPHBITS*>(glyph.data()), &run, &width, &height, &border,
                           &embolden),
              0);
    EXPECT_EQ(border.left, r.border.left) << r.size;
    EXPECT_EQ(border.top, r.border.top) << r.size;
    EXPECT_EQ(border.right, r.border.right) << r.size;
    EXPECT_EQ(border.bottom, r.border.bottom) << r.size;
    EXPECT_EQ(embolden, r.embolden) << r.size;
    EXPECT_EQ(width, 5 + r.border.left + r.border.right);
    EXPECT_EQ(height, 4 + r.border.top + r.border.bottom);
  }
}

TEST_F(RmBitmapFontTest, EmboldenWalksTheBorder) {
  // Border 1 all round: the copies sit at the eight neighbours and the
  // centre, except the corners (1, -1) and (-1, 1) the walk passes by.
  const auto glyph = Bits(0, 0, 1, 1, {0x80});
  const RmBoldBorderWidths border{1, 1, 1, 1};
  std::vector<BYTE> out(3, 0);
  ASSERT_EQ(RmEmboldenGlyph(&pdev_, reinterpret_cast<const GLYPHBITS*>(glyph.data()), &border, out.data()), 0);
  EXPECT_EQ(out, Bytes({0xC0, 0xE0, 0x60}));
}

TEST_F(RmBitmapFontTest, RunGlyphsFromTheFont) {
  plat::ddi::Font font = plat::ddi::Font::Load(plat::ddi::DejaVuFile(), 30);
  plat::ddi::GlyphRun text(font, {u"abca"});
  STROBJ* so = text.get();
  ASSERT_EQ(RmEnsureDownloadedFont(&pdev_, font.get(), so, so->cGlyphs, kRmFontBitmap, &run_, nullptr), 0);
  std::vector<WORD> codes;
  for (ULONG i = 0; i < so->cGlyphs; ++i) codes.push_back(static_cast<WORD>(so->pgp[i].hg));
  ASSERT_EQ(RmDownloadRunGlyphs(&pdev_, font.get(), so, so->cGlyphs, so->pgp, kRmFontBitmap, &run_, nullptr,
                                codes.data(), so->pwszOrg),
            0);
  EXPECT_EQ(codes, (std::vector<WORD>{0, 1, 2, 0}));
  EXPECT_EQ(font.GlyphRequests(), 3);
  std::vector<std::vector<BYTE>> chars;
  for (const auto& o : Ops())
    if (o.code == op::kReadChar) chars.push_back(o.data);
  ASSERT_EQ(chars.size(), 3u);
  // The character of "b" is its rendered bitmap.
  const GLYPHBITS* b = font.Bits(font.GlyphOf(u'b'));
  const std::size_t rows = static_cast<std::size_t>((b->sizlBitmap.cx + 7) / 8 * b->sizlBitmap.cy);
  ASSERT_EQ(chars[1].size(), 10 + rows);
  EXPECT_EQ((chars[1][6] << 8) | chars[1][7], b->sizlBitmap.cx);
  EXPECT_EQ(static_cast<SHORT>((chars[1][4] << 8) | chars[1][5]), -b->ptlOrigin.y);
  EXPECT_EQ(std::vector<BYTE>(chars[1].begin() + 10, chars[1].end()), std::vector<BYTE>(b->aj, b->aj + rows));
}

TEST_F(RmBitmapFontTest, AFullBigTableIsMadeAgain) {
  // A bitmap font made for a run of 1100 glyphs has exactly that many codes;
  // a later run that brings more makes the font again, never writing past it.
  ASSERT_EQ(RmEnsureDownloadedFont(&pdev_, nullptr, nullptr, 1100, kRmFontBitmap, &run_, nullptr), 0);
  RmDownloadedFont* font = RmFindDownloadedFont(&pdev_, "F:BM");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->capacity, 1100u);
  font->code_count = 1090;
  Fresh();
  ASSERT_EQ(RmEnsureDownloadedFont(&pdev_, nullptr, nullptr, 20, kRmFontBitmap, &run_, nullptr), 0);
  font = RmFindDownloadedFont(&pdev_, "F:BM");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->code_count, 0);
  EXPECT_EQ(font->big_table, 0);
  const std::vector<BYTE> bytes = Fresh();
  EXPECT_EQ(bytes[bytes.size() - 1], 0x51);
  // The codes never pass the table.
  font->code_count = static_cast<WORD>(font->capacity);
  WORD code = 0;
  EXPECT_EQ(RmAssignCharCode(5, &code, "F:BM", nullptr, pdev_.fonts.head), -1);
}

TEST_F(RmBitmapFontTest, EveryGlyphKeepsTheCodeOfItsFirstRunInAFullInlineTable) {
  // Codes go in the order glyphs first come; glyphs that fall on the same
  // place in the font's lookup (all multiples of 2048 and their near
  // neighbours among them) keep theirs, and the 1025th glyph finds no room.
  ASSERT_EQ(RmEnsureDownloadedFont(&pdev_, nullptr, nullptr, 1, kRmFontBitmap, &run_, nullptr), 0);
  const auto glyph = [](int i) { return static_cast<WORD>(i % 2 ? i : 2048 * (i / 2 % 32) + i / 64); };
  std::vector<WORD> glyphs;
  for (int i = 0; glyphs.size() < kRmInlineCodes; ++i)
    if (std::find(glyphs.begin(), glyphs.end(), glyph(i)) == glyphs.end()) glyphs.push_back(glyph(i));
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    WORD code = 0xFFFF;
    int present = -1;
    ASSERT_EQ(RmAssignCharCode(glyphs[i], &code, "F:BM", &present, pdev_.fonts.head), 0);
    ASSERT_EQ(code, i);
    ASSERT_EQ(present, 0);
  }
  for (std::size_t i = glyphs.size(); i-- > 0;) {
    WORD code = 0xFFFF;
    int present = 0;
    ASSERT_EQ(RmAssignCharCode(glyphs[i], &code, "F:BM", &present, pdev_.fonts.head), 0);
    EXPECT_EQ(code, i);
    EXPECT_EQ(present, 1);
  }
  WORD code = 0;
  EXPECT_EQ(RmAssignCharCode(60000, &code, "F:BM", nullptr, pdev_.fonts.head), -1);
}

}  // namespace
}  // namespace qvtest
