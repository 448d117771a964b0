// The print margins dialog's controls: the sides that the landscape turn
// maps (label of the placed side, value of the turned one), the pair limit
// against the entry's paper in both orientations with message 50 and the
// edit undone, the printable margins shown while margins are not specified,
// the entry list's texts, and the paper-size handler that hides sizes other
// entries use and resets an entry's margins side by side.
#include "ui/dialogcontrols/margin_controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "constraints/cst_info.h"
#include "features/paper_info.h"
#include "platform/controls.h"
#include "platform/user.h"
#include "platform/window.h"
#include "support/fake_model.h"
#include "tests/ui/controls/edit_box_fixture.h"
#include "tests/ui/dialogcontrols/text_entry_util.h"

namespace {

using Qvpf::CSpinEditBox_MarginBottom;
using Qvpf::CSpinEditBox_MarginLeft;
using Qvpf::CSpinEditBox_MarginRight;
using Qvpf::CSpinEditBox_MarginTop;
using Qvpf::CSpinEditBox_PrintMargins;

// A4 of 210 by 297 mm with printable-area margins of 4 mm left, 5 mm top,
// 6 mm right and 7 mm bottom, in micrometres.
class MarginsModel : public Qvpf::test::FakeModel {
 public:
  MarginsModel() {
    SetOptionAttr("PaperSize", "A4", "PaperDimension", {"210000", "297000"});
    // The values are the bottom, top, right and left edges of the printable area, measured from
    // the top left corner of the sheet. The bottom margin is 297000 - 290000 = 7000 and the right
    // one 210000 - 204000 = 6000, while 5000 and 4000 are the top and left margins as they stand.
    SetOptionAttr("PaperSize", "A4", "ImageableArea", {"290000", "5000", "204000", "4000"});
  }
};

class MarginsDataMgr : public qvtest::RelatedDataMgr {
 public:
  // The manager hands out a pointer to its own member, so the model lives as long as the fixture's
  // data and must not be deleted by a caller.
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return &model; }
  MarginsModel model;
};

// Holds one edited entry on A4 with every margin at 10.0 mm. Tests change the settings first and
// then call Open, which builds one margin box on the dialog's edit item 60.
class MarginControlsTest : public qvtest::EditBoxTestOf<MarginsDataMgr> {
 protected:
  void SetUp() override {
    EditBoxTestOf::SetUp();
    static const char* const kSides[] = {"Left", "Right", "Top", "Bottom"};
    for (int n = 1; n <= 2; ++n) {
      for (const char* side : kSides) {
        const std::string name = "MarginsEntry" + std::to_string(n) + "_" + side;
        data.features[name].display = u"Margin " + Qvpf::Utf8ToWide(side);
        data.features[name].attributes["*MinValue:"] = {"0"};
        // Margins are stored in tenths of a millimetre. The maximum of 3000 lies above both sides
        // of A4 (2100 and 2970), so a refusal in the pair tests comes from the paper check and not
        // from this range.
        data.features[name].attributes["*MaxValue:"] = {"3000"};
        data.settings[name] = "100";
      }
    }
    for (const char* side : kSides) {
      // The layout binds each box to the entry being edited, entry 2 here.
      data.layout[std::string("SPN_D071_MarginsEntry_") + side] =
          qvtest::FakeItem(19, std::string("MarginsEntry2_") + side, 0);
    }
    // Only one side may own item 60 at a time. Open moves this binding to the side a test asks
    // for.
    data.layout["SPN_D071_MarginsEntry_Left"].resource = 60;
    data.settings["MarginsEntry2_PaperSize"] = "A4";
    // Entry 1 has no paper, which gives the tests an entry whose margins have nothing to be
    // checked against.
    data.settings["MarginsEntry1_PaperSize"] = "NotDefined";
    // The selected entry is named by its paper-size setting, so the pair check looks up A4 through
    // this value. Selecting another entry changes the paper without changing which margins the
    // boxes edit, as the layout stays bound to entry 2.
    data.settings["MarginsEntryList"] = "MarginsEntry2_PaperSize";
    data.settings["Orientation"] = "Portrait";
    data.settings["SpecifyMargins"] = "On";
    data.settings["Margins"] = "Custom";
    data.settings["Units"] = "Millimeter";
    data.settings["DecimalComma"] = ".";
    // Messages50 recognises the message by this caption. Changing the text here without changing
    // it there would make the count stay at zero.
    data.strings[4107] = u"Margins";
    data.strings[4108] = u"The margins leave no room on the paper.";
  }
  // A margin box of the placed side, bound at the edit item 60.
  template <class Box>
  std::unique_ptr<Box> Open(const char* side, const char* word) {
    // Clears whatever an earlier Open in the same test left behind, so that a single layout entry
    // points at item 60 when the new box is built.
    for (const char* other : {"Left", "Right", "Top", "Bottom"}) {
      data.layout[std::string("SPN_D071_MarginsEntry_") + other].resource = 0;
    }
    data.layout[std::string("SPN_D071_MarginsEntry_") + side].resource = 60;
    auto box = std::make_unique<Box>(&owner, &data, dialog, std::string("SPN_D071_MarginsEntry_") + side, 1, 10, true);
    // The tests pass "Portrait" for the Left and Right boxes and "Landscape" for the Top and
    // Bottom ones. The word matters for orientations that are neither, where the two kinds of box
    // behave differently.
    box->SetOrientationWord(word);
    // A function that returns a value cannot use the ASSERT macros, since they return without one,
    // so a failed Initialize is reported here and the test goes on.
    EXPECT_TRUE(box->Initialize(nullptr));
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    box->OnInitDialog(init);
    return box;
  }
  std::u16string Text() { return plat::WindowText(Item(60)); }
  // Types the text and leaves the box.
  void TypeAndLeave(Qvpf::CCtrlBase& box, const std::u16string& text) {
    qvtest::TypeInto(Item(60), text);
    // The focus really moves to the OK button before the kill-focus notification is passed on by
    // hand, so the window state agrees with the message the box receives.
    SetFocus(Item(IDOK));
    Qvpf::CMsgInfo leave = KillFocus();
    box.OnCommand(leave);
    // Messages that were posted while the edit was committed are handled here, before the caller
    // reads the text or the settings.
    plat::PumpMessages();
  }
  std::size_t Messages50() {
    std::size_t count = 0;
    // The comparison yields 0 or 1, so the sum is the number of recorded boxes with the caption
    // set up under string 4107. Boxes with another caption are not counted.
    for (const auto& box : plat::MessageBoxes()) count += box.caption == u"Margins";
    return count;
  }
};

