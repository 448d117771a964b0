// The paper navigation wizard: opening marks it open and starts at the first
// step, Next passes the two constraint states with the flags computed for
// each, Back recomputes only from the second step, OK closes it only on the
// third step, Cancel resets, the flags are all "False" once it is gone; the
// status and guidance texts follow the step.
#include "ui/dialogs/navi_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/dialogs/dialogs_fixture.h"

namespace {

// The wizard's template: Back (50), Next (51), the first step's picture
// (31102) and caption (31103), the status text (31109), the guidance (31151).
constexpr char kNaviTemplate[] = R"({
  "format": "qv-resources",
  "dialogs": {
    "301": { "caption": "Paper Navigation", "rect": [0, 0, 300, 200],
             "style": "WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT",
             "font": { "size": 8, "face": "MS Shell Dlg" },
             "items": [
      { "class": "Static", "id": 31102, "text": "", "rect": [5, 5, 60, 20], "style": "WS_CHILD | WS_VISIBLE | SS_BITMAP" },
      { "class": "Static", "id": 31103, "text": "", "rect": [5, 5, 60, 20], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Static", "id": 31109, "text": "", "rect": [5, 30, 200, 30], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Static", "id": 31151, "text": "", "rect": [5, 70, 200, 30], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Button", "id": 50, "text": "< Back", "rect": [20, 180, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Button", "id": 51, "text": "Next >", "rect": [75, 180, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Button", "id": 1, "text": "OK", "rect": [130, 180, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON" },
      { "class": "Button", "id": 2, "text": "Cancel", "rect": [185, 180, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" }
    ] }
  }
})";

// A flag's name is one of these prefixes followed by one of the media below, for example
// "IsNaviPaperSizeCanSelectInEnvelope".
const char* const kFlagPrefixes[] = {"IsNaviPaperSizeCanSelectIn", "IsNaviPaperTypeCanSelectIn",
                                     "IsNaviBypassPaperTypeCanSelectIn"};
const char* const kMedia[] = {"Envelope", "Postcard", "Label", "Thick", "Coated", "Long", "Plain", "Other"};

// Gives the wizard its own template, two buttons and three texts, plus the options, macro and
// strings from which its flags and texts are made. The tests then watch the settings and the
// change list while they press buttons.
class NaviDialogTest : public qvtest::DialogsTest {
 protected:
  void SetUp() override {
    qvtest::DialogsTest::SetUp();
    // The base SetUp has just installed its own template, so this one must be installed after it
    // for 301 to be found.
    auto file = plat::ResourceFile::Parse(kNaviTemplate);
    ASSERT_TRUE(file);
    plat::SetExecutableResources(*file);
    data.layout["DLG_D081_Navi"] =
        qvtest::FakeItem(2, "", 301, 0,
                         {"BTN_D081_NAVIBACK", "BTN_D081_NAVINEXT", "TXT_D081_NaviStatus_Step1",
                          "TXT_D081_NaviStatus_Info", "TXT_D081_NaviGuidance_Info"});
    data.layout["BTN_D081_NAVIBACK"] = qvtest::FakeItem(14, "NaviBack", 50);
    data.layout["BTN_D081_NAVINEXT"] = qvtest::FakeItem(14, "NaviNext", 51);
    // This caption and the status text in the next line share the feature NaviStatus and differ in
    // their control numbers, yet they show different strings: 31113 here, and the step's own text
    // there.
    data.layout["TXT_D081_NaviStatus_Step1"] = qvtest::FakeItem(5, "NaviStatus", 31103);
    data.layout["TXT_D081_NaviStatus_Info"] = qvtest::FakeItem(5, "NaviStatus", 31109);
    data.layout["TXT_D081_NaviGuidance_Info"] = qvtest::FakeItem(5, "NaviGuidance", 31151);
    for (const char* f : {"NaviBack", "NaviNext", "NaviStatus"}) data.features[f].display = u"x";
    data.features["NaviGuidance"].options = {{"UseTray1", u"Load the paper in tray 1."}};
    data.features["NaviMediaType"].options = {{"Envelope", u"Envelopes"}, {"Plain", u"Plain"}};
    data.features["OutputPaperSize"].options = {{"A4", u"A4"}, {"Env10", u"Env10"}};
    data.features["PaperType"].options = {{"Plain", u"Plain"}};
    data.features["BypassPaperType"].options = {{"Plain", u"Plain"}};
    // Names Env10 as the size behind the Envelope flag for paper sizes. While Env10 is dimmed the
    // flag comes out "False", otherwise "True".
    data.macros["@CM_PaperSize_Fixed_CanSelectWhen_Navi_Media_Envelope"] = {"Env10"};
    // Strings 31110 to 31112 are the status texts of the first, second and third step.
    data.strings[31110] = u"Choose the kind of paper.";
    data.strings[31111] = u"Choose the size and tray.";
    data.strings[31112] = u"Load the paper.";
    data.strings[31113] = u"Media";
    // The assignment replaces the whole map. The step starts at "page2" and the open flag at
    // "False", so the values seen after opening must have been set by the wizard.
    data.settings = {{"NaviStatus", "page2"},
                     {"IsOpenNaviDialog", "False"},
                     {"NaviMediaType", "Envelope"},
                     {"NaviGuidance", "UseTray1"},
                     {"PDLKind", "PCL"},
                     {"FitToNewPage", "On"},
                     {"pfsst_UseToolTip", "Off"}};
  }
  std::string Envelope() { return data.settings["IsNaviPaperSizeCanSelectInEnvelope"]; }
  void ExpectAllFlagsFalse() {
    int flags = 0;
    for (const char* prefix : kFlagPrefixes) {
      for (const char* medium : kMedia) {
        EXPECT_EQ(data.settings[std::string(prefix) + medium], "False") << prefix << medium;
        ++flags;
      }
    }
    // Three prefixes times eight media make 24; the count guards against a name list that was
    // shortened by mistake.
    EXPECT_EQ(flags, 24);
  }
  // Pumps the queue after the click, so that messages posted by the handler are dealt with before
  // the next check reads the settings.
  static void Press(HWND window, int id) {
    plat::Click(GetDlgItem(window, id));
    plat::PumpMessages();
  }
  static std::u16string Text(HWND window, int id) { return plat::WindowText(GetDlgItem(window, id)); }
};

// Looks at the state right after opening, then cancels from the second step, so that the return to
// "page1" is a real change.
TEST_F(NaviDialogTest, OpeningMarksItOpenAtTheFirstStepAndCancelResetsEverything) {
  // The media type the rules constrain gives way at opening.
  data.features["NaviMediaType"].option_kinds = {{"Envelope", Qvpf::kConstraintDimout}};
  auto dialog = Make("DLG_D081_Navi");
  ASSERT_TRUE(dynamic_cast<Qvpf::CDlgNavi*>(dialog.get()));
  EXPECT_TRUE(dialog->IsToolTipEnabled()) << "whatever pfsst_UseToolTip says";
  const INT_PTR result = Run(*dialog, [&](HWND window) {
    EXPECT_EQ(data.settings["IsOpenNaviDialog"], "True");
    EXPECT_EQ(data.settings["NaviStatus"], "page1");
    // Envelope was selected but is dimmed by the rules, so opening moves the selection to Plain,
    // the other option.
    EXPECT_EQ(data.settings["NaviMediaType"], "Plain");
    EXPECT_EQ(Envelope(), "True") << "computed at opening";
    EXPECT_EQ(Text(window, 31109), u"Choose the kind of paper.");
    EXPECT_EQ(Text(window, 31103), u"Media");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, 31151)));
    Press(window, 51);
    Press(window, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(data.changes.front(), "IsOpenNaviDialog=True") << "through the constraint handler";
  EXPECT_EQ(data.settings["NaviStatus"], "page1");
  EXPECT_EQ(data.settings["IsOpenNaviDialog"], "False");
  // The flags are checked after the dialog object is destroyed, since their reset is tied to its
  // end and not to Cancel.
  dialog.reset();
  ExpectAllFlagsFalse();
}

// One press of Next on the first step passes through two intermediate states before "page2". The
// effects change the rules at each state and note the flag, which shows that it is computed anew
// in between.
TEST_F(NaviDialogTest, NextPassesBothConstraintStatesWithTheFlagsComputedForEach) {
  // The envelope size is dimmed only while the paper sizes are constrained.
  std::vector<std::string> seen;
  data.effects["NaviStatus=page2_doConst_paperSize"] = [&] {
    data.features["OutputPaperSize"].option_kinds = {{"Env10", Qvpf::kConstraintDimout}};
  };
  data.effects["NaviStatus=page2_doConst_paperType"] = [&] {
    // At this point the flag reflects the paper-size state, in which Env10 is dimmed, so "False"
    // is noted. Lifting the dimming below makes the next computation give "True", which the effect
    // for "page2" notes.
    seen.push_back("flag at paperType: " + Envelope());
    data.features["OutputPaperSize"].option_kinds.clear();
  };
  data.effects["NaviStatus=page2"] = [&] { seen.push_back("flag at page2: " + Envelope()); };
  auto dialog = Make("DLG_D081_Navi");
  ASSERT_TRUE(dialog);
  Run(*dialog, [&](HWND window) {
    // Drops the changes recorded at opening, so the list compared at the end begins with the first
    // Next.
    data.changes.clear();
    Press(window, 51);
    EXPECT_EQ(data.settings["NaviStatus"], "page2");
    EXPECT_EQ(Text(window, 31109), u"Choose the size and tray.");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, 31151)));
    Press(window, 51);
    EXPECT_EQ(data.settings["NaviStatus"], "page3");
    EXPECT_EQ(Text(window, 31109), u"Load the paper.");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, 31151)));
    EXPECT_EQ(Text(window, 31151), u"Load the paper in tray 1.");
    // Once past the last step Next does nothing.
    Press(window, 51);
    Press(window, IDOK);
  });
  // The third Next adds no entry. The return to "page1" is missing here too, although the setting
  // shows it, while the closing of the open flag is recorded.
  EXPECT_EQ(data.changes,
            (std::vector<std::string>{"NaviStatus=page2_doConst_paperSize", "NaviStatus=page2_doConst_paperType",
                                      "NaviStatus=page2", "NaviStatus=page3", "IsOpenNaviDialog=False"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"flag at paperType: False", "flag at page2: True"}));
  EXPECT_EQ(data.settings["NaviStatus"], "page1");
  EXPECT_EQ(data.settings["IsOpenNaviDialog"], "False");
}

