// The controls of the special pages' Add dialogs: the page-list check and
// its messages, the page-list box and the OK button that follows it, the
// cover choice's silent switch to "Both", the controls that keep each
// element's own paper while several are edited together, and the defaults
// command of the dialogs.
#include "ui/dialogcontrols/sp_dialog_controls.h"

#include <gtest/gtest.h>

#include "common/code_page_conversion.h"
#include "constraints/cst_info.h"
#include "constraints/final_solutions.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/dialogcontrols/text_entry_util.h"
#include "tests/ui/shell/sample_ui.h"
#include "ui/shell/display/msg_info.h"
#include "ui/specialpages/sp_display_info.h"

namespace {

using Qvpf::CheckPageList;

TEST(SPPageListCheck, ResultsInTheOrderOfTheChecks) {
  // Pages 1 to 20 unless a case says otherwise.
  const struct {
    // The codes: 0 accepted, 1 malformed text, 2 no digit in the whole text, 3 a page out of
    // range, 4 a range that runs backwards, 5 both ends open in one comma part. The digit check
    // looks at the whole text, so "-" alone gives 2, while in "3, -" the digit lets it pass and
    // the open ends give 5. A later part is judged like the first: "2-4, 9-6" gives 4.
    const char16_t* text;
    int code;
    int min_page = 1;
    int max_page = 20;
  } cases[] = {
      {u"", 0},
      {u"3, 5-7, 10-", 0},
      {u"2 - 4", 0},
      {u"2 4", 0},
      {u"-4", 0},
      {u"2-, -4", 0},  // one open bound in each comma part
      {u"2-,4-", 0},
      {u"3,,5", 0},
      {u", ", 2},  // no digit at all
      {u"-", 2},
      {u"21", 3},  // above "*MaxValue:"
      {u"0", 3},   // below "*MinValue:"
      {u"3-21", 3},
      {u"-21", 3},  // a "-" is no sign: 21 is out of range
      {u"99999999999", 3},
      {u"0", 0, 0, 20},  // without "*MinValue:" page 0 is allowed
      {u"1-3-5", 1},
      {u"2- 4-", 1},  // reads as "2-4-"
      {u"3a", 1},
      {u"7-5", 4},
      {u"5--7", 5},  // (5, open end) and (open start, 7) in one part
      {u"3, -", 5},  // a lone "-" opens both ends
      {u"2-4, 9-, -1", 0},
      {u"2-4, 9-6", 4},
  };
  for (const auto& c : cases) {
    const std::u16string text = c.text;
    // No extra text rules are passed, so the 1 for "3a" and "1-3-5" comes from the function's own
    // reading of the text.
    EXPECT_EQ(CheckPageList(text, c.min_page, c.max_page, nullptr), c.code) << std::string(text.begin(), text.end());
  }
}

TEST(SPPageListCheck, TheTextRulesComeBeforeEveryOtherCheck) {
  // One rule refuses every text and the other accepts every text. "-" would otherwise give 2 and
  // "99" would give 3, so a 1 shows that the rule was asked first.
  const Qvpf::PageListRules refuse = [](const std::u16string&) { return false; };
  const Qvpf::PageListRules accept = [](const std::u16string&) { return true; };
  EXPECT_EQ(CheckPageList(u"-", 1, 20, refuse), 1) << "refused before the digit check";
  EXPECT_EQ(CheckPageList(u"99", 1, 20, refuse), 1) << "refused before the range check";
  EXPECT_EQ(CheckPageList(u"", 1, 20, refuse), 0) << "the empty list is never checked";
  // An accepting rule can only let the text go on to the other checks; it does not excuse a page
  // above 20.
  EXPECT_EQ(CheckPageList(u"99", 1, 20, accept), 3);
  // Nothing after a NUL goes unread.
  EXPECT_EQ(CheckPageList(std::u16string(u"52-\0\0x", 6), 1, 99, accept), 1);
}

// The sample printer's page lists start at page 1: page 0 is refused with
// the range message, in both dialogs.
TEST(SPPageListCheck, TheSamplesPageListsRunFromOneTo9999) {
  qvtest::SampleUi ui;
  for (const char* feature : {"InsertPages", "ExceptionPages"}) {
    Qvpf::CDspInfo_Pages info(&ui.data, nullptr);
    // The page limits belong to the named feature, so the name has to be set before they are read.
    ASSERT_TRUE(info.SetFeatureName(feature)) << feature;
    EXPECT_EQ(info.GetMinPage(), 1) << feature;
    EXPECT_EQ(info.GetMaxPage(), 9999) << feature;
    EXPECT_EQ(CheckPageList(u"0", info.GetMinPage(), info.GetMaxPage()), 3) << feature;
    // The start of a range is held to the limits as well: page 0 is refused although 4 lies inside
    // them.
    EXPECT_EQ(CheckPageList(u"0-4", info.GetMinPage(), info.GetMaxPage()), 3) << feature;
    EXPECT_EQ(CheckPageList(u"1-4", info.GetMinPage(), info.GetMaxPage()), 0) << feature;
  }
}

class SPPageBoxTest : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    qvtest::ControlsTest::SetUp();
    plat::ClearMessageBoxes();
    qvtest::AddTextFeature(data, "InsertPages", "64");
    // The limits as the printer data gives them, in text form. They make "10000" the first number
    // above the range.
    data.features["InsertPages"].attributes["*MaxValue:"] = {"9999"};
    data.features["InsertPages"].attributes["*MinValue:"] = {"1"};
    data.layout["EDT_D036_InsertPages"] = qvtest::FakeItem(12, "InsertPages", 60);
    data.layout["BTN_D036_OK"] = qvtest::FakeItem(14, "OK", 1);
    data.features["OK"].display = u"OK";
    // "After" is a position that needs pages, which is what ties the OK button to the list in
    // these tests.
    data.settings["InsertOptions"] = "After";
    data.settings["IsOpenAddInsertsDialog"] = "True";
    // Each string carries its own id, so a caption such as "S4053" shows which message was chosen.
    for (UINT id = 4049; id <= 4056; ++id) data.strings[id] = u"S" + Qvpf::Utf8ToWide(std::to_string(id));
    // Both controls are built on the same data and dialog and get the same WM_INITDIALOG, the box
    // before the button.
    box = std::make_unique<Qvpf::CEditBox_Pages>(&owner, &data, dialog, "EDT_D036_InsertPages");
    ASSERT_TRUE(box->Initialize(nullptr));
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    box->OnInitDialog(init);
    ok = std::make_unique<Qvpf::CButton_AddSPPages>(&owner, &data, dialog, "BTN_D036_OK", "DLG_D036_AddInserts");
    ok->Initialize(nullptr);
    ok->OnInitDialog(init);
  }
  // The controls were built on the fixture's owner, data and dialog, so they are released before
  // the base class takes those down.
  void TearDown() override {
    box.reset();
    ok.reset();
    plat::ClearMessageBoxes();
    qvtest::ControlsTest::TearDown();
  }
  HWND Field() { return GetDlgItem(dialog, 60); }
  // Types into the box and hands the change to it as the dialog does.
  void Type(const std::u16string& text) {
    qvtest::TypeInto(Field(), text);
    Qvpf::CMsgInfo change(WM_COMMAND, MAKEWPARAM(60, 0x0400), reinterpret_cast<LPARAM>(Field()), dialog);
    box->OnCommand(change);
  }
  HWND OkWindow() { return GetDlgItem(dialog, IDOK); }
  std::vector<std::u16string> Captions() {
    std::vector<std::u16string> out;
    for (const auto& m : plat::MessageBoxes()) out.push_back(m.caption);
    return out;
  }

  std::unique_ptr<Qvpf::CEditBox_Pages> box;
  std::unique_ptr<Qvpf::CButton_AddSPPages> ok;
};

