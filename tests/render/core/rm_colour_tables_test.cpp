/*
 * Builds colour tables and pushes single pixels or short rows through the matching apply
 * functions, comparing the results with values worked out by hand or in doubles. Each test fills a
 * table struct of its own with a Build call, checks the return code (0 for success, -1 for refused
 * input) and then applies the table. The Through helpers hide the blue, green, red byte order of
 * the pixels, so the expectations read as red, green, blue. The dual colour tests look at the
 * fixed grids first and then at the table built from the job attributes.
 */
#include "render/core/colour/rm_colour_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/core/colour/rm_dual_colour.h"
#include "rm_test_util.h"

namespace {

// A pixel as red, green, blue, stored blue first.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
// Has to stand in the same namespace as Rgb: the test framework finds it through its argument type
// and prints a failed pixel with it.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// Swaps the pixel into memory order, converts exactly one pixel and swaps it back. Channels must
// lie in 0 to 255, as the cast to BYTE would wrap others. With two overloads taking a pointer, a
// bare nullptr is ambiguous, so a null table needs a cast to its type.
Rgb Through(const RmAdjustMatrix* m, Rgb in) {
  const BYTE source[3] = {static_cast<BYTE>(in.b), static_cast<BYTE>(in.g), static_cast<BYTE>(in.r)};
  BYTE out[3];
  RmApplyAdjustMatrix(m, source, out, 1);
  return {out[2], out[1], out[0]};
}

Rgb Through(const RmProfileTable* t, Rgb in) {
  const BYTE source[3] = {static_cast<BYTE>(in.b), static_cast<BYTE>(in.g), static_cast<BYTE>(in.r)};
  BYTE out[3];
  RmApplyProfileLut(t, source, out, 1);
  return {out[2], out[1], out[0]};
}

TEST(RmAdjustMatrixTest, NeutralValuesGiveTheTruncatedDiagonal) {
  RmAdjustMatrix m{};
  ASSERT_EQ(RmBuildAdjustMatrix(&m, 0, 0, 0), 0);
  // Coefficients are fixed point with 65536 for 1.0. 0.991 x 65536 is 64946.2, and the fraction is
  // dropped.
  const LONG expected[9] = {65536, 0, 0, 0, 64946, 0, 0, 0, 65536};  // 0.59 + 0.401 = 0.991
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m.coefficient[i], expected[i]) << i;
  for (LONG o : m.offset) EXPECT_EQ(o, 0);
  EXPECT_EQ(RmBuildAdjustMatrix(nullptr, 0, 0, 0), -1);
}

// Brightness 50 adds 25 to each channel. Green comes out one lower at 100 because its neutral
// weight is 0.991: 99.5 is cut to 99, and 99 + 25 = 124, against 125 for red and blue.
TEST(RmAdjustMatrixTest, BrightnessAndContrastSamples) {
  struct Case {
    int brightness, saturation, contrast;
    Rgb in, out;
  } cases[] = {
      {50, 0, 0, {0, 0, 0}, {25, 25, 25}},           {50, 0, 0, {100, 100, 100}, {125, 124, 125}},
      {0, 0, 100, {255, 255, 255}, {255, 253, 255}}, {0, 0, 100, {0, 0, 0}, {0, 0, 0}},           // -77 clamped
      {0, 0, 100, {128, 128, 128}, {90, 88, 90}},    {0, 0, 150, {128, 128, 128}, {90, 88, 90}},  // clamped to 100
  };
  for (const Case& c : cases) {
    RmAdjustMatrix m{};
    ASSERT_EQ(RmBuildAdjustMatrix(&m, c.brightness, c.saturation, c.contrast), 0);
    EXPECT_EQ(Through(&m, c.in), c.out) << c.brightness << "/" << c.contrast << " " << c.in;
  }
  RmAdjustMatrix m{};
  RmBuildAdjustMatrix(&m, 0, 0, 100);
  // 76.5 is exact in binary, so the product is the whole number -5013504 and the cast loses
  // nothing.
  EXPECT_EQ(m.offset[0], static_cast<LONG>(-76.5 * 65536));
  // Null copies.
  EXPECT_EQ(Through(static_cast<const RmAdjustMatrix*>(nullptr), Rgb{1, 2, 3}), (Rgb{1, 2, 3}));
}

