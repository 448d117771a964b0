/*
 * Writes small .ddd and .cdd device data files and reads them back through the open, lookup, read
 * and free calls. A test describes its records in a Pair, WritePair stores both files under
 * C:\drv, and the fixture's Open fills a_ and b_, which the later lookups share. Find turns a kind
 * and a position into a typed record that the test hands back through Free. The read position in
 * a_ is shared state too: tests that check where a record ends read the marker right after the
 * lookup, before another read moves it. Block counts taken before and after show that failed opens
 * and reads leave no memory behind.
 */
#include "render/core/rm_devdata.h"

#include "render/core/rm_devdata_internal.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/library.h"
#include "platform/memory.h"
#include "rm_test_util.h"
#include "support/description_test_util.h"
#include "support/devdata_writer.h"

namespace {

using qvtest::devdata::Fields;
using qvtest::devdata::Pair;
namespace fmt = rm_devdata;

const std::u16string kDdd = u"C:\\drv\\model.ddd";
const std::u16string kCdd = u"C:\\drv\\model.cdd";

// Replaces both halves together, so a test that loops over several pairs does not read one file of
// the previous round.
void WritePair(const Pair& pair) {
  const auto [ddd, cdd] = pair.Build();
  qvtest::WriteWindowsFile(kDdd, ddd);
  qvtest::WriteWindowsFile(kCdd, cdd);
}

// A pair with size pairs, two papers (A4 in the .cdd file), a feature with
// two options and a font.
Pair SamplePair(std::uint32_t format = fmt::kFormat1280) {
  Pair pair;
  pair.format = format;
  pair.model = "AB-1000 PS/2";
  // Size pairs are records of their own, which papers name by ID. The three have different
  // numbers, so a value read from a paper tells which link was followed.
  pair.Add(17, 1, pair.SizePair(2100, 2970, 50, 50));
  pair.Add(17, 2, pair.SizePair(4960, 7016, 0, 0));
  pair.Add(17, 3, pair.SizePair(11, 12, 13, 14));
  pair.Add(10, 8, pair.Paper("A3", 8, 1, 2, 3));
  // The final false puts this record in the .cdd file; the others go to the .ddd file.
  pair.Add(10, 9, pair.Paper("A4", 9, 1, 2, 3), false);
  // The option list names options by ID, here 2 before 1, so the order of the list differs from
  // the order of the records.
  pair.Add(4, 274, pair.Feature("Adjust", {2, 1}));
  pair.Add(14, 1, pair.Option("Low", Fields::NumberValue(5)));
  // Option 2 has the value 7. Value and ID differ on purpose: a search by value that compared IDs
  // would miss it.
  pair.Add(14, 2, pair.Option("High", Fields::NumberValue(7), 0, 0, 3, {4, 5}));
  pair.Add(11, 1,
           pair.Font("Courier", "Courier PS", {"Courier New", "Courier"}, "FONTDATA",
                     {Fields::TextValue("CourierX"), Fields::WordValue(590)}));
  return pair;
}

// Holds one open pair for each test. Open may be called again after Close, and TearDown closes
// what a test left open, also after a failed ASSERT.
class RmDevDataTest : public testing::Test {
 protected:
  void SetUp() override {
    RmCreateLocks();
    // StringReferences puts its string modules in the same folder as this module path.
    plat::SetExecutableFileName(u"C:\\drv\\qvrender.dll");
    RmSetModuleHandle(nullptr);
  }
  void TearDown() override { Close(); }
  WORD Open() { return RmOpenDeviceData(kDdd.c_str(), 0, &a_, &b_); }
  // Closes b_ before a_ because b_ keeps a pointer to a_ as its partner. The open flags make the
  // call harmless when nothing is open, as after a failed Open or a Close in the test itself.
  void Close() {
    if (b_.open) RmCloseDeviceDataFile(&b_);
    if (a_.open) RmCloseDeviceDataFile(&a_);
  }
  // Looks a record up by its kind and its position, counted from 1, and answers null when the
  // lookup fails. The cast is unchecked, so T must be the record type of that kind. Pass code to
  // learn why a lookup failed, and payload as false to leave out the bulk data.
  template <class T>
  T* Find(int kind, WORD position, bool payload = true, WORD* code = nullptr) {
    RmDataRecord* record = nullptr;
    const WORD result = RmFindDataRecord(payload, &a_, &b_, kind, position, &record);
    if (code) *code = result;
    return static_cast<T*>(record);
  }
  // The kind -1 frees a record whatever its kind, where a specific kind has to match. Only the
  // local copy of the pointer can be cleared, so the caller's pointer must not be used afterwards.
  static void Free(RmDataRecord* record) { RmFreeDataRecord(&record, -1); }