TEST_F(SPPageBoxTest, ARefusedListIsNeverWrittenAndShowsItsMessage) {
  // Two parser codes share a caption: "-" has no digit and "10000" is out of range, and both show
  // S4051. The backward range and the double open end have their own, S4053 and S4055.
  const struct {
    const char16_t* text;
    const char16_t* caption;  // empty: accepted
  } cases[] = {
      {u"3, 5-7", u""},   {u"-", u"S4051"},    {u"10000", u"S4051"},
      {u"7-5", u"S4053"}, {u"5--7", u"S4055"}, {u"2-, -4", u""},
  };
  for (const auto& c : cases) {
    // The stored list is put back for every case, because an accepted list replaces it.
    data.settings["InsertPages"] = "8";
    plat::ClearMessageBoxes();
    Type(c.text);
    const bool valid = box->Validate();
    const std::u16string caption = c.caption;
    EXPECT_EQ(valid, caption.empty()) << Qvpf::WideToUtf8(c.text);
    if (caption.empty()) {
      // An accepted list is stored as typed, spaces included; "3, 5-7" is not rewritten.
      EXPECT_EQ(data.settings["InsertPages"], Qvpf::WideToUtf8(c.text));
      EXPECT_TRUE(plat::MessageBoxes().empty());
    } else {
      EXPECT_EQ(data.settings["InsertPages"], "8") << "a refused list keeps the stored one";
      EXPECT_EQ(Captions(), std::vector<std::u16string>{caption});
      EXPECT_EQ(plat::WindowText(Field()), u"8") << "the stored list comes back";
      EXPECT_EQ(GetFocus(), Field());
    }
  }
}

