// Option values: the refresh on the fixture printer, its readers on printers
// that differ from it, the keys and their index rule, and the media-size and
// level conversions.
#include "prnmgr/api/ktd_option.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_test_util.h"
#include "prnmgr/api/ktd_api.h"

namespace {

using namespace prnmgr_test;

// Opens the protected conversions for the tests.
class OptionProbe : public CKTDTavixKHNOption {
 public:
  using CKTDDevCommOption::ConvertMediumLevel;
  using CKTDDevCommOption::MediaDimensionToMediumSize;
};

// Reads a boolean key. The start value 99 exposes a call that reports success without writing 0 or
// 1. A failed call also returns false, so a test that must tell "no" from "error" passes code:
// "SysName" gives false with -5, an unset flag gives false with 0.
bool Flag(KTDHANDLE context, const char* key, std::uint16_t index = 0, int* code = nullptr) {
  std::uint16_t value = 99;
  int result = KTDGetOptionValueBoolean(context, key, index, &value);
  if (code) *code = result;
  EXPECT_TRUE(value == 0 || value == 1 || result != 0) << key;
  return result == 0 && value == 1;
}

// Returns the start value -12345 when the call writes nothing. No test expects that number, so an
// unwritten result cannot pass for a real one such as 0, -1 or -2.
std::int32_t Number(KTDHANDLE context, const char* key, std::uint16_t index = 0, int* code = nullptr) {
  std::int32_t value = -12345;
  int result = KTDGetOptionValueInteger(context, key, index, &value);
  if (code) *code = result;
  return value;
}

// The text "unwritten" comes back when the call leaves the buffer alone, which tells a refused
// read from a successful one of an empty text. The 256 bytes hold the longest text the tests
// expect, 255 characters and the terminator.
std::string String(KTDHANDLE context, const char* key, std::uint16_t index = 0, int* code = nullptr) {
  char text[256] = "unwritten";
  int result = KTDGetOptionValueString(context, key, index, text);
  if (code) *code = result;
  return text;
}

TEST(KtdOptions, RefreshReadsTheFixturePrinter) {
  QV_REQUIRE_PRINTER();
  Context context;
  ASSERT_EQ(KTDInitDevice(context, "127.0.0.1", 1, 2000, 1), 0);
  // Before the refresh: empty values.
  EXPECT_EQ(Number(context, "MonochromeFreemodeSetting"), 2);
  EXPECT_FALSE(Flag(context, "Scanner"));
  EXPECT_EQ(String(context, "SysName"), "");
  // From here on the same keys must show the printer's values: "SysName" was empty a moment ago,
  // and "MonochromeFreemodeSetting" goes from its start value 2 to the printer's 1.
  ASSERT_EQ(KTDRefreshOptions(context), 0);

  EXPECT_EQ(String(context, "SysName"), "lumora-r4405");
  EXPECT_EQ(String(context, "PrinterRomVersion"), "Printer Controller v1.20.3 - Processor");
  EXPECT_EQ(String(context, "NetWareSAPUnitName"), "LUMORA_R4405");
  // Some of these are derived from other values. The version text "v1.20.3" above is split into 1,
  // 20 and 3, and the 524288 KB of memory divided by 1024 give 512 MB.
  struct Integer {
    const char* key;
    std::int32_t value;
  } integers[] = {
      {"PrinterRomVersionMajor", 1},
      {"PrinterRomVersionMinor", 20},
      {"PrinterRomVersionRevision", 3},
      {"MemorySizeInKByte", 524288},
      {"MemorySizeInMByte", 512},
      {"FAXMaxSpeedDial", 200},
      {"FAXType", 3},
      {"NumberOfInputTray", 2},
      {"NumberOfOutputTray", 2},
      {"PaperSizeGroupSetting", 2},
      {"PaperSize8KSetting", 0},
      {"SpeedModeSetting", 1},
      {"PrintLimitedColorSetting", 0},  // the printer's -1 is not stored
      {"MinPasswordLength", 8},
      {"UserPromptSetting", 1},
      {"UseEnvelopeAsPaperType", 1},
      {"FinisherBookletImpression", 20},
      {"FinisherType", 9},
      {"MonochromeFreemodeSetting", 1},
      {"FAXSIPStatus", 5},
  };
  for (const Integer& i : integers) EXPECT_EQ(Number(context, i.key), i.value) << i.key;
  const char* const yes[] = {"Scanner",
                             "Copier",
                             "FAXUnit",
                             "HardDisk",
                             "DuplexModule",
                             "OffsetCatch",
                             "InTrayMSI",
                             "InTrayExistHCF",
                             "InTrayExistHCFPF32",
                             "Finisher",
                             "FinisherStacker",
                             "FinisherStaple",
                             "FinisherPunchHole2",
                             "FinisherBooklet",
                             "FinisherPunch",
                             "FAXISDNG4Kit"};
  const char* const no[] = {"OutTraySide",          "InTrayExistHCFPF31", "OutTrayOffsetCatch",
                            "FinisherPunchHole2_3", "FinisherPunchHole4", "FinisherFolder",
                            "TrimmerSquareFold",    "FinCreaser",         "FAXLineSwitchKit"};
  for (const char* key : yes) EXPECT_TRUE(Flag(context, key)) << key;
  for (const char* key : no) EXPECT_FALSE(Flag(context, key)) << key;

  // The cassette of 297000 x 210000 micrometres is A4 (25), fed long edge
  // first (3); the multi-purpose tray reports no size and no level.
  struct Tray {
    const char* key;
    std::int32_t first, second;
  } trays[] = {
      {"InputTrayIndex", 1, 2},
      {"InputTrayType", 4, 5},
      {"InputTrayMediaSize", 25, 10000},
      {"InputTrayMediaDirection", 3, 1},
      {"InputTrayMaxCapacityInSheets", 500, 100},
      {"InputTrayCurrentLevelInPercent", 70, -1},
      {"InputTrayMediaDimFeedDirChosen", 297000, -2},
      {"InputTrayMediaDimXFeedDirChosen", 210000, -2},
  };
  for (const Tray& t : trays) {
    EXPECT_EQ(Number(context, t.key, 0), t.first) << t.key;
    EXPECT_EQ(Number(context, t.key, 1), t.second) << t.key;
  }
  EXPECT_EQ(String(context, "InputTrayName", 1), "MP Tray");
  EXPECT_EQ(String(context, "InputTrayDescription", 0), "Standard paper cassette");
  EXPECT_EQ(String(context, "InputTrayMediaType", 0), "plain");
  EXPECT_EQ(String(context, "OutputTrayName", 1), "Face-up tray");
  // The same key gives different answers for the two output trays, so the index must really reach
  // the value.
  EXPECT_TRUE(Flag(context, "OutputOffsetStacking", 0));
  EXPECT_FALSE(Flag(context, "OutputOffsetStacking", 1));
}

// The codes for a bad request: -5 when the key does not exist for the type asked for, -11 when a
// tray index is out of range, -2 when an argument is null. The refresh comes first because the
// tray counts it reads are the limits for the index.
TEST(KtdOptions, KeysTypesAndTheTrayIndex) {
  QV_REQUIRE_PRINTER();
  Context context;
  ASSERT_EQ(KTDInitDevice(context, "127.0.0.1", 1, 2000, 1), 0);
  ASSERT_EQ(KTDRefreshOptions(context), 0);
  int code = 0;
  Number(context, "Scanner", 0, &code);
  EXPECT_EQ(code, -5);
  Flag(context, "SysName", 0, &code);
  EXPECT_EQ(code, -5);
  // Keys are case-sensitive: "Scanner" is a boolean key, "scanner" is none.
  Flag(context, "scanner", 0, &code);
  EXPECT_EQ(code, -5);
  String(context, "MemorySizeInKByte", 0, &code);
  EXPECT_EQ(code, -5);
  // The 7 shows that a refused call leaves the caller's variable untouched. The key itself exists
  // as an integer, but an unsigned read of it is still another type and gets -5.
  std::uint32_t unsigned_value = 7;
  EXPECT_EQ(KTDGetOptionValueUInteger(context, "MemorySizeInKByte", 0, &unsigned_value), -5);
  EXPECT_EQ(unsigned_value, 7u);
  EXPECT_EQ(KTDGetOptionValueUInteger(context, nullptr, 0, &unsigned_value), -2);

  // Per-tray keys answer -11 outside 0 .. count - 1; the others ignore it.
  EXPECT_EQ(String(context, "InputTrayName", 1, &code), "MP Tray");
  EXPECT_EQ(code, 0);
  // With two input trays, index 1 is the last valid one and 2 is the first refused; the buffer
  // keeps its start text.
  EXPECT_EQ(String(context, "InputTrayName", 2, &code), "unwritten");
  EXPECT_EQ(code, -11);
  Number(context, "InputTrayMediaSize", 2, &code);
  EXPECT_EQ(code, -11);
  Flag(context, "OutputOffsetStacking", 2, &code);
  EXPECT_EQ(code, -11);
  String(context, "OutputTrayName", 65535, &code);
  EXPECT_EQ(code, -11);
  EXPECT_EQ(Number(context, "NumberOfInputTray", 500, &code), 2);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(String(context, "SysName", 9, &code), "lumora-r4405");

  // The object itself: null arguments give -2.
  OptionProbe option;
  std::int32_t value = 0;
  const char* text = nullptr;
  bool flag = false;
  EXPECT_EQ(option.get_option(nullptr, &value, 0), -2);
  // The casts choose the overload: a bare nullptr would fit the text, integer, unsigned and
  // boolean versions alike and would not compile.
  EXPECT_EQ(option.get_option("FAXType", static_cast<std::int32_t*>(nullptr), 0), -2);
  EXPECT_EQ(option.get_option("SysName", static_cast<const char**>(nullptr), 0), -2);
  EXPECT_EQ(option.get_option(nullptr, &flag, 0), -2);
  EXPECT_EQ(option.get_option(nullptr, &text, 0), -2);
  // A negative index can be tried only on the object, whose index is a signed int; the helpers
  // above take an unsigned one.
  EXPECT_EQ(option.get_option("InputTrayType", &value, -1), -11);
}

// Both edges must match a table entry within 2000 micrometres, in either orientation. The
// direction is 3 when the longer edge lies in the feed direction and 2 when the shorter one does:
// 297000 x 210000 gives 25 and 3, and 210000 x 297000 gives 25 and 2. Without a match neither
// output is written, as for 210000 x 210000, where one edge fits A4 and the other does not.
TEST(KtdOptions, MediaDimensionsToSizeCodes) {
  OptionProbe option;
  struct Case {
    std::int32_t unit, feed, xfeed;
    std::int32_t size, direction;  // what is written; -1: nothing
  } cases[] = {
      {4, 297000, 210000, 25, 3},    {4, 210000, 297000, 25, 2},    {4, 210000, 210000, -1, -1},  // no size
      {4, 212000, 299000, 25, 2},     // within 2000 on both edges
      {4, 212001, 297000, -1, -1},    // 2001 off
      {3, 297000, 210000, -1, -1},    // not micrometres
      {4, -2, 210000, -1, -1},        // unknown dimension
      {4, 279400, 215900, 1, 3},      // letter before the others
      {4, 330200, 215900, 10002, 3},  // the right half of the table
      {4, 215900, 215900, -1, -1},   {4, 100000, 148000, 10003, 2},
  };
  for (const Case& c : cases) {
    // Fresh start values for each case, so that -1 afterwards means the conversion wrote nothing
    // and no result of the case before can show through.
    std::int32_t size = -1, direction = -1;
    option.MediaDimensionToMediumSize(c.unit, c.feed, c.xfeed, &size, &direction);
    EXPECT_EQ(size, c.size) << c.unit << " " << c.feed << " x " << c.xfeed;
    EXPECT_EQ(direction, c.direction) << c.unit << " " << c.feed << " x " << c.xfeed;
  }
}

// The expected percentages fit (level * 100 + 50) / max, rounded down, which counts half a sheet
// extra: level 1 of 3 gives 150 / 3 = 50, level 2 of 3 gives 250 / 3 = 83, and 100 of 100 gives
// 10050 / 100 = 100. A negative level, or a capacity of zero or less, gives -1 percent while the
// capacity is still written. With unit 19 neither output is touched.
TEST(KtdOptions, MediumLevelsInSheets) {
  OptionProbe option;
  struct Case {
    std::int32_t unit, max, level;
    std::int32_t capacity, percent;  // -99: not written
  } cases[] = {
      {8, 500, 250, 500, 50}, {8, 500, 350, 500, 70},   {8, 3, 1, 3, 50},
      {8, 3, 2, 3, 83},       {8, 500, -2, 500, -1},    {8, 0, 5, 0, -1},
      {8, -1, 5, -1, -1},     {19, 500, 250, -99, -99}, {8, 100, 100, 100, 100},
  };
  for (const Case& c : cases) {
    // The start value is -99 and not -1, because -1 is a result the conversion really writes.
    std::int32_t capacity = -99, percent = -99;
    option.ConvertMediumLevel(c.unit, c.max, c.level, &capacity, &percent);
    EXPECT_EQ(capacity, c.capacity) << c.unit << " " << c.max << " " << c.level;
    EXPECT_EQ(percent, c.percent) << c.unit << " " << c.max << " " << c.level;
  }
}

class KtdVariantPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    // The private network is entered before the printer is made, as the printer has to live inside
    // it. Skipping or failing in SetUp() keeps the test body from running, so the bodies may use
    // the printer without a null check.
    if (!EnterPrivateNetwork(&reason)) GTEST_SKIP() << "no network of the test's own: " << reason;
    printer = std::make_unique<FixturePrinter>("127.0.0.2");
    ASSERT_TRUE(printer->ok()) << printer->error();
  }
  // Attaches anew and then refreshes, returning the refresh's code. The requests are cleared in
  // between, so Asked() sees what the refresh sent and not what the attach sent. EXPECT_EQ is used
  // because the ASSERT macros cannot leave a function that returns a value. Tests with a silent
  // object pass a short timeout so as not to wait the full 2000.
  int Refresh(std::uint32_t timeout = 2000) {
    EXPECT_EQ(KTDInitDevice(context, "127.0.0.2", 1, timeout, 0), 0);
    printer->ClearRequests();
    return KTDRefreshOptions(context);
  }
  // Compares whole identifiers, not prefixes, so the caller has to give the object exactly as a
  // request would name it, with its instance arcs if it has any.
  bool Asked(const std::string& oid) const {
    for (const SeenMessage& m : printer->requests())
      for (const std::string& o : m.oids)
        if (o == oid) return true;
    return false;
  }
  // Removes the row from all six columns of the host resources device table, so the device is gone
  // altogether and not left with half of its columns.
  void EraseDevice(int index) {
    for (int column = 1; column <= 6; ++column)
      printer->Erase("1.3.6.1.2.1.25.3.2.1." + std::to_string(column) + "." + std::to_string(index));
  }

  // A pointer, so that SetUp() can make the printer after entering the network and tests can
  // replace it. Being declared before the context it is destroyed after it, so the printer is
  // still there while the context is closed.
  std::unique_ptr<FixturePrinter> printer;
  Context context;
};

