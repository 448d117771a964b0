// The debug log's dump of the private devmode (DumpPrivateDevmodeOf in
// common/debug_log.h) over a device model and over the device-model manager.
#pragma once

#include <ostream>

namespace Qvpf {

class CDeviceModel;
class IDeviceModelMgr;

void DumpPrivateDevmode(std::ostream& log, CDeviceModel& model);
void DumpPrivateDevmode(std::ostream& log, IDeviceModelMgr& manager);

}  // namespace Qvpf
