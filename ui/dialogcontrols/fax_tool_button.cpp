#include "ui/dialogcontrols/fax_tool_button.h"

#include "ui/shell/sheet/pc_fax_handler_proxy.h"

namespace Qvpf {

CButton_FaxExeTool::CButton_FaxExeTool(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item,
                                       std::string display_layout_name)
    : Base(owner_info, data_mgr, dialog, std::move(item), std::move(display_layout_name)) {
  if (data_mgr) fax = std::make_unique<CPcFaxHandlerProxy>(owner_info, data_mgr);
}

CButton_FaxExeTool::~CButton_FaxExeTool() = default;

LRESULT CButton_FaxExeTool::OnCommand(CMsgInfo& message) {
  // The library takes the phone book's data key as UTF-16 text; without the
  // library, its help or a key the phone book is not opened.
  if (fax && fax->binding().loaded) fax->ShowPhonebook(dialogWindow);
  return Base::OnCommand(message);
}

}  // namespace Qvpf
