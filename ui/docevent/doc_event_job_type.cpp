// The job-type steps of STARTDOC: the print type is resolved and what it
// needs is asked where it is missing (the fax destination, the secure-print
// entries, the accounting tool or the user-details dialog, then the mailbox,
// form, job owner and billing entries).  A failed check shows its message and
// fails the application's StartDoc; a cancel by the user also sets
// ERROR_PRINT_CANCELLED.
#include <algorithm>
#include <cstring>
#include <vector>

#include "constraints/cst_handler.h"
#include "constraints/cst_numbered_messages.h"
#include "features/feature_computed_default.h"
#include "features/preconfig_info.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/security.h"
#include "platform/sync.h"
#include "platform/user.h"
#include "platform/window.h"
#include "settings/customize_info.h"
#include "settings/log_enabler.h"
#include "settings/rule_helpers.h"
#include "ui/docevent/doc_event.h"
#include "ui/shell/commands/user_details.h"
#include "ui/shell/display/page_services.h"
#include "ui/shell/sheet/model_data_context.h"
#include "ui/shell/sheet/pc_fax_handler_proxy.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {
namespace {

// The folder part of a path, with its last backslash.
std::u16string FolderOf(const std::u16string& path) {
  // "C:\Temp\fax.txt" gives "C:\Temp\"; a name without a backslash gives an empty string.
  const std::size_t slash = path.find_last_of(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// The full path of a name ("/" read as "\\", "." and ".." resolved, as the
// file calls read it); empty when it cannot be made.
std::u16string FullPathOf(const std::u16string& path) {
  WCHAR buffer[MAX_PATH + 1] = {};
  const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH + 1, buffer, nullptr);
  // When the buffer is too small, GetFullPathNameW returns the size it needs, which is above
  // MAX_PATH, and the buffer holds no usable path.
  return n == 0 || n > MAX_PATH ? std::u16string() : std::u16string(buffer, n);
}

}  // namespace

// The sources are tried in order: an option enforced by the preconfiguration, then the current
// setting. An enforced or locked type is returned without looking at the device; any other type
// falls back to "NormalPrint" when its storage or fax module is missing. "SecurePrint" with
// neither "HardDisk" nor "RamDisk" at "True" becomes "NormalPrint", for example. False means that
// the setting could not be read.
bool CDocEvent::ResolvePrintType(std::string& type) {
  // Cleared first so that an answer from an earlier call does not linger; CheckSecurePrintEntries
  // and RunJobTypeChecks read it later.
  print_type_enforced_ = false;
  CPreConfigInfo preconfig(printer_, nullptr);
  if (preconfig.FindEnforcedOption("JobType", type)) {
    print_type_enforced_ = true;
    return true;
  }
  if (manager_.GetOptionString("JobType", type) != S_OK) return false;
  if (CCustomizeInfo(&manager_).IsLocked("JobType")) {
    print_type_enforced_ = true;
    return true;
  }
  const bool disk = IsOption("HardDisk", "True");
  bool kept = true;
  if (type == "SaveToMailBox") kept = disk;
  if (type == "DelayedPrint" || type == "SamplePrint" || type == "SecurePrint")
    kept = disk || IsOption("RamDisk", "True");
  if (type == "Fax") kept = IsOption("FaxModule", "True") || IsOption("FaxKit2", "True");
  if (!kept) type = "NormalPrint";
  return true;
}

// Stores the type in the job-owner record, from which the later steps read it instead of resolving
// it again.
void CDocEvent::SetPrintType() {
  std::string type;
  if (!ResolvePrintType(type)) type = "NormalPrint";
  job_owner_.SetString(kJoiJobType, type);
}

// Takes the fax text from the file named by the setting, so that RunAccountingTool can skip the
// fax dialog. False at any point means that the dialog is needed after all.
bool CDocEvent::TakeOneTimeFaxFile() {
  std::u16string name;
  if (manager_.GetOptionW("FileNameOneTime", name) != S_OK || name.empty()) return false;
  // Only a regular file of a drive path: no device, pipe, UNC or "\\?\" path
  // (the setting travels in devmodes).
  if (name.size() < 3 || name[1] != u':' || name[2] != u'\\') return false;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
    return false;
  HANDLE file =
      CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool taken = false;
  const DWORD size = GetFileSize(file, nullptr);
  // An empty file is refused, and so is one that reaches the buffer size. The failure value of
  // GetFileSize is the largest DWORD, so it fails the upper test too.
  if (size >= 1 && size < kFaxTextBufferSize) {
    std::string text(size, '\0');
    DWORD read = 0;
    // A short read counts as a failure, so a partly read destination list is not used.
    if (ReadFile(file, text.data(), size, &read, nullptr) && read == size) {
      job_owner_.SetString(kJoiFaxLines, text);
      taken = true;
    }
  }
  // Closed before the delete below, because the file was opened without delete sharing and
  // DeleteFileW would fail on it.
  CloseHandle(file);
  // The file goes only when it lies directly in the user's temporary folder,
  // as the full paths say ("Temp\\../x" lies outside it).
  std::u16string temp;
  if (taken && FindTempFolder(temp) && !temp.empty()) {
    // Both sides of the comparison end in a backslash. With the temporary folder "C:\Temp\",
    // "C:\Temp\a.txt" is deleted, while "C:\Temp\sub\a.txt" has the folder "C:\Temp\sub\" and
    // stays.
    if (temp.back() != u'\\') temp += u'\\';
    const std::u16string folder = FolderOf(FullPathOf(name));
    if (!folder.empty() && plat::EqualsNoCase(folder, FullPathOf(temp))) DeleteFileW(name.c_str());
  }
  return taken;
}

// Runs the newest fax dialog that the proxy offers and stores the destinations it returns in the
// job-owner record. `cancelled` lets the caller tell a cancel by the user from another failure, as
// both return false.
bool CDocEvent::PrepareFaxJob(IDataMgr* data, HWND parent, bool& cancelled) {
  CPrintingUIInfo info(manager_.GetPrinterHandle());
  CPcFaxHandlerProxy proxy(&info, data);
  std::string text;
  const bool cover_sheet = IsCapabilitySupported(&manager_, "CapSupport_ENABLE_FAX_COVER_SHEET");
  // The cover sheet goes into a member, because the proxy is gone when this method returns and
  // SendRenderData adds the sheet later. The plain RunStartDocFax call takes no sink.
  const PcFaxCoverSheetSink keep = [this](const void* answer) {
    CopyPcFaxCoverSheetInfo(&fax_cover_sheet_, static_cast<const PcFaxCoverSheetInfo*>(answer));
  };
  int result = 0;
  if (proxy.binding().StartDocFaxEx3) {
    result =
        proxy.RunStartDocFaxEx3(parent, text, keep, cancelled, cover_sheet, NeedsUserDetailsDialog(&manager_, "Form"));
  } else if (cover_sheet) {
    result = proxy.RunStartDocFaxEx(parent, text, keep, cancelled);
  } else {
    result = proxy.RunStartDocFax(parent, text, cancelled);
  }
  if (result != 1) return false;
  if (IsCapabilitySupported(&manager_, "CapSupport_JOBWAT")) {
    // The first two lines move into entries of their own and the rest stays in the list:
    // "A\nB\nC\nD" gives "A", "B" and "C\nD".
    for (DWORD entry : {kJoiFaxLine1, kJoiFaxLine2}) {
      const std::size_t feed = text.find('\n');
      if (feed == std::string::npos) {
        job_owner_.SetString(entry, text);
      } else {
        job_owner_.SetString(entry, text.substr(0, feed));
        text.erase(0, feed + 1);
      }
    }
  }
  job_owner_.SetString(kJoiFaxLines, text);
  return true;
}

// A secure print needs the user ID in all cases; a sample print needs it only when neither the
// simple accounting type nor the one named OEM value is set.
bool CDocEvent::NeedsSecurePrintUserId(IDataMgr* data, const std::string& type) {
  if (type == "SecurePrint") return true;
  if (type != "SamplePrint") return false;
  return !IsCurrentOption(data, "pfsst_AccountingType", "Simple") && !IsCurrentOption(data, "pfsst_OEM", "Morvel");
}

// Checks the user ID first and then the passcode. An option that cannot be read fails the check
// without a message. The passcode length matters only for "SecurePrint".
bool CDocEvent::CheckSecurePrintEntries(IDataMgr* data, const std::u16string& library, HWND parent) {
  const std::string type = job_owner_.GetString(kJoiJobType);
  if (NeedsSecurePrintUserId(data, type)) {
    std::u16string user;
    if (data->GetCurrentOptionW("SecurePrintUserID", user) != S_OK) return false;
    if (user.empty() && !IsSecurePrintUserIDFromLoginName(data)) {
      CCstMessage_107(data, library, parent).Show();
      return false;
    }
  }
  if (type == "SecurePrint") {
    std::u16string passcode;
    if (data->GetCurrentOptionW("SecurePrintPasscode", passcode) != S_OK) return false;
    // With a minimum of 4, the passcode "123" is too short. An enforced type leaves no way out, so
    // the job fails; otherwise message 78 offers to go on as a normal print.
    if (static_cast<int>(passcode.size()) < GetMinDigitPasscode(data)) {
      if (print_type_enforced_) {
        CCstMessage_79(data, library, parent).Show();
        return false;
      }
      if (CCstMessage_78(data, library, parent).Show() != IDOK) return false;
      // The change is made in the record, so RunAccountingTool sees "NormalPrint" when it reads
      // the type again for the user-details question.
      job_owner_.SetString(kJoiJobType, "NormalPrint");
    }
  }
  return true;
}

// In splwow64, a window that belongs to a 32-bit process is replaced by null, so the dialogs open
// without a parent. When the process cannot be opened or asked, the window is kept.
HWND CDocEvent::JobTypeParentWindow(HWND parent) {
  if (!parent || !IsInSplwow64()) return parent;
  DWORD process_id = 0;
  GetWindowThreadProcessId(parent, &process_id);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (!process) return parent;
  BOOL wow64 = FALSE;
  const bool thirty_two = IsWow64Process(process, &wow64) && wow64;
  CloseHandle(process);
  return thirty_two ? nullptr : parent;
}

// Runs the questions in a fixed order: print type, fax destination, secure-print entries, then
// accounting. Each step starts only while the result is still 1, so the user sees no further
// dialog after a failure.
INT CDocEvent::RunAccountingTool() {
  // Comes first, as the steps below read the job type from the record that this call fills.
  SetPrintType();
  CModelDataContext context(description_, &manager_);
  IDataMgr* data = context.data();
  const HWND parent = JobTypeParentWindow(context.parent());
  INT result = 1;
  const std::string type = job_owner_.GetString(kJoiJobType);
  if (type == "Fax" && !TakeOneTimeFaxFile()) {
    bool cancelled = false;
    if (!PrepareFaxJob(data, parent, cancelled)) {
      // Only a real cancel sets the error here; another fax failure leaves the last error as it
      // is.
      if (cancelled) SetLastError(ERROR_PRINT_CANCELLED);
      result = -1;
    }
  }
  // Every failure of this check is reported as a cancellation, including an option that could not
  // be read.
  if (result == 1 && !CheckSecurePrintEntries(data, context.string_library(), parent)) {
    SetLastError(ERROR_PRINT_CANCELLED);
    result = -1;
  }
  if (result != 1) return result;
  std::string system;
  if (manager_.GetOptionString("AccountingSystem", system) != S_OK) return result;
  // "UseTool" without the accounting component asks nothing and lets the job go on.
  if (system == "UseTool" && ProbeAccountingComponent()) {
    int cancelled = 0;
    accounting_tool_used_ = RunAccountToolDialog(tool_details_, cancelled);
    if (!accounting_tool_used_) {
      if (cancelled) SetLastError(ERROR_PRINT_CANCELLED);
      result = -1;
    }
  } else if (system == "Standard" && NeedsUserDetailsDialog(&manager_, job_owner_.GetString(kJoiJobType))) {
    CCstHandler constraints(description_, &manager_);
    data->SetConstraintHandler(&constraints);
    const int answer = ShowUserDetailsDialog(data, context.string_library(), parent);
    // The constraint handler is a local of this block, so the data manager must let go of it
    // before the block ends.
    data->SetConstraintHandler(nullptr);
    // Only the answer 2 stops the job; any other lets it continue.
    if (answer == 2) {
      SetLastError(ERROR_PRINT_CANCELLED);
      result = -1;
    }
  }
  return result;
}

// Validates the entries without changing them. It reads the job type from the record, so
// SetPrintType must have run before. The first entry that fails shows its message and ends the
// checks with -1.
INT CDocEvent::RunJobTypeChecks() {
  CModelDataContext context(description_, &manager_);
  IDataMgr* data = context.data();
  const std::u16string& library = context.string_library();
  const HWND parent = context.parent();
  const std::string type = job_owner_.GetString(kJoiJobType);
  auto wide = [&](const char* feature) {
    std::u16string value;
    // An option that cannot be read counts as empty, so the checks below treat it as not filled
    // in.
    if (manager_.GetOptionW(feature, value) != S_OK) value.clear();
    return value;
  };
  if (type == "SaveToMailBox") {
    if (wide("MailboxNumber") == u"0") {
      CCstMessage_108(data, library, parent).Show();
      return -1;
    }
    if (IsOption("RetrieveDocType", "Manual") && wide("RetrieveDocName").empty()) {
      CCstMessage_109(data, library, parent).Show();
      return -1;
    }
  }
  // A missing form name stops the job only when the type is enforced.
  if (type == "Form" && print_type_enforced_ && wide("FormName").empty()) {
    CCstMessage_110(data, library, parent).Show();
    return -1;
  }
  const bool admin = IsOption("AccountMode", "Administrator");
  // The owner and billing checks below apply only while the account popup of the current mode is
  // "Off"; otherwise the job passes here.
  if (!IsOption(admin ? "AccountPopup_Admin" : "AccountPopup_User", "Off")) return 1;
  // The mode chooses between the administrator and the user features, and without "EnterName" the
  // login name is taken. An empty owner is accepted when billing or account IDs identify the job,
  // or when no accounting ID is selected.
  const char* owner_feature = IsOption(admin ? "SpecifyJobOwnerName_Admin" : "SpecifyJobOwnerName_User", "EnterName")
                                  ? (admin ? "JobOwnerName_Admin" : "JobOwnerName_User")
                                  : "JobOwnerName_LoginName";
  if (wide(owner_feature).empty() && !IsOption("AccountIDSelection", "BillingID") &&
      !IsOption("SelectAccountingID", "AccountID") && !IsOption("SelectAccountingID", "None")) {
    CCstMessage_75(data, library, parent).Show();
    return -1;
  }
  const char* password_feature = admin ? "BillingIDPassword_Admin" : "BillingIDPassword_User";
  // The password length is checked only when a billing ID is entered. With a minimum of 4, a
  // password of 3 characters shows message 55 and fails.
  if (!IsOption("AccountIDSelection", "UserID_AccountID") &&
      !wide(admin ? "BillingID_Admin" : "BillingID_User").empty()) {
    std::string digits;
    manager_.GetOptionString("MinDigitPasscode", digits);
    // strtol gives 0 for text without digits, and then no password is too short.
    const long minimum = std::strtol(digits.c_str(), nullptr, 10);
    if (static_cast<long>(wide(password_feature).size()) < minimum) {
      CCstMessage_55(data, library, parent).ShowFor(password_feature, minimum);
      return -1;
    }
  }
  return 1;
}

}  // namespace Qvpf
