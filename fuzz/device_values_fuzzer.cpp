// libFuzzer target of the texts and numbers a printer reports through the
// device-configuration library: tray paper type and colour names (64-byte
// fields, terminated or not), sizes, ROM-limit texts and device addresses,
// through the mapping to settings.  The input: width, length and media code
// (4 bytes each), then the type field, the colour field and the rest as a text.
//
// An input that begins with "{" is instead what the library answers as a
// whole: a scenario of the stand-in library (platform/devconfig.h: booleans,
// integers, strings, tray counts and records with their codes), then, after
// a part line, the installable-option features to map (one a line) and,
// after another, a flags byte (bit 0 the second tray pattern, bit 1 the
// third fax kit).  The options are mapped and the trays' paper collected
// over a device of the stand-in library.  A scenario with a number that is
// no 32-bit integer is left out (the format has none).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "settings/data_mgr.h"
#include "support/fake_model.h"
#include "fuzz_util.h"
#include "platform/devconfig.h"
#include "platform/library.h"
#include "ui/devcaps/device_config.h"
#include "ui/devcaps/device_config_library.h"

namespace {

std::string Field(const std::uint8_t*& data, std::size_t& size, std::size_t width) {
  const std::size_t take = std::min(size, width);
  const char* text = reinterpret_cast<const char*>(data);
  std::string field(text, strnlen(text, take));
  data += take;
  size -= take;
  return field;
}

std::int32_t Number(const std::uint8_t*& data, std::size_t& size) {
  std::int32_t value = 0;
  const std::size_t take = std::min<std::size_t>(size, 4);
  std::memcpy(&value, data, take);
  data += take;
  size -= take;
  return value;
}

// The model both forms read: paper sizes, types and colours with the names
// a device reports.
void FillModel(Qvpf::test::FakeModel& model) {
  model.SetOptionNames("PaperSize", 0, {"SpecifySize", "A4", "Letter"});
  model.SetOptionAttr("PaperSize", "A4", "PaperDimension", {"2100", "2970"});
  model.SetOptionAttr("PaperSize", "Letter", "*pfvMediumSize:", {"2"});
  model.SetOptionNames("PaperType", 0, {"Plain", "Custom_PaperType01"});
  model.SetOptionAttr("PaperType", "Custom_PaperType01", "*QuorvinName:", {"Custom@Type@1"});
  model.SetOptionNames("PaperColor", 0, {"White", "Mauve"});
  model.SetOptionAttr("PaperColor", "Mauve", "*QuorvinName:", {"mauve"});
}

// The stand-in library, copied once to the drive and kept loaded (libFuzzer
// keeps the coverage counters of every module it saw: an unloaded one would
// take them with it).
const std::string& LibraryPath() {
  static const std::string path = [] {
    const std::u16string windows = u"C:\\fuzz-adc\\qvzadc.dll";
    const std::string module = qvfuzz::ReadFile(QV_FUZZ_QVZADC_MODULE);
    if (module.empty() ||
        !qvfuzz::WriteInputFile(windows, reinterpret_cast<const std::uint8_t*>(module.data()), module.size()))
      std::abort();
    if (!LoadLibraryW(windows.c_str())) std::abort();
    return plat::ToUtf8(windows);
  }();
  return path;
}

// Every number of the JSON text is an integer of 32 bits: the scenario
// format's numbers are (the stand-in's reader, a test tool, converts them
// without a check).
bool HasOnlyIntegers(const nlohmann::json& value) {
  if (value.is_number_float()) return false;
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= 0x7FFFFFFFu;
  if (value.is_number_integer()) {
    const std::int64_t n = value.get<std::int64_t>();
    return n >= INT32_MIN && n <= INT32_MAX;
  }
  if (value.is_structured()) {
    for (const auto& item : value) {
      if (!HasOnlyIntegers(item)) return false;
    }
  }
  return true;
}

void RunScenario(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = qvfuzz::SplitParts(data, size, 3);
  const nlohmann::json json = nlohmann::json::parse(parts[0], nullptr, false);
  if (json.is_discarded() || !HasOnlyIntegers(json)) return;
  const std::optional<plat::devconfig::Scenario> scenario = plat::devconfig::ParseScenario(parts[0]);
  if (!scenario) return;
  std::vector<std::string> features;
  std::istringstream lines(parts[1]);
  for (std::string line; std::getline(lines, line) && features.size() < 64;) features.push_back(line);
  const std::uint8_t flags = parts[2].empty() ? 0 : static_cast<std::uint8_t>(parts[2][0]);

  Qvpf::test::FakeModel model;
  FillModel(model);
  Qvpf::CDataMgr manager(&model, nullptr, nullptr);
  plat::devconfig::SetScenario(*scenario);
  if (!Qvpf::ZadcLib_SetLibraryPath(LibraryPath().c_str())) std::abort();
  Qvpf::ZADCHANDLE device = Qvpf::ZadcLib_OpenDevice("r", "d");
  if (!device) return;
  {
    Qvpf::CADCInfomationControl control(nullptr, &manager);
    control.SetDeviceHandle(device);
    std::uint32_t trays = 0;
    const int ex = Qvpf::ZadcLib_GetNumberOfInputTrayInfoEx(device, &trays);
    control.SetTrayCountResults(ex, 1, static_cast<WORD>(trays));
    control.SetPatterns(flags & 1, flags & 2);
    control.MapInstallableOptions(features);
    Qvpf::CADCInfomationControl::OptionValues paper;
    control.CollectTrayPaperSettings(paper);
  }  // the control closes the device
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0 && data[0] == '{') {
    if (size <= 1 << 16) RunScenario(data, size);
    return 0;
  }
  Qvpf::test::FakeModel model;
  FillModel(model);
  Qvpf::CDataMgr manager(&model, nullptr, nullptr);
  Qvpf::CADCInfomationControl control(nullptr, &manager);

  const std::int32_t width = Number(data, size), length = Number(data, size), media = Number(data, size);
  const std::string type = Field(data, size, 64), colour = Field(data, size, 64);
  const std::string rest(reinterpret_cast<const char*>(data), size);
  control.FindTrayPaperSize(width, length, media);
  control.MapTrayPaperType(type);
  control.MapTrayPaperColor(colour);
  Qvpf::CADCInfomationControl::ParseVersionNumber(rest);
  Qvpf::IsDeviceAddressText(rest);
  return 0;
}
