// A printer with a per-user key, a device model the tests fill, and a fixed
// layer clock, for the DeviceCapabilities answers and their cache.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "common/printer_data.h"
#include "common/user_registry.h"
#include "platform/printcore.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/timeapi.h"
#include "support/description_test_util.h"
#include "support/caps_model.h"

namespace Qvpf::test {

inline constexpr char16_t kCapsDriver[] = u"QV Caps Driver";
inline constexpr char16_t kCapsPrinter[] = u"QV Caps";
inline constexpr char16_t kFormsKeyPath[] = u"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Forms";

// Two papers, two bins, two resolutions, duplex, stapling, colour, the
// change flags "Off".
inline void FillModel(CapsModel& model) {
  // Sizes are in micrometres, so 210000 by 297000 is 210 by 297 mm. The numbers 9 and 8 are the
  // Windows paper ids DMPAPER_A4 and DMPAPER_A3.
  model.AddPaper("A4", 9, 210000, 297000, u"A4 display", u"A4 form");
  model.AddPaper("A3", 8, 297000, 420000, u"A3 display", u"A3 form");
  model.SetFeatureAttr("PaperSize", "DefaultOption", {"A4"});
  model.names_[{"PaperSize", "SpecifySize", 0}] = u"Custom size";
  // The two bins spell their source number differently on purpose of coverage: hexadecimal 0x101
  // is 257, and the next bin gives 258 in decimal.
  model.AddBin("Tray1", "0x101", u"Tray 1");
  model.AddBin("Tray2", "258", u"Tray 2");
  model.Set("PaperTraySelectionMethod", "Application");
  model.SetCapabilitySettings();
}

class CapsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // SYSTEMTIME puts the day of the week before the day, so this is Saturday 1 May 2027,
    // 10:20:30.000.
    SYSTEMTIME start{2027, 5, 6, 1, 10, 20, 30, 0};
    plat::SetFixedClock(start);
    // Written before the clock moves on, so the forms key belongs to the start time and the
    // driver, printer and cache entries that follow belong to a later one. Swapping the two steps
    // would lose that gap.
    plat::registry::SetDword(kFormsKeyPath, u"seeded", 1);
    plat::AdvanceClock(60'000);
    const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
    qvtest::WriteWindowsFile(folder + u"qvcaps.dxd", "*RegSubKey: \"QV\\Caps Test\"\n*Feature: A\n{\n  *Option: X\n}\n");
    plat::spooler::DriverSpec spec;
    spec.name = kCapsDriver;
    spec.config_file = u"qvui.dll";
    spec.dependent_files = {u"qvcaps.dxd"};
    ASSERT_TRUE(plat::spooler::InstallDriver(spec));
    AddPrinter(PRINTER_ATTRIBUTE_LOCAL);
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp failed, and the handle is still null if that
    // happened before OpenPrinterW.
    if (printer_) ClosePrinter(printer_);
  }
  // The driver has to be installed first, because the printer refers to it by name. A failed
  // assertion here leaves only this helper, not its caller.
  void AddPrinter(DWORD attributes) {
    plat::spooler::PrinterSpec p;
    p.name = kCapsPrinter;
    p.driver = kCapsDriver;
    p.attributes = attributes;
    ASSERT_TRUE(plat::spooler::AddPrinter(p));
    // OpenPrinterW takes a non-const string, so the constant is copied into a writable buffer.
    std::u16string name = kCapsPrinter;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &all));
    ASSERT_TRUE(GetPrinterUserKeyPath(printer_, user_key_));
    ASSERT_TRUE(CCurrentUserRegAccess(user_key_).WriteDword(u"Made", 1));
    model_.printer_ = printer_;
  }
  // The per-user entry key and the printer-data key of an entry.
  std::u16string UserEntry(const std::u16string& name) const {
    // Here user_key_ has no hive prefix, so HKCU is put in front to form the full path that the
    // registry layer reads.
    return u"HKCU\\" + user_key_ + u"\\DriverSettings\\Capabilities\\" + name;
  }
  static std::u16string MachineEntry(const std::u16string& name) {
    return u"PrinterDriverData\\DriverSettings\\Capabilities\\" + name;
  }
  // Tells only that the value exists; its contents are not compared, so a stale entry counts as
  // well.
  bool HasMachine(const std::u16string& name, const std::u16string& value) const {
    return plat::spooler::GetPrinterData(kCapsPrinter, MachineEntry(name), value).has_value();
  }
  bool HasUser(const std::u16string& name, const std::u16string& value) const {
    return plat::registry::GetValue(UserEntry(name), value).has_value();
  }

  // The model holds a copy of this handle, but closing it is left to TearDown.
  HANDLE printer_ = nullptr;
  std::u16string user_key_;
  CapsModel model_;
};

}  // namespace Qvpf::test
