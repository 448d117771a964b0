#include "render/core/graphics/rm_image_scale.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/core/rm_base.h"

namespace {

// Grey pixels of three equal bytes, one value per pixel.
std::vector<BYTE> GreyRow(std::initializer_list<int> values) {
  std::vector<BYTE> row;
  for (int v : values) row.insert(row.end(), 3, static_cast<BYTE>(v));
  return row;
}

struct ScalerGuard {
  RmImageScaler scaler{};
  ~ScalerGuard() { RmFreeScaleBuffers(&scaler); }
};

TEST(RmImageScaleTest, ThreeToTwoMapHasHalfWeightsInTheShared) {
  RmScaleMapEntry* map = RmBuildScaleMap(3, 2);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map[0].first, 0);
  EXPECT_EQ(map[0].first_weight, 256);
  EXPECT_EQ(map[0].last, 1);
  EXPECT_EQ(map[0].last_weight, 128);
  EXPECT_EQ(map[1].first, 1);
  EXPECT_EQ(map[1].first_weight, 128);
  EXPECT_EQ(map[1].last, 2);
  EXPECT_EQ(map[1].last_weight, 256);
  RmFreeLocked(map);
  EXPECT_EQ(RmBuildScaleMap(2, 3), nullptr);  // no enlargement
}

TEST(RmImageScaleTest, FourToThreeMapWeighsQuarters) {
  // Destination pixels cover 4/3 source pixels: 0..1/3, 1/3..2/3 of 1 and 2, 2/3 of 2..3.
  RmScaleMapEntry* map = RmBuildScaleMap(4, 3);
  ASSERT_NE(map, nullptr);
  const RmScaleMapEntry expected[] = {{0, 256, 1, 85}, {1, 171, 2, 170}, {2, 86, 3, 256}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(map[i].first, expected[i].first) << i;
    EXPECT_EQ(map[i].first_weight, expected[i].first_weight) << i;
    EXPECT_EQ(map[i].last, expected[i].last) << i;
    EXPECT_EQ(map[i].last_weight, expected[i].last_weight) << i;
  }
  RmFreeLocked(map);
}

TEST(RmImageScaleTest, FitLimitsTheRatioAndNeverEnlarges) {
  RmImageScaler scaler{};
  scaler.mode = kRmScaleModeAverage;
  scaler.x_resolution = 600;
  scaler.y_resolution = 600;
  scaler.target_resolution = 600;
  DWORD w = 0, h = 0;
  // 20 times smaller is limited to source / 14 + 1.
  ASSERT_EQ(RmFitImageSize(2000, 400, 100, 20, &w, &h, &scaler), 1);
  EXPECT_EQ(w, 143u);
  EXPECT_EQ(h, 29u);
  // A wanted size above the source keeps the source.
  ASSERT_EQ(RmFitImageSize(300, 200, 900, 100, &w, &h, &scaler), 1);
  EXPECT_EQ(w, 300u);
  EXPECT_EQ(h, 100u);
  // The target resolution scales the wanted size per axis.
  scaler.target_resolution = 300;
  scaler.y_resolution = 1200;
  ASSERT_EQ(RmFitImageSize(1000, 1000, 800, 800, &w, &h, &scaler), 1);
  EXPECT_EQ(w, 400u);
  EXPECT_EQ(h, 200u);
  EXPECT_EQ(RmFitImageSize(0, 10, 5, 5, &w, &h, &scaler), 0);
  scaler.mode = 0;
  EXPECT_EQ(RmFitImageSize(100, 100, 50, 50, &w, &h, &scaler), 0);
}

TEST(RmImageScaleTest, InitRefusesZeroEnlargementAndRatiosOverFourteen) {
  struct Case {
    DWORD sw, sh, dw, dh;
    int answer;
  } cases[] = {{14, 14, 1, 1, 1},   {15, 10, 1, 10, 0}, {10, 29, 10, 2, 1}, {10, 30, 10, 2, 0},
               {10, 10, 11, 10, 0}, {0, 10, 1, 1, 0},   {10, 10, 10, 0, 0}};
  for (const Case& c : cases) {
    ScalerGuard g;
    g.scaler.mode = kRmScaleModeAverage;
    EXPECT_EQ(RmImageScalerInit(&g.scaler, c.sw, c.sh, c.dw, c.dh), c.answer) << c.sw << "x" << c.sh;
  }
}

