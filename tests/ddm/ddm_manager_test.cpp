// The function-ID manager, its catalogue of "*DdmMap:" features, the
// catalogue adapter and the adapter base with its table form.
#include "ddm/device_model_mgr_ddm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/code_page_conversion.h"
#include "ddm/ddm_feature.h"
#include "ddm/ddm_test_util.h"
#include "platform/profile.h"

namespace {

using qvtest::DdmSetup;
using qvtest::FeatureText;
using qvtest::MappedFeature;

// Features chosen to meet one catalogue rule each: a repeated ID, a hexadecimal option number, a
// text, a ranged integer, a value too large for an integer, an unknown input type and an ID that
// depends on the PDL kind. The tests below expect the IDs in this order, so a new feature changes
// their lists.
std::string CatalogueText() {
  return MappedFeature("Stapling", {"*DdmMap: 326"}, {{"Off", "0"}, {"Corner", "0x11"}, {"Edge", "5"}}) +
         // The second feature with ID 326 is not catalogued.
         MappedFeature("Stapling2", {"*DdmMap: 326"}, {{"None", "7"}}) +
         FeatureText("Comment", {"*OEMDataType: OEMDM_MUST", "*DdmMap: 8200", "*InputType: Text", "*DataType: STR(32)",
                                 "*DefaultOption: short"}) +
         FeatureText("Copies", {"*OEMDataType: OEMDM_MUST", "*DdmMap: 8201", "*InputType: Integer", "*DataType: DWORD",
                                "*MinValue: 0", "*MaxValue: 999", "*DefaultOption: 12"}) +
         FeatureText("Ratio", {"*OEMDataType: OEMDM_MUST", "*DdmMap: 8202", "*InputType: Integer",
                               "*DataType: DOUBLE(2)", "*DefaultOption: 1"}) +
         // An unknown input type leaves the feature out.
         FeatureText("Odd", {"*OEMDataType: OEMDM_MUST", "*DdmMap: 8203", "*InputType: Boolean"}, {"A", "B"}) +
         MappedFeature("Network", {"*DdmMap: 8210"}, {{"Off", "0"}, {"On", "1"}});
}

// The adapters are made by the first LoadSettings, not with the manager. Until then a read by ID
// fails and the ID list is empty, which a caller has to tell apart from a device without IDs by
// asking IsDdmBuilt.
TEST(DdmManager, ByIdCallsWaitForTheFirstLoad) {
  auto setup = DdmSetup::Make(CatalogueText(), false);
  int value = 0;
  EXPECT_EQ(setup->m().GetIntegerByID(nullptr, 0, 326, &value), E_FAIL);
  EXPECT_FALSE(setup->m().IsDdmBuilt());
  std::vector<WORD> ids;
  setup->m().GetAllIDs(ids);
  EXPECT_TRUE(ids.empty());

  setup->m().LoadSettings(nullptr, Qvpf::SettingsKind::DocumentProperties, true, true);
  EXPECT_TRUE(setup->m().IsDdmBuilt());
  EXPECT_EQ(setup->m().GetCurrentStore(), Qvpf::SettingsKind::DocumentProperties);
  EXPECT_EQ(setup->Int(326), 0);
  // A second load keeps the adapters.
  const Qvpf::CDdmAdapter* first = setup->m().FindAdapter(326);
  // Pointers taken from FindAdapter stay the same over a repeated load, so the adapters must not
  // be made anew.
  setup->m().LoadSettings(nullptr, Qvpf::SettingsKind::DocumentProperties, true, true);
  EXPECT_EQ(setup->m().FindAdapter(326), first);
}

TEST(DdmManager, CatalogueMapsOptionsByTheirNumbers) {
  auto setup = DdmSetup::Make(CatalogueText());
  Qvpf::CDdmFeature* catalogue = setup->m().GetCatalogue();
  ASSERT_NE(catalogue, nullptr);
  std::vector<WORD> ids;
  catalogue->GetIDList(ids, Qvpf::kDdmTypeNone);
  // 8203 has an unknown input type; 8210 is catalogued on a PCL model.
  EXPECT_EQ(ids, (std::vector<WORD>{326, 8200, 8201, 8202, 8210}));
  // Emptied so that the comparison holds whether or not the call clears the vector itself.
  ids.clear();
  catalogue->GetIDList(ids, Qvpf::kDdmTypeInteger);
  EXPECT_EQ(ids, (std::vector<WORD>{8201, 8202}));

  // The first feature of ID 326 holds it; 0x11 is read as hexadecimal.
  setup->Set("Stapling", "Corner");
  EXPECT_EQ(setup->Int(326), 17);
  EXPECT_EQ(setup->SetInt(326, 5), S_OK);
  EXPECT_EQ(setup->Option("Stapling"), "Edge");
  // The value 7 exists in "Stapling2" alone. That feature lost the ID to "Stapling", so the write
  // finds no option and leaves "Edge" in place.
  EXPECT_EQ(setup->SetInt(326, 7), E_FAIL);  // an option of the second feature
  EXPECT_EQ(setup->Option("Stapling"), "Edge");
  // The values come in the order of the options in the description and are not sorted.
  EXPECT_EQ(setup->Values(326), (std::vector<int>{0, 17, 5}));

  // Integers are decimal texts; the list is the range.
  EXPECT_EQ(setup->Int(8201), 12);
  EXPECT_EQ(setup->SetInt(8201, 40), S_OK);
  EXPECT_EQ(setup->Option("Copies"), "40");
  // Two entries, the lowest and the highest value, and not a list of single choices as for an
  // option feature.
  EXPECT_EQ(setup->Values(8201), (std::vector<int>{0, 999}));
  // Eight bytes do not fit an integer.
  EXPECT_EQ(setup->Int(8202), -999999);

  int kind = 5;
  EXPECT_EQ(setup->m().GetDataTypeByID(8200, &kind), 32);
  EXPECT_EQ(kind, Qvpf::kDdmKindString);
  EXPECT_EQ(setup->m().GetDataTypeByID(8201, &kind), 4);
  EXPECT_EQ(kind, Qvpf::kDdmKindInteger);
  // Set again to show that an unknown ID returns size 0 and leaves the caller's variable
  // untouched.
  kind = 5;
  EXPECT_EQ(setup->m().GetDataTypeByID(9999, &kind), 0);
  EXPECT_EQ(kind, 5);
  std::string feature;
  int type = 0;
  int bytes = 0;
  ASSERT_TRUE(catalogue->GetFeatureInfo(8200, feature, &type, &bytes));
  EXPECT_EQ(feature, "Comment");
  // GetFeatureInfo counts bytes where GetDataTypeByID counts characters: 32 characters of two
  // bytes each make 64.
  EXPECT_EQ(bytes, 64);
  ASSERT_TRUE(catalogue->GetFeatureInfo(8202, feature, &type, &bytes));
  // DOUBLE(2) holds two values of eight bytes.
  EXPECT_EQ(bytes, 16);
}

TEST(DdmManager, PostScriptLeavesId8210Out) {
  auto setup = DdmSetup::Make(CatalogueText() + qvtest::PickFeature("PDLKind", {"PS", "PCL"}));
  // The catalogue reads "PDLKind" when it is made: make a PostScript one.
  setup->Set("PDLKind", "PS");
  // Made by hand after the kind is set, because a catalogue made earlier would keep the kind it
  // read then.
  Qvpf::CDdmFeature catalogue(setup->manager.get());
  std::vector<WORD> ids;
  catalogue.GetIDList(ids, Qvpf::kDdmTypeNone);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 8210), 0);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 326), 1);
}

