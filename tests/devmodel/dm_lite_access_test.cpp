// The light access to single stored feature values: where features live,
// the layout of the feature block (the same as the devmode store's), reads
// and writes in the block, printer data, the public DEVMODE and the core,
// and customisation locks.
#include "devmodel/dm_lite_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/printer_data.h"
#include "devmodel/feature_data_cache.h"
#include "devmodel/idevice_model_mgr.h"
#include "support/installed_manager_util.h"

namespace {

using Qvpf::CDMLiteAccess;
using qvtest::FeatureText;

constexpr int kSourceHash = 0x1234;

std::string Description(bool customized) {
  return std::string(customized ? "*CustomizedDriver: True\n" : "") +
         // No order text: before every ordered feature.
         FeatureText("Unordered", {"*OEMDataType: OEMDM_MUST", "*DataType: WORD"}, {"U|*Value: 0"}) +
         FeatureText("Second", {"*OEMDataType: OEMDM_MUST", "*DMOrder: 2", "*DataType: DWORD"},
                     {"Low|*Value: 1", "High|*Value: 70000"}) +
         FeatureText("First", {"*OEMDataType: OEMDM_MUST", "*DMOrder: 1", "*DataType: BYTE"},
                     {"Off|*Value: 0", "On|*Value: 1"}) +
         FeatureText("Tenth", {"*OEMDataType: OEMDM_MUST", "*DMOrder: 10", "*DataType: WORD"},
                     {"A|*Value: 5", "B", "C|*Value: 7"}) +
         // In no store's block: an unknown type; a feature the core keeps.
         FeatureText("Odd", {"*OEMDataType: OEMDM_MUST", "*DMOrder: 0", "*DataType: QWORD"}, {"X"}) +
         FeatureText("Sides", {"*OEMDataType: OEMDM_MUST", "*DMOrder: 0", "*GPDKeywordMap: Duplex"},
                     {"None|*GPDKeywordMap: NONE", "Long|*GPDKeywordMap: VERTICAL"}) +
         FeatureText("Notice", {"*OEMDataType: PRINTERDATA", "*DefaultOption: Show"}, {"Show", "Hide"}) +
         FeatureText(
             "InputBin",
             {"*OEMDataType: PUBDM", "*DefaultOption: Auto", "*CustomizeFlag: NotChange", "*CustomizedDefault: Tray1"},
             {"Auto|*DdmMap: 7", "Tray1|*DdmMap: 0x0F", "Tray2|*DdmMap: 3"}) +
         FeatureText("MediaSize", {"*OEMDataType: PUBDM", "*GPDKeywordMap: PaperSize"}, {"A4", "Letter"});
}

class LiteAccess : public ::testing::Test {
 protected:
  void SetUp() override { Make(false); }
  void Make(bool customized) {
    description_ = qvtest::MakeDescription(Description(customized));
    description_->SetSourceHash(kSourceHash);
    section_.assign(32 + 16, 0);
    SetSectionSize(static_cast<DWORD>(section_.size()));
    devmode_ = DEVMODEW{};
    devmode_.dmSize = sizeof(DEVMODEW);
  }
  void SetSectionSize(DWORD size) { std::memcpy(section_.data(), &size, 4); }
  std::unique_ptr<CDMLiteAccess> Lite(IPrintCoreHelper* core = nullptr, DEVMODEW* devmode = nullptr) {
    auto lite = std::make_unique<CDMLiteAccess>(printer_.get(), description_.get(), devmode ? devmode : &devmode_,
                                                section_.data(), core);
    EXPECT_TRUE(lite->Initialize(false));
    return lite;
  }
  static std::vector<std::pair<std::string, int>> Offsets(const CDMLiteAccess& lite) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& entry : lite.DevmodeList()) out.emplace_back(entry.keyword, entry.offset);
    return out;
  }
  std::string Value(CDMLiteAccess& lite, const std::string& keyword) {
    std::string option;
    const HRESULT hr = lite.GetValue(keyword, option);
    return hr == S_OK ? option : "<" + std::to_string(hr) + ">";
  }
  // Writes the devmode store's block and the printer-data block the way the
  // settings stores do, with the id `id`.
  void StoreBlocks(const std::vector<Qvpf::FeatureDataCacheEntry>& devmode_entries, DWORD id) {
    Qvpf::CFeatureDataCache cache;
    ASSERT_TRUE(cache.SetFeatureDataCache(printer_.get(), Qvpf::kFeatureDataCacheDevmode, devmode_entries.data(),
                                          static_cast<DWORD>(devmode_entries.size() * 12)));
    const BYTE none = 0;
    ASSERT_TRUE(cache.SetFeatureDataCache(printer_.get(), Qvpf::kFeatureDataCachePrinterData, &none, 0));
    ASSERT_TRUE(Qvpf::SetPrinterDataBinary(printer_.get(), u"", u"FeatureDataCache_ID", &id, 4));
  }

  qvtest::TestPrinter printer_;
  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description_;
  std::vector<BYTE> section_;
  DEVMODEW devmode_{};
};

