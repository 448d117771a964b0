// Favourites saved from the sample printer's settings and applied to the
// settings of a new sheet: every feature of the favourite feature set comes
// back; predefined favourites set their own values; header and footer
// settings stay while they may only be changed elsewhere.
#include "ui/favorites/favorite_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/ui/shell/sample_ui.h"

namespace Qvpf {
namespace {

std::map<std::string, std::u16string> SetValues(CUICmd_Favorite& store, IDataMgr* data) {
  std::map<std::string, std::u16string> values;
  for (const std::string& feature : store.GetFavoriteFeatures()) {
    std::u16string value;
    if (ReadFavoriteValue(store, data, feature, value)) values[feature] = value;
  }
  return values;
}

TEST(FavoriteSettings, ASavedFavouriteGivesTheSameSettingsInANewSheet) {
  const std::vector<std::pair<std::string, std::string>> changes = {{"Duplex", "DuplexShortEdge"}, {"TonerSave", "On"},
                                                                    {"PagesPerSheet", "4"},        {"Collate", "Off"},
                                                                    {"Orientation", "Landscape"},  {"Copies", "3"}};
  const HANDLE printer = qvtest::InstallSamplePrinter();
  std::map<std::string, std::u16string> saved;
  {
    qvtest::SampleUi sheet(printer);
    for (const auto& [feature, option] : changes) {
      ASSERT_EQ(sheet.data.SetCurrentOption(feature, option), S_OK) << feature;
    }
    CUICmd_Favorite store(&sheet.data);
    ASSERT_TRUE(SaveFavorite(store, &sheet.data, u"Report"));
    saved = SetValues(store, &sheet.data);
    // Saving again replaces the entry's values.
    ASSERT_TRUE(SaveFavorite(store, &sheet.data, u"Report"));
    // A predefined favourite other than "Previous" is not overwritten.
    EXPECT_FALSE(SaveFavorite(store, &sheet.data, u"Eco Draft"));
  }
  ASSERT_FALSE(saved.empty());
  for (const auto& [feature, option] : changes) EXPECT_EQ(saved[feature], plat::ToUtf16(option)) << feature;
  {
    qvtest::SampleUi next(printer);
    CUICmd_Favorite store(&next.data);
    std::vector<std::string> changed;
    ASSERT_TRUE(ApplyFavorite(store, &next.data, u"Report", &changed));
    EXPECT_EQ(SetValues(store, &next.data), saved);
    for (const auto& [feature, option] : changes) {
      EXPECT_NE(std::find(changed.begin(), changed.end(), feature), changed.end()) << feature;
    }
    EXPECT_FALSE(ApplyFavorite(store, &next.data, u"No Such Favourite"));
  }
  ClosePrinter(printer);
}

TEST(FavoriteSettings, APredefinedFavouriteSetsItsValuesAndDefaultsTheRest) {
  qvtest::SampleUi sheet;
  ASSERT_EQ(sheet.data.SetCurrentOption("Collate", "Off"), S_OK);
  CUICmd_Favorite store(&sheet.data);
  std::vector<std::string> changed;
  ASSERT_TRUE(ApplyFavorite(store, &sheet.data, u"Eco Draft", &changed));
  EXPECT_EQ(sheet.Option("TonerSave"), "On");
  EXPECT_EQ(sheet.Option("Duplex"), "DuplexLongEdge");
  EXPECT_EQ(sheet.Option("PagesPerSheet"), "4");
  EXPECT_EQ(sheet.Option("Collate"), "On");
  for (const char* feature : {"Duplex", "Collate", "TonerSave", "PagesPerSheet"}) {
    EXPECT_NE(std::find(changed.begin(), changed.end(), feature), changed.end()) << feature;
  }
  // What the favourite does not hold goes to its default text.
  EXPECT_EQ(plat::ToUtf16(sheet.Option("PaperSize")), store.GetDefaultValueText("PaperSize"));
}

TEST(FavoriteSettings, ListAndDeleteThroughTheStore) {
  qvtest::SampleUi sheet;
  CUICmd_Favorite store(&sheet.data);
  ASSERT_TRUE(SaveFavorite(store, &sheet.data, u"Report"));
  std::vector<FavoriteEntry> entries;
  ASSERT_TRUE(ListFavorites(store, entries));
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries.back().name, u"Report");
  EXPECT_FALSE(entries.back().predefined());
  FavoriteEntry found;
  ASSERT_TRUE(FindFavorite(store, u"Report", found));
  EXPECT_TRUE(store.DeleteUserEntry(found.name, found.id));
  EXPECT_FALSE(FindFavorite(store, u"Report", found));
}

}  // namespace
}  // namespace Qvpf
