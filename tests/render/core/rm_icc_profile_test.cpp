/*
 * Builds small ICC profiles in memory with lcms2, hands their bytes to the reader, and checks both
 * the status it answers and the colours it produces. The builders end in Save, which turns an
 * lcms2 handle into plain bytes; Parse fills an RmProfileTable from those bytes, and
 * CompareWithLcms sends one cube of pixels through that table and through an lcms2 transform made
 * from the same bytes. Refusal tests start from a good profile and damage one part of a copy, so
 * the status can be tied to that part. A TableGuard owns the table in the tests that parse.
 */
#include "render/core/colour/rm_icc_profile.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace {

using Bytes = std::vector<BYTE>;

// Takes over the handle: the profile is closed here, so callers must not touch it afterwards. The
// first call has no buffer and only reports the length; the second fills a buffer of that size.
Bytes Save(cmsHPROFILE profile) {
  cmsUInt32Number length = 0;
  EXPECT_TRUE(cmsSaveProfileToMem(profile, nullptr, &length));
  Bytes bytes(length);
  EXPECT_TRUE(cmsSaveProfileToMem(profile, bytes.data(), &length));
  cmsCloseProfile(profile);
  return bytes;
}

// A version 2 RGB matrix/curves profile of the given primaries and gamma.
Bytes MatrixProfile(const cmsCIExyYTRIPLE& primaries, double gamma, cmsProfileClassSignature device,
                    cmsColorSpaceSignature pcs = cmsSigXYZData) {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  // lcms2 stores its own copy of a tag when it is written, so the curve can go now. It stands in
  // all three slots of the array but is one object and must be freed once.
  cmsFreeToneCurve(curve);
  cmsSetProfileVersion(profile, 2.1);
  cmsSetDeviceClass(profile, device);
  // Only the header field changes; the colorant and curve tags stay as they were. Passing
  // cmsSigLabData therefore gives a matrix profile whose header claims Lab.
  cmsSetPCS(profile, pcs);
  return Save(profile);
}

// The two sets share red and blue and differ in green alone, so the wide one needs a different
// matrix from sRGB's.
constexpr cmsCIExyYTRIPLE kSrgbPrimaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
constexpr cmsCIExyYTRIPLE kWidePrimaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};

// Scanner profile of version 2: a 17-point 16-bit lookup table (mft2) from
// device RGB (taken as sRGB) to Lab, and a D50 white point.
struct LabCargo {
  // Borrowed by SampleLab during sampling; ScannerLutProfile creates the transform and deletes it
  // once the table is filled.
  cmsHTRANSFORM to_lab;
};
// lcms2 calls this once for each grid node, 17 x 17 x 17 = 4913 times, with the node's device RGB
// in 16 bits. The answer must be non-zero, as zero would stop the sampling.
int SampleLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  cmsCIELab lab;
  cmsDoTransform(static_cast<LabCargo*>(cargo)->to_lab, in, &lab, 1);
  // Version 2 Lab encoding: L x 652.8 (0xFF00 = 100), a and b (v + 128) x 256.
  out[0] = static_cast<cmsUInt16Number>(std::clamp(lab.L * 652.8 + 0.5, 0.0, 65535.0));
  // A neutral a of 0 gives 128 x 256 = 32768. An a of 128 would reach 65536, one more than 16 bits
  // hold, so the clamp has to come before the cast.
  out[1] = static_cast<cmsUInt16Number>(std::clamp((lab.a + 128) * 256 + 0.5, 0.0, 65535.0));
  out[2] = static_cast<cmsUInt16Number>(std::clamp((lab.b + 128) * 256 + 0.5, 0.0, 65535.0));
  return 1;
}
Bytes ScannerLutProfile() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  // The output format must be Lab in doubles, because SampleLab receives each result in a
  // cmsCIELab.
  LabCargo cargo{cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0)};
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 2.1);
  cmsSetDeviceClass(profile, cmsSigInputClass);
  cmsSetColorSpace(profile, cmsSigRgbData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 3);
  // No table is given, so the nodes hold nothing useful until cmsStageSampleCLut16bit has run over
  // them.
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 17, 3, 3, nullptr);
  cmsStageSampleCLut16bit(clut, SampleLab, &cargo, 0);
  cmsPipelineInsertStage(pipeline, cmsAT_END, clut);
  cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  // The tag holds a copy, so the pipeline can be freed before the profile is saved. The inserted
  // stage belongs to the pipeline and goes with it; freeing clut as well would be a double free.
  cmsPipelineFree(pipeline);
  cmsDeleteTransform(cargo.to_lab);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  return Save(profile);
}

