/*
 * Chooses and places the layers of the mixed-size preview from the current print settings.
 * FillMixSnapshot packs the settings into table indices, Update keeps that snapshot current and
 * asks for a redraw when it differs, and BuildLayers turns it into pictures. A layer is looked up
 * first by a Z-fold key in layerPositions, which the constructor fills, and otherwise by index in
 * a named layer table. BuildLayers adds nothing until Update has stored a first snapshot.
 */
#include "ui/dialogcontrols/mixed_size_layers.h"

#include "platform/window.h"
#include "settings/data_mgr.h"
#include "settings/mix_size_rules.h"
#include "ui/dialogcontrols/mixed_size_tables.h"

namespace Qvpf {
namespace {

// The picture area the layer positions are given in.
constexpr double kMixAreaWidth = 154.0;
constexpr double kMixAreaHeight = 143.0;

// A failed read may have left something in the string, so it is cleared before it is returned.
std::string ReadOr(IDataMgr* data, const char* feature) {
  std::string value;
  if (!data || data->GetCurrentOption(feature, value) != S_OK) value.clear();
  return value;
}

const std::map<std::string, int>& OptionNumbers() {
  static const std::map<std::string, int> numbers = MixSettingNumbers("NUMBER");
  return numbers;
}

const std::map<std::string, int>& RotationNumbers() {
  static const std::map<std::string, int> numbers = MixSettingNumbers("ROTATION");
  return numbers;
}

// The number of a setting's option, or `fallback` when it cannot be read or
// is not in the map.
int NumberOf(IDataMgr* data, const char* feature, const std::map<std::string, int>& numbers, int fallback) {
  std::string option;
  if (!data || data->GetCurrentOption(feature, option) != S_OK) return fallback;
  auto it = numbers.find(option);
  return it == numbers.end() ? fallback : it->second;
}

// The pair group of a paper number (0 A3/A4, 1 B4/B5, 2 Tabloid/Letter, 3
// the 8KAI and 16KAI sizes) and whether it is the large size; -1 without a
// pair (counted as large).
int PairOf(int paper, bool& large) {
  switch (paper) {
    case 1:
      large = false;
      return 2;
    case 3:
      large = true;
      return 2;
    case 8:
      large = true;
      return 0;
    case 9:
      large = false;
      return 0;
    case 12:
      large = true;
      return 1;
    case 13:
      large = false;
      return 1;
    case 257:
    case 282:
      large = true;
      return 3;
    case 258:
    case 283:
      large = false;
      return 3;
    default:
      // Counting an unpaired size as large still gives it sheet, staple and punch indices, while
      // its page index becomes kMixNoIndex.
      large = true;
      return -1;
  }
}

// The size's letters in the Z-fold keys; empty for a size without.
std::string Abbreviation(const std::string& paper) {
  if (paper == "A3" || paper == "A4" || paper == "B4" || paper == "B5") return paper;
  if (paper == "Tabloid") return "L11";
  if (paper == "Letter") return "LT";
  if (paper == "8KAI" || paper == "8KAI_GCO") return "8K";
  if (paper == "16KAI" || paper == "16KAI_GCO") return "16K";
  return {};
}

std::string OrientationLetter(const std::string& option) { return option == "Portrait" ? "p" : "l"; }

}  // namespace

// Settings are reduced to numbers with fallbacks, so one unreadable setting does not fail the
// call. The result is built in a local and assigned whole at the end.
bool FillMixSnapshot(IDataMgr* data, MixSnapshot& snapshot) {
  if (!data) return false;
  const auto& numbers = OptionNumbers();
  const int orientation = NumberOf(data, "Orientation", numbers, 1);
  const int mix = NumberOf(data, "MixPageOrientation", numbers, 1);
  const int paper = NumberOf(data, "PaperSize", numbers, 9);
  const int staple_number = NumberOf(data, "StapleInMenu", numbers, 0);
  const int rotation = NumberOf(data, "ImageRotation", RotationNumbers(), 0);
  const int zfold = NumberOf(data, "ZFoldHalfSheet", numbers, 0) != 0 ? 1 : 0;

  bool is_large = true;
  const int pair = PairOf(paper, is_large);
  const int large = is_large ? 1 : 0;
  int f6 = 0, f8 = 0, f10 = 0;
  // f8 holds the orientation bit of the small size and f10 that of the large one, whichever of the
  // two is current. With a large paper "Orientation" therefore feeds f10 and "MixPageOrientation"
  // f8; with a small paper they swap. f6 follows the current orientation, inverted for large
  // sheets.
  if (is_large) {
    f6 = orientation == 1;
    f10 = orientation != 1;
    f8 = mix != 1;
  } else {
    f6 = f8 = orientation != 1;
    f10 = mix != 1;
  }

  int punch = 0;
  const std::string punch_option = ReadOr(data, "PunchHoleInMenu");
  if (auto it = numbers.find(punch_option); it != numbers.end() && punch_option != "None") {
    punch = it->second == 0 ? 1 : it->second == 2 ? 2 : it->second == 1 ? 3 : 0;
  }
  // The staple table holds per group: none, one staple, two staples.
  int staple_entry = 0;
  if (staple_number == 1 || staple_number == 3) staple_entry = 1;
  if (staple_number == 2 || staple_number == 4) staple_entry = 2;
  const int group = 2 * large + f6;

  MixSnapshot s;
  s.sheetIndex = static_cast<std::uint16_t>(zfold * 4 + large * 2 + f6);
  // The parts occupy separate bits, so the indices run from 0 to 255 without collision. Example:
  // paper 8 with an orientation other than 1, mix 1, rotation 1 and no fold gives pair 0, large 1,
  // f8 0 and f10 1, so 16 + 4 + 1 = 21.
  s.pageIndex =
      pair < 0 ? kMixNoIndex
               : static_cast<std::uint16_t>(zfold * 128 + pair * 32 + large * 16 + f8 * 8 + f10 * 4 + (rotation & 3));
  s.foldIndex = zfold && large && f10 ? 0 : kMixNoIndex;
  // There are three entries per group: a large sheet with f6 set and two staples gives 3 * 3 + 2 =
  // 11, the highest index.
  s.stapleIndex = static_cast<std::uint16_t>(3 * group + staple_entry);
  s.punchIndex = static_cast<std::uint16_t>(large * 8 + f6 * 4 + punch);
  s.applicable = ReadOr(data, "EnableMixSizePrint") == "True" &&
                 (IsCurrentPaperSizeIn(data, kMacroPaperSizeSmall) || IsCurrentPaperSizeIn(data, kMacroPaperSizeBig));
  s.zFoldSide = 0;
  if (zfold) s.zFoldSide = ReadOr(data, "ZFoldHalfSheetOrientation") == "LeftBind" ? 1 : 2;
  snapshot = s;
  return true;
}

CBitmapCtrl_MixBitmap_PLW::CBitmapCtrl_MixBitmap_PLW(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog,
                                                     std::string item)
    : CFinishingBitmap(owner_info, data_mgr, dialog, std::move(item)) {
  RECT client{};
  if (controlWindow && GetClientRect(controlWindow, &client)) {
    // Example: a client area 308 wide gives 154 / 308 = 0.5. An empty side would divide by zero,
    // so it leaves the scale untouched.
    if (client.right > client.left) scaleX = kMixAreaWidth / (client.right - client.left);
    if (client.bottom > client.top) scaleY = kMixAreaHeight / (client.bottom - client.top);
  }
  for (std::size_t i = 0; i < kMixKeyRowsCount; ++i) {
    const NumberRow& row = kMixKeyRows[i];
    // Rows of other tables, or without exactly three numbers, are skipped; the numbers are
    // picture, x and y. For a repeated key the later row wins.
    if (std::string_view(row.table) != "ZFOLD_KEY" || row.count != 3) continue;
    MixLayer& layer = layerPositions[row.key];
    layer = MixLayer{static_cast<DWORD>(row.values[0]), static_cast<int>(row.values[1]),
                     static_cast<int>(row.values[2]), 3};
  }
}

CBitmapCtrl_MixBitmap_PLW::~CBitmapCtrl_MixBitmap_PLW() {
  mixSnapshot.reset();
  layerPositions.clear();
}

LRESULT CBitmapCtrl_MixBitmap_PLW::Update(CMsgInfo&) {
  GetDisplayFlags();
  // The first snapshot is stored before the window is subclassed, since BuildLayers has nothing to
  // work from without it. If it cannot be filled, the next Update tries again.
  if (!mixSnapshot) {
    auto first = std::make_unique<MixSnapshot>();
    if (!FillMixSnapshot(dataMgr, *first)) return 0;
    mixSnapshot = std::move(first);
  }
  SubclassWindow();
  ApplyDisplayState();
  MixSnapshot now;
  if (FillMixSnapshot(dataMgr, now) && !(now == *mixSnapshot)) {
    *mixSnapshot = now;
    if (controlWindow) {
      RedrawWindow(controlWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_FRAME);
    }
  }
  return 1;
}

bool CBitmapCtrl_MixBitmap_PLW::AddKeyLayer(bool rule, const std::string& key) {
  if (!rule) return false;
  auto it = layerPositions.find(key);
  if (it == layerPositions.end()) return false;
  AddLayer(it->second.picture, it->second.x, it->second.y);
  return true;
}

bool CBitmapCtrl_MixBitmap_PLW::AddTableLayer(const char* table, std::uint32_t index) {
  const LayerRow* row = FindMixLayerTable(table).At(index);
  if (!row) return false;
  AddLayer(row->picture, row->x, row->y);
  return true;
}

bool CBitmapCtrl_MixBitmap_PLW::BuildLayers() {
  if (!mixSnapshot) return false;
  const MixSnapshot& s = *mixSnapshot;
  const std::string orientation = ReadOr(dataMgr, "Orientation");
  if (!s.applicable) return AddTableLayer("MIX_BASE", orientation == "Portrait" ? 0 : 1);

  const std::string paper = ReadOr(dataMgr, "PaperSize");
  const std::string mix = ReadOr(dataMgr, "MixPageOrientation");
  const std::string rotation = ReadOr(dataMgr, "ImageRotation");
  const bool large = IsCurrentPaperSizeIn(dataMgr, kMacroPaperSizeBig);
  const bool small = IsCurrentPaperSizeIn(dataMgr, kMacroPaperSizeSmall);
  // Z-folded sheets without staples or punching have layers of their own.
  const bool rule =
      s.zFoldSide != 0 && ReadOr(dataMgr, "StapleInMenu") == "Off" && ReadOr(dataMgr, "PunchHoleInMenu") == "None";
  // Sheet keys begin with this letter: on side 1 a large portrait sheet gives "lpl" for layer 0
  // and "lbp" for layer 2, a small one "lsp" and "lpu".
  const std::string side = s.zFoldSide == 1 ? "l" : "r";
  const std::string o = OrientationLetter(orientation);
  std::string pair;
  FindMixSizePairPaper(paper, pair);

  // A layer that cannot be added clears this flag but does not stop the ones after it. An unused
  // fold mark clears it too, so true means that all eight layers were placed.
  bool all = true;
  // 0: the first sheet.
  if (!AddKeyLayer(rule, side + (large ? o + "l" : "s" + o))) all &= AddTableLayer("MIX_SHEET1", s.sheetIndex);
  // 1: the pages of the paired size.
  if (s.pageIndex == kMixNoIndex) {
    all = false;
  } else {
    // Example: side 1, portrait, pair A4, a landscape mix and rotation "All" give "lA4plr". The
    // final "r" is added when the rotation names this size's orientation or is "All".
    const std::string key =
        side + Abbreviation(pair) + o + OrientationLetter(mix) + (rotation == mix || rotation == "All" ? "r" : "");
    if (!AddKeyLayer(rule, key)) all &= AddTableLayer("MIX_PAIRED", s.pageIndex);
  }
  // 2: the second sheet.
  if (!AddKeyLayer(rule, side + (small ? o + "u" : "b" + o))) all &= AddTableLayer("MIX_SHEET2", s.sheetIndex);
  // 3: the pages laid over the large sheet.
  all &= s.pageIndex != kMixNoIndex && AddTableLayer("MIX_OVERLAY", s.pageIndex);
  // 4: the pages of the current size.
  if (s.pageIndex == kMixNoIndex) {
    all = false;
  } else {
    const std::string key = side + Abbreviation(paper) + o + (rotation == orientation || rotation == "All" ? "r" : "");
    if (!AddKeyLayer(rule, key)) all &= AddTableLayer("MIX_CURRENT", s.pageIndex);
  }
  // 5: the Z-fold mark (staples and punching do not matter here).
  if (!AddKeyLayer(large && s.zFoldSide != 0, side + o)) {
    // Small sheets and unfolded paper come here too; their foldIndex is kMixNoIndex, so no mark is
    // added.
    all &= s.foldIndex != kMixNoIndex && AddTableLayer("MIX_ZFOLD", s.foldIndex);
  }
  // 6 and 7: staples and punch holes.
  all &= AddTableLayer("MIX_STAPLE", s.stapleIndex);
  all &= AddTableLayer("MIX_PUNCH", s.punchIndex);
  return all;
}

}  // namespace Qvpf
