// qvhost print FILE.pdf as a user types it: PDF documents the test writes
// byte by byte, printed through both plug-ins, every job read by the PCL XL
// checker and its first page rendered by the interpreter at 100 dots an
// inch, where each shape, colour, clip, picture and text of the document
// is looked for at the place the document puts it.
//
// A point of the page (1/72 inch, from the bottom left corner) lands at
// pixel (x * 100 / 72, (842 - y) * 100 / 72) of an A4 sheet (595 x 842
// points) rendered at 100 dpi: every place below is worked out that way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "qvhost_run.h"
#include "support/ghostscript_util.h"
#include "support/pclxl/pclxl_checker.h"
#include "support/pdf_file.h"
#include "platform/winddi.h"

namespace {

namespace pclxl = qvtest::pclxl;
using qvtest::Quote;

// A PDF file of pages (each its size in points and its content stream) and
// the resources every page shares, with its cross-reference table.
std::string WritePdf(const std::vector<std::pair<std::pair<int, int>, std::string>>& pages,
                     const std::string& resources = "<< >>") {
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  objects.push_back(resources);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto& [size, content] = pages[i];
    objects.push_back("<< /Type /Page /Parent 2 0 R /Resources 3 0 R /MediaBox [0 0 " + std::to_string(size.first) +
                      " " + std::to_string(size.second) + "] /Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  return qvtest::PdfFromObjects(objects);
}

// A job printed from a PDF file, as the checker reads it, with its first
// page rendered at 100 dpi.
struct PrintedPdf {
  bool printed = false;
  std::string log;
  pclxl::CheckReport report;
  qvtest::Ppm page;
};

PrintedPdf PrintPdf(const std::string& name, const std::string& pdf, const std::string& options) {
  PrintedPdf out;
  const std::filesystem::path drive =
      std::filesystem::temp_directory_path() /
      ("qvhost-pdf-" + name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(drive);
  std::filesystem::create_directories(drive);
  const std::filesystem::path file = drive / "document.pdf";
  std::ofstream(file, std::ios::binary) << pdf;
  const std::filesystem::path job = drive / "job.pxl";
  out.printed = qvtest::RunHost(drive.string(),
                                "print " + Quote(file.string()) + " " + options + " --output " + Quote(job.string()),
                                &out.log);
  if (out.printed) {
    std::ifstream in(job, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out.report = pclxl::CheckJob(bytes);
    if (!qvtest::RenderFirstPage(job.string(), 100, &out.page, &out.log)) out.log += "no rendered page\n";
  }
  std::filesystem::remove_all(drive);
  return out;
}

// On a failure the rendered page stays for a look, where the log says.
void KeepOnFailure(const std::string& name, const qvtest::Ppm& page) {
  if (!::testing::Test::HasFailure() || page.width == 0) return;
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("qvhost-pdf-" + name + ".ppm");
  std::ofstream(file, std::ios::binary) << "P6\n" << page.width << " " << page.height << "\n255\n" << page.pixels;
  std::printf("the rendered page: %s\n", file.string().c_str());
}

struct Rgb {
  int r, g, b;
};
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 128, 0}, kLime{0, 255, 0}, kPurple{128, 0, 128}, kBlue{0, 0, 255}, kYellow{255, 255, 0}, kWhite{255, 255, 255},
    kBlack{0, 0, 0};

// A place of the page and the colour it must have there.
struct Spot {
  const char* what;
  int x, y;
  Rgb colour;
};

::testing::AssertionResult PixelIs(const qvtest::Ppm& page, int x, int y, Rgb want) {
  if (x < 0 || y < 0 || x >= page.width || y >= page.height)
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is off the page";
  const std::vector<int> got = page.At(x, y);
  if (std::abs(got[0] - want.r) <= 16 && std::abs(got[1] - want.g) <= 16 && std::abs(got[2] - want.b) <= 16)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << got[0] << "," << got[1] << "," << got[2]
                                       << ", not " << want.r << "," << want.g << "," << want.b;
}

// A circle of radius r about (cx, cy) in four Bézier curves.
std::string Circle(double cx, double cy, double r) {
  const double k = 0.5523 * r;
  auto p = [](double a, double b) { return std::to_string(a) + " " + std::to_string(b) + " "; };
  return p(cx + r, cy) + "m " + p(cx + r, cy + k) + p(cx + k, cy + r) + p(cx, cy + r) + "c " + p(cx - k, cy + r) +
         p(cx - r, cy + k) + p(cx - r, cy) + "c " + p(cx - r, cy - k) + p(cx - k, cy - r) + p(cx, cy - r) + "c " +
         p(cx + k, cy - r) + p(cx + r, cy - k) + p(cx + r, cy) + "c h ";
}

// One A4 page of every kind of drawing, in cells of 72 points (100 pixels).
std::string DrawingPage() {
  std::string c;
  // Row 1 (pixels y 100-200): RGB red and blue, CMYK red, a spot colour
  // whose full tint is blue.
  c += "1 0 0 rg 72 698 72 72 re f\n";
  c += "0 0 1 rg 216 698 72 72 re f\n";
  c += "0 1 1 0 k 360 698 72 72 re f\n";
  c += "/Spot cs 1 scn 504 698 72 72 re f\n";
  // Row 2 (y 300-500): a green square clipped by a circle of 60 points
  // about (144, 554); a square with a square hole filled even-odd; one
  // filled by the non-zero rule (both squares wound alike: no hole).
  c += "q " + Circle(144, 554, 60) + "W n 0 0.5 0 rg 72 482 144 144 re f Q\n";
  c += "0 g 288 482 144 144 re 324 518 72 72 re f*\n";
  c += "0 g 450 482 120 120 re 486 518 48 48 re f\n";
  // Row 3 (y 600-700): a 2 x 2 RGB picture (red, green / blue, yellow);
  // a 1-bit picture of a palette (red, blue); a stencil of two samples
  // (the first paints) in blue; the RGB picture turned a quarter turn.
  c += "q 72 0 0 72 72 338 cm BI /W 2 /H 2 /BPC 8 /CS /RGB ID\n";
  c += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12) + "\nEI Q\n";
  c += "q 72 0 0 72 216 338 cm BI /W 2 /H 1 /BPC 1 /CS [/I /RGB 1 <FF00000000FF>] ID\n";
  c += std::string("\x40", 1) + "\nEI Q\n";
  c += "q 0 0 1 rg 72 0 0 72 360 338 cm BI /W 2 /H 1 /IM true ID\n" + std::string("\x40", 1) + "\nEI Q\n";
  c += "q 0 72 -72 0 576 338 cm BI /W 2 /H 2 /BPC 8 /CS /RGB ID\n";
  c += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12) + "\nEI Q\n";
  // Beside the text: the RGB picture turned 30 degrees about (470, 140).
  c += "q 62.3538 36 -36 62.3538 470 140 cm BI /W 2 /H 2 /BPC 8 /CS /RGB ID\n";
  c += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12) + "\nEI Q\n";
  // Row 4: text, its baseline at y 200 points (pixel 889).
  c += "BT /F1 48 Tf 72 200 Td (HHHH) Tj ET\n";
  // Row 5: a dashed line 10 points wide along y 100 (pixel 1031): 20 on, 10 off.
  c += "0 g 10 w [20 10] 0 d 72 100 m 520 100 l S\n";
  // Row 6: an axial shading from red at x 72 to blue at x 272 points,
  // clipped to the rectangle 72-272 x 20-70 points (pixels 100-378 x
  // 1072-1142).
  c += "q 72 20 200 50 re W n /Axis sh Q\n";
  return c;
}