TEST_F(SPPageBoxTest, OkFollowsTheEmptyListOnlyWhilePagesAreNeeded) {
  Type(u"");
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  // The button does not hear of the typing by itself in this test: it is refreshed after each
  // change, as its state is worked out from the settings.
  ok->Update(refresh);
  EXPECT_FALSE(IsWindowEnabled(OkWindow())) << "empty with \"After\"";
  Type(u"4");
  ok->Update(refresh);
  EXPECT_TRUE(IsWindowEnabled(OkWindow()));
  // "Before" takes no list: the box is emptied and OK stays usable.
  data.settings["InsertOptions"] = "Before";
  // "4" was typed just before, so the empty field and the empty setting are the work of this call.
  box->ApplyDisplayState();
  EXPECT_EQ(plat::WindowText(Field()), u"");
  EXPECT_EQ(data.settings["InsertPages"], "");
  ok->ApplyDisplayState();
  EXPECT_TRUE(IsWindowEnabled(OkWindow()));
}

}  // namespace

namespace {

// A wrapped handler whose rules let every change through and ask for
// nothing more.
class PassingHandler : public qvtest::FakeCstHandler {
 public:
  using qvtest::FakeCstHandler::FakeCstHandler;
  // Reports an ordinary change. A test that finds kConstraintSilentChange instead knows that the
  // handler around this one has set it.
  bool CheckChange(DEVMODEW*, DWORD, const std::string&, const std::string&, Qvpf::CWhyCstInfo& why, bool) override {
    why.SetKind(Qvpf::kConstraintChange);
    return true;
  }
  bool FindSolutions(DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                     Qvpf::CFinalSolutionsInfo& solutions) override {
    // Returns the requested change alone, so all further solutions come from the handler under
    // test.
    solutions.SetSolution(feature, option);
    return true;
  }
};

class SPPaperControlsTest : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    qvtest::ControlsTest::SetUp();
    // Fills the same settings for both papers: the bare names are the first paper and the names
    // ending in "2nd" the second.
    for (const std::string suffix : {"", "2nd"}) {
      data.settings["SPPaperSize" + suffix] = "A4";
      data.settings["SPPaperColor" + suffix] = "White";
      data.settings["SPPaperType" + suffix] = "Plain";
      data.settings["SPTray8Inserter" + suffix] = "On";
      data.settings["OpenSPAdvancedPaperSelection" + suffix] = "Off";
      data.settings["SPCustomPageWidth" + suffix] = "2100";
      data.settings["SPCustomPageLength" + suffix] = "2970";
      data.features["SPPaperSize" + suffix].options = {
          {"A4", u"A4"}, {"A3", u"A3"}, {"SpecifySize", u"Custom (%s x %s mm) %d%%"}};
    }
    // The second paper gets its own custom size, so text or a copy that took the wrong paper would
    // show. The values are tenths of a millimetre: 1480 by 2100 is shown as 148 x 210.
    data.settings["SPCustomPageWidth2nd"] = "1480";
    data.settings["SPCustomPageLength2nd"] = "2100";
    data.strings[54210] = u"Keep";
  }
  // Two inserts selected and edited together.
  void EditTwoInserts() {
    // The list is reached through GetSPDisplayInfoMap() and not through the fixture's data, so a
    // test that needs the single-paper state again has to clear that map itself.
    auto& list = *Qvpf::GetSPDisplayInfo(Qvpf::GetSPDisplayInfoMap(), 0);
    for (int page : {2, 6}) {
      list.Elements().push_back(std::make_unique<Qvpf::CSP_InsertElement>(
          "After", "A4", "White", "Plain", "Off", "Millimeter", 1, page, 2970, 2100, Qvpf::kSPSelected));
    }
    list.SetEditMode(4);
  }
};

