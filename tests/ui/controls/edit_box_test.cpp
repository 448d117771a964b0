/*
 * Types into number and text edit boxes inside a dialog and checks the result in the stored
 * setting, the window text, the message boxes and the focus. A box is opened on item 60, its text
 * is set, the focus is moved, and a loss-of-focus command is handed to OnCommand. That command
 * does not say where the focus went, so SetFocus has to come before it. Message boxes pile up in
 * the platform layer until they are cleared, so a test clears them before counting anew. The last
 * tests cover the factory's choice of class and the wording of the range message.
 */
#include "ui/controls/edit_box.h"

#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/user.h"
#include "platform/window.h"
#include "common/code_page_conversion.h"
#include "constraints/cst_info.h"
#include "tests/ui/controls/edit_box_fixture.h"
#include "ui/shell/display/msg_info.h"

namespace {

using qvtest::EditBoxTest;
using qvtest::FakeItem;

// The rows sit on and just outside the limits 1 and 999. "007" is accepted and written back as
// "7", so the number is stored and not the typed text. "-0" is refused like "0", being below 1,
// and "99999999999" does not fit in 32 bits and must not wrap into the range.
TEST_F(EditBoxTest, IntegerBoxCommitsOnlyNumbersInRange) {
  struct Case {
    const char16_t* typed;
    const char* stored;
    const char16_t* shown;
    bool message;
  } cases[] = {
      {u"0", "5", u"5", true},        {u"1000", "5", u"5", true}, {u"007", "7", u"7", false},
      {u"-", "5", u"5", true},        {u"-0", "5", u"5", true},   {u"12a", "5", u"5", true},
      {u"999", "999", u"999", false}, {u"1", "1", u"1", false},   {u"99999999999", "5", u"5", true},
  };
  for (const auto& c : cases) {
    // Resetting the setting and making a new box for each row keeps "5" as the value to fall back
    // on; otherwise an accepted "999" would carry over into the next row.
    data.settings["Copies"] = "5";
    plat::ClearMessageBoxes();
    Qvpf::CEditBox_Value box(&owner, &data, dialog, "EDT_Copies");
    Open(box);
    EXPECT_EQ(plat::WindowText(Item(60)), u"5");
    SetDlgItemTextW(dialog, 60, c.typed);
    SetFocus(Item(50));
    Qvpf::CMsgInfo message = KillFocus();
    EXPECT_EQ(box.OnCommand(message), 1);
    EXPECT_EQ(data.settings["Copies"], c.stored) << Qvpf::WideToUtf8(c.typed);
    EXPECT_EQ(plat::WindowText(Item(60)), c.shown);
    const auto boxes = plat::MessageBoxes();
    ASSERT_EQ(boxes.size(), c.message ? 1u : 0u) << Qvpf::WideToUtf8(c.typed);
    if (c.message) {
      EXPECT_EQ(boxes[0].text, u"Copies takes 1 to 999.");
      // The focus was moved to item 50 above, so finding it on item 60 shows that the box took it
      // back.
      EXPECT_EQ(GetFocus(), Item(60)) << "the focus comes back";
    }
    // Only a commit asks for a refresh of the display; a refused number leaves the settings as
    // they were.
    EXPECT_EQ(message.refresh_posted, !c.message);
  }
}

TEST_F(EditBoxTest, ARefusedNumberIsNotReportedWhenTheFocusGoesToCancelOrTheRelatedItem) {
  data.layout["BTN_Related"] = FakeItem(14, "", 51);
  data.related["EDT_Copies"] = "BTN_Related";
  Qvpf::CEditBox_Value box(&owner, &data, dialog, "EDT_Copies");
  Open(box);

  // Mouse down on Cancel: the check is handed to the button.
  data.settings["IsDefultCancelBtnDown"] = "True";
  // 0 is below the minimum of 1, so it would bring up the range message if the focus went to an
  // ordinary item.
  SetDlgItemTextW(dialog, 60, u"0");
  SetFocus(Item(IDCANCEL));
  Qvpf::CMsgInfo to_cancel = KillFocus();
  box.OnCommand(to_cancel);
  EXPECT_TRUE(plat::MessageBoxes().empty());
  ExpectCheckHandedToCancel();

  // Released outside: the check comes with its message.
  data.settings["IsDefultCancelBtnDown"] = "False";
  // Nothing is typed again: the refused 0 is still in the window, because handing the check over
  // did not restore the stored value.
  SetFocus(Item(50));
  Qvpf::CMsgInfo outside = KillFocus();
  box.OnCommand(outside);
  EXPECT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(data.settings["Copies"], "5");

  // Tabbing to the related item: one refresh, no message.
  plat::ClearMessageBoxes();
  // The message above put 5 back into the window, so a refused number has to be entered once more.
  SetDlgItemTextW(dialog, 60, u"0");
  SetFocus(Item(51));
  Qvpf::CMsgInfo related = KillFocus();
  box.OnCommand(related);
  EXPECT_TRUE(plat::MessageBoxes().empty());
  EXPECT_TRUE(related.refresh_posted);
  EXPECT_EQ(data.settings["Copies"], "5");

  // While leaving nothing is checked.
  Qvpf::CMsgInfo leave(WM_NULL, 0, 0, dialog);
  // OnLeave must come before the loss of focus below, since it is what makes the box ignore it.
  box.OnLeave(leave);
  EXPECT_EQ(plat::WindowText(Item(60)), u"5") << "leaving shows the stored value";
  SetDlgItemTextW(dialog, 60, u"0");
  SetFocus(Item(50));
  Qvpf::CMsgInfo late = KillFocus();
  box.OnCommand(late);
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

TEST_F(EditBoxTest, IntegerValidateChecksShownStatesOnly) {
  Qvpf::CEditBox_Value box(&owner, &data, dialog, "EDT_Copies");
  Open(box);
  // Validate works without any loss of focus: it reads the window, refuses 1000 with a message and
  // shows the stored 5 again, while 42 is written straight to the setting.
  SetDlgItemTextW(dialog, 60, u"1000");
  EXPECT_FALSE(box.Validate());
  EXPECT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::WindowText(Item(60)), u"5");
  SetDlgItemTextW(dialog, 60, u"42");
  EXPECT_TRUE(box.Validate());
  EXPECT_EQ(data.settings["Copies"], "42");

  // Checked: nothing is read or written.
  data.features["Copies"].kind = Qvpf::kConstraintChecked;
  Qvpf::CMsgInfo update(WM_NULL, 0, 0, dialog);
  // Changing the kind in the fake does not reach the box by itself; Update makes it read the new
  // state.
  box.Update(update);
  ASSERT_EQ(box.GetDspInfo()->GetState(), Qvpf::kStateChecked);
  // 1000 is out of range, so the true result below can only come from the state.
  SetDlgItemTextW(dialog, 60, u"1000");
  plat::ClearMessageBoxes();
  EXPECT_TRUE(box.Validate());
  EXPECT_TRUE(plat::MessageBoxes().empty());
  EXPECT_EQ(data.settings["Copies"], "42");
}

// Unlike the number box, this one restores the stored text silently: an empty text has length 0,
// below the minimum of 1, yet no message appears and no refresh is asked for.
TEST_F(EditBoxTest, PlainBoxUndoesATextBelowTheMinimumLength) {
  data.layout["EDT_Name"] = FakeItem(12, "Name", 60);
  data.features["Name"].attributes["*InputType:"] = {"Text"};
  data.features["Name"].attributes["*MinLength:"] = {"1"};
  data.features["Name"].attributes["*MaxLength:"] = {"10"};
  data.settings["Name"] = "abc";
  Qvpf::CEditBox box(&owner, &data, dialog, "EDT_Name");
  Open(box);
  EXPECT_EQ(plat::WindowText(Item(60)), u"abc");
  EXPECT_EQ(SendDlgItemMessageW(dialog, 60, EM_GETLIMITTEXT, 0, 0), 10);
  // The user selects the whole text and deletes it.
  SendDlgItemMessageW(dialog, 60, EM_SETSEL, 0, -1);
  SendDlgItemMessageW(dialog, 60, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u""));
  EXPECT_EQ(plat::WindowText(Item(60)), u"");
  // 0x0400 is EN_UPDATE. On it the box copies the window text into its display info, before
  // anything is checked or stored.
  Qvpf::CMsgInfo typed(WM_COMMAND, MAKEWPARAM(60, 0x0400), 0, dialog);
  box.OnCommand(typed);
  EXPECT_EQ(box.GetDspInfo()->GetText(), u"");
  SetFocus(Item(50));
  Qvpf::CMsgInfo leave = KillFocus();
  box.OnCommand(leave);
  EXPECT_EQ(plat::WindowText(Item(60)), u"abc");
  EXPECT_TRUE(plat::MessageBoxes().empty());
  EXPECT_EQ(data.settings["Name"], "abc");
  EXPECT_FALSE(leave.refresh_posted);

