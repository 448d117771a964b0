/*
 * Exercises the path an image takes to the printer stream, first through the row helpers on byte
 * arrays written by hand, then through whole images. The fixture gives the device an image work
 * file; a test builds a source bitmap, sends it with RmOutputImage or RmOutputMonoImage, and
 * decodes the bytes into PCL XL operations to compare names, attributes and pixel data. The device
 * and its buffers are shared by the draws of one test, so graphics state and output left by one
 * draw matter to the next. Expected rows are red first and, when uncompressed, padded to four
 * bytes.
 */
#include "render/core/colour/rm_image_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "platform/winddi.h"
#include "render/core/colour/rm_image_compress.h"
#include "render/core/page/rm_image_context.h"
#include "render/core/pclxl_codes.h"
#include "rm_draw_test_util.h"
#include "support/jpeg_peer.h"

namespace {

using Bytes = std::vector<BYTE>;
namespace pclxl = qvtest::pclxl;
using plat::ddi::Surface;
using plat::ddi::Xlate;

// The two arrays run in parallel, so an unknown format (0) and BMF_JPEG both have 0 bits per
// pixel. The kind of a translation depends on the pixel depth as well as on the function: the
// identity needs no work at 24 bits but goes pixel by pixel at 16 and 32.
TEST(RmImageRowsTest, BitsPerPixelAndTranslationKinds) {
  const ULONG formats[] = {0, BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP, BMF_JPEG};
  const DWORD bits[] = {0, 1, 4, 8, 16, 24, 32, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(RmBitsPerPixel(formats[i]), bits[i]) << formats[i];
  Xlate identity = Xlate::Trivial();
  // Exchanges the lowest and third bytes and keeps the middle one, so 0x00AABBCC becomes
  // 0x00CCBBAA.
  Xlate swap = Xlate::Function([](ULONG c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); });
  // Differs from the identity in the top byte, which it clears. That is what separates
  // kRmXlateDropFourth from kRmXlateEach at 32 bits.
  Xlate drop = Xlate::Function([](ULONG c) { return c & 0xFFFFFF; });
  EXPECT_EQ(RmXlateKind(identity.get(), 24), kRmXlateNone);
  EXPECT_EQ(RmXlateKind(identity.get(), 32), kRmXlateEach);
  EXPECT_EQ(RmXlateKind(drop.get(), 32), kRmXlateDropFourth);
  EXPECT_EQ(RmXlateKind(swap.get(), 24), kRmXlateSwap);
  EXPECT_EQ(RmXlateKind(identity.get(), 16), kRmXlateEach);
  EXPECT_EQ(RmXlateKind(identity.get(), 8), kRmXlateNone);
}

// Mirroring reverses pixels, not bytes. Below 8 bits the result is packed from the left again with
// the unused bits at the end, and at 24 bits the three bytes of a pixel keep their order.
TEST(RmImageRowsTest, MirrorsRowsOfEveryDepth) {
  Bytes one = {0xC8};  // pixels 1 1 0 0 1 of a 5-pixel row
  RmMirrorRow(one.data(), 5, 1, 1);
  EXPECT_EQ(one, (Bytes{0x98}));  // 1 0 0 1 1
  // Three pixels fill one and a half bytes. Reversing the nibbles alone would give 0C BA, so the
  // padding nibble has to move back to the end: CB A0.
  Bytes four = {0xAB, 0xC0};      // A B C
  RmMirrorRow(four.data(), 3, 2, 4);
  EXPECT_EQ(four, (Bytes{0xCB, 0xA0}));
  Bytes eight = {1, 2, 3};
  RmMirrorRow(eight.data(), 3, 3, 8);
  EXPECT_EQ(eight, (Bytes{3, 2, 1}));
  Bytes rgb = {1, 2, 3, 4, 5, 6};
  RmMirrorRow(rgb.data(), 2, 6, 24);
  EXPECT_EQ(rgb, (Bytes{4, 5, 6, 1, 2, 3}));
  Bytes shifted(2);
  const Bytes row = {0x0F, 0xF0, 0xAA};
  // Two bytes are written from three read, because each output byte joins the low bits of one
  // source byte to the high bits of the next: 0F and F0 give FF, F0 and AA give 0A. A caller must
  // have that extra source byte.
  RmShiftRow(row.data(), shifted.data(), 2, 4);
  EXPECT_EQ(shifted, (Bytes{0xFF, 0x0A}));
}

// The swap and drop kinds are pure byte moves, which is why these calls can pass no translation
// object. The kRmXlateEach call and the one-bit conversion need one to look colours up.
TEST(RmImageRowsTest, TranslatesRowsByKind) {
  const Bytes row24 = {1, 2, 3, 4, 5, 6};
  Bytes out(6);
  RmXlateRowTo24(row24.data(), out.data(), nullptr, kRmXlateSwap, 24, 2);
  EXPECT_EQ(out, (Bytes{3, 2, 1, 6, 5, 4}));
  const Bytes row32 = {1, 2, 3, 9, 4, 5, 6, 9};
  RmXlateRowTo24(row32.data(), out.data(), nullptr, kRmXlateDropFourth, 32, 2);
  EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 5, 6}));
  // 16 bits through the translation: 0x00RRGGBB of the pixel value.
  Xlate expand = Xlate::Function([](ULONG c) { return c == 0x1234 ? 0x00AABBCC : 0; });
  // A 16-bit pixel is stored low byte first, so these bytes are the value 0x1234. The translated
  // 0x00AABBCC is likewise written from its low byte up: CC, BB, AA.
  const Bytes row16 = {0x34, 0x12};
  RmXlateRowTo24(row16.data(), out.data(), expand.get(), kRmXlateEach, 16, 1);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{0xCC, 0xBB, 0xAA}));
  // To one bit: white pixels are 1.
  Xlate palette = Xlate::Table({0x000000, 0xFFFFFF, 0x808080});
  // Index 1 is white and gives a 1; black and the grey of index 2 both give 0. The first eight
  // pixels are 1 0 0 1 1 1 1 1, or 0x9F, and the ninth opens a second byte as its top bit, 0x80.
  const Bytes row8 = {1, 0, 2, 1, 1, 1, 1, 1, 1};
  Bytes bits(2);
  RmXlateRowTo1(row8.data(), bits.data(), palette.get(), kRmXlateNone, 8, 9);
  EXPECT_EQ(bits, (Bytes{0x9F, 0x80}));
}

