/*
 * Checks the text edit boxes whose input is limited by length and by character ranges, and the
 * summary box that opens a menu instead of taking input. TypeAndLeave drives most tests: it sets
 * the text, sends the update notification, moves the focus and sends the loss of focus. An
 * accepted text is stored and becomes the one to fall back on; a refused one brings a message and
 * the earlier text returns. Lengths come from the data manager's attributes and character ranges
 * from the device model behind it. The summary tests watch the focus, the message log and the
 * window procedure instead.
 */
#include "ui/controls/edit_box_text.h"

#include <gtest/gtest.h>

#include "common/code_page_conversion.h"
#include "constraints/cst_info.h"
#include "platform/controls.h"
#include "platform/profile.h"
#include "platform/user.h"
#include "platform/window.h"
#include "support/fake_model.h"
#include "tests/ui/controls/edit_box_fixture.h"
#include "ui/shell/display/msg_info.h"

namespace {

using qvtest::FakeItem;

// The control fakes with a device model behind them, whose text-entry rules
// the boxes' checkers read.
class ModelDataMgr : public qvtest::RelatedDataMgr {
 public:
  // The model is a member, so the pointer stays valid as long as the manager, and a test can alter
  // the rules through `data.model`.
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return &model; }
  Qvpf::test::FakeModel model;
};

// Reads the profile, changes one field and writes it back, so that the other fields keep their
// values.
void UseAnsiCodePage(UINT code_page) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ansi_code_page = code_page;
  plat::SetSystemProfile(profile);
}

// Edit item 60 bound to "UserName" (1 to 8 characters of printable ASCII in
// single bytes, double-byte characters 81 40 to 9F FC), stored "abc", in
// code page 932; the messages of refused texts.
class TextBoxTest : public qvtest::EditBoxTestOf<ModelDataMgr> {
 protected:
  // The base SetUp runs first because it opens the dialog and fills the shared layout. The
  // character ranges then go to the model and the lengths to the feature. Each message has its own
  // wording, so a test can tell from the text which one the box chose.
  void SetUp() override {
    qvtest::EditBoxTestOf<ModelDataMgr>::SetUp();
    UseAnsiCodePage(932);
    data.layout["EDT_UserName"] = FakeItem(12, "UserName", 60);
    auto& feature = data.features["UserName"];
    feature.display = u"&User Name";
    feature.attributes["*InputType:"] = {"Text"};
    feature.attributes["*MinLength:"] = {"1"};
    feature.attributes["*MaxLength:"] = {"8"};
    data.model.SetFeatureAttr("UserName", "*MinMaxSb:", {"20,7E"});
    data.model.SetFeatureAttr("UserName", "*MinMaxDb:", {"81,40,9F,FC"});
    data.settings["UserName"] = "abc";
    data.strings[4025] = u"%1: single-byte characters only.";
    data.strings[4017] = u"%1: refused.";
    data.strings[4173] = u"%1: refused (UTF-8).";
    data.strings[4126] = u"%1: not accepted.";
  }
  // Types into the box and leaves it for item `to`; the message of the loss
  // of focus.
  Qvpf::CMsgInfo TypeAndLeave(Qvpf::CEditBox& box, const std::u16string& text, int to = 50) {
    // The order matters: the update lets the box take in the new text before the loss of focus
    // checks it, and the focus moves first because the box can learn the target only from the
    // current focus.
    SetDlgItemTextW(dialog, 60, text.c_str());
    Qvpf::CMsgInfo typed(WM_COMMAND, MAKEWPARAM(60, EN_UPDATE), 0, dialog);
    box.OnCommand(typed);
    SetFocus(Item(to));
    Qvpf::CMsgInfo leave = KillFocus();
    box.OnCommand(leave);
    return leave;
  }
};

