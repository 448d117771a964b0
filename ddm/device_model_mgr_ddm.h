// The device-model manager of the function-ID world: the manager that the
// render core and the hidden-watermark library read and write settings
// through, by 16-bit function ID.  Each ID is served by an adapter; an ID
// without adapter answers as the plain manager does (E_FAIL, nothing, 0,
// false).  The adapter catalogue is built on the first load of settings
// (EnsureDdmMaps); until adapters are registered every ID is without one.
#pragma once

#include "devmodel/device_model_mgr.h"

namespace Qvpf {

class CDeviceModelMgrDdm : public CDeviceModelMgr {
 public:
  CDeviceModelMgrDdm() = default;

  // The base load (final flag false), then EnsureDdmMaps.
  void LoadSettings(HANDLE target, SettingsKind kind, bool mark, bool reset_special_pages) override;
  // Builds the ID map once.
  virtual void EnsureDdmMaps();

  bool IsDdmBuilt() const { return built_; }

 private:
  bool built_ = false;
};

}  // namespace Qvpf
