// The manager's loads and saves by store id: which features each load puts
// back to their defaults (system features, special-page sizes, customised and
// temporary features), and the order of the favourite and plug-in calls.
#include <gtest/gtest.h>

#include "common/hex_text.h"
#include "common/user_registry.h"
#include "support/installed_manager_util.h"

namespace {

using Qvpf::SettingsKind;
using Qvpf::SettingsStore;
using qvtest::FeatureText;
using qvtest::OptionOf;
using qvtest::StoredFeature;
using Strings = std::vector<std::string>;

const Strings kSystemFeatures = {"AccountingSystem", "Saxen_IF_Version",     "JobMon_IF_Version", "wmLogfont",
                                 "FormFolder",       "RegionalPaperSetting", "SwitchPaperSize"};
const Strings kSpecialPages = {"SPPaperSize", "SPPaperSize2nd", "wmPreviewPaperSize", "Units"};

// The system features in the stores that the upgrade store asks about, but
// wmLogfont, which lies in the devmode store instead of store 5; the four
// special-page keywords.
std::string SystemDescription() {
  // The preview lists the sizes of "PaperSize"; the paper sizes reset to the
  // region's default (Letter in country 1), and so do the units (Inches) and
  // the regional settings (Inch, Taiwan).
  return "*RegSubKey: \"QV\\Resets Test\"\n" +
         FeatureText("PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A4"},
                     {"Letter|*dmPaperSize: 1", "A4|*dmPaperSize: 9"}) +
         StoredFeature("AccountingSystem", "PRINTERDATA", {"Standard", "Server"}) +
         StoredFeature("Saxen_IF_Version", "PRINTERDATA", {"V1", "V2"}) +
         StoredFeature("JobMon_IF_Version", "PRINTERDATA", {"V1", "V2"}) +
         StoredFeature("wmLogfont", "OEMDM_MUST", {"00", "01"}, {"*DataType: BYTE(92)"}) +
         StoredFeature("FormFolder", "OEMDM", {"Forms", "Other"}, {"*DataType: STR(260)"}) +
         StoredFeature("RegionalPaperSetting", "EXTERNAL_PRINTERDATA", {"Inch", "Mm"}) +
         StoredFeature("SwitchPaperSize", "EXTERNAL_PRINTERDATA", {"Taiwan", "GCO"}) +
         StoredFeature("SPPaperSize", "OEMDM_MUST", {"Letter", "A4", "A3"}) +
         StoredFeature("SPPaperSize2nd", "OEMDM_MUST", {"Letter", "A4", "A5"}) +
         StoredFeature("wmPreviewPaperSize", "OEMDM_MUST", {"Letter", "A4"}) +
         StoredFeature("Units", "OEMDM_MUST", {"Inches", "Millimeter"}) +
         StoredFeature("Stapling", "OEMDM_MUST", {"Off", "On"});
}

class ManagerResets : public ::testing::Test {
 protected:
  void Install(const std::string& description, const std::string& cfg = {}) {
    printer_ = std::make_unique<qvtest::InstalledPrinter>(description, cfg);
    printer_->Attach(manager_);
    manager_.Forget();
  }
  // Every listed feature to its last option.
  void ChangeAll(const Strings& features) {
    for (const std::string& feature : features) {
      ASSERT_EQ(manager_.SetOptionString(feature, qvtest::OptionsOf(manager_, feature).back()), S_OK) << feature;
    }
    manager_.Forget();
  }
  Strings Options(const Strings& features) {
    Strings options;
    for (const std::string& feature : features) options.push_back(OptionOf(manager_, feature));
    return options;
  }
  // The features' "DefaultOption" as they compute it: texts, and binary
  // values as the hexadecimal text they are kept as.
  Strings ComputedDefaults(const Strings& features) {
    Strings options;
    for (const std::string& feature : features) {
      DWORD type = 0;
      const BYTE* data = nullptr;
      DWORD size = 0;
      if (manager_.GetFeatureAttribute(feature.c_str(), "DefaultOption", &type, &data, &size) != S_OK || !data) {
        options.push_back("<" + feature + " has none>");
      } else if (type == kADT_BINARY) {
        options.push_back(Qvpf::BytesToHex(data, size));
      } else {
        options.emplace_back(reinterpret_cast<const char*>(data));
      }
    }
    return options;
  }

