// The pre-configuration as the description loader uses it: the generated
// text is compiled with the driver's own description, and the temporary file
// is gone afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devmodel/device_description.h"
#include "devmodel/dxd_loader.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/spooler.h"

namespace Qvpf {
namespace {

// Creates the folder before writing and replaces earlier content, with the bytes stored unchanged.
void WriteWindowsFile(const std::u16string& windows_path, const std::string& bytes) {
  std::string posix = plat::MapPath(windows_path);
  plat::MakeDirectories(posix.substr(0, posix.rfind('/')));
  std::ofstream(posix, std::ios::binary | std::ios::trunc) << bytes;
}

// Lists the names in the temporary folder, so that a test can compare the state before and after a
// load. A missing folder gives an empty list.
std::vector<std::string> TempFiles() {
  WCHAR folder[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(plat::MapPath(std::u16string(folder, n)), ec))
    names.push_back(entry.path().filename().string());
  return names;
}

// CDXDSingleton is shared by all tests in the process, so it is reset on both sides of each test;
// otherwise a description loaded for one printer could carry over into the next.
class PreConfigLoader : public ::testing::Test {
 protected:
  void SetUp() override { CDXDSingleton::GetInstance()->Reset(); }
  void TearDown() override {
    // The reset comes first, while the printer handle is still open.
    CDXDSingleton::GetInstance()->Reset();
    if (printer_) ClosePrinter(printer_);
  }

  // Writes both files before the driver is registered and the printer opened, and must run before
  // GetDescription. The driver name "QV Custom" leads to the section [QV_Custom] in the cfg.
  void Install(const std::string& description, const std::string& cfg) {
    const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
    WriteWindowsFile(folder + u"main.dxd", description);
    WriteWindowsFile(folder + u"custom.cfg", cfg);
    plat::spooler::DriverSpec spec;
    spec.name = u"QV Custom";
    spec.config_file = u"qvui.dll";
    spec.dependent_files = {u"main.dxd", u"custom.cfg"};
    ASSERT_TRUE(plat::spooler::InstallDriver(spec));
    plat::spooler::PrinterSpec p;
    p.name = u"QV Custom printer";
    p.driver = u"QV Custom";
    ASSERT_TRUE(plat::spooler::AddPrinter(p));
    std::u16string name = p.name;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));
  }

  // The two marker strings tell a failing test whether the feature itself or just its
  // *DefaultOption: entry was not found.
  static std::string FeatureDefault(CDeviceDescription_PlugIn* d, const char* feature) {
    NodeHandle node{};
    if (d->FindByKeyValue(nullptr, &node, "*Feature:", feature) != S_OK) return "(no feature)";
    const char* value = nullptr;
    DWORD length = 0;
    return d->GetChildValue(&node, &value, &length, "*DefaultOption:", 0) == S_OK ? value : "(none)";
  }

  HANDLE printer_ = nullptr;
};

// The driver's own description says Color and 256MB, so reading Gray and 1024MB proves that the
// generated text takes precedence for an enforced and for a plain default option alike.
TEST_F(PreConfigLoader, EnforcedAndDefaultOptionsReachTheDescription) {
  Install(
      "*Feature: OutputColor\n{\n*DefaultOption: Color\n*Option: Gray\n{\n}\n}\n"
      "*Feature: InstalledMemory\n{\n*DefaultOption: 256MB\n}\n",
      "[QV_Custom]\r\nMONOCOLOR_PRINT=on\r\nOption_MemorySelect.default=1024\r\n");
  // Taken before GetDescription, which is the call that creates and removes the generated file.
  const auto before = TempFiles();
  CDeviceDescription_PlugIn* d = CDXDSingleton::GetInstance()->GetDescription(printer_);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(FeatureDefault(d, "OutputColor"), "Gray");
  EXPECT_EQ(FeatureDefault(d, "InstalledMemory"), "1024MB");
  NodeHandle array{};
  EXPECT_EQ(d->FindByKeyValue(nullptr, &array, "*ForcedConstraintsArray:", "PreConfig_OutputColor_enforced_Gray"),
            S_OK);
  EXPECT_EQ(d->FindByKeyValue(nullptr, &array, "*ConstraintsArray:", "PreConfig_OutputColor_dimout_Gray"), S_OK);
  EXPECT_EQ(TempFiles(), before);  // the generated file was deleted
}

// An unknown name leaves the maps empty, so the driver's default Color must survive and no
// pre-configuration array may appear.
TEST_F(PreConfigLoader, NothingToAddLeavesTheDescription) {
  Install("*Feature: OutputColor\n{\n*DefaultOption: Color\n}\n", "[QV_Custom]\r\nStaple.enforced=on\r\n");
  CDeviceDescription_PlugIn* d = CDXDSingleton::GetInstance()->GetDescription(printer_);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(FeatureDefault(d, "OutputColor"), "Color");
  NodeHandle array{};
  EXPECT_NE(d->FindByKeyValue(nullptr, &array, "*ForcedConstraintsArray:", "PreConfig_OutputColor_enforced_Gray"),
            S_OK);
}

}  // namespace
}  // namespace Qvpf
