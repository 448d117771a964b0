// The mailbox, print-position and e-mail controls: the mailbox number shows
// 0 as an empty box and takes digits within its range only; a refused
// mailbox password names the least length; the print-position unit controls
// hide while the position is not adjusted; the print-position Defaults keep
// the picture's setting; the e-mail OK button follows the address.
#include "ui/dialogcontrols/mailbox_controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/dialogcontrols/text_entry_util.h"
#include "ui/shell/display/msg_info.h"

namespace {

class MailboxControlsTest : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    qvtest::ControlsTest::SetUp();
    plat::ClearMessageBoxes();
    // Captions and texts of the two refusals: 4030 and 4031 for a number out of range, 4026 and
    // 4027 for an entry that is too short. %1 takes the feature's display name without its
    // ampersand, %2 and %3 the limits.
    data.strings[4030] = u"Out of Range";
    data.strings[4031] = u"%1 takes %2 to %3.";
    data.strings[4026] = u"Entry Too Short";
    data.strings[4027] = u"%1 needs at least %2 characters.";
  }
  void TearDown() override {
    plat::ClearMessageBoxes();
    qvtest::ControlsTest::TearDown();
  }
  template <class Control, class... Args>
  std::unique_ptr<Control> Open(const std::string& item, Args... args) {
    return OpenControl<Control>(item, args...);
  }
  // Types into the edit field 60 and leaves it for the check box.
  template <class Box>
  void TypeAndLeave(Box& box, const std::u16string& text) {
    qvtest::TypeAndLeave(box, dialog, 60, text, 20);
  }
  std::u16string Text(int id) { return plat::WindowText(GetDlgItem(dialog, id)); }
  // The window's own visibility (the test dialog itself is not shown).
  bool Shown(int id) { return (GetWindowLongPtrW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
};

// The cases share one box and must run in this order, since a refused entry brings back the value
// stored before it: -5, 1a and 101 leave 42, and 99999999999, too big for 32 bits, leaves the 7
// that 007 stored. An empty box stores 0, which is shown as an empty box again.
TEST_F(MailboxControlsTest, TheMailboxNumberTakesDigitsWithinItsRangeAndShowsZeroEmpty) {
  data.features["MailboxNumber"].display = u"&Mailbox";
  data.features["MailboxNumber"].attributes = {{"*MinValue:", {"0"}}, {"*MaxValue:", {"100"}}};
  data.layout["EDT_D005_MailboxNumber"] = qvtest::FakeItem(12, "MailboxNumber", 60);
  data.settings["MailboxNumber"] = "0";
  auto box = Open<Qvpf::CEditBox_MailBoxNumber>("EDT_D005_MailboxNumber");
  EXPECT_EQ(Text(60), u"");
  const struct {
    std::u16string typed;
    const char* stored;
    std::u16string shown;
    bool refused;
  } cases[] = {
      {u"42", "42", u"42", false}, {u"-5", "42", u"42", true},        {u"1a", "42", u"42", true},
      {u"101", "42", u"42", true}, {u"100", "100", u"100", false},    {u"", "0", u"", false},
      {u"007", "7", u"7", false},  {u"99999999999", "7", u"7", true},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so the count below is that of this entry alone.
    plat::ClearMessageBoxes();
    TypeAndLeave(*box, c.typed);
    // The typed texts are plain ASCII, so narrowing them character by character loses nothing.
    const std::string label(c.typed.begin(), c.typed.end());
    EXPECT_EQ(data.settings["MailboxNumber"], c.stored) << label;
    EXPECT_EQ(Text(60), c.shown) << label;
    ASSERT_EQ(plat::MessageBoxes().size(), c.refused ? 1u : 0u) << label;
    if (c.refused) {
      EXPECT_EQ(plat::MessageBoxes()[0].text, u"Mailbox takes 0 to 100.");
    }
  }
}

// The first entry has exactly the least length and is stored without a message. The second is two
// characters short, so the refusal must leave the stored password alone and put 1234 back in the
// edit field.
TEST_F(MailboxControlsTest, ARefusedPasswordNamesTheLeastLength) {
  data.features["MailboxPassword"].display = u"Mailbox &Password";
  data.features["MailboxPassword"].attributes = {
      {"*InputType:", {"Text"}}, {"*MinLength:", {"4"}}, {"*MaxLength:", {"8"}}};
  data.layout["EDT_D005_MailboxPassword"] = qvtest::FakeItem(12, "MailboxPassword", 60);
  data.settings["MailboxPassword"] = "";
  // Equal to the *MinLength: attribute above; keep the two in step, as the message expected below
  // names 4.
  data.settings["MinDigitPasscode"] = "4";
  auto box = Open<Qvpf::CEditBox_MailboxPassword>("EDT_D005_MailboxPassword");
  TypeAndLeave(*box, u"1234");
  EXPECT_EQ(data.settings["MailboxPassword"], "1234");
  EXPECT_TRUE(plat::MessageBoxes().empty());
  TypeAndLeave(*box, u"12");
  EXPECT_EQ(data.settings["MailboxPassword"], "1234");
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::MessageBoxes()[0].caption, u"Entry Too Short");
  EXPECT_EQ(plat::MessageBoxes()[0].text, u"Mailbox Password needs at least 4 characters.");
  EXPECT_EQ(Text(60), u"1234");
}

