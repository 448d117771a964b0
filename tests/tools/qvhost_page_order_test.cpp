// Where each page of a document lands, as a user prints it with qvhost: for
// N-up in every pages-per-sheet count and page order the sample offers,
// portrait and landscape, simplex and duplex, for booklets and for posters.
// The document's pages carry their numbers (print --numbers: a text drawn
// first on each page); the PCL XL checker reports, for each sheet side, the transform each
// page is drawn under and the texts drawn there.  The test turns each side
// as it reads (a side whose pages lie turned a quarter counter-clockwise
// reads turned a quarter clockwise), finds the cell of the reading grid that
// holds each page's middle, and compares it with the table below, whose
// grids are written out as the pages read on paper.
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
#include "qvhost_run.h"

namespace {

namespace pclxl = qvtest::pclxl;

// A4 at 600 dots an inch with the sample's margins of 4.2 mm: the printable
// area of a portrait side, and its corner in page-stream dots (which count
// from the sheet's top-left corner, as the printer's page origin lies) and
// in a page's dots (which count from the page's paper corner).
constexpr double kPrintableW = 2016 * 600 / 254.0;  // 4762.2
constexpr double kPrintableH = 2886 * 600 / 254.0;  // 6817.3
constexpr double kMargin = 42 * 600 / 254.0;        // 99.2
// A3's, with the same margins, for the jobs printed on A3 output paper.
constexpr double kA3PrintableW = 2886 * 600 / 254.0;  // 6817.3
constexpr double kA3PrintableH = 4116 * 600 / 254.0;  // 9722.8

struct Layout {
  const char* name;
  std::string print;  // qvhost print's arguments
  int columns, rows;  // the grid of a side as it reads
  int turn;           // the turn of each page on its side, degrees counter-clockwise
  bool landscape;     // the document's pages are landscape
  // Per side, the page numbers of the grid row by row as the side reads (0:
  // an empty cell).
  std::vector<std::vector<int>> sides;
  // The sheets' paper (every side's media size) and its printable area.
  std::string media = "a4";
  double sheet_w = kPrintableW, sheet_h = kPrintableH;
  // Each page's scale on its side (0: not checked).
  double scale = 0;
};

using qvtest::Quote;
using qvtest::RunHost;

// "--pages text,shapes,..." for a document of n pages.
std::string Pages(int n) {
  static const char* kinds[] = {"text", "shapes", "grid", "lines", "label", "photo", "pictures", "images"};
  std::string list;
  for (int i = 0; i < n; ++i) list += (i ? "," : "") + std::string(kinds[i % 8]);
  return "--pages " + list;
}

// The page number a placement draws: its first text that is a number.
int PageNumber(const pclxl::PagePlacement& placed) {
  for (const std::string& text : placed.texts)
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) return std::stoi(text);
  return 0;
}

// A side's point turned as the side reads: (x, y) of the page stream (y
// down) to the reading frame's, from the printable area's corner as the side
// reads, for pages turned by `turn` on a side of printable width w and
// height h (the same margins on every paper).
void ToReading(int turn, double w, double h, double x, double y, double* rx, double* ry) {
  x -= kMargin;
  y -= kMargin;
  switch (turn) {
    case 90:  // the page's top towards the side's left: the side reads turned clockwise
      *rx = h - y, *ry = x;
      break;
    case 270:
      *rx = y, *ry = w - x;
      break;
    case 180:
      *rx = w - x, *ry = h - y;
      break;
    default:
      *rx = x, *ry = y;
      break;
  }
}

