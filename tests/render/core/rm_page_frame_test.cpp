// Sheets, sides and pages of the job stream with their page commands and
// page comments.
#include "render/core/page/rm_page_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render/core/job/rm_job_frame.h"
#include "render/core/job/rm_job_info.h"
#include "rm_page_test_util.h"

namespace qvtest {
namespace {

class RmPageFrameTest : public JobPageFixture {
 protected:
  // The operators and comments of the job from the first page comment on.
  std::vector<std::string> JobFromFirstPage(pclxl::Decoded* decoded = nullptr) {
    const auto d = pclxl::Decode(Flushed());
    EXPECT_TRUE(d.ok) << d.error;
    const auto check = pclxl::CheckJob(Flushed());
    EXPECT_TRUE(check.ok()) << check.Text();
    auto all = Sequence(d);
    if (decoded) *decoded = d;
    const auto first = std::find_if(all.begin(), all.end(),
                                    [](const std::string& s) { return s.rfind("'QVPC", 0) == 0 || s == "'QVDD=01'"; });
    return std::vector<std::string>(first, all.end());
  }
  // One page drawn on: opened, then ended.
  void Page() {
    ASSERT_EQ(RmBeginPageOutput(&pdev_), 0);
    ASSERT_EQ(RmEndLogicalPage(&pdev_), 0);
  }
  static std::vector<std::string> Transform() {
    return {"SetPageRotation", "SetPageDefaultCTM", "SetPageOrigin", "SetPageScale", "SetPageRotation"};
  }
};

TEST_F(RmPageFrameTest, OnePageJob) {
  Page();
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  pclxl::Decoded d;
  std::vector<std::string> expected = {"'QVPC=01'", "'QVDD=01'", "BeginPage", "'StartPage'"};
  for (const auto& op : Transform()) expected.push_back(op);
  for (const char* op : {"'QVSR=00'", "'EndPage of Logical'", "EndPage", "'EndPage of Physical'", "'EndJob'",
                         "CloseDataSource", "EndSession"})
    expected.push_back(op);
  EXPECT_EQ(JobFromFirstPage(&d), expected);
  const auto* begin = d.All(pclxl::op::kBeginPage).at(0);
  EXPECT_EQ(begin->Find(pclxl::attr::kMediaSize)->Int(), 2);  // A4
  EXPECT_EQ(begin->Find(pclxl::attr::kMediaSource)->Int(), 4);
  EXPECT_EQ(begin->Find(pclxl::attr::kOrientation)->Int(), 0);
  EXPECT_NE(d.trailer.find("PHYSICALPAGES=1"), std::string::npos) << d.trailer;
  // The A4 media size: ubyte 2, attribute MediaSize.
  const auto bytes = JobBytes();
  const auto size = Bytes({0xC0, 0x02, 0xF8, 0x25});
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), size.begin(), size.end()), bytes.end());
}

// What drawing held back (pending images, an open direct-blit image) is
// written when the page ends, with the grouping ended.
int g_flush_kind = -1;
int g_flushes = 0;
int CountFlush(RmPDEV*, int kind) {
  ++g_flushes;
  g_flush_kind = kind;
  return 0;
}

TEST_F(RmPageFrameTest, ThePageEndFlushesWhatDrawingHeldBack) {
  g_flushes = 0;
  ASSERT_EQ(RmBeginPageOutput(&pdev_), 0);
  pdev_.draw.services.flush_pending_images = CountFlush;
  ASSERT_EQ(RmEndLogicalPage(&pdev_), 0);
  EXPECT_EQ(g_flushes, 1);
  EXPECT_EQ(g_flush_kind, 0);
  pdev_.draw.services.flush_pending_images = nullptr;
}

TEST_F(RmPageFrameTest, SixPagesFourUpMakeTwoSheets) {
  Set(295, 4);
  for (int i = 0; i < 6; ++i) Page();
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  pclxl::Decoded d;
  const auto ops = JobFromFirstPage(&d);
  EXPECT_EQ(d.pages, 2);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "'StartPage'"), 6);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "'EndJob with left Nup'"), 1);
  EXPECT_EQ(pdev_.page.sheet_count, 1);
  EXPECT_EQ(pdev_.page.logical_pages, 6);
  EXPECT_EQ(pdev_.page.physical_page, 2);
}

TEST_F(RmPageFrameTest, EmptyPagesAreWrittenUnlessSkipped) {
  Set(1334, 1);
  pdev_.job_attributes.setting_1334 = 1;
  ASSERT_EQ(RmEndLogicalPage(&pdev_), 0);
  EXPECT_EQ(pdev_.page.job_state & kRmJobStreamOpen, 0u);
  EXPECT_TRUE(Flushed().empty());
  Set(1334, 0);
  pdev_.job_attributes.setting_1334 = 0;
  ASSERT_EQ(RmEndLogicalPage(&pdev_), 0);
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  pclxl::Decoded d;
  JobFromFirstPage(&d);
  EXPECT_EQ(d.pages, 1);
  EXPECT_EQ(pdev_.page.job_state & kRmJobPageContent, 0u);
}

