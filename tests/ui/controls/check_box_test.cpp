/*
 * Drives check boxes and the keyboard handling of dialog fields against a fake engine and a dialog
 * with real controls. A check box case fills the fake's features and settings first, then
 * constructs a box, initializes it and hands it WM_INITDIALOG. The hot key cases build a handler
 * for each keystroke around one shared field, whose validity decides whether focus, settings or
 * help change. Results are read from the window, the settings and the message queue.
 */
#include "ui/controls/check_box.h"

#include <gtest/gtest.h>

#include "platform/htmlhelp.h"
#include "tests/ui/controls/controls_fixture.h"

namespace {

using qvtest::FakeDataMgr;
using qvtest::FakeItem;
using qvtest::FakeOwner;

class CheckBoxTest : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    data.layout["CHK_Box"] = FakeItem(18, "Box", 20);
  }
};

// Which index counts as off depends on the names: 1 when On comes first, 0 when False does. Left
// and Right name neither state, so on and off both resolve to index 0 and the current Left gives a
// tick.
TEST_F(CheckBoxTest, TicksForTheOnOption) {
  struct Case {
    std::vector<std::string> options;
    const char* current;
    UINT checked;
  } cases[] = {
      {{"False", "True"}, "True", BST_CHECKED}, {{"False", "True"}, "False", BST_UNCHECKED},
      {{"On", "Off"}, "On", BST_CHECKED},       {{"On", "Off"}, "Off", BST_UNCHECKED},
      {{"Left", "Right"}, "Left", BST_CHECKED},  // neither: both map to option 0
  };
  for (const auto& c : cases) {
    data.features["Box"] = {};
    data.features["Box"].display = u"&Box";
    for (const auto& o : c.options) data.features["Box"].options.push_back({o, Qvpf::Utf8ToWide(o)});
    data.settings["Box"] = c.current;
    Qvpf::CCheckBox box(&owner, &data, dialog, "CHK_Box");
    ASSERT_TRUE(box.Initialize(nullptr));
    Qvpf::CMsgInfo message(WM_INITDIALOG, 0, 0, dialog);
    box.OnInitDialog(message);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 20), c.checked) << c.current;
    EXPECT_EQ(plat::WindowText(GetDlgItem(dialog, 20)), u"&Box") << "its own caption";
    EXPECT_EQ(Qvpf::FindBooleanOptionIndex(&box, false), c.options[0] == "On" ? 1u : 0u);
  }
}

TEST_F(CheckBoxTest, AClickSelectsThroughTheEngineAndPostsOneRefresh) {
  data.features["Box"].options = {{"Off", u"Off"}, {"On", u"On"}};
  data.settings["Box"] = "Off";
  Qvpf::CCheckBox box(&owner, &data, dialog, "CHK_Box");
  ASSERT_TRUE(box.Initialize(nullptr));
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  box.OnInitDialog(init);
  // CheckDlgButton changes the tick without causing a BN_CLICKED, so the notification is built by
  // hand.
  CheckDlgButton(dialog, 20, BST_CHECKED);
  Qvpf::CMsgInfo click(WM_COMMAND, MAKEWPARAM(20, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 20)),
                       dialog);
  EXPECT_EQ(box.OnCommand(click), 1);
  // The same notification a second time must add neither a change nor a queued refresh.
  box.OnCommand(click);
  EXPECT_EQ(data.changes, std::vector<std::string>{"Box=On"});
  EXPECT_TRUE(click.refresh_posted);
  const auto queued = plat::QueuedMessages();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].message, Qvpf::kMsgRefresh);
  plat::PumpMessages();
}

// A control whose value is valid or not, recording its help calls.
class Field : public Qvpf::CCtrlBase {
 public:
  using Qvpf::CCtrlBase::CCtrlBase;
  bool Validate() override { return valid; }
  LRESULT OnHelp(Qvpf::CMsgInfo&) override {
    ++helps;
    return 0;
  }
  bool valid = true;
  int helps = 0;
};

