/*
 * Tests static texts at two levels. The first fixture opens a whole display from a dialog template
 * and follows one click round the cycle: the change is recorded, its effect dims other features, a
 * refresh is posted, and each control updates itself. Message logs show which windows were touched
 * on the way. The second fixture builds single controls and calls Initialize and then Update
 * directly, to check where a text comes from and when a control is disabled.
 */
#include "ui/controls/static_text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/commctrl.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/shell/display/dsp_dlg.h"

namespace {

using qvtest::FakeDataMgr;
using qvtest::FakeItem;
using qvtest::FakeOwner;

std::u16string TextOf(HWND dialog, int id) { return plat::WindowText(GetDlgItem(dialog, id)); }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

class DisplayCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must succeed before any display opens, since Open creates the dialog from these templates.
    ASSERT_TRUE(qvtest::UseControlTemplates());
    for (const char* name : {"A", "B", "C", "D"}) {
      data.features[name].display = Qvpf::Utf8ToWide(std::string("Text ") + name);
    }
    data.features["Duplex"].display = u"&Duplex";
    data.features["Duplex"].options = {{"Off", u"Off"}, {"On", u"On"}};
    data.settings["Duplex"] = "Off";
    // The names listed last are the display's controls, and each needs a layout entry of its own
    // below. In the text entries the last number is the title item, 30 to 33.
    data.layout["DLG_D100_Test"] = FakeItem(2, "", 100, 0, {"CHK_D100_Duplex", "TXT_A", "TXT_B", "TXT_C", "TXT_D"});
    data.layout["CHK_D100_Duplex"] = FakeItem(18, "Duplex", 20);
    data.layout["TXT_A"] = FakeItem(7, "A", 10, 30);
    data.layout["TXT_B"] = FakeItem(5, "B", 11, 31);
    data.layout["TXT_C"] = FakeItem(5, "C", 12, 32);
    data.layout["TXT_D"] = FakeItem(5, "D", 13, 33);
    // Duplex on dims three other features.
    data.effects["Duplex=On"] = [this] {
      // D is left out on purpose: it is the control that must stay untouched when the others are
      // dimmed.
      for (const char* name : {"A", "B", "C"}) data.features[name].kind = Qvpf::kConstraintDimout;
    };
  }
  HWND Open(Qvpf::CDspDlg& display) {
    // The pointer is converted to the base class before it becomes an integer. An LPARAM keeps no
    // type, so whoever casts it back must use the same class, or the address could be wrong.
    return CreateDialogParamW(nullptr, MAKEINTRESOURCEW(100), nullptr, &Qvpf::CDspBasic::DialogProc,
                              reinterpret_cast<LPARAM>(static_cast<Qvpf::CDspBasic*>(&display)));
  }
  FakeDataMgr data;
  FakeOwner owner;
};