TEST_F(LiteAccess, DevmodeFeaturesLayOutInOrderTextAsTheStoreDoes) {
  auto lite = Lite();
  // "1", "10", "2" in text order; no order text first; the unknown type and
  // the core-mapped feature hold no place.
  const std::vector<std::pair<std::string, int>> expected = {
      {"Unordered", 0}, {"First", 2}, {"Tenth", 3}, {"Second", 5}};
  EXPECT_EQ(Offsets(*lite), expected);

  std::vector<Qvpf::FeatureDataCacheItem> store;
  DWORD data_size = 0;
  ASSERT_TRUE(Qvpf::BuildDevmodeFeatureLayout(description_.get(), "*GPDKeywordMap:", store, &data_size));
  EXPECT_EQ(data_size, 9u);
  ASSERT_EQ(store.size(), expected.size());
  for (std::size_t i = 0; i < store.size(); ++i) EXPECT_EQ(store[i].entry.offset, expected[i].second);

  // The feature that the core keeps is read from the core, not the block.
  EXPECT_EQ(Value(*lite, "Sides"), "<" + std::to_string(E_FAIL) + ">");
}

TEST_F(LiteAccess, CurrentBlocksGiveTheListsAndStaleOnesFallBackToTheDescription) {
  std::vector<Qvpf::FeatureDataCacheItem> store;
  ASSERT_TRUE(Qvpf::BuildDevmodeFeatureLayout(description_.get(), "*GPDKeywordMap:", store, nullptr));
  std::vector<Qvpf::FeatureDataCacheEntry> entries;
  for (const auto& item : store) entries.push_back(item.entry);
  // The block alone puts "Notice" on the devmode list, last.
  Qvpf::NodeHandle notice;
  ASSERT_EQ(description_->FindByKeyValue(nullptr, &notice, "*Feature:", "Notice"), S_OK);
  Qvpf::FeatureDataCacheEntry extra{};
  ASSERT_TRUE(Qvpf::MakeFeatureDataCacheEntry(description_.get(), notice, extra));
  entries.push_back(extra);
  StoreBlocks(entries, kSourceHash);

  auto current = Lite();
  const std::vector<std::pair<std::string, int>> from_block = {
      {"Unordered", 0}, {"First", 2}, {"Tenth", 3}, {"Second", 5}, {"Notice", 9}};
  EXPECT_EQ(Offsets(*current), from_block);
  EXPECT_TRUE(current->PrinterDataList().empty());  // the printer-data block holds none

  StoreBlocks(entries, kSourceHash + 1);
  auto stale = Lite();
  const std::vector<std::pair<std::string, int>> walked = {{"Unordered", 0}, {"First", 2}, {"Tenth", 3}, {"Second", 5}};
  EXPECT_EQ(Offsets(*stale), walked);
  ASSERT_EQ(stale->PrinterDataList().size(), 1u);
  EXPECT_EQ(stale->PrinterDataList()[0].keyword, "Notice");

  // A block naming a node that is no feature is not used.
  entries.back().node = 0xFFFF;
  StoreBlocks(entries, kSourceHash);
  EXPECT_EQ(Offsets(*Lite()), walked);
}

