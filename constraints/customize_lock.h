// Whether a customised driver's feature is locked to one option: locked
// ("*CustomizeFlag:" NotChange) and its customised default is that option.
#pragma once

#include <string>

namespace Qvpf {

class CCustomizeInfo;

bool IsLockedToOption(CCustomizeInfo& info, const std::string& feature, const std::string& option);

}  // namespace Qvpf
