/*
 * Groups a flat array of layer rows into tables that are looked up by name.
 */
#include "ui/controls/finishing_layers.h"

namespace Qvpf {

// Keys and row pointers refer into the array, which must outlive the map; a table's rows must be
// adjacent.
std::map<std::string_view, LayerTable> IndexLayerTables(const LayerRow* rows, std::size_t count) {
  std::map<std::string_view, LayerTable> out;
  for (std::size_t i = 0; i < count; ++i) {
    LayerTable& table = out[rows[i].table];
    if (!table.rows) table.rows = &rows[i];
    ++table.count;
  }
  return out;
}

LayerTable FindLayerTable(std::string_view name) {
  // The tables by name, found once.
  static const std::map<std::string_view, LayerTable> tables =
      IndexLayerTables(kFinishingLayerRows, kFinishingLayerRowsCount);
  auto it = tables.find(name);
  return it == tables.end() ? LayerTable{} : it->second;
}

}  // namespace Qvpf
