// libFuzzer target of the stored DeviceCapabilities answers: the per-user
// entries and the printer-data entries a cache reads back ("Data", "Result",
// "UpdateTime", the language ids), seeded with any type and size.
//
// Input: up to eight parts (fuzz_util.h): per-user "Data", "Result",
// "UpdateTime", "FormDBPaperLangID", printer-data "Data", "Result",
// "UpdateTime" of the entries of every index, and a last part whose first
// byte picks the printer's attributes (bit 0: local).  The first byte of each
// value part picks its type (REG_BINARY, REG_DWORD, REG_SZ), the rest is the
// value.  What must hold: every index asked for its count and then, with a
// buffer of exactly that many elements, never writes past the buffer, and
// an answer with the buffer gives the same count.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/user_registry.h"
#include "fuzz_util.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/timeapi.h"
#include "support/description_test_util.h"
#include "support/caps_model.h"
#include "ui/devcaps/devcaps_handler.h"

namespace {

constexpr char16_t kDriver[] = u"QV Caps Fuzz Driver";

struct Index {
  WORD index;
  const char16_t* name;
  DWORD element;
};
constexpr Index kIndexes[] = {{Qvpf::kDcPapers, u"DC_PAPERS", 2},
                              {Qvpf::kDcPaperSize, u"DC_PAPERSIZE", 8},
                              {Qvpf::kDcPaperNames, u"DC_PAPERNAMES", 128},
                              {Qvpf::kDcBins, u"DC_BINS", 2},
                              {Qvpf::kDcBinNames, u"DC_BINNAMES", 48},
                              {Qvpf::kDcEnumResolutions, u"DC_ENUMRESOLUTIONS", 8},
                              {Qvpf::kDcDuplex, u"DC_DUPLEX", 0},
                              {Qvpf::kDcColorDevice, u"DC_COLORDEVICE", 0},
                              {Qvpf::kDcMaxExtent, u"DC_MAXEXTENT", 0}};

HANDLE OpenCapsPrinter(const std::u16string& name, DWORD attributes) {
  plat::spooler::PrinterSpec spec;
  spec.name = name;
  spec.driver = kDriver;
  spec.attributes = attributes;
  plat::spooler::AddPrinter(spec);
  std::u16string n = name;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(n.data(), &printer, &all)) std::abort();
  std::u16string key;
  if (!Qvpf::GetPrinterUserKeyPath(printer, key)) std::abort();
  Qvpf::CCurrentUserRegAccess(key).WriteDword(u"Made", 1);
  return printer;
}

struct Printers {
  HANDLE local = nullptr;
  HANDLE network = nullptr;
};

Printers& Setup() {
  static Printers printers = [] {
    SYSTEMTIME now{2027, 5, 6, 1, 10, 20, 30, 0};
    plat::SetFixedClock(now);
    plat::registry::SetDword(u"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Forms", u"seeded", 1);
    plat::AdvanceClock(60'000);
    qvtest::WriteWindowsFile(plat::spooler::DriverFolder() + u"\\qvcapsfuzz.dxd",
                             "*RegSubKey: \"QV\\Caps Fuzz\"\n*Feature: A\n{\n  *Option: X\n}\n");
    plat::spooler::DriverSpec spec;
    spec.name = kDriver;
    spec.config_file = u"qvui.dll";
    spec.dependent_files = {u"qvcapsfuzz.dxd"};
    if (!plat::spooler::InstallDriver(spec)) std::abort();
    Printers made;
    made.local = OpenCapsPrinter(u"QV Caps Fuzz Local", PRINTER_ATTRIBUTE_LOCAL);
    made.network = OpenCapsPrinter(u"QV Caps Fuzz Network", PRINTER_ATTRIBUTE_NETWORK);
    return made;
  }();
  return printers;
}

void Value(const std::string& part, DWORD& type, std::vector<BYTE>& data) {
  static constexpr DWORD kTypes[] = {REG_BINARY, REG_DWORD, REG_SZ};
  type = part.empty() ? REG_BINARY : kTypes[static_cast<unsigned char>(part[0]) % 3];
  data.assign(part.begin() + (part.empty() ? 0 : 1), part.end());
}

void Seed(HANDLE printer, const std::u16string& printer_name, const std::vector<std::string>& parts) {
  std::u16string user;
  if (!Qvpf::GetPrinterUserKeyPath(printer, user)) std::abort();
  const std::u16string caps = u"HKCU\\" + user + u"\\DriverSettings\\Capabilities";
  plat::registry::DeleteKey(caps);
  DWORD type = 0;
  std::vector<BYTE> data;
  Value(parts[3], type, data);
  plat::registry::SetValue(caps, u"FormDBPaperLangID", type, data);
  plat::registry::SetValue(caps, u"FormDBBinLangID", type, data);
  const char16_t* value_names[] = {u"Data", u"Result", u"UpdateTime"};
  for (const auto& index : kIndexes) {
    for (const std::u16string suffix : {u"", u"_LONGTIME"}) {
      const std::u16string entry = std::u16string(index.name) + suffix;
      for (int v = 0; v < 3; ++v) {
        Value(parts[v], type, data);
        plat::registry::SetValue(caps + u"\\" + entry, value_names[v], type, data);
        Value(parts[4 + v], type, data);
        plat::spooler::SetPrinterData(printer_name, u"PrinterDriverData\\DriverSettings\\Capabilities\\" + entry,
                                      value_names[v], type, data);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Printers& printers = Setup();
  const auto parts = qvfuzz::SplitParts(data, size, 8);
  const bool local = !parts[7].empty() && (static_cast<unsigned char>(parts[7][0]) & 1) != 0;
  HANDLE printer = local ? printers.local : printers.network;
  Seed(printer, local ? u"QV Caps Fuzz Local" : u"QV Caps Fuzz Network", parts);

  Qvpf::test::CapsModel model;
  Qvpf::CDevCaps_Handler handler(&model, false, printer, true);
  for (const auto& index : kIndexes) {
    DWORD count = 0;
    if (!handler.GetCapability(index.index, false, nullptr, 0, &count) || index.element == 0) continue;
    // A count alone is what was stored; no application offers a buffer that large.
    if (static_cast<std::uint64_t>(count) * index.element > (1u << 20)) continue;
    std::vector<BYTE> buffer(static_cast<std::size_t>(count) * index.element);
    DWORD again = 0;
    if (handler.GetCapability(index.index, false, buffer.empty() ? nullptr : buffer.data(), 0, &again) &&
        !buffer.empty() && again != count)
      std::abort();
  }
  return 0;
}