// The job of a layout as the checker reads it.
pclxl::CheckReport PrintJob(const std::string& name, const std::string& print) {
  const std::filesystem::path drive =
      std::filesystem::temp_directory_path() /
      ("qvhost-order-" + name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(drive);
  const std::filesystem::path job = drive / "job.pxl";
  std::string log;
  EXPECT_TRUE(RunHost(drive.string(), "print --numbers " + print + " --output " + Quote(job.string()), &log)) << log;
  std::ifstream in(job, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(drive);
  return pclxl::CheckJob(bytes);
}

// A job printed as `print` says (qvhost print's arguments) on a drive folder
// of its own and its first sheet rendered by the interpreter at `dpi`; false
// when either failed, with the messages in *log.
bool PrintAndRender(const std::string& name, const std::string& print, int dpi, qvtest::Ppm* sheet,
                    std::string* log) {
  const std::filesystem::path drive =
      std::filesystem::temp_directory_path() /
      ("qvhost-render-" + name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(drive);
  const std::filesystem::path job = drive / "job.pxl";
  bool ok = RunHost(drive.string(), "print " + print + " --output " + Quote(job.string()), log);
  if (ok && !qvtest::RenderFirstPage(job.string(), dpi, sheet, log)) {
    *log += name + ": no rendered sheet\n";
    ok = false;
  }
  std::filesystem::remove_all(drive);
  return ok;
}

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class PageOrderTest : public ::testing::TestWithParam<Layout> {};

TEST_P(PageOrderTest, EachPageLandsInItsCellAsTheSheetReads) {
  const Layout& layout = GetParam();
  const pclxl::CheckReport report = PrintJob(layout.name, layout.print);
  ASSERT_TRUE(report.decoded.ok) << report.decoded.error;
  EXPECT_TRUE(report.ok()) << report.Text();
  ASSERT_EQ(report.pages.size(), layout.sides.size());
  const bool read_turned = layout.turn == 90 || layout.turn == 270;
  const double reading_w = read_turned ? layout.sheet_h : layout.sheet_w;
  const double reading_h = read_turned ? layout.sheet_w : layout.sheet_h;
  const double cell_w = reading_w / layout.columns, cell_h = reading_h / layout.rows;
  // The logical page's printable area.
  const double page_w = layout.landscape ? kPrintableH : kPrintableW;
  const double page_h = layout.landscape ? kPrintableW : kPrintableH;
  for (std::size_t s = 0; s < layout.sides.size(); ++s) {
    const std::vector<int>& expected = layout.sides[s];
    std::vector<int> found(expected.size(), 0);
    EXPECT_EQ(report.pages[s].media_name, layout.media) << "side " << s + 1;
    for (const pclxl::PagePlacement& placed : report.pages[s].placements) {
      const int number = PageNumber(placed);
      if (number == 0) continue;  // a drawing of the sheet's own (borders)
      EXPECT_EQ(placed.turn, layout.turn) << "side " << s + 1 << " page " << number;
      EXPECT_FALSE(placed.mirrored) << "side " << s + 1 << " page " << number;
      if (layout.scale > 0) {
        EXPECT_NEAR(placed.scale_x, layout.scale, 1e-3) << "side " << s + 1 << " page " << number;
        EXPECT_NEAR(placed.scale_y, layout.scale, 1e-3) << "side " << s + 1 << " page " << number;
      }
      double x = 0, y = 0, rx = 0, ry = 0;
      placed.Map(kMargin + page_w / 2, kMargin + page_h / 2, &x, &y);
      ToReading(layout.turn, layout.sheet_w, layout.sheet_h, x, y, &rx, &ry);
      const int column = static_cast<int>(std::floor(rx / cell_w));
      const int row = static_cast<int>(std::floor(ry / cell_h));
      ASSERT_TRUE(column >= 0 && column < layout.columns && row >= 0 && row < layout.rows)
          << "side " << s + 1 << " page " << number << " lands at " << rx << ", " << ry;
      int& cell = found[static_cast<std::size_t>(row * layout.columns + column)];
      EXPECT_EQ(cell, 0) << "side " << s + 1 << ": pages " << cell << " and " << number << " share a cell";
      cell = number;
      // The whole page lies in its cell.
      for (double px : {kMargin, kMargin + page_w})
        for (double py : {kMargin, kMargin + page_h}) {
          placed.Map(px, py, &x, &y);
          ToReading(layout.turn, layout.sheet_w, layout.sheet_h, x, y, &rx, &ry);
          EXPECT_GE(rx, column * cell_w - 2) << "side " << s + 1 << " page " << number;
          EXPECT_LE(rx, (column + 1) * cell_w + 2) << "side " << s + 1 << " page " << number;
          EXPECT_GE(ry, row * cell_h - 2) << "side " << s + 1 << " page " << number;
          EXPECT_LE(ry, (row + 1) * cell_h + 2) << "side " << s + 1 << " page " << number;
        }
    }
    EXPECT_EQ(found, expected) << "side " << s + 1;
  }
}

// The grids as the pages read on paper.  The sample's page orders name
// their reading: "Regular_Horz" left to right, top to bottom;
// "Converse_Horz" right to left, top to bottom; "Regular_Vert" top to
// bottom, left to right; "Converse_Vert" top to bottom, right to left.  Two
// pages a sheet know one order and its converse only: "Regular_Horz" puts
// the first page first as the sheet reads (left, or on top), every other
// order the second.
//
// Portrait pages two and eight a sheet, and landscape pages four, nine and
// sixteen, lie turned on the portrait sheet, their tops to its left edge:
// the sheet reads as landscape.
std::vector<Layout> Layouts() {
  const std::string horz = " --set ImageOrder=Regular_Horz", conv = " --set ImageOrder=Converse_Horz";
  const std::string vert = " --set ImageOrder=Regular_Vert", conv_vert = " --set ImageOrder=Converse_Vert";
  const std::string land = " --orientation landscape";
  auto nup = [](int n) { return "--set PagesPerSheet=" + std::to_string(n); };
  // clang-format off
  return {
      // One page a sheet: the page's printable area on the sheet's, a
      // landscape page turned with its top to the sheet's left edge.
      {"OneUpPortrait", Pages(2), 1, 1, 0, false, {{1}, {2}}},
      {"OneUpLandscape", land.substr(1) + " " + Pages(2), 1, 1, 90, true, {{1}, {2}}},
      // Two pages a sheet.
      {"TwoUpPortrait", nup(2) + horz + " " + Pages(2), 2, 1, 90, false, {{1, 2}}},
      {"TwoUpPortraitConverse", nup(2) + conv + " " + Pages(2), 2, 1, 90, false, {{2, 1}}},
      {"TwoUpPortraitVertical", nup(2) + vert + " " + Pages(2), 2, 1, 90, false, {{2, 1}}},
      {"TwoUpPortraitConverseVertical", nup(2) + conv_vert + " " + Pages(2), 2, 1, 90, false, {{2, 1}}},
      {"TwoUpLandscape", nup(2) + horz + land + " " + Pages(2), 1, 2, 0, true, {{1, 2}}},
      {"TwoUpLandscapeConverse", nup(2) + conv + land + " " + Pages(2), 1, 2, 0, true, {{2, 1}}},
      {"TwoUpLandscapeVertical", nup(2) + vert + land + " " + Pages(2), 1, 2, 0, true, {{2, 1}}},
      {"TwoUpLandscapeConverseVertical", nup(2) + conv_vert + land + " " + Pages(2), 1, 2, 0, true, {{2, 1}}},
      // A third page starts the next sheet; its second cell stays empty.
      {"TwoUpThreePages", nup(2) + horz + " " + Pages(3), 2, 1, 90, false, {{1, 2}, {3, 0}}},
      // Four.
      {"FourUpPortrait", nup(4) + horz + " " + Pages(4), 2, 2, 0, false, {{1, 2, 3, 4}}},
      {"FourUpPortraitConverse", nup(4) + conv + " " + Pages(4), 2, 2, 0, false, {{2, 1, 4, 3}}},
      {"FourUpPortraitVertical", nup(4) + vert + " " + Pages(4), 2, 2, 0, false, {{1, 3, 2, 4}}},
      {"FourUpPortraitConverseVertical", nup(4) + conv_vert + " " + Pages(4), 2, 2, 0, false, {{3, 1, 4, 2}}},
      {"FourUpLandscape", nup(4) + horz + land + " " + Pages(4), 2, 2, 90, true, {{1, 2, 3, 4}}},
      {"FourUpLandscapeConverse", nup(4) + conv + land + " " + Pages(4), 2, 2, 90, true, {{2, 1, 4, 3}}},
      {"FourUpLandscapeVertical", nup(4) + vert + land + " " + Pages(4), 2, 2, 90, true, {{1, 3, 2, 4}}},
      {"FourUpLandscapeConverseVertical", nup(4) + conv_vert + land + " " + Pages(4), 2, 2, 90, true,
       {{3, 1, 4, 2}}},
      // Eight: four across and two down on the turned sheet, two across and
      // four down for landscape pages.
      {"EightUpPortrait", nup(8) + horz + " " + Pages(8), 4, 2, 90, false, {{1, 2, 3, 4, 5, 6, 7, 8}}},
      {"EightUpPortraitConverse", nup(8) + conv + " " + Pages(8), 4, 2, 90, false, {{4, 3, 2, 1, 8, 7, 6, 5}}},
      {"EightUpPortraitVertical", nup(8) + vert + " " + Pages(8), 4, 2, 90, false, {{1, 3, 5, 7, 2, 4, 6, 8}}},
      {"EightUpPortraitConverseVertical", nup(8) + conv_vert + " " + Pages(8), 4, 2, 90, false,
       {{7, 5, 3, 1, 8, 6, 4, 2}}},
      {"EightUpLandscape", nup(8) + horz + land + " " + Pages(8), 2, 4, 0, true, {{1, 2, 3, 4, 5, 6, 7, 8}}},
      {"EightUpLandscapeConverse", nup(8) + conv + land + " " + Pages(8), 2, 4, 0, true,
       {{2, 1, 4, 3, 6, 5, 8, 7}}},
      {"EightUpLandscapeVertical", nup(8) + vert + land + " " + Pages(8), 2, 4, 0, true,
       {{1, 5, 2, 6, 3, 7, 4, 8}}},
      {"EightUpLandscapeConverseVertical", nup(8) + conv_vert + land + " " + Pages(8), 2, 4, 0, true,
       {{5, 1, 6, 2, 7, 3, 8, 4}}},
      // Nine.
      {"NineUpPortrait", nup(9) + horz + " " + Pages(9), 3, 3, 0, false, {{1, 2, 3, 4, 5, 6, 7, 8, 9}}},
      {"NineUpPortraitConverse", nup(9) + conv + " " + Pages(9), 3, 3, 0, false, {{3, 2, 1, 6, 5, 4, 9, 8, 7}}},
      {"NineUpPortraitVertical", nup(9) + vert + " " + Pages(9), 3, 3, 0, false, {{1, 4, 7, 2, 5, 8, 3, 6, 9}}},
      {"NineUpPortraitConverseVertical", nup(9) + conv_vert + " " + Pages(9), 3, 3, 0, false,
       {{7, 4, 1, 8, 5, 2, 9, 6, 3}}},
      {"NineUpLandscape", nup(9) + horz + land + " " + Pages(9), 3, 3, 90, true, {{1, 2, 3, 4, 5, 6, 7, 8, 9}}},
      {"NineUpLandscapeConverse", nup(9) + conv + land + " " + Pages(9), 3, 3, 90, true,
       {{3, 2, 1, 6, 5, 4, 9, 8, 7}}},
      {"NineUpLandscapeVertical", nup(9) + vert + land + " " + Pages(9), 3, 3, 90, true,
       {{1, 4, 7, 2, 5, 8, 3, 6, 9}}},
      {"NineUpLandscapeConverseVertical", nup(9) + conv_vert + land + " " + Pages(9), 3, 3, 90, true,
       {{7, 4, 1, 8, 5, 2, 9, 6, 3}}},
      // Sixteen.
      {"SixteenUpPortrait", nup(16) + horz + " " + Pages(16), 4, 4, 0, false,
       {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}},
      {"SixteenUpPortraitConverse", nup(16) + conv + " " + Pages(16), 4, 4, 0, false,
       {{4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 16, 15, 14, 13}}},
      {"SixteenUpPortraitVertical", nup(16) + vert + " " + Pages(16), 4, 4, 0, false,
       {{1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}}},
      {"SixteenUpPortraitConverseVertical", nup(16) + conv_vert + " " + Pages(16), 4, 4, 0, false,
       {{13, 9, 5, 1, 14, 10, 6, 2, 15, 11, 7, 3, 16, 12, 8, 4}}},
      {"SixteenUpLandscape", nup(16) + horz + land + " " + Pages(16), 4, 4, 90, true,
       {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}},
      {"SixteenUpLandscapeConverse", nup(16) + conv + land + " " + Pages(16), 4, 4, 90, true,
       {{4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 16, 15, 14, 13}}},
      {"SixteenUpLandscapeVertical", nup(16) + vert + land + " " + Pages(16), 4, 4, 90, true,
       {{1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}}},
      {"SixteenUpLandscapeConverseVertical", nup(16) + conv_vert + land + " " + Pages(16), 4, 4, 90, true,
       {{13, 9, 5, 1, 14, 10, 6, 2, 15, 11, 7, 3, 16, 12, 8, 4}}},
      // Duplex: the back side goes on in the same order.
      {"FourUpDuplexLongEdge", nup(4) + horz + " --duplex long " + Pages(8), 2, 2, 0, false,
       {{1, 2, 3, 4}, {5, 6, 7, 8}}},
      {"TwoUpDuplexShortEdge", nup(2) + horz + " --duplex short " + Pages(4), 2, 1, 90, false, {{1, 2}, {3, 4}}},
      {"EightUpLandscapeDuplex", nup(8) + horz + land + " --duplex long " + Pages(16), 2, 4, 0, true,
       {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}},
      // One A4 page fitted to A3 output paper: A3's printable area over A4's,
      // the smaller of 2886 / 2016 and 4116 / 2886.
      {"OneUpFittedToA3", "--set FitToNewPage=On --set OutputPaperSize=A3 " + Pages(2), 1, 1, 0, false, {{1}, {2}},
       "a3", kA3PrintableW, kA3PrintableH, 4116.0 / 2886},
      {"OneUpLandscapeFittedToA3", "--set FitToNewPage=On --set OutputPaperSize=A3" + land + " " + Pages(2), 1, 1, 90,
       true, {{1}, {2}}, "a3", kA3PrintableW, kA3PrintableH, 4116.0 / 2886},
  };
  // clang-format on
}

std::string LayoutName(const ::testing::TestParamInfo<Layout>& row) { return row.param.name; }

INSTANTIATE_TEST_SUITE_P(SamplePrinter, PageOrderTest, ::testing::ValuesIn(Layouts()), LayoutName);

// The interpreter's own rendering of a sheet: the shapes page's blue
// ellipse (the only blue of the document) lies where the page's cell is.
// Each job prints a text page and the shapes page; the sheet is rendered
// upright (portrait, as the page stream lies) at 20 dots an inch, and the
// ellipse's pixels are counted in each quarter of it.
TEST(InterpreterTest, TheRenderedSheetShowsThePagesInTheirCells) {
  if (!std::filesystem::exists(QV_GPCL6)) GTEST_SKIP() << "no PCL XL interpreter at " << QV_GPCL6;
  enum Quarter { kTopLeft, kTopRight, kBottomLeft, kBottomRight };
  const struct {
    const char* name;
    std::string print;
    std::vector<Quarter> blue;  // the quarters the ellipse covers, as the sheet lies
  } cases[] = {
      // Page 2 on the right as the sheet reads turned clockwise: its upper
      // half as it lies, the ellipse (near the page's top) by the sheet's
      // left edge.
      {"two-up", "--set PagesPerSheet=2 --pages text,shapes", {kTopLeft}},
      // Landscape pages one above the other, the shapes page first.
      {"two-up-landscape", "--set PagesPerSheet=2 --orientation landscape --pages shapes,text", {kTopLeft}},
      {"two-up-landscape-second", "--set PagesPerSheet=2 --orientation landscape --pages text,shapes", {kBottomLeft}},
      // 2 1 / 4 3: the second page at the top left.
      {"four-up-converse",
       "--set PagesPerSheet=4 --set ImageOrder=Converse_Horz --pages text,shapes,text,text",
       {kTopLeft}},
      // 1 3 / 2 4: the second page at the bottom left.
      {"four-up-vertical",
       "--set PagesPerSheet=4 --set ImageOrder=Regular_Vert --pages text,shapes,text,text",
       {kBottomLeft}},
  };
  for (const auto& c : cases) {
    qvtest::Ppm ppm;
    std::string log;
    ASSERT_TRUE(PrintAndRender(c.name, c.print, 20, &ppm, &log)) << log;
    std::array<int, 4> count{};
    for (int y = 0; y < ppm.height; ++y)
      for (int x = 0; x < ppm.width; ++x) {
        const std::vector<int> rgb = ppm.At(x, y);
        if (rgb[2] > 200 && rgb[0] < 60 && rgb[1] < 60)
          ++count[static_cast<std::size_t>((y < ppm.height / 2 ? 0 : 2) + (x < ppm.width / 2 ? 0 : 1))];
      }
    for (int q = 0; q < 4; ++q) {
      const bool wanted = std::find(c.blue.begin(), c.blue.end(), static_cast<Quarter>(q)) != c.blue.end();
      if (wanted) {
        EXPECT_GT(count[static_cast<std::size_t>(q)], 20) << c.name << " quarter " << q;
      } else {
        EXPECT_EQ(count[static_cast<std::size_t>(q)], 0) << c.name << " quarter " << q;
      }
    }
  }
}

// The interpreter's rendering of jobs printed on A3 output paper, at 20 dots
// an inch: the sheet is A3 (234 x 331 dots; A4 is 165 x 234), and the shapes
// page's blue ellipse lies where its page is, at the page's scale.
TEST(InterpreterTest, OutputPaperSheetsAreA3WithThePagesWhereTheyRead) {
  if (!std::filesystem::exists(QV_GPCL6)) GTEST_SKIP() << "no PCL XL interpreter at " << QV_GPCL6;
  struct Rendered {
    qvtest::Ppm sheet;
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;  // the ellipse's blue pixels
  };
  auto render = [](const std::string& name, const std::string& print, Rendered* out) {
    std::string log;
    ASSERT_TRUE(PrintAndRender("a3-" + name, print, 20, &out->sheet, &log)) << log;
    for (int y = 0; y < out->sheet.height; ++y)
      for (int x = 0; x < out->sheet.width; ++x) {
        const std::vector<int> rgb = out->sheet.At(x, y);
        if (rgb[2] > 200 && rgb[0] < 60 && rgb[1] < 60) {
          out->left = std::min(out->left, x), out->right = std::max(out->right, x);
          out->top = std::min(out->top, y), out->bottom = std::max(out->bottom, y);
        }
      }
  };
  Rendered a4, fitted, booklet;
  render("a4", "--pages shapes", &a4);
  render("fitted", "--set FitToNewPage=On --set OutputPaperSize=A3 --pages shapes", &fitted);
  // A four-page booklet's first side is the sheet's inside, 2 | 3 as it
  // reads turned clockwise: page 3, the shapes, on the right, that is in
  // the upper half as the sheet lies, its top (and the ellipse) by the
  // sheet's left edge.
  render("booklet", "--set PageLayout=Booklet --set BookletFitToNewPage=On --set BookletOutputPaperSize=A3 "
         "--pages text,text,shapes,text", &booklet);
  if (HasFailure()) return;
  EXPECT_NEAR(a4.sheet.width, 165, 1);
  EXPECT_NEAR(a4.sheet.height, 234, 1);
  for (const Rendered* a3 : {&fitted, &booklet}) {
    EXPECT_NEAR(a3->sheet.width, 234, 1);
    EXPECT_NEAR(a3->sheet.height, 331, 1);
  }
  // The fitted page: the ellipse grown by A3's printable area over A4's
  // (4116 / 2886, 1.426), from the same top left corner.
  ASSERT_GT(a4.right, a4.left);
  ASSERT_GT(fitted.right, fitted.left);
  EXPECT_NEAR(double(fitted.right - fitted.left) / (a4.right - a4.left), 4116.0 / 2886, 0.08);
  EXPECT_NEAR(double(fitted.bottom - fitted.top) / (a4.bottom - a4.top), 4116.0 / 2886, 0.08);
  EXPECT_NEAR(fitted.left, a4.left * 4116.0 / 2886, 3);
  EXPECT_NEAR(fitted.top, a4.top * 4116.0 / 2886, 3);
  // The booklet's page 3 in the upper left quarter of the lying sheet.
  ASSERT_GT(booklet.right, booklet.left) << "no ellipse on the booklet's first side";
  EXPECT_LT(booklet.right, booklet.sheet.width / 2);
  EXPECT_LT(booklet.bottom, booklet.sheet.height / 2);
}

// Where the ink of the pages lies on the interpreter's rendering of the
// sheet, in sheet dots from its top-left corner (the rendering at 100 dots an
// inch, one pixel six dots): each page's printable area (from 99.2 dots in
// on its paper) lands on its cell in the sheet's printable area, from 99.2
// to 4861.4 across and from 99.2 to 6916.5 down.  The grid page's outermost
// ink is its frame, drawn from (400, 600) to (4400, 4400) of the page: a
// portrait page of the sheet's paper lies as it is; a landscape page lies
// with its top to the sheet's left edge, its paper over the turned sheet,
// its point (x, y) at (y, 7015.7 - x); four pages a sheet halve each page,
// its printable corner at its cell's, 1 2 / 3 4, the page's point (x, y) at
// the cell's corner + (x - 99.2, y - 99.2) / 2: the first page's frame from
// (99.2 + 150.4, 99.2 + 250.4), the last one's up to (2480.3 + 2150.4,
// 3507.9 + 2150.4); the cells' frames (page borders) run along the printable
// area's edges.
TEST(InterpreterTest, ThePagesInkLiesInsideTheSheetsPrintableArea) {
  if (!std::filesystem::exists(QV_GPCL6)) GTEST_SKIP() << "no PCL XL interpreter at " << QV_GPCL6;
  const struct {
    const char* name;
    std::string print;
    double left, top, right, bottom;  // the ink's bounds in sheet dots
  } cases[] = {
      {"one-up", "--pages grid", 400, 600, 4400, 4400},
      {"one-up-landscape", "--orientation landscape --pages grid", 600, 2615.7, 4400, 6615.7},
      {"four-up", "--set PagesPerSheet=4 --pages grid,grid,grid,grid", 249.6, 349.6, 4630.7, 5658.3},
      {"four-up-borders", "--set PagesPerSheet=4 --set NupBorder=On --pages grid,grid,grid,grid", 99.2, 99.2,
       4861.4, 6916.5},
  };
  constexpr int kDpi = 100;
  const double tolerance = 12;  // two pixels, for the pens' widths
  for (const auto& c : cases) {
    qvtest::Ppm ppm;
    std::string log;
    ASSERT_TRUE(PrintAndRender(std::string("ink-") + c.name, c.print, kDpi, &ppm, &log)) << log;
    int left = ppm.width, top = ppm.height, right = -1, bottom = -1;
    for (int y = 0; y < ppm.height; ++y)
      for (int x = 0; x < ppm.width; ++x) {
        const std::vector<int> rgb = ppm.At(x, y);
        if (rgb[0] < 128 && rgb[1] < 128 && rgb[2] < 128)
          left = std::min(left, x), top = std::min(top, y), right = std::max(right, x + 1),
          bottom = std::max(bottom, y + 1);
      }
    ASSERT_GE(right, 0) << c.name << ": no ink";
    const double dots = 600.0 / kDpi;
    EXPECT_NEAR(left * dots, c.left, tolerance) << c.name;
    EXPECT_NEAR(top * dots, c.top, tolerance) << c.name;
    EXPECT_NEAR(right * dots, c.right, tolerance) << c.name;
    EXPECT_NEAR(bottom * dots, c.bottom, tolerance) << c.name;
  }
}

// A booklet: two pages a side, each turned with its top to the sheet's
// left edge, the sheet read as landscape; folded, the sheets read from page
// 1 on, left to right (the sample binds on the left).  Eight pages on two
// sheets: outer sheet outside 8 | 1, inside 2 | 7; inner sheet outside
// 6 | 3, inside 4 | 5.  Twelve pages on three sheets: 12 | 1, 2 | 11;
// 10 | 3, 4 | 9; 8 | 5, 6 | 7.  With the sample's output face the sides
// come from the innermost sheet out, each sheet's inside first.
//
// An A4 booklet on A3 sheets, by the booklet's own output paper or by the
// output size the page is fitted to, reads the same: each half of A3 holds
// an A4 page at its own size (the smaller of 4116 / 2 / 2016 and
// 2886 / 2886).
std::vector<Layout> Booklets() {
  const std::string booklet = "--set PageLayout=Booklet --set BookletFinishing=Fold ";
  const std::vector<std::vector<int>> eight = {{4, 5}, {6, 3}, {2, 7}, {8, 1}};
  std::vector<Layout> layouts = {
      {"EightPages", booklet + Pages(8), 2, 1, 90, false, eight},
      {"TwelvePages", booklet + Pages(12), 2, 1, 90, false, {{6, 7}, {8, 5}, {4, 9}, {10, 3}, {2, 11}, {12, 1}}},
  };
  const std::pair<const char*, const char*> on_a3[] = {
      {"EightPagesOnA3", "--set BookletFitToNewPage=On --set BookletOutputPaperSize=A3 "},
      {"EightPagesFittedToA3", "--set FitToNewPage=On --set OutputPaperSize=A3 "}};
  for (const auto& [name, output] : on_a3)
    layouts.push_back(
        {name, booklet + output + Pages(8), 2, 1, 90, false, eight, "a3", kA3PrintableW, kA3PrintableH, 1.0});
  return layouts;
}

INSTANTIATE_TEST_SUITE_P(Booklet, PageOrderTest, ::testing::ValuesIn(Booklets()), LayoutName);

// A poster: the page fitted to the grid of sheets (twice or three times its
// size), each sheet a tile of it, row by row from the top left.  Each tile
// shows its part: the page's point that lands in the middle of the sheet's
// printable area lies in that tile's part of the page.
TEST(PosterTest, EachTileShowsItsPartOfThePage) {
  const struct {
    const char* mode;
    int across, down;
  } posters[] = {{"2x2", 2, 2}, {"3x3", 3, 3}};
  for (const auto& poster : posters) {
    const pclxl::CheckReport report =
        PrintJob(std::string("poster") + poster.mode,
                 std::string("--set PageLayout=Poster --set PosterMode=") + poster.mode + " --pages shapes");
    ASSERT_TRUE(report.decoded.ok) << report.decoded.error;
    EXPECT_TRUE(report.ok()) << report.Text();
    ASSERT_EQ(report.pages.size(), static_cast<std::size_t>(poster.across * poster.down)) << poster.mode;
    for (int tile = 0; tile < poster.across * poster.down; ++tile) {
      const int column = tile % poster.across, row = tile / poster.across;
      std::vector<pclxl::PagePlacement> pages;
      for (const pclxl::PagePlacement& placed : report.pages[static_cast<std::size_t>(tile)].placements)
        if (PageNumber(placed) == 1) pages.push_back(placed);
      ASSERT_EQ(pages.size(), 1u) << poster.mode << " tile " << tile + 1;
      const pclxl::PagePlacement& placed = pages[0];
      EXPECT_EQ(placed.turn, 0) << poster.mode << " tile " << tile + 1;
      EXPECT_NEAR(placed.scale_x, poster.across, 1e-3) << poster.mode << " tile " << tile + 1;
      EXPECT_NEAR(placed.scale_y, poster.down, 1e-3) << poster.mode << " tile " << tile + 1;
      // The page's point under the middle of the sheet's printable area,
      // (x - tx) / scale, from the page's printable corner.
      const double x = (kMargin + kPrintableW / 2 - placed.tx) / placed.scale_x - kMargin;
      const double y = (kMargin + kPrintableH / 2 - placed.ty) / placed.scale_y - kMargin;
      EXPECT_GT(x, column * kPrintableW / poster.across) << poster.mode << " tile " << tile + 1;
      EXPECT_LT(x, (column + 1) * kPrintableW / poster.across) << poster.mode << " tile " << tile + 1;
      EXPECT_GT(y, row * kPrintableH / poster.down) << poster.mode << " tile " << tile + 1;
      EXPECT_LT(y, (row + 1) * kPrintableH / poster.down) << poster.mode << " tile " << tile + 1;
    }
  }
}

}  // namespace
