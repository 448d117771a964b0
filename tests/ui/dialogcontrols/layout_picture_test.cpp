// The page-layout picture: its key maps against the layout library's key
// lists, and the picture chosen for pages per sheet, booklets and posters.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ui/controls/controls_fixture.h"
#include "ui/dialogcontrols/dialog_controls.h"

namespace {

using Settings = std::map<std::string, std::string>;

// The layout library's keys: each list's first id and its keys in id order.
struct KeyList {
  int first = 0;
  // The key at position k has the id first + k, so the order of the words in the data file
  // matters.
  std::vector<std::string> keys;
};

// A line that begins with a digit opens a new list with that number as its first id, and the words
// of the other lines are appended to the latest list. A key at the start of a line must therefore
// not begin with a digit. A file that cannot be opened gives no lists, which the size check in the
// first test reports.
std::vector<KeyList> ReadKeyLists() {
  std::ifstream file(std::string(QV_SOURCE_DIR) + "/tests/ui/dialogcontrols/data/layout_picture_keys.txt");
  std::vector<KeyList> lists;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] >= '0' && line[0] <= '9') {
      lists.push_back(KeyList{std::stoi(line), {}});
      continue;
    }
    // Words ahead of the first number belong to no list, and back() on an empty vector is
    // undefined.
    if (lists.empty()) continue;
    std::istringstream words(line);
    for (std::string key; words >> key;) lists.back().keys.push_back(key);
  }
  return lists;
}

class LayoutPicture : public qvtest::ControlsTest {
 protected:
  Qvpf::CBitmapCtrl_NupBooklet& Make() {
    picture = std::make_unique<Qvpf::CBitmapCtrl_NupBooklet>(&owner, &data, dialog, "BMP_T006_BookletFinishingBitmap");
    return *picture;
  }
  // Replaces the whole settings map, so a setting that a case leaves out is absent and not carried
  // over from the case before. The picture is built once and asked again for each case, so it must
  // read the settings anew at each call.
  int Id(const Settings& settings) {
    data.settings = settings;
    return picture ? picture->GetBitmapId() : Make().GetBitmapId();
  }
  std::unique_ptr<Qvpf::CBitmapCtrl_NupBooklet> picture;
};

// Ids run without gaps inside each list, so a key's expected id is the list's first id plus its
// position. The first two lists share the layout map, 256 + 424 = 680 keys, and the third fills
// the poster map. With the counts equal as well, neither map holds a key beyond the file's.
TEST_F(LayoutPicture, TheMapsHoldEveryKeyOfTheLibraryAtItsId) {
  const std::vector<KeyList> lists = ReadKeyLists();
  ASSERT_EQ(lists.size(), 3u);
  ASSERT_EQ(lists[0].keys.size(), 256u);
  ASSERT_EQ(lists[1].keys.size(), 424u);
  ASSERT_EQ(lists[2].keys.size(), 80u);
  Qvpf::CBitmapCtrl_NupBooklet& control = Make();
  EXPECT_EQ(control.LayoutKeyCount(), 680u);
  EXPECT_EQ(control.PosterKeyCount(), 80u);
  for (std::size_t l = 0; l < lists.size(); ++l) {
    for (std::size_t k = 0; k < lists[l].keys.size(); ++k) {
      const std::string& key = lists[l].keys[k];
      const int id = l == 2 ? control.PosterId(key) : control.LayoutId(key);
      EXPECT_EQ(id, lists[l].first + static_cast<int>(k)) << key;
    }
  }
  // A key neither map holds gives 0 and is not added.
  EXPECT_EQ(control.LayoutId("C13PNN"), 0);
  EXPECT_EQ(control.PosterId("CPP14CN"), 0);
  // CPP2NN is a poster key, so this also shows that the two maps are kept apart.
  EXPECT_EQ(control.LayoutId("CPP2NN"), 0);
  // Counted again after the misses, since a lookup that inserts, as operator[] on a std::map does,
  // would have grown the maps.
  EXPECT_EQ(control.LayoutKeyCount(), 680u);
  EXPECT_EQ(control.PosterKeyCount(), 80u);
}