// The answer is 1 when three things hold together: the source colours are pure black and white,
// the brush is solid, and the ROP is 0xB8 or 0xE2. These two ROPs use the source as a mask that
// chooses between brush and destination, whereas 0xCC copies the source itself.
TEST(RmImageRowsTest, BlackAndWhiteSources) {
  Surface one = Surface::Bitmap(8, 1, BMF_1BPP);
  Xlate bw = Xlate::Table({0x000000, 0xFFFFFF});
  Xlate red = Xlate::Table({0x0000FF, 0xFFFFFF});
  BRUSHOBJ solid{0x123456, nullptr, 0};
  // A colour of 0xFFFFFFFF in a BRUSHOBJ marks a brush that is not solid.
  BRUSHOBJ pattern{0xFFFFFFFF, nullptr, 0};
  const POINTL origin{0, 0};
  EXPECT_EQ(RmIsBlackWhiteSource(one.get(), &origin, bw.get(), &solid, 0xB8, 8, 1), 1);
  EXPECT_EQ(RmIsBlackWhiteSource(one.get(), &origin, bw.get(), &solid, 0xE2, 8, 1), 1);
  EXPECT_EQ(RmIsBlackWhiteSource(one.get(), &origin, red.get(), &solid, 0xB8, 8, 1), 0);
  EXPECT_EQ(RmIsBlackWhiteSource(one.get(), &origin, bw.get(), &pattern, 0xB8, 8, 1), 0);
  EXPECT_EQ(RmIsBlackWhiteSource(one.get(), &origin, bw.get(), &solid, 0xCC, 8, 1), 0);
  // Deeper sources: every pixel is tested.
  Surface rgb = Surface::Bitmap(3, 1, BMF_24BPP);
  rgb.SetPixel(1, 0, 0xFFFFFF);
  Xlate identity = Xlate::Trivial();
  EXPECT_EQ(RmIsBlackWhiteSource(rgb.get(), &origin, identity.get(), &solid, 0xB8, 3, 1), 1);
  // The grey pixel sits in the third column, so a width of 3 turns the answer to 0 while a width
  // of 2 leaves it outside the tested rectangle and the answer stays 1.
  rgb.SetPixel(2, 0, 0x808080);
  EXPECT_EQ(RmIsBlackWhiteSource(rgb.get(), &origin, identity.get(), &solid, 0xB8, 3, 1), 0);
  EXPECT_EQ(RmIsBlackWhiteSource(rgb.get(), &origin, identity.get(), &solid, 0xB8, 2, 1), 1);
}

