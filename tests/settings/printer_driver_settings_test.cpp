#include "settings/printer_driver_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "devmodel/idevice_model_mgr.h"
#include "support/model_test_util.h"

namespace {

using Qvpf::CPrinterDriverSettings;
using Qvpf::SettingsKind;
using Qvpf::SettingsStore;

const char kDescription[] =
    "*Feature: Must\n{\n  *OEMDataType: OEMDM_MUST\n  *DefaultOption: B\n  *Option: A\n  *Option: B\n}\n"
    "*Feature: Data\n{\n  *OEMDataType: PRINTERDATA\n  *Option: X\n}\n"
    "*Feature: Doc\n{\n  *OEMDataType: EXTERNAL\n  *Option: X\n}\n"
    "*Feature: Prn\n{\n  *OEMDataType: EXTERNAL\n  *Featuretype: PRINTER_PROPERTY\n  *Option: X\n}\n"
    "*Feature: Pop\n{\n  *OEMDataType: EXTERNAL\n  *Featuretype: POPUP\n  *Option: X\n}\n"
    "*Feature: NonDev\n{\n  *OEMDataType: OEMDM\n  *Option: X\n}\n"
    "*Feature: Temp\n{\n  *OEMDataType: TEMPORARY\n  *GPDKeywordMap: Duplex\n  *Option: X\n}\n"
    "*Feature: Options\n{\n  *OEMDataType: EXTERNAL_PRINTERDATA\n  *Option: X\n}\n"
    "*Feature: Comm\n{\n  *OEMDataType: EXTERNAL_PRINTERDATA\n  *FeatureProperty: DEVICE_COMMUNICATION\n"
    "  *Option: X\n}\n"
    // Mapped onto the PostScript core (a store of its own on the Unidrv one);
    // then in no store: an unknown type, no option, no kind.
    "*Feature: Mapped\n{\n  *OEMDataType: OEMDM\n  *PPDKeywordMap: Duplex\n  *Option: X\n}\n"
    "*Feature: BadType\n{\n  *OEMDataType: OEMDM\n  *DataType: WIDGET(4)\n  *Option: X\n}\n"
    "*Feature: NoOption\n{\n  *OEMDataType: OEMDM\n}\n"
    "*Feature: Plain\n{\n  *Option: X\n}\n"
    "*Feature: Odd\n{\n  *OEMDataType: EXTERNAL\n  *Featuretype: ELSEWHERE\n  *Option: X\n}\n"
    "*Feature: Counted\n{\n  *OEMDataType: OEMDM\n  *DataType: BYTE(16)\n  *Option: 00\n}\n";

class SettingsTable : public ::testing::Test {
 protected:
  void SetUp() override {
    description_ = qvtest::MakeDescription(kDescription);
    table_ = std::make_unique<CPrinterDriverSettings>(description_.get(), nullptr, nullptr);
  }
  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description_;
  std::unique_ptr<CPrinterDriverSettings> table_;
};

TEST_F(SettingsTable, FeaturesGoToTheStoreTheirWordsName) {
  struct Case {
    const char* feature;
    std::optional<SettingsStore> store;
  } cases[] = {
      {"Must", SettingsStore::DevmodeMust},
      {"Data", SettingsStore::PrinterData},
      {"Doc", SettingsStore::UserDocProperty},
      {"Prn", SettingsStore::UserPrinterProperty},
      {"Pop", SettingsStore::UserPopup},
      {"NonDev", SettingsStore::NonDevmode},
      {"Temp", SettingsStore::Temporary},
      {"Options", SettingsStore::UserDeviceOptions},
      {"Comm", SettingsStore::UserDeviceCommunication},
      {"Mapped", SettingsStore::NonDevmode},
      {"BadType", std::nullopt},
      {"NoOption", std::nullopt},
      {"Plain", std::nullopt},
      {"Odd", std::nullopt},
      {"Counted", SettingsStore::NonDevmode},
  };
  for (const Case& c : cases) EXPECT_EQ(table_->FindStore(c.feature), c.store) << c.feature;
}

// A feature that the current core answers has no store of its own, but one
// mapped only for the other core keeps its value here.
TEST_F(SettingsTable, OnlyTheCurrentCoresMappingTakesAFeatureAway) {
  Qvpf::SetPostScriptFlag(1);
  CPrinterDriverSettings postscript(description_.get(), nullptr, nullptr);
  Qvpf::SetPostScriptFlag(0);
  EXPECT_EQ(postscript.FindStore("Mapped"), std::nullopt);            // PPD-mapped on the PostScript core
  EXPECT_EQ(postscript.FindStore("Temp"), SettingsStore::Temporary);  // TEMPORARY keeps its store
  EXPECT_EQ(table_->FindStore("Mapped"), SettingsStore::NonDevmode);  // PPD-mapped on the Unidrv core
}

TEST_F(SettingsTable, ValuesStartAtTheDefaultAndKeepWhatIsSet) {
  EXPECT_EQ(table_->GetValueState(SettingsStore::DevmodeMust, "Must"), Qvpf::kValueStateNotLoaded);
  const char* text = nullptr;
  ASSERT_EQ(table_->GetOption(nullptr, 0, "Must", &text), S_OK);
  EXPECT_STREQ(text, "B");
  EXPECT_EQ(table_->GetValueState(SettingsStore::DevmodeMust, "Must"), Qvpf::kValueStateDefault);
  ASSERT_EQ(table_->GetOption(nullptr, 0, "Data", &text), S_OK);
  EXPECT_STREQ(text, "X");  // the first option

  const char* before = text;
  ASSERT_EQ(table_->SetOption(nullptr, 0, "Data", "Y"), S_OK);
  EXPECT_EQ(table_->GetValueState(SettingsStore::PrinterData, "Data"), Qvpf::kValueStateWritten);
  ASSERT_EQ(table_->GetOption(nullptr, 0, "Data", &text), S_OK);
  EXPECT_STREQ(text, "Y");
  EXPECT_STREQ(before, "X");  // earlier answers stay valid

  EXPECT_EQ(table_->GetOption(nullptr, 0, "Plain", &text), E_FAIL);
  EXPECT_EQ(table_->SetOption(nullptr, 0, "Plain", "X"), E_FAIL);
  EXPECT_EQ(table_->GetValueState(SettingsStore::DevmodeMust, "Data"), 3);  // another store's feature
  EXPECT_EQ(table_->GetValueState(static_cast<SettingsStore>(9), "Data"), 3);
}

TEST_F(SettingsTable, StoreZeroNeedsAWholeDevmode) {
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmDriverExtra = 64;
  const char* text = nullptr;
  // The devmode claims more bytes than the caller has.
  EXPECT_EQ(table_->GetOption(&dm, sizeof dm, "Must", &text), E_FAIL);
  EXPECT_EQ(table_->SetOption(&dm, sizeof dm, "Must", "A"), E_FAIL);
  // Other stores do not read the devmode.
  EXPECT_EQ(table_->GetOption(&dm, sizeof dm, "Data", &text), S_OK);
  dm.dmDriverExtra = 0;
  EXPECT_EQ(table_->SetOption(&dm, sizeof dm, "Must", "A"), S_OK);
  ASSERT_EQ(table_->GetOption(nullptr, 0, "Must", &text), S_OK);
  EXPECT_STREQ(text, "A");
}

TEST_F(SettingsTable, BinaryValuesAreHexText) {
  const BYTE bytes[] = {0x00, 0xAB, 0x10};
  ASSERT_EQ(table_->SetBinary("Counted", bytes, 3), S_OK);
  const char* text = nullptr;
  ASSERT_EQ(table_->GetOption(nullptr, 0, "Counted", &text), S_OK);
  EXPECT_STREQ(text, "00ab10");
  BYTE buffer[3] = {};
  DWORD length = 3;
  ASSERT_EQ(table_->GetBinary("Counted", buffer, &length), S_OK);
  EXPECT_EQ(buffer[1], 0xAB);
  length = 1;
  EXPECT_EQ(table_->GetBinary("Counted", buffer, &length), E_OUTOFMEMORY);
  EXPECT_EQ(length, 3u);
  ASSERT_EQ(table_->SetOption(nullptr, 0, "Counted", "zz"), S_OK);
  length = 3;
  EXPECT_EQ(table_->GetBinary("Counted", buffer, &length), E_FAIL);
  EXPECT_EQ(table_->GetBinary("Plain", buffer, &length), E_FAIL);
}

TEST(SettingsTableWithoutDescription, HoldsNothing) {
  CPrinterDriverSettings table(nullptr, nullptr, nullptr);
  const char* text = nullptr;
  EXPECT_EQ(table.GetOption(nullptr, 0, "Must", &text), E_FAIL);
  EXPECT_EQ(table.SetBinary("Must", nullptr, 0), E_FAIL);
  EXPECT_TRUE(table.SaveSettings(nullptr, SettingsKind::Favorite));
  EXPECT_TRUE(table.LoadSettings(nullptr, SettingsKind::PrinterInitialization));
}

}  // namespace
