// Halftone screens, colour processing and raster resolution: printer
// numbers chosen from constant rule tables by the imager type and a key of
// one-bit fields made of the job's image-quality settings.
#include <array>
#include <cstddef>
#include <string>

#include "jobheader/image_rules.h"
#include "jobheader/pjl_commands.h"

namespace Qvpf {

namespace {

// Covers every bit used by the keyword tables, but it is not a wildcard for a missing setting: a
// key field of 0 has no bit in common with it, so the rule still fails.
constexpr WORD kAny = 0xFF;

// Adjustment mode.
constexpr WORD kRecommended = 0x1, kIcm = 0x2, kCms = 0x4, kComplementary = 0x8;
// Output colour.
constexpr WORD kColorAuto = 0x1, kColorGray = 0x2, kColorDual = 0x4;
// Quality.
constexpr WORD kStandard = 0x1, kHighQuality = 0x2, kHighResolution = 0x4, kHalfSpeed = 0x8;
// Leaves out HighResolution, which has rules of its own in each table.
constexpr WORD kSQF = kStandard | kHighQuality | kHalfSpeed;
// Image type.
constexpr WORD kTypeStandard = 0x1, kPhoto = 0x2, kPresentation = 0x4, kWeb = 0x8, kCad = 0x10, kPop = 0x20;
// CAD is left out because the automatic screen treats it differently from the other types.
constexpr WORD kFiveTypes = kTypeStandard | kPhoto | kPresentation | kWeb | kPop;
constexpr WORD kSixTypes = kFiveTypes | kCad;
// Screen.
constexpr WORD kScreenAuto = 0x1, kFineness = 0x2, kScreenStandard = 0x4, kGradation = 0x8, kOriginal1 = 0x10,
               kOriginal2 = 0x20;
// On / off switches.
constexpr WORD kOn = 0x1, kOff = 0x2;
// Dual-colour mode.
constexpr WORD kLightness = 0x1, kSaturation = 0x2;

// Links a setting's keyword to its one-bit value. A rule mask can then accept several keywords by
// combining their bits.
struct KeywordBit {
  const char* keyword;
  WORD bit;
};

// The bits here and in the tables below must agree with the mask constants above, since rules are
// written with the constants and keys are built from these tables.
constexpr KeywordBit kQualityBits[] = {
    {"Standard", 0x01}, {"HighQuality", 0x02}, {"HighResolution", 0x04}, {"HalfSpeed", 0x08}};
// "Off" has a bit that no named type mask contains: kSixTypes is 0x3F, and 0x3F & 0x40 is 0. Rules
// that list image types therefore reject it, while rules with kAny accept it.
constexpr KeywordBit kImageTypeBits[] = {{"Standard", 0x01}, {"Photo", 0x02}, {"Presentation", 0x04}, {"Web", 0x08},
                                         {"CAD", 0x10},      {"POP", 0x20},   {"Off", 0x40}};
constexpr KeywordBit kScreenBits[] = {{"Auto", 0x01},      {"Fineness", 0x02},  {"Standard", 0x04},
                                      {"Gradation", 0x08}, {"Original1", 0x10}, {"Original2", 0x20}};
constexpr KeywordBit kOnOffBits[] = {{"On", 0x01}, {"Off", 0x02}};
// Keywords are compared exactly, including case, so the capital N in "LightNess" matters.
constexpr KeywordBit kDualModeBits[] = {{"LightNess", 0x01}, {"Saturation", 0x02}};
constexpr KeywordBit kAdjustmentBits[] = {
    {"Recommended", 0x01}, {"ICMAdjustment", 0x02}, {"CMSAdjustment", 0x04}, {"ComplementaryColorConversion", 0x08}};

// The bit of a keyword in a table, or 0.
template <std::size_t N>
WORD BitOf(const KeywordBit (&table)[N], const std::string& keyword) {
  // An unlisted keyword ends as 0, which later fails every mask. An unknown setting thus
  // suppresses the output instead of picking some default rule.
  for (const auto& entry : table) {
    if (keyword == entry.keyword) return entry.bit;
  }
  return 0;
}

bool IsDualColor(const std::string& color) {
  return color == "DualColorRed" || color == "DualColorGreen" || color == "DualColorBlue" || color == "DualColorCyan" ||
         color == "DualColorMagenta" || color == "DualColorYellow";
}

// 0x1 "Auto", 0x2 "Gray", 0x4 a dual colour, else 0.
WORD ColorBit(const std::string& color) {
  if (color == "Auto") return kColorAuto;
  if (color == "Gray") return kColorGray;
  return IsDualColor(color) ? kColorDual : 0;
}

// Whether every mask has a bit of its key field.
template <std::size_t N>
bool Matches(const WORD (&masks)[N], const std::array<WORD, N>& key) {
  // A mask accepts a field when they share a bit. With kSQF (0xB), HighQuality (0x2) gives 0x2 and
  // passes, while HighResolution (0x4) gives 0 and rejects the whole rule.
  for (std::size_t i = 0; i < N; ++i) {
    if ((masks[i] & key[i]) == 0) return false;
  }
  return true;
}

// The first matching rule wins, so a new rule that overlaps an older one takes effect only when
// placed before it. The result points into the caller's table, and null means that no rule fits.
template <typename Rule, std::size_t K>
const Rule* FindRule(const Rule* rules, std::size_t count, const std::array<WORD, K>& key) {
  for (std::size_t i = 0; i < count; ++i) {
    if (Matches(rules[i].masks, key)) return &rules[i];
  }
  return nullptr;
}

// --- Screens --------------------------------------------------------------

// The imager families of the four large screen tables, as value columns.
enum LargeScreenTable : int { kScrKestor = 0, kScrWjtLaser = 1, kScrKestorV2 = 2, kScrZero = 3 };

// One screen number each for text, graphics and image. A 0 means that the number is not written.
struct Screens {
  DWORD text, graphics, image;
};
constexpr Screens All(DWORD n) { return {n, n, n}; }
// Marks a table column that does not have the rule at all; the builder drops such an entry.
constexpr Screens kNoRule = {0, 0, 0};

// Builds the table of one imager family at compile time from a rule list shared by all four. Each
// rule gives its values for the four columns, and Table picks one. The result pairs the array with
// the number of rules used, because the families have different counts: 31 for ZERO and 30 for the
// others. Entries past that count are all zero and must not be searched.
template <int Table>
constexpr auto BuildLargeScreenTable() {
  std::array<ScreenRule, 64> rules{};
  std::size_t n = 0;
  auto add = [&](WORD adjust, WORD color, WORD quality, WORD type, WORD screen, WORD guarantee, WORD halftone,
                 const Screens(&values)[4]) {
    const Screens v = values[Table];
    // Dropping the rule here, instead of storing zeros, lets the search go on to a later rule for
    // the same settings.
    if (v.text == 0 && v.graphics == 0 && v.image == 0) return;
    // The mask order must be the order in which CPJLCommand_TSCR::Make fills its key: adjustment,
    // colour, quality, image type, screen, guarantee, halftone.
    rules[n++] = ScreenRule{{adjust, color, quality, type, screen, guarantee, halftone}, {v.text, v.graphics, v.image}};
  };
  // The base rules, with the halftone mask of group 1 (ZERO takes On in its
  // first three rules) or any (group 3).
  auto base = [&](WORD adjust, WORD color, bool group1) {
    // For group 1 the ZERO column of the next three rules is empty. The same screen numbers come
    // back further down with the halftone mask narrowed to On.
    const bool zero_on = group1;
    add(adjust, color, kSQF, kAny, kScreenAuto | kScreenStandard, kOff, kAny,
        {All(5), All(4), All(5), zero_on ? kNoRule : All(5)});
    add(adjust, color, kSQF, kAny, kFineness, kOff, kAny, {All(3), All(4), All(3), zero_on ? kNoRule : All(3)});
    add(adjust, color, kSQF, kAny, kGradation, kOff, kAny, {All(6), All(6), All(6), zero_on ? kNoRule : All(6)});
    if (zero_on) {
      add(adjust, color, kSQF, kAny, kScreenAuto | kScreenStandard, kOff, kOn, {kNoRule, kNoRule, kNoRule, All(5)});
      add(adjust, color, kSQF, kAny, kFineness, kOff, kOn, {kNoRule, kNoRule, kNoRule, All(3)});
      add(adjust, color, kSQF, kAny, kGradation, kOff, kOn, {kNoRule, kNoRule, kNoRule, All(6)});
    }
    // With guarantee On, Standard quality uses screen 1 whatever the Screen setting is, which also
    // covers the two Original screens.
    add(adjust, color, kStandard, kAny, kAny, kOn, kAny, {All(1), All(1), All(1), All(1)});
    // Completes the ZERO rules narrowed to halftone On: Standard quality with guarantee and
    // halftone both Off gets screen 1 there. The other columns need no such rule, as their three
    // rules take either halftone value.
    if (group1) add(adjust, color, kStandard, kAny, kAny, kOff, kOff, {kNoRule, kNoRule, kNoRule, All(1)});
    // The guarantee mask can be kAny because Make sets that field to Off for HighResolution, so it
    // is never 0 here.
    add(adjust, color, kHighResolution, kAny, kScreenAuto | kScreenStandard | kGradation, kAny, kAny,
        {All(2), All(2), All(2), All(2)});
    add(adjust, color, kHighResolution, kAny, kFineness, kAny, kAny, {All(11), All(11), All(11), All(11)});
  };
  // Group 1: recommended adjustment, gray.
  base(kRecommended, kColorGray, true);
  // Group 2: recommended adjustment, automatic colour.
  const WORD r = kRecommended, a = kColorAuto;
  // Presentation and CAD are missing from this rule because their automatic screen has other
  // numbers; the rules below treat Auto and Standard separately for them.
  add(r, a, kSQF, kTypeStandard | kPhoto | kWeb | kPop, kScreenAuto | kScreenStandard, kOff, kAny,
      {All(5), All(4), All(5), All(5)});
  add(r, a, kSQF, kPresentation, kScreenStandard, kOff, kAny, {All(5), All(4), All(5), All(5)});
  // In the last two columns the automatic screen differs by object: text gets 3, graphics 6 and
  // image 5. An explicit Standard screen gives 5 for all three in those columns.
  add(r, a, kSQF, kPresentation, kScreenAuto, kOff, kAny, {All(5), All(4), {3, 6, 5}, {3, 6, 5}});
  add(r, a, kSQF, kCad, kScreenStandard, kOff, kAny, {All(5), All(4), All(5), All(5)});
  add(r, a, kSQF, kFiveTypes, kFineness, kOff, kAny, {All(3), All(4), All(3), All(3)});
  // CAD takes the automatic screen as Fineness. In the first column that gives 3, where the other
  // types except Presentation stay with Auto in the 5 rule.
  add(r, a, kSQF, kCad, kScreenAuto | kFineness, kOff, kAny, {All(3), All(4), All(3), All(3)});
  add(r, a, kSQF, kSixTypes, kGradation, kOff, kAny, {All(6), All(6), All(6), All(6)});
  add(r, a, kStandard, kSixTypes, kAny, kOn, kAny, {All(1), All(1), All(1), All(1)});
  add(r, a, kHighResolution, kFiveTypes, kScreenAuto | kScreenStandard | kGradation, kAny, kAny,
      {All(2), All(2), All(2), All(2)});
  add(r, a, kHighResolution, kCad, kScreenStandard | kGradation, kAny, kAny, {All(2), All(2), All(2), All(2)});
  add(r, a, kHighResolution, kFiveTypes, kFineness, kAny, kAny, {All(11), All(11), All(11), All(11)});
  // The same treatment of CAD at high resolution: Auto gives 11 here, but 2 for the five other
  // types.
  add(r, a, kHighResolution, kCad, kScreenAuto | kFineness, kAny, kAny, {All(11), All(11), All(11), All(11)});
  // Group 3: the base rules for the other adjustments in colour, and for
  // dual colours.
  base(kIcm | kCms | kComplementary, kColorAuto, false);
  // Any known adjustment is accepted for dual colours, but the adjustment field must still be
  // non-zero.
  base(kAny, kColorDual, false);
  return std::pair{rules, n};
}

// The tables are constants with static lifetime, so the pointers returned by the lookup functions
// stay valid for the whole run.
constexpr auto kKestorScreens = BuildLargeScreenTable<kScrKestor>();
constexpr auto kWjtLaserScreens = BuildLargeScreenTable<kScrWjtLaser>();
constexpr auto kKestorV2Screens = BuildLargeScreenTable<kScrKestorV2>();
constexpr auto kZeroScreens = BuildLargeScreenTable<kScrZero>();

// HighQuality is kept apart here because the mono table gives it screens 5, 3 and 6, while
// Standard and HalfSpeed get 1, 2 and 1.
constexpr WORD kSF = kStandard | kHalfSpeed;
// Each rule asks for the recommended adjustment and gray, so any other combination writes no
// screen numbers on a mono imager. The HighQuality rules need guarantee Off, which Make sets for
// that quality.
constexpr ScreenRule kMonoScreens[] = {
    {{kRecommended, kColorGray, kSF, kAny, kScreenAuto | kScreenStandard, kAny, kAny}, {1, 1, 1}},
    {{kRecommended, kColorGray, kSF, kAny, kFineness, kAny, kAny}, {2, 2, 2}},
    {{kRecommended, kColorGray, kSF, kAny, kGradation, kAny, kAny}, {1, 1, 1}},
    {{kRecommended, kColorGray, kHighQuality, kAny, kScreenAuto | kScreenStandard, kOff, kAny}, {5, 5, 5}},
    {{kRecommended, kColorGray, kHighQuality, kAny, kFineness, kOff, kAny}, {3, 3, 3}},
    {{kRecommended, kColorGray, kHighQuality, kAny, kGradation, kOff, kAny}, {6, 6, 6}},
    {{kRecommended, kColorGray, kHighResolution, kAny, kScreenAuto | kScreenStandard | kGradation, kAny, kAny},
     {2, 2, 2}},
    {{kRecommended, kColorGray, kHighResolution, kAny, kFineness, kAny, kAny}, {11, 11, 11}},
    {{kRecommended, kColorGray, kHighResolution, kAny, kOriginal1, kAny, kAny}, {13, 13, 13}},
    {{kRecommended, kColorGray, kHighResolution, kAny, kOriginal2, kAny, kAny}, {14, 14, 14}},
};

// --- Colour processing ----------------------------------------------------

constexpr WORD kSQ = kStandard | kHighQuality;

// Builds the colour-processing rules at compile time, with Zero as 1 for the ZERO imager and 0 for
// the other families. The six numbers of a rule are in the order of the codes in WriteProcessing.
// As with the screens, the second part of the pair is the count in use: 27 for ZERO and 30
// otherwise.
template <int Zero>
constexpr auto BuildProcessingTable() {
  std::array<CprRule, 40> rules{};
  std::size_t n = 0;
  auto add = [&](WORD adjust, WORD color, WORD quality, WORD type, WORD guarantee, WORD dual,
                 std::array<DWORD, 6> numbers) {
    // The mask order follows the key in CPJLCommand_TCPR::Make: adjustment, colour, quality, image
    // type, guarantee, dual-colour mode.
    rules[n++] = CprRule{{adjust, color, quality, type, guarantee, dual}, numbers};
  };
  // A rule for Standard with guarantee On, and for HighResolution.
  auto guaranteed = [&](WORD adjust, WORD color, WORD type, WORD dual, std::array<DWORD, 6> numbers) {
    // Two rules are needed because the guarantee mask differs: Standard must have it On, while
    // HighResolution takes On or Off. One combined rule would also catch Standard with guarantee
    // Off.
    add(adjust, color, kStandard, type, kOn, dual, numbers);
    add(adjust, color, kHighResolution, type, kAny, dual, numbers);
  };
  auto six = [](DWORD v) { return std::array<DWORD, 6>{v, v, v, v, v, v}; };
  // The last three numbers stay 0, so WriteProcessing leaves out TUCR, GUCR and IUCR for these
  // rules.
  auto three = [](DWORD t, DWORD g, DWORD i) { return std::array<DWORD, 6>{t, g, i, 0, 0, 0}; };
  const WORD r = kRecommended, a = kColorAuto;
  // For the recommended adjustment in automatic colour, each image type has its own numbers. The
  // "Off" type has no rule in this group and therefore writes nothing.
  add(r, a, kSQF, kTypeStandard, kOff, kAny,
      Zero ? std::array<DWORD, 6>{3, 3, 4, 3, 3, 4} : std::array<DWORD, 6>{24, 24, 25, 24, 24, 25});
  add(r, a, kSQF, kPresentation, kOff, kAny,
      Zero ? std::array<DWORD, 6>{5, 5, 6, 5, 5, 6} : std::array<DWORD, 6>{26, 26, 27, 26, 26, 27});
  add(r, a, kSQF, kPhoto, kOff, kAny, six(Zero ? 1 : 22));
  add(r, a, kSQF, kWeb, kOff, kAny, six(Zero ? 2 : 23));
  add(r, a, kSQF, kPop, kOff, kAny, six(Zero ? 11 : 32));
  add(r, a, kSQF, kCad, kOff, kAny, six(Zero ? 13 : 36));
  guaranteed(r, a, kTypeStandard, kAny, three(3, 3, 4));
  guaranteed(r, a, kPresentation, kAny, three(5, 5, 6));
  guaranteed(r, a, kPhoto, kAny, three(1, 1, 1));
  guaranteed(r, a, kWeb, kAny, three(2, 2, 2));
  guaranteed(r, a, kPop, kAny, three(11, 11, 11));
  guaranteed(r, a, kCad, kAny, three(13, 13, 13));
  // From here on the masks use kSQ, so HalfSpeed matches only the recommended rules above.
  add(kIcm | kCms, a, kSQ, kAny, kOff, kAny,
      Zero ? std::array<DWORD, 6>{8, 8, 1, 8, 8, 1} : std::array<DWORD, 6>{29, 29, 22, 29, 29, 22});
  guaranteed(kIcm | kCms, a, kAny, kAny, three(8, 8, 1));
  add(kComplementary, a, kSQ, kAny, kOff, kAny, six(Zero ? 7 : 28));
  guaranteed(kComplementary, a, kAny, kAny, three(7, 7, 7));
  // Dual colours: by the dual-colour mode, except on ZERO.
  const WORD lightness = Zero ? kAny : kLightness;
  add(kAny, kColorDual, kSQ, kAny, kOff, lightness, six(Zero ? 7 : 28));
  guaranteed(kAny, kColorDual, kAny, lightness, three(7, 7, 7));
  if (!Zero) {
    add(kAny, kColorDual, kSQ, kAny, kOff, kSaturation, six(24));
    guaranteed(kAny, kColorDual, kAny, kSaturation, three(3, 3, 3));
  }
  return std::pair{rules, n};
}

constexpr auto kKestorProcessing = BuildProcessingTable<0>();
constexpr auto kZeroProcessing = BuildProcessingTable<1>();

// --- Resolution -----------------------------------------------------------

constexpr DWORD kRaster = 1, kWjtFast = 2, kWjtQuality = 4;
// A quality of 0 in a rule means that no DDQM line is written.
constexpr DWORD kDataStandard = 1, kDataHighQuality = 2;

// The resolution rules R1 to R9 with the values of each table (a resolution
// of 0: the table has no such rule).
enum ResolutionColumn : int { kResKestor = 0, kResWjt = 1, kResZero = 2, kResKestorV2 = 3, kResMono = 4 };
struct ResolutionValues {
  DWORD dpi, bits, mode, quality;
};
// Masks are in the order quality, colour, halftone, guarantee, as in the DRDM key. The values are
// indexed by ResolutionColumn, so a new imager column needs an entry in every row.
struct ResolutionRow {
  WORD masks[4];
  ResolutionValues values[5];
};
constexpr ResolutionValues kNoRow = {0, 0, 0, 0};
// The columns can differ within a row. Standard, gray, halftone Off and guarantee Off gives 600
// dpi with 8 bits for Kestor, 300 dpi with 8 bits for WJT, and 600 dpi with 1 bit for ZERO and
// Mono.
constexpr ResolutionRow kResolutionRows[] = {
    {{kStandard, kColorAuto | kColorDual, kAny, kOff},
     {{600, 8, kRaster, 0},
      {300, 8, kWjtFast, 0},
      {600, 8, kRaster, kDataStandard},
      {600, 8, kRaster, kDataStandard},
      kNoRow}},
    {{kStandard, kColorAuto | kColorDual, kAny, kOn},
     {{600, 1, kRaster, 0},
      {600, 1, kRaster, 0},
      {600, 1, kRaster, kDataStandard},
      {600, 1, kRaster, kDataStandard},
      kNoRow}},
    {{kStandard, kColorGray, kOn, kOff},
     {{600, 8, kRaster, 0},
      {300, 8, kWjtFast, 0},
      {600, 8, kRaster, kDataStandard},
      {600, 8, kRaster, kDataStandard},
      {600, 1, kRaster, 0}}},
    {{kStandard, kColorGray, kOn, kOn},
     {{600, 1, kRaster, 0},
      {600, 1, kRaster, 0},
      {600, 1, kRaster, kDataStandard},
      {600, 1, kRaster, kDataStandard},
      {600, 1, kRaster, 0}}},
    {{kStandard, kColorGray, kOff, kOff},
     {{600, 8, kRaster, 0},
      {300, 8, kWjtFast, 0},
      {600, 1, kRaster, kDataStandard},
      {600, 8, kRaster, kDataStandard},
      {600, 1, kRaster, 0}}},
    {{kStandard, kColorGray, kOff, kOn},
     {{600, 1, kRaster, 0},
      {600, 1, kRaster, 0},
      {600, 1, kRaster, kDataStandard},
      {600, 1, kRaster, kDataStandard},
      {600, 1, kRaster, 0}}},
    {{kHighQuality, kAny, kAny, kAny},
     {{600, 8, kRaster, 0},
      {300, 8, kWjtQuality, 0},
      {600, 8, kRaster, kDataStandard},
      {600, 8, kRaster, kDataStandard},
      {600, 8, kRaster, 0}}},
    {{kHighResolution, kAny, kAny, kAny},
     {{1200, 1, kRaster, 0},
      {1200, 1, kRaster, 0},
      {1200, 1, kRaster, kDataStandard},
      {1200, 1, kRaster, kDataStandard},
      {1200, 1, kRaster, 0}}},
    {{kHalfSpeed, kAny, kAny, kAny},
     {kNoRow, kNoRow, {600, 8, kRaster, kDataHighQuality}, {600, 8, kRaster, kDataHighQuality}, kNoRow}},
};

// Copies the rows that one column has into a dense table. The array is as long as the row list and
// cannot overflow, but fewer entries may be used: 8 for Kestor and WJT, 9 for ZERO and KestorV2, 6
// for Mono. Searches must therefore use the returned count.
template <int Table>
constexpr auto BuildResolutionTable() {
  std::array<ResolutionRule, std::size(kResolutionRows)> rules{};
  std::size_t n = 0;
  for (const auto& row : kResolutionRows) {
    const ResolutionValues& v = row.values[Table];
    if (v.dpi == 0) continue;
    rules[n++] =
        ResolutionRule{{row.masks[0], row.masks[1], row.masks[2], row.masks[3]}, {v.dpi, v.bits, v.mode, v.quality}};
  }
  return std::pair{rules, n};
}

constexpr auto kKestorResolution = BuildResolutionTable<kResKestor>();
constexpr auto kWjtResolution = BuildResolutionTable<kResWjt>();
constexpr auto kZeroResolution = BuildResolutionTable<kResZero>();
constexpr auto kKestorV2Resolution = BuildResolutionTable<kResKestorV2>();
constexpr auto kMonoResolution = BuildResolutionTable<kResMono>();

// The adjustment-mode bit: PLW's graphics mode "General" is the recommended
// adjustment, its "Expert" mode names one of the others.
WORD AdjustmentModeBit(const CPJLCommand& command) {
  std::string mode;
  // Only PLW looks at GraphicsMode. A result of 0 fails every rule, so the caller then writes no
  // table-based numbers.
  if (command.pdl_kind() == kPdlPlw) {
    if (!command.GetOptionOrDefault("GraphicsMode", mode)) return 0;
    if (mode == "General") return kRecommended;
    // The order of the tests matters: the second one overwrites mode with the adjustment keyword,
    // which the last one and the lookup below then use. "Expert" together with "Recommended" gives
    // 0.
    if (mode != "Expert" || !command.GetOptionOrDefault("ImageAdjustmentMode", mode) || mode == "Recommended") {
      return 0;
    }
    return BitOf(kAdjustmentBits, mode);
  }
  return command.GetOptionOrDefault("ImageAdjustmentMode", mode) ? BitOf(kAdjustmentBits, mode) : 0;
}

}  // namespace

// The tables by imager type, for the lookups and the tests.
ScreenTable GetScreenTable(const std::string& imager) {
  // WJTLED shares the Kestor screens but uses the WJT resolution table, so the grouping of imagers
  // differs from one lookup to the next.
  if (imager == "Kestor" || imager == "WJTLED") return {kKestorScreens.first.data(), kKestorScreens.second};
  if (imager == "WJTLaser") return {kWjtLaserScreens.first.data(), kWjtLaserScreens.second};
  if (imager == "ZERO") return {kZeroScreens.first.data(), kZeroScreens.second};
  if (imager == "Mono") return {kMonoScreens, std::size(kMonoScreens)};
  if (imager == "KestorV2") return {kKestorV2Screens.first.data(), kKestorV2Screens.second};
  // An unknown imager gets an empty table. The writers check the count first and produce nothing.
  return {nullptr, 0};
}

CprTable GetProcessingTable(const std::string& imager) {
  if (imager == "Kestor" || imager == "WJTLED" || imager == "WJTLaser" || imager == "KestorV2") {
    return {kKestorProcessing.first.data(), kKestorProcessing.second};
  }
  if (imager == "ZERO") return {kZeroProcessing.first.data(), kZeroProcessing.second};
  // Mono ends here too, so no colour-processing numbers are written for it outside barcode mode.
  return {nullptr, 0};
}

ResolutionTable GetResolutionTable(const std::string& imager) {
  if (imager == "Kestor") return {kKestorResolution.first.data(), kKestorResolution.second};
  if (imager == "WJTLED" || imager == "WJTLaser") return {kWjtResolution.first.data(), kWjtResolution.second};
  if (imager == "ZERO") return {kZeroResolution.first.data(), kZeroResolution.second};
  if (imager == "Mono") return {kMonoResolution.first.data(), kMonoResolution.second};
  if (imager == "KestorV2") return {kKestorV2Resolution.first.data(), kKestorV2Resolution.second};
  return {nullptr, 0};
}

void CPJLCommand_TSCR::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  // Barcode mode uses one fixed screen for all three object kinds and needs neither the imager
  // type nor the tables.
  if (IsOption("BarcodeMode", "On")) {
    for (const char* code : {"TSCR", "GSCR", "ISCR"}) WriteJobAttr(out, code, "12");
    return;
  }
  // All fields start at 0, so a setting that yields no value keeps every rule from matching,
  // unless a fallback is set below.
  ScreenKey key{};
  std::string value;
  key[0] = AdjustmentModeBit(*this);
  // A missing colour counts as gray here. A colour that is present but unknown gives 0 and matches
  // nothing.
  key[1] = GetOptionOrDefault("OutputColor", value) ? ColorBit(value) : kColorGray;
  if (GetOptionOrDefault("ImageQuality", value)) key[2] = BitOf(kQualityBits, value);
  if (GetOptionOrDefault("ImageType", value)) key[3] = BitOf(kImageTypeBits, value);
  if (GetOptionOrDefault("Screen", value)) {
    key[4] = BitOf(kScreenBits, value);
    // Lumefold prints the automatic screen finely.
    if (key[4] == kScreenAuto && GetOptionOrDefault("LumefoldPrint", value) && value == "On") key[4] = kFineness;
  }
  // These two qualities count as guarantee Off whatever GuaranteePrint says. HighQuality with
  // GuaranteePrint "On" thus still finds the kSQF rules, which require Off.
  if (key[2] == kHighQuality || key[2] == kHighResolution) {
    key[5] = kOff;
  } else if (GetOptionOrDefault("GuaranteePrint", value)) {
    key[5] = BitOf(kOnOffBits, value);
  }
  if (GetOptionOrDefault("HalftonePrint", value)) key[6] = BitOf(kOnOffBits, value);
  std::string imager;
  if (!ReadOption("pfsst_ImagerType", imager)) return;
  const ScreenTable table = GetScreenTable(imager);
  WriteScreens(out, table.rules, table.count, key);
}

