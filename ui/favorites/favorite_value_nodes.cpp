/*
 * Turns the values of the selected favourite into the texts its tree shows, one GetDisplayText for
 * each kind of node. The usual path is a label for the feature, then the value and its is-default
 * flag from the cache, then formatting or an option-name lookup, and last Compose, which joins the
 * parts and puts "*" before a value that differs from its default. Compose also raises the node's
 * non-default flag, so asking for a text changes the node. Some nodes also read "Units",
 * "MultipleUp" or "FinishingSize" from the current settings, so the favourite must be applied
 * there while texts are made.
 */
#include "ui/favorites/favorite_value_nodes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/hex_text.h"
#include "common/number_text.h"
#include "common/text_transform.h"
#include "settings/data_mgr.h"
#include "settings/finishing_size_helpers.h"
#include "settings/mix_size_rules.h"
#include "settings/paper_helpers.h"
#include "ui/controls/unit_length.h"
#include "ui/favorites/favorite_editor.h"
#include "ui/specialpages/sp_display_info.h"
#include "ui/specialpages/sp_element.h"

namespace Qvpf {
namespace {

constexpr UINT kNoHeaderFooterFont = 20540;
constexpr int kUnitMillimetre = 1;
constexpr int kUnitInch = 2;

std::u16string Wide(const std::string& text) { return Utf8ToWide(text); }

bool IsOneOf(const std::string& value, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* name) { return value == name; });
}

// The negation is done in 64 bits, so each 32-bit input has a magnitude, even the smallest int.
// INT64_MIN itself must not be passed.
std::uint64_t Magnitude(std::int64_t value) { return static_cast<std::uint64_t>(value < 0 ? -value : value); }

// The text of a length in "Units": inches with two decimals, millimetres
// with one, nothing for another unit.
std::u16string FormatInUnits(IDataMgr* data_mgr, std::uint64_t millimetres, bool negative) {
  std::string units;
  if (data_mgr->GetCurrentOption("Units", units) != S_OK) return {};
  if (units == "Inches") return FormatFavoriteLength(millimetres, negative, 2, kUnitInch);
  if (units == "Millimeter") return FormatFavoriteLength(millimetres, negative, 1, kUnitMillimetre);
  return {};
}

std::u16string Decimal(std::int64_t value) { return Wide(std::to_string(value)); }

// The sign comes separately because the whole part alone can lose it: magnitude 5 with the
// negative flag gives "-0.05".
std::u16string FixedTwo(bool negative, std::uint64_t magnitude) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%s%llu.%02llu", negative ? "-" : "",
                static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
  return Wide(buffer);
}

// The number groups of the integer features.
struct NumberGroup {
  // Digits shown after the decimal point.
  int decimals;
  // Multiplier that brings stored integers of different steps to the one scale
  // FormatFavoriteLength takes: 5 in a group of factor 100 and 50 in a group of factor 10 both
  // become 500.
  int factor;
};

// Returns false and leaves the group untouched for a feature that is not a length;
// FormatFavoriteNumber then writes the integer by the other rules.
bool LengthGroup(const std::string& feature, NumberGroup& group) {
  static const char* const kTenths[] = {"LeftRightShift",
                                        "UpDownShift",
                                        "Margins_Left",
                                        "Margins_Right",
                                        "Margins_Top",
                                        "Margins_Bottom",
                                        "TrimWidth",
                                        "TrimHeight",
                                        "TabMarginShiftValue",
                                        "FinishingSizeLength",
                                        "FinishingSizeWidth",
                                        "FinishingSizeShift_HeadTail",
                                        "FinishingSizeShift_Fore",
                                        "ImagePositionShift_Height",
                                        "ImagePositionShift_Width",
                                        "CoverPositionShift_Vertical",
                                        "CoverPositionShift_Horizontal",
                                        "TrimPositionShift_HeadTail",
                                        "TrimAngleShift_Head",
                                        "TrimAngleShift_Tail",
                                        "TrimAngleShift_Fore"};
  if (std::any_of(std::begin(kTenths), std::end(kTenths), [&](const char* n) { return feature == n; })) {
    group = {1, 100};
    return true;
  }
  // MarginsEntryN_Left, _Right, _Top and _Bottom for N = 1 to 6.
  if (feature.size() > 14 && feature.rfind("MarginsEntry", 0) == 0 && feature[12] >= '1' && feature[12] <= '6' &&
      IsOneOf(feature.substr(13), {"_Left", "_Right", "_Top", "_Bottom"})) {
    // "MarginsEntry" has 12 characters, so in "MarginsEntry3_Top" index 12 is the digit and the
    // text from 13 on is "_Top". The length test comes first to keep both accesses in range.
    group = {1, 100};
    return true;
  }
  if (IsOneOf(feature, {"MarginShiftSide1", "MarginShiftSide2", "wmHorizontal", "wmVertical", "CenterMarginWidth",
                        "CreepMarginSize"})) {
    // Same stored step as the group above, but shown without decimals.
    group = {0, 100};
    return true;
  }
  if (IsOneOf(feature, {"NormalPaperCreepSize", "ThickPaperCreepSize", "CreepSize"})) {
    group = {2, 10};
    return true;
  }
  return false;
}

