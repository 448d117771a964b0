/*
 * Keeps per-user printer settings under HKEY_CURRENT_USER. The driver's key path comes from a
 * callback that SetDriverKeyPathSource must install first, since without it the printer functions
 * fail; each printer has a subkey there, named by its ID. The typed Get, Set and Delete functions
 * turn a printer handle into a path and hand it to a short-lived CCurrentUserRegAccess, whose
 * methods open and close the key on each call. Setting a value first makes sure that the printer's
 * key exists, and creating that key also clears out keys of removed printers. Favourites are
 * subkeys with encoded names below the printer's key.
 */
#include "common/user_registry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

// platform/sync.h defines SYNCHRONIZE without a guard: it comes before
// registry.h, which defines it only when it is missing.
#include "platform/sync.h"
//
#include "common/hex_text.h"
#include "common/printer_data.h"
#include "common/printer_info.h"
#include "platform/layer.h"
#include "platform/registry.h"
#include "platform/spooler.h"

namespace Qvpf {

namespace {

constexpr char16_t kWaterMarkKey[] = u"WaterMark";
constexpr char16_t kCustomFormsKey[] = u"CustomForms";
constexpr char16_t kFavoriteKey[] = u"Favorite";
constexpr char16_t kDontShowKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain";
constexpr char16_t kInitializedSuffix[] = u"IsInitialized";
// Tested against the attributes that EnsurePrinterUserKey stores in a printer's key; only keys
// with this bit are deleted.
constexpr DWORD kLocalAttribute = PRINTER_ATTRIBUTE_LOCAL;  // 0x40

constexpr DWORD kKeyNameChars = 256;  // 255 and the NUL
constexpr DWORD kValueNameChars = 260;
constexpr DWORD kValueDataBytes = 33160;

// An open key, closed when the holder goes.
class KeyHolder {
 public:
  KeyHolder() = default;
  // A copy would close the same handle a second time.
  KeyHolder(const KeyHolder&) = delete;
  KeyHolder& operator=(const KeyHolder&) = delete;
  ~KeyHolder() {
    if (key_) RegCloseKey(key_);
  }
  // For a holder that is still empty: a handle already held would be overwritten and never closed.
  HKEY* Out() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

bool Open(const std::u16string& path, REGSAM access, KeyHolder& key) {
  return RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, access, key.Out()) == ERROR_SUCCESS;
}

// Opens the key when it exists and keeps its values; otherwise makes it together with any missing
// parents.
bool Create(const std::u16string& path, KeyHolder& key) {
  return RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                         key.Out(), nullptr) == ERROR_SUCCESS;
}

// Creates the key when needed, so the first write to a path needs no preparation. The size is in
// bytes, including the terminators of text types.
bool Write(const std::u16string& path, const std::u16string& name, DWORD type, const void* data, DWORD size) {
  KeyHolder key;
  if (!Create(path, key)) return false;
  return RegSetValueExW(key.Get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// A key name made of outside data must name one key: not empty, no backslash.
bool IsSingleKeyName(const std::u16string& name) { return !name.empty() && name.find(u'\\') == std::u16string::npos; }

// An empty sub_key means the printer's key itself; joining it anyway would leave a backslash at
// the end of the path.
std::u16string SubKeyPath(const std::u16string& printer_key, const std::u16string& sub_key) {
  return sub_key.empty() ? printer_key : printer_key + u'\\' + sub_key;
}

// The path of a subkey of the printer's key, for reading.
bool PrinterSubKeyPath(HANDLE printer, const std::u16string& sub_key, std::u16string& path) {
  std::u16string printer_key;
  if (!GetPrinterUserKeyPath(printer, printer_key)) return false;
  path = SubKeyPath(printer_key, sub_key);
  return true;
}

// The path of a subkey of the printer's key, for writing: the printer's key
// is made first.
bool PrinterSubKeyPathForWrite(HANDLE printer, const std::u16string& sub_key, std::u16string& path) {
  std::u16string printer_key;
  if (!GetPrinterUserKeyPath(printer, printer_key)) return false;
  // Write would create the printer's key along the way, but without the stored attributes that
  // DeleteLocalPrinterUserKeys needs to recognise it later. The subkey itself is left for Write to
  // create.
  if (!EnsurePrinterUserKey(printer, printer_key)) return false;
  path = SubKeyPath(printer_key, sub_key);
  return true;
}

// The names of the local printers; false when the list cannot be read.
bool EnumLocalPrinterNames(std::vector<std::u16string>& names) {
  DWORD needed = 0, returned = 0;
  // This call has no buffer and serves only to get the size, so its failure is expected and
  // ignored. Without printers the size stays too small and the function reports false, which makes
  // the cleanup do nothing.
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned);
  if (needed < sizeof(PRINTER_INFO_4W)) return false;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &returned)) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) {
    // One nameless entry spoils the whole list: if it were skipped, the key of a printer that
    // still exists would look stale.
    if (!info[i].pPrinterName) return false;
    names.emplace_back(info[i].pPrinterName);
  }
  return true;
}

