// The favourite selector's change check, run on every page refresh, and the
// editor's import of a favourite file.
//
// Measured: CheckFavoriteChanged over 100, 300 and 900 favourite features of a user
// favourite that holds all of them, equal to the current settings (the
// whole list is walked), over the in-memory registry; beside the plainer
// path it builds on, one open of the entry's key and one read of each
// stored value compared with the current one.  Counters: the registry calls
// of one check and of the peer ("registry_calls", "peer_registry_calls"),
// and the time of a check per feature ("us_per_feature": flat when the
// check grows linearly with the features).
//
// Measured: the import of an export file of 500 settings (the printer check,
// the reader and the fitting to the constraints) beside the profile reads it
// builds on, the section names and every section's contents.  The profile
// functions read the file afresh on every call.
//
// Measured: the export of a favourite of 100, 1000 and 3000 settings beside
// writing the same bytes in one write ("x_write_bytes"); "us_per_setting"
// stays flat while the export grows linearly with the settings.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/code_page_conversion.h"
#include "common/qv_file.h"
#include "common/user_registry.h"
#include "platform/layer.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "settings/data_mgr.h"
#include "tests/support/description_test_util.h"
#include "platform/paths.h"
#include "platform/profileapi.h"
#include "ui/favorites/favorite_file.h"
#include "ui/favorites/favorite_import_export.h"
#include "ui/favorites/favorite_selector.h"
#include "ui/shell/commands/ui_cmd_favorite.h"

namespace {

constexpr int kFeatures = 300;
constexpr char16_t kDriver[] = u"QV Favorites Bench Driver";
constexpr char16_t kPrinter[] = u"QV Favorites Bench";

// A description of 300 stored features with two options each and the
// predefined favourite "Standard".
class BenchData : public Qvpf::CDataMgr {
 public:
  // Every feature starts at "On" while GetFeatureAttribute names "Off" as its default, so the
  // current settings differ from the defaults throughout. The selection "Report" with ID "0" must
  // match the entry that the benchmarks create, because the check is given only this object and
  // the store.
  explicit BenchData(HANDLE printer, int count = kFeatures) : printer_(printer) {
    for (int i = 0; i < count; ++i) {
      const std::string name = "Feature" + std::to_string(i);
      features.push_back(name);
      current[name] = "On";
    }
    current["PDLKind"] = "PCL";
    current["FavoriteCurrentSelName"] = "Report";
    current["FavoriteCurrentSelID"] = "0";
  }
  HANDLE GetPrinterHandle() override { return printer_; }
  HRESULT GetFeatureNames(std::vector<std::string>& names) override {
    names = features;
    return S_OK;
  }
  // FavoriteDefaultList is the one feature with options here. Other names fail and leave the
  // caller's vector as it was.
  HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& options, DWORD) override {
    if (feature != "FavoriteDefaultList") return E_FAIL;
    options = {"Standard"};
    return S_OK;
  }
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    // A prefix test: rfind with start 0 can match only at the beginning, so "Feature12" passes
    // while "PDLKind" and "FavoriteCurrentSelName" fail.
    if (feature.rfind("Feature", 0) != 0) return E_FAIL;
    if (attribute == "*OEMDataType:") {
      values = {"OEMDM_MUST"};
    } else if (attribute == "DefaultOption") {
      values = {"Off"};
    } else {
      return E_FAIL;
    }
    return S_OK;
  }
  // The predefined favourite has ID "1", which keeps it apart from the user favourite "Report"
  // with ID 0.
  HRESULT GetOptionAttribute(const std::string& feature, const std::string&, const std::string& attribute,
                             std::vector<std::string>& values) override {
    if (feature != "FavoriteDefaultList" || attribute != "*ID:") return E_FAIL;
    values = {"1"};
    return S_OK;
  }
  bool GetOptionDisplayNameW(const std::string&, const std::string& option, std::u16string& name) override {
    name = plat::ToUtf16(option);
    return true;
  }
  // An unknown feature fails without touching the output; a lookup with find also keeps the map
  // from growing, which the index operator would not.
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    current[feature] = option;
    return S_OK;
  }
  // Goes through GetCurrentOption so that the narrow and wide reads cannot disagree.
  HRESULT GetCurrentOptionW(const char* feature, std::u16string& option) override {
    std::string narrow;
    if (GetCurrentOption(feature, narrow) != S_OK) return E_FAIL;
    option = plat::ToUtf16(narrow);
    return S_OK;
  }
  // There are no string resources in this description: the output is emptied and the lookup
  // reported as failed.
  bool GetString(UINT, std::u16string& out) override {
    out.clear();
    return false;
  }

  // Public so that the benchmarks can fill favourites from the same list and the peer can compare
  // with the current options without going through the virtual getters.
  std::vector<std::string> features;
  std::map<std::string, std::string> current;

 private:
  // Borrowed: the handle comes from BenchPrinter, which shares one between all benchmarks, so it
  // is not closed here.
  HANDLE printer_;
};

