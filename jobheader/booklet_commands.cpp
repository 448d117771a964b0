// Booklet, trim and fold commands.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "jobheader/pjl_commands.h"

namespace Qvpf {

namespace {

// Whether the job is a booklet that the finisher makes: an unread layout or
// booklet finishing does not say otherwise.
bool IsFinishedBooklet(const CPJLCommand& command) {
  // The two tests are not alike. A layout that is read and is not "Booklet" settles the answer at
  // once, while a layout that cannot be read passes on to the finishing test, where just "Off"
  // refuses.
  std::string keyword;
  if (command.ReadOption("PageLayout", keyword) && keyword != "Booklet") return false;
  return !command.IsOption("BookletFinishing", "Off");
}

// The fold of each folding type, by image position and firm folding:
// inside, outside, firmly inside, firmly outside.
struct FoldRow {
  const char* folding;
  // Indexed as firm * 2 + side, so firm folding (1) on the outside (1) picks entry 3. KeyTable
  // relies on this order.
  const char* values[4];
};
// The C and Z tri-fold rows hold the same pair twice, so firm folding changes nothing for them.
// The folding keywords are compared as written, so their spelling must stay equal to the option's
// keywords.
constexpr FoldRow kFolds[] = {
    {"BiFoldSingle", {"BIFOLDINSIDE", "BIFOLDOUTSIDE", "BIFOLDENHANCEINSIDE", "BIFOLDENHANCEOUTSIDE"}},
    {"BiFoldMutiple",
     {"BIFOLDMULTIINSIDE", "BIFOLDMULTIOUTSIDE", "BIFOLDMULTIENHANCEINSIDE", "BIFOLDMULTIENHANCEOUTSIDE"}},
    {"BiFoldAndStapleMultiple",
     {"BIFOLDMULTIINSIDE", "BIFOLDMULTIOUTSIDE", "BIFOLDMULTIENHANCEINSIDE", "BIFOLDMULTIENHANCEOUTSIDE"}},
    {"CTriFoldSingle", {"LETTERCFOLDINSIDE", "LETTERCFOLDOUTSIDE", "LETTERCFOLDINSIDE", "LETTERCFOLDOUTSIDE"}},
    {"ZTriFoldSingle", {"LETTERZFOLDINSIDE", "LETTERZFOLDOUTSIDE", "LETTERZFOLDINSIDE", "LETTERZFOLDOUTSIDE"}},
};

// The crease of each creasing, by side: inside (or left), outside (or right).
struct CreaseRow {
  const char* crease;
  // sides[i] belongs to values[i]. The ZFoldHalfSheet row names binding edges instead of print
  // sides, because CPJLCommand_FOLD::Make puts the bind edge in the key for that crease.
  const char* sides[2];
  const char* values[2];
};
constexpr CreaseRow kCreases[] = {
    {"BiFold", {"PrintInside", "PrintOutside"}, {"BICREASEINSIDE", "BICREASEOUTSIDE"}},
    {"CFold", {"PrintInside", "PrintOutside"}, {"LETTERCCREASEINSIDE", "LETTERCCREASEOUTSIDE"}},
    {"ZTriFold", {"PrintInside", "PrintOutside"}, {"LETTERZCREASEINSIDE", "LETTERZCREASEOUTSIDE"}},
    {"DoubleGateFold", {"PrintInside", "PrintOutside"}, {"DOUBLEGATECREASEINSIDE", "DOUBLEGATECREASEOUTSIDE"}},
    {"3FoldAccordionFold", {"PrintInside", "PrintOutside"}, {"ACCORDION3CREASEINSIDE", "ACCORDION3CREASEOUTSIDE"}},
    {"DoubleParallelFold", {"PrintInside", "PrintOutside"}, {"PARALLELCREASEINSIDE", "PARALLELCREASEOUTSIDE"}},
    {"4FoldAccordionFold", {"PrintInside", "PrintOutside"}, {"ACCORDION4CREASEINSIDE", "ACCORDION4CREASEOUTSIDE"}},
    {"5FoldAccordionFold", {"PrintInside", "PrintOutside"}, {"ACCORDION5CREASEINSIDE", "ACCORDION5CREASEOUTSIDE"}},
    {"ZFoldHalfSheet", {"LeftTop", "RightBottom"}, {"ZCREASELEFT", "ZCREASERIGHT"}},
};

// Used when ImagePosition cannot be read but FoldingType can. The side is then part of the folding
// keyword itself, and the two multiple folds, which name no side, take the outside value.
constexpr KeywordValue kPlainFolds[] = {
    {"Off", "OFF"},
    {"BiFoldSingleInside", "BIFOLDINSIDE"},
    {"BiFoldSingleOutside", "BIFOLDOUTSIDE"},
    {"BiFoldMutiple", "BIFOLDMULTIOUTSIDE"},
    {"BiFoldAndStapleMultiple", "BIFOLDMULTIOUTSIDE"},
    {"CTriFoldSingleInside", "LETTERCFOLDINSIDE"},
    {"CTriFoldSingleOutside", "LETTERCFOLDOUTSIDE"},
    {"ZTriFoldSingleInside", "LETTERZFOLDINSIDE"},
    {"ZTriFoldSingleOutside", "LETTERZFOLDOUTSIDE"},
};

// There is no entry for "Off"; CPJLCommand_SQFD::Make handles that through SquareFold before it
// uses this table.
constexpr KeywordValue kStrengths[] = {
    {"Stronger", "LEVEL5"}, {"Strong", "LEVEL4"}, {"Normal", "LEVEL3"}, {"Weak", "LEVEL2"}, {"Weaker", "LEVEL1"}};

// Parsing stops at the first character that is not part of a number, so "210.5" gives 210, and
// text without leading digits gives 0.
long ReadNumber(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

}  // namespace

// Maps a key of three fields, each closed by a comma, to the fold value. The list is built on the
// first call and shared from then on. CPJLCommand_FOLD::Make builds its keys in the same form, so
// a change of field order or commas here must be made there too.
const std::vector<std::pair<std::string, std::string>>& CPJLCommand_FOLD::KeyTable() {
  static const std::vector<std::pair<std::string, std::string>> kKeys = [] {
    std::vector<std::pair<std::string, std::string>> keys;
    static constexpr const char* kSides[] = {"PrintInside", "PrintOutside"};
    static constexpr const char* kFirm[] = {"Off", "On"};
    for (const auto& row : kFolds) {
      for (int firm = 0; firm < 2; ++firm) {
        for (int side = 0; side < 2; ++side) {
          // For example "BiFoldSingle,PrintOutside,On," has side 1 and firm 1, so it takes entry 1
          // * 2 + 1 = 3, BIFOLDENHANCEOUTSIDE.
          keys.emplace_back(std::string(row.folding) + "," + kSides[side] + "," + kFirm[firm] + ",",
                            row.values[firm * 2 + side]);
        }
      }
    }
    // The two unused fields stay empty but keep their commas, since the lookup compares whole
    // strings.
    keys.emplace_back("Off,,,", "OFF");
    static constexpr const char* kOrientations[] = {"AlongShortEdge", "AlongLongEdge"};
    for (const auto& row : kCreases) {
      for (int side = 0; side < 2; ++side) {
        for (const char* orientation : kOrientations) {
          // Both orientations of a side lead to the same value. The orientation is still part of
          // the key, so a crease with an unknown orientation finds no entry; the orientation
          // itself is reported by CPJLCommand_FEEDDIRECTION.
          keys.emplace_back(std::string(row.crease) + "," + row.sides[side] + "," + orientation + ",",
                            row.values[side]);
        }
      }
    }
    keys.emplace_back("NoCrease,,,", "OFF");
    return keys;
  }();
  return kKeys;
}

// A job that is not a finished booklet still gets an explicit OFF, whereas PostScript, fax and
// form jobs get no BKLT at all.
void CPJLCommand_BKLT::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  if (!IsFinishedBooklet(*this)) {
    WriteJobAttr(out, "BKLT", "OFF");
    return;
  }
  static constexpr KeywordValue kDivide[] = {
      {"NoSubsets", "NONEDIVIDE"}, {"AutoSubsets", "AUTODIVIDE"}, {"CustomSubsets", "MANUALDIVIDE"}};
  WriteMappedJobAttr(out, "Divide", "BKLT", kDivide);
}

// Gives the number that goes with the division BKLT reports: the booklet limit for automatic
// subsets, the sheet count for custom ones. "NoSubsets" needs no number and writes nothing.
void CPJLCommand_BKDN::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm() || !IsFinishedBooklet(*this)) return;
  std::string divide;
  if (!ReadOption("Divide", divide)) return;
  if (divide == "AutoSubsets") {
    std::string number;
    if (!ReadOption("MaxBookletNumber", number)) return;
    // The number is the part after the last underscore, so a keyword ending in "_10" gives "10". A
    // keyword without an underscore writes nothing.
    const auto underscore = number.rfind('_');
    if (underscore != std::string::npos) WriteJobAttr(out, "BKDN", number.substr(underscore + 1));
  } else if (divide == "CustomSubsets") {
    // The bounds follow from the text length: "-9" and "99" fit in two characters, "-10" and "100"
    // would need three.
    int sheets = 0;
    // The printer takes at most two characters.
    if (ReadInt("SheetsPerSubsets", sheets) && sheets >= -9 && sheets <= 99) {
      WriteJobAttr(out, "BKDN", std::to_string(sheets));
    }
  }
}

