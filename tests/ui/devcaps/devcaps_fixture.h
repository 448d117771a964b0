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
#include "support/fake_model.h"

namespace Qvpf::test {

// The fake model with current options through the devmode call, settable
// options, typed option attributes, display names and a public devmode.
class CapsModel : public FakeModel {
 public:
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<BYTE>> binary_attrs_;
  std::map<std::tuple<std::string, std::string, WORD>, std::u16string> names_;
  DEVMODEW* devmode_ = nullptr;
  HANDLE printer_ = nullptr;

  void AddPaper(const std::string& keyword, DWORD id, std::int32_t width_um, std::int32_t length_um,
                const std::u16string& display, const std::u16string& form) {
    auto& list = option_names_[{"PaperSize", 23}];
    list.push_back(keyword);
    option_names_[{"PaperSize", 1}] = list;
    SetOptionAttr("PaperSize", keyword, "FormID", {std::to_string(id)});
    SetDimension(keyword, width_um, length_um);
    names_[{"PaperSize", keyword, 0}] = display;
    const auto* bytes = reinterpret_cast<const BYTE*>(form.c_str());
    binary_attrs_[{"PaperSize", keyword, "FormName"}] = std::vector<BYTE>(bytes, bytes + (form.size() + 1) * 2);
  }
  void SetDimension(const std::string& keyword, std::int32_t width_um, std::int32_t length_um) {
    std::vector<BYTE> bytes(8);
    std::memcpy(bytes.data(), &width_um, 4);
    std::memcpy(bytes.data() + 4, &length_um, 4);
    binary_attrs_[{"PaperSize", keyword, "PaperDimension"}] = bytes;
  }
  void AddBin(const std::string& keyword, const std::string& ddm, const std::u16string& name) {
    option_names_[{"InputBin", 0}].push_back(keyword);
    SetOptionAttr("InputBin", keyword, "*DdmMap:", {ddm});
    names_[{"InputBin", keyword, 0}] = name;
  }

  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, const char* feature, const char** option) override {
    auto it = current_.find(feature);
    if (it == current_.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    current_[feature] = option;
    return S_OK;
  }
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size, WORD) override {
    auto it = binary_attrs_.find({feature, option, attribute});
    if (it == binary_attrs_.end()) return E_FAIL;
    if (type) *type = std::string(attribute) == "FormName" ? kADT_UNICODE : 0;
    *data = it->second.data();
    *size = static_cast<DWORD>(it->second.size());
    return S_OK;
  }
  bool GetOptionDisplayNameW(const std::string& feature, const std::string& option, std::u16string& name,
                             WORD language) override {
    auto it = names_.find({feature, option, language});
    if (it == names_.end()) it = names_.find({feature, option, 0});
    if (it == names_.end()) return false;
    name = it->second;
    return true;
  }
  DEVMODEW* GetPublicDevmode() override { return devmode_; }
  HANDLE GetPrinterHandle() override { return printer_; }
};

inline constexpr char16_t kCapsDriver[] = u"QV Caps Driver";
inline constexpr char16_t kCapsPrinter[] = u"QV Caps";
inline constexpr char16_t kFormsKeyPath[] = u"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Forms";

class CapsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SYSTEMTIME start{2027, 5, 6, 1, 10, 20, 30, 0};
    plat::SetFixedClock(start);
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
    if (printer_) ClosePrinter(printer_);
  }
  void AddPrinter(DWORD attributes) {
    plat::spooler::PrinterSpec p;
    p.name = kCapsPrinter;
    p.driver = kCapsDriver;
    p.attributes = attributes;
    ASSERT_TRUE(plat::spooler::AddPrinter(p));
    std::u16string name = kCapsPrinter;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &all));
    ASSERT_TRUE(GetPrinterUserKeyPath(printer_, user_key_));
    ASSERT_TRUE(CCurrentUserRegAccess(user_key_).WriteDword(u"Made", 1));
    model_.printer_ = printer_;
  }
  // The per-user entry key and the printer-data key of an entry.
  std::u16string UserEntry(const std::u16string& name) const {
    return u"HKCU\\" + user_key_ + u"\\DriverSettings\\Capabilities\\" + name;
  }
  static std::u16string MachineEntry(const std::u16string& name) {
    return u"PrinterDriverData\\DriverSettings\\Capabilities\\" + name;
  }
  bool HasMachine(const std::u16string& name, const std::u16string& value) const {
    return plat::spooler::GetPrinterData(kCapsPrinter, MachineEntry(name), value).has_value();
  }
  bool HasUser(const std::u16string& name, const std::u16string& value) const {
    return plat::registry::GetValue(UserEntry(name), value).has_value();
  }

  HANDLE printer_ = nullptr;
  std::u16string user_key_;
  CapsModel model_;
};

}  // namespace Qvpf::test