void CPJLCommand_TSCR::WriteScreens(std::string& out, const ScreenRule* rules, std::size_t count,
                                    const ScreenKey& key) const {
  if (count < 1) return;
  const ScreenRule* rule = FindRule(rules, count, key);
  if (!rule) return;
  static constexpr const char* kCodes[] = {"TSCR", "GSCR", "ISCR"};
  for (std::size_t i = 0; i < 3; ++i) {
    // The three numbers go to text, graphics and image in turn: {3, 6, 5} writes TSCR 3, GSCR 6
    // and ISCR 5.
    if (rule->numbers[i] != 0) WriteJobAttr(out, kCodes[i], std::to_string(rule->numbers[i]));
  }
}

void CPJLCommand_TCPR::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  std::string value;
  if (IsOption("BarcodeMode", "On")) {
    // In barcode mode the fixed number is written only for a readable colour other than gray. The
    // return below applies in either case, so the tables are not used for barcodes.
    if (ReadOption("OutputColor", value) && value != "Gray") {
      for (const char* code : {"TCPR", "GCPR", "ICPR"}) WriteJobAttr(out, code, "14");
    }
    return;
  }
  CprKey key{};
  key[0] = AdjustmentModeBit(*this);
  // Unlike the screens, a missing colour is not taken as gray; the field stays 0 and no rule
  // matches.
  if (GetOptionOrDefault("OutputColor", value)) key[1] = ColorBit(value);
  if (GetOptionOrDefault("ImageQuality", value)) key[2] = BitOf(kQualityBits, value);
  if (GetOptionOrDefault("ImageType", value)) key[3] = BitOf(kImageTypeBits, value);
  // The setting is used as it stands, without the override by quality that the screens have, which
  // is why the HighResolution rules accept both On and Off.
  if (GetOptionOrDefault("GuaranteePrint", value)) key[4] = BitOf(kOnOffBits, value);
  if (GetOptionOrDefault("DualColorMode", value)) key[5] = BitOf(kDualModeBits, value);
  std::string imager;
  if (!ReadOption("pfsst_ImagerType", imager)) return;
  const CprTable table = GetProcessingTable(imager);
  WriteProcessing(out, table.rules, table.count, key);
}

