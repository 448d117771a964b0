// The installable-options dialog: a double-click steps an option to its
// next selectable value (not without permission, not for a dimmed option)
// and clears the network address; rows show label and value; the scroll bar
// follows the rows; Defaults resets the creep amounts and applies the
// opening solutions.  The bidirectional-communication dialog: "On" queries
// the device before the choice is applied; the query button and the result
// box stay enabled without permission.
#include "ui/dialogcontrols/option_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "constraints/cst_info.h"
#include "platform/controls.h"
#include "platform/spooler.h"
#include "platform/window.h"
#include "support/installed_manager_util.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/shell/display/msg_info.h"

namespace {

constexpr int kListId = 70;

// The fakes with a final solution search that answers from the test.
class OptionData : public qvtest::FakeDataMgr {
 public:
  bool FindFinalSolutions(DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                          Qvpf::CFinalSolutionsInfo& out) override {
    // Keeps each search as "feature=option", so a test can check what was asked and how often. The
    // answer does not depend on the question: it is the prepared solutions in their order.
    searches.push_back(feature + "=" + option);
    for (const auto& [f, o] : solutions) out.SetSolution(f, o);
    return true;
  }
  std::vector<std::pair<std::string, std::string>> solutions;
  std::vector<std::string> searches;
};

// Sets up an option list with two rows, HardDisk in row 0 and TrayOption in row 1, each with its
// own values. The list window itself is left to the tests, because they need different heights and
// styles.
class OptionControlsTest : public qvtest::ControlsTestOf<OptionData> {
 protected:
  void SetUp() override {
    qvtest::ControlsTestOf<OptionData>::SetUp();
    data.features["InstallableOptionList"].options = {{"HardDisk", u"Hard Disk"}, {"TrayOption", u"&Trays"}};
    data.features["HardDisk"].options = {{"False", u"Not Installed"}, {"True", u"Installed"}};
    data.features["TrayOption"].options = {{"None", u"None"}, {"Tray2", u"Tray 2"}, {"Tray3", u"Tray 3"}};
    // Tray 3 stays in the option list but may not be chosen, which lets a test see that stepping
    // passes over it.
    data.features["TrayOption"].option_kinds["Tray3"] = Qvpf::kConstraintNotAllow;
    // The last argument, 10, is the control that serves as the list's title and follows its state.
    data.layout["LST_D032_InstallableOptionList"] = qvtest::FakeItem(11, "InstallableOptionList", kListId, 10);
    data.settings["InstallableOptionList"] = "HardDisk";
    data.settings["HardDisk"] = "False";
    data.settings["TrayOption"] = "Tray2";
    // Not empty, so that a cleared address can be told from one that was left alone.
    data.settings["NetworkAddress"] = "192.0.2.7";
  }
  // Creates the list box under the id that the layout item names. It has to exist before
  // OpenControl, which attaches the control to the dialog's window. For a child window the menu
  // argument carries the id.
  HWND MakeList(int height, DWORD style = 0) {
    HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | style, 10, 10, 200, height,
                                dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), nullptr, nullptr);
    EXPECT_TRUE(list);
    return list;
  }
  // Selects the row and double-clicks it; whether a refresh was posted.
  bool DoubleClick(Qvpf::CListBox_OptionList& list, HWND window, int row) {
    SendMessageW(window, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    Qvpf::CMsgInfo click(WM_COMMAND, MAKEWPARAM(kListId, LBN_DBLCLK), reinterpret_cast<LPARAM>(window), dialog);
    list.OnCommand(click);
    return click.refresh_posted;
  }
};