const char kResources[] =
    "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"
    " /ColorSpace << /Spot [/Separation /Blueish /DeviceRGB << /FunctionType 2 /Domain [0 1]"
    " /C0 [1 1 1] /C1 [0 0 1] /N 1 >>] >>"
    " /Shading << /Axis << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [72 0 272 0] /Extend [true true]"
    " /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >> >>";

class PdfPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(QV_GPCL6)) GTEST_SKIP() << "no PCL XL interpreter at " << QV_GPCL6;
  }
};

TEST_F(PdfPrintTest, EveryDrawingOfThePageLandsWhereTheDocumentPutsIt) {
  const PrintedPdf job = PrintPdf("drawing", WritePdf({{{595, 842}, DrawingPage()}}, kResources), "");
  ASSERT_TRUE(job.printed) << job.log;
  EXPECT_TRUE(job.report.ok()) << job.report.Text();
  ASSERT_EQ(job.report.pages.size(), 1u);
  const qvtest::Ppm& page = job.page;
  ASSERT_EQ(page.width, 827) << job.log;
  ASSERT_EQ(page.height, 1169);
  const Spot spots[] = {
      {"red square", 150, 150, kRed},
      {"left of the red square", 90, 150, kWhite},
      {"blue square", 350, 150, kBlue},
      {"between the squares", 250, 150, kWhite},
      {"spot colour at full tint", 750, 150, kBlue},
      {"inside the clip circle", 200, 400, kGreen},
      {"clipped corner of the green square", 106, 306, kWhite},
      {"clipped corner of the green square, lower right", 294, 494, kWhite},
      {"even-odd ring", 425, 400, kBlack},
      {"even-odd hole", 500, 400, kWhite},
      {"non-zero inner square", 708, 400, kBlack},
      {"picture, first row, first column", 125, 625, kRed},
      {"picture, first row, second column", 175, 625, kLime},
      {"picture, second row, first column", 125, 675, kBlue},
      {"picture, second row, second column", 175, 675, kYellow},
      {"palette picture, index 0", 325, 650, kRed},
      {"palette picture, index 1", 375, 650, kBlue},
      {"stencil sample that paints", 525, 650, kBlue},
      {"stencil sample that does not", 575, 650, kWhite},
      // The quarter turn (0 72 -72 0 576 338 cm): the first row runs up
      // the page along x 504-540 points, the second along 540-576.
      {"turned picture, first row, first column", 725, 675, kRed},
      {"turned picture, first row, second column", 725, 625, kLime},
      {"turned picture, second row, first column", 775, 675, kBlue},
      {"turned picture, second row, second column", 775, 625, kYellow},
      // Turned 30 degrees: the quarter centres (u, v) of the unit square
      // land at (470 + 72 (u cos 30 - v sin 30), 140 + 72 (u sin 30 + v cos 30)).
      {"picture turned 30 degrees, first row, first column", 637, 898, kRed},
      {"picture turned 30 degrees, first row, second column", 680, 873, kLime},
      {"picture turned 30 degrees, second row, first column", 662, 941, kBlue},
      {"picture turned 30 degrees, second row, second column", 705, 916, kYellow},
      {"bounding box of the turned picture, outside it", 729, 1061, kWhite},
      // Along the shading's axis x 72 + 200 s points: s = 0.018 at pixel
      // 105, 0.5 at 239, 0.979 at 372 (red to blue through purple).
      {"shading at its red end", 105, 1105, kRed},
      {"shading half way", 239, 1105, kPurple},
      {"shading at its blue end", 372, 1105, kBlue},
      {"above the shading's clip", 239, 1064, kWhite},
      {"below the shading's clip", 239, 1150, kWhite},
      {"right of the shading's clip", 386, 1105, kWhite},
      {"dash", 113, 1031, kBlack},
      {"gap between dashes", 135, 1031, kWhite},
  };
  for (const Spot& spot : spots) EXPECT_TRUE(PixelIs(page, spot.x, spot.y, spot.colour)) << spot.what;
  // CMYK 0 1 1 0 is a red: much red, little green and blue.
  const std::vector<int> cmyk = page.At(550, 150);
  EXPECT_GT(cmyk[0], 200);
  EXPECT_LT(cmyk[1], 80);
  EXPECT_LT(cmyk[2], 80);
  // The text: four H of 48 points from x 100 (their cap height about 48
  // pixels above the baseline) ink the box, nothing above or below it.
  int inked = 0, stray = 0;
  for (int y = 820; y < 910; ++y)
    for (int x = 90; x < 320; ++x) {
      const bool dark = page.At(x, y)[0] < 128;
      (y >= 838 && y <= 892 ? inked : stray) += dark;
    }
  EXPECT_GT(inked, 1000);
  EXPECT_EQ(stray, 0);
  KeepOnFailure("drawing", page);
}