TEST_F(KtdVariantPrinter, MemoryInMegabytesRoundsDown) {
  // One short of 2 * 1024, so that rounding to the nearest would give 2 and rounding down gives 1.
  printer->Put("1.3.6.1.2.1.25.2.2.0", "integer", "2047");
  ASSERT_EQ(Refresh(), 0);
  EXPECT_EQ(Number(context, "MemorySizeInKByte"), 2047);
  EXPECT_EQ(Number(context, "MemorySizeInMByte"), 1);
}

TEST_F(KtdVariantPrinter, WithoutAFaxUnitTheFaxValuesAreNotAskedFor) {
  EraseDevice(104);
  ASSERT_EQ(Refresh(), 0);
  EXPECT_FALSE(Flag(context, "FAXUnit"));
  EXPECT_EQ(Number(context, "FAXType"), 0);
  // The 0 means never asked for. A printer that has the fax unit but lacks this object gives -1
  // instead, as the test of optional objects below shows.
  EXPECT_EQ(Number(context, "FAXMaxSpeedDial"), 0);
  EXPECT_FALSE(Flag(context, "FAXISDNG4Kit"));
  EXPECT_FALSE(Asked("1.3.6.1.4.1.32473.8.64.4.2.1.5.10.13124141"));
  EXPECT_FALSE(Asked("1.3.6.1.4.1.32473.8.53.13.2.1.6.104.1.1"));
  // The device settings are one GET of seven values.
  bool seven = false;
  // The GET is recognised by its first object; its length then tells how many settings were asked
  // for together.
  for (const SeenMessage& m : printer->requests())
    if (!m.oids.empty() && m.oids[0] == "1.3.6.1.4.1.32473.8.53.13.2.1.6.1.1.1") seven = m.oids.size() == 7;
  EXPECT_TRUE(seven);
  EXPECT_EQ(Number(context, "MinPasswordLength"), 8);
}