// Fixture for whole images. It adds the image work file to the drawing fixture and starts with
// compression off, so a test can compare pixel bytes directly; tests of JPEG or lossless output
// change image_mode themselves.
class RmImageOutputTest : public qvtest::DrawFixture {
 protected:
  // The base set-up comes first because the work file is attached to the device it prepares. The
  // mode is set last, since pdev_.image is used here after RmCreateImageWorkFile has succeeded.
  void SetUp() override {
    DrawFixture::SetUp();
    ASSERT_EQ(RmCreateImageWorkFile(&pdev_), 0);
    pdev_.image->file.image_mode = kRmImageModeNone;
  }
  // Runs in the reverse order of SetUp: the work file is released while the device still exists.
  void TearDown() override {
    RmFreeImageWorkFile(&pdev_);
    DrawFixture::TearDown();
  }
  // A 24-bit bitmap whose pixel (x, y) is 0x00RRGGBB of red x * 10, green
  // y * 10 (both modulo 256), blue 7.
  static Surface Picture(LONG width, LONG height) {
    Surface s = Surface::Bitmap(width, height, BMF_24BPP);
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x)
        s.SetPixel(x, y, static_cast<ULONG>((x * 10 % 256) << 16 | (y * 10 % 256) << 8 | 7));
    return s;
  }
  // Sends the whole surface from its origin with an identity matrix and no scaler, and returns the
  // result of RmOutputImage. A plain_copy of 1 stands for SRCCOPY and 0 for another ROP; without a
  // translation the trivial one is used.
  int Draw(Surface& s, RECTL destination, int plain_copy = 1, XLATEOBJ* xlate = nullptr) {
    const SIZEL size{s.get()->sizlBitmap.cx, s.get()->sizlBitmap.cy};
    const POINTL origin{0, 0};
    const float matrix[6] = {1, 0, 0, 1, 0, 0};
    Xlate trivial = Xlate::Trivial();
    // Each image decoded alone states its colour space.
    RmResetGraphicsState(&pdev_);
    return RmOutputImage(&pdev_, s.get(), &size, &origin, &destination, xlate ? xlate : trivial.get(), matrix, nullptr,
                         nullptr, plain_copy);
  }
  // Joins the operation names with single spaces, so one comparison checks both which operations
  // were written and their order.
  static std::string Names(const std::vector<pclxl::Operation>& ops) {
    std::string out;
    for (const auto& op : ops) out += (out.empty() ? "" : " ") + op.Name();
    return out;
  }
  // Gives the first operation with this code, or null. The pointer leads into the given vector, so
  // a result taken from a temporary Ops() may be used only within the same statement.
  static const pclxl::Operation* Find(const std::vector<pclxl::Operation>& ops, std::uint8_t code) {
    for (const auto& op : ops)
      if (op.code == code) return &op;
    return nullptr;
  }
};

