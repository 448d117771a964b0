// The manager's settings operations on an installed printer: loading stores
// with their resets, favourites, the pre-configuration file, constraint checks
// and the final solutions.
#include <gtest/gtest.h>

#include "common/user_registry.h"
#include "constraints/cst_handler.h"
#include "devmodel/dxd_loader.h"
#include "platform/spooler.h"
#include "support/installed_manager_util.h"

namespace {

using Qvpf::SettingsKind;
using qvtest::FeatureText;
using qvtest::OptionOf;

// Builds the description text the tests install. With customized set, it also gets the driver-wide
// switch that makes a load apply the *CustomizedDefault: values; without the switch those entries
// are present but the plain defaults count.
std::string Description(bool customized) {
  std::string text = "*RegSubKey: \"QV\\Settings Test\"\n";
  if (customized) text += "*CustomizedDriver: True\n";
  // Makes a feature with two options whose first is the default. The tests set the second one, so
  // a return to the first shows that a load reset the feature.
  auto two = [](const char* keyword, const char* data_type, const char* first, const char* second) {
    return FeatureText(keyword, {std::string("*OEMDataType: ") + data_type, std::string("*DefaultOption: ") + first},
                       {first, second});
  };
  // The data type decides where a value is kept: PRINTERDATA goes with the printer's store,
  // OEMDM_MUST with the devmode and TEMPORARY with neither, which is why the same load treats
  // these features differently.
  return text + two("AccountingSystem", "PRINTERDATA", "Standard", "Server") +
         two("Saxen_IF_Version", "PRINTERDATA", "V1", "V2") + two("RegionalPaperSetting", "OEMDM_MUST", "Inch", "Mm") +
         two("SwitchPaperSize", "OEMDM_MUST", "Taiwan", "GCO") + two("SPPaperSize", "OEMDM_MUST", "A4", "A3") +
         two("Units", "OEMDM_MUST", "Inches", "Millimeter") + two("DevmodeEmulation", "OEMDM_MUST", "On", "Off") +
         two("SettingName", "TEMPORARY", "Fav1", "Fav2") +
         FeatureText("Duplex", {"*OEMDataType: OEMDM_MUST", "*GPDKeywordMap: Duplex", "*DefaultOption: None"},
                     {"None|*GPDKeywordMap: NONE", "LongEdge|*GPDKeywordMap: VERTICAL"}) +
         FeatureText("Stapling",
                     {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Off", "*CustomizeFlag: DefaultOption",
                      "*CustomizedDefault: TopLeft"},
                     {"Off", "TopLeft"}) +
         FeatureText("Banner",
                     {"*OEMDataType: TEMPORARY", "*DefaultOption: Off", "*CustomizeFlag: DefaultOption",
                      "*CustomizedDefault: On"},
                     {"Off", "On"}) +
         // Its value lives in the shell's list of dialogs not to show again.
         FeatureText("WarningDisplaying",
                     {"*OEMDataType: TEMPORARY", "*DefaultOption: Show", "*CustomizeFlag: DefaultOption",
                      "*CustomizedDefault: NotShow"},
                     {"Show", "NotShow"});
}

// Runs the manager on a printer installed in the emulated spooler, so that settings can be saved
// to a store and loaded back. A test calls Install first; until then manager_ is null.
class ManagerSettings : public ::testing::Test {
 protected:
  // The description loader is shared by the whole process, so it is emptied before a test and
  // again after it; otherwise a description loaded by one test could reach the next.
  void SetUp() override { Qvpf::CDXDSingleton::GetInstance()->Reset(); }
  void TearDown() override {
    // The manager goes first because it still points to the description held by the singleton and
    // to the core helper, which are let go after it.
    manager_.reset();
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    if (uni_) uni_->Release();
    if (printer_) ClosePrinter(printer_);
  }

