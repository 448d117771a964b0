// The special pages' paper summaries and paper menus.
#include "ui/dialogcontrols/sp_paper_controls.h"

#include <gtest/gtest.h>

#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/dialogcontrols/sp_fixture.h"

namespace {

using qvtest::FakeItem;
using qvtest::SPMenuLine;
using Settings = std::map<std::string, std::string>;

// Drives the special pages' summary boxes and paper menu entries against the fake settings held in
// `data`, and compares the text shown, the menu lines and the settings written back. A test sets
// features and settings first, then creates the control from an item name, because that name
// decides which paper the control works on. The fixtures build on each other: summaries need only
// this one, menus add their menu items, and the tray menu adds trays on top. Menu entries take
// their check marks when they are built, so a test that changes a setting builds the entry again
// before looking at its state. Settings last for the whole test, so loops put back whatever the
// next row depends on.
class SPPaperTest : public qvtest::ControlsTestOf<qvtest::SPDataMgr> {
 protected:
  void SetUp() override {
    ControlsTestOf::SetUp();
    // This text stands in for the whole summary when size, colour and type are all kept, and is
    // also the first line of the paper menu in the edited-together test.
    data.strings[Qvpf::kSPNoChangeString] = u"Keep each page's paper";
    // The two parentheses are features whose display text surrounds a tab number: "Tab" with
    // number 2 becomes "Tab (2)".
    data.features["Parentheses_Left"].display = u" (";
    data.features["Parentheses_Right"].display = u")";
    data.features["PaperSize"].display = u"Size";
    data.features["PaperSize"].options = {{"A4", u"A4"}, {"A3", u"A3"}};
    // The output size has its own label and option text, so a job summary shows which of the two
    // sizes it used.
    data.features["OutputPaperSize"].display = u"Output Size";
    data.features["OutputPaperSize"].options = {{"A3", u"A3 output"}};
    data.features["PaperColor"].display = u"Colour";
    data.features["PaperColor"].options = {{"White", u"White"}};
    data.features["PaperType"].display = u"Type";
    data.features["PaperType"].options = {{"Plain", u"Plain"}, {"Tab1", u"Tab"}};
    // insert leaves a key alone if the base fixture has already set it, unlike the assignment by
    // index in Summary.
    data.settings.insert({{"PaperSize", "A4"},
                          {"OutputPaperSize", "A3"},
                          {"PaperColor", "White"},
                          {"PaperType", "Plain"},
                          {"FitToNewPage", "Off"}});
    // All five summaries share the edit control with id 60, so a test has only one of them in use
    // at a time.
    for (const char* item :
         {"EDT_D035_CoverPaperSummary", "EDT_D035_BackCoverPaperSummary", "EDT_D036_InsertPaperSummary",
          "EDT_D037_JobSettingReferenceSummary", "EDT_D039_SPPaperSummary"}) {
      data.layout[item] = FakeItem(12, "", 60);
    }
    // The button with id 50 belongs to the insert paper summary; disabling that window takes the
    // summary's menu away.
    data.layout["BTN_D036_InsertSelectPaper"] = FakeItem(14, "", 50);
  }
  // Applies the changes to the shared settings and does not undo them, so a caller with several
  // cases must restore the settings itself. The text is read only after Initialize and Update have
  // run, in that order, and Update must report 1 for the message.
  std::u16string Summary(const char* item, const Settings& changes = {}) {
    for (const auto& [feature, option] : changes) data.settings[feature] = option;
    Qvpf::CEditBox_SPPaperSummary box(&owner, &data, dialog, item);
    box.Initialize(nullptr);
    Qvpf::CMsgInfo message(WM_APP + 1, 0, 0, dialog);
    EXPECT_EQ(box.Update(message), 1);
    return box.GetSummaryText();
  }
};

TEST_F(SPPaperTest, SummariesOfBothPapersAndOfTheJob) {
  // Each line ends with a line break, the last one included. The kept text and the inserter text
  // below have none.
  const std::u16string first = u"Paper Size: A4-name\r\nPaper Colour: White-name\r\nPaper Type: Plain-name\r\n";
  // Each row starts from the same settings and lists only its differences. A kept property drops
  // its whole line: with the size kept, only colour and type remain. The tab number follows the
  // type only while the type is shown, so Tab2 with number 4 gives "Tab2-name (4)", but a kept
  // type shows neither. An inserter replaces all three lines, and the back cover looks at its own
  // inserter setting.
  const struct {
    const char* what;
    const char* item;
    Settings settings;
    std::u16string text;
  } cases[] = {
      {"first paper", "EDT_D035_CoverPaperSummary", {}, first},
      {"advanced selection, first paper", "EDT_D039_SPPaperSummary", {}, first},
      {"second paper",
       "EDT_D035_BackCoverPaperSummary",
       {{"SPPaperSize2nd", "A3"}},
       u"Back Size: A3-name\r\nBack Colour: White-name\r\nBack Type: Plain-name\r\n"},
      {"size kept per element",
       "EDT_D036_InsertPaperSummary",
       {{"SPPaperSizeNoChange", "On"}},
       u"Paper Colour: White-name\r\nPaper Type: Plain-name\r\n"},
      {"all kept per element",
       "EDT_D036_InsertPaperSummary",
       {{"SPPaperSizeNoChange", "On"}, {"SPPaperColorNoChange", "On"}, {"SPPaperTypeNoChange", "On"}},
       u"Keep each page's paper"},
      {"tab paper",
       "EDT_D036_InsertPaperSummary",
       {{"SPPaperType", "Tab2"}, {"NumberInSequence", "4"}},
       u"Paper Size: A4-name\r\nPaper Colour: White-name\r\nPaper Type: Tab2-name (4)\r\n"},
      {"tab paper, the last line end after a kept type",
       "EDT_D036_InsertPaperSummary",
       {{"SPPaperType", "Tab2"}, {"SPPaperTypeNoChange", "On"}},
       u"Paper Size: A4-name\r\nPaper Colour: White-name\r\n"},
      {"inserter", "EDT_D036_InsertPaperSummary", {{"SPTray8Inserter", "On"}}, u"Inserter"},
      {"inserter while Add Exceptions is open",
       "EDT_D036_InsertPaperSummary",
       {{"SPTray8Inserter", "On"}, {"IsOpenAddExceptionsDialog", "True"}},
       first},
      {"the back cover's own inserter",
       "EDT_D035_BackCoverPaperSummary",
       {{"SPTray8Inserter", "On"}, {"SPTray8Inserter2nd", "On"}},
       u"Back Inserter"},
      {"job reference", "EDT_D037_JobSettingReferenceSummary", {}, u"Size: A4\r\nColour: White\r\nType: Plain\r\n"},
      {"job reference, fitted to another page",
       "EDT_D037_JobSettingReferenceSummary",
       {{"FitToNewPage", "On"}, {"PaperType", "Tab1"}, {"NumberInSequence", "2"}},
       u"Output Size: A3 output\r\nColour: White\r\nType: Tab (2)\r\n"},
  };
  // The copy is taken before any case runs. Without restoring it, a no-change or inserter setting
  // from one row would still shape the text of the rows after it.
  const Settings start = data.settings;
  for (const auto& c : cases) {
    data.settings = start;
    EXPECT_EQ(Summary(c.item, c.settings), c.text) << c.what;
  }
  data.settings = start;
  // The setting is still On here, but a hidden feature does not count and the paper lines come
  // back. This check comes last because restoring the settings does not restore the feature's
  // constraint kind.
  data.features["SPTray8Inserter"].kind = Qvpf::kConstraintHide;
  EXPECT_EQ(Summary("EDT_D036_InsertPaperSummary", {{"SPTray8Inserter", "On"}}), first) << "a hidden inserter";
}

// The menu name depends on the button's state at the moment of asking: the same item gives its
// menu before the button is disabled and an empty name afterwards.
TEST_F(SPPaperTest, ASummaryOpensItsButtonsMenuOnlyWhileTheButtonIsEnabled) {
  // The box is asked straight after construction, so GetMenuName needs neither Initialize nor
  // Update.
  const auto menu_of = [&](const char* item) {
    Qvpf::CEditBox_SPPaperSummary box(&owner, &data, dialog, item);
    return box.GetMenuName();
  };
  EXPECT_EQ(menu_of("EDT_D036_InsertPaperSummary"), "MN_InsertSelectPaper");
  EnableWindow(GetDlgItem(dialog, 50), FALSE);
  EXPECT_EQ(menu_of("EDT_D036_InsertPaperSummary"), "");
  EXPECT_EQ(menu_of("EDT_D037_JobSettingReferenceSummary"), "");
  EXPECT_EQ(menu_of("EDT_D039_SPPaperSummary"), "");
}

// Adds the menu items to the summary fixture. The feature in a layout entry names the setting an
// item edits, while the item name still matters: the insert and cover size items share SPPaperSize
// but treat the back cover differently.
class SPPaperMenuTest : public SPPaperTest {
 protected:
  void SetUp() override {
    SPPaperTest::SetUp();
    for (const char* item : {"MI_InsertPaperSize", "MI_CoverPaperSize", "MI_BackCoverPaperSize"}) {
      data.layout[item] = FakeItem(27, "");
    }
    data.layout["MI_InsertPaperSize"].feature = "SPPaperSize";
    data.layout["MI_CoverPaperSize"].feature = "SPPaperSize";
    data.layout["MI_BackCoverPaperSize"].feature = "SPPaperSize2nd";
    data.layout["MI_CoverPaperType"] = FakeItem(27, "SPPaperType");
    data.layout["MI_SPNoChange"] = FakeItem(27, "SPPaperSizeNoChange");
    data.features["SPPaperSizeNoChange"].display = u"Keep &own paper";
    data.features["SPPaperSizeNoChange"].options = {{"Off", u"Off"}, {"On", u"On"}};
    data.layout["MI_SPTray8Inserter"] = FakeItem(27, "SPTray8Inserter");
  }
  // Creates an entry whose first command id is 100 and fills it at once. Ids run on from there,
  // separators included, so the third line is selected with 102. The result reflects the settings
  // at the time of the call.
  template <class T>
  std::unique_ptr<T> Build(const std::string& item) {
    auto entry = std::make_unique<T>(&owner, &data, dialog, item, 100);
    entry->Build();
    return entry;
  }
};

// With two inserts edited together, the menu gains a no-change line and a separator in front,
// which moves the paper's own options from id 100 to 102.
TEST_F(SPPaperMenuTest, EditedTogetherTheOptionsStartWithKeepingEachPapersOwn) {
  qvtest::EditTwoInsertsTogether(data);
  data.settings["SPPaperSizeNoChange"] = "On";
  auto menu = Build<Qvpf::CMenuItems_SPPaper>("MI_InsertPaperSize");
  // Only the no-change line is checked, although the size setting holds A4 as well. In the last
  // line the custom size is filled in as millimetres: a stored width of 2100 tenths appears as
  // 210.
  const std::vector<SPMenuLine> expected = {{100, MFT_STRING, MFS_CHECKED, u"Keep each page's paper"},
                                            {101, MFT_SEPARATOR, 0, u""},
                                            {102, MFT_STRING, 0, u"A4-name"},
                                            {103, MFT_STRING, 0, u"Letter-name"},
                                            {104, MFT_STRING, 0, u"A3-name"},
                                            {105, MFT_STRING, 0, u"Custom 210 x 297"}};
  // The last option is the custom size; its two placeholders take the width and then the length.
  // The menu has to be built again to pick up the new text.
  data.features["SPPaperSize"].options.back().second = u"Custom %s x %s";
  menu = Build<Qvpf::CMenuItems_SPPaper>("MI_InsertPaperSize");
  EXPECT_EQ(qvtest::SPMenuLines(*menu), expected);

  // Clearing the log makes its first entry come from this selection, which the check on write
  // order relies on.
  data.writes.clear();
  EXPECT_TRUE(menu->OnSelect(102)) << "the first own option: first id + 2";
  EXPECT_EQ(data.settings["SPPaperSizeNoChange"], "Off");
  EXPECT_EQ(data.settings["SPPaperSize"], "A4");
  EXPECT_EQ(data.writes.front(), "SPPaperSizeNoChange=Off") << "the no-change setting first, then the option";

  menu = Build<Qvpf::CMenuItems_SPPaper>("MI_InsertPaperSize");
  data.writes.clear();
  EXPECT_TRUE(menu->OnSelect(100));
  EXPECT_EQ(data.writes, std::vector<std::string>{"SPPaperSizeNoChange=On"}) << "keeping writes the setting only";
  // The ids in use are 100 to 105, so 106 belongs to no line and is turned down.
  EXPECT_FALSE(menu->OnSelect(106));
}

TEST_F(SPPaperMenuTest, APaperOptionSwitchesBothInsertersOffAndUnderBothGoesToBothCovers) {
  // Under "Both", a size chosen from either cover item is written to both papers. Under
  // "BothDifferent" only the item's own paper changes. The insert item writes only the first paper
  // even under "Both", although it edits the same feature as the front cover item.
  const struct {
    const char* item;
    const char* covers;
    const char* front;
    const char* back;
  } cases[] = {
      {"MI_CoverPaperSize", "Both", "A3", "A3"},
      {"MI_CoverPaperSize", "BothDifferent", "A3", "A4"},
      {"MI_BackCoverPaperSize", "Both", "A3", "A3"},
      {"MI_InsertPaperSize", "Both", "A3", "A4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.covers);
    data.settings["CoverOptions"] = c.covers;
    // Both papers restart at A4, so an A3 afterwards can only come from this row's selection.
    data.settings["SPPaperSize"] = "A4";
    data.settings["SPPaperSize2nd"] = "A4";
    data.settings["SPTray8Inserter"] = "On";
    data.settings["SPTray8Inserter2nd"] = "On";
    auto menu = Build<Qvpf::CMenuItems_SPPaper>(c.item);
    // Without the no-change line and its separator the four sizes have ids 100 to 103, which makes
    // 102 the A3 option.
    ASSERT_EQ(menu->Items().size(), 4u) << "no no-change option while one element is edited";
    EXPECT_TRUE(menu->OnSelect(102));
    // Both inserters go off in every row, even where the back paper itself stays A4.
    EXPECT_EQ(data.settings["SPTray8Inserter"], "Off");
    EXPECT_EQ(data.settings["SPTray8Inserter2nd"], "Off");
    EXPECT_EQ(data.settings["SPPaperSize"], c.front);
    EXPECT_EQ(data.settings["SPPaperSize2nd"], c.back);
  }
}

TEST_F(SPPaperMenuTest, TheNoChangeEntryOnlyWhileEditedTogetherAndTheInserterEntry) {
  auto none = Build<Qvpf::CMenuAction_SPNoChange>("MI_SPNoChange");
  EXPECT_TRUE(none->Items().empty());
  qvtest::EditTwoInsertsTogether(data);
  // Colour is kept already, so the entry is not yet checked, which takes all three settings.
  // Selecting it then writes just size and type.
  data.settings["SPPaperColorNoChange"] = "On";
  auto entry = Build<Qvpf::CMenuAction_SPNoChange>("MI_SPNoChange");
  EXPECT_EQ(qvtest::SPMenuLines(*entry), (std::vector<SPMenuLine>{{100, MFT_STRING, 0, u"Keep &own paper"}}));
  data.writes.clear();
  EXPECT_TRUE(entry->OnSelect(100));
  EXPECT_EQ(data.writes, (std::vector<std::string>{"SPPaperSizeNoChange=On", "SPPaperTypeNoChange=On"}));
  entry = Build<Qvpf::CMenuAction_SPNoChange>("MI_SPNoChange");
  EXPECT_EQ(entry->Items().front().fState, static_cast<UINT>(MFS_CHECKED));
  data.writes.clear();
  // Selecting the checked entry still counts as handled, but writes nothing.
  EXPECT_TRUE(entry->OnSelect(100));
  EXPECT_TRUE(data.writes.empty());
  owner.SetPermission(false);
  entry = Build<Qvpf::CMenuAction_SPNoChange>("MI_SPNoChange");
  // The state is exactly grayed: without permission the check mark is gone too, although all three
  // settings are still On.
  EXPECT_EQ(entry->Items().front().fState, static_cast<UINT>(MFS_GRAYED));
  // Permission must be back before the inserter entry is built, since that entry is expected to be
  // enabled.
  owner.SetPermission(true);

  auto inserter = Build<Qvpf::CMenuAction_SPTray8Inserter>("MI_SPTray8Inserter");
  EXPECT_EQ(qvtest::SPMenuLines(*inserter), (std::vector<SPMenuLine>{{100, MFT_STRING, 0, u"&Inserter"}}));
  EXPECT_TRUE(inserter->OnSelect(100));
  EXPECT_EQ(data.settings["SPTray8Inserter"], "On");
  inserter = Build<Qvpf::CMenuAction_SPTray8Inserter>("MI_SPTray8Inserter");
  EXPECT_EQ(inserter->Items().front().fState, static_cast<UINT>(MFS_CHECKED));
  data.changes.clear();
  EXPECT_TRUE(inserter->OnSelect(100));
  EXPECT_TRUE(data.changes.empty()) << "on already: nothing changes";
  EXPECT_EQ(data.settings["SPTray8Inserter"], "On");
}

// Adds two trays with known papers and the menu items that copy a tray's paper to the first or the
// second special paper.
class SPPaperInDeviceTest : public SPPaperMenuTest {
 protected:
  void SetUp() override {
    SPPaperMenuTest::SetUp();
    data.BidiOn();
    data.features["Units"].attributes["DefaultOption"] = {"Millimeters"};
    // Auto gets no menu line of its own: of the three sources only the two trays appear, Tray1
    // with id 100 and Tray2 with id 101.
    data.features["InputBin"].options = {{"Auto", u"Auto"}, {"Tray1", u"Tray 1"}, {"Tray2", u"Tray 2"}};
    data.layout["MI_SPPaperInDevice"] = FakeItem(27, "");
    data.layout["MI_SPPaperInDevice2nd"] = FakeItem(27, "");
    Tray(1, "A3", "Thick", "Blue");
    // This tray holds a custom size in thousandths of a millimetre. The page settings use tenths,
    // so 148000 by 210000 is stored as 1480 by 2100.
    Tray(2, "*Size:148000,210000", "Plain", "White");
  }
  void Tray(int n, const char* size, const char* type, const char* color) {
    data.settings["PaperSize_Tray" + std::to_string(n)] = size;
    data.settings["PaperType_Tray" + std::to_string(n)] = type;
    data.settings["PaperColor_Tray" + std::to_string(n)] = color;
  }
};

TEST_F(SPPaperInDeviceTest, ATrayPaperGoesToItsOwnPaperOrUnderBothToBothCovers) {
  // The flags tell which papers must receive the tray's A3. The second item reaches the front
  // paper as well only under "Both".
  const struct {
    const char* item;
    const char* covers;
    bool front;
    bool back;
  } cases[] = {
      {"MI_SPPaperInDevice", "FrontOnly", true, false},
      {"MI_SPPaperInDevice2nd", "BothDifferent", false, true},
      {"MI_SPPaperInDevice2nd", "Both", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.covers);
    data.settings["CoverOptions"] = c.covers;
    for (const char* s : {"SPPaperSize", "SPPaperSize2nd"}) data.settings[s] = "A4";
    // Everything that could override a paper is switched on first, so each Off below is the work
    // of the selection.
    for (const char* s : {"SPTray8Inserter", "SPTray8Inserter2nd", "SPPaperSizeNoChange", "SPPaperTypeNoChange",
                          "SPPaperColorNoChange"}) {
      data.settings[s] = "On";
    }
    auto menu = Build<Qvpf::CMenuItems_SPPaperInDevice>(c.item);
    ASSERT_EQ(menu->Items().size(), 2u);
    EXPECT_EQ(menu->Items()[0].fState, 0u) << "never current while a no-change setting is on";
    EXPECT_TRUE(menu->OnSelect(100));
    for (const char* s : {"SPPaperSizeNoChange", "SPPaperTypeNoChange", "SPPaperColorNoChange"}) {
      EXPECT_EQ(data.settings[s], "Off") << s;
    }
    EXPECT_EQ(data.settings["SPPaperSize"], c.front ? "A3" : "A4");
    EXPECT_EQ(data.settings["SPPaperSize2nd"], c.back ? "A3" : "A4");
    // Only the inserter of a paper that was written goes off. This differs from choosing a size
    // option, which switches both off.
    EXPECT_EQ(data.settings["SPTray8Inserter"], c.front ? "Off" : "On");
    EXPECT_EQ(data.settings["SPTray8Inserter2nd"], c.back ? "Off" : "On");
  }
  data.settings["CoverOptions"] = "None";
  auto current = Build<Qvpf::CMenuItems_SPPaperInDevice>("MI_SPPaperInDevice");
  // The size is still A3 from the last row, so with Thick and Blue all three properties match the
  // first tray, and its line is checked once the menu is rebuilt.
  data.settings["SPPaperType"] = "Thick";
  data.settings["SPPaperColor"] = "Blue";
  current = Build<Qvpf::CMenuItems_SPPaperInDevice>("MI_SPPaperInDevice");
  EXPECT_EQ(current->Items()[0].fState, static_cast<UINT>(MFS_CHECKED));
}

TEST_F(SPPaperInDeviceTest, ACustomTrayPaperSetsTheSpecialPagesOwnCustomSize) {
  data.settings["CoverOptions"] = "BothDifferent";
  // The job's own custom size differs from the tray's, so a write to the wrong pair of settings
  // would show.
  data.settings["CustomPageWidth"] = "1000";
  data.settings["CustomPageLength"] = "1000";
  auto menu = Build<Qvpf::CMenuItems_SPPaperInDevice>("MI_SPPaperInDevice2nd");
  EXPECT_TRUE(menu->OnSelect(101));
  EXPECT_EQ(data.settings["SPPaperSize2nd"], "SpecifySize");
  EXPECT_EQ(data.settings["SPCustomPageWidth2nd"], "1480");
  EXPECT_EQ(data.settings["SPCustomPageLength2nd"], "2100");
  EXPECT_EQ(data.settings["SPCustomPageWidth"], "2100") << "the first paper keeps its size";
  EXPECT_EQ(data.settings["CustomPageWidth"], "1000") << "the job keeps its size";
  data.settings["CoverOptions"] = "";
  // A missing key is what makes the cover option unreadable.
  data.settings.erase("CoverOptions");
  data.settings["SPTray8Inserter2nd"] = "On";
  data.settings["SPPaperSize2nd"] = "A4";
  EXPECT_FALSE(menu->OnSelect(100)) << "an unreadable cover option applies nothing";
  // The inserter goes off even though the selection fails, so a false result does not mean that
  // every setting is untouched.
  EXPECT_EQ(data.settings["SPTray8Inserter2nd"], "Off");
  EXPECT_EQ(data.settings["SPPaperSize2nd"], "A4");
}

}  // namespace