// The image is sent at its source size of 2 x 3 and the printer enlarges it: the rectangle
// 100..104 by 200..206 becomes a destination size of 4 x 6.
TEST_F(RmImageOutputTest, DirectImageGoesOutRedGreenBlueWithPaddedRows) {
  Surface s = Picture(2, 3);
  ASSERT_EQ(Draw(s, {100, 200, 104, 206}), 1);
  const auto ops = Ops();
  EXPECT_EQ(Names(ops), "SetCursor SetColorSpace BeginImage ReadImage EndImage");
  const auto* begin = Find(ops, pclxl::op::kBeginImage);
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(begin->Find(rmxl::attr::kSourceWidth)->Int(), 2);
  EXPECT_EQ(begin->Find(rmxl::attr::kSourceHeight)->Int(), 3);
  EXPECT_EQ(begin->Find(rmxl::attr::kDestinationSize)->Int(0), 4);
  EXPECT_EQ(begin->Find(rmxl::attr::kDestinationSize)->Int(1), 6);
  const auto* read = Find(ops, pclxl::op::kReadImage);
  ASSERT_NE(read, nullptr);
  // Rows of 6 bytes padded to 8; red first.
  EXPECT_EQ(read->data, (Bytes{0, 0, 7, 10, 0, 7, 0, 0, 0, 10, 7, 10, 10, 7, 0, 0, 0, 20, 7, 10, 20, 7, 0, 0}));
}

TEST_F(RmImageOutputTest, EachPictureOfAJobCarriesOnlyItsOwnPixels) {
  // A small picture after a larger one (its buffers kept from the first),
  // uncompressed and in JPEG.
  Surface large = Picture(30, 20);
  Surface small = Picture(2, 3);
  ASSERT_EQ(Draw(large, {0, 0, 30, 20}), 1);
  // Takes the large picture's output away, so that the Ops call below decodes the small picture
  // alone and Find cannot return the earlier ReadImage.
  Fresh();
  ASSERT_EQ(Draw(small, {100, 200, 104, 206}), 1);
  EXPECT_EQ(Find(Ops(), pclxl::op::kReadImage)->data,
            (Bytes{0, 0, 7, 10, 0, 7, 0, 0, 0, 10, 7, 10, 10, 7, 0, 0, 0, 20, 7, 10, 20, 7, 0, 0}));

  pdev_.image->file.image_mode = kRmImageModeJpeg;
  // Builds the pixels of Picture again as red, green, blue with no row padding, the form the
  // reference encoder takes. The casts to BYTE wrap like the modulo in Picture: column 29 has red
  // 290 % 256 = 34.
  const auto rgb_of = [](LONG width, LONG height) {
    Bytes rgb;
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x) rgb.insert(rgb.end(), {static_cast<BYTE>(x * 10), static_cast<BYTE>(y * 10), 7});
    return rgb;
  };
  Surface medium = Picture(20, 20);
  // The narrower picture follows the wider one, so pixels or a width kept from the 30-column image
  // would change its JPEG data.
  for (const auto& [surface, width, height] : {std::tuple<Surface*, LONG, LONG>{&large, 30, 20}, {&medium, 20, 20}}) {
    ASSERT_EQ(Draw(*surface, {0, 0, 2 * width, 2 * height}), 1);
    const auto ops = Ops();
    EXPECT_EQ(Find(ops, pclxl::op::kReadImage)->Find(rmxl::attr::kCompressMode)->Int(), 2);
    EXPECT_EQ(Find(ops, pclxl::op::kReadImage)->data, qvtest::LibjpegEncode(rgb_of(width, height), width, height, 3));
  }
}

// A destination whose right edge lies before its left, or bottom before its top, asks for a
// mirrored image. The pixels are reversed in the data, and the cursor goes to the smaller corner,
// here (100, 200).
TEST_F(RmImageOutputTest, MirroredDestinationsReverseRowsAndColumns) {
  Surface s = Picture(2, 2);
  // Right before left and bottom before top.
  ASSERT_EQ(Draw(s, {104, 206, 100, 200}), 1);
  const auto ops = Ops();
  const auto* read = Find(ops, pclxl::op::kReadImage);
  ASSERT_NE(read, nullptr);
  // Source row 1 comes first, read from column 1 to column 0: 10 10 7 then 0 10 7, and two bytes
  // of padding. Row 0 follows in the same way.
  EXPECT_EQ(read->data, (Bytes{10, 10, 7, 0, 10, 7, 0, 0, 10, 0, 7, 0, 0, 7, 0, 0}));
  const auto* cursor = Find(ops, pclxl::op::kSetCursor);
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->Find(rmxl::attr::kPoint)->Int(0), 100);
  EXPECT_EQ(cursor->Find(rmxl::attr::kPoint)->Int(1), 200);
}

