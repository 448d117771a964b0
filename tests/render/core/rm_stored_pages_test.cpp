// Stored pages and their replay: automatic colour, booklets, poster tiles,
// kept pages with driver-collated copies, form registration, the colour
// class of a side and replays of damaged records.
#include "render/core/page/rm_stored_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/library.h"
#include "platform/paths.h"
#include "platform/winddi.h"
#include "render/core/colour/rm_image_output.h"
#include "render/core/page/rm_image_context.h"
#include "render/core/rm_base.h"
#include "render/core/forms/rm_form_overlay.h"
#include "render/core/graphics/rm_image_colour.h"
#include "render/core/job/rm_job_frame.h"
#include "render/core/job/rm_job_info.h"
#include "render/core/page/rm_page_frame.h"
#include "render/core/stream/rm_page_store.h"
#include "rm_page_test_util.h"

namespace qvtest {
namespace {

class RmStoredPagesTest : public JobPageFixture {
 protected:
  void TearDown() override {
    while (RmGetResourceModule()) RmFreeResourceModule();
    JobPageFixture::TearDown();
  }
  // The string module with the form file extension, and the form folder.
  void UseFormFolder() {
    plat::SetExecutableFileName(u"C:\\drv\\qvrender.dll");
    RmSetModuleHandle(nullptr);
    ASSERT_TRUE(
        plat::ResourceFile().SetString(kRmStringFormExtension, u"OVL").WriteToWindowsPath(u"C:\\drv\\qvrstr.dll"));
    job_plugin_.resource_path = u"qvrstr.dll";
    RmLoadResourceModule(&pdev_);
    plat::MakeDirectories(plat::MapPath(u"C:\\Forms"));
    manager_.texts[kRmIdFormFolder] = u"C:\\Forms";
  }
  void Page() {
    ASSERT_EQ(RmBeginPageOutput(&pdev_), 0);
    ASSERT_EQ(RmEndLogicalPage(&pdev_), 0);
  }
  pclxl::Decoded Job() {
    auto d = pclxl::Decode(Flushed());
    EXPECT_TRUE(d.ok) << d.error;
    const auto check = pclxl::CheckJob(Flushed());
    EXPECT_TRUE(check.ok()) << check.Text();
    return d;
  }
  std::vector<std::pair<int, int>> PosterOrigins(int orientation);
  static int Count(const std::vector<std::string>& ops, const std::string& what) {
    return static_cast<int>(std::count(ops.begin(), ops.end(), what));
  }
};

TEST_F(RmStoredPagesTest, AutomaticColourPagesGetTheirClassAtTheEnd) {
  Set(270, 0);  // automatic colour
  Page();       // nothing coloured: monochrome
  ASSERT_EQ(RmBeginPageOutput(&pdev_), 0);
  EXPECT_EQ(pdev_.page.storing, kRmStoreActive | kRmStorePage | kRmStorePageBegin);
  // The colour detection finds colour: the next drawing sends the page out.
  pdev_.draw.colour.state = 2;
  ASSERT_EQ(RmBeginPageOutput(&pdev_), 0);
  EXPECT_EQ(pdev_.page.storing, 0u);
  ASSERT_EQ(RmEndLogicalPage(&pdev_), 0);
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  const auto d = Job();
  const auto ops = Sequence(d);
  EXPECT_EQ(d.pages, 2);
  const auto first = std::find(ops.begin(), ops.end(), "'QVPC=01'");
  const auto second = std::find(ops.begin(), ops.end(), "'QVPC=03'");
  ASSERT_NE(first, ops.end());
  ASSERT_NE(second, ops.end());
  EXPECT_LT(first, second);
  // Each page is one BeginPage ... EndPage with its own StartPage inside.
  EXPECT_EQ(Count(ops, "BeginPage"), 2);
  EXPECT_EQ(Count(ops, "EndPage"), 2);
  EXPECT_EQ(Count(ops, "'StartPage'"), 2);
  EXPECT_EQ(*(second + 2), "BeginPage");
  EXPECT_EQ(*(second + 3), "'StartPage'");
}

// In automatic colour mode the job's pictures decide each page's colour: a
// page with a colour photograph is announced as colour ("QVPC=03"), a page
// whose picture is grey as monochrome ("QVPC=01").
TEST_F(RmStoredPagesTest, AColourPictureMakesAnAutomaticColourPageAColourPage) {
  Set(270, 0);  // automatic colour
  ASSERT_EQ(RmCreateImageWorkFile(&pdev_), 0);
  pdev_.image->file.image_mode = kRmImageModeNone;
  for (const bool colour : {true, false}) {
    ASSERT_EQ(RmBeginPageOutput(&pdev_), 0);
    plat::ddi::Surface s = plat::ddi::Surface::Bitmap(16, 8, BMF_24BPP);
    for (LONG y = 0; y < 8; ++y)
      for (LONG x = 0; x < 16; ++x) {
        const ULONG v = static_cast<ULONG>(x * 16);
        s.SetPixel(x, y, colour ? (v << 16 | static_cast<ULONG>(y * 30) << 8 | 0x40) : (v << 16 | v << 8 | v));
      }
    const SIZEL size{16, 8};
    const POINTL origin{0, 0};
    const RECTL destination{100, 100, 116, 108};
    const float matrix[6] = {1, 0, 0, 1, 0, 0};
    plat::ddi::Xlate trivial = plat::ddi::Xlate::Trivial();
    ASSERT_EQ(RmOutputImage(&pdev_, s.get(), &size, &origin, &destination, trivial.get(), matrix, nullptr, nullptr, 1),
              1);
    ASSERT_EQ(RmEndLogicalPage(&pdev_), 0);
  }
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  std::vector<std::string> classes;
  for (const auto& text : Comments(Job()))
    if (text.rfind("QVPC=", 0) == 0) classes.push_back(text);
  EXPECT_EQ(classes, (std::vector<std::string>{"QVPC=03", "QVPC=01"}));
}

TEST_F(RmStoredPagesTest, ColourClassOfASide) {
  OpenPages();
  ASSERT_EQ(RmBeginPageStore(&pdev_, 0, 4), 0);
  // Page 0: three colours collected; page 1: monochrome, one more colour.
  ASSERT_EQ(RmBeginStoredPage(&pdev_, 0, 0, 0x04, 1, 15, 0), 0);
  for (DWORD c : {0x0000FFu, 0x00FF00u, 0xFF0000u}) RmAddDistinctColor(&pdev_.draw.colour.set, c);
  pdev_.draw.colour.state = 2;
  ASSERT_EQ(RmEndStoredPage(&pdev_, 0), 0);
  ASSERT_EQ(RmBeginStoredPage(&pdev_, 1, 0, 0x04, 1, 15, 0), 0);
  pdev_.draw.colour.state = 0;
  RmAddDistinctColor(&pdev_.draw.colour.set, 0x123456);
  ASSERT_EQ(RmEndStoredPage(&pdev_, 1), 0);
  struct Case {
    int page, second, fixed;
    BYTE cls;
    WORD count;
  } cases[] = {
      {0, kRmNoPage, 0, 0x32, 3},         {1, kRmNoPage, 0, 0x01, 1},         {0, 1, 0, 0x42, 4},
      {kRmNoPage, kRmNoPage, 0, 0x01, 0}, {kRmNoPage, kRmNoPage, 1, 0x03, 0}, {0, kRmNoPage, 1, 0x03, 3},
  };
  for (const Case& c : cases) {
    BYTE cls = 0;
    ASSERT_EQ(RmComputeSheetColor(&pdev_, &cls, c.page, c.second, c.fixed), 0);
    EXPECT_EQ(cls, c.cls) << c.page << " " << c.second << " " << c.fixed;
    EXPECT_EQ(pdev_.page.sheet_color_count, c.count) << c.page << " " << c.second;
  }
  EXPECT_EQ(RmBeginStoredPage(&pdev_, 2, 0, 0x40, 0, 0, 0), -1);   // not an entry kind
  EXPECT_EQ(RmBeginStoredPage(&pdev_, 2, 0, 0x04, 0, 16, 0), -1);  // too many colours
  EXPECT_EQ(RmEndPageStore(&pdev_), 0);
  EXPECT_EQ(pdev_.page.storing, 0u);
}

TEST_F(RmStoredPagesTest, FivePageBookletHasFourSidesWithOneBeginAndEndEach) {
  Set(321, 2);  // booklet
  manager_.ints[446] = 0;
  manager_.ints[322] = 0;
  RmDdmInitCache(&pdev_, false);
  for (int i = 0; i < 5; ++i) Page();
  EXPECT_EQ(pdev_.stream->stored_page_count, 5);
  EXPECT_TRUE(Flushed().size() < 400u);  // nothing but the job start
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  const auto d = Job();
  const auto ops = Sequence(d);
  EXPECT_EQ(d.pages, 4);
  EXPECT_EQ(Count(ops, "BeginPage"), 4);
  EXPECT_EQ(Count(ops, "EndPage"), 4);
  EXPECT_EQ(Count(ops, "'StartPage'"), 5);  // every page once
  // A side with two pages: BeginPage, the first half in PushGS/PopGS, the
  // second half likewise, EndPage.
  std::vector<std::string> between;
  bool open = false;
  int sides_with_two = 0, starts = 0;
  for (const auto& op : ops) {
    if (op == "BeginPage") {
      open = true;
      starts = 0;
    } else if (op == "'StartPage'" && open) {
      ++starts;
    } else if (op == "EndPage" && open) {
      open = false;
      if (starts == 2) ++sides_with_two;
    }
  }
  EXPECT_EQ(sides_with_two, 1);
  EXPECT_EQ(pdev_.page.storing, 0u);
}

// A back cover asked for by the job: a job printed page by page ends with a
// blank sheet from the cover tray (media source 6), an automatic-colour job
// too (each page leaves the store at its end); a booklet, whose pages are
// still stored at the job's end, gets none.
class RmBackCoverTest : public RmStoredPagesTest {
 protected:
  // The sheets of a job of `pages` pages with those settings, and how many
  // of them come from the cover tray.
  void Run(const std::vector<std::pair<WORD, int>>& settings, int pages, int sheets, int covers) {
    job_plugin_.keywords["*CapSupport_INTERPOSER_BY_PDL:"] = "True";
    Set(405, 1);
    Set(408, kTrayCover);
    for (const auto& [id, value] : settings) Set(id, value);
    for (int i = 0; i < pages; ++i) Page();
    ASSERT_EQ(RmEndJob(&pdev_), 0);
    const auto d = Job();
    const auto begins = d.All(pclxl::op::kBeginPage);
    EXPECT_EQ(static_cast<int>(begins.size()), sheets);
    int from_cover_tray = 0;
    for (const auto* begin : begins) from_cover_tray += begin->Find(pclxl::attr::kMediaSource)->Int() == 6;
    EXPECT_EQ(from_cover_tray, covers);
  }
};

TEST_F(RmBackCoverTest, AJobPrintedPageByPageEndsWithIt) { Run({{270, 1}}, 1, 2, 1); }
TEST_F(RmBackCoverTest, ABookletGetsNone) { Run({{270, 1}, {321, 2}, {446, 0}, {322, 0}}, 4, 2, 0); }
TEST_F(RmBackCoverTest, AnAutomaticColourJobEndsWithItToo) { Run({{270, 0}}, 1, 2, 1); }

// Blank covers (cover mode 2, cover tray 3): a job printed page by page
// starts with a blank sheet from the cover tray (media source 6) ahead of its
// pages; without covers (mode 0) every sheet comes from tray 1 (source 4).
struct FrontCoverCase {
  int mode;
  int pages;
  int sheets;
  std::vector<int> sources;  // media source of each sheet, in order
};

class RmFrontCoverTest : public RmStoredPagesTest, public ::testing::WithParamInterface<FrontCoverCase> {};

TEST_P(RmFrontCoverTest, TheCoverSheetComesFromTheCoverTray) {
  const FrontCoverCase& c = GetParam();
  Set(270, 1);
  Set(332, c.mode);
  Set(333, kTrayCover);
  for (int i = 0; i < c.pages; ++i) Page();
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  const auto d = Job();
  const auto begins = d.All(pclxl::op::kBeginPage);
  ASSERT_EQ(static_cast<int>(begins.size()), c.sheets);
  std::vector<int> sources;
  for (const auto* begin : begins) sources.push_back(static_cast<int>(begin->Find(pclxl::attr::kMediaSource)->Int()));
  EXPECT_EQ(sources, c.sources);
}

INSTANTIATE_TEST_SUITE_P(Modes, RmFrontCoverTest,
                         ::testing::Values(FrontCoverCase{0, 2, 2, {4, 4}}, FrontCoverCase{2, 2, 3, {6, 4, 4}},
                                           FrontCoverCase{2, 1, 2, {6, 4}}));

TEST_F(RmStoredPagesTest, PosterTilesReplayOncePerTileInOrderOrReversed) {
  Set(321, 1);
  Set(296, 514);  // 2 x 2
  std::vector<std::pair<int, int>> runs[2];
  size_t done = 0;
  for (int reverse : {0, 1}) {
    pdev_.page = RmPageState{};
    pdev_.page.job_state = kRmJobStarted;
    Set(1312, reverse);
    Page();
    EXPECT_EQ(pdev_.page.storing, reverse ? kRmStoreActive : 0u);
    ASSERT_EQ(RmEndJob(&pdev_), 0);
    const auto all = Flushed();
    const auto d = pclxl::Decode(std::vector<BYTE>(all.begin() + static_cast<long>(done), all.end()));
    const auto check = pclxl::CheckJob(std::vector<BYTE>(all.begin() + static_cast<long>(done), all.end()));
    EXPECT_TRUE(check.ok()) << check.Text();
    done = all.size();
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.pages, 4) << reverse;
    EXPECT_EQ(Count(Sequence(d), "'StartPage'"), 4) << reverse;
    for (const auto* op : d.All(pclxl::op::kSetPageOrigin)) {
      const auto* v = op->Find(pclxl::attr::kPageOrigin);
      runs[reverse].emplace_back(static_cast<int>(v->Int(0)), static_cast<int>(v->Int(1)));
    }
  }
  const std::set<std::pair<int, int>> distinct(runs[0].begin(), runs[0].end());
  EXPECT_GE(distinct.size(), 4u);
  const std::vector<std::pair<int, int>> backwards(runs[0].rbegin(), runs[0].rend());
  EXPECT_EQ(runs[1], backwards);
}

// A 2 x 2 poster of an A4 page on A4 sheets in an orientation (setting 7):
// the tiles' page origins in order; every tile draws the page twice its
// size, and the job passes the checker.
std::vector<std::pair<int, int>> RmStoredPagesTest::PosterOrigins(int orientation) {
  Set(321, 1);
  Set(296, 514);  // 2 x 2
  Set(7, orientation);
  Page();
  EXPECT_EQ(RmEndJob(&pdev_), 0);
  const auto d = Job();
  EXPECT_EQ(d.pages, 4);
  std::vector<std::pair<int, int>> origins;
  for (const auto* op : d.All(pclxl::op::kSetPageOrigin)) {
    const auto* v = op->Find(pclxl::attr::kPageOrigin);
    origins.emplace_back(static_cast<int>(v->Int(0)), static_cast<int>(v->Int(1)));
  }
  const auto scales = d.All(pclxl::op::kSetPageScale);
  EXPECT_EQ(scales.size(), 4u);
  for (const auto* op : scales) EXPECT_EQ(op->Find(pclxl::attr::kPageScale)->numbers, (std::vector<double>{2, 2}));
  return origins;
}

// The page is drawn over the grid of the four sheets' printable areas (2016
// x 2886 tenths of a millimetre each, 4762.2 x 6817.3 dots at 600 dpi), and
// each sheet shows its quarter: twice its size, the page's printable corner
// (4.2 mm = 99.2 dots in) lies on the first sheet's, so its paper corner
// lies at 99.2 - 2 x 99.2 = -99.2, and the origin moves back by one
// printable area per column and row: -4861.4 and -6916.5, cut to whole
// dots towards zero.
TEST_F(RmStoredPagesTest, EachTileOfAPosterPrintsItsQuarterOfThePage) {
  const std::vector<std::pair<int, int>> expected = {{-99, -99}, {-4861, -99}, {-99, -6916}, {-4861, -6916}};
  EXPECT_EQ(PosterOrigins(1), expected);
}

// A landscape page lies turned across the same grid; the four tiles still
// show one quarter each, their origins one printable area apart each way
// (within the dot that cutting towards zero loses where an origin changes
// sign).
TEST_F(RmStoredPagesTest, EachTileOfALandscapePosterPrintsItsQuarterOfThePage) {
  const auto tiles = PosterOrigins(2);
  const std::set<std::pair<int, int>> origins(tiles.begin(), tiles.end());
  ASSERT_EQ(origins.size(), 4u);
  const int x = origins.begin()->first, y = origins.begin()->second;
  for (const auto& corner : std::vector<std::pair<int, int>>{{x, y}, {x, y + 6817}, {x + 4762, y}, {x + 4762, y + 6817}})
    EXPECT_TRUE(std::any_of(origins.begin(), origins.end(),
                            [&](const std::pair<int, int>& o) {
                              return std::abs(o.first - corner.first) <= 1 && std::abs(o.second - corner.second) <= 1;
                            }))
        << corner.first << ", " << corner.second;
}

TEST_F(RmStoredPagesTest, DriverCollatedCopiesAreSeparatedByANewSection) {
  job_plugin_.keywords["*CapSupport_PCL_NEWSECTION_COMMAND:"] = "True";
  Set(12, 2);
  Set(18, 1);
  manager_.ints[8206] = 0;
  RmDdmInitCache(&pdev_, false);
  Page();
  Page();
  EXPECT_EQ(pdev_.stream->stored_page_count, 2);
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  const auto d = Job();
  const auto ops = Sequence(d);
  EXPECT_EQ(d.pages, 4);
  EXPECT_EQ(Count(ops, "'QVSN=00'"), 1);
  const auto section = std::find(ops.begin(), ops.end(), "'QVSN=00'");
  EXPECT_EQ(std::count(ops.begin(), section, "BeginPage"), 2);
  EXPECT_EQ(std::count(section, ops.end(), "BeginPage"), 2);
  // Kept pages of a fixed colour mode carry no page-colour comment.
  EXPECT_EQ(Count(ops, "'QVPC=01'"), 0);
}

TEST_F(RmStoredPagesTest, FormRegistrationWritesTheFormFile) {
  UseFormFolder();
  manager_.texts[kRmIdFormRecordName] = u"LETTER";
  Set(kRmIdFormPrintType, 1);
  Page();
  EXPECT_TRUE(Flushed().empty());  // nothing for the printer
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  std::ifstream in(plat::MapPath(u"C:\\Forms\\LETTER.OVL"), std::ios::binary);
  ASSERT_TRUE(in.good());
  const std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string text(file.begin(), file.end());
  for (const char* comment : {"FormResoX=600", "FormResoY=600", "ColorMode=1"})
    EXPECT_NE(text.find(comment), std::string::npos) << comment;
  // The form is a page body, read inside a page of the test's own: it
  // holds no page begin or end itself.
  pclxl::DecodeOptions options;
  options.session_implied = true;
  options.require_end_session = false;
  std::vector<BYTE> wrapped(file.begin(), file.end());
  const auto line = std::find(wrapped.begin(), wrapped.end(), BYTE{'\n'});
  ASSERT_NE(line, wrapped.end());
  const std::vector<BYTE> begin = {0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0x43};
  wrapped.insert(line + 1, begin.begin(), begin.end());
  wrapped.push_back(0x44);
  auto d = pclxl::Decode(wrapped, options);
  EXPECT_TRUE(d.ok) << d.error;
  const auto check = pclxl::CheckJob(wrapped, options);
  EXPECT_TRUE(check.ok()) << check.Text();
  const auto ops = Sequence(d);
  EXPECT_EQ(Count(ops, "BeginPage"), 1);
  EXPECT_EQ(Count(ops, "EndPage"), 1);
  EXPECT_EQ(Count(ops, "'StartPage'"), 1);
}

TEST_F(RmStoredPagesTest, BookletSidesDefineTheFormMacroAgain) {
  UseFormFolder();
  // A form of one rectangle, recorded at 600 dpi.
  const std::string form =
      std::string(") HP-PCL XL;2;1;form\n") + std::string("\xC0\x05\xF8\x09\x63\xE0\x0A\x0A\x14\x14\xF8\x42\xA0", 13);
  std::ofstream(plat::MapPath(u"C:\\Forms\\LETTER.OVL"), std::ios::binary) << form;
  manager_.texts[kRmIdFormName] = u"LETTER";
  Set(kRmIdFormOverlay, 1);
  Set(321, 2);
  manager_.ints[446] = 0;
  manager_.ints[322] = 0;
  RmDdmInitCache(&pdev_, false);
  for (int i = 0; i < 5; ++i) Page();
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  // Read without the checker: the form macro's body relies on the page's
  // colour space, pen and transform being set before it runs.
  const auto d = pclxl::Decode(Flushed());
  EXPECT_TRUE(d.ok) << d.error;
  const auto ops = Sequence(d);
  // Every side defines the macro before its page begin and runs it after;
  // from the second side on the old definition is removed first.
  EXPECT_EQ(Count(ops, "BeginPage"), 4);
  EXPECT_EQ(Count(ops, "BeginStream"), 4);
  EXPECT_EQ(Count(ops, "RemoveStream"), 3);
  EXPECT_EQ(Count(ops, "ExecStream"), 4);
  const auto first = std::find(ops.begin(), ops.end(), "BeginStream");
  const auto remove = std::find(ops.begin(), ops.end(), "RemoveStream");
  EXPECT_LT(first, remove);
  EXPECT_EQ(*(std::find(remove, ops.end(), "BeginStream") - 1), "RemoveStream");
}

TEST_F(RmStoredPagesTest, ReplayRefusesAnUnknownEntryAndShortEntries) {
  OpenPages();
  ASSERT_EQ(RmBeginPageStore(&pdev_, 0, 4), 0);
  ASSERT_EQ(RmBeginStoredPage(&pdev_, 0, 0, 0x06, 0, 0, 3), 0);
  ASSERT_EQ(RmAppendStoredEntry(&pdev_, 7, 0, nullptr), 0);
  ASSERT_EQ(RmEndStoredPage(&pdev_, 0), 0);
  ASSERT_EQ(RmBeginStoredPage(&pdev_, 1, 0, 0x06, 0, 0, 3), 0);
  const BYTE shorter[10] = {};
  ASSERT_EQ(RmAppendStoredEntry(&pdev_, kRmEntryPageBegin, sizeof(shorter), shorter), 0);
  ASSERT_EQ(RmEndStoredPage(&pdev_, 1), 0);
  ASSERT_EQ(RmBeginStoredPage(&pdev_, 2, 0, 0x06, 0, 0, 3), 0);
  const BYTE* none = nullptr;
  ASSERT_EQ(RmAppendStoredEntry(&pdev_, kRmEntryPageEnd, 1, shorter), 0);
  (void)none;
  ASSERT_EQ(RmEndStoredPage(&pdev_, 2), 0);
  for (WORD page : {0, 1, 2}) EXPECT_EQ(RmReplayPageRecord(&pdev_, page, 0x1F, 1, nullptr, -1), -1) << page;
  EXPECT_EQ(RmReplayStoredPage(&pdev_, 1, 0x1F, nullptr, 1, 0, -1), -1);  // the same page twice
  EXPECT_EQ(RmReplayPageRecord(&pdev_, 3, 0x1F, 1, nullptr, -1), -1);     // not stored
  // A page being stored cannot end the store.
  ASSERT_EQ(RmBeginStoredPage(&pdev_, 3, 0, 0x06, 0, 0, 3), 0);
  EXPECT_EQ(RmEndPageStore(&pdev_), -1);
  ASSERT_EQ(RmEndStoredPage(&pdev_, 3), 0);
  EXPECT_EQ(RmEndPageStore(&pdev_), 0);
}

}  // namespace
}  // namespace qvtest