TEST(RmAdjustMatrixTest, SaturationFactors) {
  // s = 0.5 at -100 and 2 at 100: the red row's red weight is 0.3 + 0.7 s.
  RmAdjustMatrix m{};
  // The other two weights of a row scale with 1 - s, here 0.5: 0.59 x 0.5 x 65536 = 19333.1.
  RmBuildAdjustMatrix(&m, 0, -100, 0);
  EXPECT_EQ(m.coefficient[0], 42598);  // 0.65
  EXPECT_EQ(m.coefficient[1], 19333);  // 0.59 x 0.5
  // The same struct is built again, so each build must overwrite the coefficients of the one
  // before. With s = 2 the factor 1 - s turns negative; rounding down instead of toward zero would
  // give -38667 for green.
  RmBuildAdjustMatrix(&m, 0, 100, 0);
  EXPECT_EQ(m.coefficient[0], 111411);  // 1.7
  EXPECT_EQ(m.coefficient[1], -38666);  // 0.59 x -1, truncated toward zero
  // Grey 80 at saturation 100: the rows' coefficients, quartered with an
  // arithmetic shift, sum to 16383, 16089 and 16383; times 80 x 257 shifted
  // right by 22 that is 80, 78 and 80.
  EXPECT_EQ(Through(&m, Rgb{80, 80, 80}), (Rgb{80, 78, 80}));
}

// The grey variant takes brightness and contrast but no saturation. Its results are those of the
// red channel in the matrix samples: 100 to 125, 128 to 90, and 0 held at 0 instead of going
// negative.
TEST(RmGreyAdjustTest, GainAndOffset) {
  RmGreyAdjust g{};
  ASSERT_EQ(RmBuildGreyAdjust(&g, 50, 0), 0);
  EXPECT_EQ(RmApplyGreyAdjust(&g, 100), 125);
  ASSERT_EQ(RmBuildGreyAdjust(&g, 0, 100), 0);
  EXPECT_EQ(RmApplyGreyAdjust(&g, 128), 90);
  EXPECT_EQ(RmApplyGreyAdjust(&g, 0), 0);
  EXPECT_EQ(RmApplyGreyAdjust(&g, 255), 255);
  EXPECT_EQ(RmBuildGreyAdjust(nullptr, 0, 0), -1);
}

TEST(RmTemperatureTest, NineThousandThreeHundredKeepsWhiteThroughTheNearWhiteCorners) {
  RmProfileTable t{};
  // The last argument is the gamma in tenths, 22 for 2.2.
  ASSERT_EQ(RmBuildTemperatureLut(&t, 9300, 22), 0);
  EXPECT_EQ(t.mode, kRmProfileMatrix);
  EXPECT_EQ(t.near_white_on, 1u);
  EXPECT_EQ(Through(&t, Rgb{255, 255, 255}), (Rgb{255, 255, 255}));
  // Without the corners the matrix alone would give a bluish white.
  RmProfileTable plain = t;
  // The struct copy takes over pointers as they are, so only t is freed, and only after the last
  // use of the copy.
  plain.near_white_on = 0;
  const Rgb bluish = Through(&plain, Rgb{255, 255, 255});
  EXPECT_LT(bluish.r, 245);
  EXPECT_EQ(bluish.b, 255);
  RmFreeProfileTable(&t);
}

