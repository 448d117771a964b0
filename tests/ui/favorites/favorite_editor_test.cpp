// The favourites editor: its working copy of the list, the dimming of its
// buttons and boxes, the name checks, deletion that reaches the store at
// once, and the write-back of renames, comments and order on OK.
#include "ui/favorites/favorite_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/layer.h"
#include "tests/ui/favorites/favorites_fakes.h"

namespace Qvpf {
namespace {

using qvtest::FavoritesTest;

// Gives the stored entries in their order as "name#id", for instance "Two#0". Names and IDs come
// in two parallel lists, so index i in both means the same entry.
std::vector<std::string> Names(CUICmd_Favorite& store) {
  CUICmd_Favorite::Names names;
  CUICmd_Favorite::Ids ids;
  store.LoadEntries(names, ids);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < names.size(); ++i) out.push_back(plat::ToUtf8(names[i]) + "#" + std::to_string(ids[i]));
  return out;
}

// Each test starts with four entries: the predefined "Standard" (ID 1) and "Eco" (ID 3) at 0 and
// 1, then the user entries "One" and "Two" (ID 0) at 2 and 3. The indexes in the tests rest on
// this order.
class EditorTest : public FavoritesTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, because the store below is opened on the data it prepares.
    FavoritesTest::SetUp();
    CUICmd_Favorite store(&data);
    for (const char16_t* name : {u"One", u"Two"}) {
      ASSERT_TRUE(store.AddUserEntry(name));
      ASSERT_TRUE(store.SetComment(name, 0, std::u16string(u"about ") + name));
    }
  }
  // The dimming answers of the editor's features, in a fixed order.
  std::string Dimmed(CFavoriteDataCache& cache) {
    // A new handler is made for each call, so the answers follow the cache as it is now and
    // nothing is kept from an earlier selection.
    CCstHandler_EditSetting handler(nullptr, &data, &cache);
    std::string out;
    // The order fixes the meaning of each character: name, comment, delete, export, import, up,
    // down. "----D--" thus says that import alone is dimmed.
    for (const char* feature : {"FavoriteNameEdit", "FavoriteCommentEdit", "FavoriteDelete", "OpenFavoriteFileSave",
                                "OpenFavoriteFileRead", "FavoriteUp", "FavoriteDown"}) {
      out += handler.GetConstraintKind(feature) == 9 ? 'D' : '-';
    }
    return out;
  }
};

TEST_F(EditorTest, TheCacheLoadsTheStoreAndFollowsTheSelection) {
  Select(u"Two", 0);
  CFavoriteDataCache cache(&data);
  cache.LoadEntries();
  // Loading and selecting are separate steps. The selection is looked up among the loaded entries,
  // so LoadEntries has to come first.
  cache.UpdateFavoriteSelection();
  ASSERT_EQ(cache.Count(), 4u);
  EXPECT_EQ(cache.At(3).comment, u"about Two");
  EXPECT_EQ(cache.At(1).comment, u"Both sides");
  EXPECT_EQ(cache.GetSelected(), 3u);
  // With this option set, "Two" is still the current name but no longer counts as selected, and
  // the selection falls back to index 0.
  data.options["IsFavoriteChanged"] = "True";
  cache.UpdateFavoriteSelection();
  EXPECT_EQ(cache.GetSelected(), 0u) << "changed settings select the first entry";
  EXPECT_FALSE(cache.IndexOf(u"Nobody", 0).has_value()) << "no entry is none, not entry 0";
  // An entry is found by name and ID together. "Two" exists with ID 0, so asking for it with ID 3
  // finds nothing.
  EXPECT_FALSE(cache.IndexOf(u"Two", 3).has_value());
}