// The turn is a cycle: Left to Bottom, Bottom to Right, Right to Top, Top to Left. Opposite sides
// stay opposite, so Left and Right become Bottom and Top and the pair check still adds two margins
// that face each other. A name without a side comes back unchanged.
TEST_F(MarginControlsTest, TheTurnReplacesTheFirstSideInTheNameWithWhatFollowsIt) {
  EXPECT_EQ(Qvpf::TurnMarginSide("MarginsEntry2_Left"), "MarginsEntry2_Bottom");
  EXPECT_EQ(Qvpf::TurnMarginSide("MarginsEntry2_Right"), "MarginsEntry2_Top");
  EXPECT_EQ(Qvpf::TurnMarginSide("Margins_Top"), "Margins_Left");
  EXPECT_EQ(Qvpf::TurnMarginSide("Margins_Bottom"), "Margins_Right");
  EXPECT_EQ(Qvpf::TurnMarginSide("Margins"), "Margins");
}

TEST_F(MarginControlsTest, InLandscapeTheLeftBoxShowsTheLeftLabelAndEditsTheBottomMargin) {
  data.settings["Orientation"] = "Landscape";
  // 155 differs from the 100 stored for the other sides, so the text 15.5 can only come from the
  // bottom margin.
  data.settings["MarginsEntry2_Bottom"] = "155";
  auto box = Open<CSpinEditBox_MarginLeft>("Left", "Portrait");
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  box->Update(refresh);
  EXPECT_EQ(box->GetDspInfo()->GetFeatureName(), "MarginsEntry2_Bottom");
  EXPECT_EQ(box->GetDspInfo()->GetDisplayName(), u"Margin Left");
  EXPECT_EQ(Text(), u"15.5");
  TypeAndLeave(*box, u"20.0");
  EXPECT_EQ(data.settings["MarginsEntry2_Bottom"], "200");
  // The left margin is checked as well, because a box that wrote to the side in its layout name
  // would change this setting instead of the bottom one.
  EXPECT_EQ(data.settings["MarginsEntry2_Left"], "100");
  // Back in portrait the box follows at the next refresh.
  data.settings["Orientation"] = "Portrait";
  box->Update(refresh);
  EXPECT_EQ(box->GetDspInfo()->GetFeatureName(), "MarginsEntry2_Left");
  EXPECT_EQ(Text(), u"10.0");
}