TEST_F(KtdVariantPrinter, WithoutTheBookletUnitItsImpressionsAreNotAskedFor) {
  // The last arc, 8, is the booklet unit's number, so erasing this single row takes the unit away
  // and leaves the others in place.
  printer->Erase("1.3.6.1.2.1.43.30.1.1.9.1.8");
  ASSERT_EQ(Refresh(), 0);
  EXPECT_FALSE(Flag(context, "FinisherBooklet"));
  EXPECT_EQ(Number(context, "FinisherBookletImpression"), 0);
  EXPECT_FALSE(Asked("1.3.6.1.4.1.32473.8.53.13.2.1.8.124.6.1"));
}

// The finisher units come from the arcs after the column, whatever the width
// of the device index before them.
TEST_F(KtdVariantPrinter, FinisherUnitsAreTheLastArcOfTheRowIndex) {
  // The table is emptied first, so the flags checked below can come only from the rows put here.
  // The device indexes 175, 10 and 1 have three, two and one digits, which would upset a reader
  // that looked for the unit at a fixed position in the text.
  printer->EraseSubtree("1.3.6.1.2.1.43.30");
  printer->Put("1.3.6.1.2.1.43.30.1.1.9.175.13", "integer", "0");
  printer->Put("1.3.6.1.2.1.43.30.1.1.9.175.14", "integer", "0");
  printer->Put("1.3.6.1.2.1.43.30.1.1.9.10.19", "integer", "0");
  printer->Put("1.3.6.1.2.1.43.30.1.1.9.1.20", "integer", "0");   // no such unit
  printer->Put("1.3.6.1.2.1.43.30.1.1.9.1.6.1", "integer", "0");  // another index form
  printer->Put("1.3.6.1.2.1.43.30.1.1.9.1.12", "integer", "0");
  ASSERT_EQ(Refresh(), 0);
  EXPECT_TRUE(Flag(context, "TrimmerSquareFold"));
  EXPECT_TRUE(Flag(context, "FinCreaser"));
  EXPECT_TRUE(Flag(context, "FinisherPunchHole3"));
  EXPECT_TRUE(Flag(context, "FinisherPunch"));
  EXPECT_FALSE(Flag(context, "FinisherPunchHole4"));
  EXPECT_FALSE(Flag(context, "FinisherStacker"));
}

