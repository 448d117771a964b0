// Helpers of the paper-size, forms and paper-helper tests: the sample
// printer installed in the spooler stand-in, printers of a small description
// with a string library, and managers over the description loaded for such a
// printer, so that the paper sizes meet the spooler's forms.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "features/form_info.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "support/installed_manager_util.h"
#include "support/model_test_util.h"
#include "support/sample_driver.h"

namespace qvtest {

inline std::string SampleFolder() { return SampleDriverFolder(); }
inline std::u16string SampleWindowsFile(const char* name) { return plat::UnmapPath(SampleFolder() + "/" + name); }

// The sample driver ("QV Sample C3050 PCL", every file of the sample folder
// but its README and PPD) and its printer "QV Sample C3050", opened.
inline HANDLE InstallSamplePrinter() {
  EXPECT_TRUE(InstallSampleDriver(SampleDriverFiles()));
  return OpenFullAccess(kSamplePrinterName);
}

// A printer of a driver whose only description is `text` (file "paper.dxd"),
// with a string library "paper_str.dll" of `strings_json` beside it, opened.
// A pre-configuration file "paper.cfg" of `cfg_text` goes with it when given.
inline HANDLE InstallTextPrinter(const std::string& text, const std::string& strings_json = "{}",
                                 const std::u16string& printer = u"QV Paper Test", const std::string& cfg_text = {}) {
  const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
  WriteWindowsFile(folder + u"paper.dxd", text);
  WriteStringLibrary(folder + u"paper_str.dll", strings_json);
  std::vector<std::u16string> files = {u"paper.dxd", u"paper_str.dll"};
  if (!cfg_text.empty()) {
    WriteWindowsFile(folder + u"paper.cfg", cfg_text);
    files.push_back(u"paper.cfg");
  }
  // A printer of an earlier round goes first.
  return InstallDriverPrinter(u"QV Paper Test Driver", printer, std::move(files), true);
}

// The description globals and resource list that the small paper printers
// share: master units, form maxima and the string library.
inline std::string PaperGlobals(const std::string& master_units = "PAIR(1200, 1200)") {
  return "*RegSubKey: \"QV\\Paper Test\"\n*MasterUnits: " + master_units + "\n*MaxLocalForm: 10\n*MaxCommonForm: 10\n" +
         StringLibraryLines("paper_str.dll");
}

// The description of the forms tests: the driver key "Software\<sub_key>"
// and the string library `library`.
inline std::string FormsDescription(const std::string& sub_key, const std::string& library) {
  return "*RegSubKey: \"" + sub_key + "\"\n" + StringLibraryLines(library) +
         "*Feature: PaperSize\n{\n  *Option: A4\n  {\n  }\n}\n";
}

// The size templates of the sample's string library.
inline std::map<UINT, std::u16string> SizeTemplates() {
  return {{50126, u"%1 (%2 x %3 mm)"}, {50127, u"%1 (%2 x %3 in)"}, {50128, u"%1.%2"}};
}

// Installs the driver `driver` (description file `file`, string library
// `library` with `strings`) and a printer of it, opened with every right.
inline HANDLE InstallFormsPrinter(const std::u16string& driver, const std::u16string& printer,
                                  const std::string& sub_key, const std::map<UINT, std::u16string>& strings,
                                  const std::string& file = "qvforms.dxd",
                                  const std::string& library = "qvforms_str.dll") {
  const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
  WriteWindowsFile(folder + plat::ToUtf16(file), FormsDescription(sub_key, library));
  plat::ResourceFile resources;
  for (const auto& [id, text] : strings) resources.SetString(id, text);
  EXPECT_TRUE(resources.WriteToWindowsPath(folder + plat::ToUtf16(library)));
  return InstallDriverPrinter(driver, printer, {plat::ToUtf16(file)});
}

// A manager over the description loaded for the printer (through the
// process-wide loader) and a core stand-in, initialised with the printer
// handle and, when given, a public DEVMODE.
struct PrinterManager : ManagerWithCore {
  ~PrinterManager() {
    manager.reset();
    if (printer) ClosePrinter(printer);
  }