TEST_F(TextBoxTest, SingleByteBoxRefusesADoubleByteCharacterWithItsMessage) {
  Qvpf::CEditBoxSBCS box(&owner, &data, dialog, "EDT_UserName");
  Open(box);
  EXPECT_EQ(plat::WindowText(Item(60)), u"abc");
  EXPECT_EQ(box.GetLastAcceptedText(), u"abc");

  // U+65E5 takes two bytes in code page 932, so the text is 4 bytes long and well within 8. It is
  // refused for the character and not for its length.
  Qvpf::CMsgInfo refused = TypeAndLeave(box, u"ab\u65E5");
  auto boxes = plat::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"User Name: single-byte characters only.");
  EXPECT_EQ(plat::WindowText(Item(60)), u"abc") << "the last accepted text comes back";
  EXPECT_EQ(GetFocus(), Item(60)) << "the focus stays in the box";
  EXPECT_EQ(data.settings["UserName"], "abc");
  EXPECT_FALSE(refused.refresh_posted);

  plat::ClearMessageBoxes();
  // An accepted text replaces "abc" as the last accepted one, so a later refusal would bring back
  // "abd".
  Qvpf::CMsgInfo accepted = TypeAndLeave(box, u"abd");
  EXPECT_TRUE(plat::MessageBoxes().empty());
  EXPECT_EQ(data.settings["UserName"], "abd");
  EXPECT_EQ(box.GetLastAcceptedText(), u"abd");
  EXPECT_TRUE(accepted.refresh_posted);
}

TEST_F(TextBoxTest, MultiByteBoxTakesDoubleByteCharactersInTheRules) {
  Qvpf::CEditBoxMBCS box(&owner, &data, dialog, "EDT_UserName");
  Open(box);
  struct Case {
    std::u16string typed;
    const char* stored;
    bool message;
  } cases[] = {
      {u"a\u65E5", "a\u65E5", false},  // 93 FA lies in 81 40 - 9F FC
      {u"a\u500F", "a\u65E5", true},   // E0 C5 is outside the double-byte ranges
      {u"", "a\u65E5", true},          // below the minimum length
      {u"a\u00E9", "a\u65E5", true},   // no character of code page 932
      {u"x~ y", "x~ y", false},
  };
  // One box runs through all the rows, so their order counts: the three refused rows expect the
  // text stored by the first. The last row holds "~" and a space, the two ends 7E and 20 of the
  // single-byte range.
  for (const auto& c : cases) {
    plat::ClearMessageBoxes();
    TypeAndLeave(box, c.typed);
    EXPECT_EQ(data.settings["UserName"], c.stored) << Qvpf::WideToUtf8(c.typed);
    ASSERT_EQ(plat::MessageBoxes().size(), c.message ? 1u : 0u) << Qvpf::WideToUtf8(c.typed);
    if (c.message) {
      EXPECT_EQ(plat::MessageBoxes()[0].text, u"User Name: refused.");
    }
  }
}

TEST_F(TextBoxTest, ALossOfFocusToCancelTheRelatedItemOrWhileLeavingChecksNothing) {
  data.layout["BTN_Related"] = FakeItem(14, "", 51);
  data.related["EDT_UserName"] = "BTN_Related";
  Qvpf::CEditBoxSBCS box(&owner, &data, dialog, "EDT_UserName");
  Open(box);

  // Mouse down on Cancel: nothing is shown, the check is handed to the button.
  data.settings["IsDefultCancelBtnDown"] = "True";
  // The empty text is below the minimum length, so it would bring a message if the focus went to
  // an ordinary item.
  Qvpf::CMsgInfo to_cancel = TypeAndLeave(box, u"", IDCANCEL);
  EXPECT_TRUE(plat::MessageBoxes().empty());
  ExpectCheckHandedToCancel();
  EXPECT_EQ(data.settings["UserName"], "abc");

  // Released outside Cancel: the button hands the loss of focus back, and
  // the check comes with its message.
  data.settings["IsDefultCancelBtnDown"] = "False";
  // The empty text is still in the window, so this second loss of focus is enough to bring the
  // message and restore "abc".
  SetFocus(Item(50));
  Qvpf::CMsgInfo outside = KillFocus();
  box.OnCommand(outside);
  EXPECT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::WindowText(Item(60)), u"abc");

  // Tabbing to the related item: one refresh, no message, nothing stored.
  plat::ClearMessageBoxes();
  // "xyz" meets all the rules, so the unchanged setting shows that going to the related item skips
  // storing as well as the message.
  Qvpf::CMsgInfo related = TypeAndLeave(box, u"xyz", 51);
  EXPECT_TRUE(plat::MessageBoxes().empty());
  EXPECT_TRUE(related.refresh_posted);
  EXPECT_EQ(data.settings["UserName"], "abc");

  // While the display is left nothing is checked or stored.
  Qvpf::CMsgInfo leave(WM_NULL, 0, 0, dialog);
  box.OnLeave(leave);
  // Two texts are needed here: the empty one would bring a message and "qrs" would be stored, so
  // together they show that neither happens after OnLeave.
  TypeAndLeave(box, u"");
  TypeAndLeave(box, u"qrs");
  EXPECT_TRUE(plat::MessageBoxes().empty());
  EXPECT_EQ(data.settings["UserName"], "abc");
}

