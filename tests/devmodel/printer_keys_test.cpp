// The per-user keys of printers: the driver key that the description names,
// the printer's key below it and what lives there.
#include "common/user_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/hex_text.h"
#include "common/printer_data.h"
#include "platform/layer.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "support/description_test_util.h"

namespace Qvpf {
namespace {

namespace reg = plat::registry;

constexpr char16_t kDriver[] = u"QV Registry Driver";
constexpr char16_t kDriverKey[] = u"HKCU\\Software\\QV\\Registry Test";
constexpr char16_t kDontShow[] =
    u"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain";

// Lays the number out with its lowest byte first, the way a DWORD lies in memory on Windows: 0x40
// becomes 40 00 00 00. The Attributes marks are compared and planted in this form.
std::vector<BYTE> Dword(DWORD v) {
  return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
}

// The accessor's path: without the root's name.
std::u16string Relative(std::u16string_view full) { return std::u16string(full.substr(full.find(u'\\') + 1)); }

// ---------------------------------------------------------------------------
// Printers' keys
// ---------------------------------------------------------------------------
class PrinterKeys : public ::testing::Test {
 protected:
  // The description has to lie in the driver folder and be named among the driver's dependent
  // files, since the key path of the driver comes from it. The printers are added after the driver
  // they refer to.
  void SetUp() override {
    const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
    qvtest::WriteWindowsFile(folder + u"qvreg.dxd",
                             "*RegSubKey: \"QV\\Registry Test\"\n*Feature: A\n{\n  *Option: X\n}\n");
    plat::spooler::DriverSpec spec;
    spec.name = kDriver;
    spec.config_file = u"qvui.dll";
    spec.dependent_files = {u"qvreg.dxd"};
    ASSERT_TRUE(plat::spooler::InstallDriver(spec));
    // Fixes the indexes the tests use: handles_[0] is P1, handles_[1] is P2 and handles_[2] is P3.
    // None has an identifier yet.
    for (const char16_t* name : {u"P1", u"P2", u"P3"}) handles_.push_back(Add(name));
  }
  // Null entries are skipped because a test that closes a handle itself puts null in its place.
  void TearDown() override {
    for (HANDLE h : handles_)
      if (h) ClosePrinter(h);
  }
  // Adds a printer of the test driver and opens it with full access, as the tests also write
  // identifiers and other printer data through the handle. The caller stores the handle in
  // handles_ to have it closed.
  HANDLE Add(const std::u16string& name, DWORD attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_DEVQ) {
    plat::spooler::PrinterSpec p;
    p.name = name;
    p.driver = kDriver;
    p.attributes = attributes;
    EXPECT_TRUE(plat::spooler::AddPrinter(p));
    // OpenPrinterW takes a pointer to non-const text, hence the copy.
    std::u16string n = name;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(n.data(), &h, &all));
    return h;
  }
  // Not a plain getter: on a printer without an identifier the call gives it one. A test that
  // depends on a missing identifier must not call this, nor Key, which goes through it.
  std::u16string Id(HANDLE printer) {
    std::u16string id;
    EXPECT_TRUE(GetPrinterId(printer, &id));
    return id;
  }
  std::u16string Key(HANDLE printer) { return std::u16string(kDriverKey) + u"\\" + Id(printer); }
  // Every printer gets its identifier, as the driver gives one on first use.
  void GiveIds() {
    for (HANDLE h : handles_) Id(h);
  }

