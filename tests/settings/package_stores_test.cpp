// The package stores and the table's routing of saves and loads: values
// carried over a change of the description, the per-user copy of the device
// options, the job-accounting keys of a PostScript description, favourites.
#include "settings/preservation_packages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/printer_data.h"
#include "common/user_registry.h"
#include "devmodel/feature_data_cache.h"
#include "settings/printer_driver_settings.h"
#include "settings/store_test_util.h"

namespace {

using Qvpf::CPrinterDriverSettings;
using Qvpf::SettingsKind;
using Qvpf::SettingsStore;
using qvtest::FeatureText;

// Finisher and Account have different data types, so a round trip covers both EXTERNAL_PRINTERDATA
// and PRINTERDATA. The tests save options other than the defaults None and Off, so a value that
// was lost shows up as its default.
std::string DeviceOptions(bool with_extra_feature) {
  // A feature added before "Finisher" moves it in the new layout.
  return (with_extra_feature
              ? FeatureText("HDD", {"*OEMDataType: EXTERNAL_PRINTERDATA", "*InputType: PickOne", "*DefaultOption: No"},
                            {"No", "Yes"})
              : std::string()) +
         FeatureText("Finisher", {"*OEMDataType: EXTERNAL_PRINTERDATA", "*InputType: PickOne", "*DefaultOption: None"},
                     {"None", "Staple", "Booklet"}) +
         FeatureText("Account", {"*OEMDataType: PRINTERDATA", "*InputType: PickOne", "*DefaultOption: Off"},
                     {"Off", "On"});
}

// The printer outlives the tables of a test and is the only thing that passes values from one
// table to the next. The tables are locals of the test body, so they are gone before the fixture's
// members are destroyed.
class PackageStores : public ::testing::Test {
 protected:
  // The hash must be set before the table is constructed, because construction already compares it
  // with the id stored at the printer and carries the old values over. The table gets a raw
  // pointer to the description, which is why descriptions_ keeps every one alive until the test
  // ends.
  std::unique_ptr<CPrinterDriverSettings> Table(const std::string& text, int hash) {
    descriptions_.push_back(qvtest::MakeDescription(text));
    descriptions_.back()->SetSourceHash(hash);
    return std::make_unique<CPrinterDriverSettings>(descriptions_.back().get(), printer_.get(), nullptr);
  }
  // Copies the text into a string, so the result does not depend on the table's buffer. A failed
  // read gives a marker that matches no option, and the null pointer never reaches std::string.
  static std::string Get(CPrinterDriverSettings& table, const char* keyword) {
    const char* text = nullptr;
    return table.GetOption(nullptr, 0, keyword, &text) == S_OK ? text : "<fails>";
  }

