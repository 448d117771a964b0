// A device-model manager over an installed printer: its driver's description
// (loaded as the plug-ins load it), an optional pre-configuration file and a
// string library, and a stand-in core.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/manager_test_util.h"
#include "platform/library.h"
#include "platform/profile.h"
#include "platform/spooler.h"

namespace qvtest {

// The lines that name the string library "qvtest_str.dll" of the driver.
inline std::string StringLibraryLines() {
  // DefaultStringDLL points at the RESDLL option StringRes, and that option's Name is the file.
  // The constructor writes the library under the same file name but does not add these lines, so a
  // test with strings has to put them into its description itself.
  return "*DefaultStringDLL: StringRes\n"
         "*Feature: RESDLL\n{\n  *Option: StringRes\n  {\n    *Name: \"qvtest_str.dll\"\n  }\n}\n";
}

// Reads the whole profile and writes it back, so the other fields keep their values. Nothing here
// undoes the change.
inline void SetLocale(int measurement, int country) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.measurement = measurement;
  profile.country_code = country;
  plat::SetSystemProfile(profile);
}

// The constructor's steps build on each other: files, driver, printer, handle, description, then
// manager. Copying is deleted because an object owns its printer handle and core reference.
class InstalledManager {
 public:
  struct Options {
    std::string cfg;                         // the ".cfg" file, none when empty
    std::map<UINT, std::u16string> strings;  // the string library, none when empty
    bool postscript = false;
    std::string ppd = kManagerPpd;

    static Options Cfg(std::string text) {
      Options options;
      options.cfg = std::move(text);
      return options;
    }
    static Options Strings(std::map<UINT, std::u16string> strings) {
      Options options;
      options.strings = std::move(strings);
      return options;
    }
  };

  InstalledManager(const std::string& description, const Options& options) {
    // Clears what an earlier test left in the singleton, so that GetDescription() below works from
    // the files written here.
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
    WriteWindowsFile(folder + u"main.dxd", "*RegSubKey: \"QV\\Feature Test\"\n" + description);
    plat::spooler::DriverSpec spec;
    spec.name = u"QV Feature Test";
    spec.config_file = u"qvui.dll";
    spec.dependent_files = {u"main.dxd"};
    if (!options.cfg.empty()) {
      // The settings section is named after the driver.
      WriteWindowsFile(folder + u"custom.cfg", "[QV_Feature_Test]\r\n" + options.cfg);
      spec.dependent_files.push_back(u"custom.cfg");
    }
    // The library is not put in dependent_files; the description has to name it.
    if (!options.strings.empty()) {
      plat::ResourceFile resources;
      for (const auto& [id, text] : options.strings) resources.SetString(id, text);
      EXPECT_TRUE(resources.WriteToWindowsPath(folder + u"qvtest_str.dll"));
    }
    EXPECT_TRUE(plat::spooler::InstallDriver(spec));
    plat::spooler::PrinterSpec printer;
    printer.name = u"QV Feature Test printer";
    printer.driver = spec.name;
    EXPECT_TRUE(plat::spooler::AddPrinter(printer));
    // OpenPrinterW takes a pointer to non-const characters, hence the local copy.
    std::u16string name = printer.name;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterW(name.data(), &printer_, &all));
    description_ = Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer_);
    EXPECT_NE(description_, nullptr);
    manager = std::make_unique<Qvpf::CDeviceModelMgr>();
    manager->SetPrinterHandle(printer_);
    manager->SetDescription(description_);
    // One of the two core pointers is set and the other stays null; core() and the destructor rely
    // on that.
    if (options.postscript) {
      ps_ = MakePpdCore(options.ppd);
      manager->SetPsCoreHelper(ps_);
    } else {
      uni_ = MakeUniCore();
      manager->SetUniCoreHelper(uni_);
    }
    // Comes last, once handle, description and core are in place. The checks here are EXPECT_ ones
    // because a fatal ASSERT_ returns from its function, which GoogleTest does not support in a
    // constructor.
    EXPECT_EQ(manager->Initialize(true), S_OK);
  }
  InstalledManager(const InstalledManager&) = delete;
  InstalledManager& operator=(const InstalledManager&) = delete;
  ~InstalledManager() {
    // The manager goes first, while the description, core and handle it was given still exist.
    manager.reset();
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    if (ps_) ps_->Release();
    if (uni_) uni_->Release();
    if (printer_) ClosePrinter(printer_);
    plat::spooler::RemovePrinter(u"QV Feature Test printer");
  }

  HANDLE printer() const { return printer_; }
  // The cast gives both arms of the conditional a common type, as the two core interfaces are
  // otherwise unrelated pointer types.
  plat::CoreHelperControl& core() const { return *plat::CoreHelperControlOf(ps_ ? static_cast<IUnknown*>(ps_) : uni_); }

  std::unique_ptr<Qvpf::CDeviceModelMgr> manager;

 private:
  HANDLE printer_ = nullptr;
  Qvpf::CDeviceDescription_PlugIn* description_ = nullptr;
  IPrintCoreHelperPS* ps_ = nullptr;
  IPrintCoreHelperUni* uni_ = nullptr;
};

// The feature's "DefaultOption" as the manager answers it (text answers).
inline std::string DefaultOf(Qvpf::IDeviceModelMgr& manager, const char* feature) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // "<fails>" keeps a failed call apart from an empty answer. The text is read up to its
  // terminator; type and size are not looked at.
  if (manager.GetFeatureAttribute(feature, "DefaultOption", &type, &data, &size) != S_OK || !data) return "<fails>";
  return std::string(reinterpret_cast<const char*>(data));
}

}  // namespace qvtest
