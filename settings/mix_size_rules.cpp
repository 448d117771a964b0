/*
 * Answers two questions about mixed-size printing: which size goes with a given one, from a fixed
 * table, and whether a size is in the list that a constraint macro yields.
 */
#include "settings/mix_size_rules.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/data_mgr.h"

namespace Qvpf {
namespace {

// Looked up in this order; the first left side that matches wins.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kPairs = {{
    {"A3", "A4"},
    {"A4", "A3"},
    {"B4", "B5"},
    {"B5", "B4"},
    {"Tabloid", "Letter"},
    {"Letter", "Tabloid"},
    {"8KAI", "16KAI"},
    {"16KAI", "8KAI"},
    {"8KAI_GCO", "16KAI_GCO"},
    {"16KAI_GCO", "8KAI_GCO"},
}};

}  // namespace

bool FindMixSizePairPaper(const std::string& paper, std::string& pair) {
  // Each pair is in the table in both directions, so one pass finds either partner. The comparison
  // is exact: "8KAI" does not match "8KAI_GCO".
  for (const auto& [given, paired] : kPairs) {
    if (given == paper) {
      pair = paired;
      return true;
    }
  }
  pair.clear();
  return false;
}

bool IsPaperSizeIn(IDataMgr* data, const char* macro, const std::string& option) {
  std::vector<std::string> list;
  // A macro that cannot be evaluated gives the same false as a size that is not listed.
  if (!data || !data->EvaluateMacro(macro, "PaperSize", list)) return false;
  return std::find(list.begin(), list.end(), option) != list.end();
}

bool IsCurrentPaperSizeIn(IDataMgr* data, const char* macro) {
  std::string paper;
  if (!data || data->GetCurrentOption("PaperSize", paper) != S_OK) return false;
  return IsPaperSizeIn(data, macro, paper);
}

}  // namespace Qvpf
