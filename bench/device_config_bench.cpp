// Device configuration and font substitution:
// - a mode-3 run of a display preparation over an installable-option list
//   of `features` Boolean features (the library loaded for each call, the
//   device's values queried one by one), beside the same value queries
//   made straight on the stand-in library's state without any load
//   ("x_direct_queries": what the binding's per-call loads cost);
// - CreateFontSubstitute of the Unidrv variant over `faces` TrueType
//   families (each enumerated by name for its faces), beside enumerating
//   the same families and faces into a list ("x_enumeration": what sorting
//   and keeping the list adds).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/devconfig.h"
#include "platform/gdi.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/spooler.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "tests/support/fake_model.h"
#include "ui/devcaps/device_config.h"
#include "ui/devcaps/font_substitute.h"

namespace {

// The printer handle is borrowed: BM_ModeThreeRun opens and closes it, and BM_CreateFontSubstitute
// leaves it null.
class BenchModel : public Qvpf::test::FakeModel {
 public:
  HANDLE printer = nullptr;
  // Stores the option without checking it against the feature's option names, so a write succeeds
  // for whatever feature a run sets.
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    current_[feature] = option;
    return S_OK;
  }
  // Accepts the text but drops it, so nothing set this way can be read back from current_.
  HRESULT SetOptionW(const char*, const std::u16string&) override { return S_OK; }
  // Bridges the vector-based GetOptionNames to the list interface. On failure the caller's list is
  // left as it was; on success assign replaces its old contents.
  HRESULT GetOptionNameList(const std::string& feature, std::list<std::string>& options, DWORD flags) override {
    std::vector<std::string> names;
    if (FAILED(GetOptionNames(feature, names, flags))) return E_FAIL;
    options.assign(names.begin(), names.end());
    return S_OK;
  }
  HANDLE GetPrinterHandle() override { return printer; }
};

class BenchData : public Qvpf::CDataMgr {
 public:
  explicit BenchData(BenchModel* model) : CDataMgr(model, nullptr, nullptr) {}
  // Gives the same library name for every request, while LoadResourceString below fails and leaves
  // its output untouched, so no resource text reaches the measured code.
  bool GetResourceDllName(const std::u16string&, std::u16string& library) override {
    library = u"bench_str.dll";
    return true;
  }
  bool LoadResourceString(const std::u16string&, UINT, std::u16string&) override { return false; }
};

// A printer whose driver folder holds the stand-in library.
HANDLE InstallPrinter() {
  const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
  // The folder has to exist before the copy. Overwriting matters because the benchmark function
  // can be entered several times, and copy_file would otherwise throw on the file left by the
  // previous entry.
  std::filesystem::create_directories(plat::MapPath(folder));
  std::filesystem::copy_file(QV_QVZADC_MODULE, plat::MapPath(folder + u"qvzadc.dll"),
                             std::filesystem::copy_options::overwrite_existing);
  plat::spooler::DriverSpec spec;
  spec.name = u"QV Bench Adc Driver";
  spec.config_file = u"qvui.dll";
  spec.dependent_files = {u"bench.dxd"};
  // The driver goes in before the printer, which refers to it by name.
  plat::spooler::InstallDriver(spec);
  plat::spooler::PrinterSpec p;
  p.name = u"QV Bench Adc";
  p.driver = spec.name;
  plat::spooler::AddPrinter(p);
  std::u16string name = p.name;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  OpenPrinterW(name.data(), &printer, &all);
  return printer;
}

// The Boolean rows of the option table, repeated to `features` entries.
std::vector<std::string> OptionList(int features) {
  static const char* const kRows[] = {"HardDisk",    "RamDisk",           "DuplexOption",  "SideOutputTray",
                                      "BookletTray", "TriFoldOutputTray", "CoilPunch",     "InnerOutputTray",
                                      "FaxModule",   "Stacker",           "PerfectBinder", "SeparatorsCoversTray"};
  std::vector<std::string> list;
  // The rows wrap after 12: with 40 features, entry 12 is HardDisk again and the first four names
  // appear four times, the others three. With 10, the last two rows are not used.
  for (int i = 0; i < features; ++i) list.push_back(kRows[i % std::size(kRows)]);
  return list;
}

