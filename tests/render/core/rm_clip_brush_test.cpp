#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/memory.h"
#include "platform/winddi.h"
#include "render/core/graphics/rm_brush.h"
#include "render/core/graphics/rm_clip.h"
#include "render/core/graphics/rm_path_copy.h"
#include "render/core/graphics/rm_path_writers.h"
#include "render/core/rm_settings.h"
#include "rm_draw_test_util.h"

namespace {

namespace xl = qvtest::pclxl;
using plat::ddi::Brush;
using plat::ddi::Clip;
using qvtest::Bytes;

// A realised brush record: the header, the rows, then the palette quads.
std::vector<BYTE> Realized(LONG width, LONG height, LONG format, LONG hatch, const std::vector<BYTE>& rows,
                           const std::vector<BYTE>& quads) {
  RmRealizedBrush header{width,
                         height,
                         format,
                         0,
                         static_cast<LONG>(quads.size() / 4),
                         static_cast<LONG>(sizeof(RmRealizedBrush) + rows.size()),
                         hatch};
  std::vector<BYTE> record(sizeof(header));
  std::memcpy(record.data(), &header, sizeof(header));
  record.insert(record.end(), rows.begin(), rows.end());
  record.insert(record.end(), quads.begin(), quads.end());
  return record;
}

class RmClipBrushTest : public qvtest::DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    plugin_.manager = &manager_;
    manager_.ints = {{20, 600}, {348, 300}, {386, 0}};
    RmDdmInitCache(&pdev_, false);
    pdev_.heap = HeapCreate(0, 0, 0);
    RmResetRenderClip(&pdev_);  // the page start
  }
  void TearDown() override {
    RmResetRenderClip(&pdev_);
    HeapDestroy(pdev_.heap);
    DrawFixture::TearDown();
  }
  qvtest::FakeDdmManager manager_;
};

TEST_F(RmClipBrushTest, FirstClipOfAPageClearsTheClip) {
  Clip trivial = Clip::Trivial();
  ASSERT_EQ(RmSetClip(&pdev_, trivial.get(), nullptr, nullptr), 1);
  EXPECT_EQ(Fresh(), Bytes({0x69}));
  ASSERT_EQ(RmSetClip(&pdev_, nullptr, nullptr, nullptr), 1);
  EXPECT_TRUE(Fresh().empty());
}

// A rectangle holding the drawing writes no clip and removes one; a smaller
// rectangle inside the current one needs no SetClipToPage, a larger does.
TEST_F(RmClipBrushTest, RectangleClips) {
  RmSetClip(&pdev_, nullptr, nullptr, nullptr);
  Fresh();
  Clip big = Clip::Rect({10, 10, 200, 200});
  ASSERT_EQ(RmSetClip(&pdev_, big.get(), nullptr, nullptr), 1);
  EXPECT_EQ(Fresh(), Bytes({0xC0, 0x00, 0xF8, 0x53, 0xE0, 10, 10, 200, 200, 0xF8, 0x42, 0x68}));
  ASSERT_EQ(RmSetClip(&pdev_, big.get(), nullptr, nullptr), 1);
  EXPECT_TRUE(Fresh().empty());
  Clip small = Clip::Rect({20, 20, 100, 100});
  ASSERT_EQ(RmSetClip(&pdev_, small.get(), nullptr, nullptr), 1);
  EXPECT_EQ(Fresh(), Bytes({0xC0, 0x00, 0xF8, 0x53, 0xE0, 20, 20, 100, 100, 0xF8, 0x42, 0x68}));
  ASSERT_EQ(RmSetClip(&pdev_, big.get(), nullptr, nullptr), 1);
  EXPECT_EQ(Fresh(), Bytes({0x69, 0xC0, 0x00, 0xF8, 0x53, 0xE0, 10, 10, 200, 200, 0xF8, 0x42, 0x68}));
  const RECTL inside{50, 50, 60, 60};
  ASSERT_EQ(RmSetClip(&pdev_, big.get(), &inside, nullptr), 1);
  EXPECT_EQ(Fresh(), Bytes({0x69}));
  EXPECT_EQ(pdev_.draw.clip.kind, kRmRenderClipNone);
}

