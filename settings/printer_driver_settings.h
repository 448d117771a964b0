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
// "*Featuretype:" or "*FeatureProperty:") name; the stores' selection rules
// (settings/preservation.h) make them disjoint.
//
// Store 0 reads and writes the feature block of the private devmode section
// in place (after its 32-byte header); stores 1 to 8 keep their values in
// blocks the table owns.  Saving or loading a settings kind gives every
// store one medium (the tables in the source).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devmodel/settings_ids.h"
#include "platform/wintypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;
class CPreservation;

// One store's memory block.  Block 0 points into the caller's private
// devmode section once one is attached (owned only until then).
struct CPreservingMemory {
  std::unique_ptr<BYTE[]> owned;
  BYTE* data = nullptr;
  DWORD size = 0;
  void Release() {
    owned.reset();
    data = nullptr;
    size = 0;
  }
};

// The medium code each store gets for a save or a load of a settings kind
// (StoreMedium values); 7 for a kind outside the tables.
int SaveMediumCode(SettingsKind kind, SettingsStore store);
int LoadMediumCode(SettingsKind kind, SettingsStore store);

// The state GetValueState answers for a keyword the store does not hold (and
// for a value not read yet).
inline constexpr int kValueStateNotLoaded = 3;
// A value set through the table.
inline constexpr int kValueStateWritten = 2;
// A value that came from the feature's default.
inline constexpr int kValueStateDefault = 0;

// Whether a private devmode section's `size` covers its 32-byte header and
// the devmode store's data of `data_size` bytes: the rule by which the table
// takes a section for store 0.  False for null.
bool PrivateDevmodeSectionFits(const BYTE* section, DWORD data_size);
// The data size of the description's devmode store (its "OEMDM_MUST"
// features), as the table's store 0 lays it out; 0 when the description's
// features cannot be listed.
DWORD DevmodeStoreDataSize(CDeviceDescription_PlugIn* description, HANDLE printer);

class CPrinterDriverSettings {
 public:
  // Creates the nine stores, gives them the description's features (when a
  // description is given) and attaches the private devmode section.
  CPrinterDriverSettings(CDeviceDescription_PlugIn* description, HANDLE printer, BYTE* private_devmode);
  CPrinterDriverSettings(const CPrinterDriverSettings&) = delete;
  CPrinterDriverSettings& operator=(const CPrinterDriverSettings&) = delete;
  virtual ~CPrinterDriverSettings();

  // The DevmodeMust store takes its values from the section (after its
  // 32-byte header) when its `size` covers the store's data; a section too
  // small leaves the store without a block (its keywords give E_FAIL until
  // a section that fits is attached); null does nothing.
  virtual void AttachDevmode(BYTE* private_devmode);
  // The feature's value, a hex text, decoded into the buffer: E_FAIL when no
  // store holds it or a digit pair cannot be read, E_OUTOFMEMORY with the
  // needed size in *length when the buffer is too small.
  virtual HRESULT GetBinary(const char* keyword, BYTE* buffer, DWORD* length);
  // The current option text of the feature (null devmode: the current
  // settings; a devmode given is read for store 0 only).  The text belongs
  // to the store's value and stays valid until the value changes.  E_FAIL
  // when no store answers.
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
  // Whether the store can be asked for this call, and the block to use
  // (left empty: the store's own).  A devmode given for the DevmodeMust store
  // must be larger than the store's data + 32, be whole (dmSize +
  // dmDriverExtra within `devmode_size`) and hold a private section whose
  // `size` covers the store's data.
  virtual bool LocateBlock(const DEVMODEW* devmode, DWORD devmode_size, SettingsStore store,
                           std::span<BYTE>* block = nullptr);

  // The store that holds the keyword, if any (for tests and diagnostics).
  std::optional<SettingsStore> FindStore(const char* keyword) const;
  CPreservation* Store(SettingsStore store) const;
  // Whether the last initialisation wrote "FeatureDataCache_ID" when needed.
  bool IsInitialized() const { return initialized_; }

 private:
  bool InitializeStores(CDeviceDescription_PlugIn* description, HANDLE printer);
  void CopyProperties(bool load);

  std::array<std::unique_ptr<CPreservation>, kSettingsStoreCount> stores_;
  std::array<CPreservingMemory, kSettingsStoreCount> blocks_;
  bool initialized_ = false;
};

}  // namespace Qvpf