  // The manager's public DEVMODE: a devmode of the core (public fields, the
  // core's block and room for the plug-in's section).
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(devmode.data()); }
  DWORD dm_size() const { return static_cast<DWORD>(devmode.size()); }
  // Another devmode of the core, for the calls that take one.
  std::vector<BYTE> MakeDevmode() const { return core().MakeDevmode(256); }

  HANDLE printer = nullptr;
  bool init_mode = true;
  std::vector<BYTE> devmode;

  // `manager`, when given, takes the place of a plain manager.
  static std::unique_ptr<PrinterManager> Make(HANDLE printer, IPrintCoreHelperPS* ps, IPrintCoreHelperUni* uni,
                                              bool init_mode = true,
                                              std::unique_ptr<Qvpf::CDeviceModelMgr> manager = nullptr) {
    auto setup = std::make_unique<PrinterManager>();
    if (manager) setup->manager = std::move(manager);
    setup->printer = printer;
    setup->ps = ps;
    setup->uni = uni;
    setup->init_mode = init_mode;
    Qvpf::CDeviceDescription_PlugIn* description = Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer);
    EXPECT_NE(description, nullptr);
    setup->manager->SetDescription(description);
    setup->manager->SetPrinterHandle(printer);
    setup->devmode = setup->MakeDevmode();
    setup->manager->SetPublicDevmode(setup->dm());
    if (ps) setup->manager->SetPsCoreHelper(ps);
    if (uni) setup->manager->SetUniCoreHelper(uni);
    EXPECT_EQ(setup->manager->Initialize(init_mode), S_OK);
    return setup;
  }
  // The sample printer with either of its cores.
  static std::unique_ptr<PrinterManager> Sample(bool postscript, bool init_mode = true,
                                                std::unique_ptr<Qvpf::CDeviceModelMgr> manager = nullptr) {
    HANDLE printer = InstallSamplePrinter();
    std::string error;
    IPrintCoreHelperPS* ps = nullptr;
    IPrintCoreHelperUni* uni = nullptr;
    if (postscript) {
      ps = plat::CreatePsCoreHelper(SampleWindowsFile("qvsample.ppd"), &error);
      EXPECT_NE(ps, nullptr) << error;
    } else {
      uni = plat::CreateUniCoreHelper(SampleWindowsFile("qvsample_unidrv.json"), &error);
      EXPECT_NE(uni, nullptr) << error;
    }
    return Make(printer, ps, uni, init_mode, std::move(manager));
  }
  // A printer of a small description with a Unidrv table or a PPD text.
  static std::unique_ptr<PrinterManager> TextUni(const std::string& text, const plat::UniCoreTable& table,
                                                 const std::string& strings_json = "{}", bool init_mode = true,
                                                 const std::string& cfg_text = {}) {
    HANDLE printer = InstallTextPrinter(text, strings_json, u"QV Paper Test", cfg_text);
    return Make(printer, nullptr, MakeUniCore(table), init_mode);
  }
  static std::unique_ptr<PrinterManager> TextPpd(const std::string& text, const std::string& ppd,
                                                 const std::string& strings_json = "{}", bool init_mode = true) {
    HANDLE printer = InstallTextPrinter(text, strings_json);
    return Make(printer, MakePpdCore(ppd), nullptr, init_mode);
  }
};

// A form record of the given type (Qvpf::FormTypeKind) and size, printable
// to its edges.
inline Qvpf::FormInfo MakeForm(int type, const std::u16string& name, LONG width, LONG length) {
  Qvpf::FormInfo form;
  form.FormType = type;
  form.FormName = name;
  form.Width = width;
  form.Length = length;
  form.ImageableArea.right = width;
  form.ImageableArea.bottom = length;
  return form;
}

// The process-wide description loader keeps the first printer's description:
// every paper test starts and ends without one.
class PaperTest : public ::testing::Test {
 protected:
  void SetUp() override { Qvpf::CDXDSingleton::GetInstance()->Reset(); }
  void TearDown() override {
    setup_.reset();
    Qvpf::CDXDSingleton::GetInstance()->Reset();
  }
  Qvpf::CDeviceModelMgr& manager() { return *setup_->manager; }

  std::unique_ptr<PrinterManager> setup_;
};

}  // namespace qvtest
