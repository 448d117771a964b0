/*
 * Draws a watermark or a fax cover sheet into memory and hands back the bytes the print back end
 * wrote. Both generators take the same path: check the manager's class, open a context for the
 * printer, make a memory context compatible with it, wrap that in a CPrintDC whose target is a
 * CXSpooler, draw, then read the sink. The watermark comes back as a string, the cover sheet as a
 * stream buffer framed by the begin and end calls of the wrapper that PDLKind selects.
 */
#include "ui/docevent/job_generators.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/printer_info.h"
#include "devmodel/device_model_mgr.h"
#include "platform/gdi.h"
#include "platform/spooler.h"
#include "settings/data_mgr.h"
#include "ui/docevent/fax_cover_sheet.h"
#include "ui/watermark/watermark_info.h"
#include "ui/watermark/watermark_painter.h"
#include "ui/watermark/xdriver.h"

namespace Qvpf {

namespace {

// The printer's context made from its PRINTER_INFO_2; null when the
// information cannot be read (`readable` false) or the context not made.
HDC MakePrinterDc(HANDLE printer, bool& readable) {
  // Turns true only once the printer's name is known, so null with `readable` true means CreateDCW
  // itself failed. The cover sheet goes on in that case, the watermark gives up.
  readable = false;
  if (!printer) return nullptr;
  PrinterInfoHolder info(printer, 2);
  if (!info.Load() || !info.As<PRINTER_INFO_2W>()->pPrinterName) return nullptr;
  readable = true;
  const PRINTER_INFO_2W* record = info.As<PRINTER_INFO_2W>();
  // Uses the printer's own pDevMode; the job's devmode reaches the drawing later through CPrintDC.
  return CreateDCW(u"WINSPOOL", record->pPrinterName, nullptr, record->pDevMode);
}

// Takes the first `count` values and ignores extra ones. strtol stops where the number ends, so
// "12ab" counts as 12 and only a value without a leading number fails. On false, `out` may already
// hold earlier values.
bool ReadNumbers(IDeviceModelMgr* manager, const char* paper, const char* attribute, std::size_t count,
                 std::int32_t* out) {
  std::vector<std::string> values;
  if (manager->GetOptionAttributeValues("PaperSize", paper, attribute, values) != S_OK || values.size() < count)
    return false;
  for (std::size_t i = 0; i < count; ++i) {
    char* end = nullptr;
    const long value = std::strtol(values[i].c_str(), &end, 10);
    if (end == values[i].c_str()) return false;
    out[i] = static_cast<std::int32_t>(value);
  }
  return true;
}

StreamBuffer* EmptyBuffer() {
  StreamBuffer* buffer = nullptr;
  CreateStreamBuffer(&buffer);
  return buffer;
}

}  // namespace

// The product is formed unsigned because signed overflow would be undefined. A width of 210000 at
// 96 pixels per inch gives 20160000, then 793.7, and 794 once 0.5 is added and the fraction cut.
std::int32_t MicrometresToPixels(std::int32_t value, std::int32_t r) {
  const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(r) * static_cast<std::uint32_t>(value));
  return static_cast<std::int32_t>(static_cast<float>(product) / 1000.0f / 25.4f + 0.5f);
}

template <class Manager>
std::string CWMJobGenerator<Manager>::Generate(IDeviceModelMgr* manager, const std::int32_t paper[2],
                                               const std::int32_t area[4], HANDLE printer, DEVMODEW* devmode) {
  if (!dynamic_cast<Manager*>(manager) || !printer || !paper || !area) return {};
  const std::int32_t x = screen->logPixelsX;
  const std::int32_t y = screen->logPixelsY;
  const std::int32_t width = MicrometresToPixels(paper[0], x);
  const std::int32_t height = MicrometresToPixels(paper[1], y);
  const RECT printable{MicrometresToPixels(area[0], x), MicrometresToPixels(area[1], y),
                       MicrometresToPixels(area[2], x), MicrometresToPixels(area[3], y)};
  bool readable = false;
  HDC printer_dc = MakePrinterDc(printer, readable);
  if (!printer_dc) return {};
  HDC memory = CreateCompatibleDC(printer_dc);
  std::string text;
  {
    // The nested blocks set the order of destruction: graphics and painter end before the sink is
    // read, and the print context ends before the memory context under it is deleted.
    CPrintDC dc(memory, manager, devmode);
    CXSpooler sink;
    dc.target = &sink;
    {
      CGraphics graphics(dc);
      CWatermarkPainter painter(&graphics, memory, width, height, printable, RECT{0, 0, 0, 0});
      std::string options;
      if (manager->GetOptionString("WatermarkOptions", options) == S_OK && options == "Transparency")
        painter.transparent = 1;
      if (CWatermarkInfo(manager).GetRecord(painter.record)) {
        // Every type other than these two is drawn as a bitmap, so a new text-like type must be
        // added to this test.
        if (painter.record.type == kWatermarkText || painter.record.type == kWatermarkTimeStamp)
          painter.DrawTextMark();
        else
          painter.DrawBitmapMark();
      }
    }
    // The callers take the text: it ends at the first NUL byte.
    const std::string_view bytes = sink.Content();
    text.assign(bytes.data(), strnlen(bytes.data(), bytes.size()));
  }
  DeleteDC(memory);
  DeleteDC(printer_dc);
  return text;
}