TEST_F(MarginControlsTest, AnOddOrientationTurnsTheLeftAndRightBoxesButNotTheTopAndBottomSides) {
  // "Rotated" is neither portrait nor landscape, so it tells a test for "not portrait" apart from
  // a test for "landscape". The top box uses the first for its display information and the second
  // for its stored margin.
  data.settings["Orientation"] = "Rotated";
  data.settings["MarginsEntry2_Right"] = "300";  // the top box's pair, unturned
  data.settings["MarginsEntry2_Left"] = "2500";  // the turned pair of the top box
  auto top = Open<CSpinEditBox_MarginTop>("Top", "Landscape");
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  top->Update(refresh);
  // The display information turns whenever the orientation is not portrait.
  EXPECT_EQ(top->GetDspInfo()->GetFeatureName(), "MarginsEntry2_Left");
  // The per-side operations of the top box do not: its stored side is the
  // top, its pair the bottom.
  data.settings["MarginsEntry2_Top"] = "40";
  // 40 and 60 differ from each other and from the values of the left and right margins, so the
  // number returned by GetStoredMargin shows which side was read.
  data.settings["MarginsEntry2_Bottom"] = "60";
  EXPECT_EQ(top->GetStoredMargin(), 40);
  // Opening the left box takes item 60 away from the top box in the layout. The top box still
  // exists but is not used after this point.
  auto left = Open<CSpinEditBox_MarginLeft>("Left", "Portrait");
  EXPECT_EQ(left->GetStoredMargin(), 60) << "the left box edits the bottom";
}

TEST_F(MarginControlsTest, APairMustStayBelowThePaperAcrossItInBothOrientations) {
  // A4 is 2100 wide and 2970 long in tenths of a millimetre.
  struct Case {
    const char* orientation;
    const char* side;
    const char* word;
    const char* pair_setting;  // the stored other margin of the pair
    const char* edited;        // the setting the box writes
    const char16_t* typed;
    bool accepted;
  };
  // The pair must sum to less than the paper, and equality is refused. With 1000 stored opposite,
  // 109.9 gives 1000 + 1099 = 2099 and passes the width of 2100, while 110.0 gives exactly 2100
  // and fails. Along the length 1000 + 1969 = 2969 passes and 2970 fails. In landscape the left
  // box edits the bottom margin, so its limit is the length of 2970 and its partner is the top
  // margin.
  const Case cases[] = {
      {"Portrait", "Left", "Portrait", "MarginsEntry2_Right", "MarginsEntry2_Left", u"109.9", true},
      {"Portrait", "Left", "Portrait", "MarginsEntry2_Right", "MarginsEntry2_Left", u"110.0", false},
      {"Portrait", "Right", "Portrait", "MarginsEntry2_Left", "MarginsEntry2_Right", u"110.0", false},
      {"Portrait", "Top", "Landscape", "MarginsEntry2_Bottom", "MarginsEntry2_Top", u"196.9", true},
      {"Portrait", "Top", "Landscape", "MarginsEntry2_Bottom", "MarginsEntry2_Top", u"197.0", false},
      {"Landscape", "Left", "Portrait", "MarginsEntry2_Top", "MarginsEntry2_Bottom", u"196.9", true},
      {"Landscape", "Left", "Portrait", "MarginsEntry2_Top", "MarginsEntry2_Bottom", u"197.0", false},
      {"Landscape", "Bottom", "Landscape", "MarginsEntry2_Left", "MarginsEntry2_Right", u"110.0", false},
      {"Landscape", "Bottom", "Landscape", "MarginsEntry2_Left", "MarginsEntry2_Right", u"109.9", true},
  };
  for (const Case& c : cases) {
    // Messages accumulate over the loop, so without clearing them the expected count of one would
    // be wrong from the second refused case on.
    plat::ClearMessageBoxes();
    for (const char* margin :
         {"MarginsEntry2_Left", "MarginsEntry2_Right", "MarginsEntry2_Top", "MarginsEntry2_Bottom"}) {
      // An accepted case leaves its new value in the settings. All four margins go back to 100
      // before the pair setting is raised, which has to come second or it would be overwritten.
      data.settings[margin] = "100";
    }
    data.settings["Orientation"] = c.orientation;
    data.settings[c.pair_setting] = "1000";
    std::unique_ptr<CSpinEditBox_PrintMargins> box;
    const std::string side = c.side;
    if (side == "Left") box = Open<CSpinEditBox_MarginLeft>(c.side, c.word);
    if (side == "Right") box = Open<CSpinEditBox_MarginRight>(c.side, c.word);
    if (side == "Top") box = Open<CSpinEditBox_MarginTop>(c.side, c.word);
    if (side == "Bottom") box = Open<CSpinEditBox_MarginBottom>(c.side, c.word);
    Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
    box->Update(refresh);
    // Proves that the box shows the setting it is about to edit. Had it picked up the other margin
    // of the pair, the text would be 100.0 and the rest of the case would mean nothing.
    ASSERT_EQ(Text(), u"10.0") << c.orientation << " " << c.side;
    TypeAndLeave(*box, c.typed);
    const std::string where = std::string(c.orientation) + " " + c.side + " " + Qvpf::WideToUtf8(c.typed);
    EXPECT_EQ(Messages50(), c.accepted ? 0u : 1u) << where;
    // The expected setting is the typed text without its decimal point, so 109.9 becomes 1099
    // tenths of a millimetre. This works because every typed text has exactly one decimal. A
    // refused edit must leave the 100 from the reset.
    const std::string stored =
        c.accepted ? Qvpf::WideToUtf8(c.typed).erase(Qvpf::WideToUtf8(c.typed).find('.'), 1) : std::string("100");
    EXPECT_EQ(data.settings[c.edited], stored) << where;
    if (!c.accepted) {
      EXPECT_EQ(Text(), u"10.0") << "the edit is undone: " << where;
    }
  }
}

