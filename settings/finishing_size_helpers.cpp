#include "settings/finishing_size_helpers.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "settings/data_mgr.h"

namespace Qvpf {
namespace {

// The standard paper's sides in tenths of a millimetre, rounded from the
// thousandths of its "PaperDimension".
bool StandardPaperSides(IDataMgr* data_mgr, std::int64_t& longer, std::int64_t& shorter) {
  std::string option;
  if (data_mgr->GetCurrentOption("StandardPaperSize", option) != S_OK || option.empty()) return false;
  std::vector<std::string> values;
  if (data_mgr->GetOptionAttribute("StandardPaperSize", option, "PaperDimension", values) != S_OK ||
      values.size() < 2) {
    return false;
  }
  LONG width = 0;
  LONG height = 0;
  if (!ParseSignedDecimal(values[0], &width) || !ParseSignedDecimal(values[1], &height)) return false;
  longer = (std::max<std::int64_t>(width, height) + 50) / 100;
  shorter = (std::min<std::int64_t>(width, height) + 50) / 100;
  return true;
}

bool ReadInt(IDataMgr* data_mgr, const char* feature, std::int64_t& value) {
  std::string text;
  LONG number = 0;
  if (data_mgr->GetCurrentOption(feature, text) != S_OK || !ParseSignedDecimal(text, &number)) return false;
  value = number;
  return true;
}

int Clamp(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX)); }

}  // namespace

int GetTrimWidthLimit(int value, IDataMgr* data_mgr) {
  if (!data_mgr) return 0;
  std::string trim;
  if (data_mgr->GetCurrentOption("BookletTrim", trim) != S_OK) return 0;
  std::int64_t width = 0;
  std::int64_t unused = 0;
  if (trim != "Off") {
    if (!StandardPaperSides(data_mgr, width, unused)) return 0;
  } else if (!ReadInt(data_mgr, "TrimWidthLongEdgeSize", width)) {
    return 0;
  }
  return Clamp(width / 2 - value);
}

int GetTrimHeightLimit(int value, IDataMgr* data_mgr) {
  if (!data_mgr) return 0;
  std::string trim;
  if (data_mgr->GetCurrentOption("BookletTrim", trim) != S_OK) return 0;
  std::int64_t height = 0;
  std::int64_t unused = 0;
  if (trim == "ThreeEdgeTrim") {
    if (!StandardPaperSides(data_mgr, unused, height)) return 0;
  } else if (!ReadInt(data_mgr, "TrimHeightShortEdgeSize", height)) {
    return 0;
  }
  return Clamp(height - value);
}

}  // namespace Qvpf