TEST_F(OptionControlsTest, ADoubleClickStepsTheOptionToItsNextSelectableValue) {
  HWND window = MakeList(120);
  auto list = OpenControl<Qvpf::CListBox_OptionList>("LST_D032_InstallableOptionList");
  const struct {
    const char* name;
    bool permission;
    // The state of the HardDisk feature as a whole, not of one of its values: a dimmed option does
    // not step at all.
    int hard_disk_kind;
    // Makes the data manager turn down HardDisk=True, so the step is tried and fails.
    bool refused;
    int row;
    const char* before;
    const char* after;  // of the row's feature
    bool changed;
  } cases[] = {
      {"next value", true, Qvpf::kConstraintNone, false, 0, "False", "True", true},
      {"the last value steps to the first", true, Qvpf::kConstraintNone, false, 0, "True", "False", true},
      // Tray 3 is not allowed: from Tray 2 the step goes round to None.
      {"a value not allowed is skipped", true, Qvpf::kConstraintNone, false, 1, "Tray2", "None", true},
      {"no permission", false, Qvpf::kConstraintNone, false, 0, "False", "False", false},
      {"a dimmed option", true, Qvpf::kConstraintDimout, false, 0, "False", "False", false},
      {"a refused change", true, Qvpf::kConstraintNone, true, 0, "False", "False", false},
  };
  for (const auto& c : cases) {
    // Permission, state, refusals, value and address are all set anew in each round, because the
    // control and the data live through all cases.
    owner.SetPermission(c.permission);
    data.features["HardDisk"].kind = c.hard_disk_kind;
    data.refused.clear();
    if (c.refused) data.refused.insert("HardDisk=True");
    const char* feature = c.row == 0 ? "HardDisk" : "TrayOption";
    data.settings[feature] = c.before;
    data.settings["NetworkAddress"] = "192.0.2.7";
    EXPECT_EQ(DoubleClick(*list, window, c.row), c.changed) << c.name;
    EXPECT_EQ(data.settings[feature], c.after) << c.name;
    // The address goes only together with a real change. A step that is not permitted, dimmed or
    // refused must leave it as it was.
    EXPECT_EQ(data.settings["NetworkAddress"], c.changed ? "" : "192.0.2.7") << c.name;
  }
}

TEST_F(OptionControlsTest, ARowShowsTheLabelAndTheCurrentValue) {
  MakeList(120, LBS_OWNERDRAWFIXED);
  auto list = OpenControl<Qvpf::CListBox_OptionList>("LST_D032_InstallableOptionList");
  std::u16string label, value;
  list->GetRowTexts(1, label, value);
  // The label comes back with its ampersand; it is the raw option text and not what a drawn row
  // would show.
  EXPECT_EQ(label, u"&Trays");
  EXPECT_EQ(value, u"Tray 2");
  data.settings.erase("HardDisk");
  list->GetRowTexts(0, label, value);
  EXPECT_EQ(label, u"Hard Disk");
  EXPECT_EQ(value, u"") << "an unreadable value shows nothing";
  // Hidden options take no row: the rows follow the shown options.
  data.features["InstallableOptionList"].option_kinds["HardDisk"] = Qvpf::kConstraintHide;
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  // The rows are built from the shown options, so hiding one takes effect only after an update.
  // Row 0 then means TrayOption.
  list->Update(refresh);
  list->GetRowTexts(0, label, value);
  EXPECT_EQ(label, u"&Trays");
}

TEST_F(OptionControlsTest, TheScrollBarShowsOnlyWhenTheRowsDoNotFit) {
  // The list is 100 pixels high. Two rows fit as long as a row takes less than about 50 pixels,
  // while 60 rows would need rows of a single pixel.
  for (int count : {2, 60}) {
    data.features["InstallableOptionList"].options.clear();
    for (int i = 0; i < count; ++i) {
      const std::string name = "Option" + std::to_string(i);
      data.features["InstallableOptionList"].options.push_back({name, u"Option"});
    }
    HWND window = MakeList(100);
    auto list = OpenControl<Qvpf::CListBox_OptionList>("LST_D032_InstallableOptionList");
    EXPECT_GT(list->GetRowHeight(), 0);
    const bool shown = (GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL) != 0;
    EXPECT_EQ(shown, count == 60) << count << " rows";
    // The control goes before its window. The window must go too, because the next round creates
    // another list with the same id and the dialog's lookup should find that one.
    list.reset();
    DestroyWindow(window);
  }
}

