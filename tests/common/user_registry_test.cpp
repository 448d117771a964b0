/*
 * Checks access to the current user's registry keys, the key names of favourites and the path of a
 * driver's user key. Most tests prepare or inspect values through the platform's registry
 * functions, which take full paths with the root's name, and go through CCurrentUserRegAccess with
 * the path below the root. The last test installs a driver and a printer, then swaps the function
 * that supplies the driver key path. That function is shared state, so the test resets it when it
 * ends.
 */
#include "common/user_registry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/printer_data.h"
#include "platform/layer.h"
#include "platform/registry.h"
#include "platform/spooler.h"

namespace Qvpf {
namespace {

namespace reg = plat::registry;

constexpr char16_t kUserKey[] = u"HKCU\\Software\\QV\\Plain";  // for the accessor

// Gives the bytes of a REG_DWORD as Windows stores them, lowest first: 7 becomes 07 00 00 00.
std::vector<BYTE> Dword(DWORD v) {
  return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
}

// The accessor's path: without the root's name.
std::u16string Relative(std::u16string_view full) { return std::u16string(full.substr(full.find(u'\\') + 1)); }

// ---------------------------------------------------------------------------
// CCurrentUserRegAccess
// ---------------------------------------------------------------------------
TEST(CurrentUserRegAccess, WritesCreateTheKeyAndStoreWindowsLayouts) {
  // Creating the accessor does not create the key; the first write below does, including the
  // missing parents.
  CCurrentUserRegAccess access(Relative(kUserKey) + u"\\Deeper");
  EXPECT_FALSE(access.KeyExists());
  ASSERT_TRUE(access.WriteString(u"Text", u"abc"));
  EXPECT_TRUE(access.KeyExists());
  ASSERT_TRUE(access.WriteDword(u"Number", 0x01020304));
  ASSERT_TRUE(access.WriteBinary(u"Bytes", "\x01\x02\x03", 3));
  ASSERT_TRUE(access.WriteMultiString(u"List", {u"a", u"bc"}));
  ASSERT_TRUE(access.WriteMultiString(u"Empty", {}));
  const std::u16string key = std::u16string(kUserKey) + u"\\Deeper";
  EXPECT_EQ(reg::GetValue(key, u"Text")->type, static_cast<DWORD>(REG_SZ));
  // Three characters and the terminator, two bytes each, make 8.
  EXPECT_EQ(reg::GetValue(key, u"Text")->data.size(), 8u);
  EXPECT_EQ(reg::GetValue(key, u"Number")->type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(reg::GetValue(key, u"Number")->AsDword(), 0x01020304u);
  EXPECT_EQ(reg::GetValue(key, u"Bytes")->data, (std::vector<BYTE>{1, 2, 3}));
  EXPECT_EQ(reg::GetValue(key, u"List")->type, static_cast<DWORD>(REG_MULTI_SZ));
  EXPECT_EQ(reg::GetValue(key, u"List")->data.size(), 12u);  // 2 x (2 + 3 + 1)
  // An empty list is stored as the final NUL alone, which is two bytes.
  EXPECT_EQ(reg::GetValue(key, u"Empty")->data, (std::vector<BYTE>{0, 0}));
}

TEST(CurrentUserRegAccess, ReadsCheckTypesAndSizes) {
  const std::u16string key = kUserKey;
  // Written with the platform functions so that the key can hold malformed data that the accessor
  // itself would not write.
  reg::SetString(key, u"Empty", u"");
  reg::SetValue(key, u"Bare", REG_SZ, {});
  reg::SetValue(key, u"NoNul", REG_SZ, {'h', 0, 'i', 0, '!'});  // odd size, no terminator
  reg::SetString(key, u"Expand", u"%TEMP%", REG_EXPAND_SZ);
  reg::SetMultiString(key, u"Gap", {u"one", u"", u"three"});
  reg::SetValue(key, u"ShortMulti", REG_MULTI_SZ, {'x', 0, 0, 0, 'y', 0});  // no final NUL
  reg::SetValue(key, u"Wide", REG_BINARY, std::vector<BYTE>(8, 1));
  reg::SetValue(key, u"Half", REG_BINARY, {0x34, 0x12});
  reg::SetBinary(key, u"Four", Dword(7));
  reg::SetBinary(key, u"Zero", {});
  reg::SetDword(key, u"Dw", 9);

  CCurrentUserRegAccess access(Relative(kUserKey));
  std::u16string text = u"unchanged";
  ASSERT_TRUE(access.ReadString(u"Empty", text));
  EXPECT_EQ(text, u"");
  text = u"unchanged";
  // A value without data is a valid empty text, so it must replace the old content.
  ASSERT_TRUE(access.ReadString(u"Bare", text));
  EXPECT_EQ(text, u"");
  // The missing terminator is tolerated and the odd fifth byte is ignored.
  ASSERT_TRUE(access.ReadString(u"NoNul", text));
  EXPECT_EQ(text, u"hi");
  text = u"unchanged";
  // Only REG_SZ is accepted; an expandable text is refused and not expanded. None of the three
  // failed reads may touch the output, which the check below proves for them together.
  EXPECT_FALSE(access.ReadString(u"Expand", text));
  EXPECT_FALSE(access.ReadString(u"Dw", text));
  EXPECT_FALSE(access.ReadString(u"Missing", text));
  EXPECT_EQ(text, u"unchanged");

  std::vector<std::u16string> list{u"old"};
  // An empty string marks the end of a REG_MULTI_SZ, so "three" after the gap is lost.
  ASSERT_TRUE(access.ReadMultiString(u"Gap", list));
  EXPECT_EQ(list, (std::vector<std::u16string>{u"one"}));
  ASSERT_TRUE(access.ReadMultiString(u"ShortMulti", list));
  EXPECT_EQ(list, (std::vector<std::u16string>{u"x", u"y"}));
  // A REG_SZ is no list. Here a failure clears the output, unlike ReadString, which leaves it
  // alone.
  EXPECT_FALSE(access.ReadMultiString(u"Empty", list));
  EXPECT_TRUE(list.empty());

  DWORD value = 0;
  ASSERT_TRUE(access.ReadDword(u"Dw", value));
  EXPECT_EQ(value, 9u);
  ASSERT_TRUE(access.ReadDword(u"Four", value));  // the type is not tested
  EXPECT_EQ(value, 7u);
  // Two bytes are enough: 34 12 gives 0x1234 with the upper half zero. Eight bytes do not fit in a
  // DWORD, so the read of "Wide" below fails and keeps the old value.
  ASSERT_TRUE(access.ReadDword(u"Half", value));
  EXPECT_EQ(value, 0x1234u);
  value = 5;
  EXPECT_FALSE(access.ReadDword(u"Wide", value));
  EXPECT_EQ(value, 5u);

  DWORD size = 0;
  // Without a buffer the call succeeds and reports the size, unlike HexToBytes, which answers such
  // a query with an error code.
  ASSERT_TRUE(access.ReadBinary(u"Wide", nullptr, &size));
  EXPECT_EQ(size, 8u);
  BYTE buffer[8] = {};
  size = 4;
  EXPECT_FALSE(access.ReadBinary(u"Wide", buffer, &size));
  // The size is both input and output, so it has to be set to the buffer's capacity again before
  // each read.
  size = sizeof buffer;
  ASSERT_TRUE(access.ReadBinary(u"Half", buffer, &size));
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(buffer[0], 0x34);
  size = sizeof buffer;
  ASSERT_TRUE(access.ReadBinary(u"Zero", buffer, &size));
  EXPECT_EQ(size, 0u);
  size = sizeof buffer;
  // The type is tested here: a REG_DWORD is refused even though its four bytes would fit.
  EXPECT_FALSE(access.ReadBinary(u"Dw", buffer, &size));

  CCurrentUserRegAccess missing(u"Software\\QV\\Nowhere");
  EXPECT_FALSE(missing.ReadDword(u"Dw", value));
  EXPECT_FALSE(missing.KeyExists());
  std::vector<std::u16string> names;
  EXPECT_FALSE(missing.EnumKeys(names));
  EXPECT_FALSE(reg::KeyExists(u"HKCU\\Software\\QV\\Nowhere"));  // reads create nothing
}

TEST(CurrentUserRegAccess, EnumValuesSkipsTheUnnamedValueAndValuesTooLargeForItsBuffer) {
  const std::u16string key = kUserKey;
  reg::SetString(key, u"", u"default");
  reg::SetString(key, u"First", u"one");
  // Too large for the enumeration's buffer. "After" and "Last" are stored behind the values to be
  // skipped, to show that skipping one does not end the enumeration.
  std::vector<BYTE> big(33162, 'a');
  reg::SetValue(key, u"Big", REG_BINARY, big);
  reg::SetString(key, u"After", u"two");
  // The data is read as text whatever its type, and the text ends at the first NUL, so the "x"
  // behind it is dropped.
  reg::SetValue(key, u"Bytes", REG_BINARY, {'h', 0, 'i', 0, 0, 0, 'x', 0});
  reg::SetValue(key, u"Nothing", REG_BINARY, {});
  reg::SetString(key, std::u16string(300, u'n'), u"long name");
  reg::SetString(key, u"Last", u"three");

  // The old entry must be gone afterwards, as the map is replaced and not merged.
  std::map<std::u16string, std::u16string> values{{u"stale", u"x"}};
  ASSERT_TRUE(CCurrentUserRegAccess(Relative(kUserKey)).EnumValues(values));
  EXPECT_EQ(values,
            (std::map<std::u16string, std::u16string>{
                {u"First", u"one"}, {u"After", u"two"}, {u"Bytes", u"hi"}, {u"Nothing", u""}, {u"Last", u"three"}}));

  std::vector<std::u16string> names;
  ASSERT_TRUE(CCurrentUserRegAccess(Relative(kUserKey)).EnumValueNames(names));
  // Unlike EnumValues, this one lists the unnamed value too, in first place. The loose lower bound
  // leaves open whether the oversized value and the 300-character name are listed.
  ASSERT_GE(names.size(), 6u);
  EXPECT_EQ(names[0], u"");
  EXPECT_EQ(names[1], u"First");
}

TEST(CurrentUserRegAccess, KeysAreEnumeratedAndDeletedOneLevelDown) {
  const std::u16string key = kUserKey;
  reg::CreateKey(key + u"\\Alpha");
  reg::CreateKey(key + u"\\Beta\\Inner");
  // 255 characters is the longest name a registry key can have, so a buffer without room for the
  // terminator would lose this one.
  reg::CreateKey(key + u"\\" + std::u16string(255, u'k'));
  CCurrentUserRegAccess access(Relative(kUserKey));
  std::vector<std::u16string> names{u"stale"};
  ASSERT_TRUE(access.EnumKeys(names));
  // "Inner" is absent, as only direct subkeys are listed.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"Beta", std::u16string(255, u'k')}));

  EXPECT_FALSE(access.DeleteKey(u"Beta"));  // has a subkey
  EXPECT_TRUE(reg::KeyExists(key + u"\\Beta\\Inner"));
  // "Inner" has no subkeys and could be deleted by itself; it is the path with a backslash that is
  // refused.
  EXPECT_FALSE(access.DeleteKey(u"Beta\\Inner"));  // not a direct subkey
  EXPECT_FALSE(access.DeleteKey(u""));             // not the key itself
  EXPECT_TRUE(reg::KeyExists(key));
  EXPECT_TRUE(access.DeleteKey(u"Alpha"));
  EXPECT_FALSE(reg::KeyExists(key + u"\\Alpha"));
  // Deleting something that no longer exists counts as a failure, for keys as for values below.
  EXPECT_FALSE(access.DeleteKey(u"Alpha"));

  reg::SetDword(key, u"V", 1);
  EXPECT_TRUE(access.DeleteValue(u"V"));
  EXPECT_FALSE(access.DeleteValue(u"V"));

  DWORD value = 0;
  // The free functions take the same relative path and reach the same key as the accessor.
  ASSERT_TRUE(WriteCurrentUserDword(Relative(kUserKey), u"Max", 30));
  ASSERT_TRUE(ReadCurrentUserDword(Relative(kUserKey), u"Max", value));
  EXPECT_EQ(value, 30u);
}

TEST(CurrentUserRegAccess, ADeniedKeyFailsWithoutChange) {
  // The key must exist before writing to it is denied.
  reg::CreateKey(kUserKey);
  reg::DenyWrite(kUserKey);
  CCurrentUserRegAccess access(Relative(kUserKey));
  EXPECT_FALSE(access.WriteDword(u"V", 1));
  EXPECT_FALSE(reg::GetValue(kUserKey, u"V"));
  // The failed write must not leave a key handle open.
  EXPECT_EQ(reg::OpenHandleCount(), 0u);
}

TEST(Favorites, TheKeyNameOfAFavouriteIsItsHexName) {
  // 'A' is 0041 and 'B' is 0042. Hex digits keep characters such as the backslash, which would
  // split the path, out of the key name.
  EXPECT_EQ(GetFavoriteRegKeyName(u"AB"), u"Favorite\\00410042");
  EXPECT_EQ(GetFavoriteRegKeyName(u""), u"Favorite\\");
}

// The driver key is the description's, and the description loader gives the
// source; a program without the loader (this one) knows no driver key.
TEST(DriverKeySource, TheSourceDecidesTheDriverKeyAndNoneKnowsNone) {
  // ASSERT macros return from the test early, so the reset sits in a destructor, which runs on
  // every way out. A source left behind would change the result of later tests.
  struct ForgetSource {
    ~ForgetSource() { SetDriverKeyPathSource(nullptr); }
  } forget;
  plat::spooler::DriverSpec spec;
  spec.name = u"QV Source Driver";
  spec.config_file = u"qvui.dll";
  // The driver comes first, because the printer below refers to it by name.
  ASSERT_TRUE(plat::spooler::InstallDriver(spec));
  plat::spooler::PrinterSpec p;
  p.name = u"Source";
  p.driver = spec.name;
  ASSERT_TRUE(plat::spooler::AddPrinter(p));
  // A writable copy, since OpenPrinterW takes a non-const name.
  std::u16string name = u"Source";
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all));