TEST_F(SPPaperControlsTest, TheSwitchToBothCopiesTheFrontPaperSilently) {
  PassingHandler wrapped(&data);
  Qvpf::CCstHandler_CoverOptions handler(&wrapped, &data);
  // The front paper is copied when the cover leaves "FrontOnly" or "BothDifferent". With
  // "BackOnly", and when "Both" is already set, the change keeps the wrapped handler's kind and
  // adds nothing.
  const struct {
    const char* current;
    const char* size;
    bool copies;
    bool custom;
  } cases[] = {
      {"FrontOnly", "A3", true, false},
      {"BothDifferent", "SpecifySize", true, true},
      {"BackOnly", "A3", false, false},
      {"Both", "A3", false, false},
  };
  for (const auto& c : cases) {
    data.settings["CoverOptions"] = c.current;
    data.settings["SPPaperSize"] = c.size;
    // The type and the advanced selection are moved away from their starting values, so the copied
    // ones must have been read at the time of the search.
    data.settings["SPPaperType"] = "Thick1";
    data.settings["OpenSPAdvancedPaperSelection"] = "On";
    Qvpf::CWhyCstInfo why;
    ASSERT_TRUE(handler.CheckChangeAndClear(nullptr, 0, "CoverOptions", "Both", why));
    EXPECT_EQ(why.GetKind(), c.copies ? Qvpf::kConstraintSilentChange : Qvpf::kConstraintChange) << c.current;
    Qvpf::CFinalSolutionsInfo solutions;
    ASSERT_TRUE(handler.FindSolutions(nullptr, 0, "CoverOptions", "Both", solutions));
    using Pair = Qvpf::CFinalSolutionsInfo::Solution;
    // The vectors are compared whole, so the order counts too: the requested option, the size,
    // then type, colour, inserter and advanced selection. Width and length come straight after the
    // size, and only when it is "SpecifySize", as another size has no measures to carry over.
    std::vector<Pair> expected = {{"CoverOptions", "Both"}};
    if (c.copies) {
      expected.push_back({"SPPaperSize2nd", c.size});
      if (c.custom) {
        expected.push_back({"SPCustomPageWidth2nd", "2100"});
        expected.push_back({"SPCustomPageLength2nd", "2970"});
      }
      expected.insert(expected.end(), {{"SPPaperType2nd", "Thick1"},
                                       {"SPPaperColor2nd", "White"},
                                       {"SPTray8Inserter2nd", "On"},
                                       {"OpenSPAdvancedPaperSelection2nd", "On"}});
    }
    EXPECT_EQ(solutions.GetSolutions(), expected) << c.current;
  }
  // Another feature or option is left to the rules.
  data.settings["CoverOptions"] = "FrontOnly";
  // The target must be exactly "Both" and the feature exactly "CoverOptions"; either one alone is
  // not enough.
  EXPECT_FALSE(handler.IsSwitchToBoth("CoverOptions", "BothDifferent"));
  EXPECT_FALSE(handler.IsSwitchToBoth("InsertOptions", "Both"));
}