TEST_F(MarginControlsTest, OtherSizesAndAnEntryWithoutPaperAreNeverChecked) {
  for (const char* entry : {"MarginsEntry_OtherSize", "MarginsEntry1_PaperSize"}) {
    data.settings["MarginsEntryList"] = entry;
    // On A4 this would fail, as 2900 + 100 = 3000 is more than the width of 2100. A result of
    // false therefore shows that no paper was found for the selected entry, not that the margins
    // happened to fit.
    data.settings["MarginsEntry2_Right"] = "2900";
    auto box = Open<CSpinEditBox_MarginLeft>("Left", "Portrait");
    EXPECT_FALSE(box->MarginsExceedPaper()) << entry;
    EXPECT_EQ(box->GetEntryPaperInfo(), nullptr) << entry;
  }
}

TEST_F(MarginControlsTest, ValidationRestoresTheStoredValueAndASpinStepOnlyTells) {
  data.settings["MarginsEntry2_Right"] = "2050";
  auto box = Open<CSpinEditBox_MarginLeft>("Left", "Portrait");
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  box->Update(refresh);
  // 60 + 2050 = 2110 is not below 2100, so validation refuses it. The stored 100 would not fit
  // either (2150), yet it is put back as it is: undoing the edit restores the old value without
  // checking it again.
  qvtest::TypeInto(Item(60), u"6.0");
  EXPECT_FALSE(box->Validate());
  EXPECT_EQ(Messages50(), 1u);
  EXPECT_EQ(Text(), u"10.0");
  EXPECT_EQ(data.settings["MarginsEntry2_Left"], "100");
  // 4.9 + 205.0 stays below the paper.
  qvtest::TypeInto(Item(60), u"4.9");
  EXPECT_TRUE(box->Validate());
  EXPECT_EQ(data.settings["MarginsEntry2_Left"], "49");
  // While margins are not specified the value is kept, not applied.
  data.settings["SpecifyMargins"] = "Off";
  // 3.0 mm would fit beside the 205.0 mm on the right, so the setting stays at 49 because margins
  // are not specified and not because of the paper. Validate still returns true, so such a box
  // does not hold the dialog open.
  qvtest::TypeInto(Item(60), u"3.0");
  EXPECT_TRUE(box->Validate());
  EXPECT_EQ(data.settings["MarginsEntry2_Left"], "49");
}