TEST_F(EditorTest, ButtonsAndBoxesDimByTheSelectedEntry) {
  CFavoriteDataCache cache(&data);
  cache.LoadEntries();
  struct Case {
    std::size_t selected;
    const char* dimmed;  // name, comment, delete, export, import, up, down
  };
  // Being predefined dims the first four places, while the position in the list decides the last
  // two. "Eco" at 1 cannot be edited, deleted or exported, yet it can move both ways.
  const Case cases[] = {
      {0, "DDDD-D-"},  // a predefined first entry
      {1, "DDDD---"},
      {2, "-------"},
      {3, "------D"},  // the last entry
  };
  for (const Case& c : cases) {
    cache.SetSelected(c.selected);
    EXPECT_EQ(Dimmed(cache), c.dimmed) << c.selected;
  }
  // Import dims once the user favourites fill "SelectFavoriteName".
  data.option_lists["SelectFavoriteName"] = {"U1", "U2"};
  cache.SetSelected(2);
  EXPECT_EQ(Dimmed(cache), "----D--");
  data.option_lists.erase("SelectFavoriteName");
  EXPECT_EQ(Dimmed(cache), "----D--") << "no option list counts as full";
}

TEST_F(EditorTest, OneEntryDimsUpAndDownAndAnEmptyListDimsEverything) {
  CFavoriteDataCache cache(&data);
  // The cache is filled by hand and not loaded, so it holds a single entry that is first and last
  // at once.
  cache.Append(std::make_unique<FavoriteEntry>(u"Only", 0));
  ASSERT_EQ(cache.Count(), 1u);
  // Positions 5 and 6 are up and down; the other five answers are not part of this check.
  EXPECT_EQ(Dimmed(cache).substr(5), "DD");
  CFavoriteDataCache empty(&data);
  EXPECT_EQ(Dimmed(empty), "DDDDDDD");
}

TEST_F(EditorTest, NamesAreCheckedForRangeAndForOtherEntries) {
  CFavoriteDataCache cache(&data);
  cache.LoadEntries();
  // The selected entry is the one being renamed. Its own name "One" is therefore accepted below,
  // while "Two" and the predefined "Eco" count as duplicates.
  cache.SetSelected(2);  // "One"
  struct Case {
    std::u16string text;
    EditNameCheck expected;
  };
  const Case cases[] = {
      {u"Renamed", EditNameCheck::kAccepted},
      {u"One", EditNameCheck::kAccepted},
      {u"Two", EditNameCheck::kDuplicate},
      {u"Eco", EditNameCheck::kDuplicate},
      {u"   ", EditNameCheck::kOutOfRange},
      {u"", EditNameCheck::kOutOfRange},
      {std::u16string(33, u'x'), EditNameCheck::kOutOfRange},
  };
  for (const Case& c : cases) {
    // The range is judged first and handed in as a result. With limits 1 and 32 the 33 characters
    // are out of range, and so are three blanks, although they are within the length.
    EXPECT_EQ(CheckEditedName(cache, c.text, IsEditedNameInRange(c.text, 1, 32)), c.expected) << plat::ToUtf8(c.text);
  }
  // The registry's key names allow 55 characters whatever the limit says.
  EXPECT_TRUE(IsEditedNameInRange(std::u16string(55, u'x'), 1, 100));
  // The limit of 100 passed in would allow 56 characters, so the refusal comes from the fixed
  // bound of 55.
  EXPECT_FALSE(IsEditedNameInRange(std::u16string(56, u'x'), 1, 100));
}

// The rows of the list's font: its text height.
int RowHeightOf(HWND list) {
  // The device context is given back before returning. The check uses EXPECT_TRUE because the
  // fatal ASSERT macros can stand only in functions that return void.
  HDC dc = GetDC(list);
  TEXTMETRICW metrics{};
  EXPECT_TRUE(GetTextMetricsW(dc, &metrics));
  ReleaseDC(list, dc);
  return metrics.tmHeight;
}

