/*
 * Checks which lines a menu shows, with which ids and states, and what choosing one does to the
 * settings. Typically a test describes menus, entries and separators as layout items in the fake
 * data manager, has the creator build the menu, queues the id the user would pick, and shows the
 * menu. Its assertions then read the recorded popup and the fake's settings and changes. The
 * answer has to be queued first, because Show both displays the menu and acts on the choice.
 */
#include "ui/controls/menus.h"

#include <gtest/gtest.h>

#include "platform/htmlhelp.h"
#include "platform/user.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/controls/help_launcher.h"

namespace {

using qvtest::FakeDataMgr;
using qvtest::FakeItem;
using qvtest::FakeOwner;

// The flat part of a recorded menu line. The popup flag and the submenu's lines are left out, so
// the submenu test reads the records directly.
struct Line {
  UINT id;
  UINT type;
  UINT state;
  std::u16string text;
  bool operator==(const Line& o) const { return id == o.id && type == o.type && state == o.state && text == o.text; }
};

std::vector<Line> Lines(const std::vector<plat::MenuLine>& lines) {
  std::vector<Line> out;
  for (const auto& l : lines) out.push_back({l.id, l.type, l.state, l.text});
  return out;
}

// GoogleTest finds this overload through the namespace of Line, so it has to stay beside the
// struct.
void PrintTo(const Line& l, std::ostream* os) {
  *os << "{" << l.id << "," << l.type << "," << l.state << "," << Qvpf::WideToUtf8(l.text) << "}";
}

class MenuTest : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    data.features["F"].display = u"&Size";
    data.features["F"].options = {{"A4", u"A&4"}, {"A3", u"A3"}, {"Letter", u"Letter"}};
    data.settings["F"] = "A4";
    data.features["G"].display = u"Tray";
    data.features["G"].options = {{"T1", u"Tray 1"}};
    data.settings["G"] = "T1";
    data.strings[900] = u"Paper &menu";
    // The separators stand where they matter: S1 leads, S2 and S3 touch, and S4 trails.
    data.layout["MN_Paper"] = FakeItem(26, "", 0, 0, {"S1", "MI_F", "S2", "S3", "MI_G", "S4"});
    data.layout["MN_Paper"].name = 900;
    data.layout["MI_F"] = FakeItem(27, "F");
    data.layout["MI_G"] = FakeItem(27, "G");
    for (const char* s : {"S1", "S2", "S3", "S4"}) data.layout[s] = FakeItem(28, "");
  }
  // Builds the named menu with first id 1. A null result means that the creator gave no entry, or
  // one that is no CMenu; in that case entry still owns the object and deletes it.
  std::unique_ptr<Qvpf::CMenu> Make(const std::string& name, Qvpf::CSystemUIInfo* sheet = nullptr) {
    Qvpf::CCtrCreator creator(sheet ? sheet : &owner, &data);
    std::unique_ptr<Qvpf::CMenuEntry> entry = creator.CreateMenu(dialog, Qvpf::kTypeMenu, name, 1);
    auto* menu = dynamic_cast<Qvpf::CMenu*>(entry.get());
    if (!menu) return nullptr;
    // Ownership moves to the returned pointer; without the release both pointers would delete the
    // same object.
    entry.release();
    return std::unique_ptr<Qvpf::CMenu>(menu);
  }
  // Answer 0 stands for a popup closed without a choice, as TrackPopupMenu reports it under
  // TPM_RETURNCMD. The result is empty if no popup was recorded.
  std::vector<Line> Shown(Qvpf::CMenu& menu, UINT answer = 0) {
    plat::QueuePopupMenuAnswers({answer});
    menu.Show(POINT{10, 20});
    const auto records = plat::PopupMenus();
    return records.empty() ? std::vector<Line>{} : Lines(records.back().lines);
  }
};

constexpr UINT kString = MFT_STRING;
constexpr UINT kSeparator = MFT_SEPARATOR;

TEST_F(MenuTest, SeparatorsNeverLeadRepeatOrTrail) {
  auto menu = Make("MN_Paper");
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->GetMenuText(), u"Paper menu");
  // The menu itself takes id 1, so its lines start at 2. S1 vanishes, S2 and S3 become the one
  // separator with id 5, and dropping S4 leaves 7 as the next free id.
  const std::vector<Line> expected = {{2, kString, MFS_CHECKED, u"A&4"},
                                      {3, kString, 0, u"A3"},
                                      {4, kString, 0, u"Letter"},
                                      {5, kSeparator, 0, u""},
                                      {6, kString, MFS_CHECKED, u"Tray 1"}};
  EXPECT_EQ(Shown(*menu), expected);
  EXPECT_EQ(menu->GetNextId(), 7u) << "the trailing separator gave its id back";
  EXPECT_EQ(plat::PopupMenus().back().owner, dialog);
  EXPECT_EQ(plat::PopupMenus().back().flags, static_cast<UINT>(TPM_RETURNCMD | TPM_RIGHTBUTTON));
}

