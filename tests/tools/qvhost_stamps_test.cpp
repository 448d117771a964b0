// What the user-interface plug-in stamps on a printed page, as the printer
// shows it: the job of `qvhost print` (run on a drive folder of its own) read
// by the PCL XL interpreter gpcl6 and rendered to a raster, whose marks are
// found by their colour.  The watermark at several angles and at every one of
// its nine places, portrait and landscape, lies inside the printable area,
// turned by its angle; the header and the footer are printed; a black and
// white job draws no colour; an automatic-colour job reports each page's
// colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ghostscript_util.h"
#include "support/pclxl/pclxl_checker.h"
#include "support/pclxl/pclxl_decoder.h"
#include "qvhost_run.h"

namespace {

namespace pclxl = qvtest::pclxl;
using qvtest::Quote;

// The rasters' resolution: an A4 sheet is 165 x 234 pixels.
constexpr int kDpi = 20;
// The sample's A4 paper at 600 dpi: 4960 x 7016 dots, printable from 99 dots
// off each edge (4.2 mm); in pixels of a raster.
double Pixels(double dots, int dpi = kDpi) { return dots * dpi / 600; }
const double kSheetWidth = Pixels(4960);
const double kSheetHeight = Pixels(7016);
const double kMargin = Pixels(99);

// A job printed and read back: its operators, and its first page rendered.
class PrintedJob {
 public:
  bool Print(const std::string& name, const std::string& arguments, int dpi = kDpi) {
    drive_ = std::filesystem::temp_directory_path() /
             ("qvhost-stamp-" + name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove_all(drive_);
    std::filesystem::create_directories(drive_);
    const std::string job = (drive_ / "job.pxl").string();
    if (!qvtest::RunHost(drive_.string(), "print " + arguments + " --output " + Quote(job), &log_)) return false;
    std::ifstream in(job, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    report_ = pclxl::CheckJob(bytes);
    if (!report_.decoded.ok) return false;
    return qvtest::RenderFirstPage(job, dpi, &page_, &log_);
  }
  ~PrintedJob() { std::filesystem::remove_all(drive_); }

  const pclxl::Decoded& decoded() const { return report_.decoded; }
  const qvtest::Ppm& page() const { return page_; }
  const std::string& log() const { return log_; }

  // The texts the job draws.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const pclxl::Operation* op : decoded().All(pclxl::op::kText))
      if (const pclxl::Value* characters = op->Find(pclxl::attr::kTextData)) texts.push_back(characters->Text());
    return texts;
  }

 private:
  std::filesystem::path drive_;
  std::string log_;
  pclxl::CheckReport report_;
  qvtest::Ppm page_;
};

// The pixels of a red mark (red well above green and blue; the page's own
// drawing is black and grey).
struct Mark {
  int count = 0;
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;

  void Add(int x, int y) {
    ++count;
    left = std::min<double>(left, x);
    top = std::min<double>(top, y);
    right = std::max<double>(right, x + 1);
    bottom = std::max<double>(bottom, y + 1);
    sx += x;
    sy += y;
    sxx += double(x) * x;
    syy += double(y) * y;
    sxy += double(x) * y;
  }
  // The direction of the mark's long axis as seen on the sheet, degrees
  // counter-clockwise from the sheet's x axis, in [0, 180).
  double Direction() const {
    const double n = count;
    const double cxx = sxx / n - (sx / n) * (sx / n);
    const double cyy = syy / n - (sy / n) * (sy / n);
    const double cxy = sxy / n - (sx / n) * (sy / n);
    // The raster's y grows downwards: a turn counter-clockwise on the sheet
    // is a negative angle in raster terms.
    double degrees = -0.5 * std::atan2(2 * cxy, cxx - cyy) * 180 / 3.14159265358979;
    while (degrees < 0) degrees += 180;
    while (degrees >= 180) degrees -= 180;
    return degrees;
  }
};

Mark RedMark(const qvtest::Ppm& page) {
  Mark mark;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const std::vector<int> p = page.At(x, y);
      if (p[0] > 180 && p[0] - p[1] > 50 && p[0] - p[2] > 50) mark.Add(x, y);
    }
  return mark;
}

// The black pixels of the rows from `top` to `bottom`.
Mark BlackMark(const qvtest::Ppm& page, int top, int bottom) {
  Mark mark;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < page.width; ++x) {
      const std::vector<int> p = page.At(x, y);
      if (p[0] < 40 && p[1] < 40 && p[2] < 40) mark.Add(x, y);
    }
  return mark;
}