void CPJLCommand_BKSG::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm() || !IsFinishedBooklet(*this)) return;
  static constexpr KeywordValue kEdges[] = {{"LeftTop", "LEFT"}, {"RightBottom", "RIGHT"}};
  WriteMappedJobAttr(out, "BindEdge", "BKSG", kEdges);
}

// Reads the paper in two steps: the keyword of StandardPaperSize is itself the name of the feature
// that holds the paper keyword. That keyword is then looked up under PaperSize, whichever feature
// it came from. On false the two outputs are left as they were.
bool CPJLCommand_TRMR::GetBookletSides(long& longer, long& shorter) const {
  std::string feature;
  std::string paper;
  std::vector<std::string> values;
  if (!ReadOption("StandardPaperSize", feature) || !ReadOption(feature.c_str(), paper) ||
      FAILED(manager_->GetOptionAttributeValues("PaperSize", paper.c_str(), "PaperDimension", values)) ||
      values.size() < 2) {
    return false;
  }
  const long a = ReadNumber(values[0]);
  const long b = ReadNumber(values[1]);
  // Sorting the two numbers makes the result independent of the order in which the dimension lists
  // them. GetTrimmedWidth needs the longer side, as that is the one it halves.
  longer = std::max(a, b);
  shorter = std::min(a, b);
  return true;
}