  qvtest::RecordingManager manager_;
  std::unique_ptr<qvtest::InstalledPrinter> printer_;
};

TEST_F(ManagerResets, PrinterEventStoreResetsTheSevenSystemFeatures) {
  Install(SystemDescription());
  ChangeAll(kSystemFeatures);
  ChangeAll(kSpecialPages);
  manager_.LoadSettings(printer_->handle(), SettingsKind::PrinterInitialization, false, true);
  EXPECT_EQ(manager_.resets, kSystemFeatures);
  // The font and the form folder compute their defaults; the others are the
  // description's (or the region's, which the description matches).
  EXPECT_EQ(Options(kSystemFeatures), ComputedDefaults(kSystemFeatures));
  EXPECT_EQ(
      Options({"AccountingSystem", "Saxen_IF_Version", "JobMon_IF_Version", "RegionalPaperSetting", "SwitchPaperSize"}),
      (Strings{"Standard", "V1", "V1", "Inch", "Taiwan"}));
  // The system-feature stores never reset the special pages, whatever the flag.
  EXPECT_EQ(Options(kSpecialPages), (Strings{"A3", "A5", "A4", "Millimeter"}));
  EXPECT_EQ(manager_.GetCurrentStore(), SettingsKind::PrinterInitialization);
}

TEST_F(ManagerResets, UpgradeStoreResetsWhatItsStoreDoesNotHoldOrOnlyDefaulted) {
  Install(SystemDescription());
  // Written: AccountingSystem (store 1), the two interface versions (store 1,
  // reset however they stand) and RegionalPaperSetting (store 7).
  for (const char* feature : {"AccountingSystem", "Saxen_IF_Version", "JobMon_IF_Version", "RegionalPaperSetting"}) {
    ASSERT_EQ(manager_.SetOptionString(feature, qvtest::OptionsOf(manager_, feature).back()), S_OK);
  }
  // The written values reach printer data with the printer's properties.
  ASSERT_EQ(manager_.SaveSettings(printer_->handle(), SettingsKind::DeviceProperties), S_OK);
  // FormFolder (store 5) only read: its store reports its default (0).
  EXPECT_EQ(OptionOf(manager_, "FormFolder"), "Forms");
  manager_.Forget();
  ASSERT_EQ(
      manager_.GetContainer().GetModel(Qvpf::kModelPlugIn)->QueryStoreFeature(SettingsStore::NonDevmode, "wmLogfont"),
      Qvpf::kStoreFeatureAbsent);
  manager_.LoadSettings(printer_->handle(), SettingsKind::Upgrade, true, true);
  // SwitchPaperSize was saved with the whole package of store 7, so its
  // store holds it too.
  EXPECT_EQ(manager_.resets, (Strings{"Saxen_IF_Version", "JobMon_IF_Version", "wmLogfont", "FormFolder"}));
  EXPECT_EQ(OptionOf(manager_, "AccountingSystem"), "Server");
  EXPECT_EQ(OptionOf(manager_, "RegionalPaperSetting"), "Mm");
  EXPECT_EQ(OptionOf(manager_, "Saxen_IF_Version"), "V1");
  EXPECT_EQ(manager_.GetCurrentStore(), SettingsKind::Upgrade);
  EXPECT_TRUE(manager_.IsSettingsLoaded());
}

