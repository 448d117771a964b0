/*
 * Holds what one property sheet knows about its printer, permission and host, taken from the
 * sheet's parameter block or, for CPrintingUIInfo, from a printer handle. The host context is
 * worked out on request and then kept. The block itself is not copied, so it must stay alive as
 * long as its pointer is used.
 */
#include "ui/shell/sheet/system_ui_info.h"

#include <vector>

#include "common/printer_info.h"
#include "common/ui_language.h"
#include "platform/spooler.h"
#include "ui/shell/sheet/host_context.h"

namespace Qvpf {

CSystemUIInfo::CSystemUIInfo(HANDLE com_prop_sheet, const OEMUIPSPARAM* param, PFNCOMPROPSHEET function,
                             DWORD sheet_kind)
    : sheet_kind_(sheet_kind), com_prop_sheet_(com_prop_sheet), function_(function), param_(param) {
  // Without a block the printer stays null and the permission false, and params_valid_ keeps
  // GetHostContext from reading param_.
  if (!param) return;
  printer_ = param->hPrinter;
  if (param->pPrinterName) printer_name_ = param->pPrinterName;
  params_valid_ = true;
  const DWORD no_permission = sheet_kind == kSheetKindDevice ? DPS_NOPERMISSION : DM_NOPERMISSION;
  permission_ = (param->dwFlags & no_permission) == 0;
}

bool CSystemUIInfo::GetHelpFileName(std::u16string& file) {
  std::vector<std::u16string> files;
  if (!GetHelpFileNames(printer_, files) || files.empty()) return false;
  const std::u16string suffix = GetLanguageSuffix(0);
  file.clear();
  if (!suffix.empty()) {
    for (const auto& name : files) {
      if (name.find(suffix) != std::u16string::npos) {
        file = name;
        break;
      }
    }
  }
  // No name holds the suffix, so the shortest name wins, and the earliest on a tie: lengths 12, 9
  // and 9 give the second file.
  if (file.empty()) {
    file = files.front();
    for (const auto& name : files)
      if (name.size() < file.size()) file = name;
  }
  return !file.empty();
}

DWORD CSystemUIInfo::GetHostContext(HWND window, DWORD* sub_code) {
  // A detection that ends in kHostUnknown is not kept, so the next call tries again.
  if (host_context_ == kHostUnknown) {
    DWORD kind_code = 3;
    if (params_valid_) {
      if (sheet_kind_ == kSheetKindDevice)
        kind_code = 0;
      else
        kind_code = (param_->dwFlags & DM_USER_DEFAULT) != 0 ? 1 : 2;
    }
    host_context_ = DetectHostContext(window, GetPrinterDriverName(printer_), kind_code, &host_sub_code_);
  }
  if (sub_code) *sub_code = host_sub_code_;
  return host_context_;
}

CPrintingUIInfo::CPrintingUIInfo(HANDLE printer) : CSystemUIInfo(nullptr, nullptr, nullptr, kSheetKindDocument) {
  printer_ = printer;
  if (!printer) return;
  PrinterInfoHolder info(printer, 4);
  // A failed load leaves the name empty, but the permission is still granted below.
  if (info.Load() && info.As<PRINTER_INFO_4W>()->pPrinterName) printer_name_ = info.As<PRINTER_INFO_4W>()->pPrinterName;
  permission_ = true;
}

}  // namespace Qvpf
