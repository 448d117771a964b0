// The poster check (the change kind of every grid, paper and zoom case,
// computed without 32-bit overflow; the message of each kind, the opening
// variants without a parent), the poster handler's action, the centre-margin
// text and the sheets-per-subset question.
#include "ui/dialogcontrols/poster_controls.h"

#include <gtest/gtest.h>

#include "constraints/cst_message.h"
#include "platform/user.h"
#include "platform/window.h"
#include "support/fake_model.h"
#include "tests/ui/controls/edit_box_fixture.h"
#include "ui/shell/display/msg_info.h"

namespace {

// The device model of the check's papers; options it sets go to the data
// manager's settings, as the real manager's do.
class PaperModel : public Qvpf::test::FakeModel {
 public:
  // Keeps a pointer to a map it does not own, so the map has to outlive the model. A copied model
  // would still write into the first one's map.
  explicit PaperModel(std::map<std::string, std::string>* target) : settings(target) {}
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    (*settings)[feature] = option;
    return S_OK;
  }
  // A paper of this printable width and height (the imageable area from
  // 1000 in each direction).
  void AddPaper(const std::string& name, long width, long height) {
    // The printable size has to come out of the area's limits: for A4 the first entry is 281000
    // and the third 201000, and less 1000 each they give the height 280000 and the width 200000.
    SetOptionAttr("PaperSize", name, "PaperDimension", {std::to_string(width + 2000), std::to_string(height + 2000)});
    SetOptionAttr("PaperSize", name, "ImageableArea",
                  {std::to_string(height + 1000), "1000", std::to_string(width + 1000), "1000"});
  }
  std::map<std::string, std::string>* settings;
};

class PosterDataMgr : public qvtest::RelatedDataMgr {
 public:
  // The settings map is inherited, so it already exists when the model takes its address.
  PosterDataMgr() : model(&settings) {}
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return &model; }
  PaperModel model;
};

// Sets up papers, poster grids and message strings for a poster of 2 x 2 A4 sheets at 100 %. Tests
// change single settings from there and return with Defaults().
class PosterCheckTest : public qvtest::EditBoxTestOf<PosterDataMgr> {
 protected:
  void SetUp() override {
    EditBoxTestOf::SetUp();
    data.model.AddPaper("A4", 200000, 280000);
    data.model.AddPaper("A5", 140000, 200000);
    data.model.AddPaper("Banner", 1000000, 100000);
    data.model.AddPaper("Long", 1200000, 6000000);
    // Has a dimension but no imageable area, so its printable size cannot be worked out.
    data.model.SetOptionAttr("PaperSize", "Blank", "PaperDimension", {"100000", "100000"});
    auto& mode = data.features["PosterMode"];
    mode.display = u"Poster";
    mode.options = {{"2x2", u"2 x 2"}, {"1x2", u"1 x 2"}, {"4x4", u"4 x 4"}, {"Odd", u"Odd"}};
    // The grid is packed into two bytes, and the three entries use the spellings that have to be
    // read: 0x202 is 2 and 2, the decimal 258 is 0x102 and so 1 and 2, and 0X404 has a capital X.
    // "Odd" gets no entry, which makes its grid unknown.
    mode.option_attributes["2x2"]["*DdmMap:"] = {"0x202"};
    mode.option_attributes["1x2"]["*DdmMap:"] = {"258"};
    mode.option_attributes["4x4"]["*DdmMap:"] = {"0X404"};
    // Each feature is shown under its own name. SpecifyZoomValue and PageLayout get no options
    // below, which is why their values appear blank in the expected messages.
    for (const char* feature : {"PaperSize", "OutputPaperSize", "ApplicationZoom", "SpecifyZoomValue", "PageLayout"}) {
      data.features[feature].display = Qvpf::Utf8ToWide(feature);
    }
    data.features["PaperSize"].options = {{"A4", u"A4"}, {"A5", u"A5"}};
    data.features["OutputPaperSize"].options = {{"SameAsPaperSize", u"Same"}, {"A5", u"A5"}};
    data.features["ApplicationZoom"].options = {{"On", u"Zoom on"}};
    Defaults();
    // The pattern for one listed setting. The strings after it come in pairs, a caption and then
    // the heading of its text: 4129 with 4132, 4133 with 4134, 4135 with 4136, 4137 with 4138.
    data.strings[4106] = u"%1: %2\n";
    data.strings[4129] = u"M25";
    data.strings[4132] = u"Cut off after %1 = %2:\n";
    data.strings[4133] = u"M26";
    data.strings[4134] = u"Blank sheets after %1 = %2:\n";
    data.strings[4135] = u"M34";
    data.strings[4136] = u"Cut off:\n";
    data.strings[4137] = u"M35";
    data.strings[4138] = u"Blank sheets:\n";
  }
  // Writes every setting that the rows of the kind test change, so calling it before a row undoes
  // the whole row before.
  void Defaults() {
    data.settings["PDLKind"] = "PLW";
    data.settings["PaperSize"] = "A4";
    data.settings["OutputPaperSize"] = "SameAsPaperSize";
    data.settings["ApplicationZoom"] = "On";
    data.settings["SpecifyZoomValue"] = "100";
    data.settings["PageLayout"] = "Poster";
    data.settings["PosterMode"] = "2x2";
  }
  std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> out;
    for (const auto& box : plat::MessageBoxes()) out.push_back(box.caption + u"|" + box.text);
    return out;
  }
};