// Turning needs both flags set below and an image that is large enough: 64 x 70 stays upright
// because of its width, while 65 x 66 is turned.
TEST_F(RmImageOutputTest, TurnedPagesTurnImagesOfSixtyFivePixelsAndMore) {
  pdev_.page.turn_images = 1;
  pdev_.image->may_turn = 1;
  Surface narrow = Picture(64, 70);
  ASSERT_EQ(Draw(narrow, {0, 0, 64, 70}), 1);
  EXPECT_EQ(Names(Ops()), "SetCursor SetColorSpace BeginImage ReadImage EndImage");
  Surface big = Picture(65, 66);
  ASSERT_EQ(Draw(big, {10, 20, 75, 86}), 1);
  const auto ops = Ops();
  // The page is turned by 90 before the image and by 270 after it. The two add up to a full
  // circle, so whatever is drawn next finds the page as it was.
  EXPECT_EQ(Names(ops), "SetPageRotation SetCursor SetColorSpace BeginImage ReadImage EndImage SetPageRotation");
  EXPECT_EQ(ops.front().Find(rmxl::attr::kPageAngle)->Int(), 90);
  EXPECT_EQ(ops.back().Find(rmxl::attr::kPageAngle)->Int(), 270);
  const auto* begin = Find(ops, pclxl::op::kBeginImage);
  EXPECT_EQ(begin->Find(rmxl::attr::kSourceWidth)->Int(), 66);
  EXPECT_EQ(begin->Find(rmxl::attr::kSourceHeight)->Int(), 65);
  EXPECT_EQ(begin->Find(rmxl::attr::kDestinationSize)->Int(0), 66);
  // The cursor: x = -(top + new destination width), y = left.
  const auto* cursor = Find(ops, pclxl::op::kSetCursor);
  EXPECT_EQ(cursor->Find(rmxl::attr::kPoint)->Int(0), -(20 + 66));
  EXPECT_EQ(cursor->Find(rmxl::attr::kPoint)->Int(1), 10);
  // The first turned row is the first source column read from the last row up.
  const auto* read = Find(ops, pclxl::op::kReadImage);
  ASSERT_GE(read->data.size(), 6u);
  // Green is y * 10 modulo 256, so row 65 gives 650 - 512 = 138 and row 64 gives 640 - 512 = 128.
  // Red stays 0 along the whole column.
  EXPECT_EQ(Bytes(read->data.begin(), read->data.begin() + 6), (Bytes{0, 138, 7, 0, 128, 7}));  // rows 65, 64
}

TEST_F(RmImageOutputTest, JpegModeWritesSrcCopyImagesAsLibjpegEncodesThemInRgbOrder) {
  pdev_.image->file.image_mode = kRmImageModeJpeg;
  Surface s = Picture(20, 20);  // 1200 bytes
  ASSERT_EQ(Draw(s, {0, 0, 40, 40}), 1);
  // The output is taken once and kept, because the test needs it twice: as raw bytes for the
  // search and, through Decode, as operations.
  const Bytes raw = Fresh();
  const Bytes modes = {0xC0, 0x02, 0xF8, 0x65, 0xC0, 0x03, 0xF8, 0x6E, 0xB1};
  EXPECT_NE(std::search(raw.begin(), raw.end(), modes.begin(), modes.end()), raw.end());
  const auto ops = Decode(raw);
  EXPECT_EQ(Names(ops), "SetCursor SetColorSpace BeginImage ReadImage EndImage");
  Bytes rgb;
  for (LONG y = 0; y < 20; ++y)
    for (LONG x = 0; x < 20; ++x) {
      rgb.push_back(static_cast<BYTE>(x * 10));
      rgb.push_back(static_cast<BYTE>(y * 10));
      rgb.push_back(7);
    }
  EXPECT_EQ(Find(ops, pclxl::op::kReadImage)->data, qvtest::LibjpegEncode(rgb, 20, 20, 3));
  // Another ROP than SRCCOPY: never JPEG.
  ASSERT_EQ(Draw(s, {0, 0, 40, 40}, 0), 1);
  EXPECT_EQ(Find(Ops(), pclxl::op::kReadImage)->Find(rmxl::attr::kCompressMode)->Int(), 0);
}

