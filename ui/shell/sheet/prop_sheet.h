// The objects that answer the printing system's property-sheet callbacks for
// the document sheet (document properties and printing preferences, layout
// list "DOCPROP") and the device sheet (printer properties, "DEVPROP"): the
// reason dispatch, the pages made by the display factory, the final check and
// saving of the settings, and the count of open document sheets that the
// printer's status program reads.
#pragma once

#include <memory>
#include <vector>

#include "platform/compstui.h"
#include "platform/oemui.h"
#include "ui/shell/sheet/bidi_exe.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {

class CDspBase;
class IShellSettings;

class CPropSheet {
 public:
  CPropSheet(HANDLE com_prop_sheet, const OEMUIPSPARAM* param, PFNCOMPROPSHEET function, DWORD sheet_kind,
             IShellSettings& settings);
  CPropSheet(const CPropSheet&) = delete;
  CPropSheet& operator=(const CPropSheet&) = delete;
  virtual ~CPropSheet();

  // The reason dispatch; the result is also written into the block's Result.
  LONG Dispatch(PROPSHEETUI_INFO* info, LPARAM lparam);

  virtual LONG Init();
  virtual LONG SetResult(PROPSHEETUI_INFO* info, SETRESULT_INFO* result);
  virtual LONG Destroy();
  virtual LONG CreatePages();

  CSystemUIInfo& UIInfo() { return ui_info_; }
  std::size_t PageCount() const { return pages_.size(); }

 protected:
  CSystemUIInfo ui_info_;
  IShellSettings& settings_;
  std::vector<std::unique_ptr<CDspBase>> pages_;
};

class CDocumentPropSheet : public CPropSheet {
 public:
  CDocumentPropSheet(HANDLE com_prop_sheet, const OEMUIPSPARAM* param, PFNCOMPROPSHEET function, DWORD sheet_kind,
                     IShellSettings& settings)
      : CPropSheet(com_prop_sheet, param, function, sheet_kind, settings) {}
  ~CDocumentPropSheet() override;

  LONG Init() override;
  LONG Destroy() override;

 private:
  void CountClosed();
  std::unique_ptr<PrinterUserSection> open_counter_;
};

class CDevicePropSheet : public CPropSheet {
 public:
  using CPropSheet::CPropSheet;
};

}  // namespace Qvpf