// X and Y are what the grid of sheets leaves over: sheets x 100 x printable size, less the paper's
// size x zoom. For the default, X = 200000 x 200 - 200000 x 100 = 20000000, a whole sheet's worth,
// so sheets stay blank and the kind is 4. At 200 % nothing is left over and the kind is 1; at 250
// % X is negative and the kind is 3.
TEST_F(PosterCheckTest, TheKindFollowsTheGridThePapersAndTheZoom) {
  const struct {
    std::vector<std::pair<const char*, const char*>> settings;  // over the defaults: 2 x 2 A4 at 100 %
    // 1 is nothing to report, 2 a grid or paper that cannot be read, 3 a picture that is cut off,
    // 4 sheets that stay blank. "Odd" gives 2 even with the zoom off, so the grid is read before
    // the zoom switch is judged.
    int kind;
    // Wider than 32 bits for the long paper: 6000000 x (400 - 25) is 2250000000, above the signed
    // limit of 2147483647. Both stay 0 where nothing was computed.
    long long x, y;
  } cases[] = {
      // One sheet would do: X = OW x 100, Y = OH x 100.
      {{}, 4, 20000000, 28000000},
      {{{"SpecifyZoomValue", "199"}}, 1, 200000 * 200 - 200000 * 199, 280000 * 200 - 280000 * 199},
      {{{"SpecifyZoomValue", "200"}}, 1, 0, 0},
      {{{"SpecifyZoomValue", "250"}}, 3, -10000000, -14000000},
      // The turned pair: the height within one turned A5 sheet counts even
      // with X < 0 (X = 200000 x 100 - 1000000 x 30, Y = 140000 x 200 - 100000 x 30).
      {{{"PosterMode", "1x2"}, {"PaperSize", "Banner"}, {"OutputPaperSize", "A5"}, {"SpecifyZoomValue", "30"}},
       4,
       -10000000,
       25000000},
      {{{"PosterMode", "1x2"}, {"PaperSize", "Banner"}, {"OutputPaperSize", "A5"}, {"SpecifyZoomValue", "140"}},
       3,
       20000000 - 140000000,
       28000000 - 14000000},
      // 4 x 4 of a long paper at 25 %: Y = 2.25e9 does not wrap.
      {{{"PosterMode", "4x4"}, {"PaperSize", "Long"}, {"SpecifyZoomValue", "25"}}, 4, 450000000, 2250000000LL},
      // Nothing to check, or nothing known.
      {{{"PDLKind", "PCL"}}, 1, 0, 0},
      {{{"ApplicationZoom", "Off"}}, 1, 0, 0},
      {{{"PageLayout", "Booklet"}}, 1, 0, 0},
      {{{"PosterMode", "Odd"}}, 2, 0, 0},
      {{{"PosterMode", "Odd"}, {"ApplicationZoom", "Off"}}, 2, 0, 0},
      {{{"PaperSize", "Unknown"}}, 2, 0, 0},
      {{{"PaperSize", "Blank"}}, 2, 0, 0},
      {{{"OutputPaperSize", "Unknown"}}, 2, 0, 0},
  };
  for (const auto& c : cases) {
    Defaults();
    std::string label;
    for (const auto& [feature, option] : c.settings) {
      data.settings[feature] = option;
      label += std::string(feature) + "=" + option + " ";
    }
    SCOPED_TRACE(label);
    plat::ClearMessageBoxes();
    Qvpf::CCstPosterChecker checker(&data, dialog);
    // Recording succeeds even for papers the model does not know, because it only needs the
    // settings to be readable. The unknown paper shows up in the kind.
    ASSERT_TRUE(checker.SaveState("SpecifyZoomValue", data.settings["SpecifyZoomValue"]));
    EXPECT_EQ(checker.GetChangeKind(), c.kind);
    EXPECT_EQ(checker.GetLastX(), c.x);
    EXPECT_EQ(checker.GetLastY(), c.y);
    checker.NotifyChanges("SpecifyZoomValue", data.settings["SpecifyZoomValue"]);
    // Kinds 1 and 2 stay silent, so a paper that cannot be read never brings up a message.
    EXPECT_EQ(plat::MessageBoxes().size(), c.kind >= 3 ? 1u : 0u);
  }
}

