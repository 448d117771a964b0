/*
 * Runs the edit-combo controls against a real dialog and ComboBox, while layout, feature options
 * and settings come from in-memory fakes. The fixture creates windows and data first; each test
 * then builds a control on the stack, opens it through Initialize and OnInitDialog, and drives it
 * with window messages or hand-made notifications. Results are read back from the edit field, from
 * the fake settings or from the control's own answers. Opening has to come first, since it fills
 * the list and puts the value in the field.
 */
#include "ui/controls/edit_combo_box.h"

#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/profile.h"
#include "platform/user.h"
#include "support/fake_model.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/controls/button.h"
#include "ui/shell/display/msg_info.h"

namespace {

using qvtest::FakeItem;

class ModelData : public qvtest::FakeDataMgr {
 public:
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return &model; }
  Qvpf::test::FakeModel model;
};

// A favourites name field of at most `maximum` and at least `minimum`
// characters; records the field's updates.
class NameBox : public Qvpf::CEditComboBox_Favorite {
 public:
  using Qvpf::CEditComboBox_Favorite::CEditComboBox_Favorite;
  int GetMaxTextLength() override { return maximum; }
  int GetMinTextLength() override { return minimum; }
  // Counts instead of reacting, which lets the close-up test tell when a notification was handled
  // as typed text.
  LRESULT OnEditUpdate(Qvpf::CMsgInfo&) override {
    ++edit_updates;
    return 1;
  }
  int maximum = 6;
  int minimum = 0;
  int edit_updates = 0;
};

// Edit-combo item 80 (title 30) bound to "FontSize" with the offered sizes
// "10" and "12", a text value of at most 5 characters, current "11"; buttons
// 3110 and 3033 beside Cancel.
class EditComboBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qvtest::UseControlTemplates());
    dialog = qvtest::OpenPlainDialog();
    ASSERT_TRUE(dialog);
    // CBS_DROPDOWN gives the combo an editable child window. For a child window the menu argument
    // carries the control id, here 80, the id that Notify sends.
    combo =
        CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_HASSTRINGS, 130,
                        60, 120, 200, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(80)), nullptr, nullptr);
    ASSERT_TRUE(combo);
    for (int id : {3110, 3033}) {
      CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 150, 40, 14, dialog,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    data.layout["CMB_FontSize"] = FakeItem(13, "FontSize", 80, 30);
    auto& size = data.features["FontSize"];
    size.display = u"Font &Size";
    size.options = {{"10", u"10"}, {"12", u"12"}};
    size.attributes["*MaxLength:"] = {"5"};
    // Not one of the offered sizes, so the field has to show a value that the list cannot select.
    data.settings["FontSize"] = "11";
  }
  // Each test's box is a local, so it is gone before this destroys the windows it worked on.
  // IsWindow also covers a SetUp that stopped before the dialog existed.
  void TearDown() override {
    if (IsWindow(dialog)) DestroyWindow(dialog);
  }
  void Open(Qvpf::CEditComboBox& box) {
    ASSERT_TRUE(box.Initialize(nullptr));
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    box.OnInitDialog(init);
  }
  // Packs the message as Windows sends it: control id in the low word, notification code in the
  // high word, the combo's handle in lParam.
  Qvpf::CMsgInfo Notify(WORD code) {
    return Qvpf::CMsgInfo(WM_COMMAND, MAKEWPARAM(80, code), reinterpret_cast<LPARAM>(combo), dialog);
  }

  ModelData data;
  qvtest::FakeOwner owner;
  HWND dialog = nullptr;
  HWND combo = nullptr;
};

TEST_F(EditComboBoxTest, TheFieldShowsTheValueEvenWhenNoOptionHoldsIt) {
  Qvpf::CEditComboBox box(&owner, &data, dialog, "CMB_FontSize");
  Open(box);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(box.GetEditText(), u"11");
  DWORD start = 0;
  DWORD end = 0;
  // Equal start and end mean no selection: the caret stands after the two characters of "11".
  SendMessageW(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 2u);
}

TEST_F(EditComboBoxTest, TheFieldsKeysGoThroughTheControlAndItsProcedureComesBack) {
  HWND edit = nullptr;
  LONG_PTR own = 0;
  {
    // The inner scope ends the box's life while the edit window lives on, so the checks after it
    // see what the destructor left behind.
    Qvpf::CEditComboBox box(&owner, &data, dialog, "CMB_FontSize");
    Open(box);
    edit = box.GetEditWindow();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetParent(edit), combo);
    EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&Qvpf::SharedControlProc));
    SetFocus(edit);
    // Selects the whole text so that typing replaces "11" rather than adding to it.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    plat::TypeText(u"14");
    plat::PumpMessages();
    EXPECT_EQ(box.GetEditText(), u"14") << "ordinary keys reach the field";
    // A second update does not take the window over twice.
    Qvpf::CMsgInfo update(WM_NULL, 0, 0, dialog);
    box.Update(update);
    own = GetWindowLongPtrW(edit, GWLP_WNDPROC);
    EXPECT_EQ(own, reinterpret_cast<LONG_PTR>(&Qvpf::SharedControlProc));
  }
  EXPECT_NE(GetWindowLongPtrW(edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&Qvpf::SharedControlProc));
  EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_USERDATA), 0);
}