TEST_F(TextBoxTest, ValidateChecksTheWindowTextOnlyInStateNormal) {
  Qvpf::CEditBoxSBCS box(&owner, &data, dialog, "EDT_UserName");
  Open(box);
  // The text has 13 characters against a limit of 8, all of them within the single-byte range, so
  // the length alone makes Validate fail.
  SetDlgItemTextW(dialog, 60, u"much too long");
  EXPECT_FALSE(box.Validate());
  EXPECT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::WindowText(Item(60)), u"abc");
  EXPECT_EQ(GetFocus(), Item(60));
  SetDlgItemTextW(dialog, 60, u"fine");
  EXPECT_TRUE(box.Validate());

  data.features["UserName"].kind = Qvpf::kConstraintDimout;
  Qvpf::CMsgInfo update(WM_NULL, 0, 0, dialog);
  // The box sees the dimmed state only after Update. The same overlong text then passes, because
  // Validate no longer checks it.
  box.Update(update);
  ASSERT_EQ(box.GetDspInfo()->GetState(), Qvpf::kStateDimmed);
  SetDlgItemTextW(dialog, 60, u"much too long");
  plat::ClearMessageBoxes();
  EXPECT_TRUE(box.Validate());
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

TEST_F(TextBoxTest, UserIdBoxChoosesItsMessageBySettings) {
  struct Case {
    const char* utf8;
    const char* device;
    const char16_t* text;
  } cases[] = {
      {"On", "MF", u"User Name: refused (UTF-8)."},
      {"Off", "MF", u"User Name: refused."},
      {"Off", "SF", u"User Name: not accepted."},
  };
  for (const auto& c : cases) {
    // The setting is written to the data manager and to the model, so both give the same answer
    // whichever is asked.
    data.settings["pfsst_PJLUTF8"] = c.utf8;
    data.model.Set("pfsst_PJLUTF8", c.utf8);
    data.settings["pfsst_DeviceType"] = c.device;
    plat::ClearMessageBoxes();
    Qvpf::CEditBoxMBCS_UserID box(&owner, &data, dialog, "EDT_UserName");
    Open(box);
    // An empty text breaks the minimum length under any encoding, so the rows differ only in the
    // message chosen. "On" gives the UTF-8 message; with "Off" the device type decides between the
    // other two.
    TypeAndLeave(box, u"");
    const auto boxes = plat::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.utf8 << " " << c.device;
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(data.settings["UserName"], "abc");
  }
}

// With "Off" the limit counts bytes of the code page: "ab" plus a two-byte character is 4 bytes,
// so a limit of 3 falls inside the character and drops it whole. With "On" it counts UTF-16 units:
// "abc" plus a surrogate pair is 5 units, so 5 keeps it, while 4 would split the pair and leaves
// "abc".
TEST_F(TextBoxTest, TruncateToLimitCutsBytesOrWholeCharacters) {
  struct Case {
    const char* utf8;
    const char* maximum;
    std::u16string text;
    std::u16string expected;
    bool cut;
  } cases[] = {
      {"Off", "4", u"\u65E5\u672C\u8A9E", u"\u65E5\u672C", true},  // two bytes each in code page 932
      {"Off", "4", u"ab\u65E5", u"ab\u65E5", false},
      {"Off", "3", u"ab\u65E5", u"ab", true},
      {"On", "4", u"abc\U0001F600", u"abc", true},  // the pair at 4-5 is not split
      {"On", "5", u"abc\U0001F600", u"abc\U0001F600", false},
      {"On", "2", u"\u65E5\u672C\u8A9E", u"\u65E5\u672C", true},
  };
  for (const auto& c : cases) {
    data.settings["pfsst_PJLUTF8"] = c.utf8;
    data.features["UserName"].attributes["*MaxLength:"] = {c.maximum};
    Qvpf::CEditBoxMBCS box(&owner, &data, dialog, "EDT_UserName");
    Open(box);
    // The text is cut in place and the row is const, so each run works on a copy. The result tells
    // whether anything was removed.
    std::u16string text = c.text;
    EXPECT_EQ(box.TruncateToLimit(text), c.cut) << c.utf8 << " " << c.maximum;
    EXPECT_EQ(text, c.expected) << c.utf8 << " " << c.maximum;
  }
}

