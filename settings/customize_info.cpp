/*
 * Each question about a feature comes down to one of two reads, "*CustomizeFlag:" or
 * "DefaultOption", and both go through the virtual GetAttributeValues, so an override of it
 * redirects them all. A failed read and an empty list both count as no answer, which the yes/no
 * methods turn into false.
 */
#include "settings/customize_info.h"

#include "devmodel/dm_lite_access.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/customize_state.h"

namespace Qvpf {

HRESULT CCustomizeInfo::GetAttributeValues(const std::string& feature, const std::string& attribute,
                                           std::vector<std::string>& values) {
  if (manager_) return manager_->GetFeatureAttributeValues(feature.c_str(), attribute, values);
  // The accessor is reached only when there is no manager. Only the exact text "DefaultOption" is
  // translated; other names pass as given.
  if (lite_)
    return lite_->GetFeatureAttribute(feature, attribute == "DefaultOption" ? "*DefaultOption:" : attribute, values);
  return E_FAIL;
}

bool CCustomizeInfo::GetCustomizeState(const std::string& feature, CCustomizeState& state) {
  std::vector<std::string> words;
  if (FAILED(GetAttributeValues(feature, "*CustomizeFlag:", words)) || words.empty()) return false;
  state.ParseFlag(words.front());
  return true;
}

bool CCustomizeInfo::HasCustomizedDefault(const std::string& feature) {
  CCustomizeState state;
  return GetCustomizeState(feature, state) && state.HasCustomizedDefault();
}

bool CCustomizeInfo::IsLocked(const std::string& feature) {
  CCustomizeState state;
  return GetCustomizeState(feature, state) && state.IsLocked();
}

bool CCustomizeInfo::GetCustomizedDefault(const std::string& feature, std::string& option) {
  std::vector<std::string> values;
  if (FAILED(GetAttributeValues(feature, "DefaultOption", values)) || values.empty()) return false;
  option = values.front();
  return true;
}

std::optional<std::string> CCustomizeInfo::GetCustomizedDefault(const std::string& feature) {
  std::string option;
  if (!GetCustomizedDefault(feature, option)) return std::nullopt;
  return option;
}

bool CCustomizeInfo::IsLockedToOption(const std::string& feature, const std::string& option) {
  // An unreadable default is nullopt, which equals no string, so a locked feature without one
  // gives false even for an empty option.
  return IsLocked(feature) && GetCustomizedDefault(feature) == option;
}

bool CCustomizeInfo::IsCustomizedDefaultCurrent(const std::string& feature, const std::string& option) {
  // With a light accessor this is false before anything is read.
  if (!manager_ || GetCustomizedDefault(feature) != option) return false;
  std::string current;
  return SUCCEEDED(manager_->GetOptionString(feature, current)) && current == option;
}

}  // namespace Qvpf
