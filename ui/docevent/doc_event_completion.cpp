// The completion of a job at STARTDOCPOST, once the printing system has made
// the job: a form print on a shared network printer is confirmed, the
// job-owner block gets the job identifier, the output destination and the
// accounting tool's answers, the job is reported to the job monitor; after
// the render data the account web page may open and two customer-specific
// names are checked.
#include <cstring>

#include "common/code_page_conversion.h"
#include "common/printer_info.h"
#include "common/text_transform.h"
#include "constraints/cst_numbered_messages.h"
#include "jobheader/text_checks.h"
#include "platform/shell.h"
#include "platform/spooler.h"
#include "platform/user.h"
#include "settings/finishing_rules.h"
#include "ui/docevent/doc_event.h"
#include "ui/shell/sheet/job_monitor_client.h"
#include "ui/shell/sheet/model_data_context.h"

namespace Qvpf {
namespace {

constexpr UINT kMailboxNumberSuffixId = 26100;

bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

// The job type and mode are tested first, so the printer is queried only for a form job in step.
// Both attributes must be set; a printer that is merely shared, or one whose information cannot be
// read, gives false.
bool CDocEvent::IsSharedFormPrint() {
  if (job_owner_.GetString(kJoiJobType) != "Form" || doc_mode_ != kDocModeInStep) return false;
  PrinterInfoHolder info(printer_, 5);
  if (!info.Load()) return false;
  const DWORD attributes = info.As<PRINTER_INFO_5W>()->Attributes;
  return (attributes & PRINTER_ATTRIBUTE_SHARED) && (attributes & PRINTER_ATTRIBUTE_NETWORK);
}

// True lets the job go on, which is the answer for a job this does not concern. A PCL form is
// refused after message 104; with another PDL the user may go on from message 44, and the job then
// continues only if the rendering side accepts the escape.
bool CDocEvent::ConfirmFormOnSharedPrinter() {
  if (!IsSharedFormPrint()) return true;
  CModelDataContext context(description_, &manager_);
  std::string pdl;
  if (context.data()->GetCurrentOption("PDLKind", pdl) != S_OK) return false;
  if (pdl == "PCL") {
    CCstMessage_104(context.data(), context.string_library(), context.parent()).Show();
    return false;
  }
  if (CCstMessage_44(context.data(), context.string_library(), context.parent()).Show() == IDCANCEL) return false;
  const std::int32_t on = 1;
  return Escape(kPlwEscDisableFormFile, &on, sizeof on, nullptr, 0) > 0;
}

// Reads the output method from the user's own default devmode (level 9), not from the job's. A
// missing devmode or unreadable option returns before the job owner or the manager is touched.
void CDocEvent::ApplyDefaultMailboxBin() {
  PrinterInfoHolder info(printer_, 9);
  if (!info.Load() || !info.As<PRINTER_INFO_9W>()->pDevMode) return;
  const DEVMODEW* source = info.As<PRINTER_INFO_9W>()->pDevMode;
  const DWORD size = source->dmSize + source->dmDriverExtra;
  // GetOptionFromDevmode takes a writable pointer, so it works on a copy rather than on the
  // printer information's buffer.
  std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(source), reinterpret_cast<const BYTE*>(source) + size);
  const char* read = nullptr;
  if (manager_.GetOptionFromDevmode(reinterpret_cast<DEVMODEW*>(copy.data()), size, "OutputMethod", &read) != S_OK ||
      !read)
    return;
  const std::string method = read;
  job_owner_.SetString(kJoiOutputMethod, method);
  ApplyMailboxOutputBin(&manager_, method);
}

// The text goes into the kJoiFormName entry whatever the job type is, so that entry can hold a
// mailbox, a form name, an output method or a bin. An option that cannot be read leaves it empty.
void CDocEvent::SetOutputDestination() {
  const std::string type = job_owner_.GetString(kJoiJobType);
  std::u16string text;
  auto option_name = [&](const char* feature) {
    std::string option;
    std::u16string name;
    if (manager_.GetOptionString(feature, option) == S_OK) manager_.GetOptionDisplayNameW(feature, option, name, 0);
    return name;
  };
  if (type == "SaveToMailBox") {
    std::u16string number, name;
    manager_.GetOptionW("MailboxNumber", number);
    if (manager_.GetFeatureDisplayNameW("MailboxNumber", name)) {
      CModelDataContext context(description_, &manager_);
      std::u16string suffix;
      context.data()->LoadResourceString(context.string_library(), kMailboxNumberSuffixId, suffix);
      // The label precedes the number appended below; without a display name the number stands
      // alone.
      text = RemoveAccelerator(name) + suffix;
    }
    text += number;
  } else if (type == "Form") {
    manager_.GetOptionW("FormName", text);
  } else if (driver_kind_ == 1) {
    text = option_name("OutputMethod");
  } else {
    // Runs before OutputBin is read, so a bin set through the manager is the one named.
    if (IsOption("MailboxTray", "True") || IsOption("MailboxTray", "10bin") || IsOption("MailboxTray", "4bin"))
      ApplyDefaultMailboxBin();
    text = option_name("OutputBin");
  }
  job_owner_.SetWideString(kJoiFormName, text);
}

// The job identifier is written only where the entry already has the DWORD type. The tool's
// details go in last, so no later step here overwrites them.
void CDocEvent::CompleteJobOwnerBlock(DWORD job_id) {
  if (accounting_tool_used_) MarkAccountFromTool(job_owner_);
  SetOutputDestination();
  if (job_owner_.GetType(kJoiJobId) == kJoiTypeDword) job_owner_.SetBytes(kJoiJobId, &job_id, sizeof job_id);
  job_owner_.FillJobEnvironment(printer_);
  if (accounting_tool_used_) PutToolDetailsInAccount(job_owner_, tool_details_);
}

bool CDocEvent::IsJobMonitorApplicable() {
  return !(job_owner_.GetString(kJoiJobType) == "Form" && IsOption("PDLKind", "PCL"));
}

void CDocEvent::ReportJobToMonitor() {
  if (!IsCapabilitySupported(&manager_, "CapSupport_JOBWAT")) return;
  // Loaded and released at once, just to learn whether the library is there; the record below
  // brings its own loader.
  OrnlibDll* probe = OrnlibLoader_Init();
  if (!probe) return;
  OrnlibLoader_Uninit(probe);
  if (!IsJobMonitorApplicable() || !IsOption("UseJobWatcher", "On")) return;
  JobMonitorRecord record;
  InitJobMonitorRecord(record);
  FillJobMonitorRecord(record, job_owner_, &manager_);
  // Without a loader nothing is committed, and only a commit that leaves the result at 1 is sent.
  // The reset runs in either case.
  if (record.loader) CommitJobMonitorRecord(record);
  if (record.set_result() == 1) OrnlibLoader_Send(record.loader);
  ResetJobMonitorRecord(record);
}

// Has to run before doc_started_ is set. An unreadable setting, no accounting system or a billing
// identifier means that no page opens.
bool CDocEvent::LaunchAccountWebPage() {
  if (doc_started_) return false;
  std::string system, selection;
  std::u16string url;
  if (manager_.GetOptionString("AccountingSystem", system) != S_OK || system == "None") return false;
  if (manager_.GetOptionString("AccountIDSelection", selection) != S_OK || selection == "BillingID") return false;
  if (manager_.GetOptionW("SpecifyURL", url) != S_OK) return false;
  // Only a web address opens (the setting travels in devmodes).
  if (!StartsWithNoCase(url, u"http://") && !StartsWithNoCase(url, u"https://")) return false;
  url += u"?qvid=";
  std::u16string id;
  BYTE blob[kAccountRecordSize] = {};
  DWORD flags = 0;
  // Without an account record the flags stay 0 and the job's user name is used. When several flags
  // are set, the popup's name goes before the one from the tool or entered by the user.
  if (job_owner_.GetType(kJoiAccountRecord) == kJoiTypeRecord && job_owner_.GetAccountBlob(blob))
    flags = AccountFlags(blob);
  if (flags & kAccFlagPopup) {
    id = AccountText(blob, kAccPopupJobOwnerName);
  } else if (flags & (kAccFlagOutsideTool | kAccFlagEnteredName)) {
    id = AccountText(blob, kAccJobOwnerName);
  } else {
    job_owner_.GetValueAsWide(kJoiUserName, id, 256);
  }
  if (id.empty() || id == u"UnknownUser") return false;
  const std::string encoded = UrlEncode(WideToUtf8(id));
  // Widens byte by byte, which is right only while UrlEncode returns plain ASCII.
  url += std::u16string(encoded.begin(), encoded.end());
  const auto answer = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", url.c_str(), u"", u"", SW_SHOW));
  // ShellExecuteW reports success with a value above 32; smaller values are error codes.
  return answer > 32;
}

// A setting that cannot be read counts as a failed check.
bool CDocEvent::CheckCustomerName(const char* setting) {
  std::u16string text;
  if (manager_.GetOptionW(setting, text) != S_OK) return false;
  return CCheckStringCode(&manager_, setting).CheckText(text, 0);
}

INT CDocEvent::CompleteJob() {
  // Comes first so that a refused form job is neither completed nor reported to the monitor, whose
  // record is filled from the finished job-owner block.
  if (!ConfirmFormOnSharedPrinter()) return -1;
  CompleteJobOwnerBlock(job_id_);
  ReportJobToMonitor();
  return 1;
}

INT CDocEvent::FinishStartedJob() {
  if (!IsOption("pfsst_RQ4520", "On")) return 1;
  // The second name is not checked when the first fails. By this time the render data has been
  // sent, so -1 reports the failure but does not hold the data back.
  return CheckCustomerName("TKRBName") && CheckCustomerName("MLWSName") ? 1 : -1;
}

}  // namespace Qvpf
