/*
 * Drives the raster entries of the render core on a fake device surface and checks what comes out:
 * PCL XL operations decoded from the stream, or engine calls recorded by plat::ddi. RmBitBlt
 * chooses by ROP4 and call kind between a rectangle, an image, the engine and nothing; other tests
 * enter lower down, at RmBlitToStream, the mask builders and RmRealizeBrush. Graphics state goes
 * to the stream when it changes, while Ops() decodes just the output since the last look, so tests
 * that need the state written again call RmResetGraphicsState first.
 */
#include "render/core/graphics/rm_bitblt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/memory.h"
#include "platform/winddi.h"
#include "render/core/graphics/rm_brush.h"
#include "render/core/graphics/rm_draw_state.h"
#include "render/core/graphics/rm_mask_blits.h"
#include "render/core/page/rm_blit_engine.h"
#include "render/core/page/rm_image_context.h"
#include "render/core/rm_settings.h"
#include "rm_draw_test_util.h"

namespace {

using Bytes = std::vector<BYTE>;
namespace pclxl = qvtest::pclxl;
namespace xl = qvtest::pclxl;
using plat::ddi::Brush;
using plat::ddi::Clip;
using plat::ddi::EngCalls;
using plat::ddi::Surface;
using plat::ddi::Xlate;

class RmBitBltTest : public qvtest::DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    plugin_.manager = &manager_;
    manager_.ints = {{20, 600}, {21, 600}, {348, 300}, {386, 0}};
    // Takes the manager's values over into a cache. They must be set before this call, and a test
    // that changes one later has to call it again.
    RmDdmInitCache(&pdev_, false);
    pdev_.heap = HeapCreate(0, 0, 0);
    RmResetRenderClip(&pdev_);
    ASSERT_EQ(RmCreateImageWorkFile(&pdev_), 0);
    pdev_.image->file.image_mode = kRmImageModeNone;
    // The surface carries the address of pdev_ as its device handle, so a drawing call on device_
    // works on the fixture's own device and stream.
    device_ = Surface::Device(2000, 2000, reinterpret_cast<DHPDEV>(&pdev_));
    // The record of engine calls is shared by the whole process and may still hold those of an
    // earlier test.
    plat::ddi::ClearEngCalls();
  }
  // Goes backwards through SetUp: the image work file is freed while the heap and the device still
  // exist, and the base fixture comes last.
  void TearDown() override {
    RmFreeImageWorkFile(&pdev_);
    RmResetRenderClip(&pdev_);
    HeapDestroy(pdev_.heap);
    DrawFixture::TearDown();
  }
  // A DrvBitBlt-like call: the source rectangle is the destination's copy.
  BOOL Blt(ROP4 rop4, RECTL destination, SURFOBJ* source = nullptr, SURFOBJ* mask = nullptr, BRUSHOBJ* brush = nullptr,
           CLIPOBJ* clip = nullptr, XLATEOBJ* xlate = nullptr, int kind = kRmBltBitBlt) {
    // The source rectangle has the size of the destination, so calls made through Blt ask for no
    // scaling.
    RECTL source_rect = destination;
    POINTL point{0, 0};
    return RmBitBlt(device_.get(), source, mask, clip, xlate, &destination, &source_rect, &point, nullptr, brush,
                    nullptr, rop4, kind, nullptr, 0);
  }
  // The result points into ops, so the vector must outlive it. Tests keep Ops() in a local; a
  // temporary will do only where the check ends within the same statement.
  static std::vector<const pclxl::Operation*> All(const std::vector<pclxl::Operation>& ops, std::uint8_t code) {
    std::vector<const pclxl::Operation*> out;
    for (const auto& op : ops)
      if (op.code == code) out.push_back(&op);
    return out;
  }
  // The ROP3 of every SetROP, in order.
  static std::vector<long long> Rops(const std::vector<pclxl::Operation>& ops) {
    std::vector<long long> out;
    for (const auto* op : All(ops, xl::op::kSetROP)) out.push_back(op->Find(xl::attr::kROP3)->Int());
    return out;
  }
  // A 24-bit picture of w x h, every pixel 0x00RRGGBB `colour`.
  static Surface Flat(LONG w, LONG h, ULONG colour) {
    Surface s = Surface::Bitmap(w, h, BMF_24BPP);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) s.SetPixel(x, y, colour);
    return s;
  }
  qvtest::FakeDdmManager manager_;
  Surface device_;
};

