/*
 * Runs the opening, OK and cancel steps of the accounting, secure print, sample print and user
 * details dialogs. The OK handlers combine the controls' own Validate with checks on window texts;
 * a failed check leaves the dialog open, mostly after a message, and success ends it with IDOK.
 * The secure and sample print dialogs record the user ID at opening, and cancelling uses that
 * record to decide whether to announce the return to normal printing. Secure print also swaps the
 * user ID setting between the typed text and the login name, so its order of reads and writes
 * matters.
 */
#include "ui/dialogs/job_type_dialogs.h"

#include <list>
#include <stdexcept>
#include <vector>

#include "common/number_text.h"
#include "constraints/cst_message.h"
#include "constraints/cst_numbered_messages.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "platform/window.h"
#include "settings/customize_info.h"
#include "settings/data_mgr.h"
#include "ui/controls/ctrl_base.h"
#include "ui/dialogcontrols/accounting_utils.h"
#include "ui/dialogs/dialog_items.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/display/page_services.h"

namespace Qvpf {
namespace {

// Texts of the OK checks are read up to this many characters.
constexpr int kCheckedTextLength = 255;

// A failed read and a stored empty text both return an empty string; callers that must tell them
// apart pass ok.
std::string Read(IDataMgr* data_mgr, const char* feature, bool* ok = nullptr) {
  std::string value;
  const bool read = data_mgr && data_mgr->GetCurrentOption(feature, value) == S_OK;
  if (ok) *ok = read;
  return read ? value : std::string();
}

// A missing or disabled box counts as not enabled, which exempts it from the length and empty-text
// checks.
bool IsEnabledBox(HWND window) { return window && IsWindowEnabled(window); }

}  // namespace

// --- Shared -----------------------------------------------------------------------

HWND CJobTypeDlg::ItemWindow(const std::string& item, const char* kind) {
  return LayoutItemWindow(data_mgr_, window_, item, kind);
}

std::u16string CJobTypeDlg::ShortText(HWND window) { return LimitedWindowText(window, kCheckedTextLength); }

LONG CJobTypeDlg::MinDigitsSetting() {
  LONG minimum = 0;
  // An unreadable or non-numeric minimum becomes 0, and no text is shorter than that, so the
  // length check then passes.
  if (!ParseSignedDecimal(Read(data_mgr_, "MinDigitPasscode"), &minimum)) minimum = 0;
  return minimum;
}

bool CJobTypeDlg::IsShorterThanMinDigits(HWND box) {
  // With a minimum of 4, three characters are too short and four pass. An enabled but empty box is
  // also too short as soon as the minimum is above 0.
  return IsEnabledBox(box) && static_cast<LONG>(ShortText(box).size()) < MinDigitsSetting();
}

// --- Accounting dialog ----------------------------------------------------------

LRESULT CDlgAccounting::OnOK(CMsgInfo&) {
  HWND name = ItemWindow("EDT_D001_JobOwnerName");
  // Comes before Validate, so an empty owner name is reported ahead of anything the controls would
  // object to.
  if (IsEnabledBox(name) && ShortText(name).empty()) {
    CCstMessage_75 message(data_mgr_, StringLibraryName(data_mgr_), window_);
    message.Show();
    SetFocus(name);
    return 0;
  }
  if (!Validate()) return 0;
  HWND password = ItemWindow("EDT_D001_BillingIDPassword");
  if (IsShorterThanMinDigits(password)) {
    // The message has to name the feature of the current account mode; any mode but
    // "Administrator", even an unreadable one, counts as user.
    const char* feature =
        Read(data_mgr_, "AccountMode") == "Administrator" ? "BillingIDPassword_Admin" : "BillingIDPassword_User";
    CCstMessage_55 message(data_mgr_, StringLibraryName(data_mgr_), window_);
    message.ShowFor(feature, MinDigitsSetting());
    SetFocus(password);
    return 0;
  }
  EndDialog(window_, IDOK);
  return 0;
}

// --- Secure print and sample print ---------------------------------------------

bool CDlgSamplePrint::RecordInitialUserID() {
  return data_mgr_ && data_mgr_->GetCurrentOptionW("SecurePrintUserID", initialUserID) == S_OK;
}

LRESULT CDlgSamplePrint::OnInitDialog(CMsgInfo& message) {
  // Without a recorded ID the cancel step could not decide on its message, so opening stops here
  // and the base class's initialisation is not reached.
  if (!RecordInitialUserID()) return FALSE;
  return CJobTypeDlg::OnInitDialog(message);
}

LRESULT CDlgSamplePrint::FinishWithUserID(const char* user_id_item, const char* option) {
  HWND user_id = ItemWindow(user_id_item);
  // Looks at the text in the window, not at the setting; a layout without the item counts as
  // nothing typed.
  const bool typed = user_id && GetWindowTextLengthW(user_id) > 0;
  // An empty user ID is accepted unless "PDLKind" is "PLW". In that case the message names the job
  // type and the dialog stays open.
  if (typed || Read(data_mgr_, "PDLKind") != "PLW") {
    EndDialog(window_, IDOK);
    return 0;
  }
  CCstMessage_07_forNullUserID message(data_mgr_, StringLibraryName(data_mgr_), window_);
  message.ShowFor("JobType", option);
  return 0;
}

LRESULT CDlgSamplePrint::OnOK(CMsgInfo&) {
  if (!Validate()) return 0;
  return FinishWithUserID("EDT_D003_SecurePrintUserID", "SamplePrint");
}

void CDlgSamplePrint::TellJobTypeReturns() {
  // Only a user ID that was already empty at opening leads to the message; text typed since then
  // does not count.
  if (!initialUserID.empty() || Read(data_mgr_, "PDLKind") != "PLW") return;
  // data_mgr_ cannot be null here, because Read would have returned an empty text and the test
  // above would have left.
  IDeviceModelMgr* manager = data_mgr_->GetDeviceModelMgr();
  // A locked job type gets no message.
  if (manager && CCustomizeInfo(manager).IsLocked("JobType")) return;
  CCstMessage_16 message(data_mgr_, StringLibraryName(data_mgr_), window_, {{"JobType", "NormalPrint"}});
  message.Show();
}

LRESULT CDlgSamplePrint::OnCancel(CMsgInfo& message) {
  LeaveControls(message);
  TellJobTypeReturns();
  // Ends the dialog last, so that window_ still exists as the message's owner.
  EndDialog(window_, IDCANCEL);
  return 0;
}

LRESULT CDlgSecurePrint::OnInitDialog(CMsgInfo& message) {
  // OnOK leaves the login name in "SecurePrintUserID", so the typed text is brought back from the
  // backup first. This must precede RecordInitialUserID, or the login name would be recorded as
  // the initial ID. An unreadable backup gives an empty ID.
  if (IsSecurePrintUserIDFromLoginName(data_mgr_)) {
    std::u16string typed;
    if (data_mgr_->GetCurrentOptionW("SecurePrintUserID_morvelbackup", typed) != S_OK) typed.clear();
    data_mgr_->SetCurrentOptionW("SecurePrintUserID", typed);
  }
  if (!RecordInitialUserID()) return FALSE;
  return CJobTypeDlg::OnInitDialog(message);
}

LRESULT CDlgSecurePrint::OnOK(CMsgInfo&) {
  HWND passcode = ItemWindow("EDT_D002_SecurePrintPasscode");
  // The passcode length is checked before Validate and only for an enabled box; a shorter text
  // keeps the dialog open.
  if (IsEnabledBox(passcode)) {
    const int minimum = GetMinDigitPasscode(data_mgr_);
    if (static_cast<int>(ShortText(passcode).size()) < minimum) {
      CCstMessage_55 message(data_mgr_, StringLibraryName(data_mgr_), window_);
      message.ShowFor("SecurePrintPasscode", minimum);
      return 0;
    }
  }
  if (!Validate()) return 0;
  // Runs after Validate and saves the typed ID before overwriting it. If "guest7" was typed and
  // the login name is "office1", the backup holds "guest7", the setting becomes "office1", and the
  // next opening shows "guest7" again.
  if (IsSecurePrintUserIDFromLoginName(data_mgr_)) {
    std::u16string typed, login;
    if (data_mgr_->GetCurrentOptionW("SecurePrintUserID", typed) != S_OK) typed.clear();
    data_mgr_->SetCurrentOptionW("SecurePrintUserID_morvelbackup", typed);
    GetLoginNameForUserID(login, data_mgr_);
    data_mgr_->SetCurrentOptionW("SecurePrintUserID", login);
  }
  return FinishWithUserID("EDT_D002_SecurePrintUserID", "SecurePrint");
}

LRESULT CDlgSecurePrint::OnCancel(CMsgInfo& message) {
  TellJobTypeReturns();
  LeaveControls(message);
  EndDialog(window_, IDCANCEL);
  return 0;
}

// --- Enter user details pop-up -------------------------------------------------

void CDlgEnterUserDetails::StartFromDefaults() { ResetLayoutFeaturesToDefaults(data_mgr_, name_); }

LRESULT CDlgEnterUserDetails::OnInitDialog(CMsgInfo& message) {
  bool ok = false;
  const std::string mode = Read(data_mgr_, "AccountMode", &ok);
  if (ok) {
    const char* previous =
        mode == "Administrator" ? "DisplayPreviousAccountSettings_Admin" : "DisplayPreviousAccountSettings_User";
    bool read = false;
    // Only a "False" that was really read starts from the defaults; an unreadable setting keeps
    // the previous values.
    if (Read(data_mgr_, previous, &read) == "False" && read) StartFromDefaults();
  }
  bool selection_read = false;
  const std::string selection = Read(data_mgr_, "AccountIDSelection", &selection_read);
  // Follows the reset above, so the value chosen here is not overwritten by it. "UserID_AccountID"
  // selects "JobOwner"; "BillingID", or "UseAll" with accounting "None", selects "BillingID".
  // Other combinations leave "AccountSpecify" alone.
  if (selection_read) {
    if (selection == "UserID_AccountID") data_mgr_->SetCurrentOption("AccountSpecify", "JobOwner");
    if (selection == "BillingID") data_mgr_->SetCurrentOption("AccountSpecify", "BillingID");
    bool accounting_read = false;
    const std::string accounting = Read(data_mgr_, "SelectAccountingID", &accounting_read);
    if (accounting_read && selection == "UseAll" && accounting == "None") {
      data_mgr_->SetCurrentOption("AccountSpecify", "BillingID");
    }
  }
  return CJobTypeDlg::OnInitDialog(message);
}

LRESULT CDlgEnterUserDetails::OnOK(CMsgInfo&) {
  if (!Validate()) return 0;
  HWND password = ItemWindow("EDT_D030_BillingIDPassword_Popup");
  // Here the controls are validated first and the length is checked afterwards. The pop-up has a
  // single password feature, so no account mode is needed for the message.
  if (IsShorterThanMinDigits(password)) {
    CCstMessage_55 message(data_mgr_, StringLibraryName(data_mgr_), window_);
    message.ShowFor("BillingIDPassword_Popup", MinDigitsSetting());
    SetFocus(password);
    return 0;
  }
  EndDialog(window_, IDOK);
  return 0;
}

void InstallJobTypeDialogs() {
  InstallDialogMaker("DLG_D001_Accounting", MakeDisplay<CDspDlg, CDlgAccounting>());
  InstallDialogMaker("DLG_D002_SecurePrint", MakeDisplay<CDspDlg, CDlgSecurePrint>());
  InstallDialogMaker("DLG_D003_SamplePrint", MakeDisplay<CDspDlg, CDlgSamplePrint>());
  InstallDialogMaker("DLG_D030_EnterUserDetails", MakeDisplay<CDspDlg, CDlgEnterUserDetails>());
}

}  // namespace Qvpf
