// The text call: runs written through the text-state cache, the spacing
// arrays, batches of glyphs, the font classes, the opaque and extra
// rectangles and the red-text mark.
#include "render/core/text/rm_text_out.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel.h"
#include "render/core/rm_devfonts.h"
#include "render/core/text/rm_font_list.h"
#include "render/core/text/rm_font_subst.h"
#include "render/core/text/rm_red_text.h"
#include "rm_draw_test_util.h"

namespace qvtest {
namespace {

namespace op = pclxl::op;
namespace attr = pclxl::attr;
using plat::ddi::Brush;
using plat::ddi::Clip;
using plat::ddi::Font;
using plat::ddi::GlyphRun;

// Tests built on this fixture share one device surface, clip and background brush. A test changes
// settings through manager_, draws through Text and then reads the page back, as decoded operators
// from Ops or as raw bytes from Fresh.
class RmTextOutTest : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    plugin_.manager = &manager_;
    // These are the values a test starts from. Later tests override 17, 270, 292 and 1335 in
    // place, and they do so before the call that should see the change.
    manager_.ints = {{17, 1}, {292, 0}, {1335, 0}, {270, 2}, {20, 600}, {21, 600}, {348, 300}, {386, 0}};
    // The call finds its device through dhpdev, so the surface has to carry the address of this
    // fixture's pdev_. With a null dhpdev the call fails, as ArgumentsAndPageFlags shows.
    surface_ = plat::ddi::Surface::Device(4960, 7016, reinterpret_cast<DHPDEV>(&pdev_));
  }
  void TearDown() override {
    // The downloaded fonts are kept per device, so they are dropped while pdev_ is still intact,
    // before the base fixture takes its own state down.
    RmForgetDownloadedFonts(&pdev_);
    DrawFixture::TearDown();
  }
  // Both bytes of the mix 0x0D0D are R2_COPYPEN, for foreground and background. The brush object
  // is handed over without a copy, so a call can change its colour; the red-text test relies on
  // that.
  BOOL Text(const GlyphRun& run, const Font& font, const Brush& brush, RECTL* extra = nullptr,
            RECTL* opaque_rect = nullptr) {
    return RmTextOut(surface_.get(), run.get(), font.get(), clip_.get(), extra, opaque_rect, brush.get(), opaque_.get(),
                     nullptr, 0x0D0D);
  }
  // The operator names of the whole page so far and where each call ended.
  static std::string NamesOf(const std::vector<pclxl::Operation>& ops, std::size_t from = 0) {
    std::string out;
    for (std::size_t i = from; i < ops.size(); ++i) out += (out.empty() ? "" : " ") + ops[i].Name();
    return out;
  }
  // Gives the index just past the nth operator with this code, ready to be used as a start for
  // NamesOf. nth counts down on matches only. With fewer than nth matches the result is
  // ops.size(), from which NamesOf yields an empty string.
  static std::size_t After(const std::vector<pclxl::Operation>& ops, std::uint8_t code, int nth = 1) {
    for (std::size_t i = 0; i < ops.size(); ++i)
      if (ops[i].code == code && --nth == 0) return i + 1;
    return ops.size();
  }
  FakeDdmManager manager_;
  // A one-pixel bitmap fills the member until SetUp assigns the device surface.
  plat::ddi::Surface surface_ = plat::ddi::Surface::Bitmap(1, 1, BMF_1BPP);
  Clip clip_ = Clip::Trivial();
  Brush opaque_ = Brush::Solid(0xFFFFFF);
};

