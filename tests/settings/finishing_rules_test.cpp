// The finishing and output rules: staple, punch, fold and crease codes from
// the settings, the printed orientation, the mailbox output bin, the tray
// number by composition and the paper of a booklet's sheets.
#include "settings/finishing_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "settings/data_mgr.h"
#include "support/installed_manager_util.h"

namespace {

using qvtest::OptionOf;
using qvtest::StoredFeature;
using Settings = std::map<std::string, std::string>;

// Every feature the rules read, with the values the cases use (the first the
// default); `without` leaves one out.
std::string Description(const std::string& without = "", const std::string& globals = "") {
  // The option order matters, because cases that don't set a feature rely on its first option. For
  // instance, the punch cases without a "2Staple" setting use "P_L_L_T", the left edge.
  const std::vector<std::pair<std::string, std::vector<std::string>>> features = {
      {"Orientation", {"Portrait", "Landscape"}},
      {"MultipleUp", {"None", "2Up", "4Up", "6Up", "9Up", "16Up"}},
      {"StapleInMenu", {"Off", "Staple1", "Stapless1", "Staple2", "Stapless2", "Staple3"}},
      {"FoldingType",
       {"Off", "BiFoldSingle", "BiFoldSingleInside", "BiFoldSingleOutside", "BiFoldMutiple", "BiFoldAndStapleMultiple",
        "CTriFoldSingle", "CTriFoldSingleInside", "CTriFoldSingleOutside", "ZTriFoldSingle", "ZTriFoldSingleInside",
        "ZTriFoldSingleOutside", "Other"}},
      {"EnableMixSizePrint", {"False", "True", "Maybe"}},
      {"1Staple", {"P_TL_L_TL", "P_TL_L_TR", "P_BL_L_TL", "P_TR_L_BR", "P_BR_L_BL"}},
      {"2Staple", {"P_L_L_T", "P_T_L_R", "P_B_L_L", "P_R_L_B"}},
      {"PunchHoleInMenu", {"None", "2Hole", "4Hole"}},
      {"ZFoldHalfSheet", {"Off", "On"}},
      {"Crease",
       {"NoCrease", "BiFold", "CFold", "ZTriFold", "ZFoldHalfSheet", "DoubleGateFold", "3FoldAccordionFold",
        "DoubleParallelFold", "4FoldAccordionFold", "5FoldAccordionFold", "Other"}},
      {"SpecifyMailboxBin", {"System", "User"}},
      {"OutputMethod", {"None", "MailBin1", "MailBin3", "FaceDown"}},
      {"OutputBin", {"CenterTray", "TopTray", "FinisherTray", "MainBin1", "MainBin3"}},
      {"TrayComposition", {"4TrayHC", "5Tray", "Other"}},
      {"BookletFitToNewPage", {"On", "Off"}},
      {"pfsst_A3Device", {"True", "False"}},
  };
  // Global lines go in front of the features. The signature paper cases use them for capability
  // entries.
  std::string text = globals;
  for (const auto& [feature, options] : features) {
    // An empty `without` matches no feature name, so the default call keeps the whole list.
    if (feature != without) text += StoredFeature(feature, "OEMDM_MUST", options);
  }
  return text;
}

class FinishingRules : public ::testing::Test {
 protected:
  // Replacing setup_ destroys the previous manager, so a pointer taken from manager() before this
  // call must not be used afterwards.
  void Make(const std::string& without = "", const std::string& globals = "") {
    setup_ = qvtest::ManagerSetup::Uni(Description(without, globals));
  }
  void SetUp() override { Make(); }
  Qvpf::CDeviceModelMgr* manager() { return setup_->manager.get(); }
  // The settings are applied in the alphabetical order of their feature names, because Settings is
  // a std::map, and not in the order a case writes them. A failing assertion leaves only this
  // helper; the calling test goes on with its own checks.
  void Apply(const Settings& settings) {
    // Each case starts from the defaults.
    Make();
    for (const auto& [feature, option] : settings) {
      ASSERT_EQ(manager()->SetOptionString(feature, option), S_OK) << feature << "=" << option;
    }
  }

