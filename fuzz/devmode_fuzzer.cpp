// libFuzzer target of stored settings read back: DEVMODEs (public fields and
// the core's block in the driver-extra bytes), the private devmode section,
// the feature data cache blocks and the settings in printer data, through the
// light access, the stored-entry reader and the public model.
//
// The description is the sample printer's and the core the sample's Unidrv
// table, both fixed; the input holds up to five parts, separated by
// kPartSeparator lines:
//   0 the DEVMODE (public fields, then dmDriverExtra bytes)
//   1 the private devmode section (its 32-byte header, then the feature block)
//   2 the devmode store's cache block ("FeatureDataCache_Devmode")
//   3 the printer-data store's cache block ("FeatureDataCache_PrinterData_Ex")
//   4 "DriverSettings" values, one "keyword=option" a line
// The blocks are current (their id is the description's source hash).
// Buffers are as long as their own size fields say (the callers' part), with
// the input's bytes at their start.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/printer_data.h"
#include "support/description_test_util.h"
#include "devmodel/device_description.h"
#include "devmodel/device_model_public.h"
#include "devmodel/dm_lite_access.h"
#include "devmodel/dxd_tree.h"
#include "devmodel/feature_data_cache.h"
#include "fuzz_util.h"
#include "platform/layer.h"
#include "platform/printcore.h"