void CPJLCommand_TCPR::WriteProcessing(std::string& out, const CprRule* rules, std::size_t count,
                                       const CprKey& key) const {
  if (count < 1) return;
  const CprRule* rule = FindRule(rules, count, key);
  if (!rule) return;
  static constexpr const char* kCodes[] = {"TCPR", "GCPR", "ICPR", "TUCR", "GUCR", "IUCR"};
  for (std::size_t i = 0; i < 6; ++i) {
    // For Kestor, recommended adjustment, automatic colour, HighQuality, Presentation and
    // guarantee Off give 26, 26, 27 for TCPR, GCPR, ICPR and again for TUCR, GUCR, IUCR. With
    // HighResolution the rule is 5, 5, 6 followed by zeros, so only the first three codes appear.
    if (rule->numbers[i] != 0) WriteJobAttr(out, kCodes[i], std::to_string(rule->numbers[i]));
  }
}

void CPJLCommand_DRDM::Make(std::string& out) {
  if (pdl_kind_ == kPdlPostScript || IsFaxOrForm()) return;
  std::string imager;
  // The imager is read before the barcode branch because that branch needs it for DDQM. An
  // unreadable imager type therefore writes nothing, even for barcodes.
  if (!ReadOption("pfsst_ImagerType", imager)) return;
  if (IsOption("BarcodeMode", "On")) {
    WriteSet(out, "RESOLUTION", "600", false);
    WriteSet(out, "BITSPERPIXEL", "1", false);
    WriteSet(out, "IMAGEADAPT", "ON", false);
    WriteJobAttr(out, "DRDM", "RASTER");
    // These are the two imagers whose resolution tables carry a data quality, so barcode mode
    // writes DDQM for the same ones.
    if (imager == "ZERO" || imager == "KestorV2") WriteJobAttr(out, "DDQM", "STANDARD");
    return;
  }
  ResolutionKey key{};
  std::string value;
  if (ReadOption("ImageQuality", value)) key[0] = BitOf(kQualityBits, value);
  // As with the screens, an unreadable colour counts as gray.
  key[1] = ReadOption("OutputColor", value) ? ColorBit(value) : kColorGray;
  if (ReadOption("HalftonePrint", value)) key[2] = BitOf(kOnOffBits, value);
  if (ReadOption("GuaranteePrint", value)) key[3] = BitOf(kOnOffBits, value);
  const ResolutionTable table = GetResolutionTable(imager);
  WriteRaster(out, table.rules, table.count, key);
}

