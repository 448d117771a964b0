/*
 * Checks the elements of the special-pages list, namely covers, inserts and page-range exceptions,
 * through the interface they share. Three builders make an element with ordinary values, so a test
 * spells out just what it varies. The display texts are compared with names and strings registered
 * by SPData, which is why an expected text reads "A4-name" or "#54435:" and tells which entry was
 * looked up. Further tests pin how elements are compared, cloned and sorted, and what a getter
 * answers when its field does not belong to the element's class.
 */
#include "ui/specialpages/sp_element.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ui/specialpages/sp_test_util.h"

namespace Qvpf {
namespace {

using test::SPData;

// The two numbers passed on are length, then width, in tenths of a millimetre. They show up in the
// paper text only when the size is "SpecifySize", so they do not matter for the default A4.
CSP_CoverElement Cover(const std::string& printing = "Both", const std::string& inserter = "Off",
                       const std::string& size = "A4", const std::string& color = "White",
                       const std::string& type = "Plain") {
  return CSP_CoverElement("Both", size, color, type, printing, inserter, "Millimeter", 2970, 2100, kSPFrontCover, 0);
}

// The page decides the option, so the two cannot contradict each other: 0 gives "Before", any
// other page gives "After".
CSP_InsertElement Insert(int page, int sheets = 3) {
  return CSP_InsertElement(page == 0 ? "Before" : "After", "A4", "White", "Plain", "Off", "Millimeter", sheets, page,
                           0, 0, 0);
}

// The constructor takes no pages, so they are set afterwards. A last page below the first is
// passed through unchanged, which the position test relies on.
CSP_ExceptionElement Range(int first, int last, const std::string& duplex = "None") {
  CSP_ExceptionElement e("A4", "White", "Plain", "Millimeter", 0, 0, duplex);
  e.SetStartPage(first);
  e.SetEndPage(last);
  return e;
}

// Sizes are held in tenths of a millimetre whatever the units are; the units choose the conversion
// and the wording. Width 2100 gives 210.0 mm, 2100 / 254 = 8.27 inches, and 8.27 * 72 = 595
// points. Length 2970 gives 841.9 points and shows as 842, so points are rounded, not cut off. -5
// must keep its sign although its whole part is 0, and unknown units give an empty text.
TEST(SPElementTest, CustomSizeTextByUnitsAndDecimalComma) {
  struct Case {
    int width, length;
    const char* units;
    const char* comma;
    std::u16string text;
  } cases[] = {
      {2100, 2970, "Millimeter", ".", u"210.0 x 297.0 mm"},
      {2100, 2970, "Inches", ".", u"8.27 x 11.69 Inches"},
      {2100, 2970, "Point", ".", u"595 x 842 Points"},
      {2100, 2970, "Millimeter", ",", u"210,0 x 297,0 mm"},
      {2100, 2970, "Inches", ",", u"8,27 x 11,69 Inches"},
      {-5, 7, "Millimeter", ".", u"-0.5 x 0.7 mm"},
      {2100, 2970, "Feet", ".", u""},
  };
  for (const auto& c : cases) {
    // Each case gets its own data manager, so one case's decimal sign cannot reach the next.
    SPData d;
    d.model.Set("DecimalComma", c.comma);
    EXPECT_EQ(CSPElement::FormatCustomSize(c.width, c.length, c.units, d.data), c.text) << c.units << c.comma;
  }
}

TEST(SPElementTest, PositionAndKindTexts) {
  SPData d;
  // An insert with page 0 has no page number to show, so the display name of its option stands in.
  EXPECT_EQ(Insert(0).GetPositionText(d.data), u"Before-name");
  EXPECT_EQ(Insert(1).GetPositionText(d.data), u"1");
  EXPECT_EQ(Range(12, 15).GetPositionText(d.data), u"12-15");
  EXPECT_EQ(Range(5, 5).GetPositionText(d.data), u"5");
  // An end page below the start page is dropped from the text instead of being shown as "5-3".
  EXPECT_EQ(Range(5, 3).GetPositionText(d.data), u"5");
  EXPECT_EQ(Cover().GetPositionText(d.data), u"#54435:");
  CSP_CoverElement back("Both", "A4", "White", "Plain", "Both", "Off", "Millimeter", 0, 0, kSPBackCover, 0);
  EXPECT_EQ(back.GetPositionText(d.data), u"#54436:");
  EXPECT_EQ(back.GetKindText(d.data), u"#54437:");
  EXPECT_EQ(Insert(2).GetKindText(d.data), u"#54439:");
  EXPECT_EQ(Range(1, 2).GetKindText(d.data), u"#54440:");
}

TEST(SPElementTest, PaperTexts) {
  SPData d;
  EXPECT_EQ(Cover().GetPaperText(d.data), u"Both-name; A4-name, White-name, Plain-name");
  // The inserter feeds the cover: its name instead of the paper.
  EXPECT_EQ(Cover("Front", "On").GetPaperText(d.data), u"Front-name; Inserter");
  // Hiding the inserter feature overrides the element's own "On": the paper is described again.
  d.constraints.kinds_["SPTray8Inserter"] = kConstraintHide;
  EXPECT_EQ(Cover("Front", "On").GetPaperText(d.data), u"Front-name; A4-name, White-name, Plain-name");
  // Custom colours and custom types each get their own string as a prefix, 54444 and 54445.
  EXPECT_EQ(Cover("Blank", "Off", "A4", "Custom1", "CustomType2").GetPaperText(d.data),
            u"Blank-name; A4-name, #54444:Custom1-name, #54445:CustomType2-name");
  // A tab type carries the current NumberInSequence in parentheses; the parentheses are feature
  // display names too.
  d.model.SetInt("NumberInSequence", 4);
  EXPECT_EQ(Cover("Blank", "Off", "A4", "Blue", "Tab1").GetPaperText(d.data),
            u"Blank-name; A4-name, Blue-name, Tab1-name(4)");
  // A custom size in units the text cannot show leaves the size part empty.
  CSP_CoverElement custom("Both", "SpecifySize", "White", "Plain", "Both", "Off", "Feet", 2970, 2100, 1, 0);
  EXPECT_EQ(custom.GetPaperText(d.data), u"Both-name; , White-name, Plain-name");
  CSP_CoverElement custom_mm("Both", "SpecifySize", "White", "Plain", "Both", "Off", "Millimeter", 2970, 2100, 1, 0);
  EXPECT_EQ(custom_mm.GetPaperText(d.data), u"Both-name; 210.0 x 297.0 mm, White-name, Plain-name");
  // For an insert the sheet count, here 2, takes the place that the printing option has for a
  // cover.
  EXPECT_EQ(Insert(4, 2).GetPaperText(d.data), u"#54438:2; A4-name, White-name, Plain-name");
  EXPECT_EQ(Range(1, 3).GetPaperText(d.data), u"A4-name, White-name, Plain-name");
  // Duplex leads the text only when it is set; "None" on the line before leaves no prefix and no
  // semicolon.
  EXPECT_EQ(Range(1, 3, "DuplexShortEdge").GetPaperText(d.data),
            u"DuplexShortEdge-name; A4-name, White-name, Plain-name");
}

TEST(SPElementTest, DifferenceIgnoresSelectionAndComparesEachClassesFields) {
  CSP_CoverElement a = Cover();
  auto b = a.Clone();
  b->SetSelectionState(kSPSelected);
  EXPECT_FALSE(a.IsDifferent(b.get()));
  EXPECT_EQ(b->GetSelectionState(), kSPSelected);
  EXPECT_TRUE(a.IsDifferent(nullptr));
  CSP_InsertElement insert = Insert(1);
  // An element of another class counts as different, whatever values the two have in common.
  EXPECT_TRUE(a.IsDifferent(&insert));
  b->SetCoverPrintingOption("Front");
  EXPECT_TRUE(a.IsDifferent(b.get()));

  CSP_InsertElement i2 = Insert(1);
  EXPECT_FALSE(insert.IsDifferent(&i2));
  i2.SetSheetCount(9);
  EXPECT_TRUE(insert.IsDifferent(&i2));

  CSP_ExceptionElement r1 = Range(2, 4);
  CSP_ExceptionElement r2 = Range(2, 5);
  EXPECT_TRUE(r1.IsDifferent(&r2));
  r2.SetEndPage(4);
  EXPECT_FALSE(r1.IsDifferent(&r2));
  r2.SetCustomWidth(1);
  EXPECT_TRUE(r1.IsDifferent(&r2));
}

// Setters for a field the class does not have are ignored without an error, and the matching
// getters return -1 for numbers and "" for texts. Units on a cover stay as constructed.
TEST(SPElementTest, OperationsThatDoNotApplyAnswerEmptyOrMinusOne) {
  CSP_CoverElement cover = Cover();
  cover.SetSheetCount(5);
  cover.SetStartPage(3);
  cover.SetUnits("Inches");
  EXPECT_EQ(cover.GetSheetCount(), -1);
  EXPECT_EQ(cover.GetStartPage(), -1);
  EXPECT_EQ(cover.GetInsertPage(), -1);
  EXPECT_EQ(cover.GetInsertOption(), "");
  EXPECT_EQ(cover.GetExceptionDuplex(), "");
  EXPECT_EQ(cover.GetUnits(), "Millimeter");
  CSP_ExceptionElement range = Range(1, 2);
  range.SetTray8Inserter("On");
  EXPECT_EQ(range.GetTray8Inserter(), "");
  EXPECT_EQ(range.GetCoverOption(), "");
  EXPECT_EQ(range.GetSelectionState(), 0);
  // An insert answers its insert page as start page, which lets the sort below mix inserts with
  // ranges.
  EXPECT_EQ(Insert(7).GetStartPage(), 7);
}

// The two sizes differ, 11 for the length and 22 for the width, so a clone that swapped them would
// fail here.
TEST(SPElementTest, CloneKeepsClassKindAndEveryField) {
  CSP_CoverElement back("BackOnly", "A3", "Blue", "Thick", "Back", "On", "Inches", 11, 22, kSPBackCover, kSPSelected);
  auto copy = back.Clone();
  EXPECT_EQ(copy->GetKind(), kSPBackCover);
  EXPECT_EQ(copy->GetCoverOption(), "BackOnly");
  EXPECT_EQ(copy->GetTray8Inserter(), "On");
  EXPECT_EQ(copy->GetCustomWidth(), 22);
  EXPECT_EQ(copy->GetSelectionState(), kSPSelected);
  EXPECT_FALSE(back.IsDifferent(copy.get()));
}

// A cover's start page is -1, which puts it ahead of every real page. The range and the insert
// both start at page 5 and compare equal, so they keep their input order, range first; a plain
// std::sort would not promise that.
TEST(SPElementTest, SortingByStartPageIsStableWithCoversFirst) {
  CSP_ExceptionElement r5 = Range(5, 6);
  CSP_InsertElement i5 = Insert(5);
  CSP_InsertElement i2 = Insert(2);
  CSP_CoverElement cover = Cover();
  std::vector<const CSPElement*> list = {&r5, &i5, &i2, &cover};
  std::stable_sort(list.begin(), list.end(), CSPElement::LessByStartPage);
  EXPECT_EQ(list, (std::vector<const CSPElement*>{&cover, &i2, &r5, &i5}));
}

}  // namespace
}  // namespace Qvpf
