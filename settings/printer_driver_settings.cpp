#include "settings/printer_driver_settings.h"

#include "devmodel/idevice_model_mgr.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "common/hex_text.h"
#include "devmodel/device_description.h"

namespace Qvpf {
namespace {

// The words that select the features of each store, in id order.  A null
// second or third word applies no rule.
struct StoreWords {
  SettingsStore store;
  const char* oem_data_type;
  const char* feature_type;      // "*Featuretype:", default "DOC_PROPERTY"
  const char* feature_property;  // "*FeatureProperty:", default "DEVICE_OPTIONS"
};
constexpr std::array<StoreWords, kSettingsStoreCount> kStoreWords = {{
    {SettingsStore::DevmodeMust, "OEMDM_MUST", nullptr, nullptr},
    {SettingsStore::PrinterData, "PRINTERDATA", nullptr, nullptr},
    {SettingsStore::UserDocProperty, "EXTERNAL", "DOC_PROPERTY", nullptr},
    {SettingsStore::UserPrinterProperty, "EXTERNAL", "PRINTER_PROPERTY", nullptr},
    {SettingsStore::UserPopup, "EXTERNAL", "POPUP", nullptr},
    {SettingsStore::NonDevmode, "OEMDM", nullptr, nullptr},
    {SettingsStore::Temporary, "TEMPORARY", nullptr, nullptr},
    {SettingsStore::UserDeviceOptions, "EXTERNAL_PRINTERDATA", nullptr, "DEVICE_OPTIONS"},
    {SettingsStore::UserDeviceCommunication, "EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION"},
}};
static_assert([] {
  for (std::size_t i = 0; i < kStoreWords.size(); ++i)
    if (kStoreWords[i].store != kSettingsStores[i]) return false;
  return true;
}());

constexpr const char* kTypeWords[] = {"CHAR", "SHORT", "LONG", "FLOAT", "DOUBLE", "BOOL",
                                      "BIT",  "BYTE",  "WORD", "DWORD", "STR"};

// The value of the feature's first child with the key, or null.
const char* ChildValue(CDeviceDescription_PlugIn& description, const NodeHandle& feature, const char* key) {
  NodeHandle child;
  if (description.FindByKey(&feature, &child, key, 0) != S_OK) return nullptr;
  return description.GetNodeValue(&child);
}

bool Equals(const char* text, const char* wanted) { return text && std::strcmp(text, wanted) == 0; }

bool HasKnownDataType(CDeviceDescription_PlugIn& description, const NodeHandle& feature) {
  const char* data_type = ChildValue(description, feature, "*DataType:");
  if (!data_type) return true;  // one DWORD
  std::vector<std::string> pieces;
  if (!description.SplitValue(data_type, pieces) || pieces.empty()) return false;
  for (const char* word : kTypeWords) {
    if (pieces.front() == word) return true;
  }
  return false;
}

// The store of the feature, if any takes it.
std::optional<SettingsStore> StoreOf(CDeviceDescription_PlugIn& description, const NodeHandle& feature) {
  const char* oem_data_type = ChildValue(description, feature, "*OEMDataType:");
  if (!oem_data_type) return std::nullopt;
  // Only the current core's mapping counts: a feature mapped for the other
  // core keeps its value here like any other.
  const char* map_key = GetPostScriptFlag() ? "*PPDKeywordMap:" : "*GPDKeywordMap:";
  const bool core_mapped = ChildValue(description, feature, map_key) != nullptr;
  for (const StoreWords& words : kStoreWords) {
    if (std::strcmp(oem_data_type, words.oem_data_type) != 0) continue;
    if (words.feature_type) {
      const char* type = ChildValue(description, feature, "*Featuretype:");
      if (std::strcmp(type ? type : "DOC_PROPERTY", words.feature_type) != 0) continue;
    }
    if (words.feature_property) {
      const char* property = ChildValue(description, feature, "*FeatureProperty:");
      if (std::strcmp(property ? property : "DEVICE_OPTIONS", words.feature_property) != 0) continue;
    }
    if (core_mapped && !Equals(oem_data_type, "TEMPORARY")) return std::nullopt;
    return words.store;
  }
  return std::nullopt;
}

}  // namespace

CPrinterDriverSettings::CPrinterDriverSettings(CDeviceDescription_PlugIn* description, HANDLE printer,
                                               BYTE* private_devmode)
    : printer_(printer) {
  if (description) AssignFeatures(description);
  AttachDevmode(private_devmode);
}

CPrinterDriverSettings::~CPrinterDriverSettings() = default;

void CPrinterDriverSettings::AssignFeatures(CDeviceDescription_PlugIn* description) {
  std::vector<NodeHandle> features;
  if (description->FindChild(nullptr, "*Feature:", features) != S_OK) return;
  for (const NodeHandle& feature : features) {
    const char* keyword = description->GetNodeValue(&feature);
    if (!keyword || !*keyword) continue;
    const std::optional<SettingsStore> store = StoreOf(*description, feature);
    if (!store || !HasKnownDataType(*description, feature)) continue;
    const char* default_option = ChildValue(*description, feature, "*DefaultOption:");
    if (!default_option) default_option = ChildValue(*description, feature, "*Option:");
    if (!default_option) continue;
    // A keyword described twice keeps its first feature.
    stores_[StoreIndex(*store)].emplace(keyword, Value{default_option, kValueStateNotLoaded});
  }
}

void CPrinterDriverSettings::AttachDevmode(BYTE* private_devmode) {
  if (!private_devmode) return;
  private_devmode_ = private_devmode;
}

const char* CPrinterDriverSettings::Intern(const std::string& text) { return interned_.insert(text).first->c_str(); }

std::optional<SettingsStore> CPrinterDriverSettings::FindStore(const char* keyword) const {
  if (!keyword) return std::nullopt;
  for (SettingsStore store : kSettingsStores) {
    if (stores_[StoreIndex(store)].count(keyword) != 0) return store;
  }
  return std::nullopt;
}

bool CPrinterDriverSettings::LocateBlock(const DEVMODEW* devmode, DWORD devmode_size, SettingsStore store) {
  if (!devmode || store != SettingsStore::DevmodeMust) return true;
  if (devmode_size < offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD)) return false;
  return static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra <= devmode_size;
}

