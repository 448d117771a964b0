/*
 * Drives the setters that write PCL XL graphics state and checks both the operators they put into
 * the stream and the state cached in pdev_.gstate. A setter whose value matches the cache should
 * write nothing, so many tests make the same call twice and count the operators. The fresh bytes
 * are taken out by Written(), directly or through Names(), which decodes them as the body of a
 * page. Taking them out consumes them, so each check covers only the calls made since the previous
 * one. Other tests cover what is written regardless of the cache, what empties the cache, and what
 * a refused or failed call leaves behind.
 */
#include "render/core/graphics/rm_gstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rm_stream_test_util.h"
#include "support/pclxl/pclxl_checker.h"
#include "support/pclxl/pclxl_decoder.h"

namespace {

namespace xl = qvtest::pclxl;

// Keeps one position, seen_, over the stream that pdev_ writes to. The stream itself is never
// rewound between checks.
class RmGStateTest : public qvtest::StreamFixture {
 protected:
  void SetUp() override {
    StreamFixture::SetUp();
    // After the reset the cache matches no real value, so the first call of a setter in a test
    // does write.
    RmResetGraphicsState(&pdev_);
  }
  // The operators written since the last call, decoded as a page body.
  std::vector<xl::Operation> Written() {
    // Flushed() gives the whole stream from its start, so the bytes already handed out are skipped
    // by seen_, which then moves to the new end.
    const std::vector<BYTE> all = Flushed();
    const std::vector<BYTE> fresh(all.begin() + static_cast<long>(seen_), all.end());
    seen_ = all.size();
    // A page body: wrap it so that the decoder reads it in a page.
    std::vector<BYTE> stream = qvtest::TextBytes(") HP-PCL XL;2;1;test\n");
    // Opens the page around the fresh bytes. The operators involved are dropped again by the
    // filter below, so they never count in a test's results.
    const auto begin =
        qvtest::Bytes({0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0x41, 0xC0, 0x00, 0xF8,
                       0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48, 0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0x43});
    stream.insert(stream.end(), begin.begin(), begin.end());
    stream.insert(stream.end(), fresh.begin(), fresh.end());
    const auto end = qvtest::Bytes({0x44, 0x49, 0x42});
    stream.insert(stream.end(), end.begin(), end.end());
    const xl::Decoded decoded = xl::Decode(stream);
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(decoded.ok) << decoded.error;
    // The operators as a printer reads them; the state they rely on was set
    // by calls before the body.
    const xl::CheckReport check = xl::CheckOperators(stream);
    EXPECT_TRUE(check.ok()) << check.Text();
    std::vector<xl::Operation> body;
    for (const auto& op : decoded.operations)
      if (op.code != xl::op::kBeginSession && op.code != xl::op::kOpenDataSource && op.code != xl::op::kBeginPage &&
          op.code != xl::op::kEndPage && op.code != xl::op::kCloseDataSource && op.code != xl::op::kEndSession)
        body.push_back(op);
    return body;
  }
  // Joins the operator names with single spaces, in stream order. It goes through Written(), so a
  // test can call either one for a given stretch of output, not both.
  std::string Names() {
    std::string out;
    for (const auto& op : Written()) out += (out.empty() ? "" : " ") + op.Name();
    return out;
  }
  std::size_t seen_ = 0;
};

TEST_F(RmGStateTest, SameGreyTwiceWritesOnce) {
  ASSERT_EQ(RmXlSetColorSpace(&pdev_, 1), 0);
  ASSERT_EQ(RmXlSetBrushGray(&pdev_, 128), 0);
  ASSERT_EQ(RmXlSetBrushGray(&pdev_, 128), 0);
  const auto ops = Written();
  // Three calls leave two operators, the colour space and one brush: the second 128 equals the
  // cached grey. The 129 below differs from it and is written.
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[1].code, xl::op::kSetBrushSource);
  EXPECT_EQ(ops[1].Find(xl::attr::kGrayLevel)->Int(), 128);
  ASSERT_EQ(RmXlSetBrushGray(&pdev_, 129), 0);
  EXPECT_EQ(Names(), "SetBrushSource");
}