TEST_F(RmImageOutputTest, LosslessModeUsesDeltaRowForColourAndRunLengthForGrey) {
  pdev_.image->file.image_mode = kRmImageModeLossless;
  Surface s = Surface::Bitmap(40, 4, BMF_24BPP);
  // The three components differ, which keeps the image in colour, and the rows are all alike.
  for (LONG x = 0; x < 40; ++x)
    for (LONG y = 0; y < 4; ++y) s.SetPixel(x, y, 0x102030);
  ASSERT_EQ(Draw(s, {0, 0, 40, 4}), 1);
  EXPECT_EQ(Find(Ops(), pclxl::op::kReadImage)->Find(rmxl::attr::kCompressMode)->Int(), 3);
  // An 8-bit image of a black-and-white palette from a non-SRCCOPY blit is an
  // indexed grey image, and grey goes run-length.
  Surface grey = Surface::Bitmap(40, 4, BMF_8BPP);
  Xlate palette = Xlate::Table({0x000000, 0xFFFFFF});
  ASSERT_EQ(Draw(grey, {0, 0, 40, 4}, 0, palette.get()), 1);
  const auto ops = Ops();
  EXPECT_EQ(Names(ops), "SetCursor SetColorSpace BeginImage ReadImage EndImage");
  // Colour space 1 is grey and has one number per palette entry, hence 256 numbers below, where an
  // RGB palette of this depth would have 768.
  EXPECT_EQ(ops[1].Find(rmxl::attr::kColorSpace)->Int(), 1);
  // The 8-bit image reads 256 palette entries: the two of the table, then zeros.
  std::vector<double> entries(256, 0);
  entries[1] = 255;
  EXPECT_EQ(ops[1].Find(rmxl::attr::kPaletteData)->numbers, entries);
  EXPECT_EQ(Find(ops, pclxl::op::kBeginImage)->Find(rmxl::attr::kColorMapping)->Int(), 1);
  EXPECT_EQ(Find(ops, pclxl::op::kReadImage)->Find(rmxl::attr::kCompressMode)->Int(), 1);
}

// The bits of a mono source go out unchanged and the palette carries the meaning: here a 0 bit is
// white and a 1 bit black. Unlike RmOutputImage, this path sets the colour space before the
// cursor.
TEST_F(RmImageOutputTest, MonoImagesTakeTheirTwoColoursFromTheSource) {
  Surface s = Surface::Bitmap(10, 2, BMF_1BPP);
  s.SetPixel(0, 0, 1);
  s.SetPixel(9, 1, 1);
  Xlate palette = Xlate::Table({0xFFFFFF, 0x000000});  // 0 white, 1 black
  const SIZEL size{10, 2};
  const POINTL origin{0, 0};
  const RECTL destination{5, 5, 15, 7};
  ASSERT_EQ(RmOutputMonoImage(&pdev_, s.get(), &size, &origin, &destination, palette.get(), nullptr), 1);
  const auto ops = Ops();
  EXPECT_EQ(Names(ops), "SetColorSpace SetCursor BeginImage ReadImage EndImage");
  EXPECT_EQ(ops[0].Find(rmxl::attr::kPaletteData)->numbers, (std::vector<double>{255, 255, 255, 0, 0, 0}));
  EXPECT_EQ(Find(ops, pclxl::op::kBeginImage)->Find(rmxl::attr::kColorDepth)->Int(), 0);
  // Pixel 0 is the top bit of the first byte, 0x80, and pixel 9 is the second bit of the second
  // byte, 0x40. Ten pixels take two bytes, padded to four.
  EXPECT_EQ(Find(ops, pclxl::op::kReadImage)->data, (Bytes{0x80, 0x00, 0, 0, 0x00, 0x40, 0, 0}));
}

