// The devmode, user-information, temporary and non-devmode stores: the media
// each answers and where their reads fall back to.
#include "settings/preservation_stores.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/hex_text.h"
#include "common/printer_data.h"
#include "common/user_registry.h"
#include "settings/preservation_nondev.h"
#include "settings/store_test_util.h"

namespace {

using Qvpf::CPreservation;
using Qvpf::SettingsKind;
using Qvpf::StoreMedium;
using qvtest::FeatureText;

// The fixture owns everything a store points to: the printer, the descriptions and the value
// blocks. Stores are locals of the test bodies, so they are destroyed before these members, and a
// test may create several of them against the same printer data and per-user keys.
class Stores : public ::testing::Test {
 protected:
  // Initialises the store over a new description (kept for the test) and
  // attaches a block of its own.
  void Init(CPreservation& store, const std::string& text, const char* oem, const char* type = nullptr,
            const char* property = nullptr, int source_hash = 0) {
    descriptions_.push_back(qvtest::MakeDescription(text));
    // The hash has to be in place before Initialize, which compares it with the id kept in printer
    // data to decide whether the cached layout is current.
    descriptions_.back()->SetSourceHash(source_hash);
    // A failing ASSERT in this helper leaves Init but not the calling test, so the first failure
    // reported is the one to look at.
    ASSERT_TRUE(store.Initialize(descriptions_.back().get(), printer_.get(), oem, type, property, true));
    // The block is zero-filled and 4 bytes larger than the store needs. When blocks_ grows, the
    // inner vectors are moved and keep their heap buffers, so the pointers given to earlier stores
    // stay valid.
    blocks_.emplace_back(std::size_t{store.GetDataSize()} + 4, 0);
    ASSERT_TRUE(store.SetBlock(blocks_.back().data(), static_cast<DWORD>(blocks_.back().size())));
  }
  // Reads through the attached block, as the empty first argument asks for no other one. Loading
  // is lazy, so this call, not Load, is what fetches a value from the selected medium. A failure
  // becomes the text "<fails>", which then shows up in the comparison.
  static std::string Get(CPreservation& store, const char* keyword) {
    const char* text = nullptr;
    return store.GetValue({}, keyword, &text) == S_OK ? text : "<fails>";
  }
  void SetUserText(const std::u16string& sub_key, const std::u16string& name, const std::u16string& text) {
    ASSERT_TRUE(Qvpf::SetUserRegString(printer_.get(), sub_key, name, text));
  }