// What each ROP4 does: a rectangle, nothing, an image, or the engine's own
// blit (by call kind).
TEST_F(RmBitBltTest, TheRop4DecidesTheAction) {
  // A ROP4 holds two ROP3 codes: the low byte applies where the mask is 1, the high byte
  // elsewhere. 0xAAF0 thus paints the brush under the mask and keeps the destination (0xAA) around
  // it. Without a mask the low byte alone decides in the BitBlt cases: 0xAAF0 fills a rectangle
  // and 0xCCAA does nothing. The StretchBlt kind hands 0xCCAA to the engine instead.
  struct Case {
    ROP4 rop4;
    bool mask, brush, source;
    int kind;
    const char* engine;  // the engine call, or ""
    size_t rectangles, images;
  };
  const Case cases[] = {
      {0x0000, false, false, false, kRmBltBitBlt, "", 1, 0},
      {0xFFFF, false, false, false, kRmBltBitBlt, "", 1, 0},
      {0xAAAA, false, false, false, kRmBltBitBlt, "", 0, 0},
      {0xF0F0, false, true, false, kRmBltBitBlt, "", 1, 0},
      {0x5A5A, false, true, false, kRmBltBitBlt, "", 1, 0},
      {0xAAF0, false, true, false, kRmBltBitBlt, "", 1, 0},
      {0xAAF0, true, true, false, kRmBltStretchBltRop, "EngStretchBltROP", 0, 0},
      {0xAAA0, true, true, false, kRmBltBitBlt, "EngBitBlt", 0, 0},
      {0xCCAA, true, false, true, kRmBltBitBlt, "EngBitBlt", 0, 0},
      {0xCCAA, false, true, true, kRmBltBitBlt, "", 0, 0},
      {0xCCAA, false, false, true, kRmBltStretchBlt, "EngStretchBltROP", 0, 0},
      {0xCCCC, false, false, true, kRmBltCopyBits, "", 0, 1},
      {0x6666, false, false, true, kRmBltMaskStep, "", 0, 1},
  };
  // 24-bit pixels are colours already, so the copies below work without a translation; an indexed
  // source would be refused.
  Surface picture = Flat(4, 4, 0x204080);
  Surface mask = Surface::Bitmap(4, 4, BMF_1BPP);
  Brush brush = Brush::Solid(0x0000FF);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.rop4 << " kind " << c.kind);
    plat::ddi::ClearEngCalls();
    RmResetGraphicsState(&pdev_);  // each case decoded alone states its colour space
    EXPECT_EQ(Blt(c.rop4, {10, 10, 14, 14}, c.source ? picture.get() : nullptr, c.mask ? mask.get() : nullptr,
                  c.brush ? brush.get() : nullptr, nullptr, nullptr, c.kind),
              TRUE);
    const auto ops = Ops();
    EXPECT_EQ(All(ops, xl::op::kRectangle).size(), c.rectangles);
    EXPECT_EQ(All(ops, xl::op::kBeginImage).size(), c.images);
    const auto calls = EngCalls();
    if (c.engine[0]) {
      // Exactly one engine call, with the ROP4 and the mask passed on as given. ASSERT guards the
      // access to calls[0].
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].name, c.engine);
      EXPECT_EQ(calls[0].rop4, c.rop4);
      EXPECT_EQ(calls[0].mask, c.mask ? mask.get() : nullptr);
    } else {
      EXPECT_TRUE(calls.empty());
    }
  }
}

TEST_F(RmBitBltTest, BlackAndWhiteRectanglesAreGreyFills) {
  for (ROP4 rop4 : {0x0000u, 0xFFFFu}) {
    // Without the reset the second pass would find the grey colour space already set and write no
    // SetColorSpace.
    RmResetGraphicsState(&pdev_);
    // Left and right are swapped on purpose: the rectangle written must be put in order, 10 to 30.
    ASSERT_EQ(Blt(rop4, {30, 20, 10, 40}), TRUE);
    const auto ops = Ops();
    const auto spaces = All(ops, xl::op::kSetColorSpace);
    ASSERT_EQ(spaces.size(), 1u);
    EXPECT_EQ(spaces[0]->Find(xl::attr::kColorSpace)->Int(), 1);  // eGray
    const auto brushes = All(ops, xl::op::kSetBrushSource);
    ASSERT_EQ(brushes.size(), 1u);
    // The colour carries the result and the ROP does not: 0x0000 and 0xFFFF are both written as
    // ROP 0xF0, with a brush of grey level 0 or 255.
    EXPECT_EQ(brushes[0]->Find(xl::attr::kGrayLevel)->Int(), rop4 == 0 ? 0 : 255);
    EXPECT_EQ(Rops(ops), (std::vector<long long>{0xF0}));
    const auto rects = All(ops, xl::op::kRectangle);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0]->Find(xl::attr::kBoundingBox)->numbers, (std::vector<double>{10, 20, 30, 40}));
  }
}