// Uses a marker value to see when the flags are computed, then closes with OK on the second step
// to show what that leaves behind.
TEST_F(NaviDialogTest, BackRecomputesTheFlagsFromTheSecondStepOnlyAndOkClosesOnlyOnTheThird) {
  auto dialog = Make("DLG_D081_Navi");
  ASSERT_TRUE(dialog);
  const INT_PTR result = Run(*dialog, [&](HWND window) {
    Press(window, 51);
    Press(window, 51);
    ASSERT_EQ(data.settings["NaviStatus"], "page3");
    // "Kept" is a value the computation never gives in these tests, so it survives exactly as long
    // as the flags are not recomputed.
    data.settings["IsNaviPaperSizeCanSelectInEnvelope"] = "Kept";
    Press(window, 50);
    EXPECT_EQ(data.settings["NaviStatus"], "page2");
    EXPECT_EQ(Envelope(), "Kept") << "Back from the third step keeps the flags";
    Press(window, 50);
    EXPECT_EQ(data.settings["NaviStatus"], "page1");
    EXPECT_EQ(Envelope(), "True") << "Back from the second step recomputes them";
    // On the first step Back has nowhere to go and leaves the step as it is.
    Press(window, 50);
    EXPECT_EQ(data.settings["NaviStatus"], "page1");
    // OK before the third step leaves the step and the open flag alone.
    data.changes.clear();
    Press(window, 51);
    // Removes what Next has just recorded, so that an empty list after the run means OK itself
    // changed nothing.
    data.changes.clear();
    Press(window, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(data.changes.empty());
  EXPECT_EQ(data.settings["NaviStatus"], "page2");
  // The dialog has closed with IDOK, yet the open flag and the step stay as they were, because OK
  // resets them on the third step only.
  EXPECT_EQ(data.settings["IsOpenNaviDialog"], "True");
  // Destroying the object still sets the flags to "False", even though this OK reset nothing.
  dialog.reset();
  ExpectAllFlagsFalse();
}

}  // namespace
