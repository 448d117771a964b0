// The page-end stamps of PCL jobs.
//
// Measured:
// - one page's watermark by kind and bitmap size: a text watermark (the whole
//   page-end drawing), and square 24-bit bitmap watermarks of 64, 256 and
//   1024 pixels whose BMP file is read again for every page; beside the plain
//   path it builds on (the text drawn once with TextOutW in the same font; the
//   file's bytes read with a stream and drawn with one StretchDIBits);
// - StampText repeating a short text over a quarter page: copies per second,
//   beside the same number of TextOutW calls and paper-offset escapes made
//   directly.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_printer.h"
#include "bench_support.h"
#include "platform/gdi.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "ui/docevent/watermark_stamp.h"

namespace {

constexpr int kPageWidth = 1240;  // A4 at 150 dpi
constexpr int kPageHeight = 1754;
const std::u16string kBitmapPath = u"C:\\bench\\stamp\\mark.bmp";

std::string Feature(const std::string& keyword, const std::string& body) {
  return "*Feature: " + keyword + "\r\n{\r\n  *OEMDataType: OEMDM_MUST\r\n" + body + "}\r\n";
}
std::string Pick(const std::string& keyword, const std::vector<std::string>& options) {
  std::string body = "  *InputType: PickOne\r\n  *DefaultOption: " + options.front() + "\r\n";
  for (const std::string& option : options) body += "  *Option: " + option + "\r\n  {\r\n  }\r\n";
  return Feature(keyword, body);
}
std::string Number(const std::string& keyword, int value) {
  return Feature(keyword,
                 "  *InputType: Integer\r\n  *DataType: LONG\r\n  *MinValue: -100000\r\n"
                 "  *MaxValue: 100000\r\n  *DefaultOption: " +
                     std::to_string(value) + "\r\n");
}
std::string Text(const std::string& keyword, const std::string& value) {
  return Feature(keyword, "  *InputType: Text\r\n  *DataType: STR(260)\r\n  *DefaultOption: \"" + value + "\"\r\n");
}

std::string Description() {
  return "*RegSubKey: QV\\StampBench\r\n*ModelID: 0x903\r\n" + Pick("PDLKind", {"PCL"}) +
         Pick("WaterMarkDefaultList", {"None"}) + Text("wmName", "Bench") + Number("wmID", 0) +
         Pick("wmType", {"Text", "Bitmap", "TimeStamp"}) + Text("wmText", "CONFIDENTIAL") + Text("wmBitmap", "") +
         Pick("wmTimeFormat", {"DateAndTime"}) +
         Feature("wmLogfont", "  *DataType: BYTE(92)\r\n  *DefaultOption: 0\r\n") + Number("wmColor", 255) +
         Number("wmAngle", 30) + Number("wmScale", 100) + Number("wmDensity", 50) +
         Pick("wmPosition", {"Center", "LeftTop"}) + Number("wmHorizontal", 0) + Number("wmVertical", 0) +
         Pick("wmBorder", {"Square", "Off", "Circle"}) + Pick("wmRepeatOnWholePage", {"Off", "On"}) +
         Pick("WatermarkOptions", {"Background", "Transparency"});
}

// A square 24-bit BMP of `side` pixels at 96 dpi.
std::string BitmapFile(int side) {
  const std::size_t stride = (static_cast<std::size_t>(side) * 3 + 3) / 4 * 4;
  const std::size_t bits = stride * static_cast<std::size_t>(side);
  std::string file(54 + bits, '\0');
  BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(file.size()), 0, 0, 54};
  BITMAPINFOHEADER h{40, side, side, 1, 24, BI_RGB, static_cast<DWORD>(bits), 3780, 3780, 0, 0};
  std::memcpy(file.data(), &fh, 14);
  std::memcpy(file.data() + 14, &h, 40);
  for (std::size_t i = 0; i < bits; ++i) file[54 + i] = static_cast<char>(i * 7);
  return file;
}

struct StampBench {
  StampBench() {
    plat::UniCoreTable table;
    table.model = "StampBench";
    table.features = {{"PaperSize", {"A4"}, "A4"}};
    printer = qvbench::MakeBenchPrinter(u"C:\\bench\\stamp\\main.dxd", Description(), table);
    data = std::make_unique<qvbench::BenchDataMgr<>>(*printer);
    auto* dm = reinterpret_cast<DEVMODEW*>(printer->devmode.data());
    dm->dmFields |= DM_PRINTQUALITY | DM_COLOR;
    dm->dmPrintQuality = 150;
    dm->dmColor = DMCOLOR_COLOR;
    dc = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    page_bitmap = CreateCompatibleBitmap(screen, kPageWidth, kPageHeight);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, page_bitmap);
    page.first[2] = page.second[2] = kPageWidth;
    page.first[3] = page.second[3] = kPageHeight;
  }
  ~StampBench() {
    SelectObject(dc, old);
    DeleteObject(page_bitmap);
    DeleteDC(dc);
  }
  Qvpf::CDeviceModelMgr& manager() { return data->manager; }
  DEVMODEW* devmode() { return reinterpret_cast<DEVMODEW*>(printer->devmode.data()); }

  std::unique_ptr<qvbench::BenchPrinter> printer;
  std::unique_ptr<qvbench::BenchDataMgr<>> data;
  HDC dc = nullptr;
  HBITMAP page_bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Qvpf::PageInfoRecord page{};
};