  RmDeviceDataFile a_{};
  RmDeviceDataFile b_{};
};

TEST_F(RmDevDataTest, OpensOnlyDddPaths) {
  WritePair(SamplePair());
  // The extension is compared without regard to case. The last path has its only dot in the folder
  // name, which must not count as an extension.
  const struct {
    const char16_t* path;
    WORD code;
  } cases[] = {{u"C:\\drv\\model.ddd", 0},
               {u"C:\\drv\\model.DdD", 0},
               {u"C:\\drv\\model", 1},
               {u"C:\\drv\\model.cdd", 1},
               {u"C:\\drv.x\\model", 1}};
  for (const auto& c : cases) {
    RmDeviceDataFile a{}, b{};
    EXPECT_EQ(RmOpenDeviceData(c.path, 0, &a, &b), c.code) << plat::ToUtf8(c.path);
    if (b.open) RmCloseDeviceDataFile(&b);
    if (a.open) RmCloseDeviceDataFile(&a);
  }
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(a_.role, kRmDataRoleDdd);
  EXPECT_EQ(b_.partner, &a_);
  EXPECT_EQ(std::u16string(a_.file_name), u"model.cdd");
  // The major number sits in the top byte: version 1 with zeros behind it gives 1 << 24.
  EXPECT_EQ(a_.tool_version, (1u << 24) | 0u);
}

TEST_F(RmDevDataTest, PairWithoutCddDoesNotOpenAndLeavesNothing) {
  Pair pair = SamplePair();
  // Only the .ddd half is written, so the open gets as far as looking for the partner and has to
  // undo what it had set up by then.
  qvtest::WriteWindowsFile(kDdd, pair.Build().first);
  const auto before = plat::LocalBlockCount();
  EXPECT_EQ(Open(), 1);
  EXPECT_FALSE(a_.open);
  EXPECT_EQ(plat::LocalBlockCount(), before);
}

TEST_F(RmDevDataTest, VersionTextAndFormat) {
  // The text needs a colon and three numbers behind it. The first two fit in a byte and the third
  // in 16 bits: 255.255.65535 is the largest version accepted, while 256 or 65536 in a field is
  // refused, and so is an empty third number.
  const struct {
    const char* version;
    std::uint32_t format;
    WORD code;
  } cases[] = {{"QVDDW:2.3.45", 1024, 0},          {"QVDDW 2.3.45", 1024, 1}, {"X:2.256.1", 1024, 1},
               {"X:255.255.65535", 0x00000400, 0}, {"X:1.2.65536", 1024, 1},  {"X:1.2.", 1024, 1}};
  for (const auto& c : cases) {
    Pair pair = SamplePair();
    pair.version = c.version;
    pair.format = c.format;
    WritePair(pair);
    EXPECT_EQ(Open(), c.code) << c.version;
    if (!c.code) {
      EXPECT_EQ(a_.format, 1024u);  // the bytes 00 00 04 00
      EXPECT_EQ(RmGetDeviceDataFormat(), 1024u);
    }
    // The next round opens into the same two structs, so they have to be closed first.
    Close();
  }
}

TEST_F(RmDevDataTest, RecordsByPositionAndId) {
  WritePair(SamplePair());
  ASSERT_EQ(Open(), 0);
  WORD code = 0;
  // Positions run from 1 to 2 for the two papers, so 0 and 3 lie just outside at either end.
  EXPECT_EQ(Find<RmPaperRecord>(10, 0, true, &code), nullptr);
  EXPECT_EQ(code, kRmDataNotFound);
  EXPECT_EQ(Find<RmPaperRecord>(10, 3, true, &code), nullptr);
  EXPECT_EQ(code, kRmDataNotFound);
  // Position 2 is the paper with ID 9: positions follow the order of the records and run on across
  // both files.
  auto* a4 = Find<RmPaperRecord>(10, 2);
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(a4->id, 9);
  EXPECT_EQ(a4->source, 1);  // from the .cdd file
  EXPECT_EQ(std::u16string(a4->name.text), u"A4");
  EXPECT_EQ(a4->name.size, 6u);
  EXPECT_EQ(a4->sizes[0][1], 2970);
  // The second link leads to size pair 2, whose first number is 4960; the first link gave 2970
  // from size pair 1.
  EXPECT_EQ(a4->margins[0][0], 4960);
  const WORD *first = nullptr, *second = nullptr;
  // The third link, size pair 3 with 11, 12, 13 and 14, comes back as two pairs of numbers. They
  // are read here before the paper is freed.
  ASSERT_EQ(RmGetPaperRecordSizes(a4, &first, &second), 0);
  EXPECT_EQ(first[0], 11);
  EXPECT_EQ(second[1], 14);
  Free(a4);
  auto* a3 = Find<RmPaperRecord>(10, 1);
  ASSERT_NE(a3, nullptr);
  EXPECT_EQ(a3->source, fmt::kInDdd);
  Free(a3);
  RmDataRecord* missing = nullptr;
  // This call looks up by ID, not by position. No paper has ID 77, and the pair holds nothing of
  // kind 2.
  EXPECT_EQ(RmLoadRecord(true, &a_, &b_, 10, 77, 0, &missing), kRmDataNotFound);
  EXPECT_EQ(RmLoadRecord(true, &a_, &b_, 2, 9, 0, &missing), kRmDataNotFound);
}

TEST_F(RmDevDataTest, DataValuesBySettingId) {
  WritePair(SamplePair());
  ASSERT_EQ(Open(), 0);
  const WORD nine = 9;
  int kind = 0;
  void* handle = nullptr;
  // The value is passed as an untyped pointer, so its width has to suit the setting: a WORD paper
  // ID here, a DWORD for the option settings below. The answer names the record's kind, which
  // tells the caller what the handle is.
  ASSERT_EQ(RmGetDataValue(true, &a_, &b_, 0x8001, &nine, &kind, &handle), 0);
  EXPECT_EQ(kind, 10);
  EXPECT_EQ(static_cast<RmDataRecord*>(handle)->id, 9);
  Free(static_cast<RmDataRecord*>(handle));
  // Without a value the answer is the feature record itself, ID 274, rather than one of its
  // options.
  ASSERT_EQ(RmGetDataValue(true, &a_, &b_, 276, nullptr, &kind, &handle), 0);
  EXPECT_EQ(kind, 4);
  EXPECT_EQ(static_cast<RmDataRecord*>(handle)->id, 274);
  Free(static_cast<RmDataRecord*>(handle));
  // With a value: the option whose value matches, through the option list.
  const DWORD seven = 7;
  // Feature 274 lists options 2 and 1. Their values 7 and 5 are compared with the one asked for,
  // so 7 finds "High" and 6, below, finds nothing.
  ASSERT_EQ(RmGetDataValue(false, &a_, &b_, 275, &seven, &kind, &handle), 0);
  EXPECT_EQ(kind, 14);
  auto* option = static_cast<RmOptionRecord*>(handle);
  EXPECT_EQ(std::u16string(option->name.text), u"High");
  EXPECT_EQ(option->list5.count, 0);  // without the payload
  Free(option);
  const DWORD six = 6;
  EXPECT_EQ(RmGetDataValue(false, &a_, &b_, 275, &six, &kind, &handle), kRmDataNotFound);
  ASSERT_EQ(RmGetDataValue(false, &a_, &b_, 259, nullptr, &kind, &handle), 0);
  EXPECT_EQ(std::u16string(static_cast<WCHAR*>(handle)), u"AB-1000 PS/2");
  // This setting answers with plain text instead of a record, so it goes back through RmFree and
  // not through the record's free function.
  RmFree(handle);
  EXPECT_EQ(RmGetDataValue(false, &a_, &b_, 276, nullptr, &kind, nullptr), kRmDataBad);
}

TEST_F(RmDevDataTest, FontRecordWithAndWithoutPayload) {
  WritePair(SamplePair());
  ASSERT_EQ(Open(), 0);
  // Without the payload the names, faces and items are still read; just the font data is left out,
  // and its size becomes 0 instead of the 8 bytes of "FONTDATA".
  for (bool payload : {true, false}) {
    auto* font = Find<RmFontRecord>(11, 1, payload);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(std::u16string(font->second_name.text), u"Courier PS");
    ASSERT_EQ(font->face_count, 2);
    EXPECT_EQ(std::u16string(font->faces[1].text), u"Courier");
    EXPECT_EQ(font->data_size, payload ? 8u : 0u);
    // Preset to 99 so that the next call can show that it leaves the outputs untouched.
    WORD size = 99, type = 99;
    const void* data = nullptr;
    // Items count from 1. Item 0, and item 3 behind the last one, still answer 0 but write
    // nothing, so a caller has to preset its variables to notice a missing item.
    EXPECT_EQ(RmGetRecordItem(font, 0, &size, &type, &data), 0);
    EXPECT_EQ(size, 99);
    ASSERT_EQ(RmGetRecordItem(font, 1, &size, &type, &data), 0);
    EXPECT_EQ(type, fmt::kValueText);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(data)), u"CourierX");
    ASSERT_EQ(RmGetRecordItem(font, 2, &size, &type, &data), 0);
    EXPECT_EQ(*static_cast<const WORD*>(data), 590);
    EXPECT_EQ(RmGetRecordItem(font, 3, &size, &type, &data), 0);
    Free(font);
  }
  auto* option = Find<RmOptionRecord>(14, 2, true);
  ASSERT_EQ(option->list5.count, 2);
  EXPECT_EQ(RmListWords(option->list5)[1], 5);
  EXPECT_EQ(option->value4, 3);
  Free(option);
  RmDataRecord* paper = Find<RmDataRecord>(10, 1);
  // A paper has no item list, so the request is refused, whereas a number out of range in a font
  // is not.
  EXPECT_EQ(RmGetRecordItem(paper, 1, nullptr, nullptr, nullptr), kRmDataBad);
  Free(paper);
}