TEST_F(OptionControlsTest, TheListIsDimmedByItsStateAndHiddenWhenItsFeatureIsNotThere) {
  HWND window = MakeList(120);
  auto list = OpenControl<Qvpf::CListBox_OptionList>("LST_D032_InstallableOptionList");
  // Reads the window's own style bit. IsWindowVisible would also depend on the parent being
  // visible, which says nothing about the control.
  auto shown = [](HWND w) { return (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0; };
  HWND title = GetDlgItem(dialog, 10);
  EXPECT_TRUE(shown(window));
  EXPECT_TRUE(IsWindowEnabled(window));
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  data.features["InstallableOptionList"].kind = Qvpf::kConstraintDimout;
  // A change of state in the data reaches the windows only through an update, here and when the
  // state is lifted again below.
  list->Update(refresh);
  EXPECT_TRUE(shown(window));
  EXPECT_FALSE(IsWindowEnabled(window));
  EXPECT_FALSE(IsWindowEnabled(title)) << "the title follows";
  data.features["InstallableOptionList"].kind = Qvpf::kConstraintNone;
  list->Update(refresh);
  EXPECT_TRUE(IsWindowEnabled(title));
  // A feature that does not exist is treated differently from a dimmed one: list and title are
  // hidden, not just disabled.
  data.features.erase("InstallableOptionList");
  list->ApplyDisplayState();
  EXPECT_FALSE(shown(window));
  EXPECT_FALSE(shown(title));
}

// The order matters as well as the values: the address is cleared first, then both creep amounts
// return to their DefaultOption attribute, and the solutions found for AllProp=OPEN are written
// last.
TEST_F(OptionControlsTest, DefaultsClearTheAddressResetTheCreepAmountsAndApplyTheOpeningSolutions) {
  data.layout["DLG_D032_InstallableOptions"] = qvtest::FakeItem(2, "", 0, 0, {});
  data.layout["BTN_D032_OptionsDefault"] = qvtest::FakeItem(14, "Defaults", 50);
  data.features["Defaults"].options = {{"None", u"&Defaults"}};
  data.features["NormalPaperCreepSize"].attributes["DefaultOption"] = {"20"};
  data.features["ThickPaperCreepSize"].attributes["DefaultOption"] = {"40"};
  // Both amounts start away from their defaults of 20 and 40, so the reset shows.
  data.settings["NormalPaperCreepSize"] = "35";
  data.settings["ThickPaperCreepSize"] = "55";
  data.solutions = {{"HardDisk", "True"}, {"TrayOption", "None"}};
  auto button =
      OpenControl<Qvpf::CButton_DefaultOptions>("BTN_D032_OptionsDefault", std::string("DLG_D032_InstallableOptions"));
  // Drops whatever was written while the control was opened, so that the first entry belongs to
  // RestoreDefaults.
  data.writes.clear();
  button->RestoreDefaults();
  EXPECT_EQ(data.settings["NetworkAddress"], "");
  EXPECT_EQ(data.settings["NormalPaperCreepSize"], "20");
  EXPECT_EQ(data.settings["ThickPaperCreepSize"], "40");
  EXPECT_EQ(data.searches, std::vector<std::string>{"AllProp=OPEN"});
  // One write for the address and four at the end are the least that can be right. The assertion
  // also keeps end() - 4 below inside the vector.
  ASSERT_GE(data.writes.size(), 5u);
  EXPECT_EQ(data.writes.front(), "NetworkAddress=") << "the address goes first";
  const std::vector<std::string> last(data.writes.end() - 4, data.writes.end());
  EXPECT_EQ(last, (std::vector<std::string>{"NormalPaperCreepSize=20", "ThickPaperCreepSize=40", "HardDisk=True",
                                            "TrayOption=None"}));
}

TEST_F(OptionControlsTest, TheSettingsGroupClearsTheAddressBeforeTheChoice) {
  HWND combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 120, 200, dialog,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(80)), nullptr, nullptr);
  data.layout["CMB_D032_SettingsToChange"] = qvtest::FakeItem(9, "SettingsToChange", 80);
  data.features["SettingsToChange"].options = {{"Paper", u"Paper"}, {"Finisher", u"Finisher"}};
  data.settings["SettingsToChange"] = "Paper";
  auto box = OpenControl<Qvpf::CComboBox_SettingsToChange>("CMB_D032_SettingsToChange");
  data.writes.clear();
  // Setting the selection from code sends no notification to the parent, so the CBN_SELENDOK
  // message is made by hand and passed to the control.
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  Qvpf::CMsgInfo chosen(WM_COMMAND, MAKEWPARAM(80, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo), dialog);
  box->OnCommand(chosen);
  // The full list is compared, so the address must be cleared before the new group is stored and
  // nothing else may be written.
  EXPECT_EQ(data.writes, (std::vector<std::string>{"NetworkAddress=", "SettingsToChange=Finisher"}));
}