// The catalogue is read once per description and PDL kind: later catalogues
// of the description answer as the first, and a change of kind reads the
// other one.
TEST(DdmManager, LaterCataloguesAnswerAsTheFirst) {
  auto setup = DdmSetup::Make(CatalogueText() + qvtest::PickFeature("PDLKind", {"PCL", "PS"}));
  setup->Set("PDLKind", "PCL");
  // Makes a new catalogue on each call, so the lists compared below come from separate objects
  // that share the kept reading.
  const auto ids_of = [&](int type) {
    Qvpf::CDdmFeature catalogue(setup->manager.get());
    std::vector<WORD> ids;
    catalogue.GetIDList(ids, type);
    return ids;
  };
  const std::vector<WORD> pcl = {326, 8200, 8201, 8202, 8210};
  // Both rounds ask the same questions, so an answer that was right at first and changed on reuse
  // would fail in round 1.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(ids_of(Qvpf::kDdmTypeNone), pcl) << round;
    EXPECT_EQ(ids_of(Qvpf::kDdmTypeInteger), (std::vector<WORD>{8201, 8202})) << round;
    EXPECT_EQ(ids_of(Qvpf::kDdmTypeText), (std::vector<WORD>{8200})) << round;
    Qvpf::CDdmFeature catalogue(setup->manager.get());
    std::string feature;
    int type = -1;
    int bytes = 0;
    ASSERT_TRUE(catalogue.GetFeatureInfo(326, feature, &type, &bytes));
    EXPECT_EQ(feature, "Stapling");  // the first feature of the ID
    EXPECT_EQ(type, Qvpf::kDdmTypePickOne);
    EXPECT_EQ(bytes, 4);
    ASSERT_TRUE(catalogue.GetFeatureInfo(8200, feature, &type, &bytes));
    EXPECT_EQ(feature, "Comment");
    EXPECT_EQ(bytes, 64);
    EXPECT_FALSE(catalogue.GetFeatureInfo(8203, feature, &type, &bytes));
  }
  // The reading kept for one kind must not answer for another: ID 8210 goes under "PS" and comes
  // back under "PCL".
  setup->Set("PDLKind", "PS");
  EXPECT_EQ(ids_of(Qvpf::kDdmTypeNone), (std::vector<WORD>{326, 8200, 8201, 8202}));
  setup->Set("PDLKind", "PCL");
  EXPECT_EQ(ids_of(Qvpf::kDdmTypeNone), pcl);
}