TEST_F(EditorTest, TheListShowsItsScrollBarWhileItsRowsDoNotFit) {
  HWND parent =
      CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(parent);
  // Links the item name to the control ID 901. Each list window below is created with that ID
  // under the same parent, which is how the control is tied to it.
  data.layout_resources["LST_D048_FavoriteList|Resource"] = 901;
  data.layout_features["LST_D048_FavoriteList"] = {"FavoriteList"};
  data.AddFeature("FavoriteList", "0");
  CFavoriteDataCache cache(&data);
  cache.LoadEntries();
  ASSERT_EQ(cache.Count(), 4u);
  // A throwaway list gives the row height before the cases are built, as their heights are
  // multiples of it.
  HWND probe = CreateWindowExW(0, u"ListBox", u"", WS_CHILD, 0, 0, 100, 100, parent, nullptr, nullptr, nullptr);
  const int row = RowHeightOf(probe);
  DestroyWindow(probe);
  ASSERT_GT(row, 0);
  struct Case {
    int height;  // of the list's client area
    bool shown;  // the vertical scroll bar after the first refresh
  };
  // Made without WS_VSCROLL, the list window itself never shows the bar.
  const Case cases[] = {{4 * row, false}, {4 * row - 1, true}, {row, true}, {10 * row, false}};
  // The rule turns on a single pixel: with rows of 16 pixels, four rows need 64, so a height of 64
  // shows no bar and 63 does.
  for (const Case& c : cases) {
    HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 0, 120, c.height, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(901)), nullptr, nullptr);
    ASSERT_TRUE(list);
    // Reads the window style anew at each call, which also reflects what ShowScrollBar did in
    // between.
    auto scroll_bar = [&] { return (GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL) != 0; };
    {
      // The control is made in an inner block, so it is destroyed before its window is.
      CListBox_FavoriteList control(nullptr, &data, parent, "LST_D048_FavoriteList");
      control.SetContext(&cache);
      ASSERT_TRUE(control.Initialize(nullptr));
      CMsgInfo refresh(WM_APP + 1, 0, 0, parent);
      control.Update(refresh);
      EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 4);
      EXPECT_EQ(scroll_bar(), c.shown) << c.height << " pixels, rows of " << row;
      // Nothing changed: the next refresh leaves the bar alone.
      ShowScrollBar(list, SB_VERT, !c.shown);
      control.Update(refresh);
      EXPECT_EQ(scroll_bar(), !c.shown) << c.height;
      // A fifth entry refills the list and the rule runs again.
      cache.Append(std::make_unique<FavoriteEntry>(u"Five", 0));
      control.Update(refresh);
      EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 5);
      EXPECT_EQ(scroll_bar(), c.height < 5 * row) << c.height;
    }
    // Drops the fifth entry, so that the next case starts from four again.
    cache.LoadEntries();
    DestroyWindow(list);
  }
  DestroyWindow(parent);
}

TEST_F(EditorTest, DeletingReachesTheStoreAtOnceAndSelectsTheDefault) {
  Select(u"One", 0);
  {
    CDlgEditSetting dialog(nullptr, &data, "DLG_D048_EditSetting", true);
    CFavoriteDataCache& cache = *dialog.GetCache();
    // The constructor has already loaded the cache and followed the current selection: index 2 is
    // "One".
    ASSERT_EQ(cache.GetSelected(), 2u);
    cache.DeleteSelected();
    EXPECT_EQ(cache.Count(), 3u);
    EXPECT_EQ(cache.GetSelected(), 0u) << "the default favourite";
    EXPECT_EQ(data.options["FavoriteCurrentSelName"], "Standard");
    // Index 1 is "Eco" now as before, since the deleted entry stood behind it.
    cache.SetSelected(1);
    cache.DeleteSelected();  // a predefined entry stays
    EXPECT_EQ(cache.Count(), 3u);
    // The dialog is cancelled: nothing is written back.
  }
  // Read after the dialog is gone without OnOK. "One" is missing all the same, so the deletion did
  // not wait for OK.
  CUICmd_Favorite store(&data);
  EXPECT_EQ(Names(store), (std::vector<std::string>{"Standard#1", "Eco#3", "Two#0"}));
}