// A wide LOGFONT as "wmLogfont" keeps it.
struct FavoriteFont {
  std::int32_t height = 0;
  std::int32_t weight = 0;
  std::array<BYTE, 4> flags{};  // italic, underline, strike-out, character set
  std::u16string face;
};

// The fields are assigned only after both conversions have succeeded, so on false the font keeps
// what it held. CNodeItem_Favorite_Font relies on this when the default text is not a font.
bool DecodeFont(const std::string& hex, FavoriteFont& font) {
  DWORD needed = 0;
  // With no buffer the call can only report the size it needs, so E_OUTOFMEMORY is the expected
  // answer here and any other result means the text is unusable.
  if (HexToBytes(hex, nullptr, &needed) != E_OUTOFMEMORY || needed != kFavoriteLogFontSize) return false;
  std::array<BYTE, kFavoriteLogFontSize> bytes{};
  DWORD capacity = static_cast<DWORD>(bytes.size());
  if (HexToBytes(hex, bytes.data(), &capacity) != S_OK) return false;
  auto read32 = [&](std::size_t at) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
        (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24));
  };
  // The offsets are those of LOGFONTW: height at 0, weight at 16, four single-byte flags from 20,
  // face name from 28. Bytes 4 to 15 and 24 to 27 are not kept, so a difference there never marks
  // a font as changed.
  font.height = read32(0);
  font.weight = read32(16);
  std::copy(bytes.begin() + 20, bytes.begin() + 24, font.flags.begin());
  font.face.clear();
  // The face name: up to its terminator, within its 32 units.
  for (std::size_t i = 0; i < 32; ++i) {
    // The last unit read ends at byte 91, so kFavoriteLogFontSize must be at least 92. A name that
    // fills all 32 units needs no terminator.
    const char16_t unit = static_cast<char16_t>(bytes[28 + 2 * i] | (bytes[29 + 2 * i] << 8));
    if (unit == 0) break;
    font.face.push_back(unit);
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Formatting

std::u16string FormatFavoriteLength(std::uint64_t millimetres, bool negative, int decimals, int unit) {
  return Wide((negative ? "-" : "") + FormatMetricMagnitude(millimetres, decimals, unit));
}

// Lengths go through their group, the two scale features are written as hundredths, and the rest
// are plain integers. For example, -25 for "LeftRightShift" becomes magnitude 2500 with a minus
// sign and one decimal.
std::u16string FormatFavoriteNumber(IDataMgr* data_mgr, const std::string& feature, int value) {
  NumberGroup group{};
  if (LengthGroup(feature, group)) {
    std::int64_t g = value;
    // The two trim sizes are passed through their limit helpers first, so the number shown can
    // differ from the one stored.
    if (feature == "TrimWidth") g = GetTrimWidthLimit(value, data_mgr);
    if (feature == "TrimHeight") g = GetTrimHeightLimit(value, data_mgr);
    const std::uint64_t metric = Magnitude(g) * static_cast<std::uint64_t>(group.factor);
    // Of the length features handled here only this one follows "Units"; the others are formatted
    // in millimetres whatever the setting.
    if (feature == "TabMarginShiftValue") return data_mgr ? FormatInUnits(data_mgr, metric, g < 0) : std::u16string();
    return FormatFavoriteLength(metric, g < 0, group.decimals, kUnitMillimetre);
  }
  // The stored integer counts hundredths: 7071 gives "70.71".
  if (feature == "ScaleHorizontal" || feature == "ScaleVertical") return FixedTwo(value < 0, Magnitude(value));
  return Decimal(value);
}

// The value packs two numbers, the first in bits 8 to 15 and the second in the low byte: 3614 is
// 0x0E1E and gives "14:30".
std::u16string FormatDelayedPrintTime(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d:%d", (value >> 8) & 0xFF, value & 0xFF);
  return Wide(buffer);
}

// ---------------------------------------------------------------------------
// Common pieces

std::u16string CNodeItem_FavoriteValue::Clean(const std::u16string& raw) {
  return RemoveAccelerator(SelectTextVariant(raw));
}

// An option without a display name gives an empty text, so its node still shows the label and
// separator with nothing after them.
std::u16string CNodeItem_FavoriteValue::OptionName(const std::string& feature, const std::string& option) {
  std::u16string name;
  if (!dataMgr || !dataMgr->GetOptionDisplayNameW(feature, option, name)) return {};
  return Clean(name);
}

// The flag is only raised here, never lowered: a later call with a default value leaves a node
// marked once it has been marked.
std::u16string CNodeItem_FavoriteValue::Compose(bool is_default, const std::u16string& label,
                                                const std::u16string& value) {
  std::u16string line;
  if (!is_default) {
    line = u"*";
    SetNonDefaultFlag(true);
  }
  return line + label + kFavoriteSeparator + value;
}

std::u16string CNodeItem_FavoriteValue::ModelString(UINT id) {
  std::u16string found;
  if (!dataMgr || !dataMgr->GetString(id, found)) found.clear();
  return found;
}

namespace {
// One body serves the three value types of the overloads below. The label is read first, and
// without one the cache is not asked, so value and is_default keep what the caller put in them.
template <class Value>
bool ReadLabelAndValueOf(IDataMgr* data_mgr, CFavoriteDataCache* cache, const std::string& item,
                         const std::string& feature, std::u16string& label, Value& value, bool& is_default) {
  return GetFavoriteLabel(data_mgr, item, feature, label) && cache &&
         cache->GetSelectedValue(feature, value, is_default);
}
}  // namespace

bool CNodeItem_FavoriteValue::ReadLabelAndValue(std::u16string& label, std::u16string& value, bool& is_default) {
  return ReadLabelAndValueOf(dataMgr, cache, itemName, Feature(), label, value, is_default);
}
bool CNodeItem_FavoriteValue::ReadLabelAndValue(std::u16string& label, std::string& value, bool& is_default) {
  return ReadLabelAndValueOf(dataMgr, cache, itemName, Feature(), label, value, is_default);
}
bool CNodeItem_FavoriteValue::ReadLabelAndValue(std::u16string& label, int& value, bool& is_default) {
  return ReadLabelAndValueOf(dataMgr, cache, itemName, Feature(), label, value, is_default);
}

std::u16string CNodeItem_FavoriteValue::DefaultValue(const std::string& feature) {
  return cache ? cache->Store().GetDefaultValueText(feature) : std::u16string();
}

// ---------------------------------------------------------------------------
// Options, texts and numbers

bool CNodeItem_Favorite_PickOne::Label(std::u16string& label) {
  if (!GetFavoriteLabel(dataMgr, itemName, Feature(), label)) return false;
  label = RemoveNewlines(Clean(label));
  return true;
}

bool CNodeItem_Favorite_PickOne::Value(std::string& option, bool& is_default) {
  return cache && cache->GetSelectedValue(Feature(), option, is_default);
}

std::u16string CNodeItem_Favorite_PickOne::GetDisplayText() {
  std::u16string label;
  std::string option;
  bool is_default = true;
  if (!Label(label) || !Value(option, is_default)) return {};
  const std::string feature = Feature();
  std::u16string name = OptionName(feature, option);
  // For these paper features the name "unknown" is blanked and the line ends after the separator.
  // Other features show the word as it is.
  if (name == u"unknown" &&
      IsOneOf(feature, {"PaperSize", "OutputPaperSize", "BookletOutputPaperSize", "wmPreviewPaperSize", "SPPaperSize",
                        "SPPaperSize2nd", "BodyPaperSize", "FinishingSize", "CoverPaperSize"})) {
    name.clear();
  }
  return Compose(is_default, label, name);
}

std::u16string CNodeItem_Favorite_Text::GetDisplayText() {
  std::u16string label;
  std::u16string value;
  bool is_default = true;
  const std::string feature = Feature();
  if (!ReadLabelAndValue(label, value, is_default)) return {};
  std::vector<std::string> security;
  // The masked text replaces the value before Compose sees it, so an encrypted value reaches the
  // tree only as a row of stars. A letter followed by a character made of two units gives "**".
  if (dataMgr->GetFeatureAttribute(feature, "*Security:", security) == S_OK && !security.empty() &&
      security.front() == "Encrypt") {
    // One "*" per character: the second half of a surrogate pair adds none.
    std::u16string masked;
    for (char16_t unit : value) {
      if (unit < 0xDC00 || unit > 0xDFFF) masked.push_back(u'*');
    }
    value = masked;
  }
  return Compose(is_default, Clean(label), value);
}

bool CNodeItem_Favorite_Number::Label(std::u16string& label) {
  if (!GetFavoriteLabel(dataMgr, itemName, Feature(), label)) return false;
  label = Clean(label);
  // The "%s" placeholder goes because the number is written after the separator instead. The
  // search resumes at the same position, since the erase has moved the following text there.
  for (std::size_t at = label.find(u"%s"); at != std::u16string::npos; at = label.find(u"%s", at)) label.erase(at, 2);
  for (std::size_t open = label.find(u'['); open != std::u16string::npos; open = label.find(u'[', open)) {
    const std::size_t close = label.find(u']', open);
    // An opening bracket without a partner is left in the label and ends the loop. Otherwise each
    // pass removes at least the two brackets, so the loop ends: "Width [mm]" becomes "Width ".
    if (close == std::u16string::npos) break;
    label.erase(open, close - open + 1);
  }
  label = RemoveNewlines(label);
  return true;
}

std::u16string CNodeItem_Favorite_Number::GetDisplayText() {
  std::u16string label;
  int value = 0;
  bool is_default = true;
  const std::string feature = Feature();
  if (!Label(label) || !cache || !cache->GetSelectedValue(feature, value, is_default)) return {};
  return Compose(is_default, label, FormatFavoriteNumber(dataMgr, feature, value));
}

// Shows a side of the paper chosen in "FinishingSize" rather than the integer the favourite stores
// for this feature. That integer is used only when no dimensions or no label can be had.
std::u16string CNodeItem_Favorite_Number_FinishingSizeLengthAndWidth::GetDisplayText() {
  std::int32_t shorter = 0;
  std::int32_t longer = 0;
  std::u16string label;
  if (!dataMgr || !GetPaperDimensions(dataMgr->GetDeviceModelMgr(), "FinishingSize", shorter, longer) ||
      !Label(label)) {
    return CNodeItem_Favorite_Number::GetDisplayText();
  }
  // The length is the longer side whichever way the paper lies; any other feature on this node
  // gets the shorter one.
  const std::int32_t dimension = Feature() == "FinishingSizeLength" ? longer : shorter;
  std::string current;
  std::vector<std::string> defaults;
  dataMgr->GetCurrentOption("FinishingSize", current);
  // The number comes from "FinishingSize", so its default state does too. If the attribute cannot
  // be read or is empty, the node counts as changed.
  const bool is_default = dataMgr->GetFeatureAttribute("FinishingSize", "DefaultOption", defaults) == S_OK &&
                          !defaults.empty() && defaults.front() == current;
  // The factor 100 matches the one LengthGroup gives both features. With a "Units" option that
  // FormatInUnits does not know, the value part stays empty.
  return Compose(is_default, label, FormatInUnits(dataMgr, Magnitude(dimension) * 100, dimension < 0));
}

// The stored value counts tenths of a millimetre, so -37 gives "-3.7" in millimetres. With any
// other unit than the two handled, the label is still shown, with no number.
std::u16string CNodeItem_Favorite_Number_AdjustTrimPosition::GetDisplayText() {
  std::u16string label;
  int value = 0;
  bool is_default = true;
  if (!Label(label) || !cache || !cache->GetSelectedValue(Feature(), value, is_default)) return {};
  std::string units;
  dataMgr->GetCurrentOption("Units", units);
  const std::int64_t v = value;
  std::u16string number;
  if (units == "Millimeter") {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s%llu.%01llu", v < 0 ? "-" : "",
                  static_cast<unsigned long long>(Magnitude(v) / 10),
                  static_cast<unsigned long long>(Magnitude(v) % 10));
    number = Wide(buffer);
  } else if (units == "Inches") {
    // Hundredths of an inch, clamped to the range in the same unit.
    auto hundredths = [](std::int64_t x) {
      // The division by 254 turns tenths of a millimetre into thousandths of an inch, and adding 5
      // before dividing by 10 rounds to hundredths. For 35 that is 137, then 142, then 14, shown
      // as "0.14". Working on the magnitude makes negative values round the same way.
      const std::int64_t m = static_cast<std::int64_t>((Magnitude(x) * 1000 / 254 + 5) / 10);
      return x < 0 ? -m : m;
    };
    auto bound = [&](const char* attribute, std::int64_t fallback) {
      std::vector<std::string> values;
      LONG x = 0;
      if (dataMgr->GetFeatureAttribute("AdjustTrimPosition", attribute, values) != S_OK || values.empty() ||
          !ParseSignedDecimal(values.front(), &x)) {
        // A limit that is missing or not a number leaves its side of the range open.
        return fallback;
      }
      // The limit is worked out one digit finer than the value and then cut towards zero, not
      // rounded. A maximum of 30 gives 1181, then 118, then 11, while a value of 30 rounds to 12;
      // the clamp therefore shows "0.11", which does not exceed the limit.
      const std::int64_t m = static_cast<std::int64_t>((Magnitude(x) * 10 * 1000 / 254 + 5) / 10);
      return (x < 0 ? -m : m) / 10;
    };
    const std::int64_t low = bound("*MinValue:", INT64_MIN);
    const std::int64_t high = bound("*MaxValue:", INT64_MAX);
    std::int64_t shown = hundredths(v);
    // std::clamp is undefined when the lower bound is above the upper one, so a reversed range
    // leaves the number as it is.
    if (low <= high) shown = std::clamp(shown, low, high);
    number = FixedTwo(shown < 0, Magnitude(shown));
  }
  return Compose(is_default, label, number);
}

