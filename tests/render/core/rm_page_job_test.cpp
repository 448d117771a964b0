// Whole jobs through the page frame: a page with a filled rectangle, and
// pages with a form overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/library.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "render/core/forms/rm_form_overlay.h"
#include "render/core/graphics/rm_gstate.h"
#include "render/core/graphics/rm_path_writers.h"
#include "render/core/page/rm_page_frame.h"
#include "render/core/rm_base.h"
#include "rm_page_test_util.h"
#include "support/pclxl/pclxl_checker.h"

namespace qvtest {
namespace {

// Joins the parts in the order given, so that an expected byte run can mix raw bytes and text.
std::vector<BYTE> Cat(std::initializer_list<std::vector<BYTE>> parts) {
  std::vector<BYTE> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Fixture for whole jobs: tests draw through the installed page services, end the pages and the
// job, then decode the flushed stream and compare operator sequences. Form tests call UseForm
// before the first drawing, since the form macro is written ahead of the first page.
class RmPageJobTest : public JobPageFixture {
 protected:
  void SetUp() override {
    JobPageFixture::SetUp();
    // Rectangle and TwoLikePages open their pages through this service table, so it has to be
    // filled before a test body runs.
    RmInstallPageServices(&pdev_);
  }
  // The resource module is looked up without a PDEV, so one loaded by UseForm would outlive the
  // test. It is released until none is reported.
  void TearDown() override {
    while (RmGetResourceModule()) RmFreeResourceModule();
    PageFixture::TearDown();
  }
  // A filled rectangle as drawing writes it: the page opened first, no pen,
  // a grey brush.
  void Rectangle() {
    // Opening the page first puts the page comments and the transform ahead of the pen and brush
    // operators in the stream.
    ASSERT_EQ(pdev_.draw.services.begin_page_output(&pdev_), 0);
    ASSERT_EQ(RmXlSetNullPen(&pdev_), 0);
    ASSERT_EQ(RmXlSetBrushGray(&pdev_, 128), 0);
    ASSERT_EQ(RmXlRectangle(&pdev_, 100, 100, 200, 300), 0);
  }
  pclxl::Decoded Job() {
    // A decoding error is recorded but does not stop the test here, because ASSERT macros cannot
    // be used in a function that returns a value.
    const auto d = pclxl::Decode(Flushed());
    EXPECT_TRUE(d.ok) << d.error;
    return d;
  }
  // The sequence from the first page-colour comment on.
  static std::vector<std::string> FromFirstPage(const pclxl::Decoded& d) {
    const auto all = Sequence(d);
    // BeginStream counts as a start too: a form macro precedes the first page-colour comment and
    // would otherwise be cut off. If neither is found the result is empty.
    const auto first = std::find_if(
        all.begin(), all.end(), [](const std::string& s) { return s.rfind("'QVPC", 0) == 0 || s == "BeginStream"; });
    return std::vector<std::string>(first, all.end());
  }
  // The overlay on, its form file in the form folder.
  void UseForm(const std::vector<BYTE>& form) {
    plat::SetExecutableFileName(u"C:\\drv\\qvrender.dll");
    RmSetModuleHandle(nullptr);
    ASSERT_TRUE(
        plat::ResourceFile().SetString(kRmStringFormExtension, u"OVL").WriteToWindowsPath(u"C:\\drv\\qvrstr.dll"));
    job_plugin_.resource_path = u"qvrstr.dll";
    RmLoadResourceModule(&pdev_);
    manager_.ints[339] = 1;
    manager_.texts = {{kRmIdFormFolder, u"C:\\Forms"}, {kRmIdFormName, u"LETTER"}};
    // The job runs at 1200 dpi while the form is recorded at 600, so its coordinates have to
    // double.
    Set(20, 1200);
    Set(21, 1200);
    plat::MakeDirectories(plat::MapPath(u"C:\\Forms"));
    // Binary mode keeps the form's bytes from being altered by newline translation.
    std::ofstream out(plat::MapPath(u"C:\\Forms\\LETTER.OVL"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(form.data()), static_cast<std::streamsize>(form.size()));
  }
  // A form recorded at 600 dpi: its resolution comments, a page origin and
  // a grey rectangle.
  static std::vector<BYTE> Form(bool valid = true) {
    std::vector<BYTE> form = TextBytes(") HP-PCL XL;2;1;form\n");
    for (const char* text : {"FormResoX=600", "FormResoY=600"}) {
      // The length byte counts the text alone: 13 for "FormResoX=600". The fixed tail that closes
      // the comment follows the text.
      const auto comment = Bytes({0xC8, 0xC0, static_cast<int>(std::strlen(text))});
      form.insert(form.end(), comment.begin(), comment.end());
      const auto body = TextBytes(text);
      form.insert(form.end(), body.begin(), body.end());
      const auto tail = Bytes({0xF8, 0x81, 0x47});
      form.insert(form.end(), tail.begin(), tail.end());
    }
    // 64 00 and C8 00 are 100 and 200, low byte first. The macro test expects them back as 200 and
    // 400.
    const auto origin = Bytes({0xD3, 0x64, 0x00, 0xC8, 0x00, 0xF8, 0x2A, 0x75});
    form.insert(form.end(), origin.begin(), origin.end());
    // The bad byte sits after valid operators and before the rectangle, so a reader has already
    // accepted part of the form when it meets it.
    if (!valid) form.push_back(0x07);  // a tag byte of no class
    const auto rect = Bytes({0xC0, 0x05, 0xF8, 0x09, 0x63, 0xE0, 0x0A, 0x0A, 0x14, 0x14, 0xF8, 0x42, 0xA0});
    form.insert(form.end(), rect.begin(), rect.end());
    return form;
  }
  void TwoLikePages(int orientation);
};

TEST_F(RmPageJobTest, OnePageWithAFilledRectangle) {
  Rectangle();
  ASSERT_EQ(RmEndLogicalPage(&pdev_), 0);
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  const auto d = Job();
  EXPECT_EQ(d.pjl, kPageJobHeader);
  // rfind with position 0 is a prefix test; the rest of the header line may vary.
  EXPECT_EQ(d.header.rfind(") HP-PCL XL;2;1;", 0), 0u) << d.header;
  const auto all = Sequence(d);
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[0], "BeginSession");
  EXPECT_EQ(all[1], "OpenDataSource");
  // The list runs to the end of the job and is compared as a whole, so an extra, missing or
  // misplaced operator fails the test.
  const std::vector<std::string> expected = {"'QVPC=01'",       "'QVDD=01'",
                                             "BeginPage",       "'StartPage'",
                                             "SetPageRotation", "SetPageDefaultCTM",
                                             "SetPageOrigin",   "SetPageScale",
                                             "SetPageRotation", "'QVSR=00'",
                                             "SetPenSource",    "SetBrushSource",
                                             "Rectangle",       "'EndPage of Logical'",
                                             "EndPage",         "'EndPage of Physical'",
                                             "'EndJob'",        "CloseDataSource",
                                             "EndSession"};
  EXPECT_EQ(FromFirstPage(d), expected);
  const auto bytes = JobBytes();
  // The sequence above holds operator names without their attributes, so the media size needs a
  // check on the raw bytes.
  const auto a4 = Bytes({0xC0, 0x02, 0xF8, 0x25});
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), a4.begin(), a4.end()), bytes.end());
  EXPECT_NE(d.trailer.find("PHYSICALPAGES=1"), std::string::npos) << d.trailer;
  EXPECT_EQ(d.pages, 1);
}

