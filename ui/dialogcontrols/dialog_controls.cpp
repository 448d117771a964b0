/*
 * Gives several buttons of the printer dialogs their behaviour beyond the generic button. The
 * command handlers here run a dialog against dialogWindow and post a refresh only when its result
 * reports a change, so a cancelled dialog leaves the page as it was.
 */
#include "ui/dialogcontrols/dialog_controls.h"
#include "ui/dialogcontrols/form_register.h"

#include "ddm/hvb_handler.h"
#include "settings/data_mgr.h"
#include "ui/shell/commands/ui_cmd_favorite.h"

namespace Qvpf {

CButton_OpenHalvionSettings::CButton_OpenHalvionSettings(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog,
                                                         std::string item, std::string layout_name)
    : bases::CButton(owner_info, data_mgr, dialog, std::move(item), std::move(layout_name)) {
  // Without a data manager hvb stays null; SetDisplayState then hides the button and OnCommand
  // opens nothing.
  if (data_mgr) hvb = std::make_unique<CHvbHandler>(data_mgr->GetPrinterHandle(), data_mgr->GetDeviceModelMgr());
}

// Defaulted here because the header only forward-declares CHvbHandler, and unique_ptr needs the
// complete type to delete it.
CButton_OpenHalvionSettings::~CButton_OpenHalvionSettings() = default;

void CButton_OpenHalvionSettings::SetDisplayState(DisplayState state, HWND window) {
  // Overrides whatever state the caller asks for, so an enabled or dimmed request also ends up
  // hidden when the interaction is off.
  if (state != kStateHidden && (!hvb || !hvb->IsInteractionEnabled())) state = kStateHidden;
  bases::CButton::SetDisplayState(state, window);
}

LRESULT CButton_OpenHalvionSettings::OnCommand(CMsgInfo& message) {
  if (hvb && hvb->ExchangeSettings(dialogWindow) == 1) message.PostRefresh();
  return 1;
}

LRESULT CButton_OpenRegisterForm::OnCommand(CMsgInfo& message) {
  if (RegisterForm(dataMgr, dialogWindow, dialogWindow)) message.PostRefresh();
  // The dialog took the focus, so it is handed back to the button, whether or not a form was
  // registered.
  if (controlWindow) SetFocus(controlWindow);
  return 1;
}

CButton_OpenStampFont::CButton_OpenStampFont(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog,
                                             std::string item, std::string layout_name)
    : bases::CButton(owner_info, data_mgr, dialog, std::move(item), std::move(layout_name)) {}

void CButton_DefaultPaperOutput::RestoreDefaults() {
  // The result picks exactly one of the two restores; the selection has to be reset before the
  // other defaults come back.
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
