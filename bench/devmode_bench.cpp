// The settings table and the devmode handler on a printer whose description
// has 300 printer-data features and 100 devmode features:
// - the table's set-up with current cached layouts, beside the same set-up
//   with stale ones (every store walks the description and rewrites its
//   cache), with the spooler's printer-data calls of each counted;
// - SaveSettings of the printer's properties (kind 0, the 300 printer-data
//   values), beside writing 300 values of the same texts straight into
//   printer data;
// - one OEMDM_MERGE of a current section, beside copying the section's bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_printer.h"
#include "bench_support.h"
#include "common/code_page_conversion.h"
#include "common/printer_data.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/feature_data_cache.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "settings/devmode_handler.h"
#include "settings/printer_driver_settings.h"
#include "settings/private_devmode.h"

namespace {

constexpr int kPrinterDataFeatures = 300;
constexpr int kDevmodeFeatures = 100;
constexpr char16_t kPrinter[] = u"QV Devmode Bench Printer";

std::string GenerateDescription() {
  std::string text;
  for (int f = 0; f < kPrinterDataFeatures; ++f) {
    text += "*Feature: P" + std::to_string(f) +
            "\r\n{\r\n  *OEMDataType: PRINTERDATA\r\n  *InputType: PickOne\r\n  *DefaultOption: O1\r\n";
    for (int o = 0; o < 4; ++o) text += "  *Option: O" + std::to_string(o) + "\r\n";
    text += "}\r\n";
  }
  for (int f = 0; f < kDevmodeFeatures; ++f) {
    text += "*Feature: D" + std::to_string(f) +
            "\r\n{\r\n  *OEMDataType: OEMDM_MUST\r\n  *DMOrder: " + std::to_string(f) +
            "\r\n  *DataType: " + (f % 2 ? "DWORD" : "STR(16)") + "\r\n  *DefaultOption: 1\r\n}\r\n";
  }
  return text;
}

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

struct Setup {
  HANDLE printer = nullptr;
  Qvpf::CDeviceDescription_PlugIn* description = nullptr;
  DWORD hash = 0;
};

Setup& TheSetup() {
  static Setup* setup = [] {
    auto* s = new Setup;
    s->printer = qvbench::InstallBenchPrinter("devmode-bench-driver", u"QV Devmode Bench Driver", kPrinter,
                                              GenerateDescription());
    s->description = Qvpf::CDXDSingleton::GetInstance()->GetDescription(s->printer);
    Check(s->description != nullptr, "description");
    s->hash = static_cast<DWORD>(s->description->GetSourceHash());
    // The cached layouts and the id that makes them current.
    Qvpf::CPrinterDriverSettings table(s->description, s->printer, nullptr);
    Check(table.IsInitialized(), "table");
    return s;
  }();
  return *setup;
}

void SetCacheId(DWORD id) {
  Check(Qvpf::SetPrinterDataDword(TheSetup().printer, u"", Qvpf::kFeatureDataCacheId, id), "cache id");
}

// Current beside stale cached layouts.
void BM_TableSetUp(benchmark::State& state) {
  Setup& s = TheSetup();
  std::size_t current_calls = 0;
  std::size_t stale_calls = 0;
  const auto set_up = [&](bool current, std::size_t& calls) {
    SetCacheId(current ? s.hash : s.hash + 1);
    const std::size_t before = plat::spooler::PrinterDataCallCount();
    const double seconds = qvbench::SecondsOf([&] {
      Qvpf::CPrinterDriverSettings table(s.description, s.printer, nullptr);
      benchmark::DoNotOptimize(table.IsInitialized());
    });
    calls = plat::spooler::PrinterDataCallCount() - before;
    return seconds;
  };
  qvbench::SideBySideMeasured(
      state, "stale", [&] { return set_up(true, current_calls); }, [&] { return set_up(false, stale_calls); });
  state.counters["calls_current"] = static_cast<double>(current_calls);
  state.counters["calls_stale"] = static_cast<double>(stale_calls);
  state.counters["features"] = kPrinterDataFeatures + kDevmodeFeatures;
}
BENCHMARK(BM_TableSetUp)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The printer's properties saved, beside the same number of values written
// straight into printer data.
void BM_SaveDeviceProperties(benchmark::State& state) {
  Setup& s = TheSetup();
  SetCacheId(s.hash);
  Qvpf::CPrinterDriverSettings table(s.description, s.printer, nullptr);
  const std::u16string text = u"O1";
  std::vector<std::u16string> names;
  for (int f = 0; f < kPrinterDataFeatures; ++f) names.push_back(Qvpf::Utf8ToWide("P" + std::to_string(f)));
  std::size_t calls = 0;
  qvbench::SideBySide(
      state, "raw_writes",
      [&] {
        const std::size_t before = plat::spooler::PrinterDataCallCount();
        benchmark::DoNotOptimize(table.SaveSettings(s.printer, Qvpf::SettingsKind::DeviceProperties));
        calls = plat::spooler::PrinterDataCallCount() - before;
      },
      [&] {
        for (const std::u16string& name : names) Qvpf::SetPrinterDataString(s.printer, u"Raw", name, text);
      });
  state.counters["calls"] = static_cast<double>(calls);
  state.counters["features"] = kPrinterDataFeatures;
}
BENCHMARK(BM_SaveDeviceProperties)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One OEMDM_MERGE of a current section into an output of the same layout,
// beside copying the section's bytes.
void BM_Merge(benchmark::State& state) {
  Setup& s = TheSetup();
  SetCacheId(s.hash);
  Qvpf::SetPostScriptFlag(0);
  Qvpf::CDevmodeHandler handler(s.printer, Qvpf::kDevmodeHandlerSideOther);
  const DWORD size = handler.GetPrivateDevmodeSize();
  std::vector<BYTE> in(sizeof(DEVMODEW) + size, 0);
  auto* in_public = reinterpret_cast<DEVMODEW*>(in.data());
  in_public->dmSize = sizeof(DEVMODEW);
  in_public->dmDriverExtra = static_cast<WORD>(size);
  in_public->dmFields = DM_PAPERSIZE;
  in_public->dmPaperSize = 9;
  Qvpf::WriteFreshPrivateDevmodeHeader(in.data() + sizeof(DEVMODEW), size, std::nullopt);
  std::vector<BYTE> out = in;
  OEMDMPARAM param{};
  param.hPrinter = s.printer;
  param.pPublicDMIn = in_public;
  param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(out.data());
  param.pOEMDMIn = in.data() + sizeof(DEVMODEW);
  param.pOEMDMOut = out.data() + sizeof(DEVMODEW);
  param.cbBufSize = size;
  std::vector<BYTE> copy(size);
  qvbench::SideBySide(
      state, "copy", [&] { benchmark::DoNotOptimize(handler.MergePrivateDevmode(&param)); },
      [&] {
        std::memcpy(copy.data(), param.pOEMDMIn, size);
        benchmark::DoNotOptimize(copy.data());
      });
  state.counters["section_bytes"] = size;
}
BENCHMARK(BM_Merge)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