TEST_F(LiteAccess, BlockValuesReadThroughTheOptionsValues) {
  auto lite = Lite();
  BYTE* block = section_.data() + 32;
  block[2] = 1;  // First
  EXPECT_EQ(Value(*lite, "First"), "On");
  const DWORD high = 70000;
  std::memcpy(block + 5, &high, 4);
  EXPECT_EQ(Value(*lite, "Second"), "High");
  block[3] = 7;  // Tenth: B has no *Value:, so C is never reached
  EXPECT_EQ(Value(*lite, "Tenth"), "<" + std::to_string(E_FAIL) + ">");
  block[3] = 5;
  EXPECT_EQ(Value(*lite, "Tenth"), "A");
  block[2] = 9;  // no option has 9
  EXPECT_EQ(Value(*lite, "First"), "<" + std::to_string(E_FAIL) + ">");

  // A section too small for the value is not read.
  block[2] = 1;
  SetSectionSize(32 + 2);
  EXPECT_EQ(Value(*lite, "First"), "<" + std::to_string(E_FAIL) + ">");
  auto without = std::make_unique<CDMLiteAccess>(printer_.get(), description_.get(), &devmode_, nullptr, nullptr);
  without->Initialize(false);
  EXPECT_EQ(Value(*without, "First"), "<" + std::to_string(E_FAIL) + ">");
}

TEST_F(LiteAccess, SetIntValueWritesExactlyTheValuesWidth) {
  auto lite = Lite();
  std::fill(section_.begin() + 32, section_.end(), BYTE{0xEE});
  ASSERT_EQ(lite->SetIntValue("Tenth", 0x10203), S_OK);  // width 2 at offset 3
  const std::vector<BYTE> expected = {0xEE, 0xEE, 0xEE, 0x03, 0x02, 0xEE, 0xEE};
  EXPECT_EQ(std::vector<BYTE>(section_.begin() + 32, section_.begin() + 39), expected);
  ASSERT_EQ(lite->SetIntValue("Second", -1), S_OK);
  EXPECT_EQ(section_[32 + 8], 0xFF);
  EXPECT_EQ(section_[32 + 9], 0xEE);

  // Outside the section: nothing written.
  SetSectionSize(32 + 4);
  EXPECT_EQ(lite->SetIntValue("Tenth", 1), E_FAIL);
  EXPECT_EQ(section_[32 + 3], 0x03);
  // A public field goes to the DEVMODE.
  ASSERT_EQ(lite->SetIntValue("InputBin", 3), S_OK);
  EXPECT_EQ(devmode_.dmDefaultSource, 3);
  int value = 0;
  ASSERT_EQ(lite->GetIntValue("InputBin", value), S_OK);
  EXPECT_EQ(value, 3);
}

TEST_F(LiteAccess, PrinterDataFeaturesReadDriverSettingsElseTheirDefault) {
  auto lite = Lite();
  EXPECT_EQ(Value(*lite, "Notice"), "Show");
  ASSERT_TRUE(Qvpf::SetPrinterDataString(printer_.get(), u"DriverSettings", u"Notice", u"Hide"));
  EXPECT_EQ(Value(*lite, "Notice"), "Hide");
  std::vector<std::string> names;
  ASSERT_EQ(lite->GetOptionNames("Notice", names), S_OK);
  EXPECT_EQ(names, (std::vector<std::string>{"Show", "Hide"}));
}

