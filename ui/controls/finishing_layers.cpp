#include "ui/controls/finishing_layers.h"

#include <map>

namespace Qvpf {

LayerTable FindLayerTable(std::string_view name) {
  // The tables by name, found once: each table's rows stand together.
  static const std::map<std::string_view, LayerTable> tables = [] {
    std::map<std::string_view, LayerTable> out;
    for (std::size_t i = 0; i < kFinishingLayerRowsCount; ++i) {
      LayerTable& table = out[kFinishingLayerRows[i].table];
      if (!table.rows) table.rows = &kFinishingLayerRows[i];
      ++table.count;
    }
    return out;
  }();
  auto it = tables.find(name);
  return it == tables.end() ? LayerTable{} : it->second;
}

}  // namespace Qvpf
