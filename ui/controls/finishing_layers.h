// The layer tables of the finishing preview, made at build time from
// ui/data/finishing_layers.txt: per table its rows 0, 1, 2, ... in order, each
// a picture of the layout library (0: an empty row) and the place of its top
// left corner in the 203 x 132 picture area, on a portrait and on a landscape
// printed sheet (the same place for most tables).
#pragma once

#include <cstddef>
#include <map>
#include <string_view>

namespace Qvpf {

struct LayerRow {
  const char* table;
  unsigned row;
  unsigned picture;
  int x;
  int y;
  int landscapeX;
  int landscapeY;
};

extern const LayerRow kFinishingLayerRows[];
extern const std::size_t kFinishingLayerRowsCount;

// One table: a run of the array.
struct LayerTable {
  const LayerRow* rows = nullptr;
  std::size_t count = 0;
  // The row, or null when the index lies outside the table.
  const LayerRow* At(std::size_t row) const { return row < count ? rows + row : nullptr; }
};

// The table of that name; an empty table for a name the data does not hold.
LayerTable FindLayerTable(std::string_view name);

// The tables of an array of layer rows by name (each table one run of rows).
std::map<std::string_view, LayerTable> IndexLayerTables(const LayerRow* rows, std::size_t count);

}  // namespace Qvpf
