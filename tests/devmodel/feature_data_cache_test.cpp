/*
 * Exercises the blocks of feature positions that are kept as binary printer data, from the raw
 * values up to the entries inside them. One fixture adds a driver, a printer and a handle, then
 * writes values both through the cache class and directly, so that the id rules and the fetching
 * can be tested on absent, short and mismatched data. The other fixture turns a small feature text
 * into a description; entries are made from it, given offsets by the layout step, packed behind an
 * eight-byte header and read back. The reader checks them against the same description and, when a
 * size is given, against the section that holds the values. Two plain tests cover the lookup of
 * value names and of data types.
 */
#include "devmodel/feature_data_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devmodel/dxd_tree.h"
#include "platform/spooler.h"
#include "support/description_test_util.h"

namespace Qvpf {
namespace {

constexpr char16_t kPrinter[] = u"QV Cache Printer";

// Copies the object's memory as it lies, so a DWORD is stored in the machine's byte order. The id
// tests rely on that order being little-endian.
std::vector<BYTE> Bytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const BYTE*>(data);
  return std::vector<BYTE>(p, p + size);
}

class FeatureDataCacheTest : public ::testing::Test {
 protected:
  // The driver has to exist before the printer that names it. The handle asks for full access
  // because the cache writes printer data through it.
  void SetUp() override {
    plat::spooler::DriverSpec driver;
    driver.name = u"QV Cache Driver";
    driver.driver_file = u"qvui.dll";
    ASSERT_TRUE(plat::spooler::InstallDriver(driver));
    plat::spooler::PrinterSpec printer;
    printer.name = kPrinter;
    printer.driver = driver.name;
    ASSERT_TRUE(plat::spooler::AddPrinter(printer));
    // OpenPrinterW takes a non-const name pointer, so the constant is copied into a writable
    // string first.
    std::u16string name = kPrinter;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &all));
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp has failed, and then the handle may still be
    // null.
    if (printer_) ClosePrinter(printer_);
  }
  // Writes the value without going through the cache class, which lets a test plant data that is
  // too short or has no entries. A failed assertion here only leaves this helper; the calling test
  // goes on.
  void Store(const char16_t* name, std::vector<BYTE> data) {
    ASSERT_TRUE(plat::spooler::SetPrinterData(kPrinter, u"PrinterDriverData", name, REG_BINARY, std::move(data)));
  }
  void StoreId(const char16_t* name, DWORD id) { Store(name, Bytes(&id, sizeof id)); }

  HANDLE printer_ = nullptr;
  CFeatureDataCache cache_;
};

TEST_F(FeatureDataCacheTest, SetFeatureDataCacheAddsTheHeader) {
  // 24 bytes is the size of two entries, but the contents are just a rising pattern from 0xA0 to
  // 0xB7. The write succeeds, so the writer stores what it is given without checking it as
  // entries.
  std::vector<BYTE> entries(24);
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = static_cast<BYTE>(0xA0 + i);
  ASSERT_TRUE(cache_.SetFeatureDataCache(printer_, kFeatureDataCacheDevmode, entries.data(), 24));
  // Read back from the spooler and not through the cache, so that the header is seen exactly as
  // stored.
  auto stored = plat::spooler::GetPrinterData(kPrinter, u"PrinterDriverData", kFeatureDataCacheDevmode);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, static_cast<DWORD>(REG_BINARY));
  ASSERT_EQ(stored->data.size(), 32u);
  // All fields are little-endian: four zero bytes, the format number 1 as 01 00, and the header
  // length 8 as 08 00. The total above is therefore 8 + 24 = 32.
  EXPECT_EQ(std::vector<BYTE>(stored->data.begin(), stored->data.begin() + 8),
            (std::vector<BYTE>{0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00}));
  EXPECT_EQ(std::vector<BYTE>(stored->data.begin() + 8, stored->data.end()), entries);

  // No entries: the header alone.  Missing names or data: nothing written.
  ASSERT_TRUE(cache_.SetFeatureDataCache(printer_, kFeatureDataCacheTemp, nullptr, 0));
  EXPECT_EQ(plat::spooler::GetPrinterData(kPrinter, u"PrinterDriverData", kFeatureDataCacheTemp)->data.size(), 8u);
  EXPECT_FALSE(cache_.SetFeatureDataCache(printer_, nullptr, entries.data(), 24));
  EXPECT_FALSE(cache_.SetFeatureDataCache(printer_, kFeatureDataCacheNonDev, nullptr, 24));
}

