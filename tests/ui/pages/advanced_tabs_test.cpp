// The item-tree tabs on the common property-sheet service: the advanced
// tab's hidden lines, run-time buttons, context menu, offset-stacking
// dialogs and tray rule; the configuration tab's display switch, font table
// and read-only rules; and the sample printer's advanced tab through the
// plug-in object.
#include "ui/pages/advanced_tabs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/compstui.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/paths.h"
#include "platform/prsht.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/user.h"
#include "tests/ui/pages/pages_fixture.h"
#include "tests/ui/shell/sample_ui.h"
#include "ui/devcaps/font_substitute.h"
#include "ui/dialogcontrols/advanced_button.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/sheet/job_monitor_client.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace {

using qvtest::Dialogs;
using qvtest::FeatureText;
using qvtest::PagesPrinter;

// The sheet's owner as the plug-in makes it, on the service stand-in.
class TabOwner : public Qvpf::CSystemUIInfo {
 public:
  // Sets the inherited fields directly, so no real sheet call is needed to fill them. The tests
  // pass kind 1 for the advanced tab and 2 for the configuration tab. Only the host's handle and
  // function reach the base, so the host has to be created first and stay alive as long as the
  // owner.
  TabOwner(plat::ComPropSheetHost& host, HANDLE printer, DWORD kind, bool permission)
      : CSystemUIInfo(host.Handle(), nullptr, plat::ComPropSheetHost::Function(), kind) {
    printer_ = printer;
    printer_name_ = u"Office Printer";
    permission_ = permission;
    params_valid_ = true;
    host_context_ = 3;  // an application's document sheet
  }
};

// The first option is also the default, so the list must not be empty: {"Tray1", "Auto"} starts at
// "Tray1". Reordering the options of a feature therefore changes the state a test starts from.
std::string Temporary(const std::string& keyword, const std::vector<std::string>& options) {
  return FeatureText(keyword,
                     {"*OEMDataType: TEMPORARY", "*Name: \"" + keyword + "\"", "*DefaultOption: " + options.front()},
                     options);
}
// A button is a feature with the single option "None". Without an action no "*Action" line is
// written at all, as for InvokeEWS, Help and ActSetup.
std::string Button(const std::string& keyword, const std::string& action = {}) {
  std::vector<std::string> attributes = {"*OEMDataType: TEMPORARY", "*Name: \"" + keyword + "\"",
                                         "*DefaultOption: None"};
  if (!action.empty()) attributes.push_back("*Action: " + action);
  return FeatureText(keyword, attributes, {"None"});
}
// The indentation matches a node inside a top-level node of a tree; `feature` has to be the
// keyword of a feature, not its "*Name".
std::string Node(const std::string& name, const std::string& feature) {
  return "      *Node: " + name + "\n      {\n        *Feature: " + feature + "\n      }\n";
}

// Places only some of its features in the tree. DefaultSource, InputBin, Halvion and pfsst_NewCI
// have no node, yet the tests can still set and read them as options. "OffsetStacking" is shown
// under the name "Offset", so tests look for its line by that name but read its value by the
// keyword. The four push buttons are the ones the run-time button tests expect, and their order
// here is the order in which the window ids are expected.
std::string AdvancedDescription() {
  return FeatureText("OffsetStacking", {"*OEMDataType: OEMDM_MUST", "*Name: \"Offset\"", "*DefaultOption: Off"},
                     {"Off", "OffsetPerPage", "OffsetPerCollate"}) +
         Temporary("UseJobWatcher", {"Off", "On"}) + Temporary("RESDLL", {"Default"}) +
         Temporary("PageRegion", {"A4"}) + Temporary("PaperTraySelectionMethod", {"Driver", "Application"}) +
         Temporary("DefaultSource", {"FormSource", "Other"}) + Temporary("InputBin", {"Tray1", "Auto"}) +
         Temporary("Halvion", {"Off", "On"}) + Temporary("pfsst_NewCI", {"Off", "On"}) +
         Temporary("Resolution", {"600", "1200"}) +
         FeatureText("Copies", {"*OEMDataType: OEMDM_MUST", "*Name: \"Copies\"", "*InputType: Integer",
                                "*DataType: DWORD", "*MinValue: 1", "*MaxValue: 999", "*DefaultOption: 1"}) +
         Button("OpenVersions", "OpenDialog") + Button("InvokeEWS") + Button("Defaults", "Default") + Button("Help") +
         Button("ActSetup") + Button("OpenMargins", "OpenDialog") +
         "*Tab: TAB_T007_Advanced\n{\n  *HelpTopic: 1700\n  *Tree: TV_T007_Advanced\n  {\n"
         "    *Node: ND_T007_DocumentOption\n    {\n" +
         Node("ND_T007_OffsetStacking", "OffsetStacking") + Node("ND_T007_UseJobWatcher", "UseJobWatcher") +
         Node("ND_T007_RESDLL", "RESDLL") + Node("ND_T007_PageRegion", "PageRegion") +
         Node("ND_T007_Copies", "Copies") + Node("ND_T007_Tray", "PaperTraySelectionMethod") +
         Node("ND_T007_Margins", "OpenMargins") + "    }\n    *Node: ND_T007_Detail\n    {\n" +
         Node("ND_T007_Resolution", "Resolution") +
         "    }\n  }\n"
         "  *PushButton: BTN_T007_Versions\n  {\n    *Feature: OpenVersions\n  }\n"
         "  *PushButton: BTN_T003_InvokeEWS\n  {\n    *Feature: InvokeEWS\n  }\n"
         "  *PushButton: BTN_T007_Defaults\n  {\n    *Feature: Defaults\n  }\n"
         "  *PushButton: BTN_T007_Help\n  {\n    *Feature: Help\n  }\n}\n"
         "*Menu: MN_AdvancedContextMenu\n{\n  *MenuItem: MI_Help\n  {\n    *Feature: Help\n  }\n}\n";
}