TEST(DdmManager, StringsKeepTheirBufferRules) {
  auto setup = DdmSetup::Make(CatalogueText());
  Qvpf::CDeviceModelMgrDdm& m = setup->m();
  char buffer[64];
  DWORD length = 0;
  // The failing call still reports the size the buffer needs, so a caller can ask with length 0
  // first and then allocate.
  EXPECT_EQ(m.GetStringBufferByID(nullptr, 0, 8200, buffer, &length), E_FAIL);
  EXPECT_EQ(length, 32u);

  // The adapter takes 32 characters; the store keeps 31 of them and a terminator.
  const std::string thirty_two(32, 'x');
  EXPECT_EQ(m.SetStringByID(nullptr, 0, 8200, thirty_two.c_str(), 32), S_OK);
  EXPECT_EQ(setup->Option("Comment"), std::string(31, 'x'));
  const std::string thirty_three(33, 'y');
  EXPECT_EQ(m.SetStringByID(nullptr, 0, 8200, thirty_three.c_str(), 33), E_FAIL);
  EXPECT_EQ(setup->Option("Comment"), std::string(31, 'x'));
  // The length argument is checked; the whole text is passed on.
  EXPECT_EQ(m.SetStringByID(nullptr, 0, 8200, "abcdef", 3), S_OK);
  EXPECT_EQ(setup->Option("Comment"), "abcdef");

  // A text longer than the buffer in the ANSI code page comes back cut at a
  // character boundary, with its terminator.
  plat::SystemProfile profile = plat::GetSystemProfile();
  // In code page 932 the character 0x65E5 takes two bytes, so the 20 characters stored below need
  // 40 bytes and cannot fit in 32.
  profile.ansi_code_page = 932;
  plat::SetSystemProfile(profile);
  EXPECT_EQ(m.SetOptionW("Comment", std::u16string(20, 0x65E5)), S_OK);
  // Filled with a letter so that a missing terminator would show up in the length measured below.
  std::memset(buffer, 'z', sizeof buffer);
  length = 32;
  EXPECT_EQ(m.GetStringBufferByID(nullptr, 0, 8200, buffer, &length), S_OK);
  // Fifteen characters take 30 bytes and leave room for the terminator; a sixteenth would fill all
  // 32.
  EXPECT_EQ(std::strlen(buffer), 30u);
  EXPECT_EQ(Qvpf::AnsiToWide(buffer), std::u16string(15, 0x65E5));
  EXPECT_EQ(length, 32u);
  // The code page is shared by the whole process, so it is changed again before the text calls
  // that follow.
  profile.ansi_code_page = 1252;
  plat::SetSystemProfile(profile);
  EXPECT_EQ(m.SetStringByID(nullptr, 0, 8200, "abcdef", 6), S_OK);

  const WCHAR* first = nullptr;
  const WCHAR* second = nullptr;
  ASSERT_EQ(m.GetStringByID(nullptr, 0, 8200, &first), S_OK);
  ASSERT_EQ(m.GetStringByID(nullptr, 0, 8200, &second), S_OK);
  // Compares the addresses and not the texts: reading an unchanged text twice must give the same
  // pointer, so a caller's first pointer survives the second read.
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::u16string(first), u"abcdef");
  // Not a text.
  EXPECT_EQ(m.GetStringByID(nullptr, 0, 326, &first), E_FAIL);
}