TEST_F(RmGStateTest, ColourSpaceChangeForgetsBrushAndPen) {
  ASSERT_EQ(RmXlSetColorSpace(&pdev_, 1), 0);
  ASSERT_EQ(RmXlSetBrushGray(&pdev_, 0), 0);
  ASSERT_EQ(RmXlSetPenGray(&pdev_, 0), 0);
  // Called only to move past the first three operators, so that the count below starts at the
  // change of colour space.
  Written();
  ASSERT_EQ(RmXlSetColorSpace(&pdev_, 2), 0);
  ASSERT_EQ(RmXlSetBrushRgb(&pdev_, 1, 2, 3), 0);
  // The pen was set to grey 0 before the change, yet the cache no longer knows it. If it did, the
  // same grey 0 on the next line would be skipped, although the printer has to be told the pen
  // again in the new colour space.
  EXPECT_EQ(pdev_.gstate.pen.kind, kRmSourceUnknown);
  ASSERT_EQ(RmXlSetPenGray(&pdev_, 0), 0);  // written again
  // Colour space 2 is already current, so this call writes nothing and, of the four calls since
  // the change began, three leave an operator.
  ASSERT_EQ(RmXlSetColorSpace(&pdev_, 2), 0);
  const auto ops = Written();
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].code, xl::op::kSetColorSpace);
  EXPECT_EQ(ops[1].Find(xl::attr::kRGBColor)->numbers, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(ops[2].code, xl::op::kSetPenSource);
  // GrayLevel is read under the grey colour space only: under RGB the grey
  // pen is its RGB colour.
  ASSERT_NE(ops[2].Find(xl::attr::kRGBColor), nullptr);
  EXPECT_EQ(ops[2].Find(xl::attr::kRGBColor)->numbers, (std::vector<double>{0, 0, 0}));
}

// A dash of up to 20 entries is remembered and its repetition skipped. One of 21 entries is
// written each time, so two equal calls give two operators.
TEST_F(RmGStateTest, LongDashesAreAlwaysWritten) {
  const std::vector<WORD> twenty(20, 3), twenty_one(21, 3);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(RmXlSetLineDash(&pdev_, 20, twenty.data(), 0), 0);
  EXPECT_EQ(Names(), "SetLineDash");
  for (int i = 0; i < 2; ++i) ASSERT_EQ(RmXlSetLineDash(&pdev_, 21, twenty_one.data(), 0), 0);
  EXPECT_EQ(Names(), "SetLineDash SetLineDash");
  // The dash written last is the one with 21 entries, so this one is written again, now with its
  // offset.
  ASSERT_EQ(RmXlSetLineDash(&pdev_, 20, twenty.data(), 5), 0);
  const auto ops = Written();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].Find(xl::attr::kDashOffset)->Int(), 5);
  // A solid line goes out through the same SetLineDash operator and is cached too: two calls give
  // one.
  ASSERT_EQ(RmXlSetSolidLine(&pdev_), 0);
  ASSERT_EQ(RmXlSetSolidLine(&pdev_), 0);
  EXPECT_EQ(Names(), "SetLineDash");
}