TEST(RmTemperatureTest, SixtyFiveHundredFollowsTheMatrixAndCurve) {
  RmProfileTable t{};
  ASSERT_EQ(RmBuildTemperatureLut(&t, 6500, 22), 0);
  EXPECT_EQ(t.near_white_on, 0u);
  // Worked in doubles: linear = (XYZ to sRGB x the 6500 K matrix) x v^2.2,
  // then the sRGB transfer function.
  const double xyz_to_srgb[9] = {3.241, -1.5374, -0.4986, -0.9692, 1.876, 0.0416, 0.0556, -0.204, 1.057};
  const double d65[9] = {0.4124, 0.3576, 0.1805, 0.2126, 0.7152, 0.0722, 0.0193, 0.1192, 0.9505};
  const Rgb samples[] = {{128, 128, 128}, {200, 30, 90}, {10, 220, 160}};
  for (const Rgb& s : samples) {
    // Gamma 2.2 makes the sample linear: 128 / 255 = 0.502 becomes 0.2195, which the transfer
    // function below turns into about 129.
    const double in[3] = {std::pow(s.r / 255.0, 2.2), std::pow(s.g / 255.0, 2.2), std::pow(s.b / 255.0, 2.2)};
    int expected[3];
    for (int row = 0; row < 3; ++row) {
      double linear = 0;
      for (int k = 0; k < 3; ++k) {
        double m = 0;
        // One element of the matrix product, row by column, worked out on the fly; both matrices
        // are stored row by row.
        for (int j = 0; j < 3; ++j) m += xyz_to_srgb[row * 3 + j] * d65[j * 3 + k];
        linear += m * in[k];
      }
      // Strong colours can leave the range 0 to 1 after the matrix, and the expected value has to
      // stop at 0 or 255 as a byte does.
      linear = std::clamp(linear, 0.0, 1.0);
      const double f = linear < 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
      expected[row] = static_cast<int>(std::lround(255 * f));
    }
    const Rgb got = Through(&t, s);
    // One level of tolerance leaves room for rounding in the table.
    EXPECT_NEAR(got.r, expected[0], 1) << s;
    EXPECT_NEAR(got.g, expected[1], 1) << s;
    EXPECT_NEAR(got.b, expected[2], 1) << s;
  }
}

TEST(RmTemperatureTest, OtherTemperaturesAndGammasGiveNoTable) {
  RmProfileTable t{};
  EXPECT_EQ(RmBuildTemperatureLut(&t, 0, 22), -1);  // the table's entry for index 3
  EXPECT_EQ(t.mode, kRmProfileNone);
  // A gamma of 0 is refused although the temperature 5000 is accepted, as the next call with gamma
  // 1.0 shows.
  EXPECT_EQ(RmBuildTemperatureLut(&t, 5000, 0), -1);
  EXPECT_EQ(RmBuildTemperatureLut(&t, 5000, 10), 0);
  EXPECT_EQ(t.near_white_on, 1u);
  // Mode -1 copies.
  t.mode = kRmProfileNone;
  EXPECT_EQ(Through(&t, Rgb{1, 2, 3}), (Rgb{1, 2, 3}));
}

TEST(RmBuiltInTablesTest, SrgbGammaAndIdentity) {
  // The input has 12 bits: 2048 / 4095 is just above one half, and the sRGB function gives 187.5,
  // rounded up to 188.
  EXPECT_EQ(RmSrgbOutput(2048), 188);
  EXPECT_EQ(RmSrgbOutput(0), 0);
  EXPECT_EQ(RmSrgbOutput(4095), 255);
  // Gamma 1.0 is a straight line from 8 to 16 bits: 128 x 257 = 32896.
  EXPECT_EQ(RmGammaCurve(10)[128], 32896);
  EXPECT_EQ(RmGammaCurve(22)[255], 65535);
  EXPECT_EQ(RmGammaCurve(22)[128], 14386);  // 65535 x (128/255)^2.2
  EXPECT_EQ(RmGammaCurve(12), nullptr);
  EXPECT_EQ(RmIdentityCurve()[255], 65535);
}

TEST(RmMatrixSupportTest, InvertAndMultiply) {
  const double m[9] = {2, 0, 0, 0, 4, 0, 1, 0, 1};
  double inverse[9];
  ASSERT_EQ(RmInvert3x3(inverse, m), 1);
  double product[9];
  RmMultiply3x3(product, m, inverse);
  // Indexes 0, 4 and 8 are the diagonal of a 3 x 3 matrix, the ones of the identity.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(product[i], i % 4 == 0 ? 1.0 : 0.0, 1e-12) << i;
  // The second row is twice the first, so the determinant is 0 and no inverse exists.
  const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
  EXPECT_EQ(RmInvert3x3(inverse, singular), 0);
}

