/*
 * Tests the lock flag first, so the customized default is looked up for locked features only.
 */
#include "constraints/customize_lock.h"

#include "settings/customize_info.h"

namespace Qvpf {

bool IsLockedToOption(CCustomizeInfo& info, const std::string& feature, const std::string& option) {
  if (!info.IsLocked(feature)) return false;
  std::string locked;
  return info.GetCustomizedDefault(feature, locked) && locked == option;
}

}  // namespace Qvpf