// Returns 0 when the paper or the trim cannot be read. A trim larger than the page gives a
// negative result, so callers must test for more than 0.
std::int32_t CPJLCommand_TRMR::GetTrimmedWidth() const {
  long longer = 0;
  long shorter = 0;
  int trim = 0;
  if (!GetBookletSides(longer, shorter) || !ReadInt("TrimWidth", trim)) return 0;
  // The side is rounded to whole hundreds, then halved, then trimmed. With 42000 and a trim of 3
  // this is 420 / 2 - 3 = 207. The halving drops a remainder: 29700 gives 297 / 2 = 148 before the
  // trim.
  return static_cast<std::int32_t>(((longer + 50) / 100) / 2 - trim);
}

std::int32_t CPJLCommand_TRMR::GetTrimmedHeight() const {
  long longer = 0;
  long shorter = 0;
  int trim = 0;
  if (!GetBookletSides(longer, shorter) || !ReadInt("TrimHeight", trim)) return 0;
  // The shorter side is not halved: 29700 with a trim of 3 gives 297 - 3 = 294.
  return static_cast<std::int32_t>((shorter + 50) / 100 - trim);
}

// Leaves value alone on failure, so the caller's starting value stays in place. The return value
// is what tells a missing bound from a bound of 0.
bool CPJLCommand_TRMR::ReadBound(const char* feature, const char* attribute, std::int32_t& value) const {
  std::vector<std::string> values;
  if (!manager_ || FAILED(manager_->GetFeatureAttributeValues(feature, attribute, values)) || values.empty()) {
    return false;
  }
  value = static_cast<std::int32_t>(ReadNumber(values.front()));
  return true;
}

// A missing bound comes back as 0, the same as a real 0. Where the difference matters, call
// ReadBound, as Make does for the trim position.
std::int32_t CPJLCommand_TRMR::GetMaxValue(const char* feature) const {
  std::int32_t value = 0;
  ReadBound(feature, "*MaxValue:", value);
  return value;
}

std::int32_t CPJLCommand_TRMR::GetMinValue(const char* feature) const {
  std::int32_t value = 0;
  ReadBound(feature, "*MinValue:", value);
  return value;
}

// PostScript jobs are not left out here, unlike in the BKLT, BKDN, BKSG and FOLD commands.
void CPJLCommand_TRMR::Make(std::string& out) {
  if (IsFaxOrForm()) return;
  std::string trim;
  if (!ReadOption("BookletTrim", trim)) return;
  if (trim == "Off") {
    WriteJobAttr(out, "TRMR", "0");
  } else if (trim == "ForeEdgeTrim" || trim == "On") {
    const std::int32_t width = GetTrimmedWidth();
    // A width of 0 also stands for an unreadable paper or trim, so nothing is written then. "TRMR"
    // with "0" comes just from the "Off" branch.
    if (width > 0) WriteJobAttr(out, "TRMR", std::to_string(width));
  } else if (trim == "ThreeEdgeTrim") {
    const std::int32_t width = GetTrimmedWidth();
    const std::int32_t height = GetTrimmedHeight();
    int position = 0;
    ReadInt("AdjustTrimPosition", position);
    // Width and height are judged separately, so one can be written without the other.
    if (width > 0) WriteJobAttr(out, "TRMR", std::to_string(width));
    if (height > 0) WriteJobAttr(out, "TRFW", std::to_string(height));
    // The position is written only inside both of its bounds.
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    // Both bounds must be readable; if either is missing, the position is left out rather than
    // checked on one side.
    if (ReadBound("AdjustTrimPosition", "*MinValue:", minimum) &&
        ReadBound("AdjustTrimPosition", "*MaxValue:", maximum) && minimum <= position && position <= maximum) {
      WriteJobAttr(out, "TROP", std::to_string(position));
    }
  }
}