TEST_F(RmPageJobTest, FormMacroOnThePhysicalPageZeroAndItsOverlayAfterEveryPageBegin) {
  UseForm(Form());
  for (int i = 0; i < 2; ++i) {
    Rectangle();
    ASSERT_EQ(RmEndLogicalPage(&pdev_), 0);
  }
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  const auto d = Job();
  const auto ops = FromFirstPage(d);
  // Needed before nine entries are copied from the front.
  ASSERT_GE(ops.size(), 9u);
  const std::vector<std::string> first(ops.begin(), ops.begin() + 9);
  const std::vector<std::string> expected = {"BeginStream", "ReadStream", "EndStream",  "'QVPC=01'", "'QVDD=01'",
                                             "BeginPage",   "PushGS",     "ExecStream", "PopGS"};
  EXPECT_EQ(first, expected);
  // The macro is defined once for the job, and each of the two pages only executes it.
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "BeginStream"), 1);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "ExecStream"), 2);
  // The macro is the form converted to 1200 dpi: the origin (100, 200)
  // becomes (200, 400); the decoder reads it as a stream of its own.
  ASSERT_EQ(d.streams.count("MACRO"), 1u);
  const auto& macro = d.streams.at("MACRO");
  const auto origin = std::find_if(macro.begin(), macro.end(),
                                   [](const pclxl::Operation& op) { return op.code == pclxl::op::kSetPageOrigin; });
  ASSERT_NE(origin, macro.end());
  EXPECT_EQ(origin->Find(pclxl::attr::kPageOrigin)->Int(0), 200);
  EXPECT_EQ(origin->Find(pclxl::attr::kPageOrigin)->Int(1), 400);
  // PushGS, ExecStream "MACRO", PopGS right after each BeginPage.
  const auto bytes = JobBytes();
  // The length of the name takes two bytes here, low byte first: 05 00 for the five letters of
  // MACRO.
  const auto run =
      Cat({Bytes({0x43, 0x61, 0xC8, 0xC1, 0x05, 0x00}), TextBytes("MACRO"), Bytes({0xF8, 0x8B, 0x5E, 0x60})});
  std::size_t runs = 0;
  // Each search resumes one byte after the start of the last match, so the same run is not counted
  // twice.
  for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), run.begin(), run.end())) != bytes.end(); ++at)
    ++runs;
  EXPECT_EQ(runs, 2u);
}

