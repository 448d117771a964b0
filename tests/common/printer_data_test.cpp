/*
 * Exercises a printer's stored values, its identifier, and the driver, printer and job information
 * read through spooler handles. The fixture installs a driver and a printer and opens two handles
 * with different access; tests write through one, read through either, and often look straight
 * into the spooler's store, so that a writer and a reader with matching mistakes cannot hide each
 * other. Malformed data is put into the store directly, past the writers. The tested functions
 * take sub-keys relative to the driver key, while direct store access needs the full key path.
 */
#include "common/printer_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/printer_info.h"
#include "platform/com.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/spooler.h"

namespace Qvpf {
namespace {

constexpr char16_t kDriver[] = u"QV Office Driver";
constexpr char16_t kPrinter[] = u"QV Office Printer";

// Each int is cut to its low byte, so characters such as 'a' and values such as 0xAA can share one
// list.
std::vector<BYTE> Bytes(std::initializer_list<int> values) {
  std::vector<BYTE> bytes;
  for (int v : values) bytes.push_back(static_cast<BYTE>(v));
  return bytes;
}

// One driver with dependent files, one printer of it, and two handles: one
// opened with full access and one for use only.
class PrinterDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string source = plat::DriveRoot() + "/driver-source";
    ASSERT_TRUE(plat::MakeDirectories(source));
    for (const char* name :
         {"qvui.dll", "QVDESC.DXD", "qvdesc.dxd.bak", "qvhelp.chm", "qvhelp_1041.CHM", "preconf.cfg", "second.cfg"})
      std::ofstream(source + "/" + name) << name;
    plat::spooler::DriverSpec spec;
    spec.name = kDriver;
    spec.driver_file = u"qvui.dll";
    spec.config_file = u"qvui.dll";
    spec.data_file = u"QVDESC.DXD";
    // The order matters to the lookup tests: qvdesc.dxd.bak stands before QVDESC.DXD to show that
    // a look-alike is passed over, and preconf.cfg before second.cfg to show that the first match
    // wins.
    spec.dependent_files = {u"qvui.dll",        u"qvdesc.dxd.bak", u"QVDESC.DXD", u"qvhelp.chm",
                            u"qvhelp_1041.CHM", u"preconf.cfg",    u"second.cfg"};
    ASSERT_TRUE(plat::spooler::InstallDriver(spec, source));
    plat::spooler::PrinterSpec printer;
    printer.name = kPrinter;
    printer.driver = kDriver;
    ASSERT_TRUE(plat::spooler::AddPrinter(printer));

    // OpenPrinterW takes a pointer to writable text, so the constant is copied first.
    std::u16string name = kPrinter;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &admin_, &all));
    // Null defaults ask for no particular access; the tests rely on this handle being able to read
    // but not to write.
    ASSERT_TRUE(OpenPrinterW(name.data(), &user_, nullptr));
  }
  // Runs even when SetUp stopped at a failed assertion, so either handle may still be null.
  void TearDown() override {
    if (admin_) ClosePrinter(admin_);
    if (user_) ClosePrinter(user_);
  }

  // Looks a value up by printer name, without a handle. The key must be complete, such as
  // PrinterDriverData\NonDev, and the result is empty when there is no such value.
  static std::optional<plat::registry::Value> Stored(std::u16string_view key, std::u16string_view name) {
    return plat::spooler::GetPrinterData(kPrinter, key, name);
  }

  HANDLE admin_ = nullptr;
  HANDLE user_ = nullptr;
};

// ---------------------------------------------------------------------------
// Readers and writers
// ---------------------------------------------------------------------------
TEST_F(PrinterDataTest, StringsRoundTripUnderTheDriverKeyAndSubKeys) {
  ASSERT_TRUE(SetPrinterDataString(admin_, u"", u"Model", u"QV-4500"));
  // The same value name under a sub-key must not overwrite the one written above.
  ASSERT_TRUE(SetPrinterDataString(admin_, u"NonDev", u"Model", u"other"));
  auto stored = Stored(u"PrinterDriverData", u"Model");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(stored->data.size(), 16u);  // (7 + 1) * 2
  EXPECT_EQ(Stored(u"PrinterDriverData\\NonDev", u"Model")->AsString(), u"other");

  std::u16string text;
  ASSERT_TRUE(GetPrinterDataString(user_, u"", u"Model", text));  // reading needs no more than use
  EXPECT_EQ(text, u"QV-4500");
  // The value was stored as Model, so this also shows that value names are matched without regard
  // to case.
  ASSERT_TRUE(GetPrinterDataString(user_, u"NonDev", u"model", text));
  EXPECT_EQ(text, u"other");
}

