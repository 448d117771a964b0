/*
 * Derives paper, margin and printable sizes from "PaperSize" attributes and current settings, and
 * from them the percentage that fits a source page onto a target sheet. ComputeFitScalePercent
 * drives the chain: source and target each get a CPaperInfo, GetPrintableSize refines the
 * printable area, and further settings adjust it before the two ratios are compared. Sizes are not
 * cached, so a result reflects the settings at the time of the call. Apart from that, a fixed
 * table maps the user's country code to a regional record.
 */
#include "features/paper_info.h"

#include <array>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

#include "common/number_text.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/paper_size.h"
#include "features/paper_size_variants.h"
#include "features/paper_text.h"
#include "platform/sysinfo.h"

namespace Qvpf {
namespace {

constexpr char kSameAsPaperSize[] = "SameAsPaperSize";

// The paper option of "PaperSize" that an option stands for.
std::string PaperOption(IDeviceModelMgr* manager, const std::string& option) {
  // An empty result means the current "PaperSize" could not be read; ReadValues and
  // GetPrintableOrigin both reject an empty option.
  if (option != kSameAsPaperSize) return option;
  std::string current;
  if (FAILED(manager->GetOptionString("PaperSize", current))) return {};
  return current;
}

// Needs at least count values and ignores further ones. A value that is not a number becomes 0
// instead of failing the read. On false, out is left as it was.
bool ReadValues(IDeviceModelMgr* manager, const std::string& option, const char* attribute, std::size_t count,
                std::vector<LONG>& out) {
  std::vector<std::string> values;
  if (option.empty() || FAILED(manager->GetOptionAttributeValues("PaperSize", option.c_str(), attribute, values)) ||
      values.size() < count) {
    return false;
  }
  out.clear();
  for (std::size_t i = 0; i < count; ++i) {
    LONG value = 0;
    out.push_back(ParseSignedDecimal(values[i], &value) ? value : 0);
  }
  return true;
}

// With start position 0, rfind can match only at the beginning and does not search the rest of the
// text.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// FindRegionalPaperDefaults scans for an equal country number, and each number occurs once. The
// array size must follow the records: one too many does not compile, one too few leaves an empty
// record at the end.
constexpr std::array<RegionalPaperDefaults, 68> kRegionalTable = {{
    {1, "Inch", "Taiwan"},      {2, "Inch", "Taiwan"},      {7, "Legal13", "Taiwan"},   {20, "Legal13", "Taiwan"},
    {27, "Legal13", "Taiwan"},  {30, "Legal13", "Taiwan"},  {31, "Legal13", "Taiwan"},  {32, "Legal13", "Taiwan"},
    {33, "Legal13", "Taiwan"},  {34, "Legal13", "Taiwan"},  {36, "Legal13", "Taiwan"},  {39, "Legal13", "Taiwan"},
    {40, "Legal13", "Taiwan"},  {41, "Legal13", "Taiwan"},  {43, "Legal13", "Taiwan"},  {44, "Legal13", "Taiwan"},
    {45, "Legal13", "Taiwan"},  {46, "Legal13", "Taiwan"},  {47, "Legal13", "Taiwan"},  {48, "Legal13", "Taiwan"},
    {49, "Legal13", "Taiwan"},  {51, "Legal", "Taiwan"},    {52, "Legal", "Taiwan"},    {54, "Legal", "Taiwan"},
    {55, "Legal", "Taiwan"},    {56, "Legal", "Taiwan"},    {57, "Legal", "Taiwan"},    {58, "Legal", "Taiwan"},
    {60, "Kai", "Taiwan"},      {61, "Legal13", "Taiwan"},  {62, "Kai", "Taiwan"},      {63, "Kai", "Taiwan"},
    {64, "Legal13", "Taiwan"},  {65, "Kai", "Taiwan"},      {66, "Kai", "Taiwan"},      {81, "Mm", "Taiwan"},
    {82, "Kai", "Taiwan"},      {84, "Kai", "Taiwan"},      {86, "Kai", "GCO"},         {90, "Legal13", "Taiwan"},
    {91, "Legal13", "Taiwan"},  {92, "Legal13", "Taiwan"},  {212, "Legal13", "Taiwan"}, {213, "Legal13", "Taiwan"},
    {216, "Legal13", "Taiwan"}, {254, "Legal13", "Taiwan"}, {263, "Legal13", "Taiwan"}, {351, "Legal13", "Taiwan"},
    {353, "Legal13", "Taiwan"}, {358, "Legal13", "Taiwan"}, {359, "Legal13", "Taiwan"}, {420, "Legal13", "Taiwan"},
    {421, "Legal13", "Taiwan"}, {593, "Legal", "Taiwan"},   {852, "Kai", "GCO"},        {886, "Kai", "Taiwan"},
    {961, "Legal13", "Taiwan"}, {962, "Legal13", "Taiwan"}, {963, "Legal13", "Taiwan"}, {965, "Legal13", "Taiwan"},
    {966, "Legal13", "Taiwan"}, {967, "Legal13", "Taiwan"}, {968, "Legal13", "Taiwan"}, {971, "Legal13", "Taiwan"},
    {972, "Legal13", "Taiwan"}, {973, "Legal13", "Taiwan"}, {974, "Legal13", "Taiwan"}, {981, "Legal13", "Taiwan"},
}};

}  // namespace

// Null comes back only when the allocation fails. If an attribute cannot be read, the object is
// returned with the fields filled so far, so a non-null result does not prove that sizes were
// found.
std::unique_ptr<CPaperInfo> CreatePaperInfo(IDeviceModelMgr* manager, const std::string& option) {
  std::unique_ptr<CPaperInfo> info(new (std::nothrow) CPaperInfo(manager, option));
  if (!info || !manager) return info;
  const std::string paper = PaperOption(manager, option);
  std::vector<LONG> dimension;
  if (!ReadValues(manager, paper, "PaperDimension", 2, dimension)) return info;
  info->paper_width = dimension[0];
  info->paper_length = dimension[1];
  std::vector<LONG> area;
  if (!ReadValues(manager, paper, "ImageableArea", 4, area)) return info;
  // The four values are edge positions, not margins: 0 and 1 are the far and near edges along the
  // length, 2 and 3 those along the width. For paper of 21000 by 29700 and the area 29280, 420,
  // 20580, 420, the printable size is 20160 by 28860 and all four margins are 420.
  info->printable_width = area[2] - area[3];
  info->printable_length = area[0] - area[1];
  info->left_margin = area[3];
  info->top_margin = area[1];
  info->right_margin = info->paper_width - area[2];
  info->bottom_margin = info->paper_length - area[0];
  return info;
}

// A null manager or a feature that cannot be read counts as not equal, so a negated call is true
// in those cases too.
bool IsCurrentOptionEqual(IDeviceModelMgr* manager, const std::string& feature, const std::string& option) {
  std::string current;
  return manager && SUCCEEDED(manager->GetOptionString(feature, current)) && current == option;
}

bool GetPrintableOrigin(IDeviceModelMgr* manager, const std::string& option, LONG& x, LONG& y) {
  if (!manager) return false;
  const std::string paper = PaperOption(manager, option);
  if (paper.empty()) return false;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (FAILED(manager->GetOptionAttribute("PaperSize", paper.c_str(), "*PrintableOrigin:", &type, &data, &size, 0)) ||
      !data) {
    return false;
  }
  // Parsed into locals first, so x and y change only on success.
  LONG px = 0;
  LONG py = 0;
  if (!ParsePair(AnswerTextOf(type, data, size), px, py)) return false;
  // The origin is given in master units and must be converted before it can be subtracted from the
  // lengths in CPaperInfo.
  const LONG units = ReadMasterUnits(manager);
  x = MasterUnitsToLength(px, units);
  y = MasterUnitsToLength(py, units);
  return true;
}

// Asks the custom size whatever paper is chosen, and converts from master units as
// GetPrintableOrigin does.
bool GetSpecifySizeValue(IDeviceModelMgr* manager, const std::string& attribute, LONG& value) {
  if (!manager) return false;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (FAILED(manager->GetOptionAttribute("PaperSize", kSpecifySize, attribute.c_str(), &type, &data, &size, 0)) ||
      !data) {
    return false;
  }
  value = MasterUnitsToLength(ReadDecimal(AnswerTextOf(type, data, size)), ReadMasterUnits(manager));
  return true;
}

// On false, width and length keep their values. The two fit functions rely on this: they preset
// the printable size from CPaperInfo and ignore the result.
bool GetPrintableSize(IDeviceModelMgr* manager, const std::string& option, const CPaperInfo& info, LONG& width,
                      LONG& length) {
  if (!manager) return false;
  if (IsCurrentOptionEqual(manager, "PDLKind", "PS")) {
    std::vector<LONG> area;
    if (!ReadValues(manager, option, "ImageableArea", 4, area)) return false;
    width = area[2] - area[3];
    length = area[0] - area[1];
    return true;
  }
  LONG x0 = 0;
  LONG y0 = 0;
  // These options take their origin from the custom size's attributes; a missing one counts as 0.
  if (StartsWith(option, "QVC_") || StartsWith(option, "QVL_") || option == kSpecifySize) {
    if (!GetSpecifySizeValue(manager, "*CustPrintableOriginX:", x0)) x0 = 0;
    if (!GetSpecifySizeValue(manager, "*CustPrintableOriginY:", y0)) y0 = 0;
    const auto width_u = static_cast<std::uint32_t>(info.paper_width);
    const auto length_u = static_cast<std::uint32_t>(info.paper_length);
    LONG max_width = 0;
    // When the area inside the origin is wider than the maximum, the origin grows so that the
    // maximum width is centred. With paper 30000, origin 500 and maximum 28000, 29000 is too wide,
    // so x0 becomes (30000 - 28000) / 2 = 1000 and the width ends at 28000.
    if (GetSpecifySizeValue(manager, "*MaxPrintableWidth:", max_width) &&
        width_u - 2 * static_cast<std::uint32_t>(x0) > static_cast<std::uint32_t>(max_width)) {
      x0 = static_cast<LONG>((width_u - static_cast<std::uint32_t>(max_width)) / 2);
    }
    LONG max_height = 0;
    // The same limit along the length, independent of the width.
    if (GetSpecifySizeValue(manager, "*MaxPrintableHeight:", max_height) &&
        length_u - 2 * static_cast<std::uint32_t>(y0) > static_cast<std::uint32_t>(max_height)) {
      y0 = static_cast<LONG>((length_u - static_cast<std::uint32_t>(max_height)) / 2);
    }
  } else if (!GetPrintableOrigin(manager, option, x0, y0)) {
    x0 = 0;
    y0 = 0;
  }
  // The origin is taken off both sides, as if opposite margins were equal: 21000 - 2 * 420 =
  // 20160.
  width = info.paper_width - 2 * x0;
  length = info.paper_length - 2 * y0;
  // Overrides whatever origin was found and gives the full sheet. The "PS" branch has returned
  // before this and is not affected.
  if (IsCurrentOptionEqual(manager, "Margins", "None")) {
    width = info.paper_width;
    length = info.paper_length;
  }
  return true;
}

// "2x3" gives 2 columns and 3 rows. A mode without a lowercase x, or with nothing after it,
// returns false and leaves both outputs alone.
bool GetPosterTiles(IDeviceModelMgr* manager, WORD& columns, WORD& rows) {
  std::string mode;
  if (!manager || FAILED(manager->GetOptionString("PosterMode", mode))) return false;
  const std::size_t x = mode.find('x');
  if (x == std::string::npos || x + 1 >= mode.size()) return false;
  columns = static_cast<WORD>(ReadDecimal(mode.substr(0, x)));
  rows = static_cast<WORD>(ReadDecimal(mode.substr(x + 1)));
  return true;
}

bool GetFitSourceSize(IDeviceModelMgr* manager, const std::string& option, LONG& width, LONG& length) {
  std::unique_ptr<CPaperInfo> info = CreatePaperInfo(manager, option);
  if (!info) return false;
  width = info->printable_width;
  length = info->printable_length;
  GetPrintableSize(manager, option, *info, width, length);
  // With all four settings in place, the size from the origin is replaced by paper minus margins,
  // which works out to the "ImageableArea" size again.
  if (IsCurrentOptionEqual(manager, "ImageableAreaSetting", "On") &&
      IsCurrentOptionEqual(manager, "SpecifyMargins", "On") && IsCurrentOptionEqual(manager, "PDLKind", "PLW") &&
      IsCurrentOptionEqual(manager, "Margins", "Standard")) {
    width = info->paper_width - info->left_margin - info->right_margin;
    length = info->paper_length - info->top_margin - info->bottom_margin;
  }
  return true;
}

bool GetFitTargetSize(IDeviceModelMgr* manager, const std::string& option, LONG& width, LONG& length) {
  std::unique_ptr<CPaperInfo> info = CreatePaperInfo(manager, option);
  if (!info) return false;
  width = info->printable_width;
  length = info->printable_length;
  const LONG left = info->left_margin;
  const LONG top = info->top_margin;
  const LONG right = info->right_margin;
  const LONG bottom = info->bottom_margin;
  // GetPrintableSize tests the option's prefix and reads attributes by its name, so
  // "SameAsPaperSize" must be resolved to the real paper first.
  const std::string paper = PaperOption(manager, option);
  GetPrintableSize(manager, paper, *info, width, length);

  std::string position;
  if (IsCurrentOptionEqual(manager, "MarginShiftAutoFit", "On") &&
      SUCCEEDED(manager->GetOptionString("MarginShiftPosition", position)) && position != "NoShift" &&
      !IsCurrentOptionEqual(manager, "PDLKind", "PS")) {
    int side = 0;
    if (FAILED(manager->GetOptionInt("MarginShiftSide1", side))) side = 0;
    // Widened before multiplying so that a large setting cannot overflow.
    const long long shift = static_cast<long long>(side) * 100;
    // The shift moves the image away from one side of the sheet: when that
    // side's margin is narrower than the shift, the image keeps the opposite
    // margin and loses the shift.
    const auto is = [&](const char* a, const char* b) { return position == a || position == b; };
    if (is("Landscape_Left", "Portrait_Bottom")) {  // the bottom side
      // With paper length 29700, both margins 420 and a side value of 5, the shift is 500; 420 is
      // less, so the length becomes 29700 - 420 - 500 = 28780. A bottom margin of 500 or more
      // leaves the length unchanged.
      if (bottom < shift) length = static_cast<LONG>(info->paper_length - top - shift);
    } else if (is("Landscape_Right", "Portrait_Top")) {  // the top side
      if (top < shift) length = static_cast<LONG>(info->paper_length - bottom - shift);
    } else if (is("Portrait_Left", "Landscape_Top")) {  // the left side
      if (left < shift) width = static_cast<LONG>(info->paper_width - right - shift);
    } else if (is("Portrait_Right", "Landscape_Bottom")) {  // the right side
      if (right < shift) width = static_cast<LONG>(info->paper_width - left - shift);
    }
  }

  WORD columns = 0;
  WORD rows = 0;
  // Comes after the margin shift, so the tile size being multiplied already includes it.
  if (IsCurrentOptionEqual(manager, "PageLayout", "Poster") && GetPosterTiles(manager, columns, rows)) {
    // Two tiles in one column are laid on their sides: 20160 by 28860 becomes 28860 by 40320.
    // Other layouts just multiply, so 2x2 gives 40320 by 57720.
    if (columns == 1 && rows == 2) {
      const LONG old_width = width;
      width = length;
      length = 2 * old_width;
    } else {
      width *= columns;
      length *= rows;
    }
  }
  return true;
}

// Works in tenths of a percent and adds 5 to round to the nearest whole percent: 2000 to 3000
// gives 666.7 + 5, cut to 671, then 67. Zero or negative sizes give 0.
unsigned FitRatioPercent(LONG target, LONG source) {
  if (source == 0 || target <= 0 || source < 0) return 0;
  const float ratio = std::trunc(static_cast<float>(target) * 1000.0f / static_cast<float>(source) + 5.0f);
  // Converting a float beyond the unsigned range is undefined, so such ratios are capped first.
  // The negated comparison would also catch a NaN.
  if (!(ratio < static_cast<float>(UINT_MAX))) return UINT_MAX / 10;
  return static_cast<unsigned>(ratio) / 10;
}

// The smaller ratio is used so that both directions fit: 71 for the widths and 69 for the lengths
// gives 69. A result of 0 means no scale could be worked out.
unsigned ComputeFitScalePercent(IDeviceModelMgr* manager, const std::string& source, const std::string& target) {
  LONG source_width = 0;
  LONG source_length = 0;
  LONG target_width = 0;
  LONG target_length = 0;
  if (!GetFitSourceSize(manager, source, source_width, source_length) ||
      !GetFitTargetSize(manager, target, target_width, target_length)) {
    return 0;
  }
  if (source_width == 0 || source_length == 0) return 0;
  const unsigned widths = FitRatioPercent(target_width, source_width);
  const unsigned lengths = FitRatioPercent(target_length, source_length);
  return widths < lengths ? widths : lengths;
}

std::span<const RegionalPaperDefaults> RegionalPaperTable() { return kRegionalTable; }

const RegionalPaperDefaults* FindRegionalPaperDefaults() {
  DWORD country = 0;
  // LOCALE_RETURN_NUMBER writes a DWORD into the buffer instead of text, hence the cast, and the
  // buffer size is counted in WCHARs: 4 / 2 = 2.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&country),
                     sizeof country / sizeof(WCHAR)) <= 0) {
    return nullptr;
  }
  for (const RegionalPaperDefaults& record : kRegionalTable) {
    // The pointer refers to the static table and must not be freed. A country that is not listed
    // ends in null, as a failed query does.
    if (record.country == static_cast<int>(country)) return &record;
  }
  return nullptr;
}

}  // namespace Qvpf