  // Installs a driver with the description (and a pre-configuration file
  // when one is given), adds its printer and initialises a manager over the
  // loaded description and a Unidrv core.
  void Install(const std::string& description, const std::string& cfg = {}) {
    const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
    // The description file is written before the driver is installed, and listed as a dependent
    // file, because GetDescription below gets nothing but the printer handle to find it by.
    qvtest::WriteWindowsFile(folder + u"main.dxd", description);
    plat::spooler::DriverSpec spec;
    spec.name = u"QV Settings";
    spec.config_file = u"qvui.dll";
    spec.dependent_files = {u"main.dxd"};
    if (!cfg.empty()) {
      qvtest::WriteWindowsFile(folder + u"custom.cfg", cfg);
      spec.dependent_files.push_back(u"custom.cfg");
    }
    ASSERT_TRUE(plat::spooler::InstallDriver(spec));
    plat::spooler::PrinterSpec printer;
    printer.name = u"QV Settings printer";
    printer.driver = spec.name;
    ASSERT_TRUE(plat::spooler::AddPrinter(printer));
    // OpenPrinterW takes a pointer to non-const characters, hence the local copy of the name.
    std::u16string name = printer.name;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &all));
    // The singleton keeps ownership of the loaded description; the fixture must not delete it.
    Qvpf::CDeviceDescription_PlugIn* loaded = Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer_);
    ASSERT_NE(loaded, nullptr);
    uni_ = qvtest::MakeUniCore();
    manager_ = std::make_unique<Qvpf::CDeviceModelMgr>();
    manager_->SetPrinterHandle(printer_);
    manager_->SetDescription(loaded);
    manager_->SetUniCoreHelper(uni_);
    ASSERT_EQ(manager_->Initialize(true), S_OK);
  }
  // A failing ASSERT returns from this helper only, not from the test that called it, so the test
  // body runs on with the failure recorded.
  void Set(const char* feature, const char* option) { ASSERT_EQ(manager_->SetOptionString(feature, option), S_OK); }

  HANDLE printer_ = nullptr;
  IPrintCoreHelperUni* uni_ = nullptr;
  std::unique_ptr<Qvpf::CDeviceModelMgr> manager_;
};

TEST_F(ManagerSettings, PrinterEventStoreResetsTheSystemFeatures) {
  Install(Description(false));
  // The last option is the non-default one, so the features now hold Server, Mm and GCO, and the
  // load below has something to reset.
  for (const char* feature : {"AccountingSystem", "RegionalPaperSetting", "SwitchPaperSize"}) {
    ASSERT_EQ(manager_->SetOptionString(feature, qvtest::OptionsOf(*manager_, feature).back()), S_OK);
  }
  Set("SPPaperSize", "A3");
  // Writing options does not select a store; the current store stays None until the first
  // LoadSettings.
  EXPECT_EQ(manager_->GetCurrentStore(), SettingsKind::None);
  manager_->LoadSettings(printer_, SettingsKind::PrinterInitialization, false, false);
  EXPECT_EQ(OptionOf(*manager_, "AccountingSystem"), "Standard");
  // Their defaults are the regional ones of the user's country (1).
  EXPECT_EQ(OptionOf(*manager_, "RegionalPaperSetting"), "Inch");
  EXPECT_EQ(OptionOf(*manager_, "SwitchPaperSize"), "Taiwan");
  EXPECT_EQ(OptionOf(*manager_, "SPPaperSize"), "A3");  // not a special-page store
  EXPECT_EQ(manager_->GetCurrentStore(), SettingsKind::PrinterInitialization);
  EXPECT_FALSE(manager_->IsSettingsLoaded());
  // The third argument is what differs for IsSettingsLoaded: the load above passed false and left
  // it false, this one passes true and sets it. The current store follows the load in both cases.
  manager_->LoadSettings(printer_, SettingsKind::DeviceProperties, true, false);
  EXPECT_TRUE(manager_->IsSettingsLoaded());
  EXPECT_EQ(manager_->GetCurrentStore(), SettingsKind::DeviceProperties);
}

TEST_F(ManagerSettings, UpgradeStoreResetsWhatItsStoreDoesNotHold) {
  Install(Description(false));
  Set("AccountingSystem", "Server");  // held by store 1, written
  Set("Saxen_IF_Version", "V2");      // held by store 1, yet always reset
  Set("RegionalPaperSetting", "Mm");  // store 7 does not hold it
  // The values are saved to the store first, so that the Upgrade load finds AccountingSystem there
  // and keeps Server. Without the save there would be no stored value to tell a kept feature from
  // a reset one.
  ASSERT_EQ(manager_->SaveSettings(printer_, SettingsKind::DeviceProperties), S_OK);
  manager_->LoadSettings(printer_, SettingsKind::Upgrade, false, false);
  EXPECT_EQ(OptionOf(*manager_, "AccountingSystem"), "Server");
  EXPECT_EQ(OptionOf(*manager_, "Saxen_IF_Version"), "V1");
  EXPECT_EQ(OptionOf(*manager_, "RegionalPaperSetting"), "Inch");
}

