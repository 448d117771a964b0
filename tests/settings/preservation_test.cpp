// The settings store base: which features a store takes, their entries and
// offsets, the cached layout, value states and lazy loading through the
// media, scrambled values, packages and masked binary values.
#include "settings/preservation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/string_codec.h"
#include "common/code_page_conversion.h"
#include "devmodel/idevice_model_mgr.h"
#include "settings/preservation_stores.h"
#include "settings/private_devmode.h"
#include "settings/store_test_util.h"

namespace {

using Qvpf::CPreservation;
using Qvpf::FeatureDataCacheEntry;
using qvtest::FeatureText;

// A store whose medium 0 is printer data under "Test" and whose writes
// record what they were given.
class CTestStore : public CPreservation {
 public:
  bool WriteToMedium(Qvpf::StoreMedium code, const std::string& keyword, const std::string& text) override {
    written.emplace_back(code, keyword + "=" + text);
    return code == Qvpf::StoreMedium::PrinterData &&
           WritePrinterValue(u"Test", Qvpf::Utf8ToWide(keyword), Qvpf::Utf8ToWide(text));
  }
  bool ReadFromMedium(Qvpf::StoreMedium code, const std::string& keyword, std::string& text) override {
    if (code != Qvpf::StoreMedium::PrinterData) return false;
    std::u16string wide;
    if (!ReadPrinterValue(u"Test", Qvpf::Utf8ToWide(keyword), wide)) return false;
    text = Qvpf::WideToUtf8(wide);
    return true;
  }
  std::vector<std::pair<Qvpf::StoreMedium, std::string>> written;
};

class Preservation : public ::testing::Test {
 protected:
  // The store over a new description (kept for the whole test: the
  // attribute cache knows descriptions by address).
  Qvpf::CDeviceDescription_PlugIn_bin* Describe(const std::string& text, int source_hash = 0) {
    descriptions_.push_back(qvtest::MakeDescription(text));
    descriptions_.back()->SetSourceHash(source_hash);
    return descriptions_.back().get();
  }
  void Attach(CPreservation& store) {
    block_.assign(std::size_t{store.GetDataSize()} + 8, 0);
    ASSERT_TRUE(store.SetBlock(block_.data(), static_cast<DWORD>(block_.size())));
  }
  static std::string Get(CPreservation& store, const char* keyword) {
    const char* text = nullptr;
    return store.GetValue({}, keyword, &text) == S_OK ? text : "<fails>";
  }
  qvtest::TestPrinter printer_;
  std::vector<std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin>> descriptions_;
  std::vector<BYTE> block_;
};

std::string TypedFeatures() {
  return FeatureText("Bytes",
                     {"*OEMDataType: OEMDM", "*DataType: BYTE(4)", "*DMOrder: 9", "*DefaultOption: 00000000"}) +
         FeatureText("Flag", {"*OEMDataType: OEMDM", "*DataType: BIT", "*DefaultOption: 0"}) +
         FeatureText("Name", {"*OEMDataType: OEMDM", "*DataType: STR(32)", "*DMOrder: 10", "*DefaultOption: \"\""}) +
         FeatureText("Spaced", {"*OEMDataType: OEMDM", "*DataType: \"BYTE 4\"", "*DefaultOption: 0"}) +
         FeatureText("Plain", {"*OEMDataType: OEMDM", "*DefaultOption: 7"}) +
         FeatureText("Small", {"*OEMDataType: OEMDM", "*DataType: BYTE", "*DefaultOption: 1"}) +
         FeatureText("Letter", {"*OEMDataType: OEMDM", "*InputType: PickOne", "*DataType: WORD"},
                     {"A", "B|*Value: 5", "C"});
}

TEST_F(Preservation, EntriesTakeTheirTypesWidthAndPlaceInDescriptionOrder) {
  CPreservation store;
  ASSERT_TRUE(store.Initialize(Describe(TypedFeatures()), printer_.get(), "OEMDM", nullptr, nullptr, false));
  struct Case {
    const char* keyword;
    DWORD size;
    DWORD offset;  // in description order, without padding
  } cases[] = {{"Bytes", 4, 0}, {"Flag", 0, 4}, {"Name", 64, 4}, {"Plain", 4, 68}, {"Small", 1, 72}, {"Letter", 2, 73}};
  for (const Case& c : cases) {
    Qvpf::CFeatureOnDevmode* value = store.FindValue(c.keyword);
    ASSERT_NE(value, nullptr) << c.keyword;
    EXPECT_EQ(value->GetSize(), c.size) << c.keyword;
    EXPECT_EQ(value->GetOffset(), c.offset) << c.keyword;
  }
  EXPECT_EQ(store.FindValue("Spaced"), nullptr);  // "BYTE 4" names no type
  EXPECT_EQ(store.GetDataSize(), 75u);
  EXPECT_EQ(Qvpf::PrivateDevmodeSectionSize(store.GetDataSize()), 108u);

  // Options A, B (*Value: 5) and C are numbered 1, 5 and 6.
  Attach(store);
  ASSERT_EQ(store.SetValue({}, "Letter", "C"), S_OK);
  EXPECT_EQ(block_[73], 6);
  ASSERT_EQ(store.SetValue({}, "Letter", "B"), S_OK);
  EXPECT_EQ(block_[73], 5);
  ASSERT_EQ(store.SetValue({}, "Letter", "A"), S_OK);
  EXPECT_EQ(block_[73], 1);
  EXPECT_EQ(store.SetValue({}, "Letter", "D"), E_FAIL);
}

TEST_F(Preservation, DevmodeStoreOrdersByOrderTextAsTheLightAccessDoes) {
  const std::string text = FeatureText("Nine", {"*OEMDataType: OEMDM_MUST", "*DataType: LONG", "*DMOrder: 9"}, {"0"}) +
                           FeatureText("Ten", {"*OEMDataType: OEMDM_MUST", "*DataType: BYTE", "*DMOrder: 10"}, {"0"}) +
                           FeatureText("None", {"*OEMDataType: OEMDM_MUST", "*DataType: STR(32)"}, {"x"}) +
                           FeatureText("Nine2", {"*OEMDataType: OEMDM_MUST", "*DataType: WORD", "*DMOrder: 9"}, {"0"}) +
                           FeatureText("Mapped", {"*OEMDataType: OEMDM_MUST", "*GPDKeywordMap: Duplex"}, {"0"});
  Qvpf::CDeviceDescription_PlugIn* description = Describe(text);
  Qvpf::CPreservation_Devmode devmode;
  ASSERT_TRUE(devmode.Initialize(description, printer_.get(), "OEMDM_MUST", nullptr, nullptr, false));
  // No order text first, then "10" before "9", equal texts in description order.
  struct Case {
    const char* keyword;
    DWORD offset;
  } cases[] = {{"None", 0}, {"Ten", 64}, {"Nine", 65}, {"Nine2", 69}};
  for (const Case& c : cases) EXPECT_EQ(devmode.FindValue(c.keyword)->GetOffset(), c.offset) << c.keyword;
  EXPECT_EQ(devmode.FindValue("Mapped"), nullptr);
  EXPECT_EQ(devmode.GetDataSize(), 71u);

  std::vector<Qvpf::FeatureDataCacheItem> items;
  DWORD size = 0;
  ASSERT_TRUE(Qvpf::BuildDevmodeFeatureLayout(description, "*GPDKeywordMap:", items, &size));
  EXPECT_EQ(size, devmode.GetDataSize());
  for (const auto& item : items) {
    const char* keyword = description->GetValueByIndex(item.entry.node);
    EXPECT_EQ(devmode.FindValue(keyword)->GetOffset(), item.entry.offset) << keyword;
  }
  // A base store of the same kind has the size but not the offsets.
  CPreservation base;
  ASSERT_TRUE(base.Initialize(description, printer_.get(), "OEMDM_MUST", nullptr, nullptr, false));
  EXPECT_EQ(base.GetDataSize(), 71u);
  // 4, 1 and 64 bytes at 0, 4 and 5.
  EXPECT_EQ(base.FindValue("Nine")->GetOffset(), 0u);
  EXPECT_EQ(base.FindValue("Ten")->GetOffset(), 4u);
  EXPECT_EQ(base.FindValue("None")->GetOffset(), 5u);

  // The sort predicate of the block.
  FeatureDataCacheEntry nine{}, ten{}, nine2{}, none{};
  auto entry = [&](const char* keyword, FeatureDataCacheEntry& out) {
    Qvpf::NodeHandle node;
    ASSERT_EQ(description->FindByKeyValue(nullptr, &node, "*Feature:", keyword), S_OK);
    ASSERT_TRUE(Qvpf::MakeFeatureDataCacheEntry(description, node, out));
  };
  entry("Nine", nine);
  entry("Ten", ten);
  entry("Nine2", nine2);
  entry("None", none);
  EXPECT_TRUE(Qvpf::IsBeforeInDmOrder(description, ten, nine));
  EXPECT_FALSE(Qvpf::IsBeforeInDmOrder(description, nine, ten));
  EXPECT_FALSE(Qvpf::IsBeforeInDmOrder(description, nine, nine2));
  EXPECT_FALSE(Qvpf::IsBeforeInDmOrder(description, nine2, nine));
  EXPECT_TRUE(Qvpf::IsBeforeInDmOrder(description, none, ten));
}

TEST_F(Preservation, SelectionFollowsTheKindWordsAndTheCoreMapping) {
  const std::string text =
      FeatureText("TempMapped", {"*OEMDataType: TEMPORARY", "*GPDKeywordMap: Duplex"}, {"X"}) +
      FeatureText("NonDevMapped", {"*OEMDataType: OEMDM", "*GPDKeywordMap: Duplex"}, {"X"}) +
      FeatureText("NonDevPsMapped", {"*OEMDataType: OEMDM", "*PPDKeywordMap: Duplex"}, {"X"}) +
      FeatureText("Doc", {"*OEMDataType: EXTERNAL"}, {"X"}) +
      FeatureText("Popup", {"*OEMDataType: EXTERNAL", "*Featuretype: POPUP"}, {"X"}) +
      FeatureText("Options", {"*OEMDataType: EXTERNAL_PRINTERDATA"}, {"X"}) +
      FeatureText("Comm", {"*OEMDataType: EXTERNAL_PRINTERDATA", "*FeatureProperty: DEVICE_COMMUNICATION"}, {"X"}) +
      FeatureText("Lower", {"*OEMDataType: oemdm"}, {"X"});
  Qvpf::CDeviceDescription_PlugIn* description = Describe(text);
  struct Case {
    const char* oem;
    const char* type;
    const char* property;
    std::vector<std::string> features;
  } cases[] = {
      {"TEMPORARY", nullptr, nullptr, {"TempMapped"}},
      {"OEMDM", nullptr, nullptr, {"NonDevPsMapped"}},
      {"EXTERNAL", "DOC_PROPERTY", nullptr, {"Doc"}},
      {"EXTERNAL", "POPUP", nullptr, {"Popup"}},
      {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_OPTIONS", {"Options"}},
      {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION", {"Comm"}},
  };
  for (const Case& c : cases) {
    CPreservation store;
    std::vector<Qvpf::NodeHandle> nodes;
    ASSERT_TRUE(store.Initialize(description, nullptr, c.oem, c.type, c.property, false));
    ASSERT_TRUE(store.SelectFeatures(description, c.oem, c.type, c.property, nodes));
    std::vector<std::string> names;
    for (const auto& node : nodes) names.push_back(description->GetNodeValue(&node));
    EXPECT_EQ(names, c.features) << c.oem << " " << (c.type ? c.type : "") << (c.property ? c.property : "");
  }
  // Under the PostScript core the PPD mapping counts instead (a process
  // serves one core: the attribute cache keeps one map for both keys).
  Qvpf::SetPostScriptFlag(1);
  Qvpf::CDeviceDescription_PlugIn* ps_description = Describe(text);
  CPreservation postscript;
  std::vector<Qvpf::NodeHandle> nodes;
  ASSERT_TRUE(postscript.Initialize(ps_description, nullptr, "OEMDM", nullptr, nullptr, false));
  ASSERT_TRUE(postscript.SelectFeatures(ps_description, "OEMDM", nullptr, nullptr, nodes));
  Qvpf::SetPostScriptFlag(0);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_STREQ(ps_description->GetNodeValue(&nodes[0]), "NonDevMapped");
}

TEST_F(Preservation, ChildPositionsAreRelativeToTheFeature) {
  std::string many;
  for (int i = 0; i < 256; ++i) many += "  *Key" + std::to_string(i) + ": v\n";
  const std::string text =
      "*Feature: OrderFirst\n{\n  *DMOrder: 1\n  *Option: A\n  *DefaultOption: A\n  *OEMDataType: OEMDM\n}\n"
      "*Feature: NoDefault\n{\n  *OEMDataType: OEMDM\n  *Name: x\n  *Option: B\n  *DMOrder: 2\n}\n"
      "*Feature: Far\n{\n  *OEMDataType: OEMDM\n" +
      many +
      "  *Option: C\n}\n"
      "*Feature: NoOption\n{\n  *OEMDataType: OEMDM\n}\n";
  Qvpf::CDeviceDescription_PlugIn* description = Describe(text);
  CPreservation store;
  ASSERT_TRUE(store.Initialize(description, printer_.get(), "OEMDM", nullptr, nullptr, true));
  auto cached = qvtest::PrinterValue(u"PrinterDriverData", u"FeatureDataCache_NonDev");
  ASSERT_TRUE(cached);
  // Two entries after the 8-byte header: OrderFirst, NoDefault.
  ASSERT_EQ(cached->data.size(), 8u + 24u);
  EXPECT_EQ(cached->data[8 + 8], 2);   // OrderFirst: *DefaultOption: is child 2
  EXPECT_EQ(cached->data[8 + 9], 0);   // its *DMOrder: is the first child
  EXPECT_EQ(cached->data[20 + 8], 2);  // NoDefault: its first *Option:
  EXPECT_EQ(cached->data[20 + 9], 3);
  EXPECT_EQ(store.FindValue("Far"), nullptr);       // position 256 does not fit a byte
  EXPECT_EQ(store.FindValue("NoOption"), nullptr);  // neither *DefaultOption: nor *Option:
}

TEST_F(Preservation, OffsetsBeyondSixteenBitsFailTheStore) {
  std::string text;
  for (int i = 0; i < 3; ++i) {
    text += FeatureText("Big" + std::to_string(i), {"*OEMDataType: OEMDM", "*DataType: STR(32767)"}, {"x"});
  }
  auto* description = Describe(text);
  // The second store over the same description fails alike, though the
  // first one's outcome was kept with the description.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    CPreservation store;
    EXPECT_FALSE(store.Initialize(description, printer_.get(), "OEMDM", nullptr, nullptr, true));
    EXPECT_TRUE(store.Values().empty());
    EXPECT_EQ(store.GetDataSize(), 0u);
    EXPECT_FALSE(qvtest::PrinterValue(u"PrinterDriverData", u"FeatureDataCache_NonDev"));
  }
}

// A layout worked out from a description is kept with it: every later store
// over the same description still gets the layout of its own words, order
// and core.
TEST_F(Preservation, LayoutsKeptWithTheDescriptionFollowWordsOrderAndCore) {
  const std::string text =
      FeatureText("MustNine", {"*OEMDataType: OEMDM_MUST", "*DataType: LONG", "*DMOrder: 9"}, {"0"}) +
      FeatureText("MustTen", {"*OEMDataType: OEMDM_MUST", "*DataType: BYTE", "*DMOrder: 10"}, {"0"}) +
      FeatureText("MustPs", {"*OEMDataType: OEMDM_MUST", "*DataType: WORD", "*PPDKeywordMap: Duplex"}, {"0"}) +
      FeatureText("Doc", {"*OEMDataType: EXTERNAL", "*DataType: WORD"}, {"0"}) +
      FeatureText("Printer", {"*OEMDataType: EXTERNAL", "*Featuretype: PRINTER_PROPERTY", "*DataType: BYTE"}, {"0"});
  Qvpf::CDeviceDescription_PlugIn* description = Describe(text);
  struct Case {
    bool devmode_store;  // ordered by *DMOrder:
    int postscript;
    const char* oem;
    const char* type;
    std::vector<std::pair<std::string, DWORD>> offsets;
    DWORD data_size;
  } cases[] = {
      {false, 0, "OEMDM_MUST", nullptr, {{"MustNine", 0}, {"MustTen", 4}, {"MustPs", 5}}, 7},
      // No order text first, then "10" before "9".
      {true, 0, "OEMDM_MUST", nullptr, {{"MustPs", 0}, {"MustTen", 2}, {"MustNine", 3}}, 7},
      {false, 0, "EXTERNAL", nullptr, {{"Doc", 0}, {"Printer", 2}}, 3},
      {false, 0, "EXTERNAL", "DOC_PROPERTY", {{"Doc", 0}}, 2},
      {false, 0, "EXTERNAL", "PRINTER_PROPERTY", {{"Printer", 0}}, 1},
      // Only at the very end (a process serves one core): the PostScript core passes over
      // the feature with a PPD mapping.
      {false, 1, "OEMDM_MUST", nullptr, {{"MustNine", 0}, {"MustTen", 4}}, 5},
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      if (pass == 0 && c.postscript) continue;
      SCOPED_TRACE(std::string(c.oem) + " " + (c.type ? c.type : "-") + (c.devmode_store ? " devmode" : "") +
                   (c.postscript ? " PostScript" : "") + " pass " + std::to_string(pass));
      Qvpf::SetPostScriptFlag(c.postscript);
      std::unique_ptr<CPreservation> store =
          c.devmode_store ? std::make_unique<Qvpf::CPreservation_Devmode>() : std::make_unique<CPreservation>();
      ASSERT_TRUE(store->Initialize(description, printer_.get(), c.oem, c.type, nullptr, false));
      Qvpf::SetPostScriptFlag(0);
      std::vector<std::pair<std::string, DWORD>> offsets;
      for (const auto& [keyword, value] : store->Values()) offsets.emplace_back(keyword, value->GetOffset());
      std::vector<std::pair<std::string, DWORD>> expected = c.offsets;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(offsets, expected);
      EXPECT_EQ(store->GetDataSize(), c.data_size);
    }
  }
}

// A store whose layout was kept from an earlier one still writes it to
// printer data.
TEST_F(Preservation, AKeptLayoutIsStillWrittenToTheCacheValue) {
  Qvpf::CDeviceDescription_PlugIn* description = Describe(TypedFeatures());
  CPreservation first;
  ASSERT_TRUE(first.Initialize(description, printer_.get(), "OEMDM", nullptr, nullptr, true));
  auto written = qvtest::PrinterValue(u"PrinterDriverData", u"FeatureDataCache_NonDev");
  ASSERT_TRUE(written);
  ASSERT_EQ(written->data.size(), 8u + 6u * 12u);
  ASSERT_EQ(DeletePrinterDataExW(printer_.get(), u"PrinterDriverData", u"FeatureDataCache_NonDev"), 0u);
  CPreservation second;
  ASSERT_TRUE(second.Initialize(description, printer_.get(), "OEMDM", nullptr, nullptr, true));
  auto rewritten = qvtest::PrinterValue(u"PrinterDriverData", u"FeatureDataCache_NonDev");
  ASSERT_TRUE(rewritten);
  EXPECT_EQ(rewritten->data, written->data);
  EXPECT_EQ(second.GetDataSize(), 75u);
}

// A FeatureDataCache value: the 8-byte header and the entries.
std::vector<BYTE> CacheValue(const std::vector<FeatureDataCacheEntry>& entries) {
  const std::size_t size = entries.size() * sizeof(FeatureDataCacheEntry);
  std::vector<BYTE> bytes(8 + size);
  const BYTE header[8] = {0, 0, 0, 0, 1, 0, 8, 0};
  std::copy(std::begin(header), std::end(header), bytes.begin());
  if (size) std::memcpy(bytes.data() + 8, entries.data(), size);
  return bytes;
}

void SetCacheId(DWORD id) {
  std::vector<BYTE> bytes(4);
  std::memcpy(bytes.data(), &id, 4);
  plat::spooler::SetPrinterData(qvtest::kStorePrinterName, u"PrinterDriverData", u"FeatureDataCache_ID", REG_BINARY,
                                bytes);
}

TEST_F(Preservation, CachedLayoutIsUsedWhileItsIdIsCurrent) {
  Qvpf::CDeviceDescription_PlugIn* description = Describe(TypedFeatures(), 0x1234);
  CPreservation first;
  ASSERT_TRUE(first.Initialize(description, printer_.get(), "OEMDM", nullptr, nullptr, true));
  auto cached = qvtest::PrinterValue(u"PrinterDriverData", u"FeatureDataCache_NonDev");
  ASSERT_TRUE(cached);
  std::vector<FeatureDataCacheEntry> entries((cached->data.size() - 8) / 12);
  std::memcpy(entries.data(), cached->data.data() + 8, entries.size() * 12);
  ASSERT_EQ(entries.size(), 6u);

  // With the id current, the stored offsets hold even against the description.
  SetCacheId(0x1234);
  entries[0].offset = 100;  // Bytes, 4 bytes: the largest end is now 104
  plat::spooler::SetPrinterData(qvtest::kStorePrinterName, u"PrinterDriverData", u"FeatureDataCache_NonDev", REG_BINARY,
                                CacheValue(entries));
  CPreservation second;
  ASSERT_TRUE(second.Initialize(description, printer_.get(), "OEMDM", nullptr, nullptr, true));
  EXPECT_EQ(second.FindValue("Bytes")->GetOffset(), 100u);
  EXPECT_EQ(second.GetDataSize(), 104u);

  // A damaged table (a node that is no feature) is rebuilt and rewritten.
  entries[1].node = 0xFFFF;
  plat::spooler::SetPrinterData(qvtest::kStorePrinterName, u"PrinterDriverData", u"FeatureDataCache_NonDev", REG_BINARY,
                                CacheValue(entries));
  CPreservation third;
  ASSERT_TRUE(third.Initialize(description, printer_.get(), "OEMDM", nullptr, nullptr, true));
  EXPECT_EQ(third.FindValue("Bytes")->GetOffset(), 0u);
  EXPECT_EQ(third.GetDataSize(), 75u);
  EXPECT_EQ(qvtest::PrinterValue(u"PrinterDriverData", u"FeatureDataCache_NonDev")->data, cached->data);

  // A stale id: rebuilt from the description.
  entries[1].node = cached->data[8 + 12] | cached->data[8 + 13] << 8;
  plat::spooler::SetPrinterData(qvtest::kStorePrinterName, u"PrinterDriverData", u"FeatureDataCache_NonDev", REG_BINARY,
                                CacheValue(entries));
  SetCacheId(0x9999);
  CPreservation fourth;
  ASSERT_TRUE(fourth.Initialize(description, printer_.get(), "OEMDM", nullptr, nullptr, false));
  EXPECT_EQ(fourth.FindValue("Bytes")->GetOffset(), 0u);
}

TEST_F(Preservation, ValuesNeedABlockAndAKnownKeyword) {
  CPreservation store;
  ASSERT_TRUE(store.Initialize(Describe(TypedFeatures()), nullptr, "OEMDM", nullptr, nullptr, false));
  const char* text = nullptr;
  EXPECT_EQ(store.GetValue({}, "Plain", &text), E_FAIL);  // no block yet
  EXPECT_EQ(store.SetValue({}, "Plain", "3"), E_FAIL);
  std::vector<BYTE> small(74, 0);
  EXPECT_FALSE(store.SetBlock(small.data(), 74));  // below the data size
  EXPECT_FALSE(store.SetBlock(nullptr, 100));
  Attach(store);
  EXPECT_EQ(store.GetValue({}, "Unknown", &text), E_FAIL);
  EXPECT_EQ(store.SetValue({}, "Unknown", "1"), E_FAIL);
  EXPECT_EQ(store.GetValue({}, "Plain", nullptr), E_FAIL);
  EXPECT_EQ(store.SetValue({}, "Plain", "x"), E_FAIL);  // not a number
  EXPECT_EQ(store.GetValueState("Unknown"), 3);

  // A block given for one call is used instead of the attached one.
  ASSERT_EQ(store.SetValue({}, "Plain", "3"), S_OK);
  std::vector<BYTE> other(store.GetDataSize(), 0);
  ASSERT_EQ(store.SetValue(other, "Plain", "9"), S_OK);
  EXPECT_EQ(other[68], 9);
  EXPECT_EQ(block_[68], 3);
  ASSERT_EQ(store.GetValue(other, "Plain", &text), S_OK);
  EXPECT_STREQ(text, "9");
  EXPECT_EQ(Get(store, "Plain"), "3");
  EXPECT_EQ(store.GetValueState("Plain"), Qvpf::kValueStateSet);

  EXPECT_TRUE(store.Clear());
  EXPECT_FALSE(store.Clear());
  EXPECT_EQ(store.FindValue("Plain"), nullptr);
}

// The keyword index beside the values: every keyword of the store finds its
// own value object, however it is given; any other text, a prefix or an
// extension of a keyword among them, finds none; Clear forgets them all.
TEST_F(Preservation, FindValueAnswersEveryKeywordOfTheStoreAndNoOther) {
  // No keyword is the start of another.
  for (int count : {3, 60}) {  // below and above the size where a table starts hashing
    SCOPED_TRACE(count);
    std::string text;
    std::vector<std::string> keywords;
    for (int i = 0; i < count; ++i) {
      keywords.push_back(i % 2 ? "SP_CNST_" + std::to_string(6000 + i) + "_2HOLES" : "F" + std::to_string(100 + i));
      text += FeatureText(keywords.back(), {"*OEMDataType: OEMDM", "*DataType: BYTE", "*DefaultOption: 1"});
    }
    text += FeatureText("Elsewhere", {"*OEMDataType: OTHER", "*DataType: BYTE", "*DefaultOption: 1"});
    Qvpf::CDeviceDescription_PlugIn* description = Describe(text);
    CPreservation store;
    ASSERT_TRUE(store.Initialize(description, printer_.get(), "OEMDM", nullptr, nullptr, false));
    ASSERT_EQ(store.Values().size(), keywords.size());
    for (const auto& [keyword, value] : store.Values()) {
      EXPECT_EQ(store.FindValue(keyword), value.get()) << keyword;
      EXPECT_EQ(store.FindValue(keyword.c_str()), value.get()) << keyword;
      // A view into a longer text, not ended by a NUL.
      const std::string longer = keyword + "_and_more";
      EXPECT_EQ(store.FindValue(std::string_view(longer).substr(0, keyword.size())), value.get()) << keyword;
      EXPECT_EQ(store.FindValue(longer), nullptr) << keyword;
      EXPECT_EQ(store.FindValue(std::string_view(keyword).substr(0, keyword.size() - 1)), nullptr) << keyword;
      std::string changed = keyword;
      changed.back() = static_cast<char>(changed.back() ^ 0x20);
      EXPECT_EQ(store.FindValue(changed), nullptr) << changed;
    }
    EXPECT_EQ(store.FindValue(""), nullptr);
    EXPECT_EQ(store.FindValue("Elsewhere"), nullptr);
    // Sets and gets find their values through it too.
    Attach(store);
    for (const auto& keyword : keywords) ASSERT_EQ(store.SetValue({}, keyword.c_str(), "7"), S_OK) << keyword;
    for (const auto& keyword : keywords) EXPECT_EQ(Get(store, keyword.c_str()), "7") << keyword;
    EXPECT_EQ(store.SetValue({}, "Elsewhere", "7"), E_FAIL);
    EXPECT_TRUE(store.Clear());
    for (const auto& keyword : keywords) EXPECT_EQ(store.FindValue(keyword), nullptr) << keyword;
    ASSERT_TRUE(store.Initialize(description, printer_.get(), "OEMDM", nullptr, nullptr, false));
    for (const auto& [keyword, value] : store.Values()) EXPECT_EQ(store.FindValue(keyword), value.get()) << keyword;
  }
}

TEST(KeywordHash, EqualTextsHashAlikeAndEveryByteCounts) {
  const Qvpf::KeywordHash hash;
  const std::string keyword = "SP_CNST_6652_LARGESTACK";
  EXPECT_EQ(hash(keyword), hash(keyword.c_str()));
  EXPECT_EQ(hash(keyword), hash(std::string_view("SP_CNST_6652_LARGESTACK and more").substr(0, keyword.size())));
  // Every text of up to 40 bytes: changing any one byte, in the whole words
  // or in the last eight, changes the hash; so does one byte more.
  std::string text;
  for (std::size_t size = 0; size <= 40; ++size) {
    const std::size_t original = hash(text);
    for (std::size_t at = 0; at < size; ++at) {
      std::string changed = text;
      changed[at] = static_cast<char>(changed[at] ^ 0x01);
      EXPECT_NE(hash(changed), original) << "size " << size << ", byte " << at;
    }
    text += static_cast<char>('A' + size % 26);
    EXPECT_NE(hash(text), original) << "size " << size;
  }
}

TEST_F(Preservation, ValuesLoadLazilyAndFallBackToTheirDefaults) {
  CTestStore store;
  ASSERT_TRUE(store.Initialize(Describe(TypedFeatures()), printer_.get(), "OEMDM", nullptr, nullptr, false));
  Attach(store);
  ASSERT_TRUE(qvtest::SetPrinterText(u"PrinterDriverData\\Test", u"Plain", u"42"));
  EXPECT_EQ(store.GetLoadState(), 3);
  store.Load(printer_.get(), Qvpf::StoreMedium::PrinterData, Qvpf::SettingsKind::DeviceProperties);
  EXPECT_EQ(store.GetValueState("Plain"), 3);  // nothing is read by Load
  EXPECT_EQ(Get(store, "Plain"), "42");
  EXPECT_EQ(store.GetValueState("Plain"), Qvpf::kLoadStateMedium);
  EXPECT_EQ(store.GetLoadState(), Qvpf::kLoadStateMedium);
  // Loaded once per selection: a change of printer data is not seen.
  ASSERT_TRUE(qvtest::SetPrinterText(u"PrinterDriverData\\Test", u"Plain", u"43"));
  EXPECT_EQ(Get(store, "Plain"), "42");
  // A missing value takes its default and the load state drops to 0, where
  // it stays for values read from the medium afterwards.
  EXPECT_EQ(Get(store, "Small"), "1");
  EXPECT_EQ(store.GetLoadState(), Qvpf::kLoadStateDefault);
  ASSERT_TRUE(qvtest::SetPrinterText(u"PrinterDriverData\\Test", u"Letter", u"C"));
  EXPECT_EQ(Get(store, "Letter"), "C");
  EXPECT_EQ(store.GetValueState("Letter"), Qvpf::kLoadStateDefault);
  // The same medium again keeps the values; kind 8 drops them and the state.
  store.Load(printer_.get(), Qvpf::StoreMedium::PrinterData, Qvpf::SettingsKind::DeviceProperties);
  EXPECT_EQ(Get(store, "Plain"), "42");
  store.Load(printer_.get(), Qvpf::StoreMedium::PrinterData, Qvpf::SettingsKind::Upgrade);
  EXPECT_EQ(store.GetLoadState(), 3);
  EXPECT_EQ(Get(store, "Plain"), "43");
  EXPECT_EQ(store.GetLoadState(), Qvpf::kLoadStateMedium);
  // A medium the store does not answer leaves the block's content.
  store.SetMedium(Qvpf::StoreMedium::None);
  EXPECT_EQ(Get(store, "Plain"), "43");
  EXPECT_EQ(store.GetValueState("Plain"), 3);
}

TEST_F(Preservation, SelectingAMediumResetsValuesButForTheSameOne) {
  CTestStore store;
  ASSERT_TRUE(store.Initialize(Describe(TypedFeatures()), printer_.get(), "OEMDM", nullptr, nullptr, false));
  Attach(store);
  struct Step {
    Qvpf::StoreMedium code;
    bool reset;
  } steps[] = {{Qvpf::StoreMedium::Keep, false},    {Qvpf::StoreMedium::None, false},
               {Qvpf::StoreMedium::Favorite, true}, {Qvpf::StoreMedium::Favorite, true},
               {Qvpf::StoreMedium::Keep, false},    {Qvpf::StoreMedium::User, true},
               {Qvpf::StoreMedium::User, false}};
  for (const Step& step : steps) {
    ASSERT_EQ(store.SetValue({}, "Plain", "5"), S_OK);
    store.SetMedium(step.code);
    EXPECT_EQ(store.GetValueState("Plain"), step.reset ? 3 : Qvpf::kValueStateSet) << static_cast<int>(step.code);
  }
  EXPECT_EQ(store.GetMedium(), Qvpf::StoreMedium::User);
}

std::string EncryptedFeatures() {
  return FeatureText("Secret",
                     {"*OEMDataType: OEMDM", "*DataType: STR(16)", "*Security: Encrypt", "*DefaultOption: \"dflt\""}) +
         FeatureText("Open", {"*OEMDataType: OEMDM", "*DataType: STR(16)", "*DefaultOption: \"x\""});
}

TEST_F(Preservation, EncryptedValuesArePlainInTheBlockAndScrambledOnTheMedium) {
  CTestStore store;
  ASSERT_TRUE(store.Initialize(Describe(EncryptedFeatures()), printer_.get(), "OEMDM", nullptr, nullptr, false));
  Attach(store);
  ASSERT_EQ(store.SetValue({}, "Secret", "pw1"), S_OK);
  EXPECT_EQ(block_[0], 'p');
  EXPECT_EQ(block_[2], 'w');
  store.Save(printer_.get(), Qvpf::StoreMedium::PrinterData);
  const std::string scrambled = Qvpf::ScrambleAndEncodeBase64("pw1");
  EXPECT_EQ(qvtest::PrinterValue(u"PrinterDriverData\\Test", u"Secret")->AsString(), Qvpf::Utf8ToWide(scrambled));
  // Not loaded (no medium selected): the block's empty text.
  EXPECT_EQ(qvtest::PrinterValue(u"PrinterDriverData\\Test", u"Open")->AsString(), u"");

  CTestStore reader;
  ASSERT_TRUE(reader.Initialize(descriptions_.back().get(), printer_.get(), "OEMDM", nullptr, nullptr, false));
  std::vector<BYTE> block(reader.GetDataSize(), 0);
  ASSERT_TRUE(reader.SetBlock(block.data(), static_cast<DWORD>(block.size())));
  reader.Load(printer_.get(), Qvpf::StoreMedium::PrinterData, Qvpf::SettingsKind::DeviceProperties);
  EXPECT_EQ(Get(reader, "Secret"), "pw1");

  // A default is plain text already: it is not unscrambled again.
  CTestStore fresh;
  ASSERT_TRUE(fresh.Initialize(descriptions_.back().get(), printer_.get(), "OEMDM", nullptr, nullptr, false));
  std::vector<BYTE> empty(fresh.GetDataSize(), 0);
  ASSERT_TRUE(fresh.SetBlock(empty.data(), static_cast<DWORD>(empty.size())));
  plat::spooler::SetPrinterData(qvtest::kStorePrinterName, u"PrinterDriverData\\Test", u"Secret", REG_DWORD,
                                {1, 0, 0, 0});  // not a text: the default answers
  fresh.Load(printer_.get(), Qvpf::StoreMedium::PrinterData, Qvpf::SettingsKind::DeviceProperties);
  EXPECT_EQ(Get(fresh, "Secret"), "dflt");

  // Applied values are read back from the block (no medium selected).
  fresh.SetMedium(Qvpf::StoreMedium::None);
  std::map<std::string, std::u16string> given = {{"Secret", Qvpf::Utf8ToWide(scrambled)}};
  fresh.ApplyValues(given);
  EXPECT_TRUE(given.empty());
  EXPECT_EQ(Get(fresh, "Secret"), "pw1");
  EXPECT_EQ(Get(fresh, "Open"), "x");  // the default where the map has none
  std::map<std::string, std::u16string> none;
  fresh.ApplyValues(none);
  EXPECT_EQ(Get(fresh, "Secret"), "dflt");
}

// An old-format table of `count` 32-byte records.
std::vector<BYTE> OldTable(const std::vector<std::array<DWORD, 4>>& records) {
  std::vector<BYTE> table(records.size() * 32, 0);
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::memcpy(table.data() + i * 32 + 12, records[i].data(), 16);  // type, width, count, offset
  }
  return table;
}

