// libFuzzer target of what the devmode handler and the package stores read
// from outside: the stored default section ("Default OEM DevMode" in printer
// data, the ".dxdm" file), the DEVMODEs handed to OEMDM_CONVERT and
// OEMDM_MERGE, and the packages of the printer-data and device stores.
//
// Input: byte 0 picks the kind (mod 4: printer-data default, file default,
// DEVMODE, package) and, for packages, byte 1 the package value; bit 0 of
// byte 2 lays the rest over a sound example of that kind (exclusive or; a
// longer rest extends it, bit 1 also cuts the example to the rest's length)
// instead of taking the rest as it is.  Buffers are allocated at their exact
// sizes, so a read outside one is caught.  What must hold: the handler
// answers the current section size whatever is stored, copies at most that
// many bytes (and the debug dump of a CONVERT input reads nothing outside
// its DEVMODE), leaves a merged output with a current header, and the stores
// answer every feature (at worst its default).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/linked_layers.h"
#include "fuzz_util.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/idevice_model_mgr.h"
#include "devmodel/private_devmode_dump.h"
#include "platform/kernel.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "settings/devmode_handler.h"
#include "settings/printer_driver_settings.h"
#include "settings/private_devmode.h"

namespace {

constexpr char16_t kPrinter[] = u"QV Devmode Fuzz Printer";

// The package values the stores read, current names first, then the names
// of earlier versions (read once and migrated).
const char16_t* const kPackageValues[] = {
    u"PackageData_DriverSettings_Ex",      u"FeatureDataCache_PrinterData_Ex",
    u"PackageData_DeviceOptions_Ex",       u"FeatureDataCache_UserDeviceOptions_Ex",
    u"PackageData_DeviceCommunication_Ex", u"FeatureDataCache_UserDeviceCommunication_Ex",
    u"PackageData_DeviceOptions",          u"FeatureDataCache_UserDeviceOptions",
};
constexpr std::size_t kPackageCount = std::size(kPackageValues);

std::string Feature(const std::string& keyword, const std::string& lines) {
  return "*Feature: " + keyword + "\n{\n" + lines + "}\n";
}

std::string DescriptionText() {
  return "*ModelID: 0x7B5\n" +
         Feature("ChangePaperInfoHandling",
                 "  *OEMDataType: OEMDM_MUST\n  *DMOrder: 1\n  *InputType: PickOne\n  *DefaultOption: On\n"
                 "  *Option: Off\n  {\n    *Value: 1\n  }\n  *Option: On\n  {\n    *Value: 2\n  }\n") +
         Feature("Comment", "  *OEMDataType: OEMDM_MUST\n  *DMOrder: 2\n  *DataType: STR(10)\n  *DefaultOption: x\n") +
         Feature("PDLKind", "  *OEMDataType: PRINTERDATA\n  *DataType: STR(8)\n  *DefaultOption: PCL\n") +
         Feature("Trays", "  *OEMDataType: PRINTERDATA\n  *DataType: DWORD\n  *DefaultOption: 2\n") +
         Feature("Finisher",
                 "  *OEMDataType: EXTERNAL_PRINTERDATA\n  *InputType: PickOne\n  *DefaultOption: None\n"
                 "  *Option: None\n  *Option: Staple\n") +
         Feature("HardDisk", "  *OEMDataType: EXTERNAL_PRINTERDATA\n  *DataType: STR(6)\n  *DefaultOption: Off\n") +
         Feature("Address",
                 "  *OEMDataType: EXTERNAL_PRINTERDATA\n  *FeatureProperty: DEVICE_COMMUNICATION\n"
                 "  *DataType: STR(16)\n  *Security: Encrypt\n  *DefaultOption: 10.0.0.1\n");
}

struct World {
  HANDLE printer = nullptr;
  std::string dxdm;  // the ".dxdm" file (POSIX)
  DWORD section_size = 0;
  std::vector<BYTE> sound_section;
  std::vector<BYTE> sound_devmode;
  std::vector<BYTE> sound_package[kPackageCount];
};

World& TheWorld() {
  static World* world = new World;
  return *world;
}

void WriteFile(const std::string& posix, const std::vector<BYTE>& bytes) {
  FILE* f = std::fopen(posix.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<BYTE> PrinterValue(const char16_t* name) {
  auto value = plat::spooler::GetPrinterData(kPrinter, u"PrinterDriverData", name);
  return value ? value->data : std::vector<BYTE>();
}

void Build(World& w) {
  const std::string folder = plat::DriveRoot() + "/devmode-fuzz-driver";
  plat::MakeDirectories(folder);
  WriteFile(folder + "/qvui.dll", {'q', 'v'});
  const std::string text = DescriptionText();
  WriteFile(folder + "/main.dxd", std::vector<BYTE>(text.begin(), text.end()));
  WriteFile(folder + "/default.dxdm", {});
  plat::spooler::DriverSpec driver;
  driver.name = u"QV Devmode Fuzz Driver";
  driver.driver_file = driver.config_file = driver.data_file = u"qvui.dll";
  driver.dependent_files = {u"main.dxd", u"default.dxdm"};
  plat::spooler::PrinterSpec printer;
  printer.name = kPrinter;
  printer.driver = driver.name;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = kPrinter;
  if (!plat::spooler::InstallDriver(driver, folder) || !plat::spooler::AddPrinter(printer) ||
      !OpenPrinterW(name.data(), &w.printer, &all)) {
    std::abort();
  }
  w.dxdm = plat::MapPath(plat::spooler::DriverFolder() + u"\\default.dxdm");
  Qvpf::CDeviceDescription_PlugIn* description = Qvpf::CDXDSingleton::GetInstance()->GetDescription(w.printer);
  if (!description) std::abort();

  // The sound default section: a fresh header and the defaults.
  {
    Qvpf::CDevmodeHandler handler(w.printer, Qvpf::kDevmodeHandlerSideOther);
    w.section_size = handler.GetPrivateDevmodeSize();
  }
  w.sound_section.assign(w.section_size, 0);
  Qvpf::WriteFreshPrivateDevmodeHeader(w.sound_section.data(), w.section_size, 0x7B5);
  w.sound_devmode.assign(sizeof(DEVMODEW), 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(w.sound_devmode.data());
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = static_cast<WORD>(w.section_size);
  dm->dmFields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
  dm->dmPaperSize = 9;
  w.sound_devmode.insert(w.sound_devmode.end(), w.sound_section.begin(), w.sound_section.end());

  // The sound packages: the stores' own, written by a save.
  {
    Qvpf::CPrinterDriverSettings table(description, w.printer, nullptr);
    table.SetOption(nullptr, 0, "Finisher", "Staple");
    table.SetOption(nullptr, 0, "Address", "192.168.1.20");
    table.SetOption(nullptr, 0, "Trays", "4");
    table.SaveSettings(w.printer, Qvpf::SettingsKind::DeviceProperties);
    table.SaveSettings(w.printer, Qvpf::SettingsKind::PrinterInitialization);
  }
  for (std::size_t i = 0; i < kPackageCount; ++i) w.sound_package[i] = PrinterValue(kPackageValues[i]);
  // The earlier names hold what the current ones do.
  w.sound_package[6] = w.sound_package[2];
  w.sound_package[7] = w.sound_package[3];
}

// The handler over the stored default: the current size, a copy of at most
// that many bytes into a buffer of exactly that size.
void CheckDefault(World& w) {
  Qvpf::CDevmodeHandler handler(w.printer, Qvpf::kDevmodeHandlerSideRender);
  if (handler.GetPrivateDevmodeSize() != w.section_size) __builtin_trap();
  std::vector<BYTE> out(w.section_size);
  OEMDMPARAM param{};
  param.hPrinter = w.printer;
  param.pOEMDMOut = out.data();
  param.cbBufSize = static_cast<DWORD>(out.size());
  if (handler.GetDefaultPrivateDevmode(&param, true) == S_OK) {
    const std::optional<Qvpf::PrivateDevmodeHeader> header =
        Qvpf::ReadPrivateDevmodeHeader(out.data(), static_cast<DWORD>(out.size()));
    if (!header || header->size != w.section_size || header->signature != Qvpf::kPrivateDevmodeSignature ||
        (header->version >> 16) != (Qvpf::kPrivateDevmodeVersion >> 16)) {
      __builtin_trap();
    }
  }
  handler.IsCachedDefaultCurrent();
}

void FuzzStoredDefault(World& w, const std::vector<BYTE>& bytes, bool in_file) {
  DeletePrinterDataExW(w.printer, u"PrinterDriverData", u"Default OEM DevMode");
  if (in_file) {
    WriteFile(w.dxdm, bytes);
  } else {
    WriteFile(w.dxdm, {});
    plat::spooler::SetPrinterData(kPrinter, u"PrinterDriverData", u"Default OEM DevMode", REG_BINARY, bytes);
  }
  CheckDefault(w);
}

// A DEVMODE of exactly the bytes it claims, its section at an offset of the
// input's choice, converted and merged into a current output under both
// cores; the output is then fixed up.
void FuzzDevmode(World& w, std::vector<BYTE> bytes, std::uint8_t at) {
  if (bytes.size() < 2 * sizeof(WORD) + offsetof(DEVMODEW, dmSize)) return;
  auto* in = reinterpret_cast<DEVMODEW*>(bytes.data());
  if (in->dmSize > bytes.size()) in->dmSize = static_cast<WORD>(bytes.size());
  if (in->dmSize < offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD)) return;
  in->dmDriverExtra = static_cast<WORD>(std::min<std::size_t>(bytes.size() - in->dmSize, 0xFFFF));
  bytes.resize(std::size_t{in->dmSize} + in->dmDriverExtra);
  in = reinterpret_cast<DEVMODEW*>(bytes.data());
  BYTE* section = in->dmDriverExtra ? bytes.data() + in->dmSize + at % in->dmDriverExtra : nullptr;
  for (int postscript : {0, 1}) {
    Qvpf::SetPostScriptFlag(postscript);
    std::vector<BYTE> out = w.sound_devmode;
    auto* out_public = reinterpret_cast<DEVMODEW*>(out.data());
    OEMDMPARAM param{};
    param.hPrinter = w.printer;
    param.pPublicDMIn = in;
    param.pPublicDMOut = out_public;
    param.pOEMDMIn = section;
    param.pOEMDMOut = out.data() + sizeof(DEVMODEW);
    param.cbBufSize = w.section_size;
    Qvpf::CDevmodeHandler handler(w.printer,
                                  postscript ? Qvpf::kDevmodeHandlerSideOther : Qvpf::kDevmodeHandlerSideRender);
    handler.ConvertPrivateDevmode(&param);
    // The debug log's dump of the input reads its section only after the
    // section checks out.
    {
      std::ostringstream log;
      Qvpf::DumpPrivateDevmode(log, Qvpf::CDXDSingleton::GetInstance()->GetDescription(w.printer), w.printer, in,
                               section, 0);
    }
    if (handler.MergePrivateDevmode(&param) != S_OK) __builtin_trap();
    BYTE* merged = out.data() + sizeof(DEVMODEW);
    DWORD words[6];
    std::memcpy(words, merged, sizeof(words));
    if (words[0] != w.section_size || words[1] != Qvpf::kPrivateDevmodeSignature || words[3] != words[0]) {
      __builtin_trap();
    }
    handler.FixUpAfterMerge(out_public, merged, nullptr);
    handler.ApplyCustomizedDefaults(out_public, merged, nullptr);
  }
  Qvpf::SetPostScriptFlag(0);
}

void FuzzPackage(World& w, std::size_t which, const std::vector<BYTE>& bytes) {
  // A clean slate of the sound packages, then the one value changed.
  for (std::size_t i = 0; i < 6; ++i) {
    plat::spooler::SetPrinterData(kPrinter, u"PrinterDriverData", kPackageValues[i], REG_BINARY, w.sound_package[i]);
  }
  DeletePrinterDataExW(w.printer, u"PrinterDriverData", kPackageValues[6]);
  DeletePrinterDataExW(w.printer, u"PrinterDriverData", kPackageValues[7]);
  plat::spooler::SetPrinterData(kPrinter, u"PrinterDriverData", kPackageValues[which], REG_BINARY, bytes);
  Qvpf::CDeviceDescription_PlugIn* description = Qvpf::CDXDSingleton::GetInstance()->GetDescription(w.printer);
  Qvpf::CPrinterDriverSettings table(description, w.printer, nullptr);
  table.LoadSettings(w.printer, Qvpf::SettingsKind::DeviceProperties);
  // A damaged package gives its features their defaults; a cached layout
  // that lists fewer features than the description, under a current id,
  // may leave some out, but every read stays inside its block.
  const bool layout = which % 2 == 1;
  for (const char* feature : {"PDLKind", "Trays", "Finisher", "HardDisk", "Address"}) {
    const char* text = nullptr;
    if ((table.GetOption(nullptr, 0, feature, &text) != S_OK || !text) && !layout) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::InstallLinkedLayers();
  Build(TheWorld());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  World& w = TheWorld();
  const int kind = data[0] % 4;
  const std::size_t which = data[1] % kPackageCount;
  switch (kind) {
    case 0:
    case 1:
      FuzzStoredDefault(w, qvfuzz::LayOverSound(w.sound_section, data[2], data + 3, size - 3), kind == 1);
      break;
    case 2:
      FuzzDevmode(w, qvfuzz::LayOverSound(w.sound_devmode, data[2], data + 3, size - 3), data[1]);
      break;
    default:
      FuzzPackage(w, which, qvfuzz::LayOverSound(w.sound_package[which], data[2], data + 3, size - 3));
  }
  return 0;
}