TEST_F(MarginControlsTest, AnUntouchedMarginKeepsItsStoredValueInEveryUnit) {
  // 4.2 mm shows as 0.17 in, which reads back as 4.3 mm: OK must not write
  // it back.  Every stored value from 0 to 200.0 mm, in both units.
  data.settings["MarginsEntry2_Left"] = "0";
  for (const char* units : {"Millimeter", "Inches"}) {
    data.settings["Units"] = units;
    auto box = Open<CSpinEditBox_MarginRight>("Right", "Portrait");
    int changed = 0;
    for (int stored = 0; stored <= 2000; ++stored) {
      const std::string value = std::to_string(stored);
      data.settings["MarginsEntry2_Right"] = value;
      Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
      // Update loads the new stored value into the box, and Validate follows with no typing in
      // between. A box that always converted its text back would turn 42 into 43 in inches: 42 /
      // 254 is shown as 0.17, and 0.17 * 254 is 43.18.
      box->Update(refresh);
      EXPECT_TRUE(box->Validate());
      // Changes are counted and checked once per unit, so a rounding error gives one failure with
      // a total instead of up to 2001 separate ones.
      if (data.settings["MarginsEntry2_Right"] != value) ++changed;
    }
    EXPECT_EQ(changed, 0) << units;
  }
  data.settings["MarginsEntry2_Right"] = "42";
  // Units is still Inches from the last round of the loop above, which is why the text is 0.17 and
  // not 4.2.
  auto box = Open<CSpinEditBox_MarginRight>("Right", "Portrait");
  EXPECT_EQ(Text(), u"0.17");
  EXPECT_TRUE(box->Validate());
  EXPECT_EQ(data.settings["MarginsEntry2_Right"], "42");
  // A typed margin is read in inches: 0.20 in is 5.1 mm.
  qvtest::TypeInto(Item(60), u"0.20");
  EXPECT_TRUE(box->Validate());
  // 0.20 * 254 is 50.8, which rounds to 51. Once the text has been edited it is converted and
  // stored, in contrast to the untouched 0.17 above.
  EXPECT_EQ(data.settings["MarginsEntry2_Right"], "51");
}

TEST_F(MarginControlsTest, WithoutSpecifiedMarginsTheBoxesAreDisabledAndShowThePrintableMargins) {
  data.settings["SpecifyMargins"] = "Off";
  struct Case {
    const char* side;
    const char* margins;
    const char* units;
    const char16_t* shown;
  };
  // The printable-area margins: 40, 60, 50 and 70 tenths of a millimetre;
  // 60 is 0.24 inch.
  const Case cases[] = {{"Left", "Custom", "Millimeter", u"4.0"}, {"Right", "Custom", "Millimeter", u"6.0"},
                        {"Top", "Custom", "Millimeter", u"5.0"},  {"Bottom", "Custom", "Millimeter", u"7.0"},
                        {"Right", "Custom", "Inches", u"0.24"},   {"Left", "None", "Millimeter", u"0.0"}};
  for (const Case& c : cases) {
    // The stored margins stay at 100, so none of the expected texts can come from the settings,
    // which would give 10.0 mm. With Margins at None the box shows zero instead of the printable
    // margin.
    data.settings["Margins"] = c.margins;
    data.settings["Units"] = c.units;
    std::unique_ptr<CSpinEditBox_PrintMargins> box;
    const std::string side = c.side;
    if (side == "Left") box = Open<CSpinEditBox_MarginLeft>(c.side, "Portrait");
    if (side == "Right") box = Open<CSpinEditBox_MarginRight>(c.side, "Portrait");
    if (side == "Top") box = Open<CSpinEditBox_MarginTop>(c.side, "Landscape");
    if (side == "Bottom") box = Open<CSpinEditBox_MarginBottom>(c.side, "Landscape");
    Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
    box->Update(refresh);
    EXPECT_EQ(Text(), c.shown) << c.side << " " << c.margins << " " << c.units;
    EXPECT_FALSE(IsWindowEnabled(Item(60))) << c.side;
    // The style bit belongs to the control itself. IsWindowVisible would also depend on whether
    // the parent dialog is shown, so it could not tell a hidden box from a hidden dialog.
    EXPECT_TRUE(GetWindowLongPtrW(Item(60), GWL_STYLE) & WS_VISIBLE) << "shown: " << c.side;
    // Typing is not committed.
    Qvpf::CMsgInfo leave = KillFocus();
    EXPECT_EQ(box->CommitText(leave), 0);
  }
}