TEST_F(FeatureDataCacheTest, SetFeatureDataCacheReportsAFailedWrite) {
  HANDLE user = nullptr;
  std::u16string name = kPrinter;
  ASSERT_TRUE(OpenPrinterW(name.data(), &user, nullptr));  // for use: no printer-data changes
  BYTE entries[12] = {};
  // The name, data and size are all acceptable here, so the false result comes from the refused
  // write and not from the argument checks.
  EXPECT_FALSE(cache_.SetFeatureDataCache(user, kFeatureDataCacheDevmode, entries, sizeof entries));
  ClosePrinter(user);
}

TEST_F(FeatureDataCacheTest, TheIdIsCurrentWhenItEqualsTheExpectedOne) {
  // Absent: current only for 0.
  EXPECT_TRUE(cache_.IsFeatureDataCacheIdCurrent(printer_, 0));
  EXPECT_FALSE(cache_.IsFeatureDataCacheIdCurrent(printer_, 0x1234));
  // Shorter than four bytes counts as absent.
  Store(kFeatureDataCacheId, {0x34, 0x12});
  EXPECT_TRUE(cache_.IsFeatureDataCacheIdCurrent(printer_, 0));
  // Padding the two bytes 34 12 with zeros would give 0x1234. This line makes sure that a short
  // value is dropped whole and not completed.
  EXPECT_FALSE(cache_.IsFeatureDataCacheIdCurrent(printer_, 0x1234));
  // Longer values are read by their first four bytes.
  Store(kFeatureDataCacheId, {0x78, 0x56, 0x34, 0x12, 0xFF});
  // The bytes 78 56 34 12 read as 0x12345678 in little-endian order, and the trailing FF plays no
  // part.
  EXPECT_TRUE(cache_.IsFeatureDataCacheIdCurrent(printer_, 0x12345678));
  EXPECT_FALSE(cache_.IsFeatureDataCacheIdCurrent(printer_, 0));
}

TEST_F(FeatureDataCacheTest, BlocksAreGivenOnlyWhileTheIdIsCurrent) {
  Store(kFeatureDataCacheDevmode, {0, 0, 0, 0, 1, 0, 8, 0, 9});
  DWORD size = 0;
  // The block is already stored, but the absent id counts as 0 and not as 77, so nothing is handed
  // out.
  EXPECT_EQ(cache_.GetFeatureDataCacheIfCurrent(printer_, kFeatureDataCacheDevmode, &size, 77), nullptr);
  StoreId(kFeatureDataCacheId, 77);
  auto block = cache_.GetFeatureDataCacheIfCurrent(printer_, kFeatureDataCacheDevmode, &size, 77);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 9u);
  // The block comes back with its header, so the first byte after it is at index 8. That is also
  // why the size is 9 and not 1.
  EXPECT_EQ(block[8], 9);
  // The id is current here, so null can also mean that the value itself does not exist.
  EXPECT_EQ(cache_.GetFeatureDataCacheIfCurrent(printer_, kFeatureDataCacheTemp, &size, 77), nullptr);
  EXPECT_EQ(cache_.GetFeatureDataCacheIfCurrent(printer_, nullptr, &size, 77), nullptr);
}