TEST_F(KtdVariantPrinter, TheFirstTwentyOfTwentyFiveTraysAreKept) {
  // The fixture has trays 1 and 2, and these 23 rows bring the table to 25. The limit is 20, so
  // index 19, holding tray 20, is the last one kept, and index 20 is refused with -11 although the
  // printer has a tray 21.
  for (int i = 3; i <= 25; ++i) {
    std::string row = ".1." + std::to_string(i);
    for (int column : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11})
      printer->Put("1.3.6.1.2.1.43.8.2.1." + std::to_string(column) + row, "integer", "4");
    for (int column : {12, 13, 18, 21, 22})
      printer->Put("1.3.6.1.2.1.43.8.2.1." + std::to_string(column) + row, "string", "Tray " + std::to_string(i));
  }
  ASSERT_EQ(Refresh(), 0);
  EXPECT_EQ(Number(context, "NumberOfInputTray"), 20);
  EXPECT_EQ(Number(context, "InputTrayIndex", 19), 20);
  EXPECT_EQ(String(context, "InputTrayName", 19), "Tray 20");
  int code = 0;
  Number(context, "InputTrayIndex", 20, &code);
  EXPECT_EQ(code, -11);
}

TEST_F(KtdVariantPrinter, AControllerVersionOfAnotherFormStopsTheRefresh) {
  KtdLog log;
  // The text lacks the third number of the usual form "v1.20.3". The refresh then ends with -1,
  // and the major version stays 0 even though the text does contain a 1.
  printer->Put("1.3.6.1.2.1.25.3.2.1.3.10", "string", "Printer Controller v1.20 - Processor");
  EXPECT_EQ(Refresh(), -1);
  EXPECT_TRUE(log.Has("invalid PrinterROMVersion format"));
  // The device list was read to its end; the readers after it did not run.
  EXPECT_TRUE(Flag(context, "FAXUnit"));
  EXPECT_TRUE(Flag(context, "Finisher"));
  EXPECT_EQ(String(context, "SysName"), "lumora-r4405");
  EXPECT_EQ(Number(context, "NumberOfInputTray"), 0);
  EXPECT_EQ(Number(context, "PrinterRomVersionMajor"), 0);
  EXPECT_FALSE(Asked("1.3.6.1.2.1.43.8.2.1.2"));
}