  qvtest::TestPrinter printer_;
  // Held by unique_ptr so that a description keeps its address when the vector grows; stores
  // receive the raw pointer.
  std::vector<std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin>> descriptions_;
  std::vector<std::vector<BYTE>> blocks_;
};

// Two ordinary document values, followed by the two that a favourite leaves out: the file path and
// the printer preference.
std::string DocumentFeatures() {
  return FeatureText("Copies", {"*OEMDataType: OEMDM_MUST", "*DataType: WORD", "*DefaultOption: 1"}) +
         FeatureText("Duplex", {"*OEMDataType: OEMDM_MUST", "*InputType: PickOne", "*DefaultOption: Off"},
                     {"Off", "Long"}) +
         FeatureText("DocPropFileName", {"*OEMDataType: OEMDM_MUST", "*DataType: STR(64)", "*DefaultOption: \"\""}) +
         FeatureText("PrinterPreference", {"*OEMDataType: OEMDM_MUST", "*DataType: BOOL", "*DefaultOption: False"});
}

// Saves a favourite with and without its name, then loads one that is incomplete. The block is
// given values that differ from both the registry and the defaults, so each result shows where it
// came from.
TEST_F(Stores, FavoritesKeepEveryDocumentValueButThePathAndThePreference) {
  Qvpf::CPreservation_Devmode store;
  Init(store, DocumentFeatures(), "OEMDM_MUST");
  ASSERT_EQ(store.SetValue({}, "Copies", "3"), S_OK);
  ASSERT_EQ(store.SetValue({}, "Duplex", "Long"), S_OK);
  ASSERT_EQ(store.SetValue({}, "DocPropFileName", "C:\\x.tmp"), S_OK);
  ASSERT_EQ(store.SetValue({}, "PrinterPreference", "True"), S_OK);
  // Without "SettingName" a favourite is neither written nor read.
  store.Save(printer_.get(), StoreMedium::Favorite);
  EXPECT_TRUE(plat::registry::SubKeyNames(qvtest::UserKey(printer_.get())).empty());

  // The property supplies the favourite's name, from which GetFavoriteRegKeyName builds the
  // per-user key, so it must be set before Save or Load.
  store.SetProperty(Qvpf::kPropertySettingName, u"Mine");
  store.Save(printer_.get(), StoreMedium::Favorite);
  const std::u16string favorite = Qvpf::GetFavoriteRegKeyName(u"Mine");
  EXPECT_EQ(qvtest::UserText(printer_.get(), favorite, u"Copies"), u"3");
  EXPECT_EQ(qvtest::UserText(printer_.get(), favorite, u"Duplex"), u"Long");
  EXPECT_EQ(qvtest::UserText(printer_.get(), favorite, u"DocPropFileName"), u"<none>");
  EXPECT_EQ(qvtest::UserText(printer_.get(), favorite, u"PrinterPreference"), u"<none>");
  // The count catches a value written under a name that the checks above do not ask for.
  EXPECT_EQ(plat::registry::ValueNames(qvtest::UserKey(printer_.get(), favorite)).size(), 2u);

  // Loading reads the favourite; a value missing there takes its default,
  // not what the block held.
  ASSERT_TRUE(plat::registry::DeleteKey(qvtest::UserKey(printer_.get(), favorite)));
  // Only Duplex is put back. The block still holds Copies 3 from above, so reading "1" afterwards
  // proves that the default replaced it.
  SetUserText(favorite, u"Duplex", u"Long");
  ASSERT_EQ(store.SetValue({}, "Duplex", "Off"), S_OK);
  store.Load(printer_.get(), StoreMedium::Favorite, SettingsKind::Favorite);
  EXPECT_EQ(Get(store, "Duplex"), "Long");
  EXPECT_EQ(Get(store, "Copies"), "1");
  EXPECT_EQ(Get(store, "DocPropFileName"), "C:\\x.tmp");  // not read: kept
  // No other medium.
  EXPECT_FALSE(store.WriteToMedium(StoreMedium::PrinterData, "Copies", "2"));
  std::string text;
  EXPECT_FALSE(store.ReadFromMedium(StoreMedium::User, "Copies", text));
}

// MailNotify and Address have no *Featuretype: and so belong to the DOC_PROPERTY store, while
// Popup belongs to the PRINTER_PROPERTY one. The model id stands outside the features because it
// applies to the whole description.
std::string UserInfoFeatures(const char* model_id) {
  return std::string("*ModelID: ") + model_id + "\n" +
         FeatureText("MailNotify", {"*OEMDataType: EXTERNAL", "*DataType: STR(32)", "*DefaultOption: \"none\""}) +
         FeatureText("Address", {"*OEMDataType: EXTERNAL", "*DataType: STR(32)", "*DefaultOption: \"-\""}) +
         FeatureText("Popup", {"*OEMDataType: EXTERNAL", "*Featuretype: PRINTER_PROPERTY", "*DataType: STR(32)",
                               "*DefaultOption: \"-\""});
}

TEST_F(Stores, OlderModelsFindTheMailNotificationUnderNonDev) {
  // The two model ids lie on either side of the rule: 0x835 falls back to NonDev and 0x905 does
  // not. The last row shows that the Defaults medium ignores NonDev even for 0x835.
  struct Case {
    const char* model_id;
    StoreMedium medium;
    const char* expected;
  } cases[] = {
      {"0x835", StoreMedium::PrinterData, "printer-nondev"},
      {"0x835", StoreMedium::User, "user-nondev"},
      {"0x905", StoreMedium::PrinterData, "none"},
      {"0x905", StoreMedium::User, "none"},
      {"0x835", StoreMedium::Defaults, "none"},
  };
  ASSERT_TRUE(qvtest::SetPrinterText(u"PrinterDriverData\\NonDev", u"MailNotify", u"printer-nondev"));
  // Address is planted under NonDev as a decoy: if the fallback covered more than MailNotify, the
  // loop would read "unused" instead of "-".
  ASSERT_TRUE(qvtest::SetPrinterText(u"PrinterDriverData\\NonDev", u"Address", u"unused"));
  for (const Case& c : cases) {
    // A new store for each case keeps a value loaded in an earlier case from answering.
    Qvpf::CPreservation_UserInfo_DocProp store;
    Init(store, UserInfoFeatures(c.model_id), "EXTERNAL", "DOC_PROPERTY");
    // The per-user value outlives its iteration, so the later rows run with both NonDev values
    // present and still have to answer "none".
    if (c.medium == StoreMedium::User) SetUserText(Qvpf::kNonDevSubKey, u"MailNotify", u"user-nondev");
    store.Load(printer_.get(), c.medium, SettingsKind::PrintingPreferences);
    EXPECT_EQ(Get(store, "MailNotify"), c.expected) << c.model_id << " " << static_cast<int>(c.medium);
    EXPECT_EQ(Get(store, "Address"), "-");  // only MailNotify is looked for under NonDev
  }
  // "UserInfo" comes first when it holds the value.
  ASSERT_TRUE(qvtest::SetPrinterText(u"PrinterDriverData\\UserInfo", u"MailNotify", u"printer-userinfo"));
  Qvpf::CPreservation_UserInfo_DocProp store;
  Init(store, UserInfoFeatures("0x835"), "EXTERNAL", "DOC_PROPERTY");
  // Printer data still holds "printer-nondev" from the start of the test, so both places have a
  // value and the order of lookup decides.
  store.Load(printer_.get(), StoreMedium::PrinterData, SettingsKind::PrintingDefaults);
  EXPECT_EQ(Get(store, "MailNotify"), "printer-userinfo");
  EXPECT_EQ(store.FindValue("Popup"), nullptr);  // another store's
}

TEST_F(Stores, UserInformationReadsPerUserThenPrinterDataThenTheDefault) {
  Qvpf::CPreservation_UserInfo_UserOnly store;
  Init(store, UserInfoFeatures("0x835"), "EXTERNAL", "PRINTER_PROPERTY");
  ASSERT_TRUE(qvtest::SetPrinterText(u"PrinterDriverData\\UserInfo", u"Popup", u"printer"));
  // Code 0 reads nothing: the block stays.
  ASSERT_EQ(store.SetValue({}, "Popup", "block"), S_OK);
  store.Load(printer_.get(), StoreMedium::PrinterData, SettingsKind::Upgrade);
  EXPECT_EQ(Get(store, "Popup"), "block");
  // State 3 means nothing was loaded or set since the last reset. The Upgrade load dropped the
  // state left by SetValue, and a medium that gives no answer does not change it.
  EXPECT_EQ(store.GetValueState("Popup"), 3);
  // Code 1: the per-user value is missing, printer data has it.
  store.Load(printer_.get(), StoreMedium::User, SettingsKind::PrintingPreferences);
  EXPECT_EQ(Get(store, "Popup"), "printer");
  // A value found through the printer data fallback counts as read from the medium, just like a
  // per-user one.
  EXPECT_EQ(store.GetLoadState(), Qvpf::kLoadStateMedium);
  SetUserText(Qvpf::kUserInfoSubKey, u"Popup", u"user");
  // The medium is the same as before, so kind Upgrade is needed to drop the loaded "printer";
  // another kind would keep it.
  store.Load(printer_.get(), StoreMedium::User, SettingsKind::Upgrade);
  EXPECT_EQ(Get(store, "Popup"), "user");
  // Neither: the default, and the load state 0 until a load of kind Upgrade.
  ASSERT_TRUE(plat::registry::DeleteKey(qvtest::UserKey(printer_.get(), Qvpf::kUserInfoSubKey)));
  ASSERT_TRUE(Qvpf::DeletePrinterDataValue(printer_.get(), Qvpf::kUserInfoSubKey, u"Popup"));
  store.Load(printer_.get(), StoreMedium::User, SettingsKind::Upgrade);
  EXPECT_EQ(Get(store, "Popup"), "-");
  EXPECT_EQ(store.GetLoadState(), Qvpf::kLoadStateDefault);
  // Passing through another medium resets the values, but the store's load state stays at 0
  // because neither load is of kind Upgrade.
  store.Load(printer_.get(), StoreMedium::Favorite, SettingsKind::PrintingPreferences);
  store.Load(printer_.get(), StoreMedium::User, SettingsKind::PrintingPreferences);
  // Written after Load but before the first read, and still seen, because the value is fetched on
  // demand. It comes from the medium, yet its state is 0, taken from the store's load state.
  SetUserText(Qvpf::kUserInfoSubKey, u"Popup", u"user2");
  EXPECT_EQ(Get(store, "Popup"), "user2");
  EXPECT_EQ(store.GetValueState("Popup"), Qvpf::kLoadStateDefault);
  store.Load(printer_.get(), StoreMedium::User, SettingsKind::Upgrade);
  EXPECT_EQ(store.GetLoadState(), 3);

  // Saving writes under "UserInfo" in printer data (0) or per user (1).
  ASSERT_EQ(store.SetValue({}, "Popup", "saved"), S_OK);
  store.Save(printer_.get(), StoreMedium::PrinterData);
  EXPECT_EQ(qvtest::PrinterValue(u"PrinterDriverData\\UserInfo", u"Popup")->AsString(), u"saved");
  ASSERT_EQ(store.SetValue({}, "Popup", "mine"), S_OK);
  store.Save(printer_.get(), StoreMedium::User);
  EXPECT_EQ(qvtest::UserText(printer_.get(), Qvpf::kUserInfoSubKey, u"Popup"), u"mine");
  std::string text;
  // Asks the Defaults medium directly, bypassing the block, which holds "mine" at this point.
  EXPECT_TRUE(store.ReadFromMedium(StoreMedium::Defaults, "Popup", text));
  EXPECT_EQ(text, "-");
}

TEST_F(Stores, TemporaryValuesStartFromTheirDefaults) {
  Qvpf::CPreservation_Temp store;
  Init(store,
       FeatureText("SettingName", {"*OEMDataType: TEMPORARY", "*DataType: STR(64)", "*DefaultOption: \"\""}) +
           FeatureText(
               "Mode",
               {"*OEMDataType: TEMPORARY", "*InputType: PickOne", "*GPDKeywordMap: Mode", "*DefaultOption: Fast"},
               {"Fast", "Slow"}),
       "TEMPORARY");
  store.Load(printer_.get(), StoreMedium::None, SettingsKind::Upgrade);
  ASSERT_EQ(store.SetValue({}, "Mode", "Slow"), S_OK);
  EXPECT_EQ(Get(store, "SettingName"), "");
  EXPECT_EQ(Get(store, "Mode"), "Slow");
  ASSERT_EQ(store.SetValue({}, "SettingName", "Fav 1"), S_OK);
  EXPECT_EQ(Get(store, "SettingName"), "Fav 1");
  // Printer data accepts the write and reports success, but nothing is stored there, as the check
  // after Save shows. The per-user medium refuses it.
  EXPECT_TRUE(store.WriteToMedium(StoreMedium::PrinterData, "Mode", "Slow"));
  EXPECT_FALSE(store.WriteToMedium(StoreMedium::User, "Mode", "Slow"));
  store.Save(printer_.get(), StoreMedium::PrinterData);
  EXPECT_FALSE(qvtest::PrinterValue(u"PrinterDriverData", u"Mode"));
  std::string text;
  EXPECT_FALSE(store.ReadFromMedium(StoreMedium::PrinterData, "Mode", text));
}

// One text value and one of four bytes, which the settings carry as eight hex digits.
std::string NonDevFeatures() {
  return FeatureText("Summary", {"*OEMDataType: OEMDM", "*DataType: STR(32)", "*DefaultOption: \"dflt\""}) +
         FeatureText("SpecialPagesSummary", {"*OEMDataType: OEMDM", "*DataType: BYTE(4)", "*DefaultOption: 00000000"});
}

TEST_F(Stores, PerUserNonDevValuesCountOnlyAsPrinterPreferences) {
  Qvpf::CPreservation_NonDev store;
  Init(store, NonDevFeatures(), "OEMDM");
  ASSERT_TRUE(qvtest::SetPrinterText(u"PrinterDriverData\\NonDev", u"Summary", u"printer"));
  SetUserText(Qvpf::kNonDevSubKey, u"Summary", u"user");
  // Both places hold a value, so the answer names its source. The lower-case "true" shows that the
  // property is compared exactly.
  struct Case {
    const char16_t* preference;  // null: no property
    const char* expected;
  } cases[] = {{u"True", "user"}, {u"False", "printer"}, {nullptr, "printer"}, {u"true", "printer"}};
  for (const Case& c : cases) {
    Qvpf::CPreservation_NonDev reader;
    Init(reader, NonDevFeatures(), "OEMDM");
    if (c.preference) reader.SetProperty(Qvpf::kPropertyPrinterPreference, c.preference);
    reader.Load(printer_.get(), StoreMedium::User, SettingsKind::PrintingPreferences);
    EXPECT_EQ(Get(reader, "Summary"), c.expected) << (c.preference ? plat::ToUtf8(c.preference) : "none");
  }
  // The per-user values are read once between two loads.
  store.SetProperty(Qvpf::kPropertyPrinterPreference, u"True");
  store.Load(printer_.get(), StoreMedium::User, SettingsKind::PrintingPreferences);
  EXPECT_EQ(Get(store, "Summary"), "user");
  SetUserText(Qvpf::kNonDevSubKey, u"Summary", u"changed");
  // Leaving the medium and coming back resets the value, so the next Get has to look it up again.
  // It still finds "user" because the per-user values read earlier are kept until the next Load.
  store.SetMedium(StoreMedium::Favorite);
  store.SetMedium(StoreMedium::User);
  EXPECT_EQ(Get(store, "Summary"), "user");
  store.Load(printer_.get(), StoreMedium::User, SettingsKind::PrintingPreferences);
  // Load discarded the kept per-user values, but selecting the same medium leaves a loaded value
  // alone; the detour through None makes Get read again.
  store.SetMedium(StoreMedium::None);
  store.SetMedium(StoreMedium::User);
  EXPECT_EQ(Get(store, "Summary"), "changed");
}

TEST_F(Stores, SpecialPagesSummaryIsBinaryInPrinterDataAndMigratesOnce) {
  ASSERT_TRUE(qvtest::SetPrinterText(u"PrinterDriverData\\NonDev", u"SpecialPagesSummary", u"0a0b0c0d"));
  Qvpf::CPreservation_NonDev store;
  // Migration happens inside Initialize, so the old text has to be in printer data before this
  // call.
  Init(store, NonDevFeatures(), "OEMDM", nullptr, nullptr, 77);  // the id is not current: migration
  auto migrated = qvtest::PrinterValue(u"PrinterDriverData\\NonDev", u"SpecialPagesSummary_Ex");
  ASSERT_TRUE(migrated);
  EXPECT_EQ(migrated->type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(migrated->data, (std::vector<BYTE>{0x0A, 0x0B, 0x0C, 0x0D}));
  EXPECT_FALSE(qvtest::PrinterValue(u"PrinterDriverData\\NonDev", u"SpecialPagesSummary"));
  store.Load(printer_.get(), StoreMedium::PrinterData, SettingsKind::PrintingDefaults);
  EXPECT_EQ(Get(store, "SpecialPagesSummary"), "0a0b0c0d");

  ASSERT_EQ(store.SetValue({}, "SpecialPagesSummary", "01ff0203"), S_OK);
  store.Save(printer_.get(), StoreMedium::PrinterData);
  EXPECT_EQ(qvtest::PrinterValue(u"PrinterDriverData\\NonDev", u"SpecialPagesSummary_Ex")->data,
            (std::vector<BYTE>{0x01, 0xFF, 0x02, 0x03}));
  // Summary was never set or stored, so Save had to load it first and wrote its default.
  EXPECT_EQ(qvtest::PrinterValue(u"PrinterDriverData\\NonDev", u"Summary")->AsString(), u"dflt");
  EXPECT_FALSE(store.WritePrinterValue(Qvpf::kNonDevSubKey, u"SpecialPagesSummary", u""));
  EXPECT_FALSE(store.WritePrinterValue(Qvpf::kNonDevSubKey, u"SpecialPagesSummary", u"zz"));

  // A text that cannot be converted stays where it is.
  Qvpf::CFeatureDataCache().SetFeatureDataCache(printer_.get(), u"FeatureDataCache_NonDev", nullptr, 0);
  ASSERT_TRUE(Qvpf::DeletePrinterDataValue(printer_.get(), Qvpf::kNonDevSubKey, u"SpecialPagesSummary_Ex"));
  ASSERT_TRUE(qvtest::SetPrinterText(u"PrinterDriverData\\NonDev", u"SpecialPagesSummary", u"not hex"));
  Qvpf::CPreservation_NonDev again;
  // Another hash makes the layout out of date again, so the migration is tried a second time and
  // meets a text that is not hex.
  Init(again, NonDevFeatures(), "OEMDM", nullptr, nullptr, 78);
  EXPECT_FALSE(qvtest::PrinterValue(u"PrinterDriverData\\NonDev", u"SpecialPagesSummary_Ex"));
  EXPECT_EQ(qvtest::PrinterValue(u"PrinterDriverData\\NonDev", u"SpecialPagesSummary")->AsString(), u"not hex");

  // An empty binary value counts as absent: the text value, then the default.
  plat::spooler::SetPrinterData(qvtest::kStorePrinterName, u"PrinterDriverData\\NonDev", u"SpecialPagesSummary_Ex",
                                REG_BINARY, {});
  std::u16string text;
  // Reads printer data directly, without the block. The old text comes back as it stands, with no
  // check that it is hex.
  ASSERT_TRUE(store.ReadPrinterValue(Qvpf::kNonDevSubKey, u"SpecialPagesSummary", text));
  EXPECT_EQ(text, u"not hex");
  ASSERT_TRUE(Qvpf::DeletePrinterDataValue(printer_.get(), Qvpf::kNonDevSubKey, u"SpecialPagesSummary"));
  // With both values gone the read still succeeds, because the description's default answers.
  ASSERT_TRUE(store.ReadPrinterValue(Qvpf::kNonDevSubKey, u"SpecialPagesSummary", text));
  EXPECT_EQ(text, u"00000000");
}

TEST_F(Stores, NonDevFavoritesAndDefaults) {
  Qvpf::CPreservation_NonDev store;
  Init(store, NonDevFeatures(), "OEMDM");
  ASSERT_EQ(store.SetValue({}, "Summary", "fav"), S_OK);
  EXPECT_FALSE(store.WriteToMedium(StoreMedium::Favorite, "Summary", "fav"));  // no "SettingName"
  store.SetProperty(Qvpf::kPropertySettingName, u"F");
  store.Save(printer_.get(), StoreMedium::Favorite);
  EXPECT_EQ(qvtest::UserText(printer_.get(), Qvpf::GetFavoriteRegKeyName(u"F"), u"Summary"), u"fav");
  // PrinterPreference is not set here: per-user values are written without it, although reading
  // them back depends on it.
  store.Save(printer_.get(), StoreMedium::User);
  EXPECT_EQ(qvtest::UserText(printer_.get(), Qvpf::kNonDevSubKey, u"Summary"), u"fav");
  std::string text;
  ASSERT_TRUE(store.ReadFromMedium(StoreMedium::Defaults, "Summary", text));
  EXPECT_EQ(text, "dflt");
  EXPECT_FALSE(store.ReadFromMedium(StoreMedium::Package, "Summary", text));
}

}  // namespace
