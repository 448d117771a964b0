#include "ui/dialogcontrols/dialog_controls.h"

#include "ddm/hvb_handler.h"
#include "settings/data_mgr.h"
#include "ui/shell/commands/ui_cmd_favorite.h"

namespace Qvpf {
namespace {

std::string CurrentOption(IDataMgr* data_mgr, const char* feature) {
  std::string value;
  if (!data_mgr || data_mgr->GetCurrentOption(feature, value) != S_OK) value.clear();
  return value;
}

}  // namespace

CStaticText_VersionInfo::CStaticText_VersionInfo(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog,
                                                 std::string item, std::string layout_name)
    : bases::CStaticText(owner_info, data_mgr, dialog, std::move(item), 0, std::move(layout_name)),
      oem(CurrentOption(data_mgr, "pfsst_OEM")) {}

CBitmapCtrl_CorporationLogo::CBitmapCtrl_CorporationLogo(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog,
                                                         std::string item)
    : bases::CBitmapCtrl(owner_info, data_mgr, dialog, std::move(item)) {
  GetProductIdText(data_mgr, productText);
}

CButton_OpenHalvionSettings::CButton_OpenHalvionSettings(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog,
                                                         std::string item, std::string layout_name)
    : bases::CButton(owner_info, data_mgr, dialog, std::move(item), std::move(layout_name)) {
  if (data_mgr) hvb = std::make_unique<CHvbHandler>(data_mgr->GetPrinterHandle(), data_mgr->GetDeviceModelMgr());
}

CButton_OpenHalvionSettings::~CButton_OpenHalvionSettings() = default;

CButton_OpenStampFont::CButton_OpenStampFont(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog,
                                             std::string item, std::string layout_name)
    : bases::CButton(owner_info, data_mgr, dialog, std::move(item), std::move(layout_name)) {}

CButton_SP_Move::CButton_SP_Move(const BuildRequest& request)
    : bases::CButton(request.owner, request.data, request.window, request.item, request.layout),
      direction(request.values.direction.value_or(false)) {}

CButton_SP_Move::~CButton_SP_Move() {
  if (replacedProc && controlWindow) {
    SetWindowLongPtrW(controlWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(replacedProc));
  }
}

void CButton_DefaultPaperOutput::RestoreDefaults() {
  if (ResetFavoriteSelection(dataMgr)) {
    RestoreDefaultsPaperOutput();
  } else {
    bases::CButton::RestoreDefaults();
  }
}

std::unique_ptr<CButton_PrinterStatus> CreatePrinterStatusButton(CSystemUIInfo* owner, IDataMgr* data_mgr, HWND dialog,
                                                                 const std::string& item,
                                                                 const std::string& layout_name) {
  return std::make_unique<CButton_PrinterStatus>(owner, data_mgr, dialog, item, layout_name);
}

}  // namespace Qvpf
