/*
 * Sets up the wizard's options before the base class opens it, and puts the step and the open flag
 * back on Cancel or on an OK given at the last step.
 */
#include "ui/dialogs/navi_dialog.h"

#include "settings/data_mgr.h"
#include "ui/dialogcontrols/navi_controls.h"
#include "ui/shell/commands/dsp_creator.h"

namespace Qvpf {
namespace {

constexpr char kOpenFlag[] = "IsOpenNaviDialog";

}  // namespace

// Tied to destruction, so the reset does not depend on which button closed the wizard.
CDlgNavi::~CDlgNavi() { ResetNaviFlags(data_mgr_); }

LRESULT CDlgNavi::OnInitDialog(CMsgInfo& message) {
  if (data_mgr_) {
    data_mgr_->ChangeOptionInteractive(kOpenFlag, "True", data_mgr_->GetConstraintHandler(), window_);
    UpdateNaviFlags(data_mgr_);
    CorrectNaviMediaType(data_mgr_);
    data_mgr_->SetCurrentOption("NaviStatus", "page1");
  }
  return CDspDlg::OnInitDialog(message);
}

LRESULT CDlgNavi::OnOK(CMsgInfo& message) {
  std::string status;
  // At an earlier step, or when the step cannot be read, both options stay as they are and the
  // base class alone handles OK.
  if (data_mgr_ && data_mgr_->GetCurrentOption("NaviStatus", status) == S_OK && status == "page3") {
    data_mgr_->SetCurrentOption("NaviStatus", "page1");
    data_mgr_->ChangeOptionInteractive(kOpenFlag, "False", data_mgr_->GetConstraintHandler(), window_);
  }
  return CDspDlg::OnOK(message);
}

LRESULT CDlgNavi::OnCancel(CMsgInfo& message) {
  if (data_mgr_) {
    data_mgr_->SetCurrentOption("NaviStatus", "page1");
    data_mgr_->SetCurrentOption(kOpenFlag, "False");
  }
  return CDspDlg::OnCancel(message);
}

void InstallNaviDialog() { InstallDialogMaker("DLG_D081_Navi", MakeDisplay<CDspDlg, CDlgNavi>()); }

}  // namespace Qvpf
