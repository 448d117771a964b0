// The stamp engine of PCL jobs: at the end of a page the document events draw
// header/footer texts and watermarks themselves, with plain GDI calls, into
// the job's device context; the render core takes them like any other drawing
// and learns from its paper-offset escape where on the sheet each copy goes.
//
// A stamp is measured, optionally framed (rectangle or circle), rotated, and
// either placed once at one of nine page positions or repeated over the whole
// page.  All coordinates are device pixels (MM_TEXT); angles are degrees.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi.h"
#include "platform/wintypes.h"
#include "records/page_info_record.h"
#include "ui/watermark/watermark_info.h"

namespace Qvpf {

class IDeviceModelMgr;

// Render-core escapes of the stamping code.
inline constexpr int kPlwEscGetPageInfo = 0x5001;
inline constexpr int kPlwEscSetPaperOffset = 0x5004;

// Who stamps: 1 header/footer (no watermark offsets), 0 watermark.
inline constexpr std::int32_t kStampKindWatermark = 0;
inline constexpr std::int32_t kStampKindHeaderFooter = 1;

struct StampContext {
  IDeviceModelMgr* deviceModel = nullptr;
  DEVMODEW* devmode = nullptr;  // the job's public DEVMODE, its private part behind it
  std::int32_t kind = kStampKindWatermark;
};

// Position codes: bits 8-11 horizontal (1 left, 2 centre, 3 right), bits 0-3
// vertical (1 top, 2 middle, 3 bottom); 0 repeats over the whole page.
inline constexpr std::uint16_t kStampRepeat = 0;

// Border kinds.
inline constexpr std::uint16_t kStampBorderNone = 0;
inline constexpr std::uint16_t kStampBorderRectangle = 1;
inline constexpr std::uint16_t kStampBorderCircle = 2;

// The most copies a repeat layout draws.
inline constexpr std::int32_t kStampMaxCopies = 0x7FFFFFF;

struct StampSize {
  float width = 0;
  float height = 0;
};
struct StampPoint {
  float x = 0;
  float y = 0;
};

struct StampLayout {
  float m00 = 1, m01 = 0, m10 = 0, m11 = 1;  // rotation
  float tx = 0, ty = 0;                      // the stamp's origin on the page
  float cellWidth = 0, cellHeight = 0;       // step between repeated copies
  std::uint16_t columns = 0, rows = 0;       // both 0 for a single placement
};

// Draws a text stamp (the font already in device pixels, lfEscapement the
// angle in tenths of a degree); with `first_area` the first area of the page
// and direct drawing, else each copy's place is announced with the
// paper-offset escape.  Always true; nothing is drawn for an empty text.
bool StampText(const StampContext& context, HDC dc, const PageInfoRecord& page, std::uint16_t position,
               const LOGFONTW& font, const WCHAR* text, COLORREF color, std::uint16_t border, std::uint16_t first_area,
               const WatermarkRecord& record);

// |right - left| and |bottom - top| of the first area (flag set) or the second.
StampSize GetPageExtent(const PageInfoRecord& page, std::uint16_t first_area);

// Fills the layout of a box at an angle (whole degrees); the number of copies.
std::int32_t LayoutStamp(const StampContext& context, StampSize extent, StampSize box, std::int16_t angle,
                         std::uint16_t border, std::uint16_t position, StampLayout& layout,
                         const WatermarkRecord& record);

// A point of the stamp's box on the page for copy `index`; false past the
// repeat grid.
bool GetStampPoint(const StampLayout& layout, StampPoint box_point, std::int32_t index, StampPoint& out);

// The border of copy `index`: a circle's ellipse rectangle (the first four),
// or a rectangle's four corners (x, y pairs).
void GetBorderShape(const StampLayout& layout, std::uint16_t border, StampSize box, float pen, std::int32_t index,
                    std::int32_t shape[8]);

// The watermark's offsets in device pixels: the record's (a predefined
// watermark) or "wmHorizontal"/"wmVertical", in tenths of a millimetre of the
// paper's printable size, scaled to the page extent.  False when the paper,
// its imageable area, the orientation or the offsets cannot be read.
bool GetWatermarkOffset(const StampContext& context, StampSize extent, StampPoint& offset,
                        const WatermarkRecord& record);

// The imageable area of the job's paper: left, top, right, bottom.
bool GetImageableArea(IDeviceModelMgr* manager, const DEVMODEW* devmode, std::int32_t area[4]);
// The option the DEVMODE (with its driver-extra part) stores for a feature;
// false without a manager or DEVMODE, or when it cannot be read.
bool ReadDevmodeOption(IDeviceModelMgr* manager, const DEVMODEW* devmode, const char* feature, std::string& option);

}  // namespace Qvpf
