// The layered mixed-size preview of "PLW": the finishing preview's painting
// and composition over a snapshot of its own, with the two sheets, the pages
// of both sizes, the Z-fold mark, staples and punch holes as layers of the
// layout library.  The finishing preview's tip cells are registered but never
// filled.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ui/controls/finishing_preview.h"

namespace Qvpf {

// The index of an entry a snapshot does not use.
inline constexpr std::uint16_t kMixNoIndex = 0x7FFF;

// What the layers are chosen by, compared field by field.
struct MixSnapshot {
  std::uint16_t sheetIndex = 0;
  std::uint16_t pageIndex = 0;
  std::uint16_t foldIndex = 0;
  std::uint16_t stapleIndex = 0;
  std::uint16_t punchIndex = 0;
  std::uint8_t applicable = 0;
  std::uint16_t zFoldSide = 0;

  bool operator==(const MixSnapshot& other) const {
    return sheetIndex == other.sheetIndex && pageIndex == other.pageIndex && foldIndex == other.foldIndex &&
           stapleIndex == other.stapleIndex && punchIndex == other.punchIndex && applicable == other.applicable &&
           zFoldSide == other.zFoldSide;
  }
};

// The snapshot of the current settings; false without a data manager.
bool FillMixSnapshot(IDataMgr* data, MixSnapshot& snapshot);

// One layer of the preview: a picture of the layout library at (x, y).
struct MixLayer {
  DWORD picture = 0;
  int x = 0;
  int y = 0;
  DWORD kind = 3;
};

class CBitmapCtrl_MixBitmap_PLW : public CFinishingBitmap {
 public:
  CBitmapCtrl_MixBitmap_PLW(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item);
  ~CBitmapCtrl_MixBitmap_PLW() override;

  LRESULT Update(CMsgInfo& message) override;
  bool BuildLayers() override;

  const MixSnapshot* GetMixSnapshot() const { return mixSnapshot.get(); }
  const std::map<std::string, MixLayer>& GetLayerPositions() const { return layerPositions; }

 private:
  // Adds the layer of the Z-fold key when the key rule applies and the key
  // is known; true when it did.
  bool AddKeyLayer(bool rule, const std::string& key);
  // Adds the entry of a table; false for an index the table does not hold.
  bool AddTableLayer(const char* table, std::uint32_t index);

  std::unique_ptr<MixSnapshot> mixSnapshot;
  std::map<std::string, MixLayer> layerPositions;
};

}  // namespace Qvpf
