/*
 * Runs a group of three radio buttons against a dialog window, with fake data in place of the real
 * feature settings. SetUp describes one feature with three options and a layout group of three
 * buttons. Open binds the group to the dialog and gives it its first display. The tests then
 * change the fake data or hand the group a message, and read back window states and recorded
 * changes. What should affect the first display has to be set before Open; later changes show only
 * after Update.
 */
#include "ui/controls/radio_buttons.h"

#include <gtest/gtest.h>

#include "platform/commctrl.h"
#include "tests/ui/controls/controls_fixture.h"

namespace {

using qvtest::FakeDataMgr;
using qvtest::FakeItem;
using qvtest::FakeOwner;

class RadioTest : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    data.features["F"].display = u"Choice";
    // Options pair with RB_A, RB_B and RB_C by position, so both lists must keep the same order.
    // The three labels feed the tip test: a mnemonic mark, leading blanks, and a text longer than
    // a tip buffer.
    data.features["F"].options = {{"A", u"&Alpha"}, {"B", u"  &Beta"}, {"C", std::u16string(100, u'c')}};
    data.features["F"].attributes["DefaultOption"] = {"A"};
    data.settings["F"] = "A";
    data.layout["RBN_F"] = FakeItem(15, "F", 43, 0, {"RB_A", "RB_B", "RB_C"});
    data.layout["RB_A"] = FakeItem(17, "", 40);
    data.layout["RB_B"] = FakeItem(17, "", 41);
    data.layout["RB_C"] = FakeItem(17, "", 42);
    // RB_A gets no topic, so that a fallback to the group's topic can be seen beside RB_B, which
    // has its own.
    data.layout["RBN_F"].help = "group.htm";
    data.layout["RB_B"].help = "beta.htm";
  }
  // The type parameter lets the units variant run through the same two steps, Initialize and then
  // OnInitDialog.
  template <class T = Qvpf::CRadioButtons>
  std::unique_ptr<T> Open() {
    auto group = std::make_unique<T>(&owner, &data, dialog, "RBN_F");
    EXPECT_TRUE(group->Initialize(nullptr));
    group->OnInitDialog(message);
    return group;
  }
  // The style bit is read because IsWindowVisible would also report false while the parent dialog
  // is hidden.
  bool Shown(int id) { return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
  UINT Checked(int id) { return IsDlgButtonChecked(dialog, id); }
  Qvpf::CMsgInfo Command(int id, WORD code) {
    return Qvpf::CMsgInfo(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)), dialog);
  }

  Qvpf::CMsgInfo message{WM_INITDIALOG, 0, 0, nullptr};
};

TEST_F(RadioTest, AHiddenOptionHidesItsButtonAndClicksSelectByButton) {
  data.features["F"].option_kinds = {{"B", Qvpf::kConstraintHide}};
  auto group = Open();
  ASSERT_EQ(group->Buttons().size(), 3u);
  EXPECT_EQ(plat::WindowText(GetDlgItem(dialog, 40)), u"&Alpha");
  EXPECT_EQ(Checked(40), static_cast<UINT>(BST_CHECKED));
  EXPECT_FALSE(Shown(41));
  EXPECT_TRUE(Shown(40) && Shown(42));
  EXPECT_TRUE(group->IsItemId(42) && group->IsControlWindow(GetDlgItem(dialog, 42)) && !group->IsItemId(0));

  // OnCommand is called directly, so no real click has moved the mark. The button has to be
  // checked by hand first, because the choice is taken from the checked button.
  CheckRadioButton(dialog, 40, 42, 42);
  auto focus = Command(42, BN_SETFOCUS);
  group->OnCommand(focus);
  EXPECT_TRUE(data.changes.empty()) << "only a click selects";
  auto click = Command(42, BN_CLICKED);
  EXPECT_EQ(group->OnCommand(click), 1);
  EXPECT_EQ(data.changes, std::vector<std::string>{"F=C"});
  EXPECT_TRUE(click.refresh_posted);

  for (int id : {40, 41, 42}) CheckDlgButton(dialog, id, BST_UNCHECKED);
  auto none = Command(40, BN_CLICKED);
  group->OnCommand(none);
  EXPECT_EQ(data.changes.size(), 1u) << "no button checked: no choice";
  plat::PumpMessages();
}

TEST_F(RadioTest, DimmedFeatureDisablesAllDimmedOptionOnlyItsButton) {
  data.features["F"].option_kinds = {{"C", Qvpf::kConstraintDimout}};
  auto group = Open();
  EXPECT_TRUE(Enabled(40) && Enabled(41) && Enabled(43));
  EXPECT_FALSE(Enabled(42));
  data.features["F"].kind = Qvpf::kConstraintDimout;
  group->Update(message);
  EXPECT_FALSE(Enabled(40) || Enabled(41) || Enabled(42) || Enabled(43));
}

TEST_F(RadioTest, TipsLoseMarksAndLeadingBlanksAndFitTheBuffer) {
  auto group = Open();
  // The 100 characters of option C end at 79: szText holds 80, the last being the terminating
  // null.
  const std::pair<int, std::u16string> cases[] = {{40, u"Alpha"}, {41, u"Beta"}, {42, std::u16string(79, u'c')}};
  for (const auto& [id, tip] : cases) {
    NMTTDISPINFOW info{};
    info.hdr.code = TTN_GETDISPINFOW;
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(GetDlgItem(dialog, id));
    // With this flag idFrom carries a window handle instead of a number, which is how the group
    // learns which button is meant.
    info.uFlags = TTF_IDISHWND;
    Qvpf::CMsgInfo request(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info), dialog);
    EXPECT_EQ(group->GetToolTipText(request), 0);
    EXPECT_EQ(std::u16string(info.szText), tip);
    EXPECT_EQ(info.lpszText, info.szText);
  }
  HELPINFO help{};
  help.hItemHandle = GetDlgItem(dialog, 41);
  Qvpf::CMsgInfo on_b(WM_HELP, 0, reinterpret_cast<LPARAM>(&help), dialog);
  EXPECT_EQ(group->GetHelpTopic(&on_b), "beta.htm");
  help.hItemHandle = GetDlgItem(dialog, 40);
  Qvpf::CMsgInfo on_a(WM_HELP, 0, reinterpret_cast<LPARAM>(&help), dialog);
  EXPECT_EQ(group->GetHelpTopic(&on_a), "group.htm") << "a button without its own topic";
}

TEST_F(RadioTest, AUnitsGroupStartsFromTheDefault) {
  data.settings["F"] = "C";
  auto group = Open<Qvpf::CRadioButtons_Units>();
  EXPECT_EQ(data.settings["F"], "A");
  EXPECT_EQ(Checked(40), static_cast<UINT>(BST_CHECKED));
  data.settings["F"] = "B";
  // B differs from the default A, so a reset by this second Initialize would show.
  EXPECT_TRUE(group->Initialize(nullptr));
  EXPECT_EQ(data.settings["F"], "B") << "only when the display is built";
}

TEST_F(RadioTest, AnUnavailableFeatureHidesEveryButton) {
  data.layout["RBN_F"].feature = "Missing";
  // Built directly, because Open expects Initialize to succeed. The feature has no entry in the
  // data, and even the frame, 43, is hidden.
  Qvpf::CRadioButtons group(&owner, &data, dialog, "RBN_F");
  EXPECT_FALSE(group.Initialize(nullptr));
  EXPECT_FALSE(Shown(40) || Shown(41) || Shown(42) || Shown(43));
}

}  // namespace