HANDLE BenchPrinter() {
  // The initialiser runs once per process, so the driver and the printer are installed a single
  // time however often the library calls the benchmarks. The description file is written first and
  // the driver is installed before the printer that names it.
  static HANDLE printer = [] {
    qvtest::WriteWindowsFile(plat::spooler::DriverFolder() + u"\\qvfavbench.dxd",
                             "*RegSubKey: \"QV\\Favorites Bench\"\n*Feature: A\n{\n  *Option: X\n}\n");
    plat::spooler::DriverSpec spec;
    spec.name = kDriver;
    spec.config_file = u"qvui.dll";
    spec.dependent_files = {u"qvfavbench.dxd"};
    plat::spooler::InstallDriver(spec);
    plat::spooler::PrinterSpec made;
    made.name = kPrinter;
    made.driver = kDriver;
    plat::spooler::AddPrinter(made);
    // OpenPrinterW takes a pointer to writable characters, hence a copy of the constant name.
    std::u16string name = kPrinter;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE opened = nullptr;
    OpenPrinterW(name.data(), &opened, &all);
    return opened;
  }();
  return printer;
}

void BM_CheckFavoriteChanged(benchmark::State& state) {
  const int features = static_cast<int>(state.range(0));
  BenchData data(BenchPrinter(), features);
  Qvpf::ResetFavoriteFeatures();  // collected again from this description
  Qvpf::CUICmd_Favorite store(&data);
  // The library calls this function again for each size and may repeat a size, while the registry
  // lives on in the process. Removing the entry first keeps values of an earlier run, say of 900
  // features, out of a run of 100.
  store.DeleteUserEntry(u"Report", 0);
  store.AddUserEntry(u"Report");
  for (const std::string& feature : data.features) store.SetEntryValue(u"Report", 0, feature, u"On");
  // Guards the measurement: with a feature set of another size the check would walk a different
  // number of features and "us_per_feature" would be divided by the wrong count.
  if (store.GetFavoriteFeatures().size() != static_cast<std::size_t>(features)) {
    state.SkipWithError("the favourite feature set is not the description's features");
    return;
  }
  // Built before the timing, so that the peer pays for its registry calls and comparisons but not
  // for putting the path together.
  const std::u16string entry = store.KeyPath() + u"\\" + store.EntrySubKey(u"Report", 0);
  std::size_t ours_calls = 0;
  std::size_t peer_calls = 0;
  // Starts as true so that a check which never ran is reported as an error at the end rather than
  // taken for a match.
  bool changed = true;
  const qvbench::MeanSeconds mean = qvbench::SideBySide(
      state, "direct_reads",
      [&] {
        // The count is process-wide and keeps running, so one check is the difference of two
        // readings. Each pass overwrites the result, which leaves the calls of the last check and
        // not a sum.
        const std::size_t before = plat::registry::CallCount();
        changed = Qvpf::CheckFavoriteChanged(&data, store);
        ours_calls = plat::registry::CallCount() - before;
      },
      [&] {
        const std::size_t before = plat::registry::CallCount();
        HKEY key = nullptr;
        bool differs = false;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, entry.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
          std::vector<char16_t> buffer(256);
          for (const std::string& feature : data.features) {
            DWORD type = 0;
            // The size is both input and output: it passes in the capacity, 512 bytes for 256
            // characters, and comes back as the length of the value. It has to be set again for
            // each value, or a short one would shrink the room offered to the next.
            DWORD size = static_cast<DWORD>(buffer.size() * sizeof(char16_t));
            const std::u16string name = Qvpf::Utf8ToWide(feature);
            // A value that cannot be read is passed over and does not count as a difference.
            if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
                ERROR_SUCCESS) {
              continue;
            }
            // The size is in bytes and includes the terminator: "On" comes back as 6 bytes, so 3
            // characters less 1 give 2. With fewer than 2 bytes nothing is subtracted, which keeps
            // an empty value from wrapping round to a huge length.
            const std::u16string stored(buffer.data(), size / sizeof(char16_t) - (size >= 2 ? 1 : 0));
            if (stored != plat::ToUtf16(data.current[feature])) {
              differs = true;
              break;
            }
          }
          RegCloseKey(key);
        }
        benchmark::DoNotOptimize(differs);
        peer_calls = plat::registry::CallCount() - before;
      });
  if (changed) state.SkipWithError("the settings should equal the favourite");
  state.counters["registry_calls"] = static_cast<double>(ours_calls);
  state.counters["peer_registry_calls"] = static_cast<double>(peer_calls);
  // Seconds to microseconds, then per feature: a mean of 0.0003 s over 300 features gives 1.
  state.counters["us_per_feature"] = mean.ours * 1e6 / features;
}
BENCHMARK(BM_CheckFavoriteChanged)->Arg(100)->Arg(300)->Arg(900)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ImportFavoriteFile500(benchmark::State& state) {
  constexpr int kSettings = 500;
  Qvpf::ResetFavoriteFeatures();
  BenchData data(BenchPrinter(), kSettings);
  Qvpf::CUICmd_Favorite store(&data);
  const std::u16string path = u"C:\\Users\\Public\\Documents\\bench.qvfs";
  // The folder has to exist before the export below can create its file; MapPath turns the Windows
  // path into the one of the host's file system.
  plat::MakeDirectories(plat::MapPath(u"C:\\Users\\Public\\Documents"));
  Qvpf::FavoriteEntry exported(u"Report", 0);
  exported.comment = u"Five hundred settings";
  for (const std::string& feature : data.features) exported.settings[feature] = u"On";
  const Qvpf::CFavoriteINIFileInfo file(path, &data);
  // The feature count is tested first, so nothing is written when the set is not the 500 features
  // of this description.
  if (store.GetFavoriteFeatures().size() != static_cast<std::size_t>(kSettings) ||
      !Qvpf::WriteFavoriteFile(file, exported)) {
    state.SkipWithError("the file of 500 settings was not written");
    return;
  }
  std::size_t imported = 0;
  std::size_t peer_sections = 0;
  qvbench::SideBySide(
      state, "profile_reads",
      [&] {
        // A new entry for each pass, so that settings left by the previous import cannot make up
        // the expected 500.
        Qvpf::FavoriteEntry entry;
        // The printer check comes before the reading, and the fitting to the constraints runs only
        // when both succeeded. No window or message target is needed: the last argument is null.
        if (Qvpf::IsFavoriteFileForPrinter(file) && Qvpf::ReadFavoriteFile(file, entry)) {
          Qvpf::ReconcileImportedEntry(&data, store, entry, nullptr);
        }
        imported = entry.settings.size();
      },
      [&] {
        std::vector<WCHAR> names(1 << 16);
        std::vector<WCHAR> section(1 << 12);
        const DWORD length =
            GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()), path.c_str());
        peer_sections = 0;
        // The names lie one after another, each with its own terminator. For "A", "BC" the length
        // is 5: the walk starts at 0, steps over the terminator at 1, takes the next name at 2 and
        // stops at 5 with two sections counted.
        for (DWORD at = 0; at < length && names[at]; ++peer_sections) {
          const WCHAR* name = names.data() + at;
          GetPrivateProfileSectionW(name, section.data(), static_cast<DWORD>(section.size()), path.c_str());
          benchmark::DoNotOptimize(section.data());
          while (at < length && names[at]) ++at;
          ++at;
        }
      });
  // Drops the set collected from these 500 features, since it outlives the data object and a later
  // benchmark has another description.
  Qvpf::ResetFavoriteFeatures();
  if (imported != static_cast<std::size_t>(kSettings)) state.SkipWithError("the import did not bring 500 settings");
  state.counters["settings"] = static_cast<double>(imported);
  state.counters["peer_sections"] = static_cast<double>(peer_sections);
}
BENCHMARK(BM_ImportFavoriteFile500)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ExportFavoriteFile(benchmark::State& state) {
  const int settings = static_cast<int>(state.range(0));
  Qvpf::ResetFavoriteFeatures();
  BenchData data(BenchPrinter(), settings);
  const std::u16string path = u"C:\\Users\\Public\\Documents\\bench-export.qvfs";
  const std::u16string peer_path = u"C:\\Users\\Public\\Documents\\bench-export-peer.qvfs";
  plat::MakeDirectories(plat::MapPath(u"C:\\Users\\Public\\Documents"));
  Qvpf::FavoriteEntry exported(u"Report", 0);
  // The line break makes the exporter deal with a comment of more than one line.
  exported.comment = u"Many settings\r\nin two lines";
  for (const std::string& feature : data.features) exported.settings[feature] = u"On";
  const Qvpf::CFavoriteINIFileInfo file(path, &data);
  if (!Qvpf::WriteFavoriteFile(file, exported)) {
    state.SkipWithError("the favourite file was not written");
    return;
  }
  // The peer writes the bytes of the same file in one write.
  std::string bytes;
  {
    Qvpf::CQvFile in;
    if (in.Open(path, Qvpf::CQvFile::kModeRead)) {
      // Sized for the whole file, then cut to what was really read, so a short read leaves no
      // padding in the bytes that the peer writes.
      bytes.resize(in.GetSize());
      bytes.resize(in.Read(bytes.data(), static_cast<DWORD>(bytes.size())));
    }
  }
  if (bytes.empty()) {
    state.SkipWithError("the favourite file was not read back");
    return;
  }
  bool written = true;
  // The export is called before the earlier result is looked at. The other order would skip the
  // work after a first failure and time an empty pass; this way one failure is remembered and
  // every pass still writes.
  const qvbench::MeanSeconds mean = qvbench::SideBySide(
      state, "write_bytes", [&] { written = Qvpf::WriteFavoriteFile(file, exported) && written; },
      [&] {
        // The file of the previous pass is removed so that the peer creates a new one each time.
        DeleteFileW(peer_path.c_str());
        Qvpf::CQvFile out;
        if (!out.Open(peer_path, Qvpf::CQvFile::kModeWrite) ||
            out.Write(bytes.data(), static_cast<DWORD>(bytes.size())) != bytes.size()) {
          written = false;
        }
      });
  Qvpf::ResetFavoriteFeatures();
  if (!written) state.SkipWithError("a write failed");
  state.counters["settings"] = settings;
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.counters["us_per_setting"] = mean.ours * 1e6 / settings;
}
BENCHMARK(BM_ExportFavoriteFile)->Arg(100)->Arg(1000)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