void CPJLCommand_DRDM::WriteRaster(std::string& out, const ResolutionRule* rules, std::size_t count,
                                   const ResolutionKey& key) const {
  if (count < 1) return;
  const ResolutionRule* rule = FindRule(rules, count, key);
  if (!rule) return;
  if (rule->values[0] != 0) WriteSet(out, "RESOLUTION", std::to_string(rule->values[0]), false);
  if (rule->values[1] != 0) WriteSet(out, "BITSPERPIXEL", std::to_string(rule->values[1]), false);
  // IMAGEADAPT comes from the key, not from the rule. HighQuality turns it on even with guarantee
  // On, so it must be tested first; for the other qualities it is the opposite of the guarantee
  // setting.
  if (key[0] == kHighQuality) {
    WriteSet(out, "IMAGEADAPT", "ON", false);
  } else if (key[3] == kOn) {
    WriteSet(out, "IMAGEADAPT", "OFF", false);
  } else if (key[3] == kOff) {
    WriteSet(out, "IMAGEADAPT", "ON", false);
  }
  // Only the WJT table holds the two WJT modes: Standard quality with guarantee Off gives WJTFAST,
  // and HighQuality gives WJTQUALITY.
  if (rule->values[2] == kRaster) {
    WriteJobAttr(out, "DRDM", "RASTER");
  } else if (rule->values[2] == kWjtFast) {
    WriteJobAttr(out, "DRDM", "WJTFAST");
  } else if (rule->values[2] == kWjtQuality) {
    WriteJobAttr(out, "DRDM", "WJTQUALITY");
  }
  if (rule->values[3] == kDataStandard) {
    WriteJobAttr(out, "DDQM", "STANDARD");
  } else if (rule->values[3] == kDataHighQuality) {
    WriteJobAttr(out, "DDQM", "HIGHQUALITY");
  }
}

}  // namespace Qvpf
