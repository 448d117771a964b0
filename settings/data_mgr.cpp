#include "settings/data_mgr.h"

#include "constraints/cst_handler.h"
#include "constraints/final_solutions.h"
#include "devmodel/idevice_model_mgr.h"
#include "devmodel/layout_handler.h"

namespace Qvpf {

// ---------------------------------------------------------------------------
// What a data manager without the operation answers
// ---------------------------------------------------------------------------

HRESULT IDataMgr::SetCurrentOption(const std::string&, const std::string&) { return E_FAIL; }

HRESULT IDataMgr::GetOptionNames(const std::string&, std::vector<std::string>&, DWORD) { return E_FAIL; }

HRESULT IDataMgr::GetFeatureAttribute(const std::string&, const std::string&, std::vector<std::string>&) {
  return E_FAIL;
}

bool IDataMgr::EnumLayout(const std::string&, std::list<std::string>&, bool) { return false; }

bool IDataMgr::GetOptionsInfo(DEVMODEW*, DWORD, const std::string&, CCstOptionsInfo&) { return false; }

HANDLE IDataMgr::GetPrinterHandle() { return nullptr; }

bool IDataMgr::CheckChangeAndClear(DEVMODEW*, DWORD, const std::string&, const std::string&, CWhyCstInfo&) {
  return false;
}

bool IDataMgr::FindFinalSolutions(DEVMODEW*, DWORD, const std::string&, const std::string&, CFinalSolutionsInfo&) {
  return false;
}

IDeviceModelMgr* IDataMgr::GetDeviceModelMgr() { return nullptr; }

// ---------------------------------------------------------------------------
// CDataMgr
// ---------------------------------------------------------------------------

HRESULT CDataMgr::GetCurrentOption(const std::string& feature, std::string& option) {
  if (!manager_) return E_FAIL;
  std::string current;
  const HRESULT hr = manager_->GetOptionString(feature, current);
  if (SUCCEEDED(hr)) option = std::move(current);
  return hr;
}

HRESULT CDataMgr::GetGlobalAttributeString(const std::string& attribute, std::string& value) {
  return manager_ ? manager_->GetGlobalAttributeString(attribute, value) : E_FAIL;
}

bool CDataMgr::CollectLayoutFeatures(const std::string& layout_item, std::list<std::string>& features, DWORD) {
  return layout_ && layout_->CollectLayoutFeatures(layout_item, features);
}

HRESULT CDataMgr::SetCurrentOption(const std::string& feature, const std::string& option) {
  return manager_ ? manager_->SetOptionString(feature, option) : E_FAIL;
}

HRESULT CDataMgr::GetOptionNames(const std::string& feature, std::vector<std::string>& options, DWORD flags) {
  return manager_ ? manager_->GetOptionNames(feature, options, flags) : E_FAIL;
}

HRESULT CDataMgr::GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                      std::vector<std::string>& values) {
  return manager_ ? manager_->GetFeatureAttributeValues(feature.c_str(), attribute, values) : E_FAIL;
}

bool CDataMgr::EnumLayout(const std::string& element, std::list<std::string>& items, bool description_order) {
  return layout_ && layout_->EnumLayout(element, items, description_order);
}

bool CDataMgr::GetOptionsInfo(DEVMODEW* devmode, DWORD size, const std::string& feature, CCstOptionsInfo& info) {
  return constraints_ && constraints_->GetOptionsInfo(devmode, size, feature, info);
}

HANDLE CDataMgr::GetPrinterHandle() { return manager_ ? manager_->GetPrinterHandle() : nullptr; }

bool CDataMgr::CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                                   CWhyCstInfo& why) {
  return constraints_ && constraints_->CheckChangeAndClear(devmode, size, feature, option, why);
}

bool CDataMgr::FindFinalSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                                  CFinalSolutionsInfo& solutions) {
  return constraints_ && Qvpf::FindFinalSolutions(constraints_, devmode, size, feature, option, solutions);
}

}  // namespace Qvpf