// Pictures with masks, flattened against the white paper: a row of three
// red samples under a soft mask of full, half and no coverage (x 72-288
// points, pixels 100-400, at y 698-770 points, pixels 100-200), and two
// blue samples under a stencil mask that shows the first only (pixels
// 100-300 at y 300-400).
TEST_F(PdfPrintTest, AMaskedPictureShowsWhereItsMaskCoversIt) {
  const std::string content = "q 216 0 0 72 72 698 cm /Soft Do Q q 144 0 0 72 72 554 cm /Stencil Do Q";
  const std::string pdf = qvtest::PdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Soft 5 0 R /Stencil 7 0 R >> >>"
      " /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB"
      " /SMask 6 0 R /Length 9 >>\nstream\n" + std::string("\xFF\x00\x00\xFF\x00\x00\xFF\x00\x00", 9) + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Length 3 >>"
      "\nstream\n" + std::string("\xFF\x80\x00", 3) + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB"
      " /Mask 8 0 R /Length 6 >>\nstream\n" + std::string("\x00\x00\xFF\x00\x00\xFF", 6) + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ImageMask true /Length 1 >>\nstream\n" +
          std::string("\x40", 1) + "\nendstream",
  });
  const PrintedPdf job = PrintPdf("masks", pdf, "");
  ASSERT_TRUE(job.printed) << job.log;
  EXPECT_TRUE(job.report.ok()) << job.report.Text();
  const qvtest::Ppm& page = job.page;
  EXPECT_TRUE(PixelIs(page, 150, 150, kRed)) << "soft mask, full coverage";
  EXPECT_TRUE(PixelIs(page, 350, 150, kWhite)) << "soft mask, no coverage";
  // Half coverage: red mixed half and half with white, (255, 128, 128).
  const std::vector<int> half = page.At(250, 150);
  EXPECT_GT(half[0], 230);
  EXPECT_TRUE(half[1] > 100 && half[1] < 160 && half[2] > 100 && half[2] < 160)
      << half[0] << "," << half[1] << "," << half[2];
  EXPECT_TRUE(PixelIs(page, 150, 350, kBlue)) << "stencil mask, shown";
  EXPECT_TRUE(PixelIs(page, 250, 350, kWhite)) << "stencil mask, masked out";
  KeepOnFailure("masks", page);
}

// Ghostscript's rendering of a PDF file at 100 dpi on A4: the document as
// it should look.
qvtest::Ppm GhostscriptPage(const std::string& name, const std::string& pdf, std::string* log) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("qvhost-pdf-gs-" + name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "document.pdf", std::ios::binary) << pdf;
  qvtest::Ppm page;
  qvtest::RunGhostscript((folder / "document.pdf").string(), (folder / "page.ppm").string(), 595, 842, 100, *log);
  if (!qvtest::ReadPpm((folder / "page.ppm").string(), page)) *log += "Ghostscript rendered no page\n";
  std::filesystem::remove_all(folder);
  return page;
}

// The share of the pixels of two renderings of a page that differ by more
// than a quarter of a channel's range, a pixel's neighbours allowed.
double DifferingShare(const qvtest::Ppm& a, const qvtest::Ppm& b) {
  const int width = std::min(a.width, b.width), height = std::min(a.height, b.height);
  auto near = [](const std::vector<int>& p, const std::vector<int>& q) {
    for (int c = 0; c < 3; ++c)
      if (std::abs(p[c] - q[c]) > 64) return false;
    return true;
  };
  long differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool matched = false;
      for (int dy = -1; dy <= 1 && !matched; ++dy)
        for (int dx = -1; dx <= 1 && !matched; ++dx) {
          const int bx = std::clamp(x + dx, 0, width - 1), by = std::clamp(y + dy, 0, height - 1);
          matched = near(a.At(x, y), b.At(bx, by));
        }
      differing += !matched;
    }
  return width > 0 && height > 0 ? static_cast<double>(differing) / (static_cast<double>(width) * height) : 1.0;
}