// One run of a tab's page on the service: `script` plays on the page, then
// the sheet is closed with `close` (PSBTN_OK or PSBTN_CANCEL).
void RunPage(plat::ComPropSheetHost& host, Qvpf::CDspBase& tab, const std::function<void(HWND page)>& script,
             int close = PSBTN_CANCEL) {
  // A fatal failure here returns from RunPage only; the calling test goes on with its next
  // statement.
  ASSERT_NE(tab.Create(), nullptr);
  bool ran = false;
  // Queued before Run because the sheet plays the script while it is open. The lambda captures
  // locals by reference, which works since both are used up before RunPage returns.
  plat::QueueDialogScript([&](HWND sheet) {
    ran = true;
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (page) script(page);
    // Pressed after the script in every case: a failed ASSERT inside `script` returns from that
    // lambda alone, so the sheet still closes and Run can come back.
    SendMessageW(sheet, PSM_PRESSBUTTON, close, 0);
  });
  host.Run(nullptr, u"Printing Preferences");
  // Without this check a sheet that never opened would pass, since none of the script's
  // expectations would have run.
  EXPECT_TRUE(ran);
}

// The page's lines by name.
int LineOf(HWND page, const std::string& name) {
  int count = 0;
  const OPTITEM* lines = plat::PageOptItems(page, &count);
  for (int i = 0; i < count; ++i) {
    if (lines[i].pName && plat::ToUtf8(lines[i].pName) == name) return i;
  }
  return -1;
}
// Does no range check, so `index` must come from a successful LineOf on the same page. The
// reference points into the page's own array and shows the line's present state.
const OPTITEM& Line(HWND page, int index) {
  int count = 0;
  return plat::PageOptItems(page, &count)[index];
}

// Each test gets a fresh printer and host. Tests that loop over cases share the printer between
// the rounds, so they set the options they depend on again and make a new host, owner and tab per
// round.
struct AdvancedFixture : ::testing::Test {
  PagesPrinter printer{AdvancedDescription()};
  plat::ComPropSheetHost host;

  // The permission is taken from the owner, so the tab and its sheet cannot disagree about it. The
  // tab is given pointers to `owner` and to the printer's data; the tests declare the owner before
  // the tab, which destroys the tab first.
  std::unique_ptr<Qvpf::CDspBase> MakeTab(TabOwner& owner, const char* name = "TAB_T007_Advanced") {
    Qvpf::CDspCreator creator;
    return creator.CreateTab(&owner, &printer.data, owner.HasPermission(), name);
  }
};

// Checks the exact class behind each layout name; the "_Mono" layout shares the class of the plain
// advanced tab.
TEST_F(AdvancedFixture, TheFactoryMakesTheTreeTabsByLayoutName) {
  TabOwner owner(host, printer.printer(), 1, true);
  const std::pair<const char*, std::type_index> cases[] = {
      {"TAB_T007_Advanced", typeid(Qvpf::CDspAdvanced)},
      {"TAB_T007_Advanced_Mono", typeid(Qvpf::CDspAdvanced)},
      {"TAB_T008_AdvancedConfiguration", typeid(Qvpf::CDspAdvancedConfiguration)},
  };
  for (const auto& [name, type] : cases) {
    SCOPED_TRACE(name);
    auto tab = MakeTab(owner, name);
    ASSERT_NE(tab, nullptr);
    // typeid of a reference to a polymorphic object yields the class of the object itself rather
    // than CDspBase. The named reference keeps the smart pointer's operator out of the typeid
    // expression.
    const auto& made = *tab;
    EXPECT_EQ(std::type_index(typeid(made)), type);
  }
}