TEST_F(RmTextOutTest, TheSecondRunOfAFontWritesOnlyCursorAndText) {
  Font font = Font::Load(plat::ddi::DejaVuFile(), 50);
  const Brush black = Brush::Solid(0);
  ASSERT_TRUE(Text(GlyphRun(font, {u"Hello", {100, 200}}), font, black));
  ASSERT_TRUE(Text(GlyphRun(font, {u"olleH", {100, 300}}), font, black));
  const auto ops = Ops();
  // Exactly two operators may follow the first Text. A resent font, character attribute or glyph
  // would show up here, and "olleH" needs no new glyph because its letters are those of "Hello".
  EXPECT_EQ(NamesOf(ops, After(ops, op::kText)), "SetCursor Text");
  // The first run: every attribute, the font, then its glyphs, then the text.
  const std::size_t first = After(ops, op::kText);
  // The page's opening operators and the glyph downloads come first, so the expected sequence is
  // searched for within the names instead of being compared with all of them.
  std::string names = NamesOf(std::vector<pclxl::Operation>(ops.begin(), ops.begin() + static_cast<long>(first)));
  EXPECT_NE(names.find("EndChar SetCharBoldValue SetCharShear SetCharScale SetCharSubMode SetCharAttributes SetFont "
                       "SetCursor SetCharAngle Text"),
            std::string::npos)
      << names;
  const pclxl::Operation& set_font =
      *std::find_if(ops.begin(), ops.end(), [](const auto& o) { return o.code == op::kSetFont; });
  EXPECT_EQ(set_font.Find(attr::kFontName)->Text(), "DejaVu Sans:OL");
  EXPECT_EQ(set_font.Find(attr::kCharSize)->Number(), 50.0);
  EXPECT_EQ(set_font.Find(attr::kSymbolSet)->Int(), 590);
  // "l" twice is one code; "olleH" uses the codes of "Hello".
  const pclxl::Operation& hello = ops[first - 1];
  // Codes are handed out in order of first use: H is 0, e is 1, l is 2 and o is 3, so the second l
  // repeats 2.
  EXPECT_EQ(hello.Find(attr::kTextData)->numbers, (std::vector<double>{0, 1, 2, 2, 3}));
  EXPECT_EQ(ops.back().Find(attr::kTextData)->numbers, (std::vector<double>{3, 2, 2, 1, 0}));
  // The spacing is the advance of each glyph; the last value 0.
  const auto* spacing = hello.Find(attr::kXSpacingData);
  ASSERT_NE(spacing, nullptr);
  EXPECT_EQ(spacing->numbers.size(), 5u);
  // The distance to the next glyph equals the font's own advance here, since the run is laid out
  // without extra spacing.
  EXPECT_EQ(spacing->Number(0), font.Advance(font.GlyphOf(u'H')));
  EXPECT_EQ(spacing->Number(4), 0.0);
  // Along a horizontal baseline y does not move, and an axis without movement gets no array at all
  // instead of one filled with zeros.
  EXPECT_FALSE(hello.Has(attr::kYSpacingData));
}

TEST_F(RmTextOutTest, OneGlyphCarriesOneZeroSpacing) {
  Font font = Font::Load(plat::ddi::DejaVuFile(), 50);
  ASSERT_TRUE(Text(GlyphRun(font, {u"A", {10, 20}}), font, Brush::Solid(0)));
  // Raw bytes are searched instead of decoded operators, so the check covers how the array is
  // encoded as well as its value. SpacingArrays ends with the same case and gets {0} for one
  // glyph.
  const std::vector<BYTE> bytes = Fresh();
  const std::vector<BYTE> spacing = Bytes({0xCB, 0xC0, 0x01, 0x00, 0x00, 0xF8, 0xAF, 0xA8});
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), spacing.begin(), spacing.end()), bytes.end());
}

TEST_F(RmTextOutTest, SpacingArrays) {
  // Builds the string object by hand, so no font is needed. An empty vector in the returned pair
  // means that the array for that axis is left out.
  auto spacing = [](std::vector<POINTL> points, ULONG char_inc = 0, FLONG accel = 0) {
    std::vector<GLYPHPOS> positions;
    for (const POINTL& p : points) positions.push_back(GLYPHPOS{0, nullptr, p});
    STROBJ so{};
    so.cGlyphs = static_cast<ULONG>(positions.size());
    so.ulCharInc = char_inc;
    so.flAccel = accel;
    std::vector<SHORT> x, y;
    RmTextSpacing(&so, so.cGlyphs, positions.data(), &x, &y);
    return std::make_pair(x, y);
  };
  using V = std::vector<SHORT>;
  // Differences between neighbours: 17 - 5 = 12 and 30 - 17 = 13, then a closing 0 because the
  // last glyph has no successor. y stays at 5, so its array is empty.
  EXPECT_EQ(spacing({{5, 5}, {17, 5}, {30, 5}}), std::make_pair(V{12, 13, 0}, V{}));
  EXPECT_EQ(spacing({{5, 5}, {5, 20}, {5, 30}}), std::make_pair(V{}, V{15, 10, 0}));
  // Movement on both axes gives two arrays of equal length; y goes from 5 to 8 to 2, hence 3 and
  // -6.
  EXPECT_EQ(spacing({{5, 5}, {15, 8}, {25, 2}}), std::make_pair(V{10, 10, 0}, V{3, -6, 0}));
  EXPECT_EQ(spacing({{5, 5}, {5, 5}, {5, 5}}), std::make_pair(V{}, V{}));     // no spacing array at all
  // The values are 16-bit, and 70000 - 65536 = 4464.
  EXPECT_EQ(spacing({{0, 0}, {70000, 0}}), std::make_pair(V{4464, 0}, V{}));  // modulo 16 bits
  // Fixed pitch: horizontal along x; otherwise along y, reversed negative.
  EXPECT_EQ(spacing({{0, 0}, {0, 0}, {0, 0}}, 20, SO_HORIZONTAL), std::make_pair(V{20, 20, 20}, V{}));
  // The points are all zero, so the values come from ulCharInc alone. The last glyph gets the
  // increment too, unlike the closing 0 of arrays measured from points.
  EXPECT_EQ(spacing({{0, 0}, {0, 0}, {0, 0}}, 20, SO_REVERSED), std::make_pair(V{}, V{-20, -20, -20}));
  // A single glyph keeps an x array of one 0, whereas three glyphs on one point, above, get no
  // array.
  EXPECT_EQ(spacing({{3, 4}}), std::make_pair(V{0}, V{}));
}