// No feature here has a "*DdmMap:" line. The catalogue still counts as filled, so an empty list
// must not be taken as a sign that it has yet to be read.
TEST(DdmManager, EmptyCatalogueIsFilledOnce) {
  auto setup = DdmSetup::Make(qvtest::PickFeature("Stapling", {"Off", "On"}));
  Qvpf::CDdmFeature* catalogue = setup->m().GetCatalogue();
  ASSERT_NE(catalogue, nullptr);
  EXPECT_TRUE(catalogue->IsFilled());
  std::vector<WORD> ids;
  catalogue->GetIDList(ids, Qvpf::kDdmTypeNone);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(setup->Int(8200), -999999);
}

// A font is stored in its wide form, which takes 92 bytes: 28 for the numeric fields and 64 for 32
// wide characters of the face name. The ANSI calls convert on the way in and out, so a font
// written in one form can be read in the other.
TEST(DdmManager, LogFontsCrossAsStoredStructures) {
  auto setup =
      DdmSetup::Make(FeatureText("HeaderFont", {"*OEMDataType: OEMDM_MUST", "*DdmMap: 8300", "*InputType: Logfont",
                                                "*DataType: BYTE(92)", "*DefaultOption: 00"}) +
                     FeatureText("SmallFont", {"*OEMDataType: OEMDM_MUST", "*DdmMap: 8301", "*InputType: Logfont",
                                               "*DataType: BYTE(60)", "*DefaultOption: 00"}));
  Qvpf::CDeviceModelMgrDdm& m = setup->m();
  LOGFONTA ansi{};
  ansi.lfHeight = -24;
  ansi.lfWeight = 700;
  ansi.lfItalic = 1;
  ansi.lfCharSet = 128;
  // Six bytes, the five letters and the terminator.
  std::memcpy(ansi.lfFaceName, "Arial", 6);
  ASSERT_EQ(m.SetLogFontByID(8300, &ansi), S_OK);
  LOGFONTW wide{};
  ASSERT_EQ(m.GetLogFontWByID(8300, &wide), S_OK);
  EXPECT_EQ(wide.lfHeight, -24);
  EXPECT_EQ(wide.lfWeight, 700);
  EXPECT_EQ(wide.lfItalic, 1);
  EXPECT_EQ(wide.lfCharSet, 128);
  EXPECT_EQ(std::u16string(wide.lfFaceName), u"Arial");

  // A face name of 31 wide characters is cut to 31 bytes in the ANSI form.
  for (int i = 0; i < 31; ++i) wide.lfFaceName[i] = u'a' + static_cast<char16_t>(i % 26);
  wide.lfFaceName[31] = 0;
  ASSERT_EQ(m.SetLogFontWByID(8300, &wide), S_OK);
  LOGFONTA back{};
  ASSERT_EQ(m.GetLogFontByID(8300, &back), S_OK);
  EXPECT_EQ(std::strlen(back.lfFaceName), 31u);
  EXPECT_EQ(back.lfHeight, -24);

  // Another stored size holds no font.
  EXPECT_EQ(m.SetLogFontWByID(8301, &wide), E_FAIL);
  EXPECT_EQ(m.GetLogFontWByID(8301, &wide), E_FAIL);
  int kind = 0;
  // The type query reports the ANSI size, 28 + 32 = 60, although 92 bytes are stored.
  EXPECT_EQ(m.GetDataTypeByID(8300, &kind), 60);
  EXPECT_EQ(kind, Qvpf::kDdmKindLogfont);
  // Not a font.
  EXPECT_EQ(m.GetLogFontWByID(9999, &wide), E_FAIL);
}