TEST_F(RmDevDataTest, FormatDecidesTheFieldsOfARecord) {
  // 1024 is the first format with the extra texts, and 1023 the last one without them.
  for (std::uint32_t format : {1023u, 1024u}) {
    Pair pair = SamplePair(format);
    // Drops the sample's records, so the feature added below is at position 1 of its kind.
    pair.records.clear();
    Fields f;
    f.Text("Feat").U8(1).U16(2).U16(3).List515({}).List515({}).List515({}).U16(4);
    if (format >= 1024) f.Text("Second");
    // A reader that expected the second text in the older format would run into these two bytes
    // instead of stopping before them.
    f.U16(0xBEEF);  // what follows the record
    pair.Add(4, 400, f);
    // The third text is in the file for both formats. The reader decides by the format alone, so
    // at 1023 the text pointer stays null.
    pair.Add(19, 1, Fields().Text("nineteen").U8(1).Text("third"));
    pair.Add(25, 1, Fields().Text("x").Text("y"));
    WritePair(pair);
    ASSERT_EQ(Open(), 0);
    auto* feature = Find<RmFeatureRecord>(4, 1);
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(feature->second_text.text ? std::u16string(feature->second_text.text) : std::u16string(),
              format >= 1024 ? u"Second" : u"");
    EXPECT_EQ(feature->value8, 4);
    Free(feature);
    auto* r19 = Find<RmRecord19>(19, 1);
    ASSERT_NE(r19, nullptr);
    EXPECT_EQ(r19->text3.text != nullptr, format >= 1024);
    Free(r19);
    WORD code = 0;
    EXPECT_EQ(Find<RmRecord25>(25, 1, true, &code), nullptr);  // needs format 8192
    EXPECT_EQ(code, kRmDataBad);
    Close();
  }
}