TEST_F(ManagerSettings, SpecialPageSizesAreResetAfterTheirStores) {
  // A paper size's default is the region's: A4 outside the letter-paper
  // countries.
  plat::SystemProfile profile = plat::GetSystemProfile();
  // The profile is changed before Install, so the manager is initialised under the new country and
  // the regional default of SPPaperSize is A4.
  profile.country_code = 49;
  plat::SetSystemProfile(profile);
  Install(Description(false));
  // reset_flag is passed as the last argument of LoadSettings; reset says whether the special-page
  // features must be back at their defaults afterwards.
  struct Case {
    SettingsKind store;
    bool reset_flag;
    bool reset;
  };
  // The three stores of the property sheets reset with the flag off. NoPropertySheet appears twice
  // because there the flag alone decides, and DocumentPropertiesFile keeps the values when the
  // flag is off.
  for (const Case& c :
       {Case{SettingsKind::PrintingDefaults, false, true}, Case{SettingsKind::PrintingPreferences, false, true},
        Case{SettingsKind::DocumentProperties, false, true}, Case{SettingsKind::NoPropertySheet, false, false},
        Case{SettingsKind::NoPropertySheet, true, true}, Case{SettingsKind::DocumentPropertiesFile, false, false}}) {
    // Both values are written again in each round, because the round before may have reset them
    // and a stale default would make the next check meaningless.
    Set("SPPaperSize", "A3");
    Set("Units", "Millimeter");
    manager_->LoadSettings(printer_, c.store, false, c.reset_flag);
    EXPECT_EQ(OptionOf(*manager_, "SPPaperSize"), c.reset ? "A4" : "A3") << static_cast<int>(c.store);
    EXPECT_EQ(OptionOf(*manager_, "Units"), c.reset ? "Inches" : "Millimeter") << static_cast<int>(c.store);
  }
}

TEST_F(ManagerSettings, CustomizedDriverResetsAfterLoading) {
  Install(Description(true));
  ASSERT_TRUE(manager_->IsCustomizedDriver());
  // Another store: only the TEMPORARY features, never WarningDisplaying.
  manager_->LoadSettings(printer_, SettingsKind::DeviceProperties, false, false);
  EXPECT_EQ(OptionOf(*manager_, "Banner"), "On");
  EXPECT_EQ(OptionOf(*manager_, "WarningDisplaying"), "Show");
  // Stapling has a customised default of TopLeft too, but it is an OEMDM_MUST feature, so this
  // store leaves it at Off while the TEMPORARY Banner went to On.
  EXPECT_EQ(OptionOf(*manager_, "Stapling"), "Off");
  // The printer-event store: every customised feature.  WarningDisplaying
  // reaches the shell's list once the printer's per-user key exists.
  std::u16string printer_key;
  ASSERT_TRUE(Qvpf::GetPrinterUserKeyPath(printer_, printer_key));
  ASSERT_TRUE(Qvpf::EnsurePrinterUserKey(printer_, printer_key));
  // The same manager now loads the printer-event store, which widens the reset: Stapling moves
  // from Off to TopLeft and WarningDisplaying from Show to NotShow.
  manager_->LoadSettings(printer_, SettingsKind::PrinterInitialization, false, false);
  EXPECT_EQ(OptionOf(*manager_, "Stapling"), "TopLeft");
  EXPECT_EQ(OptionOf(*manager_, "WarningDisplaying"), "NotShow");
}

TEST_F(ManagerSettings, FavoritesCarryTheCoreOptions) {
  Install(Description(false));
  Set("MediaType", "OHP");  // a core feature (the public-devmode ones travel with the devmode)
  // The favourite is filed under the current SettingName, which is still its default Fav1.
  // Changing MediaType afterwards proves that the OHP read back comes from the favourite and not
  // from the core's state.
  ASSERT_EQ(manager_->SaveSettings(printer_, SettingsKind::Favorite), S_OK);
  Set("MediaType", "PLAIN");
  manager_->LoadSettings(printer_, SettingsKind::Favorite, false, false);
  EXPECT_EQ(OptionOf(*manager_, "MediaType"), "OHP");
  EXPECT_EQ(manager_->GetCurrentStore(), SettingsKind::Favorite);
  // Another favourite name has no values yet.
  Set("SettingName", "Fav2");
  Set("MediaType", "PLAIN");
  manager_->LoadSettings(printer_, SettingsKind::Favorite, false, false);
  EXPECT_EQ(OptionOf(*manager_, "MediaType"), "PLAIN");
}

