// The controls' refresh cycle and menu build.
//
// Refresh: one refresh of 60 controls (check boxes and static texts) over a
// description of 300 features of 6 options each, when nothing changed, with
// the features' "NeedOptionUpdate" 0 (fixed option lists) and without it,
// beside the least a refresh must do: reading each bound feature's current
// option and option list once through the data manager.
//
// Menu: building a three-level layout menu of 40 entries (menus, option
// entries and separators) and appending it to a pop-up menu, beside making
// the same 40 lines with the menu calls by hand.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/menu.h"
#include "tests/ui/controls/controls_fakes.h"
#include "ui/controls/check_box.h"
#include "ui/controls/menus.h"
#include "ui/controls/static_text.h"

namespace {

using qvtest::FakeDataMgr;
using qvtest::FakeItem;

constexpr int kFeatures = 300;
constexpr int kOptions = 6;
constexpr int kControls = 60;

std::string FeatureName(int i) { return "Feature" + std::to_string(i); }

void FillDescription(FakeDataMgr& data, bool fixed_lists) {
  for (int i = 0; i < kFeatures; ++i) {
    qvtest::FakeFeature& f = data.features[FeatureName(i)];
    f.display = u"&Feature";
    f.options = {{"Off", u"Off"}, {"On", u"On"}};
    for (int o = 2; o < kOptions; ++o) f.options.push_back({"O" + std::to_string(o), u"Option"});
    if (fixed_lists) f.need_option_update = {0};
    data.settings[FeatureName(i)] = "Off";
  }
}

void BM_RefreshCycle(benchmark::State& state) {
  const bool fixed_lists = state.range(0) == 0;
  FakeDataMgr data;
  FillDescription(data, fixed_lists);
  qvtest::FakeOwner owner;
  std::vector<std::unique_ptr<Qvpf::CCtrlBase>> controls;
  std::vector<std::string> bound;
  for (int i = 0; i < kControls; ++i) {
    // Every fifth feature is on the display.
    const std::string feature = FeatureName(i * 5);
    const std::string item = "ITEM" + std::to_string(i);
    bound.push_back(feature);
    if (i % 2 == 0) {
      data.layout[item] = FakeItem(18, feature, static_cast<DWORD>(100 + i));
      controls.push_back(std::make_unique<Qvpf::CCheckBox>(&owner, &data, nullptr, item));
    } else {
      data.layout[item] = FakeItem(5, feature, static_cast<DWORD>(100 + i));
      controls.push_back(std::make_unique<Qvpf::CStaticText>(&owner, &data, nullptr, item, 0, "DLG"));
    }
    controls.back()->Initialize(nullptr);
  }
  Qvpf::CMsgInfo message(Qvpf::kMsgRefresh, 0, 0, nullptr);
  for (auto& control : controls) control->Update(message);
  qvbench::SideBySideMeasured(
      state, "read_once",
      [&] {
        return qvbench::SecondsOf([&] {
          for (auto& control : controls) control->Update(message);
        });
      },
      [&] {
        return qvbench::SecondsOf([&] {
          for (const std::string& feature : bound) {
            std::string option;
            std::vector<std::string> options;
            data.GetCurrentOption(feature, option);
            data.GetOptionNames(feature, options, 0);
            benchmark::DoNotOptimize(options.data());
          }
        });
      });
  state.SetLabel(fixed_lists ? "NeedOptionUpdate 0" : "lists re-read");
}
BENCHMARK(BM_RefreshCycle)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Root: 4 sub-menus, each of an option entry of 3 options, a separator and a
// sub-menu of 2 option entries of 2 options: 10 lines each, 40 in all.
void BuildMenuLayout(FakeDataMgr& data, int& lines) {
  std::vector<std::string> root;
  lines = 0;
  for (int m = 0; m < 4; ++m) {
    const std::string sub = "MN_" + std::to_string(m);
    const std::string inner = sub + "_Inner";
    const std::string item = sub + "_Item";
    const std::string separator = sub + "_Sep";
    data.layout[sub] = FakeItem(26, FeatureName(m), 0, 0, {item, separator, inner});
    data.layout[item] = FakeItem(27, FeatureName(10 + m));
    data.layout[separator] = FakeItem(28, "");
    std::vector<std::string> inner_items;
    for (int k = 0; k < 2; ++k) {
      const std::string leaf = inner + "_" + std::to_string(k);
      data.layout[leaf] = FakeItem(27, FeatureName(20 + 2 * m + k));
      inner_items.push_back(leaf);
    }
    data.layout[inner] = FakeItem(26, FeatureName(4 + m), 0, 0, inner_items);
    root.push_back(sub);
    // The sub-menu line, 3 option lines, a separator, the inner line and its
    // 4 option lines.
    lines += 1 + 3 + 1 + 1 + 4;
  }
  data.layout["MN_Root"] = FakeItem(26, "", 0, 0, root);
  for (int i = 20; i < 28; ++i) data.features[FeatureName(i)].options.resize(2);
  for (int m = 0; m < 4; ++m) data.features[FeatureName(10 + m)].options.resize(3);
}

void BM_MenuBuild(benchmark::State& state) {
  FakeDataMgr data;
  FillDescription(data, true);
  int lines = 0;
  BuildMenuLayout(data, lines);
  qvtest::FakeOwner owner;
  HWND window = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  qvbench::SideBySideMeasured(
      state, "by_hand",
      [&] {
        return qvbench::SecondsOf([&] {
          Qvpf::CCtrCreator creator(&owner, &data);
          auto menu = creator.CreateMenu(window, Qvpf::kTypeMenu, "MN_Root", 1);
          HMENU popup = CreatePopupMenu();
          menu->AppendTo(popup);
          DestroyMenu(popup);
        });
      },
      [&] {
        return qvbench::SecondsOf([&] {
          HMENU popup = CreatePopupMenu();
          for (int m = 0; m < 4; ++m) {
            HMENU sub = CreatePopupMenu();
            HMENU inner = CreatePopupMenu();
            for (int k = 0; k < 4; ++k) AppendMenuW(inner, MF_STRING, static_cast<UINT_PTR>(100 + k), u"Option");
            for (int k = 0; k < 3; ++k) AppendMenuW(sub, MF_STRING, static_cast<UINT_PTR>(1 + k), u"Option");
            AppendMenuW(sub, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(sub, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), u"Inner");
            AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Sub");
          }
          DestroyMenu(popup);
        });
      });
  state.counters["lines"] = lines;
  DestroyWindow(window);
}
BENCHMARK(BM_MenuBuild)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
