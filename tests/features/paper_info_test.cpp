// Paper geometry: printable sizes and margins, fit percentages, margin shift,
// poster tiles and the regional paper table.
#include "features/paper_info.h"

#include <gtest/gtest.h>

#include <set>

#include "features/form.h"
#include "support/forms_printer_util.h"

namespace {

using qvtest::FeatureText;

// The first option becomes the default, so the list must not be empty.
std::string Choice(const std::string& keyword, const std::vector<std::string>& options) {
  return FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", "*DefaultOption: " + options.front()}, options);
}

// With 25400 master units to the inch, one unit is a micrometre and the sizes can be compared
// without conversion. A3 has no printable area of its own and counts as printable to the edge.
// Uneven has four different margins: left 10000, top 3000, right 210000 - 10000 - 196000 = 4000,
// bottom 297000 - 3000 - 285000 = 9000. Nope has no attributes at all. The specify_size text is
// glued to the option name, so it starts with "|" unless empty.
std::string Description(const std::string& master_units = "PAIR(25400, 25400)",
                        const std::string& specify_size = "|*CustPrintableOriginX: 4000|*CustPrintableOriginY: 6000",
                        const std::string& extra = {}) {
  return qvtest::PaperGlobals(master_units) +
         FeatureText("PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A4"},
                     {"A4|*dmPaperSize: 9|*PageDimensions: PAIR(210000, 297000)|*PrintableOrigin: PAIR(5000, 5000)"
                      "|*PrintableArea: PAIR(200000, 285000)",
                      "A3|*dmPaperSize: 8|*PageDimensions: PAIR(297000, 420000)",
                      "PosterPaper|*dmPaperSize: 5|*PageDimensions: PAIR(210000, 290000)"
                      "|*PrintableOrigin: PAIR(5000, 5000)|*PrintableArea: PAIR(200000, 280000)",
                      "Uneven|*dmPaperSize: 12|*PageDimensions: PAIR(210000, 297000)"
                      "|*PrintableOrigin: PAIR(10000, 3000)|*PrintableArea: PAIR(196000, 285000)",
                      "Nope", "SpecifySize" + specify_size}) +
         FeatureText("CustomPageWidth", {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*MinValue: 980",
                                         "*MaxValue: 2970", "*DefaultOption: 2100"}) +
         FeatureText("CustomPageLength", {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*MinValue: 1480",
                                          "*MaxValue: 4318", "*DefaultOption: 2970"}) +
         Choice("PDLKind", {"PLW", "PS"}) + Choice("Margins", {"Standard", "None"}) +
         Choice("PageLayout", {"Normal", "Poster"}) + Choice("PosterMode", {"1x2", "2x2", "3x1", "2x", "22"}) +
         Choice("MarginShiftAutoFit", {"Off", "On"}) +
         Choice("MarginShiftPosition",
                {"NoShift", "Portrait_Left", "Landscape_Left", "Portrait_Top", "Portrait_Right", "Sideways"}) +
         FeatureText("MarginShiftSide1", {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*DefaultOption: 100"}) +
         Choice("ImageableAreaSetting", {"Off", "On"}) + Choice("SpecifyMargins", {"Off", "On"}) + extra;
}

class PaperGeometry : public qvtest::PaperTest {
 protected:
  void Make(const std::string& text = Description()) {
    setup_ = qvtest::PrinterManager::TextUni(text, qvtest::ManagerUniTable());
  }
  void Set(const char* feature, const char* option) {
    DWORD result = 0;
    ASSERT_EQ(manager().SetOption(feature, option, &result), S_OK) << feature << "=" << option;
  }
  // An empty vector stands for failure, so a comparison with real numbers fails without reading
  // unset sizes.
  std::vector<LONG> Target(const std::string& option) {
    LONG width = 0, length = 0;
    if (!Qvpf::GetFitTargetSize(&manager(), option, width, length)) return {};
    return {width, length};
  }
  // The paper info holds the raw geometry; GetPrintableSize() then adjusts it to the current PDL
  // and margin settings. Both steps have to succeed, or the result is empty.
  std::vector<LONG> Printable(const std::string& option) {
    auto info = Qvpf::CreatePaperInfo(&manager(), option);
    LONG width = 0, length = 0;
    if (!info || !Qvpf::GetPrintableSize(&manager(), option, *info, width, length)) return {};
    return {width, length};
  }
};

TEST_F(PaperGeometry, PaperPrintableSizeAndMargins) {
  Make();
  auto info = Qvpf::CreatePaperInfo(&manager(), "A4");
  ASSERT_NE(info, nullptr);
  // "ImageableArea" 290000 5000 205000 5000 on 210000 x 297000.
  EXPECT_EQ(info->paper_width, 210000);
  EXPECT_EQ(info->paper_length, 297000);
  // The margins are what the area leaves over: on the right 210000 - 5000 - 200000 = 5000, at the
  // bottom 297000 - 5000 - 285000 = 7000. The bottom differs from the top, which lets later tests
  // see which one a calculation uses.
  EXPECT_EQ(info->printable_width, 200000);
  EXPECT_EQ(info->printable_length, 285000);
  EXPECT_EQ(info->left_margin, 5000);
  EXPECT_EQ(info->top_margin, 5000);
  EXPECT_EQ(info->right_margin, 5000);
  EXPECT_EQ(info->bottom_margin, 7000);
  // The document's own size is the current paper size.
  auto same = Qvpf::CreatePaperInfo(&manager(), "SameAsPaperSize");
  EXPECT_EQ(same->printable_length, 285000);
  // A size the feature does not offer: zeros.
  auto none = Qvpf::CreatePaperInfo(&manager(), "Nope");
  // The object exists even for such a size, so a caller has to look at the dimensions and not just
  // at the pointer.
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->paper_width, 0);
  EXPECT_EQ(none->printable_width, 0);
}

TEST_F(PaperGeometry, FitPercentages) {
  Make();
  // Without margins the full sheets are compared, so A4 to A3 is 297000 / 210000 = 1.414.
  Set("Margins", "None");
  EXPECT_EQ(Qvpf::ComputeFitScalePercent(&manager(), "A4", "A3"), 141u);
  EXPECT_EQ(Qvpf::ComputeFitScalePercent(&manager(), "A3", "A4"), 71u);  // 70.7, to the nearest percent
  EXPECT_EQ(Qvpf::ComputeFitScalePercent(&manager(), "A4", "SameAsPaperSize"), 100u);
  // A source without a size gives 0 instead of a division by zero.
  EXPECT_EQ(Qvpf::ComputeFitScalePercent(&manager(), "Nope", "A3"), 0u);
  // With margins the printable origin is taken off on both sides: A4
  // 200000 x 287000 onto A3's whole 297000 x 420000.
  Set("Margins", "Standard");
  EXPECT_EQ(Printable("A4"), (std::vector<LONG>{200000, 287000}));
  // The smaller of the two ratios wins so that the page fits both ways: 297000 / 200000 = 148.5
  // percent in width, but 420000 / 287000 = 146.3 in length.
  EXPECT_EQ(Qvpf::ComputeFitScalePercent(&manager(), "A4", "A3"), 146u);
  EXPECT_EQ(Qvpf::FitRatioPercent(297000, 210000), 141u);
  EXPECT_EQ(Qvpf::FitRatioPercent(420000, 297000), 141u);
  // A zero divisor answers 0, the same value that stands for "no ratio" above.
  EXPECT_EQ(Qvpf::FitRatioPercent(1, 0), 0u);
}

TEST_F(PaperGeometry, PostScriptTakesTheImageableArea) {
  Make();
  EXPECT_EQ(Printable("A4"), (std::vector<LONG>{200000, 287000}));  // the origin on both sides
  Set("PDLKind", "PS");
  // PostScript uses the printable area as described, with its bottom margin of 7000. The other PDL
  // takes the top origin of 5000 off twice, which gives 2000 more.
  EXPECT_EQ(Printable("A4"), (std::vector<LONG>{200000, 285000}));
  EXPECT_TRUE(Printable("Nope").empty());
}

TEST_F(PaperGeometry, FormsUseTheCustomOrigin) {
  for (bool limited : {false, true}) {
    SCOPED_TRACE(limited);
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    setup_.reset();
    // The limited pass adds maximum sizes to the same origins. The form is 200000 wide, above the
    // 180000 allowed, but its length of 250000 stays below 300000, so just the width is affected.
    Make(Description("PAIR(25400, 25400)", limited ? "|*CustPrintableOriginX: 4000|*CustPrintableOriginY: 6000"
                                                     "|*MaxPrintableWidth: 180000|*MaxPrintableHeight: 300000"
                                                   : "|*CustPrintableOriginX: 4000|*CustPrintableOriginY: 6000"));
    Qvpf::FormInfo form;
    form.FormType = Qvpf::kFormTypeLocal;
    form.FormName = u"Mine";
    form.Width = 200000;
    form.Length = 250000;
    ASSERT_TRUE(Qvpf::CForm::GetInstance(&manager())->AddForm(form));
    std::vector<std::string> options;
    // Asks for the list after the form was added and before QVL_1 is used; the names themselves
    // are not checked.
    ASSERT_EQ(manager().GetOptionNames("PaperSize", options, 0), S_OK);
    // The custom origin as the margin on both sides, unless the paper is
    // wider than the maximum printable width.
    EXPECT_EQ(Printable("QVL_1"), limited ? (std::vector<LONG>{180000, 238000}) : (std::vector<LONG>{192000, 238000}));
    Set("Margins", "None");
    // Without margins the whole form counts, and the maximum width no longer applies either.
    EXPECT_EQ(Printable("QVL_1"), (std::vector<LONG>{200000, 250000}));
  }
}

TEST_F(PaperGeometry, PosterTiles) {
  Make();
  // PosterMode is already at its default of 1x2 here, but has no effect until PageLayout is
  // Poster.
  EXPECT_EQ(Target("PosterPaper"), (std::vector<LONG>{200000, 280000}));
  Set("PageLayout", "Poster");
  struct Case {
    const char* mode;
    std::vector<LONG> target;
  } cases[] = {{"1x2", {280000, 400000}},
               {"2x2", {400000, 560000}},
               {"3x1", {600000, 280000}},
               {"2x", {200000, 280000}},
               {"22", {200000, 280000}}};
  for (const Case& c : cases) {
    Set("PosterMode", c.mode);
    EXPECT_EQ(Target("PosterPaper"), c.target) << c.mode;
  }
  WORD columns = 0, rows = 0;
  Set("PosterMode", "3x1");
  ASSERT_TRUE(Qvpf::GetPosterTiles(&manager(), columns, rows));
  EXPECT_EQ(columns, 3);
  EXPECT_EQ(rows, 1);
  Set("PosterMode", "2x");
  // A mode without a second number is refused here; the fallback to one tile seen above belongs to
  // the target size.
  EXPECT_FALSE(Qvpf::GetPosterTiles(&manager(), columns, rows));
}

TEST_F(PaperGeometry, MarginShift) {
  Make();
  Set("MarginShiftAutoFit", "On");
  // A shift of 100 x 100 against margins of 5000 on A4 (printable 200000 x
  // 287000 from its origin).
  struct Case {
    const char* position;
    // The shift is in hundredths, so 100 stands for 10000. It replaces the margin on the shifted
    // side while the opposite side keeps its own: Portrait_Left gives 195000 in width.
    // Landscape_Left works on the length, as the sheet is turned, and keeps the top margin of
    // 5000. The unknown "Sideways" acts like NoShift.
    std::vector<LONG> target;
  } cases[] = {{"NoShift", {200000, 287000}},
               {"Portrait_Left", {210000 - 5000 - 10000, 287000}},
               {"Landscape_Left", {200000, 297000 - 5000 - 10000}},
               {"Portrait_Top", {200000, 297000 - 7000 - 10000}},  // keeps the bottom margin of 7000
               {"Portrait_Right", {210000 - 5000 - 10000, 287000}},
               {"Sideways", {200000, 287000}}};
  for (const Case& c : cases) {
    Set("MarginShiftPosition", c.position);
    EXPECT_EQ(Target("A4"), c.target) << c.position;
  }
  // A shift within the margin changes nothing; nor does a PostScript PDL.
  Set("MarginShiftPosition", "Portrait_Left");
  // 40 stands for 4000, which the margin of 5000 already covers.
  Set("MarginShiftSide1", "40");
  EXPECT_EQ(Target("A4"), (std::vector<LONG>{200000, 287000}));
  // Back to a shift that does count, so that the unchanged result below is owed to the PDL alone.
  // Its 285000 is the plain PostScript printable length.
  Set("MarginShiftSide1", "100");
  Set("PDLKind", "PS");
  EXPECT_EQ(Target("A4"), (std::vector<LONG>{200000, 285000}));
}

TEST_F(PaperGeometry, MarginShiftTestsTheMarginOfTheSideItShifts) {
  Make();
  Set("MarginShiftAutoFit", "On");
  // Margins left 10000, top 3000, right 4000, bottom 9000 on 210000 x 297000.
  // Unshifted, the target is the printable size centred on the sheet by its
  // left and top margins: 210000 - 2 x 10000 by 297000 - 2 x 3000.
  const std::vector<LONG> unshifted = {190000, 291000};
  struct Case {
    const char* position;
    const char* shift;  // in hundredths
    std::vector<LONG> target;
  } cases[] = {
      {"NoShift", "50", unshifted},
      {"Portrait_Left", "50", unshifted},                         // left 10000 is wide enough
      {"Portrait_Right", "50", {210000 - 10000 - 5000, 291000}},  // right 4000 is not
      {"Landscape_Left", "50", unshifted},                        // bottom 9000 is wide enough
      {"Portrait_Top", "50", {190000, 297000 - 9000 - 5000}},     // top 3000 is not
      {"Portrait_Left", "100", unshifted},                        // 10000 is not less than 10000
      {"Portrait_Right", "100", {210000 - 10000 - 10000, 291000}},
      {"Landscape_Left", "100", {190000, 297000 - 3000 - 10000}},
      {"Portrait_Top", "100", {190000, 297000 - 9000 - 10000}},
  };
  // Position and shift are set for each case, so no case depends on the one before it.
  for (const Case& c : cases) {
    Set("MarginShiftPosition", c.position);
    Set("MarginShiftSide1", c.shift);
    EXPECT_EQ(Target("Uneven"), c.target) << c.position << " " << c.shift;
  }
}

TEST_F(PaperGeometry, TheSourceWithSpecifiedMargins) {
  std::string sides;
  int value = 10;
  // The defaults follow the order of this list: left 10, right 20, top 30, bottom 40. Four
  // different values make a mixed-up side visible in the sums below.
  for (const char* side : {"_Left", "_Right", "_Top", "_Bottom"}) {
    sides += FeatureText(std::string("Margins") + side, {"*OEMDataType: OEMDM_MUST", "*InputType: Integer",
                                                         "*DefaultOption: " + std::to_string(value)});
    value += 10;
  }
  Make(Description("PAIR(25400, 25400)", "", sides));
  LONG width = 0, length = 0;
  // With both switches still Off the specified margins are ignored, and the source is the usual
  // printable size of A4.
  ASSERT_TRUE(Qvpf::GetFitSourceSize(&manager(), "A4", width, length));
  EXPECT_EQ(width, 200000);
  EXPECT_EQ(length, 287000);
  Set("ImageableAreaSetting", "On");
  Set("SpecifyMargins", "On");
  // The paper less the specified margins (left 1000, right 2000, top 3000,
  // bottom 4000 as the margin settings place them).
  ASSERT_TRUE(Qvpf::GetFitSourceSize(&manager(), "A4", width, length));
  // The values are in hundredths, like the margin shift: 10 and 20 take 3000 off the width,
  // leaving 207000; 30 and 40 take 7000 off the length, leaving 290000. The printer's own margins
  // are not taken off as well.
  EXPECT_EQ(width, 210000 - 1000 - 2000);
  EXPECT_EQ(length, 297000 - 4000 - 3000);
}

TEST_F(PaperGeometry, PositionsInTheDescriptionsMasterUnits) {
  // At 600 units to the inch the values need converting to micrometres: 120 / 600 x 25400 = 5080,
  // 240 gives 10160 and 60 gives 2540.
  Make(qvtest::PaperGlobals("PAIR(600, 600)") +
       FeatureText("PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A4"},
                   {"A4|*dmPaperSize: 9|*PrintableOrigin: PAIR(120, 240)", "SpecifySize|*CustPrintableOriginX: 60"}));
  LONG x = 0, y = 0;
  ASSERT_TRUE(Qvpf::GetPrintableOrigin(&manager(), "SameAsPaperSize", x, y));
  EXPECT_EQ(x, 5080);
  EXPECT_EQ(y, 10160);
  LONG value = 0;
  ASSERT_TRUE(Qvpf::GetSpecifySizeValue(&manager(), "*CustPrintableOriginX:", value));
  EXPECT_EQ(value, 2540);
  // SpecifySize has just the X origin here; a missing attribute is reported as false and not as a
  // value of 0.
  EXPECT_FALSE(Qvpf::GetSpecifySizeValue(&manager(), "*CustPrintableOriginY:", value));
  EXPECT_TRUE(Qvpf::IsCurrentOptionEqual(&manager(), "PaperSize", "A4"));
  // Option names are compared with regard to case.
  EXPECT_FALSE(Qvpf::IsCurrentOptionEqual(&manager(), "PaperSize", "a4"));
  // A missing feature does not count as one whose option is empty.
  EXPECT_FALSE(Qvpf::IsCurrentOptionEqual(&manager(), "NoSuchFeature", ""));
}

