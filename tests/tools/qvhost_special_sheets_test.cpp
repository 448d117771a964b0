// Covers and special pages: printed covers take their sheet from the cover
// tray.  Special pages chosen with `qvhost ui special-pages` reach the next print:
// the job begins with the special-pages ticket, which names each special
// sheet with its paper (type, colour and size), ahead of the PJL header;
// the pages of the document follow as a whole PCL XL job, which the printer
// (the interpreter, which reads no ticket) prints page for page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/pclxl/pclxl_checker.h"
#include "support/pclxl/pclxl_decoder.h"
#include "qvhost_run.h"

namespace {

namespace pclxl = qvtest::pclxl;
using qvtest::Quote;
using qvtest::RunHost;
using qvtest::RunScript;

struct Case {
  const char* name;
  std::string special_pages;            // the arguments of `ui special-pages` ("" for none)
  std::vector<std::string> ticket_has;  // lines of the ticket, without their indent
};

// The media collection of a sheet: its paper type, colour and size, the
// size in hundredths of a millimetre.
std::vector<std::string> Media(const std::string& type, const std::string& colour, int x, int y) {
  return {"<media-type syntax=\"keyword\">" + type + "</media-type>",
          "<media-color syntax=\"keyword\">" + colour + "</media-color>",
          "<x-dimension syntax=\"integer\">" + std::to_string(x) + "</x-dimension>",
          "<y-dimension syntax=\"integer\">" + std::to_string(y) + "</y-dimension>"};
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Case kCases[] = {
    // A front cover printed on its front, on blue heavyweight A3 (297 x 420 mm).
    {"FrontCoverOnA3",
     "--set CoverOptions=FrontOnly --set CoverPrintingOptions=Front --set SPPaperSize=A3 --set SPPaperType=Thick1 "
     "--set SPPaperColor=Blue covers",
     Joined({"<cover-front syntax=\"collection\">", "<cover-type syntax=\"keyword\">print-front</cover-type>"},
            Media("stationery-heavyweight", "blue", 29700, 42000))},
    // A blank sheet of recycled yellow Letter paper (215.9 x 279.4 mm)
    // after page 2.
    {"InsertAfterPageTwo", "--set SPPaperSize=Letter --set SPPaperType=Recycled --set SPPaperColor=Yellow inserts 2",
     Joined({"<insert-sheet syntax=\"1setOf\">",
             "<insert-after-page-number syntax=\"integer\">2</insert-after-page-number>",
             "<insert-count syntax=\"integer\">1</insert-count>"},
            Media("stationery-recycled", "yellow", 21590, 27940))},
    // Without special pages the job has no ticket.
    {"NoSpecialPages", "", {}},
};

// The ticket's lines without their tabs and line ends.
std::vector<std::string> TicketLines(const std::string& ticket) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : ticket + "\n") {
    if (c == '\n') {
      const std::size_t begin = line.find_first_not_of("\t\r");
      const std::size_t end = line.find_last_not_of("\t\r");
      if (begin != std::string::npos) lines.push_back(line.substr(begin, end - begin + 1));
      line.clear();
    } else {
      line += c;
    }
  }
  return lines;
}

// Prints the document's pages on the drive folder into its "job.pxl" and
// reads the job back; false (with the host's output) when the print failed.
::testing::AssertionResult PrintJob(const std::filesystem::path& drive, const std::string& pages,
                                    std::vector<std::uint8_t>* bytes) {
  const std::filesystem::path job = drive / "job.pxl";
  std::string log;
  if (!RunHost(drive.string(), "print --pages " + pages + " --output " + Quote(job.string()), &log))
    return ::testing::AssertionFailure() << log;
  std::ifstream in(job, std::ios::binary);
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return ::testing::AssertionSuccess();
}

