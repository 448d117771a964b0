// The function-ID manager: GetIntegerByID over every ID the manager lists
// (the catalogue's and the fixed adapters'), beside reading every option of
// the description once through GetOptionFromDevmode ("x_read_options": what
// the by-ID layer costs over the option reads it makes); and the first
// LoadSettings of a manager, which builds the catalogue and the adapters,
// beside the same load on a plain manager ("x_plain_load": what building
// the adapters adds).  Generated descriptions of `features` mapped features.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench_printer.h"
#include "bench_support.h"
#include "ddm/device_model_mgr_ddm.h"
#include "devmodel/description_image.h"
#include "devmodel/device_description.h"
#include "devmodel/dxd_tree.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/printcore.h"

namespace {

// Options per generated feature; the default option is also picked modulo this count, so it always
// names an option that exists.
constexpr int kOptions = 8;

// Builds the description text in memory. PDLKind is written first and carries no *DdmMap, while
// feature f maps to ID 10000 + f. The IDs are later listed as WORDs, so the highest must stay
// within 65535; 900 features end at 10899.
std::string GenerateDescription(int features) {
  std::string text = "*RegSubKey: QV\\DdmBench\r\n*ModelID: 0x901\r\n";
  text +=
      "*Feature: PDLKind\r\n{\r\n  *OEMDataType: OEMDM_MUST\r\n  *DataType: STR(32)\r\n"
      "  *DefaultOption: PCL\r\n  *Option: PCL\r\n  {\r\n  }\r\n}\r\n";
  for (int f = 0; f < features; ++f) {
    const std::string name = "Feature" + std::to_string(f);
    // The defaults rotate through the options, so the features don't all rest on the same one:
    // Feature13 gets 13 % 8, Option5.
    text += "*Feature: " + name +
            "\r\n{\r\n  *OEMDataType: OEMDM_MUST\r\n  *InputType: PickOne\r\n  *DataType: DWORD\r\n  *DdmMap: " +
            std::to_string(10000 + f) + "\r\n  *DefaultOption: Option" + std::to_string(f % kOptions) + "\r\n";
    for (int o = 0; o < kOptions; ++o)
      text += "  *Option: Option" + std::to_string(o) + "\r\n  {\r\n    *DdmMap: " + std::to_string(o) + "\r\n  }\r\n";
    text += "}\r\n";
  }
  return text;
}

using Printer = qvbench::BenchPrinter;

// Makes one printer per feature count and keeps it for the life of the process. The map owns the
// printers through unique_ptr, so a returned reference stays valid when another size is added. If
// making one throws, nothing is stored and the next call tries again.
Printer& PrinterFor(int features) {
  static std::map<int, std::unique_ptr<Printer>> made;
  auto it = made.find(features);
  if (it != made.end()) return *it->second;
  plat::UniCoreTable table;
  table.model = "DdmBench";
  table.features = {{"PaperSize", {"A4", "LETTER"}, "A4"}};
  // The count is part of the path, so each size has a description file of its own.
  auto printer = qvbench::MakeBenchPrinter(u"C:\\bench\\ddm" + plat::ToUtf16(std::to_string(features)) + u".dxd",
                                           GenerateDescription(features), table);
  return *made.emplace(features, std::move(printer)).first->second;
}

template <class Manager>
std::unique_ptr<Manager> InitializedManager(Printer& printer) {
  // The manager gets raw pointers into the printer, so the printer must outlive it; PrinterFor's
  // map sees to that. The description, helper and devmode are set before Initialize.
  auto manager = std::make_unique<Manager>();
  manager->SetDescription(printer.description.get());
  manager->SetUniCoreHelper(printer.core);
  manager->SetPublicDevmode(reinterpret_cast<DEVMODEW*>(printer.devmode.data()));
  if (manager->Initialize(true) != S_OK) throw std::runtime_error("Initialize failed");
  return manager;
}

// The first load alone, the manager's construction, Initialize and
// destruction untimed.
template <class Manager>
double TimeFirstLoad(Printer& printer) {
  // Each call needs a fresh manager, because only its first load builds the catalogue. The time is
  // computed before the local manager is destroyed.
  auto manager = InitializedManager<Manager>(printer);
  return qvbench::SecondsOf(
      [&] { manager->LoadSettings(nullptr, Qvpf::SettingsKind::DocumentProperties, true, false); });
}

void BM_FirstLoadSettings(benchmark::State& state) {
  const int features = static_cast<int>(state.range(0));
  qvbench::MeanSeconds mean;
  try {
    // Both sides load from the same printer, so they differ only in the manager class. The try
    // also covers the timed callbacks, where InitializedManager can throw.
    Printer& printer = PrinterFor(features);
    mean = qvbench::SideBySideMeasured(
        state, "plain_load", [&] { return TimeFirstLoad<Qvpf::CDeviceModelMgrDdm>(printer); },
        [&] { return TimeFirstLoad<Qvpf::CDeviceModelMgr>(printer); });
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  state.counters["features"] = features;
  // Seconds to microseconds per feature: 0.009 s over 900 features gives 10.
  if (mean.ours > 0) state.counters["us/feature"] = mean.ours / features * 1e6;
}
BENCHMARK(BM_FirstLoadSettings)->Arg(100)->Arg(900)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GetIntegerByIDOverEveryId(benchmark::State& state) {
  const int features = static_cast<int>(state.range(0));
  std::unique_ptr<Qvpf::CDeviceModelMgrDdm> manager;
  try {
    manager = InitializedManager<Qvpf::CDeviceModelMgrDdm>(PrinterFor(features));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  // Loading here, ahead of GetAllIDs, builds the catalogue outside the timed passes.
  manager->LoadSettings(nullptr, Qvpf::SettingsKind::DocumentProperties, true, false);
  std::vector<WORD> ids;
  manager->GetAllIDs(ids);
  std::vector<std::string> keywords;
  manager->GetFeatureNames(keywords);
  int answered = 0;
  const auto by_id = [&] {
    return qvbench::SecondsOf([&] {
      // Reset on each pass, so the counter reports one pass and not a sum over them.
      answered = 0;
      for (WORD id : ids) {
        int value = 0;
        if (manager->GetIntegerByID(nullptr, 0, id, &value) == S_OK) ++answered;
        benchmark::DoNotOptimize(value);
      }
    });
  };
  const auto options = [&] {
    return qvbench::SecondsOf([&] {
      for (const std::string& keyword : keywords) {
        const char* option = nullptr;
        benchmark::DoNotOptimize(manager->GetOptionFromDevmode(nullptr, 0, keyword.c_str(), &option));
        benchmark::DoNotOptimize(option);
      }
    });
  };
  const qvbench::MeanSeconds mean = qvbench::SideBySideMeasured(state, "read_options", by_id, options);
  state.counters["ids"] = static_cast<double>(ids.size());
  state.counters["answered"] = answered;
  // Divides by the IDs asked, including those that did not return S_OK: 0.0005 s over 1000 IDs
  // gives 500 ns.
  if (mean.ours > 0) state.counters["ns/id"] = mean.ours / static_cast<double>(ids.size()) * 1e9;
}
BENCHMARK(BM_GetIntegerByIDOverEveryId)->Arg(100)->Arg(900)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
