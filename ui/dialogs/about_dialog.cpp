/*
 * Registers one about-box class under three layout names; when its controls are initialised, a
 * design setting may first hide a frame before the base class does the rest.
 */
#include "ui/dialogs/about_dialog.h"

#include "platform/user.h"
#include "settings/data_mgr.h"
#include "ui/shell/commands/dsp_creator.h"

namespace Qvpf {

LRESULT CDlgAbout::InitControls(CMsgInfo& message) {
  std::string design;
  if (data_mgr_ && data_mgr_->GetCurrentOption("pfsst_NewCI", design) == S_OK && design == "On") {
    // A layout without this item gives a null handle and is skipped.
    if (HWND frame = GetDlgItem(GetWindow(), 30081)) ShowWindow(frame, SW_HIDE);
  }
  return CDspDlg::InitControls(message);
}

void InstallAboutDialog() {
  for (const char* name : {"DLG_D029_About", "DLG_D029_About_QV", "DLG_D029_About_KVJ"}) {
    InstallDialogMaker(name, MakeDisplay<CDspDlg, CDlgAbout>());
  }
}

}  // namespace Qvpf
