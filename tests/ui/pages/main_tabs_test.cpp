// The main tabs: their classes by layout name, the status-program start, the
// job-type checks when they are left or applied, the previous settings, the
// Configuration tab's reset of the user details, the edge-erase page's flag
// and the offset of edition-dependent items.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "common/user_registry.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/pages/pages_fixture.h"
#include "ui/pages/main_tabs.h"
#include "ui/shell/display/page_services.h"
#include "ui/shell/commands/ui_cmd_favorite.h"
#include "ui/shell/display/display_control.h"
#include "ui/shell/display/msg_info.h"
#include "tests/ui/pages/page_window.h"

namespace {

using qvtest::Dialogs;
using qvtest::PagesPrinter;

// A control that answers its validation as set and keeps the tooltip it got.
class TestControl : public Qvpf::IDisplayControl {
 public:
  // Accepts unless told otherwise; TestControl(false) is the control that refuses. The answer is
  // fixed for the object's life.
  explicit TestControl(bool valid = true) : valid_(valid) {}
  // Reached through AddControl: the tooltip test reads `tooltip_` right after adding the control.
  // It only records the pointer and reports success.
  bool Initialize(Qvpf::CToolTip* tooltip) override {
    tooltip_ = tooltip;
    return true;
  }
  bool Validate() override { return valid_; }
  // Null before Initialize, and also after it when the tab gives no tooltip, which is how the
  // tests tell the two kinds of tab apart. The control does not own it.
  Qvpf::CToolTip* tooltip_ = nullptr;

 private:
  bool valid_;
};

// A window with the dialog's slots (DWLP_MSGRESULT), as a page has.
using qvtest::NewPageWindow;

// Counts refresh messages that are posted to this window but not yet dispatched. Once PumpMessages
// has run they are gone, so a test must count before pumping, or pump first to start again from
// zero.
int QueuedRefreshes(HWND window) {
  int count = 0;
  for (const MSG& message : plat::QueuedMessages())
    count += message.hwnd == window && message.message == Qvpf::kMsgRefresh;
  return count;
}

TEST(MainTabs, TheFactoryMakesTheTabClassesByLayoutName) {
  PagesPrinter printer;
  struct Case {
    // Chooses the factory method: true goes through CreatePropPage, false through CreateTab.
    bool page;
    const char* name;
    std::type_index expected;
  };
  // The name with the "_Pellan" ending gives the same class as the plain one, yet the display must
  // keep the full name it was made with, which GetName checks below.
  const Case cases[] = {
      {false, "TAB_T013_Basic", typeid(Qvpf::CTabBasic)},
      {false, "TAB_T013_Basic_Pellan", typeid(Qvpf::CTabBasic)},
      {false, "TAB_T003_PaperOutput", typeid(Qvpf::CTabPaperOutput)},
      {false, "TAB_T019_General", typeid(Qvpf::CTabGeneral)},
      {false, "TAB_T001_Configuration", typeid(Qvpf::CTabConfiguration)},
      {true, "CTAB_C004_EdgeErase", typeid(Qvpf::CPropPageEdgeErase)},
  };
  Qvpf::CDspCreator creator;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Qvpf::CDspBase> display;
    if (c.page) {
      display = creator.CreatePropPage(nullptr, &printer.data, true, c.name);
    } else {
      display = creator.CreateTab(nullptr, &printer.data, true, c.name);
    }
    ASSERT_NE(display, nullptr);
    // Taking typeid of a reference to the object gives the class it was really made as, while
    // typeid of the pointer would give just the pointer's type. Comparing type_index values also
    // rejects a class merely derived from the expected one.
    const auto& shown = *display;
    EXPECT_EQ(std::type_index(typeid(shown)), c.expected);
    EXPECT_EQ(display->GetName(), c.name);
  }
}