TEST_F(ManagerResets, SpecialPageSizesAfterTheirStoresOrWhenAsked) {
  Install(SystemDescription());
  struct Case {
    SettingsKind store;
    bool flag;
    bool reset;
  };
  const Case cases[] = {{SettingsKind::DeviceProperties, false, false},
                        {SettingsKind::DeviceProperties, true, true},
                        {SettingsKind::PrintingDefaults, false, true},
                        {SettingsKind::PrintingPreferences, false, true},
                        {SettingsKind::DocumentProperties, false, true},
                        {SettingsKind::NoPropertySheet, false, false},
                        {SettingsKind::NoPropertySheet, true, true},
                        {SettingsKind::Favorite, false, false},
                        {SettingsKind::Favorite, true, true},
                        {SettingsKind::DocumentPropertiesFile, false, false},
                        {SettingsKind::DocumentPropertiesFile, true, true}};
  for (const Case& c : cases) {
    ChangeAll(kSpecialPages);
    manager_.LoadSettings(printer_->handle(), c.store, false, c.flag);
    EXPECT_EQ(manager_.resets, c.reset ? kSpecialPages : Strings{}) << static_cast<int>(c.store) << " " << c.flag;
    const Strings expected =
        c.reset ? Strings{"Letter", "Letter", "Letter", "Inches"} : Strings{"A3", "A5", "A4", "Millimeter"};
    EXPECT_EQ(Options(kSpecialPages), expected) << static_cast<int>(c.store) << " " << c.flag;
    EXPECT_EQ(manager_.GetCurrentStore(), c.store);
  }
  EXPECT_EQ(OptionOf(manager_, "Stapling"), "Off");
}

TEST_F(ManagerResets, LoadedMarkStaysOnceSet) {
  Install(SystemDescription());
  manager_.LoadSettings(printer_->handle(), SettingsKind::PrintingDefaults, false, false);
  EXPECT_FALSE(manager_.IsSettingsLoaded());
  manager_.LoadSettings(printer_->handle(), SettingsKind::DeviceProperties, true, false);
  EXPECT_TRUE(manager_.IsSettingsLoaded());
  manager_.LoadSettings(printer_->handle(), SettingsKind::DocumentPropertiesFile, false, false);
  EXPECT_TRUE(manager_.IsSettingsLoaded());
  manager_.SetCurrentStore(SettingsKind::DocumentProperties);
  EXPECT_EQ(manager_.GetCurrentStore(), SettingsKind::DocumentProperties);
}

// A customised driver: Alpha, Stapling and Zeta have customised defaults in
// the devmode store, Banner and WarningDisplaying in the temporary one;
// Memo is temporary without one.
std::string CustomizedDescription(bool customized) {
  auto customized_feature = [](const std::string& keyword, const std::string& data_type, const std::string& first,
                               const std::string& second) {
    return StoredFeature(keyword, data_type, {first, second},
                         {"*CustomizeFlag: DefaultOption", "*CustomizedDefault: " + second});
  };
  return std::string("*RegSubKey: \"QV\\Customized Test\"\n") + (customized ? "*CustomizedDriver: True\n" : "") +
         customized_feature("Zeta", "TEMPORARY", "Z1", "Z2") +
         customized_feature("Stapling", "OEMDM_MUST", "Off", "On") +
         customized_feature("WarningDisplaying", "TEMPORARY", "NotShow", "Show") +
         customized_feature("Banner", "TEMPORARY", "Off", "On") +
         customized_feature("Alpha", "OEMDM_MUST", "A1", "A2") + StoredFeature("Memo", "TEMPORARY", {"None", "Some"});
}

TEST_F(ManagerResets, CustomizedDriverResetsTemporaryFeaturesAfterOtherStores) {
  Install(CustomizedDescription(true));
  ASSERT_TRUE(manager_.IsCustomizedDriver());
  for (const char* feature : {"Zeta", "Banner", "WarningDisplaying", "Stapling", "Alpha"}) {
    ASSERT_EQ(manager_.SetOptionString(feature, qvtest::OptionsOf(manager_, feature).front()), S_OK);
  }
  ASSERT_EQ(manager_.SetOptionString("Memo", "Some"), S_OK);
  manager_.Forget();
  manager_.LoadSettings(printer_->handle(), SettingsKind::DocumentPropertiesFile, false, false);
  // In keyword order; never WarningDisplaying; Memo has no customised default.
  EXPECT_EQ(manager_.resets, (Strings{"Banner", "Zeta"}));
  EXPECT_EQ(OptionOf(manager_, "Banner"), "On");
  EXPECT_EQ(OptionOf(manager_, "Zeta"), "Z2");
  EXPECT_EQ(OptionOf(manager_, "WarningDisplaying"), "NotShow");
  EXPECT_EQ(OptionOf(manager_, "Stapling"), "Off");
  EXPECT_EQ(OptionOf(manager_, "Memo"), "Some");
}