// Printers often lack optional objects.  A reader whose object is absent
// stores -1 (an empty text), except readers 9 and 13, which store no
// negative value; the refresh goes on to the last reader.  The SNMPv1 agent
// answers a GET of several objects of which one is absent with noSuchName
// for all of them, so all the device settings of reader 9 stay as they were.
TEST_F(KtdVariantPrinter, PrintersWithoutOptionalObjectsRefreshToTheEnd) {
  // One printer per row, lacking a single object. Three rows name the same absent object with
  // different keys, to show that the loss of one setting costs the others fetched in the same GET.
  struct Case {
    const char* absent;
    const char* key;
    std::int32_t number;  // for integer keys
    const char* text;     // for text keys (null: an integer key)
  } cases[] = {
      {"1.3.6.1.2.1.1.5.0", "SysName", 0, ""},
      {"1.3.6.1.2.1.25.2.2.0", "MemorySizeInKByte", -1, nullptr},
      {"1.3.6.1.4.1.32473.8.64.4.2.1.7.10.19159104", "NetWareSAPUnitName", 0, ""},
      {"1.3.6.1.4.1.32473.8.64.4.2.1.5.10.13124143", "FAXMaxSpeedDial", -1, nullptr},
      {"1.3.6.1.4.1.32473.8.53.13.2.1.6.1.1.3", "SpeedModeSetting", 0, nullptr},
      {"1.3.6.1.4.1.32473.8.53.13.2.1.6.1.1.3", "MinPasswordLength", 0, nullptr},
      {"1.3.6.1.4.1.32473.8.53.13.2.1.6.1.1.3", "FAXType", 0, nullptr},
      {"1.3.6.1.4.1.32473.8.53.13.2.1.8.124.6.1", "FinisherBookletImpression", 0, nullptr},
      {"1.3.6.1.4.1.32473.8.74.6.2.1.7.2.101.143.48", "MonochromeFreemodeSetting", 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.absent) + " " + c.key);
    // The old printer must be gone before the new one takes the same address. The assignment alone
    // would construct the new one first and destroy the old one afterwards.
    printer.reset();
    printer = std::make_unique<FixturePrinter>("127.0.0.2");
    ASSERT_TRUE(printer->ok()) << printer->error();
    // Makes sure the fixture really has the object; erasing something that was never there would
    // prove nothing.
    ASSERT_FALSE(printer->Value(c.absent).empty());
    KtdLog log;
    printer->Erase(c.absent);
    // An absent object is no error. The values also start over with each Refresh(): earlier rows
    // leave MonochromeFreemodeSetting at 1, yet the last row, where it cannot be read, finds the
    // start value 2 again.
    EXPECT_EQ(Refresh(), 0);
    if (c.text != nullptr)
      EXPECT_EQ(String(context, c.key), c.text);
    else
      EXPECT_EQ(Number(context, c.key), c.number);
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
    // The readers after it ran.
    EXPECT_TRUE(Flag(context, "InTrayExistHCF"));
    // The row for this key is left out because there the object itself is the one erased; in the
    // others the last reader must have stored the printer's 1.
    if (std::string(c.key) != "MonochromeFreemodeSetting") {
      EXPECT_EQ(Number(context, "MonochromeFreemodeSetting"), 1);
    }
  }
}