// The table goes by sheet, then order, then twelve variants: 48 entries each for 2Up, 4Up, 6Up and
// 8Up, and within them 12 each for Regular_Horz, Regular_Vert, Converse_Horz and Converse_Vert.
// Ids follow the table order but skip the 24 empty entries of 2Up. So 8Up Converse_Vert ends at
// index 3 * 48 + 3 * 12 + 11 = 191, with the id 14000 + 191 - 24 = 14167.
TEST_F(LayoutPicture, TheBookletTableNumbersTheSheetsAndOrdersWithPictures) {
  using Qvpf::CBitmapCtrl_NupBooklet;
  int zeros = 0;
  for (std::size_t i = 0; i < CBitmapCtrl_NupBooklet::kBookletNupTableSize; ++i) {
    if (CBitmapCtrl_NupBooklet::BookletNupEntry(i) == 0) ++zeros;
  }
  EXPECT_EQ(zeros, 24);
  // 2Up: its horizontal orders 0-11 and 24-35, its vertical ones empty.
  EXPECT_EQ(CBitmapCtrl_NupBooklet::BookletNupEntry(0), 14000);
  EXPECT_EQ(CBitmapCtrl_NupBooklet::BookletNupEntry(11), 14011);
  EXPECT_EQ(CBitmapCtrl_NupBooklet::BookletNupEntry(12), 0);
  EXPECT_EQ(CBitmapCtrl_NupBooklet::BookletNupEntry(23), 0);
  // The numbering goes on from 14011 across the empty block, so index 24 holds 14012 and not
  // 14024.
  EXPECT_EQ(CBitmapCtrl_NupBooklet::BookletNupEntry(24), 14012);
  EXPECT_EQ(CBitmapCtrl_NupBooklet::BookletNupEntry(36), 0);
  EXPECT_EQ(CBitmapCtrl_NupBooklet::BookletNupEntry(47), 0);
  // 4Up Regular_Horz starts at 14024.
  EXPECT_EQ(CBitmapCtrl_NupBooklet::BookletNupEntry(48), 14024);
  EXPECT_EQ(CBitmapCtrl_NupBooklet::BookletNupEntry(191), 14167);
  EXPECT_EQ(CBitmapCtrl_NupBooklet::BookletNupEntry(192), 0);
}

// An id of 0 means that no picture is chosen. The label goes into the failure message; where it is
// a code such as C4PCBR, it is the key expected for these settings.
struct PictureCase {
  const char* what;
  Settings settings;
  int id;
};