  std::u16string path = u"unchanged";
  // With no source set there is no driver key, so the write that depends on it fails as well, even
  // with a valid printer handle.
  EXPECT_FALSE(GetDriverUserKeyPath(h, path));
  EXPECT_FALSE(SetUserRegDword(h, u"S", u"V", 1));

  SetDriverKeyPathSource([](HANDLE) -> std::u16string { return u"Software\\QV\\From Source"; });
  ASSERT_TRUE(GetDriverUserKeyPath(h, path));
  EXPECT_EQ(path, u"Software\\QV\\From Source");
  ASSERT_TRUE(SetUserRegDword(h, u"S", u"V", 4));
  std::u16string id;
  ASSERT_TRUE(GetPrinterId(h, &id));
  // The full path is the source's path, then the printer's id, then the section "S". The id keeps
  // the settings of two printers with the same driver apart.
  EXPECT_EQ(reg::GetValue(u"HKCU\\Software\\QV\\From Source\\" + id + u"\\S", u"V")->AsDword(), 4u);

  // A description that cannot be loaded names no key.
  SetDriverKeyPathSource([](HANDLE) -> std::u16string { throw std::invalid_argument("main.dxd is not found"); });
  // The exception from the source must not reach the caller; it turns into a plain false.
  EXPECT_FALSE(GetDriverUserKeyPath(h, path));
  EXPECT_FALSE(SetUserRegDword(h, u"S", u"V", 5));
  // The 4 written earlier is still there, so the failed write of 5 did not fall back to the
  // previous path.
  EXPECT_EQ(reg::GetValue(u"HKCU\\Software\\QV\\From Source\\" + id + u"\\S", u"V")->AsDword(), 4u);
  ClosePrinter(h);
}

}  // namespace
}  // namespace Qvpf