TEST_F(EditComboBoxTest, NoCommitWhenTheFocusGoesToACancelTypeButtonOrTheBoxWasLeft) {
  Qvpf::CEditComboBox box(&owner, &data, dialog, "CMB_FontSize");
  Open(box);
  EXPECT_FALSE(box.ShouldCommitOnKillFocus(nullptr));
  Qvpf::CMsgInfo update = Notify(CBN_EDITUPDATE);
  EXPECT_TRUE(box.ShouldCommitOnKillFocus(&update));
  struct Case {
    int focus;
    bool commit;
  } cases[] = {{IDCANCEL, false}, {3110, false}, {3033, false}, {50, true}, {IDOK, true}};
  for (const auto& c : cases) {
    // The focus has to move before the question is asked: the notification is the same every time,
    // so the differing answers come from where the focus is.
    SetFocus(GetDlgItem(dialog, c.focus));
    Qvpf::CMsgInfo kill = Notify(CBN_KILLFOCUS);
    EXPECT_EQ(box.ShouldCommitOnKillFocus(&kill), c.commit) << c.focus;
  }
  // After leaving, even item 50, which committed a moment ago, no longer does.
  Qvpf::CMsgInfo leave(WM_NULL, 0, 0, dialog);
  box.OnLeave(leave);
  SetFocus(GetDlgItem(dialog, 50));
  Qvpf::CMsgInfo kill = Notify(CBN_KILLFOCUS);
  EXPECT_FALSE(box.ShouldCommitOnKillFocus(&kill));
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  box.OnInitDialog(init);
  EXPECT_TRUE(box.ShouldCommitOnKillFocus(&kill)) << "opening again clears the flags";
}

TEST_F(EditComboBoxTest, FavoriteNamesCountBytesOrCharactersAndRefuseBlanks) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ansi_code_page = 932;
  plat::SetSystemProfile(profile);
  const std::u16string three = u"\u65E5\u672C\u8A9E";  // two bytes each in code page 932
  struct Case {
    const char* utf8;
    int maximum;
    int minimum;
    std::u16string text;
    bool refuse_blank;
    bool valid;
  } cases[] = {
      {"Off", 6, 0, three, true, true},    // 6 bytes
      {"Off", 5, 0, three, true, false},   // 6 bytes > 5
      {"On", 5, 0, three, true, true},     // 3 units
      {"On", 2, 0, three, true, false},    // 3 units > 2
      {"Off", 6, 0, u"   ", true, false},  // blanks only
      {"Off", 6, 0, u"   ", false, true}, {"Off", 6, 0, u" a ", true, true},
      {"Off", 6, 0, u"", true, true},  // empty: only the minimum counts
      {"Off", 6, 1, u"", true, false},
  };
  // Each pass destroys its box before the next one takes over the same edit window.
  for (const auto& c : cases) {
    data.settings["pfsst_PJLUTF8"] = c.utf8;
    data.model.Set("pfsst_PJLUTF8", c.utf8);
    NameBox box(&owner, &data, dialog, "CMB_FontSize");
    box.maximum = c.maximum;
    box.minimum = c.minimum;
    Open(box);
    box.InitializeTextCheck("FontSize");
    EXPECT_EQ(box.ValidateText(c.text, c.refuse_blank), c.valid)
        << c.utf8 << " max " << c.maximum << " min " << c.minimum << " blank " << c.refuse_blank;
  }
}

TEST_F(EditComboBoxTest, FavoriteNamesFollowTheDescriptionsCharacterRules) {
  data.model.SetFeatureAttr("FavoriteName", "*MinMaxSb:", {"41,5A"});  // capitals only
  NameBox box(&owner, &data, dialog, "CMB_FontSize");
  Open(box);
  box.InitializeTextCheck("FavoriteName");
  // Expects NameBox's own maximum of 6, not the 5 set as FontSize's attribute.
  EXPECT_EQ(SendMessageW(box.GetEditWindow(), EM_GETLIMITTEXT, 0, 0), 6);
  EXPECT_TRUE(box.IsTextAcceptable(u"ABC"));
  // The range is hexadecimal, 41 to 5A; "b" is 62 and falls outside it.
  EXPECT_FALSE(box.IsTextAcceptable(u"AbC"));
  std::u16string long_name = u"ABCDEFGH";
  EXPECT_TRUE(box.TruncateToMaxLength(long_name));
  EXPECT_EQ(long_name, u"ABCDEF");
}

TEST_F(EditComboBoxTest, FavoriteCloseUpAfterAChoiceShowsTheChoiceElseTheTypedText) {
  NameBox box(&owner, &data, dialog, "CMB_FontSize");
  Open(box);
  // Closed without a choice: the typed text is handled as typed.
  Qvpf::CMsgInfo closed = Notify(CBN_CLOSEUP);
  box.OnCommand(closed);
  EXPECT_EQ(box.edit_updates, 1);
  // A choice from the list, then the close-up: the field shows the setting.
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  Qvpf::CMsgInfo chosen = Notify(CBN_SELENDOK);
  box.OnCommand(chosen);
  EXPECT_EQ(data.settings["FontSize"], "12");
  Qvpf::CMsgInfo closed_after = Notify(CBN_CLOSEUP);
  box.OnCommand(closed_after);
  // Still 1: the pending choice kept this close-up off the edit path, and using it up is what lets
  // the next one count again.
  EXPECT_EQ(box.edit_updates, 1);
  EXPECT_EQ(box.GetEditText(), u"12");
  // The next close-up without a choice is an edit again.
  box.OnCommand(closed);
  EXPECT_EQ(box.edit_updates, 2);
}

}  // namespace
