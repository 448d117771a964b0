// Offset, duplex, staple and punch commands, and the finishing positions.
#include "jobheader/finishing_position.h"

#include <memory>

#include "command_cases.h"
#include "support/model_test_util.h"

namespace Qvpf {
namespace {

using test::CommandCase;
using test::FakeModel;
using test::RunCommand;
using test::Settings;

// Opens a JOBATTR line and leaves its quotation mark open on purpose. Each expected text supplies
// the name, the value, the closing mark and the line end, so kAttr + "OCSN=0\"\n" spells one whole
// line.
const std::string kAttr = "@PJL SET JOBATTR=\"@";

// Runs the three getters of CFinishingPosition on one model per case. The word they fill must be
// right on failure too: where a getter returns false, the table expects an empty word, not the
// caller's old text. The staple and punch results are separate, so one may fail while the other
// succeeds, as in the case where the orientation is unread.
TEST(FinishingPosition, StaplesAndPunches) {
  // One row: the model's settings, then the expected return value and word of each getter. A
  // feature left out of the settings counts as unread, which is a different case from one set to
  // "Off" or "None".
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;
    bool staple_result;
    const char* staple;
    bool punch_result;
    const char* punch;
    // Has no bool of its own: an empty string also means that GetPunchHoles must return false.
    const char* holes;
  };
  // Outside mixed sizes the edge comes from the option text. With "2Staple" set to P_T_L_R and no
  // orientation, the result is TOP, to which Staple4 adds QUAD, giving TOPQUAD, while the punch
  // location stays TOP. With "1Staple" set to P_TL_L_TL in portrait, 2Up moves the staple to
  // BOTTOMLEFT and 4Up leaves it at TOPLEFT. With mixed sizes the edge comes from page size and
  // orientation instead: A3 portrait gives LEFT, Letter landscape gives BOTTOM. The second pattern
  // turns Staple4 into DUAL, and an unread page size there gives the result for small pages.
  const Case cases[] = {
      {"off", {{"StapleInMenu", "Off"}, {"PunchHoleInMenu", "None"}}, true, "NONE", true, "NONE", ""},
      {"unread", {}, false, "", false, "", ""},
      {"two staples, edge unread",
       {{"StapleInMenu", "Staple2"}, {"PunchHoleInMenu", "2Hole"}},
       false,
       "",
       false,
       "",
       "TWO"},
      {"four staples read 2Staple",
       {{"StapleInMenu", "Staple4"}, {"2Staple", "P_T_L_R"}, {"PunchHoleInMenu", "3Hole"}},
       true,
       "TOPQUAD",
       true,
       "TOP",
       "THREE"},
      {"two staples right",
       {{"StapleInMenu", "Stapless2"}, {"2Staple", "P_R_L_B"}, {"PunchHoleInMenu", "4Hole"}},
       true,
       "RIGHTDUAL",
       true,
       "RIGHT",
       "FOUR"},
      {"one staple portrait 2Up",
       {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}, {"Orientation", "Portrait"}, {"MultipleUp", "2Up"}},
       true,
       "BOTTOMLEFT",
       false,
       "",
       ""},
      {"one staple portrait 4Up",
       {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}, {"Orientation", "Portrait"}, {"MultipleUp", "4Up"}},
       true,
       "TOPLEFT",
       false,
       "",
       ""},
      {"one staple landscape 8Up",
       {{"StapleInMenu", "Stapless1"}, {"1Staple", "P_TL_L_TL"}, {"Orientation", "Landscape"}, {"MultipleUp", "8Up"}},
       true,
       "TOPLEFT",
       false,
       "",
       ""},
      {"one staple fixed", {{"StapleInMenu", "Staple1"}, {"1Staple", "P_BR_L_BL"}}, true, "BOTTOMRIGHT", false, "", ""},
      {"one staple unknown", {{"StapleInMenu", "Staple1"}, {"1Staple", "P_X"}}, false, "", false, "", ""},
      {"mixed A3",
       {{"EnableMixSizePrint", "True"},
        {"MixPageSize_RM", "A3"},
        {"StapleInMenu", "Staple2"},
        {"Orientation", "Portrait"},
        {"PunchHoleInMenu", "2Hole"}},
       true,
       "LEFTDUAL",
       true,
       "LEFT",
       "TWO"},
      {"mixed letter landscape",
       {{"EnableMixSizePrint", "True"},
        {"MixPageSize_RM", "Letter"},
        {"StapleInMenu", "Staple4"},
        {"Orientation", "Landscape"},
        {"PunchHoleInMenu", "CoilPunchTab"}},
       true,
       "BOTTOMQUAD",
       true,
       "BOTTOM",
       "COIL"},
      {"mixed one staple portrait",
       {{"EnableMixSizePrint", "True"}, {"StapleInMenu", "Staple1"}, {"Orientation", "Portrait"}},
       true,
       "TOPLEFT",
       false,
       "",
       ""},
      {"mixed, orientation unread: punch edge from 2Staple",
       {{"EnableMixSizePrint", "True"},
        {"MixPageSize_RM", "Letter"},
        {"2Staple", "P_B_L_L"},
        {"PunchHoleInMenu", "2Hole"}},
       false,
       "",
       true,
       "BOTTOM",
       "TWO"},
      {"second pattern, four staples are two",
       {{"EnableMixSizePrint", "True"},
        {"pfsst_MixSizeSettingPattern", "Second"},
        {"FitToOrientation", "On"},
        {"MixPageSize_RM", "Letter"},
        {"StapleInMenu", "Staple4"},
        {"Orientation", "Landscape"},
        {"PunchHoleInMenu", "2Hole"}},
       true,
       "TOPDUAL",
       true,
       "TOP",
       "TWO"},
      {"second pattern 1, large, one staple",
       {{"EnableMixSizePrint", "True"},
        {"pfsst_MixSizeSettingPattern", "Second"},
        {"FitToOrientation", "On"},
        {"BindPosition", "Pattern1"},
        {"MixPageSize_RM", "B4"},
        {"StapleInMenu", "Staple1"}},
       true,
       "TOPLEFT",
       false,
       "",
       ""},
      {"second pattern 1, small, one staple",
       {{"EnableMixSizePrint", "True"},
        {"pfsst_MixSizeSettingPattern", "Second"},
        {"FitToOrientation", "On"},
        {"BindPosition", "Pattern1"},
        {"StapleInMenu", "Staple1"}},
       true,
       "TOPRIGHT",
       false,
       "",
       ""},
      {"second pattern other, large, one staple",
       {{"EnableMixSizePrint", "True"},
        {"pfsst_MixSizeSettingPattern", "Second"},
        {"FitToOrientation", "On"},
        {"MixPageSize_RM", "8KAI_GCO"},
        {"StapleInMenu", "Stapless1"}},
       true,
       "BOTTOMLEFT",
       false,
       "",
       ""},
  };
  for (const auto& c : cases) {
    // A new model for each case, so that no setting of an earlier row can make a feature readable
    // in a row that needs it unread.
    FakeModel model;
    for (const auto& [feature, option] : c.settings) model.Set(feature, option);
    CFinishingPosition position(&model);
    // The old text proves that the getter writes the word itself. Starting from an empty string, a
    // getter that failed without clearing its argument would still pass the rows that expect "".
    std::string word = "stale";
    EXPECT_EQ(position.GetStaplePosition(word), c.staple_result) << c.name;
    EXPECT_EQ(word, c.staple) << c.name;
    // Set again before each getter; otherwise the word left by the staple call could hide a punch
    // call that writes nothing.
    word = "stale";
    EXPECT_EQ(position.GetPunchLocation(word), c.punch_result) << c.name;
    EXPECT_EQ(word, c.punch) << c.name;
    word = "stale";
    // The expected return value is derived from the expected word: "TWO" asks for true, "" asks
    // for false. "None" is such a false case for the holes, although GetPunchLocation succeeds
    // with NONE for the same setting.
    EXPECT_EQ(position.GetPunchHoles(word), *c.holes != 0) << c.name;
    EXPECT_EQ(word, c.holes) << c.name;
  }
}

