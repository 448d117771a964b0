#include "render/core/graphics/rm_direct_blt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/core/job/rm_escape.h"
#include "render/core/page/rm_image_context.h"
#include "render/core/rm_bytes.h"
#include "rm_draw_test_util.h"
#include "support/direct_blt_block.h"
#include "support/jpeg_peer.h"

namespace {

using Bytes = std::vector<BYTE>;
namespace pclxl = qvtest::pclxl;

using Chunk = qvtest::DirectBltChunk;

Bytes Jpeg(int components) {
  std::vector<std::uint8_t> pixels(16 * 8 * static_cast<size_t>(components));
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  return qvtest::LibjpegEncode(pixels, 16, 8, components);
}

class RmDirectBltTest : public qvtest::DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    ASSERT_EQ(RmCreateImageWorkFile(&pdev_), 0);
    RmPrivateEscapeState& s = pdev_.private_escapes;
    s.enabled = 1;
    s.version = 0x2010000;
    jpeg_ = Jpeg(3);
  }
  void TearDown() override {
    RmFreeImageWorkFile(&pdev_);
    DrawFixture::TearDown();
  }
  int Send(const Chunk& c) {
    const Bytes block = c.Build();
    return RmDirectBltEscape(&pdev_, block.data(), static_cast<DWORD>(block.size()), 0);
  }
  // The JPEG in three chunks of one transfer.
  std::vector<Chunk> Split(const Bytes& jpeg) const {
    const size_t third = jpeg.size() / 3;
    std::vector<Chunk> out(3);
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
      const size_t n = i == 2 ? jpeg.size() - at : third;
      out[i].total = static_cast<DWORD>(jpeg.size());
      out[i].offset = static_cast<DWORD>(at);
      out[i].data.assign(jpeg.begin() + static_cast<long>(at), jpeg.begin() + static_cast<long>(at + n));
      at += n;
    }
    return out;
  }
  static std::vector<const pclxl::Operation*> All(const std::vector<pclxl::Operation>& ops, std::uint8_t code) {
    std::vector<const pclxl::Operation*> out;
    for (const auto& op : ops)
      if (op.code == code) out.push_back(&op);
    return out;
  }
  Bytes jpeg_;
};

TEST_F(RmDirectBltTest, ThreeChunksOfOneJpegMakeOneImage) {
  std::vector<Chunk> chunks = Split(jpeg_);
  const int id = Send(chunks[0]);
  ASSERT_GE(id, 1);
  EXPECT_EQ(pdev_.private_escapes.blt_open, 1u);
  chunks[1].id = chunks[2].id = static_cast<WORD>(id);
  EXPECT_EQ(Send(chunks[1]), id);
  EXPECT_EQ(pdev_.private_escapes.blt_open, 1u);  // no EndImage yet
  // The last one through the escape entry.
  const Bytes last = chunks[2].Build();
  EXPECT_EQ(RmEscapePdev(&pdev_, kRmEscDirectBlt, static_cast<ULONG>(last.size()), last.data(), 0, nullptr), id);
  EXPECT_EQ(pdev_.private_escapes.blt_open, 0u);
  const auto ops = Ops();
  ASSERT_EQ(All(ops, pclxl::op::kBeginImage).size(), 1u);
  const auto reads = All(ops, pclxl::op::kReadImage);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0]->data, jpeg_);
  EXPECT_EQ(reads[0]->Find(pclxl::attr::kCompressMode)->Int(), 2);
  EXPECT_EQ(reads[0]->Find(pclxl::attr::kBlockHeight)->Int(), 8);
  EXPECT_EQ(All(ops, pclxl::op::kEndImage).size(), 1u);
  EXPECT_EQ(All(ops, pclxl::op::kSetColorSpace)[0]->Find(pclxl::attr::kColorSpace)->Int(), 6);  // eSRGB
  EXPECT_EQ(All(ops, pclxl::op::kSetCursor)[0]->Find(pclxl::attr::kPoint)->numbers, (std::vector<double>{100, 200}));
  // The next image gets the next id.
  Chunk whole;
  whole.total = static_cast<DWORD>(jpeg_.size());
  whole.data = jpeg_;
  EXPECT_EQ(Send(whole), id + 1);
}

