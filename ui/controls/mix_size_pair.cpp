/*
 * Looks up the other paper size of a mixed-size pair in a fixed table that lists each family in
 * both directions.
 */
#include "ui/controls/mix_size_pair.h"

#include <array>
#include <string_view>
#include <utility>

namespace Qvpf {

bool FindMixSizePairPaper(const std::string& paper, std::string& pair) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kPairs{{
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
  for (const auto& [given, partner] : kPairs) {
    if (given == paper) {
      pair = partner;
      return true;
    }
  }
  // An unknown keyword also empties pair, so no partner from an earlier call survives.
  pair.clear();
  return false;
}

}  // namespace Qvpf