// Reads the lines straight from the tab, without Create or a sheet: the item list is complete as
// soon as the factory returns, including the hidden flags and levels.
TEST_F(AdvancedFixture, TheHeaderTheHiddenLinesAndTheUnplacedFeatures) {
  TabOwner owner(host, printer.printer(), 1, true);
  auto tab = MakeTab(owner);
  auto& advanced = dynamic_cast<Qvpf::CDspAdvanced&>(*tab);
  const std::vector<OPTITEM>& lines = advanced.GetOptItems();
  ASSERT_FALSE(lines.empty());
  // The header: the document-options icon, one level above its lines.
  EXPECT_EQ(lines[0].Sel, 64066);
  EXPECT_EQ(lines[0].pOptType, nullptr);
  // Returns a pointer into the tab's vector, or null when no line has the name, so each result is
  // asserted before it is used.
  auto find = [&](const std::string& name) -> const OPTITEM* {
    for (const OPTITEM& line : lines)
      if (line.pName && plat::ToUtf8(line.pName) == name) return &line;
    return nullptr;
  };
  // Without the job-monitor library its switch is hidden; the core's
  // resource and page-region lines always are.
  for (const char* hidden : {"UseJobWatcher", "RESDLL", "PageRegion"}) {
    SCOPED_TRACE(hidden);
    ASSERT_NE(find(hidden), nullptr);
    EXPECT_TRUE(find(hidden)->Flags & OPTIF_HIDE);
  }
  ASSERT_NE(find("Offset"), nullptr);
  EXPECT_FALSE(find("Offset")->Flags & OPTIF_HIDE);
  // Levels are compared with the header's and not with fixed numbers, so the test holds wherever
  // the tree begins.
  EXPECT_EQ(find("Offset")->Level, lines[0].Level + 1);
  // The copies unit follows the number.
  const OPTITEM* copies = find("Copies");
  ASSERT_NE(copies, nullptr);
  ASSERT_NE(copies->pOptType, nullptr);
  // The leading space belongs to the text, because it is joined to the number: 7 shows as "7
  // copies".
  EXPECT_EQ(plat::ToUtf8(copies->pOptType->pOptParam[0].pData), " copies");
  // Features no page places come one level below the detail node.
  const OPTITEM* detail = nullptr;
  // A node's own line is told from a feature's line by its missing option type; the icon alone
  // would not be enough. The loop runs to the end, so the last match counts.
  for (const OPTITEM& line : lines)
    if (line.Sel == 64077 && line.pOptType == nullptr) detail = &line;
  ASSERT_NE(detail, nullptr);
  const OPTITEM* job_type = find("JobType");
  ASSERT_NE(job_type, nullptr);
  EXPECT_EQ(job_type->Level, detail->Level + 1);
}

// Needs both the library file and its registry entry in place before MakeTab, since the lines are
// inspected as the factory left them.
TEST_F(AdvancedFixture, TheJobMonitorSwitchShowsWhenItsLibraryStarts) {
  const std::u16string library = u"C:\\Program Files\\JobWatcher\\Ornlib64.dll";
  // The Windows path is translated to the place where the platform layer keeps that file, so the
  // copy below lands where a load of `library` looks.
  const std::string posix = plat::MapPath(library);
  std::filesystem::create_directories(std::filesystem::path(posix).parent_path());
  // Overwriting lets the test run again over a copy left by an earlier run, where a plain copy
  // would throw.
  std::filesystem::copy_file(QV_FAKE_ORNLIB_PATH, posix, std::filesystem::copy_options::overwrite_existing);
  // Despite its name the value holds the library's full path with the file name, not just a
  // folder.
  ASSERT_TRUE(plat::registry::SetString(std::u16string(u"HKLM\\") + Qvpf::kJobMonitorKey, u"InstallDir", library));
  TabOwner owner(host, printer.printer(), 1, true);
  auto tab = MakeTab(owner);
  auto& advanced = dynamic_cast<Qvpf::CDspAdvanced&>(*tab);
  ASSERT_NE(advanced.GetLanterraHandler(), nullptr);
  EXPECT_TRUE(advanced.GetLanterraHandler()->IsJobMonitorAvailable());
  // RESDLL serves as the counterpart: a started library uncovers its own switch and must not
  // uncover the other hidden lines.
  for (const OPTITEM& line : advanced.GetOptItems()) {
    const std::string name = line.pName ? plat::ToUtf8(line.pName) : "";
    if (name == "UseJobWatcher") {
      EXPECT_FALSE(line.Flags & OPTIF_HIDE);
    }
    if (name == "RESDLL") {
      EXPECT_TRUE(line.Flags & OPTIF_HIDE);
    }
  }
}

// The page's client size in dialog units and the rectangle of a button in
// dialog units, both through the page's own dialog base units.
struct DialogUnits {
  // Measuring 1000 units at once keeps the rounding of the scale small. If they map to 1500
  // pixels, X(75) is 75 * 1000 / 1500 = 50.
  int cx = 0, cy = 0;  // pixels of 1000 dialog units
  explicit DialogUnits(HWND page) {
    RECT r{0, 0, 1000, 1000};
    MapDialogRect(page, &r);
    cx = r.right;
    cy = r.bottom;
  }
  // The product is formed in 64 bits, so it cannot overflow an int before the division. The
  // division truncates: at 1500 pixels per 1000 units, 76 pixels give 50, not 50.67, which is why
  // the callers compare with a tolerance of one unit.
  int X(int pixels) const { return static_cast<int>(static_cast<long long>(pixels) * 1000 / cx); }
  int Y(int pixels) const { return static_cast<int>(static_cast<long long>(pixels) * 1000 / cy); }
};

