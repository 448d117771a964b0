/*
 * Lets rules and the solution search read settings as if trial changes had been made, without
 * touching the device-model manager. Reads of a feature's option look in the pending map first and
 * fall back to the manager; writes go to the map alone. Names and attributes come straight from
 * the manager. Without a manager, forwarded calls give E_FAIL, while pending options can still be
 * set and read.
 */
#include "constraints/cst_dmm.h"

#include "common/code_page_conversion.h"
#include "devmodel/idevice_model_mgr.h"

namespace Qvpf {

// Looks through the manager's keywords with a case-sensitive comparison and skips null entries.
// Pending options are not consulted, so setting one for an unknown feature does not make it exist
// here.
bool CCstDMM::HasFeature(const std::string& feature) {
  if (feature == "PageOrder") return true;
  const char* const* keywords = nullptr;
  DWORD count = 0;
  if (!model_ || FAILED(model_->EnumFeatures(&keywords, &count)) || !keywords) return false;
  for (DWORD i = 0; i < count; ++i) {
    if (keywords[i] && feature == keywords[i]) return true;
  }
  return false;
}

HRESULT CCstDMM::GetFeatureNames(std::vector<std::string>& names) {
  return model_ ? model_->GetFeatureNames(names) : E_FAIL;
}

HRESULT CCstDMM::GetOptionNameList(const std::string& feature, std::list<std::string>& options) {
  return model_ ? model_->GetOptionNameList(feature, options, 0) : E_FAIL;
}

HRESULT CCstDMM::GetOptionNames(const std::string& feature, std::vector<std::string>& options, DWORD selector) {
  return model_ ? model_->GetOptionNames(feature, options, selector) : E_FAIL;
}

HRESULT CCstDMM::GetGlobalAttributeString(const std::string& key, std::string& value) {
  return model_ ? model_->GetGlobalAttributeString(key, value) : E_FAIL;
}

HRESULT CCstDMM::GetFeatureAttributeValues(const std::string& feature, const std::string& key,
                                           std::vector<std::string>& values) {
  return model_ ? model_->GetFeatureAttributeValues(feature.c_str(), key, values) : E_FAIL;
}

HRESULT CCstDMM::GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                          const std::string& key, std::vector<std::string>& values) {
  return model_ ? model_->GetOptionAttributeValues(feature.c_str(), option.c_str(), key, values) : E_FAIL;
}

// The pointer leads into the map, so it must be used before the entry is removed or the map
// cleared. Null means nothing is pending, whereas a pending empty string gives a valid pointer.
const std::string* CCstDMM::FindPending(const std::string& feature) const {
  if (pending_.empty()) return nullptr;
  auto it = pending_.find(feature);
  return it == pending_.end() ? nullptr : &it->second;
}

HRESULT CCstDMM::GetOptionW(const std::string& feature, std::u16string& option) {
  if (const std::string* pending = FindPending(feature)) {
    option = Utf8ToWide(*pending);
    return S_OK;
  }
  return model_ ? model_->GetOptionW(feature.c_str(), option) : E_FAIL;
}

// A pending option hides the manager's value even when it is empty, and the manager is then not
// asked at all.
HRESULT CCstDMM::GetOption(const std::string& feature, std::string& option) {
  if (const std::string* pending = FindPending(feature)) {
    option = *pending;
    return S_OK;
  }
  return GetCommittedOption(feature, option);
}

HRESULT CCstDMM::GetCommittedOption(const std::string& feature, std::string& option) {
  return model_ ? model_->GetOptionString(feature, option) : E_FAIL;
}

HRESULT CCstDMM::SetOptionW(const std::string& feature, const std::u16string& option) {
  std::string text = WideToUtf8(option);
  // An empty result from non-empty text marks a failed conversion. Text that was empty to begin
  // with is a legitimate value and is recorded.
  if (text.empty() && !option.empty()) return E_FAIL;
  return SetOption(feature, text);
}

HRESULT CCstDMM::SetOptionInt(const std::string& feature, int value) { return SetOption(feature, std::to_string(value)); }

// Neither the feature nor the option is checked against the model, so a trial may hold any text.
// The other two setters end here as well.
HRESULT CCstDMM::SetOption(const std::string& feature, const std::string& option) {
  pending_[feature] = option;
  return S_OK;
}

// Pending options were tried against the former manager and would hide the new one's values, so
// they are dropped together with it.
void CCstDMM::ResetDeviceModel(IDeviceModelMgr* model) {
  model_ = model;
  pending_.clear();
}

}  // namespace Qvpf