// Clips of text, of stroked lines, of a colour-keyed picture's shown
// samples and of a path that crosses itself, each drawn where the clip lets
// it and nowhere else, as
// Ghostscript draws the document.  The letter I of Helvetica at 200 points
// (its stem 94 to 184 thousandths of the size right of its origin, 0 to 718
// up) shown at x 72 points has its stem at x 90.8 to 108.8 points (pixels
// 126-151).
TEST_F(PdfPrintTest, TextStrokesAndColourKeysClipWhatIsDrawnThroughThem) {
  std::string c;
  // Text as a clip alone (mode 7), its baseline at y 600 points: the stem
  // spans pixel rows 137-336.  A red box over it shows only through it;
  // after the restore a blue square is not clipped.
  c += "q BT /F1 200 Tf 7 Tr 72 600 Td (I) Tj ET 1 0 0 rg 36 560 144 220 re f Q\n";
  c += "0 0 1 rg 200 700 30 30 re f\n";
  // Text filled green and added to the clip (mode 4), its baseline at y
  // 300 points (the stem pixel rows 553-753); red painted through it from
  // y 260 to 340 points (pixel rows 697-808).
  c += "q 0 0.5 0 rg BT /F1 200 Tf 4 Tr 72 300 Td (I) Tj ET 1 0 0 rg 36 260 144 80 re f Q\n";
  // A line 20 points wide stroked with a pattern of red tiles from (300,
  // 150) to (516, 150) points: pixels x 417-717, rows 947-975.
  c += "q /Pattern CS /Red SCN 20 w 300 150 m 516 150 l S Q\n";
  // The same dashed, 40 points on and 20 off, along y 100 points (pixel
  // row 1031): dashes at x 300-340 and 360-400 points (pixels 417-472 and
  // 500-556).
  c += "q /Pattern CS /Red SCN 20 w [40 20] 0 d 300 100 m 516 100 l S Q\n";
  // A picture of two samples, red and a white the colour key masks, over
  // a blue box: upright at x 360-504, y 600-672 points (pixels 500-700,
  // rows 236-336), and a quarter turn at x 360-432, y 400-544 points
  // (pixels 500-600; its red sample at y 400-472 points, rows 514-614, the
  // masked one above, rows 414-514).
  c += "0 0 1 rg 360 600 144 72 re f q 144 0 0 72 360 600 cm /Keyed Do Q\n";
  c += "0 0 1 rg 360 400 72 144 re f q 0 144 -72 0 432 400 cm /Keyed Do Q\n";
  // A five-pointed star of radius 60 points about (270, 400) (pixel 375,
  // 614), drawn in one line that crosses itself, as a non-zero clip: its
  // middle is inside (filled even-odd, it would be a hole).
  c += "q 270 460 m 234.73 351.46 l 327.06 418.54 l 212.94 418.54 l 305.27 351.46 l h W n "
       "1 0 0 rg 200 330 140 140 re f Q\n";
  const std::string tile = "1 0 0 rg 0 0 10 10 re f";
  const std::string pdf = qvtest::PdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 << /Type /Font /Subtype"
      " /Type1 /BaseFont /Helvetica >> >> /Pattern << /Red 5 0 R >> /XObject << /Keyed 6 0 R >> >>"
      " /Contents 4 0 R >>",
      "<< /Length " + std::to_string(c.size()) + " >>\nstream\n" + c + "\nendstream",
      "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10"
      " /Resources << >> /Length " + std::to_string(tile.size()) + " >>\nstream\n" + tile + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB"
      " /Mask [250 255 250 255 250 255] /Length 6 >>\nstream\n" + std::string("\xFF\x00\x00\xFF\xFF\xFF", 6) +
          "\nendstream",
  });
  const PrintedPdf job = PrintPdf("clips", pdf, "");
  ASSERT_TRUE(job.printed) << job.log;
  EXPECT_TRUE(job.report.ok()) << job.report.Text();
  std::string log;
  const qvtest::Ppm reference = GhostscriptPage("clips", pdf, &log);
  ASSERT_GT(reference.width, 0) << log;
  const Spot spots[] = {
      {"red through the letter", 139, 236, kRed},
      {"left of the letter, in the red box", 110, 236, kWhite},
      {"right of the letter, in the red box", 170, 236, kWhite},
      {"above the letter, in the red box", 139, 110, kWhite},
      {"after the restore, not clipped", 298, 176, kBlue},
      {"the letter filled and clipped, above the red", 139, 620, kGreen},
      {"red through the filled letter", 139, 725, kRed},
      {"beside the filled letter, in the red box", 110, 725, kWhite},
      {"along the stroke", 560, 961, kRed},
      {"above the stroke", 560, 930, kWhite},
      {"below the stroke", 560, 992, kWhite},
      {"before the stroke's butt end", 400, 961, kWhite},
      {"the first dash", 444, 1031, kRed},
      {"the gap after it", 486, 1031, kWhite},
      {"the second dash", 528, 1031, kRed},
      {"the picture's red sample", 550, 286, kRed},
      {"the keyed sample shows the box under it", 650, 286, kBlue},
      {"the turned picture's red sample", 550, 564, kRed},
      {"the turned picture's keyed sample", 550, 464, kBlue},
      {"the star's middle", 375, 614, kRed},
      {"the star's top arm, 45 points up", 375, 552, kRed},
      {"between two arms, 45 points from the middle", 338, 563, kWhite},
  };
  for (const Spot& spot : spots) {
    EXPECT_TRUE(PixelIs(job.page, spot.x, spot.y, spot.colour)) << spot.what;
    EXPECT_TRUE(PixelIs(reference, spot.x, spot.y, spot.colour)) << "Ghostscript: " << spot.what;
  }
  // The letters are Helvetica and its stand-ins, which differ a little.
  EXPECT_LT(DifferingShare(job.page, reference), 0.002);
  KeepOnFailure("clips", job.page);
}

// A colour key of a picture of 16 bits a sample holds values of 16 bits:
// a red sample and a white one that the key from 64000 up masks, over a
// blue box at x 72-216, y 698-770 points (pixels 100-300, rows 100-200).
// (Debian's Ghostscript paints the masked sample: no comparison with it.)
TEST_F(PdfPrintTest, ASixteenBitPictureIsKeyedBySixteenBitValues) {
  const std::string content = "0 0 1 rg 72 698 144 72 re f q 144 0 0 72 72 698 cm /Keyed Do Q";
  const std::string pdf = qvtest::PdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Keyed 5 0 R >> >>"
      " /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 16 /ColorSpace /DeviceRGB"
      " /Mask [64000 65535 64000 65535 64000 65535] /Length 12 >>\nstream\n" +
          std::string("\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF", 12) + "\nendstream",
  });
  const PrintedPdf job = PrintPdf("keyed16", pdf, "");
  ASSERT_TRUE(job.printed) << job.log;
  EXPECT_TRUE(job.report.ok()) << job.report.Text();
  EXPECT_TRUE(PixelIs(job.page, 150, 150, kRed)) << "the red sample";
  EXPECT_TRUE(PixelIs(job.page, 250, 150, kBlue)) << "the keyed sample shows the box under it";
  KeepOnFailure("keyed16", job.page);
}

// A PDF file of one A4 page: its content, its resources (object 5) and the
// objects they refer to (6 on).
std::string OnePagePdf(const std::string& content, const std::string& resources,
                       const std::vector<std::string>& objects = {}) {
  std::vector<std::string> all = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources 5 0 R /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream", resources};
  all.insert(all.end(), objects.begin(), objects.end());
  return qvtest::PdfFromObjects(all);
}

