// Per-user registry access: one key under HKEY_CURRENT_USER, the driver's
// key and one key per printer below it, and the favourites below a printer's
// key.
//
//   driver key       "Software\" + the description's "*RegSubKey:"
//                    (the source SetDriverKeyPathSource sets)
//     "WaterMark"    the user's watermarks, shared by the driver's printers
//     "CustomForms"  the user's local forms
//     <PRNID>        a printer's key; its unnamed REG_BINARY value holds the
//                    printer's Attributes when the key was made (bit 0x40,
//                    local, marks a key that may go once its printer is gone)
//       <subkey>     the values of the typed functions below
//       "Favorite\<WideToHex(name)>"  one favourite setting
//
// Nothing here throws or shows a message: a failed registry call gives false,
// a null buffer or an empty list, and every key handle is closed before the
// call returns.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

// The values of one key under HKEY_CURRENT_USER.  Writes create missing keys
// (KEY_ALL_ACCESS); reads and enumerations open the key with KEY_READ and are
// false when it does not open.
class CCurrentUserRegAccess {
 public:
  explicit CCurrentUserRegAccess(std::u16string key_path) : key_path_(std::move(key_path)) {}
  virtual ~CCurrentUserRegAccess() = default;

  // REG_MULTI_SZ: each string with its NUL, then one more NUL (an empty list
  // writes a single NUL).
  virtual bool WriteMultiString(const std::u16string& name, const std::vector<std::u16string>& list);
  virtual bool WriteDword(const std::u16string& name, DWORD value);
  virtual bool WriteBinary(const std::u16string& name, const void* data, DWORD size);
  // REG_SZ with its NUL.
  virtual bool WriteString(const std::u16string& name, const std::u16string& text);
  // A REG_MULTI_SZ value's strings up to the first empty one (the list is
  // emptied first).
  virtual bool ReadMultiString(const std::u16string& name, std::vector<std::u16string>& list);
  // At most four bytes, of any type (a larger value fails).
  virtual bool ReadDword(const std::u16string& name, DWORD& value);
  // A REG_BINARY value.  Without a buffer the size goes to `*size`; with one,
  // `*size` is its capacity on entry (a larger value fails) and the value's
  // size on return.
  virtual bool ReadBinary(const std::u16string& name, BYTE* buffer, DWORD* size);
  // A REG_SZ value up to its first NUL.
  virtual bool ReadString(const std::u16string& name, std::u16string& text);
  // A direct subkey without subkeys of its own (names holding a backslash, and
  // the empty name, are refused).
  virtual bool DeleteKey(const std::u16string& sub_key);
  virtual bool DeleteValue(const std::u16string& name);
  // The subkeys' names (up to 255 characters; a longer name ends the list).
  virtual bool EnumKeys(std::vector<std::u16string>& names);
  // Every named value's data as UTF-16 text up to its first NUL, whatever its
  // type.  A value whose name or data is too long for the buffers (259
  // characters, 33160 bytes) is skipped.
  virtual bool EnumValues(std::map<std::u16string, std::u16string>& values);
  // The values' names (up to 259 characters; a longer name ends the list).
  virtual bool EnumValueNames(std::vector<std::u16string>& names);
  virtual bool KeyExists();

  const std::u16string& KeyPath() const { return key_path_; }

 private:
  std::u16string key_path_;
};

bool WriteCurrentUserDword(const std::u16string& key_path, const std::u16string& name, DWORD value);
bool ReadCurrentUserDword(const std::u16string& key_path, const std::u16string& name, DWORD& value);

// Where the driver key comes from: the description of the printer's driver
// names it, so the model layer's services (InstallModelServices) set the
// source to the description loader's GetDriverRegistryKeyPath.  The source may raise when the description cannot be
// loaded. Without a source no driver key is known.
using DriverKeyPathSource = std::u16string (*)(HANDLE printer);
void SetDriverKeyPathSource(DriverKeyPathSource source);

// The driver key of the printer's driver; false when the description cannot
// be loaded.
bool GetDriverUserKeyPath(HANDLE printer, std::u16string& path);
// The printer's key (driver key + "\" + PRNID).  False when the printer has
// no identifier and none can be stored, or when the identifier could not be a
// key name (empty, or holding a backslash).
bool GetPrinterUserKeyPath(HANDLE printer, std::u16string& path);