std::vector<std::u16string> Keywords(std::initializer_list<const char*> names) {
  std::vector<std::u16string> list;
  for (const char* name : names) list.push_back(Qvpf::Utf8ToWide(Qvpf::ScrambleAndEncodeBase64(name)));
  return list;
}

TEST_F(Preservation, PackageTablesDecodeWhenTheirCountsAgree) {
  CPreservation store;
  Qvpf::CDeviceDescription_PlugIn* description = Describe(TypedFeatures());
  ASSERT_TRUE(store.Initialize(description, printer_.get(), "OEMDM", nullptr, nullptr, false));
  // DWORD at 8, STR(16) at 12, BYTE at 0: the largest end is 44, not the last's 1.
  std::vector<BYTE> old = OldTable({{9, 4, 1, 8}, {10, 2, 16, 12}, {7, 1, 1, 0}});
  old[2 * 32 + 28] = 1;  // the third is a PickOne
  ASSERT_EQ(old.size(), 96u);
  auto three = Keywords({"Plain", "Name", "Small"});
  ASSERT_TRUE(store.CreatePackageValues(description, three, old.data(), 96));
  EXPECT_TRUE(three.empty());
  EXPECT_EQ(store.PackageValues().size(), 3u);
  EXPECT_TRUE(store.FindPackageValue(u"Small")->IsPickOne());
  auto gone = Keywords({"Plain", "Name", "Gone"});
  ASSERT_TRUE(store.CreatePackageValues(description, gone, old.data(), 96));
  EXPECT_EQ(store.PackageValues().size(), 2u);  // "Gone" is no feature now
  EXPECT_EQ(store.GetPackageDataSize(), 44u);
  EXPECT_EQ(store.FindPackageValue(u"Name")->GetOffset(), 12u);
  EXPECT_EQ(store.FindPackageValue(u"Name")->GetSize(), 32u);

  auto two = Keywords({"Plain", "Name"});
  EXPECT_FALSE(store.CreatePackageValues(description, two, old.data(), 96));
  EXPECT_EQ(store.PackageValues().size(), 2u);  // the earlier ones stay

  struct Bad {
    const char* what;
    std::vector<BYTE> table;
  } bad[] = {
      {"type code beyond the table", OldTable({{11, 2, 1, 0}})},
      {"width not the type's", OldTable({{9, 2, 1, 0}})},
      {"offset beyond 16 bits", OldTable({{9, 4, 1, 65536}})},
      {"count beyond 16 bits", OldTable({{7, 1, 65536, 0}})},
  };
  for (auto& c : bad) {
    auto one = Keywords({"Plain"});
    EXPECT_FALSE(store.CreatePackageValues(description, one, c.table.data(), static_cast<DWORD>(c.table.size())))
        << c.what;
  }
  // The current format, entry counts from the header length.
  FeatureDataCacheEntry plain{};
  plain.count = 1;
  plain.offset = 20;
  plain.element_size = 4;
  plain.flags = 9;
  std::vector<BYTE> current = CacheValue({plain});
  auto one = Keywords({"Plain"});
  ASSERT_TRUE(store.CreatePackageValues(description, one, current.data(), static_cast<DWORD>(current.size())));
  EXPECT_EQ(store.GetPackageDataSize(), 24u);
  EXPECT_EQ(store.FindPackageValue(u"Plain")->GetOffset(), 20u);
  current[6] = 200;  // header length beyond the table
  one = Keywords({"Plain"});
  EXPECT_FALSE(store.CreatePackageValues(description, one, current.data(), static_cast<DWORD>(current.size())));
  one = {};
  EXPECT_FALSE(store.CreatePackageValues(description, one, old.data(), 96));
}

