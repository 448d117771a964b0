// The Edit Watermark dialog's preview.
//
// Measured:
// - one WM_PAINT of a text mark repeated over an A3 sheet (the page drawn in
//   layout pixels, then shrunk onto the sheet), beside copying a surface of
//   the page's size once (the least a paint through the page surface costs);
//   the heap a paint takes at its peak beside the page's size at 32 bits a
//   pixel are counters;
// - one mouse move of a drag (both offsets written, the offset box's text
//   and the repaint), beside writing the two offsets through the data
//   manager alone.
// Both rows also stand beside the limits a user waits for: 50 ms a paint and
// 16 ms a mouse move ("x_limit", our time over the limit).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/gdi.h"
#include "platform/window.h"
#include "tests/ui/controls/controls_fakes.h"
#include "tests/ui/watermark/preview_data.h"
#include "tests/ui/watermark/watermark_fixture.h"
#include "ui/watermark/watermark_preview.h"

namespace {

using qvtest::PreviewData;

constexpr int kPreviewId = 10;
constexpr int kClientWidth = 300;
constexpr int kClientHeight = 400;

constexpr double kPaintLimitSeconds = 0.050;
constexpr double kDragMoveLimitSeconds = 0.016;

void ReportLimit(benchmark::State& state, double mean_seconds, double limit_seconds) {
  state.counters["limit_ms"] = limit_seconds * 1e3;
  state.counters["x_limit"] = mean_seconds / limit_seconds;
}

// A D026 preview in a plain dialog, on an A3 preview paper.
struct PreviewSetup {
  explicit PreviewSetup(bool repeat) {
    qvtest::UseControlTemplates();
    model = qvtest::WatermarkManager();
    data = std::make_unique<PreviewData>(model->manager.get());
    dialog = qvtest::OpenPlainDialog();
    ShowWindow(dialog, SW_SHOW);
    MoveWindow(Control(), 0, 0, kClientWidth, kClientHeight, FALSE);
    for (int id : {Qvpf::kHorizontalOffsetItem, Qvpf::kVerticalOffsetItem}) {
      CreateWindowExW(0, u"Edit", u"", WS_CHILD, 0, 0, 40, 12, dialog,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    data->layout[Qvpf::kPreviewItemD026] = qvtest::FakeItem(20, "wmName", kPreviewId);
    qvtest::FakeFeature paper;
    paper.option_attributes["A3"] = {{"PaperDimension", {"297000", "420000"}}, {"*PrintableOrigin:", {"(0,0)"}}};
    data->features["PaperSize"] = paper;
    data->features["wmName"] = qvtest::FakeFeature{};
    data->settings = {{"wmPreviewPaperSize", "A3"}, {"wmPreviewOrientation", "Portrait"},
                      {"PDLKind", "PCL"},           {"Units", "Millimeter"},
                      {"SpecifyMargins", "Off"},    {"wmPreviewInColor", "On"}};
    auto* manager = model->manager.get();
    manager->SetOptionString("wmName", "Mine");
    manager->SetOptionString("wmType", "Text");
    manager->SetOptionString("wmText", "CONFIDENTIAL");
    manager->SetOptionString("wmColor", "255");
    manager->SetOptionString("wmPosition", "Center");
    manager->SetOptionString("wmRepeatOnWholePage", repeat ? "On" : "Off");
    preview = std::make_unique<Qvpf::CBitmapCtrl_WatermarkPreview>(&owner, data.get(), dialog,
                                                                   Qvpf::kPreviewItemD026);
    preview->Initialize(nullptr);
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    preview->OnInitDialog(init);
    UpdateWindow(Control());
  }
  ~PreviewSetup() {
    preview.reset();
    DestroyWindow(dialog);
  }
  HWND Control() const { return GetDlgItem(dialog, kPreviewId); }
  LRESULT Mouse(UINT message, int x, int y, WPARAM keys = MK_LBUTTON) {
    RECT window{};
    GetWindowRect(Control(), &window);
    SetCursorPos(window.left + x, window.top + y);
    return SendMessageW(Control(), message, keys, MAKELPARAM(x, y));
  }

  std::unique_ptr<qvtest::ManagerSetup> model;
  std::unique_ptr<PreviewData> data;
  qvtest::FakeOwner owner;
  HWND dialog = nullptr;
  std::unique_ptr<Qvpf::CBitmapCtrl_WatermarkPreview> preview;
};

void BM_PreviewPaintRepeatedA3(benchmark::State& state) {
  PreviewSetup setup(true);
  const RECT page = setup.preview->GetPageRect();
  const int width = static_cast<int>(page.right - page.left);
  const int height = static_cast<int>(page.bottom - page.top);
  HDC screen = GetDC(nullptr);
  HDC source = CreateCompatibleDC(screen);
  HDC target = CreateCompatibleDC(screen);
  HBITMAP source_bitmap = CreateCompatibleBitmap(screen, width, height);
  HBITMAP target_bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old_source = SelectObject(source, source_bitmap);
  HGDIOBJ old_target = SelectObject(target, target_bitmap);
  const qvbench::MeanSeconds mean = qvbench::SideBySide(
      state, "page_copy",
      [&] {
        InvalidateRect(setup.Control(), nullptr, FALSE);
        UpdateWindow(setup.Control());
      },
      [&] { BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY); });
  ReportLimit(state, mean.ours, kPaintLimitSeconds);
  // The heap a paint takes at its peak (its page surface and the text paths).
  const std::size_t peak = qvbench::PeakHeapGrowth([&] {
    InvalidateRect(setup.Control(), nullptr, FALSE);
    UpdateWindow(setup.Control());
  });
  state.counters["paint_peak_heap_MB"] = double(peak) / 1e6;
  state.counters["page_px"] = double(width) * height;
  state.counters["page_32bpp_MB"] = double(width) * height * 4 / 1e6;
  SelectObject(source, old_source);
  SelectObject(target, old_target);
  DeleteObject(source_bitmap);
  DeleteObject(target_bitmap);
  DeleteDC(source);
  DeleteDC(target);
  ReleaseDC(nullptr, screen);
}
BENCHMARK(BM_PreviewPaintRepeatedA3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PreviewDragMove(benchmark::State& state) {
  PreviewSetup setup(false);
  const auto& sheet = setup.preview->GetSheet();
  const int x = sheet.x + sheet.cx / 2;
  const int y = sheet.y + sheet.cy / 2;
  setup.Mouse(WM_LBUTTONDOWN, x, y);
  int step = 0;
  const qvbench::MeanSeconds mean = qvbench::SideBySide(
      state, "two_writes",
      [&] {
        step = (step + 1) % 20;
        setup.Mouse(WM_MOUSEMOVE, x + step, y - step);
        UpdateWindow(setup.Control());
      },
      [&] {
        step = (step + 1) % 20;
        setup.data->SetCurrentOption("wmHorizontal", std::to_string(step * 10));
        setup.data->SetCurrentOption("wmVertical", std::to_string(-step * 10));
      });
  ReportLimit(state, mean.ours, kDragMoveLimitSeconds);
  state.counters["dragging"] = setup.preview->IsDragging() ? 1 : 0;
  setup.Mouse(WM_LBUTTONUP, x, y, 0);
}
BENCHMARK(BM_PreviewDragMove)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