  std::vector<HANDLE> handles_;
};

TEST_F(PrinterKeys, PathsFollowTheDescriptionAndTheIdentifier) {
  std::u16string path;
  ASSERT_TRUE(GetDriverUserKeyPath(handles_[0], path));
  EXPECT_EQ(path, u"Software\\QV\\Registry Test");
  ASSERT_TRUE(GetPrinterUserKeyPath(handles_[0], path));
  EXPECT_EQ(path, u"Software\\QV\\Registry Test\\" + Id(handles_[0]));
  // Builds on the printer's path that is still in the variable from the call above.
  EXPECT_EQ(GetFavoriteRegKeyPath(handles_[0]), path + u"\\Favorite");
}

TEST_F(PrinterKeys, AWriteIntoAMissingKeyFirstCreatesItWithTheAttributes) {
  HANDLE p1 = handles_[0];
  GiveIds();
  // Having an identifier does not create a key; the first write does.
  ASSERT_FALSE(reg::KeyExists(Key(p1)));
  ASSERT_TRUE(SetUserRegDword(p1, u"Settings", u"Copies", 3));
  // The write went to the Settings subkey, but the mark is put on the printer's own key above it,
  // where the clean-up of stale keys looks for it.
  auto attributes = reg::GetValue(Key(p1), u"");
  ASSERT_TRUE(attributes);
  EXPECT_EQ(attributes->type, static_cast<DWORD>(REG_BINARY));
  // LOCAL is 0x40 and ENABLE_DEVQ is 0x80, so the four stored bytes are C0 00 00 00.
  EXPECT_EQ(attributes->data, Dword(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_DEVQ));
  EXPECT_EQ(reg::GetValue(Key(p1) + u"\\Settings", u"Copies")->AsDword(), 3u);
  DWORD copies = 0;
  ASSERT_TRUE(GetUserRegDword(p1, u"Settings", u"Copies", copies));
  EXPECT_EQ(copies, 3u);

  // An existing key keeps the Attributes it was made with.
  ASSERT_TRUE(plat::spooler::SetPrinterAttributes(u"P1", PRINTER_ATTRIBUTE_NETWORK));
  // This write finds the key in place, so the mark is not made again from the attributes, which
  // are NETWORK by now.
  ASSERT_TRUE(SetUserRegString(p1, u"", u"Name", u"value"));
  EXPECT_EQ(reg::GetValue(Key(p1), u"")->data, Dword(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_DEVQ));
  std::u16string text;
  ASSERT_TRUE(GetUserRegString(p1, u"", u"Name", text));
  EXPECT_EQ(text, u"value");
  // The accessors must have closed the registry keys they opened, whatever path they took above.
  EXPECT_EQ(reg::OpenHandleCount(), 0u);
}

TEST_F(PrinterKeys, TypedValuesRoundTrip) {
  HANDLE p1 = handles_[0];
  ASSERT_TRUE(SetUserRegMultiString(p1, u"Sub", u"List", {u"a", u"b"}));
  std::vector<std::u16string> list;
  ASSERT_TRUE(GetUserRegMultiString(p1, u"Sub", u"List", list));
  EXPECT_EQ(list, (std::vector<std::u16string>{u"a", u"b"}));

  ASSERT_TRUE(SetUserRegBinaryVector(p1, u"Sub", u"Bin", {1, 2, 3}));
  // The 9 is there beforehand to show that the read puts the value in front of the vector's
  // content and does not replace it. Callers that want the value alone have to pass an empty
  // vector.
  std::vector<BYTE> bytes{9};
  ASSERT_TRUE(GetUserRegBinary(p1, u"Sub", u"Bin", bytes));
  EXPECT_EQ(bytes, (std::vector<BYTE>{1, 2, 3, 9}));  // before the existing content
  DWORD size = 0;
  auto block = GetUserRegBinaryAlloc(p1, u"Sub", u"Bin", &size);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(size, 3u);
  EXPECT_EQ(block[2], 3);

  // A zero-length value: no bytes, but a block of size 0.
  ASSERT_TRUE(SetUserRegBinary(p1, u"Sub", u"Zero", nullptr, 0));
  bytes.clear();
  EXPECT_FALSE(GetUserRegBinary(p1, u"Sub", u"Zero", bytes));
  // A size that no value here has, so the 0 below proves that the call wrote it.
  size = 77;
  block = GetUserRegBinaryAlloc(p1, u"Sub", u"Zero", &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 0u);
  // The allocating form tells the two cases apart: a block of size 0 for an empty value, null for
  // a missing one. The vector form returns false for both.
  EXPECT_EQ(GetUserRegBinaryAlloc(p1, u"Sub", u"Missing", &size), nullptr);

  ASSERT_TRUE(DeleteUserRegValue(p1, u"Sub", u"Bin"));
  EXPECT_FALSE(GetUserRegBinary(p1, u"Sub", u"Bin", bytes));
}

TEST_F(PrinterKeys, KeysOfRemovedPrintersGoOnlyWhenMarkedLocal) {
  // All three printers need identifiers here, because the clean-up is held back as long as one of
  // them has none.
  GiveIds();
  const std::u16string driver_key = kDriverKey;
  // A live printer's key, two keys of printers that are gone, and the shared keys.
  ASSERT_TRUE(SetUserRegDword(handles_[1], u"S", u"V", 1));
  reg::SetBinary(driver_key + u"\\Gone Local", u"", Dword(PRINTER_ATTRIBUTE_LOCAL));
  // Gives the stale key a subtree, so its removal has to reach below the first level.
  reg::SetDword(driver_key + u"\\Gone Local\\Favorite\\0041", u"V", 1);
  reg::SetBinary(driver_key + u"\\Gone Network", u"", Dword(PRINTER_ATTRIBUTE_NETWORK));
  reg::CreateKey(driver_key + u"\\Gone Unmarked");
  // WaterMark and CustomForms lie beside the printers' keys and belong to no printer. They carry
  // no mark, and the clean-up must leave them with their values.
  reg::SetString(driver_key + u"\\WaterMark\\1", u"Text", u"Draft");
  reg::SetString(driver_key + u"\\CustomForms\\0041", u"Size", u"1,2");

  ASSERT_TRUE(SetUserRegDword(handles_[0], u"S", u"V", 1));  // makes P1's key
  EXPECT_FALSE(reg::KeyExists(driver_key + u"\\Gone Local"));
  EXPECT_TRUE(reg::KeyExists(driver_key + u"\\Gone Network"));
  EXPECT_TRUE(reg::KeyExists(driver_key + u"\\Gone Unmarked"));
  EXPECT_TRUE(reg::KeyExists(Key(handles_[1])));
  EXPECT_TRUE(reg::KeyExists(Key(handles_[0])));
  EXPECT_EQ(reg::GetValue(driver_key + u"\\WaterMark\\1", u"Text")->AsString(), u"Draft");
  EXPECT_EQ(reg::GetValue(driver_key + u"\\CustomForms\\0041", u"Size")->AsString(), u"1,2");

  // A printer removed later: its key goes when the next printer's key is made.
  ASSERT_TRUE(SetUserRegDword(handles_[2], u"S", u"V", 1));
  // Taken while the handle is open, because the identifier in the path is read through it.
  const std::u16string p3_key = Key(handles_[2]);
  ClosePrinter(handles_[2]);
  // Keeps TearDown from closing the handle a second time.
  handles_[2] = nullptr;
  ASSERT_TRUE(plat::spooler::RemovePrinter(u"P3"));
  HANDLE p4 = Add(u"P4");
  handles_.push_back(p4);
  // P4 had no identifier until this write. It must receive one before the stale keys are looked
  // for, or P4 itself would hold the clean-up back and P3's key would stay.
  ASSERT_TRUE(SetUserRegDword(p4, u"S", u"V", 1));
  EXPECT_FALSE(reg::KeyExists(p3_key));
  EXPECT_TRUE(reg::KeyExists(Key(handles_[0])));
  EXPECT_TRUE(reg::KeyExists(Key(handles_[1])));
}

TEST_F(PrinterKeys, NothingIsDeletedWhileAPrinterHasNoIdentifier) {
  // P2 and P3 never got an identifier: their keys cannot be told from stale ones.
  const std::u16string driver_key = kDriverKey;
  reg::SetBinary(driver_key + u"\\Gone Local", u"", Dword(PRINTER_ATTRIBUTE_LOCAL));
  // The write itself succeeds; what is withheld is the removal of the stale key, although that key
  // is marked local.
  ASSERT_TRUE(SetUserRegDword(handles_[0], u"S", u"V", 1));
  EXPECT_TRUE(reg::KeyExists(driver_key + u"\\Gone Local"));

  // Once all have one, the next new key cleans up.
  GiveIds();
  // It has to be P2: P1 already has its key, and a write into an existing key does not clean up.
  ASSERT_TRUE(SetUserRegDword(handles_[1], u"S", u"V", 1));
  EXPECT_FALSE(reg::KeyExists(driver_key + u"\\Gone Local"));
}

TEST_F(PrinterKeys, AnExistingKeyIsWrittenWithoutCleanUp) {
  GiveIds();
  const std::u16string driver_key = kDriverKey;
  ASSERT_TRUE(SetUserRegDword(handles_[0], u"S", u"V", 1));
  reg::SetBinary(driver_key + u"\\Gone Local", u"", Dword(PRINTER_ATTRIBUTE_LOCAL));
  // The first write made the key, and the stale key was planted after it. This second write
  // creates nothing, so no clean-up runs and the stale key stays.
  ASSERT_TRUE(SetUserRegDword(handles_[0], u"S", u"V", 2));
  EXPECT_TRUE(reg::KeyExists(driver_key + u"\\Gone Local"));
}

TEST_F(PrinterKeys, DeleteLocalPrinterUserKeysReportsUnmarkedKeys) {
  const std::u16string driver_key = kDriverKey;
  // 0x40 is PRINTER_ATTRIBUTE_LOCAL; the further bit shows that the flag is tested within the mark
  // and the mark need not equal it. The 0x10 of the next key is PRINTER_ATTRIBUTE_NETWORK.
  reg::SetBinary(driver_key + u"\\L", u"", Dword(0x40 | 0x4));
  reg::SetBinary(driver_key + u"\\N", u"", Dword(0x10));
  reg::SetBinary(driver_key + u"\\Long", u"", std::vector<BYTE>(8, 0xFF));  // unreadable into 4 bytes
  reg::CreateKey(driver_key + u"\\Bare");
  // True does not mean that all the named keys are gone: L is deleted, Bare and Long stay because
  // no mark can be read from them, and Missing does not exist.
  EXPECT_TRUE(DeleteLocalPrinterUserKeys(handles_[0], {u"L", u"Bare", u"Long", u"Missing"}));
  EXPECT_FALSE(reg::KeyExists(driver_key + u"\\L"));
  EXPECT_TRUE(reg::KeyExists(driver_key + u"\\Bare"));
  EXPECT_TRUE(reg::KeyExists(driver_key + u"\\Long"));
  // A mark that can be read and lacks the local bit gives false, and the key stays.
  EXPECT_FALSE(DeleteLocalPrinterUserKeys(handles_[0], {u"N"}));
  EXPECT_TRUE(reg::KeyExists(driver_key + u"\\N"));
  // Names are of direct subkeys only.
  EXPECT_TRUE(DeleteLocalPrinterUserKeys(handles_[0], {u"", u"N\\.."}));
  EXPECT_TRUE(reg::KeyExists(driver_key));

  // L is gone and the refused names have created nothing, so the three keys that were kept are all
  // that is listed.
  std::vector<std::u16string> names = EnumDriverUserKeys(handles_[0]);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Bare", u"Long", u"N"}));
}

TEST_F(PrinterKeys, IdentifiersThatAreNoSingleKeyNameAreRefused) {
  // An identifier becomes one component of a registry path. A backslash or ".." in it would lead
  // to another key, outside the printer's own.
  for (const char16_t* id : {u"..\\..\\Other", u"QV\\x", u""}) {
    // Storing such an identifier works; the refusal comes when a path is to be made from it, and
    // it covers reading the path, writing and removing alike.
    ASSERT_TRUE(SetPrinterId(handles_[0], id));
    std::u16string path = u"unchanged";
    EXPECT_FALSE(GetPrinterUserKeyPath(handles_[0], path)) << plat::ToUtf8(id);
    EXPECT_FALSE(SetUserRegDword(handles_[0], u"S", u"V", 1)) << plat::ToUtf8(id);
    EXPECT_EQ(GetFavoriteRegKeyPath(handles_[0]), u"");
    EXPECT_FALSE(RemovePrinterUserData(handles_[0]));
  }
  // None of the refused writes may leave a key behind, not even an empty one.
  EXPECT_EQ(reg::SubKeyNames(kDriverKey), std::vector<std::u16string>{});
  EXPECT_FALSE(reg::KeyExists(u"HKCU\\Software\\QV\\Other"));
  EXPECT_FALSE(reg::KeyExists(u"HKCU\\Other"));
}

TEST_F(PrinterKeys, RemovingAPrinterRemovesItsKeyAndItsShellAnswers) {
  GiveIds();
  HANDLE p1 = handles_[0];
  // The answers are values named after the identifier, one with the bare identifier and one with
  // "IsInitialized" added, so both names are built from this text.
  const std::u16string id = Id(p1);
  ASSERT_TRUE(SetUserRegDword(p1, u"S", u"V", 1));
  reg::SetString(kDontShow, id, u"YES");
  reg::SetString(kDontShow, id + u"IsInitialized", u"1");
  // An answer for another printer in the same key; the removal must pick values by name and not
  // clear the key.
  reg::SetString(kDontShow, Id(handles_[1]), u"NO");
  ASSERT_TRUE(RemovePrinterUserData(p1));
  EXPECT_FALSE(reg::KeyExists(Key(p1)));
  EXPECT_FALSE(reg::GetValue(kDontShow, id));
  EXPECT_FALSE(reg::GetValue(kDontShow, id + u"IsInitialized"));
  EXPECT_TRUE(reg::GetValue(kDontShow, Id(handles_[1])));

  // A key without the local mark stays, and so do the answers.
  HANDLE p2 = handles_[1];
  // Must precede the write below: the key keeps the attributes it is made with, so a later change
  // would leave it marked local and it would be removed.
  ASSERT_TRUE(plat::spooler::SetPrinterAttributes(u"P2", PRINTER_ATTRIBUTE_NETWORK));
  ASSERT_TRUE(SetUserRegDword(p2, u"S", u"V", 1));
  // The call reports success although it keeps the key, so its result alone does not tell whether
  // data was removed.
  EXPECT_TRUE(RemovePrinterUserData(p2));
  EXPECT_TRUE(reg::KeyExists(Key(p2)));
  EXPECT_TRUE(reg::GetValue(kDontShow, Id(p2)));

  // Without an identifier there is nothing to remove.
  HANDLE p3 = handles_[2];
  // Takes the identifier away again, which GiveIds had stored under this name.
  ASSERT_TRUE(DeletePrinterDataValue(p3, u"", u"PRNID"));
  EXPECT_FALSE(RemovePrinterUserData(p3));
}

TEST_F(PrinterKeys, TheSharedKeysAreDeletedWithTheirTrees) {
  const std::u16string driver_key = kDriverKey;
  // The extra level makes sure that a deletion limited to keys without subkeys would fail here.
  reg::SetString(driver_key + u"\\WaterMark\\1\\Deep", u"Text", u"Draft");
  reg::SetString(driver_key + u"\\CustomForms\\0041", u"Size", u"1,2");
  EXPECT_TRUE(DeleteUserWatermarkKey(handles_[0]));
  EXPECT_FALSE(reg::KeyExists(driver_key + u"\\WaterMark"));
  EXPECT_TRUE(reg::KeyExists(driver_key + u"\\CustomForms"));
  EXPECT_TRUE(DeleteUserCustomFormsKey(handles_[0]));
  EXPECT_FALSE(reg::KeyExists(driver_key + u"\\CustomForms"));
  // A second deletion finds no key and reports that.
  EXPECT_FALSE(DeleteUserCustomFormsKey(handles_[0]));
}

TEST_F(PrinterKeys, FavouritesAreListedFoundAndDeleted) {
  HANDLE p1 = handles_[0];
  // The accessor takes a path below the printer's key, and GetFavoriteRegKeyName turns the
  // favourite's name into that path.
  ASSERT_TRUE(SetUserRegString(p1, GetFavoriteRegKeyName(u"Draft 2"), u"PaperSize", u"A4"));
  ASSERT_TRUE(SetUserRegString(p1, GetFavoriteRegKeyName(u"AB"), u"PaperSize", u"A3"));
  // Written past the accessors, with the name encoded in hexadecimal as the list expects it,
  // because the favourite needs a subkey of its own for the deletion test below.
  reg::CreateKey(Key(p1) + u"\\Favorite\\" + WideToHex(u"Nested") + u"\\Child");

  CFavoriteRegInfo favorites(p1);
  EXPECT_EQ(favorites.KeyPath(), Relative(Key(p1)) + u"\\Favorite");
  // Draft 2, AB and Nested; the Child key one level deeper is no favourite.
  ASSERT_EQ(favorites.GetCount(), 3u);
  std::size_t index = 99;
  // The index is looked up and then turned back into the name, so the test does not depend on the
  // order of the list.
  ASSERT_TRUE(favorites.FindIndex(u"Draft 2", &index));
  EXPECT_EQ(favorites.GetName(index), u"Draft 2");
  // Names are compared with case, although registry key names on Windows ignore it.
  EXPECT_FALSE(favorites.FindIndex(u"draft 2", &index));
  EXPECT_FALSE(favorites.FindFavorite(u"Missing"));
  // With three entries the valid indexes are 0 to 2; the first one past the end must give an empty
  // name.
  EXPECT_EQ(favorites.GetName(3), u"");
  EXPECT_EQ(EnumUserRegSubKeys(favorites), favorites.Names());

  std::u16string text;
  ASSERT_TRUE(GetUserRegString(p1, GetFavoriteRegKeyName(u"AB"), u"PaperSize", text));
  EXPECT_EQ(text, u"A3");

  // A favourite whose key has subkeys stays, and the deletion says so.
  EXPECT_FALSE(favorites.DeleteFavorite(u"Nested"));
  EXPECT_TRUE(favorites.FindFavorite(u"Nested"));
  // The deletion also updates the object's own list, which the checks below read without making a
  // new one: of three entries two remain, Nested among them.
  EXPECT_TRUE(favorites.DeleteFavorite(u"AB"));
  EXPECT_FALSE(favorites.FindFavorite(u"AB"));
  EXPECT_EQ(favorites.GetCount(), 2u);
  EXPECT_FALSE(favorites.DeleteFavorite(u"AB"));

  // A printer without favourites: an empty list, and nothing to delete.
  CFavoriteRegInfo none(handles_[1]);
  EXPECT_EQ(none.GetCount(), 0u);
  EXPECT_FALSE(none.DeleteFavorite(u"AB"));
  EXPECT_EQ(reg::OpenHandleCount(), 0u);
}

// A description without "*RegSubKey:" keeps its users' data under a default
// key; a driver without any description has no key at all.
TEST(DriverKey, WithoutRegSubKeyTheUndefinedKeyIsUsed) {
  // Differs from the fixture's description just in lacking the "*RegSubKey:" line.
  qvtest::WriteWindowsFile(plat::spooler::DriverFolder() + u"\\bare.dxd", "*Feature: A\n{\n  *Option: X\n}\n");
  plat::spooler::DriverSpec spec;
  spec.name = u"Bare Driver";
  spec.config_file = u"qvui.dll";
  spec.dependent_files = {u"bare.dxd"};
  ASSERT_TRUE(plat::spooler::InstallDriver(spec));
  plat::spooler::PrinterSpec p;
  p.name = u"Bare";
  p.driver = spec.name;
  ASSERT_TRUE(plat::spooler::AddPrinter(p));
  std::u16string name = u"Bare";
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all));
  std::u16string path;
  ASSERT_TRUE(GetDriverUserKeyPath(h, path));
  EXPECT_EQ(path, u"Software\\Undefined\\Print Driver Data");
  // The default key is a full replacement: the printer's identifier and the subkey are appended to
  // it as to a named one.
  ASSERT_TRUE(SetUserRegDword(h, u"S", u"V", 4));
  std::u16string id;
  ASSERT_TRUE(GetPrinterId(h, &id));
  EXPECT_EQ(reg::GetValue(u"HKCU\\Software\\Undefined\\Print Driver Data\\" + id + u"\\S", u"V")->AsDword(), 4u);
  ClosePrinter(h);
}

TEST(DriverKey, WithoutADescriptionNothingIsWritten) {
  plat::spooler::DriverSpec spec;
  spec.name = u"No Description Driver";
  // No dependent files are given, so there is no description to look in.
  spec.config_file = u"qvui.dll";
  ASSERT_TRUE(plat::spooler::InstallDriver(spec));
  plat::spooler::PrinterSpec p;
  p.name = u"Nothing";
  p.driver = spec.name;
  ASSERT_TRUE(plat::spooler::AddPrinter(p));
  std::u16string name = u"Nothing";
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all));
  std::u16string path;
  EXPECT_FALSE(GetDriverUserKeyPath(h, path));
  EXPECT_FALSE(SetUserRegDword(h, u"S", u"V", 4));
  // The default key is for descriptions without a subkey name. With no description the write has
  // to fail and not fall back to it.
  EXPECT_FALSE(reg::KeyExists(u"HKCU\\Software\\Undefined"));
  ClosePrinter(h);
}

}  // namespace
}  // namespace Qvpf