bool DeleteDriverSubtree(HANDLE printer, const char16_t* name) {
  std::u16string driver_key;
  if (!GetDriverUserKeyPath(printer, driver_key)) return false;
  KeyHolder key;
  if (!Open(driver_key, KEY_ALL_ACCESS, key)) return false;
  // Removes the key with everything below it; RegDeleteKeyW would refuse a key that has subkeys.
  return SHDeleteKeyW(key.Get(), name) == ERROR_SUCCESS;
}

}  // namespace

// ---------------------------------------------------------------------------
// CCurrentUserRegAccess
// ---------------------------------------------------------------------------
bool CCurrentUserRegAccess::WriteMultiString(const std::u16string& name, const std::vector<std::u16string>& list) {
  // Each string is followed by a NUL and the list by one more: {"A", "BC"} becomes A, NUL, B, C,
  // NUL, NUL, which is 6 units or 12 bytes. Because an empty string marks the end, the entries
  // themselves must not be empty.
  std::u16string data;
  for (const auto& s : list) {
    data += s;
    data += u'\0';
  }
  data += u'\0';  // the list's end; alone for an empty list
  return Write(key_path_, name, REG_MULTI_SZ, data.data(), static_cast<DWORD>(data.size() * sizeof(char16_t)));
}

bool CCurrentUserRegAccess::WriteDword(const std::u16string& name, DWORD value) {
  return Write(key_path_, name, REG_DWORD, &value, sizeof value);
}

bool CCurrentUserRegAccess::WriteBinary(const std::u16string& name, const void* data, DWORD size) {
  // Null data is accepted only with size 0, which stores an empty value.
  if (!data && size > 0) return false;
  return Write(key_path_, name, REG_BINARY, data, size);
}

bool CCurrentUserRegAccess::WriteString(const std::u16string& name, const std::u16string& text) {
  // The stored size counts the terminating NUL: "AB" takes 6 bytes.
  return Write(key_path_, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

bool CCurrentUserRegAccess::ReadMultiString(const std::u16string& name, std::vector<std::u16string>& list) {
  // Cleared before anything can fail, so the caller never sees old entries after a false result.
  list.clear();
  KeyHolder key;
  if (!Open(key_path_, KEY_READ, key)) return false;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_MULTI_SZ || size == 0) return false;
  // The spare zero unit makes room for an odd byte count: 5 bytes need 3 units, while 5 / 2 gives
  // only 2.
  std::vector<char16_t> units(size / sizeof(char16_t) + 1, 0);
  if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(units.data()), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  const std::size_t stored = size / sizeof(char16_t);
  std::size_t pos = 0;
  // Stops at the empty string that ends the list, or at the stored size when the terminators are
  // missing. For A, NUL, B, C, NUL, NUL it takes "A" at 0 and "BC" at 2, then finds the end at 5.
  while (pos < stored && units[pos] != 0) {
    std::size_t end = pos;
    while (end < stored && units[end] != 0) ++end;
    list.emplace_back(units.data() + pos, end - pos);
    pos = end + 1;
  }
  return true;
}

bool CCurrentUserRegAccess::ReadDword(const std::u16string& name, DWORD& value) {
  KeyHolder key;
  if (!Open(key_path_, KEY_READ, key)) return false;
  // Reads into a local, so that value keeps the caller's default when the query fails. Data longer
  // than four bytes makes it fail.
  DWORD read = 0, size = sizeof read;
  if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  value = read;
  return true;
}

bool CCurrentUserRegAccess::ReadBinary(const std::u16string& name, BYTE* buffer, DWORD* size) {
  if (!size) return false;
  KeyHolder key;
  if (!Open(key_path_, KEY_READ, key)) return false;
  DWORD type = 0, stored = 0;
  if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, nullptr, &stored) != ERROR_SUCCESS) return false;
  if (type != REG_BINARY) return false;
  // Without a buffer this is a size query. An empty value ends here too, with size 0 and success,
  // since there is nothing to copy.
  if (!buffer || stored == 0) {
    *size = stored;
    return true;
  }
  // A buffer that is too small fails before anything is written to it, and *size stays as the
  // caller set it.
  if (stored > *size) return false;
  DWORD read = *size;
  if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, buffer, &read) != ERROR_SUCCESS) return false;
  *size = read;
  return true;
}