std::u16string CNodeItem_Favorite_Density::GetDisplayText() {
  std::u16string label;
  int value = 0;
  bool is_default = true;
  if (!ReadLabelAndValue(label, value, is_default)) return {};
  // Only the first line of the label is kept. Without a newline find gives npos and substr takes
  // the whole text.
  label = Clean(label.substr(0, label.find(u'\n')));
  return Compose(is_default, label, Decimal(value));
}

// The label is the feature's display name itself, not the one GetFavoriteLabel would choose.
std::u16string CNodeItem_Favorite_DelayedPrintTime::GetDisplayText() {
  std::u16string label;
  int value = 0;
  bool is_default = true;
  const std::string feature = Feature();
  if (!dataMgr || !dataMgr->GetFeatureDisplayNameW(feature, label) || !cache ||
      !cache->GetSelectedValue(feature, value, is_default)) {
    return {};
  }
  return Compose(is_default, Clean(label), FormatDelayedPrintTime(value));
}

std::u16string CNodeItem_Favorite_SeparatorLocations::GetDisplayText() {
  std::u16string label;
  if (!dataMgr || !dataMgr->GetFeatureDisplayNameW(Feature(), label) || !cache) return {};
  std::u16string list;
  // The list is gathered from twenty numbered features, "SeparatorLocation01" to
  // "SeparatorLocation20". Zero means an unused place and is skipped like one that cannot be read:
  // 3, 0 and 12 give "3,12".
  for (int i = 1; i <= 20; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "SeparatorLocation%02d", i);
    int value = 0;
    bool is_default = true;
    if (!cache->GetSelectedValue(name, value, is_default) || value == 0) continue;
    if (!list.empty()) list += u",";
    list += Decimal(value);
  }
  // The node counts as default exactly when the list is empty; the default flags of the single
  // locations are not used.
  return Compose(list.empty(), Clean(label), list);
}