// The setting is Off for both tabs. The basic tab must hand its control a tooltip all the same,
// and the paper-output tab must hand over none.
TEST(MainTabs, TheBasicTabGivesToolTipsWhateverTheSettingSays) {
  PagesPrinter printer;
  printer.data.SetCurrentOption("pfsst_UseToolTip", "Off");
  Qvpf::CTabBasic basic(nullptr, &printer.data, "TAB_T013_Basic", true);
  Qvpf::CTabPaperOutput paper(nullptr, &printer.data, "TAB_T003_PaperOutput", true);
  for (Qvpf::CDspTab* tab : std::vector<Qvpf::CDspTab*>{&basic, &paper}) {
    auto control = std::make_unique<TestControl>();
    // Taken before the move, because the tab owns the control from AddControl on and `control` is
    // then empty. The pointer stays good while the tab lives.
    TestControl* added = control.get();
    tab->AddControl(std::move(control));
    EXPECT_EQ(added->tooltip_ != nullptr, tab == &basic) << tab->GetName();
  }
}

TEST(MainTabs, LeavingAPageWithAMissingEntryKeepsItAndPostsOneRefresh) {
  PagesPrinter printer;
  // Sample print with no user ID is the missing entry that the rest of the test relies on.
  printer.Set("JobType", "SamplePrint");
  HWND window = NewPageWindow();
  Qvpf::CTabGeneral general(nullptr, &printer.data, "TAB_T019_General", true);
  general.AttachWindow(window);
  Qvpf::CMsgInfo kill(WM_NOTIFY, 0, 0, window);
  // The return value only says that the notification was handled. The property sheet reads the
  // real answer from DWLP_MSGRESULT, where TRUE keeps the page active; both must be set for the
  // refusal to work.
  EXPECT_NE(general.OnKillActive(kill), 0);
  EXPECT_EQ(GetWindowLongPtrW(window, DWLP_MSGRESULT), TRUE);
  EXPECT_EQ(QueuedRefreshes(window), 1);
  ASSERT_EQ(Dialogs().opened.size(), 1u);
  EXPECT_EQ(Dialogs().opened[0].name, "DLG_D003_SamplePrint");
  EXPECT_EQ(Dialogs().opened[0].parent, window);

  // A control that refuses comes first: no check, no dialog.
  plat::PumpMessages();
  // The user ID is still missing, so a check would open a second dialog. The count staying at 1
  // shows that validation stopped at the control and never came to the job type.
  general.AddControl(std::make_unique<TestControl>(false));
  EXPECT_FALSE(general.Validate());
  EXPECT_EQ(Dialogs().opened.size(), 1u);
  EXPECT_EQ(QueuedRefreshes(window), 0);

  // With the entry there the page can be left.
  Qvpf::CTabGeneral complete(nullptr, &printer.data, "TAB_T019_General", true);
  // Set after the tab was made: the check reads the settings when Validate runs, not when the tab
  // is constructed. A new tab is used because the first one still holds the refusing control.
  printer.data.SetCurrentOptionW("SecurePrintUserID", u"abc");
  EXPECT_TRUE(complete.Validate());
  EXPECT_EQ(Dialogs().opened.size(), 1u);
  DestroyWindow(window);
}

TEST(MainTabs, TheJobTypeMessageOfAnyTabRunsTheChecks) {
  PagesPrinter printer;
  printer.Set("JobType", "Form");
  HWND window = NewPageWindow();
  // The plain tab class with a name none of the special tab classes has here, so the handling of
  // the message must come from the shared base.
  Qvpf::CDspTab tab(nullptr, &printer.data, "TAB_T005_Graphics", true);
  tab.AttachWindow(window);
  Qvpf::CMsgInfo check(Qvpf::kMsgCheckJobType, 0, 0, window);
  tab.OnMessage(check);
  EXPECT_EQ(plat::MessageBoxes().size(), 1u);
  ASSERT_EQ(Dialogs().opened.size(), 1u);
  EXPECT_EQ(Dialogs().opened[0].name, "DLG_D047_CreateBackgroundForm");
  EXPECT_EQ(QueuedRefreshes(window), 1);
  DestroyWindow(window);
}