// A printer starts every page from its default state: each page of a job
// writes the page transform and every graphics-state attribute it uses
// again, whatever the pages before it wrote.  Two pages that draw alike
// are written alike.
void RmPageJobTest::TwoLikePages(int orientation) {
  // The orientation is set before the first page opens, because the page transform depends on it.
  Set(7, orientation);
  for (int page = 0; page < 2; ++page) {
    ASSERT_EQ(pdev_.draw.services.begin_page_output(&pdev_), 0);
    // Both pages set the same values. If remembered state outlived a page, the setters on the
    // second page could find nothing to change, and attributes would be missing there.
    ASSERT_EQ(RmXlSetColorSpace(&pdev_, 2), 0);
    ASSERT_EQ(RmXlSetROP(&pdev_, 0xFC), 0);
    ASSERT_EQ(RmXlSetPenWidth(&pdev_, 4), 0);
    ASSERT_EQ(RmXlSetNullBrush(&pdev_), 0);
    ASSERT_EQ(RmXlSetPenRgb(&pdev_, 0, 0, 0), 0);
    ASSERT_EQ(RmXlRectangle(&pdev_, 100, 100, 200, 300), 0);
    ASSERT_EQ(RmEndLogicalPage(&pdev_), 0);
  }
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  const auto d = Job();
  const auto check = pclxl::CheckJob(Flushed());
  EXPECT_TRUE(check.ok()) << check.Text();
  // Each page from BeginPage to EndPage, comments by their text.
  std::vector<std::vector<std::string>> pages;
  // Tracks whether the loop is inside a page. Operators between pages, such as the physical
  // page-end comment, are dropped; EndPage is stored before the flag is cleared, so it belongs to
  // its page.
  bool open = false;
  for (const auto& op : d.operations) {
    if (op.code == pclxl::op::kBeginPage) {
      pages.emplace_back();
      open = true;
    }
    if (!open) continue;
    pages.back().push_back(op.code == pclxl::op::kComment ? CommentText(op) : op.ToString());
    if (op.code == pclxl::op::kEndPage) open = false;
  }
  // The second page is indexed below, so the count has to hold first.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1], pages[0]);
  const auto& second = pages[1];
  // Equal pages could both lack an attribute, so the presence of each is checked as well. Entries
  // are prefixes: 0xFC appears as 252, while the pen width and colour match whatever their values.
  for (const char* written : {"SetPageDefaultCTM", "SetColorSpace ColorSpace=ubyte(2)", "SetROP ROP3=ubyte(252)",
                              "SetPenWidth PenWidth=", "SetBrushSource NullBrush=ubyte(0)", "SetPenSource RGBColor="})
    EXPECT_TRUE(std::any_of(second.begin(), second.end(), [&](const std::string& op) {
      return op.rfind(written, 0) == 0;
    })) << written;
  // A landscape page is turned, on every page.
  const auto turned = std::count_if(second.begin(), second.end(), [](const std::string& op) {
    return op.rfind("SetPageRotation PageAngle=", 0) == 0 && op.find("(0)") == std::string::npos;
  });
  EXPECT_EQ(turned > 0, orientation == 2);
}