// Each row names a command, a page language, a setup and the exact text expected, line ends
// included. An empty text means that the command must write nothing, which differs from writing
// OFF or NONE.
TEST(FinishingCommands, Table) {
  // Several rows show one setting overruling another. A mailbox job gets DUPLEX=OFF although
  // Duplex asks for the long edge, and a booklet gets ON with SHORTEDGE although Duplex is None.
  // Mixed sizes add ADJ to the binding only when duplex is on. A saddle fold wins over
  // StapleInMenu being Off. With Stapless2 and P_L_L_T, STLL writes two lines, LEFTDUAL and then
  // STAPLELESS; with no position to be had it writes neither. For no holes, PUNCH writes NONE but
  // PNHN writes nothing.
  std::vector<CommandCase> cases = {
      {"DUPLEX mailbox", &RunCommand<CPJLCommand_DUPLEX>, kPdlPcl,
       Settings({{"Duplex", "DuplexLongEdge"}}, "SaveToMailBox"), "@PJL SET DUPLEX=OFF\n@PJL SET BINDING=LONGEDGE\n"},
      {"DUPLEX booklet", &RunCommand<CPJLCommand_DUPLEX>, kPdlPcl,
       Settings({{"PageLayout", "Booklet"}, {"Duplex", "None"}}), "@PJL SET DUPLEX=ON\n@PJL SET BINDING=SHORTEDGE\n"},
      {"DUPLEX none never adjusts", &RunCommand<CPJLCommand_DUPLEX>, kPdlPcl,
       Settings({{"PageLayout", "Nup"}, {"Duplex", "None"}, {"EnableMixSizePrint", "True"}}),
       "@PJL SET DUPLEX=OFF\n@PJL SET BINDING=LONGEDGE\n"},
      {"DUPLEX short edge mixed", &RunCommand<CPJLCommand_DUPLEX>, kPdlPlw,
       Settings({{"Duplex", "DuplexShortEdge"}, {"EnableMixSizePrint", "True"}}),
       "@PJL SET DUPLEX=ON\n@PJL SET BINDING=SHORTEDGEADJ\n"},
      {"DUPLEX long edge", &RunCommand<CPJLCommand_DUPLEX>, kPdlPcl, Settings({{"Duplex", "DuplexLongEdge"}}),
       "@PJL SET DUPLEX=ON\n@PJL SET BINDING=LONGEDGE\n"},
      {"DUPLEX other", &RunCommand<CPJLCommand_DUPLEX>, kPdlPcl, Settings({{"Duplex", "Auto"}}), ""},
      {"DUPLEX PostScript", &RunCommand<CPJLCommand_DUPLEX>, kPdlPostScript, Settings({{"Duplex", "None"}}), ""},
      {"STLL saddle", &RunCommand<CPJLCommand_STLL>, kPdlPcl,
       Settings({{"FoldingType", "BiFoldAndStapleMultiple"}, {"StapleInMenu", "Off"}}),
       "@PJL SET STAPLE=SADDLE\n" + kAttr + "STLL=STAPLE\"\n"},
      {"STLL off", &RunCommand<CPJLCommand_STLL>, kPdlPcl, Settings({{"StapleInMenu", "Off"}}),
       "@PJL SET STAPLE=NONE\n"},
      {"STLL stapleless", &RunCommand<CPJLCommand_STLL>, kPdlPcl,
       Settings({{"StapleInMenu", "Stapless2"}, {"2Staple", "P_L_L_T"}}),
       "@PJL SET STAPLE=LEFTDUAL\n" + kAttr + "STLL=STAPLELESS\"\n"},
      {"STLL no position", &RunCommand<CPJLCommand_STLL>, kPdlPcl, Settings({{"StapleInMenu", "Staple2"}}), ""},
      {"STLL fax", &RunCommand<CPJLCommand_STLL>, kPdlPcl, Settings({{"StapleInMenu", "Off"}}, "Fax"), ""},
      {"PUNCH none", &RunCommand<CPJLCommand_PUNCH>, kPdlPcl, Settings({{"PunchHoleInMenu", "None"}}),
       "@PJL SET PUNCH=NONE\n"},
      {"PNHN none", &RunCommand<CPJLCommand_PNHN>, kPdlPcl, Settings({{"PunchHoleInMenu", "None"}}), ""},
      {"PNHN coil", &RunCommand<CPJLCommand_PNHN>, kPdlPlw, Settings({{"PunchHoleInMenu", "CoilPunch"}}),
       kAttr + "PNHN=COIL\"\n"},
      {"PUNCH PostScript", &RunCommand<CPJLCommand_PUNCH>, kPdlPostScript, Settings({{"PunchHoleInMenu", "None"}}), ""},
  };
  test::RunCases(cases);
}

