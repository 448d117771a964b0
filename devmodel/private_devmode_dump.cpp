#include "devmodel/private_devmode_dump.h"

#include "common/debug_log.h"
#include "devmodel/device_model.h"
#include "devmodel/idevice_model_mgr.h"

namespace Qvpf {

void DumpPrivateDevmode(std::ostream& log, CDeviceModel& model) { DumpPrivateDevmodeOf(log, model); }
void DumpPrivateDevmode(std::ostream& log, IDeviceModelMgr& manager) { DumpPrivateDevmodeOf(log, manager); }

}  // namespace Qvpf
