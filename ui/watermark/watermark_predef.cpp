/*
 * Reads a description's watermark list once and then answers questions about it by name or
 * identifier. The constructor fills three containers in one pass: distinct names in list order,
 * distinct identifiers, and a map from name to description entry. They hold no other attributes,
 * so applying a watermark or finding one by identifier goes back to the manager the caller passes
 * in. A shared instance is built on first request and lives until a cache reset.
 */
#include "ui/watermark/watermark_predef.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "devmodel/idevice_model_mgr.h"
#include "platform/layer.h"
#include "settings/data_mgr.h"
#include "ui/watermark/watermark_info.h"

namespace Qvpf {

namespace {

// Held while the instance is created or dropped, not while it is used, so a pointer from
// GetInstance must not be kept across a reset.
std::mutex g_mutex;
std::unique_ptr<CWaterMarkPreDef> g_instance;

plat::ResetRegistration g_reset("Qvpf.PredefinedWatermarks", plat::ResetRank::kCaches, [] {
  std::lock_guard lock(g_mutex);
  g_instance.reset();
});

IDeviceModelMgr* ManagerOf(IDataMgr* data) { return data ? data->GetDeviceModelMgr() : nullptr; }

// The entry's "*Name:" as UTF-16; false when it cannot be read.
bool EntryName(IDeviceModelMgr* manager, const std::string& entry, std::u16string& name) {
  // Asking for the raw attribute first tells a name that cannot be read, which drops the entry,
  // from one that is merely empty.
  DWORD type = 0, size = 0;
  const BYTE* bytes = nullptr;
  if (manager->GetOptionAttribute("WaterMarkDefaultList", entry.c_str(), "*Name:", &type, &bytes, &size, 0) != S_OK ||
      !bytes) {
    return false;
  }
  name = GetWatermarkEntryWString(manager, entry, "*Name:");
  return true;
}

}  // namespace

CWaterMarkPreDef* CWaterMarkPreDef::GetInstance(IDataMgr* data) {
  std::lock_guard lock(g_mutex);
  // The argument matters only while there is no instance; afterwards it is ignored until a reset.
  if (!g_instance) g_instance = std::make_unique<CWaterMarkPreDef>(data);
  return g_instance.get();
}

CWaterMarkPreDef::CWaterMarkPreDef(IDataMgr* data) {
  IDeviceModelMgr* manager = ManagerOf(data);
  std::vector<std::string> options;
  // Without a manager or a list the containers stay empty, so the count is 0 and Apply fails.
  if (!manager || data->GetOptionNames(list_name_, options, 0) != S_OK) return;
  for (const std::string& option : options) {
    std::u16string name;
    // An entry whose name cannot be read is not listed.
    if (!EntryName(manager, option, name)) continue;
    // The first entry of a name wins, and names_ and entries_ grow together, which lets the
    // lookups below use at() without a check.
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) {
      names_.push_back(name);
      entries_.emplace(name, option);
    }
    const int32_t id = GetWatermarkEntryInt(manager, option, "*ID:");
    if (std::find(ids_.begin(), ids_.end(), id) == ids_.end()) ids_.push_back(id);
  }
}

CWaterMarkPreDef::~CWaterMarkPreDef() = default;

bool CWaterMarkPreDef::HasID(int32_t id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }

bool CWaterMarkPreDef::HasName(const std::u16string& name) const { return entries_.contains(name); }

uint32_t CWaterMarkPreDef::GetCount() const { return static_cast<uint32_t>(names_.size()); }
uint32_t CWaterMarkPreDef::GetCount(IDataMgr*) const { return GetCount(); }
const std::vector<std::u16string>& CWaterMarkPreDef::GetNames() const { return names_; }

HRESULT CWaterMarkPreDef::Apply(IDataMgr* data, const std::u16string& name) {
  IDeviceModelMgr* manager = ManagerOf(data);
  const auto found = entries_.find(name);
  if (!manager || found == entries_.end()) return E_FAIL;
  const std::string& entry = found->second;
  // The identifier is read from the caller's manager, whose description may differ from the one
  // listed here. Both checks come before the first write, so E_FAIL leaves the settings untouched.
  const int32_t id = GetWatermarkEntryInt(manager, entry, "*ID:");
  if (!HasID(id)) return E_FAIL;
  LOGFONTW font{};
  ReadWatermarkEntryFont(manager, entry, font);
  auto text = [&](const char* key) { return GetWatermarkEntryString(manager, entry, key); };
  auto wide = [&](const char* key) { return GetWatermarkEntryWString(manager, entry, key); };
  auto number = [&](const char* key) { return GetWatermarkEntryInt(manager, entry, key); };
  data->SetCurrentOptionW("wmName", wide("*Name:"));
  data->SetCurrentOptionInt("wmID", id);
  data->SetCurrentOption("wmType", text("*Type:"));
  data->SetCurrentOptionW("wmText", wide("*Text:"));
  data->SetCurrentOptionW("wmBitmap", wide("*Bitmap:"));
  data->SetCurrentOption("wmTimeFormat", text("*TimeFormat:"));
  // The font is stored as the raw bytes of a LOGFONTW, so whoever reads the setting must use the
  // same structure.
  data->SetCurrentValue("wmLogfont", reinterpret_cast<const BYTE*>(&font), sizeof font);
  data->SetCurrentOptionInt("wmColor", number("*Color:"));
  data->SetCurrentOptionInt("wmAngle", number("*Angle:"));
  data->SetCurrentOptionInt("wmDensity", number("*Density:"));
  data->SetCurrentOptionInt("wmScale", number("*Scale:"));
  data->SetCurrentOption("wmPosition", text("*Position:"));
  data->SetCurrentOptionInt("wmHorizontal", number("*Horizontal:"));
  data->SetCurrentOptionInt("wmVertical", number("*Vertical:"));
  data->SetCurrentOption("wmRepeatOnWholePage", text("*IsRepeatOnWholePage:"));
  data->SetCurrentOption("wmBorder", text("*Border:"));
  return S_OK;
}

std::u16string CWaterMarkPreDef::GetNameByID(IDataMgr* data, int32_t id) {
  IDeviceModelMgr* manager = ManagerOf(data);
  if (!manager || !HasID(id)) return {};
  // Walking names_ rather than the sorted map makes the first listed entry win when several share
  // an identifier.
  for (const std::u16string& name : names_) {
    if (GetWatermarkEntryInt(manager, entries_.at(name), "*ID:") == id) return name;
  }
  return {};
}

std::u16string CWaterMarkPreDef::GetTextByID(IDataMgr* data, int32_t id) {
  IDeviceModelMgr* manager = ManagerOf(data);
  if (!manager || !HasID(id)) return {};
  for (const std::u16string& name : names_) {
    const std::string& entry = entries_.at(name);
    if (GetWatermarkEntryInt(manager, entry, "*ID:") == id) return GetWatermarkEntryWString(manager, entry, "*Text:");
  }
  return {};
}

}  // namespace Qvpf