// The same complex clip twice on a page is written once, even after the
// page transform changed; the engine's path is always given back.
TEST_F(RmClipBrushTest, SameComplexClipWrittenOncePerPage) {
  Clip clip = Clip::Rects({{0, 0, 10, 10}, {20, 0, 30, 10}});
  ASSERT_EQ(RmSetClip(&pdev_, clip.get(), nullptr, nullptr), 1);
  EXPECT_EQ(Names(),
            "SetClipToPage NewPath SetCursor LineRelPath CloseSubPath SetCursor LineRelPath CloseSubPath "
            "SetClipMode SetClipReplace");
  EXPECT_EQ(clip.LivePaths(), 0);
  ASSERT_EQ(RmXlSetPageOrigin(&pdev_, 5, 5), 0);
  Fresh();
  ASSERT_EQ(RmSetClip(&pdev_, clip.get(), nullptr, nullptr), 1);
  EXPECT_TRUE(Fresh().empty());
  Clip other = Clip::Rects({{0, 0, 10, 10}, {20, 0, 31, 10}});
  ASSERT_EQ(RmSetClip(&pdev_, other.get(), nullptr, nullptr), 1);
  EXPECT_EQ(Names(),
            "SetClipToPage NewPath SetCursor LineRelPath CloseSubPath SetCursor LineRelPath CloseSubPath "
            "SetClipReplace");  // the clip mode is already even-odd
  EXPECT_EQ(other.LivePaths(), 0);

  // A deferred image's stored copy of the same path is the same clip.
  RmStoredClip stored{pdev_.draw.clip.copy, pdev_.draw.clip.size, pdev_.draw.clip.subpaths};
  std::vector<std::uint64_t> block(static_cast<std::size_t>(stored.size) / 8);
  RmCopyClipPath(reinterpret_cast<RmFlatPath*>(block.data()), stored.path, static_cast<DWORD>(stored.size),
                 static_cast<DWORD>(stored.subpaths));
  stored.path = reinterpret_cast<RmFlatPath*>(block.data());
  ASSERT_EQ(RmSetClip(&pdev_, nullptr, nullptr, &stored), 1);
  EXPECT_TRUE(Fresh().empty());
  // One without a path leaves the image unclipped.
  RmStoredClip none{nullptr, 0, 0};
  ASSERT_EQ(RmSetClip(&pdev_, nullptr, nullptr, &none), 1);
  EXPECT_EQ(Fresh(), Bytes({0x69}));

  // A new page forgets the kept path.
  RmResetRenderClip(&pdev_);
  ASSERT_EQ(RmSetClip(&pdev_, clip.get(), nullptr, nullptr), 1);
  // SetClipToPage was already written for the stored copy's empty clip.
  EXPECT_EQ(Ops().size(), 8u);
  clip.get()->iDComplexity = 2;
  EXPECT_EQ(RmSetClip(&pdev_, clip.get(), nullptr, nullptr), 0);
}

TEST(RmBrushTables, MixModesHatchesAndScale) {
  const BYTE expected[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                             0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};
  for (ULONG mix = 0; mix < 16; ++mix) EXPECT_EQ(RmMixToRop3(mix | 0x0D00), expected[mix]) << mix;
  EXPECT_EQ(RmMixToRop3(16), 0xFF);  // R2_WHITE
  struct Row {
    LONG style;
    int y;
    BYTE a, b;
  } rows[] = {{0, 7, 0x00, 0x00}, {0, 6, 0xFF, 0xFF}, {1, 0, 0xFE, 0x7F}, {2, 0, 0x3F, 0xFF}, {2, 15, 0x7F, 0xFE},
              {3, 0, 0x7F, 0xFE}, {3, 1, 0xFF, 0xFC}, {4, 8, 0x00, 0x00}, {5, 0, 0x3F, 0xFE}};
  for (const Row& r : rows) {
    const BYTE* p = RmHatchPattern(r.style);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[4 * r.y], r.a) << r.style << " row " << r.y;
    EXPECT_EQ(p[4 * r.y + 1], r.b) << r.style << " row " << r.y;
    EXPECT_EQ(p[4 * r.y + 2], 0xFF);
  }
  EXPECT_EQ(RmHatchPattern(6), nullptr);
}