TEST_F(SPPaperControlsTest, TheCustomSizeTextShowsMillimetresOfItsOwnPaper) {
  const std::u16string format = u"Custom (%s x %s mm) %d%%";
  // The two "%s" take width and length, 2100 and 2970 becoming 210 and 297. "%%" shrinks to "%",
  // while "%d" is left standing as it is.
  EXPECT_EQ(Qvpf::SpecialPaperOptionText(&data, "SPPaperSize", "SpecifySize", format), u"Custom (210 x 297 mm) %d%");
  EXPECT_EQ(Qvpf::SpecialPaperOptionText(&data, "SPPaperSize2nd", "SpecifySize", format), u"Custom (148 x 210 mm) %d%");
  // For a size other than "SpecifySize" the text is returned untouched, even if it holds a "%s".
  EXPECT_EQ(Qvpf::SpecialPaperOptionText(&data, "SPPaperSize", "A4", u"A4 %s"), u"A4 %s");
}

TEST_F(SPPaperControlsTest, TheNoChangeEntryStandsFirstAndWritesOnlyItsSetting) {
  data.settings["SPPaperSizeNoChange"] = "Off";
  Qvpf::CDspInfo_NoChange info(&data);
  ASSERT_TRUE(info.SetFeatureName("SPPaperSize"));
  EXPECT_EQ(info.GetNoChangeFeature(), "SPPaperSizeNoChange");
  // Three sizes and the added entry. Everything after the added entry moves up by one, so A4 is
  // index 1 here and not 0, and the custom size is index 3.
  ASSERT_EQ(info.GetOptionCount(), 4u);
  EXPECT_EQ(info.GetOptionKeyword(0), "NoChange");
  EXPECT_EQ(info.GetOptionDisplayName(0), u"Keep");
  EXPECT_EQ(info.GetOptionDisplayName(3), u"Custom (210 x 297 mm) %d%");
  info.UpdateValue();
  EXPECT_EQ(info.GetSelectedIndex(), 1u) << "A4";

  // The no-change entry: "On" and nothing else.
  data.writes.clear();
  data.changes.clear();
  // `writes` records every setting written and `changes` those that went through the rules.
  // Keeping the paper is a plain write, so the second list must stay empty and the size is not
  // touched.
  EXPECT_TRUE(info.SelectIndex(nullptr, 0));
  EXPECT_EQ(data.writes, std::vector<std::string>{"SPPaperSizeNoChange=On"});
  EXPECT_TRUE(data.changes.empty());
  info.UpdateValue();
  EXPECT_EQ(info.GetSelectedIndex(), 0u) << "the setting reads \"On\"";
  EXPECT_FALSE(info.Apply()) << "already on: nothing changes";
  // Another option: "Off" first, then the option through the rules.
  data.writes.clear();
  EXPECT_TRUE(info.SelectIndex(nullptr, 2));
  // The flag has to be cleared before the size is written; left "On", it would make the added
  // entry read as the current one again.
  EXPECT_EQ(data.writes, (std::vector<std::string>{"SPPaperSizeNoChange=Off", "SPPaperSize=A3"}));
  EXPECT_EQ(data.changes, std::vector<std::string>{"SPPaperSize=A3"});
}