// The value shown is the partner paper of the favourite's "PaperSize", and the default flag is
// that of "PaperSize" as well, not of the node's own feature. A paper without a partner gives an
// empty value.
std::u16string CNodeItem_Favorite_MixPageSize::GetDisplayText() {
  std::u16string label;
  std::string paper;
  bool is_default = true;
  if (!GetFavoriteLabel(dataMgr, itemName, Feature(), label) || !cache ||
      !cache->GetSelectedValue("PaperSize", paper, is_default)) {
    return {};
  }
  std::string pair;
  const std::u16string name = FindMixSizePairPaper(paper, pair) ? OptionName("PaperSize", pair) : std::u16string();
  return Compose(is_default, Clean(label), name);
}

// ---------------------------------------------------------------------------
// Colour and font

std::u16string CNodeItem_FavoriteParts::WholeLabel() {
  std::u16string name;
  if (!dataMgr || !dataMgr->GetFeatureDisplayNameW(Feature(), name)) return {};
  return Clean(name);
}

// Only the node for the whole value (component 0) has parts. The children carry the same item and
// feature, so without the first test each would build parts again without end.
void CNodeItem_FavoriteParts::BuildParts(std::initializer_list<int> order) {
  if (component != 0) return;
  for (int part : order) {
    const FavoriteLayoutElement record{element.type, itemName, Feature(), {}};
    const FavoriteNodeValue value{part, nullptr};
    AddChild(record, &value);
  }
}

