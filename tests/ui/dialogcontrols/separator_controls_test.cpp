// The separator page list (reading, storing sorted, showing, refusing with
// its message) and the folding handler (group titles, the booklet subset
// rule of bi-fold and staple).
#include "ui/dialogcontrols/separator_controls.h"

#include <gtest/gtest.h>

#include "constraints/cst_info.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/dialogcontrols/text_entry_util.h"
#include "ui/shell/display/msg_info.h"

namespace {

using Qvpf::ParseSeparatorLocations;

TEST(SeparatorList, ParseCodesAndPages) {
  // The codes: 0 accepted, 1 text without any page, 2 a character that is neither an ASCII digit
  // nor a comma, 3 a page outside 2 to 9999, 4 more than 20 pages. "4294967298" is 2^32 + 2 and
  // would pass as page 2 if the value wrapped at 32 bits. The last case has 21 entries and ends in
  // 1: it gives 3 and not 4, so the range is judged before the count.
  const struct {
    std::u16string text;
    int code;
    std::vector<long> pages;
  } cases[] = {
      {u"", 0, {}},
      {u"10,3,7", 0, {10, 3, 7}},
      {u"3,7,", 0, {3, 7}},
      {u",,5,,", 0, {5}},
      {u"7,7", 0, {7, 7}},
      {u"9999", 0, {9999}},
      {u"00012", 0, {12}},
      {u"0000000000000000000002", 0, {2}},
      {u",,,", 1, {}},
      {u"3, 7", 2, {}},
      {u"3;7", 2, {}},
      {u"-3", 2, {}},
      {u"\uFF13", 2, {}},
      {u"1", 3, {}},
      {u"0", 3, {}},
      {u"10000", 3, {}},
      {u"99999999999999999999", 3, {}},
      {u"4294967298", 3, {}},
      {u"2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21", 0, {}},
      {u"2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22", 4, {}},
      {u"2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,1", 3, {}},
  };
  for (const auto& c : cases) {
    // Starts with a page that no case expects, so a parser that appended to the old content
    // instead of replacing it would fail.
    std::vector<long> pages{99};
    EXPECT_EQ(ParseSeparatorLocations(c.text, pages), c.code) << std::string(c.text.begin(), c.text.end());
    // Pages are compared only where the case lists some. The empty text and the list of exactly 20
    // pages are checked for their code alone.
    if (c.code == 0 && !c.pages.empty()) {
      EXPECT_EQ(pages, c.pages);
    }
  }
}

class SeparatorFieldTest : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    qvtest::ControlsTest::SetUp();
    plat::ClearMessageBoxes();
    // Captions are 4043 and 4045, each with its text one id higher. The first pair serves the
    // malformed and out-of-range lists, the second a list that is too long.
    data.strings[4043] = u"M68";
    data.strings[4044] = u"Enter page numbers from 2 to 9999.";
    data.strings[4045] = u"M70";
    data.strings[4046] = u"At most 20 pages.";
    qvtest::AddTextFeature(data, "SeparatorLocations", "256");
    data.layout["EDT_D008_SeparatorLocations"] = qvtest::FakeItem(12, "SeparatorLocations", 60);
    // "0" marks an unused slot. All twenty are set, so each test begins with an empty list.
    for (const std::string& name : Qvpf::SeparatorLocationSettings()) data.settings[name] = "0";
  }
  void TearDown() override {
    plat::ClearMessageBoxes();
    qvtest::ControlsTest::TearDown();
  }
  // Initialize has to succeed before the box gets its WM_INITDIALOG. The ASSERT leaves only this
  // helper; the calling test would go on after a failure.
  void Open(Qvpf::CEditBox_SeparatorLocations& box) {
    ASSERT_TRUE(box.Initialize(nullptr));
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    box.OnInitDialog(init);
  }
  // Reads the slots in the order of the names. A setting that is missing comes back as an empty
  // string and so differs from the "0" of an unused slot.
  std::vector<std::string> Stored() {
    std::vector<std::string> out;
    for (const std::string& name : Qvpf::SeparatorLocationSettings()) out.push_back(data.settings[name]);
    return out;
  }
  HWND Field() { return GetDlgItem(dialog, 60); }
};