void CPJLCommand_SQFD::Make(std::string& out) {
  if (IsFaxOrForm()) return;
  std::string fold;
  if (!ReadOption("SquareFold", fold)) return;
  if (fold == "Off") {
    WriteJobAttr(out, "SQFD", "OFF");
    return;
  }
  // Any SquareFold keyword other than "Off" counts as on, and the strength alone decides the
  // value.
  WriteMappedJobAttr(out, "Strength", "SQFD", kStrengths);
}

// Tries three sources in turn: the half-sheet Z-fold, the plain folding keywords, and last a key
// looked up in KeyTable. The first two return early, so the half-sheet fold wins over any folding
// type or crease.
void CPJLCommand_FOLD::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  std::string half_sheet;
  std::string orientation;
  if (ReadOption("ZFoldHalfSheet", half_sheet) && ReadOption("ZFoldHalfSheetOrientation", orientation) &&
      half_sheet == "On" && (orientation == "LeftBind" || orientation == "RightBind")) {
    WriteJobAttr(out, "FOLD", orientation == "LeftBind" ? "ZFOLDLEFT" : "ZFOLDRIGHT");
    return;
  }
  std::string image_position;
  std::string folding;
  const bool has_image_position = ReadOption("ImagePosition", image_position);
  const bool has_folding = ReadOption("FoldingType", folding);
  // Without an image position the key could not name a side, so the folding keyword is looked up
  // whole. An unlisted keyword writes no FOLD.
  if (!has_image_position && has_folding) {
    if (const char* value = FindKeywordValue(kPlainFolds, folding)) WriteJobAttr(out, "FOLD", value);
    return;
  }
  // This key stays in place when no folding or crease is read, or the mode is neither of the two
  // below, and it yields OFF.
  std::string key = "Off,,,";
  std::string mode;
  if (!ReadOption("FoldingBookletFinishingCrease", mode)) mode = "FoldingBookletFinishing";
  if (mode == "FoldingBookletFinishing") {
    if (has_folding) {
      key = folding + ",";
      if (folding == "Off") {
        key += ",,";
      } else {
        std::string firmly;
        if (!ReadOption("FoldFirmly", firmly)) firmly = "Off";
        // For example BiFoldSingle, PrintInside and On give "BiFoldSingle,PrintInside,On,", which
        // KeyTable maps to BIFOLDENHANCEINSIDE.
        key += image_position + "," + firmly + ",";
      }
    }
  } else if (mode == "Crease") {
    std::string crease;
    if (ReadOption("Crease", crease)) {
      // If the orientation or the bind edge cannot be read, the key stays at this one field, such
      // as "CFold,", and matches nothing. The bind edge must be readable for every crease, though
      // its value is used just for ZFoldHalfSheet.
      key = crease + ",";
      std::string crease_orientation;
      std::string bind_edge;
      if (crease == "NoCrease") {
        key += ",,";
      } else if (ReadOption("CreaseOrientation", crease_orientation) &&
                 ReadOption("BindEdge_Crease_ZFoldHalfSheet", bind_edge)) {
        key += (crease == "ZFoldHalfSheet" ? bind_edge : image_position) + "," + crease_orientation + ",";
      }
    }
  }
  // Stays empty when no key matches, and the empty text is then passed on. The keys in the table
  // are distinct, so running on after a match cannot change the value.
  std::string value;
  for (const auto& [known, fold] : KeyTable()) {
    if (known == key) value = fold;
  }
  WriteJobAttr(out, "FOLD", value);
}

void CPJLCommand_FEEDDIRECTION::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  std::string crease;
  std::string orientation;
  if (ReadOption("Crease", crease) && crease != "NoCrease" && ReadOption("CreaseOrientation", orientation)) {
    // Every orientation other than "AlongShortEdge" is reported as LEF.
    WriteSet(out, "FEEDDIRECTION", orientation == "AlongShortEdge" ? "SEF" : "LEF", false);
  }
}

}  // namespace Qvpf
