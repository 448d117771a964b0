// The favourites editor's tree: branches per tab and per dialog or menu an
// item opens, leaves for the settings a favourite keeps, the items that
// never get a node, branches opened up to a setting that differs from its
// default, the selected favourite's values, and the settings put back after
// every rebuild.
#include "ui/favorites/favorite_tree.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/library.h"
#include "platform/window.h"
#include "support/sp_summary_vectors.h"
#include "tests/ui/favorites/favorites_fakes.h"
#include "ui/favorites/favorite_editor.h"
#include "ui/shell/display/msg_info.h"

namespace Qvpf {
namespace {

using qvtest::FavoritesTest;

// The tree window is created with this id and the layout reports the same number for
// "TV_D048_FavoriteTreeView", so both places have to use this constant.
constexpr UINT kTreeId = 4809;

// The favourites description with a small document layout.
class TreeData : public qvtest::FavoritesData {
 public:
  // Builds the layout as name-keyed maps: children link a tab or dialog to its items,
  // layout_features links an item to its feature, and an *Action: attribute links a button's
  // feature to the dialog or menu it opens. Labels take two steps, from "name|Name" to a number
  // and from that number to a text in strings, so a new branch needs both entries.
  TreeData() {
    Tab("TAB_T013_Basic", 100, {"CMB_T013_Duplex", "RBN_T013_Duplex2", "BTN_T013_Staple", "BMP_T013_Picture"});
    // The picture item below carries Duplex, a feature that does get a node on the Basic tab. What
    // keeps this tab empty is therefore the kind of item and, for Scratch, the data type, not a
    // lack of features.
    Tab("TAB_T005_Pictures", 101, {"BMP_T005_Printer", "ICN_T005_Colour", "CMB_T005_Scratch"});
    Tab("TAB_T006_Layout", 102, {"BTN_T006_Watermark", "ND_T007_UseJobWatcher_Favorite", "CMB_T006_Bin"});
    top_levels["DOCPROP"] = {"TAB_T013_Basic", "TAB_T005_Pictures", "TAB_T006_Layout"};
    Item("CMB_T013_Duplex", 9, "Duplex");
    Item("RBN_T013_Duplex2", 15, "Duplex");
    Item("BTN_T013_Staple", 14, "StapleButton");
    Item("BMP_T013_Picture", 20, "");
    // Attribute keys are the feature name, a bar and the keyword with its star and colon. The
    // action is stored under the button's feature, not under the layout item BTN_T013_Staple.
    attrs["StapleButton|*Action:"] = {"OpenDialog", "DLG_D011_Staple"};
    Dialog("DLG_D011_Staple", 110, {"RBN_D011_1Staple", "BTN_D011_More"});
    Item("RBN_D011_1Staple", 16, "StaplePosition");
    Item("BTN_D011_More", 14, "MoreButton");
    attrs["MoreButton|*Action:"] = {"OpenDialog", "DLG_D012_More"};
    // Two dialogs that open each other.
    Dialog("DLG_D012_More", 111, {"BTN_D012_Back", "CHK_D012_Collate"});
    Item("BTN_D012_Back", 14, "BackButton");
    // Closes the loop: Staple opens More and More opens Staple. Without a stop at a dialog that is
    // already on the path, building the tree would not end.
    attrs["BackButton|*Action:"] = {"OpenDialog", "DLG_D011_Staple"};
    Item("CHK_D012_Collate", 18, "Collate");
    Item("BMP_T005_Printer", 20, "Duplex");
    Item("ICN_T005_Colour", 22, "ColorMode");
    Item("CMB_T005_Scratch", 9, "Scratch");
    attrs["Scratch|*OEMDataType:"] = {"TEMPORARY"};
    Item("BTN_T006_Watermark", 14, "WatermarkMenu");
    attrs["WatermarkMenu|*Action:"] = {"OpenMenu", "MN_SelectWatermark"};
    layout_types["MN_SelectWatermark"] = 26;
    layout_resources["MN_SelectWatermark|Name"] = 112;
    strings[112] = u"Watermark";
    children["MN_SelectWatermark"] = {"MI_WatermarkColour"};
    Item("MI_WatermarkColour", 27, "wmColor");
    Item("ND_T007_UseJobWatcher_Favorite", 30, "UseJobWatcher");
    Item("CMB_T006_Bin", 9, "OutputBin");

    AddFeature("StaplePosition", "Off");
    attrs["StaplePosition|*InputType:"] = {"PickOne"};
    display_names["StaplePosition|Off"] = u"Off";
    // The line feed is deliberate: the tree has to show this option on one line, as "Top Left".
    display_names["StaplePosition|TopLeft"] = u"Top\nLeft";
    AddFeature("Collate", "Off");
    AddFeature("wmName", "");
    AddFeature("wmColor", "0");
    AddFeature("UseJobWatcher", "Off");
    AddFeature("OutputBin", "Auto");
    attrs["OutputBin|*InputType:"] = {"PickOne"};
    display_names["OutputBin|Auto"] = u"Automatic";
    attrs["Duplex|*InputType:"] = {"PickOne"};
    display_names["Duplex|None"] = u"&Off";
    display_names["Duplex|DuplexLongEdge"] = u"Long edge";
    // The buttons' features are put straight into the feature list, with no default option,
    // because they open something instead of holding a setting.
    for (const char* button : {"StapleButton", "MoreButton", "BackButton", "WatermarkMenu"}) features.push_back(button);
    features.push_back("Scratch");
    strings[100] = u"&Basic";
    strings[101] = u"Pictures";
    strings[102] = u"Layout";
    // The access key stands in brackets after the word here, and the whole "(&S)" has to go: the
    // expected branch text is "Staple". In "&Basic" only the ampersand goes.
    strings[110] = u"Staple(&S)";
    strings[111] = u"More";
    layout_resources["TV_D048_FavoriteTreeView|Resource"] = kTreeId;
  }
  void Tab(const std::string& name, DWORD label, std::vector<std::string> items) {
    layout_types[name] = 1;
    layout_resources[name + "|Name"] = label;
    children[name] = std::move(items);
  }
  void Dialog(const std::string& name, DWORD label, std::vector<std::string> items) {
    layout_types[name] = 2;
    layout_resources[name + "|Name"] = label;
    children[name] = std::move(items);
  }
  // An empty feature leaves the item without an entry in layout_features. No label is registered
  // either, so the expected leaves show the feature's name, as in "Duplex : Off".
  void Item(const std::string& name, DWORD type, const std::string& feature) {
    layout_types[name] = type;
    if (!feature.empty()) layout_features[name] = {feature};
  }
  bool GetLayoutFeature(const std::string& element, std::string& feature) override {
    // Lets a test make one chosen element fail while the tree is being built. The other elements
    // go on to the normal lookup.
    if (element == throw_at) throw std::runtime_error("a damaged layout entry");
    return qvtest::FavoritesData::GetLayoutFeature(element, feature);
  }
  bool EnumTabs(const std::string& list, std::list<std::string>& out) override { return EnumTopLevels(list, out); }
  // As the layout handler does, a name the layout does not hold is an error.
  DWORD GetLayoutTypeID(const std::string& element) override {
    // Code that looks up a name taken from an attribute has to cope with this exception, for
    // example a *FavoriteID: that names no element.
    if (!layout_types.count(element)) throw std::invalid_argument("CLayoutHandler::GetLayoutTypeID()");
    return qvtest::FavoritesData::GetLayoutTypeID(element);
  }
  // Answers for the special pages summary alone, in the usual two calls. A null buffer gets the
  // needed size and S_OK, a buffer that is too small gets the size and E_FAIL, and otherwise the
  // bytes are copied and the size is set to the count written. An empty summary succeeds with size
  // 0.
  HRESULT GetCurrentValue(const std::string& feature, BYTE* buffer, DWORD* size) override {
    if (feature != "SpecialPagesSummary" || !size) return E_FAIL;
    if (!buffer || *size < summary.size()) {
      *size = static_cast<DWORD>(summary.size());
      return buffer ? E_FAIL : S_OK;
    }
    std::copy(summary.begin(), summary.end(), buffer);
    *size = static_cast<DWORD>(summary.size());
    return S_OK;
  }
  bool GetAllFeaturesInfo(Qvpf::CCstFeaturesInfo** info) override {
    // With nothing hidden the call fails and leaves the pointer untouched. Otherwise the caller
    // gets a pointer to this object's own member, which it must not free.
    if (hidden.GetList().empty()) return false;
    *info = &hidden;
    return true;
  }
  std::string throw_at;
  std::vector<uint8_t> summary;
  Qvpf::CCstFeaturesInfo hidden;
};

class FavoriteTreeTest : public FavoritesTest {
 protected:
  void SetUp() override {
    FavoritesTest::SetUp();
    // The tests work on tree_data instead of the base fixture's data, so the printer handle has to
    // be carried over.
    tree_data.printer = data.printer;
    // The parent is created visible because IsWindowVisible also looks at the ancestors; under a
    // hidden parent the tree would count as hidden in every test.
    parent = CreateWindowExW(0, u"Static", u"Edit", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                             nullptr);
    // For a child window the menu argument carries the control id, hence the cast of kTreeId.
    window = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, 0, 0, 200, 200, parent,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTreeId)), nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    cache = std::make_unique<CFavoriteDataCache>(&tree_data);
    cache->LoadEntries();
  }
  // The cache goes first because it was given a pointer to tree_data. Destroying the parent
  // destroys the tree view with it, so window needs no call of its own.
  void TearDown() override {
    cache.reset();
    DestroyWindow(parent);
    FavoritesTest::TearDown();
  }
  // An entry that is not in the store yet, selected.
  void SelectNew(const std::u16string& name, std::map<std::string, std::u16string> settings) {
    auto entry = std::make_unique<FavoriteEntry>(name, 0);
    entry->settings = std::move(settings);
    cache->Append(std::move(entry));
    // Append puts the entry at the end, so the last index is the new one. Tests that add two
    // favourites rely on this and reach the earlier one with Count() - 2.
    cache->SetSelected(cache->Count() - 1);
  }
  // Hands over the cache, initializes the tree and then passes it WM_INITDIALOG. When this returns
  // the tree has been filled for the current selection, so a test has to select its favourite and
  // change the layout before calling it.
  std::unique_ptr<CTreeView_Favorite> Open() {
    auto tree = std::make_unique<CTreeView_Favorite>(nullptr, &tree_data, parent, "TV_D048_FavoriteTreeView");
    tree->SetContext(cache.get());
    EXPECT_TRUE(tree->Initialize(nullptr));
    CMsgInfo init(WM_INITDIALOG, 0, 0, parent);
    tree->OnInitDialog(init);
    return tree;
  }
  // Gives one text per node, top to bottom: two blanks of indent per level, a star before a value
  // that differs from its default, and "[open]" after an expanded branch.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (const std::u16string& line : FavoriteTreeLines(window)) out.push_back(plat::ToUtf8(line));
    return out;
  }

  TreeData tree_data;
  HWND parent = nullptr;
  HWND window = nullptr;
  std::unique_ptr<CFavoriteDataCache> cache;
};