// The sRGB output the reader converts to: sRGB's primaries and curve, its
// colorants adapted from D65 to the D50 connection white in the reader's
// own cone space (the columns of the inverse of its D50 to linear sRGB
// matrix, worked out apart), so that lcms2 and the reader agree on the
// adaptation and the comparison checks what the profile says.
cmsHPROFILE AdaptedSrgbProfile() {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetDeviceClass(profile, cmsSigDisplayClass);
  cmsSetColorSpace(profile, cmsSigRgbData);
  cmsSetPCS(profile, cmsSigXYZData);
  // The columns add up to about (0.9642, 0.9999, 0.8250), the D50 white, so RGB (1, 1, 1) lands on
  // the connection white.
  const cmsCIEXYZ red{0.433563, 0.217922, 0.014695}, green{0.396608, 0.712369, 0.090667},
      blue{0.134021, 0.069618, 0.719661};
  cmsWriteTag(profile, cmsSigRedColorantTag, &red);
  cmsWriteTag(profile, cmsSigGreenColorantTag, &green);
  cmsWriteTag(profile, cmsSigBlueColorantTag, &blue);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  // Order for type 4: exponent, scale, offset, slope of the linear part, and the input where the
  // two parts meet. An input of 1 gives ((1 + 0.055) / 1.055) ^ 2.4 = 1.
  const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
  cmsWriteTag(profile, cmsSigRedTRCTag, curve);
  cmsWriteTag(profile, cmsSigGreenTRCTag, curve);
  cmsWriteTag(profile, cmsSigBlueTRCTag, curve);
  cmsFreeToneCurve(curve);
  return profile;
}

// The largest and mean difference between our conversion and lcms2's (the
// profile to that sRGB output, relative colorimetric) over a 9 x 9 x 9 cube
// of colours.
struct Difference {
  int largest = 0;
  double mean = 0;
};
// The table must have been parsed from the same bytes, otherwise the two conversions describe
// different profiles.
Difference CompareWithLcms(const RmProfileTable& table, const Bytes& profile_bytes) {
  cmsHPROFILE profile = cmsOpenProfileFromMem(profile_bytes.data(), static_cast<cmsUInt32Number>(profile_bytes.size()));
  cmsHPROFILE srgb = AdaptedSrgbProfile();
  // Both sides use blue, green, red bytes, the order the cube below is written in. Without
  // optimisation lcms2 evaluates the full pipeline instead of a precomputed shortcut, which would
  // add its own error to the comparison.
  cmsHTRANSFORM transform =
      cmsCreateTransform(profile, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  EXPECT_NE(transform, nullptr);
  Bytes in;
  for (int r = 0; r <= 8; ++r)
    for (int g = 0; g <= 8; ++g)
      for (int b = 0; b <= 8; ++b) {
        // Steps of 32 give 0, 32 ... 224, and the last one, 256, is cut to 255, so pure black and
        // pure white are both in the cube.
        in.push_back(static_cast<BYTE>(std::min(255, b * 32)));
        in.push_back(static_cast<BYTE>(std::min(255, g * 32)));
        in.push_back(static_cast<BYTE>(std::min(255, r * 32)));
      }
  const DWORD pixels = static_cast<DWORD>(in.size() / 3);
  Bytes ours(in.size()), theirs(in.size());
  RmApplyProfileLut(&table, in.data(), ours.data(), pixels);
  cmsDoTransform(transform, in.data(), theirs.data(), pixels);
  Difference d;
  double total = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const int diff = std::abs(int(ours[i]) - int(theirs[i]));
    d.largest = std::max(d.largest, diff);
    total += diff;
  }
  // The average is over channel bytes, not pixels: 729 colours x 3 = 2187 values.
  d.mean = total / static_cast<double>(in.size());
  cmsDeleteTransform(transform);
  cmsCloseProfile(srgb);
  cmsCloseProfile(profile);
  return d;
}

// The destructor also runs when an ASSERT leaves the test early. The table starts zeroed, so
// RmFreeProfileTable gets defined contents even if nothing was parsed.
struct TableGuard {
  RmProfileTable table{};
  ~TableGuard() { RmFreeProfileTable(&table); }
};