TEST_F(PrinterDataTest, LongStringIsReadWhole) {
  std::u16string long_text(3000, u'x');  // 6002 bytes with the NUL
  // A different last character tells a complete read from one whose tail was lost or filled in.
  long_text[2999] = u'y';
  ASSERT_TRUE(SetPrinterDataString(admin_, u"", u"Long", long_text));
  std::u16string text;
  ASSERT_TRUE(GetPrinterDataString(admin_, u"", u"Long", text));
  EXPECT_EQ(text, long_text);
}

TEST_F(PrinterDataTest, StringReaderRefusesOtherTypesAndMissingValues) {
  // The bytes would pass for the text "a", so only the type can be the reason for the refusal.
  ASSERT_TRUE(plat::spooler::SetPrinterData(kPrinter, u"PrinterDriverData", u"Bin", REG_BINARY, Bytes({'a', 0})));
  std::u16string text = u"unchanged";
  EXPECT_FALSE(GetPrinterDataString(admin_, u"", u"Bin", text));
  EXPECT_FALSE(GetPrinterDataString(admin_, u"", u"Missing", text));
  EXPECT_FALSE(GetPrinterDataString(admin_, u"NoSuchKey", u"Bin", text));
  EXPECT_EQ(text, u"unchanged");
}

TEST_F(PrinterDataTest, StringStoredWithoutTerminatorIsReadSafely) {
  ASSERT_TRUE(plat::spooler::SetPrinterData(kPrinter, u"PrinterDriverData", u"Raw", REG_SZ,
                                            Bytes({'a', 0, 'b', 0, 'c'})));  // odd size, no NUL
  std::u16string text;
  ASSERT_TRUE(GetPrinterDataString(admin_, u"", u"Raw", text));
  // Five bytes make two whole UTF-16 units and half of a third. The test leaves open whether the
  // half shows up as a character, and only demands that "ab" comes first and nothing follows a
  // third unit.
  EXPECT_EQ(text.substr(0, 2), u"ab");
  EXPECT_LE(text.size(), 3u);
}

TEST_F(PrinterDataTest, MultiStrings) {
  ASSERT_TRUE(SetPrinterDataMultiString(admin_, u"Lists", u"Names", {u"one", u"", u"three"}));
  // The old entry shows that the reader replaces the list and does not append to it.
  std::vector<std::u16string> list = {u"stale"};
  ASSERT_TRUE(GetPrinterDataMultiString(admin_, u"Lists", u"Names", list));
  // An empty string ends a multi-string.
  EXPECT_EQ(list, (std::vector<std::u16string>{u"one"}));

  ASSERT_TRUE(SetPrinterDataMultiString(admin_, u"Lists", u"Names", {u"a", u"bc"}));
  // Each string counts its own NUL, so "a" takes 2 units and "bc" takes 3; one more NUL closes the
  // list.
  EXPECT_EQ(Stored(u"PrinterDriverData\\Lists", u"Names")->data.size(), 12u);  // (2 + 3 + 1) * 2
  ASSERT_TRUE(GetPrinterDataMultiString(admin_, u"Lists", u"Names", list));
  EXPECT_EQ(list, (std::vector<std::u16string>{u"a", u"bc"}));

  // An empty list is stored as a single NUL unit and reads back with success. That differs from a
  // value with no bytes at all, which fails further down.
  ASSERT_TRUE(SetPrinterDataMultiString(admin_, u"Lists", u"Empty", {}));
  auto empty = Stored(u"PrinterDriverData\\Lists", u"Empty");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->type, static_cast<DWORD>(REG_MULTI_SZ));
  EXPECT_EQ(empty->data, Bytes({0, 0}));
  list = {u"stale"};
  ASSERT_TRUE(GetPrinterDataMultiString(admin_, u"Lists", u"Empty", list));
  EXPECT_TRUE(list.empty());

  // Another type, or an empty value: false and an emptied list.
  ASSERT_TRUE(SetPrinterDataString(admin_, u"Lists", u"Text", u"x"));
  ASSERT_TRUE(plat::spooler::SetPrinterData(kPrinter, u"PrinterDriverData\\Lists", u"Nothing", REG_MULTI_SZ, {}));
  for (const char16_t* name : {u"Text", u"Nothing", u"Missing"}) {
    list = {u"stale"};
    EXPECT_FALSE(GetPrinterDataMultiString(admin_, u"Lists", name, list));
    EXPECT_TRUE(list.empty());
  }
  // A multi-string without its final NULs stays within its data.
  ASSERT_TRUE(plat::spooler::SetPrinterData(kPrinter, u"PrinterDriverData", u"Cut", REG_MULTI_SZ,
                                            Bytes({'a', 0, 0, 0, 'b', 0})));
  ASSERT_TRUE(GetPrinterDataMultiString(admin_, u"", u"Cut", list));
  // The stored units are a, NUL and b, so the second string ends where the data does.
  EXPECT_EQ(list, (std::vector<std::u16string>{u"a", u"b"}));
}