// The value the "Previous" entry holds for a feature; "<none>" when it
// holds none.
std::string PreviousValue(Qvpf::IDataMgr& data, const std::string& feature) {
  // Works through a favorites object of its own, so a test can call it between two stores without
  // keeping one alive.
  Qvpf::CUICmd_Favorite favorites(&data);
  std::u16string value;
  bool is_default = false;
  if (!favorites.GetEntryValue(favorites.GetPreviousName(), favorites.GetPreviousId(), feature, value, is_default))
    return "<none>";
  return is_default ? "<none>" : plat::ToUtf8(value);
}

TEST(MainTabs, ApplyingTheBasicTabStoresThePreviousSettingsBeforeTheCheck) {
  struct Case {
    const char* name;
    const char* pdl;
    const char* protected_process;
    const char* stored;
  };
  // The first row is the one that stores. The second changes only the printer language and the
  // third only the protected process, so each shows by itself what prevents the store.
  for (const Case& c : {Case{"PCL", "PCL", "False", "LongEdge"}, Case{"PS stores nothing", "PS", "False", "<none>"},
                        Case{"a protected process stores nothing", "PCL", "True", "<none>"}}) {
    SCOPED_TRACE(c.name);
    plat::ResetAll();
    PagesPrinter printer;
    printer.Set("PDLKind", c.pdl);
    printer.Set("IsIEProtectedProcess", c.protected_process);
    printer.Set("Duplex", "LongEdge");
    printer.Set("JobType", "Form");  // the check refuses the apply
    HWND window = NewPageWindow();
    Qvpf::CTabBasic basic(nullptr, &printer.data, "TAB_T013_Basic", true);
    basic.AttachWindow(window);
    Qvpf::CMsgInfo apply(WM_NOTIFY, 0, 0, window);
    // As with leaving a page, the answer to the sheet is in DWLP_MSGRESULT: PSNRET_INVALID refuses
    // the apply, and the returned TRUE says the slot was filled.
    EXPECT_EQ(basic.OnApply(apply), TRUE);
    EXPECT_EQ(GetWindowLongPtrW(window, DWLP_MSGRESULT), PSNRET_INVALID);
    EXPECT_EQ(Dialogs().opened.size(), 1u);
    EXPECT_EQ(PreviousValue(printer.data, "Duplex"), c.stored);
    DestroyWindow(window);
  }
}

TEST(MainTabs, TheStoreStartsAnewAndLeavesDefaultsOut) {
  PagesPrinter printer;
  printer.Set("Duplex", "LongEdge");
  printer.Set("Staple", "On");
  printer.data.SetCurrentOptionW("SecurePrintPasscode", u"1234");
  Qvpf::CUICmd_Favorite favorites(&printer.data);
  const Qvpf::FeatureList& listed = favorites.GetFavoriteFeatures();
  ASSERT_NE(std::find(listed.begin(), listed.end(), "SecurePrintPasscode"), listed.end());
  Qvpf::SavePreviousSettings(&printer.data);
  EXPECT_EQ(PreviousValue(printer.data, "Staple"), "On");
  EXPECT_EQ(PreviousValue(printer.data, "SecurePrintPasscode"), "<none>") << "a passcode is never stored in clear";
  // Staple goes from On back to Off between the stores. The second store must not leave the old On
  // behind, while Duplex, still LongEdge, is written again.
  printer.Set("Staple", "Off");
  Qvpf::SavePreviousSettings(&printer.data);
  EXPECT_EQ(PreviousValue(printer.data, "Duplex"), "LongEdge");
  EXPECT_EQ(PreviousValue(printer.data, "Staple"), "<none>");
}

