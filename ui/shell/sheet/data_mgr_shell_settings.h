// What the status program's launch asks of the sheet's settings, over a data
// manager alone (tabs and controls that start the program have no sheet
// object at hand).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ui/shell/shell_settings.h"

namespace Qvpf {

class CDataMgrShellSettings final : public IShellSettings {
 public:
  explicit CDataMgrShellSettings(IDataMgr* data_mgr) : data_(data_mgr) {}

  IDataMgr* DataMgr() override { return data_; }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override;
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override;
  HRESULT GetGlobalAttributeString(const std::string& keyword, std::string& value) override;
  HANDLE GetPrinterHandle() override;
  bool GetDriverFolder(std::u16string& folder) override;
  // The launch needs none of the sheet's own operations.
  bool GetLayoutList(const std::string&, std::vector<std::string>&) override { return false; }
  HRESULT BindPrinterStores(HANDLE, DWORD, bool, bool) override { return E_NOTIMPL; }
  bool IsSettingsPrepared() override { return false; }
  HRESULT SaveStoreSettings(HANDLE, DWORD) override { return E_NOTIMPL; }
  bool FindFinalSolutions(std::vector<std::pair<std::string, std::string>>&) override { return false; }
  void UpdatePublicDevmode() override {}
  void SaveHvbInfo(HANDLE, DWORD) override {}

 private:
  IDataMgr* data_;
};

// Starts the printer's status program as the links do: " -u" (unattended),
// without writing its hand-over values; false when it cannot be started.
bool StartStatusProgramUnattended(IDataMgr* data_mgr);

}  // namespace Qvpf
