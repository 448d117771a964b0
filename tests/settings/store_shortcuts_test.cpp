// The shortcuts of the settings stores, each beside the plain way it
// replaces: defaults copied from the bytes each default wrote alone (kept for
// every store of the same entries), and the saves of the temporary and
// devmode stores, which write no medium but a favourite and so only load the
// values not loaded yet; and the stores' keyword index beside a plain map.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "settings/preservation_stores.h"
#include "settings/store_test_util.h"

namespace {

using Qvpf::CPreservation;
using Qvpf::SettingsKind;
using Qvpf::StoreMedium;
using qvtest::FeatureText;

// Features of every kind of value, for the words `oem` (a PickOne whose
// default is its second option, numbers, a flag, texts and bytes, and a
// PickOne whose default is none of its options, which is never written).
std::string MixedFeatures(const char* oem, const std::string& prefix = "") {
  const std::string type = std::string("*OEMDataType: ") + oem;
  return FeatureText(prefix + "Copies", {type, "*DataType: WORD", "*DefaultOption: 7", "*DMOrder: 2"}) +
         FeatureText(prefix + "Mode", {type, "*InputType: PickOne", "*DefaultOption: Slow", "*DMOrder: 1"},
                     {"Fast", "Slow", "Best"}) +
         FeatureText(prefix + "Name", {type, "*DataType: STR(8)", "*DefaultOption: \"ab\""}) +
         FeatureText(prefix + "Flag", {type, "*DataType: BOOL", "*DefaultOption: True"}) +
         FeatureText(prefix + "Shift", {type, "*DataType: LONG", "*DefaultOption: -2"}) +
         FeatureText(prefix + "Pattern", {type, "*DataType: BYTE(4)", "*DefaultOption: 0A0B0C0D"}) +
         FeatureText(prefix + "Empty", {type, "*DataType: STR(4)", "*DefaultOption: \"\""}) +
         FeatureText(prefix + "Broken", {type, "*InputType: PickOne", "*DefaultOption: Gone"}, {"One", "Two"});
}

class StoreShortcuts : public ::testing::Test {
 protected:
  // A store of `T` over the description, with a zeroed block of its own.
  template <class T>
  std::unique_ptr<T> Make(Qvpf::CDeviceDescription_PlugIn* description, const char* oem, DWORD extra = 0) {
    auto store = std::make_unique<T>();
    EXPECT_TRUE(store->Initialize(description, printer_.get(), oem, nullptr, nullptr, false));
    blocks_.push_back(std::make_unique<std::vector<BYTE>>(std::size_t{store->GetDataSize()} + extra, 0));
    EXPECT_TRUE(store->SetBlock(blocks_.back()->data(), static_cast<DWORD>(blocks_.back()->size())));
    return store;
  }
  static std::vector<BYTE> Bytes(const CPreservation& store) {
    const std::span<BYTE> block = store.GetBlock();
    return {block.begin(), block.end()};
  }
  static std::vector<BYTE> ValueBytes(const CPreservation& store, const char* keyword) {
    auto it = store.Values().find(keyword);
    if (it == store.Values().end()) return {};
    const std::span<BYTE> block = store.GetBlock();
    return {block.begin() + it->second->GetOffset(), block.begin() + it->second->GetOffset() + it->second->GetSize()};
  }
  static std::vector<int> States(const CPreservation& store) {
    std::vector<int> states;
    for (const auto& [keyword, value] : store.Values()) states.push_back(value->GetState());
    return states;
  }