TEST(MainTabs, TheStatusProgramStartsOnFirstDisplayOnlyForMnWithBidirectionalCommunication) {
  struct Case {
    const char* name;
    const char* feature_set;
    const char* bidi;   // "BiDirectionalCommunication"
    const char* trays;  // "GetTrayInfomation"
    const char* protected_process;
    // Kept apart from `starts` because bidirectional communication can be on without the program
    // being started, as the QV row shows.
    bool bidi_on;
    bool starts;
  };
  // For MN the communication setting decides and the tray setting does not help: Off with trays On
  // counts as off. A protected process turns the result off even where the first row's settings
  // would turn it on.
  const Case cases[] = {
      {"MN and on", "MN", "On", "Off", "False", true, true},
      {"MN and off", "MN", "Off", "On", "False", false, false},
      // Bidirectional communication counts as on, but the program is MN's.
      {"QV with tray information", "QV", "On", "On", "False", true, false},
      {"a protected process", "MN", "On", "Off", "True", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::ResetAll();
    PagesPrinter printer;
    printer.Set("pfsst_FeatureSet", c.feature_set);
    printer.Set("BiDirectionalCommunication", c.bidi);
    printer.Set("GetTrayInfomation", c.trays);
    printer.Set("IsIEProtectedProcess", c.protected_process);
    // Asked straight from the settings, before a tab exists, so a wrong answer here is told apart
    // from a tab that fails to act on a right one.
    EXPECT_EQ(Qvpf::IsBidiCommunicationOn(&printer.data), c.bidi_on);
    HWND window = NewPageWindow();
    Qvpf::CTabPaperOutput paper(nullptr, &printer.data, "TAB_T003_PaperOutput", true);
    paper.AttachWindow(window);
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, window);
    EXPECT_NE(paper.OnInitDialog(init), 0);
    const auto calls = plat::ShellExecuteCalls();
    if (c.starts) {
      ASSERT_EQ(calls.size(), 1u);
      // The printer name contains spaces, so it must arrive in quotes to reach the program as one
      // argument.
      EXPECT_EQ(calls[0].parameters, u"\"QV Feature Test printer\"");
      ASSERT_GE(calls[0].file.size(), 10u);
      EXPECT_EQ(calls[0].file.substr(calls[0].file.size() - 11), u"\\qvbidi.exe");
      // The hand-over values the program reads, in the printer's per-user key.
      std::u16string address, community;
      EXPECT_TRUE(Qvpf::GetUserRegString(printer.printer(), u"Printer Bidi", u"DeviceAddress", address));
      EXPECT_TRUE(Qvpf::GetUserRegString(printer.printer(), u"Printer Bidi", u"SNMPCNString", community));
      EXPECT_EQ(address, u"192.0.2.7");
      EXPECT_EQ(community, u"public");
    } else {
      EXPECT_TRUE(calls.empty());
    }
    DestroyWindow(window);
  }
}

// The tab remembers the account-display value when it opens and compares on apply. A difference
// resets the pop-up's details and becomes the new remembered value; without one the details stay.
TEST(MainTabs, TheConfigurationTabResetsTheUserDetailsOnlyAfterASwitchChanged) {
  PagesPrinter printer;
  printer.Set("AccountID_Popup", "Kept");
  printer.Set("BillingID_Popup", "Given");
  printer.Set("Duplex", "LongEdge");
  Qvpf::CTabConfiguration tab(nullptr, &printer.data, "TAB_T001_Configuration", true);
  Qvpf::CMsgInfo message(WM_NOTIFY, 0, 0, nullptr);
  // Takes the starting value, "True" here. The apply that follows finds no difference and must
  // keep the account ID.
  tab.OnInitDialog(message);
  EXPECT_EQ(tab.UserAccountDisplay(), "True");
  tab.OnApply(message);
  EXPECT_EQ(printer.Get("AccountID_Popup"), "Kept");

  printer.Set("DisplayPreviousAccountSettings_User", "False");
  tab.OnApply(message);
  EXPECT_EQ(printer.Get("AccountID_Popup"), "Empty");
  // The reset value belongs to the feature: the account ID goes to "Empty" and the billing ID to
  // "None".
  EXPECT_EQ(printer.Get("BillingID_Popup"), "None");
  EXPECT_EQ(printer.Get("Duplex"), "LongEdge") << "a feature of no item of the pop-up stays";
  EXPECT_EQ(tab.UserAccountDisplay(), "False");

  // Puts a value back by hand to see whether the next apply resets it again. The switch is still
  // "False", as at the last apply, so it must survive.
  printer.Set("AccountID_Popup", "Kept");
  tab.OnApply(message);
  EXPECT_EQ(printer.Get("AccountID_Popup"), "Kept") << "nothing changed since the last apply";
  // The administrator's switch counts as well. The user's switch is left as it was, so this change
  // alone must cause the reset.
  printer.Set("DisplayPreviousAccountSettings_Admin", "False");
  tab.OnApply(message);
  EXPECT_EQ(printer.Get("AccountID_Popup"), "Empty");
}