TEST_F(EditorTest, OkWritesRenamesCommentsAndTheOrder) {
  CMsgInfo message(WM_DESTROY, 0, 0, nullptr);
  {
    CDlgEditSetting dialog(nullptr, &data, "DLG_D048_EditSetting", true);
    CFavoriteDataCache& cache = *dialog.GetCache();
    // "Two" goes from 3 to 1 in two steps, and the selection moves with it. The order is then
    // Standard, Two, Eco, One, which is why the edits below go to At(1).
    cache.SetSelected(3);
    ASSERT_TRUE(cache.MoveSelectedUp());
    ASSERT_TRUE(cache.MoveSelectedUp());
    EXPECT_EQ(cache.GetSelected(), 1u);
    cache.At(1).name = u"Second";
    cache.At(1).comment = u"renamed";
    // OnOK accepts the dialog and OnDestroy follows, as it does for the cancelled dialog further
    // down. What separates the two outcomes is the OnOK before it.
    dialog.OnOK(message);
    ASSERT_TRUE(dialog.IsAccepted());
    dialog.OnDestroy(message);
  }
  CUICmd_Favorite store(&data);
  EXPECT_EQ(Names(store), (std::vector<std::string>{"Standard#1", "Second#0", "Eco#3", "One#0"}));
  std::u16string comment;
  ASSERT_TRUE(store.GetComment(u"Second", 0, comment));
  EXPECT_EQ(comment, u"renamed");
  {
    // Cancel: the rename and the order stay in the dialog.
    CDlgEditSetting dialog(nullptr, &data, "DLG_D048_EditSetting", true);
    // The same kinds of change as above, a rename and a move, but without OnOK. The stored list
    // afterwards must equal the one checked before.
    dialog.GetCache()->At(1).name = u"Lost";
    dialog.GetCache()->SetSelected(3);
    dialog.GetCache()->MoveSelectedUp();
    dialog.OnDestroy(message);
  }
  EXPECT_EQ(Names(store), (std::vector<std::string>{"Standard#1", "Second#0", "Eco#3", "One#0"}));
}

TEST_F(EditorTest, OkRefusesADuplicateNameAnywhereInTheList) {
  CDlgEditSetting dialog(nullptr, &data, "DLG_D048_EditSetting", true);
  CFavoriteDataCache& cache = *dialog.GetCache();
  // Built as an import would leave it: the name clashes with "One" at index 2, and the cleared
  // storedName marks an entry that is not in the store yet.
  auto imported = std::make_unique<FavoriteEntry>(u"One", 0);
  imported->storedName.clear();
  imported->settings["Duplex"] = u"DuplexLongEdge";
  cache.Append(std::move(imported));
  EXPECT_EQ(cache.GetSelected(), 4u) << "a duplicate import is selected";
  // Moves the selection away from the clash, so that finding it at 4 after OnOK shows that the
  // refusal selected the offending entry.
  cache.SetSelected(0);
  CMsgInfo message(WM_COMMAND, IDOK, 0, nullptr);
  dialog.OnOK(message);
  EXPECT_FALSE(dialog.IsAccepted());
  EXPECT_EQ(cache.GetSelected(), 4u);
  // One message was shown for the refusal. The list is not cleared, so a second message before
  // this point would fail the comparison too.
  EXPECT_EQ(Captions(), std::vector<std::string>{"#4099"});
  // Renamed, the import is added with its settings.
  cache.At(4).name = u"Imported";
  // A refused dialog stays usable, and the same dialog is accepted once the clash is gone.
  dialog.OnOK(message);
  ASSERT_TRUE(dialog.IsAccepted());
  dialog.OnDestroy(message);
  CUICmd_Favorite store(&data);
  EXPECT_EQ(Names(store), (std::vector<std::string>{"Standard#1", "Eco#3", "One#0", "Two#0", "Imported#0"}));
  std::u16string value;
  bool is_default = true;
  // The setting was in the cache entry alone until now, so its presence shows that adding the
  // import stored its settings with its name.
  ASSERT_TRUE(store.GetEntryValue(u"Imported", 0, "Duplex", value, is_default));
  EXPECT_EQ(value, u"DuplexLongEdge");
}

}  // namespace
}  // namespace Qvpf