// The cut has to fall between characters. Half of a double-byte character at the end would turn
// into something else when the name is converted back, which the last comparison would show.
TEST(DdmManager, LogFontFaceNamesAreCutAtCharacterBoundaries) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ansi_code_page = 932;
  plat::SetSystemProfile(profile);
  LOGFONTW wide{};
  // Sixteen double-byte characters take 32 bytes: fifteen fit with the terminator.
  for (int i = 0; i < 16; ++i) wide.lfFaceName[i] = 0x65E5;
  const LOGFONTA ansi = Qvpf::LogFontToAnsi(wide);
  EXPECT_EQ(std::strlen(ansi.lfFaceName), 30u);
  EXPECT_EQ(std::u16string(Qvpf::LogFontToWide(ansi).lfFaceName), std::u16string(15, 0x65E5));
}

// A table adapter of the test's own.
const Qvpf::DdmIdRecord kRecord{"Stapling", 900, 901, 0};
// The first number column belongs to ID 900 and the second to ID 901. "Corner" and "Edge" share
// the value 1 in the first column, which makes the choice of row on a write visible.
const Qvpf::DdmOptionRow kRows[] = {{"Off", 0, 0, 0}, {"Corner", 1, 0, 0}, {"Edge", 1, 1, 0}};
// A second ID of 0 means that there is none: the adapter made from this record lists 902 alone.
const Qvpf::DdmIdRecord kOneId{"Stapling", 902, 0, 0};

// A table adapter reads by finding the row of the current option and giving the column of the ID;
// it writes by searching that column for the value. Options missing from the rows and values
// missing from the column both fail.
TEST(DdmAdapterBase, TableAdaptersReadAndWriteByColumn) {
  auto setup = DdmSetup::Make(qvtest::PickFeature("Stapling", {"Off", "Corner", "Edge", "Saddle"}));
  Qvpf::CDdmAdpt_MultiIDs table(setup->manager.get(), Qvpf::kDdmTypePickOne, 0, &kRecord, kRows, 3);
  std::vector<WORD> ids;
  table.GetIDList(ids);
  EXPECT_EQ(ids, (std::vector<WORD>{900, 901}));
  EXPECT_TRUE(table.HandlesID(901));
  EXPECT_FALSE(table.HandlesID(0));
  Qvpf::CDdmAdpt_MultiIDs one(setup->manager.get(), Qvpf::kDdmTypePickOne, 0, &kOneId, kRows, 3);
  ids.clear();
  one.GetIDList(ids);
  EXPECT_EQ(ids, (std::vector<WORD>{902}));

  setup->Set("Stapling", "Edge");
  int value = -1;
  EXPECT_EQ(table.GetInteger(nullptr, 0, 900, &value), S_OK);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(table.GetInteger(nullptr, 0, 901, &value), S_OK);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(table.GetInteger(nullptr, 0, 903, &value), E_FAIL);
  // The first row with the value is written.
  EXPECT_EQ(table.SetInteger(nullptr, 0, 900, 1), S_OK);
  EXPECT_EQ(setup->Option("Stapling"), "Corner");
  EXPECT_EQ(table.SetInteger(nullptr, 0, 900, 7), E_FAIL);
  EXPECT_EQ(setup->Option("Stapling"), "Corner");
  // "Saddle" is an option of the feature but has no row, so there is no value to give.
  setup->Set("Stapling", "Saddle");
  EXPECT_EQ(table.GetInteger(nullptr, 0, 900, &value), E_FAIL);

  // The adapter adds to the vector and skips values already in it. Column 901 holds 0, 0 and 1, so
  // one 0 is added after the 1. The manager's own list call clears the vector first.
  std::vector<int> values = {1};
  EXPECT_TRUE(table.GetOptionValues(901, values));
  EXPECT_EQ(values, (std::vector<int>{1, 0}));
  values = {0, 1};
  // Both values are present already; nothing is added, and the answer is false.
  EXPECT_FALSE(table.GetOptionValues(901, values));
  EXPECT_FALSE(table.GetOptionValues(905, values));

  // The base answers of a table adapter.
  int kind = -1;
  EXPECT_EQ(table.GetDataType(900, &kind), 4u);
  EXPECT_EQ(kind, Qvpf::kDdmKindInteger);
  // The feature of the description is asked here, not the rows: "Saddle" has no row and is still
  // available. Names are compared with their case.
  EXPECT_TRUE(table.IsOptionAvailable("Stapling", "Saddle"));
  EXPECT_FALSE(table.IsOptionAvailable("Stapling", "saddle"));
  EXPECT_FALSE(table.IsOptionAvailable("Nothing", "Saddle"));
}

