// Paper geometry of a sheet, media size codes, input trays and blank back
// faces.
#include "render/core/page/rm_paper_geometry.h"

#include <gtest/gtest.h>

#include <utility>

#include "render/core/page/rm_page_frame.h"
#include "rm_page_test_util.h"

namespace qvtest {
namespace {

class RmPaperGeometryTest : public PageFixture {};

TEST_F(RmPaperGeometryTest, UnitsBecomeTenthsOfAMillimetreRoundedToTheNearest) {
  // Letter: 612 x 792 points.
  EXPECT_EQ(RmUnitsToTenthMm(156672), 2159);
  EXPECT_EQ(RmUnitsToTenthMm(202752), 2794);
  EXPECT_EQ(RmUnitsToTenthMm(0), 0);
}

TEST_F(RmPaperGeometryTest, PhysicalGeometryCentresThePrintableAreaAndReadsTheOrientation) {
  RmPaperLayout l{};
  DWORD landscape = 9, flag = 9;
  ASSERT_EQ(RmGetPhysicalPageGeometry(&pdev_, nullptr, &l, &landscape, &flag), 0);
  EXPECT_EQ(l.paper_code, 9);
  EXPECT_EQ(l.width, 2100);
  EXPECT_EQ(l.height, 2970);
  EXPECT_EQ(l.printable_width, 2016);
  EXPECT_EQ(l.printable_height, 2886);
  EXPECT_EQ(l.left, 42);
  EXPECT_EQ(l.top, 42);
  EXPECT_EQ(l.margin_right, 42);
  EXPECT_EQ(l.margin_bottom, 42);
  EXPECT_EQ(l.long_edge_feed, 1u);
  EXPECT_EQ(landscape, 0u);
  EXPECT_EQ(flag, 0u);

  // A paper fed landscape is exchanged before setting 7 is read.
  pdev_.form.landscape = 1;
  Set(7, 2);
  ASSERT_EQ(RmGetPhysicalPageGeometry(&pdev_, nullptr, &l, &landscape, &flag), 0);
  EXPECT_EQ(l.width, 2970);
  EXPECT_EQ(l.height, 2100);
  EXPECT_EQ(l.printable_width, 2886);
  EXPECT_EQ(landscape, 1u);
  Set(7, 3);
  EXPECT_EQ(RmGetPhysicalPageGeometry(&pdev_, nullptr, &l, &landscape, &flag), -1);
  EXPECT_EQ(RmGetPhysicalPageGeometry(&pdev_, nullptr, nullptr, &landscape, &flag), -1);
}

TEST_F(RmPaperGeometryTest, PaperOffsetsThatLeaveNoPrintableAreaAreIgnored) {
  pdev_.job_attributes.setting_387 = 1;
  pdev_.page.has_paper_offset = 1;
  const struct {
    LONG offset[4];
    LONG expected[4];  // left, right, top, bottom
  } cases[] = {
      {{1000, 1200, 10, 20}, {42, 42, 42, 42}},  // 2200 of a 2100-wide paper
      {{10, 20, 1500, 1470}, {42, 42, 42, 42}},  // 2970 of a 2970-high paper
      {{100, 120, 10, 20}, {100, 120, 10, 20}},
  };
  for (const auto& c : cases) {
    std::copy(std::begin(c.offset), std::end(c.offset), pdev_.page.paper_offset);
    RmPaperLayout l{};
    DWORD landscape = 0, flag = 0;
    ASSERT_EQ(RmGetPhysicalPageGeometry(&pdev_, nullptr, &l, &landscape, &flag), 0);
    EXPECT_EQ(l.margin_left, c.expected[0]);
    EXPECT_EQ(l.margin_right, c.expected[1]);
    EXPECT_EQ(l.margin_top, c.expected[2]);
    EXPECT_EQ(l.margin_bottom, c.expected[3]);
  }
}

TEST_F(RmPaperGeometryTest, PaperGeometryTakesTheOutputCodeAndTheWholePaperWhenAsked) {
  Set(262, 1);
  RmPaperLayout l{};
  ASSERT_EQ(RmGetPaperGeometry(&pdev_, nullptr, &l), 0);
  EXPECT_EQ(l.paper_code, 1);
  EXPECT_EQ(l.margin_left, 42);
  EXPECT_EQ(l.margin_right, 42);
  pdev_.job_attributes.setting_383 = 1;
  ASSERT_EQ(RmGetPaperGeometry(&pdev_, nullptr, &l), 0);
  EXPECT_EQ(l.printable_width, 2100);
  EXPECT_EQ(l.margin_left, 0);
}

// A job with an output size of its own (setting 262 other than 267) prints
// its sheets on the output form: the sheet's geometry is the output paper's,
// while the page keeps the page form's size and takes the output paper's code,
// so that each page begins on the output paper's media size.
TEST_F(RmPaperGeometryTest, SheetsLieOnTheOutputPaperWhenTheJobHasOne) {
  // Output form: Letter (id 1, media 0), 215.9 x 279.4 mm, margins 5 mm; page
  // form: A4 (id 9, media 2), 210 x 297 mm, margins 4.2 mm.
  SetPaper(2159, 2794, 50, 1);
  pdev_.output_form = pdev_.form;
  pdev_.form = RmForm{};
  ASSERT_TRUE(SetPageForm(&pdev_, &a_, &b_, 2100, 2970, 42, 9));
  const struct {
    int output;              // setting 262
    DWORD page_landscape;    // the page form turned for a landscape document
    WORD sheet_code;         // physical page: paper code, width, height (0.1 mm)
    LONG sheet_w, sheet_h;
    WORD page_code;          // page size: paper code, width; and its media size
    LONG page_w;
    BYTE media;
  } cases[] = {
      {1, 0, 1, 2159, 2794, 1, 2100, 0},    // Letter sheets for an A4 document
      {267, 0, 9, 2100, 2970, 9, 2100, 2},  // no output size: the A4 page's paper
      {1, 1, 1, 2159, 2794, 1, 2970, 0},    // the output form is never turned
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "262=" << c.output << " landscape=" << c.page_landscape);
    Set(262, c.output);
    RmForm& page = pdev_.form;
    if (c.page_landscape && !page.landscape) {
      std::swap(page.width, page.height);
      page.landscape = 1;
    }
    RmPaperLayout sheet{};
    DWORD landscape = 0, flag = 0;
    ASSERT_EQ(RmGetPhysicalPageGeometry(&pdev_, nullptr, &sheet, &landscape, &flag), 0);
    EXPECT_EQ(sheet.paper_code, c.sheet_code);
    EXPECT_EQ(sheet.width, c.sheet_w);
    EXPECT_EQ(sheet.height, c.sheet_h);
    // The logical page that the layout fits into the sheet's cells is the
    // A4 page form in every case, as it is fed (a turned form turned back).
    RmPaperLayout logical{};
    ASSERT_EQ(RmGetLogicalPageGeometry(&pdev_, &logical), 0);
    EXPECT_EQ(logical.paper_code, 9);
    EXPECT_EQ(logical.width, 2100);
    EXPECT_EQ(logical.height, 2970);
    RmPaperLayout size{};
    ASSERT_EQ(RmGetPaperGeometry(&pdev_, nullptr, &size), 0);
    EXPECT_EQ(size.paper_code, c.page_code);
    EXPECT_EQ(size.width, c.page_w);
    BYTE media = 0xEE;
    float custom[2] = {-1, -1};
    ASSERT_EQ(RmGetMediaSizeCode(&pdev_, &size, &media, custom), 0);
    EXPECT_EQ(media, c.media);
  }
}

TEST_F(RmPaperGeometryTest, PaperCodeOfFixedAndVariableSizes) {
  const struct {
    BYTE media;
    bool range;
    LONG width, height;
    int result;
    BYTE code;
    LONG size_w, size_h;
  } cases[] = {
      {2, false, 2100, 2970, 0, 2, 0, 0},            // a named size
      {'Q', false, 1000, 1500, 0, 'Q', 1000, 1500},  // a fixed custom size
      {'Q', true, 2100, 2970, 0, 2, 0, 0},           // exactly A4 on a custom record
      {'Q', true, 2101, 2970, 0, 'Q', 2101, 2970},  {5, true, 2100, 2970, -1, 0, 0, 0},  // a range under a named code
  };
  for (const auto& c : cases) {
    RmPaperRecord record{};
    record.kind = 10;
    record.media_size = c.media;
    record.sizes[0][0] = 1000;
    record.sizes[0][1] = 1480;
    record.sizes[1][0] = c.range ? 3000 : 1000;
    record.sizes[1][1] = c.range ? 4320 : 1480;
    RmPaperLayout l{};
    l.width = c.width;
    l.height = c.height;
    BYTE code = 0;
    LONG w = -1, h = -1;
    EXPECT_EQ(RmGetPaperCode(&l, &record, &code, &w, &h), c.result) << int(c.media) << " " << c.width;
    if (c.result != 0) continue;
    EXPECT_EQ(code, c.code) << c.width;
    EXPECT_EQ(w, c.size_w);
    EXPECT_EQ(h, c.size_h);
  }
}

TEST_F(RmPaperGeometryTest, InterposerJobsTakeTheCoverTrayForTheirFirstSheets) {
  // Automatic by form: setting 265 names the tray.
  Set(13, 15);
  Set(265, kTrayOne);
  const struct {
    WORD duplex;
    int paper_type;  // setting 266; 5 may not be printed on
    WORD expected[3];
  } cases[] = {
      {2, 0, {kTrayCover, kTrayCover, kTrayOne}},
      {2, 5, {kTrayCover, kTrayOne, kTrayOne}},
      {1, 0, {kTrayCover, kTrayOne, kTrayOne}},
  };
  for (const auto& c : cases) {
    Set(266, c.paper_type);
    JobAttributes& a = pdev_.job_attributes;
    a.interposer_mode = 1;
    a.cover_tray = kTrayCover;
    a.cover_tray_flag = 0;
    a.duplex = c.duplex;
    // The tray of a side is chosen before the side is counted into the
    // sheets: the sheet counter still reads 0 when the second side begins.
    for (SHORT side = 0; side < 3; ++side) {
      pdev_.page.physical_page = side;
      pdev_.page.sheet_count = side == 0 ? 0 : static_cast<WORD>(side - 1);
      WORD tray = 0;
      ASSERT_EQ(RmSelectInputTray(&pdev_, nullptr, &tray), 0);
      EXPECT_EQ(tray, c.expected[side]) << "duplex " << c.duplex << " type " << c.paper_type << " side " << side;
    }
    EXPECT_EQ(a.interposer_mode, 0u);
  }
  // Without automatic-by-form the interposer is switched off at once.
  Set(13, kTrayTwo);
  pdev_.job_attributes.interposer_mode = 1;
  pdev_.page.physical_page = 0;
  pdev_.page.sheet_count = 0;
  WORD tray = 0;
  ASSERT_EQ(RmSelectInputTray(&pdev_, nullptr, &tray), 0);
  EXPECT_EQ(tray, kTrayTwo);
  EXPECT_EQ(pdev_.job_attributes.interposer_mode, 0u);
}

TEST_F(RmPaperGeometryTest, BlankBackFacesOnlyForHalfPrintedDuplexSheets) {
  JobAttributes& a = pdev_.job_attributes;
  a.duplex = 2;
  pdev_.page.tray = kTrayOne;
  pdev_.page.side_index = 1;
  EXPECT_FALSE(RmNeedsBlankBackFace(&pdev_, kRmBlankAtSheetChange));  // neither reverse nor collated
  a.driver_collation = 1;
  EXPECT_FALSE(RmNeedsBlankBackFace(&pdev_, kRmBlankAtSheetChange));
  EXPECT_TRUE(RmNeedsBlankBackFace(&pdev_, kRmBlankAtJobEnd));
  a.reverse_order = 1;
  EXPECT_TRUE(RmNeedsBlankBackFace(&pdev_, kRmBlankAtSheetChange));
  // Paper type 7 may not go through tray 2.
  Set(266, 7);
  pdev_.page.tray = kTrayTwo;
  EXPECT_FALSE(RmNeedsBlankBackFace(&pdev_, kRmBlankAtSheetChange));
  pdev_.page.tray = kTrayOne;
  EXPECT_TRUE(RmNeedsBlankBackFace(&pdev_, kRmBlankAtSheetChange));
  pdev_.page.side_index = 0;
  EXPECT_FALSE(RmNeedsBlankBackFace(&pdev_, kRmBlankAtSheetChange));
  a.duplex = 1;
  a.cover_tray = kTrayCover;
  EXPECT_FALSE(RmNeedsBlankBackFace(&pdev_, kRmBlankForCover));
}

TEST_F(RmPaperGeometryTest, SeparatorIsANewSectionOrABlankPage) {
  OpenPages();
  JobAttributes& a = pdev_.job_attributes;
  a.duplex = 2;
  a.reverse_order = 1;
  pdev_.page.side_index = 1;
  a.new_section_command = 1;
  ASSERT_EQ(RmWriteSeparatorOrBlank(&pdev_, kTrayOne, kRmBlankAtSheetChange), 0);
  a.new_section_command = 0;
  ASSERT_EQ(RmWriteSeparatorOrBlank(&pdev_, kTrayOne, kRmBlankAtSheetChange), 0);
  a.duplex = 1;
  ASSERT_EQ(RmWriteSeparatorOrBlank(&pdev_, kTrayOne, kRmBlankAtSheetChange), 0);
  const auto d = DecodedPages();
  ASSERT_TRUE(d.ok) << d.error;
  // The blank page: colour class 3 (a job colour mode is set) has no
  // page-colour comment; the page ends with "QVCC=00".
  const std::vector<std::string> expected = {"'QVSN=00'",         "'QVDD=01'",     "BeginPage",    "SetPageRotation",
                                             "SetPageDefaultCTM", "SetPageOrigin", "SetPageScale", "SetPageRotation",
                                             "'QVCC=00'",         "EndPage"};
  EXPECT_EQ(Sequence(d), expected);
  const auto* begin = d.All(pclxl::op::kBeginPage).at(0);
  EXPECT_EQ(begin->Find(pclxl::attr::kMediaSource)->Int(), 4);
  EXPECT_EQ(begin->Find(pclxl::attr::kMediaSize)->Int(), 2);
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {

TEST_F(RmPaperGeometryTest, TheCoverSheetIsA4FromItsRecord) {
  RmPaperLayout l{};
  BYTE media = 0;
  LONG size[2] = {9, 9};
  ASSERT_EQ(RmGetCoverPaperGeometry(&pdev_, &l, &media, size), 0);
  EXPECT_EQ(l.paper_code, 9);
  EXPECT_EQ(l.width, 2100);
  EXPECT_EQ(l.height, 2970);
  EXPECT_EQ(l.printable_width, 2016);
  EXPECT_EQ(l.left, 42);
  EXPECT_EQ(l.margin_bottom, 42);
  EXPECT_EQ(media, 2);
  EXPECT_EQ(size[0], 0);
  EXPECT_EQ(size[1], 0);
  DWORD answer = 0;
  ASSERT_EQ(RmIsFeatureAvailable(&pdev_, 16, &answer), 0);
  EXPECT_EQ(answer, 1u);
}

// Page headers ask one PDEV for many papers and trays in turn: each answer
// is that of the paper code or tray asked, whichever was asked before.
TEST_F(RmPaperGeometryTest, EachPaperCodeAndTrayGetsItsOwnAnswerInTurn) {
  const struct {
    WORD paper_code;  // the fixture's papers: 9 A4 (media 2), 1 Letter (0), 70 a custom range ('Q'); 55 none
    LONG width, height;
    int result;
    BYTE media;
    float custom_w, custom_h;  // mm
  } papers[] = {
      {9, 2100, 2970, 0, 2, 0, 0},       {1, 2159, 2794, 0, 0, 0, 0},
      {9, 2100, 2970, 0, 2, 0, 0},       {70, 1000, 1500, 0, 'Q', 100, 150},
      {70, 2100, 2970, 0, 2, 0, 0},      {55, 2100, 2970, -1, 0, 0, 0},
      {1, 2159, 2794, 0, 0, 0, 0},       {70, 1200, 1600, 0, 'Q', 120, 160},
  };
  for (const auto& c : papers) {
    SCOPED_TRACE(::testing::Message() << "paper " << c.paper_code << " " << c.width << " x " << c.height);
    RmPaperLayout block{};
    block.paper_code = c.paper_code;
    block.width = c.width;
    block.height = c.height;
    BYTE media = 0xEE;
    float custom[2] = {-1, -1};
    ASSERT_EQ(RmGetMediaSizeCode(&pdev_, &block, &media, custom), c.result);
    if (c.result != 0) continue;
    EXPECT_EQ(media, c.media);
    EXPECT_FLOAT_EQ(custom[0], c.custom_w);
    EXPECT_FLOAT_EQ(custom[1], c.custom_h);
  }
  const struct {
    WORD tray;  // the fixture's trays: 1, 2 and 3 with media sources 4, 5 and 6; 5 a paper type; 9 none
    int result;
    BYTE source;
  } trays[] = {{kTrayOne, 0, 4}, {kTrayTwo, 0, 5}, {kTrayOne, 0, 4}, {9, -1, 0},
               {kTrayCover, 0, 6}, {9, -1, 0},   {5, -1, 0},       {kTrayTwo, 0, 5}};
  for (const auto& c : trays) {
    SCOPED_TRACE(::testing::Message() << "tray " << c.tray);
    SetLastError(0);
    BYTE source = 0xEE;
    ASSERT_EQ(RmGetTrayMediaSource(&pdev_, c.tray, &source), c.result);
    EXPECT_EQ(pdev_.page.last_header_tray, c.tray);
    if (c.result == 0) {
      EXPECT_EQ(source, c.source);
    } else {
      EXPECT_EQ(source, 0xEE);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
    }
  }
}

}  // namespace
}  // namespace qvtest
