// Regional paper defaults from the user's country and from the printer's
// pre-configuration, and the pre-configured options the manager's features
// take as their defaults.
#include <gtest/gtest.h>

#include "features/feature_computed_default.h"
#include "support/installed_manager_util.h"

namespace {

using qvtest::DefaultOf;
using qvtest::FeatureText;
using qvtest::InstalledManager;
using qvtest::ManagerSetup;
using qvtest::OptionOf;
using qvtest::SetLocale;

// Both features name a default of their own, Inch and Taiwan, so an answer such as Mm for country
// 81 cannot have been copied from the description.
const std::string kRegional =
    FeatureText("RegionalPaperSetting", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Inch"},
                {"Legal13", "Mm", "Kai", "Legal", "Inch"}) +
    FeatureText("SwitchPaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Taiwan"}, {"Taiwan", "GCO"});

// Countries 33 and 999 expect the same pair, Legal13 and Taiwan. Neither falls back on the Inch of
// the description, although Inch is a listed option.
TEST(RegionalDefault, TheUsersCountryChoosesTheRecord) {
  struct Case {
    int country;
    const char* regional;
    const char* switch_size;
  };
  for (const Case& c : {Case{1, "Inch", "Taiwan"}, Case{81, "Mm", "Taiwan"}, Case{86, "Kai", "GCO"},
                        Case{33, "Legal13", "Taiwan"}, Case{999, "Legal13", "Taiwan"}}) {
    // The country is set before the manager is built, so the test holds whether the record is
    // chosen at construction or at the first read.
    SetLocale(0, c.country);
    auto setup = ManagerSetup::Uni(kRegional);
    EXPECT_EQ(DefaultOf(*setup->manager, "RegionalPaperSetting"), c.regional) << c.country;
    EXPECT_EQ(DefaultOf(*setup->manager, "SwitchPaperSize"), c.switch_size) << c.country;
    // A reset has to land on the country's default too. For country 86 that is GCO, where the
    // description says Taiwan.
    setup->manager->ResetToDefaultOption("SwitchPaperSize");
    EXPECT_EQ(OptionOf(*setup->manager, "SwitchPaperSize"), c.switch_size) << c.country;
  }
}

TEST(RegionalDefault, APreConfiguredDefaultWinsOverTheCountry) {
  // Country 81 by itself gives Mm and Taiwan, as the test above shows, so Kai and GCO below must
  // come from the configuration.
  SetLocale(0, 81);
  // The default level first, then the enforced one.
  InstalledManager installed(kRegional, InstalledManager::Options::Cfg("Paper_Setting.enforced=4\r\n"
                                                                       "Paper_Setting.default=2\r\n"
                                                                       "Paper_Switch_8K16K.enforced=1\r\n"));
  EXPECT_EQ(DefaultOf(*installed.manager, "RegionalPaperSetting"), "Kai");
  // Paper_Switch_8K16K has an enforced line and no default line, so the enforced level has to be
  // read when the default level is absent.
  EXPECT_EQ(DefaultOf(*installed.manager, "SwitchPaperSize"), "GCO");
}

TEST(PreConfiguredDefaults, TheManagersFeaturesTakeThePreConfiguredOptions) {
  // SECURE_PRINT beats the explicit enforced line; the colour mode is
  // enforced Gray.  The loader merges both into the description.
  InstalledManager installed(
      FeatureText("JobType", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: NormalPrint"},
                  {"NormalPrint", "SecurePrint", "SamplePrint"}) +
          FeatureText("HardDisk", {"*OEMDataType: PRINTERDATA", "*DefaultOption: False"}, {"False", "True"}) +
          FeatureText("OutputColor", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Color"}, {"Color", "Gray"}),
      InstalledManager::Options::Cfg(
          "JobType.enforced=normal_print\r\nSECURE_PRINT=ON\r\ncolormode.ENFORCED=Gray\r\n"));
  Qvpf::CDeviceModelMgr& m = *installed.manager;
  EXPECT_EQ(DefaultOf(m, "JobType"), "SecurePrint");
  // The configuration has no line for HardDisk, yet True is expected where the description says
  // False.
  EXPECT_EQ(DefaultOf(m, "HardDisk"), "True");
  EXPECT_EQ(DefaultOf(m, "OutputColor"), "Gray");
  m.ResetToDefaultOption("JobType");
  EXPECT_EQ(OptionOf(m, "JobType"), "SecurePrint");
  const Qvpf::CPreConfigInfo* preconfig = m.GetPreConfiguration()->GetPreConfigInfo();
  ASSERT_NE(preconfig, nullptr);
  std::string option;
  // The merged record must agree with the manager: it holds SecurePrint, not the normal_print of
  // the explicit JobType line.
  EXPECT_TRUE(preconfig->FindEnforcedOption("JobType", option));
  EXPECT_EQ(option, "SecurePrint");
}

}  // namespace