TEST_F(FeatureDataCacheTest, ConsistencyComparesTheIdWithItsCheckCopy) {
  EXPECT_TRUE(cache_.IsFeatureDataCacheConsistent(printer_));  // neither: 0 and absent
  StoreId(kFeatureDataCacheId, 5);
  EXPECT_FALSE(cache_.IsFeatureDataCacheConsistent(printer_));  // no check copy, id not 0
  StoreId(kFeatureDataCacheIdCheck, 5);
  EXPECT_TRUE(cache_.IsFeatureDataCacheConsistent(printer_));
  StoreId(kFeatureDataCacheIdCheck, 6);
  EXPECT_FALSE(cache_.IsFeatureDataCacheConsistent(printer_));
  // Removes the id while the check copy stays, to reach the case of an absent id beside a stored
  // check copy of 0.
  ASSERT_EQ(DeletePrinterDataExW(printer_, u"PrinterDriverData", kFeatureDataCacheId),
            static_cast<DWORD>(ERROR_SUCCESS));
  StoreId(kFeatureDataCacheIdCheck, 0);
  EXPECT_TRUE(cache_.IsFeatureDataCacheConsistent(printer_));  // an absent id counts as 0
}

TEST(FeatureDataCacheNames, StoresHaveTheirBlockNames) {
  struct Case {
    const char* type;
    const char* kind;
    const char16_t* name;
  } cases[] = {
      {"OEMDM_MUST", "", u"FeatureDataCache_Devmode"},
      {"PRINTERDATA", "", u"FeatureDataCache_PrinterData_Ex"},
      {"OEMDM", "", u"FeatureDataCache_NonDev"},
      {"TEMPORARY", "", u"FeatureDataCache_Temp"},
      {"EXTERNAL", "DOC_PROPERTY", u"FeatureDataCache_UserInfoDocProp"},
      {"EXTERNAL", "PRINTER_PROPERTY", u"FeatureDataCache_UserInfoPrnProp"},
      {"EXTERNAL", "POPUP", u"FeatureDataCache_UserInfoPopUp"},
      {"EXTERNAL_PRINTERDATA", "DEVICE_OPTIONS", u"FeatureDataCache_UserDeviceOptions_Ex"},
      {"EXTERNAL_PRINTERDATA", "DEVICE_COMMUNICATION", u"FeatureDataCache_UserDeviceCommunication_Ex"},
      {"EXTERNAL", "", nullptr},
      {"oemdm_must", "", nullptr},
  };
  for (const auto& c : cases) {
    const char16_t* name = FeatureDataCacheValueName(c.type, c.kind);
    // The null case has to be split off first, because building a u16string from a null pointer is
    // undefined. The last two rows show that EXTERNAL needs a kind and that the type is matched
    // with its case.
    if (!c.name) {
      EXPECT_EQ(name, nullptr) << c.type << " " << c.kind;
    } else {
      ASSERT_NE(name, nullptr) << c.type << " " << c.kind;
      EXPECT_EQ(std::u16string(name), c.name);
    }
  }
}

// A missing bracket part means a count of 1, and blanks are accepted before and inside the
// brackets. Otherwise the count must lie in 1 to 65535 with nothing after the closing bracket.
// 70000 is refused and not cut to 16 bits, which would give 4464.
TEST(FeatureDataTypes, DataTypeTextGivesTypeWordAndCount) {
  struct Case {
    const char* text;
    bool ok;
    const char* word;
    WORD count;
  } cases[] = {
      {"DWORD", true, "DWORD", 1},    {"DWORD(4)", true, "DWORD", 4}, {"STR (64)", true, "STR", 64},
      {"CHAR( 3 )", true, "CHAR", 3}, {"WORD()", false, "", 0},       {"WORD(0)", false, "", 0},
      {"WORD(70000)", false, "", 0},  {"WORD(2", false, "", 0},       {"WORD(2)x", false, "", 0},
      {"WORD(-1)", false, "", 0},
  };
  for (const auto& c : cases) {
    std::string word;
    WORD count = 0;
    EXPECT_EQ(ParseDataTypeText(c.text, word, &count), c.ok) << c.text;
    // The word and the count are compared only after success; what a refused text leaves in them
    // is not fixed by this test.
    if (c.ok) {
      EXPECT_EQ(word, c.word) << c.text;
      EXPECT_EQ(count, c.count) << c.text;
    }
  }
  BYTE code = 0, size = 0;
  ASSERT_TRUE(LookupFeatureDataType("DOUBLE", &code, &size));
  EXPECT_EQ(code, 4);
  EXPECT_EQ(size, 8);
  ASSERT_TRUE(LookupFeatureDataType("BIT", &code, &size));
  EXPECT_EQ(code, 6);
  // BIT is a known type whose element size is 0, so callers must go by the return value and not
  // take a size of 0 as unknown.
  EXPECT_EQ(size, 0);
  ASSERT_TRUE(LookupFeatureDataType("STR", &code, &size));
  EXPECT_EQ(code, 10);
  EXPECT_EQ(size, 2);
  // The type words are matched with their case: "DWORD" is known, "dword" is not.
  EXPECT_FALSE(LookupFeatureDataType("dword", &code, &size));
  EXPECT_FALSE(LookupFeatureDataType("QWORD", &code, &size));
}

