#include "jobheader/job_text.h"

#include <cstdlib>

namespace Qvpf {

bool IsPjlUtf8Setting(IDeviceModelMgr* manager) {
  if (!manager) return false;
  std::string value;
  return SUCCEEDED(manager->GetOptionString("pfsst_PJLUTF8", value)) && value == "On";
}

int FirstValueAsInt(const std::vector<std::string>& values) {
  if (values.empty()) return 0;
  return static_cast<int>(std::strtol(values.front().c_str(), nullptr, 10));
}

}  // namespace Qvpf