std::u16string CNodeItem_Favorite_Color::GetDisplayText() {
  if (component == 0) return WholeLabel();
  const std::string feature = Feature();
  int value = 0;
  bool is_default = true;
  if (!cache || !cache->GetSelectedValue(feature, value, is_default)) return {};
  const int shift = 8 * (component - 1);
  // The first component is the lowest byte: 0x00FF8000 gives R 0, G 128 and B 255. The component
  // must be 1 to 3, as it also indexes kNames below.
  const int byte = (value >> shift) & 0xFF;
  LONG fallback = 0;
  if (!ParseSignedDecimal(WideToUtf8(DefaultValue(feature)), &fallback)) fallback = 0;
  // A part is marked only when the whole colour differs and its own byte does too, so changing
  // green alone marks G and leaves R and B plain.
  const bool differs = !is_default && byte != ((static_cast<int>(fallback) >> shift) & 0xFF);
  static const char16_t* const kNames[] = {u"R", u"G", u"B"};
  return Compose(!differs, kNames[component - 1], Decimal(byte));
}

std::u16string CNodeItem_Favorite_Font::GetDisplayText() {
  if (component == 0) return WholeLabel();
  const std::string feature = Feature();
  std::string hex;
  bool is_default = true;
  if (!cache || !cache->GetSelectedValue(feature, hex, is_default)) return {};
  FavoriteFont base;
  // The result is not checked: if the default is no whole font, base stays at zero height and
  // weight with an empty face, and the parts are compared with that.
  DecodeFont(WideToUtf8(DefaultValue(feature)), base);
  FavoriteFont font;
  // A value that is not a whole font shows the default one.
  if (!DecodeFont(hex, font)) font = base;
  // Each part is compared with the default font by itself and the cache's flag for the whole value
  // is not used, so a change of height alone marks only the height node.
  switch (component) {
    case 1:
      return Compose(font.face == base.face, ModelString(20629), font.face);
    case 2:
      return Compose(font.height == base.height, ModelString(20630), Decimal(font.height));
    default: {
      const bool italic = font.flags[0] != 0;
      UINT style = 0;
      // Weight 0 means "don't care" in a LOGFONT and is named like 400. Weights other than 0, 400
      // and 700 have no style name, and their value part stays empty.
      if (font.weight == 400 || font.weight == 0) style = italic ? 20633 : 20632;
      if (font.weight == 700) style = italic ? 20635 : 20634;
      // All four flag bytes count, so a change of underline or character set marks this node even
      // though the style text names only weight and italic.
      const bool same = font.weight == base.weight && font.flags == base.flags;
      return Compose(same, ModelString(20631), style ? ModelString(style) : std::u16string());
    }
  }
}

