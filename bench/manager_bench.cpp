// The device-model manager: Initialize over a generated description of
// `features` features (a third of them mapped onto the Unidrv core, which
// also has as many features of its own), and the two most frequent calls of
// the system, GetOption and SetOption, for each kind of keyword.  The
// features keep their option names in the private devmode (texts of up to 32
// bytes).  The cost of a feature should not grow with their number: each row
// runs beside the same work on 100 features in the same loop and prints the
// ratio per feature ("x_per_feature_at_100"; flat is 1, the limit 1.3).
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench_printer.h"
#include "bench_support.h"
#include "devmodel/description_image.h"
#include "devmodel/device_description.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_tree.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/printcore.h"

namespace {

constexpr int kOptions = 8;

bool IsMapped(int feature) { return feature % 3 == 0; }

std::string GenerateDescription(int features) {
  std::string text = "*RegSubKey: QV\\Bench\r\n";
  text += "*ConstraintMacro: CM_Feature1\r\n{\r\n  *Return: LIST(Option0, Option1, Option2)\r\n}\r\n";
  for (int f = 0; f < features; ++f) {
    const std::string name = "Feature" + std::to_string(f);
    text += "*Feature: " + name + "\r\n{\r\n  *Name: \"" + name +
            "\"\r\n  *OEMDataType: OEMDM_MUST\r\n  *DataType: STR(32)\r\n";
    if (IsMapped(f)) text += "  *GPDKeywordMap: Core" + std::to_string(f) + "\r\n";
    text += "  *DefaultOption: Option0\r\n";
    for (int o = 0; o < kOptions; ++o) {
      text +=
          "  *Option: Option" + std::to_string(o) + "\r\n  {\r\n    *Name: \"Option " + std::to_string(o) + "\"\r\n";
      if (IsMapped(f)) text += "    *GPDKeywordMap: CORE" + std::to_string(o) + "\r\n";
      text += "  }\r\n";
    }
    text += "}\r\n";
  }
  return text;
}

plat::UniCoreTable GenerateCore(int features) {
  plat::UniCoreTable table;
  table.model = "Bench";
  std::vector<std::string> options;
  for (int o = 0; o < kOptions; ++o) options.push_back("CORE" + std::to_string(o));
  for (int f = 0; f < features; ++f) {
    if (IsMapped(f)) table.features.push_back({"Core" + std::to_string(f), options, "CORE0"});
  }
  for (int f = 0; f < features; ++f) table.features.push_back({"Own" + std::to_string(f), options, "CORE0"});
  return table;
}

// A description and a core of one size, made once per process.
using Printer = qvbench::BenchPrinter;

Printer& PrinterFor(int features) {
  static std::map<int, std::unique_ptr<Printer>> made;
  auto it = made.find(features);
  if (it != made.end()) return *it->second;
  auto made_printer =
      qvbench::MakeBenchPrinter(u"C:\\bench\\manager" + plat::ToUtf16(std::to_string(features)) + u".dxd",
                                GenerateDescription(features), GenerateCore(features));
  Printer& printer = *made_printer;
  auto* devmode = reinterpret_cast<DEVMODEW*>(printer.devmode.data());
  devmode->dmOrientation = 1;
  devmode->dmFields |= DM_ORIENTATION;
  return *made.emplace(features, std::move(made_printer)).first->second;
}

std::unique_ptr<Qvpf::CDeviceModelMgr> MakeManager(Printer& printer) {
  auto manager = std::make_unique<Qvpf::CDeviceModelMgr>();
  manager->SetDescription(printer.description.get());
  manager->SetUniCoreHelper(printer.core);
  manager->SetPublicDevmode(reinterpret_cast<DEVMODEW*>(printer.devmode.data()));
  return manager;
}

// Initialize alone, the manager's construction and destruction untimed.
double TimeInitialize(Printer& printer) {
  auto manager = MakeManager(printer);
  HRESULT hr = E_FAIL;
  const double seconds = qvbench::SecondsOf([&] { hr = manager->Initialize(true); });
  if (hr != S_OK) throw std::runtime_error("Initialize failed");
  return seconds;
}

constexpr int kBaseFeatures = 100;

void BM_Initialize(benchmark::State& state) {
  const int features = static_cast<int>(state.range(0));
  Printer& printer = PrinterFor(features);
  Printer& base = PrinterFor(kBaseFeatures);
  std::size_t peak = 0;
  qvbench::MeanSeconds mean;
  try {
    peak = qvbench::PeakHeapGrowth([&] { TimeInitialize(printer); });
    mean = qvbench::SideBySideMeasured(
        state, "at_100", [&] { return TimeInitialize(printer); }, [&] { return TimeInitialize(base); });
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  if (mean.ours <= 0 || mean.peer <= 0) return;
  state.counters["features"] = features;
  state.counters["us/feature"] = mean.ours / features * 1e6;
  state.counters["x_per_feature_at_100"] = (mean.ours / features) / (mean.peer / kBaseFeatures);
  state.counters["peak_B/feature"] = static_cast<double>(peak) / features;
}
BENCHMARK(BM_Initialize)->Arg(100)->Arg(300)->Arg(900)->Arg(2700)->UseManualTime()->Unit(benchmark::kMillisecond);

// The keyword of each kind: 0 plug-in, 1 plug-in mapped onto the core, 2 the
// core's own, 3 the public DEVMODE's, 4 a system feature.
const char* KeywordOfKind(int kind) {
  switch (kind) {
    case 0:
      return "Feature1";
    case 1:
      return "Feature3";
    case 2:
      return "Own7";
    case 3:
      return "Orientation";
    default:
      return "PluginType";
  }
}

std::unique_ptr<Qvpf::CDeviceModelMgr> InitializedManager(Printer& printer) {
  auto manager = MakeManager(printer);
  if (manager->Initialize(true) != S_OK) throw std::runtime_error("Initialize failed");
  return manager;
}

// GetOption of one kind of keyword on `features` features, beside the same
// call on 100 features; each turn times a batch of calls.
void BM_GetOption(benchmark::State& state) {
  const char* keyword = KeywordOfKind(static_cast<int>(state.range(0)));
  const int features = static_cast<int>(state.range(1));
  std::unique_ptr<Qvpf::CDeviceModelMgr> manager;
  std::unique_ptr<Qvpf::CDeviceModelMgr> base;
  try {
    manager = InitializedManager(PrinterFor(features));
    base = InitializedManager(PrinterFor(kBaseFeatures));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  constexpr int kBatch = 1000;
  auto calls = [keyword](Qvpf::CDeviceModelMgr& m) {
    return qvbench::SecondsOf([&] {
      for (int i = 0; i < kBatch; ++i) {
        const char* option = nullptr;
        benchmark::DoNotOptimize(m.GetOption(keyword, &option));
        benchmark::DoNotOptimize(option);
      }
    });
  };
  const qvbench::MeanSeconds mean = qvbench::SideBySideMeasured(
      state, "at_100", [&] { return calls(*manager); }, [&] { return calls(*base); });
  state.counters["ns/call"] = mean.ours / kBatch * 1e9;
  state.SetLabel(keyword);
}
BENCHMARK(BM_GetOption)->ArgsProduct({{0, 1, 2, 3, 4}, {100, 900, 2700}})->UseManualTime();

void BM_SetOption(benchmark::State& state) {
  Printer& printer = PrinterFor(300);
  auto manager = MakeManager(printer);
  if (manager->Initialize(true) != S_OK) {
    state.SkipWithError("Initialize failed");
    return;
  }
  const int kind = static_cast<int>(state.range(0));
  const char* keyword = KeywordOfKind(kind);
  const char* options[2] = {"Option1", "Option2"};
  if (kind == 2) options[0] = "CORE1", options[1] = "CORE2";
  if (kind == 3) options[0] = "Portrait", options[1] = "Landscape";
  int turn = 0;
  for (auto _ : state) {
    DWORD result = 0;
    const HRESULT hr = manager->SetOption(keyword, options[turn ^= 1], &result);
    if (hr != S_OK) {
      state.SkipWithError("SetOption failed");
      break;
    }
  }
  state.SetLabel(keyword);
}
BENCHMARK(BM_SetOption)->DenseRange(0, 3);

}  // namespace