  qvtest::TestPrinter printer_;
  std::vector<std::unique_ptr<std::vector<BYTE>>> blocks_;
};

TEST_F(StoreShortcuts, KeptDefaultsAreTheBytesEachDefaultWrites) {
  auto description = qvtest::MakeDescription(MixedFeatures("TEMPORARY"));
  auto first = Make<Qvpf::CPreservation_Temp>(description.get(), "TEMPORARY");
  first->WriteDefaults();  // works them out and keeps them
  auto second = Make<Qvpf::CPreservation_Temp>(description.get(), "TEMPORARY");
  second->WriteDefaults();  // copies them
  ASSERT_EQ(second->Values().size(), 8u);
  auto plain = Make<Qvpf::CPreservation_Temp>(description.get(), "TEMPORARY");
  plain->WriteEachDefault();
  EXPECT_EQ(Bytes(*second), Bytes(*plain));
  EXPECT_EQ(Bytes(*first), Bytes(*plain));

  // Each value's bytes, worked out from the defaults above.
  EXPECT_EQ(ValueBytes(*second, "Copies"), (std::vector<BYTE>{7, 0}));
  const std::vector<BYTE> mode = ValueBytes(*second, "Mode");  // "Slow": number 2
  ASSERT_FALSE(mode.empty());
  EXPECT_EQ(mode[0], 2);
  for (std::size_t i = 1; i < mode.size(); ++i) EXPECT_EQ(mode[i], 0) << i;
  EXPECT_EQ(ValueBytes(*second, "Name"), (std::vector<BYTE>{'a', 0, 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ValueBytes(*second, "Shift"), (std::vector<BYTE>{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(ValueBytes(*second, "Pattern"), (std::vector<BYTE>{0x0A, 0x0B, 0x0C, 0x0D}));
  const std::vector<BYTE> flag = ValueBytes(*second, "Flag");
  ASSERT_FALSE(flag.empty());
  EXPECT_EQ(flag[0], 1);
  const std::vector<BYTE> broken = ValueBytes(*second, "Broken");
  EXPECT_EQ(broken, std::vector<BYTE>(broken.size(), 0));
  // The states stay "not loaded", as value by value.
  EXPECT_EQ(States(*second), States(*plain));
  const char* text = nullptr;
  ASSERT_EQ(second->GetValue({}, "Mode", &text), S_OK);
  EXPECT_STREQ(text, "Slow");
}

TEST_F(StoreShortcuts, DefaultsOverWrittenBytesOrOtherSizesAreWrittenValueByValue) {
  auto description = qvtest::MakeDescription(MixedFeatures("TEMPORARY"));
  Make<Qvpf::CPreservation_Temp>(description.get(), "TEMPORARY")->WriteDefaults();

  // A block that is not zeroed: only the values' bytes change.
  auto used = Make<Qvpf::CPreservation_Temp>(description.get(), "TEMPORARY", 4);
  auto plain = Make<Qvpf::CPreservation_Temp>(description.get(), "TEMPORARY", 4);
  for (auto* store : {used.get(), plain.get()}) {
    for (BYTE& b : store->GetBlock()) b = 0x5A;
  }
  used->WriteDefaults();
  plain->WriteEachDefault();
  EXPECT_EQ(Bytes(*used), Bytes(*plain));
  EXPECT_EQ(Bytes(*used).back(), 0x5A);  // beyond every value
  EXPECT_EQ(ValueBytes(*used, "Copies"), (std::vector<BYTE>{7, 0}));

  // A larger zeroed block than the one kept: its own bytes.
  auto larger = Make<Qvpf::CPreservation_Temp>(description.get(), "TEMPORARY", 8);
  auto larger_plain = Make<Qvpf::CPreservation_Temp>(description.get(), "TEMPORARY", 8);
  larger->WriteDefaults();
  larger_plain->WriteEachDefault();
  EXPECT_EQ(Bytes(*larger), Bytes(*larger_plain));
  larger->WriteDefaults();  // now copied
  EXPECT_EQ(Bytes(*larger), Bytes(*larger_plain));
}

TEST_F(StoreShortcuts, StoresOfOtherEntriesKeepTheirOwnDefaults) {
  // The same features in another store's words, and another description.
  auto description = qvtest::MakeDescription(MixedFeatures("TEMPORARY") + MixedFeatures("OEMDM_MUST", "Dm"));
  auto temp = Make<Qvpf::CPreservation_Temp>(description.get(), "TEMPORARY");
  auto devmode = Make<Qvpf::CPreservation_Devmode>(description.get(), "OEMDM_MUST");
  temp->WriteDefaults();
  devmode->WriteDefaults();
  auto devmode_plain = Make<Qvpf::CPreservation_Devmode>(description.get(), "OEMDM_MUST");
  devmode_plain->WriteEachDefault();
  EXPECT_EQ(Bytes(*devmode), Bytes(*devmode_plain));
  // "*DMOrder:" puts Mode before Copies in the devmode store's block.
  EXPECT_LT(devmode->FindValue("DmMode")->GetOffset(), devmode->FindValue("DmCopies")->GetOffset());

  auto other = qvtest::MakeDescription(
      FeatureText("Copies", {"*OEMDataType: TEMPORARY", "*DataType: WORD", "*DefaultOption: 9"}));
  auto other_temp = Make<Qvpf::CPreservation_Temp>(other.get(), "TEMPORARY");
  other_temp->WriteDefaults();
  EXPECT_EQ(ValueBytes(*other_temp, "Copies"), (std::vector<BYTE>{9, 0}));
}

// Two stores driven alike: the one's save as it is, the other's through the
// base's plain loop.  They must end alike: block, value states, load state.
template <class T>
void ExpectSavesAlike(T& shortcut, T& plain, StoreMedium code, HANDLE printer) {
  shortcut.Save(printer, code);
  plain.CPreservation::Save(printer, code);
  const std::span<BYTE> a = shortcut.GetBlock(), b = plain.GetBlock();
  EXPECT_EQ(std::vector<BYTE>(a.begin(), a.end()), std::vector<BYTE>(b.begin(), b.end()));
  for (const auto& [keyword, value] : plain.Values()) {
    EXPECT_EQ(shortcut.FindValue(keyword)->GetState(), value->GetState()) << keyword;
  }
  EXPECT_EQ(shortcut.GetLoadState(), plain.GetLoadState());
}

TEST_F(StoreShortcuts, TemporarySavesLoadAsThePlainSave) {
  auto description = qvtest::MakeDescription(MixedFeatures("TEMPORARY"));
  for (StoreMedium medium : {StoreMedium::None, StoreMedium::PrinterData, StoreMedium::Defaults}) {
    for (StoreMedium code : {StoreMedium::None, StoreMedium::PrinterData, StoreMedium::User, StoreMedium::Package}) {
      auto shortcut = Make<Qvpf::CPreservation_Temp>(description.get(), "TEMPORARY");
      auto plain = Make<Qvpf::CPreservation_Temp>(description.get(), "TEMPORARY");
      for (auto* store : {shortcut.get(), plain.get()}) {
        store->WriteDefaults();
        store->Load(printer_.get(), medium, SettingsKind::Upgrade);
        // Bytes changed behind the values (their states stay), one value set.
        std::map<std::string, std::u16string> given{{"Copies", u"3"}, {"Name", u"xy"}};
        store->ApplyValues(given);
        ASSERT_EQ(store->SetValue({}, "Mode", "Best"), S_OK);
      }
      ExpectSavesAlike(*shortcut, *plain, code, printer_.get());
      // A second save, with every value loaded.
      ExpectSavesAlike(*shortcut, *plain, code, printer_.get());
      if (medium == StoreMedium::None) {
        // The defaults came back over the changed bytes; the set value stays.
        EXPECT_EQ(ValueBytes(*shortcut, "Copies"), (std::vector<BYTE>{7, 0}));
        const char* text = nullptr;
        ASSERT_EQ(shortcut->GetValue({}, "Mode", &text), S_OK);
        EXPECT_STREQ(text, "Best");
        EXPECT_EQ(shortcut->GetValueState("Copies"), Qvpf::kLoadStateDefault);
        EXPECT_EQ(shortcut->GetValueState("Broken"), Qvpf::kFeatureValueNotLoaded);  // its default fails
      } else {
        EXPECT_EQ(ValueBytes(*shortcut, "Copies"), (std::vector<BYTE>{3, 0}));
        EXPECT_EQ(shortcut->GetValueState("Copies"), Qvpf::kFeatureValueNotLoaded);
      }
    }
  }
  EXPECT_TRUE(plat::registry::ValueNames(qvtest::UserKey(printer_.get())).empty());
}

TEST_F(StoreShortcuts, DevmodeSavesToOtherMediaLoadAsThePlainSave) {
  auto description = qvtest::MakeDescription(MixedFeatures("OEMDM_MUST"));
  const std::u16string favorite = Qvpf::GetFavoriteRegKeyName(u"Mine");
  ASSERT_TRUE(Qvpf::SetUserRegString(printer_.get(), favorite, u"Copies", u"5"));
  for (StoreMedium medium : {StoreMedium::None, StoreMedium::Favorite, StoreMedium::User}) {
    for (StoreMedium code : {StoreMedium::None, StoreMedium::PrinterData, StoreMedium::User}) {
      auto shortcut = Make<Qvpf::CPreservation_Devmode>(description.get(), "OEMDM_MUST");
      auto plain = Make<Qvpf::CPreservation_Devmode>(description.get(), "OEMDM_MUST");
      for (auto* store : {shortcut.get(), plain.get()}) {
        store->WriteDefaults();
        store->SetProperty(Qvpf::kPropertySettingName, u"Mine");
        store->Load(printer_.get(), medium, SettingsKind::Favorite);
        ASSERT_EQ(store->SetValue({}, "Shift", "4"), S_OK);
      }
      ExpectSavesAlike(*shortcut, *plain, code, printer_.get());
      ExpectSavesAlike(*shortcut, *plain, code, printer_.get());
      // Only the favourite is read: Copies from it, Mode its default.
      EXPECT_EQ(ValueBytes(*shortcut, "Copies"),
                (medium == StoreMedium::Favorite ? std::vector<BYTE>{5, 0} : std::vector<BYTE>{7, 0}));
    }
  }
  // Nothing was written but the value the test put there.
  EXPECT_EQ(plat::registry::ValueNames(qvtest::UserKey(printer_.get(), favorite)).size(), 1u);
  EXPECT_EQ(qvtest::UserText(printer_.get(), favorite, u"Copies"), u"5");
  for (const char16_t* name : {u"Copies", u"Mode", u"Shift"}) {
    EXPECT_EQ(qvtest::UserText(printer_.get(), u"", name), u"<none>");
  }
}

// Keywords that share long starts and lengths, short ones and the empty one:
// every one found with its own value, every other text missed, as a plain
// map answers, while the table grows from nothing and after a reserve.
TEST(KeywordIndexTable, AnswersAsAPlainMap) {
  std::vector<std::string> keywords = {"", "A", "AB", "ABC", "Copies", "CopiesEx", "Copies2"};
  for (int i = 0; i < 300; ++i) keywords.push_back("SpecialPagesSummaryFeature" + std::to_string(i));
  for (int i = 0; i < 40; ++i) keywords.push_back(std::string(static_cast<std::size_t>(i % 9), 'x') + "K" +
                                                  std::to_string(i));
  std::vector<std::unique_ptr<Qvpf::CFeatureOnDevmode>> values;
  std::map<std::string, Qvpf::CFeatureOnDevmode*> plain;
  for (bool reserve : {false, true}) {
    Qvpf::KeywordIndex index;
    EXPECT_EQ(index.Find("Copies"), nullptr);  // empty
    if (reserve) index.Reserve(keywords.size());
    plain.clear();
    values.clear();
    for (const std::string& keyword : keywords) {
      values.push_back(std::make_unique<Qvpf::CFeatureOnDevmode_any>(nullptr, Qvpf::FeatureDataCacheEntry{}));
      index.Insert(keyword, values.back().get());
      plain.emplace(keyword, values.back().get());
    }
    EXPECT_EQ(index.Size(), keywords.size());
    for (const std::string& keyword : keywords) EXPECT_EQ(index.Find(keyword), plain.at(keyword)) << keyword;
    for (const char* missing :
         {"B", "Copie", "CopiesE", "Copies3", "SpecialPagesSummaryFeature300", "SpecialPagesSummaryFeature-1",
          "SpecialPagesSummaryFeature", "xxK0", "K1"}) {
      EXPECT_EQ(index.Find(missing), nullptr) << missing;
    }
    index.Clear();
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_EQ(index.Find("Copies"), nullptr);
    index.Insert("Copies", values.front().get());
    EXPECT_EQ(index.Find("Copies"), values.front().get());
  }
}

}  // namespace
