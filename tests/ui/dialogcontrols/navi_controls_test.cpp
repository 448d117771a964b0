// The paper navigation wizard's rules: the 24 selectable-media flags from
// the media macros and the options the constraints leave selectable, the
// output size filtered by the paper size's states, and the media type that
// gives way when the rules constrain it.
#include "ui/dialogcontrols/navi_controls.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "constraints/cst_info.h"
#include "tests/ui/controls/controls_fakes.h"

namespace {

using Qvpf::kConstraintDimout;
using Qvpf::kConstraintHide;
using Qvpf::kConstraintNotAllow;
using Qvpf::kConstraintSelection;

// Records for which feature each macro is evaluated.
class NaviDataMgr : public qvtest::FakeDataMgr {
 public:
  // Notes the call as "macro@feature" and then lets the base fake answer, so the results are those
  // of the macros a test has set.
  bool EvaluateMacro(const std::string& macro, const std::string& feature, std::vector<std::string>& out) override {
    evaluated.push_back(macro + "@" + feature);
    return FakeDataMgr::EvaluateMacro(macro, feature, out);
  }
  std::vector<std::string> evaluated;
};

class NaviControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.features["OutputPaperSize"].options = {{"A4", u"A4"}, {"Env10", u"Env10"}, {"EnvDL", u"EnvDL"}};
    // The paper size gets its own copy of the three options. A test can then give the two features
    // different states and see which of them was used.
    data.features["PaperSize"].options = data.features["OutputPaperSize"].options;
    data.features["PaperType"].options = {{"Plain", u"Plain"}, {"Thick1", u"Thick 1"}};
    data.features["BypassPaperType"].options = {{"Plain", u"Plain"}, {"Label", u"Labels"}};
    // With PCL and FitToNewPage on, the output size is filtered by its own states, so the flag
    // tests set their states on OutputPaperSize.
    data.settings["PDLKind"] = "PCL";
    data.settings["FitToNewPage"] = "On";
  }
  std::string Flag(const char* prefix, const char* medium) { return data.settings[std::string(prefix) + medium]; }
  NaviDataMgr data;
};

TEST_F(NaviControlsTest, ResetSetsAllTwentyFourFlagsFalseTableByTable) {
  ASSERT_TRUE(Qvpf::ResetNaviFlags(&data));
  // Three tables of eight media make 24 writes. The tables start at writes 0, 8 and 16, so write
  // 13 is the sixth medium of the paper type table and 23 the last of the bypass table.
  ASSERT_EQ(data.writes.size(), 24u);
  EXPECT_EQ(data.writes[0], "IsNaviPaperSizeCanSelectInEnvelope=False");
  EXPECT_EQ(data.writes[7], "IsNaviPaperSizeCanSelectInOther=False");
  EXPECT_EQ(data.writes[8], "IsNaviPaperTypeCanSelectInEnvelope=False");
  EXPECT_EQ(data.writes[13], "IsNaviPaperTypeCanSelectInLong=False");
  EXPECT_EQ(data.writes[16], "IsNaviBypassPaperTypeCanSelectInEnvelope=False");
  EXPECT_EQ(data.writes[23], "IsNaviBypassPaperTypeCanSelectInOther=False");
}

// One selectable option among those the macro names is enough. Dimmed and hidden options do not
// count, but one with the state kConstraintSelection does: in the third case EnvDL alone keeps the
// envelope flag true.
TEST_F(NaviControlsTest, AMediumsFlagIsTrueOnlyWhenItsMacroNamesASelectableOption) {
  struct Case {
    std::map<std::string, int> size_kinds;  // states of the output sizes
    const char* envelope;                   // the envelope flag afterwards
  };
  const Case cases[] = {
      {{}, "True"},
      {{{"Env10", kConstraintDimout}, {"EnvDL", kConstraintHide}}, "False"},
      {{{"Env10", kConstraintNotAllow}, {"EnvDL", kConstraintSelection}}, "True"},
      {{{"Env10", kConstraintDimout}}, "True"},
  };
  data.macros["@CM_PaperSize_Fixed_CanSelectWhen_Navi_Media_Envelope"] = {"Env10", "EnvDL"};
  data.macros["@CM_PaperSize_Fixed_CanSelectWhen_Navi_Media_Plain"] = {"A4"};
  // Letter is not among the output sizes of the fixture, so this macro yields a name that matches
  // nothing.
  data.macros["@CM_PaperSize_Fixed_CanSelectWhen_Navi_Media_Label"] = {"Letter"};
  for (const Case& c : cases) {
    // UpdateNaviFlags turns flags to True but does not turn them back. Without a reset in each
    // round the True of the first case would still stand in the second, which expects False.
    Qvpf::ResetNaviFlags(&data);
    data.features["OutputPaperSize"].option_kinds = c.size_kinds;
    ASSERT_TRUE(Qvpf::UpdateNaviFlags(&data));
    EXPECT_EQ(Flag("IsNaviPaperSizeCanSelectIn", "Envelope"), c.envelope) << c.size_kinds.size();
    EXPECT_EQ(Flag("IsNaviPaperSizeCanSelectIn", "Plain"), "True");
    // A macro naming no option of the feature, and a medium without macro.
    EXPECT_EQ(Flag("IsNaviPaperSizeCanSelectIn", "Label"), "False");
    EXPECT_EQ(Flag("IsNaviPaperSizeCanSelectIn", "Thick"), "False");
  }
}

