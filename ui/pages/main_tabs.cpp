/*
 * Starts the status program, stores the previous settings and ties both, with the job-type checks,
 * to the messages of the tabs. An override does its own step and passes the message on to its
 * display base class, whose answer it normally returns. In the status-launching tabs' OnInitDialog
 * the base goes first, and a zero from it ends the start. CTabConfiguration depends on the order
 * of calls: OnInitDialog records two switches, and OnApply compares the current ones with that
 * record.
 */
#include "ui/pages/main_tabs.h"

#include <list>
#include <vector>

#include "devmodel/settings_ids.h"
#include "settings/data_mgr.h"
#include "ui/shell/commands/display_classes.h"
#include "ui/shell/commands/ui_cmd_favorite.h"
#include "ui/shell/display/display_control.h"
#include "ui/shell/display/dsp_base.h"
#include "ui/shell/display/page_services.h"
#include "ui/shell/sheet/bidi_exe.h"
#include "ui/shell/sheet/data_mgr_shell_settings.h"
#include "ui/shell/sheet/system_ui_info.h"
#include "ui/shell/shell_settings.h"

namespace Qvpf {
namespace {

constexpr char kEdgeEraseOpen[] = "IsOpenEdgeErasePropPage";
constexpr char kUserDetailsDialog[] = "DLG_D030_EnterUserDetails";

// Passwords and passcodes ("MailboxPassword", "SecurePrintPasscode",
// "JobOwnerNamePassword_User", "BillingIDPassword_Admin", ...): never
// written to the user's registry in clear.
bool IsSecretFeature(const std::string& feature) {
  // The search is case-sensitive and ignores where the word stands, so a suffix such as "_User"
  // changes nothing. A new secret feature must carry one of the two words in its name to be caught
  // here.
  return feature.find("Password") != std::string::npos || feature.find("Passcode") != std::string::npos;
}

}  // namespace

void LaunchPrinterStatus(CBidiADCInitializer& initializer) {
  IDataMgr* data_mgr = initializer.GetDataMgr();
  if (!data_mgr) return;
  CDataMgrShellSettings settings(data_mgr);
  const PrinterUserSection section{data_mgr->GetPrinterHandle(), kPrinterBidiSection};
  // The hand-over values are written before the program is set up and started, so that it finds
  // them in place.
  WriteStatusProgramSettings(section, settings);
  CBidiExe program;
  if (!program.Initialize(settings)) return;
  program.Execute(false);
}

void SavePreviousSettings(IDataMgr* data_mgr) {
  if (!data_mgr) return;
  if (ReadOption(data_mgr, "PDLKind") == "PS" || ReadOption(data_mgr, "IsIEProtectedProcess") == "True") return;
  CUICmd_Favorite favorites(data_mgr);
  // The entry's name and id come from the description: read once.
  const std::u16string previous_name = favorites.GetPreviousName();
  const int previous_id = favorites.GetPreviousId();
  // Cleared first, so that a feature the loop skips does not keep its value from an earlier apply.
  favorites.ClearEntryValues(previous_name, previous_id);
  const FeatureList features = favorites.GetFavoriteFeatures();
  for (const std::string& feature : features) {
    if (IsSecretFeature(feature)) continue;
    std::u16string value;
    // A setting that cannot be read is left out rather than stored empty.
    if (data_mgr->GetCurrentOptionW(feature.c_str(), value) != S_OK) continue;
    favorites.SetEntryValue(previous_name, previous_id, feature, value);
  }
}

bool CTabJobTypeChecked::Validate() {
  // When the controls fail, the job-type checks, which may open a dialog, do not run and no
  // refresh is posted.
  if (!ValidateControls()) return false;
  if (ValidateJobTypeSettings(data_mgr_, owner_, window_)) return true;
  CMsgInfo message(0, 0, 0, window_);
  message.PostRefresh();
  return false;
}

LRESULT CTabStatusLaunching::OnInitDialog(CMsgInfo& message) {
  if (CDspTab::OnInitDialog(message) == 0) return 0;
  if (!IsBidiCommunicationOn(data_mgr_)) return 1;
  if (ReadOption(data_mgr_, "pfsst_FeatureSet") == "MN") LaunchPrinterStatus(bidi_initializer_);
  return 1;
}

LRESULT CTabStatusLaunching::OnApply(CMsgInfo& message) {
  SavePreviousSettings(data_mgr_);
  return CDspTab::OnApply(message);
}

LRESULT CTabConfiguration::OnInitDialog(CMsgInfo& message) {
  // Both switches are recorded before the base initialises the tab.
  admin_account_display_ = ReadOption(data_mgr_, "DisplayPreviousAccountSettings_Admin");
  user_account_display_ = ReadOption(data_mgr_, "DisplayPreviousAccountSettings_User");
  return CDspTab::OnInitDialog(message);
}

void CTabConfiguration::ResetUserDetails() {
  ResetLayoutFeaturesToDefaults(data_mgr_, kUserDetailsDialog);
  // Without an owner there is no printer to load from, and the defaults just set stay in effect.
  if (owner_) data_mgr_->LoadSettings(owner_->Printer(), SettingsKind::NoPropertySheet, false, false);
}

LRESULT CTabConfiguration::OnApply(CMsgInfo& message) {
  const std::string admin = ReadOption(data_mgr_, "DisplayPreviousAccountSettings_Admin");
  const std::string user = ReadOption(data_mgr_, "DisplayPreviousAccountSettings_User");
  if (data_mgr_ && (admin != admin_account_display_ || user != user_account_display_)) {
    ResetUserDetails();
    // The record moves along with the reset, so a second apply without another change does not
    // reset the user details again.
    admin_account_display_ = admin;
    user_account_display_ = user;
  }
  return CDspTab::OnApply(message);
}

LRESULT CPropPageEdgeErase::OnSetActive(CMsgInfo& message) {
  // The flag goes up before the base activates the page, so code that runs during the activation
  // already reads "True".
  if (data_mgr_) data_mgr_->SetCurrentOption(kEdgeEraseOpen, "True");
  return CDspPropPage::OnSetActive(message);
}

LRESULT CPropPageEdgeErase::OnKillActive(CMsgInfo& message) {
  // The base handles the message first, as the argument, while the flag is still "True"; the
  // helper then receives the base's answer.
  return ClearOpenFlagOnLeave(data_mgr_, kEdgeEraseOpen, CDspPropPage::OnKillActive(message));
}

}  // namespace Qvpf
