/*
 * Tests page lists typed as text, and the adding and modifying of inserts and exception ranges
 * that use them. Page text goes into the fake model, the operation parses it and applies the
 * feature's maximum, and the resulting list is compared as short text. A return of 0 means done
 * and other codes mean refused. Inserts and ranges share one list ordered by page, in which ranges
 * do not overlap: touching ranges of equal paper merge, and a new range cuts those of other paper.
 */
#include <gtest/gtest.h>

#include "ui/specialpages/sp_display_info.h"
#include "ui/specialpages/sp_test_util.h"

namespace Qvpf {
namespace {

using test::SPData;

TEST(SPPageListTest, Grammar) {
  using R = std::vector<SPPageRange>;
  const int32_t lo = kSPOpenStart;
  const int32_t hi = kSPOpenEnd;
  // The parser returns true for malformed text, and the ranges are then not compared. Commas and
  // spaces separate, but spaces around a dash do not, so "2 - 4" is one range and "2 4" is two.
  // For the same reason "2- 4-" is malformed: its first dash joins 2 with 4 and the last one is
  // too many, while the comma in "2-,4-" leaves both ends open.
  struct Case {
    const char* text;
    bool malformed;
    R ranges;
  } cases[] = {
      {"3, 5-7, 10-", false, {{3, 3}, {5, 7}, {10, hi}}},
      {"2 - 4", false, {{2, 4}}},
      {"2 4", false, {{2, 2}, {4, 4}}},
      {"-4", false, {{lo, 4}}},
      {"2-,4-", false, {{2, hi}, {4, hi}}},
      {"5--", false, {{5, hi}, {lo, hi}}},
      {"-", false, {{lo, hi}}},
      {",, 7 ,", false, {{7, 7}}},
      {"", false, {}},
      {"2147483647", false, {{2147483647, 2147483647}}},
      {"1-3-5", true, {}},
      {"2- 4-", true, {}},
      {"3a", true, {}},
      {"2147483648", true, {}},
      {"1\t2", true, {}},
  };
  for (const auto& c : cases) {
    R ranges;
    EXPECT_EQ(ParsePageList(c.text, ranges), c.malformed) << c.text;
    if (!c.malformed) {
      EXPECT_EQ(ranges, c.ranges) << c.text;
    }
  }
}

struct EditTest : ::testing::Test {
  SPData d;
  CSP_ListViewDisplayInfo m;

