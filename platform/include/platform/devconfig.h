// The device-configuration library: a stand-in of the maker's library that
// reads a printer's installed options, trays and paper.  The stand-in module
// "qvzadc.dll" (platform/modules/qvzadc, in the build's library folder)
// exports the twelve QVZADC_* entry points and forwards them here; what they
// answer is a scenario that tests set (SetScenario) or read from a JSON file
// (LoadScenarioFile), and every call is logged (Calls).  The state lives in
// the platform library, so it outlives loads and unloads of the module.
//
// Scenario file (UTF-8 JSON object; every member optional):
//   {
//     "open": true,                 QVZADC_OpenDevice gives a handle (false: null)
//     "select": 0,                  QVZADC_SelectDevice's code
//     "attributes": {"_QVZADC_Mode": 5},   codes of QVZADC_SetAttribute (default 0)
//     "charset": 106,               QVZADC_GetCharSet (an object {"code": 1} refuses)
//     "booleans": {"HardDisk": true, "OutputOffsetStacking#2": true},
//     "integers": {"FinisherType": 13},
//     "strings":  {"_QVZADC_NetworkAddress": "192.0.2.7", "OutputTrayName#1": "Right Top Tray"},
//     "tray_count": 3, "tray_count_ex": {"code": 1},   default: the number of trays, code 0
//     "trays": [{"width": 2100, "length": 2970, "type": "plain", "color": "white", "media": 0}]
//   }
// A value is a plain JSON value (code 0), {"value": v, "code": n} or {"code": n}
// (no value: the entry answers n and writes nothing).  "Name#i" is the value
// at index i ("Name" alone index 0).  Texts are UTF-8 bytes as written; a
// member "hex" ({"hex": "8393"}) gives raw bytes instead.  Texts are copied
// into their fields (64-byte tray names, 256-byte values) without a NUL when
// they fill the field.  A value the scenario does not name answers code 1.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/wintypes.h"

namespace plat::devconfig {

// One answer: the code and, when the code counts (0 or 8 and a value was
// given), the value.
template <class T>
struct Answer {
  int code = 0;
  std::optional<T> value;
};

struct TrayRecord {
  std::int32_t width = 0;
  std::int32_t length = 0;
  std::string type;    // bytes of the paper type name
  std::string colour;  // bytes of the paper colour name
  std::int32_t media = 0;
};

struct Scenario {
  bool open = true;
  int select = 0;
  std::map<std::string, int> attribute_codes;
  Answer<std::int32_t> charset{1, std::nullopt};
  // Keyed by value name and index.
  std::map<std::pair<std::string, WORD>, Answer<bool>> booleans;
  std::map<std::pair<std::string, WORD>, Answer<std::int32_t>> integers;
  std::map<std::pair<std::string, WORD>, Answer<std::string>> strings;
  // Unset: the number of trays with code 0.
  std::optional<Answer<std::uint32_t>> tray_count;
  std::optional<Answer<std::uint32_t>> tray_count_ex;
  std::vector<TrayRecord> trays;
  // Codes of the record queries (default 0 for each listed tray).
  int tray_info_code = 0;
  int tray_info_ex_code = 0;
};

// The scenario from now on; the log and the open devices are cleared.
void SetScenario(const Scenario& scenario);
const Scenario& CurrentScenario();
// Parses the JSON text; nullopt and the reason on a malformed text.
std::optional<Scenario> ParseScenario(const std::string& json, std::string* error = nullptr);
// Reads and sets a scenario file (a POSIX path); false and the reason when
// it cannot be read or parsed.
bool LoadScenarioFile(const std::string& posix_path, std::string* error = nullptr);

// Every entry call since the scenario was set, one line each:
// "OpenDevice(res,dev)", "SetAttribute(_QVZADC_Mode)", "GetValueInteger(FinisherType,0)", ...
const std::vector<std::string>& Calls();
// The attributes set on the last opened device, as texts (16-bit values
// and 32-bit values in decimal, texts as given), by name.
const std::map<std::string, std::string>& Attributes();
// The arguments of the last QVZADC_OpenDevice and QVZADC_SelectDevice.
struct Selection {
  std::string resource_module, device_module;
  HWND owner = nullptr;
  std::string port, driver, sys_object_id;
};
const Selection& LastSelection();
// Handles opened and not closed.
int OpenDevices();

// The entry points, as the module forwards them.
void* OpenDevice(const char* resource_module, const char* device_module, void* reserved);
int CloseDevice(void* device);
int SelectDevice(void* device, HWND owner, const char* port, const char* driver, const char* sys_object_id);
int SetAttribute(void* device, const char* name, const void* value);
int GetValueBoolean(void* device, const char* name, WORD index, std::int16_t* value);
int GetValueInteger(void* device, const char* name, WORD index, std::int32_t* value);
int GetValueString(void* device, const char* name, WORD index, char* buffer);
int GetNumberOfInputTrayInfo(void* device, std::uint32_t* count);
int GetInputTrayInfo(void* device, WORD index, void* record);
int GetNumberOfInputTrayInfoEx(void* device, std::uint32_t* count);
int GetInputTrayInfoEx(void* device, WORD index, void* record);
int GetCharSet(void* device, std::int32_t reserved, std::int32_t* charset);

// Record layout (bytes).
inline constexpr std::size_t kTrayRecordSize = 576;
inline constexpr std::size_t kTrayWidthOffset = 8;
inline constexpr std::size_t kTrayLengthOffset = 12;
inline constexpr std::size_t kTrayTypeOffset = 424;
inline constexpr std::size_t kTrayColourOffset = 488;
inline constexpr std::size_t kTrayNameBytes = 64;
inline constexpr std::size_t kTrayMediaOffset = 552;
inline constexpr std::size_t kValueTextBytes = 256;

}  // namespace plat::devconfig
