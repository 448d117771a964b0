// What the user-interface plug-in stamps on a printed page, as the printer
// shows it: the job of `qvhost print` (run on a drive folder of its own) read
// by the PCL XL interpreter gpcl6 and rendered to a raster, whose marks are
// found by their colour.  The watermark at several angles and at every one of
// its nine places, portrait and landscape, one and two pages a sheet, lies
// inside its page's printable area, turned by its angle; the header and the
// footer are printed; a black and white job draws no colour; an
// automatic-colour job reports each page's colour.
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
#include <thread>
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
  ~PrintedJob() {
    std::error_code ignored;
    std::filesystem::remove_all(drive_, ignored);
  }

  const pclxl::Decoded& decoded() const { return report_.decoded; }
  const pclxl::CheckReport& report() const { return report_; }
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
  int per_sheet;  // pages per sheet: 1 or 2
  // The turn of each page on its sheet, degrees counter-clockwise: a
  // landscape page lies turned a quarter on the portrait sheet, and two
  // pages on a sheet lie turned a quarter against their own orientation.
  int page_turn;
};

void PrintTo(const WatermarkCase& c, std::ostream* out) { *out << c.name; }

class WatermarkTest : public ::testing::TestWithParam<WatermarkCase> {};

// The red ink of the raster that lies on one page of the sheet, found by the
// page's placement (the transform the checker reads from the stream): the
// mark drawn on the page and its box in the page's own dots.
struct PageMark {
  Mark on_sheet;
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;  // page dots
};

