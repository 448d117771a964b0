#include "ui/shell/display/dsp_tree_tab.h"

#include <stdexcept>

#include "settings/data_mgr.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {

CDspTreeTab::CDspTreeTab(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
    : CDspBase(owner, data_mgr, std::move(name), editable) {
  if (!data_mgr_) return;
  try {
    std::u16string libraries;
    DWORD id = 0;
    if (data_mgr_->GetLayoutResource(name_, "Name", libraries, id) && id != 0 &&
        !data_mgr_->LoadResourceString(libraries, id, title_)) {
      title_.clear();
    }
  } catch (const std::invalid_argument&) {
  }
}

HPROPSHEETPAGE CDspTreeTab::Create() {
  ui_ = {};
  ui_.cbSize = sizeof(COMPROPSHEETUI);
  ui_.UserData = reinterpret_cast<ULONG_PTR>(this);
  ui_.pOptItemName = title_.data();
  HPROPSHEETPAGE handle = nullptr;
  if (owner_ && owner_->ParamsValid() && owner_->ComPropSheetFunction()) {
    LONG added = 0;
    handle = reinterpret_cast<HPROPSHEETPAGE>(
        owner_->ComPropSheetFunction()(owner_->ComPropSheet(), CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                       reinterpret_cast<LPARAM>(&ui_), reinterpret_cast<LPARAM>(&added)));
  }
  SetPageHandle(handle);
  return handle;
}

}  // namespace Qvpf