TEST_F(RmClipBrushTest, PatternScaleFromTheSettings) {
  EXPECT_EQ(RmPatternScale(&pdev_, false), 4);
  EXPECT_EQ(RmPatternScale(&pdev_, true), 2);
  manager_.ints[348] = 0;  // taken as 300
  EXPECT_EQ(RmPatternScale(&pdev_, false), 4);
  manager_.ints[386] = 1;
  manager_.ints[20] = 0;  // taken as 600
  EXPECT_EQ(RmPatternScale(&pdev_, true), 2);
  manager_.ints[20] = 1200;
  EXPECT_EQ(RmPatternScale(&pdev_, false), 1);
}

// Without a brush object only the ROP and the transparency are written while
// the source is known; a source the page has not set yet becomes black (a
// grey colour space and GrayLevel 0).
TEST_F(RmClipBrushTest, PenRopIsRestrictedAndTransparencyOpaque) {
  const ROP4 rop = 0xCCCC;
  ASSERT_EQ(RmSetBrush(&pdev_, kRmSelectPen, nullptr, nullptr, &rop), 1);
  EXPECT_EQ(Fresh(), Bytes({0xC0, 0xF0, 0xF8, 0x2C, 0x7B, 0xC0, 0x00, 0xF8, 0x2D, 0x78, 0xC0, 0x00, 0xF8,
                            0x2D, 0x7C, 0xC0, 0x01, 0xF8, 0x03, 0x6A, 0xC0, 0x00, 0xF8, 0x09, 0x79}));
  ASSERT_EQ(RmSetBrush(&pdev_, kRmSelectBrush, nullptr, nullptr, &rop), 1);
  EXPECT_EQ(Fresh(), Bytes({0xC0, 0xCC, 0xF8, 0x2C, 0x7B, 0xC0, 0x00, 0xF8, 0x09, 0x63}));
  ASSERT_EQ(RmSetBrush(&pdev_, kRmSelectBoth, nullptr, nullptr, &rop), 1);
  EXPECT_EQ(Fresh(), Bytes({}));  // both known now
}

// Device colours are blue, green, red from the low byte up.
TEST_F(RmClipBrushTest, SolidColoursAndGreys) {
  Brush red = Brush::Solid(0x00FF0000);
  ASSERT_EQ(RmSetBrush(&pdev_, kRmSelectBrush, nullptr, red.get(), nullptr), 1);
  auto ops = Ops();
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(ops[2].Find(xl::attr::kColorSpace)->Int(), 2);
  EXPECT_EQ(ops[3].Find(xl::attr::kRGBColor)->numbers, (std::vector<double>{255, 0, 0}));
  Brush grey = Brush::Solid(0x00808080);
  ASSERT_EQ(RmSetBrush(&pdev_, kRmSelectBoth, nullptr, grey.get(), nullptr), 1);
  EXPECT_EQ(Names(), "SetColorSpace SetPenSource SetBrushSource");
  Brush failed = Brush::Realized({});
  EXPECT_EQ(RmSetBrush(&pdev_, kRmSelectBrush, nullptr, failed.get(), nullptr), 0);
}