// Values in a subkey of the printer's key (an empty subkey names the
// printer's key itself).
bool GetUserRegString(HANDLE printer, const std::u16string& sub_key, const std::u16string& name, std::u16string& text);
bool GetUserRegDword(HANDLE printer, const std::u16string& sub_key, const std::u16string& name, DWORD& value);
bool GetUserRegMultiString(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                           std::vector<std::u16string>& list);
// The bytes go before the vector's content; false for an empty value.
bool GetUserRegBinary(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                      std::vector<BYTE>& bytes);
// A new copy of the value (released with the pointer), its size in `*size`;
// null on failure, a block of size 0 for an empty value.
std::unique_ptr<BYTE[]> GetUserRegBinaryAlloc(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                                              DWORD* size);
// Writes make sure the printer's key exists first (EnsurePrinterUserKey).
bool SetUserRegString(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                      const std::u16string& text);
bool SetUserRegDword(HANDLE printer, const std::u16string& sub_key, const std::u16string& name, DWORD value);
bool SetUserRegBinary(HANDLE printer, const std::u16string& sub_key, const std::u16string& name, const void* data,
                      DWORD size);
bool SetUserRegBinaryVector(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                            std::vector<BYTE> bytes);
bool SetUserRegMultiString(HANDLE printer, const std::u16string& sub_key, const std::u16string& name,
                           const std::vector<std::u16string>& list);
bool DeleteUserRegValue(HANDLE printer, const std::u16string& sub_key, const std::u16string& name);

// True when the printer's key exists; otherwise removes the keys of removed
// printers, creates the key and sets its unnamed value to the printer's
// Attributes (REG_BINARY, 4 bytes).
bool EnsurePrinterUserKey(HANDLE printer, const std::u16string& printer_key_path);
// The names of the driver key's subkeys.
std::vector<std::u16string> EnumDriverUserKeys(HANDLE printer);
// Deletes, with their trees, the named subkeys of the driver key whose
// unnamed value has the local mark (0x40).  False when an examined key has a
// readable unnamed value without the mark.
bool DeleteLocalPrinterUserKeys(HANDLE printer, const std::vector<std::u16string>& names);
// Deletes the keys of printers that no longer exist: the subkeys of the
// driver key that no local printer's PRNID names.  Only when every local
// printer could be opened and told its PRNID: with the printer list, a
// printer or an identifier missing, nothing is deleted.
void DeleteUserKeysOfRemovedPrinters(HANDLE printer);
// Removes the user data of a printer being deleted: its key (when marked
// local) and its answers under the shell's DontShowMeThisDialogAgain key.
bool RemovePrinterUserData(HANDLE printer);
// Prepares the printer's key on first use (its identifier "PRNID" and the key
// itself) and removes the shell's DontShowMeThisDialogAgain answers of the
// printer (its identifier, and the identifier + "IsInitialized").
bool SetUpUserRegistry(HANDLE printer);
bool DeleteUserWatermarkKey(HANDLE printer);
bool DeleteUserCustomFormsKey(HANDLE printer);

// "Favorite\" + WideToHex(name): the subkey of one favourite.
std::u16string GetFavoriteRegKeyName(const std::u16string& name);
// driver key + "\" + PRNID + "\Favorite"; empty when it cannot be made.
std::u16string GetFavoriteRegKeyPath(HANDLE printer);

// The stored favourite settings of a printer.
class CFavoriteRegInfo {
 public:
  explicit CFavoriteRegInfo(HANDLE printer);
  // Over a favourites key path of the caller's.
  explicit CFavoriteRegInfo(std::u16string key_path);
  virtual ~CFavoriteRegInfo() = default;

  // The name at `index`, empty beyond the list.
  virtual std::u16string GetName(std::size_t index) const;
  // The index of the first equal name (exact, case-sensitive).
  virtual bool FindIndex(const std::u16string& name, std::size_t* index) const;
  virtual std::size_t GetCount() const { return names_.size(); }
  // Deletes the favourite's key and reads the list again.  False when the
  // favourites key cannot be opened or the favourite's key cannot be deleted
  // (it is missing, or has subkeys); the list is read again all the same.
  virtual bool DeleteFavorite(const std::u16string& name);

  bool FindFavorite(const std::u16string& name, std::size_t* index = nullptr) const { return FindIndex(name, index); }
  const std::u16string& KeyPath() const { return key_path_; }
  const std::vector<std::u16string>& Names() const { return names_; }

 private:
  std::u16string key_path_;
  std::vector<std::u16string> names_;
};

// The names of the subkeys of the record's key (or of a key path), each
// decoded with HexToWide, in enumeration order; empty when the key is missing.
std::vector<std::u16string> EnumUserRegSubKeys(const CFavoriteRegInfo& record);
std::vector<std::u16string> EnumUserRegSubKeys(const std::u16string& key_path);

}  // namespace Qvpf