int Parse(RmProfileTable* table, const Bytes& bytes) {
  return RmParseIccProfile(table, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// Our conversion follows lcms2's within a level or two: ours quantises to
// 12 bits before the sRGB curve.
TEST(RmIccProfileTest, MatrixProfilesFollowLcms) {
  for (const auto* primaries : {&kSrgbPrimaries, &kWidePrimaries}) {
    for (double gamma : {1.8, 2.2}) {
      TableGuard g;
      const Bytes profile = MatrixProfile(*primaries, gamma, cmsSigDisplayClass);
      // An ASSERT, since comparing colours through a table that was not filled would say nothing.
      ASSERT_EQ(Parse(&g.table, profile), kRmIccOk);
      EXPECT_EQ(g.table.mode, kRmProfileMatrix);
      const Difference d = CompareWithLcms(g.table, profile);
      EXPECT_LE(d.largest, 2) << gamma;
      EXPECT_LE(d.mean, 0.25) << gamma;
    }
  }
}

TEST(RmIccProfileTest, ScannerLookupTableBecomesAGridThatFollowsLcms) {
  TableGuard g;
  const Bytes profile = ScannerLutProfile();
  ASSERT_EQ(Parse(&g.table, profile), kRmIccOk);
  EXPECT_EQ(g.table.mode, kRmProfileGrid);
  ASSERT_NE(g.table.grid, nullptr);
  const Difference d = CompareWithLcms(g.table, profile);
  EXPECT_LE(d.largest, 3);
  EXPECT_LE(d.mean, 0.3);
}

TEST(RmIccProfileTest, ScannerWithoutLookupTableUsesTheMatrix) {
  TableGuard g;
  // MatrixProfile writes no AToB0 tag, so this shows that the input class alone does not select
  // the grid.
  const Bytes profile = MatrixProfile(kWidePrimaries, 2.2, cmsSigInputClass);
  ASSERT_EQ(Parse(&g.table, profile), kRmIccOk);
  EXPECT_EQ(g.table.mode, kRmProfileMatrix);
  EXPECT_LE(CompareWithLcms(g.table, profile).largest, 2);
}

TEST(RmIccProfileTest, LabMonitorAndWrongHeadersAreRefused) {
  TableGuard g;
  // Lab is refused here together with the display class; ScannerLutProfile also declares Lab, but
  // with the input class, and is accepted.
  EXPECT_EQ(Parse(&g.table, MatrixProfile(kSrgbPrimaries, 2.2, cmsSigDisplayClass, cmsSigLabData)), kRmIccBadHeader);
  EXPECT_EQ(g.table.mode, kRmProfileNone);
  const Bytes good = MatrixProfile(kSrgbPrimaries, 2.2, cmsSigDisplayClass);
  // Offsets into the ICC header: 36 is the file signature, 16 the device colour space, 12 the
  // profile class and 20 the connection space. Each patch replaces exactly four bytes.
  struct Patch {
    std::size_t at;
    const char* bytes;
  } patches[] = {{36, "xxxx"}, {16, "GRAY"}, {12, "prtr"}, {20, "CMYK"}};
  for (const Patch& p : patches) {
    // A fresh copy each time, so only one field is wrong when the reader answers.
    Bytes bad = good;
    std::copy(p.bytes, p.bytes + 4, bad.begin() + static_cast<long>(p.at));
    EXPECT_EQ(Parse(&g.table, bad), kRmIccBadHeader) << p.bytes;
  }
  Bytes nicc = good;
  // The signature field has a second accepted value besides the one lcms2 writes.
  std::copy_n("nicc", 4, nicc.begin() + 36);
  EXPECT_EQ(Parse(&g.table, nicc), kRmIccOk);
}

TEST(RmIccProfileTest, TagTableAndTagsStayInsideTheFile) {
  TableGuard g;
  const Bytes good = MatrixProfile(kSrgbPrimaries, 2.2, cmsSigDisplayClass);
  // ICC numbers are big-endian: 0x20 is stored as 00 00 00 20.
  auto put32 = [](Bytes& b, std::size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (24 - 8 * i));
  };
  Bytes many = good;
  put32(many, 128, 100000);  // far more tags than the file holds
  EXPECT_EQ(Parse(&g.table, many), kRmIccBadTagTable);
  Bytes capped = good;
  put32(capped, 128, kRmIccMaxTags + 1);
  EXPECT_EQ(Parse(&g.table, capped), kRmIccBadTagTable);
  Bytes outside = good;
  put32(outside, 132 + 4, static_cast<DWORD>(good.size()) - 4);  // first tag: offset near the end
  EXPECT_EQ(Parse(&g.table, outside), kRmIccBadTagTable);
  Bytes wrapping = good;
  // In 32 bits 0xFFFFFFF0 + 0x20 wraps round to 0x10, which looks like an end well inside the
  // file. The range check must not rely on that sum.
  put32(wrapping, 132 + 4, 0xFFFFFFF0u);
  put32(wrapping, 132 + 8, 0x20);
  EXPECT_EQ(Parse(&g.table, wrapping), kRmIccBadTagTable);
  // 100 bytes end inside the 128-byte header, so the tag table is never reached.
  EXPECT_EQ(Parse(&g.table, Bytes(good.begin(), good.begin() + 100)), kRmIccShortRead);
  // Without its curves the matrix cannot be used.
  Bytes no_curve = good;
  // Each entry is 12 bytes, starting at 132 after the tag count. Renaming the signature keeps
  // count, offsets and sizes valid, so the answer comes from the missing curve and not from a
  // range check.
  for (std::size_t t = 0; t < 10; ++t) {
    const std::size_t at = 132 + 12 * t;
    if (at + 4 <= no_curve.size() &&
        std::equal(no_curve.begin() + static_cast<long>(at), no_curve.begin() + static_cast<long>(at) + 4, "rTRC"))
      std::copy_n("xTRC", 4, no_curve.begin() + static_cast<long>(at));
  }
  EXPECT_EQ(Parse(&g.table, no_curve), kRmIccUnusable);
  EXPECT_EQ(g.table.mode, kRmProfileNone);
}

TEST(RmIccProfileTest, DevicePathsAreRefusedBeforeAnythingIsOpened) {
  for (const char* name :
       {"", "\\\\.\\pipe\\profile", "\\\\.\\PIPE\\profile", "\\\\.\\C:", "\\\\?\\C:\\x.icc", "//./pipe/x"}) {
    EXPECT_TRUE(RmIsRefusedProfileName(name)) << name;
    RmProfileTable table{};
    table.mode = kRmProfileMatrix;
    EXPECT_EQ(RmLoadIccProfile(&table, name), kRmIccRefusedName) << name;
  }
  EXPECT_FALSE(RmIsRefusedProfileName("\\\\server\\share\\profile.icc"));
  EXPECT_FALSE(RmIsRefusedProfileName("C:\\profiles\\a.icc"));
}

TEST(RmIccProfileTest, LoadsAProfileFile) {
  const Bytes profile = MatrixProfile(kWidePrimaries, 1.8, cmsSigDisplayClass);
  const std::string path = plat::MapPath(std::u16string_view(u"C:\\wide.icc"));
  // The stream is a temporary and closes at the end of this statement, so the whole file is on
  // disk before the reader opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(profile.data()), static_cast<std::streamsize>(profile.size()));
  TableGuard g;
  ASSERT_EQ(RmLoadIccProfile(&g.table, "C:\\wide.icc"), kRmIccOk);
  EXPECT_EQ(g.table.mode, kRmProfileMatrix);
  TableGuard missing;
  // Stale values are set beforehand so that the checks below prove a failed open resets the table.
  missing.table.mode = kRmProfileMatrix;
  missing.table.near_white_on = 1;
  EXPECT_EQ(RmLoadIccProfile(&missing.table, "C:\\missing.icc"), kRmIccCannotOpen);
  EXPECT_EQ(missing.table.mode, kRmProfileNone);
  EXPECT_EQ(missing.table.near_white_on, 0u);
}

TEST(RmIccProfileTest, CurvesOfEveryLength) {
  // A profile whose three curves are tables of 2 entries (linear) read as
  // identity-like curves: a grey ramp stays in order and white stays white.
  cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, 2, std::vector<cmsUInt16Number>{0, 65535}.data());
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  cmsHPROFILE h = cmsCreateRGBProfile(&white, &kSrgbPrimaries, curves);
  cmsFreeToneCurve(curve);
  cmsSetProfileVersion(h, 2.1);
  const Bytes profile = Save(h);
  TableGuard g;
  ASSERT_EQ(Parse(&g.table, profile), kRmIccOk);
  EXPECT_EQ(g.table.curve[0][0], 0);
  EXPECT_EQ(g.table.curve[0][255], 65535);
  // Entry i of a linear curve is i x 65535 / 255 = i x 257, so entry 128 is 32896.
  EXPECT_NEAR(g.table.curve[0][128], 32896, 1);
  EXPECT_LE(CompareWithLcms(g.table, profile).largest, 2);
}

