/*
 * Exercises the dialog's buttons: their captions, when they are dimmed, how Cancel follows the
 * mouse, and what a click on each kind of action does. The fixture fills the fake data with one
 * feature per button, and Make builds and initialises the button for a given feature. Clicks are
 * mostly passed to OnCommand in a message object whose refresh flag is read afterwards; the Cancel
 * test sends real mouse messages and looks at the queue. Answers to dialogs and menus must be
 * queued before the click that opens them, because the click returns only after they close.
 */
#include "ui/controls/button.h"

#include <gtest/gtest.h>

#include "platform/htmlhelp.h"
#include "platform/menu.h"
#include "platform/user.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/controls/help_launcher.h"

namespace {

using qvtest::FakeDataMgr;
using qvtest::FakeItem;
using qvtest::FakeOwner;

class ButtonTest : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The suffix put after the caption of a button that opens something, as in "Paper...".
    data.strings[4] = u"...";
    auto feature = [this](const char* name, std::vector<std::string> action) {
      data.features[name].display = Qvpf::Utf8ToWide(name);
      // A feature without an action gets no attribute at all, not an empty one.
      if (!action.empty()) data.features[name].attributes["*Action:"] = std::move(action);
    };
    feature("OK", {});
    feature("Cancel", {});
    feature("Help", {});
    feature("Defaults", {"Default"});
    feature("Paper", {"OpenDialog", "DLG_D200_Paper"});
    feature("Select", {"OpenMenu", "MN_Select"});
    feature("OpenVersions", {"OpenDialog", "DLG_D029_About"});
    feature("Plain", {});
    // The buttons share dialog item 50, apart from OK and Cancel, which are moved just below to
    // the standard ids 1 and 2.
    for (const auto& [name, f] : data.features) data.layout["BTN_" + name] = FakeItem(14, name, 50);
    data.layout["BTN_OK"].resource = 1;
    data.layout["BTN_Cancel"].resource = 2;
  }
  // Without a sheet the button belongs to the fixture's owner; the permission test passes a locked
  // one. The caller must keep the result alive for as long as the window is to behave as this
  // button.
  std::unique_ptr<Qvpf::CButton> Make(const std::string& feature, Qvpf::CSystemUIInfo* sheet = nullptr) {
    auto button =
        std::make_unique<Qvpf::CButton>(sheet ? sheet : &owner, &data, dialog, "BTN_" + feature, "DLG_D100_Test");
    EXPECT_TRUE(button->Initialize(nullptr));
    button->OnInitDialog(init);
    return button;
  }
  // Carries no window, since the button was already given the dialog in its constructor.
  Qvpf::CMsgInfo init{WM_INITDIALOG, 0, 0, nullptr};
};

TEST_F(ButtonTest, ButtonsThatOpenSomethingCarryTheSuffix) {
  // OpenVersions also has an OpenDialog action, yet its caption stays bare.
  const std::pair<const char*, std::u16string> cases[] = {
      {"Paper", u"Paper..."}, {"Select", u"Select..."}, {"OpenVersions", u"OpenVersions"}, {"Plain", u"Plain"}};
  for (const auto& [feature, caption] : cases) {
    auto button = Make(feature);
    EXPECT_EQ(button->GetDisplayText(), caption);
    EXPECT_EQ(plat::WindowText(GetDlgItem(dialog, 50)), caption) << "the button is its own title";
  }
  // This class adds the suffix even to a feature without an action. OnInitDialog is not called
  // here; Initialize and GetDisplayFlags are enough for the caption.
  Qvpf::CButton_DOT dot(&owner, &data, dialog, "BTN_Plain", "DLG_D100_Test");
  dot.Initialize(nullptr);
  dot.GetDisplayFlags();
  EXPECT_EQ(dot.GetDisplayText(), u"Plain...");
}

TEST_F(ButtonTest, WithoutPermissionOnlyDefaultsIsDimmed) {
  FakeOwner locked(false);
  // Plain is dimmed as well as Defaults: it has no action that opens something and is not OK,
  // Cancel or Help.
  const std::pair<const char*, Qvpf::DisplayState> cases[] = {
      {"OK", Qvpf::kStateNormal},    {"Cancel", Qvpf::kStateNormal}, {"Help", Qvpf::kStateNormal},
      {"Paper", Qvpf::kStateNormal}, {"Select", Qvpf::kStateNormal}, {"Defaults", Qvpf::kStateDimmed},
      {"Plain", Qvpf::kStateDimmed}};
  for (const auto& [feature, state] : cases) {
    auto button = Make(feature, &locked);
    EXPECT_EQ(button->GetDisplayState(), state) << feature;
  }
}

