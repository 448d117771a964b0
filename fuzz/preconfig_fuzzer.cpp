// libFuzzer target of the pre-configuration file (the driver's ".cfg", an
// INI file): its settings section, read into the pre-configured options, and
// its devmode-emulation section "DME,1" with everything computed from it.
//
// The input is the file.  The description text made from the options must
// always compile: nothing of the file reaches it unchecked.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/description_test_util.h"
#include "devmodel/dxd_tree.h"
#include "features/preconfig_dme.h"
#include "features/preconfig_info.h"
#include "fuzz_util.h"

namespace {

void WalkDme(const std::u16string& path) {
  Qvpf::PreConfigDmeDataPtr data(Qvpf::LoadPreConfigDmeSection(path));
  if (!data) return;
  SHORT merge = 0;
  for (int place = 0; place < Qvpf::kPreConfigDmeKindCount; ++place) {
    Qvpf::GetPreConfigMergeValue(data.get(), place, &merge);
    const Qvpf::PreConfigDmeKind& kind = data->kinds[place];
    for (WORD i = 0; i < kind.mapping_count; ++i) {
      DWORD driver = 0;
      Qvpf::MapPreConfigWindowsValue(&kind, kind.mappings[i].windows_value, &driver);
    }
    DWORD driver = 0;
    Qvpf::MapPreConfigWindowsValue(&kind, 1, &driver);
  }
  DWORD mask = 0;
  Qvpf::ComputePreConfigFieldMask(data.get(), 0xFFFFFFFFu, 1, &mask);
  Qvpf::ComputePreConfigFieldMask(data.get(), 0, 0, &mask);
  DEVMODEW devmode{};
  devmode.dmSize = sizeof(DEVMODEW);
  devmode.dmCollate = 1;
  devmode.dmDefaultSource = 15;
  devmode.dmMediaType = 1;
  Qvpf::ApplyPreConfigToDevmode(data.get(), &devmode);
  DWORD count = 0;
  Qvpf::PreConfigSourcePair* pairs = nullptr;
  if (Qvpf::GetPreConfigSourceList(data.get(), &count, &pairs) == Qvpf::kPreConfigOk) Qvpf::FreePreConfigSourceList(pairs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  const std::u16string path = u"C:\\drv\\preconfig.cfg";
  qvtest::WriteWindowsFile(path, std::string(reinterpret_cast<const char*>(data), size));
  // The settings section is named after the printer's driver.
  qvfuzz::FuzzPrinter printer({{u"main.dxd", "*Seed: 1\n"}});
  Qvpf::CPreConfigInfo preconfig(printer.get(), path);
  for (const auto* map : {&preconfig.DisplayMap(), &preconfig.DefaultMap(), &preconfig.EnforcedMap()}) {
    for (const auto& [feature, option] : *map) {
      std::string found;
      preconfig.FindEnforcedOption(feature, found);
      preconfig.FindDefaultOption(feature, found);
      preconfig.FindDisplayOption(feature, found);
      Qvpf::IsPreConfigDisplayShown(preconfig, feature);
    }
  }
  std::u16string temp;
  if (preconfig.WriteDescriptionTempFile(temp)) {
    try {
      Qvpf::CDxdTree tree(temp);
    } catch (const std::invalid_argument&) {
      __builtin_trap();  // the text made from the checked options does not compile
    }
  }
  WalkDme(path);
  return 0;
}