TEST_F(LiteAccess, ALockedInputBinTakesOnlyItsDdmMapNumber) {
  Make(true);
  auto lite = Lite();
  ASSERT_TRUE(lite->IsCustomizedDriver());
  EXPECT_EQ(Value(*lite, "InputBin"), "Tray1");
  EXPECT_EQ(lite->SetIntValue("InputBin", 15), S_OK);
  EXPECT_EQ(devmode_.dmDefaultSource, 15);
  for (int other : {7, 14, 16}) EXPECT_EQ(lite->SetIntValue("InputBin", other), S_FALSE) << other;
  EXPECT_EQ(devmode_.dmDefaultSource, 15);
  EXPECT_EQ(lite->SetValue("InputBin", "3"), S_FALSE);
  int value = 0;
  ASSERT_EQ(lite->GetIntValue("InputBin", value), S_OK);  // the locked bin's number
  EXPECT_EQ(value, 15);

  std::vector<std::string> values;
  ASSERT_EQ(lite->GetFeatureAttribute("InputBin", "*DefaultOption:", values), S_OK);
  EXPECT_EQ(values, std::vector<std::string>{"Tray1"});
  values.clear();
  ASSERT_EQ(lite->GetFeatureAttribute("Notice", "*CustomizeFlag:", values), S_OK);
  EXPECT_EQ(values, std::vector<std::string>{"None"});
}

TEST_F(LiteAccess, AttributesOfADriverThatIsNotCustomized) {
  auto lite = Lite();
  EXPECT_FALSE(lite->IsCustomizedDriver());
  std::vector<std::string> values;
  ASSERT_EQ(lite->GetFeatureAttribute("InputBin", "*CustomizeFlag:", values), S_OK);
  EXPECT_EQ(values, std::vector<std::string>{"None"});
  // Not locked: any bin is set.
  EXPECT_EQ(lite->SetIntValue("InputBin", 14), S_OK);
  values.clear();
  ASSERT_EQ(lite->GetFeatureAttribute("InputBin", "*DefaultOption:", values), S_OK);
  EXPECT_EQ(values, std::vector<std::string>{"Auto"});
  values.clear();
  ASSERT_EQ(lite->GetFeatureAttribute("First", "*DefaultOption:", values), S_OK);  // the first option
  EXPECT_EQ(values, std::vector<std::string>{"Off"});
  EXPECT_EQ(lite->GetFeatureAttribute("First", "*DataType:", values), E_FAIL);
  values.clear();
  ASSERT_EQ(lite->GetOptionAttribute("InputBin", "Tray1", "*DdmMap:", values), S_OK);
  EXPECT_EQ(values, std::vector<std::string>{"0x0F"});
  EXPECT_EQ(lite->GetOptionAttribute("InputBin", "Tray1", "*Value:", values), E_FAIL);

  // "PaperSize" lists the feature mapped to it by *GPDKeywordMap:, on
  // either core.
  for (int postscript : {0, 1}) {
    Qvpf::SetPostScriptFlag(postscript);
    std::vector<std::string> names;
    ASSERT_EQ(lite->GetOptionNames("PaperSize", names), S_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"A4", "Letter"}));
  }
  std::vector<std::string> names;
  ASSERT_EQ(lite->GetOptionNames("Orientation", names), S_OK);  // the public model's own
  EXPECT_FALSE(names.empty());
}

TEST_F(LiteAccess, CoreFeaturesAreReadAndSetThroughTheCore) {
  qvtest::Ref<IPrintCoreHelperUni> core(qvtest::MakeUniCore());
  std::vector<BYTE> bytes = core.control().MakeDevmode(48);
  auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
  auto lite = Lite(core.get(), devmode);
  EXPECT_EQ(Value(*lite, "Sides"), "None");
  ASSERT_EQ(lite->SetValue("Sides", "Long"), S_OK);
  EXPECT_EQ(core.control().CurrentOption(devmode, static_cast<DWORD>(bytes.size()), "Duplex"), "VERTICAL");
  EXPECT_EQ(Value(*lite, "Sides"), "Long");
  // A core option that no option maps is no answer.
  ASSERT_TRUE(core.control().SetCurrentOption(devmode, static_cast<DWORD>(bytes.size()), "Duplex", "HORIZONTAL"));
  EXPECT_EQ(Value(*lite, "Sides"), "<" + std::to_string(E_FAIL) + ">");
  EXPECT_EQ(lite->SetValue("Sides", "Short"), E_FAIL);  // an option the feature lacks

  // A fault inside the core becomes E_FAIL.
  core.control().SetFault({"GetOption", -1});
  EXPECT_EQ(Value(*lite, "Sides"), "<" + std::to_string(E_FAIL) + ">");
}

}  // namespace