// Each kind is read by the reader of its own fields: the read stops at the
// marker behind the record (behind the linked size pair for the kinds that
// resolve links), and the handle keeps its kind and ID.
TEST_F(RmDevDataTest, EveryKindReadsItsOwnFields) {
  Pair pair;
  // Kind 25 is refused below this format, so the newest one is needed to read every kind of the
  // list.
  pair.format = fmt::kFormat8192;
  pair.model = "AB-1000";
  // Two markers, because the read ends in different places: behind the record itself, or behind
  // the size pair that was read last through a link.
  constexpr std::uint16_t kAfter = 0xBEEF, kAfterPair = 0xCAFE;
  const Fields feature = pair.Feature("Feat", {1});
  const Fields size_kind = Fields().Text("Kind").U16(1).U16(2).List515({3}).List515({4}).U8(1).Text("seven");
  const Fields entry = Fields().U16(1).U8(2).U16(3).Value(Fields::WordValue(4)).U16(5).Text("e").List({}).List({});
  const Fields option = pair.Option("Opt", Fields::NumberValue(5));
  const Fields table = pair.Table("Tab", {{1, Fields::NumberValue(2)}});
  struct Case {
    int kind;
    Fields body;
    std::uint16_t after;
  };
  const Case cases[] = {
      {3, feature, kAfter},
      {4, feature, kAfter},
      {5, size_kind, kAfterPair},
      {6, size_kind, kAfterPair},
      {7, entry, kAfter},
      {8, entry, kAfter},
      {9, Fields().List({}).U16(1).U16(2).U16(3), kAfter},
      {10, pair.Paper("A4", 9, 1, 1, 1), kAfterPair},
      {11, pair.Font("Font", "Dev", {"Face"}, "DATA"), kAfter},
      {12, Fields().U8(1).U16(2).U16(3).U16(0).U32(20).Raw(std::string(20, 'p')), kAfter},
      {13, option, kAfter},
      {14, option, kAfter},
      {15, Fields().U16(1).List({}).Text("three").Text("four").U16(5), kAfter},
      {16, Fields().List({}).U8(1).U8(2).U16(3).Raw("abc"), kAfter},
      {18, pair.DataBlock("xyz"), kAfter},
      {19, Fields().Text("one").U8(2).Text("three"), kAfter},
      {20, Fields().U16(1).U8(2).U16(2).U32(0).U16(1).Raw("ab"), kAfter},
      {21, table, kAfter},
      {22, Fields().U16(1).U16(2).U8(3).U16(2).U8(5).U16(6).U16(7).List({}).List({}), kAfter},
      {23, Fields().List({}).List({}), kAfter},
      {24, table, kAfter},
      {25, Fields().Text("one").Text("two"), kAfter},
  };
  // The kinds 5, 6 and 10 link to this size pair, so after reading them the position stands at its
  // marker and not at their own.
  pair.Add(17, 1, pair.SizePair(1, 2, 3, 4).U16(kAfterPair));
  // IDs are 100 plus the kind, for example 110 for the paper. Each kind has one record, hence
  // position 1 below.
  for (const Case& c : cases) pair.Add(c.kind, static_cast<std::uint16_t>(100 + c.kind), Fields(c.body).U16(kAfter));
  WritePair(pair);
  ASSERT_EQ(Open(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto* record = Find<RmDataRecord>(c.kind, 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, c.kind);
    EXPECT_EQ(record->id, 100 + c.kind);
    WORD after = 0;
    // Reads on from where the record's reader left the .ddd file. One field too many or too few
    // would give something other than the marker.
    ASSERT_EQ(rm_devdata::ReadU16(&a_, &after), 0);
    EXPECT_EQ(after, c.after);
    // Another kind than the handle's frees nothing; its own frees it.
    RmDataRecord* other = record;
    // Works on a copy of the pointer, so the record can still be freed through the original once
    // the wrong kind has been refused.
    EXPECT_EQ(RmFreeDataRecord(&other, c.kind == 3 ? 4 : 3), kRmDataBad);
    EXPECT_EQ(RmFreeDataRecord(&record, c.kind), kRmDataOk);
  }
  // Kinds without a reader are refused.
  for (int kind : {0, 1, 2, 26, 522}) {
    SCOPED_TRACE(kind);
    a_.position = 0;
    // Starts as a pointer that is not null, to show that a refused kind sets it to null rather
    // than leaving the old value for a caller to free.
    RmDataRecord* record = reinterpret_cast<RmDataRecord*>(&a_);
    EXPECT_EQ(RmReadRecord(true, &a_, &a_, &b_, kind, &record), kRmDataBad);
    EXPECT_EQ(record, nullptr);
  }
}

TEST_F(RmDevDataTest, PaperLinks) {
  Pair pair = SamplePair(512);
  // The last argument is the additional link to size pair 2, whose 4960 then appears in the feed
  // range. Papers without that link keep zeros there.
  pair.Add(10, 11, pair.Paper("L4", 1, 1, 1, 1, 0, 0, 0, 2));
  // No size pair has ID 99. One broken link makes the whole paper fail with "not found", although
  // the record itself is there.
  pair.Add(10, 12, pair.Paper("Broken", 1, 99, 1, 1));
  WritePair(pair);
  ASSERT_EQ(Open(), 0);
  auto* linked = Find<RmPaperRecord>(10, 3);
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(linked->feed_range[0][0], 4960);
  Free(linked);
  auto* plain = Find<RmPaperRecord>(10, 1);
  EXPECT_EQ(plain->feed_range[0][0], 0);
  Free(plain);
  WORD code = 0;
  EXPECT_EQ(Find<RmPaperRecord>(10, 4, true, &code), nullptr);
  EXPECT_EQ(code, kRmDataNotFound);
}

TEST_F(RmDevDataTest, SmallKinds) {
  Pair pair = SamplePair();
  // The image holds 3 x 2 = 6 bytes of pixels, worked out from the numbers in front of them. The
  // marker behind shows that the reader moved on by exactly that much.
  pair.Add(20, 1, Fields().U16(1).U8(2).U16(3).U32(0).U16(2).Raw("abcdef").U16(0x4242));
  pair.Add(22, 1,
           Fields()
               .U16(1)
               .U16(2)
               .U8(1)
               .U16(77)
               .U8(5)
               .U16(6)
               .U16(7)
               .List({Fields().U16(4).Raw(Fields::MaskedText("abc")).Bytes()})
               .List({Fields::WordValue(12)}));
  pair.Add(18, 1, pair.DataBlock("xyz"));
  // An empty data block is refused below, not returned with a null pointer.
  pair.Add(18, 2, pair.DataBlock(""));
  // Format byte 3 is refused when the payload is wanted, but the same record reads without it, so
  // callers that need only the fields still get them.
  pair.Add(12, 1, Fields().U8(3).U16(0).U16(0).U16(0).U32(20).Raw(std::string(20, 'p')));
  pair.Add(21, 1, pair.Table("Gamma", {{1, Fields::NumberValue(22)}, {2, Fields::TextValue("two")}}));
  WritePair(pair);
  ASSERT_EQ(Open(), 0);
  auto* image = Find<RmImageRecord>(20, 1);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image->pixels), 6), "abcdef");
  WORD after = 0;
  ASSERT_EQ(rm_devdata::ReadU16(&a_, &after), 0);  // the position is 6 bytes on
  EXPECT_EQ(after, 0x4242);
  Free(image);
  auto* r22 = Find<RmRecord22>(22, 1);
  ASSERT_NE(r22, nullptr);
  EXPECT_EQ(r22->size, 4);
  ASSERT_EQ(r22->texts.count, 1);
  EXPECT_EQ(std::u16string(static_cast<RmEntryText*>(r22->texts.entries)[0].text.text), u"abc");
  WORD size = 0, type = 0;
  const void* data = nullptr;
  ASSERT_EQ(RmGetRecordItem(r22, 1, &size, &type, &data), 0);
  EXPECT_EQ(*static_cast<const WORD*>(data), 12);
  Free(r22);
  auto* block = Find<RmDataBlockRecord>(18, 1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block->data), block->data_size), "xyz");
  Free(block);
  WORD code = 0;
  EXPECT_EQ(Find<RmDataBlockRecord>(18, 2, true, &code), nullptr);
  EXPECT_EQ(code, kRmDataBad);
  EXPECT_EQ(Find<RmPayloadRecord>(12, 1, true, &code), nullptr);  // format byte 3
  EXPECT_EQ(code, kRmDataBad);
  auto* payload = Find<RmPayloadRecord>(12, 1, false);
  EXPECT_NE(payload, nullptr);
  Free(payload);
  auto* table = Find<RmTableRecord>(21, 1);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->count, 2);
  EXPECT_EQ(std::u16string(table->entries[1].value.text), u"two");
  Free(table);
}

