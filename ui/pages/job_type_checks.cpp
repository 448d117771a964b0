/*
 * Checks that the current job type has the settings it needs and, at the first one missing, shows
 * a message and opens that job type's dialog with the focus on the field to fill in.
 * CheckJobTypeSettings builds a short-lived CJobTypeCheck, whose Run picks the check by the
 * "JobType" option. A failed check returns false even if the user corrects the value in the
 * dialog, so a caller must run the checks again to see the new state. OpenJobTypeDialog does not
 * depend on the checks and can be called by itself.
 */
#include "ui/pages/job_type_checks.h"

#include <memory>

#include "constraints/cst_numbered_messages.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"
#include "ui/dialogcontrols/accounting_utils.h"
#include "ui/dialogcontrols/job_type_controls.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/commands/ui_command.h"
#include "ui/shell/display/dsp_base.h"
#include "ui/shell/display/dsp_dlg.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {
namespace {

constexpr char kMailboxDialog[] = "DLG_D005_SaveToMailbox";
constexpr char kSamplePrintDialog[] = "DLG_D003_SamplePrint";
constexpr char kSecurePrintDialog[] = "DLG_D002_SecurePrint";
constexpr char kFormDialog[] = "DLG_D047_CreateBackgroundForm";
// The text of the document-name message: the document kind of manual
// retrieval.
constexpr UINT kManualRetrievalText = 12300;

// An option that cannot be read counts as empty, so a failed read leads to the same prompt as a
// blank field.
bool IsEmptyText(IDataMgr* data_mgr, const char* feature) {
  std::u16string text;
  return data_mgr->GetCurrentOptionW(feature, text) != S_OK || text.empty();
}

// Characters, a surrogate pair counting as one.
std::size_t CharacterCount(const std::u16string& text) {
  std::size_t count = 0;
  // Low surrogates (0xDC00 to 0xDFFF) are skipped, so the pair D83D DE00 adds one, through its
  // first unit.
  for (char16_t unit : text) count += unit < 0xDC00 || unit > 0xDFFF;
  return count;
}

// A "PLW" printer whose customised or pre-configured default job type
// (sample print, then secure print) is the current one.
bool IsDefaultHeldJobType(IDataMgr* data_mgr) {
  return IsCurrentOption(data_mgr, "PDLKind", "PLW") && IsHeldJobTypeDefaultCurrent(data_mgr);
}

// One run of the checks: the messages' library, window and data manager.
class CJobTypeCheck {
 public:
  CJobTypeCheck(IDataMgr* data_mgr, CSystemUIInfo* owner, HWND parent)
      : data_(data_mgr), owner_(owner), parent_(parent) {
    // On failure the name is cleared, so the messages never receive a partly filled one.
    if (!data_->GetResourceDllName(u"String", library_)) library_.clear();
  }

  bool Run() {
    const std::string job_type = ReadOption(data_, "JobType");
    if (job_type == "SaveToMailBox") return CheckMailbox(job_type);
    if (job_type == "SamplePrint") return CheckSamplePrint(job_type);
    if (job_type == "SecurePrint") return CheckSecurePrint(job_type);
    if (job_type == "Form") return CheckForm();
    // A job type without required settings passes.
    return true;
  }

 private:
  bool CheckMailbox(const std::string& job_type) {
    int mailbox = 0;
    // A mailbox number that cannot be read fails the check with no message and no dialog, unlike
    // the number 0 below.
    if (data_->GetCurrentOptionInt("MailboxNumber", mailbox) != S_OK) return false;
    if (mailbox == 0) {
      CCstMessage_42_forNullMailboxNumber(data_, library_, parent_).ShowFor("JobType", job_type);
      return Reopen(kMailboxDialog, "EDT_D005_MailboxNumber");
    }
    // The document name is required for manual retrieval alone; other kinds pass with it blank.
    if (ReadOption(data_, "RetrieveDocType") != "Manual") return true;
    if (!IsEmptyText(data_, "RetrieveDocName")) return true;
    CCstMessage_42_forNullDocName(data_, library_, parent_).ShowFor(kManualRetrievalText, "RetrieveDocType");
    return Reopen(kMailboxDialog, "EDT_D005_RetrieveDocName");
  }

