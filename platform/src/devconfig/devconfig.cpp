/*
 * Answers device configuration calls from a scripted scenario held in one shared state, with no
 * device behind it. ParseScenario turns JSON text into a Scenario, SetScenario installs it and
 * wipes what the previous run recorded, and the entry points then look their results up in it.
 * Each entry point takes the mutex and logs its call first, so refused calls appear in the log
 * too. A handle must come from OpenDevice and still be open, otherwise the call returns 1. A
 * scripted value reaches the caller's output only with result code 0 or 8.
 */
#include "platform/devconfig.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/layer.h"

namespace plat::devconfig {

namespace {

// The registered reset replaces this whole object, so a new member is reset with the rest, but
// SetScenario clears members one by one and needs its own line for it.
struct State {
  Scenario scenario;
  std::vector<std::string> calls;
  std::map<std::string, std::string> attributes;
  Selection selection;
  std::set<void*> open;
  int next_device = 0;
};

// Handles are addresses inside this block, never dereferenced.
char g_devices[256];

// Built on first use, so code that runs during static initialisation finds it ready.
std::recursive_mutex& Mutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

State& S() {
  static State state;
  return state;
}

// Unlike SetScenario, this also sends next_device back to 0, so the handle addresses start over.
ResetRegistration g_reset("plat.devconfig", ResetRank::kSystemServices, [] {
  std::lock_guard hold(Mutex());
  S() = State{};
});

// Building a std::string from a null pointer is undefined, so null gets a printable text of its
// own.
std::string Text(const char* text) { return text ? text : "(null)"; }

void Log(std::string line) { S().calls.push_back(std::move(line)); }

bool IsOpen(void* device) { return device && S().open.count(device) != 0; }

// Result codes that come with a value. With any other code the getters return the code and leave
// the caller's output untouched.
bool Counts(int code) { return code == 0 || code == 8; }

// Copies the bytes into the field, with a NUL only when there is room.
void CopyField(char* field, std::size_t size, const std::string& bytes) {
  // The zero fill pads short text. A 4-byte field given "AB" holds A, B, 0, 0, while "ABCDEF"
  // leaves ABCD without a terminator.
  std::memset(field, 0, size);
  std::memcpy(field, bytes.data(), std::min(size, bytes.size()));
}

// Gives null for a null name or an unscripted name and index pair, which the getters turn into
// result 1. The pointer aims into the scenario's map, so use it only while the mutex is held.
template <class T>
const Answer<T>* Find(const std::map<std::pair<std::string, WORD>, Answer<T>>& values, const char* name, WORD index) {
  if (!name) return nullptr;
  auto it = values.find({name, index});
  return it == values.end() ? nullptr : &it->second;
}

// --- Scenario files ---------------------------------------------------------

using nlohmann::json;

// Two digits make one byte: "41ff" gives 0x41, 0xFF. Odd lengths throw here and std::stoi throws
// on a pair without a leading number; ParseScenario catches both.
std::string FromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex text");
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// The {"hex": "..."} form lets a scenario hold bytes that are not valid JSON text.
std::string Bytes(const json& value) {
  if (value.is_object() && value.contains("hex")) return FromHex(value.at("hex").get<std::string>());
  return value.get<std::string>();
}

// Accepts a bare value or an object with "code" and "value". {"code": 5} yields an answer without
// a value, so a getter returns 5 and writes nothing. An object with "hex" is itself a bare value.
template <class T, class Read>
Answer<T> ReadAnswer(const json& value, Read read) {
  Answer<T> answer;
  if (value.is_object() && !value.contains("hex")) {
    answer.code = value.value("code", 0);
    if (value.contains("value")) answer.value = read(value.at("value"));
  } else {
    answer.value = read(value);
  }
  return answer;
}

// Splits at the last '#': "Name#2" becomes {"Name", 2}, "a#b#3" becomes {"a#b", 3}, and a name
// without '#' gets index 0. The index has to fit a WORD.
std::pair<std::string, WORD> Key(const std::string& name) {
  const std::size_t hash = name.rfind('#');
  if (hash == std::string::npos) return {name, 0};
  const int index = std::stoi(name.substr(hash + 1));
  if (index < 0 || index > 0xFFFF) throw std::invalid_argument("index out of range: " + name);
  return {name.substr(0, hash), static_cast<WORD>(index)};
}

// A missing member leaves the map as it is. "X" and "X#0" make the same key, so the one read later
// replaces the other.
template <class T, class Read>
void ReadValues(const json& object, const char* member, std::map<std::pair<std::string, WORD>, Answer<T>>& out,
                Read read) {
  if (!object.contains(member)) return;
  for (const auto& [name, value] : object.at(member).items()) out[Key(name)] = ReadAnswer<T>(value, read);
}

}  // namespace

// Empties the open set, so handles from the earlier scenario are refused from here on. next_device
// keeps counting.
void SetScenario(const Scenario& scenario) {
  std::lock_guard hold(Mutex());
  State& s = S();
  s.scenario = scenario;
  s.calls.clear();
  s.attributes.clear();
  s.selection = {};
  s.open.clear();
}

// Refers to the live state, so the next SetScenario or reset changes what the reference shows.
const Scenario& CurrentScenario() { return S().scenario; }

// Any exception from parsing, a wrong type or a bad key ends in nullopt with its message in error,
// which may be null. The half-filled scenario is dropped. Absent members keep the defaults given
// here, such as open = true.
std::optional<Scenario> ParseScenario(const std::string& text, std::string* error) {
  try {
    const json root = json::parse(text);
    if (!root.is_object()) throw std::invalid_argument("the scenario is not a JSON object");
    Scenario s;
    s.open = root.value("open", true);
    s.select = root.value("select", 0);
    if (root.contains("attributes")) {
      for (const auto& [name, code] : root.at("attributes").items()) s.attribute_codes[name] = code.get<int>();
    }
    const auto integer = [](const json& v) { return v.get<std::int32_t>(); };
    const auto count = [](const json& v) { return v.get<std::uint32_t>(); };
    if (root.contains("charset")) s.charset = ReadAnswer<std::int32_t>(root.at("charset"), integer);
    // Booleans may also be written as numbers, where anything but 0 is true.
    ReadValues<bool>(root, "booleans", s.booleans,
                     [](const json& v) { return v.is_boolean() ? v.get<bool>() : v.get<int>() != 0; });
    ReadValues<std::int32_t>(root, "integers", s.integers, integer);
    ReadValues<std::string>(root, "strings", s.strings, [](const json& v) { return Bytes(v); });
    if (root.contains("tray_count")) s.tray_count = ReadAnswer<std::uint32_t>(root.at("tray_count"), count);
    if (root.contains("tray_count_ex")) s.tray_count_ex = ReadAnswer<std::uint32_t>(root.at("tray_count_ex"), count);
    s.tray_info_code = root.value("tray_info_code", 0);
    s.tray_info_ex_code = root.value("tray_info_ex_code", 0);
    if (root.contains("trays")) {
      for (const json& tray : root.at("trays")) {
        TrayRecord record;
        record.width = tray.value("width", 0);
        record.length = tray.value("length", 0);
        if (tray.contains("type")) record.type = Bytes(tray.at("type"));
        if (tray.contains("color")) record.colour = Bytes(tray.at("color"));
        record.media = tray.value("media", 0);
        s.trays.push_back(std::move(record));
      }
    }
    return s;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

// The scenario is installed only after the whole text has parsed, so a failed load leaves the
// current one in force.
bool LoadScenarioFile(const std::string& posix_path, std::string* error) {
  std::ifstream in(posix_path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + posix_path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::optional<Scenario> scenario = ParseScenario(text.str(), error);
  if (!scenario) return false;
  SetScenario(*scenario);
  return true;
}

// Like CurrentScenario, these three refer to live state that later calls change.
const std::vector<std::string>& Calls() { return S().calls; }
const std::map<std::string, std::string>& Attributes() { return S().attributes; }
const Selection& LastSelection() { return S().selection; }

int OpenDevices() {
  std::lock_guard hold(Mutex());
  return static_cast<int>(S().open.size());
}

// --- Entry points -------------------------------------------------------------

void* OpenDevice(const char* resource_module, const char* device_module, void*) {
  std::lock_guard hold(Mutex());
  State& s = S();
  Log("OpenDevice(" + Text(resource_module) + "," + Text(device_module) + ")");
  // A scenario with open = false refuses here, before the attributes and selection of the previous
  // device are wiped.
  if (!s.scenario.open) return nullptr;
  // The modulo keeps the address inside the block.
  void* device = &g_devices[s.next_device++ % sizeof g_devices];
  s.open.insert(device);
  s.attributes.clear();
  s.selection = {};
  s.selection.resource_module = Text(resource_module);
  s.selection.device_module = Text(device_module);
  return device;
}

// erase reports how many handles it removed, so closing the same handle twice gives 0 and then 1.
int CloseDevice(void* device) {
  std::lock_guard hold(Mutex());
  Log("CloseDevice");
  return S().open.erase(device) ? 0 : 1;
}

int SelectDevice(void* device, HWND owner, const char* port, const char* driver, const char* sys_object_id) {
  std::lock_guard hold(Mutex());
  State& s = S();
  Log("SelectDevice(" + Text(port) + "," + Text(driver) + "," + Text(sys_object_id) + ")");
  if (!IsOpen(device)) return 1;
  // The selection is recorded even when the scenario scripts a failing code.
  s.selection.owner = owner;
  s.selection.port = Text(port);
  s.selection.driver = Text(driver);
  s.selection.sys_object_id = Text(sys_object_id);
  return s.scenario.select;
}

// The attribute is stored before its scripted code is looked up, so Attributes() shows it even if
// the call reports an error. Unscripted names return 0.
int SetAttribute(void* device, const char* name, const void* value) {
  std::lock_guard hold(Mutex());
  State& s = S();
  const std::string key = Text(name);
  Log("SetAttribute(" + key + ")");
  if (!IsOpen(device) || !value) return 1;
  std::string text;
  // The name decides how value is read: two names point to 16-bit numbers, two to 32-bit ones, and
  // the rest to NUL-terminated text. memcpy reads the numbers without needing an aligned pointer.
  if (key == "_QVZADC_LangId" || key == "_QVZADC_Mode") {
    std::uint16_t number;
    std::memcpy(&number, value, sizeof number);
    text = std::to_string(number);
  } else if (key == "_QVZADC_RetrTimeout" || key == "_QVZADC_RetrRetries") {
    std::int32_t number;
    std::memcpy(&number, value, sizeof number);
    text = std::to_string(number);
  } else {
    text = static_cast<const char*>(value);
  }
  s.attributes[key] = text;
  auto it = s.scenario.attribute_codes.find(key);
  return it == s.scenario.attribute_codes.end() ? 0 : it->second;
}

// Writes a 16-bit 1 or 0. As in the other getters, a null output pointer is skipped and the code
// still returned.
int GetValueBoolean(void* device, const char* name, WORD index, std::int16_t* value) {
  std::lock_guard hold(Mutex());
  Log("GetValueBoolean(" + Text(name) + "," + std::to_string(index) + ")");
  const Answer<bool>* answer = Find(S().scenario.booleans, name, index);
  if (!IsOpen(device) || !answer) return 1;
  if (Counts(answer->code) && answer->value && value) *value = *answer->value ? 1 : 0;
  return answer->code;
}

int GetValueInteger(void* device, const char* name, WORD index, std::int32_t* value) {
  std::lock_guard hold(Mutex());
  Log("GetValueInteger(" + Text(name) + "," + std::to_string(index) + ")");
  const Answer<std::int32_t>* answer = Find(S().scenario.integers, name, index);
  if (!IsOpen(device) || !answer) return 1;
  if (Counts(answer->code) && answer->value && value) *value = *answer->value;
  return answer->code;
}

// The buffer must have room for kValueTextBytes bytes, because CopyField fills the whole field
// however short the text is.
int GetValueString(void* device, const char* name, WORD index, char* buffer) {
  std::lock_guard hold(Mutex());
  Log("GetValueString(" + Text(name) + "," + std::to_string(index) + ")");
  const Answer<std::string>* answer = Find(S().scenario.strings, name, index);
  if (!IsOpen(device) || !answer) return 1;
  if (Counts(answer->code) && answer->value && buffer) CopyField(buffer, kValueTextBytes, *answer->value);
  return answer->code;
}

namespace {

// A scripted count wins even if it disagrees with the tray list. Without one, the result is the
// list's size with code 0.
int TrayCount(void* device, const std::optional<Answer<std::uint32_t>>& given, std::uint32_t* count) {
  if (!IsOpen(device)) return 1;
  const Answer<std::uint32_t> answer =
      given ? *given : Answer<std::uint32_t>{0, static_cast<std::uint32_t>(S().scenario.trays.size())};
  if (Counts(answer.code) && answer.value && count) *count = *answer.value;
  return answer.code;
}

// Indexes start at 0, and one at or past the end returns 1 before the scripted code is considered.
// Each form of the call has its own code.
int TrayInfo(void* device, WORD index, void* record, bool ex) {
  const Scenario& s = S().scenario;
  if (!IsOpen(device) || index >= s.trays.size()) return 1;
  const int code = ex ? s.tray_info_ex_code : s.tray_info_code;
  if (!Counts(code) || !record) return code;
  const TrayRecord& tray = s.trays[index];
  auto* bytes = static_cast<char*>(record);
  // Only the part of the record that belongs to the chosen form is cleared. The plain form must
  // not write the media field, since its caller provides only kTrayRecordSize bytes.
  std::memset(bytes, 0, ex ? kTrayMediaOffset + 4 : kTrayRecordSize);
  std::memcpy(bytes + kTrayWidthOffset, &tray.width, 4);
  std::memcpy(bytes + kTrayLengthOffset, &tray.length, 4);
  CopyField(bytes + kTrayTypeOffset, kTrayNameBytes, tray.type);
  CopyField(bytes + kTrayColourOffset, kTrayNameBytes, tray.colour);
  if (ex) std::memcpy(bytes + kTrayMediaOffset, &tray.media, 4);
  return code;
}

}  // namespace

int GetNumberOfInputTrayInfo(void* device, std::uint32_t* count) {
  std::lock_guard hold(Mutex());
  Log("GetNumberOfInputTrayInfo");
  return TrayCount(device, S().scenario.tray_count, count);
}

// Has its own scripted count, so a scenario can let the two count calls differ.
int GetNumberOfInputTrayInfoEx(void* device, std::uint32_t* count) {
  std::lock_guard hold(Mutex());
  Log("GetNumberOfInputTrayInfoEx");
  return TrayCount(device, S().scenario.tray_count_ex, count);
}

int GetInputTrayInfo(void* device, WORD index, void* record) {
  std::lock_guard hold(Mutex());
  Log("GetInputTrayInfo(" + std::to_string(index) + ")");
  return TrayInfo(device, index, record, false);
}

int GetInputTrayInfoEx(void* device, WORD index, void* record) {
  std::lock_guard hold(Mutex());
  Log("GetInputTrayInfoEx(" + std::to_string(index) + ")");
  return TrayInfo(device, index, record, true);
}

// The charset answer is a plain member, not a map entry, so an open device gets an answer even if
// the scenario scripts none.
int GetCharSet(void* device, std::int32_t, std::int32_t* charset) {
  std::lock_guard hold(Mutex());
  Log("GetCharSet");
  const Answer<std::int32_t>& answer = S().scenario.charset;
  if (!IsOpen(device)) return 1;
  if (Counts(answer.code) && answer.value && charset) *charset = *answer.value;
  return answer.code;
}

}  // namespace plat::devconfig