TEST(RegionalPaper, TheTable) {
  const auto table = Qvpf::RegionalPaperTable();
  ASSERT_EQ(table.size(), 68u);
  std::set<int> countries;
  for (std::size_t i = 0; i < table.size(); ++i) {
    countries.insert(table[i].country);
    if (i > 0) {
      // Strictly ascending, so no country may appear twice. A new record has to go in its place by
      // country code, and the count of 68 has to follow.
      EXPECT_LT(table[i - 1].country, table[i].country);
    }
  }
  EXPECT_EQ(countries.size(), 68u);

  struct Case {
    int country;
    const char* regional;  // null: no record
    const char* switch_size;
  } cases[] = {{86, "Kai", "GCO"},   {852, "Kai", "GCO"},      {886, "Kai", "Taiwan"},    {1, "Inch", "Taiwan"},
               {81, "Mm", "Taiwan"}, {593, "Legal", "Taiwan"}, {49, "Legal13", "Taiwan"}, {3, nullptr, nullptr}};
  for (const Case& c : cases) {
    plat::SystemProfile profile = plat::GetSystemProfile();
    // The lookup takes no argument and goes by the country of the system profile, so the profile
    // has to be set before each call.
    profile.country_code = c.country;
    plat::SetSystemProfile(profile);
    const Qvpf::RegionalPaperDefaults* found = Qvpf::FindRegionalPaperDefaults();
    // Country 3 has no record, and the answer is null rather than some default. The loop moves on
    // there, as there are no strings to compare.
    if (!c.regional) {
      EXPECT_EQ(found, nullptr) << c.country;
      continue;
    }
    // The check is fatal because the lines after it read through the pointer.
    ASSERT_NE(found, nullptr) << c.country;
    EXPECT_STREQ(found->regional_paper_setting, c.regional) << c.country;
    EXPECT_STREQ(found->switch_paper_size, c.switch_size) << c.country;
  }
}

}  // namespace