// A text adapter of 84 bytes with a text of the test's.
class TextAdapter : public Qvpf::CDdmAdapter {
 public:
  explicit TextAdapter(Qvpf::IDeviceModelMgr* manager) : CDdmAdapter(manager, Qvpf::kDdmTypeText, 84) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(1000); }
  HRESULT GetWideString(DEVMODEW*, DWORD, WORD, std::u16string& text) override {
    text = text_;
    return S_OK;
  }
  // Reached only if the base has accepted the text, which is why it counts its calls.
  HRESULT SetWideString(DEVMODEW*, DWORD, WORD, const std::u16string& text) override {
    text_ = text;
    ++sets_;
    return S_OK;
  }
  std::u16string text_;
  int sets_ = 0;
};

// The byte size given to the base is halved for the character count: 84 bytes are 42 characters.
// The adapter has no manager, so the calls below must get by without one.
TEST(DdmAdapterBase, TextSizesFollowTheByteSize) {
  TextAdapter adapter(nullptr);
  int kind = -1;
  EXPECT_EQ(adapter.GetDataType(1000, &kind), 42u);
  EXPECT_EQ(kind, Qvpf::kDdmKindString);
  std::string feature = "x";
  int type = -1;
  unsigned bytes = 0;
  EXPECT_TRUE(adapter.GetValueInfo(1000, feature, &type, &bytes));
  EXPECT_EQ(feature, "");
  EXPECT_EQ(type, Qvpf::kDdmTypeText);
  EXPECT_EQ(bytes, 84u);
  // One character over the limit of 42.
  const std::string long_text(43, 'q');
  EXPECT_EQ(adapter.SetString(nullptr, 0, 1000, long_text.c_str(), 43), E_FAIL);
  // The refusal comes from the base before the override is called, so an adapter does not have to
  // check the length again.
  EXPECT_EQ(adapter.sets_, 0);
  EXPECT_EQ(adapter.SetString(nullptr, 0, 1000, nullptr, 2), E_FAIL);
  // The integer and font operations of the base refuse.
  int value = 0;
  // TextAdapter overrides neither this nor the font and list calls, so the answers are those of
  // the base: a failure and not an untouched S_OK.
  EXPECT_EQ(adapter.GetInteger(nullptr, 0, 1000, &value), E_FAIL);
  LOGFONTW font{};
  EXPECT_EQ(adapter.GetLogFontW(1000, &font), E_FAIL);
  std::vector<int> values;
  EXPECT_FALSE(adapter.GetOptionValues(1000, values));
}

}  // namespace
