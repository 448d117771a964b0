// The names of the settings stores and of the settings kinds.
//
// A settings store holds the current values of one group of the
// description's features; the settings table (settings/) asks its nine
// stores in id order, so a keyword is answered by the first store that holds
// it.  A settings kind says what a save or a load of the settings is for, and
// so which medium each store reads or writes.  The numbers are fixed: callers
// outside the framework pass them as numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Qvpf {

// The stores, by id; each is chosen by the words of a feature's
// "*OEMDataType:" (and "*Featuretype:" or "*FeatureProperty:").
enum class SettingsStore : std::int32_t {
  DevmodeMust = 0,              // "OEMDM_MUST": values inside the private devmode
  PrinterData = 1,              // "PRINTERDATA"
  UserDocProperty = 2,          // "EXTERNAL" "DOC_PROPERTY"
  UserPrinterProperty = 3,      // "EXTERNAL" "PRINTER_PROPERTY"
  UserPopup = 4,                // "EXTERNAL" "POPUP"
  NonDevmode = 5,               // "OEMDM"
  Temporary = 6,                // "TEMPORARY"
  UserDeviceOptions = 7,        // "EXTERNAL_PRINTERDATA" "DEVICE_OPTIONS"
  UserDeviceCommunication = 8,  // "EXTERNAL_PRINTERDATA" "DEVICE_COMMUNICATION"
};
inline constexpr std::size_t kSettingsStoreCount = 9;
// The stores in id order, the order in which the table asks them.
inline constexpr std::array<SettingsStore, kSettingsStoreCount> kSettingsStores = {
    SettingsStore::DevmodeMust,         SettingsStore::PrinterData,       SettingsStore::UserDocProperty,
    SettingsStore::UserPrinterProperty, SettingsStore::UserPopup,         SettingsStore::NonDevmode,
    SettingsStore::Temporary,           SettingsStore::UserDeviceOptions, SettingsStore::UserDeviceCommunication,
};

// The store's place in tables indexed by id.
constexpr std::size_t StoreIndex(SettingsStore store) { return static_cast<std::size_t>(store); }
// One of the nine stores (a number from outside may name none).
constexpr bool IsSettingsStore(SettingsStore store) {
  return static_cast<std::int32_t>(store) >= 0 && static_cast<std::size_t>(store) < kSettingsStoreCount;
}

// The kinds: the host contexts of the property sheets (0 to 4), then the
// saves and loads of the system's own.
enum class SettingsKind : std::int32_t {
  DeviceProperties = 0,        // the printer's properties
  PrintingDefaults = 1,        // the printer's printing defaults
  PrintingPreferences = 2,     // the user's printing preferences
  DocumentProperties = 3,      // an application's document properties
  NoPropertySheet = 4,         // document events and the final solutions of a job
  Favorite = 5,                // the favourite named by "SettingName"
  DocumentPropertiesFile = 6,  // the document-properties file named by "DocPropFileName"
  PrinterInitialization = 7,   // the printer's initialisation event
  Upgrade = 8,                 // the driver's upgrade
  DeviceOptions = 9,           // the device options alone (the application settings escape)
  None = 10,                   // no save or load yet
};

}  // namespace Qvpf