// ---------------------------------------------------------------------------
// Entries from the description
// ---------------------------------------------------------------------------
const char kFeatures[] =
    "*Feature: Copies\n"
    "{\n"
    "  *Name: Copies\n"
    "  *DataType: DWORD(4)\n"
    "  *DMOrder: 020\n"
    "  *DefaultOption: One\n"
    "  *Option: One\n"
    "}\n"
    "*Feature: Collate\n"
    "{\n"
    "  *InputType: PickOne\n"
    "  *Security: Encrypt\n"
    "  *DataType: BYTE\n"
    "  *Option: On\n"
    "  *Option: Off\n"
    "  *DMOrder: 010\n"
    "}\n"
    "*Feature: Plain\n"
    "{\n"
    "  *Option: X\n"
    "}\n"
    "*Feature: Odd\n"
    "{\n"
    "  *DataType: QWORD\n"
    "  *Option: X\n"
    "}\n"
    "*Feature: NoOption\n"
    "{\n"
    "  *DataType: WORD\n"
    "}\n"
    "*Feature: Text\n"
    "{\n"
    "  *DataType: STR(32)\n"
    "  *InputType: Text\n"
    "  *Security: None\n"
    "  *DefaultOption: abc\n"
    "}\n"
    "*Option: TopLevelOption\n";

// Holds a description made from kFeatures, so the tests can take real node numbers from it instead
// of writing them down.
class FeatureEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::WriteWindowsFile(u"C:\\drv\\f.dxdt", kFeatures);
    // The tree is read from a path, which is why the text goes to a file first. It ends with
    // SetUp, while the description built from it serves the whole test.
    CDxdTree tree(u"C:\\drv\\f.dxdt");
    description_ = std::make_unique<CDeviceDescription_PlugIn_bin>(BuildDescriptionImage(tree));
  }
  // A name that is not found is recorded as a failure, but the test goes on with a default handle.
  NodeHandle Feature(const char* name) {
    NodeHandle h;
    EXPECT_EQ(description_->FindByKeyValue(nullptr, &h, "*Feature:", name), S_OK) << name;
    return h;
  }
  // Gives an entry together with its order text. The offset is not settled yet; the layout step
  // assigns it.
  FeatureDataCacheItem Item(const char* name) {
    FeatureDataCacheItem item;
    EXPECT_TRUE(MakeFeatureDataCacheEntry(description_.get(), Feature(name), item.entry, &item.dm_order)) << name;
    return item;
  }
  // Packs a header of format 1 and length 8, then the raw memory of the entries. The extra bytes
  // are 0xEE filler for testing a tail that is not a whole entry.
  std::vector<BYTE> Block(const std::vector<FeatureDataCacheEntry>& entries, std::size_t extra = 0) {
    std::vector<BYTE> block{0, 0, 0, 0, 1, 0, 8, 0};
    for (const auto& e : entries) {
      const auto* p = reinterpret_cast<const BYTE*>(&e);
      block.insert(block.end(), p, p + sizeof e);
    }
    block.resize(block.size() + extra, 0xEE);
    return block;
  }
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
};

