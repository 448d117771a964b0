// What the finishing preview shows, read from the settings as small codes:
// orientation, N-up, duplex, colour, poster and booklet layouts, the four
// finishing rule codes, inserts, covers, stamps, folding and perfect
// binding.  Two snapshots compare field by field.
#pragma once

#include <cstdint>

namespace Qvpf {

class IDataMgr;

struct FinishingSnapshot {
  std::uint16_t nupOrientation = 0;      // "NupOrientation": Auto 0, Portrait 1, other 2
  std::uint16_t orientation = 0;         // "Orientation": Portrait 1, other 2
  std::uint16_t printedOrientation = 0;  // the printed sheet: portrait 1, landscape 2
  std::int32_t collate = 0;
  std::uint16_t duplex = 0;  // None 1, long edge 2, other 3
  std::uint16_t mono = 0;
  std::int32_t ohpInserts = 0;
  std::uint16_t pagesPerSheet = 0;  // 1, 2, 4, 8, 9, 16, or 32 for any other
  std::uint16_t imageOrder = 0;     // 2 up: 1, 2 or 0; else 3 to 6
  std::uint16_t pageLayout = 0;     // None 0, Poster 1, other 2
  std::uint16_t posterMode = 0;     // the grid: rows in the high byte, columns in the low
  std::int32_t posterCropMarks = 0;
  std::uint8_t watermark = 0;
  std::uint16_t stapleCode = 0;
  std::int32_t stapleless = 0;
  std::uint16_t punchCode = 0;
  std::uint16_t bindEdge = 0;      // LeftTop 0, other 1
  std::uint8_t divide = 0;         // NoSubsets 0, AutoSubsets 1, other 2
  std::uint8_t imageRotation = 0;  // Off 0, Landscape 1, Portrait 2, other 3
  std::uint8_t ohpPrinted = 0;
  std::uint8_t punchHoles = 0;  // 3Hole 2, 4Hole 1, other 0
  std::int32_t foldAndStaple = 0;
  std::uint8_t bannerSheet = 0;  // None 2, StartPage 1, other 0
  std::uint16_t frontCover = 0;
  std::int32_t printOnFrontCover = 0;
  std::uint16_t backCover = 0;
  std::uint16_t separators = 0;
  std::uint8_t formOverlay = 0;
  std::int32_t mixedSizes = 0;
  std::uint8_t foldCode = 0;
  std::uint8_t creaseCode = 0;
  std::uint8_t zFoldOrientation = 0;  // LeftBind 0, other 1
  std::uint8_t creaseBindEdge = 0;    // LeftTop 0, other 1
  std::uint8_t printOutside = 0;
  std::int32_t headerFooter = 0;
  std::int32_t perfectBinding = 0;
  std::uint8_t bindingPosition = 0;  // with perfect binding: TopBind 1, RightBind 2, other 0
  std::uint8_t coverPrinting = 0;    // with perfect binding: None 0, FrontOnly 1, BackOnly 2, other 3

  bool operator==(const FinishingSnapshot&) const = default;
};

// The snapshot of the current settings (the rule codes through the data
// manager's device-model manager; 0 without one).
FinishingSnapshot FillFinishingSnapshot(IDataMgr* data);

}  // namespace Qvpf