// The printer that lacks sysObjectID is no supported model.
TEST_F(KtdVariantPrinter, WithoutSysObjectIdThePrinterIsNoSupportedModel) {
  printer->Erase("1.3.6.1.2.1.1.2.0");
  // Called directly and not through Refresh(), which expects the attach to succeed.
  EXPECT_EQ(KTDInitDevice(context, "127.0.0.2", 1, 2000, 0), -2);
  EXPECT_EQ(KTDIsSupportedOID(context, "1.3.6.1.4.1.32473"), 0);
}

// Absent columns of the input table (the chosen dimensions, the level, the
// description and the media type) are -1 and empty texts, and what the
// reader computes from them follows: no size code, no percentage.
TEST_F(KtdVariantPrinter, AbsentTrayColumnsAreMinusOneAndEmpty) {
  // Whole columns are erased, so the objects are absent for both trays and not just for one.
  for (int column : {6, 7, 10, 18, 21}) printer->EraseSubtree("1.3.6.1.2.1.43.8.2.1." + std::to_string(column));
  ASSERT_EQ(Refresh(), 0);
  ASSERT_EQ(Number(context, "NumberOfInputTray"), 2);
  for (std::uint16_t i = 0; i < 2; ++i) {
    EXPECT_EQ(Number(context, "InputTrayMediaDimFeedDirChosen", i), -1) << i;
    EXPECT_EQ(Number(context, "InputTrayMediaDimXFeedDirChosen", i), -1) << i;
    EXPECT_EQ(Number(context, "InputTrayMediaSize", i), 10000) << i;
    EXPECT_EQ(Number(context, "InputTrayMediaDirection", i), 1) << i;
    EXPECT_EQ(Number(context, "InputTrayCurrentLevelInPercent", i), -1) << i;
    EXPECT_EQ(String(context, "InputTrayDescription", i), "") << i;
    EXPECT_EQ(String(context, "InputTrayMediaType", i), "") << i;
  }
  // The columns that are still there must keep their values: an absent neighbour costs a tray only
  // its own field and what is computed from it.
  EXPECT_EQ(Number(context, "InputTrayType", 0), 4);
  EXPECT_EQ(Number(context, "InputTrayMaxCapacityInSheets", 0), 500);
  EXPECT_EQ(String(context, "InputTrayName", 1), "MP Tray");
  EXPECT_TRUE(Flag(context, "InTrayMSI"));
  // Only the first row's request asked for the absent columns.
  int asked = 0;
  // Counts requests for the description column by prefix, with or without a row behind it. Exactly
  // one means that after the first row came back without the column, the reader did not ask for it
  // again on the second.
  for (const SeenMessage& m : printer->requests())
    for (const std::string& o : m.oids) asked += o.rfind("1.3.6.1.2.1.43.8.2.1.18", 0) == 0 ? 1 : 0;
  EXPECT_EQ(asked, 1);
}

