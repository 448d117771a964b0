#include "render/core/graphics/rm_image_colour.h"

#include <gtest/gtest.h>

#include <vector>

#include "rm_test_util.h"

namespace {

class RmImageColourTest : public testing::Test {
 protected:
  void SetUp() override {
    pdev_ = qvtest::MakePdev(nullptr);
    pdev_.draw.colour.job_color_flags = 7;  // automatic colour mode
    RmStartColourSet(&set_, 0, 0);
    set_.collecting = 0;
  }
  DWORD Classify(std::vector<BYTE> pixels, DWORD kind = kRmSourceDirect24, DWORD bits = 24,
                 const std::vector<BYTE>& palette = {}) {
    DWORD result = 0;
    const DWORD width = kind == kRmSourceDirect24 ? static_cast<DWORD>(pixels.size() / 3) : 8;
    EXPECT_EQ(RmClassifyImageColor(&result, &set_, &pdev_, pixels.data(), width, 1,
                                   palette.empty() ? nullptr : palette.data(), static_cast<DWORD>(palette.size() / 3),
                                   kind, bits),
              0);
    return result;
  }
  RmPDEV pdev_{};
  RmColourSet set_{};
};

// One brush colour (blue, green, red) under either test.
TEST_F(RmImageColourTest, StrictAndTolerantTests) {
  struct Case {
    BYTE b, g, r;
    DWORD tolerant;
    DWORD result;
  } cases[] = {{40, 40, 40, 0, 2},    {40, 42, 44, 0, 1},    {40, 42, 44, 1, 3},
               {200, 200, 205, 1, 1}, {200, 200, 202, 1, 3}, {0, 0, 255, 1, 1}};
  for (const Case& c : cases) {
    pdev_.draw.colour.state = 0;
    pdev_.draw.colour.tolerant = c.tolerant;
    EXPECT_EQ(Classify({c.b, c.g, c.r}), c.result) << int(c.b) << "," << int(c.g) << "," << int(c.r);
    EXPECT_EQ(pdev_.draw.colour.state, c.result == 1 ? 2u : 0u);
  }
}

TEST_F(RmImageColourTest, DecidedPageOrNoAutomaticModeRunsNoTest) {
  pdev_.draw.colour.state = 2;
  EXPECT_EQ(Classify({0, 0, 255}), 4u);
  pdev_.draw.colour.state = 0;
  pdev_.draw.colour.job_color_flags = 3;
  EXPECT_EQ(Classify({0, 0, 255}), 4u);
  EXPECT_EQ(pdev_.draw.colour.state, 0u);
  DWORD result = 0;
  EXPECT_EQ(RmClassifyImageColor(nullptr, &set_, &pdev_, nullptr, 1, 1, nullptr, 0, 4, 24), -1);
  EXPECT_EQ(RmClassifyImageColor(&result, nullptr, &pdev_, nullptr, 1, 1, nullptr, 0, 4, 24), -1);
  EXPECT_EQ(result, 4u);
}

// A black and white palette decides without looking at the pixels; a
// palette with colour is decided by the pixels that use it.
TEST_F(RmImageColourTest, PaletteImages) {
  const std::vector<BYTE> mono = {0, 0, 0, 255, 255, 255};
  EXPECT_EQ(RmIsGreyPaletteRows(nullptr, 8, 1, mono.data(), 2, 1, kRmTestStrict), 2);
  const std::vector<BYTE> red = {0, 0, 0, 0, 0, 255};
  EXPECT_EQ(RmIsGreyPaletteRows(std::vector<BYTE>{0x00}.data(), 8, 1, red.data(), 2, 1, kRmTestStrict), 2);
  EXPECT_EQ(RmIsGreyPaletteRows(std::vector<BYTE>{0x01}.data(), 8, 1, red.data(), 2, 1, kRmTestStrict), 1);
  // 4 bits, high nibble first: index 1 in the low nibble of the last byte.
  EXPECT_EQ(RmIsGreyPaletteRows(std::vector<BYTE>{0x00, 0x01}.data(), 4, 1, red.data(), 2, 4, kRmTestTolerant), 1);
  EXPECT_EQ(RmIsGreyPaletteRows(std::vector<BYTE>{0x00, 0x01}.data(), 3, 1, red.data(), 2, 4, kRmTestTolerant), 3);
  // Indexes past the palette are not read.
  EXPECT_EQ(RmIsGreyPaletteRows(std::vector<BYTE>{7, 200}.data(), 2, 1, red.data(), 2, 8, kRmTestStrict), 2);
  EXPECT_EQ(RmIsGreyPaletteRows(std::vector<BYTE>{0}.data(), 8, 1, red.data(), 2, 2, kRmTestStrict), 4);
  EXPECT_EQ(Classify({0x80}, kRmSourcePalette, 1, red), 1u);
  pdev_.draw.colour.state = 0;
  DWORD result = 0;
  const BYTE pixel = 0;
  EXPECT_EQ(RmClassifyImageColor(&result, &set_, &pdev_, &pixel, 1, 1, nullptr, 0, kRmSourcePalette, 16), -1);
  EXPECT_EQ(result, 4u);
}

TEST_F(RmImageColourTest, DetectionForConvertedImages) {
  const std::vector<BYTE> blue = {255, 0, 0};
  pdev_.draw.colour.job_color_flags = 0;
  EXPECT_EQ(RmDetectPageColor(&pdev_, blue.data(), 1, 1, nullptr, 0, kRmSourceDirect24, 24), 1);
  EXPECT_EQ(pdev_.draw.colour.state, 0u);  // not in automatic mode: nothing marked
  pdev_.draw.colour.job_color_flags = 7;
  EXPECT_EQ(RmDetectPageColor(&pdev_, blue.data(), 1, 1, nullptr, 0, kRmSourceDirect24, 24), 1);
  EXPECT_EQ(pdev_.draw.colour.state, 2u);
  EXPECT_EQ(pdev_.draw.colour.escape_result, 2u);
  const std::vector<BYTE> grey = {9, 9, 9};
  EXPECT_EQ(RmDetectPageColor(&pdev_, grey.data(), 1, 1, nullptr, 0, kRmSourceDirect24, 24), 1);  // already found
  pdev_.draw.colour.escape_result = 0;
  EXPECT_EQ(RmDetectPageColor(&pdev_, grey.data(), 1, 1, nullptr, 0, kRmSourceDirect24, 24), 2);
  EXPECT_EQ(RmDetectPageColor(&pdev_, grey.data(), 1, 1, nullptr, 0, 7, 24), -1);
}

// Mode 1, capacity 2: white and black are ignored, red and green kept, blue
// is one too many and stops the set.
TEST_F(RmImageColourTest, DistinctColoursUpToTheCapacity) {
  RmStartColourSet(&set_, 2, 1);
  const DWORD red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
  for (DWORD c : {0xFFFFFFu, red, 0u, green, red, blue}) EXPECT_EQ(RmAddDistinctColor(&set_, c), 0);
  EXPECT_EQ(set_.colours[0], red);
  EXPECT_EQ(set_.colours[1], green);
  EXPECT_EQ(set_.colours[2], 0xFFFFFFu);
  EXPECT_EQ(set_.count, 3);
  EXPECT_EQ(set_.collecting, 0);

  // Mode 2 counts every grey as black.
  RmStartColourSet(&set_, 4, 2);
  for (DWORD c : {0x808080u, 0x101010u, 0u}) RmAddDistinctColor(&set_, c);
  EXPECT_EQ(set_.count, 1);
  EXPECT_EQ(set_.colours[0], 0u);
  set_.mode = 3;
  EXPECT_EQ(RmAddDistinctColor(&set_, 1), -1);
  EXPECT_EQ(RmAddDistinctColor(nullptr, 1), -1);
}

TEST_F(RmImageColourTest, CollectingFromImages) {
  // A 1-bit row meets both entries at once; a 4-bit row in nibbles; a
  // classification adds to a collecting set.
  const std::vector<BYTE> palette = {0, 0, 255, 0, 255, 0, 255, 0, 0};  // red, green, blue
  RmStartColourSet(&set_, 8, 0);
  EXPECT_EQ(RmCollectImageColors(&set_, std::vector<BYTE>{0x40, 0xFF}.data(), 16, 1, 1, palette.data(), 3), 0);
  EXPECT_EQ(set_.count, 2);
  EXPECT_EQ(set_.colours[0], 0x0000FFu);
  EXPECT_EQ(set_.colours[1], 0x00FF00u);
  EXPECT_EQ(RmCollectImageColors(&set_, std::vector<BYTE>{0x2F}.data(), 2, 1, 4, palette.data(), 3), 0);
  EXPECT_EQ(set_.count, 3);  // blue; index 15 is past the palette
  EXPECT_EQ(RmCollectImageColors(&set_, std::vector<BYTE>{1}.data(), 1, 1, 16, palette.data(), 3), -1);

  RmStartColourSet(&set_, 8, 0);
  Classify({10, 20, 30, 10, 20, 30, 1, 2, 3});
  EXPECT_EQ(set_.count, 2);
  EXPECT_EQ(set_.colours[0], 0x0A141Eu);
}

}  // namespace