TEST_F(RmTextOutTest, AScaleChangeSendsTheOldAngleThenTheNewOne) {
  Font font = Font::Load(plat::ddi::DejaVuFile(), 50);
  const Brush black = Brush::Solid(0);
  ASSERT_TRUE(Text(GlyphRun(font, {u"Ab", {100, 200}}), font, black));
  // Twice as wide and turned by 90 degrees: scale (2, 1), angle 90.
  Font::Spec spec;
  // The x axis maps to (0, -2): its length 2 is the width scale, and since device y grows
  // downwards the text runs up the page, which is 90 degrees. The y axis maps to (1, 0), of length
  // 1.
  spec.transform = {0, -2, 1, 0, 0, 0};
  Font turned(spec);
  ASSERT_TRUE(Text(GlyphRun(turned, {u"Ab", {100, 200}}), turned, black));
  const auto ops = Ops();
  const std::size_t from = After(ops, op::kText);
  // Font and letters are those of the first run, so neither SetFont nor a glyph download appears.
  // The angle is written twice, once right after the scale and once after the cursor.
  EXPECT_EQ(NamesOf(ops, from), "SetCharScale SetCharAngle SetCursor SetCharAngle Text");
  ASSERT_EQ(ops.size(), from + 5);
  EXPECT_EQ(ops[from].Find(attr::kCharScale)->numbers, (std::vector<double>{2, 1}));
  EXPECT_EQ(ops[from + 1].Find(attr::kCharAngle)->Int(), 0);
  EXPECT_EQ(ops[from + 3].Find(attr::kCharAngle)->Int(), 90);
}

TEST_F(RmTextOutTest, BatchesAdvanceTheCharacters) {
  Font font = Font::Load(plat::ddi::DejaVuFile(), 50);
  // The last value makes the run deliver its glyphs two at a time, so "Hello" arrives as He, ll
  // and o.
  GlyphRun run(font, {u"Hello", {100, 200}, false, 2});
  ASSERT_TRUE(Text(run, font, Brush::Solid(0)));
  std::vector<std::vector<double>> texts;
  for (const auto& o : Ops())
    if (o.code == op::kText) texts.push_back(o.Find(attr::kTextData)->numbers);
  // The codes are those of the whole word cut after each batch. A character position not carried
  // over between batches would give {0, 1} again.
  EXPECT_EQ(texts, (std::vector<std::vector<double>>{{0, 1}, {2, 2}, {3}}));
}

TEST_F(RmTextOutTest, RectanglesBeforeAndAfterTheGlyphs) {
  Font font = Font::Load(plat::ddi::DejaVuFile(), 50);
  // Left and right are swapped, and so are top and bottom; the box written is {100, 150, 300,
  // 260}.
  RECTL opaque_rect = {300, 260, 100, 150};  // normalised before use
  // The second rectangle is upside down and comes out as {100, 176, 300, 180}. The all-zero
  // rectangle ends the list and is not drawn.
  RECTL extra[] = {{100, 210, 300, 214}, {100, 180, 300, 176}, {0, 0, 0, 0}};
  ASSERT_TRUE(Text(GlyphRun(font, {u"Hi", {100, 200}}), font, Brush::Solid(0x0000FF), extra, &opaque_rect));
  const auto ops = Ops();
  std::vector<std::vector<long long>> boxes;
  for (const auto& o : ops)
    if (o.code == op::kRectangle) {
      const auto* b = o.Find(attr::kBoundingBox);
      boxes.push_back({b->Int(0), b->Int(1), b->Int(2), b->Int(3)});
    }
  EXPECT_EQ(boxes,
            (std::vector<std::vector<long long>>{{100, 150, 300, 260}, {100, 210, 300, 214}, {100, 176, 300, 180}}));
  EXPECT_EQ(ops.back().code, op::kRectangle);
  // The opaque rectangle is painted before the glyphs so that it lies behind them, and the extra
  // ones follow the text.
  EXPECT_LT(After(ops, op::kRectangle), After(ops, op::kText));
  EXPECT_GT(After(ops, op::kRectangle, 2), After(ops, op::kText));
}

