/*
 * Routes by-ID reads and writes of settings to the adapter that serves the function ID. The first
 * LoadSettings runs EnsureDdmMaps, which makes the catalogue and then registers the adapters in a
 * list that owns them and in a map from ID to adapter. After that the by-ID methods look their
 * adapter up in the map and forward the call, while GetAllIDs walks the list.
 */
#include "ddm/device_model_mgr_ddm.h"

#include "ddm/ddm_adapters.h"
#include "ddm/ddm_feature.h"

namespace Qvpf {

CDeviceModelMgrDdm::CDeviceModelMgrDdm() = default;

CDeviceModelMgrDdm::~CDeviceModelMgrDdm() {
  // The map holds plain pointers to the listed adapters, and the catalogue adapter holds one to
  // the catalogue, so what points goes before what it points to.
  id_map_.clear();
  adapters_.clear();
  catalogue_.reset();
}

void CDeviceModelMgrDdm::LoadSettings(HANDLE target, SettingsKind kind, bool mark, bool) {
  CDeviceModelMgr::LoadSettings(target, kind, mark, false);
  EnsureDdmMaps();
}

void CDeviceModelMgrDdm::EnsureDdmMaps() {
  // Every LoadSettings comes through here; the flag keeps a later load from registering a second
  // set of adapters.
  if (built_) return;
  if (!catalogue_) catalogue_ = std::make_unique<CDdmFeature>(this);
  BuildAdapters();
  built_ = true;
}

void CDeviceModelMgrDdm::AddAdapter(std::unique_ptr<CDdmAdapter> adapter) {
  RegisterDdmAdapter(adapters_, id_map_, std::move(adapter));
}

void CDeviceModelMgrDdm::BuildAdapters() {
  // Registration order decides who serves an ID: if the description maps ID 100 and a fixed
  // adapter lists 100 too, this adapter answers for it.
  AddAdapter(std::make_unique<CDdmAdapter_SimpleMap>(this, catalogue_.get()));
  for (std::unique_ptr<CDdmAdapter>& adapter : MakeFixedAdapters(this)) AddAdapter(std::move(adapter));
}

CDdmAdapter* CDeviceModelMgrDdm::FindAdapter(WORD id) const { return FindDdmAdapter(id_map_, id); }

HRESULT CDeviceModelMgrDdm::SetIntegerByID(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->SetInteger(devmode, size, id, value) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::GetIntegerByID(DEVMODEW* devmode, DWORD size, WORD id, int* value) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->GetInteger(devmode, size, id, value) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::SetStringByID(DEVMODEW* devmode, DWORD size, WORD id, const char* text, DWORD length) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->SetString(devmode, size, id, text, length) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::GetStringByID(DEVMODEW* devmode, DWORD size, WORD id, const WCHAR** text) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->GetString(devmode, size, id, text) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::GetStringBufferByID(DEVMODEW* devmode, DWORD size, WORD id, char* buffer, DWORD* length) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->GetStringBuffer(devmode, size, id, buffer, length) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::SetLogFontWByID(WORD id, const LOGFONTW* font) {
  CDdmAdapter* adapter = FindAdapter(id);
  // The adapter takes the font by value, so a null pointer must be turned away before it is
  // dereferenced here.
  return adapter && font ? adapter->SetLogFontW(id, *font) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::SetLogFontByID(WORD id, const LOGFONTA* font) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter && font ? adapter->SetLogFont(id, *font) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::GetLogFontWByID(WORD id, LOGFONTW* font) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->GetLogFontW(id, font) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::GetLogFontByID(WORD id, LOGFONTA* font) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? adapter->GetLogFont(id, font) : E_FAIL;
}

void CDeviceModelMgrDdm::GetAllIDs(std::vector<WORD>& ids) {
  // An ID listed by both the catalogue and a fixed adapter appears twice, although FindAdapter
  // yields only the first of the two.
  for (const auto& adapter : adapters_) adapter->GetIDList(ids);
}

int CDeviceModelMgrDdm::GetDataTypeByID(WORD id, int* kind) {
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter ? static_cast<int>(adapter->GetDataType(id, kind)) : 0;
}

bool CDeviceModelMgrDdm::GetOptionValuesByID(WORD id, std::vector<int>& values) {
  // Cleared before the lookup, so an unmapped ID leaves an empty list too, not the caller's
  // earlier values.
  values.clear();
  CDdmAdapter* adapter = FindAdapter(id);
  return adapter && adapter->GetOptionValues(id, values);
}

}  // namespace Qvpf