TEST_F(RmDevDataTest, StringReferences) {
  ASSERT_TRUE(plat::ResourceFile().SetString(100, u"From module").WriteToWindowsPath(u"C:\\drv\\qvdd_str.dll"));
  ASSERT_TRUE(plat::ResourceFile().SetString(7, u"Second module").WriteToWindowsPath(u"C:\\drv\\qvdd_two.dll"));
  Pair pair = SamplePair();
  // A reference names its module by the position in this list, counted from 1, and then the
  // string's ID: 1 and 100 is "From module", 2 and 7 "Second module".
  pair.header[fmt::kHeaderStringModules] = {Fields::MaskedText("qvdd_str.dll"), Fields::MaskedText("qvdd_two.dll")};
  pair.Add(19, 1, Fields().TextRef(1, 100).U8(0).TextRef(2, 7));
  // The module has no string 101. The text becomes empty and the record still reads.
  pair.Add(19, 2, Fields().TextRef(1, 101).U8(0).Text("plain"));
  WritePair(pair);
  ASSERT_EQ(Open(), 0);
  auto* r = Find<RmRecord19>(19, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::u16string(r->text1.text), u"From module");
  EXPECT_EQ(std::u16string(r->text3.text), u"Second module");
  Free(r);
  r = Find<RmRecord19>(19, 2);
  EXPECT_EQ(std::u16string(r->text1.text), u"");  // a missing string
  Free(r);
  // The files are written again below, so the pair is closed first and its modules are looked up
  // afresh by the next Open.
  Close();

  // Without the main module every reference of the pair reads as masked text.
  pair.header[fmt::kHeaderStringModules] = {Fields::MaskedText("absent.dll")};
  WritePair(pair);
  ASSERT_EQ(Open(), 0);
  r = Find<RmRecord19>(19, 1);
  ASSERT_NE(r, nullptr);
  // The first module could not be loaded, which switches string references off for the pair.
  // Opening still succeeds, and the record still has a text, though not the module's.
  EXPECT_EQ(a_.pool->enabled, 0u);
  EXPECT_NE(std::u16string(r->text1.text), u"From module");
  Free(r);
  // Header texts count from 0, unlike the module numbers in references. The caller owns the text
  // and frees it with RmFree; an index behind the last entry gives null.
  WCHAR* text = RmGetHeaderText(&a_, fmt::kHeaderStringModules, 0);
  EXPECT_EQ(std::u16string(text), u"absent.dll");
  RmFree(text);
  EXPECT_EQ(RmGetHeaderText(&a_, fmt::kHeaderStringModules, 1), nullptr);
}