TEST(RmDualColourTest, TheTwelveGridsKeepTheirAnchors) {
  // A grid has 17 points per axis with blue running fastest, so 16, 16, 16 is entry 4624 + 272 +
  // 16 = 4912, the last of 17 x 17 x 17. Entries hold red first, unlike pixels in memory.
  auto point = [](int table, int r, int g, int b) {
    const BYTE* p = kRmDualColourTables[table][r * 289 + g * 17 + b];
    return Rgb{p[0], p[1], p[2]};
  };
  for (int t = 0; t < kRmDualColourTableCount; ++t) {
    EXPECT_EQ(point(t, 0, 0, 0), (Rgb{0, 0, 0})) << t;
    EXPECT_EQ(point(t, 16, 16, 16), (Rgb{255, 255, 255})) << t;
    EXPECT_EQ(point(t, 8, 8, 8), (Rgb{128, 128, 128})) << t;
  }
  EXPECT_EQ(point(0, 16, 0, 0), (Rgb{255, 32, 77}));
  EXPECT_EQ(point(0, 0, 0, 16), (Rgb{94, 12, 28}));
  for (const auto& primary : {Rgb{16, 0, 0}, Rgb{0, 16, 0}, Rgb{0, 0, 16}})
    EXPECT_EQ(point(6, primary.r, primary.g, primary.b), (Rgb{255, 0, 0})) << primary;
  EXPECT_EQ(point(9, 16, 0, 0), (Rgb{0, 255, 255}));  // saturation cyan
}

TEST(RmDualColourTest, PrintColourChoosesTheTableAndTheGridConverts) {
  // Pairs of print colour and accent. The order is not the same on both sides (2 gives 2, but 3
  // gives 1), and the values 0 and 7 give accent 0.
  const DWORD accents[][2] = {{0, 0}, {1, 0}, {2, 2}, {3, 1}, {4, 3}, {5, 4}, {6, 5}, {7, 0}};
  for (const auto& a : accents) EXPECT_EQ(RmDualColourAccent(a[0]), a[1]) << a[0];
  RmPDEV pdev = qvtest::MakePdev(nullptr);
  pdev.job_attributes.dual_color = 1;
  RmDualColourLut lut{};
  ASSERT_EQ(RmBuildDualColorLut(&lut, &pdev), 0);
  EXPECT_EQ(lut.accent, 0u);
  EXPECT_EQ(lut.saturation, 0u);
  // Pure red (blue, green, red in memory) gives the accent; black and white stay.
  const BYTE in[9] = {0, 0, 255, 0, 0, 0, 255, 255, 255};
  BYTE out[9];
  RmApplyDualColorLut(&lut, in, out, 3);
  EXPECT_EQ(std::vector<BYTE>(out, out + 9), (std::vector<BYTE>{77, 32, 255, 0, 0, 0, 255, 255, 255}));
  pdev.job_attributes.dual_color = 2;
  pdev.job_attributes.dual_color_saturation = 1;
  ASSERT_EQ(RmBuildDualColorLut(&lut, &pdev), 0);
  EXPECT_EQ(lut.accent, 2u);
  EXPECT_EQ(lut.saturation, 1u);
  RmApplyDualColorLut(&lut, in, out, 1);
  EXPECT_EQ(std::vector<BYTE>(out, out + 3), (std::vector<BYTE>{255, 0, 0}));  // pure blue accent
  RmFreeDualColorLut(&lut);
  EXPECT_EQ(RmBuildDualColorLut(nullptr, &pdev), -1);
  RmApplyDualColorLut(nullptr, in, out, 1);
  // The call before left 0 in this byte, so 255 shows that a null table copies the pixel rather
  // than leaving the output alone.
  EXPECT_EQ(out[2], 255);
}

}  // namespace