// The difference of two directions of a line, degrees in [0, 90].
double AxisDifference(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 180.0);
  return d > 90 ? 180 - d : d;
}

struct WatermarkCase {
  const char* name;
  int angle;
  bool landscape;
};

void PrintTo(const WatermarkCase& c, std::ostream* out) { *out << c.name; }

class WatermarkTest : public ::testing::TestWithParam<WatermarkCase> {};

// Each of the nine places of a text watermark of the given angle: the mark
// is on the page, its long axis turned by the angle counter-clockwise (a
// landscape page is itself turned a quarter counter-clockwise on the sheet);
// on a portrait page it lies wholly inside the printable area and comes to
// the edge its place names, or lies in the middle between the two edges.
TEST_P(WatermarkTest, LiesInsideThePrintableAreaTurnedByItsAngle) {
  if (!std::filesystem::exists(QV_GPCL6)) GTEST_SKIP() << "no PCL XL interpreter at " << QV_GPCL6;
  const WatermarkCase& c = GetParam();
  // The places by name; h and v: 1 left or top, 2 middle, 3 right or bottom
  // (of the page as it is read).
  const struct {
    const char* name;
    int h, v;
  } places[] = {{"LeftTop", 1, 1}, {"Top", 2, 1},        {"RightTop", 3, 1}, {"Left", 1, 2},       {"Center", 2, 2},
                {"Right", 3, 2},   {"LeftBottom", 1, 3}, {"Bottom", 2, 3},   {"RightBottom", 3, 3}};
  // The printable area on the sheet, in raster pixels.
  const double area_left = kMargin, area_top = kMargin;
  const double area_right = kSheetWidth - kMargin, area_bottom = kSheetHeight - kMargin;
  // Pixels: the raster's rounding and the substituted font's shapes.
  constexpr double kSlack = 1.5;
  // The place aligns the turned text's box, whose corners are empty: the ink
  // comes within the text's height of the edge it names, and a middle place
  // centres it.
  constexpr double kNear = 14;
  constexpr double kMiddle = 5;
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    PrintedJob job;
    ASSERT_TRUE(job.Print(std::string(c.name) + "-" + place.name,
                          std::string("--pages text --set wmName=Confidential --set wmText=CONFIDENTIAL --set wmID=1") +
                              " --set wmColor=255 --set wmAngle=" + std::to_string(c.angle) +
                              " --set wmPosition=" + place.name + (c.landscape ? " --orientation landscape" : "")))
        << job.log();
    const Mark mark = RedMark(job.page());
    ASSERT_GT(mark.count, 100) << "no watermark on the page\n" << job.log();
    const double on_sheet = c.angle + (c.landscape ? 90 : 0);
    EXPECT_LE(AxisDifference(mark.Direction(), on_sheet), 8.0) << "the mark's axis runs at " << mark.Direction();
    // A landscape page is placed on the sheet by its own transform (its
    // origin 199 dots short of the sheet's bottom edge); its places are
    // checked on portrait pages.
    if (c.landscape) continue;
    EXPECT_GE(mark.left, area_left - kSlack);
    EXPECT_GE(mark.top, area_top - kSlack);
    EXPECT_LE(mark.right, area_right + kSlack);
    EXPECT_LE(mark.bottom, area_bottom + kSlack);
    // The page's edges: across from left to right, down from top to bottom.
    const auto check = [&](int part, double near_mark, double far_mark, double near_edge, double far_edge,
                           const char* what) {
      SCOPED_TRACE(what);
      if (part == 1) {
        EXPECT_LE(near_mark - near_edge, kNear);
      } else if (part == 3) {
        EXPECT_LE(far_edge - far_mark, kNear);
      } else {
        EXPECT_NEAR((near_mark + far_mark) / 2, (near_edge + far_edge) / 2, kMiddle);
      }
    };
    check(place.h, mark.left, mark.right, area_left, area_right, "across");
    check(place.v, mark.top, mark.bottom, area_top, area_bottom, "down");
  }
}

