// A page printed at 1200 dots an inch lands where and as large as at 600:
// each page kind of `qvhost print` printed at both resolutions, rendered by
// the PCL XL interpreter at 50 dots an inch, inks the same part of the sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/ghostscript_util.h"
#include "qvhost_run.h"

namespace {

using qvtest::Quote;

// The inked part of a rendered sheet: the box around every pixel that is
// not near white, in raster pixels (right and bottom exclusive).
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool empty() const { return right < 0; }
};

Ink InkOf(const qvtest::Ppm& ppm) {
  Ink ink;
  for (int y = 0; y < ppm.height; ++y)
    for (int x = 0; x < ppm.width; ++x) {
      const std::vector<int> rgb = ppm.At(x, y);
      if (std::min({rgb[0], rgb[1], rgb[2]}) >= 200) continue;
      ink.left = std::min(ink.left, x);
      ink.top = std::min(ink.top, y);
      ink.right = std::max(ink.right, x + 1);
      ink.bottom = std::max(ink.bottom, y + 1);
    }
  return ink;
}

// One page of `kind` printed with `settings` (qvhost print's --set
// arguments) and rendered at 50 dots an inch; false when either failed.
bool PrintAndRender(const std::string& kind, const std::string& settings, const std::string& name, qvtest::Ppm* ppm,
                    std::string* log) {
  const std::filesystem::path drive =
      std::filesystem::temp_directory_path() /
      ("qvhost-resolution-" + name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(drive);
  std::filesystem::create_directories(drive);
  const std::filesystem::path job = drive / "job.pxl";
  bool ok = qvtest::RunHost(drive.string(), "print " + settings + " --pages " + kind + " --output " + Quote(job.string()),
                            log);
  if (ok) {
    ok = qvtest::RenderFirstPage(job.string(), 50, ppm, log);
    if (!ok) *log += "no rendered page\n";
  }
  std::filesystem::remove_all(drive);
  return ok;
}

TEST(ResolutionTest, EachPageKindInksTheSamePartOfTheSheetAt600And1200Dpi) {
  if (!std::filesystem::exists(QV_GPCL6)) GTEST_SKIP() << "no PCL XL interpreter at " << QV_GPCL6;
  // Every page kind qvhost print draws.
  for (const char* kind : {"grid", "shapes", "images", "pictures", "text", "photo", "lines", "label"}) {
    SCOPED_TRACE(kind);
    qvtest::Ppm at600, at1200;
    std::string log;
    ASSERT_TRUE(PrintAndRender(kind, "--set Resolution=DPI600", std::string(kind) + "-600", &at600, &log)) << log;
    ASSERT_TRUE(PrintAndRender(kind, "--set Resolution=DPI1200", std::string(kind) + "-1200", &at1200, &log)) << log;
    // An A4 sheet (595 x 842 points) at 50 dpi, in whole pixels.
    EXPECT_EQ(at600.width, 413);
    EXPECT_EQ(at600.height, 584);
    EXPECT_EQ(at1200.width, at600.width);
    EXPECT_EQ(at1200.height, at600.height);
    const Ink ink600 = InkOf(at600), ink1200 = InkOf(at1200);
    ASSERT_FALSE(ink600.empty());
    ASSERT_FALSE(ink1200.empty());
    // Within a pixel or two of 50 dpi (a 600 dpi pixel is a twelfth of one).
    EXPECT_NEAR(ink1200.left, ink600.left, 2);
    EXPECT_NEAR(ink1200.top, ink600.top, 2);
    EXPECT_NEAR(ink1200.right, ink600.right, 2);
    EXPECT_NEAR(ink1200.bottom, ink600.bottom, 2);
  }
}

// The shapes page at 1200 dpi where its 600 dpi layout puts it on the
// sheet: the curve spans x 600 to 4200, the ellipse starts at y 800.  In
// pixels of 50 dpi (twelve 600 dpi dots each): 600 / 12 = 50,
// 4200 / 12 = 350, 800 / 12 = 66.7.  Drawn in 600 dpi pixels it would end
// at x 175, half way.
TEST(ResolutionTest, TheShapesPageAt1200DpiLiesWhereItsLayoutPutsIt) {
  if (!std::filesystem::exists(QV_GPCL6)) GTEST_SKIP() << "no PCL XL interpreter at " << QV_GPCL6;
  qvtest::Ppm page;
  std::string log;
  ASSERT_TRUE(PrintAndRender("shapes", "--set Resolution=DPI1200", "shapes-placed", &page, &log)) << log;
  const Ink ink = InkOf(page);
  ASSERT_FALSE(ink.empty());
  EXPECT_NEAR(ink.left, 50, 2);
  EXPECT_NEAR(ink.right, 350, 2);
  EXPECT_NEAR(ink.top, 66.7, 2);
}

}  // namespace
