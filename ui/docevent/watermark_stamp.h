// Watermarks of PCL jobs, drawn at the end of each page into the job's device
// context while the render core is in stamp mode: a text watermark through
// the stamp engine (stamp_layout.h), a bitmap watermark read from its BMP
// file and drawn with StretchDIBits, once or tiled over the page.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wintypes.h"
#include "ui/docevent/stamp_layout.h"
#include "ui/watermark/watermark_info.h"

namespace Qvpf {

class IDeviceModelMgr;

struct WatermarkStampContext {
  IDeviceModelMgr* manager = nullptr;
  DEVMODEW* devmode = nullptr;  // the job's; its dmPrintQuality is the resolution
  HDC dc = nullptr;
};

// Draws the current watermark; false when its record or a setting it needs
// cannot be read, or the tiling was refused by the render core.
bool DrawWatermarkGdi(const WatermarkStampContext& stamp, const PageInfoRecord& page);

bool StampTextWatermark(const WatermarkStampContext& stamp, const StampContext& context, const PageInfoRecord& page,
                        int resolution, const WatermarkRecord& record, std::uint16_t position,
                        std::uint16_t first_area);
bool StampBitmapWatermark(const WatermarkStampContext& stamp, const StampContext& context, const PageInfoRecord& page,
                          int resolution, const WatermarkRecord& record, std::uint16_t position,
                          std::uint16_t first_area);

// The position code of a "wmPosition" keyword (anything else 0: repeat) and
// of a record's position index 0-8.
std::uint16_t WatermarkPositionCode(const std::string& keyword);
std::uint16_t WatermarkPositionCode(std::int32_t index);

// A BMP file as a movable global block holding a packed DIB (the 40-byte
// header, the colour table, the bits), lightened by the density (percent,
// 100 full colour) and, with `grey`, turned grey; null when the file is
// missing, malformed or of a kind that is not drawn.
HGLOBAL ReadBitmapFile(const std::u16string& path, bool grey, int density);

// The largest pixel data ReadBitmapFile takes.
inline constexpr std::uint64_t kMaxBitmapBits = 128ull << 20;

bool StampBitmap(const StampContext& context, HDC dc, const PageInfoRecord& page, int resolution,
                 std::uint16_t position, const std::u16string& path, bool transparent, int scale,
                 std::uint16_t first_area, bool grey, int density, const WatermarkRecord& record);

}  // namespace Qvpf
