// The control factory: making the controls of a 100-item tab (every fourth
// item a catalogue name of a late step, the others generic items of their
// layout type code), per item, beside constructing a plain button for each
// item directly (the cost of a control without the factory's choice).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tests/ui/controls/controls_fakes.h"
#include "ui/dialogcontrols/catalogue.h"
#include "ui/dialogcontrols/dialog_factory.h"

namespace {

constexpr int kItems = 100;

void BM_CreateControls(benchmark::State& state) {
  qvtest::FakeDataMgr data;
  qvtest::FakeOwner owner;
  std::vector<std::string> items;
  // Catalogue names from the end of the table: the last steps are the
  // farthest from the start of the first-match order.
  std::vector<std::string> named;
  for (const auto& row : Qvpf::CatalogueRows()) {
    if (row.menuType == 0 && row.step >= 50 && std::string(row.className).find("Spin") == std::string::npos) {
      named.push_back(row.item);
    }
  }
  for (int i = 0; i < kItems; ++i) {
    std::string item;
    if (i % 4 == 0) {
      item = named[static_cast<std::size_t>(i / 4) % named.size()];
    } else {
      item = "BTN_T099_Item" + std::to_string(i);
    }
    data.layout[item] = qvtest::FakeItem(14, "Feature", static_cast<DWORD>(100 + i));
    items.push_back(item);
  }
  const std::string layout = "TAB_T099_Bench";
  HWND window = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const qvbench::MeanSeconds mean = qvbench::SideBySide(
      state, "direct",
      [&] {
        for (const std::string& item : items) {
          const Qvpf::ControlRequest request{&owner, &data, item, window, layout, nullptr};
          benchmark::DoNotOptimize(Qvpf::CreateDialogControl(request));
        }
      },
      [&] {
        for (const std::string& item : items) {
          benchmark::DoNotOptimize(std::make_unique<Qvpf::CButton>(&owner, &data, window, item, layout));
        }
      });
  state.counters["items"] = kItems;
  state.counters["us_per_item"] = mean.ours / kItems * 1e6;
  state.counters["direct_us_per_item"] = mean.peer / kItems * 1e6;
  DestroyWindow(window);
}
BENCHMARK(BM_CreateControls)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