TEST_F(RmDevDataTest, HeaderNumbers) {
  Pair pair = SamplePair();
  pair.header[fmt::kHeaderNumbers] = {Fields().U16(0x1234).Bytes(), Fields().U16(7).Bytes()};
  pair.header[5] = {std::string(1, '\x09')};
  WritePair(pair);
  ASSERT_EQ(Open(), 0);
  // The arguments are the header entry, the width of a number in bytes and the index from 0. Index
  // 2 lies behind the two numbers and gives 0, so a missing number cannot be told from a stored
  // zero.
  EXPECT_EQ(RmGetHeaderNumber(&a_, fmt::kHeaderNumbers, 2, 1), 7u);
  EXPECT_EQ(RmGetHeaderNumber(&a_, fmt::kHeaderNumbers, 2, 2), 0u);
  EXPECT_EQ(RmGetHeaderNumber(&a_, 5, 1, 0), 9u);
}

TEST_F(RmDevDataTest, LongStringListsAndLargeInlineValuesAreRefused) {
  Pair pair = SamplePair();
  Fields font;
  font.Text("n").Text("d").U16(8192);
  // A list has its lengths first and the characters after them: 8192 times the length 1, then 8192
  // bytes. The data is complete, so it is the size of the list that gets it refused.
  for (int i = 0; i < 8192; ++i) font.U16(1);
  font.Raw(std::string(8192, static_cast<char>(fmt::RmDataTextMask)));
  font.U16(0).U16(0).U16(0).U32(1).Raw("x").U16(0).U16(0);
  pair.Add(11, 2, font);
  // Nine bytes in a value marked as a byte are too many to be kept inline in the table entry.
  pair.Add(21, 2, pair.Table("t", {{1, Fields::Value(fmt::kValueByte, std::string(9, 'x'))}}));
  WritePair(pair);
  ASSERT_EQ(Open(), 0);
  WORD code = 0;
  EXPECT_EQ(Find<RmFontRecord>(11, 2, true, &code), nullptr);
  EXPECT_EQ(code, kRmDataBad);
  // This table has ID 2 but position 1, as the sample pair contains no other table.
  EXPECT_EQ(Find<RmTableRecord>(21, 1, true, &code), nullptr);
  EXPECT_EQ(code, kRmDataBad);
}