TEST_F(RmGStateTest, EachStateOperatorOnlyOnChange) {
  struct Case {
    const char* name;
    int (*write)(RmPDEV*);
  };
  // The lambdas capture nothing and so convert to plain function pointers. Each value has to
  // differ from the state after a reset, or the first call would write nothing. The name is that
  // of the operator, which may differ from the setter's: the pattern mode goes out as
  // SetPaintTxMode, a null brush as SetBrushSource.
  const Case cases[] = {
      {"SetROP", [](RmPDEV* p) { return RmXlSetROP(p, 0xCC); }},
      {"SetFillMode", [](RmPDEV* p) { return RmXlSetFillMode(p, 1); }},
      {"SetMiterLimit", [](RmPDEV* p) { return RmXlSetMiterLimit(p, 10); }},
      {"SetLineCap", [](RmPDEV* p) { return RmXlSetLineCap(p, 1); }},
      {"SetLineJoin", [](RmPDEV* p) { return RmXlSetLineJoin(p, 2); }},
      {"SetPenWidth", [](RmPDEV* p) { return RmXlSetPenWidth(p, 300); }},
      {"SetPaintTxMode", [](RmPDEV* p) { return RmXlSetPatternTxMode(p, 1); }},
      {"SetSourceTxMode", [](RmPDEV* p) { return RmXlSetSourceTxMode(p, 1); }},
      {"SetClipMode", [](RmPDEV* p) { return RmXlSetClipMode(p); }},
      {"SetBrushSource", [](RmPDEV* p) { return RmXlSetNullBrush(p); }},
      {"SetPenSource", [](RmPDEV* p) { return RmXlSetNullPen(p); }},
      {"SetClipToPage", [](RmPDEV* p) { return RmXlSetClipToPage(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.write(&pdev_), 0);
    ASSERT_EQ(c.write(&pdev_), 0);
    EXPECT_EQ(Names(), c.name);
  }
  // After a reset every one is written again; the first ROP always.
  RmResetGraphicsState(&pdev_);
  // The same 0xCC was written in the loop above; only the reset between them makes it go out
  // again.
  ASSERT_EQ(RmXlSetROP(&pdev_, 0xCC), 0);
  EXPECT_EQ(Names(), "SetROP");
  // The clip path replaces every time.
  ASSERT_EQ(RmXlSetClipReplace(&pdev_), 0);
  ASSERT_EQ(RmXlSetClipReplace(&pdev_), 0);
  EXPECT_EQ(Names(), "SetClipReplace SetClipReplace");
}

TEST_F(RmGStateTest, ClipRectangleFitsLargeCoordinates) {
  ASSERT_EQ(RmXlSetClipRectangle(&pdev_, -1, 0, 10, 10), 0);
  ASSERT_EQ(RmXlSetClipRectangle(&pdev_, -1, 0, 10, 10), 0);
  auto ops = Written();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].Find(xl::attr::kBoundingBox)->numbers, (std::vector<double>{-1, 0, 10, 10}));
  // 40000 is beyond the signed 16-bit limit of 32767, so the origin is first moved to the middle
  // of the rectangle, (40000 / 2, 100 / 2) = (20000, 50). Measured from there the box runs from
  // (-20000, -50) to (20000, 50), and each coordinate fits.
  ASSERT_EQ(RmXlSetClipRectangle(&pdev_, 0, 0, 40000, 100), 0);
  ops = Written();
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].code, xl::op::kSetPageOrigin);
  EXPECT_EQ(ops[0].Find(xl::attr::kPageOrigin)->numbers, (std::vector<double>{20000, 50}));
  EXPECT_EQ(ops[1].Find(xl::attr::kBoundingBox)->numbers, (std::vector<double>{-20000, -50, 20000, 50}));
  // The origin is moved back by the same amount, or all that is drawn afterwards would be shifted
  // by (20000, 50).
  EXPECT_EQ(ops[2].Find(xl::attr::kPageOrigin)->numbers, (std::vector<double>{-20000, -50}));
  EXPECT_EQ(pdev_.gstate.clip_kind, kRmClipRectangle);
}

TEST_F(RmGStateTest, PalettesArePaddedAndBounded) {
  const std::vector<BYTE> palette = {0, 0, 0, 255, 255, 255, 9, 9, 9};
  // The arguments are colour space, palette depth, image depth, length in bytes and data. A 4-bit
  // image has 16 pixel values, and at three bytes for each RGB entry the 9 bytes given are filled
  // up to 48.
  ASSERT_EQ(RmXlSetColorSpacePalette(&pdev_, 2, 2, 1, 9, palette.data()), 0);
  ASSERT_EQ(RmXlSetColorSpacePalette(&pdev_, 2, 2, 1, 9, palette.data()), 0);
  const auto ops = Written();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].Find(xl::attr::kPaletteData)->numbers.size(), 48u);
  // The longest palettes are 256 * 3 = 768 bytes for RGB and 256 for grey; one byte more is
  // refused, not cut. Refused calls write nothing, as the empty Written() at the end shows.
  const std::vector<BYTE> too_long(769, 1);
  EXPECT_EQ(RmXlSetColorSpacePalette(&pdev_, 2, 2, 2, 769, too_long.data()), -1);
  EXPECT_EQ(RmXlSetColorSpacePalette(&pdev_, 1, 2, 2, 257, too_long.data()), -1);
  EXPECT_EQ(RmXlSetColorSpacePalette(&pdev_, 1, 2, 3, 2, palette.data()), -1);  // no such depth
  EXPECT_TRUE(Written().empty());
}

