#include "ddm/ddm_adapters.h"

namespace Qvpf {

std::vector<std::unique_ptr<CDdmAdapter>> MakeFixedAdapters(IDeviceModelMgr*) { return {}; }

}  // namespace Qvpf
