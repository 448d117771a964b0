/*
 * Keeps an option raised for as long as the dialog is up: OnInitDialog sets it before the base
 * class opens, and OnOK and OnCancel each lower it, so a new way of closing the dialog has to
 * lower it too.
 */
#include "ui/dialogs/mixed_size_dialog.h"

#include "constraints/cst_message.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "ui/controls/ctrl_base.h"
#include "ui/shell/commands/dsp_creator.h"

namespace Qvpf {
namespace {

constexpr char kOpenFlag[] = "IsOpenMixSizeDialog";

// A null manager or an unreadable option counts as no match.
bool Is(IDataMgr* data, const char* feature, const char* option) {
  std::string value;
  return data && data->GetCurrentOption(feature, value) == S_OK && value == option;
}

}  // namespace

LRESULT CDlgMixedSizeSettings::OnInitDialog(CMsgInfo& message) {
  if (data_mgr_) {
    // The change list only tells the user; the dialog leaves the stapling
    // as it is.
    if (Is(data_mgr_, "PDLKind", "PLW") && Is(data_mgr_, "StapleInMenu", "Staple4")) {
      CCstMessage_16 notice(data_mgr_, StringLibraryName(data_mgr_), window_, {{"StapleInMenu", "Off"}});
      notice.Show();
    }
    // Opening goes through the interactive change with the constraint handler, while closing
    // writes the flag plainly.
    data_mgr_->ChangeOptionInteractive(kOpenFlag, "True", data_mgr_->GetConstraintHandler(), window_);
  }
  return CDspDlg::OnInitDialog(message);
}

LRESULT CDlgMixedSizeSettings::OnOK(CMsgInfo&) {
  // A refusal returns before the flag is touched, so the dialog stays open with the flag still
  // "True".
  if (!Validate()) return 0;
  if (data_mgr_) data_mgr_->SetCurrentOption(kOpenFlag, "False");
  EndDialog(window_, IDOK);
  return 0;
}

LRESULT CDlgMixedSizeSettings::OnCancel(CMsgInfo& message) {
  if (data_mgr_) data_mgr_->SetCurrentOption(kOpenFlag, "False");
  return CDspDlg::OnCancel(message);
}

void InstallMixedSizeDialog() {
  InstallDialogMaker("DLG_D010_MixedSizeSettings", MakeDisplay<CDspDlg, CDlgMixedSizeSettings>());
  InstallDialogMaker("DLG_D010_MixedSizeSettings_Second", MakeDisplay<CDspDlg, CDlgMixedSizeSettings>());
}

}  // namespace Qvpf
