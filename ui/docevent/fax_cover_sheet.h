// The fax cover sheet: one page laid out from the cover-sheet information
// (sender block, recipients, comment) in screen pixels, its texts drawn as
// filled outlines through a Mini-GDI surface whose print back end writes
// PostScript or PCL XL, and the two page wrappers that open and close the page
// in either language.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi.h"
#include "platform/wintypes.h"
#include "ui/docevent/pc_fax_cover_sheet_info.h"
#include "ui/watermark/mini_gdi.h"
#include "ui/watermark/stream_buffer.h"

namespace Qvpf {

class IDataMgr;

// String resources of the "String" library: the block titles and the labels
// of sender lines 4 and 5.
inline constexpr UINT kCoverSheetSenderTitle = 22547;
inline constexpr UINT kCoverSheetRecipientTitle = 22548;
inline constexpr UINT kCoverSheetCommentTitle = 22549;
inline constexpr UINT kCoverSheetLine4Label = 22550;
inline constexpr UINT kCoverSheetLine5Label = 22551;

// What one drawing of the page works on.
struct CoverSheetCanvas {
  CGraphics* graphics = nullptr;    // writes the page
  HDC memory = nullptr;             // text outlines are recorded here
  SIZE pageSize{0, 0};              // screen pixels
  RECT printable{0, 0, 0, 0};       // screen pixels
  const GDIInfo* screen = nullptr;  // the layout unit
  PcFaxCoverSheetInfo* const* info = nullptr;
  IDataMgr* data = nullptr;  // string resources
};

// Lays out and draws the whole page; false when a drawing failed or reported
// a height of 0 (the blocks after it are not drawn).
bool DrawCoverSheet(const CoverSheetCanvas& canvas);
// One text in `rect` (screen pixels) with the DrawTextW format; `height` is
// what DrawTextW gives (the caller moves the top down by it).  Text that
// does not fit a clipping rectangle (no DT_NOCLIP) is cut after its last
// whole line inside it.  True when the scale, the outline and its fill
// succeeded (a text without outlines draws nothing and succeeds).
bool DrawCoverSheetText(const CoverSheetCanvas& canvas, RECT& rect, const LOGFONTW& font, const std::u16string& text,
                        UINT format, int& height);
// The sender flag is set and one of the five sender lines is not empty.
bool HasSenderBlock(const CoverSheetCanvas& canvas);

// The page wrappers.  Paper size in micrometres (width, height); resolution
// the surface's dots per inch (x, y).
class IPcFaxCoverSheetInjection {
 public:
  virtual ~IPcFaxCoverSheetInjection() = default;
  virtual bool BeginCoverSheet(const std::string& paper, const std::int32_t size[2], const std::int32_t resolution[2],
                               StreamBuffer** out) = 0;
  virtual bool EndCoverSheet(StreamBuffer** out) = 0;
};

// "%%PcFax Cover Sheet", save, the page size in points, the origin at the
// top left with y downwards, device pixels as unit; showpage and restore.
class CPcFaxCoverSheetInjection_PS : public IPcFaxCoverSheetInjection {
 public:
  bool BeginCoverSheet(const std::string& paper, const std::int32_t size[2], const std::int32_t resolution[2],
                       StreamBuffer** out) override;
  bool EndCoverSheet(StreamBuffer** out) override;
};

// Portrait, the media size of "A4" or "Letter" (another paper name: the
// orientation alone), media source 1, BeginPage and PushGS; PopGS and EndPage.
class CPcFaxCoverSheetInjection_PCL : public IPcFaxCoverSheetInjection {
 public:
  bool BeginCoverSheet(const std::string& paper, const std::int32_t size[2], const std::int32_t resolution[2],
                       StreamBuffer** out) override;
  bool EndCoverSheet(StreamBuffer** out) override;
};

}  // namespace Qvpf
