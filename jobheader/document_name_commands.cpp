// Document-name commands and the comments of PCL jobs.
#include <cstdio>
#include <vector>

#include "common/code_page_conversion.h"
#include "jobheader/job_text.h"
#include "jobheader/pjl_commands.h"
#include "jobheader/text_checks.h"
#include "platform/codepage.h"
#include "platform/timeapi.h"

namespace Qvpf {

namespace {

// Room for 261 UTF-16 units of two bytes each, 522 bytes in all; the size is passed on in bytes,
// not characters.
constexpr std::size_t kDocNameBufferBytes = 261 * 2;

// Fits the document name of entry 2 to the printer's rules for `code`
// ("ACNA" with rule 7, "JOBNAME" with rule 8); false when it may not be
// written.
bool FitDocumentName(CPJLCommand& command, IDeviceModelMgr* manager, const CJobOwnerInfo* job_info,
                     const char* code, WORD field_id, std::u16string& name) {
  // Printer-only devices have their own length rule, unless the option says they follow the MF
  // rules. In that case the limits come from MFPJLInfo_Ponly and the byte check further down is
  // dropped.
  const bool printer_only = command.IsOption("pfsst_DeviceType", "Printer");
  const bool same_as_mf = printer_only && command.IsOption("pfsst_PJLDocNameSameAsMF_Ponly", "True");
  const char* rules_feature = same_as_mf ? "MFPJLInfo_Ponly" : "PJLInfo";
  std::vector<std::string> values;
  if (!manager || FAILED(manager->GetOptionAttributeValues(rules_feature, code, "*MaxLength:", values)) ||
      values.empty()) {
    return false;
  }
  const WORD maximum = static_cast<WORD>(FirstValueAsInt(values));
  // The limit must be set before CheckTextField is called for the same field below.
  if (!command.SetTextFieldLimit(field_id, maximum)) return false;
  name.clear();
  if (job_info) job_info->GetValueAsWide(kJoiDocumentName, name, kDocNameBufferBytes);
  if (command.utf8()) {
    // An empty name ends here for UTF-8 jobs only. In other jobs it goes on to the checks, so a
    // caller that needs text must test for it, as CPJLCommand_JOBNAME::Make does.
    if (name.empty()) return false;
  } else {
    UINT code_page = GetSettingsCodePage(manager);
    if (code_page == 0) code_page = GetACP();
    // With no output buffer the call just returns the number of bytes needed. The length is passed
    // explicitly, so no terminator is counted.
    int length = WideCharToMultiByte(code_page, 0, name.c_str(), static_cast<int>(name.size()), nullptr, 0, nullptr,
                                     nullptr);
    // A count of 0 means a failed conversion, except for an empty name, where it is expected.
    if (length <= 0 && !name.empty()) return false;
    // The limit is compared in bytes: 20 characters of two bytes each need 40 and are refused
    // under a limit of 32. The name is refused, not shortened.
    if (printer_only && !same_as_mf && length > maximum) return false;
  }
  // A line break would end the PJL line early. This test covers ACNA alone.
  if (std::string(code) == "ACNA" && name.find_first_of(u"\r\n") != std::u16string::npos) return false;
  int check = 0;
  if (!command.CheckTextField(field_id, name, check)) return false;
  if (command.IsOption("pfsst_FeatureSet", "QV")) {
    CCheckStringCode rules(manager, rules_feature, code);
    if (!rules.CheckText(name, 0)) return false;
  }
  return true;
}

}  // namespace

// An override name goes first and skips the checks of FitDocumentName. If it is too large for the
// buffer or cannot be read, the document name is used instead.
void CPJLCommand_ACNA::Make(std::string& out) {
  if (job_info_ && job_info_->GetValueSize(kJoiOverrideDocumentName) <= kDocNameBufferBytes) {
    std::u16string text;
    if (job_info_->GetOverrideString(kJoiOverrideDocumentName, text, kDocNameBufferBytes)) {
      WriteJobAttrWide(out, "ACNA", text);
      return;
    }
  }
  std::u16string name;
  if (FitDocumentName(*this, manager_, job_info_, "ACNA", kFieldDocName, name)) WriteJobAttrWide(out, "ACNA", name);
}

// Written just for secure, sample, delayed and mailbox jobs.
void CPJLCommand_JOBNAME::Make(std::string& out) {
  const int type = GetJobType();
  if (type != kJobSecure && type != kJobSample && type != kJobDelayed && type != kJobMailbox) return;
  std::u16string name;
  // A name typed for retrieval takes the place of the document name. It is checked against the
  // PJLInfo rules on all feature sets, whereas FitDocumentName applies the string rules for "QV"
  // alone.
  if (IsOption("RetrieveDocType", "Manual")) {
    if (manager_) manager_->GetOptionW("RetrieveDocName", name);
    CCheckStringCode rules(manager_, "PJLInfo", "JOBNAME");
    if (!rules.CheckText(name, 0)) return;
  } else if (!FitDocumentName(*this, manager_, job_info_, "JOBNAME", kFieldJobName, name)) {
    return;
  }
  if (name.empty()) return;
  // The short dialect carries this name in the ACNA attribute instead of a JOBNAME line.
  if (dialect_ == kDialectShort) {
    WriteJobAttrWide(out, "ACNA", name);
  } else {
    WriteSetWide(out, "JOBNAME", name);
  }
}

void CPJLCommand_MDOC::Make(std::string& out) {
  const int type = GetJobType();
  if (type == kJobFax || type == kJobForm) return;
  std::string number;
  if (manager_ && SUCCEEDED(manager_->GetOptionString("NumberInSequence", number))) WriteJobAttr(out, "MDOC", number);
}

void CPJLCommand_CommentDateTime::Make(std::string& out) {
  if (pdl_kind_ != kPdlPcl || GetJobType() == kJobForm) return;
  SYSTEMTIME now{};
  // The clock is read once for both lines, so date and time belong to the same moment even around
  // midnight.
  GetLocalTime(&now);
  char text[32];
  std::snprintf(text, sizeof(text), "%02d/%02d/%04d", now.wMonth, now.wDay, now.wYear);
  WriteRaw(out, std::string("@PJL COMMENT DATE=") + text);
  std::snprintf(text, sizeof(text), "%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
  WriteRaw(out, std::string("@PJL COMMENT TIME=") + text);
}

void CPJLCommand_CommentDocName::Make(std::string& out) {
  if (pdl_kind_ != kPdlPcl || GetJobType() == kJobForm) return;
  std::u16string name;
  if (job_info_) job_info_->GetValueAsWide(kJoiDocumentName, name, kDocNameBufferBytes);
  int code = 0;
  if (!CheckTextField(kFieldDocNameComment, name, code)) return;
  // The comment has no rules of its own and borrows those of ACNA.
  CCheckStringCode rules(manager_, "PJLInfo", "ACNA");
  if (!rules.CheckText(name, 0)) return;
  const std::string text = LineText(name);
  // The test is made on the converted text, because that is what goes into the line; a name that
  // fails drops the whole comment.
  if (!IsSafeLineValue(text, false)) return;
  WriteRaw(out, "@PJL COMMENT DNAME=" + text);
}

}  // namespace Qvpf