// Each handler wraps the engine's handler and overrules it for one value of one setting: NotAdjust
// hides Units, and an empty address dims EMailOK. Otherwise the engine's answer goes through, also
// when the setting cannot be read, which is not the same as an empty one.
TEST_F(MailboxControlsTest, TheHandlersDimOrHideByOneSettingAndOtherwiseAnswerTheEngine) {
  // NotAllow differs from both Hide and None, so getting it back shows that the engine's answer
  // was passed on.
  data.features["Units"].kind = Qvpf::kConstraintNotAllow;
  data.features["EMailOK"].kind = Qvpf::kConstraintNone;
  Qvpf::CCstHandler_PrintPositionUnits position(data.GetConstraintHandler(), &data);
  Qvpf::CCstHandler_EmailAddressOk email(data.GetConstraintHandler(), &data);
  const struct {
    const char* print_position;  // null: unreadable
    int kind;
  } positions[] = {{"NotAdjust", Qvpf::kConstraintHide},
                   {"Adjust", Qvpf::kConstraintNotAllow},
                   {nullptr, Qvpf::kConstraintNotAllow}};
  for (const auto& p : positions) {
    if (p.print_position) {
      data.settings["PrintPosition"] = p.print_position;
    } else {
      // Erasing the setting makes reading it fail, where an empty value would still be read.
      data.settings.erase("PrintPosition");
    }
    EXPECT_EQ(position.GetConstraintKind("Units"), p.kind) << (p.print_position ? p.print_position : "unreadable");
  }
  const struct {
    const char* address;  // null: unreadable
    int kind;
  } addresses[] = {{"", Qvpf::kConstraintDimout}, {"a", Qvpf::kConstraintNone}, {nullptr, Qvpf::kConstraintNone}};
  for (const auto& a : addresses) {
    if (a.address) {
      data.settings["EMailAddress"] = a.address;
    } else {
      data.settings.erase("EMailAddress");
    }
    EXPECT_EQ(email.GetConstraintKind("EMailOK"), a.kind) << (a.address ? a.address : "unreadable");
  }
}

TEST_F(MailboxControlsTest, ThePrintPositionUnitsHideWhileThePositionIsNotAdjusted) {
  data.features["Units"].options = {{"Millimeter", u"mm"}, {"Inches", u"inch"}};
  data.features["Units"].attributes["DefaultOption"] = {"Millimeter"};
  data.settings["Units"] = "Millimeter";
  data.settings["PrintPosition"] = "NotAdjust";
  data.layout["RBN_D024_Units"] = qvtest::FakeItem(15, "Units", 43, 0, {"RB_Millimeter", "RB_Inches"});
  data.layout["RB_Millimeter"] = qvtest::FakeItem(17, "", 40);
  data.layout["RB_Inches"] = qvtest::FakeItem(17, "", 41);
  data.layout["TXT_D024_LeftRightShift"] = qvtest::FakeItem(5, "Units", 10);
  // The group reaches its two buttons, windows 40 and 41, through the children listed in its
  // layout item. The text, window 10, is a control of its own, so the refresh below has to be
  // handed to both.
  auto units = Open<Qvpf::CRadioButtons_PrintPositionUnits>("RBN_D024_Units");
  auto text =
      Open<Qvpf::CStaticText_PrintPositionUnits>("TXT_D024_LeftRightShift", 0, std::string("DLG_D024_PrintPosition"));
  // The units must be hidden from the opening on, not only after the refresh that the test sends.
  for (int id : {40, 41, 10}) EXPECT_FALSE(Shown(id)) << id;
  data.settings["PrintPosition"] = "Adjust";
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  units->Update(refresh);
  text->Update(refresh);
  for (int id : {40, 41, 10}) EXPECT_TRUE(Shown(id)) << id;
}