  void SetUp() override {
    d.model.Set("SPPaperSize", "A4");
    d.model.Set("SPPaperColor", "White");
    d.model.Set("SPPaperType", "Plain");
    d.model.Set("SPTray8Inserter", "Off");
    d.model.Set("Units", "Millimeter");
    d.model.SetInt("SPCustomPageLength", 0);
    d.model.SetInt("SPCustomPageWidth", 0);
    d.model.SetInt("InsertQuantity", 2);
    d.model.Set("InsertOptions", "After");
    d.model.Set("ExceptionDuplex", "None");
    // AddInserts refuses even a good page when its feature has no maximum or a negative one.
    d.model.SetFeatureAttr("InsertPages", "*MaxValue:", {"9999"});
    d.model.SetFeatureAttr("ExceptionPages", "*MaxValue:", {"9999"});
    d.model.SetFeatureAttr("CoverPrintingOptions", "DefaultOption", {"Blank"});
  }
  int Inserts(const std::string& pages) {
    d.model.Set("InsertPages", pages);
    return m.AddInserts(d.data);
  }
  int Exceptions(const std::string& pages, const std::string& type = "Plain") {
    d.model.Set("ExceptionPages", pages);
    d.model.Set("SPPaperType", type);
    return m.AddExceptions(d.data);
  }
  std::string Rows() {
    std::string text;
    for (const auto& e : m.Elements()) {
      if (!text.empty()) text += " ";
      if (e->GetKind() == kSPException) {
        text += "E" + std::to_string(e->GetStartPage()) + "-" + std::to_string(e->GetEndPage());
        if (e->GetPaperType() != "Plain") text += e->GetPaperType();
      } else if (e->GetKind() == kSPInsert) {
        text += "I" + std::to_string(e->GetInsertPage());
      } else {
        text += e->GetKind() == kSPFrontCover ? "F" : "B";
      }
    }
    return text;
  }
};

TEST_F(EditTest, InsertsAfterPagesAndBeforeTheFirst) {
  d.model.Set("CoverPrintingOptions", "Both");
  EXPECT_EQ(Inserts("3, 5-7"), 0);
  EXPECT_EQ(Rows(), "I3 I5 I6 I7");
  EXPECT_EQ(m.Elements()[0]->GetSheetCount(), 2);
  EXPECT_EQ(m.Elements()[0]->GetInsertOption(), "After");
  EXPECT_EQ(d.model.current_["CoverPrintingOptions"], "Blank");
  EXPECT_EQ(Inserts("0-2"), 0);
  EXPECT_EQ(Rows(), "I0 I1 I2 I3 I5 I6 I7");
  EXPECT_EQ(m.Elements()[0]->GetInsertOption(), "Before");
  // The open end stops at the maximum, 9999, so this adds two inserts.
  EXPECT_EQ(Inserts("9998-"), 0);
  EXPECT_EQ(Rows(), "I0 I1 I2 I3 I5 I6 I7 I9998 I9999");
}

TEST_F(EditTest, NoInsertBeforeTheFirstPageBehindAFrontCover) {
  m.Elements().push_back(std::make_unique<CSP_CoverElement>("FrontOnly", "A4", "White", "Plain", "Front", "Off",
                                                            "Millimeter", 0, 0, kSPFrontCover, 0));
  // Page 0 is skipped behind the front cover without failing the call, and pages 1 and 2 are still
  // added.
  EXPECT_EQ(Inserts("0-2"), 0);
  EXPECT_EQ(Rows(), "F I1 I2");
  // With Before nothing is added, even though the page list still reads 0-2, and the result is 0
  // all the same.
  d.model.Set("InsertOptions", "Before");
  EXPECT_EQ(m.AddInserts(d.data), 0);
  EXPECT_EQ(Rows(), "F I1 I2");
}

TEST_F(EditTest, InsertLimitAndBadPageLists) {
  ASSERT_EQ(Inserts("1-248"), 0);
  // 248 and 3 make 251, above the limit of 250, so none of the three is added; two more fit
  // exactly.
  EXPECT_EQ(Inserts("300, 301, 302"), 1);
  EXPECT_EQ(m.Elements().size(), 248u);
  EXPECT_EQ(Inserts("1-2147483647"), 1);
  EXPECT_EQ(Inserts("300, 301"), 0);
  EXPECT_EQ(m.Elements().size(), 250u);
  CSP_ListViewDisplayInfo fresh;
  d.model.Set("InsertPages", "3a");
  EXPECT_EQ(fresh.AddInserts(d.data), 1);
  d.model.feature_attrs_.erase({"InsertPages", "*MaxValue:"});
  d.model.Set("InsertPages", "3");
  EXPECT_EQ(fresh.AddInserts(d.data), 1);
  d.model.SetFeatureAttr("InsertPages", "*MaxValue:", {"-1"});
  EXPECT_EQ(fresh.AddInserts(d.data), 1);
  EXPECT_FALSE(fresh.HasElements());
  // A reversed pair names no pages.
  d.model.SetFeatureAttr("InsertPages", "*MaxValue:", {"10"});
  d.model.Set("InsertPages", "5-3");
  EXPECT_EQ(fresh.AddInserts(d.data), 0);
  EXPECT_FALSE(fresh.HasElements());
}

// The summary block keeps pages in 16 bits: a page above 65535 is refused
// and the list stays as it was, whatever the feature's maximum allows.
TEST_F(EditTest, PagesTheBlockCannotHoldAreRefused) {
  d.model.SetFeatureAttr("InsertPages", "*MaxValue:", {"100000"});
  d.model.SetFeatureAttr("ExceptionPages", "*MaxValue:", {"100000"});
  struct Case {
    const char* pages;
    int insert_result;
    int exception_result;
    const char* rows;  // after both adds
  };
  // One page too high refuses the whole text, so 3 is not added along with 65536. The test covers
  // reversed pairs too: 70000-3 fails, although a low one such as 5-3 just names no pages.
  const Case cases[] = {
      {"65535", 0, 0, "E65535-65535 I65535"},
      {"65536", 1, 1, ""},
      {"3, 65536", 1, 1, ""},
      {"65536-65537", 1, 1, ""},
      {"65535-", 1, 1, ""},  // the open end is the maximum, 100000
      {"70000-3", 1, 1, ""},
  };
  for (const Case& c : cases) {
    m.Elements().clear();
    EXPECT_EQ(Inserts(c.pages), c.insert_result) << c.pages;
    EXPECT_EQ(Exceptions(c.pages), c.exception_result) << c.pages;
    EXPECT_EQ(Rows(), c.rows) << c.pages;
  }
}

// An insert at page 5 goes behind a range that starts at 5 and ahead of one that starts at 6. The
// range is not split around it.
TEST_F(EditTest, InsertsAroundExceptionRanges) {
  ASSERT_EQ(Exceptions("5-9"), 0);
  EXPECT_EQ(Inserts("5"), 0);
  EXPECT_EQ(Rows(), "E5-9 I5");
  m.Elements().clear();
  ASSERT_EQ(Exceptions("6-9"), 0);
  EXPECT_EQ(Inserts("5"), 0);
  EXPECT_EQ(Rows(), "I5 E6-9");
}

// Ranges that only touch merge: 8 is next to 9, giving 3-12. Then 13 closes the gap to 14-15,
// although it comes last in the text, while 1 stays apart because page 2 is in no range.
TEST_F(EditTest, RangesOfOnePaperMerge) {
  ASSERT_EQ(Exceptions("9-12"), 0);
  EXPECT_EQ(Exceptions("3-8"), 0);
  EXPECT_EQ(Rows(), "E3-12");
  EXPECT_EQ(Exceptions("1, 14-15, 13"), 0);
  EXPECT_EQ(Rows(), "E1-1 E3-15");
}

TEST_F(EditTest, RangesOfAnotherPaperAreCut) {
  ASSERT_EQ(Exceptions("1-4, 7-10", "Thick"), 0);
  ASSERT_EQ(Exceptions("5-6", "Tab1"), 0);
  EXPECT_EQ(Rows(), "E1-4Thick E5-6Tab1 E7-10Thick");
  // 3-8 cuts 1-4 to 1-2 and 7-10 to 9-10, and swallows 5-6 whole.
  EXPECT_EQ(Exceptions("3-8"), 0);
  EXPECT_EQ(Rows(), "E1-2Thick E3-8 E9-10Thick");

  m.Elements().clear();
  ASSERT_EQ(Exceptions("2-20", "Thick"), 0);
  // A cut in the middle splits 2-20 into 2-2 and 9-20, so one add turns one row into three.
  EXPECT_EQ(Exceptions("3-8"), 0);
  EXPECT_EQ(Rows(), "E2-2Thick E3-8 E9-20Thick");
}

TEST_F(EditTest, MoreThan250RangesFailWithBothListsKept) {
  std::string pages;
  // The odd pages 1 to 499 do not touch each other, so they stay 250 separate ranges.
  for (int i = 0; i < 250; ++i) pages += std::to_string(2 * i + 1) + ",";
  ASSERT_EQ(Exceptions(pages), 0);
  ASSERT_EQ(m.Elements().size(), 250u);
  size_t undo_size = m.UndoElements().size();
  EXPECT_EQ(Exceptions("1000"), 3);
  EXPECT_EQ(m.Elements().size(), 250u);
  EXPECT_EQ(m.UndoElements().size(), undo_size);
  // Joining two of them leaves room.
  EXPECT_EQ(Exceptions("2, 1000"), 0);
  // Page 2 joins 1 and 3, leaving 249 ranges, and 1000 makes 250 again.
  EXPECT_EQ(m.Elements().size(), 250u);
}

TEST_F(EditTest, ModifyOneInsertInPlaceOrByPage) {
  ASSERT_EQ(Inserts("2, 4"), 0);
  m.Elements()[0]->SetSelectionState(kSPSelected);
  // Off takes the new value from the settings and On keeps the insert's own, so the size becomes
  // A3 and the color stays White.
  d.model.Set("SPPaperSizeNoChange", "Off");
  d.model.Set("SPPaperColorNoChange", "On");
  d.model.Set("SPPaperTypeNoChange", "Off");
  d.model.Set("SPPaperSize", "A3");
  d.model.Set("SPPaperColor", "Blue");
  d.model.SetInt("InsertQuantity", 5);
  d.model.Set("InsertPages", "2");
  EXPECT_EQ(m.ModifyInserts(d.data), 0);
  EXPECT_EQ(Rows(), "I2 I4");
  EXPECT_EQ(m.Elements()[0]->GetPaperSize(), "A3");
  EXPECT_EQ(m.Elements()[0]->GetPaperColor(), "White");
  EXPECT_EQ(m.Elements()[0]->GetSheetCount(), 5);
  // Other pages replace the selected insert: I2 goes, I6 and I7 come. The undo list holds the two
  // rows from before this call.
  d.model.Set("InsertPages", "6-7");
  EXPECT_EQ(m.ModifyInserts(d.data), 0);
  EXPECT_EQ(Rows(), "I4 I6 I7");
  ASSERT_EQ(m.UndoElements().size(), 2u);
  m.Elements()[0]->SetSelectionState(kSPSelected);
  m.Elements()[1]->SetSelectionState(0);
  d.model.Set("InsertPages", "1-300");
  EXPECT_EQ(m.ModifyInserts(d.data), 1);
  EXPECT_EQ(Rows(), "I4 I6 I7");
  ASSERT_EQ(Exceptions("9"), 0);
  m.Elements().back()->SetSelectionState(kSPSelected);
  EXPECT_EQ(m.ModifyInserts(d.data), 5);
}

TEST_F(EditTest, ModifyRanges) {
  ASSERT_EQ(Exceptions("1-2, 5-6, 9-10"), 0);
  // One range re-added from the page list.
  m.Elements()[1]->SetSelectionState(kSPSelected);
  d.model.Set("ExceptionPages", "3-7");
  // The selected 5-6 is taken out and 3-7 added, which touches 1-2 and merges with it into 1-7.
  EXPECT_EQ(m.ModifyExceptions(d.data), 0);
  EXPECT_EQ(Rows(), "E1-7 E9-10");
  ASSERT_EQ(m.UndoElements().size(), 3u);
  m.Elements().clear();
  ASSERT_EQ(Exceptions("1-2, 5-6, 9-10"), 0);
  // Two ranges changed in place keep their type with the no-change flag on.
  m.Elements()[0]->SetSelectionState(kSPSelected);
  m.Elements()[2]->SetSelectionState(kSPSelected);
  d.model.Set("SPPaperTypeNoChange", "On");
  d.model.Set("SPPaperSizeNoChange", "Off");
  d.model.Set("SPPaperColorNoChange", "Off");
  d.model.Set("ExceptionDuplexNoChange", "Off");
  d.model.Set("SPPaperType", "Thick");
  d.model.Set("SPPaperColor", "Blue");
  // With two ranges selected, each keeps its pages and only the paper changes; the middle one is
  // not selected and stays White.
  EXPECT_EQ(m.ModifyExceptions(d.data), 0);
  EXPECT_EQ(Rows(), "E1-2 E5-6 E9-10");
  EXPECT_EQ(m.Elements()[0]->GetPaperColor(), "Blue");
  EXPECT_EQ(m.Elements()[0]->GetPaperType(), "Plain");
  EXPECT_EQ(m.Elements()[1]->GetPaperColor(), "White");
  EXPECT_EQ(m.Elements()[2]->GetPaperColor(), "Blue");
  ASSERT_EQ(Inserts("3"), 0);
  ASSERT_EQ(Rows(), "E1-2 I3 E5-6 E9-10");
  m.Elements()[1]->SetSelectionState(kSPSelected);
  // 5 is the answer when a selected row is of the wrong kind, here an insert.
  EXPECT_EQ(m.ModifyExceptions(d.data), 5);
}

}  // namespace
}  // namespace Qvpf
