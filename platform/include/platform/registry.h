// The registry: HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT,
// HKEY_USERS and HKEY_CURRENT_CONFIG as separate trees in memory.
//
// Windows' rules that callers meet:
// - Key and value names are matched without regard to ASCII case and keep the
//   case they were created with.  A key name component holds at most 255
//   characters, a value name at most 16383.
// - Subkeys enumerate in the order of their upper-cased names, values in the
//   order they were first set (setting an existing value keeps its place).
// - Data is stored as the bytes given; REG_SZ data is returned as stored (a
//   caller that stored no terminator reads none back).
// - A handle carries the access it was opened with: an operation outside it
//   fails with ERROR_ACCESS_DENIED.  Predefined root handles have all access
//   and are never closed by RegCloseKey.
// - A deleted key's open handles fail with ERROR_KEY_DELETED.
// - Last-write times come from the layer clock (timeapi.h); every change of a
//   key moves its time on, also while a test holds the clock still.
// - RegDeleteKey fails with ERROR_ACCESS_DENIED while the key has subkeys;
//   SHDeleteKey and RegDeleteTree remove whole trees.
//
// Registry handles live in the layer's kernel-handle table (CloseHandle
// closes them too, as on Windows).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/kernel.h"
#include "platform/wintypes.h"

using LSTATUS = LONG;
using REGSAM = DWORD;
using ACCESS_MASK = DWORD;

#define QV_PREDEFINED_HKEY(v) \
  reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(v))))
#define HKEY_CLASSES_ROOT QV_PREDEFINED_HKEY(0x80000000u)
#define HKEY_CURRENT_USER QV_PREDEFINED_HKEY(0x80000001u)
#define HKEY_LOCAL_MACHINE QV_PREDEFINED_HKEY(0x80000002u)
#define HKEY_USERS QV_PREDEFINED_HKEY(0x80000003u)
#define HKEY_CURRENT_CONFIG QV_PREDEFINED_HKEY(0x80000005u)

// Value types.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

// Key access rights.
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_WOW64_RES 0x0300
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F

// RegCreateKeyEx options and dispositions.
#define REG_OPTION_RESERVED 0x00000000L
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L
#define REG_OPTION_CREATE_LINK 0x00000002L
#define REG_OPTION_BACKUP_RESTORE 0x00000004L
#define REG_OPTION_OPEN_LINK 0x00000008L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

extern "C" {
// Creating keys: every missing key of the path is created (the handle needs
// KEY_CREATE_SUB_KEY then); an existing key is opened whatever the handle's
// rights.  A null or empty subkey opens the key itself.  A leading backslash
// or an empty component fails with ERROR_BAD_PATHNAME, a component longer
// than 255 characters with ERROR_INVALID_PARAMETER.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR class_name, DWORD options, REGSAM desired,
                        const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition);
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR class_name, DWORD options, REGSAM desired,
                        const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition);
// KEY_ALL_ACCESS (RegCreateKey) and MAXIMUM_ALLOWED (RegOpenKey) forms.
LSTATUS RegCreateKeyW(HKEY key, LPCWSTR sub_key, PHKEY result);
LSTATUS RegCreateKeyA(HKEY key, LPCSTR sub_key, PHKEY result);
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM desired, PHKEY result);
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM desired, PHKEY result);
LSTATUS RegOpenKeyW(HKEY key, LPCWSTR sub_key, PHKEY result);
LSTATUS RegOpenKeyA(HKEY key, LPCSTR sub_key, PHKEY result);
LSTATUS RegCloseKey(HKEY key);

// Size rules: a null data pointer with a size asks for the size (and type);
// a short buffer gives ERROR_MORE_DATA with the size needed; a missing value
// ERROR_FILE_NOT_FOUND.  A null or empty name is the key's default value.
// The A forms convert string data (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) to
// and from the ANSI code page and report sizes of the converted data.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_size);
LSTATUS RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_size);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD reserved, DWORD type, const BYTE* data, DWORD data_size);
LSTATUS RegSetValueExA(HKEY key, LPCSTR value_name, DWORD reserved, DWORD type, const BYTE* data, DWORD data_size);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR value_name);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR value_name);

// RegDeleteKey removes one key without subkeys (ERROR_ACCESS_DENIED when it
// has some); an empty name deletes the key of the handle itself.
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR sub_key);
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR sub_key);
// Removes the subkey and everything below it; with a null subkey, every value
// and subkey of the key itself (the key stays).
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR sub_key);
LSTATUS RegDeleteTreeA(HKEY key, LPCSTR sub_key);
// The shell's form: the subkey and its whole tree.
LSTATUS SHDeleteKeyW(HKEY key, LPCWSTR sub_key);
LSTATUS SHDeleteKeyA(HKEY key, LPCSTR sub_key);