TEST_F(Preservation, PackagesAreMaskedInPrinterData) {
  CPreservation store;
  store.SetPrinter(printer_.get());
  const BYTE data[] = {0x00, 0xA5, 0xFF, 0x10};
  ASSERT_TRUE(store.WriteBinaryPrinterValue(u"Pkg", u"Data", data, 4));
  auto stored = qvtest::PrinterValue(u"PrinterDriverData\\Pkg", u"Data");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->data, (std::vector<BYTE>{0xA5, 0x00, 0x5A, 0xB5}));
  BYTE buffer[8] = {};
  DWORD length = 4;
  ASSERT_TRUE(store.ReadBinaryPrinterValue(u"Pkg", u"Data", &length, buffer));
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 4), std::vector<BYTE>(data, data + 4));
  length = 5;  // another size than expected is not read
  EXPECT_FALSE(store.ReadBinaryPrinterValue(u"Pkg", u"Data", &length, buffer));
  length = 3;
  EXPECT_FALSE(store.ReadBinaryPrinterValue(u"Pkg", u"Data", &length, buffer));
  EXPECT_FALSE(store.WriteBinaryPrinterValue(u"Pkg", u"Empty", data, 0));
}

TEST_F(Preservation, CacheNamesByKind) {
  CPreservation store;
  struct Case {
    const char* oem;
    const char* type;
    const char* property;
    const char16_t* name;
    const char16_t* name_ex;
  } cases[] = {
      {"OEMDM_MUST", nullptr, nullptr, u"FeatureDataCache_Devmode", u"FeatureDataCache_Devmode"},
      {"PRINTERDATA", nullptr, nullptr, u"FeatureDataCache_PrinterData", u"FeatureDataCache_PrinterData_Ex"},
      {"EXTERNAL", "POPUP", nullptr, u"FeatureDataCache_UserInfoPopUp", u"FeatureDataCache_UserInfoPopUp"},
      {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION", u"FeatureDataCache_UserDeviceCommunication",
       u"FeatureDataCache_UserDeviceCommunication_Ex"},
      {"EXTERNAL", "ELSEWHERE", nullptr, nullptr, nullptr},
      {"oemdm", nullptr, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const char16_t* ex = store.GetCacheNameEx(c.oem, c.type, c.property);
    EXPECT_EQ(ex ? std::u16string(ex) : u"<none>", c.name_ex ? c.name_ex : u"<none>") << c.oem;
    EXPECT_EQ(store.GetCacheName(c.oem, c.type, c.property), c.name ? c.name : u"") << c.oem;
  }
}

}  // namespace