HRESULT CPrinterDriverSettings::GetOption(const DEVMODEW* devmode, DWORD devmode_size, const char* keyword,
                                          const char** text) {
  if (!keyword || !text) return E_FAIL;
  for (SettingsStore store : kSettingsStores) {
    if (!LocateBlock(devmode, devmode_size, store)) continue;
    Store& values = stores_[StoreIndex(store)];
    auto it = values.find(keyword);
    if (it == values.end()) continue;
    Value& value = it->second;
    if (value.state == kValueStateNotLoaded) value.state = kValueStateDefault;
    *text = Intern(value.text);
    return S_OK;
  }
  return E_FAIL;
}

HRESULT CPrinterDriverSettings::SetOption(DEVMODEW* devmode, DWORD devmode_size, const char* keyword,
                                          const char* text) {
  if (!keyword || !text) return E_FAIL;
  for (SettingsStore store : kSettingsStores) {
    if (!LocateBlock(devmode, devmode_size, store)) continue;
    Store& values = stores_[StoreIndex(store)];
    auto it = values.find(keyword);
    if (it == values.end()) continue;
    it->second.text = text;
    it->second.state = kValueStateWritten;
    return S_OK;
  }
  return E_FAIL;
}

HRESULT CPrinterDriverSettings::GetBinary(const char* keyword, BYTE* buffer, DWORD* length) {
  const char* text = nullptr;
  if (HRESULT hr = GetOption(nullptr, 0, keyword, &text); FAILED(hr)) return hr;
  return HexToBytes(text, buffer, length);
}

HRESULT CPrinterDriverSettings::SetBinary(const char* keyword, const BYTE* data, DWORD length) {
  if (!data && length != 0) return E_FAIL;
  return SetOption(nullptr, 0, keyword, BytesToHex(data, length).c_str());
}

bool CPrinterDriverSettings::SaveSettings(HANDLE printer, SettingsKind) {
  if (printer) printer_ = printer;
  return true;
}

bool CPrinterDriverSettings::LoadSettings(HANDLE printer, SettingsKind) {
  if (printer) printer_ = printer;
  return true;
}

int CPrinterDriverSettings::GetValueState(SettingsStore store, const char* keyword) {
  if (!IsSettingsStore(store) || !keyword) return kValueStateNotLoaded;
  const Store& values = stores_[StoreIndex(store)];
  auto it = values.find(keyword);
  return it == values.end() ? kValueStateNotLoaded : it->second.state;
}

}  // namespace Qvpf