namespace {

constexpr int kSourceHash = 0x5EED;
constexpr std::size_t kMaxBuffer = 1 << 16;

// The sample's description, compiled once, and its core's table.
struct Fixed {
  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description;
  std::string table;
  std::vector<std::string> keywords;
};

Fixed& Sample() {
  static Fixed* fixed = [] {
    auto* f = new Fixed;
    const std::string folder = qvfuzz::SampleFolder();
    for (const char* name : {"qvsample.dxd", "qvsample_paper.dxdi", "qvsample_finishing.dxdi", "qvsample_quality.dxdi",
                             "qvsample_job.dxdi", "qvsample_device.dxdi", "qvsample_jobheader.dxdi",
                             "qvsample_layout.dxdt", "qvsample_rules.dxds"}) {
      qvtest::WriteWindowsFile(u"C:\\fixed\\" + plat::ToUtf16(name), qvfuzz::ReadFile(folder + "/" + name));
    }
    Qvpf::CDxdTree tree(u"C:\\fixed\\qvsample.dxd");
    tree.AddDescriptionFile(u"C:\\fixed\\qvsample_layout.dxdt");
    tree.AddDescriptionFile(u"C:\\fixed\\qvsample_rules.dxds");
    f->description = std::make_unique<Qvpf::CDeviceDescription_PlugIn_bin>(Qvpf::BuildDescriptionImage(tree));
    f->description->SetSourceFolder(u"C:\\fixed\\qvsample.dxd");
    f->description->SetSourceHash(kSourceHash);
    f->table = qvfuzz::ReadFile(folder + "/qvsample_unidrv.json");
    Qvpf::CDXDAccess access(f->description.get());
    access.GetValues(nullptr, "*Feature:", f->keywords);
    for (std::size_t i = 0; i < kPublicDevmodeFeatureCount; ++i) f->keywords.emplace_back(PublicDevmodeKeywords[i]);
    return f;
  }();
  return *fixed;
}

// `bytes` at the start of a zeroed buffer of at least `size` bytes.
std::vector<BYTE> Buffer(const std::string& bytes, std::size_t size) {
  std::vector<BYTE> buffer(std::max(bytes.size(), std::min(size, kMaxBuffer)), 0);
  std::memcpy(buffer.data(), bytes.data(), bytes.size());
  return buffer;
}

DWORD Le32(const std::vector<BYTE>& bytes, std::size_t at) {
  DWORD value = 0;
  if (at + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

void StorePrinterData(HANDLE printer, const std::vector<std::string>& parts) {
  const DWORD id = kSourceHash;
  Qvpf::SetPrinterDataBinary(printer, u"", Qvpf::kFeatureDataCacheId, &id, 4);
  Qvpf::SetPrinterDataBinary(printer, u"", Qvpf::kFeatureDataCacheIdCheck, &id, 4);
  for (auto [name, part] : {std::pair{Qvpf::kFeatureDataCacheDevmode, &parts[2]},
                            std::pair{Qvpf::kFeatureDataCachePrinterData, &parts[3]}}) {
    if (!part->empty()) Qvpf::SetPrinterDataBinary(printer, u"", name, part->data(), static_cast<DWORD>(part->size()));
  }
  std::istringstream lines(parts[4]);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    Qvpf::SetPrinterDataString(printer, u"DriverSettings", plat::ToUtf16(line.substr(0, equals)),
                               plat::ToUtf16(line.substr(equals + 1)));
  }
}

void WalkLite(Qvpf::CDMLiteAccess& lite, const std::vector<std::string>& keywords) {
  for (const std::string& keyword : keywords) {
    std::string option;
    int number = 0;
    lite.GetValue(keyword, option);
    lite.GetIntValue(keyword, number);
    std::vector<std::string> options;
    lite.GetOptionNames(keyword, options);
    std::vector<std::string> values;
    for (const char* key : {"*DefaultOption:", "*CustomizeFlag:", "*GPDKeywordMap:", "*CustomizedDefault:"}) {
      lite.GetFeatureAttribute(keyword, key, values);
      lite.GetFeatureAttributeRaw(keyword, key, values);
    }
    if (!options.empty()) {
      lite.GetOptionAttribute(keyword, options.back(), "*DdmMap:", values);
      lite.SetValue(keyword, options.back());
    }
    lite.SetIntValue(keyword, number + 1);
  }
}

void WalkPublic(DEVMODEW* devmode, DWORD size) {
  CDeviceModel_public model(devmode);
  for (std::size_t i = 0; i < kPublicDevmodeFeatureCount; ++i) {
    const char* keyword = PublicDevmodeKeywords[i];
    const char* option = nullptr;
    model.GetOptionFromDevmode(devmode, size, keyword, &option);
    const char* const* options = nullptr;
    DWORD count = 0;
    model.EnumOptions(keyword, &options, &count);
    PRINT_FEATURE_OPTION pair{keyword, option ? option : "1"};
    DWORD result = 0;
    model.SetOptionInDevmode(devmode, size, &pair, &result);
    if (options && count > 0) {
      pair.pszOption = options[count - 1];
      model.SetOptionInDevmode(devmode, size, &pair, &result);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixed& sample = Sample();
  qvfuzz::ResetPlatform();
  const auto parts = qvfuzz::SplitParts(data, size, 5);

  // The DEVMODE as long as dmSize + dmDriverExtra, the section as its size field.
  std::vector<BYTE> devmode_bytes = Buffer(parts[0], sizeof(DEVMODEW));
  auto* devmode = reinterpret_cast<DEVMODEW*>(devmode_bytes.data());
  const std::size_t declared = std::size_t{devmode->dmSize} + devmode->dmDriverExtra;
  if (devmode_bytes.size() < declared) {
    devmode_bytes.resize(declared, 0);
    devmode = reinterpret_cast<DEVMODEW*>(devmode_bytes.data());
  }
  std::vector<BYTE> section = Buffer(parts[1], 32);
  section = Buffer(parts[1], std::max<std::size_t>(32, Le32(section, 0)));

  qvfuzz::FuzzPrinter printer({{u"qvsample.dxd", "*Seed: 1\n"}});
  StorePrinterData(printer.get(), parts);

  // The stored-entry reader over both blocks, with and without a data section.
  for (const std::string* block : {&parts[2], &parts[3]}) {
    std::vector<Qvpf::FeatureDataCacheEntry> entries;
    Qvpf::ReadFeatureDataCacheEntries(reinterpret_cast<const BYTE*>(block->data()), static_cast<DWORD>(block->size()),
                                      sample.description.get(), static_cast<DWORD>(section.size() - 32), entries);
    Qvpf::ReadFeatureDataCacheEntries(reinterpret_cast<const BYTE*>(block->data()), static_cast<DWORD>(block->size()),
                                      sample.description.get(), std::nullopt, entries);
  }

  std::string error;
  IPrintCoreHelperUni* core = plat::CreateUniCoreHelperFromJson(sample.table, &error);
  if (!core) std::abort();
  for (bool with_user_device : {false, true}) {
    Qvpf::CDMLiteAccess lite(printer.get(), sample.description.get(), devmode, section.data(), core);
    lite.Initialize(with_user_device);
    WalkLite(lite, sample.keywords);
  }
  core->Release();
  WalkPublic(devmode, static_cast<DWORD>(devmode_bytes.size()));
  return 0;
}