TEST_F(RmPageFrameTest, PageColourCommentsByColourClass) {
  OpenPages();
  const float none[2] = {};
  // Monochrome, colour, colour with 5 distinct colours, the job's fixed mode.
  for (BYTE color_class : {1, 2, 0x52, 3}) {
    ASSERT_EQ(RmWritePageBeginCommands(&pdev_, color_class, 4, 2, none), 0);
    ASSERT_EQ(RmEndPageCommand(&pdev_), 0);
  }
  const auto comments = Comments(DecodedPages());
  const std::vector<std::string> expected = {"QVPC=01", "QVDD=01", "QVPC=03", "QVDD=01",
                                             "QVPC=03", "QVDD=01", "QVDD=01"};
  EXPECT_EQ(comments, expected);
}

TEST_F(RmPageFrameTest, CustomSizesGoOutInMillimetres) {
  OpenPages();
  pdev_.page.page_size.paper_code = 70;
  pdev_.page.page_size.width = 2101;
  pdev_.page.page_size.height = 2970;
  ASSERT_EQ(RmWritePageHeader(&pdev_), 0);
  ASSERT_EQ(RmEndPageCommand(&pdev_), 0);
  pdev_.page.page_size.width = 2100;
  ASSERT_EQ(RmWritePageHeader(&pdev_), 0);
  ASSERT_EQ(RmEndPageCommand(&pdev_), 0);
  const auto d = DecodedPages();
  ASSERT_TRUE(d.ok) << d.error;
  const auto begins = d.All(pclxl::op::kBeginPage);
  ASSERT_EQ(begins.size(), 2u);
  const auto* custom = begins[0]->Find(pclxl::attr::kCustomMediaSize);
  ASSERT_NE(custom, nullptr);
  EXPECT_FLOAT_EQ(static_cast<float>(custom->Number(0)), 210.1f);
  EXPECT_FLOAT_EQ(static_cast<float>(custom->Number(1)), 297.0f);
  EXPECT_EQ(begins[0]->Find(pclxl::attr::kCustomMediaSizeUnits)->Int(), 1);
  EXPECT_FALSE(begins[0]->Has(pclxl::attr::kMediaSize));
  EXPECT_EQ(begins[1]->Find(pclxl::attr::kMediaSize)->Int(), 2);
  // As a printer reads them: a custom size in millimetres, then A4.
  const auto check = CheckedPages();
  ASSERT_EQ(check.pages.size(), 2u) << check.Text();
  EXPECT_EQ(check.pages[0].media_name, "custom");
  EXPECT_EQ(check.pages[0].custom_units, 1);
  EXPECT_FLOAT_EQ(static_cast<float>(check.pages[0].custom_width), 210.1f);
  EXPECT_EQ(check.pages[1].media_size, 2);
  EXPECT_EQ(check.pages[1].media_name, "a4");
}

class RmInsertSheetTest : public RmPageFrameTest {
 protected:
  void Run(bool new_section) {
    OpenPages();
    JobAttributes& a = pdev_.job_attributes;
    a.interposer_override_b = 1;
    a.interposer_value_b = kTrayTwo;
    a.interposer_trays[3] = 1;  // before the first sheet
    a.interposer_trays[4] = 3;
    a.new_section_command = new_section ? 1 : 0;
    ASSERT_EQ(RmBeginSheet(&pdev_), 0);
    EXPECT_EQ(a.interposer_trays[3], 0);
    EXPECT_EQ(a.interposer_trays[4], 3);
    EXPECT_NE(pdev_.page.job_state & kRmJobSheetOpen, 0u);
    ASSERT_EQ(RmEndPageCommand(&pdev_), 0);
    const auto d = DecodedPages();
    ASSERT_TRUE(d.ok) << d.error;
    std::vector<std::string> expected;
    if (new_section) expected.push_back("'QVSN=00'");
    for (const char* op : {"'QVDD=01'", "BeginPage"}) expected.push_back(op);
    for (const auto& op : Transform()) expected.push_back(op);
    for (const char* op : {"'QVCC=00'", "EndPage"}) expected.push_back(op);
    if (new_section) expected.push_back("'QVSN=00'");
    for (const char* op : {"'QVPC=01'", "'QVDD=01'", "BeginPage", "EndPage"}) expected.push_back(op);
    EXPECT_EQ(Sequence(d), expected);
    // The blank sheet comes from the insert tray (source 5), the page from
    // its own (source 4).
    const auto begins = d.All(pclxl::op::kBeginPage);
    ASSERT_EQ(begins.size(), 2u);
    EXPECT_EQ(begins[0]->Find(pclxl::attr::kMediaSource)->Int(), 5);
    EXPECT_EQ(begins[1]->Find(pclxl::attr::kMediaSource)->Int(), 4);
  }
};

TEST_F(RmInsertSheetTest, WithTheNewSectionCommandTheBlankSheetIsBracketed) { Run(true); }
TEST_F(RmInsertSheetTest, WithoutItTheBlankSheetStandsAlone) { Run(false); }

