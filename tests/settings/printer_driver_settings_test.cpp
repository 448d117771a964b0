#include "settings/printer_driver_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devmodel/idevice_model_mgr.h"
#include "settings/devmode_handler.h"
#include "settings/preservation.h"
#include "settings/private_devmode.h"
#include "support/model_test_util.h"

namespace {

using Qvpf::CPrinterDriverSettings;
using Qvpf::SettingsKind;
using Qvpf::SettingsStore;

const char kDescription[] =
    "*Feature: Must\n{\n  *OEMDataType: OEMDM_MUST\n  *InputType: PickOne\n  *DefaultOption: B\n  *Option: A\n  "
    "*Option: B\n}\n"
    "*Feature: Data\n{\n  *OEMDataType: PRINTERDATA\n  *InputType: PickOne\n  *Option: X\n  *Option: Y\n}\n"
    "*Feature: Doc\n{\n  *OEMDataType: EXTERNAL\n  *Option: X\n}\n"
    "*Feature: Prn\n{\n  *OEMDataType: EXTERNAL\n  *Featuretype: PRINTER_PROPERTY\n  *Option: X\n}\n"
    "*Feature: Pop\n{\n  *OEMDataType: EXTERNAL\n  *Featuretype: POPUP\n  *Option: X\n}\n"
    "*Feature: NonDev\n{\n  *OEMDataType: OEMDM\n  *InputType: PickOne\n  *Option: X\n  *Option: Y\n}\n"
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
    "*Feature: Counted\n{\n  *OEMDataType: OEMDM\n  *DataType: BYTE(3)\n  *Option: 00\n}\n";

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

// Store 0 keeps its values in a block of defaults until a section is
// attached; the other stores start from their defaults in their own blocks.
TEST_F(SettingsTable, ValuesStartAtTheDefaultAndKeepWhatIsSet) {
  EXPECT_EQ(table_->GetValueState(SettingsStore::DevmodeMust, "Must"), Qvpf::kValueStateNotLoaded);
  const char* text = nullptr;
  ASSERT_EQ(table_->GetOption(nullptr, 0, "Must", &text), S_OK);
  EXPECT_STREQ(text, "B");
  ASSERT_EQ(table_->GetOption(nullptr, 0, "Data", &text), S_OK);
  EXPECT_STREQ(text, "X");  // the first option

  ASSERT_EQ(table_->SetOption(nullptr, 0, "Data", "Y"), S_OK);
  EXPECT_EQ(table_->GetValueState(SettingsStore::PrinterData, "Data"), Qvpf::kValueStateWritten);
  ASSERT_EQ(table_->GetOption(nullptr, 0, "Data", &text), S_OK);
  EXPECT_STREQ(text, "Y");
  EXPECT_EQ(table_->SetOption(nullptr, 0, "Data", "Z"), E_FAIL);  // no such option

  EXPECT_EQ(table_->GetOption(nullptr, 0, "Plain", &text), E_FAIL);
  EXPECT_EQ(table_->SetOption(nullptr, 0, "Plain", "X"), E_FAIL);
  EXPECT_EQ(table_->GetValueState(SettingsStore::DevmodeMust, "Data"), 3);  // another store's feature
  EXPECT_EQ(table_->GetValueState(static_cast<SettingsStore>(9), "Data"), 3);
}

// A DEVMODE with the private section after its public part (Unidrv: the
// section's offset is the u16 at byte 8 of the driver-extra area).
struct DevmodeWithSection {
  explicit DevmodeWithSection(DWORD section_size, WORD extra_pad = 0) {
    bytes.assign(sizeof(DEVMODEW) + 16 + section_size + extra_pad, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = static_cast<WORD>(16 + section_size + extra_pad);
    BYTE* extra = bytes.data() + sizeof(DEVMODEW);
    extra[8] = 16;
    EXPECT_TRUE(Qvpf::WriteFreshPrivateDevmodeHeader(extra + 16, section_size, std::nullopt));
  }
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  BYTE* section() { return bytes.data() + sizeof(DEVMODEW) + 16; }
  std::vector<BYTE> bytes;
};

TEST_F(SettingsTable, StoreZeroReadsTheSectionOfAWholeDevmode) {
  const DWORD data = table_->Store(SettingsStore::DevmodeMust)->GetDataSize();
  DevmodeWithSection with(Qvpf::PrivateDevmodeSectionSize(data));
  const char* text = nullptr;
  ASSERT_EQ(table_->SetOption(with.dm(), static_cast<DWORD>(with.bytes.size()), "Must", "A"), S_OK);
  ASSERT_EQ(table_->GetOption(with.dm(), static_cast<DWORD>(with.bytes.size()), "Must", &text), S_OK);
  EXPECT_STREQ(text, "A");
  ASSERT_EQ(table_->GetOption(nullptr, 0, "Must", &text), S_OK);
  EXPECT_STREQ(text, "B");  // the table's own block is untouched
  // Other stores do not read the devmode.
  EXPECT_EQ(table_->GetOption(with.dm(), static_cast<DWORD>(with.bytes.size()), "Data", &text), S_OK);

  struct Case {
    const char* what;
    DWORD devmode_size;
    DWORD section_size;
  } cases[] = {
      {"the caller has fewer bytes than dmSize + dmDriverExtra", static_cast<DWORD>(with.bytes.size()) - 1, 0},
      {"a devmode of data size + 32 bytes", data + 32, 0},
      {"a section whose size does not cover the data", 0, 32 + data - 1},
  };
  for (const Case& c : cases) {
    DevmodeWithSection small(c.section_size ? c.section_size : Qvpf::PrivateDevmodeSectionSize(data));
    const DWORD size = c.devmode_size ? c.devmode_size : static_cast<DWORD>(small.bytes.size());
    EXPECT_EQ(table_->GetOption(small.dm(), size, "Must", &text), E_FAIL) << c.what;
    EXPECT_EQ(table_->SetOption(small.dm(), size, "Must", "A"), E_FAIL) << c.what;
  }
  DEVMODEW plain{};
  plain.dmSize = sizeof plain;
  EXPECT_EQ(table_->GetOption(&plain, sizeof plain, "Must", &text), E_FAIL);  // no section
}

TEST_F(SettingsTable, AttachedSectionHoldsStoreZero) {
  const DWORD data = table_->Store(SettingsStore::DevmodeMust)->GetDataSize();
  std::vector<BYTE> section(Qvpf::PrivateDevmodeSectionSize(data), 0);
  ASSERT_TRUE(Qvpf::WriteFreshPrivateDevmodeHeader(section.data(), static_cast<DWORD>(section.size()), std::nullopt));
  table_->AttachDevmode(section.data());
  ASSERT_EQ(table_->SetOption(nullptr, 0, "Must", "A"), S_OK);
  const std::vector<BYTE> with_a = section;
  const char* text = nullptr;
  ASSERT_EQ(table_->GetOption(nullptr, 0, "Must", &text), S_OK);
  EXPECT_STREQ(text, "A");

  // A section too small for the store's data is not taken, and the first
  // one is let go: store 0 answers nothing and the first section keeps its
  // bytes.
  std::vector<BYTE> small(32, 0);
  ASSERT_TRUE(Qvpf::WriteFreshPrivateDevmodeHeader(small.data(), 32, std::nullopt));
  table_->AttachDevmode(small.data());
  EXPECT_EQ(table_->SetOption(nullptr, 0, "Must", "B"), E_FAIL);
  EXPECT_EQ(table_->GetOption(nullptr, 0, "Must", &text), E_FAIL);
  EXPECT_EQ(section, with_a);
  // The other stores still answer.
  EXPECT_EQ(table_->GetOption(nullptr, 0, "Data", &text), S_OK);

  // A section that fits is taken again.
  table_->AttachDevmode(section.data());
  ASSERT_EQ(table_->GetOption(nullptr, 0, "Must", &text), S_OK);
  EXPECT_STREQ(text, "A");
}

// The rule by which others check a section before they hand it over: its
// size covers the header and the devmode store's data, as the table lays
// that store out.
TEST_F(SettingsTable, ASectionFitsWhenItHoldsTheDevmodeStore) {
  const DWORD data = table_->Store(SettingsStore::DevmodeMust)->GetDataSize();
  ASSERT_GT(data, 0u);
  EXPECT_EQ(Qvpf::DevmodeStoreDataSize(description_.get(), nullptr), data);
  EXPECT_EQ(Qvpf::DevmodeStoreDataSize(nullptr, nullptr), 0u);
  // The layout alone (no value objects) sizes the store as the full store.
  Qvpf::CDevmodeStoreLayout layout;
  Qvpf::CPreservation_Devmode full;
  ASSERT_TRUE(layout.Initialize(description_.get(), nullptr, "OEMDM_MUST", nullptr, nullptr, false));
  ASSERT_TRUE(full.Initialize(description_.get(), nullptr, "OEMDM_MUST", nullptr, nullptr, false));
  EXPECT_EQ(layout.GetDataSize(), full.GetDataSize());
  EXPECT_EQ(layout.GetDataSize(), data);
  EXPECT_TRUE(layout.Values().empty());
  EXPECT_FALSE(full.Values().empty());
  std::vector<BYTE> section(32, 0);
  for (const DWORD size : {32 + data - 1, 32 + data}) {
    ASSERT_TRUE(Qvpf::WriteFreshPrivateDevmodeHeader(section.data(), size, std::nullopt));
    EXPECT_EQ(Qvpf::PrivateDevmodeSectionFits(section.data(), data), size == 32 + data) << size;
  }
  EXPECT_FALSE(Qvpf::PrivateDevmodeSectionFits(nullptr, 0));
}

TEST_F(SettingsTable, BinaryValuesAreHexText) {
  const BYTE bytes[] = {0x0A, 0xFF};
  ASSERT_EQ(table_->SetBinary("Counted", bytes, 2), S_OK);
  const char* text = nullptr;
  ASSERT_EQ(table_->GetOption(nullptr, 0, "Counted", &text), S_OK);
  EXPECT_STREQ(text, "0aff00");  // three bytes, the third zeroed
  BYTE buffer[3] = {};
  DWORD length = 3;
  ASSERT_EQ(table_->GetBinary("Counted", buffer, &length), S_OK);
  EXPECT_EQ(buffer[1], 0xFF);
  length = 1;
  EXPECT_EQ(table_->GetBinary("Counted", buffer, &length), E_OUTOFMEMORY);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(table_->GetBinary("Plain", buffer, &length), E_FAIL);
}

// The medium tables, cell by cell, against the codes written out here.
TEST(SettingsTableMedia, EachKindGivesEachStoreItsMedium) {
  const char* save[] = {"70717776", "77077076", "77177176", "77177476", "77771776",
                        "27777277", "77777477", "70000070", "70000070", "77777770"};
  const char* load[] = {"70111776", "70011076", "70111176", "70111476", "70111476",
                        "27777277", "99999499", "78888878", "70000070", "77777777"};
  for (int kind = 0; kind <= 10; ++kind) {
    for (int id = 0; id < 9; ++id) {
      const int column = id < 8 ? id : 7;
      const int want_save = kind < 10 ? save[kind][column] - '0' : 7;
      const int want_load = kind < 10 ? load[kind][column] - '0' : 7;
      EXPECT_EQ(Qvpf::SaveMediumCode(static_cast<SettingsKind>(kind), static_cast<SettingsStore>(id)), want_save)
          << kind << "/" << id;
      EXPECT_EQ(Qvpf::LoadMediumCode(static_cast<SettingsKind>(kind), static_cast<SettingsStore>(id)), want_load)
          << kind << "/" << id;
    }
  }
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
