// IOemUI: the object through which the core printer drivers call the
// user-interface plug-in (IPrintOemUI2).  It answers the private-devmode
// requests, opens the document and device property sheets, answers
// DeviceCapabilities and job attributes, handles printer events and driver
// upgrade, hides the core driver's own pages and hands document events on.
// It owns the device-model manager and the data manager of its printer and
// wires the layout, constraint and resource handlers into the data manager on
// first need.
#pragma once

#include <memory>

#include "common/resource_handler.h"
#include "constraints/cst_handler.h"
#include "constraints/cst_output_bin.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/layout_handler.h"
#include "platform/com_object.h"
#include "platform/oemui.h"
#include "settings/data_mgr.h"
#include "ui/shell/com/oem_ui_services.h"
#include "ui/shell/shell_settings.h"

namespace Qvpf {
class CDeviceDescription_PlugIn;
class CPropSheet;
}  // namespace Qvpf

class IOemUI final : public plat::ComObject<IPrintOemUI2, IID_IPrintOemUI, IID_IPrintOemUI2> {
 public:
  IOemUI();

  HRESULT GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override;
  HRESULT DevMode(DWORD mode, POEMDMPARAM param) override;
  HRESULT PublishDriverInterface(IUnknown* driver_interface) override;
  HRESULT CommonUIProp(DWORD mode, POEMCUIPPARAM param) override;
  HRESULT DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam) override;
  HRESULT DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam) override;
  HRESULT DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID) override { return E_NOTIMPL; }
  HRESULT DeviceCapabilities(POEMUIOBJ ui_object, HANDLE printer, PWSTR device_name, WORD capability, PVOID output,
                             PDEVMODEW public_devmode, PVOID oem_devmode, DWORD old_result, DWORD* result) override;
  HRESULT UpgradePrinter(DWORD level, PBYTE upgrade_info) override;
  HRESULT PrinterEvent(PWSTR printer_name, INT event, DWORD flags, LPARAM lparam) override;
  HRESULT DriverEvent(DWORD, DWORD, LPBYTE, LPARAM) override { return E_NOTIMPL; }
  HRESULT QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, void*, ULONG*, FLONG*) override {
    return E_NOTIMPL;
  }
  HRESULT FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) override { return E_NOTIMPL; }
  HRESULT UpdateExternalFonts(HANDLE, HANDLE, PWSTR) override { return E_NOTIMPL; }
  HRESULT QueryJobAttributes(HANDLE printer, PDEVMODEW devmode, DWORD level, LPBYTE attribute_info) override;
  HRESULT HideStandardUI(DWORD) override { return S_OK; }
  HRESULT DocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG in_size, PVOID in, ULONG out_size, PVOID out,
                        INT* result) override;

  // For tests and the host: the object's own parts.
  Qvpf::CDeviceModelMgr& DeviceModelMgr() { return manager_; }
  Qvpf::IShellSettings& Settings() { return *settings_; }
  Qvpf::CDataMgr& DataMgr() { return data_; }
  Qvpf::CPropSheet* PropSheet() { return sheet_.get(); }
  bool IsPostScript() const { return postscript_; }

 protected:
  ~IOemUI() override;

 private:
  void BindDescription(HANDLE printer);
  HRESULT BindDeviceModel(BYTE* private_devmode);
  void WireDataManager();
  HRESULT PropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam, bool document);
  void RefreshDeviceCapabilities(HANDLE printer);
  bool SetLogEnablerName(HANDLE printer);
  void EnsureDevmodeHandler(HANDLE printer);

  IUnknown* core_helper_ = nullptr;
  IPrintCoreUI2* core_ui_ = nullptr;
  std::unique_ptr<Qvpf::CPropSheet> sheet_;
  Qvpf::CDeviceModelMgr manager_;
  std::unique_ptr<Qvpf::IUiDevmodeHandler> devmode_;
  Qvpf::CDeviceDescription_PlugIn* description_ = nullptr;
  std::unique_ptr<Qvpf::CLayoutHandler> layout_;
  std::unique_ptr<Qvpf::CCstHandler> constraints_;
  std::unique_ptr<Qvpf::CResourceHandler> resources_;
  Qvpf::CDataMgr data_;
  std::unique_ptr<Qvpf::IShellSettings> settings_;
  bool postscript_ = false;
  std::unique_ptr<Qvpf::IUiDevCapsHandler> devcaps_;
};

namespace Qvpf {
// The trace switch of the process (set when the first devmode handler of the
// process is made).
bool IsUiTraceOn();
}  // namespace Qvpf