// The entry list's line texts.
class EntryList : public Qvpf::CListBox_MarginsEntry {
 public:
  using CListBox_MarginsEntry::CListBox_MarginsEntry;
  // Line numbers start at 0 and follow the order of the feature's options.
  std::u16string Line(UINT line) { return GetLineText(line); }
};

TEST_F(MarginControlsTest, TheEntryListShowsEachEntrysPaperBaseName) {
  data.features["MarginsEntryList"].display = u"Entries";
  // The option labels 1, 2 and O match none of the expected texts, so a list that fell back to
  // them would fail on every line.
  data.features["MarginsEntryList"].options = {
      {"MarginsEntry1_PaperSize", u"1"}, {"MarginsEntry2_PaperSize", u"2"}, {"MarginsEntry_OtherSize", u"O"}};
  data.features["PaperSize"].option_attributes["A4"]["DisplayNameBase"] = {"A4 base"};
  // Entry 1 has no paper, and its line takes the text of the NotDefined option from this feature,
  // the only place in the setup that has it.
  data.features["MarginsEntry_OtherSize"].options = {{"NotDefined", u"(not used)"}};
  data.strings[35407] = u"Other sizes";
  data.layout["LST_D071_MarginsEntryList"] = qvtest::FakeItem(11, "MarginsEntryList", 60);
  EntryList list(&owner, &data, dialog, "LST_D071_MarginsEntryList");
  ASSERT_TRUE(list.Initialize(nullptr));
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  list.Update(refresh);
  EXPECT_EQ(list.Line(0), u"(not used)");
  EXPECT_EQ(list.Line(1), u"A4 base");
  EXPECT_EQ(list.Line(2), u"Other sizes");
}

TEST_F(MarginControlsTest, ThePaperSizeHandlerHidesSizesOfOtherEntriesAndResetsTheMarginsOfANewSize) {
  data.settings["MarginsEntry1_PaperSize"] = "A3";
  // Entry 3 has no paper. NotDefined must not be hidden on its account, since several entries may
  // be without a size at once.
  data.settings["MarginsEntry3_PaperSize"] = "NotDefined";
  data.settings["MarginsEntry4_PaperSize"] = "Letter";
  data.features["MarginsEntry2_Left"].attributes["DefaultOption"] = {"11"};
  data.features["MarginsEntry2_Right"].attributes["DefaultOption"] = {"12"};
  data.features["MarginsEntry2_Bottom"].attributes["DefaultOption"] = {"14"};  // no default for the top
  Qvpf::CCstHandler_PrintMarginsPaperSize handler(data.GetConstraintHandler(), &data);
  Qvpf::CCstOptionsInfo info;
  // Entry 2 loses A3 (entry 1) and Letter (entry 4). Its own A4 stays available, as does
  // NotDefined.
  ASSERT_TRUE(handler.GetOptionsInfo(nullptr, 0, "MarginsEntry2_PaperSize", info));
  std::map<std::string, int> kinds;
  // Going through a map makes the comparison independent of the order in which the handler lists
  // the sizes. The map is compared as a whole, so an extra hidden size would fail as well.
  for (const auto& record : info.GetList()) kinds[record.option] = record.state;
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"A3", Qvpf::kConstraintHide}, {"Letter", Qvpf::kConstraintHide}}));
  // Entry 1 may keep its own size.
  Qvpf::CCstOptionsInfo own;
  handler.GetOptionsInfo(nullptr, 0, "MarginsEntry1_PaperSize", own);
  for (const auto& record : own.GetList()) EXPECT_NE(record.option, "A3");

  Qvpf::CFinalSolutionsInfo solutions;
  // B5 differs from the stored A4, so each margin with a default gets a solution. The top margin
  // has none and is left out rather than set to an empty value. The solutions are compared as a
  // vector, so their order of left, right, bottom counts too.
  handler.FindSolutions(nullptr, 0, "MarginsEntry2_PaperSize", "B5", solutions);
  EXPECT_EQ(solutions.GetSolutions(),
            (std::vector<Qvpf::CFinalSolutionsInfo::Solution>{
                {"MarginsEntry2_Left", "11"}, {"MarginsEntry2_Right", "12"}, {"MarginsEntry2_Bottom", "14"}}));
  Qvpf::CFinalSolutionsInfo same;
  // Choosing the size that is already stored is no change, and the margins the user has set for it
  // must survive.
  handler.FindSolutions(nullptr, 0, "MarginsEntry2_PaperSize", "A4", same);
  EXPECT_TRUE(same.GetSolutions().empty());

  Qvpf::CWhyCstInfo why;
  // The two queries have to agree: where FindSolutions returns margins to reset, the change is
  // reported as a silent one, and where it returns nothing there is no constraint.
  handler.CheckChangeAndClear(nullptr, 0, "MarginsEntry2_PaperSize", "B5", why);
  EXPECT_EQ(why.GetKind(), Qvpf::kConstraintSilentChange);
  Qvpf::CWhyCstInfo unchanged;
  handler.CheckChangeAndClear(nullptr, 0, "MarginsEntry2_PaperSize", "A4", unchanged);
  EXPECT_EQ(unchanged.GetKind(), Qvpf::kConstraintNone);
}

