// The settings table of a plug-in device model: the nine settings stores that
// hold the current values of the description's features.
//
// The stores (SettingsStore, devmodel/settings_ids.h), in the order the table
// asks them (a keyword is answered by the first store that holds it):
//
//   0 DevmodeMust              "OEMDM_MUST"    values inside the private devmode
//   1 PrinterData              "PRINTERDATA"
//   2 UserDocProperty          "EXTERNAL" "DOC_PROPERTY"   (*Featuretype:, default
//   3 UserPrinterProperty      "EXTERNAL" "PRINTER_PROPERTY"         DOC_PROPERTY)
//   4 UserPopup                "EXTERNAL" "POPUP"
//   5 NonDevmode               "OEMDM"
//   6 Temporary                "TEMPORARY"
//   7 UserDeviceOptions        "EXTERNAL_PRINTERDATA" "DEVICE_OPTIONS"
//   8 UserDeviceCommunication  "EXTERNAL_PRINTERDATA" "DEVICE_COMMUNICATION"
//                              (*FeatureProperty:, default DEVICE_OPTIONS)
//
// A feature belongs to the store whose words its "*OEMDataType:" (and
// "*Featuretype:" or "*FeatureProperty:") name.  A feature that maps onto a
// core driver feature ("*GPDKeywordMap:" or "*PPDKeywordMap:") keeps its value
// in the core driver, so only the TEMPORARY store takes it.  A feature whose
// "*DataType:" names no known type, or that has neither "*DefaultOption:" nor
// "*Option:", is in no store.
//
// This body keeps every value in memory: each value starts at the feature's
// default ("*DefaultOption:", else its first "*Option:"), a set replaces it,
// and saving or loading a settings kind reaches no medium.  A devmode handed
// to GetOption/SetOption is checked (a null devmode means the current
// settings) but its private section is not read: the values of the
// DevmodeMust store live in the table.  The operations and their results are those every body of
// the table keeps.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "devmodel/settings_ids.h"
#include "platform/wintypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;

// The state GetValueState answers for a keyword the store does not hold (and
// for a value not read yet).
inline constexpr int kValueStateNotLoaded = 3;
// A value set through the table.
inline constexpr int kValueStateWritten = 2;
// A value that came from the feature's default.
inline constexpr int kValueStateDefault = 0;

class CPrinterDriverSettings {
 public:
  // Creates the nine stores, gives them the description's features (when a
  // description is given) and attaches the private devmode section.
  CPrinterDriverSettings(CDeviceDescription_PlugIn* description, HANDLE printer, BYTE* private_devmode);
  CPrinterDriverSettings(const CPrinterDriverSettings&) = delete;
  CPrinterDriverSettings& operator=(const CPrinterDriverSettings&) = delete;
  virtual ~CPrinterDriverSettings();

  // The DevmodeMust store takes its values from the section (after its
  // 32-byte header); null does nothing.
  virtual void AttachDevmode(BYTE* private_devmode);
  // The feature's value, a hex text, decoded into the buffer: E_FAIL when no
  // store holds it or a digit pair cannot be read, E_OUTOFMEMORY with the
  // needed size in *length when the buffer is too small.
  virtual HRESULT GetBinary(const char* keyword, BYTE* buffer, DWORD* length);
  // The current option text of the feature (null devmode: the current
  // settings).  The text stays valid while the table lives.  E_FAIL when no
  // store answers.
  virtual HRESULT GetOption(const DEVMODEW* devmode, DWORD devmode_size, const char* keyword, const char** text);
  // The bytes as lower-case hex text, set as by SetOption without devmode.
  virtual HRESULT SetBinary(const char* keyword, const BYTE* data, DWORD length);
  virtual HRESULT SetOption(DEVMODEW* devmode, DWORD devmode_size, const char* keyword, const char* text);
  // Writes / reads the settings of one settings kind through the stores'
  // media.  Both answer true.
  virtual bool SaveSettings(HANDLE printer, SettingsKind kind);
  virtual bool LoadSettings(HANDLE printer, SettingsKind kind);
  // The state the store records for the keyword; 3 for a number that names
  // no store or a keyword the store does not hold.
  virtual int GetValueState(SettingsStore store, const char* keyword);
  // Whether the store can be asked for this call: a devmode given for the
  // DevmodeMust store must be a whole DEVMODE (its dmSize and dmDriverExtra
  // within `devmode_size`).
  virtual bool LocateBlock(const DEVMODEW* devmode, DWORD devmode_size, SettingsStore store);

  // The store that holds the keyword, if any (for tests and diagnostics).
  std::optional<SettingsStore> FindStore(const char* keyword) const;

 private:
  struct Value {
    std::string text;
    int state = kValueStateNotLoaded;
  };
  using Store = std::map<std::string, Value>;

  void AssignFeatures(CDeviceDescription_PlugIn* description);
  // A copy of `text` that lives as long as the table.
  const char* Intern(const std::string& text);

  std::array<Store, kSettingsStoreCount> stores_;
  std::set<std::string> interned_;
  BYTE* private_devmode_ = nullptr;
  HANDLE printer_ = nullptr;
};

}  // namespace Qvpf