  // An accepted text is applied.
  SetDlgItemTextW(dialog, 60, u"abcd");
  // The update has to come before the loss of focus here too, so that the display info holds
  // "abcd" when the box commits.
  box.OnCommand(typed);
  Qvpf::CMsgInfo commit = KillFocus();
  box.OnCommand(commit);
  EXPECT_EQ(data.settings["Name"], "abcd");
  EXPECT_TRUE(commit.refresh_posted);
}

}  // namespace

namespace {

TEST_F(EditBoxTest, TheFactoryChoosesByInputType) {
  data.layout["EDT_Name"] = FakeItem(12, "Name", 60);
  data.features["Name"].attributes["*MaxLength:"] = {"10"};
  Qvpf::CCtrCreator creator(&owner, &data);
  struct Case {
    const char* item;
    std::vector<std::string> type;
    int kind;  // 0 none, 1 text box, 2 number box
  } cases[] = {
      {"EDT_Copies", {"Integer"}, 2}, {"EDT_Name", {"Text"}, 1}, {"EDT_Name", {"Other"}, 0}, {"EDT_Name", {}, 0}};
  for (const auto& c : cases) {
    const std::string feature = data.layout[c.item].feature;
    // An empty list stands for a missing attribute. "EDT_Name" is used by three rows, so the type
    // left by the row before must be replaced or erased.
    if (c.type.empty()) {
      data.features[feature].attributes.erase("*InputType:");
    } else {
      data.features[feature].attributes["*InputType:"] = c.type;
    }
    auto control = creator.CreateStandardControl(c.item, dialog, "");
    // The number class is tested first and excluded from the text test, so that a number box that
    // is also a CEditBox counts as 2 and not 1.
    const bool number = dynamic_cast<Qvpf::CEditBox_Value*>(control.get()) != nullptr;
    const bool text = !number && dynamic_cast<Qvpf::CEditBox*>(control.get()) != nullptr;
    EXPECT_EQ(c.kind, number ? 2 : text ? 1 : 0) << c.item;
    if (number) {
      EXPECT_EQ(static_cast<Qvpf::CEditBox_Value*>(control.get())->GetFactor(), 1);
    }
  }
}

// The name loses its mnemonic "&" and the trailing " %s" before it replaces %1, so "Sheets per
// &Subset %s" reads "Sheets per Subset". 51 is one above the maximum set here.
TEST_F(EditBoxTest, TheRangeMessageNamesTheSettingWhole) {
  data.features["Copies"].display = u"Sheets per &Subset %s";
  data.features["Copies"].attributes["*MaxValue:"] = {"50"};
  Qvpf::CEditBox_Value box(&owner, &data, dialog, "EDT_Copies");
  Open(box);
  SetDlgItemTextW(dialog, 60, u"51");
  SetFocus(Item(50));
  Qvpf::CMsgInfo message = KillFocus();
  box.OnCommand(message);
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::MessageBoxes()[0].text, u"Sheets per Subset takes 1 to 50.");
}

}  // namespace