// A summary box of a tab, with the menu it opens.
class TestSummary : public Qvpf::CEditBox_Summary {
 public:
  using Qvpf::CEditBox_Summary::CEditBox_Summary;
  // Returns a member, so a test can take the menu away between two notifications.
  std::string GetMenuName() override { return menu; }
  // Records the name and then passes the call on, so the base class still handles the opening.
  bool OpenMenu(const std::string& name) override {
    opened.push_back(name);
    return Qvpf::CEditBox_Summary::OpenMenu(name);
  }
  std::string menu = "MN_SelectPaper";
  std::vector<std::string> opened;
};

TEST_F(TextBoxTest, SummaryBoxHandsTheFocusOnOpensItsMenuAndHasNoContextMenu) {
  data.layout["EDT_Summary"] = FakeItem(12, "UserName", 60);
  data.layout["MN_SelectPaper"] = FakeItem(26, "", 0, 0, {});
  TestSummary box(&owner, &data, dialog, "EDT_Summary");

  // Before the box takes the window, a right click asks for a context menu.
  plat::ClearMessageLogs();
  plat::RightClick(Item(60));
  auto has_context_menu = [&] {
    for (const auto& m : plat::MessageLog(dialog)) {
      if (m.message == WM_CONTEXTMENU) return true;
    }
    return false;
  };
  // This first check shows that a right click does reach the log; without it, finding nothing
  // later would prove little.
  EXPECT_TRUE(has_context_menu());

  Open(box);
  // The log still holds the context menu request from the first click and has to be emptied before
  // the second.
  plat::ClearMessageLogs();
  plat::RightClick(Item(60));
  EXPECT_FALSE(has_context_menu());

  SetFocus(Item(60));
  Qvpf::CMsgInfo entered(WM_COMMAND, MAKEWPARAM(60, EN_SETFOCUS), reinterpret_cast<LPARAM>(Item(60)), dialog);
  EXPECT_EQ(box.OnCommand(entered), 1);
  EXPECT_EQ(GetFocus(), GetNextDlgTabItem(dialog, Item(60), FALSE));
  // GetNextDlgTabItem can return the starting item when there is no other tab stop, so the line
  // above alone would not prove that the focus moved.
  EXPECT_NE(GetFocus(), Item(60));
  // Comparing the whole list also checks that the menu was opened exactly once.
  EXPECT_EQ(box.opened, std::vector<std::string>{"MN_SelectPaper"});
  EXPECT_TRUE(entered.refresh_posted);

  // No menu: nothing opens and nothing is refreshed.
  box.menu.clear();
  // A new message is needed because `entered` already has its refresh flag set.
  Qvpf::CMsgInfo again(WM_COMMAND, MAKEWPARAM(60, EN_SETFOCUS), reinterpret_cast<LPARAM>(Item(60)), dialog);
  box.OnCommand(again);
  EXPECT_FALSE(again.refresh_posted);
}

// The box replaces the window's procedure while it lives, and the window outlives it here. The
// destructor must put the old procedure back, or the next message would run code for a destroyed
// object.
TEST_F(TextBoxTest, SummaryBoxGivesTheWindowItsProcedureBack) {
  data.layout["EDT_Summary"] = FakeItem(12, "UserName", 60);
  // Read before the box exists, so it is the edit's own procedure that the later comparisons use.
  const LONG_PTR own = GetWindowLongPtrW(Item(60), GWLP_WNDPROC);
  {
    TestSummary box(&owner, &data, dialog, "EDT_Summary");
    Open(box);
    EXPECT_NE(GetWindowLongPtrW(Item(60), GWLP_WNDPROC), own);
  }
  EXPECT_EQ(GetWindowLongPtrW(Item(60), GWLP_WNDPROC), own);
  plat::ClearMessageLogs();
  plat::RightClick(Item(60));  // reaches the edit's own procedure safely
  SendMessageW(Item(60), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"x"));
  EXPECT_EQ(plat::WindowText(Item(60)), u"x");
}

}  // namespace