TEST(RmIccProfileTest, AdaptationTakesTheWhiteToD65White) {
  // D50 to linear sRGB: white gives (1, 1, 1); the diagonal worked out apart.
  const double d50[3] = {0.9642, 1.0, 0.8249};
  double m[9];
  RmAdaptToD65(m, d50);
  // The matrix is stored row by row, so m[row * 3 + column] is an element and the diagonal sits at
  // 0, 4 and 8.
  for (int row = 0; row < 3; ++row)
    EXPECT_NEAR(m[row * 3] * d50[0] + m[row * 3 + 1] * d50[1] + m[row * 3 + 2] * d50[2], 1.0, 1e-3) << row;
  EXPECT_NEAR(m[0], 3.18488, 1e-4);
  EXPECT_NEAR(m[4], 1.95016, 1e-4);
  EXPECT_NEAR(m[8], 1.39903, 1e-4);
  // Lab white and black.
  double xyz[3];
  RmLabToXyz(100, 0, 0, xyz);
  EXPECT_NEAR(xyz[0], 0.9642, 1e-6);
  EXPECT_NEAR(xyz[1], 1.0, 1e-6);
  EXPECT_NEAR(xyz[2], 0.8249, 1e-6);
  RmLabToXyz(0, 0, 0, xyz);
  EXPECT_NEAR(xyz[1], 0.0, 1e-9);
}

}  // namespace