// Checks which buttons the page gets for a given "pfsst_OEM" value, their ids and their places.
// The second value adds the InvokeEWS button and makes all of them wider.
TEST_F(AdvancedFixture, TheRunTimeButtonsByEdition) {
  struct Case {
    const char* oem;
    std::vector<std::string> items;
    // The button width in dialog units, from which the expected positions below are computed.
    int width;
  };
  const Case cases[] = {
      {"QV", {"BTN_T007_Versions", "BTN_T007_Defaults", "BTN_T007_Help"}, 50},
      {"Morvel", {"BTN_T007_Versions", "BTN_T003_InvokeEWS", "BTN_T007_Defaults", "BTN_T007_Help"}, 68},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oem);
    // Has to be set before MakeTab and RunPage, so that the tab is built and its buttons are
    // created under this value.
    printer.Set("pfsst_OEM", c.oem);
    plat::ComPropSheetHost sheet_host;
    TabOwner owner(sheet_host, printer.printer(), 1, true);
    auto tab = MakeTab(owner);
    RunPage(sheet_host, *tab, [&](HWND page) {
      // Fetched inside the script because the buttons are looked at while the page exists. The
      // pointer casts give null for any other class, which the assertion below reports.
      auto* hook =
          dynamic_cast<Qvpf::CAdvancedTabSubClass*>(dynamic_cast<Qvpf::CDspTreeTab&>(*tab).GetWindowSubClass());
      ASSERT_NE(hook, nullptr);
      // Fatal on purpose: the loop below indexes `c.items` by the number of buttons found.
      ASSERT_EQ(hook->Buttons().size(), c.items.size());
      // The ids follow the page's largest child id (the service's button).
      std::vector<std::pair<int, std::string>> by_id;
      // The button map is keyed by window handle, whose order says nothing about creation, so the
      // pairs are sorted by id before they are compared with the expected order.
      for (const auto& [window, button] : hook->Buttons())
        by_id.emplace_back(GetDlgCtrlID(window), button->GetItemName());
      std::sort(by_id.begin(), by_id.end());
      for (std::size_t i = 0; i < by_id.size(); ++i) {
        // With 0x2001 as the largest id already on the page, the buttons get 0x2002, 0x2003 and so
        // on without a gap.
        EXPECT_EQ(by_id[i].first, 0x2001 + 1 + static_cast<int>(i));
        EXPECT_EQ(by_id[i].second, c.items[i]);
      }
      const DialogUnits units(page);
      RECT client{};
      GetClientRect(page, &client);
      // A client rectangle starts at 0,0, so its right and bottom are the page's width and height.
      const int w = units.X(client.right), h = units.Y(client.bottom);
      const int a = c.width;
      for (const auto& [window, button] : hook->Buttons()) {
        RECT rect{};
        GetWindowRect(window, &rect);
        POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
        // GetWindowRect answers in screen coordinates; a null source window means the screen, so
        // this turns both corners into page coordinates.
        MapWindowPoints(nullptr, page, corners, 2);
        const std::string& item = button->GetItemName();
        SCOPED_TRACE(item);
        // Within one dialog unit: pixels back to units truncate.
        EXPECT_NEAR(units.Y(corners[0].y), h - 21, 1);
        if (item == "BTN_T007_Versions") {
          EXPECT_NEAR(units.X(corners[0].x), 7, 1);
        }
        // Checked by its right edge, since it sits to the left of Defaults. With a width of 68 it
        // ends at w - 151 and Defaults begins at w - 147, which leaves 4 units between them.
        if (item == "BTN_T003_InvokeEWS") {
          EXPECT_NEAR(units.X(corners[1].x), w - 2 * a - 15, 1);
        }
        if (item == "BTN_T007_Defaults") {
          EXPECT_NEAR(units.X(corners[0].x), w - 2 * a - 11, 1);
        }
        // With a width of 50, Help begins at w - 57 and ends 7 units from the right edge. Defaults
        // begins at w - 111 and ends at w - 61, again 4 units before its neighbour.
        if (item == "BTN_T007_Help") {
          EXPECT_NEAR(units.X(corners[0].x), w - a - 7, 1);
        }
        // A lower bound only: a button may be wider than `a`, and one unit is allowed for
        // truncation.
        EXPECT_GE(units.X(corners[1].x - corners[0].x), a - 1);
        EXPECT_TRUE(IsWindowEnabled(window));
      }
    });
  }
}

// The owner is made without the permission. Only the button that would change settings is
// disabled; the others open something or show help and remain usable.
TEST_F(AdvancedFixture, AReadOnlySheetDimsTheDefaultsButton) {
  TabOwner owner(host, printer.printer(), 1, false);
  auto tab = MakeTab(owner);
  RunPage(host, *tab, [&](HWND page) {
    auto* hook = dynamic_cast<Qvpf::CAdvancedTabSubClass*>(dynamic_cast<Qvpf::CDspTreeTab&>(*tab).GetWindowSubClass());
    ASSERT_NE(hook, nullptr);
    for (const auto& [window, button] : hook->Buttons()) {
      SCOPED_TRACE(button->GetItemName());
      // IsWindowEnabled returns nonzero for true, not necessarily 1, so it is compared with FALSE
      // to get a real bool for the comparison.
      EXPECT_EQ(IsWindowEnabled(window) != FALSE, button->GetItemName() != "BTN_T007_Defaults");
    }
    (void)page;
  });
}