// Adds the radio buttons, the result box and the query button to the options dialog. Communication
// starts as Off and the result holds a text, so that both the emptying and the outcome of a query
// can be seen.
class BiDiTest : public OptionControlsTest {
 protected:
  void SetUp() override {
    // The base creates the dialog, which the button below needs as its parent.
    OptionControlsTest::SetUp();
    // The "On" button of the sample template.
    on = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 10, 130, 80, 10, dialog,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(Qvpf::kBiDirectionalOnButtonId)), nullptr,
                         nullptr);
    ASSERT_TRUE(on);
    data.features["BiDiComm"].options = {{"Off", u"Off"}, {"On", u"On"}};
    // The group item lists its two buttons by name; each has a layout item of its own that gives
    // the window id, 40 for Off.
    data.layout["RBN_D038_BiDirectionalCommunication"] = qvtest::FakeItem(
        15, "BiDiComm", 43, 0, {"RBN_D038_BiDirectionalCommunication_Off", "RBN_D038_BiDirectionalCommunication_On"});
    data.layout["RBN_D038_BiDirectionalCommunication_Off"] = qvtest::FakeItem(17, "", 40);
    data.layout["RBN_D038_BiDirectionalCommunication_On"] = qvtest::FakeItem(17, "", Qvpf::kBiDirectionalOnButtonId);
    data.layout["EDT_D038_ADCResult"] = qvtest::FakeItem(12, "ADCResult", 60);
    data.features["ADCResult"].attributes["*MaxLength:"] = {"255"};
    data.layout["BTN_D038_GetPrinterInfomation"] = qvtest::FakeItem(14, "GetPrinterInfo", 50);
    data.features["GetPrinterInfo"].options = {{"None", u"Get Information"}};
    data.settings["BiDiComm"] = "Off";
    data.settings["ADCResult"] = "Configured";
    // The device cannot be reached from the fakes: the query stores the
    // failure text.
    data.strings[30108] = u"Not configured";
  }
  // Only delivers the click notification and leaves the check marks alone. A test that needs the
  // button checked, as after a real click, calls CheckRadioButton first.
  void Click(Qvpf::CCtrlBase& control, int id) {
    Qvpf::CMsgInfo click(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)),
                         dialog);
    control.OnCommand(click);
  }
  HWND on = nullptr;
};

TEST_F(BiDiTest, SwitchingOnQueriesTheDeviceBeforeTheChoiceIsApplied) {
  auto result = OpenControl<Qvpf::CEdit_ADCResult>("EDT_D038_ADCResult");
  EXPECT_EQ(data.settings["ADCResult"], "") << "emptied when the dialog opens";
  auto radio = OpenControl<Qvpf::CRadioButtons_BiDirectionalCommunication>("RBN_D038_BiDirectionalCommunication");
  EXPECT_FALSE(radio->IsItemChecked("RBN_D038_BiDirectionalCommunication_On"));
  // An item name that the group does not know counts as not checked.
  EXPECT_FALSE(radio->IsItemChecked("RBN_D038_NoSuchItem"));
  data.writes.clear();
  data.changes.clear();
  // Puts the group in the state a real click leaves: On checked and the others in the id range
  // unchecked. The query then moves the check back to Off.
  CheckRadioButton(dialog, 40, Qvpf::kBiDirectionalOnButtonId, Qvpf::kBiDirectionalOnButtonId);
  Click(*radio, Qvpf::kBiDirectionalOnButtonId);
  // The query comes first and stores its outcome: the device cannot be
  // reached from the fakes, so communication stays off and the choice
  // applied is the one the query left checked.
  EXPECT_NE(std::find(data.writes.begin(), data.writes.end(), "ADCResult=Not configured"), data.writes.end());
  EXPECT_EQ(data.settings["BiDiComm"], "Off");
  EXPECT_EQ(IsDlgButtonChecked(dialog, 40), static_cast<UINT>(BST_CHECKED));
  // The choice read after the query is Off, which is already the setting, so no change goes
  // through.
  EXPECT_TRUE(data.changes.empty());
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  // The query stores its text in the settings; the box shows it only after its own update.
  result->Update(refresh);
  EXPECT_EQ(plat::WindowText(GetDlgItem(dialog, 60)), u"Not configured");

  // Another button asks nothing: the choice goes straight through.
  data.writes.clear();
  // Set directly in the data and carried to the buttons by the update, so that switching to Off is
  // a real change.
  data.settings["BiDiComm"] = "On";
  radio->Update(refresh);
  CheckRadioButton(dialog, 40, Qvpf::kBiDirectionalOnButtonId, 40);
  Click(*radio, 40);
  // A single write shows that no query ran, since a query would also have stored a result.
  EXPECT_EQ(data.writes, std::vector<std::string>{"BiDiComm=Off"});
}