TEST_F(FavoriteTreeTest, TheTreeFollowsTheLayoutAndOpensTheBranchesOfChangedSettings) {
  // One changed setting inside the Staple dialog opens the path down to it, Basic and Staple. More
  // stays closed, since Collate below it keeps its default, and so does Layout.
  SelectNew(u"Mine", {{"StaplePosition", u"TopLeft"}});
  auto tree = Open();
  // The pictures tab holds only pictures and a scratch setting: no branch.
  // Duplex has two items, one node; the dialog that opens its opener again
  // is not followed; the watermark menu needs a watermark; the job-monitor
  // item needs its library.
  const std::vector<std::string> expected = {
      "Basic [open]", "  Duplex : Off",      "  Staple [open]", "    *StaplePosition : Top Left",
      "    More",     "      Collate : Off", "Layout",          "  OutputBin : Automatic",
  };
  EXPECT_EQ(Lines(), expected);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(tree_data.options["StaplePosition"], "Off") << "the favourite's value stands only while building";
}

TEST_F(FavoriteTreeTest, FeaturesTheConstraintsHideHaveNoNode) {
  tree_data.hidden.Add("Collate", 10);
  // Hiding the button's feature removes the branch it would open, so "More" is missing from the
  // expected lines as well as "Collate".
  tree_data.hidden.Add("MoreButton", 10);
  SelectNew(u"Mine", {});
  auto tree = Open();
  const std::vector<std::string> expected = {"Basic",  "  Duplex : Off",         "  Staple", "    StaplePosition : Off",
                                             "Layout", "  OutputBin : Automatic"};
  EXPECT_EQ(Lines(), expected);
}