// A hatch whose background ROP leaves the destination is a transparent
// pattern; its white foreground is written as 254 so that it still prints.
TEST_F(RmClipBrushTest, TransparentHatchNeverPureWhite) {
  // Palette: first entry black (1 bits), second white (0 bits: the ink).
  Brush hatch = Brush::Realized(Realized(8, 8, kRmBrush1Bit, 2, {}, {0, 0, 0, 0, 255, 255, 255, 0}));
  const ROP4 rop = 0xAAF0;
  const POINTL origin{0x10003, 7};
  ASSERT_EQ(RmSetBrush(&pdev_, kRmSelectBrush, &origin, hatch.get(), &rop), 1);
  const auto ops = Ops();
  ASSERT_EQ(ops.size(), 8u);
  EXPECT_EQ(ops[0].Find(xl::attr::kROP3)->Int(), 0xF0);
  EXPECT_EQ(ops[1].Find(xl::attr::kTxMode)->Int(), 1);
  EXPECT_EQ(ops[2].Find(xl::attr::kTxMode)->Int(), 1);
  // White is grey: a grey palette of the ink and the white background.
  EXPECT_EQ(ops[3].Find(xl::attr::kColorSpace)->Int(), 1);
  EXPECT_EQ(ops[3].Find(xl::attr::kPaletteData)->numbers, (std::vector<double>{254, 255}));
  EXPECT_EQ(ops[4].code, xl::op::kBeginRastPattern);
  EXPECT_EQ(ops[4].Find(xl::attr::kSourceWidth)->Int(), 16);
  EXPECT_EQ(ops[4].Find(xl::attr::kDestinationSize)->numbers, (std::vector<double>{16, 16}));  // 600 x 16 x 2 / 1200
  EXPECT_EQ(ops[5].data.size(), 64u);
  EXPECT_EQ(std::vector<BYTE>(ops[5].data.begin(), ops[5].data.begin() + 4), Bytes({0x3F, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(ops[7].code, xl::op::kSetBrushSource);
  EXPECT_EQ(ops[7].Find(xl::attr::kPatternOrigin)->numbers, (std::vector<double>{3, 7}));
  // Coloured ink: an RGB palette, the white background as 255s.
  Brush red = Brush::Realized(Realized(8, 8, kRmBrush1Bit, 0, {}, {0, 0, 0, 0, 0, 0, 255, 0}));
  ASSERT_EQ(RmSetBrush(&pdev_, kRmSelectBrush, &origin, red.get(), &rop), 1);
  const auto coloured = Ops();
  const auto* palette = coloured[0].Find(xl::attr::kPaletteData);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->numbers, (std::vector<double>{255, 0, 0, 255, 255, 255}));
}

TEST_F(RmClipBrushTest, UniformPatternsBecomeSolidOrNull) {
  // One 24-bit pixel (rows padded to four bytes), a palette of equal
  // entries, a 1-bit pattern of all ones on a transparent background.
  Brush pixel = Brush::Realized(Realized(1, 1, kRmBrush24Bit, 6, {0, 0, 255, 0}, {}));
  ASSERT_EQ(RmSetBrush(&pdev_, kRmSelectBrush, nullptr, pixel.get(), nullptr), 1);
  EXPECT_EQ(Names(), "SetPaintTxMode SetSourceTxMode SetColorSpace SetBrushSource");
  Brush equal = Brush::Realized(Realized(2, 2, kRmBrush8Bit, 6, std::vector<BYTE>(8, 1), {9, 9, 9, 0, 9, 9, 9, 0}));
  ASSERT_EQ(RmSetBrush(&pdev_, kRmSelectPen, nullptr, equal.get(), nullptr), 1);
  EXPECT_EQ(Names(), "SetColorSpace SetPenSource");
  std::vector<BYTE> ones(8 * 4, 0xFF);
  Brush blank = Brush::Realized(Realized(8, 8, kRmBrush1Bit, 6, ones, {0, 0, 0, 0, 0, 0, 255, 0}));
  const ROP4 rop = 0xAACC;
  ASSERT_EQ(RmSetBrush(&pdev_, kRmSelectBrush, nullptr, blank.get(), &rop), 1);
  const auto ops = Ops();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_TRUE(ops[1].Has(xl::attr::kNullBrush));
}

// A 2 x 2 colour pattern: rows read with their four-byte stride, sent
// packed, red first, one byte a row multiple.
TEST_F(RmClipBrushTest, ColourBitmapPattern) {
  const std::vector<BYTE> rows = {0,   0, 255, 0, 255, 0, 0, 0,   // red, green, padding
                                  255, 0, 0,   9, 9,   9, 0, 0};  // blue, grey, padding
  Brush bitmap = Brush::Realized(Realized(2, 2, kRmBrush24Bit, 6, rows, {}));
  ASSERT_EQ(RmSetBrush(&pdev_, kRmSelectBrush, nullptr, bitmap.get(), nullptr), 1);
  const auto ops = Ops();
  ASSERT_EQ(ops.size(), 7u);
  EXPECT_EQ(ops[2].Find(xl::attr::kColorSpace)->Int(), 2);
  EXPECT_EQ(ops[3].Find(xl::attr::kColorMapping)->Int(), 0);
  EXPECT_EQ(ops[3].Find(xl::attr::kDestinationSize)->numbers, (std::vector<double>{4, 4}));  // 600 x 2 x 4 / 1200
  EXPECT_EQ(ops[4].Find(xl::attr::kPadBytesMultiple)->Int(), 1);
  EXPECT_EQ(ops[4].data, Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9}));
}

