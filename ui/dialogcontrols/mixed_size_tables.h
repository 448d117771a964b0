// The tables of the mixed-size previews, made at build time from data files
// under ui/data/ (edit those, not generated code):
// - mixed_size_pictures.txt: the ready-made pictures by key ("MAP") and the
//   second pattern's pictures by code ("CODE");
// - mixed_size_keys.txt: the setting numbers ("NUMBER", "ROTATION") and the
//   layers of Z-folded sheets by key ("ZFOLD_KEY");
// - mixed_size_layers.txt: the layer tables of the layered preview.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ui/controls/finishing_layers.h"

namespace Qvpf {

// One row of a number table: its table, its key (empty for a row of numbers
// only) and one to three numbers.
struct NumberRow {
  const char* table;
  const char* key;
  int count;
  std::int64_t values[3];
};

extern const NumberRow kMixPictureRows[];
extern const std::size_t kMixPictureRowsCount;
extern const NumberRow kMixKeyRows[];
extern const std::size_t kMixKeyRowsCount;
extern const LayerRow kMixLayerRows[];
extern const std::size_t kMixLayerRowsCount;

// The (first number, second number) pairs of a picture table ("MAP" or
// "CODE"), in row order.
std::vector<std::pair<std::uint32_t, std::uint32_t>> MixPicturePairs(std::string_view table);

// The keyword -> number map of "NUMBER" or "ROTATION".
std::map<std::string, int> MixSettingNumbers(std::string_view table);

// A layer table of the layered preview; empty for a name the data lacks.
LayerTable FindMixLayerTable(std::string_view name);

}  // namespace Qvpf
