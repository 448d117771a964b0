/*
 * Answers the status program's launch from a data manager, turning a null manager into an ordinary
 * failure code, null handle or false. StartStatusProgramUnattended puts this adapter around the
 * manager for one launch and gives it to CBidiExe.
 */
#include "ui/shell/sheet/data_mgr_shell_settings.h"

#include "devmodel/device_description.h"
#include "devmodel/idevice_model_mgr.h"
#include "settings/data_mgr.h"
#include "ui/shell/sheet/bidi_exe.h"

namespace Qvpf {

HRESULT CDataMgrShellSettings::GetCurrentOption(const std::string& feature, std::string& option) {
  return data_ ? data_->GetCurrentOption(feature, option) : E_FAIL;
}

HRESULT CDataMgrShellSettings::SetCurrentOption(const std::string& feature, const std::string& option) {
  return data_ ? data_->SetCurrentOption(feature, option) : E_FAIL;
}

HRESULT CDataMgrShellSettings::GetGlobalAttributeString(const std::string& keyword, std::string& value) {
  return data_ ? data_->GetGlobalAttributeString(keyword, value) : E_FAIL;
}

HANDLE CDataMgrShellSettings::GetPrinterHandle() { return data_ ? data_->GetPrinterHandle() : nullptr; }

bool CDataMgrShellSettings::GetDriverFolder(std::u16string& folder) {
  // Each link of the chain may be null; a missing one ends in false with the folder untouched.
  IDeviceModelMgr* manager = data_ ? data_->GetDeviceModelMgr() : nullptr;
  CDeviceDescription_PlugIn* description = manager ? manager->GetDescription() : nullptr;
  if (!description) return false;
  description->GetSourceFolder(folder);
  if (folder.empty()) return false;
  // CBidiExe::Initialize appends the program name directly, so the separator is supplied here:
  // C:\drv becomes C:\drv\.
  if (folder.back() != u'\\') folder.push_back(u'\\');
  return true;
}

bool StartStatusProgramUnattended(IDataMgr* data_mgr) {
  if (!data_mgr) return false;
  CDataMgrShellSettings settings(data_mgr);
  CBidiExe program;
  if (!program.Initialize(settings)) return false;
  return program.Execute(true);
}

}  // namespace Qvpf