// A hatch brush is realised by the render core and written as a pattern
// before the one rectangle.
TEST_F(RmBitBltTest, HatchBrushRectangle) {
  Surface pattern = Surface::Bitmap(8, 8, BMF_1BPP);
  Brush hatch = Brush::Pattern(pattern, Xlate::Table({0x0000FF, 0xFFFFFF}), 4 /* HS_CROSS */, device_);
  // The brush calls RmRealizeBrush when drawing first needs its bits; the count below shows that
  // this happens once.
  hatch.SetRealizer(&RmRealizeBrush);
  ASSERT_EQ(Blt(0xF0F0, {0, 0, 50, 50}, nullptr, nullptr, hatch.get()), TRUE);
  EXPECT_EQ(hatch.RealizeCalls(), 1);
  const auto ops = Ops();
  EXPECT_EQ(All(ops, xl::op::kBeginRastPattern).size(), 1u);
  EXPECT_EQ(All(ops, xl::op::kRectangle).size(), 1u);
  EXPECT_TRUE(All(ops, xl::op::kBeginImage).empty());
}

// A rectangle larger than a rectangular clip is cut by hand: no clip is
// written, and a clip of earlier drawing is taken off first.
TEST_F(RmBitBltTest, FillIsCutToARectangularClip) {
  Clip clip = Clip::Rect({10, 20, 50, 60});
  ASSERT_EQ(Blt(0x0000, {0, 0, 100, 100}, nullptr, nullptr, nullptr, clip.get()), TRUE);
  const auto ops = Ops();
  EXPECT_TRUE(All(ops, xl::op::kSetClipRectangle).empty());
  EXPECT_EQ(All(ops, xl::op::kSetClipToPage).size(), 1u);
  const auto rects = All(ops, xl::op::kRectangle);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0]->Find(xl::attr::kBoundingBox)->numbers, (std::vector<double>{10, 20, 50, 60}));
  // Outside the clip altogether: nothing is drawn, the call succeeds.
  ASSERT_EQ(Blt(0x0000, {100, 100, 120, 120}, nullptr, nullptr, nullptr, clip.get()), TRUE);
  EXPECT_TRUE(All(Ops(), xl::op::kRectangle).empty());
}

// A fill whose rectangle the stream refuses answers FALSE, as drawing does.
TEST_F(RmBitBltTest, ARefusedRectangleIsReported) {
  // The state is written once; then only the rectangles follow, and the
  // closed stream refuses them.
  Brush red = Brush::Solid(0x00FF0000);
  ASSERT_EQ(Blt(0x0000, {0, 0, 10, 10}), TRUE);
  ASSERT_EQ(Blt(0xF0F0, {0, 0, 10, 10}, nullptr, nullptr, red.get()), TRUE);
  // Black again after red, so that the black fill after the close finds its state in place and has
  // only the rectangle left to write.
  ASSERT_EQ(Blt(0x0000, {0, 0, 10, 10}), TRUE);
  Fresh();
  RmStreamClose(pdev_.stream);
  EXPECT_EQ(Blt(0x0000, {20, 0, 30, 10}), FALSE);
}

