// The manager's loads and final solutions on the installed sample printer.
#include <gtest/gtest.h>

#include "devmodel/dxd_loader.h"
#include "platform/paths.h"
#include "platform/spooler.h"
#include "support/installed_manager_util.h"

namespace {

using Qvpf::SettingsKind;

class SampleSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    const std::string sample = std::string(QV_SOURCE_DIR) + "/samples/qv-sample";
    plat::spooler::DriverSpec spec;
    spec.name = u"QV Sample C3050 PCL";
    spec.config_file = u"qvui.dll";
    for (const char16_t* name :
         {u"qvsample.dxd", u"qvsample_paper.dxdi", u"qvsample_finishing.dxdi", u"qvsample_quality.dxdi",
          u"qvsample_job.dxdi", u"qvsample_device.dxdi", u"qvsample_jobheader.dxdi", u"qvsample_layout.dxdt",
          u"qvsample_rules.dxds", u"qvs_str.dll"}) {
      spec.dependent_files.push_back(name);
    }
    ASSERT_TRUE(plat::spooler::InstallDriver(spec, sample));
    plat::spooler::PrinterSpec printer;
    printer.name = u"QV Sample C3050";
    printer.driver = spec.name;
    ASSERT_TRUE(plat::spooler::AddPrinter(printer));
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(printer.name.data(), &printer_, &all));
    Qvpf::CDeviceDescription_PlugIn* description = Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer_);
    ASSERT_NE(description, nullptr);
    std::string error;
    uni_ = plat::CreateUniCoreHelper(plat::UnmapPath(sample + "/qvsample_unidrv.json"), &error);
    ASSERT_NE(uni_, nullptr) << error;
    manager_.SetPrinterHandle(printer_);
    manager_.SetDescription(description);
    manager_.SetUniCoreHelper(uni_);
    ASSERT_EQ(manager_.Initialize(true), S_OK);
  }
  void TearDown() override {
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    if (uni_) uni_->Release();
    if (printer_) ClosePrinter(printer_);
  }

  HANDLE printer_ = nullptr;
  IPrintCoreHelperUni* uni_ = nullptr;
  Qvpf::CDeviceModelMgr manager_;
};

TEST_F(SampleSettings, EveryStoreLoadsAndSavesAndTheFinalSolutionsSetWhatTheJobReads) {
  ASSERT_EQ(manager_.SetOptionString("Stapling", qvtest::OptionsOf(manager_, "Stapling").back()), S_OK);
  const auto before = manager_.GetCurrentSettings();
  for (int store = 0; store <= 8; ++store) {
    const auto kind = static_cast<SettingsKind>(store);
    manager_.LoadSettings(printer_, kind, store == 0, false);
    EXPECT_EQ(manager_.SaveSettings(printer_, kind), S_OK) << store;
    EXPECT_EQ(manager_.GetCurrentStore(), kind);
  }
  EXPECT_TRUE(manager_.IsSettingsLoaded());
  // The sample describes none of the features these stores reset, no
  // perfect binding and no rule that asks for a change; the loads bring the
  // form folder's computed default (the shared documents' folder of the
  // sample's forms).
  auto expected = *before;
  expected["FormFolder"] = "C:\\Users\\Public\\Documents\\QV Sample\\Forms";
  EXPECT_EQ(*manager_.GetCurrentSettings(), expected);
  EXPECT_TRUE(manager_.CheckConstraints());
  EXPECT_TRUE(manager_.RunFinalSolutions());
  EXPECT_EQ(manager_.GetCurrentStore(), SettingsKind::NoPropertySheet);
  // The default output bin is the one the default output method and no
  // finisher give; the final solutions set what the job header reads from
  // the sheet's choices (the image type of the default colour correction,
  // photos) and, without a finisher, take the staple back to off.
  expected["ImageType"] = "Photo";
  expected["Stapling"] = "Off";
  EXPECT_EQ(*manager_.GetCurrentSettings(), expected);
  // Every feature is enabled but the navigation wizard's OK, which its rule
  // dims outside the wizard's third step.
  for (const std::string& feature : qvtest::Listed(manager_)) {
    EXPECT_EQ(manager_.IsFeatureEnabled(feature.c_str()), feature != "NaviOK") << feature;
  }
}

// The output bin follows the output method the user chose: the final
// solutions set the tray the output method names, and the centre tray
// without one.
TEST_F(SampleSettings, TheFinalSolutionsPutTheJobInTheTrayOfTheOutputMethod) {
  const struct {
    const char* method;
    const char* bin;
  } rows[] = {
      {"FaceUp", "SideTray"}, {"LargeStack", "FinisherTray"}, {"FaceDown", "CenterTray"}, {"None", "CenterTray"}};
  for (const auto& row : rows) {
    ASSERT_EQ(manager_.SetOptionString("OutputBin", "FinisherTray"), S_OK);
    ASSERT_EQ(manager_.SetOptionString("OutputMethod", row.method), S_OK) << row.method;
    EXPECT_TRUE(manager_.RunFinalSolutions()) << row.method;
    std::string bin;
    EXPECT_EQ(manager_.GetOptionString("OutputBin", bin), S_OK);
    EXPECT_EQ(bin, row.bin) << row.method;
  }
}

}  // namespace