// An image whose transfer stops (another id, or other drawing) is padded to
// its announced length and ended, so that the stream still reads.
TEST_F(RmDirectBltTest, AStoppedTransferLeavesAWholeImage) {
  for (int how = 0; how < 2; ++how) {
    std::vector<Chunk> chunks = Split(jpeg_);
    const int id = Send(chunks[0]);
    ASSERT_GE(id, 1);
    if (how == 0) {
      chunks[1].id = static_cast<WORD>(id + 5);
      EXPECT_EQ(Send(chunks[1]), -4);
    } else {
      EXPECT_EQ(RmFlushBeforeDrawing(&pdev_, 1), 0);
      chunks[1].id = static_cast<WORD>(id);
      EXPECT_EQ(Send(chunks[1]), -4);  // the transfer is over
    }
    EXPECT_EQ(pdev_.private_escapes.blt_open, 0u);
    const auto ops = Ops();
    const auto reads = All(ops, pclxl::op::kReadImage);
    ASSERT_EQ(reads.size(), 1u) << how;
    ASSERT_EQ(reads[0]->data.size(), jpeg_.size());
    EXPECT_EQ(Bytes(reads[0]->data.begin(), reads[0]->data.begin() + static_cast<long>(chunks[0].data.size())),
              chunks[0].data);
    EXPECT_EQ(reads[0]->data.back(), 0);
    EXPECT_EQ(All(ops, pclxl::op::kEndImage).size(), 1u);
  }
}

TEST_F(RmDirectBltTest, RotatedImageTurnsThePageAroundIt) {
  Chunk c;
  c.total = static_cast<DWORD>(jpeg_.size());
  c.data = jpeg_;
  c.rotation = 90;
  ASSERT_GE(Send(c), 1);
  const auto ops = Ops();
  std::vector<long long> angles;
  for (const auto* op : All(ops, pclxl::op::kSetPageRotation)) angles.push_back(op->Find(pclxl::attr::kPageAngle)->Int());
  EXPECT_EQ(angles, (std::vector<long long>{270, 90}));
  // Rotation 90: the cursor at (y, -(x + destination height)).
  EXPECT_EQ(All(ops, pclxl::op::kSetCursor)[0]->Find(pclxl::attr::kPoint)->numbers,
            (std::vector<double>{200, -(100 + 32)}));
  std::string order;
  for (const auto& op : ops)
    if (op.code == pclxl::op::kSetPageRotation || op.code == pclxl::op::kBeginImage || op.code == pclxl::op::kEndImage)
      order += op.Name() + " ";
  EXPECT_EQ(order, "SetPageRotation BeginImage EndImage SetPageRotation ");
}

TEST_F(RmDirectBltTest, GreyAndColourJpegs) {
  pdev_.draw.colour.job_color_flags = 7;  // automatic colour
  Chunk grey;
  grey.data = Jpeg(1);
  grey.total = static_cast<DWORD>(grey.data.size());
  grey.rect = true;
  ASSERT_GE(Send(grey), 1);
  auto ops = Ops();
  EXPECT_EQ(All(ops, pclxl::op::kSetColorSpace)[0]->Find(pclxl::attr::kColorSpace)->Int(), 1);  // eGray
  EXPECT_EQ(All(ops, pclxl::op::kSetClipRectangle)[0]->Find(pclxl::attr::kBoundingBox)->numbers,
            (std::vector<double>{10, 20, 300, 400}));
  EXPECT_EQ(pdev_.draw.colour.state, 0u);
  Chunk colour;
  colour.data = jpeg_;
  colour.total = static_cast<DWORD>(jpeg_.size());
  ASSERT_GE(Send(colour), 1);
  EXPECT_EQ(pdev_.draw.colour.state, 2u);
  Bytes block = colour.Build();
  EXPECT_TRUE(RmIsColorDirectBlt(block.data(), static_cast<DWORD>(block.size())));
  block = grey.Build();
  EXPECT_FALSE(RmIsColorDirectBlt(block.data(), static_cast<DWORD>(block.size())));
}