bool CCurrentUserRegAccess::ReadString(const std::u16string& name, std::u16string& text) {
  KeyHolder key;
  if (!Open(key_path_, KEY_READ, key)) return false;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  // Only REG_SZ counts; a REG_EXPAND_SZ value is reported as a failure, and text is left alone.
  if (type != REG_SZ) return false;
  // A value without any data, not even a NUL, reads as an empty text.
  if (size == 0) {
    text.clear();
    return true;
  }
  std::vector<char16_t> units(size / sizeof(char16_t) + 1, 0);
  DWORD read = size;
  if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(units.data()), &read) !=
      ERROR_SUCCESS) {
    return false;
  }
  const std::size_t stored = std::min<std::size_t>(read, size) / sizeof(char16_t);
  // The registry does not guarantee a terminator, so the text ends at the first NUL or, without
  // one, at the last stored unit.
  text.assign(units.data(), std::find(units.data(), units.data() + stored, u'\0'));
  return true;
}

bool CCurrentUserRegAccess::DeleteKey(const std::u16string& sub_key) {
  // A backslash would reach a key further down instead of a direct child.
  if (!IsSingleKeyName(sub_key)) return false;
  KeyHolder key;
  if (!Open(key_path_, KEY_ALL_ACCESS, key)) return false;
  // Fails when the key still has subkeys; nothing below it is removed.
  return RegDeleteKeyW(key.Get(), sub_key.c_str()) == ERROR_SUCCESS;
}

bool CCurrentUserRegAccess::DeleteValue(const std::u16string& name) {
  KeyHolder key;
  if (!Open(key_path_, KEY_ALL_ACCESS, key)) return false;
  return RegDeleteValueW(key.Get(), name.c_str()) == ERROR_SUCCESS;
}