TEST(MainTabs, TheEdgeErasePageIsMarkedOpenWhileActive) {
  PagesPrinter printer;
  HWND window = NewPageWindow();
  Qvpf::CPropPageEdgeErase page(nullptr, &printer.data, "CTAB_C004_EdgeErase", true);
  page.AttachWindow(window);
  Qvpf::CMsgInfo message(WM_NOTIFY, 0, 0, window);
  page.OnSetActive(message);
  EXPECT_EQ(printer.Get("IsOpenEdgeErasePropPage"), "True");
  EXPECT_EQ(printer.Get("CurrentDisplay"), "CTAB_C004_EdgeErase");
  // Zero lets the page go, and only then is the flag cleared.
  EXPECT_EQ(page.OnKillActive(message), 0);
  EXPECT_EQ(printer.Get("IsOpenEdgeErasePropPage"), "False");

  page.OnSetActive(message);
  page.AddControl(std::make_unique<TestControl>(false));
  // The refusing control keeps the page active, so the flag must not be cleared before validation
  // has succeeded. Otherwise the setting would say closed while the page is still shown.
  EXPECT_NE(page.OnKillActive(message), 0);
  EXPECT_EQ(printer.Get("IsOpenEdgeErasePropPage"), "True") << "a refused leave keeps the page open";
  DestroyWindow(window);
}

TEST(MainTabs, EditionItemsMoveUpOnlyWithoutFinisherOrCoilPunch) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;
    bool moves;
  };
  // The next four rows each alter one thing in the first row and stop the move. The last two use
  // the KHN feature set, with either kind of coil punch enough to stop it.
  const Case cases[] = {
      {"no finisher", {{"pfsst_FeatureSet", "MN"}}, true},
      {"PLW", {{"pfsst_FeatureSet", "MN"}, {"PDLKind", "PLW"}}, false},
      {"the Morvel edition", {{"pfsst_FeatureSet", "MN"}, {"pfsst_OEM", "Morvel"}}, false},
      {"a finisher", {{"pfsst_FeatureSet", "MN"}, {"Finisher", "Inner"}}, false},
      {"the QV feature set", {{"pfsst_FeatureSet", "QV"}}, false},
      {"a coil punch", {{"pfsst_FeatureSet", "KHN"}, {"CoilPunch", "True"}}, false},
      {"a coil punch pro", {{"pfsst_FeatureSet", "KHN"}, {"CoilPunchPro", "True"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::ResetAll();
    PagesPrinter printer;
    for (const auto& [feature, option] : c.settings) printer.Set(feature, option);
    // Starts with values other than zero, so the checks below show that both fields are written
    // even when the function returns false. When the items do move, y becomes 12 and x stays 0.
    Qvpf::EditionItemOffset offset{3, 4};
    EXPECT_EQ(Qvpf::GetEditionItemOffset(&printer.data, offset), c.moves);
    EXPECT_EQ(offset.x, 0);
    EXPECT_EQ(offset.y, c.moves ? 12 : 0);  // string 352501 is " 12 units"
  }
}

}  // namespace