// The checker takes a snapshot of the watched settings with the coming change laid over it, so a
// change can be judged before anything is stored. Each check uses a new checker, so no entries
// carry over.
TEST_F(PosterCheckTest, SaveStateRecordsTheChangeOverTheCurrentSettings) {
  Qvpf::CCstPosterChecker checker(&data, dialog);
  ASSERT_TRUE(checker.SaveState("PosterMode", "4x4"));
  EXPECT_EQ(checker.GetSavedValue("PosterMode"), "4x4");
  EXPECT_EQ(checker.GetSavedValue("PaperSize"), "A4");
  // A setting that is not watched reads as empty and not as an error.
  EXPECT_EQ(checker.GetSavedValue("Copies"), "");
  ASSERT_EQ(checker.GetEntries().size(), 6u);
  // The position matters as well as the content: the messages list the settings in this order.
  EXPECT_EQ(checker.GetEntries()[2].first, "ApplicationZoom");
  EXPECT_EQ(data.settings["PosterMode"], "2x2") << "nothing is written";
  EXPECT_FALSE(checker.IsOpeningCheck());

  data.settings.erase("OutputPaperSize");
  Qvpf::CCstPosterChecker unreadable(&data, dialog);
  EXPECT_FALSE(unreadable.SaveState("PosterMode", "4x4"));
  Qvpf::CCstPosterChecker changing(&data, dialog);
  // OutputPaperSize is still missing from the settings here. It does not matter, because the
  // change itself supplies the value.
  EXPECT_TRUE(changing.SaveState("OutputPaperSize", "A5")) << "the changed setting need not be readable";

  data.settings["PDLKind"] = "PS";
  Qvpf::CCstPosterChecker other(&data, dialog);
  // Succeeds although OutputPaperSize is still missing: for this PDLKind no setting is read, so
  // none can fail and none is recorded.
  EXPECT_TRUE(other.SaveState("PosterMode", "4x4"));
  EXPECT_TRUE(other.GetEntries().empty());
}

