/*
 * Exercises edit boxes joined to an up-down control, one holding integers and one holding scaled
 * decimals. The fixture creates the up-down window and links it to both edit items; its helpers
 * play the arrow click, the refresh and the typing. A stored value reaches the text through Open
 * or Update, and the text goes back to the store through a step, a loss of focus or Validate. A
 * step changes the store and not the text, so a test that reads the text after one must refresh
 * first.
 */
#include "ui/controls/spin_edit_box.h"

#include <gtest/gtest.h>

#include "platform/commctrl.h"
#include "platform/controls.h"
#include "tests/ui/controls/edit_box_fixture.h"

namespace {

using qvtest::FakeItem;

class SpinBoxTest : public qvtest::EditBoxTest {
 protected:
  void SetUp() override {
    EditBoxTest::SetUp();
    spin = CreateWindowExW(0, u"msctls_updown32", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 12, dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(70)), nullptr, nullptr);
    ASSERT_TRUE(spin);
    // Tells the box which dialog item is its up-down control; both edit items name the one created
    // above.
    data.sub_resources["EDT_Copies"] = 70;
    data.sub_resources["EDT_Width"] = 70;
    data.layout["EDT_Width"] = FakeItem(19, "Width", 60, 10);
    data.features["Width"].display = u"Width %s";
    data.features["Width"].attributes["*MinValue:"] = {"0"};
    data.features["Width"].attributes["*MaxValue:"] = {"1000"};
    // Takes the minimum, the maximum and the unit, and the result fills the placeholder in the
    // caption: "Width (0.0-100.0 mm)".
    data.features["InputRange"].display = u"(%s-%s %s)";
    data.features["Units_Millimeter"].display = u"mm";
    data.features["Units_Inches"].display = u"in";
    data.features["Units_Points"].display = u"pt";
  }
  // A click on an arrow of the up-down control.
  LRESULT Step(Qvpf::CCtrlBase& box, int delta, Qvpf::CMsgInfo* out = nullptr) {
    // A member and not a local, because the message carries only its address and tests read iPos
    // after the call.
    updown = NMUPDOWN{};
    updown.hdr.hwndFrom = spin;
    updown.hdr.idFrom = 70;
    updown.hdr.code = UDN_DELTAPOS;
    updown.iDelta = delta;
    Qvpf::CMsgInfo message(WM_NOTIFY, 70, reinterpret_cast<LPARAM>(&updown), dialog);
    const LRESULT result = box.OnDeltaPos(message);
    // Copied after the call, so that the caller sees what the handler set, such as refresh_posted.
    if (out) *out = message;
    return result;
  }
  void Refresh(Qvpf::CCtrlBase& box) {
    Qvpf::CMsgInfo update(WM_NULL, 0, 0, dialog);
    box.Update(update);
  }
  // The user's typing: a replacement of the selection that can be undone.
  void Type(const char16_t* text, DWORD from, DWORD to) {
    SendDlgItemMessageW(dialog, 60, EM_SETSEL, from, static_cast<LPARAM>(to));
    SendDlgItemMessageW(dialog, 60, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
  }
  HWND spin = nullptr;
  NMUPDOWN updown{};
};

TEST_F(SpinBoxTest, IntegerSpinBoxDropsCommasAndNeverEmpties) {
  Qvpf::CSpinEditBox box(&owner, &data, dialog, "EDT_Copies");
  Open(box);
  EXPECT_EQ(box.GetSpinId(), 70);
  EXPECT_TRUE(box.IsItemId(70));
  EXPECT_TRUE(box.IsControlWindow(spin));
  DWORD low = 0, high = 0;
  SendMessageW(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(low, 1u);
  EXPECT_EQ(high, 999u);

  Qvpf::CMsgInfo change(WM_COMMAND, MAKEWPARAM(60, 0x0400), 0, dialog);
  // The caret position 1 used next is the end of this text, so the typing makes "1,5" and the box
  // turns it into 15.
  SetDlgItemTextW(dialog, 60, u"1");
  Type(u",5", 1, 1);
  box.OnCommand(change);
  EXPECT_EQ(plat::WindowText(Item(60)), u"15");
  // Deleting the last digit is undone at once.
  SetDlgItemTextW(dialog, 60, u"7");
  Type(u"", 0, 1);
  box.OnCommand(change);
  EXPECT_EQ(plat::WindowText(Item(60)), u"7");
}

TEST_F(SpinBoxTest, IntegerSpinStepsFromTheTextWithinTheRange) {
  Qvpf::CSpinEditBox box(&owner, &data, dialog, "EDT_Copies");
  Open(box);
  SetFocus(Item(50));
  EXPECT_EQ(Step(box, 1), 0) << "the focus is elsewhere";
  EXPECT_EQ(data.settings["Copies"], "5");
  SetFocus(Item(60));
  // The stored value is still 5, so reaching 999 proves that the step starts from the text. The
  // up-down gets the number before the step, 998, as its position.
  SetDlgItemTextW(dialog, 60, u"998");
  Qvpf::CMsgInfo stepped(WM_NULL, 0, 0, nullptr);
  EXPECT_EQ(Step(box, 1, &stepped), 1);
  EXPECT_EQ(updown.iPos, 998);
  EXPECT_EQ(data.settings["Copies"], "999");
  EXPECT_TRUE(stepped.refresh_posted);
  Refresh(box);
  Step(box, 1);
  EXPECT_EQ(data.settings["Copies"], "999");
  // With a text that is no number, the step starts from the stored 999: 999 - 5 = 994.
  SetDlgItemTextW(dialog, 60, u"abc");  // refused: the stored value steps
  Step(box, -5);
  EXPECT_EQ(data.settings["Copies"], "994");
}

TEST_F(SpinBoxTest, DecimalLengthShownInTheUsersUnit) {
  struct Case {
    const char* units;
    const char* comma;
    const char16_t* shown;
  } cases[] = {
      {"Millimeter", nullptr, u"210.0"},
      {"Millimeter", ",", u"210,0"},
      {"Inches", nullptr, u"8.27"},
      {"Point", nullptr, u"595"},
  };
  // The fixture's maximum of 1000 is only 100.0 mm, too small for the 210.0 used here.
  data.features["Width"].attributes["*MaxValue:"] = {"9999"};
  for (const auto& c : cases) {
    data.settings["Units"] = c.units;
    if (c.comma) {
      data.settings["DecimalComma"] = c.comma;
    } else {
      // Removes the comma left by the case before; the cases after it expect the default
      // separator.
      data.settings.erase("DecimalComma");
    }
    data.settings["Width"] = "2100";
    // One decimal at scale 10, and true asks for conversion to the user's unit.
    Qvpf::CSpinEditBox_Decimal box(&owner, &data, dialog, "EDT_Width", 1, 10, true);
    Open(box);
    EXPECT_EQ(plat::WindowText(Item(60)), c.shown) << c.units;
  }
  // Typing 8.27 in stores 2101.
  data.settings["Units"] = "Inches";
  data.settings["Width"] = "2100";
  Qvpf::CSpinEditBox_Decimal box(&owner, &data, dialog, "EDT_Width", 1, 10, true);
  Open(box);
  // The user deletes the shown 8.27 and types it again.
  Type(u"", 0, 4);
  Type(u"8.27", 0, 0);
  SetFocus(Item(50));
  Qvpf::CMsgInfo commit = KillFocus();
  box.OnCommand(commit);
  EXPECT_EQ(data.settings["Width"], "2101");
  EXPECT_TRUE(commit.refresh_posted);
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

TEST_F(SpinBoxTest, DecimalBoxRefusesWithTheRangeAndStepsToTheEnd) {
  data.settings["Width"] = "999";
  Qvpf::CSpinEditBox_Decimal box(&owner, &data, dialog, "EDT_Width", 1, 10, false);
  Open(box);
  EXPECT_EQ(plat::WindowText(Item(60)), u"99.9");
  EXPECT_EQ(plat::WindowText(Item(10)), u"Width (0.0-100.0 mm)");

  SetFocus(Item(60));
  Step(box, 1);
  EXPECT_EQ(data.settings["Width"], "1000");
  // The step has changed only the stored value; the text follows here.
  Refresh(box);
  EXPECT_EQ(plat::WindowText(Item(60)), u"100.0");
  Step(box, 1);
  EXPECT_EQ(data.settings["Width"], "1000");

  // In turn: above the maximum, one decimal too many, no digit, a letter, and nothing at all. Each
  // brings one message, after which the stored value is shown again.
  for (const char16_t* bad : {u"100.1", u"5.55", u"-", u"1e2", u""}) {
    plat::ClearMessageBoxes();
    SetDlgItemTextW(dialog, 60, bad);
    // Moved away in every round, so that the last check can tell that the box took the focus back.
    SetFocus(Item(50));
    Qvpf::CMsgInfo commit = KillFocus();
    box.OnCommand(commit);
    ASSERT_EQ(plat::MessageBoxes().size(), 1u);
    EXPECT_EQ(plat::MessageBoxes()[0].text, u"Width takes 0.0 to 100.0.") << "the label ends before its placeholder";
    EXPECT_EQ(plat::WindowText(Item(60)), u"100.0");
    EXPECT_EQ(data.settings["Width"], "1000");
    EXPECT_EQ(GetFocus(), Item(60));
  }
  SetDlgItemTextW(dialog, 60, u"100.5");
  plat::ClearMessageBoxes();
  EXPECT_FALSE(box.Validate());
  EXPECT_EQ(plat::MessageBoxes().size(), 1u);
  // 12.5 at scale 10 is 125, which Validate stores without any loss of focus.
  SetDlgItemTextW(dialog, 60, u"12.5");
  EXPECT_TRUE(box.Validate());
  EXPECT_EQ(data.settings["Width"], "125");
}

TEST_F(SpinBoxTest, ACaptionWithoutPlaceholderStaysAsItIs) {
  // With no %s in the caption there is no place for the range, and none is appended.
  data.features["Width"].display = u"Width";
  Qvpf::CSpinEditBox_Decimal box(&owner, &data, dialog, "EDT_Width", 1, 10, true);
  Open(box);
  EXPECT_EQ(plat::WindowText(Item(10)), u"Width");
}

TEST_F(SpinBoxTest, AnUntouchedLengthKeepsItsStoredValueInEveryUnit) {
  // Every stored value of a length from 0 to 480.0 mm, shown in millimetres
  // and in inches: OK (Validate) and the loss of focus (CommitText) without
  // an edit leave it as it was, though hundredths of an inch cannot hold
  // every tenth of a millimetre.
  data.features["Width"].attributes["*MaxValue:"] = {"4800"};
  for (const char* units : {"Millimeter", "Inches"}) {
    data.settings["Units"] = units;
    data.settings["Width"] = "0";
    Qvpf::CSpinEditBox_Decimal box(&owner, &data, dialog, "EDT_Width", 1, 10, true);
    Open(box);
    // Counted, so that a failure gives one figure per unit instead of thousands of messages.
    int changed = 0;
    for (int stored = 0; stored <= 4800; ++stored) {
      const std::string value = std::to_string(stored);
      data.settings["Width"] = value;
      // One box serves all values; this puts the new one into the text, as a fresh display would.
      // In inches 2100 and 2101 both show 8.27, which reads back as 2101, so re-reading an
      // untouched text would alter 2100.
      Refresh(box);
      EXPECT_TRUE(box.Validate());
      Qvpf::CMsgInfo commit = KillFocus();
      box.OnCommand(commit);
      if (data.settings["Width"] != value) ++changed;
    }
    EXPECT_EQ(changed, 0) << units;
  }
  // An edited text is still read in the shown unit: 8.27 in is 2101.
  data.settings["Units"] = "Inches";
  data.settings["Width"] = "2100";
  Qvpf::CSpinEditBox_Decimal box(&owner, &data, dialog, "EDT_Width", 1, 10, true);
  Open(box);
  EXPECT_EQ(plat::WindowText(Item(60)), u"8.27");
  // Replaces all four characters: 828 × 254 / 100 = 2103.1, stored as 2103.
  Type(u"8.28", 0, 4);
  EXPECT_TRUE(box.Validate());
  EXPECT_EQ(data.settings["Width"], "2103");
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

}  // namespace
