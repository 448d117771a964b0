/*
 * Decides whether a job must ask for user details, and runs the dialog that asks. The decision
 * reads device model settings by name and returns false at the first rule that makes the entry
 * unnecessary. The dialog runs through CUICmd_OpenDlg, so a cancel puts the earlier settings back
 * before the message appears.
 */
#include "ui/shell/commands/user_details.h"

#include "constraints/cst_numbered_messages.h"
#include "devmodel/idevice_model_mgr.h"
#include "devmodel/settings_ids.h"
#include "settings/data_mgr.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/commands/ui_command.h"
#include "ui/shell/display/dsp_dlg.h"
#include "ui/shell/sheet/host_context.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {
namespace {

// A failed read gives an empty string, which equals none of the option names tested below. Callers
// that must tell failure from a value pass `ok`.
std::string Read(IDeviceModelMgr* manager, const char* feature, bool* ok = nullptr) {
  std::string value;
  const bool read = manager->GetOptionString(feature, value) == S_OK;
  if (ok) *ok = read;
  return read ? value : std::string();
}

}  // namespace

bool NeedsUserDetailsDialog(IDeviceModelMgr* manager, const std::string& print_type) {
  if (!manager) return false;
  bool read = false;
  const std::string mode = Read(manager, "AccountMode", &read);
  if (!read) return false;
  // Any account mode other than "Administrator" takes the user pop-up setting.
  const std::string popup = Read(manager, mode == "Administrator" ? "AccountPopup_Admin" : "AccountPopup_User", &read);
  if (!read || popup != "On") return false;
  const std::string s = Read(manager, "AccountIDSelection");
  const std::string a = Read(manager, "SelectAccountingID");
  const std::string c = Read(manager, "OutputColorOnUiSetting");
  const std::string d = Read(manager, "ApplicationSpecifyDmColor");
  const std::string g = Read(manager, "AppSpecifiedColorWhenOutputColorGray");
  const std::string b = Read(manager, "UseBlackAndWhiteFreeMode");
  const std::string t = Read(manager, "pfsst_DeviceType");
  if (s == "UserID_AccountID" && a == "None") return false;
  if (print_type == "Fax" && (s == "BillingID" || a == "None")) return false;
  // Gray output in the free mode skips the dialog unless the application's colour could still
  // count: with d "On", g "Off" returns false, while g "On" goes on to true.
  if (b == "On" && t == "MF" && s == "UserID_AccountID" && c == "Gray") {
    if (d == "Off") return false;
    if (d == "On" && g == "Off") return false;
  }
  return true;
}

int ShowUserDetailsDialog(IDataMgr* data_mgr, const std::u16string& string_library, HWND parent) {
  int result = 2;
  bool made = false;
  if (data_mgr) {
    CPrintingUIInfo info(data_mgr->GetPrinterHandle());
    std::unique_ptr<CDspDlg> dialog = CDspCreator().CreateDialog(&info, data_mgr, true, kUserDetailsDialogName);
    if (dialog) {
      made = true;
      dialog->SetParentWindow(parent);
      result = CUICmd_OpenDlg(dialog.get(), data_mgr).Execute();
      // Only an OK answer reloads, as a cancel has already restored the snapshot.
      if (result == 1 && !IsIEProtectedModeProcess())
        data_mgr->LoadSettings(data_mgr->GetPrinterHandle(), SettingsKind::NoPropertySheet, false, false);
    }
  }
  // Without a data manager or dialog, `made` stays false, so the message is shown and 2 returned.
  if (!made || result != 1) CCstMessage_76(data_mgr, string_library, parent).Show();
  return made ? result : 2;
}

}  // namespace Qvpf