TEST_F(ManagerSettings, PreConfigurationFileAndDevmodeEmulation) {
  // The second argument becomes custom.cfg among the driver's files. Its section and its
  // formdb.mode line are what the holder reports below as section_present and form_db_mode.
  Install(Description(false), "[DME,1]\r\nformdb.mode=1\r\n");
  const Qvpf::CPreConfigHolder* holder = manager_->GetPreConfiguration();
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(holder->GetDmeData(), nullptr);
  EXPECT_EQ(holder->GetDmeData()->section_present, 1u);
  EXPECT_EQ(holder->GetDmeData()->form_db_mode, 1);
  EXPECT_NE(holder->GetPreConfigInfo(), nullptr);
  // Emulation needs both the data from the file and the DevmodeEmulation feature at On, its
  // default here. Switching the feature to Off ends it although the file is still loaded.
  EXPECT_TRUE(manager_->IsDevmodeEmulation());
  Set("DevmodeEmulation", "Off");
  EXPECT_FALSE(manager_->IsDevmodeEmulation());
}

TEST_F(ManagerSettings, NoDevmodeEmulationWithoutPreConfiguration) {
  Install(Description(false));
  // The holder exists even when the driver has no pre-configuration file; only its data pointer is
  // null, so callers have to test GetDmeData as well.
  ASSERT_NE(manager_->GetPreConfiguration(), nullptr);
  EXPECT_EQ(manager_->GetPreConfiguration()->GetDmeData(), nullptr);
  EXPECT_FALSE(manager_->IsDevmodeEmulation());
}

TEST_F(ManagerSettings, ConstraintsAndFinalSolutions) {
  Install(Description(false));
  // This description holds no constraint rules, so the check succeeds and Duplex stays enabled.
  EXPECT_TRUE(manager_->CheckConstraints());
  EXPECT_TRUE(manager_->IsFeatureEnabled("Duplex"));
  Set("SPPaperSize", "A3");
  // Running the final solutions also moves the manager to the NoPropertySheet store, as the next
  // check shows; code that relies on the current store must expect that.
  EXPECT_TRUE(manager_->RunFinalSolutions());
  EXPECT_EQ(manager_->GetCurrentStore(), SettingsKind::NoPropertySheet);
  Qvpf::CFinalSolutionsInfo solutions;
  solutions.SetSolution("Duplex", "LongEdge");
  solutions.SetSolution("Stapling", "TopLeft");
  // Applies the collected pairs as ordinary options: Duplex passes through its mapping to the
  // core, while Stapling has no core counterpart and stays in the plug-in model.
  EXPECT_TRUE(manager_->ApplySolutionSettings(solutions));
  EXPECT_EQ(OptionOf(*manager_, "Duplex"), "LongEdge");
  EXPECT_EQ(OptionOf(*manager_, "Stapling"), "TopLeft");
}

TEST(ManagerWithoutPrinter, NothingIsDimmedWithoutADescription) {
  auto setup = qvtest::ManagerSetup::Uni(FeatureText("Duplex", {"*OEMDataType: OEMDM_MUST"}, {"None"}));
  // False here means that no check could be made, not that a conflict was found: the feature still
  // counts as enabled, and the final solutions report false in the same way.
  EXPECT_FALSE(setup->manager->CheckConstraints());
  EXPECT_TRUE(setup->manager->IsFeatureEnabled("Duplex"));
  Qvpf::CFinalSolutionsInfo solutions;
  EXPECT_FALSE(setup->manager->CollectFinalSolutions(solutions));
  EXPECT_FALSE(setup->manager->RunFinalSolutions());
  // Both start at 1 so that the zeros below must have been written by GetAuxValues.
  WORD aux16 = 1;
  DWORD aux32 = 1;
  setup->manager->GetAuxValues(&aux16, &aux32);
  EXPECT_EQ(aux16, 0);
  EXPECT_EQ(aux32, 0u);
  setup->manager->SetAuxValues(7, 9);
  setup->manager->GetAuxValues(&aux16, &aux32);
  EXPECT_EQ(aux16, 7);
  EXPECT_EQ(aux32, 9u);
}

}  // namespace
