// Item-tree pages: the lines built from a layout tree, their option types,
// states and extensions, edits written back, the read-only sheet, apply, and
// the sample printer's advanced tab on the common property-sheet service.
#include "ui/shell/display/dsp_tree_tab.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <string>
#include <vector>

#include "constraints/cst_info.h"
#include "platform/compstui.h"
#include "platform/dialog.h"
#include "platform/prsht.h"
#include "support/forms_printer_util.h"
#include "tests/ui/shell/command_fakes.h"
#include "tests/ui/shell/sample_ui.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {
namespace {

class TreeDataMgr : public qvtest::CommandDataMgr {
 public:
  HRESULT GetCurrentOptionInt(const char* feature, int& value) override {
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    // std::stoi throws on text that does not start with a number, so a feature read as an integer
    // must be seeded with decimal text such as "1".
    value = std::stoi(it->second);
    return S_OK;
  }
  int GetConstraintKind(const char* feature) override {
    auto it = kinds.find(feature);
    // A feature without an entry answers 0, which the tests use as the unconstrained state. They
    // expect 9 to disable a line and 10 to hide it.
    return it == kinds.end() ? 0 : it->second;
  }
  bool GetOptionsInfo(DEVMODEW*, DWORD, const std::string& feature, CCstOptionsInfo& info) override {
    // Indexing the map adds an empty entry for an unknown feature, so the call then succeeds with
    // no states added.
    for (const auto& [option, state] : option_states[feature]) info.Add(option, state, "");
    return true;
  }
  std::map<std::string, int> kinds;
  std::map<std::string, std::vector<std::pair<std::string, int>>> option_states;
};

// Gives a test control over the update permission and the property-sheet function without a real
// sheet. The permission is a base class member, so it is assigned in the constructor body and not
// in the initializer list.
class TreeOwner : public CSystemUIInfo {
 public:
  TreeOwner(bool permission, PFNCOMPROPSHEET function) : CSystemUIInfo(nullptr, nullptr, function, 1) {
    permission_ = permission;
  }
};

void Node(TreeDataMgr& data, const std::string& name, DWORD type, DWORD level, const std::string& feature,
          std::vector<std::string> children = {}) {
  data.layout_types[name] = type;
  data.layout_levels[name] = level;
  // A node without a feature gets no entry at all, which is how headings, the tab and the tree
  // itself are described. The child list is always stored, so a leaf has an empty one.
  if (!feature.empty()) data.layout_features[name] = {feature};
  data.children[name] = std::move(children);
}

// Builds one tab whose tree holds a heading and eight child nodes. The tests address the resulting
// lines by index: 0 the heading, 1 Copies, 2 PaperSize, 3 Staple, 4 Booklet, 5 Help, 6 OpenIt, 7
// Plain. Reordering, adding or removing a node shifts those indexes.
void SetUpTree(TreeDataMgr& data) {
  Node(data, "TAB_X", 1, 1, "", {"BTN_X", "TV_X"});
  Node(data, "BTN_X", 14, 2, "");
  Node(data, "TV_X", 29, 2, "", {"ND_Head"});
  Node(data, "ND_Head", 30, 3, "",
       {"ND_Copies", "ND_Paper", "ND_Gone", "ND_Staple", "ND_Booklet", "ND_Help", "ND_Dialog", "ND_Other"});
  data.layout_resources["ND_Head|Name"] = 500;
  data.strings[500] = u"Document Options";
  data.layout_resources["TAB_X|Name"] = 501;
  data.strings[501] = u"Advanced";
  Node(data, "ND_Copies", 30, 4, "Copies");
  Node(data, "ND_Paper", 30, 4, "PaperSize");
  // "Gone" is deliberately not added as a feature. Its node must be dropped together with the
  // child ND_Under, although that child's own feature Duplex does exist.
  Node(data, "ND_Gone", 30, 4, "Gone", {"ND_Under"});
  Node(data, "ND_Under", 30, 5, "Duplex");
  Node(data, "ND_Staple", 30, 4, "Staple", {"SND_StapleOn"});
  Node(data, "SND_StapleOn", 31, 5, "StapleEnable");
  Node(data, "ND_Booklet", 30, 4, "Booklet", {"SND_Booklet"});
  Node(data, "SND_Booklet", 31, 5, "BookletDialog");
  Node(data, "ND_Help", 30, 4, "Help");
  Node(data, "ND_Dialog", 30, 4, "OpenIt");
  Node(data, "ND_Other", 30, 4, "Plain");
  data.AddFeature("Copies", "1");
  data.input_types["Copies"] = TVOT_UDARROW;
  data.attrs["Copies|*MinValue:"] = {"1"};
  data.attrs["Copies|*MaxValue:"] = {"999"};
  data.AddFeature("PaperSize", "A4");
  data.input_types["PaperSize"] = TVOT_COMBOBOX;
  data.option_lists["PaperSize"] = {"A4", "Letter", "A3"};
  // The ampersand is a mnemonic mark in the display text; the option must appear in the list as
  // plain "A4".
  data.display_names["PaperSize|A4"] = u"&A4";
  data.AddFeature("Duplex", "None");
  data.AddFeature("Staple", "None");
  data.input_types["Staple"] = TVOT_COMBOBOX;
  data.option_lists["Staple"] = {"None", "Corner"};
  data.AddFeature("StapleEnable", "False");
  data.option_lists["StapleEnable"] = {"False", "True"};
  data.AddFeature("Booklet", "Off");
  data.input_types["Booklet"] = TVOT_COMBOBOX;
  data.option_lists["Booklet"] = {"Off", "On"};
  // This feature is registered without any option, since its sub-node only opens a dialog. The
  // action below is what turns the extension into a push button instead of a check box.
  data.features.push_back("BookletDialog");
  data.attrs["BookletDialog|*Action:"] = {"OpenDialog", "DLG_D016_BookletCreation"};
  // All three are push buttons, but only OpenIt receives an action below. Help and Plain have
  // none, so the read-only test can tell them apart by what the page does with each.
  for (const char* button : {"Help", "OpenIt", "Plain"}) {
    data.features.push_back(button);
    data.input_types[button] = TVOT_PUSHBUTTON;
  }
  data.attrs["OpenIt|*Action:"] = {"OpenDialog", "DLG_D029_About"};
}

// A line may carry a null name, which becomes an empty string here so that comparisons stay valid.
std::string Name(const OPTITEM& line) { return line.pName ? plat::ToUtf8(line.pName) : std::string(); }

TEST(TreeTab, LinesFollowTheLayoutTreeAndDropWhatTheModelLacks) {
  TreeDataMgr data;
  SetUpTree(data);
  TreeOwner owner(true, nullptr);
  CDspTreeTab tab(&owner, &data, "TAB_X", true);
  ASSERT_TRUE(tab.LoadTitles());
  EXPECT_EQ(tab.GetTreeName(), "TV_X");
  EXPECT_EQ(tab.GetTabTitle(), u"Advanced");
  const std::vector<OPTITEM>& lines = tab.GetOptItems();
  std::vector<std::string> names;
  for (const OPTITEM& line : lines) names.push_back(Name(line));
  // The expected order is the order of the child list in SetUpTree, with the heading first and the
  // dropped node leaving no gap.
  EXPECT_EQ(names, (std::vector<std::string>{"Document Options", "Copies", "PaperSize", "Staple", "Booklet", "Help",
                                             "OpenIt", "Plain"}));
  // The heading: level 3 - 2, its icon as Sel, no value.
  EXPECT_EQ(lines[0].Level, 1);
  EXPECT_EQ(lines[0].Sel, 64077);
  EXPECT_EQ(lines[0].pOptType, nullptr);
  EXPECT_EQ(lines[1].Level, 2);
  for (const OPTITEM& line : lines) {
    EXPECT_EQ(line.cbSize, 88);
    EXPECT_TRUE(line.Flags & OPTIF_CALLBACK);
  }
  // The range of an up-down line, the texts of a list line.
  ASSERT_NE(lines[1].pOptType, nullptr);
  EXPECT_EQ(lines[1].pOptType->Type, TVOT_UDARROW);
  EXPECT_EQ(lines[1].pOptType->Count, 2);
  // On an up-down line the second parameter carries the range, the minimum in IconID and the
  // maximum in lParam. With the seeded limits that is 1 and 999, and Sel then holds the value
  // itself, not an index.
  EXPECT_EQ(lines[1].pOptType->pOptParam[1].IconID, 1u);
  EXPECT_EQ(lines[1].pOptType->pOptParam[1].lParam, 999);
  EXPECT_EQ(lines[1].Sel, 1);
  ASSERT_NE(lines[2].pOptType, nullptr);
  EXPECT_EQ(lines[2].pOptType->Type, TVOT_COMBOBOX);
  EXPECT_EQ(lines[2].pOptType->cbSize, 48);
  ASSERT_EQ(lines[2].pOptType->Count, 3);
  EXPECT_EQ(plat::ToUtf8(lines[2].pOptType->pOptParam[0].pData), "A4");
  EXPECT_EQ(plat::ToUtf8(lines[2].pOptType->pOptParam[2].pData), "A3");
  // A sub-node without an action is a check box, with one a push button.
  ASSERT_NE(lines[3].pExtChkBox, nullptr);
  EXPECT_EQ(lines[3].pExtChkBox->cbSize, 64);
  EXPECT_EQ(plat::ToUtf8(lines[3].pExtChkBox->pTitle), "StapleEnable");
  // The check box and push button pointers share storage in OPTITEM, so this flag is what says
  // which of the two may be read.
  EXPECT_FALSE(lines[3].Flags & OPTIF_EXT_IS_EXTPUSH);
  EXPECT_TRUE(lines[4].Flags & OPTIF_EXT_IS_EXTPUSH);
  EXPECT_EQ(plat::ToUtf8(lines[4].pExtPush->pTitle), "BookletDialog");
  EXPECT_EQ(lines[5].pOptType->Type, TVOT_PUSHBUTTON);
  EXPECT_EQ(lines[5].pOptType->pOptParam[0].Style, PUSHBUTTON_TYPE_CALLBACK);
}

TEST(TreeTab, ConstraintStatesDisableAndHideLinesAndOptions) {
  TreeDataMgr data;
  SetUpTree(data);
  data.kinds["Copies"] = 9;
  data.kinds["Staple"] = 10;
  data.kinds["StapleEnable"] = 9;
  // The states are listed in another order than the options, Letter, A3, A4 against A4, Letter,
  // A3. The checks below therefore also show that states are matched by option name and not by
  // position.
  data.option_states["PaperSize"] = {{"Letter", 9}, {"A3", 10}, {"A4", 6}};
  TreeOwner owner(true, nullptr);
  CDspTreeTab tab(&owner, &data, "TAB_X", true);
  tab.LoadTitles();
  const std::vector<OPTITEM>& lines = tab.GetOptItems();
  EXPECT_TRUE(lines[1].Flags & OPTIF_DISABLED);
  EXPECT_TRUE(lines[3].Flags & OPTIF_HIDE);
  // The extension follows the state of its own feature, StapleEnable with 9, while the line above
  // follows Staple with 10. One line can thus be hidden and have its extension disabled.
  EXPECT_TRUE(lines[3].Flags & OPTIF_EXT_DISABLED);
  // This pointer and the reference to the lines are used again after the refresh, so the test
  // relies on RefreshItems changing the existing arrays in place.
  const OPTPARAM* params = lines[2].pOptType->pOptParam;
  EXPECT_EQ(params[0].IconID, 64002u);
  // Masking both bits and comparing for equality proves that a disabled option is not hidden as
  // well, which a test of a single bit would miss.
  EXPECT_EQ(params[1].Flags & (OPTPF_DISABLED | OPTPF_HIDE), OPTPF_DISABLED);
  EXPECT_EQ(params[1].IconID, 64072u);
  EXPECT_EQ(params[2].Flags & (OPTPF_DISABLED | OPTPF_HIDE), OPTPF_HIDE);
  // The state lifts: the line and the option come back.
  data.kinds["Copies"] = 0;
  // An empty state list means that no option is constrained, so flags set by the earlier states
  // have to be cleared and not merely left alone.
  data.option_states["PaperSize"] = {};
  EXPECT_TRUE(tab.RefreshItems());
  EXPECT_FALSE(lines[1].Flags & OPTIF_DISABLED);
  EXPECT_EQ(params[1].Flags & (OPTPF_DISABLED | OPTPF_HIDE), 0);
}

TEST(TreeTab, AReadOnlySheetKeepsOnlyHelpAndDialogButtonsEnabled) {
  TreeDataMgr data;
  SetUpTree(data);
  TreeOwner owner(false, nullptr);
  CDspTreeTab tab(&owner, &data, "TAB_X", false);
  tab.LoadTitles();
  std::vector<std::string> enabled;
  for (const OPTITEM& line : tab.GetOptItems()) {
    if (!(line.Flags & OPTIF_DISABLED)) enabled.push_back(Name(line));
  }
  // Help stays enabled without any action, OpenIt because it opens a dialog. Plain is a push
  // button too but is disabled, and so are the heading and the lines that edit a feature.
  EXPECT_EQ(enabled, (std::vector<std::string>{"Help", "OpenIt"}));
  // Nothing is reported on apply.
  CPSUICBPARAM param{};
  param.Reason = CPSUICB_REASON_APPLYNOW;
  EXPECT_EQ(tab.OnCallback(&param), CPSUICB_ACTION_NONE);
}

TEST(TreeTab, ApplyWithoutTheServiceCallbackKeepsTheSheetOpen) {
  TreeDataMgr data;
  SetUpTree(data);
  TreeOwner owner(true, nullptr);
  CDspTreeTab tab(&owner, &data, "TAB_X", true);
  tab.LoadTitles();
  CPSUICBPARAM param{};
  param.cbSize = sizeof param;
  param.Reason = CPSUICB_REASON_APPLYNOW;
  // The static callback finds its tab through UserData. With the tab's address it reaches the
  // apply handling; with zero, as tried below, it has no tab to work on and answers that nothing
  // is to be done.
  param.UserData = reinterpret_cast<ULONG_PTR>(&tab);
  EXPECT_EQ(CDspTreeTab::Callback(&param), CPSUICB_ACTION_NO_APPLY_EXIT);
  param.UserData = 0;
  EXPECT_EQ(CDspTreeTab::Callback(&param), CPSUICB_ACTION_NONE);
}

TEST(TreeTab, EditsAreWrittenThroughTheConstraintHandling) {
  TreeDataMgr data;
  SetUpTree(data);
  TreeOwner owner(true, nullptr);
  CDspTreeTab tab(&owner, &data, "TAB_X", true);
  tab.LoadTitles();
  // The test plays the part of the property-sheet service: it changes Sel or Flags in the line
  // itself and then reports the change through the callback. That is why the reference is not
  // const.
  std::vector<OPTITEM>& lines = tab.GetOptItems();
  CPSUICBPARAM param{};
  param.Reason = CPSUICB_REASON_SEL_CHANGED;
  // An up-down value as decimal text, a list line's option keyword.
  param.pCurItem = &lines[1];
  lines[1].Sel = 42;
  EXPECT_EQ(tab.OnCallback(&param), CPSUICB_ACTION_OPTIF_CHANGED);
  param.pCurItem = &lines[2];
  // Index 2 in the list A4, Letter, A3 must be written as the keyword "A3".
  lines[2].Sel = 2;
  EXPECT_EQ(tab.OnCallback(&param), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(data.options["Copies"], "42");
  EXPECT_EQ(data.options["PaperSize"], "A3");
  // A refused value: the line goes back to the current option.
  data.refused.insert("PaperSize=Letter");
  // Index 1 asks for Letter, which is refused, so Sel returns to 2 for the current A3. The answer
  // is still "changed", because the line no longer holds what the user picked.
  lines[2].Sel = 1;
  EXPECT_EQ(tab.OnCallback(&param), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(lines[2].Sel, 2);
  EXPECT_EQ(data.options["PaperSize"], "A3");
  // The check box takes the feature's "True" and "False".
  param.Reason = CPSUICB_REASON_ECB_CHANGED;
  param.pCurItem = &lines[3];
  lines[3].Flags |= OPTIF_ECB_CHECKED;
  EXPECT_EQ(tab.OnCallback(&param), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(data.options["StapleEnable"], "True");
  // The reason is still the check box change, so clearing the flag and calling again is enough to
  // write the opposite option.
  lines[3].Flags &= ~static_cast<DWORD>(OPTIF_ECB_CHECKED);
  tab.OnCallback(&param);
  EXPECT_EQ(data.options["StapleEnable"], "False");
  // Defaults: every line's feature and extension back to its default.
  data.options["StapleEnable"] = "True";
  EXPECT_EQ(tab.RestoreDefaults(), 1);
  EXPECT_EQ(data.options["Copies"], "1");
  EXPECT_EQ(data.options["PaperSize"], "A4");
  EXPECT_EQ(data.options["StapleEnable"], "False");
  EXPECT_FALSE(lines[3].Flags & OPTIF_ECB_CHECKED);
  EXPECT_EQ(lines[2].Sel, 0);
}

TEST(TreeTab, TheActionLabelIsMadeAgainForEachFocus) {
  TreeDataMgr data;
  SetUpTree(data);
  data.strings[4] = u"...";
  TreeOwner owner(true, nullptr);
  CDspTreeTab tab(&owner, &data, "TAB_X", true);
  tab.LoadTitles();
  CPSUICBPARAM param{};
  param.Reason = CPSUICB_REASON_OPTITEM_SETFOCUS;
  param.pCurItem = &tab.GetOptItems()[6];
  tab.OnCallback(&param);
  // A second focus on the same line must start again from the plain name; appending to the
  // previous label would give "OpenIt......".
  tab.OnCallback(&param);
  EXPECT_EQ(tab.GetButtonSubClass()->Label(), u"OpenIt...");
}

// The sample printer's document sheet through the plug-in object: the
// advanced tab is an item tree whose first activation prepares the settings.
TEST(TreeTab, TheSampleAdvancedTabRunsOnTheService) {
  const HANDLE printer = qvtest::InstallSamplePrinter();
  {
    // The inner block ends the session, and with it the sheet host, before the printer handle is
    // closed after it.
    qvtest::SampleSheetSession session(printer, false);
    ASSERT_EQ(session.result, S_OK);
    plat::ComPropSheetHost& host = session.host;
    const auto pages = host.Pages();
    // The advanced tab, the one item tree of the document sheet.
    const auto advanced =
        std::find_if(pages.begin(), pages.end(), [](const auto& page) { return page.item_tree; });
    // Checked before the iterator is dereferenced, since a sheet without an item tree would leave
    // it at the end.
    ASSERT_NE(advanced, pages.end());
    const COMPROPSHEETUI* tree = advanced->ui;
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->cbSize, 128);
    EXPECT_EQ(tree->Flags, CPSUIF_UPDATE_PERMISSION | CPSUIF_ABOUT_CALLBACK);
    EXPECT_EQ(tree->IconID, 64062u);
    ASSERT_EQ(tree->cDlgPage, 1);
    EXPECT_EQ(tree->pDlgPage->DlgTemplateID, DP_STD_TREEVIEWPAGE);
    // Two headings, each with its feature lines nested one level below.
    ASSERT_EQ(tree->cOptItem, 7);
    EXPECT_EQ(tree->pOptItem[0].Sel, 64077);
    EXPECT_EQ(tree->pOptItem[0].pOptType, nullptr);
    EXPECT_EQ(tree->pOptItem[1].Level, tree->pOptItem[0].Level + 1);
    ASSERT_NE(tree->pOptItem[1].pOptType, nullptr);
    EXPECT_EQ(tree->pOptItem[1].pOptType->Type, TVOT_COMBOBOX);
    // With headings at 0 and 4, the seven items split into three lines under the first heading and
    // two under the second.
    EXPECT_EQ(tree->pOptItem[4].Sel, 64077);
    bool ran = false;
    // The script has to be queued before Run, which is the call that shows the sheet and lets the
    // script act on it.
    plat::QueueDialogScript([&](HWND sheet) {
      // Set before any check, because a failing ASSERT leaves only the lambda. The test outside
      // uses it to notice a script that was never run, whose checks would otherwise be missed
      // silently.
      ran = true;
      // The page's position in the host's list serves as its index in the sheet. Selecting it
      // activates the page, which is when the subclass gets attached.
      SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(advanced - pages.begin()), 0);
      HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      HWND view = plat::PageTreeView(page);
      ASSERT_NE(view, nullptr);
      // The first activation attached the tree view's subclass.
      EXPECT_NE(GetPropW(view, u"QvpfSubClassInfo"), nullptr);
      // Cancel closes the sheet so that Run can return.
      SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    host.Run(nullptr, u"Printing Preferences");
    EXPECT_TRUE(ran);
  }
  ClosePrinter(printer);
}

}  // namespace
}  // namespace Qvpf