TEST_F(PrinterDataTest, Dwords) {
  ASSERT_TRUE(SetPrinterDataDword(admin_, u"", u"CustomizedDriver", 0x01020304));
  auto stored = Stored(u"PrinterDriverData", u"CustomizedDriver");
  EXPECT_EQ(stored->type, static_cast<DWORD>(REG_DWORD));
  // The low byte comes first: 0x01020304 is stored as 4, 3, 2, 1.
  EXPECT_EQ(stored->data, Bytes({4, 3, 2, 1}));
  DWORD value = 0;
  ASSERT_TRUE(GetPrinterDataDword(user_, u"", u"CustomizedDriver", value));
  EXPECT_EQ(value, 0x01020304u);
  // The type is not checked: four bytes of binary data read as well.
  ASSERT_TRUE(SetPrinterDataBinary(admin_, u"", u"Four", "\x05\x00\x00\x00", 4));
  ASSERT_TRUE(GetPrinterDataDword(admin_, u"", u"Four", value));
  EXPECT_EQ(value, 5u);
  // A failed read leaves the number as it was, whereas the list and byte vector readers empty
  // their output.
  value = 99;
  EXPECT_FALSE(GetPrinterDataDword(admin_, u"", u"Missing", value));
  EXPECT_EQ(value, 99u);
}

TEST_F(PrinterDataTest, BinaryValues) {
  ASSERT_TRUE(SetPrinterDataBinaryVector(admin_, u"Cache", u"Block", Bytes({1, 2, 3})));
  std::vector<BYTE> bytes = {9};
  ASSERT_TRUE(GetPrinterDataBinary(user_, u"Cache", u"Block", bytes));
  EXPECT_EQ(bytes, Bytes({1, 2, 3}));

  // The new value is shorter than the old one, so a leftover third byte would show in the
  // comparison.
  ASSERT_TRUE(SetPrinterDataBinary(admin_, u"Cache", u"Block", "\xAA\xBB", 2));
  ASSERT_TRUE(GetPrinterDataBinary(admin_, u"Cache", u"Block", bytes));
  EXPECT_EQ(bytes, Bytes({0xAA, 0xBB}));

  ASSERT_TRUE(SetPrinterDataString(admin_, u"Cache", u"Text", u"x"));
  // Text is refused as binary data, and the vector must lose its old content although the call
  // fails.
  bytes = {9};
  EXPECT_FALSE(GetPrinterDataBinary(admin_, u"Cache", u"Text", bytes));
  EXPECT_TRUE(bytes.empty());

  // Writes refused before the spooler is asked.
  EXPECT_FALSE(SetPrinterDataBinary(admin_, u"Cache", u"", "x", 1));
  EXPECT_FALSE(SetPrinterDataBinary(admin_, u"Cache", u"Null", nullptr, 1));
  EXPECT_FALSE(SetPrinterDataBinary(admin_, u"Cache", u"Zero", "x", 0));
  // The handle may write, so the refusals above come from the arguments, and no value may have
  // been created along the way.
  EXPECT_FALSE(Stored(u"PrinterDriverData\\Cache", u"Null"));
  EXPECT_FALSE(Stored(u"PrinterDriverData\\Cache", u"Zero"));
}

