// The settings stores: Initialize of the devmode store over a description of
// 300 features from its current cached layout, beside the same Initialize
// walking the description (the cache's id stale), and GetValue / SetValue of
// a loaded value per data type.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "devmodel/description_image.h"
#include "devmodel/dxd_tree.h"
#include "platform/paths.h"
#include "platform/spooler.h"
#include "settings/preservation_stores.h"
#include "settings/private_devmode.h"

namespace {

// Times the devmode store in two ways: setting it up, and reading or writing single values in it.
// TheSetup prepares one printer and one generated description for the whole process, and stores
// the cached layout. InitializeStore then chooses between cache and description purely through the
// cache id that SetCacheId writes. The value rows start from MakeLoadedStore, which gives the
// store a data block and fills one feature of each type, so their loops hold nothing but the call
// under test.
constexpr int kFeatures = 300;
// A cache id equal to this hash makes the cached layout current; the stale row writes 0x301
// instead.
constexpr int kSourceHash = 0x300;
constexpr char16_t kPrinter[] = u"QV Bench Printer";

// The data types of the features, one in turn; every sixteenth feature is a
// PickOne instead.
const char* const kTypes[] = {"DWORD", "STR(32)", "BYTE(16)", "DOUBLE", "SHORT", "CHAR(8)", "WORD", "BOOL"};

std::string GenerateDescription() {
  std::string text;
  for (int f = 0; f < kFeatures; ++f) {
    const std::string n = std::to_string(f);
    // The order numbers run against the order of the text: F0 gets 300 and F299 gets 1.
    text += "*Feature: F" + n + "\r\n{\r\n  *OEMDataType: OEMDM_MUST\r\n  *DMOrder: " + std::to_string(kFeatures - f) +
            "\r\n";
    // Multiples of 16 would otherwise be DWORD, as 16 % 8 is 0, so that type is left to F8, F24
    // and so on. Of the 300 features 19 are PickOne, F0 to F288.
    if (f % 16 == 0) {
      text += "  *InputType: PickOne\r\n  *DataType: WORD\r\n  *DefaultOption: O0\r\n";
      for (int o = 0; o < 8; ++o) text += "  *Option: O" + std::to_string(o) + "\r\n";
    } else {
      text += std::string("  *DataType: ") + kTypes[f % 8] + "\r\n  *DefaultOption: 1\r\n";
    }
    text += "}\r\n";
  }
  return text;
}

struct Setup {
  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description;
  HANDLE printer = nullptr;
};

// Nothing here catches the exception, so a failed preparation ends the run instead of giving a
// time for a broken store.
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

Setup& TheSetup() {
  // Runs on the first call only. The object is never deleted, so the printer handle and the
  // description stay valid for every later row.
  static Setup* setup = [] {
    auto* s = new Setup;
    const std::string folder = plat::DriveRoot() + "/bench-driver";
    plat::MakeDirectories(folder);
    FILE* f = std::fopen((folder + "/qvui.dll").c_str(), "wb");
    Check(f != nullptr, "driver file");
    std::fputs("qvui", f);
    std::fclose(f);
    plat::spooler::DriverSpec driver;
    driver.name = u"QV Bench Driver";
    driver.driver_file = driver.config_file = driver.data_file = u"qvui.dll";
    plat::spooler::PrinterSpec printer;
    printer.name = kPrinter;
    printer.driver = driver.name;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // OpenPrinterW takes a pointer to non-const text, so the constant name is copied first.
    std::u16string name = kPrinter;
    // The order matters: the printer names the driver, and only an existing printer can be opened.
    Check(plat::spooler::InstallDriver(driver, folder) && plat::spooler::AddPrinter(printer) &&
              OpenPrinterW(name.data(), &s->printer, &all),
          "printer");
    const std::u16string path = u"C:\\bench\\stores.dxd";
    const std::string posix = plat::MapPath(path);
    plat::MakeDirectories(posix.substr(0, posix.rfind('/')));
    f = std::fopen(posix.c_str(), "wb");
    Check(f != nullptr, "description file");
    const std::string text = GenerateDescription();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    Qvpf::CDxdTree tree(path);
    s->description = std::make_unique<Qvpf::CDeviceDescription_PlugIn_bin>(Qvpf::BuildDescriptionImage(tree));
    s->description->SetSourceHash(kSourceHash);
    // The cached layout, and the id that makes it current or stale.
    Qvpf::CPreservation_Devmode store;
    Check(store.Initialize(s->description.get(), s->printer, "OEMDM_MUST", nullptr, nullptr, true), "layout");
    // Guards the "features" counter: a description that was only partly understood would make
    // Initialize look faster.
    Check(store.Values().size() == kFeatures, "feature count");
    return s;
  }();
  return *setup;
}

// Stores the id as four raw bytes. The printer is found by name and the handle is not used, so
// TheSetup must have added the printer before.
void SetCacheId(HANDLE, DWORD id) {
  std::vector<BYTE> bytes(4);
  std::memcpy(bytes.data(), &id, 4);
  Check(plat::spooler::SetPrinterData(kPrinter, u"PrinterDriverData", u"FeatureDataCache_ID", REG_BINARY, bytes),
        "cache id");
}

void InitializeStore(benchmark::State& state, bool current) {
  Setup& s = TheSetup();
  // Written once ahead of the loop, so every pass relies on Initialize leaving the id as it is.
  SetCacheId(s.printer, current ? kSourceHash : kSourceHash + 1);
  for (auto _ : state) {
    // A new store for each pass keeps earlier results out, and its construction and destruction
    // count in the time.
    Qvpf::CPreservation_Devmode store;
    benchmark::DoNotOptimize(store.Initialize(s.description.get(), s.printer, "OEMDM_MUST", nullptr, nullptr, false));
    benchmark::DoNotOptimize(store.GetDataSize());
  }
  state.counters["features"] = kFeatures;
}

void BM_InitializeFromCache(benchmark::State& state) { InitializeStore(state, true); }
void BM_InitializeFromDescription(benchmark::State& state) { InitializeStore(state, false); }
BENCHMARK(BM_InitializeFromCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InitializeFromDescription)->Unit(benchmark::kMicrosecond);

// One loaded value of each type: the feature number and a text it takes.
struct TypeCase {
  const char* label;
  int feature;
  const char* text;
};
// F0 to F8 meet each type once, following the type choice in GenerateDescription; changing that
// choice means changing this table. BYTE(16) takes two hex digits a byte, so its text has 32.
const TypeCase kCases[] = {
    {"PickOne", 0, "O5"}, {"STR(32)", 1, "Bench text"}, {"BYTE(16)", 2, "000102030405060708090a0b0c0d0e0f"},
    {"DOUBLE", 3, "2.5"}, {"SHORT", 4, "-12"},          {"CHAR(8)", 5, "abc"},
    {"WORD", 6, "65535"}, {"BOOL", 7, "True"},          {"DWORD", 8, "123456"},
};

struct LoadedStore {
  Qvpf::CPreservation_Devmode store;
  std::vector<BYTE> section;
};

std::unique_ptr<LoadedStore> MakeLoadedStore() {
  Setup& s = TheSetup();
  // An earlier row may have left the id stale, so it is made current again before the store is
  // initialized.
  SetCacheId(s.printer, kSourceHash);
  auto loaded = std::make_unique<LoadedStore>();
  Check(loaded->store.Initialize(s.description.get(), s.printer, "OEMDM_MUST", nullptr, nullptr, false), "store");
  const DWORD size = Qvpf::PrivateDevmodeSectionSize(loaded->store.GetDataSize());
  loaded->section.assign(size, 0);
  Qvpf::WriteFreshPrivateDevmodeHeader(loaded->section.data(), size, std::nullopt);
  // The block starts after the first 32 bytes of the section, and its length shrinks by the same
  // 32. The section must not be resized from here on, since that could move the bytes whose
  // address was passed.
  Check(loaded->store.SetBlock(loaded->section.data() + 32, size - 32), "block");
  for (const TypeCase& c : kCases) {
    Check(loaded->store.SetValue({}, ("F" + std::to_string(c.feature)).c_str(), c.text) == S_OK, c.label);
  }
  return loaded;
}

void BM_GetValue(benchmark::State& state) {
  const TypeCase& c = kCases[state.range(0)];
  auto loaded = MakeLoadedStore();
  const std::string keyword = "F" + std::to_string(c.feature);
  for (auto _ : state) {
    const char* text = nullptr;
    benchmark::DoNotOptimize(loaded->store.GetValue({}, keyword.c_str(), &text));
    benchmark::DoNotOptimize(text);
  }
  state.SetLabel(c.label);
}

void BM_SetValue(benchmark::State& state) {
  const TypeCase& c = kCases[state.range(0)];
  auto loaded = MakeLoadedStore();
  const std::string keyword = "F" + std::to_string(c.feature);
  // MakeLoadedStore has already set this very text, so each timed call writes a value equal to the
  // stored one.
  for (auto _ : state) benchmark::DoNotOptimize(loaded->store.SetValue({}, keyword.c_str(), c.text));
  state.SetLabel(c.label);
}

// DenseRange includes both ends, hence the minus one: arguments 0 to 8 index the nine cases.
BENCHMARK(BM_GetValue)->DenseRange(0, std::size(kCases) - 1);
BENCHMARK(BM_SetValue)->DenseRange(0, std::size(kCases) - 1);

}  // namespace