TEST_F(FeatureEntries, EntriesCarryTypeCountPositionsAndFlags) {
  FeatureDataCacheItem copies = Item("Copies");
  EXPECT_EQ(copies.entry.node, Feature("Copies").node);
  EXPECT_EQ(copies.entry.count, 4);
  EXPECT_EQ(copies.entry.element_size, 4);
  // With neither mark set, the flags are just the type code, which is 9 for DWORD.
  EXPECT_EQ(copies.entry.flags, 9);
  // Positions count the feature's own lines from 0, so *DefaultOption: as the fourth line is 3 and
  // *DMOrder: as the third is 2.
  EXPECT_EQ(copies.entry.default_position, 3);  // *Name:, *DataType:, *DMOrder:, *DefaultOption:
  EXPECT_EQ(copies.entry.dm_order_position, 2);
  EXPECT_EQ(copies.dm_order, "020");

  FeatureDataCacheItem collate = Item("Collate");
  // The type code, 7 for BYTE, shares the field with the marks for encryption and for a pick-one
  // feature. Code that wants the type has to mask the marks off.
  EXPECT_EQ(collate.entry.flags, 7 | kFeatureDataCacheEncrypted | kFeatureDataCachePickOne);
  EXPECT_EQ(collate.entry.element_size, 1);
  // Collate has no *DefaultOption:, so its first option stands in. After *InputType:, *Security:
  // and *DataType: at 0 to 2, the option On is at 3.
  EXPECT_EQ(collate.entry.default_position, 3);  // the first *Option:
  EXPECT_EQ(collate.entry.dm_order_position, 5);

  // Without *DataType: a DWORD; without *DMOrder: position 0 and no order text.
  FeatureDataCacheItem plain = Item("Plain");
  EXPECT_EQ(plain.entry.flags, 9);
  EXPECT_EQ(plain.entry.count, 1);
  EXPECT_EQ(plain.entry.element_size, 4);
  EXPECT_EQ(plain.entry.dm_order_position, 0);
  EXPECT_EQ(plain.dm_order, "");

  FeatureDataCacheItem text = Item("Text");
  EXPECT_EQ(text.entry.flags, 10);  // "Text" and "None" set no flag
  // The count is in elements and not bytes: STR(32) with elements of 2 bytes takes 64 bytes in the
  // section.
  EXPECT_EQ(text.entry.count, 32);
  EXPECT_EQ(text.entry.element_size, 2);

  FeatureDataCacheEntry entry{};
  // An unknown data type is refused and does not fall back to DWORD, unlike a missing one.
  EXPECT_FALSE(MakeFeatureDataCacheEntry(description_.get(), Feature("Odd"), entry));
  // NoOption has a valid type but neither *DefaultOption: nor *Option:. Text above passes with a
  // *DefaultOption: alone, so one of the two is enough.
  EXPECT_FALSE(MakeFeatureDataCacheEntry(description_.get(), Feature("NoOption"), entry));
  EXPECT_FALSE(MakeFeatureDataCacheEntry(nullptr, Feature("Plain"), entry));
}