TEST_F(RmPageFrameTest, TrayChangeOnTheBackSkipsTheBackFace) {
  Set(16, 2);
  Set(1312, 1);  // reverse order: the skipped face is printed blank
  Page();
  pdev_.page.tray_per_page = 1;
  Set(13, kTrayTwo);
  Page();
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  pclxl::Decoded d;
  const auto ops = JobFromFirstPage(&d);
  // The back of the first sheet before the tray changes, and the back of
  // the last at the job end, both printed blank: "QVCC=00" and EndPage just
  // before each skip.
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "'skip backface of duplex'"), 2);
  const auto skip = std::find(ops.begin(), ops.end(), "'skip backface of duplex'");
  ASSERT_NE(skip, ops.end());
  EXPECT_EQ(*(skip - 2), "'QVCC=00'");
  EXPECT_EQ(d.pages, 4);
  // Reverse order keeps the sides to the job end and replays them last
  // first: the last sheet's blank back and front from the new tray, then
  // the first sheet's blank back and front from its own tray.
  const auto begins = d.All(pclxl::op::kBeginPage);
  ASSERT_EQ(begins.size(), 4u);
  EXPECT_EQ(begins[0]->Find(pclxl::attr::kMediaSource)->Int(), 5);
  EXPECT_EQ(begins[1]->Find(pclxl::attr::kMediaSource)->Int(), 5);  // the new tray
  EXPECT_EQ(begins[2]->Find(pclxl::attr::kMediaSource)->Int(), 4);  // the first sheet's tray
  EXPECT_EQ(begins[3]->Find(pclxl::attr::kMediaSource)->Int(), 4);
  EXPECT_EQ(pdev_.page.sheet_count, 1);
  EXPECT_EQ(pdev_.page.physical_page, 4);
}

TEST_F(RmPageFrameTest, DualColourComment) {
  OpenPages();
  JobAttributes& a = pdev_.job_attributes;
  a.dual_color_on = 1;
  a.dual_color = 2;  // blue
  a.dual_color_saturation = 1;
  const float none[2] = {};
  ASSERT_EQ(RmWritePageBeginCommands(&pdev_, 1, 4, 2, none), 0);
  a.dual_color = 0;
  ASSERT_EQ(RmWritePageBeginCommands(&pdev_, 1, 4, 2, none), 0);
  const auto bytes = Flushed();
  // ubyte_array of 4: "E", "J", 2, blue 0x04 + saturation 0x40.
  const auto comment = Bytes({0xC8, 0xC0, 0x04, 'E', 'J', 0x02, 0x44, 0xF8, 0x81, 0x47});
  auto at = std::search(bytes.begin(), bytes.end(), comment.begin(), comment.end());
  ASSERT_NE(at, bytes.end());
  EXPECT_EQ(std::search(at + 1, bytes.end(), comment.begin(), comment.begin() + 6), bytes.end());
}

TEST_F(RmPageFrameTest, FeedDirectionOfTheLayout) {
  JobAttributes a{};
  RmLayoutSettings l{};
  DWORD value = 99;
  l.pages_per_sheet = 1;
  ASSERT_EQ(RmComputeFeedDirection(&a, &l, &value, 0), 0);
  EXPECT_EQ(value, 1u);
  l.orientation = 1;
  ASSERT_EQ(RmComputeFeedDirection(&a, &l, &value, 0), 0);
  EXPECT_EQ(value, 3u);
  // N-up: only at job start, from the effective rotation.
  l.pages_per_sheet = 2;
  l.effective_rotation = 0;
  value = 4;
  ASSERT_EQ(RmComputeFeedDirection(&a, &l, &value, 0), 0);
  EXPECT_EQ(value, 4u);
  ASSERT_EQ(RmComputeFeedDirection(&a, &l, &value, 1), 0);
  EXPECT_EQ(value, 1u);
  // Booklets by binding.
  a.booklet = 1;
  l.binding = 2;
  l.orientation = 0;
  ASSERT_EQ(RmComputeFeedDirection(&a, &l, &value, 1), 0);
  EXPECT_EQ(value, 4u);
  l.binding = 1;
  ASSERT_EQ(RmComputeFeedDirection(&a, &l, &value, 1), 0);
  EXPECT_EQ(value, 3u);
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {

TEST_F(RmPageFrameTest, NupFramesCloseTheSheetWhenAskedFor) {
  Set(295, 4);
  Set(1337, 1);
  for (int i = 0; i < 4; ++i) Page();
  ASSERT_EQ(RmEndJob(&pdev_), 0);
  pclxl::Decoded d;
  const auto ops = JobFromFirstPage(&d);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "LinePath"), 16);
  // The frames come after the last page's drawing, before the page ends.
  const auto last_line = std::find(ops.rbegin(), ops.rend(), "LinePath");
  const auto end_page = std::find(ops.begin(), ops.end(), "EndPage");
  EXPECT_LT(std::distance(ops.begin(), last_line.base()), std::distance(ops.begin(), end_page));
  EXPECT_EQ(pdev_.page.drawing_borders, 0u);
}

}  // namespace
}  // namespace qvtest