TEST_F(BiDiTest, TheQueryButtonQueriesAndStaysEnabledWithoutPermission) {
  // Taken away before the controls are opened, so their first display state is already the one
  // without permission.
  owner.SetPermission(false);
  auto result = OpenControl<Qvpf::CEdit_ADCResult>("EDT_D038_ADCResult");
  auto button =
      OpenControl<Qvpf::CButton_GetprinterInfomation>("BTN_D038_GetPrinterInfomation", std::string("DLG_D038"));
  // The click must still run the query, not merely find the button enabled.
  Click(*button, 50);
  EXPECT_EQ(data.settings["ADCResult"], "Not configured");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 50)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 60)));
  // A plain box of the same sheet is dimmed.
  auto plain = std::make_unique<Qvpf::CEditBox>(&owner, &data, dialog, "EDT_D038_ADCResult");
  ASSERT_TRUE(plain->Initialize(nullptr));
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  plain->OnInitDialog(init);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 60)));
}

// The sheet's owner of an installed printer.
class PrinterOwner : public qvtest::FakeOwner {
 public:
  explicit PrinterOwner(HANDLE printer) { printer_ = printer; }
};

TEST_F(OptionControlsTest, TheProductNameIsTheDriversNameInBoldWhateverTheTitles) {
  data.layout["ST_D032_ProductName"] = qvtest::FakeItem(5, "ProductName", 11);
  data.features["ProductName"].options = {{"None", u"Product"}};
  // Asks for titles that are not bold; the product name has to ignore it.
  data.globals["*SetTitleFont_NonBold:"] = "True";
  HANDLE printer = qvtest::InstallDriverPrinter(u"QV Options Driver", u"QV Options printer", {});
  ASSERT_NE(printer, nullptr);
  PrinterOwner sheet(printer);
  Qvpf::CStaticText_ProductName text(&sheet, &data, dialog, "ST_D032_ProductName", 0, "DLG_D032");
  ASSERT_TRUE(text.Initialize(nullptr));
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  text.OnInitDialog(init);
  // The driver's name is shown and not the name of the printer, which is why the two are installed
  // with different names.
  EXPECT_EQ(plat::WindowText(GetDlgItem(dialog, 11)), u"QV Options Driver");
  HFONT bold = Qvpf::CCtrlBase::SharedTitleFont();
  ASSERT_NE(bold, nullptr);
  // WM_GETFONT returns the font the window was last given, so equal handles mean the shared title
  // font itself is in use and not a copy.
  EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessageW(dialog, 11, WM_GETFONT, 0, 0)), bold);
  ClosePrinter(printer);

  // Without a printer nothing is written.
  Qvpf::CStaticText_ProductName none(&owner, &data, dialog, "ST_D032_ProductName", 0, "DLG_D032");
  // Clears the name written by the first control. Otherwise that text would still be there and the
  // check below could not tell who wrote it.
  SetDlgItemTextW(dialog, 11, u"");
  ASSERT_TRUE(none.Initialize(nullptr));
  none.OnInitDialog(init);
  EXPECT_EQ(plat::WindowText(GetDlgItem(dialog, 11)), u"");
}

}  // namespace