// All three features get a default option and the same data type, and all three are children of
// the dialog. The picture's setting can therefore stay at Shifted only because the button leaves
// that feature out, not because a default is lacking.
TEST_F(MailboxControlsTest, PrintPositionDefaultsResetAllButThePicture) {
  const struct {
    const char* feature;
    const char* item;
    const char* value;
    const char* default_option;
  } features[] = {{"PrintPosition", "CMB_D024_PrintPosition", "Adjust", "NotAdjust"},
                  {"LeftRightShift", "SPN_D024_LeftRightShift", "30", "0"},
                  {"PrintPositionBitmap", "BMP_D024_PrintPositionBitmap", "Shifted", "Centered"}};
  data.settings["PDLKind"] = "PLW";  // the dialog's own features only
  data.layout["DLG_D024_PrintPosition"] = qvtest::FakeItem(2, "", 2024, 0, {});
  for (const auto& f : features) {
    data.features[f.feature].attributes["DefaultOption"] = {f.default_option};
    data.features[f.feature].attributes["*OEMDataType:"] = {"TEMPORARY"};
    data.settings[f.feature] = f.value;
    data.layout[f.item] = qvtest::FakeItem(9, f.feature, 0);
    data.layout["DLG_D024_PrintPosition"].children.push_back(f.item);
  }
  data.features["PrintPositionDefaults"].attributes["*Action:"] = {"Default"};
  data.layout["BTN_D024_Defaults"] = qvtest::FakeItem(14, "PrintPositionDefaults", 50);
  data.layout["DLG_D024_PrintPosition"].children.push_back("BTN_D024_Defaults");
  auto button = Open<Qvpf::CButton_PrintPosition_Default>("BTN_D024_Defaults", std::string("DLG_D024_PrintPosition"));
  button->RestoreDefaults();
  EXPECT_EQ(data.settings["PrintPosition"], "NotAdjust");
  EXPECT_EQ(data.settings["LeftRightShift"], "0");
  EXPECT_EQ(data.settings["PrintPositionBitmap"], "Shifted");
}

// OK is driven in two ways: while the user types, each EN_UPDATE sets it from the text in the
// field, and a refresh sets it from the stored setting. The typing does not store the address, so
// the two can differ.
TEST_F(MailboxControlsTest, TheEmailOkFollowsTheAddressAndLeavingChecksNothing) {
  // The fixture's dialog gets the item that takes the focus on leaving, since a window must exist
  // to be focused. For a child window the menu argument carries the control's id.
  HWND other =
      CreateWindowExW(0, u"Button", u"Back", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 180, 40, 14, dialog,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(Qvpf::kEmailDialogCancelItem)), nullptr, nullptr);
  ASSERT_TRUE(other);
  qvtest::AddTextFeature(data, "EMailAddress", "64");
  data.features["EMailOK"].display = u"OK";
  data.layout["EDT_D027_EMailAddress"] = qvtest::FakeItem(12, "EMailAddress", 60);
  data.layout["BTN_D027_OK"] = qvtest::FakeItem(14, "EMailOK", 50);
  auto ok = Open<Qvpf::CButton_EmailAddressOk>("BTN_D027_OK", std::string("DLG_D027_EMail"));
  auto box = Open<Qvpf::CEditBox_EmailAddress>("EDT_D027_EMailAddress");
  EXPECT_FALSE(Enabled(50)) << "an empty address dims OK at every refresh";
  HWND edit = GetDlgItem(dialog, 60);
  const struct {
    std::u16string typed;
    bool enabled;
  } steps[] = {{u"a", true}, {u"", false}, {u"me@example.org", true}};
  for (const auto& s : steps) {
    qvtest::TypeInto(edit, s.typed);
    Qvpf::CMsgInfo typed(WM_COMMAND, MAKEWPARAM(60, EN_UPDATE), reinterpret_cast<LPARAM>(edit), dialog);
    box->OnCommand(typed);
    EXPECT_EQ(Enabled(50), s.enabled) << std::string(s.typed.begin(), s.typed.end());
  }
  // Leaving the page hands the focus to item 3604 and commits nothing.
  EXPECT_TRUE(box->ValidateOnLeave());
  EXPECT_EQ(GetFocus(), other);
  EXPECT_TRUE(box->IsCancelFocused());
  // Losing the focus is where an entry would be committed; with the cancel item focused, the
  // setting must stay empty although an address has been typed.
  Qvpf::CMsgInfo left(WM_COMMAND, MAKEWPARAM(60, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit), dialog);
  box->OnCommand(left);
  EXPECT_EQ(data.settings["EMailAddress"], "");
  // A refresh with an address keeps OK enabled; without one dims it.
  data.settings["EMailAddress"] = "me@example.org";
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  ok->Update(refresh);
  EXPECT_TRUE(Enabled(50));
  data.settings["EMailAddress"] = "";
  // The last text typed was an address, yet the empty setting dims OK: a refresh goes by the
  // setting, not by the field.
  ok->Update(refresh);
  EXPECT_FALSE(Enabled(50));
}

}  // namespace