TEST_F(DisplayCycleTest, OneRefreshAndOnlyTheConcernedControlsTouchTheirWindows) {
  Qvpf::CDspDlg display(&owner, &data, "DLG_D100_Test", true);
  HWND dialog = Open(display);
  ASSERT_TRUE(dialog);
  ASSERT_EQ(display.Controls().size(), 5u);
  EXPECT_EQ(TextOf(dialog, 10), u"Text A") << "a static text writes into itself";
  EXPECT_EQ(TextOf(dialog, 30), u"") << "its title item is not used";
  EXPECT_EQ(IsDlgButtonChecked(dialog, 20), static_cast<UINT>(BST_UNCHECKED));

  // Creation and first display have already sent messages to these windows; without clearing, the
  // check for untouched ones could not pass.
  plat::ClearMessageLogs();
  plat::Click(GetDlgItem(dialog, 20));
  // The refresh is posted, not sent, so nothing is dimmed until the queue has run.
  plat::PumpMessages();

  EXPECT_EQ(data.changes, std::vector<std::string>{"Duplex=On"});
  int refreshes = 0;
  for (const auto& m : plat::MessageLog(dialog)) {
    if (m.message == Qvpf::kMsgRefresh) {
      ++refreshes;
      EXPECT_TRUE(m.posted);
      EXPECT_EQ(m.wparam, 0u);
      EXPECT_EQ(m.lparam, 0);
    }
  }
  // Three features changed, yet the display is refreshed once and not once per feature.
  EXPECT_EQ(refreshes, 1);
  // Text and title items alike: 10 to 12 are the texts of A, B and C, and 30 to 32 their titles.
  for (int id : {10, 11, 12, 30, 31, 32}) {
    EXPECT_FALSE(Enabled(dialog, id)) << id;
    EXPECT_FALSE(plat::MessageLog(GetDlgItem(dialog, id)).empty()) << id;
  }
  EXPECT_TRUE(Enabled(dialog, 13));
  for (int id : {13, 33}) {
    // An empty log is stronger than an enabled window: it shows that the refresh did not even
    // repeat the old state.
    EXPECT_TRUE(plat::MessageLog(GetDlgItem(dialog, id)).empty()) << "untouched " << id;
  }
  EXPECT_EQ(IsDlgButtonChecked(dialog, 20), static_cast<UINT>(BST_CHECKED));
  // Destroyed while the display object still exists, since the dialog procedure was given a
  // pointer to it.
  DestroyWindow(dialog);
}

TEST_F(DisplayCycleTest, ToolTipsOffRegisterNoTool) {
  for (const char* setting : {"On", "Off"}) {
    // Set before the display is made, because the tools are registered while it opens.
    data.settings["pfsst_UseToolTip"] = setting;
    Qvpf::CDspDlg display(&owner, &data, "DLG_D100_Test", true);
    HWND dialog = Open(display);
    ASSERT_TRUE(dialog);
    const auto tools = plat::ToolTipTools(display.ToolTip().Window());
    // One tool for each of the five controls, the check box and four texts.
    EXPECT_EQ(tools.size(), std::string(setting) == "On" ? 5u : 0u) << setting;
    for (const auto& tool : tools) {
      EXPECT_EQ(tool.cbSize, 72u);
    }
    if (!tools.empty()) {
      // The name is "&Duplex"; the tip shows it without the mnemonic mark.
      EXPECT_EQ(plat::ShowToolTip(display.ToolTip().Window(), GetDlgItem(dialog, 20)), u"Duplex");
    }
    DestroyWindow(dialog);
  }
}

TEST_F(DisplayCycleTest, TitleTextsAreBoldPlainTextsKeepTheDialogFont) {
  Qvpf::CDspDlg display(&owner, &data, "DLG_D100_Test", true);
  HWND dialog = Open(display);
  ASSERT_TRUE(dialog);
  HFONT bold = Qvpf::CCtrlBase::SharedTitleFont();
  // WM_GETFONT answers null for a window without a font of its own, so a null title font could
  // make the next comparison pass for nothing.
  ASSERT_NE(bold, nullptr);
  // The two items differ in type code, 7 for item 10 and 5 for item 11, and only the first gets
  // the bold font.
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(dialog, 10), WM_GETFONT, 0, 0)), bold);
  EXPECT_NE(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(dialog, 11), WM_GETFONT, 0, 0)), bold);
  DestroyWindow(dialog);
}

class StaticTextTest : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    data.features["Units"].options = {{"Millimeter", u"mm"}, {"Inches", u"in"}, {"Point", u"pt"}};
    data.features["Units"].display = u"Units";
    // The text for inches, "inch", differs from the option's name "in", so the test shows that the
    // text comes from these strings and not from the option.
    data.strings = {{13093, u"mm"}, {13094, u"inch"}, {35235, u"points"}};
    data.layout["TXT_Units"] = FakeItem(5, "Units", 10);
  }
  Qvpf::CMsgInfo message{Qvpf::kMsgRefresh, 0, 0, nullptr};
};