// Both paper type tables use the same macros but match the names against their own options. Thick1
// exists only in PaperType and Label only in BypassPaperType, so each macro sets the flag of just
// one table.
TEST_F(NaviControlsTest, PaperTypeTablesShareTheirMacrosAndEveryMacroIsEvaluatedForThePaperSize) {
  data.macros["@CM_PaperType_CanSelectWhen_Navi_Media_Thick"] = {"Thick1"};
  data.macros["@CM_PaperType_CanSelectWhen_Navi_Media_Label"] = {"Label"};
  Qvpf::ResetNaviFlags(&data);
  ASSERT_TRUE(Qvpf::UpdateNaviFlags(&data));
  EXPECT_EQ(Flag("IsNaviPaperTypeCanSelectIn", "Thick"), "True");
  EXPECT_EQ(Flag("IsNaviPaperTypeCanSelectIn", "Label"), "False");  // no such paper type
  EXPECT_EQ(Flag("IsNaviBypassPaperTypeCanSelectIn", "Label"), "True");
  EXPECT_EQ(Flag("IsNaviBypassPaperTypeCanSelectIn", "Thick"), "False");  // no such manual-feed type
  // The count of 24 shows that a shared macro is evaluated once for each table that uses it, and
  // that the reset evaluates none.
  ASSERT_EQ(data.evaluated.size(), 24u);
  // The macro names start with "@CM_", so "@PaperSize" can only match the feature part that the
  // recorder appended.
  for (const std::string& call : data.evaluated) EXPECT_NE(call.find("@PaperSize"), std::string::npos) << call;
  EXPECT_EQ(data.evaluated[0], "@CM_PaperSize_Fixed_CanSelectWhen_Navi_Media_Envelope@PaperSize");
  EXPECT_EQ(data.evaluated[15], "@CM_PaperType_CanSelectWhen_Navi_Media_Other@PaperSize");
}

TEST_F(NaviControlsTest, AFeatureWhoseOptionsCannotBeReadSetsNoFlagAndLeavesTheOthersAsTheyWere) {
  data.macros["@CM_PaperType_CanSelectWhen_Navi_Media_Plain"] = {"Plain"};
  // With the feature gone its option list cannot be read. The same macro still sets the bypass
  // flag, and the update as a whole still reports success.
  data.features.erase("PaperType");
  Qvpf::ResetNaviFlags(&data);
  data.settings["IsNaviPaperSizeCanSelectInOther"] = "True";  // not the wizard's to clear here
  ASSERT_TRUE(Qvpf::UpdateNaviFlags(&data));
  EXPECT_EQ(Flag("IsNaviPaperTypeCanSelectIn", "Plain"), "False");
  EXPECT_EQ(Flag("IsNaviBypassPaperTypeCanSelectIn", "Plain"), "True");
  EXPECT_EQ(Flag("IsNaviPaperSizeCanSelectIn", "Other"), "True");
}

// For PCL without FitToNewPage the hidden EnvDL of PaperSize drops out and the dimmed A4 of
// OutputPaperSize stays. With PLW, or with FitToNewPage on, it is the other way round.
TEST_F(NaviControlsTest, TheOutputSizeFollowsThePaperSizesStatesOutsidePlwWithoutFitToNewPage) {
  data.features["PaperSize"].option_kinds = {{"EnvDL", kConstraintHide}};
  data.features["OutputPaperSize"].option_kinds = {{"A4", kConstraintDimout}};
  struct Case {
    const char* pdl;
    const char* fit;
    std::list<std::string> left;
  };
  const Case cases[] = {
      {"PCL", "Off", {"A4", "Env10"}}, {"PLW", "Off", {"Env10", "EnvDL"}}, {"PCL", "On", {"Env10", "EnvDL"}}};
  for (const Case& c : cases) {
    data.settings["PDLKind"] = c.pdl;
    data.settings["FitToNewPage"] = c.fit;
    // The list is both input and result: options that are not selectable are removed from it, so
    // each case needs a full one.
    std::list<std::string> options = {"A4", "Env10", "EnvDL"};
    ASSERT_TRUE(Qvpf::GetSelectableOptions(&data, "OutputPaperSize", options));
    EXPECT_EQ(options, c.left) << c.pdl << " " << c.fit;
  }
  // Any other feature is filtered by its own states.
  std::list<std::string> types = {"Plain", "Thick1"};
  data.features["PaperType"].option_kinds = {{"Thick1", kConstraintNotAllow}};
  ASSERT_TRUE(Qvpf::GetSelectableOptions(&data, "PaperType", types));
  EXPECT_EQ(types, (std::list<std::string>{"Plain"}));
}

// The search follows the order of the options and accepts only one without any record. A mere
// kConstraintSelection on Label is enough to pass it over for Plain. A current type without a
// record stays, and so does a constrained one when no free option is left.
TEST_F(NaviControlsTest, AConstrainedMediaTypeGivesWayToTheFirstWithoutARecord) {
  data.features["NaviMediaType"].options = {{"Envelope", u"Envelopes"}, {"Label", u"Labels"}, {"Plain", u"Plain"}};
  struct Case {
    std::map<std::string, int> kinds;
    const char* current;
    const char* after;
  };
  const Case cases[] = {
      {{{"Envelope", kConstraintDimout}}, "Envelope", "Label"},
      {{{"Envelope", kConstraintDimout}, {"Label", kConstraintSelection}}, "Envelope", "Plain"},
      {{{"Envelope", kConstraintDimout}}, "Plain", "Plain"},
      {{{"Envelope", kConstraintDimout}, {"Label", kConstraintDimout}, {"Plain", kConstraintHide}}, "Label", "Label"},
  };
  for (const Case& c : cases) {
    // Replaces the states of the previous case as a whole, so no record is left over from it.
    data.features["NaviMediaType"].option_kinds = c.kinds;
    data.settings["NaviMediaType"] = c.current;
    ASSERT_TRUE(Qvpf::CorrectNaviMediaType(&data));
    EXPECT_EQ(data.settings["NaviMediaType"], c.after) << c.current << " " << c.kinds.size();
  }
}

}  // namespace
