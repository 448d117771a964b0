// The watermark of a PostScript job as texts the PostScript core inserts at
// its injection points of each page: the background at the end of the page
// setup, the DrawWatermark procedure at the end of the document setup (first
// page), the foreground before showpage.  The mark itself is the watermark
// generator's PostScript; these texts decide on which pages it goes and put
// it in place on the sheet for N-up, repetition, first page only, mixed
// sizes, fitting to another paper, booklets, image rotation and mirroring.
#pragma once

#include <cstdint>
#include <string>

#include "devmodel/device_model_mgr.h"
#include "platform/wintypes.h"
#include "ui/docevent/job_generators.h"

namespace Qvpf {

// The PostScript core's injection points the watermark texts go to.
inline constexpr WORD kPsInjectEndSetup = 17;
inline constexpr WORD kPsInjectEndPageSetup = 102;
inline constexpr WORD kPsInjectShowPage = 105;

// The placement context of one page (filled by the PostScript handler).
struct PostScriptWatermarkContext {
  CWMJobGenerator<CDeviceModelMgr>* generator = nullptr;  // owned by the caller
  std::uint16_t nupCount = 1;
  std::int32_t resolution = 0;  // dots per inch: dmPrintQuality
  IDeviceModelMgr* deviceModel = nullptr;
  DEVMODEW* devmode = nullptr;  // the job's DEVMODE with its driver-extra part
  bool landscape = false;
  std::int16_t paperLength = 0;  // tenths of a millimetre
  std::int16_t paperWidth = 0;
  std::int32_t imageableArea[4] = {0, 0, 0, 0};  // micrometres: left, top, right, bottom
  HANDLE printer = nullptr;
  std::uint16_t pageIndex = 0;
};

// The texts, appended to `text`; each may be empty.  Nothing is written for
// a context without a positive resolution.
void BuildPageSetupWatermark(const PostScriptWatermarkContext& context, std::string& text);
void BuildWatermarkProcedure(const PostScriptWatermarkContext& context, std::string& text);
void BuildShowPageWatermark(const PostScriptWatermarkContext& context, std::string& text);
// "MultipleUp" as a count (1, 2, 4, 6, 9, 16; 1 for anything else).
std::uint16_t GetNupCount(const PostScriptWatermarkContext& context);

// The setting's current option (or, for a feature the model does not know,
// the DEVMODE's) equals the keyword.
bool IsOptionSet(const PostScriptWatermarkContext& context, const char* feature, const char* keyword);
// At one page a sheet, the paper printed on differs from the document's
// (fit to a new paper size, or the booklet's output paper).
bool IsOutputPaperDifferent(const PostScriptWatermarkContext& context);
// The percentage that fits the document paper onto that paper; 0 unknown.
unsigned GetFitScalePercent(const PostScriptWatermarkContext& context);

}  // namespace Qvpf
