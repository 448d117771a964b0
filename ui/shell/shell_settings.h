// What the user-interface shell asks of the current settings of its printer:
// the data manager's option and keyword calls (IDataMgr) and the binding, the
// layout lists and the saving of the settings stores.  The plug-in object
// fills it over its own device-model manager, data manager and layout
// handler; tests give a fake.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class IDataMgr;

class IShellSettings {
 public:
  IShellSettings() = default;
  IShellSettings(const IShellSettings&) = delete;
  IShellSettings& operator=(const IShellSettings&) = delete;
  virtual ~IShellSettings() = default;

  // The data manager of the settings (null when there is none, as in tests).
  virtual IDataMgr* DataMgr() = 0;
  // The data manager's option and keyword calls (0 on success).
  virtual HRESULT GetCurrentOption(const std::string& feature, std::string& option) = 0;
  virtual HRESULT SetCurrentOption(const std::string& feature, const std::string& option) = 0;
  virtual HRESULT GetGlobalAttributeString(const std::string& keyword, std::string& value) = 0;
  virtual HANDLE GetPrinterHandle() = 0;
  // The folder of the printer's description files (the driver folder), with
  // its trailing "\"; false without a description.
  virtual bool GetDriverFolder(std::u16string& folder) = 0;
  // The names that a layout list ("DOCPROP", "DEVPROP") holds, in order.
  virtual bool GetLayoutList(const std::string& list, std::vector<std::string>& names) = 0;
  // Reads the printer's settings stores under a store context.
  virtual HRESULT BindPrinterStores(HANDLE printer, DWORD context, bool mark, bool reset_special_pages) = 0;
  virtual bool IsSettingsPrepared() = 0;
  // Saves the settings into their stores under a store context.
  virtual HRESULT SaveStoreSettings(HANDLE printer, DWORD context) = 0;
  // The output-bin rule's final check: the (feature, option) changes it
  // proposes for the current settings; false when it cannot run.
  virtual bool FindFinalSolutions(std::vector<std::pair<std::string, std::string>>& changes) = 0;
  // Mirrors the settings into the public DEVMODE.
  virtual void UpdatePublicDevmode() = 0;
  // The hidden-watermark information saves itself for the printer.
  virtual void SaveHvbInfo(HANDLE printer, DWORD context) = 0;
};

}  // namespace Qvpf
