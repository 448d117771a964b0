// A printer whose description names the stand-in PC-fax library ("qvfax.dll"
// beside the plug-in's module), a layout resource library and a string
// library with the fax data folder's names and the data key, and the help
// file "qvhelp.chm"; the stand-in's state through its export.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/fixtures/fake_fax_state.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/spooler.h"
#include "support/installed_manager_util.h"
#include "ui/shell/com/module_state.h"
#include "ui/shell/sheet/model_data_context.h"

namespace qvtest {

inline constexpr char16_t kFaxDataKey[] = u"Software\\QV Test\\PcFax";
inline constexpr char16_t kFaxDataFolder[] = u"C:\\Users\\Public\\Documents\\QV Data\\Fax";

inline std::string PcFaxPick(const std::string& keyword, const std::vector<std::string>& options) {
  return FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", "*DefaultOption: " + options.front()}, options);
}

// The description lines of the fax binding; `layout` is the "LayoutRes" name.
// The default paper follows the region (SetLocale).
inline std::string PcFaxDescription(const std::string& layout = "qvtest_lay.dll", const std::string& more = {}) {
  return "*PcFaxDLL: \"qvfax.dll\"\n*SysObjectID: \"1.3.6.1.4\"\n*PcFaxExDLL: \"qvfaxex.dll\"\n"
         "*DefaultStringDLL: StringRes\n"
         "*Feature: RESDLL\n{\n  *Option: StringRes\n  {\n    *Name: \"qvtest_str.dll\"\n  }\n"
         "  *Option: LayoutRes\n  {\n    *Name: \"" +
         layout + "\"\n  }\n}\n" + PcFaxPick("PDLKind", {"PCL", "PS"}) + PcFaxPick("pfsst_PJLUTF8", {"Off", "On"}) +
         PcFaxPick("AddressSpecifyingMethod", {"Manual", "Speeddial", "Addressbook"}) +
         PcFaxPick("pfsst_DMP", {"None", "DMP_XII"}) + PcFaxPick("PaperSize", {"A4", "Letter"}) +
         FeatureText("PhonebookAddressMax", {"*OEMDataType: OEMDM_MUST", "*InputType: Text", "*DataType: STR(16)",
                                             "*DefaultOption: \"1500\""}) +
         more;
}

class PcFaxTest : public ::testing::Test {
 protected:
  // Installs the printer; `library` is the stand-in copied as "qvfax.dll"
  // (empty: none), `layout_file` the layout library written (empty: none).
  void InstallFax(const std::string& description = PcFaxDescription(), const char* library = QV_FAKE_FAX_PATH,
                  const std::u16string& layout_file = u"qvtest_lay.dll") {
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    SetLocale(0, 49);  // a metric region: the default paper is A4
    const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
    plat::ResourceFile strings;
    strings.SetString(20836, u"QV Data").SetString(26107, u"Fax").SetString(20835, kFaxDataKey);
    ASSERT_TRUE(strings.WriteToWindowsPath(folder + u"qvtest_str.dll"));
    if (!layout_file.empty()) {
      plat::ResourceFile layout;
      layout.SetString(1, u"layout");
      ASSERT_TRUE(layout.WriteToWindowsPath(folder + layout_file));
    }
    WriteWindowsFile(folder + u"main.dxd", description);
    WriteWindowsFile(folder + u"qvhelp.chm", "help");
    // The plug-in's own module: the stand-in itself, or the string library.
    std::u16string module = folder + u"qvtest_str.dll";
    if (library) {
      const std::string posix = plat::MapPath(folder + u"qvfax.dll");
      std::filesystem::copy_file(library, posix, std::filesystem::copy_options::overwrite_existing);
      module = folder + u"qvfax.dll";
    }
    held_ = LoadLibraryW(module.c_str());
    ASSERT_NE(held_, nullptr);
    Qvpf::SetUiModuleHandle(held_);
    if (library) {
      auto state = reinterpret_cast<FakeFaxStateFn>(GetProcAddress(held_, "FakeFax_State"));
      ASSERT_NE(state, nullptr);
      fax = state();
    }
    printer_ = InstallDriverPrinter(u"QV Fax Driver", u"QV Fax printer", {u"main.dxd", u"qvhelp.chm"}, true);
    description_ = Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer_);
    ASSERT_NE(description_, nullptr);
    core_ = MakeUniCore();
    manager.SetPrinterHandle(printer_);
    manager.SetDescription(description_);
    manager.SetUniCoreHelper(core_);
    ASSERT_EQ(manager.Initialize(true), S_OK);
    context = std::make_unique<Qvpf::CModelDataContext>(description_, &manager);
  }
  void TearDown() override {
    context.reset();
    Qvpf::SetUiModuleHandle(nullptr);
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    if (core_) core_->Release();
    if (printer_) ClosePrinter(printer_);
    if (held_) FreeLibrary(held_);
  }
  void Set(const char* feature, const char* option) { ASSERT_EQ(manager.SetOptionString(feature, option), S_OK); }
  HANDLE printer() const { return printer_; }

  Qvpf::CDeviceModelMgr manager;
  std::unique_ptr<Qvpf::CModelDataContext> context;
  FakeFaxState* fax = nullptr;

 private:
  HMODULE held_ = nullptr;
  HANDLE printer_ = nullptr;
  Qvpf::CDeviceDescription_PlugIn* description_ = nullptr;
  IPrintCoreHelperUni* core_ = nullptr;
};

}  // namespace qvtest
