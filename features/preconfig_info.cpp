#include "features/preconfig_info.h"

namespace Qvpf {

CPreConfigInfo::CPreConfigInfo(HANDLE printer, std::optional<std::u16string> path) : printer_(printer) { Load(path); }

CPreConfigInfo::~CPreConfigInfo() = default;

void CPreConfigInfo::Load(const std::optional<std::u16string>& /*path*/) {
  // The pre-configuration file is not read yet: the maps stay empty.
  (void)printer_;
}

bool CPreConfigInfo::WriteDescriptionTempFile(std::u16string& /*path*/) {
  // No pre-configuration is read yet, so there is never text to write.
  return false;
}

bool CPreConfigInfo::FindEnforcedOption(const std::string& feature, std::string& option) const {
  auto it = enforced_.find(feature);
  if (it == enforced_.end()) return false;
  option = it->second;
  return true;
}

bool CPreConfigInfo::FindDefaultOption(const std::string& feature, std::string& option) const {
  auto it = default_.find(feature);
  if (it == default_.end()) return false;
  option = it->second;
  return true;
}

}  // namespace Qvpf