TEST_F(StaticTextTest, UnitsTextFollowsTheUnitsSetting) {
  Qvpf::CStaticText_Units units(&owner, &data, dialog, "TXT_Units", 0, "DLG_D100_Test");
  ASSERT_TRUE(units.Initialize(nullptr));
  // Feet is no option of the feature and has no string, so the text becomes empty.
  const std::pair<const char*, std::u16string> cases[] = {
      {"Millimeter", u"mm"}, {"Inches", u"inch"}, {"Point", u"points"}, {"Feet", u""}};
  for (const auto& [setting, text] : cases) {
    data.settings["Units"] = setting;
    units.Update(message);
    EXPECT_EQ(TextOf(dialog, 10), text) << setting;
  }
  // The last case left the item empty already; without some old text here, a missing write would
  // go unnoticed.
  SetDlgItemTextW(dialog, 10, u"old");
  data.settings.erase("Units");
  units.Update(message);
  EXPECT_EQ(TextOf(dialog, 10), u"") << "unreadable";
}

TEST_F(StaticTextTest, DescriptionOfTheSelectedOption) {
  data.features["Media"].options = {{"Plain", u"Plain"}, {"Thick", u"Thick"}};
  // Thick gets none, so switching to it has to clear the text left by Plain.
  data.features["Media"].option_attributes["Plain"]["*Description:"] = {"Everyday paper"};
  data.settings["Media"] = "Plain";
  data.layout["TXT_Desc"] = FakeItem(8, "Media", 11);
  Qvpf::CStaticTextDescription description(&owner, &data, dialog, "TXT_Desc", 0, "DLG_D100_Test");
  ASSERT_TRUE(description.Initialize(nullptr));
  description.Update(message);
  EXPECT_EQ(TextOf(dialog, 11), u"Everyday paper");
  data.settings["Media"] = "Thick";
  description.Update(message);
  EXPECT_EQ(TextOf(dialog, 11), u"");
  // The item is empty by now and the option has not changed, so another Update has no reason to
  // touch the window.
  plat::ClearMessageLogs();
  description.Update(message);
  EXPECT_TRUE(plat::MessageLog(GetDlgItem(dialog, 11)).empty()) << "an empty description is written once";
}

TEST_F(StaticTextTest, InformationTextsAndStaticControlsOnASheetWithoutPermission) {
  // The argument makes an owner that gives no permission to change settings.
  FakeOwner locked(false);
  data.layout["TXT_Info"] = FakeItem(5, "Units", 11);
  data.layout["STC_Ctl"] = FakeItem(32, "Units", 12);
  Qvpf::CStaticText_Info info(&locked, &data, dialog, "TXT_Info", 0, "DLG_D100_Test");
  Qvpf::CStaticText plain(&locked, &data, dialog, "TXT_Units", 0, "DLG_D100_Test");
  Qvpf::CStaticControl control(&locked, &data, dialog, "STC_Ctl", 3);
  // The element type is spelled out because the three addresses have different types, from which
  // no common one could be deduced.
  for (Qvpf::CCtrlBase* c : std::initializer_list<Qvpf::CCtrlBase*>{&info, &plain, &control}) {
    ASSERT_TRUE(c->Initialize(nullptr));
    c->Update(message);
  }
  // An information text stays readable on a locked sheet; the plain text and the static control
  // are disabled.
  EXPECT_TRUE(Enabled(dialog, 11));
  EXPECT_FALSE(Enabled(dialog, 10));
  EXPECT_FALSE(Enabled(dialog, 12));
  EXPECT_EQ(TextOf(dialog, 12), u"") << "a static control writes no text";
  Qvpf::CMsgInfo context(WM_CONTEXTMENU, 0, 0, dialog);
  EXPECT_EQ(control.OnContextMenu(context), 0);
}

}  // namespace