// Blocks not taken answer 0, refused ones a code; neither writes anything.
TEST_F(RmDirectBltTest, BlocksNotTakenOrRefused) {
  struct Case {
    const char* what;
    int answer;
    void (*change)(Chunk&, Bytes*);  // the block is null while the chunk is made
  };
  const Case cases[] = {
      {"SRCINVERT", 0, [](Chunk& c, Bytes*) { c.rop = 0x00660046; }},
      {"format 3", -1, [](Chunk& c, Bytes*) { c.format = 3; }},
      {"size mismatch", -5, [](Chunk&, Bytes* b) { if (b) RmPutDword(b->data() + 76, 17); }},
      {"non-zero field", -5, [](Chunk& c, Bytes*) { c.zero = 1; }},
      {"rotation 45", -5, [](Chunk& c, Bytes*) { c.rotation = 45; }},
      {"not a JPEG", -1, [](Chunk& c, Bytes*) { c.data.assign(64, 0x11); }},
      {"segment length 1", -1, [](Chunk& c, Bytes*) { c.data = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xD9}; }},
      {"parameters at 0", -4, [](Chunk&, Bytes* b) { if (b) RmPutDword(b->data() + 8, 0); }},
      {"parameters past the block", -4, [](Chunk&, Bytes* b) { if (b) RmPutDword(b->data() + 8, static_cast<DWORD>(b->size() - 8)); }},
      {"data past the block", -4, [](Chunk&, Bytes* b) { if (b) RmPutDword(b->data() + 20, static_cast<DWORD>(b->size())); }},
      {"block size smaller", -4, [](Chunk&, Bytes* b) { if (b) RmPutDword(b->data() + 0, 60); }},
      {"rectangle past the block", -4, [](Chunk&, Bytes* b) { if (b) RmPutDword(b->data() + 36, static_cast<DWORD>(b->size() - 4)); }},
      {"no total", -4, [](Chunk&, Bytes* b) { if (b) RmPutDword(b->data() + 12, 0); }},
  };
  for (const Case& c : cases) {
    Chunk chunk;
    chunk.data = jpeg_;
    chunk.total = static_cast<DWORD>(jpeg_.size());
    c.change(chunk, nullptr);
    chunk.total = static_cast<DWORD>(chunk.data.size());
    Bytes block = chunk.Build();
    c.change(chunk, &block);
    EXPECT_EQ(RmDirectBltEscape(&pdev_, block.data(), static_cast<DWORD>(block.size()), 0), c.answer) << c.what;
    EXPECT_TRUE(Fresh().empty()) << c.what;
    EXPECT_EQ(pdev_.private_escapes.blt_current, 0) << c.what;
  }
  // Off: not taken; the query says whether the escapes are on.
  Chunk chunk;
  chunk.data = jpeg_;
  chunk.total = static_cast<DWORD>(jpeg_.size());
  EXPECT_EQ(RmDirectBltEscape(&pdev_, nullptr, 0, 1), 1);
  pdev_.private_escapes.enabled = 0;
  EXPECT_EQ(Send(chunk), 0);
  EXPECT_EQ(RmDirectBltEscape(&pdev_, nullptr, 0, 1), 0);
  EXPECT_EQ(RmDirectBltEscape(nullptr, nullptr, 0, 1), -1);
}

// A middle chunk at a wrong offset, or over 65280 bytes, is refused and not
// counted: the transfer goes on with the right chunk.
TEST_F(RmDirectBltTest, ARefusedChunkLeavesTheTransferGoing) {
  for (int how = 0; how < 2; ++how) {
    std::vector<Chunk> chunks = Split(jpeg_);
    const int id = Send(chunks[0]);
    ASSERT_GE(id, 1);
    Chunk bad = chunks[1];
    bad.id = static_cast<WORD>(id);
    if (how == 0)
      bad.offset += 1;
    else
      bad.data.resize(kRmDirectBltMaxChunk + 1);
    EXPECT_EQ(Send(bad), -4) << how;
    EXPECT_EQ(pdev_.private_escapes.blt_received, chunks[0].data.size());
    chunks[1].id = chunks[2].id = static_cast<WORD>(id);
    EXPECT_EQ(Send(chunks[1]), id);
    EXPECT_EQ(Send(chunks[2]), id);
    const auto ops = Ops();
    const auto reads = All(ops, pclxl::op::kReadImage);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0]->data, jpeg_);
  }
}

TEST(RmJpegComponentsTest, FirstFrameHeaderAndMarkers) {
  struct Case {
    Bytes bytes;
    int answer;
    DWORD count;
  };
  const Case cases[] = {
      // SOI, an APP0 of length 4, SOF0 with 3 components.
      {{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x10, 0x03},
       0,
       3},
      // A progressive frame of one component after stuffed bytes and a restart.
      {{0xFF, 0xD8, 0x12, 0xFF, 0x00, 0xFF, 0xD3, 0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x10, 0x01}, 0, 1},
      {{0xFF, 0xD8, 0xFF, 0xD9}, 3, 0},                                   // start and end, no frame
      {{0x00, 0xFF, 0xD8, 0xFF, 0xD9}, 0, 0},                             // a late start ends the walk
      {{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x08}, -1, 0},    // frame header cut short
      {{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 0xFF, 0xD9}, -1, 0},          // segment length 1
      {{0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0}, -1, 0},                      // segment past the end
      {{0x01, 0x02, 0x03}, -1, 0},                                        // no marker at all
  };
  for (const Case& c : cases) {
    DWORD count = 0;
    EXPECT_EQ(RmJpegComponentCount(c.bytes.data(), &count, static_cast<DWORD>(c.bytes.size())), c.answer)
        << c.bytes.size();
    if (c.answer == 0) {
      EXPECT_EQ(count, c.count);
    }
  }
  DWORD count = 0;
  const Bytes real = Jpeg(3);
  EXPECT_EQ(RmJpegComponentCount(real.data(), &count, static_cast<DWORD>(real.size())), 0);
  EXPECT_EQ(count, 3u);
}

}  // namespace
