// The page-layout picture: the id of the picture that shows pages per sheet,
// a booklet or a poster for the current settings.  The two key maps and the
// booklet table are generated from the rules by which the pictures of the
// layout library are numbered, not written out.
#include <array>
#include <string_view>

#include "settings/data_mgr.h"
#include "ui/dialogcontrols/dialog_controls.h"

namespace Qvpf {
namespace {

constexpr int kFirstBookletId = 40028;
constexpr int kFirstNupId = 40300;
constexpr int kFirstPosterId = 21000;
constexpr int kFirstBookletNupId = 14000;
constexpr int kBookletFoldId = 40284;
constexpr int kBookletFoldAndStapleId = 40285;

// The sheet letters of "MultipleUp", in the order the pictures are numbered.
struct SheetLetter {
  const char* option;
  char letter;
};
constexpr SheetLetter kSheetLetters[] = {{"None", '1'}, {"2Up", '2'}, {"4Up", '4'},  {"6Up", '6'},
                                         {"8Up", '8'},  {"9Up", '9'}, {"16Up", 'A'}, {"32Up", 'C'}};

// Booklet keys: colour, fold, orientation, binding edge, subsets, staple,
// rotation, then an optional outline "B".  The id adds one weight per
// letter that is not the first of its pair.
void FillBookletKeys(std::map<std::string, int>& map) {
  for (int n = 0; n < 256; ++n) {
    const bool colour = n & 128, orientation = n & 64, fold = n & 32, edge = n & 16, subsets = n & 8, staple = n & 4,
               rotation = n & 2, outline = n & 1;
    std::string key{colour ? 'M' : 'C',  fold ? 'H' : 'B',   orientation ? 'L' : 'P', edge ? 'R' : 'L',
                    subsets ? 'S' : 'C', staple ? 'H' : 'N', rotation ? 'R' : 'N'};
    if (outline) key += 'B';
    map.emplace(std::move(key), kFirstBookletId + n);
  }
}

// N-up keys: colour, sheet letter, orientation, order, outline, rotation,
// numbered in that order of enumeration; one page per sheet has "NN" for
// order and outline, two pages only the orders "N" and "R".
void FillNupKeys(std::map<std::string, int>& map) {
  int id = kFirstNupId;
  for (char colour : {'C', 'M'}) {
    for (const SheetLetter& sheet : kSheetLetters) {
      const std::string_view orders = sheet.letter == '1' ? "" : sheet.letter == '2' ? "NR" : "NCRQ";
      for (char orientation : {'P', 'L'}) {
        const std::string head{colour, sheet.letter, orientation};
        if (orders.empty()) {
          for (char rotation : {'N', 'R'}) map.emplace(head + "NN" + rotation, id++);
          continue;
        }
        for (char order : orders)
          for (char outline : {'N', 'B'})
            for (char rotation : {'N', 'R'}) map.emplace(head + order + outline + rotation, id++);
      }
    }
  }
}

// Poster keys: "CP" or "MB", orientation, tile code, crop marks, rotation;
// the one-row posters of three and four tiles have no crop-mark pictures.
void FillPosterKeys(std::map<std::string, int>& map) {
  int id = kFirstPosterId;
  for (const char* colour : {"CP", "MB"}) {
    for (char orientation : {'P', 'L'}) {
      for (const char* tiles : {"2", "3", "4", "12", "13", "14"}) {
        const std::string_view code = tiles;
        const std::string_view marks = code == "13" || code == "14" ? "N" : "NC";
        for (char mark : marks)
          for (char rotation : {'N', 'R'})
            map.emplace(std::string(colour) + orientation + tiles + mark + rotation, id++);
      }
    }
  }
}

// The booklet table: index ((((m × 4 + o) × 2 + r) × 3 + f) × 2 + d); the
// pairs of sheets and orders with pictures are numbered k = 0, 1, ... and
// hold 14000 + 12 k + the twelve running numbers of r, f and d; two-up
// booklets have no vertical orders.
constexpr std::array<int, CBitmapCtrl_NupBooklet::kBookletNupTableSize> MakeBookletNupTable() {
  std::array<int, CBitmapCtrl_NupBooklet::kBookletNupTableSize> table{};
  int pair = 0;
  for (int m = 0; m < 4; ++m) {
    for (int o = 0; o < 4; ++o) {
      const bool vertical = o == 1 || o == 3;
      if (m == 0 && vertical) continue;
      for (int entry = 0; entry < 12; ++entry)
        table[static_cast<std::size_t>((m * 4 + o) * 12 + entry)] = kFirstBookletNupId + 12 * pair + entry;
      ++pair;
    }
  }
  return table;
}
constexpr auto kBookletNupTable = MakeBookletNupTable();

// The index of a setting's value in a fixed list; 0 when it is not listed.
template <std::size_t N>
int IndexOf(const std::string& value, const char* const (&list)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (value == list[i]) return static_cast<int>(i);
  return 0;
}

}  // namespace

CBitmapCtrl_NupBooklet::CBitmapCtrl_NupBooklet(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog,
                                               std::string item)
    : bases::CBitmapCtrl(owner_info, data_mgr, dialog, std::move(item)) {
  FillBookletKeys(layoutMap);
  FillNupKeys(layoutMap);
  FillPosterKeys(posterMap);
}

CBitmapCtrl_NupBooklet::~CBitmapCtrl_NupBooklet() {
  layoutMap.clear();
  posterMap.clear();
}

int CBitmapCtrl_NupBooklet::LayoutId(const std::string& key) const {
  const auto it = layoutMap.find(key);
  return it == layoutMap.end() ? 0 : it->second;
}

int CBitmapCtrl_NupBooklet::PosterId(const std::string& key) const {
  const auto it = posterMap.find(key);
  return it == posterMap.end() ? 0 : it->second;
}

int CBitmapCtrl_NupBooklet::BookletNupEntry(std::size_t index) {
  return index < kBookletNupTable.size() ? kBookletNupTable[index] : 0;
}

std::string CBitmapCtrl_NupBooklet::Current(const char* feature) const {
  std::string option;
  if (!dataMgr || dataMgr->GetCurrentOption(feature, option) != S_OK) option.clear();
  return option;
}

bool CBitmapCtrl_NupBooklet::Is(const char* feature, const char* option) const {
  return dataMgr && IsFeatureOption(dataMgr, feature, option);
}

char CBitmapCtrl_NupBooklet::ColourLetter() const { return Is("OutputColor", "Auto") ? 'C' : 'M'; }

char CBitmapCtrl_NupBooklet::OrientationLetter() const { return Is("Orientation", "Portrait") ? 'P' : 'L'; }

// "R" when the pages turn with the sheet: the rotation names the
// orientation, or is "All".  An unreadable setting turns nothing.
char CBitmapCtrl_NupBooklet::RotationLetter() const {
  std::string rotation, orientation;
  if (!dataMgr || dataMgr->GetCurrentOption("ImageRotation", rotation) != S_OK) return 'N';
  if (rotation == "All") return 'R';
  if (dataMgr->GetCurrentOption("Orientation", orientation) != S_OK) return 'N';
  return rotation == orientation ? 'R' : 'N';
}

int CBitmapCtrl_NupBooklet::GetBitmapId() {
  const std::string layout = Current("PageLayout");
  if (layout == "None") return GetNupBitmapId();
  if (layout != "Booklet") return GetPosterBitmapId();
  for (const char* sheets : {"2Up", "4Up", "6Up", "8Up"})
    if (Is("MultipleUp", sheets)) return GetBookletNupBitmapId();
  return GetBookletBitmapId();
}

int CBitmapCtrl_NupBooklet::GetNupBitmapId() {
  if (Is("IsOpenBookletCreationDialog", "True") && Is("BookletLayout", "Off")) {
    if (Is("BookletFinishing", "Fold")) return kBookletFoldId;
    if (Is("BookletFinishing", "FoldAndStaple")) return kBookletFoldAndStapleId;
  }
  const std::string sheets = Current("MultipleUp");
  std::string key(1, ColourLetter());
  for (const SheetLetter& sheet : kSheetLetters) {
    if (sheets == sheet.option) {
      key += sheet.letter;
      break;
    }
  }
  key += OrientationLetter();
  if (sheets == "None") {
    key += "NN";
  } else {
    const std::string order = Current("ImageOrder");
    char letter = 'N';
    if (sheets == "2Up") {
      if (order == "Converse_Horz") letter = 'R';
    } else if (order == "Regular_Vert") {
      letter = 'C';
    } else if (order == "Converse_Horz") {
      letter = 'R';
    } else if (order == "Converse_Vert") {
      letter = 'Q';
    }
    key += letter;
    key += Is("DrawOutlines", "On") ? 'B' : 'N';
  }
  key += RotationLetter();
  return LayoutId(key);
}

int CBitmapCtrl_NupBooklet::GetBookletBitmapId() {
  const bool staple = Is("BookletFinishing", "FoldAndStaple");
  const bool fold = staple || Is("BookletFinishing", "Fold");
  std::string key{ColourLetter(),
                  fold ? 'H' : 'B',
                  OrientationLetter(),
                  Is("BindEdge", "LeftTop") ? 'L' : 'R',
                  Is("Divide", "NoSubsets") ? 'C' : 'S',
                  staple ? 'H' : 'N',
                  RotationLetter()};
  if (Is("DrawOutlines", "On")) key += 'B';
  return LayoutId(key);
}

int CBitmapCtrl_NupBooklet::GetPosterBitmapId() {
  const std::string mode = Current("PosterMode");
  const char* tiles = mode == "1x2"   ? "12"
                      : mode == "1x3" ? "13"
                      : mode == "1x4" ? "14"
                      : mode == "2x2" ? "2"
                      : mode == "3x3" ? "3"
                                      : "4";
  std::string key = Is("OutputColor", "Auto") ? "CP" : "MB";
  key += OrientationLetter();
  key += tiles;
  key += Is("PosterCropMarks", "On") ? 'C' : 'N';
  key += RotationLetter();
  return PosterId(key);
}

int CBitmapCtrl_NupBooklet::GetBookletNupBitmapId() {
  static const char* const kSheets[] = {"2Up", "4Up", "6Up", "8Up"};
  static const char* const kOrders[] = {"Regular_Horz", "Regular_Vert", "Converse_Horz", "Converse_Vert"};
  static const char* const kOrientations[] = {"Portrait", "Landscape"};
  static const char* const kFinishings[] = {"Off", "FoldAndStaple", "Fold"};
  static const char* const kOutlines[] = {"Off", "On"};
  const int m = IndexOf(Current("MultipleUp"), kSheets);
  const int o = IndexOf(Current("ImageOrder"), kOrders);
  const int r = IndexOf(Current("Orientation"), kOrientations);
  const int f = IndexOf(Current("BookletFinishing"), kFinishings);
  const int d = IndexOf(Current("DrawOutlines"), kOutlines);
  return BookletNupEntry(static_cast<std::size_t>((((m * 4 + o) * 2 + r) * 3 + f) * 2 + d));
}

}  // namespace Qvpf
