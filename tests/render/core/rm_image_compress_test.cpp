/*
 * Checks how image rows become PCL XL image data, from single codes up to whole images. The two
 * row coders are compared with codes worked out by hand, the block writer through the operators
 * decoded from the stream, and the JPEG path byte for byte with libjpeg's encoding. An image has
 * to be open before blocks are written and closed afterwards: WriteImage does both for the block
 * tests, while the JPEG writer opens the image itself and leaves the closing to its caller. A
 * declined JPEG leaves the description's state and the stream untouched, and many of the tests
 * rest on that.
 */
#include "render/core/colour/rm_image_compress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "render/core/graphics/rm_image_writers.h"
#include "render/core/page/rm_image_context.h"
#include "render/core/pclxl_codes.h"
#include "rm_draw_test_util.h"
#include "support/jpeg_peer.h"

namespace {

using qvtest::Bytes;
using qvtest::LibjpegEncode;
namespace pclxl = qvtest::pclxl;

// A null output only measures, and the measured length must equal the written one. Twice the input
// is enough room, because the costliest code is a lone byte, which takes two.
std::vector<BYTE> Pack(const std::vector<BYTE>& data) {
  std::vector<BYTE> out(data.size() * 2 + 2);
  EXPECT_EQ(RmPackBits(nullptr, data.data(), static_cast<DWORD>(data.size())),
            RmPackBits(out.data(), data.data(), static_cast<DWORD>(data.size())));
  out.resize(RmPackBits(out.data(), data.data(), static_cast<DWORD>(data.size())));
  return out;
}

TEST(RmPackBitsTest, RunsLiteralsAndLoneBytes) {
  // A header of n - 1 starts a literal of n bytes, and 257 - n a run of n. So 0x82 is a run of
  // 127, 0xB8 one of 73, and 0xFE one of 3.
  struct Case {
    std::vector<BYTE> data;
    std::vector<BYTE> code;
  } cases[] = {
      {std::vector<BYTE>(200, 0x5A), Bytes({0x82, 0x5A, 0xB8, 0x5A})},  // 127 + 73
      {Bytes({7}), Bytes({0x00, 7})},
      {Bytes({5, 5, 5, 7}), Bytes({0xFE, 5, 0x00, 7})},  // a lone byte after a run
      {Bytes({1, 2, 3, 3, 3}), Bytes({0x01, 1, 2, 0xFE, 3})},
      {Bytes({1, 2, 3}), Bytes({0x02, 1, 2, 3})},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Pack(c.data), c.code) << c.data.size();
  // 130 different bytes: a literal of 127 and one of 3.
  std::vector<BYTE> ramp(130);
  for (int i = 0; i < 130; ++i) ramp[i] = static_cast<BYTE>(i);
  const std::vector<BYTE> code = Pack(ramp);
  // 1 + 127 + 1 + 3 = 132 bytes. The second header is at 128, and the byte after it is the ramp's
  // value 127, so nothing is lost where the literals meet.
  ASSERT_EQ(code.size(), 132u);
  EXPECT_EQ(code[0], 126);
  EXPECT_EQ(code[128], 2);
  EXPECT_EQ(code[129], 127);
}

// The seed is a reference because the coder replaces it with the row it has just coded;
// consecutive calls therefore build on each other, and their order matters.
std::vector<BYTE> Delta(const std::vector<BYTE>& row, std::vector<BYTE>& seed) {
  std::vector<BYTE> out(row.size() * 2 + 8);
  const DWORD n =
      RmDeltaRow(out.data(), static_cast<DWORD>(out.size()), row.data(), seed.data(), static_cast<DWORD>(row.size()));
  out.resize(n);
  return out;
}

TEST(RmDeltaRowTest, OffsetsRunsAndUnchangedRows) {
  std::vector<BYTE> seed(400, 0);
  std::vector<BYTE> row(400, 0);
  row[40] = 0x77;
  // The first two bytes are the length of what follows, low byte first. The command byte holds the
  // number of bytes less one in its top three bits and the offset in the low five; 31 there means
  // more offset follows, so 40 is 31 + 9.
  EXPECT_EQ(Delta(row, seed), Bytes({0x03, 0x00, 0x1F, 0x09, 0x77}));
  EXPECT_EQ(seed, row);  // the row became the seed
  EXPECT_EQ(Delta(row, seed), Bytes({0x00, 0x00}));
  // Nine changed bytes at 2: a run of 8 at offset 2 and one of 1 right after.
  for (int i = 2; i < 11; ++i) row[i] = static_cast<BYTE>(i);
  // 0xE2 is 111 00010 in bits: eight bytes at offset 2. The next command counts its offset from
  // the end of that run, hence 0x00. In all 1 + 8 + 1 + 1 = 11 = 0x0B bytes.
  EXPECT_EQ(Delta(row, seed), Bytes({0x0B, 0x00, 0xE2, 2, 3, 4, 5, 6, 7, 8, 9, 0x00, 10}));
  // An offset of 300 (offsets count from the row's start): 31 inline, one
  // 255 and 14.
  row[300] = 0x44;
  EXPECT_EQ(Delta(row, seed), Bytes({0x04, 0x00, 0x1F, 0xFF, 0x0E, 0x44}));
  // A code that does not fit leaves the seed as it was.
  row[0] = 1;
  // The change needs four bytes, two for the length, a command and the value, so this buffer is
  // one short.
  BYTE small[3];
  EXPECT_EQ(RmDeltaRow(small, 3, row.data(), seed.data(), 400), 0xFFFFFFFFu);
  // The seed must still describe the last row that was really coded, or the next row would be
  // coded against data the printer never got.
  EXPECT_EQ(seed[0], 0);
}

class RmImageBlocksTest : public qvtest::DrawFixture {
 protected:
  // BeginImage, the blocks, EndImage; the operations between.
  std::vector<pclxl::Operation> WriteImage(WORD width, BYTE depth, WORD height, DWORD row_bytes, BYTE compression,
                                           const std::vector<BYTE>& data, int* answer = nullptr) {
    EXPECT_EQ(RmXlBeginImage(&pdev_, kRmXlDirectPixel, depth, width, height, width, height), 0);
    RmImageBlocks blocks{};
    blocks.compression = compression;
    const int result = RmWriteImageBlocks(&pdev_, row_bytes, height, &blocks, data.data());
    if (answer) *answer = result;
    // The writer must have released its working buffers and cleared the pointers by the time it
    // returns.
    EXPECT_EQ(blocks.raw, nullptr);
    EXPECT_EQ(blocks.packed, nullptr);
    EXPECT_EQ(RmXlEndImage(&pdev_), 0);
    std::vector<pclxl::Operation> ops = Ops();
    EXPECT_GE(ops.size(), 2u);
    // The first and last operators are BeginImage and EndImage; what remains are the image blocks.
    return std::vector<pclxl::Operation>(ops.begin() + 1, ops.end() - 1);
  }
  // An absent attribute reads as -1, which matches none of the values expected in these tests, so
  // a missing attribute fails the check.
  static long long Attr(const pclxl::Operation& op, std::uint16_t id) {
    const pclxl::Value* v = op.Find(id);
    return v ? v->Int() : -1;
  }
};

TEST_F(RmImageBlocksTest, FiveByteRowsGetThreePadBytes) {
  // 5-byte grey rows, uncompressed: each row padded with three zeros.
  const std::vector<BYTE> data = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  const auto ops = WriteImage(5, kRmXl8Bit, 2, 5, kRmCompressNone, data);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(Attr(ops[0], rmxl::attr::kStartLine), 0);
  EXPECT_EQ(Attr(ops[0], rmxl::attr::kBlockHeight), 2);
  EXPECT_EQ(Attr(ops[0], rmxl::attr::kCompressMode), 0);
  // Without this attribute a PCL XL reader takes rows as padded to a multiple of four, so five
  // bytes must become eight.
  EXPECT_FALSE(ops[0].Has(rmxl::attr::kPadBytesMultiple));
  EXPECT_EQ(ops[0].data, Bytes({1, 2, 3, 4, 5, 0, 0, 0, 6, 7, 8, 9, 10, 0, 0, 0}));
}

TEST_F(RmImageBlocksTest, RunLengthRowsCarryThePadCode) {
  // Two rows of five equal bytes: FC b and the pad code FE 00 each.
  const std::vector<BYTE> data = Bytes({9, 9, 9, 9, 9, 4, 4, 4, 4, 4});
  const auto ops = WriteImage(5, kRmXl8Bit, 2, 5, kRmCompressRunLength, data);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(Attr(ops[0], rmxl::attr::kCompressMode), 1);
  // 0xFC is 257 - 5, the five pixels, and 0xFE is 257 - 3, the three pad zeros. The padding is
  // coded as part of each row.
  EXPECT_EQ(ops[0].data, Bytes({0xFC, 9, 0xFE, 0, 0xFC, 4, 0xFE, 0}));
}

TEST_F(RmImageBlocksTest, DeltaRowBlocksKeepTheSeedAcrossBlocks) {
  // Rows of 1000 bytes: 350 rows a block.  Every row equal: the first row is
  // coded against zeros, every later one (in the second block too) as 00 00.
  const DWORD rows = 400;
  std::vector<BYTE> data(1000 * rows, 0);
  for (DWORD r = 0; r < rows; ++r) data[r * 1000 + 40] = 0x77;
  const auto ops = WriteImage(1000, kRmXl8Bit, rows, 1000, kRmCompressDeltaRow, data);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(Attr(ops[0], rmxl::attr::kBlockHeight), 350);
  EXPECT_EQ(Attr(ops[1], rmxl::attr::kStartLine), 350);
  EXPECT_EQ(Attr(ops[1], rmxl::attr::kBlockHeight), 50);
  EXPECT_EQ(Attr(ops[0], rmxl::attr::kCompressMode), 3);
  EXPECT_EQ(Attr(ops[1], rmxl::attr::kCompressMode), 3);
  // The first row takes five bytes and each of the other 349 only its two-byte zero length, 703 in
  // all.
  ASSERT_EQ(ops[0].data.size(), 5u + 349 * 2);
  EXPECT_EQ(std::vector<BYTE>(ops[0].data.begin(), ops[0].data.begin() + 7), Bytes({3, 0, 0x1F, 9, 0x77, 0, 0}));
  // Fifty rows of two zero bytes. If the seed were cleared between blocks, the first row here
  // would need five bytes again.
  EXPECT_EQ(ops[1].data, std::vector<BYTE>(100, 0));
}

TEST_F(RmImageBlocksTest, AFirstBlockThatDoesNotShrinkSendsTheWholeImageUncompressed) {
  // The first block is noise, the second all zeros (which would shrink).
  const DWORD rows = 400;
  std::vector<BYTE> data(1000 * rows, 0);
  // A fixed seed gives the same noise on every run, so the first block's failure to shrink is
  // repeatable.
  std::mt19937 random(7);
  for (DWORD i = 0; i < 1000 * 350; ++i) data[i] = static_cast<BYTE>(random());
  const std::vector<BYTE> before = Fresh();
  const auto ops = WriteImage(1000, kRmXl8Bit, rows, 1000, kRmCompressDeltaRow, data);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(Attr(ops[0], rmxl::attr::kCompressMode), 0);
  // This block alone would have shrunk, yet it is sent raw too: the outcome of the first block
  // holds for the whole image, so one image does not mix modes.
  EXPECT_EQ(Attr(ops[1], rmxl::attr::kCompressMode), 0);
  EXPECT_EQ(ops[0].data.size(), 350000u);
  EXPECT_EQ(ops[1].data.size(), 50000u);
  // Rows of 1000 bytes are already a multiple of four, so no padding is added and the block can be
  // compared directly with the source.
  EXPECT_TRUE(std::equal(ops[0].data.begin(), ops[0].data.end(), data.begin()));
}

TEST_F(RmImageBlocksTest, NoBlockForNoRowsAndZeroOnAStoppedStream) {
  RmImageBlocks blocks{};
  // With no rows the data pointer may be null. The answer is still 1; 0 is what a closed stream
  // gives, as checked below.
  EXPECT_EQ(RmWriteImageBlocks(&pdev_, 4, 0, &blocks, nullptr), 1);
  EXPECT_TRUE(Fresh().empty());
  const std::vector<BYTE> row(4, 1);
  RmStreamClose(pdev_.stream);
  EXPECT_EQ(RmWriteImageBlocks(&pdev_, 4, 1, &blocks, row.data()), 0);
}

TEST(RmImageContextTest, ModeFromTheCompressionSetting) {
  EXPECT_EQ(RmImageModeFromSetting(0), kRmImageModeNone);
  EXPECT_EQ(RmImageModeFromSetting(2), kRmImageModeJpeg);
  EXPECT_EQ(RmImageModeFromSetting(1), kRmImageModeLossless);
  // Settings 1 and 3 both end up lossless; only 0 and 2 lead to the other two modes.
  EXPECT_EQ(RmImageModeFromSetting(3), kRmImageModeLossless);
}

// djpeg's decoding as a PNM file: its header line and the pixels.
struct Decoded {
  // The three header lines joined by spaces, for example "P6 32 16 255" for colour or "P5 32 32
  // 255" for grey.
  std::string header;
  std::vector<BYTE> pixels;
};
Decoded Djpeg(const std::vector<BYTE>& jpeg) {
  const auto dir = std::filesystem::temp_directory_path();
  // The process id keeps test processes running at the same time from overwriting each other's
  // files.
  const std::string stem = "qv_jpeg_" + std::to_string(GetCurrentProcessId());
  const auto in = dir / (stem + ".jpg");
  const auto out = dir / (stem + ".pnm");
  std::ofstream(in, std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  const std::string command = std::string(QV_DJPEG) + " -pnm -outfile " + out.string() + " " + in.string();
  Decoded decoded;
  // If the command fails, the result stays empty, and the callers' checks on the header report it.
  if (std::system(command.c_str()) == 0) {
    std::ifstream file(out, std::ios::binary);
    std::string magic, size, depth;
    std::getline(file, magic);
    std::getline(file, size);
    std::getline(file, depth);
    decoded.header = magic + " " + size + " " + depth;
    // Everything after the third line is binary samples, so it is read byte by byte with no
    // skipping of white space.
    decoded.pixels.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  return decoded;
}

bool Contains(const std::vector<BYTE>& haystack, const std::vector<BYTE>& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

class RmJpegTest : public qvtest::DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    // The base fixture has to run first, since the work file hangs on its pdev_. The mode is set
    // last because it lives in the structure this call creates.
    ASSERT_EQ(RmCreateImageWorkFile(&pdev_), 0);
    pdev_.image->file.image_mode = kRmImageModeJpeg;
  }
  void TearDown() override {
    // Reverse order of SetUp: the work file is released while pdev_ is still usable.
    RmFreeImageWorkFile(&pdev_);
    DrawFixture::TearDown();
  }
  static RmImageDescription Description(WORD width, WORD height, BYTE color_type, BYTE bits) {
    RmImageDescription d{};
    d.x = 100;
    d.y = 200;
    d.width = width;
    d.height = height;
    // The destination is twice the source, so a writer that mixed up the two sizes would show: 32
    // pixels wide must come out as 64.
    d.destination_width = width * 2u;
    d.destination_height = height * 2u;
    d.source_kind = kRmImageFromSurface;
    d.color_type = color_type;
    d.bits_per_component = bits;
    d.state = kRmImageCreated;
    return d;
  }
};

TEST_F(RmJpegTest, ColourImageIsOneBlockEqualToLibjpegsOwnEncodingInRgbOrder) {
  // 32 x 16 pixels in memory order blue, green, red: a red picture with a gradient.
  const int width = 32, height = 16;
  std::vector<BYTE> bgr(width * height * 3);
  std::vector<BYTE> rgb(bgr.size());
  for (int i = 0; i < width * height; ++i) {
    // Blue stays within 0 to 6, green within 0 to 31 and red within 200 to 215, which leaves the
    // lossy decoding room inside the limits checked at the end.
    bgr[i * 3] = static_cast<BYTE>(i % 7);                  // blue
    bgr[i * 3 + 1] = static_cast<BYTE>(i % width);          // green
    bgr[i * 3 + 2] = static_cast<BYTE>(200 + (i / width));  // red
    // The same picture with the channels swapped, as the reference encoder is given red first.
    rgb[i * 3] = bgr[i * 3 + 2];
    rgb[i * 3 + 1] = bgr[i * 3 + 1];
    rgb[i * 3 + 2] = bgr[i * 3];
  }
  RmImageDescription d = Description(width, height, kRmImageRgb, 8);
  RmImageBlocks blocks{};
  ASSERT_EQ(RmWriteJpegImage(&pdev_, &d, &blocks, bgr.data()), 1);
  // The answer 1 is also given for an image that was declined; the state is what tells the two
  // apart.
  EXPECT_EQ(d.state, kRmImageWrittenJpeg);
  EXPECT_EQ(blocks.write_failed, 0u);
  ASSERT_EQ(RmXlEndImage(&pdev_), 0);
  const std::vector<BYTE> raw = Fresh();
  EXPECT_TRUE(Contains(raw, Bytes({0xC0, 0x02, 0xF8, 0x65, 0xC0, 0x03, 0xF8, 0x6E, 0xB1})));
  const auto ops = Decode(raw);
  std::string names;
  for (const auto& op : ops) names += op.Name() + " ";
  EXPECT_EQ(names, "SetCursor SetColorSpace BeginImage ReadImage EndImage ");
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_EQ(ops[1].Find(rmxl::attr::kColorSpace)->Int(), 2);
  EXPECT_EQ(ops[2].Find(rmxl::attr::kColorMapping)->Int(), 0);
  EXPECT_EQ(ops[2].Find(rmxl::attr::kColorDepth)->Int(), 2);
  EXPECT_EQ(ops[2].Find(rmxl::attr::kDestinationSize)->Int(0), 64);
  EXPECT_EQ(ops[3].Find(rmxl::attr::kBlockHeight)->Int(), height);
  // Equality is byte for byte, so a change of encoder settings on one side only will fail here
  // even if the picture looks the same.
  EXPECT_EQ(ops[3].data, LibjpegEncode(rgb, width, height, 3));
  const Decoded decoded = Djpeg(ops[3].data);
  EXPECT_EQ(decoded.header, "P6 32 16 255");
  ASSERT_EQ(decoded.pixels.size(), rgb.size());
  // The picture stays red: the first channel djpeg gives is red.
  EXPECT_GT(decoded.pixels[0], 180);
  EXPECT_LT(decoded.pixels[2], 40);
}

TEST_F(RmJpegTest, GreyOf1024BytesQualifiesAnd1023DoNot) {
  std::vector<BYTE> grey(1024);
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<BYTE>(i / 4);
  RmImageDescription small = Description(33, 31, kRmImageGrey, 8);  // 1023 bytes
  RmImageBlocks blocks{};
  ASSERT_EQ(RmWriteJpegImage(&pdev_, &small, &blocks, grey.data()), 1);
  EXPECT_EQ(small.state, kRmImageCreated);
  // The decision falls before anything is written: a declined image leaves not even a cursor or
  // colour space operator behind, and the caller can still choose another way.
  EXPECT_TRUE(Fresh().empty());
  RmImageDescription enough = Description(32, 32, kRmImageGrey, 8);
  ASSERT_EQ(RmWriteJpegImage(&pdev_, &enough, &blocks, grey.data()), 1);
  EXPECT_EQ(enough.state, kRmImageWrittenJpeg);
  ASSERT_EQ(RmXlEndImage(&pdev_), 0);
  const auto ops = Decode(Fresh());
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_EQ(ops[1].Find(rmxl::attr::kColorSpace)->Int(), 1);
  EXPECT_EQ(ops[3].data, LibjpegEncode(grey, 32, 32, 1));
  EXPECT_EQ(Djpeg(ops[3].data).header, "P5 32 32 255");
}

TEST_F(RmJpegTest, IndexedGreyGoesThroughItsPalette) {
  // Indexes 0..3 over a grey palette that reverses them.
  BYTE palette[4] = {250, 160, 90, 10};
  std::vector<BYTE> indexes(32 * 32);
  std::vector<BYTE> grey(indexes.size());
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    // Each index fills 64 pixels, two rows of 32, and the four repeat every eight rows.
    indexes[i] = static_cast<BYTE>((i / 64) % 4);
    grey[i] = palette[indexes[i]];
  }
  RmImageDescription d = Description(32, 32, kRmImageIndexedGrey, 8);
  d.palette = palette;
  d.palette_count = 4;
  RmImageBlocks blocks{};
  ASSERT_EQ(RmWriteJpegImage(&pdev_, &d, &blocks, indexes.data()), 1);
  ASSERT_EQ(d.state, kRmImageWrittenJpeg);
  ASSERT_EQ(RmXlEndImage(&pdev_), 0);
  const auto ops = Decode(Fresh());
  ASSERT_EQ(ops.size(), 5u);
  // The reference is built from the looked-up greys, so this fails if the raw indexes 0 to 3 were
  // encoded instead.
  EXPECT_EQ(ops[3].data, LibjpegEncode(grey, 32, 32, 1));
}

TEST_F(RmJpegTest, NeverJpegForIndexedColourOneBitNoSurfaceOrAnotherMode) {
  // 64 x 64 x 3 bytes are far above the 1024-byte minimum for every case, so size is not what
  // declines them.
  const std::vector<BYTE> data(64 * 64 * 3, 0x80);
  struct Case {
    BYTE color_type, bits, source_kind, mode;
  } cases[] = {
      {kRmImageIndexed, 8, kRmImageFromSurface, kRmImageModeJpeg},
      {kRmImageIndexedGrey, 1, kRmImageFromSurface, kRmImageModeJpeg},
      {kRmImageRgb, 8, kRmImageNoSurface, kRmImageModeJpeg},
      {kRmImageRgb, 8, kRmImageFromSurface, kRmImageModeLossless},
  };
  for (const Case& c : cases) {
    pdev_.image->file.image_mode = c.mode;
    RmImageDescription d = Description(64, 64, c.color_type, c.bits);
    d.source_kind = c.source_kind;
    RmImageBlocks blocks{};
    EXPECT_EQ(RmWriteJpegImage(&pdev_, &d, &blocks, data.data()), 1);
    EXPECT_EQ(d.state, kRmImageCreated) << int(c.color_type);
  }
  EXPECT_TRUE(Fresh().empty());
  DWORD code = 0;
  RmImageDescription d = Description(64, 64, kRmImageIndexed, 8);
  // The size given is large enough, so the code names the format. Below, the format is put right
  // and only the size decides, with 1023 refused and 1024 accepted.
  EXPECT_FALSE(RmJpegEligible(&d, 4096, &code));
  EXPECT_EQ(code, kRmJpegWrongFormat);
  d.color_type = kRmImageRgb;
  EXPECT_FALSE(RmJpegEligible(&d, 1023, &code));
  EXPECT_EQ(code, kRmJpegTooSmall);
  EXPECT_TRUE(RmJpegEligible(&d, 1024, &code));
  EXPECT_EQ(code, kRmJpegYes);
}

TEST_F(RmJpegTest, NoiseThatDoesNotShrinkDeclines) {
  std::vector<BYTE> noise(1024);
  std::mt19937 random(3);
  for (BYTE& b : noise) b = static_cast<BYTE>(random());
  BYTE state = kRmImageCreated;
  // Goes in as the raw size, which the encoding has to beat. After a decline it must still be the
  // raw size, since the caller then sends the raw rows.
  DWORD length = 1024;
  EXPECT_EQ(RmJpegCompress(&pdev_.image->file, kRmImageGrey, 8, 1024, 1, &state, &length, noise.data()),
            kRmJpegNotSmaller);
  EXPECT_EQ(state, kRmImageCreated);
  EXPECT_EQ(length, 1024u);
}

TEST_F(RmJpegTest, ALibraryErrorDeclinesAndLeavesTheImageUncompressed) {
  // The work file's handle goes away under the compressor: the destination's
  // write fails, libjpeg reports a fatal error and the compressor declines.
  ASSERT_EQ(RmWorkFileCreate(&pdev_.image->file), 0);
  const HANDLE handle = pdev_.image->file.handle;
  // The structure keeps the closed handle, so the compressor believes it has a work file and fails
  // only on writing.
  ASSERT_TRUE(CloseHandle(handle));
  std::vector<BYTE> grey(64 * 64);
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<BYTE>(i);
  RmImageDescription d = Description(64, 64, kRmImageGrey, 8);
  RmImageBlocks blocks{};
  EXPECT_EQ(RmWriteJpegImage(&pdev_, &d, &blocks, grey.data()), 1);
  EXPECT_EQ(d.state, kRmImageCreated);
  EXPECT_TRUE(Fresh().empty());
  // The closed handle must not stay in the structure, because TearDown frees the work file.
  pdev_.image->file.handle = INVALID_HANDLE_VALUE;
}

TEST_F(RmJpegTest, BadArgumentsAnswerSixteen) {
  BYTE state = 1;
  // Exactly the 5 x 2 grey bytes, so the first call passes the argument checks and fails only
  // because the encoding is not smaller.
  DWORD length = 10;
  BYTE buffer[10] = {};
  // Ten bytes cannot hold even a JPEG header.
  EXPECT_EQ(RmJpegCompress(&pdev_.image->file, kRmImageGrey, 8, 5, 2, &state, &length, buffer), kRmJpegNotSmaller);
  length = 9;  // less than the raw rows
  EXPECT_EQ(RmJpegCompress(&pdev_.image->file, kRmImageGrey, 8, 5, 2, &state, &length, buffer), kRmJpegArguments);
  // One row of five indexes would fit in nine bytes, so the colour type is what is refused. The
  // RGB row after it needs 5 x 3 = 15 bytes and fails on length.
  EXPECT_EQ(RmJpegCompress(&pdev_.image->file, kRmImageIndexed, 8, 5, 1, &state, &length, buffer), kRmJpegArguments);
  EXPECT_EQ(RmJpegCompress(&pdev_.image->file, kRmImageRgb, 8, 5, 1, &state, &length, buffer), kRmJpegArguments);
  EXPECT_EQ(RmJpegCompress(nullptr, kRmImageGrey, 8, 5, 1, &state, &length, buffer), kRmJpegArguments);
  EXPECT_EQ(state, 1);
}

}  // namespace