// Enumeration: ERROR_NO_MORE_ITEMS past the last entry.  Name sizes are in
// characters with room for the NUL; on success they receive the length
// without it.  A short name buffer gives ERROR_MORE_DATA and leaves the name
// size as it was; RegEnumValue then still reports the value's type and data
// size.  A short data buffer gives ERROR_MORE_DATA with the size needed.
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_length, LPDWORD reserved, LPWSTR class_name,
                      LPDWORD class_length, PFILETIME last_write);
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_length, LPDWORD reserved, LPSTR class_name,
                      LPDWORD class_length, PFILETIME last_write);
LSTATUS RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD name_length);
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR value_name, LPDWORD value_name_length, LPDWORD reserved,
                      LPDWORD type, LPBYTE data, LPDWORD data_size);
LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR value_name, LPDWORD value_name_length, LPDWORD reserved,
                      LPDWORD type, LPBYTE data, LPDWORD data_size);

// Counts, longest subkey and value names (characters, without the NUL),
// longest data (bytes) and the key's last-write time.  Keys have no class.
LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR class_name, LPDWORD class_length, LPDWORD reserved, LPDWORD sub_keys,
                         LPDWORD max_sub_key_length, LPDWORD max_class_length, LPDWORD values,
                         LPDWORD max_value_name_length, LPDWORD max_value_length, LPDWORD security_descriptor_size,
                         PFILETIME last_write);
LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR class_name, LPDWORD class_length, LPDWORD reserved, LPDWORD sub_keys,
                         LPDWORD max_sub_key_length, LPDWORD max_class_length, LPDWORD values,
                         LPDWORD max_value_name_length, LPDWORD max_value_length, LPDWORD security_descriptor_size,
                         PFILETIME last_write);
LSTATUS RegFlushKey(HKEY key);
}

// ---------------------------------------------------------------------------
// The layer's own API for tests and the host.  Paths are full registry paths
// beginning with the root's name, "HKEY_CURRENT_USER\Software\X" (or the
// short forms HKCU, HKLM, HKCR, HKU, HKCC).  A reset empties every tree and
// clears the denials.
// ---------------------------------------------------------------------------
namespace plat::registry {

struct Value {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;

  // The data as text up to its first NUL (REG_SZ, REG_EXPAND_SZ), the strings
  // of a REG_MULTI_SZ up to the first empty one, the first four bytes as a
  // number (0 when shorter).
  std::u16string AsString() const;
  std::vector<std::u16string> AsMultiString() const;
  DWORD AsDword() const;
  ULONGLONG AsQword() const;
};

// Seeding: missing keys of the path are created.  Strings are stored with
// their NUL, multi-strings as each string with its NUL and one more NUL.
bool CreateKey(std::u16string_view path);
bool SetValue(std::u16string_view path, std::u16string_view name, DWORD type, std::vector<BYTE> data);
bool SetString(std::u16string_view path, std::u16string_view name, std::u16string_view text, DWORD type = REG_SZ);
bool SetDword(std::u16string_view path, std::u16string_view name, DWORD value);
bool SetQword(std::u16string_view path, std::u16string_view name, ULONGLONG value);
bool SetBinary(std::u16string_view path, std::u16string_view name, std::vector<BYTE> data);
bool SetMultiString(std::u16string_view path, std::u16string_view name, const std::vector<std::u16string>& strings);
// Deletes the key with its whole tree (false when missing).
bool DeleteKey(std::u16string_view path);

// Inspection.
bool KeyExists(std::u16string_view path);
std::optional<Value> GetValue(std::u16string_view path, std::u16string_view name);
std::vector<std::u16string> SubKeyNames(std::u16string_view path);  // enumeration order
std::vector<std::u16string> ValueNames(std::u16string_view path);   // enumeration order
// The values with their names, in enumeration order (one walk of the path).
std::vector<std::pair<std::u16string, Value>> Values(std::u16string_view path);
std::optional<FILETIME> LastWriteTime(std::u16string_view path);
// The subtree as text, one line per key ("[full path]") followed by its values
// indented by two spaces in enumeration order:
//   "Name" = REG_SZ "text"          (the default value is written @)
//   "Num" = REG_DWORD 0x00000005
//   "Bin" = REG_BINARY 01 02 ff
//   "List" = REG_MULTI_SZ ["a", "b"]
// then the subkeys, depth first.  Empty when the key is missing.
std::string Dump(std::u16string_view path);

// Denials, as an access-control list would: DenyOpen makes every open or
// create of the key or a key below it fail with ERROR_ACCESS_DENIED; DenyWrite
// lets them open for reading only, and every change in that subtree (values,
// new or deleted keys) fails with ERROR_ACCESS_DENIED, also through handles
// opened earlier.
void DenyOpen(std::u16string_view path);
void DenyWrite(std::u16string_view path);
void ClearDenials();

// Registry handles open now (predefined roots not counted).
std::size_t OpenHandleCount();
// Opens, creates, value reads, writes and deletions made through the Windows
// calls since the process started (for counting what a path costs).
std::size_t CallCount();

}  // namespace plat::registry