TEST_F(SPPaperControlsTest, DefaultsKeepEachPaperWhileSeveralAreEdited) {
  data.layout["BTN_D037_Defaults"] = qvtest::FakeItem(14, "Defaults", 50);
  data.layout["BTN_D039_Defaults2nd"] = qvtest::FakeItem(14, "Defaults", 51);
  data.layout["DLG_D037_AddExceptions"] = qvtest::FakeItem(2, "", 0, 0, {});
  data.layout["DLG_D039_SPAdvancedPaperSelection"] = qvtest::FakeItem(2, "", 0, 0, {});
  // All four flags start "Off", so each "On" found later was written by the defaults command.
  // Resetting the papers themselves would overwrite what the selected elements have separately.
  for (const char* flag :
       {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange", "ExceptionDuplexNoChange"})
    data.settings[flag] = "Off";
  EditTwoInserts();
  Qvpf::CButton_DefaultSPPaper exceptions(&owner, &data, dialog, "BTN_D037_Defaults", "DLG_D037_AddExceptions");
  exceptions.RestoreDefaults();
  for (const char* flag :
       {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange", "ExceptionDuplexNoChange"})
    EXPECT_EQ(data.settings[flag], "On") << flag;

  // One paper for both covers: the second paper's defaults go to the first,
  // the inserter stays.
  Qvpf::GetSPDisplayInfoMap().clear();
  // The two papers now differ in both settings that are checked: size A4 against A3, inserter
  // "Off" against "On". Afterwards the first paper has the second's A3, but its inserter is still
  // "Off", so the command copies the size and leaves the inserter out.
  data.settings["CoverOptions"] = "Both";
  data.settings["SPPaperSize2nd"] = "A3";
  data.settings["SPTray8Inserter"] = "Off";
  Qvpf::CButton_DefaultSPPaper second(&owner, &data, dialog, "BTN_D039_Defaults2nd",
                                      "DLG_D039_SPAdvancedPaperSelection");
  second.RestoreDefaults();
  EXPECT_EQ(data.settings["SPPaperSize"], "A3");
  EXPECT_EQ(data.settings["SPTray8Inserter"], "Off");
}

TEST_F(SPPaperControlsTest, MultiEditDimsTheInsertPositionAndThePageLists) {
  PassingHandler wrapped(&data);
  Qvpf::CCstHandler_InsertOptions handler(&wrapped, &data);
  // Asked before and after the two inserts are set up on the same handler, so the kind follows the
  // present edit state and is not fixed when the handler is made.
  EXPECT_EQ(handler.GetConstraintKind("InsertOptions"), Qvpf::kConstraintNone);
  EditTwoInserts();
  EXPECT_EQ(handler.GetConstraintKind("InsertOptions"), Qvpf::kConstraintDimout);
  // The cast gives null for another type, so this holds that several edited elements get the
  // display info with the added "keep" entry.
  EXPECT_TRUE(dynamic_cast<Qvpf::CDspInfo_NoChange*>(Qvpf::MakeSpecialPaperDspInfo(&data).get()));
}

// The paper-size combo of a special page opens the custom-size dialog of the
// "SpecifySize" option's action and leaves the size to it; another size is
// written through the rules.
class RecordingNoChangeCombo : public Qvpf::CComboBox_NoChange {
 public:
  using Qvpf::CComboBox_NoChange::CComboBox_NoChange;
  // Records the dialog's name in place of opening it, so the test can see the request without a
  // modal window.
  int OpenActionDialog(const std::string& dialog_name) override {
    opened.push_back(dialog_name);
    return 1;
  }
  std::vector<std::string> opened;
};

TEST_F(SPPaperControlsTest, TheCustomSizeChoiceOpensItsDialogAndOtherSizesAreWritten) {
  PassingHandler rules(&data);
  // The data manager is lent a handler that lives on this test's stack. It is taken back at the
  // end of the test, since the fixture's data outlives it.
  data.SetConstraintHandler(&rules);
  data.layout["CMB_D036_InsertPaperSize"] = qvtest::FakeItem(9, "SPPaperSize", 80);
  data.features["SPPaperSize"].option_attributes["SpecifySize"]["*Action:"] = {"OpenDialog",
                                                                               "DLG_D040_SPSpecifyPaperSize"};
  const HWND combo =
      CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 10, 10, 120, 200,
                      dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(80)), nullptr, nullptr);
  ASSERT_TRUE(combo);
  RecordingNoChangeCombo box(&owner, &data, dialog, "CMB_D036_InsertPaperSize");
  ASSERT_TRUE(box.Initialize(nullptr));
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  box.OnInitDialog(init);
  // Only the three sizes: no elements are being edited together, so the "keep" entry is not in the
  // list and index 2 is "SpecifySize".
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);

  data.writes.clear();
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification is built and handed over by hand.
  SendMessageW(combo, CB_SETCURSEL, 2, 0);  // "SpecifySize"
  Qvpf::CMsgInfo custom(WM_COMMAND, MAKEWPARAM(80, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo), dialog);
  box.OnSelChange(custom);
  EXPECT_EQ(box.opened, std::vector<std::string>{"DLG_D040_SPSpecifyPaperSize"});
  EXPECT_EQ(data.settings["SPPaperSize"], "A4") << "the dialog writes the custom size";
  EXPECT_EQ(data.settings["SPTray8Inserter"], "Off") << "a paper choice ends the inserter feed";

  box.opened.clear();
  SendMessageW(combo, CB_SETCURSEL, 1, 0);  // "A3"
  Qvpf::CMsgInfo other(WM_COMMAND, MAKEWPARAM(80, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo), dialog);
  box.OnSelChange(other);
  EXPECT_TRUE(box.opened.empty());
  EXPECT_EQ(data.settings["SPPaperSize"], "A3");
  data.SetConstraintHandler(nullptr);
}

// While several pages are edited together and "keep each page's paper" is
// chosen, the picture is the keep picture where the current option has a
// picture of its own.
TEST_F(SPPaperControlsTest, TheKeepPictureStandsForAPictureOfTheCurrentOption) {
  // The picture belongs to the size feature, whose current option is A4 from the fixture; the
  // cases therefore give a bitmap to A4 or take it away.
  data.layout["BMP_D037_ExceptionDuplex"] = qvtest::FakeItem(20, "SPPaperSize", 81);
  data.settings["SPPaperSizeNoChange"] = "On";
  EditTwoInserts();
  const struct {
    bool option_picture;
    int expected;
  } cases[] = {{true, 54227}, {false, 0}};
  for (const auto& c : cases) {
    // The attribute is erased first because the data is kept from one case to the next, and the
    // second case needs A4 without a picture.
    data.features["SPPaperSize"].option_attributes["A4"].erase("*Bitmap:");
    if (c.option_picture) data.features["SPPaperSize"].option_attributes["A4"]["*Bitmap:"] = {"pics.dll", "700"};
    Qvpf::CSelectOptionBitmap_NoChange picture(&owner, &data, dialog, "BMP_D037_ExceptionDuplex");
    ASSERT_TRUE(picture.Initialize(nullptr));
    // The display info has to read the settings before the picture is asked for, so that the
    // "keep" flag and the current option are known. With a bitmap of its own, A4 yields the keep
    // picture 54227 instead of its 700; without one the result is 0, even though the flag is "On".
    picture.GetDspInfo()->UpdateValue();
    EXPECT_EQ(picture.GetBitmapId(), c.expected) << c.option_picture;
  }
}

}  // namespace