TEST(RmImageScaleTest, ThreeByThreeToTwoByTwoAveragesAndKeepsTheSharedRow) {
  ScalerGuard g;
  g.scaler.mode = kRmScaleModeAverage;
  ASSERT_EQ(RmImageScalerInit(&g.scaler, 3, 3, 2, 2), 1);
  // Rows of grey 0, 60, 120 across; row values scaled by 1, 2, 0 down.
  const std::vector<BYTE> rows[] = {GreyRow({0, 60, 120}), GreyRow({0, 120, 240}), GreyRow({0, 0, 0})};
  EXPECT_EQ(RmScaleAddRow(&g.scaler, rows[0].data(), 9), 0);
  ASSERT_EQ(RmScaleAddRow(&g.scaler, rows[1].data(), 9), 6);
  // Horizontally: (0,60,120) -> 20, 100 and (0,120,240) -> 40, 200.
  // Vertically row 0 weighs 256, row 1 128: (20*256 + 40*128) / 384 = 26.67 -> 27,
  // (100*256 + 200*128) / 384 = 133.33 -> 133.
  EXPECT_EQ(std::vector<BYTE>(g.scaler.output_row, g.scaler.output_row + 6), GreyRow({27, 133}));
  EXPECT_EQ(g.scaler.buffered_rows, 1);  // row 1 belongs to the second output row too
  ASSERT_EQ(RmScaleAddRow(&g.scaler, rows[2].data(), 9), 6);
  // Row 1 weighs 128, row 2 256: 40*128/384 = 13.33 -> 13, 200*128/384 = 66.67 -> 67.
  EXPECT_EQ(std::vector<BYTE>(g.scaler.output_row, g.scaler.output_row + 6), GreyRow({13, 67}));
  // The image has all its rows.
  EXPECT_EQ(RmScaleAddRow(&g.scaler, rows[2].data(), 9), -1);
}

TEST(RmImageScaleTest, EqualSizesCopyRowsAndChannelsStaySeparate) {
  ScalerGuard g;
  g.scaler.mode = kRmScaleModeAverage;
  ASSERT_EQ(RmImageScalerInit(&g.scaler, 2, 2, 2, 2), 1);
  const std::vector<BYTE> row = {1, 2, 3, 250, 251, 252};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(RmScaleAddRow(&g.scaler, row.data(), 6), 6);
    EXPECT_EQ(std::vector<BYTE>(g.scaler.output_row, g.scaler.output_row + 6), row);
  }
}

TEST(RmImageScaleTest, SixteenBufferedRowsRefuseTheNext) {
  ScalerGuard g;
  g.scaler.mode = kRmScaleModeAverage;
  ASSERT_EQ(RmImageScalerInit(&g.scaler, 1, 14, 1, 1), 1);
  const std::vector<BYTE> row = GreyRow({10});
  for (int i = 0; i < 13; ++i) ASSERT_EQ(RmScaleAddRow(&g.scaler, row.data(), 3), 0);
  ASSERT_EQ(RmScaleAddRow(&g.scaler, row.data(), 3), 3);
  g.scaler.output_row_index = 0;
  g.scaler.buffered_rows = kRmScaleMaxRows;
  EXPECT_EQ(RmScaleAddRow(&g.scaler, row.data(), 3), -1);
  g.scaler.buffered_rows = 0;
}

TEST(RmImageScaleTest, TurnsTwoByThreeIntoThreeByTwo) {
  // Source 2 wide, 3 high, rows padded to 8 bytes; pixel (x, y) holds 10y + x.
  std::vector<BYTE> pixels(8 * 3, 0xEE);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x)
      for (int c = 0; c < 3; ++c) pixels[y * 8 + x * 3 + c] = static_cast<BYTE>(10 * y + x);
  RmRotationBuffer rotation{};
  BYTE* out = nullptr;
  ASSERT_EQ(RmRotateImage90(2, 3, 8, 24, pixels.data(), &out, &rotation), 0);
  ASSERT_EQ(out, rotation.buffer);
  // Row 0 is source column 0 from the last row up; row 1 is column 1.
  const int expected[2][3] = {{20, 10, 0}, {21, 11, 1}};
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(out[row * 9 + x * 3 + c], expected[row][x]) << row << "," << x;
  // A smaller image reuses the buffer; a 4-bit image is not turned.
  BYTE* first = rotation.buffer;
  const BYTE grey[2] = {7, 8};
  ASSERT_EQ(RmRotateImage90(2, 1, 2, 8, grey, &out, &rotation), 0);
  EXPECT_EQ(rotation.buffer, first);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 8);
  EXPECT_EQ(RmRotateImage90(2, 1, 1, 4, grey, &out, &rotation), 1);
  RmFreeRotationBuffer(&rotation);
}

}  // namespace