// The offset test's two macros: paper types and paper sizes that may be
// offset.
std::string OffsetMacros(const std::string& types, const std::string& sizes) {
  // Both arguments go in unchanged after "*Return: ", so a caller may pass a list such as LIST(A4,
  // Letter), an empty LIST() or a bare word such as A5. The macro names must stay as they are,
  // because the command finds its lists through them.
  return "*ConstraintMacro: CM_PaperType_CanOffset_OutputMethod\n{\n  *Return: " + types +
         "\n}\n*ConstraintMacro: CM_PaperSize_CanOffset_OutputMethod\n{\n  *Return: " + sizes + "\n}\n";
}

// Builds a description from the macro text, puts the settings in a model that points to it, and
// returns what CPJLCommand_OCSN writes. The job info stays empty, so a test that needs a job type
// has to build its own command, as the end of StackingModes does.
std::string RunOffset(const std::string& macros, std::vector<std::pair<std::string, std::string>> settings,
                      int pdl = kPdlPcl) {
  // With no macros the description still exists and holds just a ModelID line. That tests a
  // missing macro, not a missing description.
  auto description = qvtest::MakeDescription(macros.empty() ? "*ModelID: 1\n" : macros);
  FakeModel model;
  // The model gets a bare pointer. The local variable owns the description and has to live until
  // Build has returned, so it must not be replaced by a temporary.
  model.description_ = description.get();
  for (const auto& [feature, option] : settings) model.Set(feature, option);
  CJobOwnerInfo info;
  return CPJLCommand_OCSN(&model, &info).Build(kDialectJobAttr, pdl);
}