// Both messages are answered with 1, so the return value alone does not show whether a menu
// opened; the recorded popup menus do.
TEST_F(AdvancedFixture, TheContextMenuOpensAnywhereButOverTheOwnButtons) {
  TabOwner owner(host, printer.printer(), 1, true);
  auto tab = MakeTab(owner);
  RunPage(host, *tab, [&](HWND page) {
    auto* hook = dynamic_cast<Qvpf::CAdvancedTabSubClass*>(dynamic_cast<Qvpf::CDspTreeTab&>(*tab).GetWindowSubClass());
    ASSERT_NE(hook, nullptr);
    HWND own = hook->Buttons().begin()->first;
    // The record may already hold menus from before, so the test compares with this count instead
    // of with zero.
    const std::size_t before = plat::PopupMenus().size();
    // wParam of WM_CONTEXTMENU is the window under the pointer, here one of the tab's own buttons;
    // lParam holds the point.
    EXPECT_EQ(SendMessageW(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(own), MAKELPARAM(10, 10)), 1);
    EXPECT_EQ(plat::PopupMenus().size(), before);
    EXPECT_EQ(SendMessageW(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page), MAKELPARAM(10, 10)), 1);
    ASSERT_EQ(plat::PopupMenus().size(), before + 1);
    // The menu opens at the point carried by the message.
    EXPECT_EQ(plat::PopupMenus().back().point.x, 10);
  });
}

// Follows a value through the whole round: a change on the page reaches the data manager, the
// button resets it there, and the page's line then shows the default again.
TEST_F(AdvancedFixture, DefaultsRestoreAndTheServiceRereadsTheLines) {
  TabOwner owner(host, printer.printer(), 1, true);
  auto tab = MakeTab(owner);
  RunPage(host, *tab, [&](HWND page) {
    const int copies = LineOf(page, "Copies");
    ASSERT_GE(copies, 0);
    // For an integer line the selection is the number itself, not an option index, so 7 means
    // seven copies. A negative result would mean the service refused the change.
    ASSERT_GE(plat::SelectOptItem(page, copies, 7), 0);
    EXPECT_EQ(printer.Get("Copies"), "7");
    auto* hook = dynamic_cast<Qvpf::CAdvancedTabSubClass*>(dynamic_cast<Qvpf::CDspTreeTab&>(*tab).GetWindowSubClass());
    ASSERT_NE(hook, nullptr);
    HWND defaults = nullptr;
    for (const auto& [window, button] : hook->Buttons())
      if (button->GetItemName() == "BTN_T007_Defaults") defaults = window;
    ASSERT_NE(defaults, nullptr);
    // Sends what a real click sends to the parent: the button's id and BN_CLICKED in wParam, its
    // window in lParam.
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(defaults), BN_CLICKED), reinterpret_cast<LPARAM>(defaults));
    // Delivers what the click may have posted before the results are checked.
    plat::PumpMessages();
    EXPECT_EQ(printer.Get("Copies"), "1");
    // The PSN_SETACTIVE the page got made the service read the line again.
    EXPECT_EQ(Line(page, copies).Sel, 1);
  });
}