// A dialog of one drop-down list (80) for the paper-size combo.
constexpr char kComboTemplate[] = R"({
  "format": "qv-resources",
  "dialogs": {
    "101": { "caption": "Margins", "rect": [0, 0, 200, 100],
             "style": "WS_POPUP | WS_CAPTION | DS_SETFONT", "font": { "size": 8, "face": "MS Shell Dlg" },
             "items": [
      { "class": "ComboBox", "id": 80, "text": "", "rect": [5, 5, 100, 60], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST" }
    ] }
  }
})";

TEST_F(MarginControlsTest, ANewPaperSizeOfAnEntryResetsItsMarginsButAFirstChoiceDoesNot) {
  auto file = plat::ResourceFile::Parse(kComboTemplate);
  ASSERT_TRUE(file);
  // The dialog is created with a null instance, so its template is looked up among the
  // executable's resources. They have to be in place before the CreateDialogParamW call.
  plat::SetExecutableResources(*file);
  HWND combo_dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(101), nullptr, &qvtest::PlainDialogProc, 0);
  ASSERT_TRUE(combo_dialog);
  data.layout["CMB_D071_MarginsPaperSize"] = qvtest::FakeItem(9, "MarginsEntry2_PaperSize", 80);
  data.features["MarginsEntry2_PaperSize"].display = u"Paper size";
  // The order fixes the list positions that the cases use: position 2 is A3.
  data.features["MarginsEntry2_PaperSize"].options = {{"NotDefined", u"Not used"}, {"A4", u"A4"}, {"A3", u"A3"}};
  for (const char* side : {"Left", "Right", "Top", "Bottom"}) {
    data.features[std::string("MarginsEntry2_") + side].attributes["DefaultOption"] = {"42"};
  }
  struct Case {
    const char* before;
    int chosen;
    const char* margins_after;
  };
  // From A4 to A3 the margins go back to 42; from no size they stay.
  for (const Case& c : {Case{"A4", 2, "42"}, Case{"NotDefined", 2, "100"}}) {
    data.settings["MarginsEntry2_PaperSize"] = c.before;
    data.settings["MarginsEntry2_Left"] = "100";
    data.settings["MarginsEntry2_Bottom"] = "100";
    // Each case builds a new control after the settings are written, so it starts from that case's
    // size. It goes out of scope at the end of the round, before the dialog is destroyed.
    Qvpf::CComboBox_MarginsPaperSize box(&owner, &data, combo_dialog, "CMB_D071_MarginsPaperSize");
    ASSERT_TRUE(box.Initialize(nullptr));
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, combo_dialog);
    box.OnInitDialog(init);
    // CB_SETCURSEL changes the selection without sending CBN_SELCHANGE, so the notification is
    // built and delivered by hand below.
    SendDlgItemMessageW(combo_dialog, 80, CB_SETCURSEL, static_cast<WPARAM>(c.chosen), 0);
    Qvpf::CMsgInfo change(WM_COMMAND, MAKEWPARAM(80, CBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(GetDlgItem(combo_dialog, 80)), combo_dialog);
    box.OnSelChange(change);
    EXPECT_EQ(data.settings["MarginsEntry2_PaperSize"], "A3") << c.before;
    // 100 means the margin was left alone and 42 that it went back to its default. The size itself
    // is stored as A3 in both cases, so only the margins tell a change from a first choice.
    EXPECT_EQ(data.settings["MarginsEntry2_Left"], c.margins_after) << c.before;
    EXPECT_EQ(data.settings["MarginsEntry2_Bottom"], c.margins_after) << c.before;
  }
  DestroyWindow(combo_dialog);
}

}  // namespace