TEST_F(KtdVariantPrinter, AFailingReaderEndsTheRefreshWithItsCode) {
  {
    // A printer that stops answering on an object: the time-out's code.
    KtdLog log;
    // Silence is different from Erase(): an erased object is answered as absent and the refresh
    // goes on, while a silent one gets no answer at all, which ends the refresh with -203.
    printer->Silence("1.3.6.1.2.1.25.2.2.0");
    EXPECT_EQ(Refresh(300), -203);
    EXPECT_TRUE(log.Has("pGetData->get_data()"));
    EXPECT_EQ(Number(context, "NumberOfOutputTray"), 2);  // read before
    EXPECT_FALSE(Flag(context, "DuplexModule"));          // not read
  }
  {
    // The system name's and the service monitor's fetches fail silently.
    printer.reset();
    // A new printer, since the old one would still be silent on the memory size.
    printer = std::make_unique<FixturePrinter>("127.0.0.2");
    ASSERT_TRUE(printer->ok()) << printer->error();
    KtdLog log;
    printer->Silence("1.3.6.1.2.1.1.5.0");
    EXPECT_EQ(Refresh(300), -203);
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
    printer.reset();
    printer = std::make_unique<FixturePrinter>("127.0.0.2");
    ASSERT_TRUE(printer->ok()) << printer->error();
    printer->Silence("1.3.6.1.4.1.32473.8.74.6.2.1.7.2.101.143.48");
    EXPECT_EQ(Refresh(300), -203);
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
    // The refresh failed at this last reader, so the setting keeps its start value, but what the
    // earlier readers stored is not rolled back, as the flag on the next line shows.
    EXPECT_EQ(Number(context, "MonochromeFreemodeSetting"), 2);
    EXPECT_TRUE(Flag(context, "InTrayExistHCF"));
  }
}

TEST_F(KtdVariantPrinter, TextsLongerThanTheirFieldsAreCut) {
  // Both texts are longer than their fields, which keep 255 and 63 characters. The cut must leave
  // a properly ended text, or the comparisons below would find more than the expected letters.
  printer->Put("1.3.6.1.2.1.1.5.0", "string", std::string(300, 'n'));
  printer->Put("1.3.6.1.2.1.43.8.2.1.13.1.1", "string", std::string(100, 't'));
  ASSERT_EQ(Refresh(), 0);
  EXPECT_EQ(String(context, "SysName"), std::string(255, 'n'));
  EXPECT_EQ(String(context, "InputTrayName", 0), std::string(63, 't'));
}

}  // namespace