TEST_F(LayoutPicture, TheSettingsChooseThePicture) {
  const Settings colourPortrait = {{"OutputColor", "Auto"}, {"Orientation", "Portrait"}, {"ImageRotation", "None"}};
  // The base is a copy, so colourPortrait stays as it is, and a value in the second map wins: in
  // the first case ImageRotation None becomes All.
  auto with = [](Settings base, const Settings& more) {
    for (const auto& [k, v] : more) base[k] = v;
    return base;
  };
  // A pages-per-sheet or poster key ends in R when ImageRotation is All or names the page's own
  // Orientation: CPP12CR is portrait with Portrait, while M1LNNN is landscape with Portrait and
  // ends in N. With the booklet dialog open and BookletLayout Off, the finishing picks 40284 or
  // 40285, even when 4Up is set. Booklets of several pages use the table: 6Up with unlisted values
  // is index 2 * 48 = 96, so 14000 + 96 - 24 = 14072.
  const PictureCase cases[] = {
      // Pages per sheet.
      {"C4PCBR",
       with(colourPortrait, {{"PageLayout", "None"},
                             {"MultipleUp", "4Up"},
                             {"ImageOrder", "Regular_Vert"},
                             {"DrawOutlines", "On"},
                             {"ImageRotation", "All"}}),
       40327},
      {"M1LNNN",
       {{"PageLayout", "None"},
        {"MultipleUp", "None"},
        {"OutputColor", "Mono"},
        {"Orientation", "Landscape"},
        {"ImageRotation", "Portrait"},
        {"ImageOrder", "Converse_Vert"},
        {"DrawOutlines", "On"}},
       40514},
      {"C2PNBN",
       with(colourPortrait,
            {{"PageLayout", "None"}, {"MultipleUp", "2Up"}, {"ImageOrder", "Regular_Horz"}, {"DrawOutlines", "On"}}),
       40306},
      {"2Up Regular_Vert: order N",
       with(colourPortrait, {{"PageLayout", "None"}, {"MultipleUp", "2Up"}, {"ImageOrder", "Regular_Vert"}}), 40304},
      {"2Up Converse_Horz: order R",
       with(colourPortrait, {{"PageLayout", "None"}, {"MultipleUp", "2Up"}, {"ImageOrder", "Converse_Horz"}}), 40308},
      {"MALQNR",
       {{"PageLayout", "None"},
        {"MultipleUp", "16Up"},
        {"Orientation", "Landscape"},
        {"ImageOrder", "Converse_Vert"},
        {"OutputColor", "Mono"},
        {"ImageRotation", "All"},
        {"DrawOutlines", "Off"}},
       40689},
      {"rotation that names the orientation",
       {{"PageLayout", "None"},
        {"MultipleUp", "32Up"},
        {"Orientation", "Landscape"},
        {"ImageOrder", "Converse_Vert"},
        {"OutputColor", "Auto"},
        {"ImageRotation", "Landscape"},
        {"DrawOutlines", "On"}},
       40511},
      {"unknown MultipleUp", with(colourPortrait, {{"PageLayout", "None"}, {"MultipleUp", "3Up"}}), 0},
      {"booklet dialog open, fold",
       with(colourPortrait, {{"PageLayout", "None"},
                             {"MultipleUp", "4Up"},
                             {"IsOpenBookletCreationDialog", "True"},
                             {"BookletLayout", "Off"},
                             {"BookletFinishing", "Fold"}}),
       40284},
      {"booklet dialog open, fold and staple",
       {{"PageLayout", "None"},
        {"IsOpenBookletCreationDialog", "True"},
        {"BookletLayout", "Off"},
        {"BookletFinishing", "FoldAndStaple"}},
       40285},
      {"booklet dialog open, booklet layout on: the key",
       with(colourPortrait, {{"PageLayout", "None"},
                             {"MultipleUp", "None"},
                             {"IsOpenBookletCreationDialog", "True"},
                             {"BookletLayout", "On"},
                             {"BookletFinishing", "Fold"}}),
       40300},
      // Booklets.
      {"CBPLCNN",
       with(colourPortrait, {{"PageLayout", "Booklet"},
                             {"MultipleUp", "None"},
                             {"BookletFinishing", "Off"},
                             {"BindEdge", "LeftTop"},
                             {"Divide", "NoSubsets"}}),
       40028},
      {"CHPLCHN",
       with(colourPortrait, {{"PageLayout", "Booklet"},
                             {"MultipleUp", "None"},
                             {"BookletFinishing", "FoldAndStaple"},
                             {"BindEdge", "LeftTop"},
                             {"Divide", "NoSubsets"}}),
       40064},
      {"MHLRSHRB",
       {{"PageLayout", "Booklet"},
        {"MultipleUp", "9Up"},
        {"OutputColor", "Mono"},
        {"Orientation", "Landscape"},
        {"BookletFinishing", "FoldAndStaple"},
        {"BindEdge", "RightBottom"},
        {"Divide", "Subsets"},
        {"ImageRotation", "All"},
        {"DrawOutlines", "On"}},
       40283},
      {"booklet 2Up Regular_Horz",
       with(colourPortrait, {{"PageLayout", "Booklet"},
                             {"MultipleUp", "2Up"},
                             {"ImageOrder", "Regular_Horz"},
                             {"BookletFinishing", "Off"},
                             {"DrawOutlines", "Off"}}),
       14000},
      {"booklet 2Up Converse_Horz",
       with(colourPortrait, {{"PageLayout", "Booklet"}, {"MultipleUp", "2Up"}, {"ImageOrder", "Converse_Horz"}}),
       14012},
      {"booklet 4Up Regular_Vert landscape fold outlines",
       {{"PageLayout", "Booklet"},
        {"MultipleUp", "4Up"},
        {"ImageOrder", "Regular_Vert"},
        {"Orientation", "Landscape"},
        {"BookletFinishing", "Fold"},
        {"DrawOutlines", "On"}},
       14047},
      {"booklet 8Up Converse_Vert landscape fold outlines",
       {{"PageLayout", "Booklet"},
        {"MultipleUp", "8Up"},
        {"ImageOrder", "Converse_Vert"},
        {"Orientation", "Landscape"},
        {"BookletFinishing", "Fold"},
        {"DrawOutlines", "On"}},
       14167},
      {"booklet 6Up, unlisted values count as the first",
       {{"PageLayout", "Booklet"},
        {"MultipleUp", "6Up"},
        {"ImageOrder", "Diagonal"},
        {"Orientation", "Reverse"},
        {"BookletFinishing", "Crease"}},
       14072},
      {"booklet 2Up Regular_Vert",
       with(colourPortrait, {{"PageLayout", "Booklet"}, {"MultipleUp", "2Up"}, {"ImageOrder", "Regular_Vert"}}), 0},
      // Posters.
      {"CPP2NN", with(colourPortrait, {{"PageLayout", "Poster"}, {"PosterMode", "2x2"}, {"PosterCropMarks", "Off"}}),
       21000},
      {"CPP12CR",
       with(
           colourPortrait,
           {{"PageLayout", "Poster"}, {"PosterMode", "1x2"}, {"PosterCropMarks", "On"}, {"ImageRotation", "Portrait"}}),
       21015},
      {"MBL14NR",
       {{"PageLayout", "PosterOnly"},
        {"PosterMode", "1x4"},
        {"OutputColor", "Gray"},
        {"Orientation", "Landscape"},
        {"PosterCropMarks", "Off"},
        {"ImageRotation", "All"}},
       21079},
      {"1x4 with crop marks",
       with(colourPortrait, {{"PageLayout", "Poster"}, {"PosterMode", "1x4"}, {"PosterCropMarks", "On"}}), 0},
      {"4x4: tile code 4", with(colourPortrait, {{"PageLayout", "Poster"}, {"PosterMode", "4x4"}}), 21008},
      // Nothing readable: a grey landscape poster of code 4, unturned.
      {"no settings", {}, 21068},
  };
  for (const PictureCase& c : cases) EXPECT_EQ(Id(c.settings), c.id) << c.what;
  // The cases without a picture, such as 3Up or the 1x4 poster with crop marks, must not have
  // added keys to the maps.
  EXPECT_EQ(picture->LayoutKeyCount(), 680u);
  EXPECT_EQ(picture->PosterKeyCount(), 80u);
}

// The id depends on many features besides the picture's own, such as Orientation and ImageOrder,
// so a redraw tied to its own feature would leave an outdated picture on the page.
TEST_F(LayoutPicture, ThePictureIsRedrawnOnEveryRefresh) {
  Qvpf::CBitmapCtrl_NupBooklet& control = Make();
  EXPECT_TRUE(control.NeedsRedraw(0, false));
  // The base picture redraws only for its own feature's changes.
  Qvpf::CBitmapCtrl plain(&owner, &data, dialog, "BMP_T006_BookletFinishingBitmap");
  EXPECT_FALSE(plain.NeedsRedraw(0, false));
}

}  // namespace