// ---------------------------------------------------------------------------
// Special pages

bool CNodeItem_Favorite_SpecialPages::Initialize(CToolTip*) {
  text = GetNodeText();
  const std::string feature = LayoutFeature();
  if (!feature.empty() && !IsAvailable()) return false;
  BuildChildren();
  return true;
}

std::u16string CNodeItem_Favorite_SpecialPages::GetDisplayText() {
  if (summary) return CNodeItem_Favorite::GetDisplayText();
  // A node for one special page always counts as changed, as its presence is itself a setting, but
  // its text gets no "*".
  SetNonDefaultFlag(true);
  if (!spElement || !dataMgr) return {};
  return spElement->GetPositionText(*dataMgr) + kFavoriteSeparator + spElement->GetKindText(*dataMgr) +
         kFavoriteSeparator + spElement->GetPaperText(*dataMgr);
}

void CNodeItem_Favorite_SpecialPages::BuildChildren() {
  if (!summary || !dataMgr) return;
  // The display model is looked up in a map outside the node and refilled from the current
  // settings, so its contents follow the last caller.
  CSP_ListViewDisplayInfo* model = GetSPDisplayInfo(GetSPDisplayInfoMap(), 1);
  if (!model) return;
  DWORD size = 0;
  // The first call passes no buffer and only asks for the size; the second fetches the data.
  dataMgr->GetCurrentValue("SpecialPagesSummary", nullptr, &size);
  // An empty summary or one larger than four blocks is not read. The model is reset here and on a
  // failed read, so that elements of an earlier summary do not remain in it.
  if (size == 0 || size > kSPSummaryBlockSize * 4) {
    model->Reset();
    return;
  }
  std::vector<BYTE> block(size, 0);
  if (dataMgr->GetCurrentValue("SpecialPagesSummary", block.data(), &size) != S_OK || size == 0) {
    model->Reset();
    return;
  }
  model->SetSummaryBlock(*dataMgr, std::move(block), size);
  for (const auto& item : model->Elements()) {
    const FavoriteLayoutElement record{element.type, {}, {}, itemName};
    // The child gets a borrowed pointer; the element stays owned by the model's list, so it must
    // outlive the child's use of it.
    const FavoriteNodeValue value{0, item.get()};
    AddChild(record, &value);
  }
}