TEST_F(ButtonTest, AnAbandonedCancelGivesTheEditBoxItsCheckBack) {
  HWND cancel = GetDlgItem(dialog, 2);
  // Read before the button takes the window over, to be compared once the button is gone.
  const auto own = GetWindowLongPtrW(cancel, GWLP_WNDPROC);
  {
    auto button = Make("Cancel");
    EXPECT_EQ(GetWindowLongPtrW(cancel, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&Qvpf::SharedControlProc));
    SendMessageW(cancel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // The key is spelt this way wherever it is used, and a corrected spelling would be a different
    // setting.
    EXPECT_EQ(data.settings["IsDefultCancelBtnDown"], "True");
    // With Cancel held down, the check is not carried out but kept: the button answers 1 and
    // remembers the id 1001.
    EXPECT_EQ(SendMessageW(cancel, Qvpf::kMsgPendingCheck, 0, 1001), 1);
    EXPECT_EQ(button->GetPendingCommandId(), 1001);
    // An x of -1 lies just left of the button, so letting go there abandons the cancel and the
    // kept check is posted to the dialog.
    SendMessageW(cancel, WM_LBUTTONUP, 0, MAKELPARAM(-1, 5));
    EXPECT_EQ(data.settings["IsDefultCancelBtnDown"], "False");
    auto queued = plat::QueuedMessages();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].hwnd, dialog);
    EXPECT_EQ(queued[0].message, static_cast<UINT>(WM_COMMAND));
    // The low word is the id that was waiting, the high word its notification code.
    EXPECT_EQ(queued[0].wParam, MAKEWPARAM(1001, 0x200));
    // Empties the queue, so that the checks below see only what their own clicks post.
    plat::PumpMessages();

    // Released on the button: the cancel goes ahead without the check.
    SendMessageW(cancel, Qvpf::kMsgPendingCheck, 0, 1001);
    SendMessageW(cancel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(cancel, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(plat::QueuedMessages().empty());
    // The check handed over before that release is not replayed later.
    SendMessageW(cancel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // Let go outside again, but the earlier release on the button has dropped the id, so there is
    // nothing left to post.
    SendMessageW(cancel, WM_LBUTTONUP, 0, MAKELPARAM(-3, -3));
    EXPECT_TRUE(plat::QueuedMessages().empty());
    EXPECT_EQ(button->GetPendingCommandId(), 0);
  }
  EXPECT_EQ(GetWindowLongPtrW(cancel, GWLP_WNDPROC), own) << "the button's own procedure is back";
}

TEST_F(ButtonTest, DefaultsPutsTheDisplaysFeaturesBackAndPostsOneRefresh) {
  data.features["Duplex"].options = {{"Off", u"Off"}, {"On", u"On"}};
  // The option to go back to: Duplex is set to On below and must end as Off.
  data.features["Duplex"].attributes = {{"DefaultOption", {"Off"}}, {"*GPDKeywordMap:", {"Duplex"}}};
  data.settings["Duplex"] = "On";
  // Defaults finds Duplex through its own display: Make passes DLG_D100_Test, which lists
  // CHK_Duplex, and that item names the feature.
  data.layout["DLG_D100_Test"] = FakeItem(2, "", 100, 0, {"CHK_Duplex", "BTN_Defaults"});
  data.layout["CHK_Duplex"] = FakeItem(18, "Duplex", 20);
  auto button = Make("Defaults");
  Qvpf::CMsgInfo click(WM_COMMAND, MAKEWPARAM(50, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 50)),
                       dialog);
  EXPECT_EQ(button->OnCommand(click), 1);
  EXPECT_EQ(data.settings["Duplex"], "Off");
  // One refresh for the whole display, however many features were put back.
  EXPECT_EQ(plat::QueuedMessages().size(), 1u);
  EXPECT_EQ(plat::QueuedMessages()[0].message, Qvpf::kMsgRefresh);
  plat::PumpMessages();

  auto plain = Make("Plain");
  Qvpf::CMsgInfo other(WM_COMMAND, MAKEWPARAM(50, BN_CLICKED), 0, dialog);
  EXPECT_EQ(plain->OnCommand(other), 1);
  EXPECT_FALSE(other.refresh_posted) << "no action, no refresh";
}

TEST_F(ButtonTest, OpenDialogRestoresTheSettingsOnCancelAndUnknownNamesOpenNothing) {
  data.layout["DLG_D200_Paper"] = FakeItem(2, "", 100);
  data.settings["PaperSize"] = "A4";
  // Runs while the dialog is open: it changes the paper size and then cancels, so the A3 must be
  // undone.
  plat::QueueDialogScript([this](HWND shown) {
    data.settings["PaperSize"] = "A3";
    SendMessageW(shown, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  auto button = Make("Paper");
  Qvpf::CMsgInfo click(WM_COMMAND, MAKEWPARAM(50, BN_CLICKED), 0, dialog);
  button->OnCommand(click);
  // Proves that the dialog was really shown. Without this, the A4 below would also hold if nothing
  // had opened.
  EXPECT_EQ(plat::PendingDialogScripts(), 0u);
  EXPECT_EQ(data.settings["PaperSize"], "A4");
  EXPECT_TRUE(click.refresh_posted);

  data.features["Paper"].attributes["*Action:"] = {"OpenDialog", "DLG_Unknown"};
  // A name with no layout entry is tried through each way of opening, and none may show a dialog
  // or a menu.
  button->OpenDialog("DLG_Unknown");
  EXPECT_EQ(button->OpenActionDialog("DLG_Unknown"), 0);
  button->OpenMenu("MN_Unknown");
  EXPECT_TRUE(plat::PopupMenus().empty());
  plat::PumpMessages();
}

TEST_F(ButtonTest, MenuButtonsShowTheirMenuBelowThemselves) {
  data.features["Size"].options = {{"A4", u"A4"}, {"A3", u"A3"}};
  data.settings["Size"] = "A4";
  data.layout["MN_Select"] = FakeItem(26, "", 0, 0, {"MI_Size"});
  data.layout["MI_Size"] = FakeItem(27, "Size");
  auto button = Make("Select");
  // The command the menu will return; here it chooses A3.
  plat::QueuePopupMenuAnswers({3});
  Qvpf::CMsgInfo click(WM_COMMAND, MAKEWPARAM(50, BN_CLICKED), 0, dialog);
  button->OnCommand(click);
  ASSERT_EQ(plat::PopupMenus().size(), 1u);
  RECT rect{};
  GetWindowRect(GetDlgItem(dialog, 50), &rect);
  // The menu's corner is the button's lower left one, in screen coordinates.
  EXPECT_EQ(plat::PopupMenus()[0].point.x, rect.left);
  EXPECT_EQ(plat::PopupMenus()[0].point.y, rect.bottom);
  EXPECT_EQ(data.settings["Size"], "A3");
  // The focus is on the button again after the menu has closed.
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 50));
  plat::PumpMessages();
}

TEST_F(ButtonTest, HelpShowsTheDisplaysTopic) {
  data.layout["DLG_D100_Test"] = FakeItem(2, "", 100);
  data.layout["DLG_D100_Test"].help = "dialog.htm";
  auto button = Make("Help");
  Qvpf::CMsgInfo click(WM_COMMAND, MAKEWPARAM(50, BN_CLICKED), 0, dialog);
  // Help returns 0, where the other buttons' clicks return 1.
  EXPECT_EQ(button->OnCommand(click), 0);
  // Help opens on a worker thread, so the calls can be counted only after it has finished.
  Qvpf::WaitForHelpWorkers();
  ASSERT_EQ(plat::HtmlHelpCalls().size(), 1u);
  EXPECT_EQ(plat::HtmlHelpCalls()[0].file, u"C:\\Drivers\\qvhelp.chm::dialog.htm");
  // With this flag set, a click only clears it and opens no second topic.
  data.settings["IsHelpHotKeyDown"] = "True";
  button->OnCommand(click);
  EXPECT_EQ(data.settings["IsHelpHotKeyDown"], "False");
  // Waits here too, or a wrongly started worker might add its call after the count.
  Qvpf::WaitForHelpWorkers();
  EXPECT_EQ(plat::HtmlHelpCalls().size(), 1u);
}

}  // namespace