// The kind chooses cut off or blank sheets, and the feature chooses the variant. A changed setting
// is named in the heading and left out of the list, while "DocProp" with "OPEN" names none, lists
// all five and has no owner window.
TEST_F(PosterCheckTest, EachKindShowsItsMessageListingTheOtherSettings) {
  const struct {
    const char* zoom;
    const char* feature;
    const char* option;
    // The owner the box is expected to have, not the one passed in: every checker below is given
    // the dialog.
    HWND parent;
    std::u16string box;
  } cases[] = {
      {"250", "PosterMode", "2x2", dialog,
       u"M25|Cut off after Poster = 2 x 2:\nPaperSize: A4\nOutputPaperSize: Same\nApplicationZoom: Zoom on\n"
       u"SpecifyZoomValue: \n"},
      {"100", "PaperSize", "A4", dialog,
       u"M26|Blank sheets after PaperSize = A4:\nOutputPaperSize: Same\nApplicationZoom: Zoom on\n"
       u"SpecifyZoomValue: \nPoster: 2 x 2\n"},
      {"250", "DocProp", "OPEN", nullptr,
       u"M34|Cut off:\nPaperSize: A4\nOutputPaperSize: Same\nApplicationZoom: Zoom on\nSpecifyZoomValue: \n"
       u"Poster: 2 x 2\n"},
      {"100", "DocProp", "OPEN", nullptr,
       u"M35|Blank sheets:\nPaperSize: A4\nOutputPaperSize: Same\nApplicationZoom: Zoom on\nSpecifyZoomValue: \n"
       u"Poster: 2 x 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " at " + c.zoom);
    data.settings["SpecifyZoomValue"] = c.zoom;
    plat::ClearMessageBoxes();
    // The opening check has no window even when the caller gives one.
    Qvpf::CCstPosterChecker checker(&data, dialog);
    ASSERT_TRUE(checker.SaveState(c.feature, c.option));
    checker.NotifyChanges(c.feature, c.option);
    ASSERT_EQ(plat::MessageBoxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], c.box);
    EXPECT_EQ(plat::MessageBoxes()[0].owner, c.parent);
  }
}

// A wrapped handler whose check finds what the test says and whose search
// gives the change itself.
class ScriptedHandler : public qvtest::FakeCstHandler {
 public:
  using qvtest::FakeCstHandler::FakeCstHandler;
  bool CheckChange(DEVMODEW*, DWORD, const std::string&, const std::string&, Qvpf::CWhyCstInfo& why, bool) override {
    // A conflict is added only together with a kind, so a scripted "none" leaves the reason as
    // empty as a check that found nothing.
    if (kind != Qvpf::kConstraintNone) {
      why.SetKind(kind);
      why.AddConflict("PageLayout", "Poster", kind);
    }
    return true;
  }
  bool FindSolutions(DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                     Qvpf::CFinalSolutionsInfo& solutions) override {
    // The change is its own solution, so an action that runs has exactly one setting to write.
    solutions.SetSolution(feature, option);
    return true;
  }
  int kind = Qvpf::kConstraintNone;
};