// ---------------------------------------------------------------------------
// Margins

bool CNodeItem_Favorite_MarginsEntry::Initialize(CToolTip* tooltip) {
  std::string margins;
  std::string paper;
  std::string value;
  bool is_default = true;
  if (!cache || !cache->GetSelectedValue("SpecifyMargins", margins, is_default) || margins == "Off" ||
      !cache->GetSelectedValue("SpecifyMarginsPaperSize", paper, is_default) || paper == "Off" ||
      !cache->GetSelectedValue(Feature(), value, is_default) || value == "NotDefined") {
    return false;
  }
  return CNodeItem_Favorite::Initialize(tooltip);
}

std::u16string CNodeItem_Favorite_MarginsEntry::GetDisplayText() {
  std::string option;
  bool is_default = true;
  const std::string feature = Feature();
  if (!cache || !cache->GetSelectedValue(feature, option, is_default)) return {};
  std::u16string name = OptionName(feature, option);
  if (name == u"unknown") name.clear();
  // This node shows the option name alone, without label or separator, so it does by itself the
  // marking that Compose does elsewhere.
  if (!is_default) {
    SetNonDefaultFlag(true);
    return u"*" + name;
  }
  return name;
}

// Needs only "SpecifyMargins", because GetDisplayText below has a text for both states of
// "SpecifyMarginsPaperSize".
bool CNodeItem_Favorite_MarginsEntryOtherSize::Initialize(CToolTip* tooltip) {
  std::string margins;
  bool is_default = true;
  if (!cache || !cache->GetSelectedValue("SpecifyMargins", margins, is_default) || margins == "Off") return false;
  return CNodeItem_Favorite::Initialize(tooltip);
}

std::u16string CNodeItem_Favorite_MarginsEntryOtherSize::GetDisplayText() {
  std::string paper;
  bool is_default = true;
  if (cache && cache->GetSelectedValue("SpecifyMarginsPaperSize", paper, is_default) && paper == "On") {
    return CNodeItem_Favorite::GetDisplayText();
  }
  std::u16string name;
  if (!dataMgr || !dataMgr->GetFeatureDisplayNameW("MarginsEntry_OtherSize", name)) return {};
  return SelectTextVariant(name);
}

// ---------------------------------------------------------------------------
// Options with their own rules

