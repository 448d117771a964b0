// The settings escape: GetSettingsBlock over every ID the session's manager
// lists, beside the integer reads by ID that such a block makes
// ("x_read_ids": what the block's layout and copies cost over the reads);
// and Begin of a session whose description lists `watermarks` predefined
// watermarks, beside Begin over a description with none ("x_no_watermarks":
// what loading the watermark records adds).  Descriptions of `features`
// mapped integer features, a printer installed in the spooler stand-in.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "ddm/app_settings_session.h"
#include "ddm/device_model_mgr_ddm.h"
#include "devmodel/dxd_loader.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "tests/support/description_test_util.h"
#include "tests/support/escape_devmode.h"

namespace {

// Wraps `lines` in a feature block marked OEMDM_MUST. The closing brace is appended directly, so
// `lines` has to end with its own newline.
std::string Feature(const std::string& keyword, const std::string& lines) {
  return "*Feature: " + keyword + "\n{\n  *OEMDataType: OEMDM_MUST\n" + lines + "}\n";
}

// Builds the description text for one size. Mapped feature `f` gets the ID 10000 + f, so 900
// features take 10000 to 10899. The benchmarks read IDs as WORD, which bounds `features` at 55536.
std::string Description(int features, int watermarks) {
  std::string text = "*RegSubKey: \"QV\\Escape Bench\"\n";
  text += Feature("PDLKind", "  *InputType: PickOne\n  *DefaultOption: PCL\n  *Option: PCL\n");
  text += Feature("wmName", "  *InputType: Text\n  *DataType: STR(64)\n  *DefaultOption: \"\"\n");
  text += Feature("wmText", "  *InputType: Text\n  *DataType: STR(64)\n  *DefaultOption: \"text\"\n");
  std::string list = "  *InputType: PickOne\n  *DefaultOption: W0\n";
  for (int w = 0; w < watermarks; ++w) list += "  *Option: W" + std::to_string(w) + "\n";
  // With no watermarks the whole feature is left out, since its default W0 would name an option
  // that is not listed. That description is the baseline of the watermark benchmark.
  if (watermarks > 0) text += Feature("WaterMarkDefaultList", list);
  for (int f = 0; f < features; ++f) {
    text += Feature("Value" + std::to_string(f), "  *DdmMap: " + std::to_string(10000 + f) +
                                                     "\n  *InputType: Integer\n  *DataType: DWORD\n"
                                                     "  *MinValue: 0\n  *MaxValue: 9999\n  *DefaultOption: 7\n");
  }
  return text;
}

// Holds an installed printer, its open handle and its core for as long as benchmarks use them. The
// destructor releases both, so copying is ruled out.
struct Printer {
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  Printer(int features, int watermarks) {
    const std::u16string name =
        u"QV Escape Bench " + plat::ToUtf16(std::to_string(features) + "-" + std::to_string(watermarks));
    // Drivers share the driver folder: each description has a name of its own.
    const std::u16string source = u"C:\\bench-source\\" + name + u"\\";
    // 50 features and 10 watermarks give "escape50-10.dxd".
    const std::u16string file =
        u"escape" + plat::ToUtf16(std::to_string(features) + "-" + std::to_string(watermarks)) + u".dxd";
    qvtest::WriteWindowsFile(source + u"qvui.dll", "qvui");
    qvtest::WriteWindowsFile(source + file, Description(features, watermarks));
    plat::spooler::DriverSpec driver;
    driver.name = name + u" Driver";
    driver.driver_file = driver.config_file = u"qvui.dll";
    driver.data_file = file;
    driver.dependent_files = {u"qvui.dll", file};
    plat::spooler::PrinterSpec spec;
    spec.name = name;
    spec.driver = driver.name;
    // OpenPrinterW takes a mutable string and `name` is const, so it gets a copy.
    std::u16string open_name = name;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // The || chain fixes the order: the driver goes in before the printer that refers to it by
    // name, and the printer exists before it is opened. The first step that fails skips the rest.
    if (!plat::spooler::InstallDriver(driver, plat::MapPath(source)) || !plat::spooler::AddPrinter(spec) ||
        !OpenPrinterW(open_name.data(), &handle, &all)) {
      throw std::runtime_error("the printer cannot be installed");
    }
    plat::UniCoreTable table;
    table.model = "Escape Bench";
    table.features = {{"PaperSize", {"A4", "LETTER"}, "A4"}};
    core = plat::CreateUniCoreHelper(table);
    Qvpf::CDeviceDescription_PlugIn* description = Qvpf::CDXDSingleton::GetInstance()->GetDescription(handle);
    if (!core || !description) throw std::runtime_error("no description or core");
    // The DEVMODE is built from the handle, the core and the description, so this comes after all
    // three exist. It is stored as the printer's global DEVMODE before the first session opens.
    const std::vector<BYTE> devmode = qvtest::BuildWholeDevmode(handle, core, description);
    if (devmode.empty() || !plat::spooler::SetGlobalDevmode(name, devmode)) throw std::runtime_error("no DEVMODE");
  }
  ~Printer() {
    if (core) core->Release();
    if (handle) ClosePrinter(handle);
  }
  // Opens a new session on each call and runs Begin on it, throwing when either fails. The caller
  // owns the session, but the handle and core it was opened with still belong to this Printer,
  // which has to outlive it.
  std::unique_ptr<Qvpf::AppSettingsSession> Begun() {
    // Bytes 6 and 7 hold 1000 with the low byte first: 1000 is 0x03E8, so they are 0xE8 and 0x03.
    // The bytes not listed are zero.
    BYTE open[16] = {0, 0, 0, 0, 0, 0, 1000 & 0xFF, 1000 >> 8};
    auto session = Qvpf::OpenAppSettingsSession(handle, core, Qvpf::kAppSettingsEscape, open, sizeof open);
    if (!session || session->Begin(false) != Qvpf::kAppResultOk) throw std::runtime_error("Begin failed");
    return session;
  }
  HANDLE handle = nullptr;
  IPrintCoreHelperUni* core = nullptr;
};

// Installs a printer on the first request for a pair of sizes and hands out the same one
// afterwards, so repeated runs of a benchmark do not install again. The map holds pointers, so
// returned references stay valid as it grows. When the constructor throws, the slot stays null and
// the next call tries again.
Printer& PrinterFor(int features, int watermarks) {
  static std::map<std::pair<int, int>, std::unique_ptr<Printer>> made;
  auto& slot = made[{features, watermarks}];
  if (!slot) slot = std::make_unique<Printer>(features, watermarks);
  return *slot;
}

void BM_GetSettingsBlockOverEveryId(benchmark::State& state) {
  const int features = static_cast<int>(state.range(0));
  std::unique_ptr<Qvpf::AppSettingsSession> session;
  try {
    // Setup throws on failure. Catching it here turns the failure into a skipped row instead of
    // ending the whole run.
    session = PrinterFor(features, 0).Begun();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  Qvpf::CDeviceModelMgrDdm* manager = session->GetManager();
  std::vector<WORD> ids;
  // The IDs are collected once, before timing, so the peer is charged for the reads alone.
  manager->GetAllIDs(ids);
  const DWORD size = session->GetSettingsBlockSize();
  // One buffer serves every iteration, which keeps its allocation out of the measured time.
  std::vector<BYTE> block(size);
  const auto get_block = [&] {
    return qvbench::SecondsOf([&] { benchmark::DoNotOptimize(session->GetSettingsBlock(block.data(), size)); });
  };
  const auto read_ids = [&] {
    return qvbench::SecondsOf([&] {
      for (WORD id : ids) {
        int value = 0;
        benchmark::DoNotOptimize(manager->GetIntegerByID(session->Devmode(), session->DevmodeLength(), id, &value));
        benchmark::DoNotOptimize(value);
      }
    });
  };
  // Passing `size` adds an MB/s counter for the block. No peer size is given, so the reads get
  // none.
  const qvbench::MeanSeconds mean = qvbench::SideBySideMeasured(state, "read_ids", get_block, read_ids, size);
  std::vector<std::string> keywords;
  manager->GetFeatureNames(keywords);
  state.counters["features"] = static_cast<double>(keywords.size());
  state.counters["ids"] = static_cast<double>(ids.size());
  // The mean stays 0 when nothing was measured. Otherwise, 90 microseconds over 900 IDs come out
  // as 100 ns/id.
  if (mean.ours > 0) state.counters["ns/id"] = mean.ours / static_cast<double>(ids.size()) * 1e9;
}
BENCHMARK(BM_GetSettingsBlockOverEveryId)->Arg(100)->Arg(900)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BeginWithWatermarks(benchmark::State& state) {
  const int watermarks = static_cast<int>(state.range(0));
  try {
    // Both printers are made before the loop, so installing them is not timed. They share the
    // count of 50 features, which leaves the watermarks as the difference between the two sides.
    Printer& with = PrinterFor(50, watermarks);
    Printer& without = PrinterFor(50, 0);
    qvbench::SideBySide(
        state, "no_watermarks", [&] { benchmark::DoNotOptimize(with.Begun()); },
        [&] { benchmark::DoNotOptimize(without.Begun()); });
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  state.counters["watermarks"] = watermarks;
  // One more session, outside the timing, reports how many watermarks were really loaded, to
  // compare with the number asked for.
  state.counters["loaded"] = static_cast<double>(PrinterFor(50, watermarks).Begun()->PredefinedWatermarks().size());
}
BENCHMARK(BM_BeginWithWatermarks)->Arg(10)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