TEST_F(FeatureEntries, OffsetsAreTheRunningSumInLayoutOrder) {
  std::vector<FeatureDataCacheItem> items = {Item("Copies"), Item("Collate"), Item("Plain")};
  DWORD size = 0;
  ASSERT_TRUE(LayoutFeatureDataCacheEntries(items, false, &size));
  // With false the items keep the order they came in. The sizes are 4 x 4 = 16, 1 and 4, which
  // gives offsets 0, 16 and 17 and a total of 21.
  EXPECT_EQ(items[0].entry.offset, 0);
  EXPECT_EQ(items[1].entry.offset, 16);  // DWORD(4) takes 16 bytes
  EXPECT_EQ(items[2].entry.offset, 17);
  EXPECT_EQ(size, 21u);

  // The devmode store orders by *DMOrder: text: no order first, then 010, 020.
  ASSERT_TRUE(LayoutFeatureDataCacheEntries(items, true, &size));
  // The items themselves are moved, so an index taken before the call no longer names the same
  // feature. An empty order text sorts before "010".
  EXPECT_EQ(items[0].entry.node, Feature("Plain").node);
  EXPECT_EQ(items[1].entry.node, Feature("Collate").node);
  EXPECT_EQ(items[2].entry.node, Feature("Copies").node);
  // Plain now takes bytes 0 to 3, Collate byte 4, and Copies starts at 5. The total stays 21
  // because only the order changed.
  EXPECT_EQ(items[1].entry.offset, 4);
  EXPECT_EQ(items[2].entry.offset, 5);
  EXPECT_EQ(size, 21u);

  // Offsets must fit 16 bits.
  std::vector<FeatureDataCacheItem> big(2);
  for (auto& item : big) {
    item.entry.count = 0xFFFF;
    item.entry.element_size = 1;
  }
  ASSERT_TRUE(LayoutFeatureDataCacheEntries(big, false, &size));  // offsets 0 and 65535
  EXPECT_EQ(big[1].entry.offset, 0xFFFF);
  // Only the offsets are held to 16 bits. The total is a DWORD and may go beyond, here 2 x 65535.
  EXPECT_EQ(size, 131070u);
  big.push_back(big[0]);
  EXPECT_FALSE(LayoutFeatureDataCacheEntries(big, false, &size));  // a third at 131070 does not fit
}

TEST_F(FeatureEntries, StoredBlocksAreReadAndChecked) {
  std::vector<FeatureDataCacheItem> items = {Item("Copies"), Item("Collate"), Item("Plain")};
  DWORD data_size = 0;
  ASSERT_TRUE(LayoutFeatureDataCacheEntries(items, false, &data_size));
  std::vector<FeatureDataCacheEntry> entries;
  // Only the entry goes into a block; the order text serves the sorting and is not stored.
  for (const auto& item : items) entries.push_back(item.entry);

  std::vector<FeatureDataCacheEntry> read;
  std::vector<BYTE> header_only = Block({});
  // A header with no entries is a valid block and gives an empty list. Without a section size the
  // offsets are not checked.
  ASSERT_TRUE(ReadFeatureDataCacheEntries(header_only.data(), 8, description_.get(), std::nullopt, read));
  EXPECT_TRUE(read.empty());

  // The block has 49 bytes. After the header come three whole entries of 12 bytes, and the last 5
  // bytes are too few for a fourth.
  std::vector<BYTE> block = Block(entries, 5);  // 8 + 12 x 3 + 5: the remainder is ignored
  ASSERT_TRUE(
      ReadFeatureDataCacheEntries(block.data(), static_cast<DWORD>(block.size()), description_.get(), data_size, read));
  ASSERT_EQ(read.size(), 3u);
  // Comparing the raw memory covers all fields at once, including the offsets set by the layout.
  EXPECT_EQ(std::memcmp(read.data(), entries.data(), sizeof(FeatureDataCacheEntry) * 3), 0);

  // A header length beyond 8 moves the entries.
  std::vector<BYTE> longer = Block({});
  // Byte 6 is the low byte of the header length. The length 12 covers the usual 8 bytes and the
  // four zeros added next, so reading starts at byte 12; starting at 8 would take the zeros for
  // part of an entry.
  longer[6] = 12;
  longer.insert(longer.end(), {0, 0, 0, 0});
  const auto* first = reinterpret_cast<const BYTE*>(&entries[0]);
  longer.insert(longer.end(), first, first + 12);
  ASSERT_TRUE(ReadFeatureDataCacheEntries(longer.data(), static_cast<DWORD>(longer.size()), description_.get(),
                                          data_size, read));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].node, entries[0].node);
}