// Choosing an offset option opens the matching dialog from within the item callback. IDOK keeps
// the new option, while IDCANCEL puts back the one that was set before.
TEST_F(AdvancedFixture, OffsetStackingDialogsOpenAndACancelRestoresTheOption) {
  for (const char* name : {"DLG_D043_SpecifyPage", "DLG_D044_SpecifyCollate"}) {
    // Replaces the makers of both dialogs with the scripted one, which records its name and
    // returns the prepared answer instead of waiting for a user. This must come before a line is
    // selected.
    Qvpf::InstallDialogMaker(name, Qvpf::MakeDisplay<Qvpf::CDspDlg, qvtest::ScriptedDialog>());
  }
  struct Case {
    // Index into the feature's options: 1 is "OffsetPerPage", 2 is "OffsetPerCollate".
    LONG sel;
    INT_PTR answer;
    const char* dialog;
    const char* after;
  };
  const Case cases[] = {
      {2, IDCANCEL, "DLG_D044_SpecifyCollate", "Off"},
      {1, IDOK, "DLG_D043_SpecifyPage", "OffsetPerPage"},
      {2, IDOK, "DLG_D044_SpecifyCollate", "OffsetPerCollate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    // The printer outlives the round, so the starting option is set again; after a cancel, "Off"
    // is also the value expected back.
    printer.Set("OffsetStacking", "Off");
    // Clears the record of the previous round, otherwise the check for exactly one opened dialog
    // would count the earlier ones as well.
    Dialogs() = qvtest::DialogScript{};
    Dialogs().answers = {c.answer};
    plat::ComPropSheetHost sheet_host;
    TabOwner owner(sheet_host, printer.printer(), 1, true);
    auto tab = MakeTab(owner);
    RunPage(sheet_host, *tab, [&](HWND page) {
      const int line = LineOf(page, "Offset");
      ASSERT_GE(line, 0);
      // The same answer is expected after OK and after a cancel: the service has to read the lines
      // again in both cases, since a restored option also differs from what the user just picked.
      EXPECT_EQ(plat::SelectOptItem(page, line, c.sel), CPSUICB_ACTION_REINIT_ITEMS);
    });
    ASSERT_EQ(Dialogs().opened.size(), 1u);
    EXPECT_EQ(Dialogs().opened[0].name, c.dialog);
    EXPECT_EQ(printer.Get("OffsetStacking"), c.after);
  }
}

// Selecting "Application" also moves InputBin to "Auto" under PCL; under PS the bin keeps its
// "Tray1".
TEST_F(AdvancedFixture, AnApplicationChosenTrayMeansTheAutomaticBinExceptUnderPostScript) {
  const std::pair<const char*, const char*> cases[] = {{"PCL", "Auto"}, {"PS", "Tray1"}};
  for (const auto& [pdl, bin] : cases) {
    SCOPED_TRACE(pdl);
    printer.Set("PDLKind", pdl);
    // Both start values are set for each round, because the PCL round leaves "Application" and
    // "Auto" behind.
    printer.Set("PaperTraySelectionMethod", "Driver");
    printer.Set("InputBin", "Tray1");
    plat::ComPropSheetHost sheet_host;
    TabOwner owner(sheet_host, printer.printer(), 1, true);
    auto tab = MakeTab(owner);
    RunPage(sheet_host, *tab, [&](HWND page) {
      const int line = LineOf(page, "PaperTraySelectionMethod");
      ASSERT_GE(line, 0);
      // Index 1 of {"Driver", "Application"}.
      plat::SelectOptItem(page, line, 1);
    });
    EXPECT_EQ(printer.Get("PaperTraySelectionMethod"), "Application");
    EXPECT_EQ(printer.Get("InputBin"), bin);
  }
}

// The feature has no node in the tree, so no user action is involved: the empty script shows that
// creating and running the tab is enough to turn it off.
TEST_F(AdvancedFixture, TheHiddenWatermarkGoesOffForAPrinterItsLibraryDoesNotServe) {
  printer.Set("Halvion", "On");
  TabOwner owner(host, printer.printer(), 1, true);
  auto tab = MakeTab(owner);
  RunPage(host, *tab, [](HWND) {});
  EXPECT_EQ(printer.Get("Halvion"), "Off");
}

TEST_F(AdvancedFixture, OpenLinesSayActSetupAndHelpHasNoSuffix) {
  TabOwner owner(host, printer.printer(), 1, true);
  auto tab = MakeTab(owner);
  auto& tree = dynamic_cast<Qvpf::CDspTreeTab&>(*tab);
  RunPage(host, *tab, [&](HWND page) {
    const int margins = LineOf(page, "OpenMargins");
    ASSERT_GE(margins, 0);
    // The button's label depends on the focused line, so the focus is moved to a line whose
    // feature opens a dialog before the label is read.
    plat::FocusOptItem(page, margins);
    // The text is the name of the "ActSetup" feature with "..." added; that feature is declared in
    // the description although no node or button places it.
    EXPECT_EQ(tree.GetButtonSubClass()->Label(), u"ActSetup...");
  });
}

// --- The advanced configuration tab -----------------------------------------------------

std::string ConfigurationDescription() {
  // UserNote and SharedNote differ in their data type, EXTERNAL against PRINTERDATA, which is what
  // the permission test compares. The node for the font table is empty here, so its lines come
  // from the tab itself. The two device fonts give the tab something to offer as substitutes
  // besides the first entry, "no substitution".
  return Temporary("DevmodeEmulationDisplaySwitch", {"False", "True"}) +
         FeatureText("UsedPSMemory",
                     {"*OEMDataType: PRINTERDATA", "*Name: \"UsedPSMemory\"", "*InputType: Integer", "*DataType: DWORD",
                      "*MinValue: 0", "*MaxValue: 9999", "*DefaultOption: 100", "*Featuretype: PRINTER_PROPERTY"}) +
         FeatureText(
             "UserNote",
             {"*OEMDataType: EXTERNAL", "*Name: \"UserNote\"", "*DefaultOption: A", "*Featuretype: PRINTER_PROPERTY"},
             {"A", "B"}) +
         FeatureText("SharedNote",
                     {"*OEMDataType: PRINTERDATA", "*Name: \"SharedNote\"", "*DefaultOption: A",
                      "*Featuretype: PRINTER_PROPERTY"},
                     {"A", "B"}) +
         Temporary("PluginType", {"Unidrv", "PScript"}) +
         "*DeviceFont: QVSans\n{\n  *Name: \"QV Sans\"\n  *XFMName: \"QVSANS.XFM\"\n}\n"
         "*DeviceFont: QVMono\n{\n  *Name: \"QV Mono\"\n  *XFMName: \"QVMONO.XFM\"\n}\n"
         "*Tab: TAB_T008_AdvancedConfiguration\n{\n  *HelpTopic: 800\n  *Tree: TV_T008_AdvancedConfiguration\n  {\n"
         "    *Node: ND_T008_Options\n    {\n" +
         Node("ND_T008_UsedPSMemory", "UsedPSMemory") + Node("ND_T008_UserNote", "UserNote") +
         Node("ND_T008_SharedNote", "SharedNote") +
         "    }\n    *Node: ND_T008_TrueTypeFontTable\n    {\n    }\n  }\n}\n";
}

// The switch is set while the factory makes the tab; no page is created or run.
TEST(AdvancedConfiguration, ThePreConfigurationSetsTheDisplaySwitch) {
  const std::pair<std::string, const char*> cases[] = {
      {"[dme,1]\r\nformdb.mode=1\r\n", "True"},
      {"[DME,2]\r\nformdb.mode=1\r\n", "False"},
      {"", "False"},
  };
  for (const auto& [cfg, expected] : cases) {
    SCOPED_TRACE(cfg);
    PagesPrinter printer(ConfigurationDescription(), cfg);
    // The first and last case start on the opposite of the expected value, so they pass only if
    // the tab really writes the switch. The middle case starts at "False" and has to stay there.
    printer.Set("DevmodeEmulationDisplaySwitch", cfg.empty() ? "True" : "False");
    plat::ComPropSheetHost host;
    TabOwner owner(host, printer.printer(), 2, true);
    Qvpf::CDspCreator creator;
    auto tab = creator.CreateTab(&owner, &printer.data, true, "TAB_T008_AdvancedConfiguration");
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(printer.Get("DevmodeEmulationDisplaySwitch"), expected);
  }
}

// Takes one font's substitute through its whole life: chosen on the page, stored on OK, read by an
// independent object, shown by a second tab, and reset by the defaults.
TEST(AdvancedConfiguration, TheFontTableCollapsedSelectedStoredOnApply) {
  PagesPrinter printer(ConfigurationDescription());
  plat::ComPropSheetHost host;
  TabOwner owner(host, printer.printer(), 2, true);
  Qvpf::CDspCreator creator;
  auto tab = creator.CreateTab(&owner, &printer.data, true, "TAB_T008_AdvancedConfiguration");
  auto& config = dynamic_cast<Qvpf::CDspAdvancedConfiguration&>(*tab);
  ASSERT_NE(config.GetFontSubstitute(), nullptr);
  const auto& fonts = config.GetTrueTypeFontList();
  const auto& substitutes = config.GetSubstituteList();
  ASSERT_FALSE(fonts.empty());
  // Index 0 stands for no substitution, so at least one more entry is needed for the choice made
  // below.
  ASSERT_GE(substitutes.size(), 2u);
  // The units behind the numbers, the printer in the tree's title.
  EXPECT_EQ(config.GetUnits().at("UsedPSMemory"), u" KB");
  // Units are kept per feature name, also for a feature such as this one that the description
  // above does not declare.
  EXPECT_EQ(config.GetUnits().at("WaitTimeOut"), u" s");
  // Lines: the table node collapsed, one font line per font below it, each
  // on its current substitute (none stored: the first, no substitution).
  std::size_t node = 0;
  std::vector<std::size_t> font_lines;
  const auto& lines = config.GetOptItems();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Font lines carry their own item id, which sets them apart from lines made from features. Of
    // the remaining lines, a collapsed one is taken as the table's node.
    if (lines[i].UserItemID == Qvpf::CDspAdvancedConfiguration::kFontItemId)
      font_lines.push_back(i);
    else if (lines[i].Flags & OPTIF_COLLAPSE)
      node = i;
  }
  ASSERT_EQ(font_lines.size(), fonts.size());
  EXPECT_EQ(lines[font_lines[0]].Level, lines[node].Level + 1);
  // Index 0 is the "no substitution" entry, so it is what a font without a stored substitute
  // shows.
  for (std::size_t i : font_lines) EXPECT_EQ(lines[i].Sel, 0);
  // One substitute changed, then OK: the table is stored with it.
  const std::u16string font = fonts.front();
  const std::u16string chosen = substitutes[1];
  RunPage(
      host, *tab,
      [&](HWND page) {
        const int line = LineOf(page, plat::ToUtf8(font));
        ASSERT_GE(line, 0);
        // Unlike the offset-stacking lines, this change affects no other line, so the service is
        // not asked to read them again.
        EXPECT_EQ(plat::SelectOptItem(page, line, 1), CPSUICB_ACTION_NONE);
      },
      PSBTN_OK);
  // A separate object loads the table from the printer, so the check proves that it was stored and
  // not just kept in the tab's memory.
  auto reread = Qvpf::CreateFontSubstitute(&printer.data, printer.printer());
  reread->Load();
  std::u16string stored;
  ASSERT_EQ(reread->GetSubstitute(font, stored), S_OK);
  EXPECT_EQ(stored, chosen);
  // A new tab shows it selected.
  plat::ComPropSheetHost again;
  // The second tab needs its own host and owner; both it and the first tab stay alive until the
  // test ends.
  TabOwner owner_again(again, printer.printer(), 2, true);
  auto second = creator.CreateTab(&owner_again, &printer.data, true, "TAB_T008_AdvancedConfiguration");
  auto& second_config = dynamic_cast<Qvpf::CDspAdvancedConfiguration&>(*second);
  EXPECT_EQ(second_config.CurrentSubstituteIndex(font), 1);
  // Defaults: the description names no substitutes, so the table empties
  // and every font line goes back to the first choice.
  second_config.RestoreDefaults();
  EXPECT_EQ(second_config.CurrentSubstituteIndex(font), 0);
  for (const OPTITEM& line : second_config.GetOptItems()) {
    if (line.UserItemID == Qvpf::CDspAdvancedConfiguration::kFontItemId) {
      EXPECT_EQ(line.Sel, 0);
      // The changed flag tells the service which lines to show anew; without it the page would go
      // on displaying the old choice.
      EXPECT_TRUE(line.Flags & OPTIF_CHANGED);
    }
  }
}