INSTANTIATE_TEST_SUITE_P(
    SamplePrinter, WatermarkTest,
    ::testing::Values(WatermarkCase{"Portrait45", 45, false}, WatermarkCase{"Portrait30", 30, false},
                      WatermarkCase{"Portrait90", 90, false}, WatermarkCase{"PortraitMinus45", -45, false},
                      WatermarkCase{"Landscape45", 45, true}, WatermarkCase{"Landscape30", 30, true},
                      WatermarkCase{"Landscape90", 90, true}, WatermarkCase{"LandscapeMinus45", -45, true}),
    [](const ::testing::TestParamInfo<WatermarkCase>& row) { return std::string(row.param.name); });

// The header and the footer of the sample's default places: the user name
// at the top left, the date at the top right, the page number at the bottom
// in the middle, each inside the printable area, on every page with its own
// number.
TEST(HeaderFooterTest, APrintCarriesTheUserNameThePageNumberAndTheDate) {
  if (!std::filesystem::exists(QV_GPCL6)) GTEST_SKIP() << "no PCL XL interpreter at " << QV_GPCL6;
  PrintedJob job;
  constexpr int kDpiHere = 60;
  ASSERT_TRUE(job.Print("header-footer",
                        "--pages text,text --set HFUserNameToPrint=On --set HFPageNumberToPrint=On "
                        "--set HFDateToPrint=On",
                        kDpiHere))
      << job.log();
  const std::vector<std::string> texts = job.Texts();
  for (const char* wanted : {"Page 1", "Page 2"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), wanted), texts.end()) << wanted;
  std::size_t dates = 0;
  for (const std::string& text : texts) dates += text.size() == 10 && text[2] == '/' && text[5] == '/';
  EXPECT_EQ(dates, 2u) << "a date on each page";

  // The page's own drawing begins 480 dots down (its first line, in grey):
  // the header lies above it in black, the footer in the lowest tenth of
  // the sheet.
  const double width = Pixels(4960, kDpiHere), height = Pixels(7016, kDpiHere), margin = Pixels(99, kDpiHere);
  const Mark header = BlackMark(job.page(), 0, static_cast<int>(Pixels(480, kDpiHere)));
  const Mark footer = BlackMark(job.page(), static_cast<int>(height * 0.9), job.page().height);
  ASSERT_GT(header.count, 5) << "no header";
  ASSERT_GT(footer.count, 5) << "no footer";
  EXPECT_GE(header.top, margin - 1);
  EXPECT_NEAR(header.left, margin, 3.0);           // the user name at the left
  EXPECT_NEAR(header.right, width - margin, 3.0);  // the date at the right
  EXPECT_LE(footer.bottom, height - margin + 1);
  EXPECT_NEAR((footer.left + footer.right) / 2, width / 2, 6.0);  // the page number in the middle
}