// The palette holds one entry for every pixel value of the image it serves,
// whatever the length of the colour table it was made from: a printer
// refuses an indexed image whose palette has another length.
TEST_F(RmGStateTest, APaletteHasAnEntryForEveryPixelValueOfTheImage) {
  const std::vector<BYTE> table = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  // Image depths 0, 1 and 2 mean 1, 4 and 8 bits, hence 2, 16 and 256 entries, of one byte for
  // grey and three for RGB. The expected size is the product: 8-bit RGB gives 256 * 3 = 768.
  const struct {
    BYTE color_space, image_depth;
    WORD length;
    std::size_t written;
  } cases[] = {
      {1, 2, 2, 256},  // 8-bit grey image, two-entry table
      {2, 2, 6, 768},  // 8-bit RGB image, two entries
      {2, 1, 6, 48},   // 4-bit RGB image, two entries
      {1, 1, 2, 16},   // 4-bit grey
      {2, 0, 12, 6},   // 1-bit RGB image of a four-entry table: two entries kept
      {1, 0, 2, 2},    // 1-bit grey
  };
  for (const auto& c : cases) {
    // Without the reset a case could be skipped as equal to the palette before it.
    RmResetGraphicsState(&pdev_);
    ASSERT_EQ(RmXlSetColorSpacePalette(&pdev_, c.color_space, 2, c.image_depth, c.length, table.data()), 0);
    const auto ops = Written();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].Find(xl::attr::kPaletteDepth)->Int(), 2);
    const auto& data = ops[0].Find(xl::attr::kPaletteData)->numbers;
    ASSERT_EQ(data.size(), c.written) << int(c.color_space) << " " << int(c.image_depth);
    // Bytes from the table come first and zeros fill the rest. A 12-byte table for a 1-bit RGB
    // image keeps 6 bytes, while a 2-byte table for an 8-bit grey image keeps 2 and gains 254
    // zeros.
    const std::size_t kept = std::min<std::size_t>(c.length, c.written);
    for (std::size_t i = 0; i < c.written; ++i) EXPECT_EQ(data[i], i < kept ? table[i] : 0) << i;
  }
  // The same table for an image of another depth is another palette.
  RmResetGraphicsState(&pdev_);
  // The first two calls differ in image depth alone and both write; the third repeats the second
  // and is skipped.
  ASSERT_EQ(RmXlSetColorSpacePalette(&pdev_, 1, 2, 0, 2, table.data()), 0);
  ASSERT_EQ(RmXlSetColorSpacePalette(&pdev_, 1, 2, 2, 2, table.data()), 0);
  ASSERT_EQ(RmXlSetColorSpacePalette(&pdev_, 1, 2, 2, 2, table.data()), 0);
  EXPECT_EQ(Written().size(), 2u);
}

TEST_F(RmGStateTest, BrushPatternIsDefinedOnceAndDecodes) {
  const std::vector<BYTE> data(8 * 8, 0x80);
  RmXlPattern pattern{};
  pattern.color_space = 1;
  pattern.color_mapping = 0;
  pattern.color_depth = 2;  // 8 bits
  pattern.width = 8;
  pattern.height = 8;
  pattern.destination_width = 8;
  pattern.destination_height = 8;
  pattern.pad_bytes_multiple = 1;
  // Eight one-byte pixels in a row, padded to a multiple of 1, need no padding: 8 * 8 = 64 bytes.
  pattern.data_length = static_cast<DWORD>(data.size());
  pattern.data = data.data();
  pattern.origin_x = 2;
  ASSERT_EQ(RmXlSetBrushPattern(&pdev_, &pattern), 0);
  ASSERT_EQ(RmXlSetBrushPattern(&pdev_, &pattern), 0);
  // All five operators come from the first call, which also sets the colour space the pattern
  // needs. The second call neither downloads the pattern nor selects it again.
  EXPECT_EQ(Names(), "SetColorSpace BeginRastPattern ReadRastPattern EndRastPattern SetBrushSource");
  EXPECT_EQ(pdev_.gstate.brush.kind, kRmSourcePattern);
}

// The cache may change only once the operator has been written. Otherwise a later call with the
// same value would be skipped, although the printer never received it.
TEST_F(RmGStateTest, FailedWriteKeepsTheCache) {
  ASSERT_EQ(RmStreamClose(stream()), 0);
  EXPECT_EQ(RmXlSetROP(&pdev_, 0xCC), -1);
  // Still the value left by the reset, which no one-byte ROP can equal.
  EXPECT_EQ(pdev_.gstate.rop3, 0xFFFF);
  EXPECT_EQ(RmXlSetBrushGray(&pdev_, 1), -1);
  EXPECT_EQ(pdev_.gstate.brush.kind, kRmSourceUnknown);
}

}  // namespace
