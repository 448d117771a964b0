/*
 * Turns staple, punch and layout settings, read as keywords through the device model manager, into
 * the printer's position and count words. The getters for holes, punch location and staple
 * position share one pattern: clear the output, read the governing setting, look up or choose a
 * word, and return whether one was found. Mixed-size jobs take their words from page size, bind
 * pattern and orientation, other jobs from the edge or corner setting. No result is kept between
 * calls, so each call reads the settings again and needs the manager to be still valid.
 */
#include "jobheader/finishing_position.h"

#include "jobheader/pjl_command.h"

namespace Qvpf {

// A null manager counts as a failed read. The keyword is cleared again after a failure, so nothing
// a failed call may have stored reaches the caller.
bool CFinishingPosition::Read(const char* feature, std::string& keyword) const {
  keyword.clear();
  if (manager_ && SUCCEEDED(manager_->GetOptionString(feature, keyword))) return true;
  keyword.clear();
  return false;
}

bool CFinishingPosition::Is(const char* feature, const char* keyword) const {
  std::string value;
  return Read(feature, value) && value == keyword;
}

bool CFinishingPosition::GetPunchHoles(std::string& word) const {
  static constexpr KeywordValue kHoles[] = {
      {"2Hole", "TWO"}, {"3Hole", "THREE"}, {"4Hole", "FOUR"}, {"CoilPunch", "COIL"}, {"CoilPunchTab", "COIL"}};
  word.clear();
  std::string punch;
  // Both coil keywords give "COIL". A keyword outside the table leaves the word empty, which makes
  // the result false.
  if (Read("PunchHoleInMenu", punch)) {
    if (const char* value = FindKeywordValue(kHoles, punch)) word = value;
  }
  return !word.empty();
}

bool CFinishingPosition::IsMixedSizeEnabled() const { return Is("EnableMixSizePrint", "True"); }

bool CFinishingPosition::IsLargeMixedSize() const {
  std::string size;
  if (!Read("MixPageSize_RM", size)) return false;
  return size == "A3" || size == "B4" || size == "Tabloid" || size == "8KAI" || size == "8KAI_GCO";
}

bool CFinishingPosition::IsSecondBindPattern() const {
  std::string pattern;
  std::string fit;
  return Read("pfsst_MixSizeSettingPattern", pattern) && Read("FitToOrientation", fit) && pattern == "Second" &&
         fit == "On";
}

// An unreadable Orientation counts as portrait. The four layouts then flip the answer: "Portrait"
// with "2Up" gives false, another orientation with "2Up" gives true.
bool CFinishingPosition::IsPortraitSheet() const {
  bool portrait = true;
  std::string value;
  if (Read("Orientation", value)) portrait = value == "Portrait";
  // These layouts turn the sheet.
  if (Read("MultipleUp", value) && (value == "2Up" || value == "6Up" || value == "8Up" || value == "32Up")) {
    portrait = !portrait;
  }
  return portrait;
}

// Leaves the word as it was when Orientation cannot be read, so callers clear it first to be able
// to notice that.
void CFinishingPosition::ByOrientation(const char* portrait, const char* other, std::string& word) const {
  std::string orientation;
  if (Read("Orientation", orientation)) word = orientation == "Portrait" ? portrait : other;
}

void CFinishingPosition::EdgeWord(const char* const (&words)[4], std::string& word) const {
  static constexpr const char* kEdges[] = {"P_L_L_T", "P_T_L_R", "P_B_L_L", "P_R_L_B"};
  std::string edge;
  if (!Read("2Staple", edge)) return;
  // The index ties the two tables together: "P_T_L_R" is entry 1, which is "TOP" for punching and
  // "TOPDUAL" for two staples. An unlisted edge leaves the word unchanged.
  for (int i = 0; i < 4; ++i) {
    if (edge == kEdges[i]) word = words[i];
  }
}

bool CFinishingPosition::GetPunchLocation(std::string& word) const {
  word.clear();
  std::string punch;
  if (!Read("PunchHoleInMenu", punch)) return false;
  if (punch == "None") {
    word = "NONE";
    return true;
  }
  std::string mixed_size;
  if (IsMixedSizeEnabled() && Read("MixPageSize_RM", mixed_size)) {
    // A large size goes to the left edge whatever the bind pattern and orientation say, so it must
    // be tested before them.
    if (IsLargeMixedSize()) {
      word = "LEFT";
      return true;
    }
    if (IsSecondBindPattern()) {
      word = "TOP";
      return true;
    }
    ByOrientation("TOP", "BOTTOM", word);
    // An empty word here means Orientation could not be read; the plain edge setting then decides.
    if (!word.empty()) return true;
  }
  static constexpr const char* kPunchEdges[] = {"LEFT", "TOP", "BOTTOM", "RIGHT"};
  EdgeWord(kPunchEdges, word);
  return !word.empty();
}

bool CFinishingPosition::GetStaplePosition(std::string& word) const {
  word.clear();
  std::string staple;
  if (!Read("StapleInMenu", staple)) return false;
  if (staple == "Off") {
    word = "NONE";
    return true;
  }
  const bool one = staple == "Staple1" || staple == "Stapless1";
  const bool two = staple == "Staple2" || staple == "Stapless2";
  const bool four = staple == "Staple4";
  if (IsMixedSizeEnabled()) {
    // The second bind pattern goes before the handlers by staple count, which do not look at
    // BindPosition.
    if (IsSecondBindPattern()) {
      GetBindPatternStaplePosition(staple, word);
    } else if (one) {
      GetMixedOneStaplePosition(word);
    } else if (two) {
      GetMixedTwoStaplePosition(word);
    } else if (four) {
      GetMixedFourStaplePosition(word);
    }
  } else if (one) {
    GetOneStaplePosition(word);
  } else if (two) {
    GetTwoStaplePosition(word);
  } else if (four) {
    GetFourStaplePosition(word);
  }
  return !word.empty();
}

void CFinishingPosition::GetMixedOneStaplePosition(std::string& word) const {
  word.clear();
  ByOrientation("TOPLEFT", "BOTTOMLEFT", word);
}

void CFinishingPosition::GetMixedTwoStaplePosition(std::string& word) const {
  word.clear();
  if (IsLargeMixedSize()) {
    word = "LEFTDUAL";
    return;
  }
  ByOrientation("TOPDUAL", "BOTTOMDUAL", word);
}

void CFinishingPosition::GetMixedFourStaplePosition(std::string& word) const {
  word.clear();
  if (IsLargeMixedSize()) {
    word = "LEFTQUAD";
    return;
  }
  ByOrientation("TOPQUAD", "BOTTOMQUAD", word);
}

void CFinishingPosition::GetBindPatternStaplePosition(const std::string& staple, std::string& word) const {
  const bool one = staple == "Staple1" || staple == "Stapless1";
  const bool large = IsLargeMixedSize();
  // An unreadable BindPosition takes the else branch. One staple on a large size gives "TOPLEFT"
  // for Pattern1 and "BOTTOMLEFT" otherwise; the dual words are the same in both branches.
  if (Is("BindPosition", "Pattern1")) {
    word = one ? (large ? "TOPLEFT" : "TOPRIGHT") : (large ? "LEFTDUAL" : "TOPDUAL");
  } else {
    word = one ? (large ? "BOTTOMLEFT" : "TOPLEFT") : (large ? "LEFTDUAL" : "TOPDUAL");
  }
}

void CFinishingPosition::GetOneStaplePosition(std::string& word) const {
  word.clear();
  std::string position;
  if (!Read("1Staple", position)) return;
  // This corner alone depends on how the sheet lies: "Portrait" without a turning layout gives
  // "TOPLEFT", with "2Up" it gives "BOTTOMLEFT".
  if (position == "P_TL_L_TL") {
    word = IsPortraitSheet() ? "TOPLEFT" : "BOTTOMLEFT";
    return;
  }
  static constexpr KeywordValue kPositions[] = {
      {"P_TL_L_TR", "TOPLEFT"}, {"P_BL_L_TL", "BOTTOMLEFT"}, {"P_TR_L_BR", "TOPRIGHT"}, {"P_BR_L_BL", "BOTTOMRIGHT"}};
  if (const char* value = FindKeywordValue(kPositions, position)) word = value;
}

void CFinishingPosition::GetTwoStaplePosition(std::string& word) const {
  word.clear();
  static constexpr const char* kWords[] = {"LEFTDUAL", "TOPDUAL", "BOTTOMDUAL", "RIGHTDUAL"};
  EdgeWord(kWords, word);
}

void CFinishingPosition::GetFourStaplePosition(std::string& word) const {
  word.clear();
  static constexpr const char* kWords[] = {"LEFTQUAD", "TOPQUAD", "BOTTOMQUAD", "RIGHTQUAD"};
  EdgeWord(kWords, word);
}

}  // namespace Qvpf