TEST_F(ManagerResets, CustomizedDriverResetsEveryCustomizedFeatureAfterTheSystemStores) {
  Install(CustomizedDescription(true));
  // WarningDisplaying keeps its value in the shell's list, which it writes
  // once the printer's per-user key exists.
  std::u16string printer_key;
  ASSERT_TRUE(Qvpf::GetPrinterUserKeyPath(printer_->handle(), printer_key));
  ASSERT_TRUE(Qvpf::EnsurePrinterUserKey(printer_->handle(), printer_key));
  for (SettingsKind store : {SettingsKind::PrinterInitialization, SettingsKind::Upgrade}) {
    for (const char* feature : {"Zeta", "Banner", "WarningDisplaying", "Stapling", "Alpha"}) {
      ASSERT_EQ(manager_.SetOptionString(feature, qvtest::OptionsOf(manager_, feature).front()), S_OK);
    }
    manager_.Forget();
    manager_.LoadSettings(printer_->handle(), store, false, false);
    // The system features first (none of them is described here), then the
    // customised ones in keyword order.
    Strings customized(manager_.resets.end() - std::min<std::ptrdiff_t>(5, std::ssize(manager_.resets)),
                       manager_.resets.end());
    EXPECT_EQ(customized, (Strings{"Alpha", "Banner", "Stapling", "WarningDisplaying", "Zeta"}))
        << static_cast<int>(store);
    EXPECT_EQ(OptionOf(manager_, "WarningDisplaying"), "Show") << static_cast<int>(store);
    EXPECT_EQ(OptionOf(manager_, "Stapling"), "On") << static_cast<int>(store);
  }
  EXPECT_TRUE(manager_.ResetIfCustomized("Alpha"));
  EXPECT_FALSE(manager_.ResetIfCustomized("Memo"));
  EXPECT_FALSE(manager_.ResetIfCustomized("NoSuchFeature"));
}

TEST_F(ManagerResets, DriverThatIsNotCustomizedKeepsCustomizedFeatures) {
  Install(CustomizedDescription(false));
  ASSERT_FALSE(manager_.IsCustomizedDriver());
  ASSERT_EQ(manager_.SetOptionString("Banner", "Off"), S_OK);
  manager_.Forget();
  manager_.LoadSettings(printer_->handle(), SettingsKind::DocumentPropertiesFile, false, false);
  EXPECT_TRUE(manager_.resets.empty());
  manager_.LoadSettings(printer_->handle(), SettingsKind::PrinterInitialization, false, false);
  EXPECT_EQ(manager_.resets, kSystemFeatures);
  EXPECT_EQ(OptionOf(manager_, "Banner"), "Off");
  // An unknown keyword is no feature to reset.
  manager_.CDeviceModelMgr::ResetToDefaultOption("NoSuchFeature");
  EXPECT_EQ(OptionOf(manager_, "NoSuchFeature"), "<NoSuchFeature fails>");
}

// A public-devmode model that records the favourite calls the manager makes.
class FavoriteRecorder : public Qvpf::CDeviceModel {
 public:
  explicit FavoriteRecorder(qvtest::RecordingManager* manager) : manager_(manager) {}
  void SaveOptionsToUserKey(HANDLE printer, std::u16string favorite, DWORD) override {
    calls.push_back({"save", printer, favorite, manager_->GetCurrentStore(), OptionOf(*manager_, "MediaType"),
                     manager_->resets.size()});
  }
  void LoadOptionsFromUserKey(HANDLE printer, std::u16string favorite, DWORD) override {
    calls.push_back({"load", printer, favorite, manager_->GetCurrentStore(), OptionOf(*manager_, "MediaType"),
                     manager_->resets.size()});
  }
  struct Call {
    std::string what;
    HANDLE printer;
    std::u16string favorite;
    SettingsKind store;  // the manager's current store at the call
    std::string media;   // the core's MediaType at the call
    std::size_t resets;  // resets made before the call
  };
  std::vector<Call> calls;