// The permission is withheld in both places that take it, the owner and the factory call. The
// description decides what stays usable: an EXTERNAL item does, a PRINTERDATA item does not.
TEST(AdvancedConfiguration, ExternalItemsStayUsableWithoutThePermission) {
  PagesPrinter printer(ConfigurationDescription());
  plat::ComPropSheetHost host;
  TabOwner owner(host, printer.printer(), 2, false);
  Qvpf::CDspCreator creator;
  auto tab = creator.CreateTab(&owner, &printer.data, false, "TAB_T008_AdvancedConfiguration");
  auto& config = dynamic_cast<Qvpf::CDspAdvancedConfiguration&>(*tab);
  // Brings the disabled flags up to date; no page is run here, so the lines are read from the tab
  // afterwards.
  config.RefreshItems();
  for (const OPTITEM& line : config.GetOptItems()) {
    const std::string name = line.pName ? plat::ToUtf8(line.pName) : "";
    if (name == "UserNote") {
      EXPECT_FALSE(line.Flags & OPTIF_DISABLED);
    }
    if (name == "SharedNote") {
      EXPECT_TRUE(line.Flags & OPTIF_DISABLED);
    }
  }
}

// The sample printer's document sheet through the plug-in object: the
// advanced tab is an item tree whose first activation prepares the settings,
// with the tab's own buttons below it.
TEST(SampleAdvancedTab, RunsOnTheService) {
  // Has to come before the session, which builds the sheet's pages from the installed tabs.
  Qvpf::InstallSheetTabs();
  const HANDLE printer = qvtest::InstallSamplePrinter();
  {
    // The inner block ends the session before ClosePrinter is called, so the sheet does not
    // outlive the printer handle it was opened with.
    qvtest::SampleSheetSession session(printer, false);
    ASSERT_EQ(session.result, S_OK);
    plat::ComPropSheetHost& host = session.host;
    const auto pages = host.Pages();
    // The advanced tab, the one item tree of the document sheet.
    const auto advanced = std::find_if(pages.begin(), pages.end(), [](const auto& page) { return page.item_tree; });
    ASSERT_NE(advanced, pages.end());
    const COMPROPSHEETUI* tree = advanced->ui;
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->cbSize, 128);
    // Compared as a whole, so an additional flag would fail the test just as a missing one would.
    EXPECT_EQ(tree->Flags, CPSUIF_UPDATE_PERMISSION | CPSUIF_ABOUT_CALLBACK);
    EXPECT_EQ(tree->IconID, 64062u);
    ASSERT_EQ(tree->cDlgPage, 1);
    EXPECT_EQ(tree->pDlgPage->DlgTemplateID, DP_STD_TREEVIEWPAGE);
    // The document options' header with its lines nested one level below,
    // the detail node with the features no page places.
    ASSERT_GT(tree->cOptItem, 7);
    EXPECT_EQ(tree->pOptItem[0].Sel, 64066);
    EXPECT_EQ(tree->pOptItem[0].pOptType, nullptr);
    EXPECT_EQ(tree->pOptItem[1].Level, tree->pOptItem[0].Level + 1);
    ASSERT_NE(tree->pOptItem[1].pOptType, nullptr);
    EXPECT_EQ(tree->pOptItem[1].pOptType->Type, TVOT_COMBOBOX);
    // The detail node follows the last of the document options' lines.
    int detail = 1;
    while (detail < tree->cOptItem && tree->pOptItem[detail].Level > tree->pOptItem[0].Level) ++detail;
    // Stops the test if no line follows the document options, since `detail` would then be one
    // past the last item.
    ASSERT_LT(detail, tree->cOptItem);
    EXPECT_EQ(tree->pOptItem[detail].Sel, 64077);
    bool ran = false;
    plat::QueueDialogScript([&](HWND sheet) {
      ran = true;
      // The page is selected by its position in the sheet, and this must happen before the current
      // page is asked for: it is the activation that creates the hooks checked below.
      SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(advanced - pages.begin()), 0);
      HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      HWND view = plat::PageTreeView(page);
      ASSERT_NE(view, nullptr);
      // The first activation attached the tree view's and the page's hooks.
      EXPECT_NE(GetPropW(view, u"QvpfSubClassInfo"), nullptr);
      EXPECT_NE(GetPropW(page, u"QvpfSubClassInfo"), nullptr);
      SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    host.Run(nullptr, u"Printing Preferences");
    EXPECT_TRUE(ran);
  }
  ClosePrinter(printer);
}

}  // namespace
