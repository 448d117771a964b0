#include "settings/customize_info.h"

#include <vector>

#include "devmodel/idevice_model_mgr.h"
#include "features/customize_state.h"

namespace Qvpf {

bool CCustomizeInfo::HasCustomizedDefault(const std::string& feature) {
  std::vector<std::string> words;
  if (!manager_ || FAILED(manager_->GetFeatureAttributeValues(feature.c_str(), "*CustomizeFlag:", words))) {
    return false;
  }
  CCustomizeState state;
  for (const std::string& word : words) state.ParseFlag(word);
  return state.HasCustomizedDefault();
}

bool CCustomizeInfo::IsLocked(const std::string& feature) {
  std::vector<std::string> words;
  if (!manager_ || FAILED(manager_->GetFeatureAttributeValues(feature.c_str(), "*CustomizeFlag:", words)) ||
      words.empty()) {
    return false;
  }
  CCustomizeState state;
  state.ParseFlag(words.front());
  return state.IsLocked();
}

bool CCustomizeInfo::GetCustomizedDefault(const std::string& feature, std::string& option) {
  std::vector<std::string> values;
  if (!manager_ || FAILED(manager_->GetFeatureAttributeValues(feature.c_str(), "DefaultOption", values)) ||
      values.empty()) {
    return false;
  }
  option = values.front();
  return true;
}

}  // namespace Qvpf
