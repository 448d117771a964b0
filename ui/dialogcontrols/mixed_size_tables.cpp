/*
 * Answers lookups in the built-in number and layer tables by filtering rows on table name and
 * number count.
 */
#include "ui/dialogcontrols/mixed_size_tables.h"

namespace Qvpf {

std::vector<std::pair<std::uint32_t, std::uint32_t>> MixPicturePairs(std::string_view table) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (std::size_t i = 0; i < kMixPictureRowsCount; ++i) {
    const NumberRow& row = kMixPictureRows[i];
    // The comparison with a string_view goes by content, not by pointer.
    if (row.table != table || row.count != 2) continue;
    out.emplace_back(static_cast<std::uint32_t>(row.values[0]), static_cast<std::uint32_t>(row.values[1]));
  }
  return out;
}

std::map<std::string, int> MixSettingNumbers(std::string_view table) {
  std::map<std::string, int> out;
  for (std::size_t i = 0; i < kMixKeyRowsCount; ++i) {
    const NumberRow& row = kMixKeyRows[i];
    // For a repeated key emplace keeps the first row.
    if (row.table == table && row.count == 1) out.emplace(row.key, static_cast<int>(row.values[0]));
  }
  return out;
}

LayerTable FindMixLayerTable(std::string_view name) {
  // The index is built at the first call and reused after that.
  static const std::map<std::string_view, LayerTable> tables = IndexLayerTables(kMixLayerRows, kMixLayerRowsCount);
  auto it = tables.find(name);
  return it == tables.end() ? LayerTable{} : it->second;
}

}  // namespace Qvpf