TEST_F(PrinterDataTest, BinaryRawWritesDirectlyUnderTheDriverKey) {
  // The zeros inside the data show that the length comes from the size argument and not from a
  // terminator.
  const BYTE data[] = {0, 1, 8, 0, 0x42};
  ASSERT_TRUE(SetPrinterDataBinaryRaw(admin_, u"FeatureDataCache_1", data, sizeof data));
  auto stored = Stored(u"PrinterDriverData", u"FeatureDataCache_1");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(stored->data, Bytes({0, 1, 8, 0, 0x42}));
  EXPECT_FALSE(SetPrinterDataBinaryRaw(admin_, nullptr, data, sizeof data));
  EXPECT_FALSE(SetPrinterDataBinaryRaw(admin_, u"Null", nullptr, 4));
  EXPECT_FALSE(SetPrinterDataBinaryRaw(admin_, u"Zero", data, 0));
  EXPECT_FALSE(Stored(u"PrinterDriverData", u"Null"));
  EXPECT_FALSE(Stored(u"PrinterDriverData", u"Zero"));
}

TEST_F(PrinterDataTest, BinaryToBufferReportsTheNeededSize) {
  ASSERT_TRUE(SetPrinterDataBinary(admin_, u"", u"Summary", "\x01\x02\x03\x04", 4));
  BYTE buffer[8] = {};
  // The size goes in as the buffer's capacity and comes out as the size needed. With 3 for a value
  // of 4 bytes the call fails, sets it to 4 and leaves the buffer alone, so the same variable is
  // right for the second try.
  DWORD size = 3;
  EXPECT_FALSE(GetPrinterDataBinaryToBuffer(admin_, u"", u"Summary", &size, buffer));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(buffer[0], 0);
  ASSERT_TRUE(GetPrinterDataBinaryToBuffer(admin_, u"", u"Summary", &size, buffer));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 4), Bytes({1, 2, 3, 4}));
  size = 8;  // a larger buffer keeps the caller's size
  ASSERT_TRUE(GetPrinterDataBinaryToBuffer(admin_, u"", u"Summary", &size, buffer));
  EXPECT_EQ(size, 8u);
  // No buffer: a size query.
  size = 100;
  // Without a buffer the 100 does not count as room: the result is false, yet the size becomes the
  // 4 bytes needed.
  EXPECT_FALSE(GetPrinterDataBinaryToBuffer(admin_, u"", u"Summary", &size, nullptr));
  EXPECT_EQ(size, 4u);
  // Missing, empty or of another type: false with the size unchanged.
  ASSERT_TRUE(plat::spooler::SetPrinterData(kPrinter, u"PrinterDriverData", u"Empty", REG_BINARY, {}));
  ASSERT_TRUE(SetPrinterDataDword(admin_, u"", u"Number", 1));
  for (const char16_t* name : {u"Missing", u"Empty", u"Number"}) {
    // Set anew for each name, so every round checks the size against a fresh value.
    size = 8;
    EXPECT_FALSE(GetPrinterDataBinaryToBuffer(admin_, u"", name, &size, buffer));
    EXPECT_EQ(size, 8u);
  }
}

TEST_F(PrinterDataTest, AllocatedCopies) {
  ASSERT_TRUE(SetPrinterDataDword(admin_, u"", u"FeatureDataCache_ID", 0xCAFE));
  DWORD size = 77;
  // The value is a REG_DWORD, yet it comes back as plain bytes: this reader accepts types other
  // than binary.
  std::unique_ptr<BYTE[]> block = GetPrinterDataAlloc(user_, u"FeatureDataCache_ID", &size);
  ASSERT_TRUE(block);
  EXPECT_EQ(size, 4u);
  // 0xCAFE is stored as FE CA 00 00, low byte first.
  EXPECT_EQ(block[0], 0xFE);
  EXPECT_EQ(block[1], 0xCA);

  ASSERT_TRUE(SetPrinterDataDword(admin_, u"Sub", u"Below", 1));
  EXPECT_FALSE(GetPrinterDataAlloc(admin_, u"Below", &size));  // only directly under the driver key
  // On failure the size is set to 0, unlike in the reader with a caller's buffer, which keeps it
  // for a missing value.
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(GetPrinterDataAlloc(admin_, u"Missing", &size));
  ASSERT_TRUE(plat::spooler::SetPrinterData(kPrinter, u"PrinterDriverData", u"Empty", REG_BINARY, {}));
  EXPECT_FALSE(GetPrinterDataAlloc(admin_, u"Empty", &size));
}

