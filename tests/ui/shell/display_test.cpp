/*
 * Checks how displays are built from layout entries and how they pass messages, validation and
 * refreshes on to their controls. The fixture fills a fake data manager and installs a control
 * maker, so a display that builds its controls gets fakes that write to one shared log. Tests then
 * send messages directly, or queue a script that runs inside a modal dialog or sheet, and compare
 * the log and the stored options with what is expected. Scripts have to be queued before the call
 * that opens the window, because that call returns only once the window has closed. A log is often
 * cleared halfway so that only later calls count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <typeindex>

#include "constraints/cst_message.h"
#include "platform/compstui.h"
#include "platform/dialog.h"
#include "platform/prsht.h"
#include "platform/user.h"
#include "tests/ui/shell/display_fakes.h"
#include "ui/shell/commands/display_classes.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/display/dsp_dlg.h"
#include "ui/shell/display/dsp_tab.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace {

using qvtest::ControlLog;
using qvtest::DisplayDataMgr;
using qvtest::FakeControl;

// Controls made for the items of a layout; each item's set-up comes from
// `configure` before the display initialises it.
struct ControlFactory {
  ControlLog log;
  std::map<std::string, std::function<void(FakeControl&)>> configure;
  // Borrowed pointers to the latest control made for each item. The display owns the controls, so
  // an entry dangles once its control is deleted, for instance after a failed Initialize.
  std::map<std::string, FakeControl*> made;

  // The installed maker refers to this factory and to `data`, so both must be alive whenever a
  // display builds its controls.
  void Install(DisplayDataMgr& data) {
    Qvpf::SetControlMaker([this, &data](const Qvpf::ControlRequest& request) -> std::unique_ptr<Qvpf::IDisplayControl> {
      // Items whose name starts with "NONE" stand for items that get no control.
      if (request.item.rfind("NONE", 0) == 0) return nullptr;
      // The count check keeps operator[] from adding an entry for an unlisted item, which gets id
      // 0 and therefore no window.
      const UINT id = data.item_ids.count(request.item) ? data.item_ids[request.item] : 0;
      auto control = std::make_unique<FakeControl>(&log, request.item, id);
      if (request.window && id) control->window = GetDlgItem(request.window, static_cast<int>(id));
      // The set-up has to run before the control is handed over: a value such as `usable` is read
      // during initialisation, too early for the test to change it afterwards.
      if (auto it = configure.find(request.item); it != configure.end()) it->second(*control);
      made[request.item] = control.get();
      return control;
    });
  }
  // Returns the names of the controls that logged `what`, in call order. "EDIT_A:Update" has 13
  // characters and "Update" 6, so the first 13 - 6 - 1 = 6 characters, "EDIT_A", are kept. The
  // match is on the end of the entry, so `what` should be a whole operation name; "Initialize"
  // does not find "Initialize+tip".
  std::vector<std::string> Calls(const std::string& what) const {
    std::vector<std::string> out;
    for (const auto& call : log.calls)
      if (call.size() > what.size() && call.compare(call.size() - what.size(), what.size(), what) == 0)
        out.push_back(call.substr(0, call.size() - what.size() - 1));
    return out;
  }
};

// Displays made inside a test are destroyed before these members, which lets their controls still
// log "Deleted" to `controls`.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::UseDisplayTemplates();
    // Type 2, template 100, title string 5001 and help topic "1300", with two items that become
    // controls in this order.
    data.layout["DLG_D100_Test"] = {2, 100, 5001, "1300", {"EDIT", "OTHER"}};
    data.layout["TAB_A"] = {1, 200, 5002, "", {"EDIT_A", "CHECK_A"}};
    data.layout["TAB_B"] = {1, 200, 5003, "", {"EDIT_B"}};
    // No title and no items, for a dialog that has no controls at all.
    data.layout["EMPTY"] = {2, 100, 0, "", {}};
    // EDIT and OTHER share id 10 on purpose, to show which of two controls gets a message. EDIT_A
    // and EDIT_B can share 20 because each page has its own window made from template 200.
    data.item_ids = {{"EDIT", 10}, {"OTHER", 10}, {"EDIT_A", 20}, {"CHECK_A", 21}, {"EDIT_B", 20}};
    data.strings = {{5001, u"Test dialog"}, {5002, u"Page A"}, {5003, u"Page B"}};
    controls.Install(data);
  }
  // Every queued user script ran.
  void TearDown() override { EXPECT_EQ(plat::PendingDialogScripts(), 0u); }
  DisplayDataMgr data;
  ControlFactory controls;
};

// A dialog display bound to a modeless dialog of its template.
HWND OpenModeless(Qvpf::CDspBasic& display) {
  // The display travels as the WM_INITDIALOG parameter, which is how DialogProc learns which
  // display the window belongs to. The caller destroys the window while the display still exists.
  // A null result means that no dialog was made.
  return CreateDialogParamW(nullptr, MAKEINTRESOURCEW(display.GetTemplateId()), nullptr, &Qvpf::CDspBasic::DialogProc,
                            reinterpret_cast<LPARAM>(&display));
}

TEST(DisplayFactory, MakesTheClassOfTheNameElseTheGenericDisplayOfTheLayoutType) {
  DisplayDataMgr data;
  // operator[] adds an entry with the default values, so only the type matters in these cases.
  data.layout["TAB_X"].type = 1;
  data.layout["tab_t013_basic"].type = 1;
  data.layout["TAB_Y"].type = 2;
  data.layout["DLG_D032_InstallableOptions"].type = 2;
  data.layout["DLG_SHEET"].type = 3;
  data.layout["CTAB_Y"].type = 4;
  enum Kind { kTab, kDialog, kPage };
  struct Case {
    Kind kind;
    const char* name;
    std::type_index expected;  // typeid(void) for none
  };
  // The first two names have no layout entry, so their class can come only from the name. The
  // other names depend on their type: TAB_Y has a tab's name but type 2, so CreateTab gives
  // nothing.
  const Case cases[] = {
      {kTab, "TAB_T016_TrayOutput_Pellan", typeid(Qvpf::CTabTrayOutput)},
      {kTab, "TAB_T012_Fax", typeid(Qvpf::CTabFax)},
      {kTab, "TAB_X", typeid(Qvpf::CDspTab)},
      {kTab, "tab_t013_basic", typeid(Qvpf::CDspTab)},  // letter case counts
      {kTab, "TAB_Y", typeid(void)},
      {kTab, "NOT_IN_LAYOUT", typeid(void)},
      {kDialog, "DLG_D032_InstallableOptions", typeid(Qvpf::CDspDlg)},
      {kDialog, "DLG_SHEET", typeid(Qvpf::CDspPropSheet)},
      {kDialog, "TAB_X", typeid(void)},
      {kDialog, "NOT_IN_LAYOUT", typeid(void)},
      {kPage, "CTAB_Y", typeid(Qvpf::CDspPropPage)},
      {kPage, "TAB_X", typeid(void)},
  };
  Qvpf::CDspCreator creator;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Qvpf::CDspBase> display;
    // Each creator method is asked only for its own kind. The results differ in pointer type and
    // are all held as the common base.
    switch (c.kind) {
      case kTab:
        display = creator.CreateTab(nullptr, &data, true, c.name);
        break;
      case kDialog:
        display = creator.CreateDialog(nullptr, &data, true, c.name);
        break;
      case kPage:
        display = creator.CreatePropPage(nullptr, &data, true, c.name);
        break;
    }
    if (c.expected == typeid(void)) {
      EXPECT_EQ(display, nullptr);
    } else {
      ASSERT_NE(display, nullptr);
      // typeid on a reference to a polymorphic object gives its dynamic type, the class the
      // creator chose, and not CDspBase.
      const auto& shown = *display;
      EXPECT_EQ(std::type_index(typeid(shown)), c.expected);
      EXPECT_EQ(display->GetName(), c.name);
    }
  }
}

// A layer above the shell installs its classes by layout name; the names
// below belong to no shell class and to no other test.
class InstalledTab : public Qvpf::CDspTab {
  using CDspTab::CDspTab;
};
class InstalledDialog : public Qvpf::CDspDlg {
  using CDspDlg::CDspDlg;
};
class InstalledPage : public Qvpf::CDspPropPage {
  using CDspPropPage::CDspPropPage;
};

// The three maker tables are filled separately, and each lookup is then made with a name that has
// no layout entry. The last check asks for a tab's name as a dialog and expects nothing.
TEST_F(DisplayTest, InstalledMakersBuildTheirClassesByName) {
  Qvpf::InstallTabMaker("TAB_T900_Installed", Qvpf::MakeDisplay<Qvpf::CDspBase, InstalledTab>());
  Qvpf::InstallDialogMaker("DLG_D900_Installed", Qvpf::MakeDisplay<Qvpf::CDspDlg, InstalledDialog>());
  Qvpf::InstallPropPageMaker("CTAB_C900_Installed", Qvpf::MakeDisplay<Qvpf::CDspPropPage, InstalledPage>());
  Qvpf::CDspCreator creator;
  // Made without a layout entry: the installed class decides, not the type.
  auto tab = creator.CreateTab(nullptr, &data, true, "TAB_T900_Installed");
  auto dialog = creator.CreateDialog(nullptr, &data, false, "DLG_D900_Installed");
  auto page = creator.CreatePropPage(nullptr, &data, true, "CTAB_C900_Installed");
  ASSERT_NE(tab, nullptr);
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(page, nullptr);
  const auto& made_tab = *tab;
  const auto& made_dialog = *dialog;
  const auto& made_page = *page;
  EXPECT_EQ(std::type_index(typeid(made_tab)), std::type_index(typeid(InstalledTab)));
  EXPECT_EQ(std::type_index(typeid(made_dialog)), std::type_index(typeid(InstalledDialog)));
  EXPECT_EQ(std::type_index(typeid(made_page)), std::type_index(typeid(InstalledPage)));
  EXPECT_EQ(dialog->GetName(), "DLG_D900_Installed");
  // A kind only finds the makers of its own kind.
  EXPECT_EQ(creator.CreateDialog(nullptr, &data, true, "TAB_T900_Installed"), nullptr);
}

TEST_F(DisplayTest, ConstructionReadsTemplateHelpTopicAndTitle) {
  Qvpf::CDspDlg dialog(nullptr, &data, "DLG_D100_Test", false);
  EXPECT_EQ(dialog.GetTemplateId(), 100u);
  EXPECT_EQ(dialog.GetHelpTopic(), "1300");
  EXPECT_EQ(dialog.GetTitle(), u"Test dialog");
  EXPECT_FALSE(dialog.IsEditable());
  // Asking the fake for this name's type or help topic throws, yet construction has to succeed,
  // with template 0 and an empty title.
  Qvpf::CDspDlg unknown(nullptr, &data, "NOT_IN_LAYOUT", true);
  EXPECT_EQ(unknown.GetTemplateId(), 0u);
  EXPECT_TRUE(unknown.GetTitle().empty());
  // Create is expected to throw on the plain base class, whereas CDspTab answers with a page
  // handle.
  Qvpf::CDspBase base(nullptr, &data, "X", true);
  EXPECT_THROW(base.Create(), std::logic_error);
}

TEST_F(DisplayTest, CommandsGoToTheFirstControlOfTheItemAndAnswerZero) {
  // The answer 5 must not come back from OnMessage, which returns 0 for a command.
  controls.configure["EDIT"] = [](FakeControl& c) { c.command_answer = 5; };
  Qvpf::CDspDlg dialog(nullptr, &data, "DLG_D100_Test", true);
  HWND window = OpenModeless(dialog);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(dialog.Controls().size(), 2u);
  // Drops what was logged while the dialog opened, so that only the messages below count.
  controls.log.calls.clear();

  // The low word carries the item id 10 and the high word the notification code.
  Qvpf::CMsgInfo command(WM_COMMAND, MAKEWPARAM(10, EN_CHANGE), 0, window);
  EXPECT_EQ(dialog.OnMessage(command), 0);
  EXPECT_EQ(controls.Calls("OnCommand"), std::vector<std::string>{"EDIT"});  // not OTHER, same id

  // The sender's window is null, so only the id can lead to the control.
  NMHDR click{nullptr, 10, static_cast<UINT>(NM_CLICK)};
  Qvpf::CMsgInfo notify(WM_NOTIFY, 10, reinterpret_cast<LPARAM>(&click), window);
  // Unlike a command's answer, the 7 from OnClick is passed back to the sender.
  EXPECT_EQ(dialog.OnMessage(notify), 7);
  // No control has id 99, so the answer is 0 and OnClick is not logged again.
  NMHDR nobody{nullptr, 99, static_cast<UINT>(NM_CLICK)};
  Qvpf::CMsgInfo lost(WM_NOTIFY, 99, reinterpret_cast<LPARAM>(&nobody), window);
  EXPECT_EQ(dialog.OnMessage(lost), 0);
  EXPECT_EQ(controls.Calls("OnClick"), std::vector<std::string>{"EDIT"});

  // The access keys of all controls, joined in control order.
  controls.made["EDIT"]->hot_keys = "ab";
  controls.made["OTHER"]->hot_keys = "c";
  Qvpf::CMsgInfo hot(Qvpf::kMsgSaveHotKeys, 0, 0, window);
  EXPECT_EQ(dialog.OnMessage(hot), 0);
  EXPECT_EQ(data.options["HotKeyTable"], "abc");
  // The window still refers to `dialog`, so it is destroyed before the display goes out of scope.
  DestroyWindow(window);
}

TEST_F(DisplayTest, MessagesWithoutADisplayAnswerFalse) {
  Qvpf::CDspDlg dialog(nullptr, &data, "DLG_D100_Test", true);
  HWND window = OpenModeless(dialog);
  ASSERT_NE(window, nullptr);
  // Clears the slot in which the window keeps its display, so the next message finds none.
  SetWindowLongPtrW(window, DWLP_USER, 0);
  EXPECT_EQ(Qvpf::CDspBasic::DialogProc(window, WM_COMMAND, MAKEWPARAM(10, 0), 0), FALSE);
  // An initialisation without a parameter brings no display either, so it too must be answered
  // with FALSE.
  EXPECT_EQ(Qvpf::CDspBasic::DialogProc(window, WM_INITDIALOG, 0, 0), FALSE);
  DestroyWindow(window);
}

TEST_F(DisplayTest, ToolTipsFollowTheSettingAndTheDisplayClass) {
  struct Case {
    const char* setting;
    bool tray_tab;
    bool tips;
  };
  // The setting alone decides for a plain tab; the tray output tab gets no tips even when it is
  // "On".
  for (const Case& c : {Case{"On", false, true}, Case{"Off", false, false}, Case{"On", true, false}}) {
    SCOPED_TRACE(std::string(c.setting) + (c.tray_tab ? " tray tab" : ""));
    data.options["pfsst_UseToolTip"] = c.setting;
    std::unique_ptr<Qvpf::CDspTab> tab = c.tray_tab
                                             ? std::make_unique<Qvpf::CTabTrayOutput>(nullptr, &data, "TAB_A", true)
                                             : std::make_unique<Qvpf::CDspTab>(nullptr, &data, "TAB_A", true);
    // AddControl initialises the control at once, without needing a window, so the tip it received
    // can be read straight away.
    tab->AddControl(std::make_unique<FakeControl>(&controls.log, "C", 1));
    ASSERT_EQ(tab->Controls().size(), 1u);
    auto* control = static_cast<FakeControl*>(tab->Controls()[0].get());
    EXPECT_EQ(control->tooltip != nullptr, c.tips);
  }
}

// EDIT is made but fails to initialise, NONE_1 gets no control and OTHER is kept, so one control
// remains out of three items.
TEST_F(DisplayTest, AControlThatCannotInitialiseIsDeletedAndAnItemWithoutControlSkipped) {
  data.layout["DLG_D100_Test"].items = {"EDIT", "NONE_1", "OTHER"};
  controls.configure["EDIT"] = [](FakeControl& c) { c.usable = false; };
  Qvpf::CDspDlg dialog(nullptr, &data, "DLG_D100_Test", true);
  HWND window = OpenModeless(dialog);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(dialog.Controls().size(), 1u);
  // Logged while the dialog is still open: the failed control is deleted during set-up and not at
  // the end.
  EXPECT_EQ(controls.Calls("Deleted"), std::vector<std::string>{"EDIT"});
  EXPECT_EQ(controls.Calls("OnInitDialog"), std::vector<std::string>{"OTHER"});
  DestroyWindow(window);
}

// With TAB_B in front, A is passed over because it validates only when shown, B fails and C is
// never asked. With TAB_A in front, A is asked, fails and ends the round before B.
TEST_F(DisplayTest, ValidationSkipsControlsOfHiddenPagesAndStopsAtTheFirstFailure) {
  Qvpf::CDspTab tab(nullptr, &data, "TAB_A", true);
  auto a = std::make_unique<FakeControl>(&controls.log, "A", 1);
  auto b = std::make_unique<FakeControl>(&controls.log, "B", 2);
  auto c = std::make_unique<FakeControl>(&controls.log, "C", 3);
  a->only_when_shown = true;
  a->valid = false;
  b->valid = false;
  tab.AddControl(std::move(a));
  tab.AddControl(std::move(b));
  tab.AddControl(std::move(c));
  data.options["CurrentDisplay"] = "TAB_B";
  EXPECT_FALSE(tab.ValidateControls());
  EXPECT_EQ(controls.Calls("Validate"), std::vector<std::string>{"B"});
  controls.log.calls.clear();
  data.options["CurrentDisplay"] = "TAB_A";
  EXPECT_FALSE(tab.ValidateControls());
  EXPECT_EQ(controls.Calls("Validate"), std::vector<std::string>{"A"});

  // Without controls, initialisation answers 1 and validation succeeds.
  Qvpf::CDspDlg empty(nullptr, &data, "EMPTY", true);
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, nullptr);
  EXPECT_EQ(empty.InitControls(init), 1);
  EXPECT_TRUE(empty.ValidateControls());
}

TEST_F(DisplayTest, UnitsGoBackToTheirDefaultOnlyWhenTheDefaultIsKnown) {
  Qvpf::CDspDlg dialog(nullptr, &data, "DLG_D100_Test", true);
  data.options["Units"] = "Inch";
  // The attribute has no entry yet, so the default is unknown and "Inch" has to stay.
  dialog.ApplyUnitsDefault();
  EXPECT_EQ(data.options["Units"], "Inch");
  data.attributes["Units.DefaultOption"] = "Millimeter";
  dialog.ApplyUnitsDefault();
  EXPECT_EQ(data.options["Units"], "Millimeter");
  data.writes.clear();
  // The unit already equals the default, so nothing may be written. Only `writes` can show this,
  // since the option's value would look the same either way.
  dialog.ApplyUnitsDefault();
  EXPECT_TRUE(data.writes.empty());
}

TEST_F(DisplayTest, DialogOkValidatesAndCancelLeavesWithoutValidating) {
  data.layout["DLG_D100_Test"].items = {"EDIT"};
  bool valid = false;
  // `valid` is read when a control is made, so changing it affects the next dialog and not one
  // that is already open.
  controls.configure["EDIT"] = [&](FakeControl& c) { c.valid = valid; };
  data.options["Units"] = "Inch";
  data.attributes["Units.DefaultOption"] = "Millimeter";
  {
    Qvpf::CDspDlg dialog(nullptr, &data, "DLG_D100_Test", true);
    // Queued before Open, which runs the script while the dialog is up and returns once it has
    // closed. The captured locals are still alive at that point.
    plat::QueueDialogScript([&](HWND window) {
      EXPECT_EQ(plat::WindowText(window), u"Test dialog");
      // The current display and the default unit are both in place by the time the script runs.
      EXPECT_EQ(data.options["CurrentDisplay"], "DLG_D100_Test");
      EXPECT_EQ(data.options["Units"], "Millimeter");
      plat::Click(GetDlgItem(window, IDOK));  // the entry is invalid: stays open
      EXPECT_TRUE(IsWindowVisible(window));
      plat::Click(GetDlgItem(window, IDCANCEL));
    });
    EXPECT_EQ(dialog.Open(), IDCANCEL);
    EXPECT_EQ(controls.Calls("Validate"), std::vector<std::string>{"EDIT"});  // OK only
    // One entry for the two clicks together: the refused OK and the Cancel that closes the dialog
    // let the control leave once.
    EXPECT_EQ(controls.Calls("OnLeave"), std::vector<std::string>{"EDIT"});
  }
  controls.log.calls.clear();
  valid = true;
  {
    Qvpf::CDspDlg dialog(nullptr, &data, "DLG_D100_Test", true);
    // The control of this second dialog is made with `valid` true, so OK closes it at once.
    plat::QueueDialogScript([&](HWND window) { plat::Click(GetDlgItem(window, IDOK)); });
    EXPECT_EQ(dialog.Open(), IDOK);
  }
  // A dialog whose template no library holds was not accepted.
  data.layout["DLG_D100_Test"].template_id = 999;
  // No template has id 999, so no window opens. No script is queued here either, as it would be
  // left over and fail TearDown.
  Qvpf::CDspDlg missing(nullptr, &data, "DLG_D100_Test", true);
  EXPECT_EQ(missing.Open(), IDCANCEL);
}

TEST_F(DisplayTest, PropertySheetDialogShowsItsPagesFromTheStartPage) {
  data.layout["DLG_SHEET"] = {3, 100, 5001, "", {}};
  data.layout["CTAB_P1"] = {4, 200, 5002, "", {"EDIT_A"}};
  data.layout["CTAB_X"] = {1, 200, 5002, "", {}};
  data.layout["CTAB_P2"] = {4, 200, 5003, "", {"EDIT_B"}};
  // The sheet's pages come from the hierarchy and not from its items. CTAB_X has type 1, a tab, so
  // it is left out.
  data.hierarchy.children["DLG_SHEET"] = {"CTAB_P1", "CTAB_X", "CTAB_P2"};
  Qvpf::CDspCreator creator;
  std::unique_ptr<Qvpf::CDspDlg> dialog = creator.CreateDialog(nullptr, &data, true, "DLG_SHEET");
  auto* sheet = dynamic_cast<Qvpf::CDspPropSheet*>(dialog.get());
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->Pages().size(), 2u);  // CTAB_X is no page
  // The index counts the pages kept: CTAB_P2 is third in the hierarchy but page 1 in the sheet.
  sheet->FindStartPage("CTAB_P2");
  EXPECT_EQ(sheet->StartPage(), 1u);
  // An unknown name goes back to the first page instead of keeping the earlier choice.
  sheet->FindStartPage("CTAB_NONE");
  EXPECT_EQ(sheet->StartPage(), 0u);
  // Set again, because the failed search above had put the start page back to 0.
  sheet->FindStartPage("CTAB_P2");

  plat::QueueDialogScript([&](HWND window) {
    EXPECT_EQ(plat::WindowText(window), u"Test dialog");
    EXPECT_EQ(plat::PropertySheetCurrentPage(window), 1);
    EXPECT_EQ(plat::WindowText(plat::PropertySheetPageWindow(window, 1)), u"Page B");
    EXPECT_EQ(data.options["CurrentDisplay"], "CTAB_P2");
    plat::Click(GetDlgItem(window, IDOK));
  });
  EXPECT_EQ(sheet->Open(), IDOK);
  // The same sheet object can be opened a second time, and Cancel is then reported as such.
  plat::QueueDialogScript([&](HWND window) { plat::Click(GetDlgItem(window, IDCANCEL)); });
  EXPECT_EQ(sheet->Open(), IDCANCEL);
}

// The document sheet of the service with the tabs of a layout.
class SheetTest : public DisplayTest {
 protected:
  // The base set-up comes first: it provides the templates, the layout and the control maker on
  // which the tabs depend.
  void SetUp() override {
    DisplayTest::SetUp();
    param.cbSize = sizeof(param);
    // `info` is given the host's handle and the address of `param`. Both are declared before it,
    // so they are destroyed after it.
    info = std::make_unique<Qvpf::CSystemUIInfo>(host.Handle(), &param, plat::ComPropSheetHost::Function(),
                                                 Qvpf::kSheetKindDocument);
  }
  // Creates the page as well, so pages appear in the sheet in the order of these calls. The caller
  // keeps the tab until the sheet has closed. EXPECT_NE is used since ASSERT_NE cannot return from
  // a function that gives back a value.
  std::unique_ptr<Qvpf::CDspTab> AddTab(const std::string& name) {
    auto tab = std::make_unique<Qvpf::CDspTab>(info.get(), &data, name, true);
    EXPECT_NE(tab->Create(), nullptr);
    return tab;
  }
  plat::ComPropSheetHost host;
  OEMUIPSPARAM param{};
  std::unique_ptr<Qvpf::CSystemUIInfo> info;
};

TEST_F(SheetTest, ARefreshReachesEveryControlOnceAndApplyReportsThePage) {
  // Has to be set before the sheet runs, because the hook is placed when the control is made.
  controls.configure["CHECK_A"] = [](FakeControl& c) {
    c.on_command = [](Qvpf::CMsgInfo& message) {
      message.PostRefresh();
      message.PostRefresh();  // once per message
    };
  };
  std::unique_ptr<Qvpf::CDspTab> a = AddTab("TAB_A");
  std::unique_ptr<Qvpf::CDspTab> b = AddTab("TAB_B");
  ASSERT_EQ(host.Pages().size(), 2u);
  EXPECT_EQ(host.Pages()[0].title, u"Page A");
  plat::QueueDialogScript([&](HWND sheet) {
    HWND page = plat::PropertySheetPageWindow(sheet, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(data.options["CurrentDisplay"], "TAB_A");
    EXPECT_EQ(controls.Calls("OnInitDialog"), (std::vector<std::string>{"EDIT_A", "CHECK_A"}));
    EXPECT_FALSE(plat::PropertySheetApplyEnabled(sheet));
    // Both logs are cleared, so the counts below come from the one click alone.
    controls.log.calls.clear();
    plat::ClearMessageLogs();
    plat::Click(GetDlgItem(page, 21));
    // The refresh is posted and not sent, so it reaches the page only when the queue is pumped.
    plat::PumpMessages();
    const auto log = plat::MessageLog(page);
    // Two PostRefresh calls on one message must leave a single refresh in the page's log.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const auto& m) { return m.message == Qvpf::kMsgRefresh; }), 1);
    // The control that asked for the refresh is updated too, in layout order with the others.
    EXPECT_EQ(controls.Calls("Update"), (std::vector<std::string>{"EDIT_A", "CHECK_A"}));
    EXPECT_TRUE(plat::PropertySheetApplyEnabled(sheet));

    // Page B shown, then A again: a refresh of B, which is not in front,
    // enables Apply but keeps "CurrentDisplay".
    SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
    // Both pages now have a window, with A in front. Page B's window is needed for the refresh
    // sent to it below.
    SendMessageW(sheet, PSM_SETCURSEL, 0, 0);
    EXPECT_EQ(data.options["CurrentDisplay"], "TAB_A");
    HWND page_b = plat::PropertySheetPageWindow(sheet, 1);
    ASSERT_NE(page_b, nullptr);
    SendMessageW(page_b, Qvpf::kMsgRefresh, 0, 0);
    EXPECT_EQ(data.options["CurrentDisplay"], "TAB_A");
    plat::Click(GetDlgItem(sheet, IDOK));
  });
  // Run gives 1 when the sheet is closed with OK; the tests that cancel expect 0.
  EXPECT_EQ(host.Run(nullptr, u"Sheet"), 1);
  const auto results = host.Results();
  ASSERT_EQ(results.size(), 2u);
  // Each page reports under its own handle, including B, which was not in front when OK was
  // clicked.
  EXPECT_EQ(results[0], (std::pair<HANDLE, LPARAM>{a->GetPageHandle(), CPSUI_OK}));
  EXPECT_EQ(results[1], (std::pair<HANDLE, LPARAM>{b->GetPageHandle(), CPSUI_OK}));
}

TEST_F(SheetTest, APageWithAFailingControlIsNotLeftNorApplied) {
  controls.configure["EDIT_A"] = [](FakeControl& c) { c.valid = false; };
  std::unique_ptr<Qvpf::CDspTab> a = AddTab("TAB_A");
  std::unique_ptr<Qvpf::CDspTab> b = AddTab("TAB_B");
  plat::QueueDialogScript([&](HWND sheet) {
    // Changing the page makes page A validate, and its failing control keeps it in front.
    SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
    EXPECT_EQ(plat::PropertySheetCurrentPage(sheet), 0);
    // A dialog procedure answers a notification through DWLP_MSGRESULT, where TRUE means that the
    // page refuses to be left.
    EXPECT_EQ(GetWindowLongPtrW(plat::PropertySheetPageWindow(sheet, 0), DWLP_MSGRESULT), TRUE);
    EXPECT_EQ(data.options["CurrentDisplay"], "TAB_A");
    plat::Click(GetDlgItem(sheet, IDOK));
    // OK runs into the same failing control, so the sheet stays open and no result is reported.
    EXPECT_TRUE(IsWindowVisible(sheet));
    plat::Click(GetDlgItem(sheet, IDCANCEL));
  });
  EXPECT_EQ(host.Run(nullptr, u"Sheet"), 0);
  EXPECT_TRUE(host.Results().empty());
  EXPECT_FALSE(controls.Calls("OnLeave").empty());  // cancelling lets the controls leave
}

TEST_F(SheetTest, TheFaxTabStartsTheSheetOnlyWhenAskedExactly) {
  data.layout["TAB_T012_Fax"] = {1, 200, 5002, "", {}};
  struct Case {
    const char* name;
    const char* setting;
    bool start;
  };
  // The value has to be "True" letter for letter, and the name has to be the fax tab's. The tab
  // here is a plain CDspTab, so the name decides and not the class.
  for (const Case& c :
       {Case{"TAB_T012_Fax", "True", true}, Case{"TAB_T012_Fax", "true", false}, Case{"TAB_A", "True", false}}) {
    SCOPED_TRACE(std::string(c.name) + " " + c.setting);
    // A new host for each case, so a start page set by one case cannot show up in the next.
    plat::ComPropSheetHost service;
    Qvpf::CSystemUIInfo owner(service.Handle(), &param, plat::ComPropSheetHost::Function(), Qvpf::kSheetKindDocument);
    // Set before Create, which is where the start page is chosen.
    data.options["StartFaxSheetPage"] = c.setting;
    Qvpf::CDspTab tab(&owner, &data, c.name, true);
    HPROPSHEETPAGE handle = tab.Create();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(service.StartPage(), c.start ? static_cast<HANDLE>(handle) : nullptr);
  }
  // Without the service no page is added.
  Qvpf::CDspTab lone(nullptr, &data, "TAB_A", true);
  EXPECT_EQ(lone.Create(), nullptr);
}

TEST_F(SheetTest, LeavingTheFaxTabClearsItsFlagOnlyWhenThePageMayBeLeft) {
  data.layout["TAB_T012_Fax"] = {1, 200, 5002, "", {"EDIT_A"}};
  bool valid = false;
  controls.configure["EDIT_A"] = [&](FakeControl& c) { c.valid = valid; };
  Qvpf::CDspCreator creator;
  // Made through the creator, which gives this name its own class; a plain tab would not do for
  // this test.
  std::unique_ptr<Qvpf::CDspBase> fax = creator.CreateTab(info.get(), &data, true, "TAB_T012_Fax");
  ASSERT_NE(fax, nullptr);
  // Created before TAB_B, so the fax tab is page 0 and the sheet opens on it.
  ASSERT_NE(fax->Create(), nullptr);
  std::unique_ptr<Qvpf::CDspTab> b = AddTab("TAB_B");
  plat::QueueDialogScript([&](HWND sheet) {
    EXPECT_EQ(data.options["IsOpenFaxTab"], "True");
    SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
    EXPECT_EQ(data.options["IsOpenFaxTab"], "True");  // refused
    // Changes the live control. Setting the local `valid` would have no effect now, as it was read
    // when the control was made.
    static_cast<FakeControl*>(static_cast<Qvpf::CDspTab*>(fax.get())->Controls()[0].get())->valid = true;
    SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
    EXPECT_EQ(plat::PropertySheetCurrentPage(sheet), 1);
    // The flag is cleared only on the attempt that really changed the page.
    EXPECT_EQ(data.options["IsOpenFaxTab"], "False");
    plat::Click(GetDlgItem(sheet, IDCANCEL));
  });
  host.Run(nullptr, u"Sheet");
}

TEST_F(SheetTest, TheJobTypeCheckShowsTheQueuedMessagesAndRefreshesWhenEntriesWereMissing) {
  // Counts its displays through a pointer, because the messages are handed over to the tab and are
  // gone after the check.
  struct CountingMessage : Qvpf::CCstMessage {
    explicit CountingMessage(int* shown) : Qvpf::CCstMessage(nullptr, u"", nullptr), shown_(shown) {}
    int Show() override { return ++*shown_; }
    int* shown_;
  };
  int shown = 0;
  bool entries_complete = false;
  // The validator reads `entries_complete` on each call, so changing it later changes the next
  // check's answer.
  Qvpf::SetJobTypeValidator([&](Qvpf::IDataMgr*, Qvpf::CSystemUIInfo*, HWND) { return entries_complete; });
  std::unique_ptr<Qvpf::CDspTab> a = AddTab("TAB_A");
  a->DeferMessage(std::make_unique<CountingMessage>(&shown));
  a->DeferMessage(std::make_unique<CountingMessage>(&shown));
  plat::QueueDialogScript([&](HWND sheet) {
    HWND page = plat::PropertySheetPageWindow(sheet, 0);
    controls.log.calls.clear();
    // A sent message is handled before the call returns, so both messages are already shown and
    // the list is empty. The refresh waits until the queue is pumped.
    SendMessageW(page, Qvpf::kMsgCheckJobType, 0, 0);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(a->DeferredMessages().empty());
    plat::PumpMessages();
    EXPECT_EQ(controls.Calls("Update"), (std::vector<std::string>{"EDIT_A", "CHECK_A"}));
    controls.log.calls.clear();
    // With complete entries, the second check posts no refresh. `shown` stays at 2 because the
    // first check had emptied the list.
    entries_complete = true;
    SendMessageW(page, Qvpf::kMsgCheckJobType, 0, 0);
    plat::PumpMessages();
    EXPECT_TRUE(controls.Calls("Update").empty());
    EXPECT_EQ(shown, 2);
    plat::Click(GetDlgItem(sheet, IDCANCEL));
  });
  host.Run(nullptr, u"Sheet");
}

}  // namespace
