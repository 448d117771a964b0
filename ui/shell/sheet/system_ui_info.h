// The information object of one property sheet, the owner of every display
// of the sheet: the printer, the host window, the permission to change the
// settings, the host context, and the common property-sheet service's handle
// and function.  CPrintingUIInfo is its form outside property sheets (the
// document events), built from a printer handle alone.
#pragma once

#include <string>

#include "platform/compstui.h"
#include "platform/oemui.h"

namespace Qvpf {

inline constexpr DWORD kSheetKindDocument = 1;
inline constexpr DWORD kSheetKindDevice = 2;

class CSystemUIInfo {
 public:
  CSystemUIInfo(HANDLE com_prop_sheet, const OEMUIPSPARAM* param, PFNCOMPROPSHEET function, DWORD sheet_kind);
  CSystemUIInfo(const CSystemUIInfo&) = delete;
  CSystemUIInfo& operator=(const CSystemUIInfo&) = delete;
  virtual ~CSystemUIInfo() = default;

  // The help file of the user-interface language among the driver's ".chm"
  // files, else the one with the shortest name.
  virtual bool GetHelpFileName(std::u16string& file);

  // The host context, computed once (10 until then) with the caption of the
  // window's ancestors; `sub_code` receives the cached caption sub-code.
  DWORD GetHostContext(HWND window, DWORD* sub_code = nullptr);
  DWORD CachedHostContext() const { return host_context_; }

  HANDLE Printer() const { return printer_; }
  HWND HostWindow() const { return host_window_; }
  void SetHostWindow(HWND window) { host_window_ = window; }
  const std::u16string& PrinterName() const { return printer_name_; }
  bool HasPermission() const { return permission_; }
  // Cleared when the opening checks make the sheet read-only.
  void SetPermission(bool permission) { permission_ = permission; }
  DWORD SheetKind() const { return sheet_kind_; }
  HANDLE ComPropSheet() const { return com_prop_sheet_; }
  PFNCOMPROPSHEET ComPropSheetFunction() const { return function_; }
  const OEMUIPSPARAM* Param() const { return param_; }
  bool ParamsValid() const { return params_valid_; }

 protected:
  HANDLE printer_ = nullptr;
  HWND host_window_ = nullptr;
  std::u16string printer_name_;
  bool permission_ = false;
  DWORD host_context_ = 10;
  DWORD host_sub_code_ = 0;
  DWORD sheet_kind_;
  HANDLE com_prop_sheet_;
  PFNCOMPROPSHEET function_;
  const OEMUIPSPARAM* param_;
  bool params_valid_ = false;
};

class CPrintingUIInfo : public CSystemUIInfo {
 public:
  explicit CPrintingUIInfo(HANDLE printer);
};

}  // namespace Qvpf