TEST_F(PrinterDataTest, Delete) {
  ASSERT_TRUE(SetPrinterDataDword(admin_, u"NonDev", u"SpecialPagesSummary", 1));
  EXPECT_FALSE(DeletePrinterDataValue(user_, u"NonDev", u"SpecialPagesSummary"));
  // The refused deletion must leave the value in place, which also gives the next call something
  // to delete.
  EXPECT_TRUE(Stored(u"PrinterDriverData\\NonDev", u"SpecialPagesSummary"));
  EXPECT_TRUE(DeletePrinterDataValue(admin_, u"NonDev", u"SpecialPagesSummary"));
  EXPECT_FALSE(Stored(u"PrinterDriverData\\NonDev", u"SpecialPagesSummary"));
  // Deleting a value that is already gone counts as a failure.
  EXPECT_FALSE(DeletePrinterDataValue(admin_, u"NonDev", u"SpecialPagesSummary"));
  EXPECT_FALSE(DeletePrinterDataValue(admin_, u"NonDev", u""));
}

// The arguments are valid otherwise, so the handle's access is the only reason for these writes to
// fail.
TEST_F(PrinterDataTest, UseOnlyHandleCannotWrite) {
  EXPECT_FALSE(SetPrinterDataString(user_, u"", u"S", u"x"));
  EXPECT_FALSE(SetPrinterDataMultiString(user_, u"", u"M", {u"x"}));
  EXPECT_FALSE(SetPrinterDataDword(user_, u"", u"D", 1));
  EXPECT_FALSE(SetPrinterDataBinaryVector(user_, u"", u"V", Bytes({1})));
  EXPECT_FALSE(SetPrinterDataBinaryRaw(user_, u"R", "x", 1));
  EXPECT_FALSE(SetPrinterDataBinary(user_, u"", u"B", "x", 1));
  EXPECT_EQ(plat::spooler::DumpPrinterData(kPrinter).find("\"S\""), std::string::npos);
}

// ---------------------------------------------------------------------------
// Printer identifier
// ---------------------------------------------------------------------------
bool IsUuidText(std::u16string_view text) {
  // 32 hex digits and 4 hyphens.
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at 8, 8 + 1 + 4 = 13, 18 and 23. Capital
    // A to F are refused below, so the identifier has to be in lowercase.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != u'-') return false;
    } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
      return false;
    }
  }
  return true;
}

TEST_F(PrinterDataTest, PrinterIdIsMadeOnceAndKept) {
  std::u16string id;
  ASSERT_TRUE(GetPrinterId(admin_, &id));
  const std::u16string prefix = std::u16string(kDriver) + u":";
  // Has to stop the test on a mismatch: the next line cuts the text at the prefix length, and
  // substr throws when the text is shorter than that.
  ASSERT_EQ(id.substr(0, prefix.size()), prefix);
  EXPECT_TRUE(IsUuidText(std::u16string_view(id).substr(prefix.size()))) << plat::ToUtf8(id);
  auto stored = Stored(u"PrinterDriverData", u"PRNID");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(stored->AsString(), id);

  std::u16string again;
  ASSERT_TRUE(GetPrinterId(admin_, &again));
  EXPECT_EQ(again, id);
  ASSERT_TRUE(GetPrinterId(user_, &again));  // a stored identifier needs only use
  EXPECT_EQ(again, id);
  // The output is optional; with an identifier already stored, the call succeeds without handing
  // it over.
  EXPECT_TRUE(GetPrinterId(user_, nullptr));
}

TEST_F(PrinterDataTest, PrinterIdThroughAUseOnlyHandleStoresNothing) {
  std::u16string id = u"unchanged";
  // No identifier is stored yet and this handle cannot store one, so the call fails instead of
  // returning an identifier that the next call would not find again.
  EXPECT_FALSE(GetPrinterId(user_, &id));
  EXPECT_EQ(id, u"unchanged");
  EXPECT_FALSE(Stored(u"PrinterDriverData", u"PRNID"));
  EXPECT_FALSE(GetPrinterId(user_, nullptr));
  EXPECT_FALSE(Stored(u"PrinterDriverData", u"PRNID"));
}