  bool CheckSamplePrint(const std::string& job_type) {
    // Either of these two settings waives the user ID, so they are tested before the ID is read.
    if (ReadOption(data_, "pfsst_OEM") == "Morvel") return true;
    if (IsCurrentOption(data_, "pfsst_AccountingType", "Simple")) return true;
    if (!IsEmptyText(data_, "SecurePrintUserID")) return true;
    CCstMessage_07_forNullUserID(data_, library_, parent_).ShowFor("JobType", job_type);
    return Reopen(kSamplePrintDialog, "EDT_D003_SecurePrintUserID");
  }

  bool CheckSecurePrint(const std::string& job_type) {
    // The user ID comes before the passcode, so when both are missing the user is asked for the ID
    // first. A blank ID passes when it is taken from the login name.
    if (IsEmptyText(data_, "SecurePrintUserID") && !IsSecurePrintUserIDFromLoginName(data_)) {
      CCstMessage_07_forNullUserID(data_, library_, parent_).ShowFor("JobType", job_type);
      return Reopen(kSecurePrintDialog, "EDT_D002_SecurePrintUserID");
    }
    std::u16string passcode;
    if (data_->GetCurrentOptionW("SecurePrintPasscode", passcode) != S_OK) passcode.clear();
    const int minimum = GetMinDigitPasscode(data_);
    // With a minimum of 4, a passcode of 3 characters is refused and one of 4 passes; with a
    // minimum of 0 an empty passcode passes too.
    if (CharacterCount(passcode) >= static_cast<std::size_t>(minimum)) return true;
    CCstMessage_55(data_, library_, parent_).ShowFor("SecurePrintPasscode", minimum);
    return Reopen(kSecurePrintDialog, "EDT_D002_SecurePrintPasscode");
  }

  bool CheckForm() {
    if (!IsEmptyText(data_, "FormName")) return true;
    CCstMessage_41(data_, library_, parent_, "FormName").Show();
    return Reopen(kFormDialog, "EDT_D047_FormName");
  }

  // Opens the dialog for the correction; the check has failed.
  bool Reopen(const char* dialog, const char* focus) {
    OpenJobTypeDialog(data_, owner_, parent_, dialog, focus);
    return false;
  }

  IDataMgr* data_;
  CSystemUIInfo* owner_;
  HWND parent_;
  std::u16string library_;
};

}  // namespace

bool CheckJobTypeSettings(IDataMgr* data_mgr, CSystemUIInfo* owner, HWND parent) {
  // Without a data manager there is nothing to check, and the settings count as valid.
  if (!data_mgr) return true;
  return CJobTypeCheck(data_mgr, owner, parent).Run();
}

void OpenJobTypeDialog(IDataMgr* data_mgr, CSystemUIInfo* owner, HWND parent, const std::string& dialog_name,
                       const std::string& focus_item) {
  if (!data_mgr) return;
  // With no owner to ask, the dialog is created as if permission were given.
  const bool permission = owner ? owner->HasPermission() : true;
  std::unique_ptr<CDspDlg> dialog = CDspCreator().CreateDialog(owner, data_mgr, permission, dialog_name);
  if (!dialog) return;
  dialog->SetParentWindow(parent);
  dialog->SetFocusItem(focus_item);
  const bool held = dialog_name == kSecurePrintDialog || dialog_name == kSamplePrintDialog;
  // The job-type command needs both a sample or secure print dialog and a current job type that is
  // the held default; otherwise the plain command runs. The local pointer keeps the dialog alive
  // until Execute returns.
  if (held && IsDefaultHeldJobType(data_mgr)) {
    CUICmd_OpenDlg_JobType(dialog.get(), data_mgr, dialog_name).Execute();
  } else {
    CUICmd_OpenDlg(dialog.get(), data_mgr).Execute();
  }
}

}  // namespace Qvpf
