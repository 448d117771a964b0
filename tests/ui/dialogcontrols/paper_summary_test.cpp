/*
 * Checks the multi-line texts that the paper and finishing summary boxes build from the current
 * settings, and the menu each offers while a button is enabled. The fixtures fill the fake "data"
 * object with labels, option texts, strings and layout items. A Text helper then stores settings,
 * builds a new box, sends it an update and returns its text. The paper helper merges its changes
 * into settings that last until the test ends, while the finishing helper replaces them all.
 * Expected strings are compared whole, so line order and "\r\n" count too.
 */
#include "ui/dialogcontrols/paper_summary.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/ui/controls/paper_fixture.h"

namespace {

using qvtest::FakeItem;
using Settings = std::map<std::string, std::string>;

// Texts set up here come back inside the expected strings, so a changed label or option text must
// be changed in the tests as well.
class PaperSummaryTest : public qvtest::PaperTest {
 protected:
  void SetUp() override {
    PaperTest::SetUp();
    // The "&" marks an accelerator and must not reach the summary, which reads "Paper Size: ...".
    data.features["PaperSize"].display = u"Paper &Size";
    // The bracketed dimensions matter: the paper's own line shows them in full, while the paper
    // reported for a tray is shortened to "A4".
    data.features["PaperSize"].options = {
        {"A4", u"A4 (210 x 297 mm)"}, {"A3", u"A3 (297 x 420 mm)"}, {"Legal", u"Legal"}};
    data.features["PaperColor"].display = u"Paper Colour";
    data.features["PaperColor"].options = {{"White", u"White"}, {"Blue", u"Blue (80 g/m2)"}};
    data.features["PaperType"].display = u"Paper Type";
    data.features["PaperType"].options = {
        {"Plain", u"Plain"}, {"Tab2", u"Tab Stock"}, {"Thick", u"Heavy (106-163 gsm)"}};
    // These texts differ from PaperType's for the same option names, so a result such as "Plain
    // (Bypass)" tells which feature the box read.
    data.features["BypassPaperType"].options = {{"Plain", u"Plain (Bypass)"}, {"Tab2", u"Tab (Bypass)"}};
    data.features["OHPPaperType"].options = {{"OHP", u"Transparency"}};
    data.features["InterposerPaperType"].options = {{"TabStock", u"Tab stock"}, {"Plain", u"Plain"}};
    data.features["InputBin"].options = {{"Auto", u"Auto Select"},
                                         {"Tray1", u"Tray 1"},
                                         {"Tray2", u"Tray 2"},
                                         {"Bypass", u"Bypass Tray"},
                                         {"Interposer", u"Interposer"}};
    // The cover, separator and transparency trays use the same option names as InputBin, so one
    // list gives them all their tray texts. InputBin's options must be filled before this copy.
    for (const char* tray : {"FrontCoverTray", "BackCoverTray", "SeparatorTray", "OHPPaperTray"}) {
      data.features[tray].options = data.features["InputBin"].options;
    }
    // The left bracket brings its own blank, which gives "Tab Stock (3)" and "Tray 1 (A4, ...)"
    // without a separate space.
    data.features["Parentheses_Left"].display = u" (";
    data.features["Parentheses_Right"].display = u")";
    data.features["Units"].attributes["DefaultOption"] = {"Millimeters"};
    // Numbered strings label the lines that do not take a feature's display text. 3044 is a value
    // instead: it replaces the tray name when the transparency tray is "Auto".
    data.strings[3038] = u"Mixed &Sizes";
    data.strings[3039] = u"Input Tray";
    data.strings[3040] = u"Front Cover";
    data.strings[3041] = u"Back Cover";
    data.strings[3042] = u"Separators";
    data.strings[3043] = u"Transparency Separators";
    data.strings[3044] = u"Automatic";
    // The starting point is a normal PCL job on a printer with automatic tray choice, which gives
    // the size, colour and type lines.
    data.settings = {{"JobType", "Normal"},  {"PaperSize", "A4"},         {"PaperColor", "White"},
                     {"PaperType", "Plain"}, {"InputBin", "Auto"},        {"pfsst_DeviceType", "Printer"},
                     {"PDLKind", "PCL"},     {"BypassPaperType", "Plain"}};
    // Both summary items name control 60, so a difference between their boxes comes from the item
    // name and not from the window.
    data.layout["EDT_T003_PaperSummary"] = FakeItem(12, "", 60);
    data.layout["EDT_D007_PaperSummary"] = FakeItem(12, "", 60);
    data.layout["BTN_T003_SelectPaper"] = FakeItem(14, "", 50);
  }
  // Stores the changes, then runs a new box through Initialize and Update before reading its text.
  // The box itself carries nothing over from one call to the next, but data.settings does.
  std::u16string Text(const Settings& changes = {}, const char* item = "EDT_T003_PaperSummary") {
    // Merging leaves earlier settings in place. Tests with several calls rely on this, and a
    // setting that must go away has to be overwritten or the map reset.
    for (const auto& [feature, option] : changes) data.settings[feature] = option;
    Qvpf::CEditBox_PaperSummary box(&owner, &data, dialog, item);
    EXPECT_TRUE(box.Initialize(nullptr));
    Qvpf::CMsgInfo message(WM_APP + 1, 0, 0, dialog);
    EXPECT_EQ(box.Update(message), 1);
    return box.GetSummaryText();
  }
};

// The chosen tray decides which lines follow the size. "Auto" gives colour and type, a named tray
// gives its own line, with the type before it on a printer, and the bypass gives tray and type
// together without the "Input Tray" label. A fax job stops after the size.
TEST_F(PaperSummaryTest, LinesByJobTypeTrayAndDevice) {
  struct Case {
    const char* what;
    Settings settings;
    std::u16string text;
  };
  // Most cases start with this line. The two that set another paper size spell out their whole
  // text.
  const std::u16string size = u"Paper Size: A4 (210 x 297 mm)";
  // Under PCL the bypass type is read from BypassPaperType ("Plain (Bypass)"), under PS the
  // expected "Plain" is PaperType's text. With mixed sizes A3 is paired with A4, while Legal has
  // no partner and keeps the label with an empty value.
  for (const Case& c : std::vector<Case>{
           {"fax", {{"JobType", "Fax"}}, size},
           {"auto", {}, size + u"\r\nPaper Colour: White\r\nPaper Type: Plain"},
           {"a tray, not a printer",
            {{"InputBin", "Tray1"}, {"pfsst_DeviceType", "Copier"}},
            size + u"\r\nInput Tray: Tray 1"},
           {"a tray on a printer", {{"InputBin", "Tray2"}}, size + u"\r\nPaper Type: Plain\r\nInput Tray: Tray 2"},
           {"bypass on a printer", {{"InputBin", "Bypass"}}, size + u"\r\nBypass Tray, Plain (Bypass)"},
           {"bypass under PS", {{"InputBin", "Bypass"}, {"PDLKind", "PS"}}, size + u"\r\nBypass Tray, Plain"},
           {"tab number",
            {{"PaperType", "Tab2"}, {"NumberInSequence", "3"}},
            size + u"\r\nPaper Colour: White\r\nPaper Type: Tab Stock (3)"},
           {"mixed sizes",
            {{"EnableMixSizePrint", "True"}, {"PaperSize", "A3"}},
            u"Paper Size: A3 (297 x 420 mm)\r\nMixed Sizes: A4 (210 x 297 mm)\r\nPaper Colour: White\r\nPaper Type: "
            u"Plain"},
           {"mixed sizes without a partner",
            {{"EnableMixSizePrint", "True"},
             {"PaperSize", "Legal"},
             {"InputBin", "Tray1"},
             {"pfsst_DeviceType", "Copier"}},
            u"Paper Size: Legal\r\nMixed Sizes: \r\nInput Tray: Tray 1"},
       }) {
    // Text merges, so without this reset a case would inherit the earlier ones' settings, such as
    // NumberInSequence "3" or EnableMixSizePrint.
    data.settings = {{"JobType", "Normal"},  {"PaperSize", "A4"},         {"PaperColor", "White"},
                     {"PaperType", "Plain"}, {"InputBin", "Auto"},        {"pfsst_DeviceType", "Printer"},
                     {"PDLKind", "PCL"},     {"BypassPaperType", "Plain"}};
    EXPECT_EQ(Text(c.settings), c.text) << c.what;
  }
}

// The steps build on each other: each call to Text keeps the tray settings of the one before and
// changes just what it names.
TEST_F(PaperSummaryTest, TheTrayPaperTheDeviceReports) {
  const Settings tray1 = {{"InputBin", "Tray1"},
                          {"pfsst_DeviceType", "Copier"},
                          {"PaperSize_Tray1", "A4"},
                          {"PaperColor_Tray1", "Blue"},
                          {"PaperType_Tray1", "Thick"}};
  // The tray's paper is already in the settings here, yet it stays out of the text until the link
  // is on.
  EXPECT_EQ(Text(tray1), u"Paper Size: A4 (210 x 297 mm)\r\nInput Tray: Tray 1") << "bidirectional link off";
  data.BidiOn();
  // No changes are passed, so the tray settings come from the call above. "A4 (210 x 297 mm)"
  // shrinks to "A4" and "Heavy (106-163 gsm)" to "Heavy".
  EXPECT_EQ(Text(), u"Paper Size: A4 (210 x 297 mm)\r\nInput Tray: Tray 1 (A4, Blue (80 g/m2), Heavy)")
      << "the size and type lose their brackets, the colour keeps them";
  // A size given as numbers is divided by 1000, so 210000,297000 reads "210x297mm". The empty
  // colour is left out together with its comma.
  EXPECT_EQ(Text({{"PaperSize_Tray1", "*Size:210000,297000"}, {"PaperColor_Tray1", ""}}),
            u"Paper Size: A4 (210 x 297 mm)\r\nInput Tray: Tray 1 (210x297mm, Heavy)");
  // "A4 (Tab)" would also shorten to "A4". As the short name no longer tells the two apart, the
  // full name is expected next.
  data.features["PaperSize"].options.push_back({"A4Tab", u"A4 (Tab)"});
  // "Custom3" is not among PaperType's options, so its text comes from PaperType_Tray1_CustomName.
  // The colour is still empty from the previous call.
  EXPECT_EQ(Text({{"PaperSize_Tray1", "A4"}, {"PaperType_Tray1", "Custom3"}, {"PaperType_Tray1_CustomName", "Mine"}}),
            u"Paper Size: A4 (210 x 297 mm)\r\nInput Tray: Tray 1 (A4 (210 x 297 mm), Mine)")
      << "a doubled short name keeps its full name; the custom name is the tray setting's";
}

// Each extra sheet has its own tray and line, and the paper shown beside the tray depends on what
// kind of tray it is.
TEST_F(PaperSummaryTest, CoversInsertsAndSeparators) {
  data.BidiOn();
  // Tray 2 reports a size but no colour or type, hence "Tray 2 (A3)". Tray 1 reports nothing and
  // gets no brackets, although the link is on.
  data.settings["PaperSize_Tray2"] = "A3";
  data.settings["InputBin"] = "Tray1";
  data.settings["pfsst_DeviceType"] = "Copier";
  data.settings["AddFrontCover"] = "On";
  data.settings["FrontCoverTray"] = "Tray2";
  data.settings["AddBackCover"] = "On";
  data.settings["BackCoverTray"] = "Bypass";
  data.settings["InsertSeparators"] = "On";
  data.settings["SeparatorTray"] = "Interposer";
  // An interposer line takes its paper type from this setting, as the back cover's bypass line
  // takes it from BypassPaperType.
  data.settings["InterposerPaperType"] = "TabStock";
  data.settings["SeparatorOptions"] = "Blank";
  // "Auto" reads "Automatic" from string 3044 here, not "Auto Select" as in the tray's option
  // list.
  data.settings["OHPPaperTray"] = "Auto";
  EXPECT_EQ(Text(),
            u"Paper Size: A4 (210 x 297 mm)\r\nInput Tray: Tray 1\r\nFront Cover: Tray 2 (A3)\r\n"
            u"Back Cover: Bypass Tray, Plain (Bypass)\r\nSeparators: Interposer, Tab stock\r\n"
            u"Transparency Separators: Automatic");
  // Switching the three inserts off removes their lines although their trays are still set. For
  // transparencies from the bypass the type comes from OHPPaperType.
  EXPECT_EQ(Text({{"AddFrontCover", "Off"},
                  {"AddBackCover", "Off"},
                  {"InsertSeparators", "Off"},
                  {"OHPPaperTray", "Bypass"},
                  {"PDLKind", "PS"},
                  {"OHPPaperType", "OHP"}}),
            u"Paper Size: A4 (210 x 297 mm)\r\nInput Tray: Tray 1\r\nTransparency Separators: Bypass Tray, "
            u"Transparency");
  // The inserts are still off from the call above, and the size reported for tray 2 applies to
  // this line as well.
  EXPECT_EQ(Text({{"OHPPaperTray", "Tray2"}}),
            u"Paper Size: A4 (210 x 297 mm)\r\nInput Tray: Tray 1\r\nTransparency Separators: Tray 2 (A3)");
}

// GetMenuName is asked without Initialize or Update, so the answer rests on the item's name and
// the state of the button.
TEST_F(PaperSummaryTest, OnlyThePaperOutputTabsBoxOpensItsMenu) {
  Qvpf::CEditBox_PaperSummary tab(&owner, &data, dialog, "EDT_T003_PaperSummary");
  Qvpf::CEditBox_PaperSummary dialog_box(&owner, &data, dialog, "EDT_D007_PaperSummary");
  EXPECT_EQ(tab.GetMenuName(), "MN_SelectPaper");
  EXPECT_EQ(dialog_box.GetMenuName(), "");
  // Control 50 is the window of BTN_T003_SelectPaper. Disabling it takes the menu away from a box
  // that already exists, so the state is read at each call.
  EnableWindow(GetDlgItem(dialog, 50), FALSE);
  EXPECT_EQ(tab.GetMenuName(), "") << "the button beside is disabled";
}

// Staple, punch, fold, crease and collation texts contain accelerators and line feeds on purpose,
// to show what the summary does with them.
class FinishingSummaryTest : public qvtest::PaperTest {
 protected:
  void SetUp() override {
    PaperTest::SetUp();
    // The menu setting gives the number of staples, and the position comes from a second feature:
    // "Staple1" goes with 1Staple and "Staple2" with 2Staple.
    data.features["StapleInMenu"].options = {{"Off", u"Off"}, {"Staple1", u"1 Staple"}, {"Staple2", u"2 Staples"}};
    data.features["1Staple"].options = {{"P_TL_L_TL", u"Top &Left"}};
    // The line feed inside the option must come out as "\r\n", which splits the position over two
    // lines.
    data.features["2Staple"].options = {{"P_L_L_T", u"Left\nEdge"}};
    data.features["PunchHoleInMenu"].options = {{"None", u"None"}, {"2Hole", u"2 Holes"}};
    data.features["FoldingType"].options = {{"Off", u"Off"}, {"ZTriFoldSingleInside", u"Z-Fold &Inside"}};
    data.features["ZTriFoldSingleTitle"].display = u"Z-Fold Single";
    data.features["ImagePosition"].display = u"Image &Position";
    data.features["ImagePosition"].options = {{"Inside", u"Inside"}};
    data.features["Crease"].display = u"&Crease";
    data.features["Crease"].options = {{"NoCrease", u"None"}, {"ZFoldHalfSheet", u"Z Fold Half Sheet"}};
    data.features["CreaseOrientation"].display = u"Crease Orientation";
    data.features["CreaseOrientation"].options = {{"Out", u"Outside"}};
    // The feature's name ends in the Crease option it belongs to, so the two have to be kept in
    // step.
    data.features["BindEdge_Crease_ZFoldHalfSheet"].display = u"Bind Edge";
    data.features["BindEdge_Crease_ZFoldHalfSheet"].options = {{"Left", u"Left"}};
    data.features["ZFoldHalfSheet"].display = u"&Z-Fold Half Sheet";
    data.features["ZFoldHalfSheet"].options = {{"Off", u"Off"}, {"On", u"On"}};
    data.features["ZFoldHalfSheetOrientation"].options = {{"Top", u"Top"}};
    data.features["Collate"].options = {{"On", u"Collated"}};
    data.layout["EDT_T003_FinishingSummary"] = FakeItem(12, "", 60);
    data.layout["BTN_T003_SelectFinishing"] = FakeItem(14, "", 51);
  }
  // Replaces the whole settings map, so a case sees nothing of the one before. Unlike the paper
  // helper it calls Update without Initialize.
  std::u16string Text(const Settings& settings) {
    data.settings = settings;
    Qvpf::CEditBox_FinishingSummary box(&owner, &data, dialog, "EDT_T003_FinishingSummary");
    Qvpf::CMsgInfo message(WM_APP + 1, 0, 0, dialog);
    EXPECT_EQ(box.Update(message), 1);
    return box.GetSummaryText();
  }
};

// Collation comes last in each text except the fax one, which is empty even with a staple set.
// Mixed sizes drop the staple's position and its colon. The two punch holes show the position set
// in 2Staple.
TEST_F(FinishingSummaryTest, Lines) {
  struct Case {
    const char* what;
    Settings settings;
    std::u16string text;
  };
  // Everything but collation is off, so a line beyond "Collated" must come from the case's own
  // changes.
  const Settings plain = {{"StapleInMenu", "Off"},        {"PunchHoleInMenu", "None"}, {"FoldingType", "Off"},
                          {"Crease", "NoCrease"},         {"ZFoldHalfSheet", "Off"},   {"Collate", "On"},
                          {"EnableMixSizePrint", "False"}};
  // Works on a copy, so "plain" stays the same for the cases that follow.
  auto with = [&](const Settings& changes) {
    Settings s = plain;
    for (const auto& [k, v] : changes) s[k] = v;
    return s;
  };
  for (const Case& c : std::vector<Case>{
           {"fax", with({{"JobType", "Fax"}, {"StapleInMenu", "Staple1"}}), u""},
           {"nothing but collation", plain, u"Collated"},
           {"one staple", with({{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}}),
            u"1 Staple:\r\nTop Left\r\nCollated"},
           {"one staple, mixed sizes",
            with({{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}, {"EnableMixSizePrint", "True"}}),
            u"1 Staple\r\nCollated"},
           {"two staples and a punch",
            with({{"StapleInMenu", "Staple2"}, {"2Staple", "P_L_L_T"}, {"PunchHoleInMenu", "2Hole"}}),
            u"2 Staples:\r\nLeft\r\nEdge\r\n2 Holes:\r\nLeft\r\nEdge\r\nCollated"},
           {"z tri-fold", with({{"FoldingType", "ZTriFoldSingleInside"}, {"ImagePosition", "Inside"}}),
            u"Z-Fold Single: Z-Fold Inside\r\nImage Position: Inside\r\nCollated"},
           {"crease of half sheets",
            with({{"Crease", "ZFoldHalfSheet"},
                  {"CreaseOrientation", "Out"},
                  {"BindEdge_Crease_ZFoldHalfSheet", "Left"},
                  {"ImagePosition", "Inside"}}),
            u"Crease: Z Fold Half Sheet\r\nCrease Orientation: Outside\r\nBind Edge: Left\r\nCollated"},
           {"z-fold of half sheets", with({{"ZFoldHalfSheet", "On"}, {"ZFoldHalfSheetOrientation", "Top"}}),
            u"Z-Fold Half Sheet: Top\r\nCollated"},
           {"every setting unreadable but collation", {{"Collate", "On"}}, u"Collated"},
       }) {
    EXPECT_EQ(Text(c.settings), c.text) << c.what;
  }
}

TEST_F(FinishingSummaryTest, MenuWhileTheButtonIsEnabled) {
  Qvpf::CEditBox_FinishingSummary box(&owner, &data, dialog, "EDT_T003_FinishingSummary");
  EXPECT_EQ(box.GetMenuName(), "MN_SelectFinishing");
  // Control 51 is the window of BTN_T003_SelectFinishing, and the same box must notice that it is
  // now disabled.
  EnableWindow(GetDlgItem(dialog, 51), FALSE);
  EXPECT_EQ(box.GetMenuName(), "");
}

}  // namespace