void BM_ModeThreeRun(benchmark::State& state) {
  plat::ResetAll();
  const int features = static_cast<int>(state.range(0));
  BenchModel model;
  model.printer = InstallPrinter();
  // Must match the file name InstallPrinter copied into the driver folder.
  model.globals_["*DriverADCDLL:"] = "qvzadc.dll";
  model.SetOptionNames("InstallableOptionList", 0, OptionList(features));
  BenchData data(&model);
  plat::devconfig::Scenario scenario;
  for (const char* value :
       {"HardDisk", "RamDisk", "DuplexModule", "OutTraySide", "FinisherBooklet", "FinisherFolder", "GBCPuncher",
        "OutTrayCenter2", "FAXUnit", "OutTrayHCS", "PerfectBinder", "FinisherInterposer"}) {
    // The key pairs a device value name with index 0, the same index the direct queries pass.
    scenario.booleans[{value, 0}] = {0, true};
  }
  plat::devconfig::SetScenario(scenario);
  // Built outside the timed lambdas, so the direct side pays only for its queries.
  const std::vector<std::string> list = OptionList(features);
  qvbench::SideBySideMeasured(
      state, "direct_queries",
      [&] {
        return qvbench::SecondsOf([&] {
          // Constructed inside the timed region, so each measurement starts with a new object and
          // includes its set-up and teardown.
          Qvpf::CADCInfomationControl control(nullptr, &data);
          std::string address;
          benchmark::DoNotOptimize(control.Run(3, address));
        });
      },
      [&] {
        return qvbench::SecondsOf([&] {
          // One open device serves the whole list: 40 features cost one open, 40 queries and one
          // close.
          void* device = plat::devconfig::OpenDevice("", "", nullptr);
          std::int16_t value = 0;
          for (const std::string& feature : list) {
            benchmark::DoNotOptimize(plat::devconfig::GetValueBoolean(device, feature.c_str(), 0, &value));
          }
          plat::devconfig::CloseDevice(device);
        });
      });
  // Closed only after both sides have finished, since the model hands this handle out during the
  // runs.
  ClosePrinter(model.printer);
}
// Two sizes help tell the cost that grows with the features from the fixed cost.
BENCHMARK(BM_ModeThreeRun)->Arg(10)->Arg(40)->UseManualTime();

int CALLBACK CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
  // For this enumeration GDI passes an ENUMLOGFONTW, whose first member is the LOGFONTW, which
  // makes the cast valid. The nonzero return keeps the enumeration going.
  const auto* elf = reinterpret_cast<const ENUMLOGFONTW*>(font);
  reinterpret_cast<std::vector<std::u16string>*>(data)->emplace_back(elf->elfFullName);
  return 1;
}

void BM_CreateFontSubstitute(benchmark::State& state) {
  plat::ResetAll();
  const int faces = static_cast<int>(state.range(0));
  std::vector<plat::gdi::FontFamily> families;
  // Names count down, from "Bench Face 500" to "Bench Face 1" for 500 faces, so the input does not
  // arrive already sorted.
  for (int i = 0; i < faces; ++i) families.push_back({u"Bench Face " + plat::ToUtf16(std::to_string(faces - i))});
  plat::gdi::SetFontFamilies(families);
  BenchModel model;
  BenchData data(&model);
  qvbench::SideBySideMeasured(
      state, "enumeration",
      [&] { return qvbench::SecondsOf([&] { benchmark::DoNotOptimize(Qvpf::CreateFontSubstitute(&data, nullptr)); }); },
      [&] {
        return qvbench::SecondsOf([&] {
          HDC screen = GetDC(GetDesktopWindow());
          // A new vector for each run, so names do not pile up and its growth is part of the
          // measured time.
          std::vector<std::u16string> names;
          // Each family is asked for by name because a null name would yield just one font per
          // family instead of its faces.
          for (const auto& family : families)
            EnumFontFamiliesW(screen, family.name.c_str(), &CollectFace, reinterpret_cast<LPARAM>(&names));
          benchmark::DoNotOptimize(names.data());
          ReleaseDC(GetDesktopWindow(), screen);
        });
      });
}
BENCHMARK(BM_CreateFontSubstitute)->Arg(500)->UseManualTime();

}  // namespace
