#include "ddm/device_model_mgr_ddm.h"

namespace Qvpf {

void CDeviceModelMgrDdm::LoadSettings(HANDLE target, int store, bool mark, bool) {
  CDeviceModelMgr::LoadSettings(target, store, mark, false);
  EnsureDdmMaps();
}

void CDeviceModelMgrDdm::EnsureDdmMaps() { built_ = true; }

}  // namespace Qvpf