TEST_F(MenuTest, SubmenusContinueTheIdsAndEmptyEntriesDropTheirSeparator) {
  // The one option of H is hidden, so MI_H yields no line; S1 would then lead the menu and is
  // dropped as well.
  data.features["H"].options = {{"X", u"X"}};
  data.features["H"].option_kinds = {{"X", Qvpf::kConstraintHide}};
  data.features["Sub"].display = u"&More";
  data.layout["MI_H"] = FakeItem(27, "H");
  data.layout["MN_Sub"] = FakeItem(26, "Sub", 0, 0, {"MI_G"});
  data.layout["MN_Paper"].children = {"MI_H", "S1", "MN_Sub", "S2", "MI_F"};
  auto menu = Make("MN_Paper");
  ASSERT_TRUE(menu);
  plat::QueuePopupMenuAnswers({0});
  menu->Show(POINT{0, 0});
  const auto lines = plat::PopupMenus().back().lines;
  // Ids run depth first: 1 the menu, 2 the submenu, 3 its tray line, 4 the separator, 5 to 7 the
  // options of F.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(lines[0].popup);
  EXPECT_EQ(lines[0].id, 2u);
  EXPECT_EQ(lines[0].text, u"More");
  ASSERT_EQ(lines[0].sub.size(), 1u);
  EXPECT_EQ(lines[0].sub[0].id, 3u);
  EXPECT_EQ(lines[0].sub[0].text, u"Tray 1");
  EXPECT_EQ(lines[1].type, kSeparator);
  EXPECT_EQ(lines[2].id, 5u);
  EXPECT_EQ(lines[4].text, u"Letter");
}

TEST_F(MenuTest, ChoosingALineSelectsItsOption) {
  auto menu = Make("MN_Paper");
  plat::QueuePopupMenuAnswers({3});
  EXPECT_TRUE(menu->Show(POINT{0, 0}));
  EXPECT_EQ(data.changes, std::vector<std::string>{"F=A3"});
  EXPECT_EQ(data.settings["F"], "A3");
  EXPECT_FALSE(menu->OnSelect(99));
}

TEST_F(MenuTest, WithoutPermissionOnlyTheSelectedLineStaysEnabled) {
  FakeOwner locked(false);
  auto menu = Make("MN_Paper", &locked);
  // Id 3 is the greyed A3 line; answering with it must leave the list of changes empty.
  const auto lines = Shown(*menu, 3);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].state, static_cast<UINT>(MFS_CHECKED));
  EXPECT_EQ(lines[1].state, static_cast<UINT>(MFS_GRAYED));
  EXPECT_EQ(lines[2].state, static_cast<UINT>(MFS_GRAYED));
  EXPECT_TRUE(data.changes.empty()) << "a grey line cannot be chosen";
  plat::QueuePopupMenuAnswers({2});
  EXPECT_TRUE(menu->Show(POINT{0, 0}));
  EXPECT_TRUE(data.changes.empty()) << "the selected line changes nothing";
  EXPECT_EQ(data.settings["F"], "A4");
}