TEST_F(RmImageOutputTest, IndexedColourImagesCarryTheirPaletteRedFirst) {
  Surface s = Surface::Bitmap(4, 1, BMF_4BPP);
  s.SetPixel(0, 0, 1);
  s.SetPixel(3, 0, 2);
  Xlate palette = Xlate::Table({0x000000, 0x112233, 0xFFFFFF});
  ASSERT_EQ(Draw(s, {0, 0, 4, 1}, 1, palette.get()), 1);
  const auto ops = Ops();
  EXPECT_EQ(Names(ops), "SetCursor SetColorSpace BeginImage ReadImage EndImage");
  EXPECT_EQ(ops[1].Find(rmxl::attr::kColorSpace)->Int(), 2);
  const auto& entries = ops[1].Find(rmxl::attr::kPaletteData)->numbers;
  ASSERT_GE(entries.size(), 9u);
  // Each entry has three numbers, so entry 1 is at positions 3 to 5. Its table value 0x112233
  // comes out as 0x11, 0x22, 0x33, highest byte first.
  EXPECT_EQ(std::vector<double>(entries.begin() + 3, entries.begin() + 6), (std::vector<double>{0x11, 0x22, 0x33}));
  EXPECT_EQ(Find(ops, pclxl::op::kBeginImage)->Find(rmxl::attr::kColorMapping)->Int(), 1);
  EXPECT_EQ(Find(ops, pclxl::op::kBeginImage)->Find(rmxl::attr::kColorDepth)->Int(), 1);
  // Two 4-bit pixels share a byte with the left one in the high half: 1 0 0 2 packs to 10 02.
  EXPECT_EQ(Find(ops, pclxl::op::kReadImage)->data, (Bytes{0x10, 0x02, 0, 0}));
}

// Indexed images announce their palette as PaletteDepth e8Bit (2: a byte a
// component) with one entry for each pixel value of the image's depth,
// however many entries the source's colour table has.
TEST_F(RmImageOutputTest, IndexedImagesCarryAnEightBitPaletteOfTheirDepthsSize) {
  // The byte count is three times the number of values a pixel can hold: 2 * 3 = 6, 16 * 3 = 48
  // and 256 * 3 = 768. The last two cases have tables of two and five colours and still give the
  // same size.
  const struct {
    ULONG format;
    std::vector<ULONG> table;
    int color_depth;
    std::size_t palette_bytes;
  } cases[] = {
      {BMF_1BPP, {0x000000, 0xFF0000}, 0, 6},
      {BMF_4BPP, {0x000000, 0xFF0000}, 1, 48},
      {BMF_8BPP, {0x000000, 0xFF0000}, 2, 768},
      {BMF_8BPP, {0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0x445566}, 2, 768},
  };
  for (const auto& c : cases) {
    Surface s = Surface::Bitmap(8, 2, c.format);
    s.SetPixel(1, 0, 1);
    Xlate palette = Xlate::Table(c.table);
    ASSERT_EQ(Draw(s, {0, 0, 8, 2}, 1, palette.get()), 1);
    const auto ops = Ops();
    const auto* space = Find(ops, pclxl::op::kSetColorSpace);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->Find(rmxl::attr::kColorSpace)->Int(), 2);
    EXPECT_EQ(space->Find(rmxl::attr::kPaletteDepth)->Int(), 2) << c.format;
    const auto& data = space->Find(rmxl::attr::kPaletteData)->numbers;
    EXPECT_EQ(data.size(), c.palette_bytes) << c.format;
    ASSERT_GE(data.size(), 6u);
    EXPECT_EQ(std::vector<double>(data.begin() + 3, data.begin() + 6), (std::vector<double>{255, 0, 0}));
    EXPECT_EQ(Find(ops, pclxl::op::kBeginImage)->Find(rmxl::attr::kColorDepth)->Int(), c.color_depth);
  }
  // The two colours of a mono image.
  Surface mono = Surface::Bitmap(8, 1, BMF_1BPP);
  Xlate bw = Xlate::Table({0x000000, 0xFFFFFF});
  const SIZEL size{8, 1};
  const POINTL origin{0, 0};
  const RECTL destination{0, 0, 8, 1};
  // RmOutputMonoImage is called without Draw, so the state is reset here. The image then states
  // its own colour space, which the checks expect as the first operation.
  RmResetGraphicsState(&pdev_);
  ASSERT_EQ(RmOutputMonoImage(&pdev_, mono.get(), &size, &origin, &destination, bw.get(), nullptr), 1);
  const auto ops = Ops();
  EXPECT_EQ(ops[0].Find(rmxl::attr::kPaletteDepth)->Int(), 2);
  EXPECT_EQ(ops[0].Find(rmxl::attr::kPaletteData)->numbers.size(), 6u);
}