  std::unique_ptr<qvtest::ManagerSetup> setup_;
};

TEST_F(FinishingRules, PrintedOrientation) {
  // 2-up and 6-up turn the page, while 4-up, 9-up, 16-up and no N-up keep it. A portrait page at
  // 2-up is therefore printed as landscape, and a landscape page at 2-up as portrait.
  const struct {
    const char* orientation;
    const char* up;
    const char* printed;
  } cases[] = {
      {"Portrait", "None", "Portrait"}, {"Portrait", "2Up", "Landscape"}, {"Portrait", "9Up", "Portrait"},
      {"Portrait", "16Up", "Portrait"}, {"Portrait", "6Up", "Landscape"}, {"Landscape", "4Up", "Landscape"},
      {"Landscape", "2Up", "Portrait"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.orientation) + " " + c.up);
    Apply({{"Orientation", c.orientation}, {"MultipleUp", c.up}});
    EXPECT_EQ(Qvpf::GetPrintedOrientation(manager()), c.printed);
  }
  // Without an orientation the page counts as landscape.
  Make("Orientation");
  EXPECT_EQ(Qvpf::GetPrintedOrientation(manager()), "Landscape");
}

TEST_F(FinishingRules, StapleCodes) {
  // The rows pin an order of precedence. Fold-and-staple gives 11 even when stapling is off; then
  // mixed sizes give 9 for one staple or 10 for two, whatever the position; only after that do
  // position and orientation choose the code. The orientation is the printed one: the 2-up row
  // leaves "Orientation" at portrait, the page turns to landscape, and "P_TR_L_BR" gives 6. The
  // "Stapless" options follow the same codes as their "Staple" counterparts.
  const struct {
    const char* name;
    Settings settings;
    int code;
  } cases[] = {
      {"off", {{"StapleInMenu", "Off"}}, 0},
      {"fold and staple even when off", {{"StapleInMenu", "Off"}, {"FoldingType", "BiFoldAndStapleMultiple"}}, 11},
      {"mixed sizes, two staples", {{"StapleInMenu", "Staple2"}, {"EnableMixSizePrint", "True"}}, 10},
      {"mixed sizes, one staple", {{"StapleInMenu", "Stapless1"}, {"EnableMixSizePrint", "True"}}, 9},
      {"a third mix value counts as mixed", {{"StapleInMenu", "Staple1"}, {"EnableMixSizePrint", "Maybe"}}, 9},
      {"one staple, portrait", {{"StapleInMenu", "Staple1"}, {"1Staple", "P_BL_L_TL"}}, 8},
      {"one staple after 2-up of a portrait page",
       {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TR_L_BR"}, {"MultipleUp", "2Up"}},
       6},
      {"one staple, another position, landscape",
       {{"StapleInMenu", "Stapless1"}, {"1Staple", "P_BR_L_BL"}, {"Orientation", "Landscape"}},
       8},
      {"one staple, top left to top right",
       {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TR"}, {"Orientation", "Landscape"}},
       4},
      {"two staples, left, portrait", {{"StapleInMenu", "Staple2"}, {"2Staple", "P_L_L_T"}}, 1},
      {"two staples, bottom, landscape",
       {{"StapleInMenu", "Stapless2"}, {"2Staple", "P_B_L_L"}, {"Orientation", "Landscape"}},
       1},
      {"two staples, another position", {{"StapleInMenu", "Staple2"}, {"2Staple", "P_R_L_B"}}, 5},
      {"other stapling, top, landscape",
       {{"StapleInMenu", "Staple3"}, {"2Staple", "P_T_L_R"}, {"Orientation", "Landscape"}},
       14},
      {"other stapling, bottom, portrait", {{"StapleInMenu", "Staple3"}, {"2Staple", "P_B_L_L"}}, 15},
      {"other stapling, another position, landscape",
       {{"StapleInMenu", "Staple3"}, {"2Staple", "P_R_L_B"}, {"Orientation", "Landscape"}},
       15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Apply(c.settings);
    EXPECT_EQ(Qvpf::EvaluateStapleRule(manager()), c.code);
  }
  // No staple feature: nothing, whatever the folding.
  Make("StapleInMenu");
  // This folding gives 11 in the table above, so the 0 below shows that the check for the staple
  // feature comes first.
  ASSERT_EQ(manager()->SetOptionString("FoldingType", "BiFoldAndStapleMultiple"), S_OK);
  EXPECT_EQ(Qvpf::EvaluateStapleRule(manager()), 0);
}

TEST_F(FinishingRules, PunchFoldAndCreaseCodes) {
  // Every row checks both codes, so a punch setting must leave the fold code at 0 and the other
  // way round. The punch position comes from "2Staple" although stapling stays off: the left edge
  // gives 1 in portrait and 2 in landscape. Mixed sizes override the position with 5, but only for
  // the exact value "True"; "Maybe" stays at 1, unlike in the staple rule. For folding,
  // "ZFoldHalfSheet" wins over "FoldingType" and gives 1, or 6 with mixed sizes.
  const struct {
    const char* name;
    Settings settings;
    int punch;
    int fold;
  } cases[] = {
      {"defaults", {}, 0, 0},
      {"4 holes at the bottom, portrait", {{"PunchHoleInMenu", "4Hole"}, {"2Staple", "P_B_L_L"}}, 4, 0},
      {"2 holes left, landscape", {{"PunchHoleInMenu", "2Hole"}, {"Orientation", "Landscape"}}, 2, 0},
      {"another position, portrait", {{"PunchHoleInMenu", "2Hole"}, {"2Staple", "P_R_L_B"}}, 3, 0},
      {"mixed sizes", {{"PunchHoleInMenu", "2Hole"}, {"EnableMixSizePrint", "True"}}, 5, 0},
      {"a third mix value is not mixed for punching",
       {{"PunchHoleInMenu", "2Hole"}, {"EnableMixSizePrint", "Maybe"}},
       1,
       0},
      {"bi-fold of single sheets", {{"FoldingType", "BiFoldSingleOutside"}}, 0, 4},
      {"bi-fold of several sheets", {{"FoldingType", "BiFoldMutiple"}}, 0, 5},
      {"fold and staple", {{"FoldingType", "BiFoldAndStapleMultiple"}}, 0, 5},
      {"C tri-fold", {{"FoldingType", "CTriFoldSingleInside"}}, 0, 3},
      {"Z tri-fold", {{"FoldingType", "ZTriFoldSingle"}}, 0, 2},
      {"another folding", {{"FoldingType", "Other"}}, 0, 0},
      {"Z-fold of a half sheet replaces the folding",
       {{"FoldingType", "CTriFoldSingle"}, {"ZFoldHalfSheet", "On"}},
       0,
       1},
      {"Z-fold with mixed sizes", {{"ZFoldHalfSheet", "On"}, {"EnableMixSizePrint", "True"}}, 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings = c.settings;
    Apply(settings);
    EXPECT_EQ(Qvpf::EvaluatePunchRule(manager()), c.punch);
    EXPECT_EQ(Qvpf::EvaluateFoldRule(manager()), c.fold);
  }
  // Each known crease has its own code, equal to its place in this list counted from 0. An unknown
  // option falls back to 0, the same as "NoCrease".
  const std::vector<std::pair<const char*, int>> creases = {
      {"NoCrease", 0},
      {"BiFold", 1},
      {"CFold", 2},
      {"ZTriFold", 3},
      {"ZFoldHalfSheet", 4},
      {"DoubleGateFold", 5},
      {"3FoldAccordionFold", 6},
      {"DoubleParallelFold", 7},
      {"4FoldAccordionFold", 8},
      {"5FoldAccordionFold", 9},
      {"Other", 0},
  };
  for (const auto& [crease, code] : creases) {
    SCOPED_TRACE(crease);
    Apply({{"Crease", crease}});
    EXPECT_EQ(Qvpf::EvaluateCreaseRule(manager()), code);
  }
  // With the feature absent the rule answers 0, as it does for "None".
  Make("PunchHoleInMenu");
  EXPECT_EQ(Qvpf::EvaluatePunchRule(manager()), 0);
}

TEST_F(FinishingRules, MailboxOutputBin) {
  // A change needs "SpecifyMailboxBin" at "System" and a mailbox method that differs from the
  // current one. The job must also come from the centre tray, the top tray or another mailbox:
  // "FinisherTray" is refused when the method is "None" but accepted when it is "MailBin1". The
  // new bin carries the method's number, so "MailBin3" selects "MainBin3". A refused call leaves
  // both options as they were.
  const struct {
    const char* name;
    Settings settings;
    const char* method;
    bool applied;
    const char* output_method;
    const char* output_bin;
  } cases[] = {
      {"from the centre tray", {}, "MailBin3", true, "MailBin3", "MainBin3"},
      {"from the top tray", {{"OutputBin", "TopTray"}}, "MailBin1", true, "MailBin1", "MainBin1"},
      {"from another mailbox",
       {{"OutputMethod", "MailBin1"}, {"OutputBin", "FinisherTray"}},
       "MailBin3",
       true,
       "MailBin3",
       "MainBin3"},
      {"the current method", {{"OutputMethod", "MailBin3"}}, "MailBin3", false, "MailBin3", "CenterTray"},
      {"not a mailbox method", {}, "FaceDown", false, "None", "CenterTray"},
      {"from the finisher tray", {{"OutputBin", "FinisherTray"}}, "MailBin3", false, "None", "FinisherTray"},
      {"the user picks the bin", {{"SpecifyMailboxBin", "User"}}, "MailBin3", false, "None", "CenterTray"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Apply(c.settings);
    // This call has to run before the two checks below, which read the options it may have changed
    // in the manager.
    EXPECT_EQ(Qvpf::ApplyMailboxOutputBin(manager(), c.method), c.applied);
    EXPECT_EQ(OptionOf(*manager(), "OutputMethod"), c.output_method);
    EXPECT_EQ(OptionOf(*manager(), "OutputBin"), c.output_bin);
  }
  // Without the feature the rule doesn't assume "System": the call is refused and the method stays
  // at its default.
  Make("SpecifyMailboxBin");
  EXPECT_FALSE(Qvpf::ApplyMailboxOutputBin(manager(), "MailBin3"));
  EXPECT_EQ(OptionOf(*manager(), "OutputMethod"), "None");
}

TEST_F(FinishingRules, TrayNumberByComposition) {
  // Built before the composition changes, yet the same object gives 5 for tray 3 now and 3 after
  // "5Tray" is set, so the mapping follows the manager's current option.
  Qvpf::CDataMgr data(manager(), nullptr, nullptr);
  EXPECT_EQ(Qvpf::MapTrayNumberByComposition(&data, 3), 5u);
  ASSERT_EQ(manager()->SetOptionString("TrayComposition", "5Tray"), S_OK);
  // Under "5Tray" it is tray 5 that moves, to 9, while tray 3 keeps its number; under the default
  // "4TrayHC" tray 3 becomes 5.
  EXPECT_EQ(Qvpf::MapTrayNumberByComposition(&data, 5), 9u);
  EXPECT_EQ(Qvpf::MapTrayNumberByComposition(&data, 3), 3u);
  // Make destroys the manager that `data` was built on, hence the second CDataMgr for the calls
  // that follow.
  Make("TrayComposition");
  Qvpf::CDataMgr without(manager(), nullptr, nullptr);
  EXPECT_EQ(Qvpf::MapTrayNumberByComposition(&without, 3), 3u);
  // A null data manager is accepted, and the number comes back unchanged.
  EXPECT_EQ(Qvpf::MapTrayNumberByComposition(nullptr, 0), 0u);
}

TEST_F(FinishingRules, SignaturePaperSize) {
  // With "BookletFitToNewPage" on, the default, an allowed pair such as A5 on A3 keeps the paper;
  // otherwise the output size is taken, unless it is "PaperFromTray", which names no size and
  // leaves the paper. With it off, the output size in these rows doesn't decide: a paper of the
  // table is kept, and another becomes A3 or Tabloid on an A3 device, A4 or Letter on others, by
  // region. Legal thus becomes A3 outside the letter region and Tabloid inside it. The capability
  // lines can take Letter or Statement out of the table, which gives A4 here.
  const struct {
    const char* name;
    bool letter_region;
    Settings settings;
    std::string globals;
    const char* paper;
    const char* output;
    const char* signature;
  } cases[] = {
      {"fit: an allowed pair keeps the paper", false, {}, "", "A5", "A3", "A5"},
      {"fit: another pair takes the output", false, {}, "", "B5", "A4", "A4"},
      {"fit: the output from the tray", false, {}, "", "B5", "PaperFromTray", "B5"},
      {"no fit: a paper of the table", false, {{"BookletFitToNewPage", "Off"}}, "", "Statement", "A4", "Statement"},
      {"no fit, no A3, outside the letter region",
       false,
       {{"BookletFitToNewPage", "Off"}, {"pfsst_A3Device", "False"}},
       "",
       "B5",
       "B4",
       "A4"},
      {"no fit, A3, outside the letter region", false, {{"BookletFitToNewPage", "Off"}}, "", "Legal", "B4", "A3"},
      {"no fit, A3, in the letter region", true, {{"BookletFitToNewPage", "Off"}}, "", "Legal", "B4", "Tabloid"},
      {"no fit, no A3, in the letter region",
       true,
       {{"BookletFitToNewPage", "Off"}, {"pfsst_A3Device", "False"}},
       "",
       "B4",
       "B4",
       "Letter"},
      {"no A3: A5 on A3 is no pair", false, {{"pfsst_A3Device", "False"}}, "", "A5", "A3", "A3"},
      {"no tabloid signatures",
       false,
       {{"BookletFitToNewPage", "Off"}},
       "*CapSupport_PSSignatureSizeTabloid: False\n",
       "Letter",
       "Letter",
       "A4"},
      {"tabloid signatures allowed",
       false,
       {{"BookletFitToNewPage", "Off"}},
       "*CapSupport_PSSignatureSizeTabloid: True\n",
       "Letter",
       "Letter",
       "Letter"},
      {"no letter signatures for statement",
       false,
       {{"BookletFitToNewPage", "Off"}},
       "*CapSupport_PSSignatureSizeLetter: False\n",
       "Statement",
       "Letter",
       "A4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each row in both directions, so that no row depends on the region chosen by the one
    // before.
    qvtest::SetLocale(0, c.letter_region ? 1 : 49);
    // Make is called directly because Apply would rebuild the manager without the row's global
    // lines.
    Make("", c.globals);
    for (const auto& [feature, option] : c.settings) ASSERT_EQ(manager()->SetOptionString(feature, option), S_OK);
    // The starting text matches no paper name, so a call that returned true without filling in the
    // result would fail the comparison.
    std::string signature = "untouched";
    EXPECT_TRUE(Qvpf::GetSignaturePaperSize(manager(), c.paper, c.output, signature));
    EXPECT_EQ(signature, c.signature);
  }
  // A3 support is assumed when there is no manager, and likewise below when the feature is
  // missing. In the table above it takes an explicit "False" to get the smaller sizes.
  EXPECT_TRUE(Qvpf::IsA3Device(nullptr));
  Make("pfsst_A3Device");
  EXPECT_TRUE(Qvpf::IsA3Device(manager()));
}

}  // namespace