// Starts from settings that allow the offset and changes copies of them, so that each expectation
// depends on the one thing changed.
TEST(OffsetCommand, OffsetTest) {
  // Turning the offset off takes two lines, the mode and a zero count. OffsetPerSet, when allowed,
  // writes the mode line alone.
  const std::string off = "@PJL SET JOBOFFSET=OFF\n" + kAttr + "OCSN=0\"\n";
  const std::string macros = OffsetMacros("LIST(Plain, Recycled)", "LIST(A4, Letter)");
  // The order matters: the blocks below change entries by position, with 0 as InputBin and 2 as
  // OutputPaperSize. An entry inserted before those would make them change the wrong feature.
  std::vector<std::pair<std::string, std::string>> base = {
      {"InputBin", "Tray1"}, {"PaperType", "Plain"}, {"OutputPaperSize", "A4"}, {"OffsetStacking", "OffsetPerSet"}};
  EXPECT_EQ(RunOffset(macros, base), "@PJL SET JOBOFFSET=SET\n");
  EXPECT_EQ(RunOffset(macros, base, kPdlPostScript), "@PJL SET JOBOFFSET=SET\r\n");

  // The paper type's macro lists the paper type of the tray used.
  auto bypass = base;
  // Entry 0 is InputBin. PaperType still says Plain, which is listed, so the result can turn to
  // off only if the command reads BypassPaperType, whose Thick1 is not listed.
  bypass[0].second = "Bypass";
  bypass.push_back({"BypassPaperType", "Thick1"});
  EXPECT_EQ(RunOffset(macros, bypass), off);
  // The paper-type test looks at the type macro's list alone ...
  EXPECT_EQ(RunOffset(OffsetMacros("LIST(Plain, Recycled)", "LIST(A4, Thick1)"), bypass), off);
  // ... but one list serves both macros: a size the type macro listed passes
  // the size test.
  auto size_in_type_list = base;
  // Recycled is no paper size and stands only in the type list. SET can therefore come out only if
  // the size test also sees what the type macro returned.
  size_in_type_list[2].second = "Recycled";
  EXPECT_EQ(RunOffset(macros, size_in_type_list), "@PJL SET JOBOFFSET=SET\n");

  // "SameAsPaperSize" looks for the paper size.
  auto same = base;
  same[2].second = "SameAsPaperSize";
  // Kept as the last entry, since the steps below change it through back() and then remove it with
  // pop_back().
  same.push_back({"PaperSize", "A3"});
  // A3 is in neither list, so the offset is off; Letter, in the next step, is in the size list and
  // lets it through.
  EXPECT_EQ(RunOffset(macros, same), off);
  same.back().second = "Letter";
  EXPECT_EQ(RunOffset(macros, same), "@PJL SET JOBOFFSET=SET\n");
  same.pop_back();  // PaperSize unread: no size test
  // A5 matches nothing in these settings, so a size test that did run would turn the offset off.
  EXPECT_EQ(RunOffset(OffsetMacros("LIST(Plain)", "A5"), same), "@PJL SET JOBOFFSET=SET\n");

  // Without the macros, nothing restricts the offset.
  EXPECT_EQ(RunOffset("", {{"InputBin", "Tray1"}, {"PaperType", "Thick1"}, {"OffsetStacking", "OffsetPerJob"}}),
            "@PJL SET JOBOFFSET=ON\n");

  // Finishing and the side tray turn it off; an unread OutputBin does not.
  for (const auto& [feature, option] : std::vector<std::pair<std::string, std::string>>{
           {"BookletFinishing", "Staple"}, {"FoldingType", "BiFoldSingle"}, {"OutputBin", "SideTray"}}) {
    // A fresh copy for each pair, so that one feature alone must turn the offset off and an
    // earlier one cannot do it for a later one.
    auto finished = base;
    finished.push_back({feature, option});
    EXPECT_EQ(RunOffset(macros, finished), off) << feature;
  }
  // The same three features with harmless values. Being readable is not enough to turn the offset
  // off; the value decides.
  auto plain_finishing = base;
  plain_finishing.push_back({"BookletFinishing", "Off"});
  plain_finishing.push_back({"FoldingType", "Off"});
  plain_finishing.push_back({"OutputBin", "Tray1"});
  EXPECT_EQ(RunOffset(macros, plain_finishing), "@PJL SET JOBOFFSET=SET\n");
}