TEST_F(RmImageOutputTest, TheScalerReducesTheRowsAsTheyAreRead) {
  // 4 x 2 pixels to 2 x 1: each output pixel averages a 2 x 2 square.
  Surface s = Surface::Bitmap(4, 2, BMF_24BPP);
  const ULONG values[2][4] = {{0x000000, 0x040404, 0x101010, 0x202020}, {0x080808, 0x0C0C0C, 0x303030, 0x404040}};
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x) s.SetPixel(x, y, values[y][x]);
  RmImageScaler scaler{};
  scaler.mode = kRmScaleModeAverage;
  ASSERT_EQ(RmImageScalerInit(&scaler, 4, 2, 2, 1), 1);
  // Carries the reduced size of 2 x 1, which BeginImage must announce in place of the 4 x 2 of the
  // source.
  RmScalerState state{1, &scaler, 2, 1};
  const SIZEL size{4, 2};
  const POINTL origin{0, 0};
  const RECTL destination{0, 0, 8, 4};
  Xlate trivial = Xlate::Trivial();
  ASSERT_EQ(RmOutputImage(&pdev_, s.get(), &size, &origin, &destination, trivial.get(), nullptr, nullptr, &state, 1),
            1);
  // The test owns the scaler, and its buffers must last until RmOutputImage has returned.
  RmFreeScaleBuffers(&scaler);
  const auto ops = Ops();
  EXPECT_EQ(Find(ops, pclxl::op::kBeginImage)->Find(rmxl::attr::kSourceWidth)->Int(), 2);
  EXPECT_EQ(Find(ops, pclxl::op::kBeginImage)->Find(rmxl::attr::kSourceHeight)->Int(), 1);
  // (0 + 4 + 8 + 12) / 4 = 6 and (16 + 32 + 48 + 64) / 4 = 40.
  EXPECT_EQ(Find(ops, pclxl::op::kReadImage)->data, (Bytes{6, 6, 6, 40, 40, 40, 0, 0}));
}

// The source bytes are 0x18 and 0x20. Starting at pixel 3 shifts them left by three: 0x18 << 3
// joined with 0x20 >> 5 gives 0xC1, and the bits left of 0x20 give 0x00.
TEST_F(RmImageOutputTest, MonoSourcesStartingInsideAByteAreShifted) {
  Surface s = Surface::Bitmap(16, 1, BMF_1BPP);
  for (LONG x : {3, 4, 10}) s.SetPixel(x, 0, 1);
  Xlate palette = Xlate::Table({0x000000, 0xFFFFFF});
  const SIZEL size{9, 1};
  const POINTL origin{3, 0};
  const RECTL destination{0, 0, 9, 1};
  ASSERT_EQ(RmOutputMonoImage(&pdev_, s.get(), &size, &origin, &destination, palette.get(), nullptr), 1);
  // Pixels 3..11: 1 1 0 0 0 0 0 1 0.
  EXPECT_EQ(Find(Ops(), pclxl::op::kReadImage)->data, (Bytes{0xC1, 0x00, 0, 0}));
}

TEST_F(RmImageOutputTest, NoSurfaceIsDoneAndARectangleOutsideTheBitmapFails) {
  const RECTL destination{0, 0, 10, 10};
  EXPECT_EQ(RmOutputImage(&pdev_, nullptr, nullptr, nullptr, &destination, nullptr, nullptr, nullptr, nullptr, 1), 1);
  Surface s = Picture(4, 4);
  const SIZEL size{4, 4};
  const POINTL origin{1, 0};
  // Columns 1 to 4 are asked of a bitmap whose last column is 3, since 1 + 4 is greater than 4.
  // The call returns 0, and like the call without a surface it leaves the output empty.
  EXPECT_EQ(RmOutputImage(&pdev_, s.get(), &size, &origin, &destination, nullptr, nullptr, nullptr, nullptr, 1), 0);
  EXPECT_TRUE(Fresh().empty());
}

}  // namespace