// state.range(0): 0 a text watermark, else the bitmap's side in pixels.
void BM_EndPageWatermark(benchmark::State& state) {
  StampBench bench;
  const int side = static_cast<int>(state.range(0));
  std::string file;
  if (side > 0) {
    file = BitmapFile(side);
    std::ofstream(plat::MapPath(kBitmapPath), std::ios::binary) << file;
  }
  const Qvpf::WatermarkStampContext stamp{&bench.manager(), bench.devmode(), bench.dc};
  const Qvpf::StampContext context{&bench.manager(), bench.devmode(), Qvpf::kStampKindWatermark};
  const Qvpf::WatermarkRecord record{};
  // A text page is the whole page-end drawing; a bitmap page is the drawing
  // of the bitmap with its file read again (the settings it is chosen by are
  // read once, as for a text).
  auto stamp_page = [&] {
    if (side == 0) return Qvpf::DrawWatermarkGdi(stamp, bench.page);
    return Qvpf::StampBitmap(context, bench.dc, bench.page, 150, 0x202, kBitmapPath, false, 100, 1, false, 50, record);
  };
  if (!stamp_page()) {
    state.SkipWithError("the watermark is not drawn");
    return;
  }
  LOGFONTW font{};
  font.lfHeight = -150;
  HFONT plain_font = CreateFontIndirectW(&font);
  qvbench::SideBySide(
      state, side > 0 ? "stream_and_stretch" : "textout", [&] { benchmark::DoNotOptimize(stamp_page()); },
      [&] {
        if (side > 0) {
          std::ifstream in(plat::MapPath(kBitmapPath), std::ios::binary);
          const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
          const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes.data() + 14);
          StretchDIBits(bench.dc, 0, 0, side * 150 / 96, side * 150 / 96, 0, 0, side, side, bytes.data() + 54, info,
                        DIB_RGB_COLORS, SRCCOPY);
        } else {
          HGDIOBJ previous = SelectObject(bench.dc, plain_font);
          TextOutW(bench.dc, 100, 100, u"CONFIDENTIAL", 12);
          SelectObject(bench.dc, previous);
        }
      });
  DeleteObject(plain_font);
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_EndPageWatermark)->Arg(0)->Arg(64)->Arg(256)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);

// StampText repeating "QV" over the page.
void BM_StampTextCopies(benchmark::State& state) {
  StampBench bench;
  // A quarter of the page.
  bench.page.first[2] = bench.page.second[2] = kPageWidth / 2.0f;
  bench.page.first[3] = bench.page.second[3] = kPageHeight / 2.0f;
  LOGFONTW font{};
  font.lfHeight = -24;
  const Qvpf::StampContext context{&bench.manager(), bench.devmode(), Qvpf::kStampKindWatermark};
  const Qvpf::WatermarkRecord record{};
  Qvpf::StampLayout layout;
  // The copies the layout makes of the text's box, measured as StampText does.
  HFONT f = CreateFontIndirectW(&font);
  HGDIOBJ previous = SelectObject(bench.dc, f);
  RECT box{0, 0, 0, 0};
  DrawTextW(bench.dc, u"QV", 2, &box, DT_CALCRECT | DT_NOCLIP);
  SelectObject(bench.dc, previous);
  const std::int32_t copies = Qvpf::LayoutStamp(context, Qvpf::GetPageExtent(bench.page, 0),
                                                {static_cast<float>(box.right), static_cast<float>(box.bottom)}, 0, 0,
                                                Qvpf::kStampRepeat, layout, record);
  const auto means = qvbench::SideBySide(
      state, "textout_loop",
      [&] { Qvpf::StampText(context, bench.dc, bench.page, Qvpf::kStampRepeat, font, u"QV", 0, 0, 0, record); },
      [&] {
        HGDIOBJ kept = SelectObject(bench.dc, f);
        for (std::int32_t i = 0; i < copies; ++i) {
          const std::int32_t offset[2] = {i, i};
          ExtEscape(bench.dc, Qvpf::kPlwEscSetPaperOffset, sizeof offset, reinterpret_cast<LPCSTR>(offset), 0, nullptr);
          TextOutW(bench.dc, 0, 0, u"QV", 2);
        }
        SelectObject(bench.dc, kept);
      });
  DeleteObject(f);
  state.counters["copies"] = copies;
  if (means.ours > 0) state.counters["copies/s"] = copies / means.ours;
  if (means.peer > 0) state.counters["textout_loop_copies/s"] = copies / means.peer;
}
BENCHMARK(BM_StampTextCopies)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