// A stream object of a dictionary's entries and its data.
std::string StreamObject(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// What DDI has no call for, each on a page of its own: shadings, and drawing
// of an opacity under 1, of a blend mode, under a soft mask, in a group
// painted at half opacity.  Each job reads cleanly; its rendering differs
// from Ghostscript's rendering of the document on few pixels (edges of
// smooth colour and of glyphs land a pixel apart; a drawing left out or
// drawn opaque costs ten times more), and the colour at a few places is the
// one the document's compositing gives, worked out below.  A point (x, y)
// lands at pixel (x * 100 / 72, (842 - y) * 100 / 72).
TEST_F(PdfPrintTest, WhatDdiHasNoCallForPrintsAsTheDocumentComposesIt) {
  if (!qvtest::HasGhostscript()) GTEST_SKIP() << qvtest::kNoGhostscript;
  const std::string rgb_ramp = "/FunctionType 2 /Domain [0 1] /N 1 ";
  // Two triangles of the square 288-432 x 626-770 points, coordinates and
  // colours as bytes over it: red, green, blue at (288, 626), (432, 626),
  // (288, 770); green, cyan, blue at (432, 626), (432, 770), (288, 770).
  const std::string triangles("\0\0\0\xFF\0\0" "\0\xFF\0\0\xFF\0" "\0\0\xFF\0\0\xFF"
                              "\0\xFF\0\0\xFF\0" "\0\xFF\xFF\0\xFF\xFF" "\0\0\xFF\0\0\xFF", 36);
  // A Coons patch of the square 252-396 x 410-554 points whose right edge
  // bows in to x 369 at mid height (its control points at x 360), the
  // coordinates as bytes over 216-432 x 374-590 points.
  std::string coons("\0", 1);
  const double boundary[12][2] = {{0, 0},        {0, 1 / 3.},     {0, 2 / 3.}, {0, 1},          {1 / 3., 1},
                                  {2 / 3., 1},   {1, 1},          {0.75, 2 / 3.}, {0.75, 1 / 3.}, {1, 0},
                                  {2 / 3., 0},   {1 / 3., 0}};
  for (const auto& point : boundary) {
    coons += static_cast<char>(std::lround((36 + 144 * point[0]) / 216 * 255));
    coons += static_cast<char>(std::lround((36 + 144 * point[1]) / 216 * 255));
  }
  coons += std::string("\xFF\0\0" "\0\xFF\0" "\0\0\xFF" "\xFF\xFF\0", 12);
  struct Case {
    const char* name;
    std::string content, resources;
    std::vector<std::string> objects;
    std::vector<Spot> spots;
  };
  const Case cases[] = {
      // Red at the centre (144, 698) to blue at 60 points from it, nothing
      // beyond: half way (174, 698) is (128, 0, 128).
      {"radial",
       "q 72 626 144 144 re W n /S sh Q",
       "<< /Shading << /S << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [144 698 0 144 698 60] /Function << " +
           rgb_ramp + "/C0 [1 0 0] /C1 [0 0 1] >> >> >> >>",
       {},
       {{"centre", 200, 200, kRed},
        {"half way out", 242, 200, {128, 0, 128}},
        {"corner of the clip, past the circle", 104, 104, kWhite}}},
      // The centroid of a triangle has the mean of its corners' colours:
      // (336, 674) a third of each of red, green and blue; (384, 722) the
      // mean of green, cyan and blue, (0, 170, 170).
      {"triangle mesh",
       "/M sh",
       "<< /Shading << /M 6 0 R >> >>",
       {StreamObject("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8"
                     " /Decode [288 432 626 770 0 1 0 1 0 1]",
                     triangles)},
       {{"centroid of the first triangle", 467, 233, {85, 85, 85}},
        {"centroid of the second triangle", 533, 167, {0, 170, 170}},
        {"beside the mesh", 395, 200, kWhite}}},
      // Red at half opacity over a black bar (100-120 x 470-630) and text:
      // over the bar (128, 0, 0), over the paper (255, 128, 128).
      {"half opacity",
       "0 g 100 470 20 160 re f BT /F1 48 Tf 130 520 Td (Half) Tj ET q /Half gs 1 0 0 rg 72 500 216 80 re f Q",
       "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"
       " /ExtGState << /Half << /ca 0.5 >> >> >>",
       {},
       {{"over the bar", 153, 419, {128, 0, 0}},
        {"over the paper", 347, 461, {255, 128, 128}},
        {"the bar above the rectangle", 153, 336, kBlack},
        {"the paper beside the bar", 111, 336, kWhite}}},
      // Cyan multiplied over yellow is green; over the paper, cyan.
      {"multiply",
       "1 1 0 rg 360 482 144 144 re f q /Multiply gs 0 1 1 rg 432 518 144 144 re f Q",
       "<< /ExtGState << /Multiply << /BM /Multiply >> >> >>",
       {},
       {{"cyan over yellow", 650, 378, kLime},
        {"cyan over the paper", 750, 281, {0, 255, 255}},
        {"yellow alone", 528, 475, kYellow}}},
      // A group of a blue square (72-216 x 338-482) under a soft mask of
      // luminosity 1 at x 72 falling to 0 at x 288: at x 90 the mask is
      // 1 - 18 / 216 = 0.917, blue over white (21, 21, 255); at x 180, 0.5,
      // (128, 128, 255).
      {"soft-masked group",
       "q /Faded gs /Group Do Q",
       "<< /ExtGState << /Faded << /SMask << /S /Luminosity /G 7 0 R >> >> >> /XObject << /Group 6 0 R >> >>",
       {StreamObject("/Type /XObject /Subtype /Form /BBox [72 338 288 482] /Group << /S /Transparency >>",
                     "0 0 1 rg 72 338 144 144 re f"),
        StreamObject("/Type /XObject /Subtype /Form /BBox [72 338 288 482] /Group << /S /Transparency /CS "
                     "/DeviceGray >> /Resources << /Shading << /F << /ShadingType 2 /ColorSpace /DeviceGray /Coords "
                     "[72 0 288 0] /Extend [true true] /Function << " +
                         rgb_ramp + "/C0 [1] /C1 [0] >> >> >> >>",
                     "/F sh")},
       {{"mask of 0.917", 125, 600, {21, 21, 255}},
        {"mask of 0.5", 250, 600, {128, 128, 255}},
        {"right of the square", 330, 600, kWhite}}},
      // Two overlapping black squares in a group painted at half opacity:
      // the group is composed first, so where they overlap it is grey as
      // elsewhere, (128, 128, 128), not darker.
      {"group at half opacity",
       "q /Half gs /Pair Do Q",
       "<< /ExtGState << /Half << /ca 0.5 >> >> /XObject << /Pair 6 0 R >> >>",
       {StreamObject("/Type /XObject /Subtype /Form /BBox [360 338 576 482] /Group << /S /Transparency >>",
                     "0 g 360 338 144 100 re f 432 382 144 100 re f")},
       {{"where the squares overlap", 625, 614, {128, 128, 128}},
        {"one square", 528, 683, {128, 128, 128}},
        {"outside both", 528, 556, kWhite}}},
      // The other kinds: a function of (x, y) over 72-216 x 626-770, red x,
      // green y, blue x y: at (108, 662) (64, 64, 16); an axial shading of
      // 288-432 not extended, in a wider clip: white at x 260, (128, 128,
      // 0) at its middle; the Coons patch, white past its bowed edge.
      {"shadings of other kinds",
       "q 72 626 144 144 re W n /F sh Q q 252 626 216 144 re W n /A sh Q /C sh",
       "<< /Shading << /F << /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [144 0 0 144 72 626]"
       " /Function 6 0 R >> /A << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [288 0 432 0] /Function << " +
           rgb_ramp + "/C0 [0 0.5 0] /C1 [1 0.5 0] >> >> /C 7 0 R >> >>",
       {StreamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 2 copy mul }"),
        StreamObject("/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8"
                     " /Decode [216 432 374 590 0 1 0 1 0 1]",
                     coons)},
       {{"function at (0.25, 0.25)", 150, 250, {64, 64, 16}},
        {"before the axis begins", 361, 200, kWhite},
        {"middle of the axis", 500, 200, {128, 128, 0}},
        {"past the patch's bowed edge", 528, 500, kWhite}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = OnePagePdf(c.content, c.resources, c.objects);
    const PrintedPdf job = PrintPdf("flattened", pdf, "");
    ASSERT_TRUE(job.printed) << job.log;
    EXPECT_TRUE(job.report.ok()) << job.report.Text();
    std::string log;
    const qvtest::Ppm document = GhostscriptPage("flattened", pdf, &log);
    ASSERT_GT(document.width, 0) << log;
    const double share = DifferingShare(job.page, document);
    EXPECT_LT(share, 0.001) << "the page differs from the document on " << share * 100 << " % of its pixels";
    for (const Spot& spot : c.spots) EXPECT_TRUE(PixelIs(job.page, spot.x, spot.y, spot.colour)) << spot.what;
    KeepOnFailure(std::string("flattened-") + c.name, job.page);
  }
}

// Only what is not opaque and normal goes as a picture: an opacity, a blend
// mode or a soft mask ends with the graphics state that set it, or when a
// later state sets it back, and a group painted plainly passes its drawing
// through.  A black square drawn after each goes as a path; the job has a
// picture (BeginImage) only where something flattened is left.
TEST_F(PdfPrintTest, OnlyDrawingThatIsNotOpaqueAndNormalGoesAsAPicture) {
  const std::string resources =
      "<< /ExtGState << /Half << /ca 0.5 >> /Opaque << /ca 1 >> /Multiply << /BM /Multiply >> /Normal << /BM /Normal "
      ">> /Faded << /SMask << /S /Luminosity /G 7 0 R >> >> /Unmasked << /SMask /None >> >>"
      " /XObject << /Pair 6 0 R >> >>";
  const std::vector<std::string> objects = {
      StreamObject("/Type /XObject /Subtype /Form /BBox [360 338 576 482] /Group << /S /Transparency >>",
                   "0 g 360 338 144 100 re f 432 382 144 100 re f"),
      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Group << /S /Transparency /CS /DeviceGray >>",
                   "0.5 g 0 0 595 842 re f")};
  const std::string square = " 0 g 72 72 100 100 re f";
  // The square (72-172 x 72-172 points) black, or grey where it is itself
  // drawn at half opacity or under the mask of grey 0.5.
  constexpr Rgb kGrey{128, 128, 128};
  struct Case {
    const char* content;
    bool picture;
    Rgb square;
  };
  const Case cases[] = {
      {"", false, kBlack},
      {"/Half gs", true, kGrey},
      {"q /Half gs Q", false, kBlack},
      {"/Half gs /Opaque gs", false, kBlack},
      {"/Multiply gs", true, kBlack},
      {"q /Multiply gs Q", false, kBlack},
      {"/Multiply gs /Normal gs", false, kBlack},
      {"/Faded gs", true, kGrey},
      {"q /Faded gs Q", false, kBlack},
      {"/Faded gs /Unmasked gs", false, kBlack},
      {"q /Pair Do Q", false, kBlack},
      {"q /Half gs /Pair Do Q", true, kBlack},
      {"q /Faded gs /Pair Do Q", true, kBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const PrintedPdf job = PrintPdf("pictures", OnePagePdf(c.content + square, resources, objects), "");
    ASSERT_TRUE(job.printed) << job.log;
    EXPECT_TRUE(job.report.ok()) << job.report.Text();
    const bool picture = job.report.decoded.OperatorNames().find("BeginImage") != std::string::npos;
    EXPECT_EQ(picture, c.picture) << job.report.decoded.OperatorNames();
    EXPECT_TRUE(PixelIs(job.page, 170, 1000, c.square)) << "the square";
  }
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Text in embedded TrueType fonts goes through DrvTextOut: the job downloads
// the embedded fonts and draws their glyphs with Text, not as paths.  On
// an A4 page, 48 points high:
// - "HHHH" at (72, 700) in a simple TrueType font (DejaVu Sans, WinAnsi
//   codes mapped through the font's own cmap), black;
// - four CID 1 at (72, 500) in a CID font of DejaVu Serif whose
//   CIDToGIDMap takes CID 1 to the glyph of "H" (CID 1 as a glyph number is
//   another glyph), red; both fonts are named ABCDEF+DejaVu, as two
//   subsets of one face can be, yet are two fonts of the printer;
// - "HH" at (72, 300) in the simple font, stroked (render mode 1): outlines;
// - "HH" in the simple font turned a quarter turn, from (500, 300) up the
//   page, filled: the same downloaded glyph at another angle;
// - "HHHH" some 109 inches left of the page (x -7852.32 points, 65436 dots
//   at 600 dpi, past what the printer's 16-bit coordinates hold): nothing of
//   it reaches the page, and nothing of it goes to the printer.
// A baseline at y points is at pixel (842 - y) * 100 / 72: 197, 475 and
// 753; an H, 0.729 em high, reaches 48.6 pixels above it and starts about 10
// pixels right of its origin (x 72 points, pixel 100).  The turned H's
// reach 48.6 pixels left of x 500 points (pixel 694), from pixel 753 (y 300
// points) up by two advances of 0.752 em (100 pixels).
TEST_F(PdfPrintTest, TextOfEmbeddedTrueTypeFontsIsDownloadedAndDrawnAsText) {
  const std::string sans_file = plat::ddi::DejaVuFile("DejaVuSans.ttf");
  const std::string serif_file = plat::ddi::DejaVuFile("DejaVuSerif.ttf");
  const plat::ddi::Font sans = plat::ddi::Font::Load(sans_file, 1000), serif = plat::ddi::Font::Load(serif_file, 1000);
  ASSERT_TRUE(sans.ok() && serif.ok());
  const HGLYPH serif_h = serif.GlyphOf(U'H');
  ASSERT_NE(serif_h, 1u);
  const std::string sans_bytes = FileBytes(sans_file), serif_bytes = FileBytes(serif_file);
  std::string widths;  // codes 72 ("H") to 73
  for (char32_t c : {U'H', U'I'}) widths += std::to_string(sans.Advance(sans.GlyphOf(c))) + " ";
  const std::string cid_to_gid = {'\0', '\0', static_cast<char>(serif_h >> 8), static_cast<char>(serif_h & 0xFF)};
  auto stream = [](const std::string& dictionary, const std::string& bytes) {
    return "<< " + dictionary + " /Length " + std::to_string(bytes.size()) + " >>\nstream\n" + bytes + "\nendstream";
  };
  const std::string descriptor =
      " /Flags 32 /FontBBox [-1000 -500 2000 1300] /ItalicAngle 0 /Ascent 928"
      " /Descent -236 /CapHeight 729 /StemV 80";
  const std::string content =
      "BT /F1 48 Tf 72 700 Td (HHHH) Tj ET\n"
      "BT /F1 48 Tf -7852.32 700 Td (HHHH) Tj ET\n"
      "BT 1 0 0 rg /F2 48 Tf 72 500 Td <0001000100010001> Tj ET\n"
      "BT 1 Tr 2 w /F1 48 Tf 72 300 Td (HH) Tj ET\n"
      "BT 0 Tr 0 g /F1 48 Tf 0 1 -1 0 500 300 Tm (HH) Tj ET\n";
  const std::string pdf = qvtest::PdfFromObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R /F2 8 0 R >> >>"
      " /Contents 4 0 R >>",
      stream("", content),
      // 5-7: the simple TrueType font, its descriptor and programme.
      "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+DejaVu /FirstChar 72 /LastChar 73 /Widths [" + widths +
          "] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>",
      "<< /Type /FontDescriptor /FontName /ABCDEF+DejaVu" + descriptor + " /FontFile2 7 0 R >>",
      stream("/Length1 " + std::to_string(sans_bytes.size()), sans_bytes),
      // 8-12: the CID font, its descendant, descriptor, programme and map.
      "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+DejaVu /Encoding /Identity-H /DescendantFonts [9 0 R] >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+DejaVu /CIDSystemInfo << /Registry (Adobe)"
      " /Ordering (Identity) /Supplement 0 >> /FontDescriptor 10 0 R /DW 1000 /W [1 [" +
          std::to_string(serif.Advance(serif_h)) + "]] /CIDToGIDMap 12 0 R >>",
      "<< /Type /FontDescriptor /FontName /ABCDEF+DejaVu" + descriptor + " /FontFile2 11 0 R >>",
      stream("/Length1 " + std::to_string(serif_bytes.size()), serif_bytes),
      stream("", cid_to_gid),
  });
  // The printer's default (device fonts in place of TrueType text, which
  // glyph-index text never takes; TrueType fonts downloaded as outlines), as
  // soft fonts, and downloaded as bitmaps: the same fonts, glyphs and page.
  // An outline font serves every size and angle; a bitmap font is one size
  // at one angle, so the turned line downloads a third font.
  struct Case {
    const char* options;
    const char* kind;  // the downloaded font's name ends so: outlines, bitmaps
    std::size_t fonts;
  };
  for (const Case& c : {Case{"", ":OL", 2}, Case{"--set TrueTypeFont=UseTrueTypeFont", ":OL", 2},
                        Case{"--set TrueTypeDownload=Bitmap", ":BM", 3}}) {
    SCOPED_TRACE(c.options);
    const PrintedPdf job = PrintPdf("truetype", pdf, c.options);
    ASSERT_TRUE(job.printed) << job.log;
    EXPECT_TRUE(job.report.ok()) << job.report.Text();
    const pclxl::Decoded& decoded = job.report.decoded;
    // The fonts downloaded under names of their own, one H each; the
    // filled lines are Text of four, four and two glyphs, the stroked line
    // paths.
    const std::vector<const pclxl::Operation*> headers = decoded.All(pclxl::op::kBeginFontHeader);
    ASSERT_EQ(headers.size(), c.fonts) << decoded.OperatorNames();
    std::set<std::string> names;
    for (const pclxl::Operation* header : headers) {
      ASSERT_TRUE(header->Has(pclxl::attr::kFontName));
      const std::string name = header->Find(pclxl::attr::kFontName)->Text();
      EXPECT_TRUE(name.ends_with(c.kind)) << name;
      names.insert(name);
    }
    EXPECT_EQ(names.size(), c.fonts);
    EXPECT_EQ(decoded.All(pclxl::op::kReadChar).size(), c.fonts);
    const std::vector<const pclxl::Operation*> texts = decoded.All(pclxl::op::kText);
    ASSERT_EQ(texts.size(), 3u);
    const std::size_t glyphs[] = {4, 4, 2};
    for (std::size_t i = 0; i < texts.size(); ++i) {
      ASSERT_TRUE(texts[i]->Has(pclxl::attr::kTextData));
      EXPECT_EQ(texts[i]->Find(pclxl::attr::kTextData)->numbers.size(), glyphs[i]);
    }
    EXPECT_FALSE(decoded.All(pclxl::op::kPaintPath).empty()) << "the stroked text";

    const qvtest::Ppm& page = job.page;
    ASSERT_EQ(page.width, 827) << job.log;
    // Each filled line inks its box (four H of 0.75 em: x 100 to about 300)
    // in its colour and nothing just above or below it.
    for (const auto& [baseline, colour] : {std::pair{197, kBlack}, std::pair{475, kRed}}) {
      int inked = 0, stray = 0, other = 0;
      for (int y = baseline - 70; y < baseline + 20; ++y)
        for (int x = 90; x < 330; ++x) {
          if (PixelIs(page, x, y, kWhite)) continue;
          const bool inside = y >= baseline - 52 && y <= baseline + 2;
          if (!inside)
            ++stray;
          else if (PixelIs(page, x, y, colour))
            ++inked;
          else
            ++other;
        }
      EXPECT_GT(inked, 1500) << "line at " << baseline;
      EXPECT_EQ(stray, 0) << "line at " << baseline;
      EXPECT_EQ(other, 0) << "line at " << baseline;
    }
    // The stroked line: ink in its box too.
    int stroked = 0;
    for (int y = 753 - 52; y <= 755; ++y)
      for (int x = 90; x < 200; ++x) stroked += !PixelIs(page, x, y, kWhite);
    EXPECT_GT(stroked, 200);
    // The turned line: black ink left of x 694 from y 753 up to 653, none
    // right of it or below its start.
    int turned = 0, beside = 0;
    for (int y = 640; y < 770; ++y)
      for (int x = 630; x < 710; ++x) {
        if (PixelIs(page, x, y, kWhite)) continue;
        (x >= 640 && x <= 696 && y >= 650 && y <= 755 && PixelIs(page, x, y, kBlack) ? turned : beside) += 1;
      }
    EXPECT_GT(turned, 1000);
    EXPECT_EQ(beside, 0);
    KeepOnFailure("truetype", page);
  }
}

// The pages --page-range names, in its order: each page of the document
// a colour of its own.  A page of 300 x 300 points (2500 dots at 600 dpi)
// is fitted to the A4 sheet of 4961 x 7016 dots: scaled by 4961 / 2500 to a
// square of 4961 dots, centred, y 1027.5 to 5988.5 dots, at 100 dpi pixels
// 171.3 to 998.1; across, the whole sheet, of which the printer prints
// its printable area.
TEST_F(PdfPrintTest, ThePagesOfTheRangePrintInItsOrderEachFittedToThePaper) {
  const std::string pdf = WritePdf({{{300, 300}, "1 0 0 rg 0 0 300 300 re f"},
                                    {{300, 300}, "0 0.5 0 rg 0 0 300 300 re f"},
                                    {{300, 300}, "0 0 1 rg 0 0 300 300 re f"}});
  const PrintedPdf job = PrintPdf("range", pdf, "--page-range 3,1-2");
  ASSERT_TRUE(job.printed) << job.log;
  EXPECT_TRUE(job.report.ok()) << job.report.Text();
  EXPECT_EQ(job.report.pages.size(), 3u);
  const qvtest::Ppm& page = job.page;
  struct Place {
    int x, y;
    Rgb colour;
  };
  for (const Place& place : {Place{413, 585, kBlue}, Place{413, 175, kBlue}, Place{413, 994, kBlue},
                             Place{413, 167, kWhite}, Place{413, 1002, kWhite}, Place{21, 585, kBlue},
                             Place{806, 585, kBlue}})
    EXPECT_TRUE(PixelIs(page, place.x, place.y, place.colour));
  KeepOnFailure("range", page);

  const PrintedPdf all = PrintPdf("all", pdf, "");
  ASSERT_TRUE(all.printed) << all.log;
  EXPECT_EQ(all.report.pages.size(), 3u);
  EXPECT_TRUE(PixelIs(all.page, 413, 585, kRed));
}

// A range that is not one is a usage error (exit 2) naming what is wrong;
// a page past the document's end stops the print (exit 1).
TEST_F(PdfPrintTest, AMalformedRangeIsAUsageErrorAndAPagePastTheEndIsRefused) {
  const std::filesystem::path drive = std::filesystem::temp_directory_path() /
                                      ("qvhost-pdf-ranges-" +
                                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(drive);
  std::filesystem::create_directories(drive);
  const std::filesystem::path file = drive / "two.pdf";
  std::ofstream(file, std::ios::binary) << WritePdf(
      {{{300, 300}, "0 g 0 0 10 10 re f"}, {{300, 300}, "0 g 0 0 10 10 re f"}});
  struct Case {
    const char* range;
    const char* message;
    int exit;
  };
  const Case cases[] = {
      {"3-1", "--page-range: \"3-1\" is no page or range of pages", 2},
      {"0", "--page-range: \"0\" is no page", 2},
      {"1,,2", "--page-range: \"\" is no page", 2},
      {"a", "--page-range: \"a\" is no page", 2},
      {"1-", "--page-range: \"1-\" is no page", 2},
      {"-2", "--page-range: \"-2\" is no page", 2},
      {"1-2-3", "--page-range: \"1-2-3\" is no page", 2},
      {"1-3", "two.pdf has 2 pages, not 3", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    std::string log;
    qvtest::RunScript(qvtest::HostLine(drive.string(), "print " + Quote(file.string()) + " --page-range " +
                                                           Quote(c.range) + " --output " +
                                                           Quote((drive / "job.pxl").string())) +
                          "; echo \"[exit $?]\"",
                      &log);
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_NE(log.find("[exit " + std::to_string(c.exit) + "]"), std::string::npos) << log;
  }
  std::filesystem::remove_all(drive);
}

}  // namespace