// Checks which count goes with each stacking mode, and that an unknown or unread mode writes
// nothing at all instead of an off command.
TEST(OffsetCommand, StackingModes) {
  const std::string macros = OffsetMacros("Plain", "A4");
  // Takes the settings by value because it appends the tray and paper type that the macro test
  // needs. OutputPaperSize stays unread, and the expected modes show that this does not turn the
  // offset off.
  auto run = [&](std::vector<std::pair<std::string, std::string>> settings) {
    settings.push_back({"InputBin", "Tray1"});
    settings.push_back({"PaperType", "Plain"});
    return RunOffset(macros, settings);
  };
  EXPECT_EQ(run({{"OffsetStacking", "OffsetPerPage"}, {"PageOffset", "5"}}),
            "@PJL SET JOBOFFSET=PAGES\n" + kAttr + "OCSN=5\"\n");
  // With PageOffset unread the OCSN line is still written, with nothing between the equals sign
  // and the closing mark.
  EXPECT_EQ(run({{"OffsetStacking", "OffsetPerPage"}}), "@PJL SET JOBOFFSET=PAGES\n" + kAttr + "OCSN=\"\n");
  // Both counts are set to different numbers, so the 2 proves that the collate mode reads
  // CollateOffset and not PageOffset.
  EXPECT_EQ(run({{"OffsetStacking", "OffsetPerCollate"}, {"CollateOffset", "2"}, {"PageOffset", "5"}}),
            "@PJL SET JOBOFFSET=COPIES\n" + kAttr + "OCSN=2\"\n");
  EXPECT_EQ(run({{"OffsetStacking", "None"}}), "@PJL SET JOBOFFSET=OFF\n" + kAttr + "OCSN=0\"\n");
  EXPECT_EQ(run({{"OffsetStacking", "Other"}}), "");
  EXPECT_EQ(run({}), "");
  // The paper-type macro with an empty result turns it off.
  EXPECT_EQ(RunOffset(OffsetMacros("LIST()", "A4"), {{"InputBin", "Tray1"},
                                                     {"PaperType", "Plain"},
                                                     {"OutputPaperSize", "A4"},
                                                     {"OffsetStacking", "OffsetPerJob"}}),
            "@PJL SET JOBOFFSET=OFF\n" + kAttr + "OCSN=0\"\n");
  // Fax and form jobs get nothing.
  test::FakeModel model;
  // For an ordinary job this value writes the two off lines, as checked above, so the empty result
  // below can come only from the job type.
  model.Set("OffsetStacking", "None");
  CJobOwnerInfo info;
  // The job type belongs to the job info, not to the model, which is why RunOffset cannot be used
  // here.
  info.SetString(kJoiJobType, "Fax");
  EXPECT_EQ(CPJLCommand_OCSN(&model, &info).Build(kDialectJobAttr, kPdlPcl), "");
}

}  // namespace
}  // namespace Qvpf
