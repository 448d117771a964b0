// The run font: the font matrix split into PCL XL's angle, scale and shear,
// the simulations, and the PCL XL font names of device, outline and bitmap
// fonts.
#include "render/core/text/rm_run_font.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/winddi.h"
#include "render/core/rm_devfonts.h"
#include "render/core/text/rm_truetype.h"
#include "rm_test_util.h"

namespace qvtest {
namespace {

// IFIMETRICS with a face name and the fields the run font reads.
std::vector<BYTE> Metrics(const std::u16string& face, FWORD units = 1000, USHORT selection = 0) {
  // The block is the structure, then the face as 16-bit units, then one more unit for the
  // terminator. Everything starts as zeros, so the copy below leaves the name terminated without
  // writing the end itself.
  std::vector<BYTE> block(sizeof(IFIMETRICS) + (face.size() + 1) * 2, 0);
  auto* ifi = reinterpret_cast<IFIMETRICS*>(block.data());
  ifi->cjThis = static_cast<ULONG>(block.size());
  // An offset in bytes from the start of the structure, not a pointer, so it stays right when the
  // vector is moved or returned.
  ifi->dpwszFaceName = sizeof(IFIMETRICS);
  ifi->fwdUnitsPerEm = units;
  ifi->fsSelection = selection;
  std::memcpy(block.data() + sizeof(IFIMETRICS), face.data(), face.size() * 2);
  return block;
}
// The pointer refers into the vector's storage: keep the block alive and unresized while it is in
// use.
IFIMETRICS* Ifi(std::vector<BYTE>& block) { return reinterpret_cast<IFIMETRICS*>(block.data()); }

TEST(RmRunFontTest, NumericHelpers) {
  EXPECT_NEAR(RmSin(0.5235988f), 0.5f, 1e-5);
  EXPECT_NEAR(RmSin(4.712389f), -1.0f, 1e-4);  // past pi: reduced and negated
  EXPECT_NEAR(RmSqrt(2.0f), 1.4142136f, 1e-5);
  EXPECT_NEAR(RmSqrt(0.25f), 0.5f, 1e-6);
  // Zero and negative input must give exactly 0, where the library's square root of -4 would give
  // NaN.
  EXPECT_EQ(RmSqrt(0.0f), 0.0f);
  EXPECT_EQ(RmSqrt(-4.0f), 0.0f);
  EXPECT_NEAR(RmArcTan(1.0f), 0.7853982f, 1e-5);
  EXPECT_NEAR(RmArcTan(3.0f), 1.2490458f, 1e-5);
  EXPECT_NEAR(RmArcTan(-0.5f), -0.4636476f, 1e-5);
  // Exact comparisons: a vector along an axis returns the other component's magnitude unrounded,
  // and (0.6, 0.8) returns 1 without a residue. The general case after them is allowed a small
  // error.
  EXPECT_EQ(RmVectorLength(0.0f, -3.0f), 3.0f);
  EXPECT_EQ(RmVectorLength(0.6f, 0.8f), 1.0f);
  EXPECT_NEAR(RmVectorLength(3.0f, 4.0f), 5.0f, 1e-5);
  // Angles are whole degrees, cut off within the quadrant and only then reflected: (2, 1) is 26.57
  // degrees and reads 26, so (-2, 1) reads 180 - 26 = 154, not the 153 that cutting 153.43 would
  // give. The null vector reads 0.
  struct Row {
    float x, y;
    int angle;
  } rows[] = {{1, 0, 0},    {0, 1, 90},    {-1, 0, 180}, {0, -1, 270},   {0, 0, 0},  {1, 1, 45},
              {-1, 1, 135}, {-1, -1, 225}, {1, -1, 315}, {1, 1e-30f, 0}, {2, 1, 26}, {-2, 1, 154}};
  for (const Row& r : rows) EXPECT_EQ(RmVectorAngle(r.x, r.y), r.angle) << r.x << "," << r.y;
}

TEST(RmRunFontTest, DecomposesTheFontMatrix) {
  // Expected values from the geometry: an angle of 63 degrees between the
  // axes of the sheared matrix (atan of 2, truncated), a cosine of 63
  // degrees for the shear and a sine for the height.
  const double f = std::sqrt(0.025 * 0.025 + 0.05 * 0.05);
  // The whole-degree angle matters to the last row: sin(63) x 0.0559 x 1000 gives a size of 49.81,
  // where the untruncated 63.43 degrees would give 50. The tolerances below are tight enough to
  // tell the two apart.
  const double rad = 63 * 3.14159265358979 / 180;
  struct Row {
    float m11, m12, m21, m22;
    int angle;
    double scale_x, scale_y, shear_x, size;
  } rows[] = {
      {0.05f, 0, 0, 0.05f, 0, 1, 1, 0, 50},
      {0.05f, 0, 0, -0.05f, 0, 1, -1, 0, 50},
      {0, -0.05f, 0.05f, 0, 90, 1, 1, 0, 50},
      {-0.05f, 0, 0, -0.05f, 180, 1, 1, 0, 50},
      {0.05f, 0, 0.05f, 0, 0, 0.05, 0, 0, 1000},  // collinear axes
      {0.05f, 0, 0.025f, 0.05f, 0, 0.05 / (std::sin(rad) * f), 1, -std::cos(rad) * f / 0.05, 1000 * std::sin(rad) * f},
  };
  auto ifi_block = Metrics(u"Face", 1000);
  for (const Row& r : rows) {
    RmRunFont run{};
    ASSERT_EQ(RmDecomposeFontMatrix(r.m11, r.m12, r.m21, r.m22, &run), 0);
    // The size is taken out as RmComputeFontTransform does.
    float size = 1000;
    // Collinear axes leave no height, so scale_y is 0 and cannot be divided by: that row keeps the
    // size 1000 and its raw scale_x of 0.05.
    if (run.scale_y != 0) {
      // Only the magnitude goes into the size. The mirrored row therefore ends with a size of +50
      // and a scale_y of -1.
      const float d = std::fabs(run.scale_y);
      size = 1000 * d;
      run.scale_x /= d;
      run.scale_y /= d;
    }
    EXPECT_EQ(run.angle, r.angle) << r.m11 << " " << r.m21;
    EXPECT_NEAR(run.scale_x, r.scale_x, 2e-3) << r.m21;
    EXPECT_NEAR(run.scale_y, r.scale_y, 1e-5) << r.m21;
    EXPECT_NEAR(run.shear_x, r.shear_x, 2e-3) << r.m21;
    EXPECT_EQ(run.shear_y, 0.0f);
    EXPECT_NEAR(size, r.size, 0.05) << r.m21;
  }
}

// Each test gets its own device without a plug-in object, so the device fonts one test installs
// are not seen by another.
class RunFontFixture : public testing::Test {
 protected:
  RmPDEV pdev_ = MakePdev(nullptr);
};

TEST_F(RunFontFixture, TrueTypeRunWithSimulations) {
  plat::ddi::Font::Spec spec;
  spec.em_pixels = 50;
  spec.simulations = FO_SIM_ITALIC | FO_SIM_BOLD;
  plat::ddi::Font font(spec);
  ASSERT_TRUE(font.ok());
  RmRunFont run{};
  RmTtFontInfo tt{};
  // Passed by address because the call may change the class; callers must read it again
  // afterwards.
  int font_class = kRmFontTrueType;
  ASSERT_EQ(RmComputeFontTransform(&pdev_, font.get(), nullptr, &font_class, 0xFFFF, &run, &tt, font.Metrics()), 0);
  EXPECT_EQ(font_class, kRmFontTrueType);
  // An outline name holds neither the size nor the simulated styles: those travel in char_size,
  // shear_x and bold, so one name serves every size.
  EXPECT_STREQ(run.font_name, "DejaVu Sans:OL");
  EXPECT_EQ(run.symbol_set, 590);
  EXPECT_NEAR(run.char_size, 50.0f, 1e-3);
  EXPECT_NEAR(run.scale_x, 1.0f, 1e-5);
  EXPECT_EQ(run.scale_y, 1.0f);
  EXPECT_NEAR(run.shear_x, 0.3162f, 1e-6);
  EXPECT_NEAR(run.bold, 0.015f, 1e-7);
  EXPECT_EQ(run.sub_mode, 0);
  EXPECT_GT(tt.glyph_count, 0);

  // A bitmap run of the same font: no shear, no bold, the simulations and the
  // size in the name.
  font_class = kRmFontBitmap;
  // The run still holds the shear and boldness of the outline call, so the zeros expected below
  // also show that a reused run is reset.
  ASSERT_EQ(RmComputeFontTransform(&pdev_, font.get(), nullptr, &font_class, 0xFFFF, &run, &tt, font.Metrics()), 0);
  // The numbers are hexadecimal: 42480000 is the float 50, 0000 the angle and 3F800000 the float
  // 1.
  EXPECT_STREQ(run.font_name, "DejaVu Sans:42480000:0000:3F800000:BM:B:I");
  EXPECT_EQ(run.symbol_set, 309);
  EXPECT_EQ(run.shear_x, 0.0f);
  EXPECT_EQ(run.bold, 0.0f);
  EXPECT_EQ(run.angle, 0);
  EXPECT_EQ(run.scale_x, 1.0f);
}

// These styles belong to the faces themselves and do appear in an outline name, unlike the
// simulated ones above. The size of 40 does not.
TEST_F(RunFontFixture, StyleSuffixesOfOutlineFaces) {
  struct Row {
    const char* file;
    const char* name;
  } rows[] = {{"DejaVuSans-Bold.ttf", "DejaVu Sans Bold:OL:B"},
              {"DejaVuSans-Oblique.ttf", "DejaVu Sans Oblique:OL:I"},
              {"DejaVuSerif-BoldItalic.ttf", "DejaVu Serif Bold Italic:OL:B:I"}};
  for (const Row& r : rows) {
    plat::ddi::Font font = plat::ddi::Font::Load(plat::ddi::DejaVuFile(r.file), 40);
    ASSERT_TRUE(font.ok()) << r.file;
    RmRunFont run{};
    RmTtFontInfo tt{};
    int font_class = kRmFontTrueType;
    ASSERT_EQ(RmComputeFontTransform(&pdev_, font.get(), nullptr, &font_class, 0xFFFF, &run, &tt, font.Metrics()), 0);
    EXPECT_STREQ(run.font_name, r.name);
  }
}

TEST_F(RunFontFixture, TwoSizesOfABitmapFaceHaveTwoNames) {
  std::string names[2];
  const double sizes[2] = {50, 40};
  for (int i = 0; i < 2; ++i) {
    plat::ddi::Font font = plat::ddi::Font::Load(plat::ddi::DejaVuFile(), sizes[i]);
    RmRunFont run{};
    int font_class = kRmFontBitmap;
    // A bitmap run needs no TrueType information, so a null pointer is accepted for it.
    ASSERT_EQ(RmComputeFontTransform(&pdev_, font.get(), nullptr, &font_class, 0xFFFF, &run, nullptr, font.Metrics()),
              0);
    names[i] = run.font_name;
  }
  // 42480000 and 42200000 are the floats 50 and 40. With equal names, glyphs of one size could be
  // taken for those of the other.
  EXPECT_EQ(names[0], "DejaVu Sans:42480000:0000:3F800000:BM");
  EXPECT_EQ(names[1], "DejaVu Sans:42200000:0000:3F800000:BM");
}

TEST_F(RunFontFixture, RotatedBitmapRunKeepsItsAngleInTheName) {
  plat::ddi::Font::Spec spec;
  spec.em_pixels = 50;
  spec.transform = {0, -1, 1, 0, 0, 0};  // 90 degrees
  plat::ddi::Font font(spec);
  RmRunFont run{};
  int font_class = kRmFontBitmap;
  ASSERT_EQ(RmComputeFontTransform(&pdev_, font.get(), nullptr, &font_class, 0xFFFF, &run, nullptr, font.Metrics()), 0);
  // 005A is 90 in hexadecimal.
  EXPECT_STREQ(run.font_name, "DejaVu Sans:42480000:005A:3F800000:BM");
  // The angle is kept in the name alone; the run itself asks for no further turn.
  EXPECT_EQ(run.angle, 0);
}

TEST_F(RunFontFixture, NamesOfSpecialAndLongFaces) {
  plat::ddi::Font font(plat::ddi::Font::Spec{});
  // A copy, so that the identifiers can be set without changing the font's own object.
  FONTOBJ fo = *font.get();
  // The two identifiers differ on purpose: the outline name must show iTTUniq (2a) and the bitmap
  // name iUniq (beef).
  fo.iTTUniq = 0x2A;
  fo.iUniq = 0xBEEF;
  fo.flFontType = FO_TYPE_TRUETYPE;
  auto eudc = Metrics(u"EUDC");
  RmRunFont run{};
  // RmMakeXlFontName is called directly here, so the size and scale that go into a bitmap name
  // have to be set by hand.
  run.char_size = 50;
  run.scale_x = 1;
  ASSERT_EQ(RmMakeXlFontName(&pdev_, &fo, nullptr, kRmFontTrueType, 0xFFFF, Ifi(eudc), &run), 0);
  EXPECT_STREQ(run.font_name, "EUDC:2a:OL");
  ASSERT_EQ(RmMakeXlFontName(&pdev_, &fo, nullptr, kRmFontBitmap, 0xFFFF, Ifi(eudc), &run), 0);
  EXPECT_STREQ(run.font_name, "EUDC:beef:42480000:0000:3F800000:BM");

  // 91 characters and ":OL" just fit; longer faces keep their suffixes and
  // get a hash of the whole name in place of the face, one per face.
  auto fits = Metrics(std::u16string(91, u'A'));
  ASSERT_EQ(RmMakeXlFontName(&pdev_, &fo, nullptr, kRmFontTrueType, 0xFFFF, Ifi(fits), &run), 0);
  EXPECT_EQ(std::string(run.font_name), std::string(91, 'A') + ":OL");
  std::string long_names[2];
  for (int i = 0; i < 2; ++i) {
    // The faces differ only in their 121st character, so merely cutting the name short would make
    // them equal. The bold and italic selection bits add no suffix to a bitmap name; only
    // simulations did that above.
    auto face = Metrics(std::u16string(120, u'A') + (i ? u"2" : u"1"), 1000, FM_SEL_BOLD | FM_SEL_ITALIC);
    run.char_size = 50;
    run.scale_x = 1;
    ASSERT_EQ(RmMakeXlFontName(&pdev_, &fo, nullptr, kRmFontBitmap, 0xFFFF, Ifi(face), &run), 0);
    long_names[i] = run.font_name;
    // 32 hexadecimal digits of the hash, then the suffixes.
    ASSERT_EQ(long_names[i].size(), 32u + 26u) << long_names[i];
    // The first character that is not a lower-case hexadecimal digit must be the colon at index
    // 32.
    EXPECT_EQ(long_names[i].find_first_not_of("0123456789abcdef"), 32u);
    EXPECT_EQ(long_names[i].substr(32), ":42480000:0000:3F800000:BM");
  }
  EXPECT_NE(long_names[0], long_names[1]);
}

TEST_F(RunFontFixture, DeviceFontName) {
  // The font in use is the second entry, so a lookup that ignored the index would find an empty
  // name.
  RmDeviceFontEntry entries[2]{};
  // Sixteen characters with their padding and no terminator copied; the blanks must survive into
  // the font name.
  std::memcpy(entries[1].pcl_name, "Courier         ", 16);
  entries[1].symbol_set = 277;
  pdev_.device_fonts = entries;
  pdev_.device_font_count = 2;
  plat::ddi::Font font(plat::ddi::Font::Spec{});
  RmRunFont run{};
  int font_class = kRmFontDevice;
  ASSERT_EQ(RmComputeFontTransform(&pdev_, font.get(), nullptr, &font_class, 1, &run, nullptr, font.Metrics()), 0);
  EXPECT_STREQ(run.font_name, "Courier         ");
  EXPECT_EQ(run.symbol_set, 277);
  // Index 2 equals the number of entries, one past the last, and must be refused.
  EXPECT_EQ(RmComputeFontTransform(&pdev_, font.get(), nullptr, &font_class, 2, &run, nullptr, font.Metrics()), -1);
}

TEST_F(RunFontFixture, OutlineRunsThatBecomeBitmapRuns) {
  plat::ddi::Font font(plat::ddi::Font::Spec{});
  // A vertical face.
  auto vertical = Metrics(u"@Vertical", 2048);
  RmRunFont run{};
  RmTtFontInfo tt{};
  int font_class = kRmFontTrueType;
  // Falling back to bitmaps is a success: the call returns 0 and reports the change through
  // font_class alone.
  ASSERT_EQ(RmComputeFontTransform(&pdev_, font.get(), nullptr, &font_class, 0xFFFF, &run, &tt, Ifi(vertical)), 0);
  EXPECT_EQ(font_class, kRmFontBitmap);
  EXPECT_EQ(run.sub_mode, 1);
  EXPECT_EQ(run.writing_mode, 1);
  // Only the face and its colon are compared, so the check does not depend on the font's size.
  EXPECT_EQ(std::string(run.font_name).substr(0, 10), "@Vertical:");

  // TrueType data that cannot be read (a file cut short).
  const std::string cut = testing::TempDir() + "/cut-" + std::to_string(getpid()) + ".ttf";
  {
    std::FILE* in = std::fopen(plat::ddi::DejaVuFile().c_str(), "rb");
    ASSERT_NE(in, nullptr);
    // 200 bytes hold the 12-byte file header and at most eleven 16-byte table entries, so the file
    // looks like a font at its start but has no usable outlines.
    std::vector<char> head(200);
    ASSERT_EQ(std::fread(head.data(), 1, head.size(), in), head.size());
    std::fclose(in);
    std::FILE* out = std::fopen(cut.c_str(), "wb");
    std::fwrite(head.data(), 1, head.size(), out);
    // Closing writes out the buffered bytes; this has to happen before the font is loaded from the
    // file.
    std::fclose(out);
  }
  plat::ddi::Font broken = plat::ddi::Font::Load(cut, 50);
  auto face = Metrics(u"Broken", 2048);
  // The vertical face left the class at bitmap. Without this reset the check below would pass even
  // if the broken file were never noticed.
  font_class = kRmFontTrueType;
  ASSERT_EQ(RmComputeFontTransform(&pdev_, broken.get(), nullptr, &font_class, 0xFFFF, &run, &tt, Ifi(face)), 0);
  EXPECT_EQ(font_class, kRmFontBitmap);
  std::remove(cut.c_str());

  // A font without a transform fails.
  FONTOBJ unknown{};
  // The metrics are the ones accepted just above, so the failure can only come from the zeroed
  // font object.
  EXPECT_EQ(RmComputeFontTransform(&pdev_, &unknown, nullptr, &font_class, 0xFFFF, &run, &tt, Ifi(face)), -1);
}

}  // namespace
}  // namespace qvtest
