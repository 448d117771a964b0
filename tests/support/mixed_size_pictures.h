// Placeholders of the mixed-size previews' pictures (see preview_pictures.h
// for how a placeholder looks): every picture of the layered preview's
// tables and Z-fold keys, sized by its table, and the ready-made pictures of
// both patterns, which are small so that the library stays small; and the
// background pattern.
#pragma once

#include <set>
#include <string_view>

#include "tests/support/preview_pictures.h"
#include "ui/dialogcontrols/mixed_size_tables.h"

namespace qvtest {

// The size of a mixed-size layer table's placeholders.
inline SIZE MixPlaceholderSize(std::string_view table) {
  if (table == "MIX_BASE") return SIZE{154, 143};
  if (table == "MIX_SHEET1" || table == "MIX_SHEET2") return SIZE{70, 96};
  if (table == "MIX_PAIRED" || table == "MIX_OVERLAY" || table == "MIX_CURRENT") return SIZE{40, 48};
  if (table == "MIX_ZFOLD") return SIZE{30, 12};
  if (table == "MIX_STAPLE") return SIZE{12, 8};
  if (table == "MIX_PUNCH") return SIZE{8, 8};
  return SIZE{40, 48};  // the Z-fold keys' sheets and pages
}

inline void AddMixedSizePictures(plat::ResourceFile& file) {
  constexpr int kBitmap = 2;
  std::set<unsigned> made;
  auto add = [&](unsigned id, SIZE size) {
    if (id == 0 || id > 0xFFFF || !made.insert(id).second) return;
    file.AddResource(kBitmap, static_cast<int>(id), RasterResource(PlaceholderRaster(id, size.cx, size.cy)));
  };
  for (std::size_t i = 0; i < Qvpf::kMixLayerRowsCount; ++i) {
    const Qvpf::LayerRow& row = Qvpf::kMixLayerRows[i];
    add(row.picture, MixPlaceholderSize(row.table));
  }
  for (std::size_t i = 0; i < Qvpf::kMixKeyRowsCount; ++i) {
    const Qvpf::NumberRow& row = Qvpf::kMixKeyRows[i];
    if (std::string_view(row.table) == "ZFOLD_KEY") add(static_cast<unsigned>(row.values[0]), SIZE{40, 48});
  }
  for (const char* table : {"MAP", "CODE"}) {
    for (const auto& [key, picture] : Qvpf::MixPicturePairs(table)) add(picture, SIZE{64, 60});
  }
  for (unsigned id : {27264u, 27265u}) add(id, SIZE{64, 60});
  file.AddResource(kBitmap, static_cast<int>(kPatternId), BitmapResource(8, 8, PatternPixel));
}

}  // namespace qvtest