  qvtest::TestPrinter printer_;
  std::vector<std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin>> descriptions_;
};

// Values are matched by feature name, not by position: HDD now stands before Finisher, yet Booklet
// and On arrive at their own features, and HDD, which was never saved, shows its default No.
TEST_F(PackageStores, SettingsSurviveANewLayout) {
  {
    auto table = Table(DeviceOptions(false), 0x1111);
    table->LoadSettings(printer_.get(), SettingsKind::DeviceProperties);
    ASSERT_EQ(table->SetOption(nullptr, 0, "Finisher", "Booklet"), S_OK);
    ASSERT_EQ(table->SetOption(nullptr, 0, "Account", "On"), S_OK);
    ASSERT_TRUE(table->SaveSettings(printer_.get(), SettingsKind::DeviceProperties));
  }
  DWORD id = 0;
  ASSERT_TRUE(Qvpf::GetPrinterDataDword(printer_.get(), u"", Qvpf::kFeatureDataCacheId, id));
  EXPECT_EQ(id, 0x1111u);

  // Constructing the table is enough to move both ids from 0x1111 to 0x2222; the checks on them
  // run before anything is loaded.
  auto table = Table(DeviceOptions(true), 0x2222);
  ASSERT_TRUE(Qvpf::GetPrinterDataDword(printer_.get(), u"", Qvpf::kFeatureDataCacheId, id));
  EXPECT_EQ(id, 0x2222u);
  ASSERT_TRUE(Qvpf::GetPrinterDataDword(printer_.get(), u"", Qvpf::kFeatureDataCacheIdCheck, id));
  EXPECT_EQ(id, 0x2222u);
  table->LoadSettings(printer_.get(), SettingsKind::DeviceProperties);
  EXPECT_EQ(Get(*table, "Finisher"), "Booklet");
  EXPECT_EQ(Get(*table, "Account"), "On");
  EXPECT_EQ(Get(*table, "HDD"), "No");
}

// The id and its check value are written separately, and they must agree before a package is
// trusted to match its layout. Here 0x1111 stands against 0x9999, as if an update had stopped
// halfway.
TEST_F(PackageStores, ATornIdUpdateCarriesNothing) {
  {
    auto table = Table(DeviceOptions(false), 0x1111);
    table->LoadSettings(printer_.get(), SettingsKind::DeviceProperties);
    ASSERT_EQ(table->SetOption(nullptr, 0, "Finisher", "Booklet"), S_OK);
    ASSERT_TRUE(table->SaveSettings(printer_.get(), SettingsKind::DeviceProperties));
  }
  // Must come after the first table has saved and before the second is built, since construction
  // is the moment the pair is compared.
  ASSERT_TRUE(Qvpf::SetPrinterDataDword(printer_.get(), u"", Qvpf::kFeatureDataCacheIdCheck, 0x9999));
  auto table = Table(DeviceOptions(true), 0x2222);
  // The machine-wide package is not carried (the per-user copy, with its own
  // id, is).
  table->LoadSettings(printer_.get(), SettingsKind::Upgrade);
  EXPECT_EQ(Get(*table, "Finisher"), "None");
  // The same table now reads through the per-user copy, which still delivers Booklet, so the None
  // above comes from the machine package alone.
  table->LoadSettings(printer_.get(), SettingsKind::DeviceProperties);
  EXPECT_EQ(Get(*table, "Finisher"), "Booklet");
}

// The machine package and the user copy are made to differ, Staple against Booklet, so the option
// read back tells which of the two a settings kind used.
TEST_F(PackageStores, TheUserCopyCountsWhileItsTimeIsTheMachines) {
  auto table = Table(DeviceOptions(false), 0x1111);
  table->LoadSettings(printer_.get(), SettingsKind::DeviceProperties);
  ASSERT_EQ(table->SetOption(nullptr, 0, "Finisher", "Staple"), S_OK);
  ASSERT_TRUE(table->SaveSettings(printer_.get(), SettingsKind::DeviceProperties));  // machine and user

  // A document's save (kind 3) writes only the per-user package.
  table->LoadSettings(printer_.get(), SettingsKind::DocumentProperties);
  ASSERT_EQ(table->SetOption(nullptr, 0, "Finisher", "Booklet"), S_OK);
  ASSERT_TRUE(table->SaveSettings(printer_.get(), SettingsKind::DocumentProperties));
  {
    // A second table is used so that the options come from storage and not from the memory of the
    // table that saved them.
    auto reader = Table(DeviceOptions(false), 0x1111);
    reader->LoadSettings(printer_.get(), SettingsKind::DeviceProperties);  // medium 6, user copy current
    EXPECT_EQ(Get(*reader, "Finisher"), "Booklet");
    reader->LoadSettings(printer_.get(), SettingsKind::PrinterInitialization);  // medium 8: defaults
    EXPECT_EQ(Get(*reader, "Finisher"), "None");
    reader->LoadSettings(printer_.get(), SettingsKind::Upgrade);  // medium 0: the machine package
    EXPECT_EQ(Get(*reader, "Finisher"), "Staple");
  }
  // Another machine-wide save stamps a new time: the user copy is stale.
  const BYTE later[16] = {0xEA, 0x07, 12, 0, 6, 0, 27, 0, 10, 0, 0, 0, 0, 0, 0, 0};
  // Only the machine's time stamp is replaced, not its package, so the Staple read below is still
  // the one from the first save. The user's Booklet is also still stored but no longer counts, as
  // its time differs.
  ASSERT_TRUE(Qvpf::SetPrinterDataBinary(printer_.get(), u"DriverSettings\\DeviceOptions", u"UpdateTime", later, 16));
  auto reader = Table(DeviceOptions(false), 0x1111);
  reader->LoadSettings(printer_.get(), SettingsKind::DeviceProperties);
  EXPECT_EQ(Get(*reader, "Finisher"), "Staple");
}

// PDLKind defaults to PS, which makes this a PostScript description. Both features are declared as
// PRINTERDATA, yet only AccountMode takes the separate route.
TEST_F(PackageStores, PostScriptAccountingKeysGoThroughThePortal) {
  const std::string text =
      FeatureText("PDLKind", {"*OEMDataType: PRINTERDATA", "*DataType: STR(8)", "*DefaultOption: PS"}) +
      FeatureText("AccountMode", {"*OEMDataType: PRINTERDATA", "*InputType: PickOne", "*DefaultOption: Off"},
                  {"Off", "User"});
  {
    auto table = Table(text, 0x10);
    table->LoadSettings(printer_.get(), SettingsKind::DeviceProperties);
    ASSERT_EQ(table->SetOption(nullptr, 0, "AccountMode", "User"), S_OK);
    ASSERT_TRUE(table->SaveSettings(printer_.get(), SettingsKind::DeviceProperties));
  }
  // The value's presence under its own name shows that the save wrote the accounting mode outside
  // the package as well.
  auto mode = qvtest::PrinterValue(u"PrinterDriverData", Qvpf::kJobAccountModeValue);
  ASSERT_TRUE(mode);
  auto table = Table(text, 0x10);
  table->LoadSettings(printer_.get(), SettingsKind::DeviceProperties);
  EXPECT_EQ(Get(*table, "PDLKind"), "PS");  // reads the package
  EXPECT_EQ(table->GetValueState(SettingsStore::PrinterData, "PDLKind"), 1);
  EXPECT_EQ(table->GetValueState(SettingsStore::PrinterData, "AccountMode"), 3);  // not from the package
  // State 3 says the package did not supply the value, so User can only have come back through the
  // separate key; the default would read Off.
  EXPECT_EQ(Get(*table, "AccountMode"), "User");
}

// Copies and Stamp belong to the document, Finisher to the device. All are changed before the
// save, so the missing device package below is due to the Favorite kind and not to an unchanged
// value.
TEST_F(PackageStores, AFavouriteHoldsTheDocumentStoresOnly) {
  const std::string text =
      FeatureText("Copies", {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*DefaultOption: 1"}) +
      FeatureText("Stamp", {"*OEMDataType: OEMDM", "*InputType: PickOne", "*DefaultOption: Off"}, {"Off", "On"}) +
      FeatureText("SettingName", {"*OEMDataType: TEMPORARY", "*DataType: STR(32)", "*DefaultOption: \"\""}) +
      DeviceOptions(false);
  auto table = Table(text, 0x20);
  // SettingName decides the registry key of the favourite, so it has to be set before the save;
  // the key looked up below is built from the same text.
  ASSERT_EQ(table->SetOption(nullptr, 0, "SettingName", "Mine"), S_OK);
  ASSERT_EQ(table->SetOption(nullptr, 0, "Copies", "3"), S_OK);
  ASSERT_EQ(table->SetOption(nullptr, 0, "Stamp", "On"), S_OK);
  ASSERT_EQ(table->SetOption(nullptr, 0, "Finisher", "Staple"), S_OK);
  ASSERT_TRUE(table->SaveSettings(printer_.get(), SettingsKind::Favorite));
  const std::u16string favorite = Qvpf::GetFavoriteRegKeyName(u"Mine");
  EXPECT_EQ(qvtest::UserText(printer_.get(), favorite, u"Copies"), u"3");
  EXPECT_FALSE(qvtest::PrinterValue(u"PrinterDriverData\\DriverSettings\\DeviceOptions",
                                    u"PackageData_DeviceOptions_Ex"));

  // Loading the document-properties file switches store 5 only.
  table->LoadSettings(printer_.get(), SettingsKind::Favorite);
  // The favourite is loaded first to put both stores on the Favorite medium. Only then does the
  // second load show which store it switches and which it leaves.
  table->LoadSettings(printer_.get(), SettingsKind::DocumentPropertiesFile);
  EXPECT_EQ(table->Store(SettingsStore::NonDevmode)->GetMedium(), Qvpf::StoreMedium::DocPropFile);
  EXPECT_EQ(table->Store(SettingsStore::DevmodeMust)->GetMedium(), Qvpf::StoreMedium::Favorite);
}

}  // namespace