TEST_F(RmPageJobTest, EveryPortraitPageWritesItsTransformAndStateAgain) { TwoLikePages(1); }
TEST_F(RmPageJobTest, EveryLandscapePageWritesItsTransformAndStateAgain) { TwoLikePages(2); }

TEST_F(RmPageJobTest, ABadTagInTheFormLeavesThePagePlain) {
  UseForm(Form(false));
  Rectangle();
  ASSERT_EQ(RmEndLogicalPage(&pdev_), 0);
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  const auto d = Job();
  const auto ops = FromFirstPage(d);
  // The form is dropped as a whole: no macro is begun for the valid part before the bad tag, and
  // no page tries to execute one. The page itself is still written.
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "BeginStream"), 0);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "ExecStream"), 0);
  EXPECT_EQ(d.pages, 1);
}

TEST_F(RmPageJobTest, AnAbortedJobWritesNoMore) {
  Rectangle();
  ASSERT_EQ(RmAbortJob(&pdev_), 0);
  // After the abort, opening a page, starting a physical page and aborting again all return -1.
  EXPECT_EQ(RmBeginPageOutput(&pdev_), -1);
  EXPECT_EQ(RmStartPhysicalPage(&pdev_), -1);
  EXPECT_EQ(RmAbortJob(&pdev_), -1);
}

// Drawing on a PDEV whose job never started (its document start failed) has
// nowhere to go: it fails and stops the PDEV's output, writing nothing.
TEST_F(RmPageJobTest, DrawingOnAJobThatNeverStartedStopsOutput) {
  pdev_.page.job_state = 0;
  // Cleared so that the stop flag found below can only come from the call.
  pdev_.flags = 0;
  EXPECT_EQ(RmBeginPageOutput(&pdev_), -1);
  EXPECT_EQ(pdev_.flags & kRmPdevOutputStopped, kRmPdevOutputStopped);
  // The failed call must not open the job by itself either.
  EXPECT_EQ(pdev_.page.job_state, 0u);
  EXPECT_TRUE(Flushed().empty());
}

TEST_F(RmPageJobTest, PageSetupMakesTheRenderClipUnknownOncePerPage) {
  HANDLE heap = GetProcessHeap();
  pdev_.draw.clip.kind = kRmRenderClipPath;
  pdev_.draw.clip.copy = static_cast<RmFlatPath*>(HeapAlloc(heap, 0, 64));
  pdev_.draw.clip.rect[2] = 99;
  pdev_.draw.page_flags = kRmPageDrawingSkipped;
  // The flags are later compared for equality, so setup has to remove this one as well as set the
  // two page flags.
  pdev_.flags = kRmPdevCarried;
  ASSERT_EQ(RmBeginPageSetup(&pdev_), 0);
  EXPECT_EQ(pdev_.draw.clip.kind, kRmRenderClipUnknown);
  EXPECT_EQ(pdev_.draw.clip.copy, nullptr);
  EXPECT_EQ(pdev_.draw.clip.rect[2], 0);
  EXPECT_EQ(pdev_.draw.page_flags & kRmPageDrawingSkipped, 0u);
  EXPECT_EQ(pdev_.flags, kRmPdevInPage | kRmPdevPageStarted);  // no stream yet: a page was started
  // Between StartPage and SendPage nothing changes.
  pdev_.draw.clip.kind = kRmRenderClipRect;
  ASSERT_EQ(RmBeginPageSetup(&pdev_), 0);
  EXPECT_EQ(pdev_.draw.clip.kind, kRmRenderClipRect);
  EXPECT_EQ(RmBeginPageSetup(nullptr), -1);
}

}  // namespace
}  // namespace qvtest
