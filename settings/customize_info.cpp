#include "settings/customize_info.h"

#include <cstring>

#include "devmodel/dm_lite_access.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/customize_state.h"

namespace Qvpf {

HRESULT CCustomizeInfo::ReadAttribute(const std::string& feature, const char* key, std::vector<std::string>& values) {
  if (manager_) return manager_->GetFeatureAttributeValues(feature.c_str(), key, values);
  if (lite_) {
    const char* asked = std::strcmp(key, "DefaultOption") == 0 ? "*DefaultOption:" : key;
    return lite_->GetFeatureAttribute(feature, asked, values);
  }
  return E_FAIL;
}

bool CCustomizeInfo::HasCustomizedDefault(const std::string& feature) {
  std::vector<std::string> words;
  if (FAILED(ReadAttribute(feature, "*CustomizeFlag:", words))) return false;
  CCustomizeState state;
  for (const std::string& word : words) state.ParseFlag(word);
  return state.HasCustomizedDefault();
}

bool CCustomizeInfo::IsLocked(const std::string& feature) {
  std::vector<std::string> words;
  if (FAILED(ReadAttribute(feature, "*CustomizeFlag:", words)) || words.empty()) return false;
  CCustomizeState state;
  state.ParseFlag(words.front());
  return state.IsLocked();
}

bool CCustomizeInfo::GetCustomizedDefault(const std::string& feature, std::string& option) {
  std::vector<std::string> values;
  if (FAILED(ReadAttribute(feature, "DefaultOption", values)) || values.empty()) return false;
  option = values.front();
  return true;
}

}  // namespace Qvpf