bool CCurrentUserRegAccess::EnumKeys(std::vector<std::u16string>& names) {
  names.clear();
  KeyHolder key;
  if (!Open(key_path_, KEY_READ, key)) return false;
  WCHAR name[kKeyNameChars];
  for (DWORD index = 0;; ++index) {
    // Set anew in each round, because the call replaces the buffer size with the length of the
    // name it found, without the NUL.
    DWORD length = kKeyNameChars;
    if (RegEnumKeyExW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return true;
}

bool CCurrentUserRegAccess::EnumValues(std::map<std::u16string, std::u16string>& values) {
  values.clear();
  KeyHolder key;
  if (!Open(key_path_, KEY_READ, key)) return false;
  std::vector<WCHAR> name(kValueNameChars);
  std::vector<BYTE> data(kValueDataBytes);
  for (DWORD index = 0;; ++index) {
    // Both sizes go in as capacities and come back as lengths, so they are reset for each value;
    // otherwise one short value would shrink the room for the next.
    DWORD name_length = kValueNameChars;
    DWORD size = kValueDataBytes;
    DWORD type = 0;
    LSTATUS rc = RegEnumValueW(key.Get(), index, name.data(), &name_length, nullptr, &type, data.data(), &size);
    if (rc == ERROR_MORE_DATA) continue;  // too long for the buffers: skipped
    if (rc != ERROR_SUCCESS) break;
    if (name_length == 0) continue;  // the unnamed value
    const std::size_t units = std::min<DWORD>(size, kValueDataBytes) / sizeof(WCHAR);
    const auto* text = reinterpret_cast<const char16_t*>(data.data());
    // The text ends at the first NUL or at the end of the data, so a REG_MULTI_SZ value yields
    // only its first string.
    values[std::u16string(name.data(), name_length)] = std::u16string(text, std::find(text, text + units, u'\0'));
  }
  return true;
}

bool CCurrentUserRegAccess::EnumValueNames(std::vector<std::u16string>& names) {
  names.clear();
  KeyHolder key;
  if (!Open(key_path_, KEY_READ, key)) return false;
  std::vector<WCHAR> name(kValueNameChars);
  for (DWORD index = 0;; ++index) {
    DWORD length = kValueNameChars;
    // No data is requested, so the size of a value plays no part here. Unlike EnumValues, this
    // also lists the unnamed value, as an empty name.
    if (RegEnumValueW(key.Get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    names.emplace_back(name.data(), length);
  }
  return true;
}

bool CCurrentUserRegAccess::KeyExists() {
  KeyHolder key;
  // Tells whether the key can be opened for reading; one that denies access counts as missing.
  return Open(key_path_, KEY_READ, key);
}

bool WriteCurrentUserDword(const std::u16string& key_path, const std::u16string& name, DWORD value) {
  return CCurrentUserRegAccess(key_path).WriteDword(name, value);
}

bool ReadCurrentUserDword(const std::u16string& key_path, const std::u16string& name, DWORD& value) {
  return CCurrentUserRegAccess(key_path).ReadDword(name, value);
}

// ---------------------------------------------------------------------------
// Key paths
// ---------------------------------------------------------------------------
namespace {

// Null until a source is set. Atomic, so that one thread may set it while others look up paths.
std::atomic<DriverKeyPathSource> g_driver_key_source{nullptr};

}  // namespace

void SetDriverKeyPathSource(DriverKeyPathSource source) { g_driver_key_source.store(source); }

bool GetDriverUserKeyPath(HANDLE printer, std::u16string& path) {
  // Loaded once, so that the pointer tested is also the one called.
  const DriverKeyPathSource source = g_driver_key_source.load();
  if (!source) return false;
  try {
    path = source(printer);
  } catch (const std::exception&) {
    // Without its description the driver's key is not known; guessing the
    // default key would mix the data of different drivers.
    return false;
  }
  // An empty path would open HKEY_CURRENT_USER itself, so it counts as a failure.
  return !path.empty();
}

bool GetPrinterUserKeyPath(HANDLE printer, std::u16string& path) {
  std::u16string id;
  // The ID becomes one level of the path. With a backslash in it the key would lie deeper, and
  // EnumDriverUserKeys, which lists direct children, would return only its first part.
  if (!GetPrinterId(printer, &id) || !IsSingleKeyName(id)) return false;
  std::u16string driver_key;
  if (!GetDriverUserKeyPath(printer, driver_key)) return false;
  path = driver_key + u'\\' + id;
  return true;
}

// ---------------------------------------------------------------------------
// Typed values in the printer's key
// ---------------------------------------------------------------------------
bool GetUserRegString(HANDLE printer, const std::u16string& sub_key, const std::u16string& name, std::u16string& text) {
  std::u16string path;
  return PrinterSubKeyPath(printer, sub_key, path) && CCurrentUserRegAccess(path).ReadString(name, text);
}

bool GetUserRegDword(HANDLE printer, const std::u16string& sub_key, const std::u16string& name, DWORD& value) {
  std::u16string path;
  return PrinterSubKeyPath(printer, sub_key, path) && CCurrentUserRegAccess(path).ReadDword(name, value);
}

bool GetUserRegMultiString(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                           std::vector<std::u16string>& list) {
  std::u16string path;
  if (!PrinterSubKeyPath(printer, sub_key, path)) {
    // ReadMultiString clears the list itself but is not reached here; this way the list is empty
    // after every failure.
    list.clear();
    return false;
  }
  return CCurrentUserRegAccess(path).ReadMultiString(name, list);
}

bool GetUserRegBinary(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                      std::vector<BYTE>& bytes) {
  std::u16string path;
  if (!PrinterSubKeyPath(printer, sub_key, path)) return false;
  CCurrentUserRegAccess access(path);
  DWORD size = 0;
  // Asks for the size first. An empty value counts as a failure here, while GetUserRegBinaryAlloc
  // returns it as a block of size 0.
  if (!access.ReadBinary(name, nullptr, &size) || size == 0) return false;
  std::vector<BYTE> read(size);
  if (!access.ReadBinary(name, read.data(), &size)) return false;
  // The value may have become shorter between the two reads; only the bytes really read are kept.
  read.resize(size);
  // Puts the value in front of what the vector already holds instead of replacing it: {9} and a
  // stored {1, 2} give {1, 2, 9}. A caller that wants the value alone passes an empty vector.
  bytes.insert(bytes.begin(), read.begin(), read.end());
  return true;
}

std::unique_ptr<BYTE[]> GetUserRegBinaryAlloc(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                                              DWORD* size) {
  std::u16string path;
  if (!size || !PrinterSubKeyPath(printer, sub_key, path)) return nullptr;
  CCurrentUserRegAccess access(path);
  DWORD stored = 0;
  if (!access.ReadBinary(name, nullptr, &stored)) return nullptr;
  // For size 0 this still gives a non-null pointer, so null always means failure and an empty
  // value can be told apart from it.
  std::unique_ptr<BYTE[]> block(new BYTE[stored]);
  if (stored > 0 && !access.ReadBinary(name, block.get(), &stored)) return nullptr;
  *size = stored;
  return block;
}

bool SetUserRegString(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                      const std::u16string& text) {
  std::u16string path;
  return PrinterSubKeyPathForWrite(printer, sub_key, path) && CCurrentUserRegAccess(path).WriteString(name, text);
}

bool SetUserRegDword(HANDLE printer, const std::u16string& sub_key, const std::u16string& name, DWORD value) {
  std::u16string path;
  return PrinterSubKeyPathForWrite(printer, sub_key, path) && CCurrentUserRegAccess(path).WriteDword(name, value);
}

bool SetUserRegBinary(HANDLE printer, const std::u16string& sub_key, const std::u16string& name, const void* data,
                      DWORD size) {
  std::u16string path;
  return PrinterSubKeyPathForWrite(printer, sub_key, path) && CCurrentUserRegAccess(path).WriteBinary(name, data, size);
}

bool SetUserRegBinaryVector(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                            std::vector<BYTE> bytes) {
  // An empty vector may have a null data pointer; WriteBinary accepts that with size 0 and stores
  // an empty value.
  return SetUserRegBinary(printer, sub_key, name, bytes.data(), static_cast<DWORD>(bytes.size()));
}

bool SetUserRegMultiString(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                           const std::vector<std::u16string>& list) {
  std::u16string path;
  return PrinterSubKeyPathForWrite(printer, sub_key, path) && CCurrentUserRegAccess(path).WriteMultiString(name, list);
}

bool DeleteUserRegValue(HANDLE printer, const std::u16string& sub_key, const std::u16string& name) {
  std::u16string path;
  // Uses the path for reading, so that deleting a value never creates the printer's key.
  return PrinterSubKeyPath(printer, sub_key, path) && CCurrentUserRegAccess(path).DeleteValue(name);
}

// ---------------------------------------------------------------------------
// The printer's key and the keys of removed printers
// ---------------------------------------------------------------------------
bool EnsurePrinterUserKey(HANDLE printer, const std::u16string& printer_key_path) {
  {
    KeyHolder existing;
    // The usual case ends here; the cleanup and the storing of attributes belong only to the
    // creation of the key.
    if (Open(printer_key_path, KEY_WRITE, existing)) return true;
  }
  // Runs before the new key exists, so the cleanup cannot come across it.
  DeleteUserKeysOfRemovedPrinters(printer);
  KeyHolder key;
  if (!Create(printer_key_path, key)) return false;
  PrinterInfoHolder info(printer, 5);
  if (!info.Load()) return false;
  const DWORD attributes = info.As<PRINTER_INFO_5W>()->Attributes;
  // The attributes go into the key's unnamed value as four raw bytes. They are kept because a
  // removed printer can no longer be asked; DeleteLocalPrinterUserKeys reads them back.
  return RegSetValueExW(key.Get(), nullptr, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&attributes),
                        sizeof attributes) == ERROR_SUCCESS;
}

std::vector<std::u16string> EnumDriverUserKeys(HANDLE printer) {
  std::vector<std::u16string> names;
  std::u16string driver_key;
  if (!GetDriverUserKeyPath(printer, driver_key)) return names;
  KeyHolder key;
  if (!Open(driver_key, KEY_READ, key)) return names;
  WCHAR name[kValueNameChars];
  for (DWORD index = 0;; ++index) {
    DWORD length = kValueNameChars;
    if (RegEnumKeyExW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

// False means that at least one key belongs to a printer without the local bit, and that key is
// kept. Names that cannot be used, opened or read are passed over without changing the result, and
// a missing driver key gives true because there is nothing to delete.
bool DeleteLocalPrinterUserKeys(HANDLE printer, const std::vector<std::u16string>& names) {
  std::u16string driver_key;
  if (!GetDriverUserKeyPath(printer, driver_key)) return true;
  KeyHolder driver;
  if (!Open(driver_key, KEY_ALL_ACCESS, driver)) return true;
  bool all_local = true;
  for (const auto& name : names) {
    // An empty name would address the driver's key itself, with the data of all its printers.
    if (!IsSingleKeyName(name)) continue;
    DWORD attributes = 0;
    bool read = false;
    {
      HKEY sub = nullptr;
      if (RegOpenKeyExW(driver.Get(), name.c_str(), 0, KEY_QUERY_VALUE, &sub) != ERROR_SUCCESS) continue;
      DWORD size = sizeof attributes;
      read = RegQueryValueExW(sub, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(&attributes), &size) ==
             ERROR_SUCCESS;
      // Closed before the deletion below, since a deleted key lingers until its last handle is
      // closed.
      RegCloseKey(sub);
    }
    if (!read) continue;
    // Stored attributes of 0x48 contain 0x40, so the key goes; with 0x08 it stays.
    if (attributes & kLocalAttribute) {
      SHDeleteKeyW(driver.Get(), name.c_str());
    } else {
      all_local = false;
    }
  }
  return all_local;
}

// Collects the IDs of all local printers and treats each other subkey of the driver's key as
// stale. Any doubt about a printer ends the run before anything is deleted, because an incomplete
// list of IDs would cost an existing printer its settings.
void DeleteUserKeysOfRemovedPrinters(HANDLE printer) {
  std::vector<std::u16string> printers;
  if (!EnumLocalPrinterNames(printers) || printers.empty()) return;
  std::vector<std::u16string> live;
  for (auto& name : printers) {
    HANDLE other = nullptr;
    if (!OpenPrinterW(name.data(), &other, nullptr) || !other) return;  // not known to be gone
    std::u16string id;
    const bool has_id = GetPrinterDataString(other, u"", u"PRNID", id);
    // Closed before the ID is checked, so that the early return below leaves no handle open.
    ClosePrinter(other);
    if (!has_id || id.empty()) return;  // its key may be any of them
    live.push_back(std::move(id));
  }
  std::vector<std::u16string> stale = EnumDriverUserKeys(printer);
  // Key names match without regard to case, as the registry matches them.
  stale.erase(std::remove_if(stale.begin(), stale.end(),
                             [&](const std::u16string& key) {
                               // With the live ID "ab1" and the keys "AB1" and "CD2", only "CD2"
                               // remains stale.
                               return std::any_of(live.begin(), live.end(), [&](const std::u16string& id) {
                                 return plat::EqualsNoCase(key, id);
                               });
                             }),
              stale.end());
  // The list can also hold subkeys that belong to no printer, such as WaterMark.
  // DeleteLocalPrinterUserKeys passes over those without a readable unnamed value.
  if (!stale.empty()) DeleteLocalPrinterUserKeys(printer, stale);
}

// Once the ID is usable the result is true, whether or not a key was deleted. The dialog values
// are left alone when the printer's key turns out not to be local.
bool RemovePrinterUserData(HANDLE printer) {
  std::u16string id;
  if (!GetPrinterDataString(printer, u"", u"PRNID", id) || !IsSingleKeyName(id)) return false;
  if (DeleteLocalPrinterUserKeys(printer, {id}) && GetPrinterId(printer, nullptr)) {
    CCurrentUserRegAccess shell(kDontShowKey);
    std::u16string text;
    // The read serves as a test that a string value of this name exists; its text is not used.
    if (shell.ReadString(id, text)) shell.DeleteValue(id);
    const std::u16string marker = id + kInitializedSuffix;
    if (shell.ReadString(marker, text)) shell.DeleteValue(marker);
  }
  return true;
}

bool SetUpUserRegistry(HANDLE printer) {
  std::u16string path;
  if (!GetPrinterUserKeyPath(printer, path) || !EnsurePrinterUserKey(printer, path)) return false;
  std::u16string id;
  if (!GetPrinterId(printer, &id)) return false;
  CCurrentUserRegAccess shell(kDontShowKey);
  std::u16string text;
  // For the ID "P1" these are "P1" and "P1IsInitialized". Either may be missing, and that is no
  // failure.
  for (const std::u16string& name : {id, id + kInitializedSuffix})
    if (shell.ReadString(name, text)) shell.DeleteValue(name);
  return true;
}

bool DeleteUserWatermarkKey(HANDLE printer) { return DeleteDriverSubtree(printer, kWaterMarkKey); }

bool DeleteUserCustomFormsKey(HANDLE printer) { return DeleteDriverSubtree(printer, kCustomFormsKey); }

// ---------------------------------------------------------------------------
// Favourites
// ---------------------------------------------------------------------------
std::u16string GetFavoriteRegKeyName(const std::u16string& name) {
  // The result is relative to the printer's key. The name is encoded because a backslash in it
  // would otherwise split it into two keys; EnumUserRegSubKeys decodes it again.
  return std::u16string(kFavoriteKey) + u'\\' + WideToHex(name);
}

std::u16string GetFavoriteRegKeyPath(HANDLE printer) {
  std::u16string printer_key;
  // An empty path stands for failure; EnumUserRegSubKeys and DeleteFavorite check for it, since
  // opening it would give the root of the user's registry.
  if (!GetPrinterUserKeyPath(printer, printer_key)) return {};
  return printer_key + u'\\' + kFavoriteKey;
}

std::vector<std::u16string> EnumUserRegSubKeys(const std::u16string& key_path) {
  std::vector<std::u16string> names;
  if (key_path.empty()) return names;
  KeyHolder key;
  if (!Open(key_path, KEY_READ, key)) return names;
  WCHAR name[kKeyNameChars];
  for (DWORD index = 0;; ++index) {
    DWORD length = kKeyNameChars;
    if (RegEnumKeyExW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // Returns decoded names, so they have to go through WideToHex again before they can serve as
    // key names.
    names.push_back(HexToWide(std::u16string(name, length)));
  }
  return names;
}

std::vector<std::u16string> EnumUserRegSubKeys(const CFavoriteRegInfo& record) {
  return EnumUserRegSubKeys(record.KeyPath());
}

CFavoriteRegInfo::CFavoriteRegInfo(HANDLE printer) : key_path_(GetFavoriteRegKeyPath(printer)) {
  // Needs key_path_ to be set already, as the listing gets the path back from this object through
  // KeyPath().
  names_ = EnumUserRegSubKeys(*this);
}

CFavoriteRegInfo::CFavoriteRegInfo(std::u16string key_path) : key_path_(std::move(key_path)) {
  names_ = EnumUserRegSubKeys(*this);
}

std::u16string CFavoriteRegInfo::GetName(std::size_t index) const {
  return index < names_.size() ? names_[index] : std::u16string();
}

// Compares exactly, including case. The index may be null for a mere test and is not written when
// the name is missing.
bool CFavoriteRegInfo::FindIndex(const std::u16string& name, std::size_t* index) const {
  auto it = std::find(names_.begin(), names_.end(), name);
  if (it == names_.end()) return false;
  if (index) *index = static_cast<std::size_t>(it - names_.begin());
  return true;
}

bool CFavoriteRegInfo::DeleteFavorite(const std::u16string& name) {
  if (key_path_.empty()) return false;
  bool deleted = false;
  {
    KeyHolder key;
    if (!Open(key_path_, KEY_ALL_ACCESS, key)) return false;
    const std::u16string sub_key = WideToHex(name);
    deleted = !sub_key.empty() && RegDeleteKeyW(key.Get(), sub_key.c_str()) == ERROR_SUCCESS;
  }
  // Read again after the key is closed, even when the deletion failed, so that the names match the
  // registry. Indexes obtained earlier may now point to other favourites.
  names_ = EnumUserRegSubKeys(*this);
  return deleted;
}

}  // namespace Qvpf
