/*
 * Turns the current finishing options into keys of the picture table and returns one picture
 * number for each of the two summaries. Both GetBitmapId methods refresh secondPattern first,
 * because ZFoldSide reads it. They then go through the settings in a fixed precedence and stop at
 * the first case that applies, so the order of the tests decides which setting is shown when
 * several are on. A lookup without a matching row ends as 0.
 */
#include "ui/controls/finisher_summary_bitmap.h"

#include "settings/data_mgr.h"
#include "ui/controls/finisher_pictures.h"

namespace Qvpf {

const PictureRow* FindFinisherPicture(std::string_view table, std::string_view key1, const char* key2) {
  for (std::size_t i = 0; i < kFinisherPictureRowsCount; ++i) {
    const PictureRow& row = kFinisherPictureRows[i];
    // The first match wins, so a row with an empty key2 hides more specific rows placed after it.
    if (table == row.table && key1 == row.key1 && (!key2 || *row.key2 == '\0' || std::string_view(key2) == row.key2))
      return &row;
  }
  return nullptr;
}

std::size_t CountFinisherPictureRows(std::string_view table) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < kFinisherPictureRowsCount; ++i)
    if (table == kFinisherPictureRows[i].table) ++count;
  return count;
}

namespace {

int First(const PictureRow* row) { return row ? row->first : 0; }

// The left or right picture of a row, by the binding side.
int BySide(const PictureRow* row, char side) {
  if (!row) return 0;
  return side == 'L' ? row->first : side == 'R' ? row->second : 0;
}

}  // namespace

std::string CBitmapCtrl_FinisherSummary::Current(const char* feature) const {
  std::string option;
  if (dataMgr->GetCurrentOption(feature, option) != S_OK) option.clear();
  return option;
}

bool CBitmapCtrl_FinisherSummary::Is(const char* feature, const char* option) const {
  return IsFeatureOption(dataMgr, feature, option);
}

void CBitmapCtrl_FinisherSummary::RefreshSecondPattern() {
  secondPattern =
      Is("pfsst_MixSizeSettingPattern", "Second") && Is("FitToOrientation", "On") && Is("EnableMixSizePrint", "True")
          ? 1
          : 0;
}

char CBitmapCtrl_FinisherSummary::ZFoldSide() const {
  // The second pattern counts as left binding whatever the orientation setting says.
  if (secondPattern || Is("ZFoldHalfSheetOrientation", "LeftBind")) return 'L';
  if (Is("ZFoldHalfSheetOrientation", "RightBind")) return 'R';
  return 0;
}

int CBitmapCtrl_FinisherSummaryA::GetBitmapId() {
  RefreshSecondPattern();
  std::string position;
  const bool has_position = dataMgr->GetCurrentOption("ImagePosition", position) == S_OK;
  const bool folding = !Is("FoldingType", "Off");
  if (!has_position && folding) return First(FindFinisherPicture("FOLD_PLAIN", Current("FoldingType")));
  std::string orientation;
  // Creasing counts only while CreaseOrientation can be read; its value is not used.
  const bool crease = !Is("Crease", "NoCrease") && dataMgr->GetCurrentOption("CreaseOrientation", orientation) == S_OK;
  if (has_position && (folding || crease)) {
    const std::string folding_type = Current("FoldingType");
    const std::string crease_type = Current("Crease");
    for (std::size_t i = 0; i < kFinisherPictureRowsCount; ++i) {
      const PictureRow& row = kFinisherPictureRows[i];
      if (std::string_view(row.table) != "FOLD_POSITION") continue;
      // A row is held against the crease type or the folding type by its key1. When both are set,
      // the order of the rows decides which one is shown.
      const std::string& value = std::string_view(row.key1) == "Crease" ? crease_type : folding_type;
      if (value != row.key2) continue;
      // A negative number marks a row whose picture depends on the binding edge instead of the
      // printed side.
      if (row.first < 0) return First(FindFinisherPicture("ZFOLD_CREASE", Current("BindEdge_Crease_ZFoldHalfSheet")));
      if (position == "PrintInside") return row.first;
      if (position == "PrintOutside") return row.second;
      return 0;
    }
    // Folding or creasing without a row shows nothing; it does not fall through to the staples.
    return 0;
  }
  const std::string staple = Current("StapleInMenu");
  const bool no_punch = Is("PunchHoleInMenu", "None");
  if (Is("ZFoldHalfSheet", "On")) {
    std::string key;
    if (staple == "Off")
      key = no_punch ? "NoPunch" : "Punch";
    else if (staple == "Staple1")
      key = Is("EnableMixSizePrint", "True") ? "Mix" : Current("1Staple");
    // For other staple options the key stays empty. It is not null, so it matches only rows whose
    // key2 is empty too.
    return BySide(FindFinisherPicture("ZFOLD_STAPLE", staple, key.c_str()), ZFoldSide());
  }
  if (!Is("BookletFinishing", "Off")) return First(FindFinisherPicture("BOOKLET", Current("BookletFinishing")));
  // Collation is shown only when there is neither a staple nor a punch.
  if (staple == "Off") return no_punch ? First(FindFinisherPicture("COLLATE", Current("Collate"))) : 0;
  const PictureRow* key = FindFinisherPicture("STAPLE_KEY", staple);
  if (!key) return 0;
  // The lookup takes two steps: the STAPLE_KEY row names a setting in its key2, and that setting's
  // current option is the second key here.
  return First(FindFinisherPicture("STAPLE", staple, Current(key->key2).c_str()));
}

int CBitmapCtrl_FinisherSummaryB::GetBitmapId() {
  RefreshSecondPattern();
  const std::string holes = Current("HolePunchingSettings");
  const bool no_punch = Is("PunchHoleInMenu", "None");
  if (Is("ZFoldHalfSheet", "On")) {
    if (no_punch) return 0;
    return BySide(FindFinisherPicture("ZFOLD_PUNCH", holes), ZFoldSide());
  }
  if (no_punch) return 0;
  int set = First(FindFinisherPicture("PUNCH_SET", holes));
  // With the hole setting at "None", an active coil punch still gets set 1, except in the "QV"
  // feature set.
  if (set == 0 && !Is("pfsst_FeatureSet", "QV") && holes == "None" &&
      (Is("CoilPunch", "True") || Is("CoilPunchPro", "True"))) {
    set = 1;
  }
  if (set == 0) return 0;
  return First(FindFinisherPicture("PUNCH", std::to_string(set), Current("2Staple").c_str()));
}

}  // namespace Qvpf