TEST_F(FavoriteTreeTest, TheWatermarkMenuNeedsAWatermark) {
  tree_data.options["wmName"] = "Draft";
  // 16711680 is 0xFF0000. A colour value keeps red in its lowest byte, so this reads as R 0, G 0,
  // B 255, and against the default 0 blue alone gets the star.
  SelectNew(u"Blue", {{"wmName", u"Draft"}, {"wmColor", u"16711680"}});
  auto tree = Open();
  const std::vector<std::string> lines = Lines();
  // Guards the next line: with fewer than seven lines, lines.end() - 7 would point before the
  // start of the vector.
  ASSERT_GE(lines.size(), 7u);
  const std::vector<std::string> tail(lines.end() - 7, lines.end());
  // Only the blue byte differs from the default colour.
  const std::vector<std::string> expected = {
      "Layout [open]", "  Watermark [open]", "    wmColor [open]",      "      R : 0",
      "      G : 0",   "      *B : 255",     "  OutputBin : Automatic",
  };
  EXPECT_EQ(tail, expected);
}

TEST_F(FavoriteTreeTest, NoNodeHidesTheTreeAndNoSelectionSetsNothing) {
  tree_data.top_levels["DOCPROP"] = {"TAB_T005_Pictures"};
  SelectNew(u"Mine", {});
  auto tree = Open();
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(IsWindowVisible(window));

  // The Basic tab would give nodes for any selected favourite, so the empty tree expected below
  // comes from the missing selection and not from the layout.
  tree_data.top_levels["DOCPROP"] = {"TAB_T013_Basic"};
  cache->SetSelected(cache->Count());  // past the end: no entry
  // Drops the writes made while the first tree was built, so that what is counted afterwards comes
  // from Update alone.
  tree_data.writes.clear();
  CMsgInfo refresh(WM_APP + 1, 0, 0, parent);
  tree->Update(refresh);
  EXPECT_TRUE(tree_data.writes.empty()) << "nothing is applied without a favourite";
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(FavoriteTreeTest, ARenameKeepsTheTreeAndAnotherSelectionRebuildsIt) {
  SelectNew(u"Mine", {{"StaplePosition", u"TopLeft"}});
  SelectNew(u"Plain", {});
  // Selects "Mine", the first of the two entries just added.
  cache->SetSelected(cache->Count() - 2);
  auto tree = Open();
  const std::vector<std::string> before = Lines();
  ASSERT_EQ(before.size(), 8u);
  CMsgInfo refresh(WM_APP + 1, 0, 0, parent);
  cache->Selected()->name = u"Renamed";
  // Update returns 0 when the same entry is still selected with unchanged values, even under a new
  // name, and 1 when it has rebuilt the tree.
  EXPECT_EQ(tree->Update(refresh), 0);
  cache->SetSelected(cache->Count() - 1);
  EXPECT_EQ(tree->Update(refresh), 1);
  EXPECT_EQ(Lines()[3], "    StaplePosition : Off");
  EXPECT_EQ(Lines()[0], "Basic");
}

TEST_F(FavoriteTreeTest, TheSettingsComeBackAlsoWhenANodeCannotBeMade) {
  SelectNew(u"Mine", {{"StaplePosition", u"TopLeft"}, {"Duplex", u"DuplexLongEdge"}});
  // Copied before Open, because building puts the favourite's values into the options for a time.
  const std::map<std::string, std::string> before = tree_data.options;
  // Collate sits two dialogs deep, after items that already have their nodes, so the exception
  // comes in the middle of the build. It must not leave Open, the options have to be restored, and
  // the half-made tree is dropped and hidden.
  tree_data.throw_at = "CHK_D012_Collate";
  auto tree = Open();
  EXPECT_EQ(tree_data.options, before);
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(FavoriteTreeTest, TheFavoriteIdNamesTheBranchWhereTheLayoutHoldsIt) {
  tree_data.top_levels["DOCPROP"] = {"TAB_T013_Basic", "TAB_T006_Layout"};
  // "Nowhere" is not in the layout, so the type lookup would throw for it; the tab keeps its own
  // label "Basic". "FAV_Layout" does exist, and its label "Output" replaces "Layout".
  tree_data.layout_attrs["TAB_T013_Basic|*FavoriteID:"] = "Nowhere";
  tree_data.layout_attrs["TAB_T006_Layout|*FavoriteID:"] = "FAV_Layout";
  tree_data.Dialog("FAV_Layout", 113, {"CMB_T006_Bin"});
  tree_data.strings[113] = u"Output";
  SelectNew(u"Mine", {});
  auto tree = Open();
  const std::vector<std::string> lines = Lines();
  // Basic takes six lines (the tab, Duplex, Staple, StaplePosition, More and Collate), which puts
  // the renamed branch at index 6 and its leaf at 7.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Basic");
  EXPECT_EQ(lines[6], "Output");
  EXPECT_EQ(lines[7], "  OutputBin : Automatic");
}

TEST_F(FavoriteTreeTest, TheSpecialPagesListTheFavouritesElements) {
  tree_data.top_levels["DOCPROP"] = {"TAB_T010_SpecialPages"};
  // The tab has no items at all; its lines come from the summary bytes that GetCurrentValue
  // returns.
  tree_data.Tab("TAB_T010_SpecialPages", 114, {});
  tree_data.strings[114] = u"Special Pages";
  tree_data.summary = qvtest::SPBlock(2, {qvtest::kSPInsert, qvtest::kSPException}, 8283);
  SelectNew(u"Mine", {});
  auto tree = Open();
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Special Pages [open]") << "every element counts as a change";
  for (std::size_t i = 1; i < 3; ++i) {
    // rfind with position 0 tests for a prefix: the element must be indented one level below the
    // branch.
    EXPECT_EQ(lines[i].rfind("  ", 0), 0u);
    // A first and a last " : " at different places mean at least two separators, so at least three
    // columns.
    EXPECT_NE(lines[i].find(" : "), lines[i].rfind(" : ")) << lines[i] << ": three columns";
  }
  // An empty summary: the branch stays, without elements.
  tree_data.summary.clear();
  // Another entry is selected because Update may keep the tree as it is while the selection and
  // its values stay the same.
  SelectNew(u"Other", {});
  CMsgInfo refresh(WM_APP + 1, 0, 0, parent);
  tree->Update(refresh);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Special Pages"});
}

TEST_F(FavoriteTreeTest, TheJobMonitorItemComesWithItsLibrary) {
  CFavNodeCreator creator(nullptr, &tree_data, cache.get());
  // The type, the item name, the feature and the dialog the item opens, in that order. This record
  // and the one below differ in the item name alone, so it is the name that ties a node to the
  // library.
  const FavoriteLayoutElement record{30, "ND_T007_UseJobWatcher_Favorite", "UseJobWatcher", ""};
  EXPECT_EQ(creator.CreateNodeByName(parent, record, window), nullptr);
  // Any other item of the feature is an ordinary node.
  const FavoriteLayoutElement other{30, "ND_T007_Other", "UseJobWatcher", ""};
  EXPECT_NE(creator.CreateNodeByName(parent, other, window), nullptr);
  for (const char* item : {"CMB_T003_SelectFavoriteName", "TXT_T016_OutputBin", "RBN_T011_DualColorMode"}) {
    // Duplex would normally get a node, so these items are refused because of their names.
    EXPECT_EQ(creator.CreateNodeByName(parent, {9, item, "Duplex", ""}, window), nullptr) << item;
  }
  // Refused because of the dialog it opens; the item name is made up and there is no feature.
  EXPECT_EQ(creator.CreateNodeByName(parent, {14, "BTN_X", "", "DLG_D048_EditSetting"}, window), nullptr);
}

TEST_F(FavoriteTreeTest, MembershipFollowsTheKeywordMapsAndTheDataType) {
  // A keyword map of either kind is enough to make a name a favourite feature. Data types work the
  // other way: NODATA and TEMPORARY keep a feature out, even though Scratch is on the feature
  // list.
  tree_data.attrs["Mapped|*GPDKeywordMap:"] = {"X"};
  tree_data.attrs["PsMapped|*PPDKeywordMap:"] = {"Y"};
  tree_data.attrs["NoData|*OEMDataType:"] = {"NODATA"};
  EXPECT_TRUE(IsFavoriteFeature(&tree_data, "Mapped"));
  EXPECT_TRUE(IsFavoriteFeature(&tree_data, "PsMapped"));
  EXPECT_TRUE(IsFavoriteFeature(&tree_data, "Duplex"));
  EXPECT_TRUE(IsFavoriteFeature(&tree_data, "Booklet"));
  EXPECT_FALSE(IsFavoriteFeature(&tree_data, "NoData"));
  EXPECT_FALSE(IsFavoriteFeature(&tree_data, "Scratch"));
  EXPECT_FALSE(IsFavoriteFeature(&tree_data, "Unknown"));
}

TEST_F(FavoriteTreeTest, TheSelectedValueComesFromTheStoreTheSettingsOrTheDefault) {
  CUICmd_Favorite store(&tree_data);
  ASSERT_TRUE(store.AddUserEntry(u"Stored"));
  ASSERT_TRUE(store.SetEntryValue(u"Stored", 0, "Duplex", u"DuplexLongEdge"));
  tree_data.attrs["ColorMode|*OEMDataType:"] = {"EXTERNAL"};
  tree_data.options["ColorMode"] = "Mono";
  // SetUp filled the cache before this entry was written to the store, so it has to be loaded
  // again before IndexOf can find "Stored".
  cache->LoadEntries();
  cache->SetSelected(*cache->IndexOf(u"Stored", 0));
  std::u16string value;
  // Starts as true so that the false expected after the first call proves that the call wrote it.
  bool is_default = true;
  ASSERT_TRUE(cache->GetSelectedValue("Duplex", value, is_default));
  EXPECT_EQ(value, u"DuplexLongEdge");
  EXPECT_FALSE(is_default);
  // The entry holds no PaperSize, so the call still succeeds, with the default value and the flag
  // set.
  ASSERT_TRUE(cache->GetSelectedValue("PaperSize", value, is_default));
  EXPECT_EQ(value, u"A4");
  EXPECT_TRUE(is_default);
  ASSERT_TRUE(cache->GetSelectedValue("ColorMode", value, is_default));
  EXPECT_EQ(value, u"Mono") << "an external setting is read where it lives";
  EXPECT_FALSE(is_default);
  int number = 0;
  // The integer overload accepts a hexadecimal text: "0x10" gives 16.
  SelectNew(u"New", {{"Copies", u"0x10"}});
  ASSERT_TRUE(cache->GetSelectedValue("Copies", number, is_default));
  EXPECT_EQ(number, 16);
  EXPECT_FALSE(is_default);
  cache->SetSelected(cache->Count());
  EXPECT_FALSE(cache->GetSelectedValue("Duplex", value, is_default));
}

}  // namespace
}  // namespace Qvpf