// Every cut of both files: opening and reading every record either works or
// fails with a code, never reading outside the images (the sanitizers watch).
TEST_F(RmDevDataTest, DamagedFilesFailCleanly) {
  const auto [ddd, cdd] = SamplePair().Build();
  // Taken before the loops, so the comparison at the end covers blocks left by failed opens and
  // failed reads in both of them.
  const auto before = plat::LocalBlockCount();
  for (int which = 0; which < 2; ++which) {
    const std::string& whole = which ? cdd : ddd;
    // Cuts every 7 bytes near the start, where the header lies, and every 23 bytes after that, to
    // keep the number of rounds down.
    for (std::size_t cut = 0; cut < whole.size(); cut += (cut < 300 ? 7 : 23)) {
      // One file is cut while the other stays whole, so each failure comes from a single damaged
      // file.
      qvtest::WriteWindowsFile(kDdd, which ? ddd : ddd.substr(0, cut));
      qvtest::WriteWindowsFile(kCdd, which ? cdd.substr(0, cut) : cdd);
      // A failed open is not followed by a close: it has to release what it took by itself, or the
      // block count at the end would differ.
      if (Open() != 0) continue;
      for (int kind : fmt::kRmDirectoryKinds)
        for (WORD position = 1; position <= 4; ++position)
          for (bool payload : {true, false}) {
            RmDataRecord* record = nullptr;
            // A record is freed only after success. When a read fails halfway, the reader has to
            // free the parts it already had.
            if (RmFindDataRecord(payload, &a_, &b_, kind, position, &record) == 0) Free(record);
          }
      Close();
    }
  }
  // Flipped bytes of the .ddd file's directory and records.
  for (std::size_t at = 224; at < ddd.size(); at += 5) {
    std::string bad = ddd;
    // The exclusive or with 0xFF turns every bit of one byte, which changes small counts and
    // offsets into large ones. The first 224 bytes stay as they are.
    bad[at] = static_cast<char>(bad[at] ^ 0xFF);
    qvtest::WriteWindowsFile(kDdd, bad);
    qvtest::WriteWindowsFile(kCdd, cdd);
    if (Open() != 0) continue;
    for (int kind : fmt::kRmDirectoryKinds) {
      RmDataRecord* record = nullptr;
      if (RmFindDataRecord(true, &a_, &b_, kind, 1, &record) == 0) Free(record);
    }
    Close();
  }
  EXPECT_EQ(plat::LocalBlockCount(), before);
}

}  // namespace