TEST_F(PrinterDataTest, PrinterIdHoldsTheDriverNameAndTheNewUuid) {
  // Queued as the next GUID, so the whole identifier can be predicted. The last eight bytes are
  // written in order and split after the second, giving 0123-456789abcdef.
  GUID fixed{0x12345678, 0x9abc, 0xdef0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
  plat::QueueGuids({fixed});
  std::u16string id;
  ASSERT_TRUE(GetPrinterId(admin_, &id));
  EXPECT_EQ(id, std::u16string(kDriver) + u":12345678-9abc-def0-0123-456789abcdef");
}

TEST_F(PrinterDataTest, PrinterIdFailsWhenNoUuidCanBeMade) {
  std::u16string id = u"unchanged";
  plat::SetUuidCreateStatus(RPC_S_UUID_NO_ADDRESS);
  EXPECT_FALSE(GetPrinterId(admin_, &id));
  // Creation works again before the conversion to text is made to fail, so each refusal has a
  // single cause.
  plat::SetUuidCreateStatus(RPC_S_OK);
  plat::SetUuidToStringStatus(RPC_S_OUT_OF_MEMORY);
  EXPECT_FALSE(GetPrinterId(admin_, &id));
  EXPECT_EQ(id, u"unchanged");
  EXPECT_FALSE(Stored(u"PrinterDriverData", u"PRNID"));
  plat::SetUuidToStringStatus(RPC_S_OK);
  // A UUID unique to this computer only serves as well.
  plat::SetUuidCreateStatus(RPC_S_UUID_LOCAL_ONLY);
  ASSERT_TRUE(GetPrinterId(admin_, &id));
  // The driver name, a colon and the 36 characters of the UUID.
  EXPECT_EQ(id.size(), std::u16string(kDriver).size() + 1 + 36);
}

TEST_F(PrinterDataTest, SetPrinterIdReplacesTheIdentifier) {
  // The text is kept as given: it names another driver and has no UUID, and GetPrinterId still
  // returns it unchanged.
  ASSERT_TRUE(SetPrinterId(admin_, u"Other Driver:1234"));
  std::u16string id;
  ASSERT_TRUE(GetPrinterId(user_, &id));
  EXPECT_EQ(id, u"Other Driver:1234");
  EXPECT_FALSE(SetPrinterId(user_, u"x"));
}

// ---------------------------------------------------------------------------
// Driver information
// ---------------------------------------------------------------------------
TEST_F(PrinterDataTest, DriverNameAndDependentFiles) {
  EXPECT_EQ(GetPrinterDriverName(user_), kDriver);
  const std::u16string folder = plat::spooler::DriverFolder() + u"\\";

  // Dependent files come back as full paths in the driver folder, not as the bare names given at
  // installation.
  EXPECT_EQ(FindDependentFile(user_, u".cfg"), folder + u"preconf.cfg");
  EXPECT_EQ(FindDependentFile(user_, u".dxd"), folder + u"QVDESC.DXD");  // not the .dxd.bak before it
  // The extension has to match as a whole, so QVDESC.DXD does not answer for the longer .dxdm.
  EXPECT_EQ(FindDependentFile(user_, u".dxdm"), u"");

  std::vector<std::u16string> help = {u"stale"};
  // Collects all matches, whatever their case, in the order of the driver's list, and drops the
  // old entry.
  ASSERT_TRUE(GetHelpFileNames(user_, help));
  EXPECT_EQ(help, (std::vector<std::u16string>{folder + u"qvhelp.chm", folder + u"qvhelp_1041.CHM"}));

  CDriverInfo3 info(user_);
  ASSERT_TRUE(info.GetInfo());
  EXPECT_EQ(std::u16string(info.GetInfo()->pName), kDriver);
  EXPECT_EQ(info.DependentFiles().size(), 7u);
}

TEST_F(PrinterDataTest, DriverWithoutDependentFiles) {
  plat::spooler::DriverSpec spec;
  spec.name = u"Bare Driver";
  spec.driver_file = u"bare.dll";
  // Installed without a source folder and without dependent files, so the lookups below have an
  // empty list to search.
  ASSERT_TRUE(plat::spooler::InstallDriver(spec));
  plat::spooler::PrinterSpec printer;
  printer.name = u"Bare";
  printer.driver = u"Bare Driver";
  ASSERT_TRUE(plat::spooler::AddPrinter(printer));
  std::u16string name = u"Bare";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  EXPECT_EQ(FindDependentFile(h, u".cfg"), u"");
  std::vector<std::u16string> help = {u"stale"};
  // Finding no help file is reported as false, with the list emptied.
  EXPECT_FALSE(GetHelpFileNames(h, help));
  EXPECT_TRUE(help.empty());
  ClosePrinter(h);
}

// A block larger than the first one offered takes the second call.
TEST_F(PrinterDataTest, DriverInformationLargerThanTheFirstBlock) {
  std::string source = plat::DriveRoot() + "/many-source";
  ASSERT_TRUE(plat::MakeDirectories(source));
  plat::spooler::DriverSpec spec;
  spec.name = u"Many Files Driver";
  spec.driver_file = u"many.dll";
  std::ofstream(source + "/many.dll") << "many";
  // Even without their folder, 60 names of at least 37 units and a NUL take 60 * 38 * 2 = 4560
  // bytes.
  for (int i = 0; i < 60; ++i) {
    const std::string name = "dependent_file_with_a_long_name_" + std::to_string(i) + ".dat";
    std::ofstream(source + "/" + name) << name;
    spec.dependent_files.push_back(plat::ToUtf16(name));
  }
  ASSERT_TRUE(plat::spooler::InstallDriver(spec, source));
  plat::spooler::PrinterSpec printer;
  printer.name = u"Many";
  printer.driver = spec.name;
  ASSERT_TRUE(plat::spooler::AddPrinter(printer));
  std::u16string name = u"Many";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  CDriverInfo3 info(h);
  ASSERT_TRUE(info.GetInfo());
  EXPECT_EQ(std::u16string(info.GetInfo()->pName), u"Many Files Driver");
  const std::vector<std::u16string> files = info.DependentFiles();
  ASSERT_EQ(files.size(), 60u);
  // 60 paths of some 100 characters: the block is well past 4096 bytes.
  const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
  // The first and the last entry together show that the order is kept and the end of the block was
  // not lost.
  EXPECT_EQ(files.front(), folder + u"dependent_file_with_a_long_name_0.dat");
  EXPECT_EQ(files.back(), folder + u"dependent_file_with_a_long_name_59.dat");
  EXPECT_EQ(GetPrinterDriverName(h), u"Many Files Driver");
  ClosePrinter(h);
}

// The driver's name is first asked for with a smaller block: names around
// and past its size take the second call and come whole.
TEST_F(PrinterDataTest, DriverNamesAroundTheFirstBlockComeWhole) {
  std::string source = plat::DriveRoot() + "/names-source";
  ASSERT_TRUE(plat::MakeDirectories(source));
  std::ofstream(source + "/names.dll") << "names";
  // DRIVER_INFO_1W is one pointer: the block is 8 bytes and the name's
  // units with the terminator.
  for (const std::size_t length : {std::size_t{1}, std::size_t{470}, std::size_t{475}, std::size_t{476},
                                   std::size_t{477}, std::size_t{600}, std::size_t{3000}}) {
    std::u16string driver(length, u'n');
    // Puts a capital at every seventh place, such as A at 0, H at 7 and C at 28 (28 % 26 = 2), so
    // a name that is shifted or pieced together wrongly differs from the expected one.
    for (std::size_t i = 0; i < length; i += 7) driver[i] = static_cast<char16_t>(u'A' + i % 26);
    plat::spooler::DriverSpec spec;
    spec.name = driver;
    spec.driver_file = u"names.dll";
    ASSERT_TRUE(plat::spooler::InstallDriver(spec, source)) << length;
    plat::spooler::PrinterSpec printer;
    // The length in the name gives each round a printer of its own.
    printer.name = u"Names " + plat::ToUtf16(std::to_string(length));
    printer.driver = driver;
    ASSERT_TRUE(plat::spooler::AddPrinter(printer)) << length;
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(printer.name.data(), &h, nullptr)) << length;
    EXPECT_EQ(GetPrinterDriverName(h), driver) << length;
    CDriverInfo1 info(h);
    // Must end the test on null, because the next line reads through the pointer.
    ASSERT_NE(info.GetInfo(), nullptr) << length;
    EXPECT_EQ(std::u16string(info.GetInfo()->pName), driver) << length;
    // The fuller driver information must hold the same name, with the file paths sharing its
    // block.
    CDriverInfo3 full(h);
    ASSERT_NE(full.GetInfo(), nullptr) << length;
    EXPECT_EQ(std::u16string(full.GetInfo()->pName), driver) << length;
    ClosePrinter(h);
  }
}

