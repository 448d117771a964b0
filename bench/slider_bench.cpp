// The slider's thumb track: 20 TB_THUMBTRACK steps of a drag, each one
// through the control as the display hands it WM_HSCROLL (the trackbar's
// position read, the value changed through the constraint engine over a
// real device model, the refresh posted) and the refresh that follows it
// (the control re-reading its feature and setting the thumb), beside the
// path it builds on: the same 20 changes made through the data manager.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "bench_printer.h"
#include "bench_support.h"
#include "constraints/cst_message.h"
#include "platform/commctrl.h"
#include "platform/printcore.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "ui/controls/slider_ctrl.h"

namespace {

// Both timed loops run this many steps, and the final check multiplies it by the iterations. A
// larger count must still keep start + step and base + step inside Zoom's 25 to 400.
constexpr int kSteps = 20;
constexpr int kTrackbarId = 70;

// Zoom's limits have to hold every value the benchmark writes: 101 to 120 and 201 to 220 through
// the slider, 51 to 70 and 301 to 320 through the data manager.
std::string Description() {
  std::string text = "*RegSubKey: QV\\SliderBench\r\n*ModelID: 0x902\r\n";
  text +=
      "*Feature: PDLKind\r\n{\r\n  *OEMDataType: OEMDM_MUST\r\n  *DataType: STR(32)\r\n"
      "  *DefaultOption: PCL\r\n  *Option: PCL\r\n  {\r\n  }\r\n}\r\n";
  text +=
      "*Feature: Zoom\r\n{\r\n  *OEMDataType: OEMDM_MUST\r\n  *DataType: LONG\r\n  *InputType: Integer\r\n"
      "  *MinValue: 25\r\n  *MaxValue: 400\r\n  *Frequency: 25\r\n  *DefaultOption: 100\r\n}\r\n";
  for (int f = 0; f < 60; ++f) {
    text += "*Feature: Feature" + std::to_string(f) +
            "\r\n{\r\n  *OEMDataType: OEMDM_MUST\r\n  *InputType: PickOne\r\n  *DataType: DWORD\r\n"
            "  *DefaultOption: Off\r\n  *Option: Off\r\n  {\r\n  }\r\n  *Option: On\r\n  {\r\n  }\r\n}\r\n";
  }
  return text;
}

// The data manager with the slider's layout item: "SLD_Zoom", a slider on
// the trackbar 70 bound to "Zoom".
class SliderData : public Qvpf::CDataMgr {
 public:
  using Qvpf::CDataMgr::CDataMgr;
  // Any element or kind other than the slider's resource gets id 0 and a false result. The id
  // returned for the slider has to match the child id given to the trackbar window in the
  // benchmark.
  bool GetLayoutResource(const std::string& element, const std::string& kind, std::u16string& libraries,
                         DWORD& id) override {
    libraries.clear();
    id = element == "SLD_Zoom" && kind == "Resource" ? kTrackbarId : 0;
    return id != 0;
  }
  bool GetLayoutFeature(const std::string& element, std::string& feature) override {
    feature = element == "SLD_Zoom" ? "Zoom" : "";
    return !feature.empty();
  }
  DWORD GetLayoutTypeID(const std::string&) override { return Qvpf::kTypeSlider; }
};

// Takes the messages of every window on this thread and drops them without dispatching. The step
// loop has already called Update itself, so posted refreshes neither pile up from step to step nor
// run a second time.
void DrainRefreshes() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

void BM_SliderThumbTrack(benchmark::State& state) {
  plat::UniCoreTable table;
  table.model = "SliderBench";
  table.features = {{"PaperSize", {"A4", "LETTER"}, "A4"}};
  auto printer = qvbench::MakeBenchPrinter(u"C:\\bench\\slider.dxd", Description(), table);
  qvbench::BenchDataMgr<SliderData> data(*printer);
  HWND dialog = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 400, 100, nullptr, nullptr, nullptr, nullptr);
  HWND trackbar = CreateWindowExW(0, TRACKBAR_CLASSW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 30, dialog,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTrackbarId)), nullptr, nullptr);
  Qvpf::CSliderCtrl slider(nullptr, data.data.get(), dialog, "SLD_Zoom");
  // Without a binding the steps would time a control that does nothing, so the benchmark stops
  // here, before the dialog initialisation is passed on.
  if (!slider.Initialize(nullptr)) throw std::runtime_error("the slider is not bound");
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  slider.OnInitDialog(init);
  int start = 100;
  int changed = 0;
  qvbench::SideBySideMeasured(
      state, "data_mgr",
      [&] {
        // Flipping the start makes each run write values the previous one did not: the first run
        // goes from 201 to 220, the next from 101 to 120.
        start = start == 100 ? 200 : 100;
        return qvbench::SecondsOf([&] {
          for (int step = 1; step <= kSteps; ++step) {
            const int position = start + step;
            // TBM_SETPOS moves the thumb but sends no scroll notification, so the WM_HSCROLL is
            // built by hand below. The position must be set first, because the control reads it
            // from the trackbar.
            SendMessageW(trackbar, TBM_SETPOS, TRUE, position);
            Qvpf::CMsgInfo scroll(WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position), reinterpret_cast<LPARAM>(trackbar),
                                  dialog);
            changed += static_cast<int>(slider.OnHScroll(scroll));
            Qvpf::CMsgInfo refresh(Qvpf::kMsgRefresh, 0, 0, dialog);
            slider.Update(refresh);
            DrainRefreshes();
          }
        });
      },
      [&] {
        // Picks a range away from the slider's: with start at 200 it writes 51 to 70, with start
        // at 100 it writes 301 to 320. Neither side therefore finds its value already set by the
        // other.
        const int base = start == 100 ? 300 : 50;
        return qvbench::SecondsOf([&] {
          for (int step = 1; step <= kSteps; ++step) {
            Qvpf::CCstMessageCreator creator(data.data.get(), u"", dialog);
            benchmark::DoNotOptimize(
                data.data->ChangeOptionIntWithConstraints("Zoom", base + step, data.handler.get(), &creator));
          }
        });
      });
  int value = 0;
  data.data->GetCurrentOptionInt("Zoom", value);
  state.counters["steps"] = kSteps;
  state.counters["changed_per_run"] = state.iterations() ? static_cast<double>(changed) / state.iterations() : 0;
  // Each step has to add 1 to the total, so 3 iterations must give 60. Any other sum means the
  // timing covers steps that did not do the full work.
  if (state.iterations() && changed != kSteps * static_cast<int>(state.iterations())) {
    state.SkipWithError("a thumb step did not change the setting");
  }
  // The trackbar is a child of this window and is destroyed with it.
  DestroyWindow(dialog);
}
BENCHMARK(BM_SliderThumbTrack)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