TEST_F(RmBitBltTest, PageFlagsAndMissingPdev) {
  // Both flags keep the stream empty but answer differently: suppressed drawing fails with FALSE,
  // skipped drawing reports TRUE.
  pdev_.draw.page_flags = kRmPageDrawingSuppressed;
  EXPECT_EQ(Blt(0x0000, {0, 0, 10, 10}), FALSE);
  pdev_.draw.page_flags = kRmPageDrawingSkipped;
  EXPECT_EQ(Blt(0x0000, {0, 0, 10, 10}), TRUE);
  EXPECT_TRUE(Fresh().empty());
  pdev_.draw.page_flags = 0;
  // A copy is spoiled, not pdev_ itself, which TearDown still needs. Without its end signature the
  // device is not accepted.
  RmPDEV broken = pdev_;
  broken.signature_end = 0;
  Surface other = Surface::Device(10, 10, reinterpret_cast<DHPDEV>(&broken));
  RECTL rect{0, 0, 10, 10};
  // Cleared so that the error read below can come only from this call.
  SetLastError(0);
  EXPECT_EQ(RmBitBlt(other.get(), nullptr, nullptr, nullptr, nullptr, &rect, &rect, nullptr, nullptr, nullptr, nullptr,
                     0, kRmBltBitBlt, nullptr, 0),
            FALSE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// 100 columns from source x -10 into 200 dots: the 90 columns of the bitmap
// fill the right 180 dots.
TEST_F(RmBitBltTest, NegativeSourceOriginIsClipped) {
  Surface picture = Flat(100, 10, 0x336699);
  const SIZEL size{100, 10};
  const POINTL origin{-10, 0};
  // Two dots for each column: the 10 columns left of the bitmap take 20 dots, so the image starts
  // at 100 + 20 = 120 and its 90 columns cover 180 dots.
  const RECTL destination{100, 0, 300, 10};
  Xlate trivial = Xlate::Trivial();
  ASSERT_EQ(RmBlitToStream(&pdev_, nullptr, picture.get(), &size, &origin, &destination, trivial.get(), nullptr,
                           nullptr, kRmBlitSource, 0xCC),
            1);
  const auto ops = Ops();
  const auto begin = All(ops, xl::op::kBeginImage);
  ASSERT_EQ(begin.size(), 1u);
  EXPECT_EQ(begin[0]->Find(xl::attr::kSourceWidth)->Int(), 90);
  EXPECT_EQ(begin[0]->Find(xl::attr::kDestinationSize)->numbers, (std::vector<double>{180, 10}));
  const auto cursor = All(ops, xl::op::kSetCursor);
  ASSERT_EQ(cursor.size(), 1u);
  EXPECT_EQ(cursor[0]->Find(xl::attr::kPoint)->numbers, (std::vector<double>{120, 0}));
}

// The brush is selected only for ROPs that use the pattern; others make
// both transparency modes opaque.
TEST_F(RmBitBltTest, BrushOnlyForPatternRops) {
  Surface picture = Flat(4, 4, 0x336699);
  const SIZEL size{4, 4};
  const POINTL origin{0, 0};
  const RECTL destination{0, 0, 4, 4};
  Xlate trivial = Xlate::Trivial();
  Brush red = Brush::Solid(0x00FF0000);  // blue, green, red from the low byte
  // A ROP3 uses the pattern exactly when its two hex digits differ. 0xCC has equal digits and
  // ignores the red brush; 0xB8 further down has different ones and needs it.
  ASSERT_EQ(RmBlitToStream(&pdev_, nullptr, picture.get(), &size, &origin, &destination, trivial.get(), red.get(),
                           nullptr, kRmBlitSource, 0xCC),
            1);
  auto ops = Ops();
  EXPECT_TRUE(All(ops, xl::op::kSetBrushSource).empty());
  ASSERT_EQ(All(ops, xl::op::kSetPaintTxMode).size(), 1u);
  EXPECT_EQ(All(ops, xl::op::kSetPaintTxMode)[0]->Find(xl::attr::kTxMode)->Int(), 0);
  ASSERT_EQ(All(ops, xl::op::kSetSourceTxMode).size(), 1u);
  EXPECT_EQ(All(ops, xl::op::kSetSourceTxMode)[0]->Find(xl::attr::kTxMode)->Int(), 0);
  // Puts the state back to unknown, so that the second blit has to write everything it depends on.
  RmResetGraphicsState(&pdev_);
  ASSERT_EQ(RmBlitToStream(&pdev_, nullptr, picture.get(), &size, &origin, &destination, trivial.get(), red.get(),
                           nullptr, kRmBlitSource, 0xB8),
            1);
  ops = Ops();
  ASSERT_EQ(All(ops, xl::op::kSetBrushSource).size(), 1u);
  EXPECT_EQ(All(ops, xl::op::kSetBrushSource)[0]->Find(xl::attr::kRGBColor)->numbers, (std::vector<double>{255, 0, 0}));
}

// A 24-bit copy of 100 x 100 pixels onto 100 x 100 dots at 600 dpi, with
// images sent at 300 dpi: reduced to 50 x 50.
TEST_F(RmBitBltTest, CopiesAreReducedToTheSourceResolution) {
  // With this entry at 1 the reduction is on; the end of the test sets it to 0 and expects none.
  // Each change needs the cache filled again.
  manager_.ints[1302] = 1;
  manager_.ints[350] = 300;
  RmDdmInitCache(&pdev_, false);
  Surface picture = Flat(100, 100, 0x336699);
  Surface indexed = Surface::Bitmap(100, 100, BMF_8BPP);
  const RECTL destination{0, 0, 100, 100};
  RmBlitScaling scaling{};
  // 100 dots at 600 dpi are a sixth of an inch, which holds 50 pixels at 300 dpi.
  EXPECT_EQ(RmImageScaleSetup(&pdev_, &scaling, picture.get(), &destination, 0xCC, 100, 100), 1);
  EXPECT_EQ(scaling.fitted_width, 50u);
  EXPECT_EQ(scaling.fitted_height, 50u);
  // Only the plain copy of a colour picture is reduced: another ROP answers 0, and so does an
  // indexed source even with 0xCC.
  EXPECT_EQ(RmImageScaleSetup(&pdev_, &scaling, picture.get(), &destination, 0x66, 100, 100), 0);
  EXPECT_EQ(RmImageScaleSetup(&pdev_, &scaling, indexed.get(), &destination, 0xCC, 100, 100), 0);
  const RECTL small{0, 0, 40, 40};  // already below the source size at 300 dpi
  // 40 dots hold 20 pixels at 300 dpi and the source has no more than 20, so there is nothing to
  // take away.
  EXPECT_EQ(RmImageScaleSetup(&pdev_, &scaling, picture.get(), &small, 0xCC, 20, 20), 0);
  Xlate trivial = Xlate::Trivial();
  ASSERT_EQ(Blt(0xCCCC, destination, picture.get(), nullptr, nullptr, nullptr, trivial.get(), kRmBltCopyBits), TRUE);
  const auto ops = Ops();
  const auto begin = All(ops, xl::op::kBeginImage);
  ASSERT_EQ(begin.size(), 1u);
  EXPECT_EQ(begin[0]->Find(xl::attr::kSourceWidth)->Int(), 50);
  EXPECT_EQ(begin[0]->Find(xl::attr::kSourceHeight)->Int(), 50);
  // The image keeps its size on the page: 50 pixels are spread over 100 dots.
  EXPECT_EQ(begin[0]->Find(xl::attr::kDestinationSize)->numbers, (std::vector<double>{100, 100}));
  manager_.ints[1302] = 0;
  RmDdmInitCache(&pdev_, false);
  EXPECT_EQ(RmImageScaleSetup(&pdev_, &scaling, picture.get(), &destination, 0xCC, 100, 100), 0);
}

TEST_F(RmBitBltTest, PaletteSourceWithoutTranslationIsRefused) {
  Surface indexed = Surface::Bitmap(4, 4, BMF_8BPP);
  const SIZEL size{4, 4};
  const POINTL origin{0, 0};
  const RECTL destination{0, 0, 4, 4};
  // Without a translation the palette indexes have no colours. The refusal comes before anything
  // is written, state included.
  EXPECT_EQ(RmBlitToStream(&pdev_, nullptr, indexed.get(), &size, &origin, &destination, nullptr, nullptr, nullptr,
                           kRmBlitSource, 0xCC),
            0);
  EXPECT_TRUE(Fresh().empty());
  EXPECT_EQ(Blt(0xCCCC, {0, 0, 4, 4}, indexed.get()), FALSE);
  // The device as source has no bits to send.
  Xlate trivial = Xlate::Trivial();
  EXPECT_EQ(Blt(0x6666, {0, 0, 4, 4}, device_.get(), nullptr, nullptr, nullptr, trivial.get()), FALSE);
  EXPECT_TRUE(Fresh().empty());
}

// --- Transparent blits and alpha blends ----------------------------------------

TEST(RmMaskBuildTest, ColourKeyMaskAndWhiteCopy) {
  // 24 bits with white in the translation: key pixels become white.
  Surface rgb = Surface::Bitmap(3, 2, BMF_24BPP);
  rgb.SetPixel(1, 0, 0x123456);
  rgb.SetPixel(2, 1, 0x123456);
  rgb.SetPixel(0, 1, 0x010203);
  Xlate trivial = Xlate::Trivial();
  // The mask builder changes the copy and the mask. Both belong to the test, which hands them back
  // through RmFreeWorkSurface.
  SURFOBJ* copy = RmCopySurface(rgb.get());
  SURFOBJ* mask = RmCreateMaskSurface(rgb.get());
  ASSERT_TRUE(copy && mask);
  // Mask rows are packed to whole bytes and not padded to four, so three pixels take one byte and
  // bits[1] below is already row 1.
  EXPECT_EQ(mask->lDelta, 1);
  int white = -1;
  ASSERT_EQ(RmBuildColorKeyMask(rgb.get(), trivial.get(), 0x123456, copy, mask, &white), 1);
  EXPECT_EQ(white, 1);
  const BYTE* bits = static_cast<const BYTE*>(mask->pvScan0);
  // A set bit means the pixel is drawn, a cleared one that it is left out. Pixel 0 is the highest
  // bit, so pixel 1 clears 0x40 and 0xFF becomes 0xBF. The unused bits at the end of the row stay
  // set.
  EXPECT_EQ(bits[0], 0xBF);  // pixel 1 of row 0 cleared
  EXPECT_EQ(bits[1], 0xDF);  // pixel 2 of row 1
  const BYTE* row0 = static_cast<const BYTE*>(copy->pvScan0);
  EXPECT_EQ(Bytes(row0 + 3, row0 + 6), Bytes({0xFF, 0xFF, 0xFF}));
  // Steps by the copy's own row length, which for a 24-bit surface may hold padding behind the
  // three pixels.
  const BYTE* row1 = row0 + copy->lDelta;
  EXPECT_EQ(Bytes(row1, row1 + 3), Bytes({0x03, 0x02, 0x01}));  // not the key: unchanged
  RmFreeWorkSurface(copy);
  RmFreeWorkSurface(mask);

  // 8 bits whose palette has no white: the copy keeps its pixels.
  Surface indexed = Surface::Bitmap(4, 1, BMF_8BPP);
  indexed.SetPixel(2, 0, 1);
  Xlate palette = Xlate::Table({0x000000, 0x00FF00, 0x808080});
  copy = RmCopySurface(indexed.get());
  mask = RmCreateMaskSurface(indexed.get());
  // The key is a value of the source, here palette index 1, and not a translated colour.
  ASSERT_EQ(RmBuildColorKeyMask(indexed.get(), palette.get(), 1, copy, mask, &white), 1);
  EXPECT_EQ(white, 0);
  EXPECT_EQ(static_cast<const BYTE*>(mask->pvScan0)[0], 0xDF);
  // Pixel 2 keeps its index although it is the key. With no white to put there, the caller has to
  // draw with another sequence of ROPs, which it learns from white being 0.
  EXPECT_EQ(static_cast<const BYTE*>(copy->pvScan0)[2], 1);
  RmFreeWorkSurface(copy);
  RmFreeWorkSurface(mask);
}

TEST(RmMaskBuildTest, AlphaBelowHalfIsLeftOut) {
  Surface argb = Surface::Bitmap(3, 1, BMF_32BPP);
  BYTE* row = argb.Row(0);
  // Four bytes a pixel, the last one alpha. 0x7F and 0x80 lie on either side of the limit: the
  // first pixel is left out, the second kept.
  const Bytes pixels = {1, 2, 3, 0x7F, 4, 5, 6, 0x80, 7, 8, 9, 0x00};
  std::copy(pixels.begin(), pixels.end(), row);
  SURFOBJ* copy = RmCopySurface(argb.get());
  SURFOBJ* mask = RmCreateMaskSurface(argb.get());
  int white = -1;
  ASSERT_EQ(RmBuildAlphaMask(argb.get(), nullptr, copy, mask, &white), 1);
  EXPECT_EQ(white, 1);
  // Pixels 0 and 2 clear 0x80 and 0x20: 0xFF - 0xA0 = 0x5F.
  EXPECT_EQ(static_cast<const BYTE*>(mask->pvScan0)[0], 0x5F);  // pixels 0 and 2 cleared
  const BYTE* c = static_cast<const BYTE*>(copy->pvScan0);
  // Pixels left out become white with alpha 0; the one kept is not changed in any byte.
  EXPECT_EQ(Bytes(c, c + 12), Bytes({0xFF, 0xFF, 0xFF, 0, 4, 5, 6, 0x80, 0xFF, 0xFF, 0xFF, 0}));
  RmFreeWorkSurface(copy);
  RmFreeWorkSurface(mask);
  Surface rgb = Surface::Bitmap(3, 1, BMF_24BPP);
  EXPECT_EQ(RmBuildAlphaMask(rgb.get(), nullptr, copy, mask, &white), 0);
}

TEST(RmMaskBuildTest, WhiteValuesByFormat) {
  Surface one = Surface::Bitmap(1, 1, BMF_1BPP), sixteen = Surface::Bitmap(1, 1, BMF_16BPP),
          full = Surface::Bitmap(1, 1, BMF_32BPP);
  // The answer is the source value that translates to white, here index 1, and -1 when no entry
  // does.
  EXPECT_EQ(RmFindWhiteValue(one.get(), Xlate::Table({0x000000, 0xFFFFFF}).get()), 1);
  EXPECT_EQ(RmFindWhiteValue(one.get(), Xlate::Table({0x000000, 0xFF0000}).get()), -1);
  Xlate five = Xlate::Function([](ULONG v) { return v == 0x7FFF ? 0xFFFFFFu & 0xFFFFFF : 0u; });
  EXPECT_EQ(RmFindWhiteValue(sixteen.get(), five.get()), 0x7FFF);
  // Only 0xFFFFFF00 shifted right by 8 gives white. The answer is an int with that bit pattern,
  // hence -256; a negative number other than -1 is a value found.
  Xlate shifted = Xlate::Function([](ULONG v) { return v >> 8; });
  EXPECT_EQ(RmFindWhiteValue(full.get(), shifted.get()), -256);
}

// The capability bits: "Type2" (3) draws both through masks, "Type4" (0)
// neither; the engine is not asked either.
TEST_F(RmBitBltTest, TransparentBltDrawsThroughTheMask) {
  pdev_.job_attributes.transparency_method = 3;
  Surface picture = Flat(4, 2, 0x204080);
  picture.SetPixel(1, 1, 0x00FF00);
  Xlate trivial = Xlate::Trivial();
  RECTL destination{0, 0, 4, 2}, source{0, 0, 4, 2};
  ASSERT_EQ(RmTransparentBlt(device_.get(), picture.get(), nullptr, trivial.get(), &destination, &source, 0x00FF00, 0),
            TRUE);
  auto ops = Ops();
  // The OR with the mask turns the pixels to draw white and leaves the key pixels' destination
  // alone. The AND then puts the picture's colours on the white; its key pixels are white
  // themselves and change nothing. The order matters: the AND needs the white ground.
  EXPECT_EQ(Rops(ops), (std::vector<long long>{0xEE, 0x88}));  // white found: mask OR, copy AND
  EXPECT_EQ(All(ops, xl::op::kBeginImage).size(), 2u);
  EXPECT_TRUE(EngCalls().empty());

  Surface indexed = Surface::Bitmap(4, 2, BMF_8BPP);
  Xlate palette = Xlate::Table({0x000000, 0x00FF00});
  ASSERT_EQ(RmTransparentBlt(device_.get(), indexed.get(), nullptr, palette.get(), &destination, &source, 1, 0), TRUE);
  // Without a white in the palette the key pixels cannot be made neutral, so three steps do it.
  // XOR mixes picture and destination, 0x22 clears the result where the mask is 1, and the second
  // XOR leaves the picture's pixel there. At key pixels the two XORs cancel out and the
  // destination is back.
  EXPECT_EQ(Rops(Ops()), (std::vector<long long>{0x66, 0x22, 0x66}));

  pdev_.job_attributes.transparency_method = 0;
  BLENDOBJ blend{{AC_SRC_OVER, 0, 0x80, 0}};
  EXPECT_EQ(RmTransparentBlt(device_.get(), picture.get(), nullptr, trivial.get(), &destination, &source, 0, 0), FALSE);
  EXPECT_EQ(RmAlphaBlend(device_.get(), picture.get(), nullptr, trivial.get(), &destination, &source, &blend), FALSE);
  EXPECT_TRUE(Fresh().empty());
  EXPECT_TRUE(EngCalls().empty());
}

TEST_F(RmBitBltTest, PerPixelAlphaOfA24BitSourceGoesToTheEngine) {
  pdev_.job_attributes.transparency_method = 1;
  Surface picture = Flat(4, 2, 0x204080);
  Xlate trivial = Xlate::Trivial();
  RECTL destination{0, 0, 4, 2}, source{0, 0, 4, 2};
  // AC_SRC_ALPHA asks for an alpha value in each pixel, which a 24-bit source does not have.
  BLENDOBJ blend{{AC_SRC_OVER, 0, 0xFF, AC_SRC_ALPHA}};
  EXPECT_EQ(RmAlphaBlend(device_.get(), picture.get(), nullptr, trivial.get(), &destination, &source, &blend), TRUE);
  const auto calls = EngCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "EngAlphaBlend");
  EXPECT_TRUE(Fresh().empty());
  // A 32-bit source is drawn by the render core through its alpha mask.
  plat::ddi::ClearEngCalls();
  Surface argb = Surface::Bitmap(4, 2, BMF_32BPP);
  EXPECT_EQ(RmAlphaBlend(device_.get(), argb.get(), nullptr, trivial.get(), &destination, &source, &blend), TRUE);
  EXPECT_TRUE(EngCalls().empty());
  // The same pair of ROPs as for a colour-key blit that found white: mask first, then the copy.
  EXPECT_EQ(Rops(Ops()), (std::vector<long long>{0xEE, 0x88}));
}

// --- Brush realisation -----------------------------------------------------------

TEST_F(RmBitBltTest, RealisedBrushRecords) {
  // 16 bits, 3 x 2: each pixel v translates to 0x00RRGGBB = v * 0x010101.
  Surface pattern = Surface::Bitmap(3, 2, BMF_16BPP);
  // The pixels run from 1 to 6 over both rows, so a swapped row or column shows in the bytes
  // below.
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) pattern.SetPixel(x, y, static_cast<ULONG>(1 + x + 3 * y));
  Xlate grey = Xlate::Function([](ULONG v) { return v * 0x010101u; });
  BRUSHOBJ* brush = nullptr;
  Brush holder = Brush::Pattern(pattern, grey, HS_DDI_MAX, device_);
  brush = holder.get();
  // Called directly, without the brush's own callback, so that the record can be read from
  // pvRbrush afterwards.
  ASSERT_EQ(RmRealizeBrush(brush, device_.get(), pattern.get(), nullptr, grey.get(), HS_DDI_MAX), TRUE);
  const auto* record = static_cast<const RmRealizedBrush*>(brush->pvRbrush);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->width, 3);
  EXPECT_EQ(record->height, 2);
  // The 16-bit pattern is stored translated to 24 bits: 5 is BMF_24BPP.
  EXPECT_EQ(record->format, 5);
  EXPECT_EQ(record->flags, 1u);  // top-down, bit 0 set
  EXPECT_EQ(record->palette_count, 0);
  // Offsets count from the start of the record: 28 bytes of header, then two rows of 3 x 3 = 9
  // bytes, each padded to 12.
  EXPECT_EQ(record->palette_offset, 28 + 24);
  const BYTE* rows = RmRealizedBrushRows(record);
  EXPECT_EQ(Bytes(rows, rows + 24), Bytes({1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 4, 4, 4, 5, 5, 5, 6, 6, 6, 0, 0, 0}));

  // A hatch carries its palette only.
  Brush hatch_holder = Brush::Pattern(pattern, Xlate::Table({0x0000FF, 0xFFFFFF}), 2, device_);
  Xlate table = Xlate::Table({0x0000FF, 0xFFFFFF});
  // A hatch number below HS_DDI_MAX selects the hatch form of the record. Width and format stay 0,
  // and with no rows stored the palette follows the header directly, at 28.
  ASSERT_EQ(RmRealizeBrush(hatch_holder.get(), device_.get(), pattern.get(), nullptr, table.get(), 2), TRUE);
  const auto* hatch = static_cast<const RmRealizedBrush*>(hatch_holder.get()->pvRbrush);
  EXPECT_EQ(hatch->width, 0);
  EXPECT_EQ(hatch->format, 0);
  EXPECT_EQ(hatch->hatch, 2);
  EXPECT_EQ(hatch->palette_count, 2);
  EXPECT_EQ(hatch->palette_offset, 28);
  const BYTE* entries = reinterpret_cast<const BYTE*>(hatch) + 28;
  // Each entry is the translated value with its low byte first: 0x0000FF is stored as FF 00 00 00.
  EXPECT_EQ(Bytes(entries, entries + 8), Bytes({0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}));

  // No PDEV behind the target; an 8-bit-RLE pattern cannot be realised.
  Surface stray = Surface::Device(10, 10, nullptr);
  SetLastError(0);
  EXPECT_EQ(RmRealizeBrush(brush, stray.get(), pattern.get(), nullptr, grey.get(), HS_DDI_MAX), FALSE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Copies just the surface's description, which still points at the pattern's pixels; only the
  // format is changed, and pattern itself stays as it was.
  SURFOBJ odd = *pattern.get();
  odd.iBitmapFormat = BMF_8RLE;
  SetLastError(0);
  EXPECT_EQ(RmRealizeBrush(brush, device_.get(), &odd, nullptr, grey.get(), HS_DDI_MAX), FALSE);
  // Unlike the missing device, an unsupported format sets no error code: FALSE is the only sign.
  EXPECT_EQ(GetLastError(), 0u);
}

}  // namespace