TEST_F(RmTextOutTest, ArgumentsAndPageFlags) {
  Font font = Font::Load(plat::ddi::DejaVuFile(), 50);
  GlyphRun run(font, {u"Hi", {100, 200}});
  const Brush black = Brush::Solid(0);
  // Clears the error code, so that a value left by an earlier call cannot pass for the one
  // expected below.
  SetLastError(0);
  EXPECT_FALSE(
      RmTextOut(surface_.get(), run.get(), nullptr, nullptr, nullptr, nullptr, black.get(), nullptr, nullptr, 0x0D0D));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A copy is changed, so surface_ keeps its device for the calls that follow.
  SURFOBJ other = *surface_.get();
  other.dhpdev = nullptr;
  EXPECT_FALSE(
      RmTextOut(&other, run.get(), font.get(), nullptr, nullptr, nullptr, black.get(), nullptr, nullptr, 0x0D0D));
  // A skipped page reports success yet writes nothing, while a suppressed page, below, reports
  // failure.
  pdev_.draw.page_flags = kRmPageDrawingSkipped;
  EXPECT_TRUE(Text(run, font, black));
  EXPECT_TRUE(Fresh().empty());
  pdev_.draw.page_flags = kRmPageDrawingSuppressed;
  EXPECT_FALSE(Text(run, font, black));
  // Cleared so that the last call fails for its missing characters and not because of a page flag.
  pdev_.draw.page_flags = 0;
  // Glyph-index text without characters fails the call.
  STROBJ no_chars = *run.get();
  no_chars.pwszOrg = nullptr;
  EXPECT_FALSE(RmTextOut(surface_.get(), &no_chars, font.get(), nullptr, nullptr, nullptr, black.get(), nullptr,
                         nullptr, 0x0D0D));
}

TEST_F(RmTextOutTest, BitmapRunsWhenSettingAsksForThem) {
  manager_.ints[1335] = 1;
  Font font = Font::Load(plat::ddi::DejaVuFile(), 50);
  ASSERT_TRUE(Text(GlyphRun(font, {u"Hi", {100, 200}}), font, Brush::Solid(0)));
  const auto ops = Ops();
  const auto header =
      std::find_if(ops.begin(), ops.end(), [](const auto& o) { return o.code == op::kBeginFontHeader; });
  ASSERT_NE(header, ops.end());
  // The name holds float bit patterns in hexadecimal: 42480000 is 50.0, the size of the font, and
  // 3F800000 is 1.0.
  EXPECT_EQ(header->Find(attr::kFontName)->Text(), "DejaVu Sans:42480000:0000:3F800000:BM");
  const auto set_font = std::find_if(ops.begin(), ops.end(), [](const auto& o) { return o.code == op::kSetFont; });
  ASSERT_NE(set_font, ops.end());
  // Outline runs of the same font select symbol set 590, as the first test shows.
  EXPECT_EQ(set_font->Find(attr::kSymbolSet)->Int(), 309);
}

TEST_F(RmTextOutTest, RedTextIsPrintedBlackAndUnderlinedInMonochrome) {
  pdev_.job_attributes.emphasis = kRmEmphasisUnderline;
  Font font = Font::Load(plat::ddi::DejaVuFile(), 50);
  GlyphRun run(font, {u"Hi", {100, 200}});
  for (int mode : {1, 2}) {
    // Each pass as on a page of its own.
    RmForgetDownloadedFonts(&pdev_);
    RmResetGraphicsState(&pdev_);
    manager_.ints[270] = mode;
    // Created anew in each pass, because mode 1 turns the brush's colour to black and mode 2 must
    // start from red again.
    Brush red = Brush::Solid(0xFF0000);
    ASSERT_TRUE(Text(run, font, red));
    EXPECT_EQ(red.get()->iSolidColor, mode == 1 ? 0u : 0xFF0000u);
    const auto ops = Ops();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.back().code, op::kRectangle);
    const auto& box = run.get()->rclBkGround;
    // One twentieth of the box height, rounded: a height of 58 gives 580 / 20 = 29, then (29 + 5)
    // / 10 = 3. The underline then ends 3 / 2 = 1 below the box.
    const LONG t = ((box.bottom - box.top) * 10 / 20 + 5) / 10;
    EXPECT_EQ(ops.back().Find(attr::kBoundingBox)->Int(3), box.bottom + t / 2);
  }
}