 private:
  qvtest::RecordingManager* manager_;
};

TEST_F(ManagerResets, FavoritesGoThroughThePublicModelThenTheCoreBeforeThePlugInStores) {
  Install(SystemDescription() + StoredFeature("SettingName", "TEMPORARY", {"Fav1", "Fav2"}));
  auto recorder = std::make_unique<FavoriteRecorder>(&manager_);
  FavoriteRecorder* calls = recorder.get();
  ASSERT_TRUE(manager_.GetContainer().SetModel(Qvpf::kModelPublic, std::move(recorder)));

  ASSERT_EQ(manager_.SetOptionString("MediaType", "OHP"), S_OK);
  EXPECT_EQ(manager_.SaveSettings(printer_->handle(), SettingsKind::Favorite), S_OK);
  ASSERT_EQ(calls->calls.size(), 1u);
  EXPECT_EQ(calls->calls[0].what, "save");
  EXPECT_EQ(calls->calls[0].printer, printer_->handle());
  EXPECT_EQ(calls->calls[0].favorite, u"Fav1");

  ChangeAll(kSpecialPages);
  ASSERT_EQ(manager_.SetOptionString("MediaType", "PLAIN"), S_OK);
  manager_.LoadSettings(printer_->handle(), SettingsKind::Favorite, false, true);
  ASSERT_EQ(calls->calls.size(), 2u);
  const FavoriteRecorder::Call& load = calls->calls[1];
  EXPECT_EQ(load.what, "load");
  EXPECT_EQ(load.favorite, u"Fav1");
  // The public model first: the core has not restored its option yet, no
  // feature has been reset and the store is not yet current.
  EXPECT_EQ(load.media, "PLAIN");
  EXPECT_EQ(load.resets, 0u);
  EXPECT_EQ(load.store, SettingsKind::None);
  // Then the core, then the plug-in stores and the resets.
  EXPECT_EQ(OptionOf(manager_, "MediaType"), "OHP");
  EXPECT_EQ(manager_.resets, kSpecialPages);
  EXPECT_EQ(manager_.GetCurrentStore(), SettingsKind::Favorite);
}

TEST_F(ManagerResets, WithoutSettingNameOnlyThePlugInStoresAreSavedAndLoaded) {
  Install(SystemDescription());
  auto recorder = std::make_unique<FavoriteRecorder>(&manager_);
  FavoriteRecorder* calls = recorder.get();
  ASSERT_TRUE(manager_.GetContainer().SetModel(Qvpf::kModelPublic, std::move(recorder)));
  EXPECT_EQ(manager_.SaveSettings(printer_->handle(), SettingsKind::Favorite), S_OK);
  manager_.LoadSettings(printer_->handle(), SettingsKind::Favorite, false, false);
  EXPECT_TRUE(calls->calls.empty());
  EXPECT_EQ(manager_.GetCurrentStore(), SettingsKind::Favorite);
  // Other stores never touch the favourites.
  EXPECT_EQ(manager_.SaveSettings(printer_->handle(), SettingsKind::PrintingDefaults), S_OK);
  EXPECT_TRUE(calls->calls.empty());
}

TEST(ManagerWithoutModels, SavingFailsAndLoadingStillPreparesTheStore) {
  qvtest::RecordingManager manager;
  EXPECT_EQ(manager.SaveSettings(nullptr, SettingsKind::DeviceProperties), E_FAIL);
  EXPECT_EQ(manager.SaveSettings(nullptr, SettingsKind::Favorite), E_FAIL);
  manager.LoadSettings(nullptr, SettingsKind::PrinterInitialization, true, false);
  EXPECT_EQ(manager.resets, kSystemFeatures);
  EXPECT_TRUE(manager.IsSettingsLoaded());
  EXPECT_EQ(manager.GetCurrentStore(), SettingsKind::PrinterInitialization);
}

}  // namespace