TEST_F(SeparatorFieldTest, TheSettingsAreTwentyNamesWithTwoDigits) {
  const auto& names = Qvpf::SeparatorLocationSettings();
  ASSERT_EQ(names.size(), 20u);
  // Numbering starts at 1 and is padded to two digits, so index 9 holds the name ending in 10.
  EXPECT_EQ(names.front(), "SeparatorLocation01");
  EXPECT_EQ(names[9], "SeparatorLocation10");
  EXPECT_EQ(names.back(), "SeparatorLocation20");
}

TEST_F(SeparatorFieldTest, AListIsStoredSortedWithZerosAndShownSorted) {
  Qvpf::CEditBox_SeparatorLocations box(&owner, &data, dialog, "EDT_D008_SeparatorLocations");
  Open(box);
  qvtest::TypeInto(Field(), u"10,3,7");
  // Built like the message a dialog gets from its control: the id 60 in the low word, the
  // notification code in the high word and the field's window in lParam.
  Qvpf::CMsgInfo change(WM_COMMAND, MAKEWPARAM(60, 0x0400), reinterpret_cast<LPARAM>(Field()), dialog);
  box.OnTextChange(change);
  // The field is written to the settings on validation, sorted by number: 10,3,7 becomes 3,7,10,
  // where sorting as text would put "10" first. The seventeen slots left over hold "0".
  ASSERT_TRUE(box.Validate());
  std::vector<std::string> expected(20, "0");
  expected[0] = "3";
  expected[1] = "7";
  expected[2] = "10";
  EXPECT_EQ(Stored(), expected);
  // Shown from the settings once the field has lost the focus.
  SetFocus(nullptr);
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  box.Update(refresh);
  EXPECT_EQ(plat::WindowText(Field()), u"3,7,10");
  // Joining skips the "0" slots, so twenty settings give three pages and no trailing commas.
  EXPECT_EQ(Qvpf::JoinSeparatorLocations(Qvpf::SeparatorLocationSettings(), &data), u"3,7,10");
  // Settings changed elsewhere (Defaults, a favourite) show too.
  for (const std::string& name : Qvpf::SeparatorLocationSettings()) data.settings[name] = "0";
  // Written straight to the settings, past the box. The next Update must read them again instead
  // of showing the list it stored itself.
  data.settings["SeparatorLocation01"] = "5";
  box.Update(refresh);
  EXPECT_EQ(plat::WindowText(Field()), u"5");
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

TEST_F(SeparatorFieldTest, ARefusedListBringsBackTheStoredOneWithItsMessage) {
  data.settings["SeparatorLocation01"] = "4";
  data.settings["SeparatorLocation02"] = "8";
  // The three M68 cases stand for different parser codes, 2 for the space, 1 for the lone commas
  // and 3 for page 1, which share one message. The 21 pages of the last case give code 4 and the
  // other message.
  const struct {
    std::u16string text;
    const char16_t* caption;
  } cases[] = {{u"3, 7", u"M68"},
               {u",,,", u"M68"},
               {u"1", u"M68"},
               {u"2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22", u"M70"}};
  for (const auto& c : cases) {
    plat::ClearMessageBoxes();
    Qvpf::CEditBox_SeparatorLocations box(&owner, &data, dialog, "EDT_D008_SeparatorLocations");
    Open(box);
    // The focus is moved to another control first, so finding it in the field afterwards proves
    // that the refusal put it there.
    SetFocus(GetDlgItem(dialog, 50));
    SetWindowTextW(Field(), c.text.c_str());
    EXPECT_FALSE(box.Validate());
    ASSERT_EQ(plat::MessageBoxes().size(), 1u);
    EXPECT_EQ(plat::MessageBoxes()[0].caption, c.caption);
    EXPECT_EQ(plat::WindowText(Field()), u"4,8");
    EXPECT_EQ(GetFocus(), Field());
    // The refused text must not reach the settings, not even in part: the first slot keeps its
    // page and the third, which was unused, stays "0".
    EXPECT_EQ(data.settings["SeparatorLocation01"], "4");
    EXPECT_EQ(data.settings["SeparatorLocation03"], "0");
  }
  // A dimmed field is not checked.
  data.features["SeparatorLocations"].kind = Qvpf::kConstraintDimout;
  Qvpf::CEditBox_SeparatorLocations dimmed(&owner, &data, dialog, "EDT_D008_SeparatorLocations");
  Open(dimmed);
  // "x" would be refused in an enabled field, so the true result comes from the dimming alone.
  SetWindowTextW(Field(), u"x");
  EXPECT_TRUE(dimmed.Validate());
}

// --- Transparency separators ------------------------------------------------

TEST_F(SeparatorFieldTest, TheTransparencyDefaultsKeepTheAdvancedPaperSelection) {
  data.settings["PDLKind"] = "PLW";  // the dialog's own features only
  // The three features are set up alike, with the same attributes, default and starting value. If
  // one of them keeps "Changed", that is the button's doing and not a difference in the data.
  for (const char* feature : {"OHPInterleave", "OHPPaperTray", "OpenAdvancedPaperSelection"}) {
    data.features[feature].display = u"Feature";
    data.features[feature].attributes["*OEMDataType:"] = {"TEMPORARY"};
    data.features[feature].attributes["DefaultOption"] = {"Default"};
    data.settings[feature] = "Changed";
  }
  data.layout["DLG_D009_TransparencySeparators"] =
      qvtest::FakeItem(2, "", 300, 0, {"CMB_D009_OHPInterleave", "CMB_D009_OHPPaperTray", "BTN_D009_Advanced"});
  data.layout["CMB_D009_OHPInterleave"] = qvtest::FakeItem(9, "OHPInterleave", 11);
  data.layout["CMB_D009_OHPPaperTray"] = qvtest::FakeItem(9, "OHPPaperTray", 12);
  data.layout["BTN_D009_Advanced"] = qvtest::FakeItem(14, "OpenAdvancedPaperSelection", 51);
  data.layout["BTN_D009_Defaults"] = qvtest::FakeItem(14, "", 50);
  Qvpf::CButton_TransparencySeparators_Default button(&owner, &data, dialog, "BTN_D009_Defaults",
                                                      "DLG_D009_TransparencySeparators");
  // The dialog lists all three controls, yet only the interleave and the tray go back to
  // "Default". The setting behind the Advanced button is passed over.
  button.RestoreDefaults();
  EXPECT_EQ(data.settings["OHPInterleave"], "Default");
  EXPECT_EQ(data.settings["OHPPaperTray"], "Default");
  EXPECT_EQ(data.settings["OpenAdvancedPaperSelection"], "Changed");
}

// --- Folding ----------------------------------------------------------------------

class FoldingHandlerTest : public ::testing::Test {
 protected:
  // The starting point is a state in which the subset rule holds: PS, a booklet, custom subsets
  // and 20 sheets against a limit of 15. Each case of the last test departs from it in at most one
  // setting.
  void SetUp() override {
    data.features["FoldingType"].display = u"Folding";
    data.settings["PDLKind"] = "PS";
    data.settings["PageLayout"] = "Booklet";
    data.settings["Divide"] = "CustomSubsets";
    data.settings["MaxBookletNumber"] = "MaxBookletNum_15";
    data.settings["SheetsPerSubsets"] = "20";
  }
  qvtest::FakeDataMgr data;
};

TEST_F(FoldingHandlerTest, AGroupTitleIsDimmedExactlyWhenEveryTypeOfItsGroupIs) {
  Qvpf::CCstHandler_FoldingType handler(data.GetConstraintHandler(), &data);
  auto& kinds = data.features["FoldingType"].option_kinds;
  // Three situations in one table: both single bi-folds dimmed, one multiple bi-fold dimmed while
  // another type of its group is free, and a C-fold group with one type hidden and one dimmed. The
  // last leaves its title enabled, because hidden does not count as dimmed. The Z-fold group has
  // no entries and its title stays enabled too.
  kinds = {{"BiFoldSingleInside", Qvpf::kConstraintDimout},
           {"BiFoldSingleOutside", Qvpf::kConstraintDimout},
           {"BiFoldMutiple", Qvpf::kConstraintDimout},
           {"CTriFoldSingleInside", Qvpf::kConstraintHide},
           {"CTriFoldSingleOutside", Qvpf::kConstraintDimout}};
  EXPECT_EQ(handler.GetConstraintKind("BiFoldSingleTitle"), Qvpf::kConstraintDimout);
  EXPECT_EQ(handler.GetConstraintKind("BiFoldMultipleTitle"), Qvpf::kConstraintNone) << "one type is available";
  EXPECT_EQ(handler.GetConstraintKind("CTriFoldSingleTitle"), Qvpf::kConstraintNone);
  EXPECT_EQ(handler.GetConstraintKind("ZTriFoldSingleTitle"), Qvpf::kConstraintNone);
  // `kinds` is a reference into the fake's data, so the handler sees this change on its next call:
  // one available type is enough to bring the title back.
  kinds["BiFoldSingleOutside"] = Qvpf::kConstraintNone;
  EXPECT_EQ(handler.GetConstraintKind("BiFoldSingleTitle"), Qvpf::kConstraintNone);
  // Other features: the wrapped handler's kind.
  data.features["Staple"].kind = Qvpf::kConstraintHide;
  EXPECT_EQ(handler.GetConstraintKind("Staple"), Qvpf::kConstraintHide);
}

// A wrapped handler whose check and search succeed with nothing of their own.
class PlainHandler : public qvtest::FakeCstHandler {
 public:
  using qvtest::FakeCstHandler::FakeCstHandler;
  // Leaves `why` untouched, so its kind stays kConstraintNone unless the folding handler sets it.
  bool CheckChange(DEVMODEW*, DWORD, const std::string&, const std::string&, Qvpf::CWhyCstInfo&, bool) override {
    return true;
  }
  bool FindSolutions(DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                     Qvpf::CFinalSolutionsInfo& solutions) override {
    solutions.SetSolution(feature, option);
    return true;
  }
};

TEST_F(FoldingHandlerTest, BiFoldAndStapleOfTooLargeSubsetsSetsTheSubsetsToTheLimit) {
  PlainHandler base(&data);
  Qvpf::CCstHandler_FoldingType handler(&base, &data);
  // The limit is the number at the end of "MaxBookletNum_15", and the rule needs more sheets than
  // that: 15 does not trigger it, 16 does. A limit that is absent or has no number, such as
  // "Max_Unknown", switches the rule off.
  const struct {
    const char* setting;
    const char* value;  // nullptr: unreadable
    const char* option;
    bool holds;
  } cases[] = {
      {"PDLKind", "PS", "BiFoldAndStapleMultiple", true},
      {"PDLKind", "PCL", "BiFoldAndStapleMultiple", false},
      {"PDLKind", "PS", "BiFoldMutiple", false},
      {"Divide", "AutoSubsets", "BiFoldAndStapleMultiple", false},
      {"PageLayout", "1Up", "BiFoldAndStapleMultiple", false},
      {"SheetsPerSubsets", "15", "BiFoldAndStapleMultiple", false},
      {"SheetsPerSubsets", "16", "BiFoldAndStapleMultiple", true},
      {"MaxBookletNumber", nullptr, "BiFoldAndStapleMultiple", false},
      {"MaxBookletNumber", "Max_Unknown", "BiFoldAndStapleMultiple", false},
  };
  for (const auto& c : cases) {
    // Called again by hand for every case, since the values changed or erased by the case before
    // would otherwise remain.
    SetUp();
    if (c.value) {
      data.settings[c.setting] = c.value;
    } else {
      data.settings.erase(c.setting);
    }
    Qvpf::CWhyCstInfo why;
    ASSERT_TRUE(handler.CheckChangeAndClear(nullptr, 0, "FoldingType", c.option, why));
    EXPECT_EQ(why.GetKind(), c.holds ? Qvpf::kConstraintSilentChange : Qvpf::kConstraintNone)
        << c.setting << "=" << (c.value ? c.value : "-");
    Qvpf::CFinalSolutionsInfo solutions;
    ASSERT_TRUE(handler.FindSolutions(nullptr, 0, "FoldingType", c.option, solutions));
    // Where the rule holds, the search adds the limit itself, "15", as the new subset size. The
    // folding choice that was asked for stays in the solutions either way.
    EXPECT_EQ(solutions.Contains("SheetsPerSubsets", "15"), c.holds) << c.setting << "=" << (c.value ? c.value : "-");
    EXPECT_TRUE(solutions.Contains("FoldingType", c.option));
  }
}

}  // namespace