TEST_F(RmClipBrushTest, PalettePatternOfFourBits) {
  std::vector<BYTE> rows = {0x01, 0x20, 0, 0};  // 3 pixels: 0, 1, 2
  std::vector<BYTE> quads = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
  Brush bitmap = Brush::Realized(Realized(3, 1, kRmBrush4Bit, 6, rows, quads));
  ASSERT_EQ(RmSetBrush(&pdev_, kRmSelectBrush, nullptr, bitmap.get(), nullptr), 1);
  const auto ops = Ops();
  ASSERT_EQ(ops.size(), 7u);
  const auto* palette = ops[2].Find(xl::attr::kPaletteData);
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->numbers.size(), 48u);
  EXPECT_EQ(std::vector<double>(palette->numbers.begin(), palette->numbers.begin() + 9),
            (std::vector<double>{255, 0, 0, 0, 255, 0, 0, 0, 255}));
  EXPECT_EQ(ops[3].Find(xl::attr::kColorDepth)->Int(), 1);
  EXPECT_EQ(ops[4].data, rows);
}

TEST_F(RmClipBrushTest, StampLayerDrawsSolidColoursThroughTheOverlay) {
  pdev_.draw.stamp = RmStampState{1, 1, 0, 0, 0, 2};
  Brush red = Brush::Solid(0x00FF0000);
  ASSERT_EQ(RmSetBrush(&pdev_, kRmSelectStampBrush, nullptr, red.get(), nullptr), 1);
  const auto ops = Ops();
  ASSERT_GE(ops.size(), 5u);
  EXPECT_EQ(ops[2].Find(xl::attr::kROP3)->Int(), 0xFA);
  const auto* palette = ops[5].Find(xl::attr::kPaletteData);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(std::vector<double>(palette->numbers.begin(), palette->numbers.begin() + 6),
            (std::vector<double>{255, 0, 0, 0, 0, 0}));
  const auto* read = &ops[7];
  EXPECT_EQ(read->code, xl::op::kReadRastPattern);
  EXPECT_EQ(read->data[0], 0xBB);
  EXPECT_EQ(read->data[8], 0xEE);
}

TEST_F(RmClipBrushTest, ConstantAlphaBlends) {
  plat::ddi::Surface surface = plat::ddi::Surface::Device(100, 100, reinterpret_cast<DHPDEV>(&pdev_));
  ROP4 rop = 0xCCCC;
  BLENDFUNCTION blend{0, 0, 255, 0};
  ASSERT_EQ(RmSetAlphaRop(surface.get(), &blend, &rop), 1);
  EXPECT_EQ(rop, 0xCCCCu);
  EXPECT_EQ(Fresh(), Bytes({0xC0, 0xCC, 0xF8, 0x2C, 0x7B}));
  blend.SourceConstantAlpha = 0;
  ASSERT_EQ(RmSetAlphaRop(surface.get(), &blend, &rop), 1);
  EXPECT_EQ(rop, 0xAAAAu);
  EXPECT_EQ(Fresh(), Bytes({0xC0, 0xAA, 0xF8, 0x2C, 0x7B}));

  // Alpha 100: the 0x55 dither at pattern resolution 300, and 348 back.
  manager_.ints[348] = 600;
  rop = 0xF0CC;
  blend.SourceConstantAlpha = 100;
  ASSERT_EQ(RmSetAlphaRop(surface.get(), &blend, &rop), 1);
  const auto ops = Ops();
  const xl::Operation* read = nullptr;
  const xl::Operation* begin = nullptr;
  for (const auto& op : ops) {
    if (op.code == xl::op::kReadRastPattern) read = &op;
    if (op.code == xl::op::kBeginRastPattern) begin = &op;
  }
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->data[0], 0x55);
  EXPECT_EQ(begin->Find(xl::attr::kDestinationSize)->numbers, (std::vector<double>{16, 16}));  // at 300
  EXPECT_EQ(ops[0].Find(xl::attr::kROP3)->Int(), 0xF0);
  EXPECT_EQ(manager_.ints[348], 600);

  blend.BlendOp = 1;
  EXPECT_EQ(RmSetAlphaRop(surface.get(), &blend, &rop), 0);
}

}  // namespace