TEST_F(RmTextOutTest, FontClasses) {
  Font font = Font::Load(plat::ddi::DejaVuFile(), 50);
  GlyphRun run(font, {u"Hi", {100, 200}});
  // Starting at -1 keeps an output that was never written from looking like a valid class or flag.
  int font_class = -1, glyph_index = -1;
  WORD index = 0;
  ASSERT_EQ(RmChooseFontClass(&pdev_, font.get(), run.get(), &font_class, &index, &glyph_index), 0);
  EXPECT_EQ(font_class, kRmFontTrueType);
  EXPECT_EQ(index, kRmNoDeviceFont);
  STROBJ indexes = *run.get();
  indexes.flAccel |= SO_GLYPHINDEX_TEXTOUT;
  manager_.ints[1335] = 1;
  ASSERT_EQ(RmChooseFontClass(&pdev_, font.get(), &indexes, &font_class, &index, &glyph_index), 0);
  EXPECT_EQ(font_class, kRmFontBitmap);
  // This result follows the SO_GLYPHINDEX_TEXTOUT flag set on the copied string object, while the
  // bitmap class comes from setting 1335.
  EXPECT_EQ(glyph_index, 1);
  manager_.ints[1335] = 0;

  // A device font: its face index names an announced font, whose identifier
  // finds the device-font entry.
  RmDeviceFontBlock block{};
  block.font_id = 0x1A;
  RmDeviceFontBlock* blocks[] = {&block};
  RmDeviceFontEntry entries[2]{};
  entries[0].font_id = 0x2B;
  entries[1].font_id = 0x1A;
  // 18 bytes are the nine letters without their null; the zeroed entry supplies the end of the
  // name.
  std::memcpy(entries[1].name, u"Helvetica", 18);
  pdev_.font_blocks = blocks;
  pdev_.resident_fonts = 1;
  pdev_.device_fonts = entries;
  pdev_.device_font_count = 2;
  FONTOBJ device = *font.get();
  device.flFontType = FO_TYPE_DEVICE;
  // Face indexes count from 1: face 1 is blocks[0] with identifier 0x1A, which is found in
  // entries[1], so the index returned is 1.
  device.iFace = 1;
  ASSERT_EQ(RmChooseFontClass(&pdev_, &device, run.get(), &font_class, &index, &glyph_index), 0);
  EXPECT_EQ(font_class, kRmFontDevice);
  EXPECT_EQ(index, 1);
  // Only one resident font is announced, so face 2 lies outside the list and the choice fails.
  device.iFace = 2;
  EXPECT_EQ(RmChooseFontClass(&pdev_, &device, run.get(), &font_class, &index, &glyph_index), -1);
  // The face is valid again, but no device-font entry has this identifier.
  block.font_id = 0x3C;
  device.iFace = 1;
  EXPECT_EQ(RmChooseFontClass(&pdev_, &device, run.get(), &font_class, &index, &glyph_index), -1);

  // Setting 17 = 3: the substitution table's device font.
  manager_.ints[17] = 3;
  manager_.ints[292] = 2;
  pdev_.font_subst = static_cast<WCHAR*>(RmAlloc(64));
  // 46 bytes are 23 characters: the two names with a null after each, and the literal's own null,
  // which ends the list.
  std::memcpy(pdev_.font_subst, u"DejaVu Sans\0Helvetica\0", 46);
  ASSERT_EQ(RmChooseFontClass(&pdev_, font.get(), run.get(), &font_class, &index, &glyph_index), 0);
  EXPECT_EQ(font_class, kRmFontDevice);
  EXPECT_EQ(index, 1);
  RmFree(pdev_.font_subst);
  pdev_.font_subst = nullptr;
  // These two point at locals of this test, so they are cleared before the fixture's TearDown
  // works with pdev_.
  pdev_.font_blocks = nullptr;
  pdev_.device_fonts = nullptr;
}

}  // namespace
}  // namespace qvtest
