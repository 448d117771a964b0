/*
 * Checks the platform layer's registry from two sides: the Win32 Reg and SHDeleteKey calls, which
 * work through handles, and the plat::registry helpers, which seed and inspect the same trees by
 * full path. A typical test seeds keys or values, opens a handle with some access, makes calls
 * that should succeed or fail, and reads the outcome back from the other side. The trees, open
 * handles, denials and clock belong to the layer, not to the fixture. The exact name lists and
 * handle counts expected here therefore hold only if a test starts with empty trees and no handle
 * open.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/layer.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/timeapi.h"

namespace {

namespace reg = plat::registry;

// The helpers take the root as part of the path, while the Win32 calls take it as a handle, so the
// tests spell this same key as "Software\\QvTest" there. The two spellings must stay in step.
constexpr char16_t kBase[] = u"HKEY_CURRENT_USER\\Software\\QvTest";

// Writes each UTF-16 unit low byte first, the layout in which string values are stored. "hello"
// gives 5 * 2 bytes plus 2 for the terminator, 12 in all; "abc" with with_nul false gives 6.
std::vector<BYTE> Bytes(std::u16string_view text, bool with_nul = true) {
  std::vector<BYTE> out;
  for (char16_t c : text) {
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  if (with_nul) out.insert(out.end(), {0, 0});
  return out;
}

// Joins the two halves into one number so that file times can be compared and ordered. The cast
// has to come before the shift, because shifting a 32-bit value by 32 is undefined.
ULONGLONG Ticks(const FILETIME& ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

// The fixture keeps no state and closes nothing: a handle returned by Create or Open belongs to
// the test, which must close it for the handle counts to come out right.
class Registry : public ::testing::Test {
 protected:
  // Missing parents on the path are made too. A failure is recorded with EXPECT, since ASSERT
  // cannot be used in a function that returns a value; the test then goes on with whatever handle
  // the call left, null at the start.
  HKEY Create(const char16_t* path, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                              disposition),
              ERROR_SUCCESS)
        << plat::ToUtf8(path);
    return key;
  }
  // Expects the key to exist and the access to be granted. Tests that look for a refusal call
  // RegOpenKeyExW themselves.
  HKEY Open(const char16_t* path, REGSAM access) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, access, &key), ERROR_SUCCESS) << plat::ToUtf8(path);
    return key;
  }
};

TEST_F(Registry, CreateReportsDispositionAndMakesEveryMissingKey) {
  DWORD disposition = 0;
  HKEY key = Create(u"Software\\QvTest\\A\\B", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  EXPECT_TRUE(reg::KeyExists(u"HKCU\\Software\\QvTest\\A"));
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  // The same path in lower case finds the key made above, so the disposition changes from created
  // to opened.
  key = Create(u"software\\qvtest\\a\\b", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);

  // Starts as a non-null value so that the check below proves the failed open wrote null to it.
  HKEY missing = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QvTest\\Nope", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(reg::OpenHandleCount(), 0u);
}

TEST_F(Registry, CallCountCountsOpensReadsWritesAndDeletions) {
  // The count is taken as a difference, so calls made before this point do not matter.
  const std::size_t before = reg::CallCount();
  HKEY key = Create(u"Software\\QvTest\\Count", KEY_ALL_ACCESS, nullptr);  // 1
  const DWORD one = 1;
  RegSetValueExW(key, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);  // 2
  DWORD size = 4, value = 0;
  RegQueryValueExW(key, u"V", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);  // 3
  RegQueryValueExW(key, u"Missing", nullptr, nullptr, nullptr, &size);                      // 4: failed calls count
  RegDeleteValueW(key, u"V");                                                               // 5
  RegCloseKey(key);                                                                         // not counted
  EXPECT_EQ(reg::CallCount() - before, 5u);
  // Seeding and inspection are the tests' own: not counted.
  reg::SetDword(u"HKCU\\Software\\QvTest\\Count", u"W", 2);
  reg::GetValue(u"HKCU\\Software\\QvTest\\Count", u"W");
  EXPECT_EQ(reg::CallCount() - before, 5u);
}

// The length limit applies to one component, not to the whole path: "Software\\" plus 255
// characters is 264 in all and is accepted, while a component of 256 is refused.
TEST_F(Registry, PathRules) {
  HKEY key = nullptr;
  std::u16string longest(255, u'x');
  std::u16string too_long(256, u'x');
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (u"Software\\" + longest).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (u"Software\\" + too_long).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_INVALID_PARAMETER);
  // The refused create left nothing behind.
  EXPECT_FALSE(reg::KeyExists(u"HKCU\\Software\\" + too_long));
  // A leading backslash and a doubled one both leave an empty component in the path, which gives
  // the same error.
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"\\Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_BAD_PATHNAME);
  // The path is good here, so the error comes from the handle, which is neither a predefined root
  // nor one returned by an open.
  EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(0x1234), u"Software", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
}

// The whole path is checked before any key is looked up: a bad component
// after a missing key is a bad path, and nothing of it is made.
TEST_F(Registry, APathIsCheckedWholeBeforeItIsWalked) {
  RegCloseKey(Create(u"Software\\QvTest\\Walk\\Deep"));
  const std::u16string too_long(256, u'x');
  // Only the result of the open is listed. The create is expected to give the same error, except
  // that a path that was merely not found is made and succeeds.
  struct Case {
    std::u16string path;
    LSTATUS open;
  };
  // The order of the rows matters: the last one makes Missing, and the rows before it check that
  // it does not exist. Where a path has two faults, the leftmost decides: the too long component
  // before the doubled backslash gives ERROR_INVALID_PARAMETER.
  const Case cases[] = {
      {u"Software\\QvTest\\Walk\\Deep", ERROR_SUCCESS},
      {u"software\\QVTEST\\walk\\deep\\", ERROR_SUCCESS},  // a trailing backslash
      {u"Software\\QvTest\\Walk\\Deep\\\\", ERROR_BAD_PATHNAME},
      {u"Software\\QvTest\\Missing\\\\Deep", ERROR_BAD_PATHNAME},
      {u"Software\\QvTest\\Missing\\" + too_long, ERROR_INVALID_PARAMETER},
      {u"Software\\QvTest\\Walk\\Deep\\" + too_long + u"\\\\X", ERROR_INVALID_PARAMETER},
      {u"\\Software\\QvTest", ERROR_BAD_PATHNAME},
      {u"Software\\QvTest\\Missing\\Deep", ERROR_FILE_NOT_FOUND},  // made by the create
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.path));
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, c.path.c_str(), 0, KEY_READ, &key), c.open);
    if (key) RegCloseKey(key);
    if (c.open != ERROR_SUCCESS) {
      EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                nullptr),
                c.open == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : c.open);
      if (key) RegCloseKey(key);
      // Missing may exist only after the row whose path is well formed. For the bad paths this
      // shows that the create did not make the leading components before it met the fault.
      EXPECT_EQ(reg::KeyExists(u"HKCU\\Software\\QvTest\\Missing"), c.open == ERROR_FILE_NOT_FOUND);
    }
  }
  // Missing was made after Walk but is listed first, because subkeys come back sorted by name.
  EXPECT_EQ(reg::SubKeyNames(u"HKCU\\Software\\QvTest"), (std::vector<std::u16string>{u"Missing", u"Walk"}));
  EXPECT_EQ(reg::SubKeyNames(u"HKCU\\Software\\QvTest\\Missing"), std::vector<std::u16string>{u"Deep"});
  EXPECT_EQ(reg::OpenHandleCount(), 0u);
}

// Stores a key and a value in mixed case, finds both through other spellings, then lists them.
// Lookup ignores case, while the listing gives the name as it was first written.
TEST_F(Registry, NamesMatchWithoutCaseAndKeepTheirCase) {
  HKEY key = Create(u"Software\\QvTest\\MixedCase");
  DWORD value = 7;
  ASSERT_EQ(RegSetValueExW(key, u"ValueName", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
  RegCloseKey(key);

  key = Open(u"SOFTWARE\\QVTEST\\mixedcase", KEY_READ);
  DWORD got = 0, size = 4, type = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"VALUENAME", nullptr, &type, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
  EXPECT_EQ(got, 7u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  WCHAR name[64];
  DWORD length = 64;
  EXPECT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"ValueName");
  RegCloseKey(key);
  EXPECT_EQ(reg::SubKeyNames(kBase), std::vector<std::u16string>{u"MixedCase"});
}

// The size argument counts bytes and works both ways: it carries the room in the buffer in, and
// the size of the data out. It has to be set again before a call that depends on the buffer's real
// size.
TEST_F(Registry, QueryValueSizeRules) {
  HKEY key = Create(u"Software\\QvTest");
  std::vector<BYTE> text = Bytes(u"hello");  // 12 bytes with the NUL
  ASSERT_EQ(RegSetValueExW(key, u"Text", 0, REG_SZ, text.data(), static_cast<DWORD>(text.size())), ERROR_SUCCESS);

  // With a null buffer the call succeeds and reports just the type and the size needed.
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

  // The fill value shows which bytes a call touched. With room for 11 of 12 bytes the first byte
  // is unchanged, so no partial copy was begun; with room for 12, the byte just past the data is
  // unchanged.
  BYTE buffer[32];
  std::memset(buffer, 0xEE, sizeof(buffer));
  size = 11;
  type = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << "a buffer too small still gets the type";
  EXPECT_EQ(buffer[0], 0xEE);

  size = 12;
  EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 12), text);
  EXPECT_EQ(buffer[12], 0xEE);

  size = 32;
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, buffer, &size), ERROR_FILE_NOT_FOUND);
  // A buffer without a size is refused, as the call could not tell how much fits.
  EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);

  // REG_SZ comes back as it was stored: without a terminator when none was given.
  std::vector<BYTE> bare = Bytes(u"abc", false);
  ASSERT_EQ(RegSetValueExW(key, u"Bare", 0, REG_SZ, bare.data(), 6), ERROR_SUCCESS);
  size = 32;
  EXPECT_EQ(RegQueryValueExW(key, u"Bare", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 6u);

  // The default value: a null or empty name; missing on a new key.
  size = 32;
  EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, buffer, &size), ERROR_FILE_NOT_FOUND);
  DWORD attributes = 0x40;
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_BINARY, reinterpret_cast<BYTE*>(&attributes), 4), ERROR_SUCCESS);
  size = 32;
  EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(size, 4u);

  // Empty data is a value of size 0.
  ASSERT_EQ(RegSetValueExW(key, u"Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  size = 32;
  EXPECT_EQ(RegQueryValueExW(key, u"Empty", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 0u);
  // Null data is accepted with size 0, as above, but not with a size that promises 4 bytes.
  EXPECT_EQ(RegSetValueExW(key, u"Bad", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
  RegCloseKey(key);
}

TEST_F(Registry, TypedValuesAreStoredAsRawBytes) {
  HKEY key = Create(u"Software\\QvTest");
  ULONGLONG q = 0x1122334455667788ULL;
  ASSERT_EQ(RegSetValueExW(key, u"Q", 0, REG_QWORD, reinterpret_cast<BYTE*>(&q), 8), ERROR_SUCCESS);
  // The length 5 is given because the text holds NULs of its own and would otherwise end at the
  // first. Bytes adds one more NUL, which closes the list: 6 units, 12 bytes.
  std::vector<BYTE> multi = Bytes(std::u16string(u"a\0bc\0", 5));
  ASSERT_EQ(RegSetValueExW(key, u"M", 0, REG_MULTI_SZ, multi.data(), static_cast<DWORD>(multi.size())), ERROR_SUCCESS);
  RegCloseKey(key);

  auto qv = reg::GetValue(kBase, u"q");
  ASSERT_TRUE(qv);
  EXPECT_EQ(qv->type, static_cast<DWORD>(REG_QWORD));
  // The lowest byte, 0x88, is stored first.
  EXPECT_EQ(qv->data, (std::vector<BYTE>{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(qv->AsQword(), q);
  auto mv = reg::GetValue(kBase, u"M");
  ASSERT_TRUE(mv);
  EXPECT_EQ(mv->data.size(), 12u);
  // The NUL after each string splits the list, and the closing one adds no empty entry.
  EXPECT_EQ(mv->AsMultiString(), (std::vector<std::u16string>{u"a", u"bc"}));
}

TEST_F(Registry, DeleteKeyRefusesKeysWithSubkeysAndShDeleteKeyRemovesTheTree) {
  // Seeding a value makes the missing keys on its path, so this one line gives Parent, Child and
  // Grandchild.
  ASSERT_TRUE(reg::SetDword(u"HKCU\\Software\\QvTest\\Parent\\Child\\Grandchild", u"V", 1));
  ASSERT_TRUE(reg::SetDword(u"HKCU\\Software\\QvTest\\Parent", u"V", 1));
  HKEY base = Open(u"Software\\QvTest", KEY_ALL_ACCESS);

  // Parent still holds Child, so the plain delete refuses and leaves the whole subtree as it was.
  // A key without subkeys, such as Grandchild, can be deleted.
  EXPECT_EQ(RegDeleteKeyW(base, u"Parent"), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(reg::KeyExists(u"HKCU\\Software\\QvTest\\Parent\\Child\\Grandchild"));
  EXPECT_EQ(RegDeleteKeyW(base, u"Parent\\Child\\Grandchild"), ERROR_SUCCESS);
  EXPECT_FALSE(reg::KeyExists(u"HKCU\\Software\\QvTest\\Parent\\Child\\Grandchild"));
  EXPECT_EQ(RegDeleteKeyW(base, u"Parent\\Child\\Grandchild"), ERROR_FILE_NOT_FOUND);

  // Puts a third level back so that SHDeleteKeyW has a nested tree to remove, not just a single
  // child.
  ASSERT_TRUE(reg::CreateKey(u"HKCU\\Software\\QvTest\\Parent\\Child\\Again"));
  EXPECT_EQ(SHDeleteKeyW(base, u"PARENT"), ERROR_SUCCESS);
  EXPECT_FALSE(reg::KeyExists(u"HKCU\\Software\\QvTest\\Parent"));
  EXPECT_EQ(SHDeleteKeyW(base, u"Parent"), ERROR_FILE_NOT_FOUND);

  // The predefined roots cannot be deleted.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
  RegCloseKey(base);
}

TEST_F(Registry, DeleteTreeWithoutSubkeyEmptiesTheKeyItself) {
  ASSERT_TRUE(reg::SetDword(u"HKCU\\Software\\QvTest\\K\\Sub", u"V", 1));
  ASSERT_TRUE(reg::SetDword(u"HKCU\\Software\\QvTest\\K", u"V", 1));
  HKEY key = Open(u"Software\\QvTest\\K", KEY_ALL_ACCESS);
  // With a null subkey the call removes the values and subkeys below the handle but keeps the key,
  // so the handle can still be closed normally.
  EXPECT_EQ(RegDeleteTreeW(key, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(reg::KeyExists(u"HKCU\\Software\\QvTest\\K"));
  EXPECT_TRUE(reg::SubKeyNames(u"HKCU\\Software\\QvTest\\K").empty());
  EXPECT_TRUE(reg::ValueNames(u"HKCU\\Software\\QvTest\\K").empty());
  RegCloseKey(key);

  // The key is already empty here, so the refusal can only come from the access of the handle, not
  // from anything left to delete.
  HKEY read = Open(u"Software\\QvTest\\K", KEY_READ);
  EXPECT_EQ(RegDeleteTreeW(read, nullptr), ERROR_ACCESS_DENIED);
  RegCloseKey(read);
}

// Subkeys are listed in sorted order whatever the order of creation, while values are listed in
// the order they were first set. Both are seeded out of alphabetical order to tell the two rules
// apart.
TEST_F(Registry, EnumerationOrderAndEnd) {
  for (const char16_t* name : {u"b", u"_x", u"A", u"C"})
    ASSERT_TRUE(reg::CreateKey(std::u16string(kBase) + u"\\" + name));
  for (const char16_t* name : {u"Zeta", u"alpha", u"Mid"}) ASSERT_TRUE(reg::SetDword(kBase, name, 1));
  ASSERT_TRUE(reg::SetDword(kBase, u"ALPHA", 2));  // replacing keeps the place

  HKEY key = Open(u"Software\\QvTest", KEY_READ);
  std::vector<std::u16string> keys;
  WCHAR name[64];
  DWORD index = 0;
  for (;; ++index) {
    // The length is set anew on each pass because the call replaces it with the length of the
    // name, without the NUL. Carried over, the 1 from "A" would leave no room for the next name.
    DWORD length = 64;
    LSTATUS status = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(length, plat::WideLength(name));
    keys.emplace_back(name);
  }
  // By upper-cased name: "_" (0x5F) sorts after the letters.
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"A", u"b", u"C", u"_x"}));

  std::vector<std::u16string> values;
  for (index = 0;; ++index) {
    DWORD length = 64;
    LSTATUS status = RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_SUCCESS);
    values.emplace_back(name);
  }
  // Setting "ALPHA" changed the data of the second value but neither its place nor its spelling.
  EXPECT_EQ(values, (std::vector<std::u16string>{u"Zeta", u"alpha", u"Mid"}));
  EXPECT_EQ(reg::GetValue(kBase, u"alpha")->AsDword(), 2u);
  RegCloseKey(key);

  // Deleting a value moves the later ones up.
  HKEY writable = Open(u"Software\\QvTest", KEY_ALL_ACCESS);
  EXPECT_EQ(RegDeleteValueW(writable, u"ZETA"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(writable, u"Zeta"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(writable);
  EXPECT_EQ(reg::ValueNames(kBase), (std::vector<std::u16string>{u"alpha", u"Mid"}));
  // The values that moved up are still found by name, in any case, each with
  // its own data; setting one again keeps its place and its name as first
  // set, and a deleted name set again comes last.
  ASSERT_TRUE(reg::SetDword(kBase, u"mid", 3));
  EXPECT_EQ(reg::GetValue(kBase, u"ALPHA")->AsDword(), 2u);
  EXPECT_EQ(reg::GetValue(kBase, u"MID")->AsDword(), 3u);
  ASSERT_TRUE(reg::SetDword(kBase, u"zeta", 4));
  // The spelling "Zeta" went with the deleted value, so the list shows the case used this time.
  // "Mid" was replaced, not deleted, and keeps its first spelling.
  EXPECT_EQ(reg::ValueNames(kBase), (std::vector<std::u16string>{u"alpha", u"Mid", u"zeta"}));
  EXPECT_EQ(reg::GetValue(kBase, u"Zeta")->AsDword(), 4u);
  EXPECT_EQ(reg::GetValue(kBase, u"Mid")->AsDword(), 3u);
}

// Values lists what ValueNames and GetValue give one by one: each value in
// enumeration order with its type and data, after replacing, deleting and
// setting again; a missing key has none.
TEST_F(Registry, ValuesAreTheNamedValuesInEnumerationOrder) {
  ASSERT_TRUE(reg::SetDword(kBase, u"Zeta", 1));
  ASSERT_TRUE(reg::SetString(kBase, u"alpha", u"text"));
  ASSERT_TRUE(reg::SetBinary(kBase, u"Mid", {1, 2, 3}));
  ASSERT_TRUE(reg::SetDword(kBase, u"ALPHA", 7));  // replaced in its place, under its first name
  ASSERT_TRUE(reg::SetBinary(kBase, u"", {}));     // the default value
  HKEY writable = Open(u"Software\\QvTest", KEY_ALL_ACCESS);
  EXPECT_EQ(RegDeleteValueW(writable, u"zeta"), ERROR_SUCCESS);
  RegCloseKey(writable);
  ASSERT_TRUE(reg::SetDword(kBase, u"ZETA", 9));  // comes last again

  // The list is first compared entry by entry with the other two helpers, then with fixed values
  // below, so a mistake shared by all three helpers would still show.
  const auto values = reg::Values(kBase);
  const std::vector<std::u16string> names = reg::ValueNames(kBase);
  // This has to stop the test on failure, since the loop uses one index for both lists.
  ASSERT_EQ(values.size(), names.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].first, names[i]);
    const auto one = reg::GetValue(kBase, names[i]);
    ASSERT_TRUE(one);
    EXPECT_EQ(values[i].second.type, one->type);
    EXPECT_EQ(values[i].second.data, one->data);
  }
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0].first, u"alpha");
  // Replacing changes the type along with the data: alpha began as a string and is now a DWORD.
  EXPECT_EQ(values[0].second.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(values[0].second.AsDword(), 7u);
  EXPECT_EQ(values[1].first, u"Mid");
  EXPECT_EQ(values[1].second.data, (std::vector<BYTE>{1, 2, 3}));
  EXPECT_EQ(values[2].first, u"");
  EXPECT_TRUE(values[2].second.data.empty());
  EXPECT_EQ(values[3].first, u"ZETA");
  EXPECT_EQ(values[3].second.AsDword(), 9u);
  EXPECT_TRUE(reg::Values(std::u16string(kBase) + u"\\Missing").empty());
}

TEST_F(Registry, EnumerationShortBuffers) {
  ASSERT_TRUE(reg::CreateKey(std::u16string(kBase) + u"\\Five5"));
  ASSERT_TRUE(reg::SetString(kBase, u"Named", u"0123456789"));  // 22 bytes
  HKEY key = Open(u"Software\\QvTest", KEY_READ);
  WCHAR name[16];

  // Key names: the size must leave room for the NUL; a short one is left as it was.
  DWORD length = 5;
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(length, 5u);
  // Five characters and the NUL need room for 6, but the length that comes back is 5, because it
  // leaves the NUL out.
  length = 6;
  FILETIME written{};
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, &written), ERROR_SUCCESS);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(std::u16string(name), u"Five5");
  EXPECT_NE(Ticks(written), 0u);

  // Value names: a short name still reports the type and data size.
  length = 5;
  DWORD type = 0, size = 0;
  // With a null data pointer the size is only an output. It is filled in even though the name did
  // not fit.
  EXPECT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, &type, nullptr, &size), ERROR_MORE_DATA);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 22u);

  // Short data: the size needed comes back, the name is given.
  BYTE data[8];
  // The name now has room enough, so the error below is due to the data alone: 8 bytes offered, 22
  // needed.
  length = 16;
  size = sizeof(data);
  EXPECT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 22u);
  EXPECT_EQ(std::u16string(name), u"Named");

  // A name of 260 characters does not fit a buffer of 260.
  std::u16string long_name(260, u'n');
  ASSERT_TRUE(reg::SetDword(kBase, long_name, 1));
  std::vector<WCHAR> buffer(260);
  length = 260;
  // The NUL would make it 261. The long name is at index 1, after "Named", and index 2 gives the
  // end of the list, so a name that does not fit is reported differently from having no more
  // values.
  EXPECT_EQ(RegEnumValueW(key, 1, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(RegEnumValueW(key, 2, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(Registry, QueryInfoKeyCountsLongestAndLastWrite) {
  ASSERT_TRUE(reg::CreateKey(std::u16string(kBase) + u"\\Short"));
  ASSERT_TRUE(reg::CreateKey(std::u16string(kBase) + u"\\MuchLonger"));
  ASSERT_TRUE(reg::SetBinary(kBase, u"V", std::vector<BYTE>(33)));
  ASSERT_TRUE(reg::SetDword(kBase, u"LongerName", 1));
  HKEY key = Open(u"Software\\QvTest", KEY_ALL_ACCESS);
  DWORD sub_keys = 0, max_sub = 0, values = 0, max_name = 0, max_value = 0;
  FILETIME before{};
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &sub_keys, &max_sub, nullptr, &values, &max_name,
                             &max_value, nullptr, &before),
            ERROR_SUCCESS);
  EXPECT_EQ(sub_keys, 2u);
  // The longest subkey name, "MuchLonger", has 10 characters, and so has the longest value name,
  // "LongerName". Neither count includes the NUL, so a buffer sized from them needs one more. The
  // longest data is counted in bytes.
  EXPECT_EQ(max_sub, 10u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(max_name, 10u);
  EXPECT_EQ(max_value, 33u);

  // Setting a value and creating a subkey both move the last-write time on.
  DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(key, u"New", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
  FILETIME after_value{};
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   &after_value);
  // The comparison is strict, so two changes made in quick succession must still get different
  // times.
  EXPECT_GT(Ticks(after_value), Ticks(before));
  HKEY sub = Create(u"Software\\QvTest\\Fresh");
  RegCloseKey(sub);
  FILETIME after_key{};
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   &after_key);
  EXPECT_GT(Ticks(after_key), Ticks(after_value));
  EXPECT_EQ(Ticks(*reg::LastWriteTime(kBase)), Ticks(after_key));
  RegCloseKey(key);
}

TEST_F(Registry, LastWriteTimesFollowTheLayerClock) {
  // The third field is the day of the week and the fourth the day of the month.
  const SYSTEMTIME noon{2024, 6, 0, 1, 12, 0, 0, 0};
  plat::SetFixedClock(noon);
  FILETIME clock{};
  GetSystemTimeAsFileTime(&clock);
  ASSERT_TRUE(reg::CreateKey(kBase));
  ULONGLONG first = Ticks(*reg::LastWriteTime(kBase));
  // The first write takes the clock's time exactly. Later writes under a clock that stands still
  // must each be given a later time, which keeps their order visible.
  EXPECT_EQ(first, Ticks(clock));
  // The clock stands still, the times still move on.
  ASSERT_TRUE(reg::SetDword(kBase, u"V", 1));
  EXPECT_GT(Ticks(*reg::LastWriteTime(kBase)), first);
}

// One kind of access and what a handle opened with it may do. The flag for setting also stands for
// deleting a value, which needs the same right.
struct AccessCase {
  const char* name;
  REGSAM access;
  bool query, set, create, enumerate;
};

TEST_F(Registry, HandleAccessIsEnforced) {
  // Value V and the subkey Existing are there before the loop, so reading or listing can fail only
  // for lack of access.
  ASSERT_TRUE(reg::SetDword(kBase, u"V", 1));
  ASSERT_TRUE(reg::CreateKey(std::u16string(kBase) + u"\\Existing"));
  // Reading covers querying and listing, writing covers setting and creating. The 64-bit view flag
  // neither adds nor removes a right, and maximum access comes to full access while no denial
  // applies to the key.
  const AccessCase cases[] = {
      {"read", KEY_READ, true, false, false, true},
      {"write", KEY_WRITE, false, true, true, false},
      {"query only", KEY_QUERY_VALUE, true, false, false, false},
      {"set only", KEY_SET_VALUE, false, true, false, false},
      {"all", KEY_ALL_ACCESS, true, true, true, true},
      {"maximum", MAXIMUM_ALLOWED, true, true, true, true},
      {"generic read", GENERIC_READ, true, false, false, true},
      {"read 64-bit view", KEY_READ | KEY_WOW64_64KEY, true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HKEY key = Open(u"Software\\QvTest", c.access);
    DWORD v = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"V", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
              c.query ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
    DWORD two = 2;
    EXPECT_EQ(RegSetValueExW(key, u"Set", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4),
              c.set ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExW(key, u"New", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr),
              c.create ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
    if (sub) RegCloseKey(sub);
    // Opening an existing subkey through RegCreateKeyEx needs no right on the parent.
    EXPECT_EQ(RegCreateKeyExW(key, u"Existing", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_SUCCESS);
    RegCloseKey(sub);
    WCHAR name[32];
    DWORD length = 32;
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              c.enumerate ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
    // Where setting was allowed, this also removes the value for the next case. Where it was not,
    // no such value exists, yet the answer is access denied: the right is checked before the name
    // is looked up.
    EXPECT_EQ(RegDeleteValueW(key, u"Set"), c.set ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    // Done by path because the handle may lack the right. If New stayed, the next case would open
    // it instead of creating it, which needs no right on the parent, and the refusals expected
    // would not come.
    reg::DeleteKey(std::u16string(kBase) + u"\\New");
  }
  EXPECT_FALSE(reg::GetValue(kBase, u"Set"));
}

TEST_F(Registry, PredefinedHandlesNeverCloseAndHandlesAreCounted) {
  // Closing a predefined root reports success but has no effect: Create still works on it below,
  // and the count of 1 after that shows that roots are not counted.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  HKEY key = Create(u"Software\\QvTest");
  EXPECT_EQ(reg::OpenHandleCount(), 1u);
  HKEY again = Open(u"Software\\QvTest", KEY_READ);
  EXPECT_EQ(reg::OpenHandleCount(), 2u);
  // Opening the same key twice gives two handles, each to be closed once. A second close of the
  // same handle is an error.
  EXPECT_NE(key, again);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
  EXPECT_EQ(reg::OpenHandleCount(), 0u);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);

  // The roots are separate trees.
  HKEY machine = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QvTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &machine,
                            nullptr),
            ERROR_SUCCESS);
  ASSERT_TRUE(reg::SetDword(u"HKLM\\Software\\QvTest", u"OnlyHere", 1));
  EXPECT_FALSE(reg::GetValue(kBase, u"OnlyHere"));
  RegCloseKey(machine);
}

TEST_F(Registry, HandlesOfADeletedKeyFail) {
  ASSERT_TRUE(reg::SetDword(kBase, u"V", 1));
  HKEY doomed = Open(u"Software\\QvTest", KEY_ALL_ACCESS);
  HKEY parent = Open(u"Software", KEY_ALL_ACCESS);
  // An open handle does not stop the key from being deleted.
  ASSERT_EQ(RegDeleteKeyW(parent, u"QvTest"), ERROR_SUCCESS);

  DWORD v = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(doomed, u"V", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegSetValueExW(doomed, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_KEY_DELETED);
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyExW(doomed, u"Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_KEY_DELETED);

  // A key made again at the same path is another key.
  HKEY fresh = Create(u"Software\\QvTest");
  // The old handle stays tied to the deleted key and does not move over to the new one. The new
  // key starts empty, so V is not found there.
  EXPECT_EQ(RegQueryValueExW(doomed, u"V", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueExW(fresh, u"V", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_FILE_NOT_FOUND);
  // A handle to a deleted key is still an open handle and has to be closed.
  EXPECT_EQ(RegCloseKey(doomed), ERROR_SUCCESS);
  RegCloseKey(fresh);
  RegCloseKey(parent);
}

TEST_F(Registry, DenyOpenCoversTheSubtree) {
  ASSERT_TRUE(reg::CreateKey(u"HKCU\\Software\\QvTest\\Locked\\Inner"));
  // The denial is given in lower case with the long root name, and still matches the key made as
  // "Locked" under HKCU.
  reg::DenyOpen(u"HKEY_CURRENT_USER\\software\\qvtest\\locked");
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QvTest\\Locked", 0, KEY_READ, &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QvTest\\Locked\\Inner", 0, KEY_READ, &key),
            ERROR_ACCESS_DENIED);
  // The key to be made does not exist yet, but it would lie below the denied one, and that is
  // enough for a refusal.
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\QvTest\\Locked\\New", 0, nullptr, 0, KEY_READ, nullptr, &key,
                            nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_FALSE(reg::KeyExists(u"HKCU\\Software\\QvTest\\Locked\\New"));
  // The parent still opens and lists it.
  HKEY parent = Open(u"Software\\QvTest", KEY_ALL_ACCESS);
  EXPECT_EQ(reg::SubKeyNames(kBase), std::vector<std::u16string>{u"Locked"});
  EXPECT_EQ(SHDeleteKeyW(parent, u"Locked"), ERROR_ACCESS_DENIED);
  RegCloseKey(parent);
  reg::ClearDenials();
  // This open also shows that Locked survived the refused SHDeleteKeyW above.
  key = Open(u"Software\\QvTest\\Locked", KEY_READ);
  RegCloseKey(key);
}

TEST_F(Registry, DenyWriteAllowsReadingOnly) {
  ASSERT_TRUE(reg::SetDword(kBase, u"V", 1));
  HKEY before = Open(u"Software\\QvTest", KEY_ALL_ACCESS);  // opened before the denial
  reg::DenyWrite(kBase);

  HKEY key = nullptr;
  // Asking outright for write access makes the open itself fail, while asking for the maximum
  // succeeds with less.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QvTest", 0, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\QvTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_ACCESS_DENIED);
  key = Open(u"Software\\QvTest", KEY_READ);
  RegCloseKey(key);
  // Maximum access on a write-denied key is read access.
  key = Open(u"Software\\QvTest", MAXIMUM_ALLOWED);
  DWORD two = 2;
  EXPECT_EQ(RegSetValueExW(key, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), ERROR_ACCESS_DENIED);
  RegCloseKey(key);

  // The denial is checked when a write is made, not just at the open, so a handle that was granted
  // full access earlier can no longer change anything.
  EXPECT_EQ(RegSetValueExW(before, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(before, u"V"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyExW(before, u"Sub", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr), ERROR_ACCESS_DENIED);
  RegCloseKey(before);
  // The value and the empty subkey list confirm that none of the refused calls had an effect.
  EXPECT_EQ(reg::GetValue(kBase, u"V")->AsDword(), 1u);
  EXPECT_TRUE(reg::SubKeyNames(kBase).empty());
}

TEST_F(Registry, AnsiCallsConvertInTheAnsiCodePage) {
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\QvTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  const char text[] = "caf\xE9";  // "café" in code page 1252, with its NUL: 5 bytes
  ASSERT_EQ(RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 5), ERROR_SUCCESS);
  // The single byte E9 is stored as the character U+00E9. The 5 bytes passed in become 5 UTF-16
  // units, 10 bytes in the registry, while the ANSI queries below count 5 again.
  EXPECT_EQ(reg::GetValue(kBase, u"Name")->AsString(), u"caf\u00E9");
  EXPECT_EQ(reg::GetValue(kBase, u"Name")->data.size(), 10u);

  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "name", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 5u);
  char buffer[8] = {};
  // One byte short. The failed call writes the 5 it needs into size, and the next call uses that
  // as its room without setting it again.
  size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "name", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(RegQueryValueExA(key, "name", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
  EXPECT_STREQ(buffer, text);

  DWORD values = 0, max_name = 0, max_value = 0;
  EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &max_name, &max_value,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 1u);
  EXPECT_EQ(max_name, 4u);
  // The longest data is given in ANSI bytes, 5, not the 10 that are stored.
  EXPECT_EQ(max_value, 5u);
  char name[8];
  DWORD length = 8;
  size = 8;
  EXPECT_EQ(RegEnumValueA(key, 0, name, &length, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "Name");
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(RegDeleteValueA(key, "NAME"), ERROR_SUCCESS);
  RegCloseKey(key);

  // The old forms: RegCreateKey opens for all access, an empty subkey gives the handle back.
  HKEY sub = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\QvTest\\Sub", &sub), ERROR_SUCCESS);
  DWORD one = 1;
  // The write succeeding shows that the handle from RegCreateKeyA carries write access, though
  // none was asked for.
  EXPECT_EQ(RegSetValueExA(sub, "N", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  HKEY same = nullptr;
  EXPECT_EQ(RegOpenKeyW(sub, u"", &same), ERROR_SUCCESS);
  // Both variables hold one handle, so it is closed once.
  EXPECT_EQ(same, sub);
  RegCloseKey(sub);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\qvtest", 0, KEY_READ, &key), ERROR_SUCCESS);
  length = 8;
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Sub");
  EXPECT_EQ(length, 3u);
  RegCloseKey(key);
  // Sub is still there, so the plain delete is refused. Once SHDeleteKeyA has removed it, the same
  // call succeeds.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\QvTest"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\QvTest\\Sub"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\QvTest"), ERROR_SUCCESS);
}

TEST_F(Registry, DumpListsTheSubtree) {
  ASSERT_TRUE(reg::SetString(kBase, u"Text", u"say \"hi\""));
  ASSERT_TRUE(reg::SetDword(kBase, u"Num", 5));
  ASSERT_TRUE(reg::SetBinary(kBase, u"", {0x01, 0xff}));
  ASSERT_TRUE(reg::SetMultiString(std::u16string(kBase) + u"\\Sub", u"List", {u"a", u"b"}));
  // The path is given in lower case with the short root name, but the output uses the long root
  // name and the case stored. A key's values come in the order they were set, the default one
  // shown as @, and its subkey follows after them.
  EXPECT_EQ(reg::Dump(u"hkcu\\software\\qvtest"),
            "[HKEY_CURRENT_USER\\Software\\QvTest]\n"
            "  \"Text\" = REG_SZ \"say \\\"hi\\\"\"\n"
            "  \"Num\" = REG_DWORD 0x00000005\n"
            "  @ = REG_BINARY 01 ff\n"
            "[HKEY_CURRENT_USER\\Software\\QvTest\\Sub]\n"
            "  \"List\" = REG_MULTI_SZ [\"a\", \"b\"]\n");
  // A missing key gives empty text, not an error line.
  EXPECT_EQ(reg::Dump(u"HKCU\\Missing"), "");
}

TEST_F(Registry, ResetEmptiesTheTreesAndClosesHandles) {
  // Left open on purpose, so that the reset has a handle to close. Closing it afterwards gives an
  // invalid handle, not a deleted key.
  HKEY key = Create(u"Software\\QvTest");
  reg::DenyOpen(u"HKCU\\Software\\Other");
  plat::ResetAll();
  EXPECT_FALSE(reg::KeyExists(kBase));
  EXPECT_EQ(reg::OpenHandleCount(), 0u);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  // The create expects success, which shows that the reset also lifted the denial on this path.
  key = Create(u"Software\\Other");
  RegCloseKey(key);
}

}  // namespace
