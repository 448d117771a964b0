#include "ddm/device_model_mgr_ddm.h"

namespace Qvpf {

void CDeviceModelMgrDdm::LoadSettings(HANDLE target, SettingsKind kind, bool mark, bool) {
  CDeviceModelMgr::LoadSettings(target, kind, mark, false);
  EnsureDdmMaps();
}

void CDeviceModelMgrDdm::EnsureDdmMaps() { built_ = true; }

}  // namespace Qvpf