// The pages the interpreter prints of a job (each page's bounding box).
int InterpretedPages(const std::filesystem::path& job) {
  std::string pages;
  RunScript(
      Quote(QV_GPCL6) + " -dNOPAUSE -dBATCH -sDEVICE=bbox " + Quote(job.string()) + " 2>&1 | grep -c '%%BoundingBox'",
      &pages);
  return std::atoi(pages.c_str());
}

class SpecialPagesTest : public ::testing::TestWithParam<Case> {};

TEST_P(SpecialPagesTest, TheNextPrintCarriesThemInItsTicket) {
  const Case& c = GetParam();
  namespace fs = std::filesystem;
  const fs::path drive =
      fs::temp_directory_path() / ("qvhost-special-pages-" + std::string(c.name) + "-" +
                                   std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(drive);
  std::string log;
  if (!c.special_pages.empty()) {
    ASSERT_TRUE(RunHost(drive.string(), "ui special-pages " + c.special_pages, &log)) << log;
  }
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(PrintJob(drive, "text,text,text", &bytes));
  const pclxl::CheckReport report = pclxl::CheckJob(bytes);
  ASSERT_TRUE(report.decoded.ok) << report.decoded.error;
  EXPECT_TRUE(report.ok()) << report.Text();
  EXPECT_EQ(report.pages.size(), 3u) << "the printer inserts the special sheets: the job has the document's pages";

  const std::string& ticket = report.decoded.ticket;
  if (c.ticket_has.empty()) {
    EXPECT_EQ(ticket, "");
  } else {
    EXPECT_EQ(ticket.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << ticket;
    const std::vector<std::string> lines = TicketLines(ticket);
    // The lines in the order given, each after the one before.
    auto at = lines.begin();
    for (const std::string& wanted : c.ticket_has) {
      at = std::find(at, lines.end(), wanted);
      EXPECT_NE(at, lines.end()) << "no " << wanted << " (in order) in\n" << ticket;
      if (at == lines.end()) break;
    }
  }

  // The interpreter, which reads no ticket, prints the job that follows it
  // page for page.
  if (fs::exists(QV_GPCL6)) {
    const fs::path stream = drive / "stream.pxl";
    std::ofstream(stream, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()) + ticket.size(),
               static_cast<std::streamsize>(bytes.size() - ticket.size()));
    EXPECT_EQ(InterpretedPages(stream), 3);
  }
  fs::remove_all(drive);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(SamplePrinter, SpecialPagesTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace

namespace {

// Printed covers: the cover's sheet comes from the cover tray (the bypass
// tray, the protocol's eMultiPurposeTray 3), the rest from the automatic
// choice (eAutoSelect 1); the interpreter prints the job with its change of
// tray, page for page.
TEST(SamplePrinterCovers, APrintedCoverComesFromTheCoverTrayAndTheJobPrints) {
  namespace fs = std::filesystem;
  const fs::path drive = fs::temp_directory_path() /
                         ("qvhost-covers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(drive);
  std::string log;
  ASSERT_TRUE(RunHost(drive.string(), "ui sheet --set CoverType=PrintedCovers", &log)) << log;
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(PrintJob(drive, "text,shapes,text", &bytes));
  const fs::path job = drive / "job.pxl";
  const pclxl::CheckReport report = pclxl::CheckJob(bytes);
  ASSERT_TRUE(report.decoded.ok) << report.decoded.error;
  EXPECT_TRUE(report.ok()) << report.Text();
  std::vector<int> sources;
  for (const pclxl::Operation* page : report.decoded.All(pclxl::op::kBeginPage)) {
    const pclxl::Value* source = page->Find(pclxl::attr::kMediaSource);
    sources.push_back(source ? source->Int() : -1);
  }
  EXPECT_EQ(sources, (std::vector<int>{3, 1, 1}));
  if (fs::exists(QV_GPCL6)) {
    EXPECT_EQ(InterpretedPages(job), 3);
  }
  fs::remove_all(drive);
}

}  // namespace