TEST_F(PrinterDataTest, ClosedHandleGivesNothing) {
  HANDLE h = nullptr;
  std::u16string name = kPrinter;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  // ClosePrinter gets the handle by value, so h keeps its old, non-null value and the calls below
  // have to cope with a handle that is no longer open.
  ASSERT_TRUE(ClosePrinter(h));
  EXPECT_EQ(GetPrinterDriverName(h), u"");
  EXPECT_EQ(FindDependentFile(h, u".cfg"), u"");
  CDriverInfo1 info(h);
  EXPECT_EQ(info.GetInfo(), nullptr);
  PrinterInfoHolder holder(h);
  EXPECT_FALSE(holder.Load());
  std::u16string text;
  EXPECT_FALSE(GetPrinterDataString(h, u"", u"PRNID", text));
  // With no open printer there is neither a stored identifier to read nor a place to keep a new
  // one.
  EXPECT_FALSE(GetPrinterId(h, &text));
}

TEST(HasExtension, ComparesTheLastExtensionWithoutCase) {
  struct Case {
    std::u16string path;
    std::u16string extension;
    bool has;
  };
  // Only the text from the last dot on counts: qvdesc.dxd.bak has the extension .bak. A name that
  // is nothing but an extension, such as .cfg, still matches.
  const Case cases[] = {
      {u"C:\\drv\\QVDESC.DXD", u".dxd", true},
      {u"C:\\drv\\qvdesc.dxd", u".DXD", true},
      {u"C:\\drv\\qvdesc.dxd.bak", u".dxd", false},
      {u"C:\\drv\\qvdesc", u".dxd", false},
      {u"C:\\drv\\qvdesc.dxdm", u".dxd", false},
      {u"C:\\drv\\qvdesc.dx", u".dxd", false},
      {u"preconf.cfg", u".cfg", true},
      {u".cfg", u".cfg", true},
      {u"", u".cfg", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasExtension(c.path, c.extension), c.has) << plat::ToUtf8(c.path);
}

// ---------------------------------------------------------------------------
// Information holders
// ---------------------------------------------------------------------------
TEST_F(PrinterDataTest, PrinterInfoHolderLevels) {
  PrinterInfoHolder four(user_);
  EXPECT_EQ(four.Level(), 4u);
  // Nothing is fetched on construction; the block is there only after Load succeeds.
  EXPECT_EQ(four.Info(), nullptr);
  ASSERT_TRUE(four.Load());
  // The type given to As has to suit the level the holder was made with: PRINTER_INFO_4W for the
  // default here, PRINTER_INFO_2W for level 2 below.
  EXPECT_EQ(std::u16string(four.As<PRINTER_INFO_4W>()->pPrinterName), kPrinter);
  ASSERT_TRUE(four.Load());  // loads again over the earlier block

  PrinterInfoHolder two(user_, 2);
  ASSERT_TRUE(two.Load());
  EXPECT_EQ(std::u16string(two.As<PRINTER_INFO_2W>()->pDriverName), kDriver);
  EXPECT_EQ(std::u16string(two.As<PRINTER_INFO_2W>()->pPortName), u"USB001:");

  // With a level the spooler does not know, Load fails and the holder stays empty.
  PrinterInfoHolder bad(user_, 77);
  EXPECT_FALSE(bad.Load());
  EXPECT_EQ(bad.Info(), nullptr);
}

TEST_F(PrinterDataTest, JobInfoHolder) {
  std::u16string doc = u"Report.docx";
  // The structure only points at the document name, so the string has to live until the job has
  // been started.
  DOC_INFO_1W info{doc.data(), nullptr, nullptr};
  DWORD job = StartDocPrinterW(user_, 1, reinterpret_cast<LPBYTE>(&info));
  // StartDocPrinterW returns the job's identifier, or 0 when it fails.
  ASSERT_NE(job, 0u);
  JobInfoHolder holder(user_, job, 1);
  // Loaded while the document is still open, since a finished job may leave the queue.
  ASSERT_TRUE(holder.Load());
  EXPECT_EQ(holder.As<JOB_INFO_1W>()->JobId, job);
  EXPECT_EQ(std::u16string(holder.As<JOB_INFO_1W>()->pDocument), doc);
  EndDocPrinter(user_);

  // An identifier well past the one just given out stands for a job that does not exist.
  JobInfoHolder missing(user_, job + 100, 1);
  EXPECT_FALSE(missing.Load());
  EXPECT_EQ(missing.Info(), nullptr);
}

}  // namespace
}  // namespace Qvpf
