// The device-model manager with function-ID access: the manager that the
// render core and the application settings escape read and write settings
// through, by 16-bit function ID.
//
// Each ID is served by an adapter (ddm_adapter.h).  The adapters are made on
// the first LoadSettings: first the catalogue adapter, which serves every ID
// the description maps with "*DdmMap:", then the fixed adapters
// (ddm_adapters.h) in their set order.  An ID belongs to the first adapter
// that lists it, so a fixed adapter serves only the IDs the description
// leaves unmapped.  Until the first load every by-ID call finds no adapter
// and answers as the plain manager does (E_FAIL, nothing, 0, false).
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "ddm/ddm_adapter.h"
#include "devmodel/device_model_mgr.h"

namespace Qvpf {

class CDdmFeature;

class CDeviceModelMgrDdm : public CDeviceModelMgr {
 public:
  CDeviceModelMgrDdm();
  ~CDeviceModelMgrDdm() override;

  // The base load (final flag false), then EnsureDdmMaps.
  void LoadSettings(HANDLE target, SettingsKind kind, bool mark, bool reset_special_pages) override;
  // Makes the catalogue and the adapters once.
  virtual void EnsureDdmMaps();

  HRESULT SetIntegerByID(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  HRESULT GetIntegerByID(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetStringByID(DEVMODEW* devmode, DWORD size, WORD id, const char* text, DWORD length) override;
  HRESULT GetStringByID(DEVMODEW* devmode, DWORD size, WORD id, const WCHAR** text) override;
  HRESULT GetStringBufferByID(DEVMODEW* devmode, DWORD size, WORD id, char* buffer, DWORD* length) override;
  HRESULT SetLogFontWByID(WORD id, const LOGFONTW* font) override;
  HRESULT SetLogFontByID(WORD id, const LOGFONTA* font) override;
  HRESULT GetLogFontWByID(WORD id, LOGFONTW* font) override;
  HRESULT GetLogFontByID(WORD id, LOGFONTA* font) override;
  // Every adapter's IDs in registration order, duplicates included; the list
  // is not cleared.
  void GetAllIDs(std::vector<WORD>& ids) override;
  int GetDataTypeByID(WORD id, int* kind) override;
  // The list is cleared first.
  bool GetOptionValuesByID(WORD id, std::vector<int>& values) override;

  // The adapter an ID is mapped to, or null.
  CDdmAdapter* FindAdapter(WORD id) const;
  bool IsDdmBuilt() const { return built_; }
  CDdmFeature* GetCatalogue() const { return catalogue_.get(); }
  const std::vector<std::unique_ptr<CDdmAdapter>>& GetAdapters() const { return adapters_; }

 protected:
  // Makes and registers the adapters, the catalogue adapter first.
  virtual void BuildAdapters();
  // Keeps the adapter and maps each of its IDs that is not 0 and not mapped.
  void AddAdapter(std::unique_ptr<CDdmAdapter> adapter);

 private:
  std::unique_ptr<CDdmFeature> catalogue_;
  std::vector<std::unique_ptr<CDdmAdapter>> adapters_;
  std::unordered_map<WORD, CDdmAdapter*> id_map_;
  bool built_ = false;
};

}  // namespace Qvpf