// The action carries out the change and then runs the poster check on the result. At 250 % the 2 x
// 2 poster is cut off, so that message proves the check ran, and its absence proves that a refused
// change was not checked.
TEST_F(PosterCheckTest, ThePosterActionChecksTheChangesItMade) {
  ScriptedHandler base(&data);
  Qvpf::CCstHandler_Poster handler(&base, &data, dialog);
  Qvpf::CCstMessageCreator creator(&data, u"qvs_str.dll", dialog);
  const struct {
    int kind;
    bool made;
  } cases[] = {
      {Qvpf::kConstraintNone, true}, {Qvpf::kConstraintSilentChange, true}, {Qvpf::kConstraintNotAllow, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Defaults();
    plat::ClearMessageBoxes();
    base.kind = c.kind;
    Qvpf::CWhyCstInfo why;
    auto action = handler.CreateAction("SpecifyZoomValue", "250", why);
    ASSERT_TRUE(dynamic_cast<Qvpf::CConstraintAction_Poster*>(action.get()));
    EXPECT_EQ(action->GetKind(), c.kind);
    // The write goes through data.model, whose SetOptionString puts it into the settings map, so
    // the zoom can be read there on the next line.
    EXPECT_EQ(action->Execute("SpecifyZoomValue", "250", &data.model, why, &handler, &creator), c.made);
    EXPECT_EQ(data.settings["SpecifyZoomValue"], c.made ? "250" : "100");
    // A change made is followed by the cut-off message.
    const auto boxes = Boxes();
    // Only the last box is looked at, because the constraint's own message may come before it.
    // Comparing the caption M25 tells the two apart.
    const bool cut_off = !boxes.empty() && boxes.back().rfind(u"M25|", 0) == 0;
    EXPECT_EQ(cut_off, c.made);
  }
  // A watched setting that cannot be read fails the check of a change made.
  Defaults();
  // The loop ended with kConstraintNotAllow, which would make Execute fail by itself. With none,
  // the failure can only come from the missing PosterMode.
  base.kind = Qvpf::kConstraintNone;
  data.settings.erase("PosterMode");
  Qvpf::CWhyCstInfo why;
  auto action = handler.CreateAction("SpecifyZoomValue", "250", why);
  EXPECT_FALSE(action->Execute("SpecifyZoomValue", "250", &data.model, why, &handler, &creator));
}

// The displayed name of the item serves as a pattern, and %s in it is replaced by the displayed
// name of the MaxBookletNumber option, "15 sheets". If that setting cannot be read, the text is
// left empty, so no bare %s is shown.
TEST_F(PosterCheckTest, TheCentreMarginTextNamesTheSheetLimit) {
  data.layout["TXT_D061_CenterMarginInfo"] = qvtest::FakeItem(5, "CenterMarginInfo", 10);
  data.features["MaxBookletNumber"].options = {{"MaxBookletNum_15", u"15 sheets"}};
  data.settings["MaxBookletNumber"] = "MaxBookletNum_15";
  const struct {
    std::u16string pattern;
    bool readable;
    std::u16string shown;
  } cases[] = {{u"At most %s per subset", true, u"At most 15 sheets per subset"},
               {u"No limit text", true, u"No limit text"},
               {u"At most %s per subset", false, u""}};
  for (const auto& c : cases) {
    data.features["CenterMarginInfo"].display = c.pattern;
    // Nothing puts the setting back, so the unreadable row has to stay the last one.
    if (!c.readable) data.settings.erase("MaxBookletNumber");
    Qvpf::CStaticText_CenterMarginInfo text(&owner, &data, dialog, "TXT_D061_CenterMarginInfo", 0, "");
    ASSERT_TRUE(text.Initialize(nullptr));
    Qvpf::CMsgInfo update(WM_APP + 1, 0, 0, dialog);
    EXPECT_EQ(text.Update(update), 1);
    EXPECT_EQ(plat::WindowText(Item(10)), c.shown);
  }
}

// Sets up a booklet with 10 sheets per subset, a limit of 15 and a finishing that staples, so that
// a single typed number decides whether the question comes up.
class SheetsPerSubsetTest : public PosterCheckTest {
 protected:
  // Also run again by a test for each of its cases.
  void SetUp() override {
    // The window of the case before has to go first, or each repeated run would leave one more
    // dialog behind.
    if (dialog && IsWindow(dialog)) DestroyWindow(dialog);
    PosterCheckTest::SetUp();
    data.layout["SPN_D061_SheetsPerSubsets"] = qvtest::FakeItem(19, "SheetsPerSubsets", 60);
    data.features["SheetsPerSubsets"].display = u"&Sheets";
    data.features["SheetsPerSubsets"].attributes["*MinValue:"] = {"1"};
    // Well above the limit of 15, so 16 is a number the box itself accepts and only the booklet
    // limit objects to.
    data.features["SheetsPerSubsets"].attributes["*MaxValue:"] = {"50"};
    data.features["BookletFinishing"].display = u"Finishing";
    data.features["BookletFinishing"].options = {{"FoldAndStaple", u"Fold and staple"}, {"Off", u"Off"}};
    data.features["FoldingType"].display = u"Folding";
    data.features["FoldingType"].options = {{"Off", u"Off"}};
    data.strings[4013] = u"M08";
    data.strings[4014] = u"%1 = %2 conflicts with:\n";
    data.strings[4015] = u"Change:\n";
    data.settings["SheetsPerSubsets"] = "10";
    data.settings["PageLayout"] = "Booklet";
    data.settings["Divide"] = "CustomSubsets";
    data.settings["BookletFinishing"] = "FoldAndStaple";
    data.settings["FoldingType"] = "BiFoldAndStapleMultiple";
    data.settings["MaxBookletNumber"] = "MaxBookletNum_15";
  }
  // Types the number and leaves the box for another item.
  void Commit(Qvpf::CSpinEditBox_SheetsPerSubsets& box, const char16_t* text) {
    SetDlgItemTextW(dialog, 60, text);
    // The focus moves before the message is handed over, so the box sees the state of a field that
    // has really been left.
    SetFocus(Item(50));
    Qvpf::CMsgInfo leave = KillFocus();
    box.CommitText(leave);
  }
};

// The limit itself is still allowed: 15 is stored without a question, 16 asks. Yes keeps 16 and
// switches finishing and folding off; No puts 10 back in the setting and in the field and leaves
// both others alone.
TEST_F(SheetsPerSubsetTest, ANumberOverTheLimitAsksToSwitchTheFinishingOff) {
  const struct {
    const char16_t* typed;
    std::vector<int> answers;
    std::string sheets, finishing, folding, shown;
    bool asked;
  } cases[] = {
      {u"15", {}, "15", "FoldAndStaple", "BiFoldAndStapleMultiple", "15", false},
      {u"16", {IDYES}, "16", "Off", "Off", "16", true},
      {u"16", {IDNO}, "10", "FoldAndStaple", "BiFoldAndStapleMultiple", "10", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Qvpf::WideToUtf8(c.typed));
    // Run again for each case, because the one before may have changed the number, the finishing
    // and the folding.
    SetUp();
    Qvpf::CSpinEditBox_SheetsPerSubsets box(&owner, &data, dialog, "SPN_D061_SheetsPerSubsets");
    Open(box);
    plat::QueueMessageBoxAnswers(c.answers);
    Commit(box, c.typed);
    EXPECT_EQ(data.settings["SheetsPerSubsets"], c.sheets);
    EXPECT_EQ(data.settings["BookletFinishing"], c.finishing);
    EXPECT_EQ(data.settings["FoldingType"], c.folding);
    EXPECT_EQ(Qvpf::WideToUtf8(plat::WindowText(Item(60))), c.shown);
    ASSERT_EQ(plat::MessageBoxes().size(), c.asked ? 1u : 0u);
    if (c.asked) {
      // The ampersand of "&Sheets" is dropped. The number after it is blank because
      // SheetsPerSubsets has no options to take a text from.
      EXPECT_EQ(Boxes()[0],
                u"M08|Sheets =  conflicts with:\nPageLayout: \nFinishing: Fold and staple\nChange:\n"
                u"Finishing: Off\nFolding: Off\n");
    }
    // The commit posts one refresh; Yes posts the dialog's own besides.
    std::size_t refreshes = 0;
    for (const auto& queued : plat::QueuedMessages()) {
      if (queued.hwnd == dialog && queued.message == WM_APP + 1) ++refreshes;
    }
    EXPECT_EQ(refreshes, c.answers == std::vector<int>{IDYES} ? 2u : 1u);
    // The queue and the recorded boxes are emptied here, so that the next case counts only its
    // own.
    plat::PumpMessages();
    plat::ClearMessageBoxes();
  }
  // Without a readable limit there is none.
  data.settings.erase("MaxBookletNumber");
  EXPECT_FALSE(Qvpf::CheckSheetsPerSubsets(&data));
  data.settings["MaxBookletNumber"] = "MaxBookletNum_15";
  data.settings["SheetsPerSubsets"] = "16";
  // Called directly and without a box, the check answers true when the stored number is over the
  // limit: 16 against 15.
  EXPECT_TRUE(Qvpf::CheckSheetsPerSubsets(&data));
  // The number counts only for "CustomSubsets". With another division the same 16 is not over any
  // limit.
  data.settings["Divide"] = "AutoSubsets";
  EXPECT_FALSE(Qvpf::CheckSheetsPerSubsets(&data));
}

}  // namespace