TEST_F(FeatureEntries, BlocksThatDoNotFitTheDescriptionOrTheSectionAreRefused) {
  FeatureDataCacheEntry good = Item("Collate").entry;
  // A BYTE at offset 4 lies well inside the section of 8 bytes used below, so each case can break
  // one rule at a time.
  good.offset = 4;
  NodeHandle option;
  ASSERT_EQ(description_->FindByKeyValue(nullptr, &option, "*Option:", "TopLevelOption"), S_OK);
  NodeHandle name_entry;
  const NodeHandle copies = Feature("Copies");
  // Gives a node that exists in the description but is a line within a feature and not the feature
  // itself.
  ASSERT_EQ(description_->FindByKey(&copies, &name_entry, "*Name:", 0), S_OK);

  // Each case changes one field of the good entry. Offset 8 + 1 and offset 4 + count 6 both end
  // past 8. An element size of 4 would end exactly at 8 and fit, so that case is refused only
  // because a BYTE has size 1. Code 11 keeps the two top bits and replaces just the type.
  struct Case {
    const char* what;
    std::function<void(FeatureDataCacheEntry&)> change;
  } cases[] = {
      {"node 0", [](FeatureDataCacheEntry& e) { e.node = 0; }},
      {"node beyond the description", [](FeatureDataCacheEntry& e) { e.node = 100000; }},
      {"node of an option", [&](FeatureDataCacheEntry& e) { e.node = option.node; }},
      {"node inside a feature", [&](FeatureDataCacheEntry& e) { e.node = name_entry.node; }},
      {"value beyond the section", [](FeatureDataCacheEntry& e) { e.offset = 8; }},
      {"count beyond the section", [](FeatureDataCacheEntry& e) { e.count = 6; }},
      {"type code unknown", [](FeatureDataCacheEntry& e) { e.flags = (e.flags & 0xC0) | 11; }},
      {"size not the type's", [](FeatureDataCacheEntry& e) { e.element_size = 4; }},
  };
  std::vector<FeatureDataCacheEntry> read;
  std::vector<BYTE> block = Block({good});
  // The unchanged entry is accepted first, which ties the failures below to the changed field.
  ASSERT_TRUE(ReadFeatureDataCacheEntries(block.data(), static_cast<DWORD>(block.size()), description_.get(), 8, read));
  for (const auto& c : cases) {
    FeatureDataCacheEntry bad = good;
    c.change(bad);
    // The good entry stands in front so that the check for an empty result means something: one
    // bad entry discards the whole block, including entries already read.
    block = Block({good, bad});
    EXPECT_FALSE(
        ReadFeatureDataCacheEntries(block.data(), static_cast<DWORD>(block.size()), description_.get(), 8, read))
        << c.what;
    EXPECT_TRUE(read.empty()) << c.what;
  }
  // Without a section only the description is checked.
  FeatureDataCacheEntry far = good;
  // 0xFFF0 is far beyond the 8 bytes used above, yet it passes because no section size is given.
  far.offset = 0xFFF0;
  block = Block({far});
  EXPECT_TRUE(ReadFeatureDataCacheEntries(block.data(), static_cast<DWORD>(block.size()), description_.get(),
                                          std::nullopt, read));

  // Headers.
  struct HeaderCase {
    const char* what;
    std::vector<BYTE> bytes;
  } headers[] = {
      {"short", {0, 0, 0, 0, 1, 0, 8}},
      {"format 2", {0, 0, 0, 0, 2, 0, 8, 0}},
      {"header length 0", {0, 0, 0, 0, 1, 0, 0, 0}},
      {"header length beyond the block", {0, 0, 0, 0, 1, 0, 9, 0}},
  };
  for (const auto& h : headers) {
    // These blocks hold no entries, so the refusal comes from the header alone. The last one
    // claims a header of 9 bytes in a block of 8.
    EXPECT_FALSE(ReadFeatureDataCacheEntries(h.bytes.data(), static_cast<DWORD>(h.bytes.size()), description_.get(),
                                             std::nullopt, read))
        << h.what;
  }
}

}  // namespace
}  // namespace Qvpf