std::string GetCoverSheetPaperName(PcFaxCoverSheetInfo* const* info) {
  if (!info || !*info) return {};
  switch ((*info)->paperKind) {
    case kCoverSheetPaperA4:
      return "A4";
    case kCoverSheetPaperLetter:
      return "Letter";
    default:
      return {};
  }
}

bool GetCoverSheetPaperGeometry(IDeviceModelMgr* manager, PcFaxCoverSheetInfo* const* info, std::int32_t size[2],
                                std::int32_t area[4]) {
  const std::string paper = GetCoverSheetPaperName(info);
  if (!manager || paper.empty()) return false;
  std::int32_t values[4];
  if (!ReadNumbers(manager, paper.c_str(), "ImageableArea", 4, values)) return false;
  if (!ReadNumbers(manager, paper.c_str(), "PaperDimension", 2, size)) return false;
  // The values arrive as bottom, top, right, left: 291, 5, 204, 6 becomes left 6, top 5, right
  // 204, bottom 291.
  area[0] = values[3];
  area[1] = values[1];
  area[2] = values[2];
  area[3] = values[0];
  return true;
}

template <class Manager>
StreamBuffer* CFaxCoverSheetJobGenerator<Manager>::Generate(IDataMgr* data, HANDLE printer,
                                                            PcFaxCoverSheetInfo* const* info, DEVMODEW* devmode) {
  IDeviceModelMgr* manager = data ? data->GetDeviceModelMgr() : nullptr;
  if (!dynamic_cast<Manager*>(manager) || !printer || !devmode || !info || !*info) return EmptyBuffer();
  std::string kind;
  std::unique_ptr<IPcFaxCoverSheetInjection> wrapper;
  if (data->GetCurrentOption("PDLKind", kind) == S_OK && kind == "PS")
    wrapper = std::make_unique<CPcFaxCoverSheetInjection_PS>();
  else if (kind == "PCL")
    wrapper = std::make_unique<CPcFaxCoverSheetInjection_PCL>();
  std::int32_t size[2];
  std::int32_t area[4];
  if (!wrapper || !GetCoverSheetPaperGeometry(manager, info, size, area)) return EmptyBuffer();
  bool readable = false;
  HDC printer_dc = MakePrinterDc(printer, readable);
  if (!readable) return EmptyBuffer();
  // Without a printer context the page is drawn on one like the screen's.
  HDC memory = CreateCompatibleDC(printer_dc);
  if (printer_dc) DeleteDC(printer_dc);
  StreamBuffer* page = EmptyBuffer();
  {
    CPrintDC dc(memory, manager, devmode);
    CXSpooler sink;
    dc.target = &sink;
    {
      CGraphics graphics(dc);
      if (graphics.HasResolution()) {
        const std::int32_t x = screen->logPixelsX;
        const std::int32_t y = screen->logPixelsY;
        CoverSheetCanvas canvas;
        canvas.graphics = &graphics;
        canvas.memory = memory;
        canvas.pageSize = SIZE{MicrometresToPixels(size[0], x), MicrometresToPixels(size[1], y)};
        const LONG left = MicrometresToPixels(area[0], x);
        const LONG top = MicrometresToPixels(area[1], y);
        // Width and height are converted on their own and added to the rounded corner, so the edge
        // can differ from a direct conversion. At 96 pixels per inch, 400 to 800 micrometres gives
        // 2 + 2 = 4, while 800 alone gives 3.
        canvas.printable = RECT{left, top, left + MicrometresToPixels(area[2] - area[0], x),
                                top + MicrometresToPixels(area[3] - area[1], y)};
        const GDIInfo layout_unit;
        canvas.screen = &layout_unit;
        canvas.info = info;
        canvas.data = data;
        const std::string paper = GetCoverSheetPaperName(info);
        // The wrapper writes straight into the page while the drawing gathers in the sink, so
        // begin, append and end must keep this order.
        wrapper->BeginCoverSheet(paper, size, graphics.Resolution(), &page);
        DrawCoverSheet(canvas);  // a page that fails midway is still closed
        const std::string_view bytes = sink.Content();
        // The length comes from the sink, not from a NUL search as for the watermark, because page
        // data may contain zero bytes.
        AppendStreamBuffer(&page, bytes.data(), static_cast<uint32_t>(bytes.size()));
        wrapper->EndCoverSheet(&page);
      }
    }
  }
  DeleteDC(memory);
  return page;
}

// The member bodies are visible only here, so use with another manager class needs its own
// instantiation line.
template class CWMJobGenerator<CDeviceModelMgr>;
template class CFaxCoverSheetJobGenerator<CDeviceModelMgr>;

}  // namespace Qvpf