class HotKeyTest : public CheckBoxTest {
 protected:
  long Key(UINT message, WPARAM key, bool delete_action = false) {
    Qvpf::CMsgInfo record(message, key, 0, dialog);
    if (delete_action) return Qvpf::CHotKeyEvent_DeleteAction(record, &data, &field, Edit(), dialog).OnKey();
    return Qvpf::CHotKeyEvent(record, &data, &field, Edit(), dialog).OnKey();
  }
  HWND Edit() { return GetDlgItem(dialog, 60); }
  HWND Other() { return GetDlgItem(dialog, 1); }
  // Counts over the whole log of the dialog, so a test that expects zero clears the logs first.
  int HotKeyRebuilds() {
    int count = 0;
    for (const auto& m : plat::MessageLog(dialog)) count += m.message == WM_APP + 4;
    return count;
  }
  Field field{&owner, &data, nullptr, "CHK_Box", 0};
};

// The table lists P, Q and 5. Key 5 pulls the focus to the edit while the value is invalid and
// leaves it alone once valid. Q matches the lower-case q, and X is not listed, so even an invalid
// field does not take the focus.
TEST_F(HotKeyTest, AccessKeysOfOtherControlsKeepTheFocusInAnInvalidField) {
  data.settings["HotKeyTable"] = "Pq5";
  const struct {
    WPARAM key;
    bool valid;
    bool keeps_focus;
  } cases[] = {{'5', false, true}, {'5', true, false}, {'Q', false, true}, {'X', false, false}};
  for (const auto& c : cases) {
    field.valid = c.valid;
    // The first row leaves the focus in the edit; without this reset the second could not show
    // that a valid field lets it go.
    SetFocus(Other());
    EXPECT_EQ(Key(WM_SYSKEYDOWN, c.key), 1);
    EXPECT_EQ(GetFocus(), c.keeps_focus ? Edit() : Other()) << static_cast<char>(c.key) << c.valid;
  }
  EXPECT_EQ(HotKeyRebuilds(), 4) << "the display rebuilds the table before it is read";
}

TEST_F(HotKeyTest, HelpAndDefaultKeysBecomeSettings) {
  plat::ClearMessageLogs();
  field.valid = false;
  SetFocus(Other());
  EXPECT_EQ(Key(WM_SYSKEYDOWN, 'D'), 1);
  EXPECT_EQ(data.settings["IsDefultCancelBtnDown"], "True");
  EXPECT_EQ(HotKeyRebuilds(), 0) << "Alt+D never reads the table";
  EXPECT_EQ(Key(WM_SYSKEYUP, 'D'), 1);
  EXPECT_EQ(data.settings["IsDefultCancelBtnDown"], "False");
  EXPECT_EQ(Key(WM_SYSKEYUP, 'E'), 0);

  EXPECT_EQ(Key(WM_KEYDOWN, VK_F1), 1);
  EXPECT_EQ(data.settings["IsHelpHotKeyDown"], "True");
  EXPECT_EQ(field.helps, 0) << "no help on an invalid value";
  field.valid = true;
  EXPECT_EQ(Key(WM_KEYDOWN, VK_F1), 1);
  EXPECT_EQ(field.helps, 1);
  EXPECT_EQ(Key(WM_KEYDOWN, 'A'), 0);

  // The F1 calls left this entry behind. Erasing it, then asking with count, which inserts
  // nothing, shows whether Alt+H wrote it.
  data.settings.erase("IsHelpHotKeyDown");
  EXPECT_EQ(Key(WM_SYSKEYDOWN, 'H'), 1);
  EXPECT_EQ(data.settings.count("IsHelpHotKeyDown"), 0u) << "valid: the dialog handles Alt+H";
  field.valid = false;
  Key(WM_SYSKEYDOWN, 'H');
  EXPECT_EQ(data.settings["IsHelpHotKeyDown"], "True");

  EXPECT_EQ(Key(WM_SYSKEYDOWN, VK_OEM_1), 0) << "punctuation passes";
  EXPECT_EQ(Key(WM_CHAR, 'a'), 0);
}

// The delete variant treats Alt+D like an access key: an invalid value pulls the focus to the edit
// and leaves the setting unwritten, where the ordinary handler writes True.
TEST_F(HotKeyTest, DeleteActionKeepsTheFocusOnAltDWithAnInvalidValue) {
  field.valid = false;
  SetFocus(Other());
  EXPECT_EQ(Key(WM_SYSKEYDOWN, 'D', true), 1);
  EXPECT_EQ(GetFocus(), Edit());
  EXPECT_EQ(data.settings.count("IsDefultCancelBtnDown"), 0u);
  field.valid = true;
  EXPECT_EQ(Key(WM_SYSKEYDOWN, 'D', true), 1);
  EXPECT_EQ(data.settings["IsDefultCancelBtnDown"], "True");
}

}  // namespace