std::u16string CNodeItem_Favorite_ProfileName::GetDisplayText() {
  std::u16string label;
  std::string option;
  bool is_default = true;
  if (!Label(label) || !Value(option, is_default)) return {};
  const std::string feature = Feature();
  std::string current;
  dataMgr->GetCurrentOption(feature, current);
  // The current setting decides whether a file name is shown, while the mark still follows the
  // profile feature. The flag read along with the file is dropped.
  if (current == "FileName") {
    std::u16string file;
    bool unused = true;
    cache->GetSelectedValue(feature == "ProfileInputImage" ? "InputImageICCSetting" : "MonitorICCSetting", file,
                            unused);
    return Compose(is_default, label, file);
  }
  return Compose(is_default, label, OptionName(feature, option));
}

std::u16string CNodeItem_Favorite_ImageOrder::GetDisplayText() {
  std::u16string label;
  std::string option;
  bool is_default = true;
  if (!Label(label) || !Value(option, is_default)) return {};
  std::string layout;
  dataMgr->GetCurrentOption("MultipleUp", layout);
  std::u16string name;
  // In a two-up layout these two orders have texts of their own; every other combination of layout
  // and order uses the option's display name.
  if (layout == "2Up" && option == "Regular_Horz") {
    name = ModelString(13423);
  } else if (layout == "2Up" && option == "Converse_Horz") {
    name = ModelString(13424);
  } else {
    name = OptionName(Feature(), option);
  }
  return Compose(is_default, label, name);
}

std::u16string CNodeItem_Favorite_HFFont::GetDisplayText() {
  std::u16string label;
  std::u16string value;
  bool is_default = true;
  if (!ReadLabelAndValue(label, value, is_default)) return {};
  const std::u16string none = ModelString(kNoHeaderFooterFont);
  if (value.empty()) value = none;
  // An empty value and the "no font" text mean the same, so neither is marked, whatever the cache
  // says.
  if (value == none) is_default = true;
  return Compose(is_default, Clean(label), value);
}

// Shows any of the listed values under the name of another option; values not listed keep their
// own name and mark.
std::u16string CNodeItem_Favorite_PickOne::ShowValuesAs(std::initializer_list<const char*> values, const char* shown) {
  std::u16string label;
  std::string option;
  bool is_default = true;
  if (!Label(label) || !Value(option, is_default)) return {};
  const std::string feature = Feature();
  if (std::none_of(values.begin(), values.end(), [&](const char* v) { return option == v; })) {
    return Compose(is_default, label, OptionName(feature, option));
  }
  // The mark must suit what is shown. With "Staple4" shown as "Off" and a default of "Off", the
  // line would read as the default and still carry "*", so the flag is set here.
  if (DefaultValue(feature) == Wide(shown)) is_default = true;
  return Compose(is_default, label, OptionName(feature, shown));
}

std::u16string CNodeItem_Favorite_StapleInMenu_AtMixedSizeSettings::GetDisplayText() {
  return ShowValuesAs({"Staple4"}, "Off");
}

std::u16string CNodeItem_Favorite_PunchHoleInMenu_AtMixedSizeSettings::GetDisplayText() {
  return ShowValuesAs({"CoilPunch", "CoilPunchTab"}, "None");
}

std::u16string CNodeItem_Favorite_PunchHolePositionAndStaplePosition::GetDisplayText() {
  std::u16string label;
  std::string option;
  bool is_default = true;
  if (!Label(label) || !Value(option, is_default)) return {};
  std::u16string name = OptionName(Feature(), option);
  // A blank replaces each newline, rather than nothing, so that words on separate lines do not run
  // together: "Left\nTop" becomes "Left Top".
  std::replace(name.begin(), name.end(), u'\n', u' ');
  return Compose(is_default, label, name);
}

std::u16string CNodeItem_Favorite_AppSpecifiedColorWhenOutputColorGray::GetDisplayText() {
  std::u16string label;
  std::string option;
  bool is_default = true;
  if (!GetFavoriteLabel(dataMgr, itemName, Feature(), label) || !Value(option, is_default)) return {};
  label = Clean(label);
  // Only a label that still holds "&&" after Clean gets a second pass. This must come before the
  // newlines are removed, which is why the label is fetched here and not through Label().
  if (label.find(u"&&") != std::u16string::npos) label = RemoveAccelerator(label);
  label = RemoveNewlines(label);
  return Compose(is_default, label, OptionName(Feature(), option));
}

}  // namespace Qvpf