// The date and the time, each the only item of the header and footer: the
// text of its form on each page (the date in the user's order of month, day
// and year, two digits each and the year in four: "12/31/2026"; the time
// "23:59"), whatever the clock says, in the header at the right.
TEST(HeaderFooterTest, TheDateOrTheTimeAloneIsPrintedOnEveryPage) {
  const auto digits = [](const std::string& text, std::initializer_list<std::size_t> at) {
    for (std::size_t i : at)
      if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
  };
  const struct {
    const char* item;
    bool (*form)(const std::string&);
  } items[] = {
      {"HFDateToPrint",
       [](const std::string& t) { return t.size() == 10 && t[2] == '/' && t[5] == '/'; }},
      {"HFTimeToPrint", [](const std::string& t) { return t.size() == 5 && t[2] == ':'; }},
  };
  for (const auto& item : items) {
    SCOPED_TRACE(item.item);
    PrintedJob job;
    ASSERT_TRUE(job.Print(std::string("clock-") + item.item,
                          std::string("--pages text,text --set ") + item.item + "=On", 60))
        << job.log();
    std::size_t found = 0;
    for (const std::string& text : job.Texts()) {
      if (!item.form(text)) continue;
      ++found;
      const bool date = text.size() == 10;
      EXPECT_TRUE(date ? digits(text, {0, 1, 3, 4, 6, 7, 8, 9}) : digits(text, {0, 1, 3, 4})) << text;
      if (!date) {
        EXPECT_LT(std::stoi(text.substr(0, 2)), 24) << text;
        EXPECT_LT(std::stoi(text.substr(3, 2)), 60) << text;
      }
    }
    EXPECT_EQ(found, 2u) << "one on each page";
    if (!std::filesystem::exists(QV_GPCL6)) continue;
    // Drawn above the page's own first line (480 dots down), at the right
    // edge of the printable area.
    const Mark header = BlackMark(job.page(), 0, static_cast<int>(Pixels(480, 60)));
    ASSERT_GT(header.count, 5) << "no header";
    EXPECT_NEAR(header.right, Pixels(4960 - 99, 60), 3.0);
    EXPECT_GE(header.top, Pixels(99, 60) - 1);
  }
}

// Black and white: the vector colours go grey as the images do: no RGB
// colour space and no RGB colour anywhere, and every rendered pixel grey.
TEST(BlackAndWhiteTest, AGreyJobHasNoColourOperator) {
  PrintedJob job;
  ASSERT_TRUE(job.Print("grey", "--pages shapes,text,images --set OutputColor=Gray")) << job.log();
  for (const pclxl::Operation& op : job.decoded().operations) {
    EXPECT_FALSE(op.Has(pclxl::attr::kRGBColor)) << op.ToString();
    if (op.code == pclxl::op::kSetColorSpace) {
      const pclxl::Value* space = op.Find(pclxl::attr::kColorSpace);
      ASSERT_NE(space, nullptr);
      EXPECT_EQ(space->Int(), 1) << "eGray, not " << op.ToString();
    }
  }
  if (!std::filesystem::exists(QV_GPCL6)) return;
  int coloured = 0;
  for (int y = 0; y < job.page().height; ++y)
    for (int x = 0; x < job.page().width; ++x) {
      const std::vector<int> p = job.page().At(x, y);
      coloured += p[0] != p[1] || p[1] != p[2];
    }
  EXPECT_EQ(coloured, 0);
}

// Automatic colour: the job information's page lines say of each page the
// colour found on it (the shapes page has a blue ellipse; the text page is
// black).
TEST(AutomaticColourTest, EachPageLineSaysThePagesColour) {
  PrintedJob job;
  ASSERT_TRUE(job.Print("auto-colour", "--pages shapes,text --set OutputColor=Auto")) << job.log();
  const std::string all = job.decoded().pjl + job.decoded().trailer;
  std::vector<std::string> modes;
  for (std::size_t at = all.find("PAGEINFO="); at != std::string::npos; at = all.find("PAGEINFO=", at + 1)) {
    const std::size_t mode = all.find("MODE[", at);
    modes.push_back(all.substr(mode + 5, all.find(']', mode) - mode - 5));
  }
  EXPECT_EQ(modes, (std::vector<std::string>{"COLOR", "MONOCHROME"}));
}

}  // namespace