namespace {

// The sample printer's pair, as the writer made it from its description.
TEST_F(RmDevDataTest, SamplePrinterPair) {
  const std::string folder = std::string(QV_SOURCE_DIR) + "/samples/qv-sample/";
  // The sample files are copied to the fixture's usual paths, so Open works on them unchanged.
  // UnmapPath turns the host path into the Windows form that ReadWindowsFile takes.
  qvtest::WriteWindowsFile(kDdd, qvtest::ReadWindowsFile(plat::UnmapPath(folder + "qvsample.ddd")));
  qvtest::WriteWindowsFile(kCdd, qvtest::ReadWindowsFile(plat::UnmapPath(folder + "qvsample.cdd")));
  ASSERT_EQ(Open(), 0);
  RmHeaderRecord* header = nullptr;
  ASSERT_EQ(RmReadHeaderRecord(&a_, &header), 0);
  EXPECT_EQ(std::u16string(header->model), u"QV Sample C3050");
  RmDataRecord* record = header;
  Free(record);
  const WORD a4 = 9;
  int kind = 0;
  void* handle = nullptr;
  ASSERT_EQ(RmGetDataValue(true, &a_, &b_, 0x8001, &a4, &kind, &handle), 0);
  auto* paper = static_cast<RmPaperRecord*>(handle);
  EXPECT_EQ(std::u16string(paper->name.text), u"A4");
  // Sizes are in tenths of a millimetre: A4 is 210 x 297 mm.
  EXPECT_EQ(paper->sizes[0][0], 2100);
  EXPECT_EQ(paper->sizes[0][1], 2970);
  EXPECT_EQ(paper->margins[0][0], 42);  // the left margin
  Free(paper);
  // The tray setting takes its value as a signed 16-bit number, and the answer is an option record
  // found by that value.
  const SHORT tray2 = 2;
  ASSERT_EQ(RmGetDataValue(false, &a_, &b_, 13, &tray2, &kind, &handle), 0);
  EXPECT_EQ(std::u16string(static_cast<RmOptionRecord*>(handle)->name.text), u"Tray 2");
  Free(static_cast<RmDataRecord*>(handle));
  auto* font = Find<RmFontRecord>(11, 2);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(std::u16string(font->name.text), u"CG Times");
  EXPECT_EQ(std::u16string(font->second_name.text), u"QVSerif");
  EXPECT_EQ(std::u16string(font->faces[0].text), u"Times New Roman");
  Free(font);
  EXPECT_EQ(RmGetHeaderNumber(&a_, rm_devdata::kHeaderNumbers, 2, 2), 4u);
}

// Every paper of the sample printer carries the PCL XL MediaSize value of its
// size (the protocol's media-size table), or "Q" (81) with its size where the
// protocol enumerates none: the render core announces each page with it.
TEST_F(RmDevDataTest, SamplePrinterPapersCarryTheirProtocolMediaSize) {
  const std::string folder = std::string(QV_SOURCE_DIR) + "/samples/qv-sample/";
  qvtest::WriteWindowsFile(kDdd, qvtest::ReadWindowsFile(plat::UnmapPath(folder + "qvsample.ddd")));
  qvtest::WriteWindowsFile(kCdd, qvtest::ReadWindowsFile(plat::UnmapPath(folder + "qvsample.cdd")));
  ASSERT_EQ(Open(), 0);
  const struct {
    WORD paper;
    const char16_t* name;
    BYTE media;
  } papers[] = {
      {1, u"Letter", 0},       {5, u"Legal", 1},        {7, u"Executive", 3},
      {6, u"Statement", 'Q'},  {3, u"Tabloid", 4},      {8, u"A3", 5},
      {9, u"A4", 2},           {11, u"A5", 16},         {70, u"A6", 17},
      {12, u"B4", 10},         {13, u"B5", 11},         {20, u"Envelope #10", 6},
      {27, u"Envelope DL", 9}, {28, u"Envelope C5", 8}, {262, u"Custom Size", 'Q'},
  };
  for (const auto& p : papers) {
    int kind = 0;
    void* handle = nullptr;
    // An ASSERT, because the handle is used right below and a failed lookup would leave it null.
    ASSERT_EQ(RmGetDataValue(true, &a_, &b_, 0x8001, &p.paper, &kind, &handle), 0) << p.paper;
    auto* paper = static_cast<RmPaperRecord*>(handle);
    EXPECT_EQ(std::u16string(paper->name.text), p.name);
    // Compared as a number, so the papers marked 'Q' expect 81; the message adds the paper's name
    // to tell which row failed.
    EXPECT_EQ(paper->media_size, p.media) << plat::ToUtf8(p.name);
    Free(paper);
  }
}

}  // namespace