// Each of the nine places of a text watermark of the given angle, on each
// page of the sheet: the watermark is drawn under its page's own transform
// (in the page's cell, with the page's texts), its long axis turned by the
// angle counter-clockwise from the page's x axis, and in the page's dots it
// lies wholly inside the page's printable area (99 dots off each edge of the
// A4 page, 4960 x 7016 dots portrait, 7016 x 4960 landscape) and comes to the
// edge its place names, or lies in the middle between the two edges.  No red
// ink lies off the sheet's pages.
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
  constexpr std::size_t kPlaces = std::size(places);
  // The page and its printable area, in the page's dots.
  const double page_w = c.landscape ? 7016 : 4960, page_h = c.landscape ? 4960 : 7016;
  const double area_left = 99, area_top = 99, area_right = page_w - 99, area_bottom = page_h - 99;
  // The jobs print at once, each on a drive folder of its own.
  std::vector<PrintedJob> jobs(kPlaces);
  std::vector<char> printed(kPlaces, 0);
  {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < kPlaces; ++i)
      threads.emplace_back([&, i] {
        printed[i] = jobs[i].Print(
            std::string(c.name) + "-" + places[i].name,
            std::string(c.per_sheet == 2 ? "--pages text,text --set PagesPerSheet=2" : "--pages text") +
                " --set wmName=Confidential --set wmText=CONFIDENTIAL --set wmID=1 --set wmColor=255 --set wmAngle=" +
                std::to_string(c.angle) + " --set wmPosition=" + places[i].name +
                (c.landscape ? " --orientation landscape" : ""));
      });
    for (std::thread& thread : threads) thread.join();
  }
  for (std::size_t i = 0; i < kPlaces; ++i) {
    const auto& place = places[i];
    SCOPED_TRACE(place.name);
    const PrintedJob& job = jobs[i];
    ASSERT_TRUE(printed[i]) << job.log();
    // The page facts: the sheet's pages, each with the page's own texts and
    // its watermark under one transform.
    ASSERT_FALSE(job.report().pages.empty());
    const std::vector<pclxl::PagePlacement>& placements = job.report().pages[0].placements;
    std::vector<const pclxl::PagePlacement*> pages;
    for (const pclxl::PagePlacement& placed : placements) {
      const auto has = [&](const char* text) {
        return std::find(placed.texts.begin(), placed.texts.end(), text) != placed.texts.end();
      };
      if (has("CONFIDENTIAL")) {
        EXPECT_TRUE(has("qvhost text page")) << "a watermark drawn apart from its page";
        pages.push_back(&placed);
      }
    }
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(c.per_sheet)) << "a watermark on each page of the sheet";
    // The raster's red ink, given to the page it lies on.
    std::vector<PageMark> marks(pages.size());
    int off_the_pages = 0;
    const double dots_per_pixel = 600.0 / kDpi;
    for (int y = 0; y < job.page().height; ++y)
      for (int x = 0; x < job.page().width; ++x) {
        const std::vector<int> p = job.page().At(x, y);
        if (!(p[0] > 180 && p[0] - p[1] > 50 && p[0] - p[2] > 50)) continue;
        const double sx = (x + 0.5) * dots_per_pixel, sy = (y + 0.5) * dots_per_pixel;
        bool found = false;
        for (std::size_t k = 0; k < pages.size() && !found; ++k) {
          const pclxl::PagePlacement& m = *pages[k];
          // The page's point under the sheet's: the placement undone.
          const double det = m.a * m.d - m.b * m.c;
          const double px = (m.d * (sx - m.tx) - m.c * (sy - m.ty)) / det;
          const double py = (-m.b * (sx - m.tx) + m.a * (sy - m.ty)) / det;
          const double edge = dots_per_pixel / std::min(m.scale_x, m.scale_y);  // a pixel's width on the page
          if (px < -edge || py < -edge || px > page_w + edge || py > page_h + edge) continue;
          found = true;
          PageMark& mark = marks[k];
          mark.on_sheet.Add(x, y);
          mark.left = std::min(mark.left, px);
          mark.right = std::max(mark.right, px);
          mark.top = std::min(mark.top, py);
          mark.bottom = std::max(mark.bottom, py);
        }
        off_the_pages += !found;
      }
    EXPECT_EQ(off_the_pages, 0) << "red pixels off the sheet's pages";
    for (std::size_t k = 0; k < pages.size(); ++k) {
      SCOPED_TRACE("page " + std::to_string(k + 1) + " of the sheet");
      const pclxl::PagePlacement& placed = *pages[k];
      const PageMark& mark = marks[k];
      EXPECT_EQ(placed.turn, c.page_turn);
      ASSERT_GT(mark.on_sheet.count, 50) << "no watermark on the page\n" << job.log();
      EXPECT_LE(AxisDifference(mark.on_sheet.Direction(), c.angle + c.page_turn), 8.0)
          << "the mark's axis runs at " << mark.on_sheet.Direction();
      // Page dots: the raster's rounding and the substituted font's shapes
      // (1.5 pixels); the place aligns the turned text's box, whose corners
      // are empty: the ink comes within the text's height of the edge it
      // names (14 pixels), and a middle place centres it (5 pixels).
      const double pixel = dots_per_pixel / std::min(placed.scale_x, placed.scale_y);
      const double slack = 1.5 * pixel, near = 14 * pixel, middle = 5 * pixel;
      EXPECT_GE(mark.left, area_left - slack);
      EXPECT_GE(mark.top, area_top - slack);
      EXPECT_LE(mark.right, area_right + slack);
      EXPECT_LE(mark.bottom, area_bottom + slack);
      const auto check = [&](int part, double near_mark, double far_mark, double near_edge, double far_edge,
                             const char* what) {
        SCOPED_TRACE(what);
        if (part == 1) {
          EXPECT_LE(near_mark - near_edge, near);
        } else if (part == 3) {
          EXPECT_LE(far_edge - far_mark, near);
        } else {
          EXPECT_NEAR((near_mark + far_mark) / 2, (near_edge + far_edge) / 2, middle);
        }
      };
      check(place.h, mark.left, mark.right, area_left, area_right, "across the page");
      check(place.v, mark.top, mark.bottom, area_top, area_bottom, "down the page");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    SamplePrinter, WatermarkTest,
    ::testing::Values(WatermarkCase{"Portrait45", 45, false, 1, 0}, WatermarkCase{"Portrait30", 30, false, 1, 0},
                      WatermarkCase{"Portrait90", 90, false, 1, 0}, WatermarkCase{"PortraitMinus45", -45, false, 1, 0},
                      WatermarkCase{"Landscape45", 45, true, 1, 90}, WatermarkCase{"Landscape30", 30, true, 1, 90},
                      WatermarkCase{"Landscape90", 90, true, 1, 90},
                      WatermarkCase{"LandscapeMinus45", -45, true, 1, 90},
                      WatermarkCase{"TwoUpPortrait45", 45, false, 2, 90},
                      WatermarkCase{"TwoUpPortrait30", 30, false, 2, 90},
                      WatermarkCase{"TwoUpPortrait90", 90, false, 2, 90},
                      WatermarkCase{"TwoUpPortraitMinus45", -45, false, 2, 90},
                      WatermarkCase{"TwoUpLandscape45", 45, true, 2, 0},
                      WatermarkCase{"TwoUpLandscape30", 30, true, 2, 0},
                      WatermarkCase{"TwoUpLandscape90", 90, true, 2, 0},
                      WatermarkCase{"TwoUpLandscapeMinus45", -45, true, 2, 0}),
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

// The header's colour and size, chosen for the job: the text is drawn in the
// colour of its name (the seven names and their red, green and blue values,
// worked out in the table below) at the size in points (24 points at 600
// dots an inch: 200 dots high).  The choices are in the job's settings, so
// that they reach the stamps drawn at each page's end.
TEST(HeaderFooterTest, TheHeadersColourAndSizeReachThePrint) {
  const struct {
    const char* name;
    std::array<int, 3> rgb;
  } colours[] = {{"Black", {0, 0, 0}},        {"Red", {255, 51, 0}},    {"Orange", {255, 153, 51}},
                 {"Yellow", {255, 204, 0}},   {"Green", {99, 137, 101}}, {"Blue", {51, 102, 204}},
                 {"Purple", {141, 81, 147}}};
  std::vector<PrintedJob> jobs(std::size(colours));
  std::vector<char> printed(jobs.size(), 0);
  {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < jobs.size(); ++i)
      threads.emplace_back([&, i] {
        printed[i] = jobs[i].Print(std::string("colour-") + colours[i].name,
                                   std::string("--pages text --set HFUserNameToPrint=On --set HFFontSize=24 "
                                               "--set HFFontColor=") +
                                       colours[i].name);
      });
    for (std::thread& thread : threads) thread.join();
  }
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(colours[i].name);
    ASSERT_TRUE(printed[i] || jobs[i].decoded().ok) << jobs[i].log();
    // The brush and the font's size in effect where the user name is drawn.
    std::array<int, 3> brush{-1, -1, -1};
    double size = -1;
    bool drawn = false;
    for (const pclxl::Operation& op : jobs[i].decoded().operations) {
      if (op.code == pclxl::op::kSetBrushSource) {
        if (const pclxl::Value* rgb = op.Find(pclxl::attr::kRGBColor))
          brush = {static_cast<int>(rgb->Int(0)), static_cast<int>(rgb->Int(1)), static_cast<int>(rgb->Int(2))};
      }
      if (op.code == pclxl::op::kSetFont) {
        if (const pclxl::Value* height = op.Find(pclxl::attr::kCharSize)) size = height->Number();
      }
      const pclxl::Value* characters = op.Find(pclxl::attr::kTextData);
      if (op.code == pclxl::op::kText && characters && characters->Text() == "user") {
        drawn = true;
        break;
      }
    }
    ASSERT_TRUE(drawn) << "no user name in the header";
    EXPECT_EQ(brush, colours[i].rgb);
    EXPECT_NEAR(size, 200, 0.5);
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