TEST_F(MenuTest, TheSelectedLineRunsItsOptionsDialog) {
  FakeOwner locked(false);
  data.features["F"].option_attributes["A4"]["*Action:"] = {"OpenDialog", "DLG_D200_Paper"};
  data.layout["DLG_D200_Paper"] = FakeItem(2, "", 100);
  int opened = 0;
  // The script gets the dialog's window and closes it with the OK command. It is queued beforehand
  // because the dialog opens and ends inside Show.
  plat::QueueDialogScript([&](HWND shown) {
    ++opened;
    SendMessageW(shown, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  auto menu = Make("MN_Paper", &locked);
  plat::QueuePopupMenuAnswers({2});
  EXPECT_TRUE(menu->Show(POINT{0, 0}));
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(data.changes.empty());
  EXPECT_EQ(data.settings["F"], "A4");
}

TEST_F(MenuTest, HiddenFeaturesAndUnknownNamesGiveNoEntry) {
  data.features["G"].kind = Qvpf::kConstraintHide;
  auto menu = Make("MN_Paper");
  EXPECT_EQ(Shown(*menu).size(), 3u) << "the tray entry and its separator are gone";
  EXPECT_EQ(Make("MN_Unknown"), nullptr);
}

TEST_F(MenuTest, ADropDownWithoutCaptionIsPaddedToTheButton) {
  data.layout["MN_Paper"].name = 0;
  auto menu = Make("MN_Paper");
  plat::QueuePopupMenuAnswers({0});
  HWND button = GetDlgItem(dialog, 43);  // 120 dialog units wide
  menu->ShowBelow(button);
  const auto record = plat::PopupMenus().back();
  RECT rect{};
  GetWindowRect(button, &rect);
  EXPECT_EQ(record.point.x, rect.left);
  EXPECT_EQ(record.point.y, rect.bottom);
  const std::u16string first = record.lines.at(0).text;
  // rfind from position 0 is a prefix test. The size check is needed because the last expectation
  // would also pass with nothing after the three characters of "A&4".
  EXPECT_EQ(first.rfind(u"A&4", 0), 0u);
  EXPECT_GT(first.size(), 3u) << "padded with blanks";
  EXPECT_EQ(first.find_first_not_of(u' ', 3), std::u16string::npos);
}

TEST_F(MenuTest, CheckedStateActions) {
  data.features["MixedSize"].display = u"Mixed sizes";
  data.features["MixedSize"].attributes["*Action:"] = {"OpenDialog", "DLG_D010_MixedSizeSettings"};
  data.layout["MI_MixedSizeSettings"] = FakeItem(27, "MixedSize");
  data.layout["MN_Paper"].children = {"MI_MixedSizeSettings"};
  data.strings[4] = u"...";
  // This setting, and not an option of MixedSize, decides the check mark: "True" gives
  // MFS_CHECKED, "False" gives 0.
  data.settings["EnableMixSizePrint"] = "True";
  auto menu = Make("MN_Paper");
  auto lines = Shown(*menu);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].state, static_cast<UINT>(MFS_CHECKED));
  EXPECT_EQ(lines[0].text, u"Mixed sizes...") << "an entry that opens a dialog carries the suffix";
  data.settings["EnableMixSizePrint"] = "False";
  menu = Make("MN_Paper");
  EXPECT_EQ(Shown(*menu).at(0).state, 0u);
}

TEST_F(MenuTest, ContextMenuKeepsALeadingSeparatorAndOpensHelp) {
  data.features["Help"].display = u"&Help";
  data.features["Other"].display = u"Other";
  data.layout["MN_ContextMenu"] = FakeItem(26, "", 0, 0, {"S1", "MI_Help", "S2", "S3", "MI_Other"});
  data.layout["MI_Help"] = FakeItem(27, "Help");
  data.layout["MI_Other"] = FakeItem(27, "Other");
  data.layout["TXT_A"] = FakeItem(5, "F", 10);
  Qvpf::CCtrlBase control(&owner, &data, dialog, "TXT_A", 0);
  control.Initialize(nullptr);
  Qvpf::CMsgInfo right(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetDlgItem(dialog, 10)), MAKELPARAM(30, 40), dialog);
  EXPECT_EQ(control.OnContextMenu(right), 0);
  EXPECT_TRUE(plat::PopupMenus().empty()) << "no help topic, no menu";

  // The topic is set after the control was initialised and still takes effect, so it is looked up
  // when the context menu is asked for.
  data.layout["TXT_A"].help = "size.htm";
  plat::QueuePopupMenuAnswers({2});
  EXPECT_EQ(control.OnContextMenu(right), 1);
  Qvpf::WaitForHelpWorkers();
  const auto record = plat::PopupMenus().back();
  EXPECT_EQ(record.point.x, 30);
  EXPECT_EQ(record.point.y, 40);
  // Here the leading separator stays and has id 1, while the neighbours S2 and S3 still merge,
  // into id 3. That makes Help answer 2.
  const std::vector<Line> expected = {
      {1, kSeparator, 0, u""}, {2, kString, 0, u"&Help"}, {3, kSeparator, 0, u""}, {4, kString, 0, u"Other"}};
  EXPECT_EQ(Lines(record.lines), expected);
  const auto calls = plat::HtmlHelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, u"C:\\Drivers\\qvhelp.chm::size.htm");
}

}  // namespace
