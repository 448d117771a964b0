// Accounting, held-job and user-name commands, and the domain identifier.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/string_codec.h"
#include "jobheader/job_text.h"
#include "jobheader/pjl_commands.h"
#include "jobheader/text_checks.h"
#include "platform/timeapi.h"

namespace Qvpf {

namespace {

// Used twice: a stored override whose size is above it is passed over, and it is the limit given
// to GetOverrideString.
constexpr std::size_t kOverrideBufferSize = 130;

// Writes override `id` under `code` when the application set it.
bool WriteOverrideAttr(const CPJLCommand& command, const CJobOwnerInfo* job_info, std::string& out, DWORD id,
                       const char* code) {
  // An oversized override counts as not set instead of being cut, so the caller falls back on its
  // other source.
  if (!job_info || job_info->GetValueSize(id) > kOverrideBufferSize) return false;
  std::u16string text;
  if (!job_info->GetOverrideString(id, text, kOverrideBufferSize)) return false;
  command.WriteJobAttrWide(out, code, text);
  return true;
}

}  // namespace

bool CPJLCommand_ACID::WriteAccountIdOverride(std::string& out) {
  return WriteOverrideAttr(*this, job_info_, out, kJoiOverrideAccountId, "ACID");
}

bool CPJLCommand_ACID::WriteAccountPasswordOverride(std::string& out) {
  return WriteOverrideAttr(*this, job_info_, out, kJoiOverrideAccountPassword, "ACEP");
}

// ID and password are settled separately, so an overridden ID can go out with the record's
// password. The record's password depends on the record's own billing ID being present, even when
// the ID sent came from an override; the password itself may be empty.
void CPJLCommand_ACID::Make(std::string& out) {
  if (!IsAccountingEnabled() || !UsesBillingID() || GetJobType() == kJobFax) return;
  BYTE record[kAccountRecordSize];
  AccountBlob(record);
  const bool popup = UsesAccountPopup();
  const std::u16string billing = AccountText(record, popup ? kAccPopupBillingId : kAccBillingId);
  if (!WriteAccountIdOverride(out) && !billing.empty()) WriteJobAttrWide(out, "ACID", billing);
  if (!WriteAccountPasswordOverride(out) && !billing.empty()) {
    WriteJobAttrWide(out, "ACEP", AccountText(record, popup ? kAccPopupBillingPassword : kAccBillingPassword));
  }
}

bool CPJLCommand_JOAU::WriteOverride(std::string& out) {
  return WriteOverrideAttr(*this, job_info_, out, kJoiOverrideJobOwner, "JOAU");
}

void CPJLCommand_JOAU::Make(std::string& out) {
  if (!IsAccountingEnabled() || IsBlackAndWhiteFree()) return;
  if (WriteOverride(out)) return;
  WriteFromAccount(out);
}

// Picks the name by precedence: the popup's name, then the stored owner name if either flag is
// set, and last the login name. The final argument tells WriteJobOwner which kind it gets, as the
// two kinds fail differently there.
void CPJLCommand_JOAU::WriteFromAccount(std::string& out) {
  BYTE record[kAccountRecordSize];
  AccountBlob(record);
  if (UsesAccountPopup()) {
    WriteJobOwner(out, AccountText(record, kAccPopupJobOwnerName), false);
    return;
  }
  const DWORD flags = AccountFlags(record);
  if ((flags & kAccFlagOutsideTool) || (flags & kAccFlagEnteredName)) {
    WriteJobOwner(out, AccountText(record, kAccJobOwnerName), false);
    return;
  }
  std::u16string user;
  if (job_info_) job_info_->GetValueAsWide(kJoiUserName, user, 514);
  WriteJobOwner(out, user, true);
}

// A login name that fails the check leaves JOAU out altogether, whereas an entered name that fails
// is replaced by "UnknownUser". With billing IDs the real name is not sent in either case.
void CPJLCommand_JOAU::WriteJobOwner(std::string& out, std::u16string text, bool login_name) {
  std::vector<std::string> values;
  // Without a *MaxLength value from the description there is no limit to set, and JOAU is left
  // out.
  if (!manager_ || FAILED(manager_->GetOptionAttributeValues("PJLInfo", "JOAU", "*MaxLength:", values)) ||
      values.empty()) {
    return;
  }
  // The limit has to be in place before CheckTextField runs on the same field below.
  if (!SetTextFieldLimit(kFieldJobOwner, static_cast<WORD>(FirstValueAsInt(values)))) return;
  const bool billing = IsOption("AccountIDSelection", "BillingID");
  int code = 0;
  const bool checked = CheckTextField(kFieldJobOwner, text, code);
  if (login_name) {
    if (!checked || text == u"UnknownUser") return;
    WriteJobAttrWide(out, "JOAU", billing ? u"UnknownUser" : text);
    return;
  }
  if (!checked || billing) {
    WriteJobAttrWide(out, "JOAU", u"UnknownUser");
    return;
  }
  // Only entered names reach this second check against the description's rules for JOAU; login
  // names have returned above.
  CCheckStringCode rules(manager_, "PJLInfo", "JOAU");
  WriteJobAttrWide(out, "JOAU", rules.CheckText(text, 0) ? text : u"UnknownUser");
}

bool CPJLCommand_JOEP::WriteOverride(std::string& out) {
  return WriteOverrideAttr(*this, job_info_, out, kJoiOverrideJobOwnerPassword, "JOEP");
}

void CPJLCommand_JOEP::Make(std::string& out) {
  if (!IsAccountingEnabled() || IsBlackAndWhiteFree()) return;
  if (WriteOverride(out)) return;
  WriteFromAccount(out);
}

// With billing IDs the attribute is still sent, but empty, and the account record is not read. An
// override has already been handled in Make and so wins over the billing case.
void CPJLCommand_JOEP::WriteFromAccount(std::string& out) {
  if (IsOption("AccountIDSelection", "BillingID")) {
    WriteJobAttrWide(out, "JOEP", u"");
    return;
  }
  BYTE record[kAccountRecordSize];
  AccountBlob(record);
  WriteJobAttrWide(out, "JOEP", AccountText(record, UsesAccountPopup() ? kAccPopupJobOwnerPassword
                                                                       : kAccJobOwnerPassword));
}

bool CPJLCommand_DAID::WriteOverride(std::string& out) {
  return WriteOverrideAttr(*this, job_info_, out, kJoiOverrideDomainId, "DAID");
}

void CPJLCommand_DAID::Make(std::string& out) {
  if (!IsAccountingEnabled() || IsBlackAndWhiteFree()) return;
  if (WriteOverride(out)) return;
  if (IsOption("AccountIDSelection", "BillingID")) {
    WriteJobAttrWide(out, "DAID", u"");
    return;
  }
  BYTE record[kAccountRecordSize];
  AccountBlob(record);
  WriteJobAttrWide(out, "DAID", AccountText(record, UsesAccountPopup() ? kAccPopupAccountId : kAccAccountId));
}

// Unlike JOAU, JOEP and DAID, this command tries no override first. With billing IDs it sends an
// empty value.
void CPJLCommand_JOAD::Make(std::string& out) {
  if (!IsAccountingEnabled() || IsBlackAndWhiteFree()) return;
  BYTE record[kAccountRecordSize];
  AccountBlob(record);
  if (IsOption("AccountIDSelection", "BillingID")) {
    WriteJobAttrWide(out, "JOAD", u"");
    return;
  }
  WriteJobAttrWide(out, "JOAD", AccountText(record, UsesAccountPopup() ? kAccPopupDomainId : kAccDomainId));
}

// Job types not listed write nothing. The short dialect expresses holds as job attributes instead
// of SET lines, and has no output for mailbox jobs.
void CPJLCommand_HOLD::Make(std::string& out) {
  switch (GetJobType()) {
    case kJobSecure:
      WriteSecurePrint(out);
      break;
    case kJobSample:
      if (dialect_ == kDialectShort) {
        WriteJobAttr(out, "ACPR", "PROOF");
      } else {
        WriteSet(out, "HOLD", "PROOF", false);
      }
      break;
    case kJobDelayed:
      WriteDelayedPrint(out);
      break;
    case kJobMailbox:
      if (dialect_ != kDialectShort) WriteMailbox(out);
      break;
    default:
      break;
  }
}

// The passcode is held in scrambled, encoded form. The short dialect decodes it for EPWD; the
// other sends it as stored under HOLDENCRYPTKEY. Without a passcode only the hold itself is
// written.
void CPJLCommand_HOLD::WriteSecurePrint(std::string& out) {
  const std::string passcode = job_info_ ? job_info_->GetString(kJoiSecurePasscode) : std::string();
  if (dialect_ == kDialectShort) {
    WriteJobAttr(out, "ACPR", "CONFIDENTIAL");
    if (!passcode.empty()) WriteJobAttr(out, "EPWD", DecodeBase64AndUnscramble(passcode));
    return;
  }
  WriteSet(out, "HOLD", "STORE", false);
  if (!passcode.empty()) {
    WriteSet(out, "HOLDTYPE", "PRIVATE", false);
    WriteSet(out, "HOLDENCRYPTKEY", passcode, true);
  }
}

void CPJLCommand_HOLD::WriteDelayedPrint(std::string& out) {
  int value = 0;
  if (!manager_ || FAILED(manager_->GetOptionInt("DelayedPrintTime", value))) return;
  // The option packs the hour in the second byte and the minute in the lowest: 0x0E1E is 14:30.
  const int hour = (value >> 8) & 0xFF;
  const int minute = value & 0xFF;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  SYSTEMTIME when = now;
  // A time already past today means tomorrow. At 23:50, a setting of 00:10 compares 10 with 1430
  // and moves on a day; the current minute itself still counts as today.
  if (hour * 60 + minute < now.wHour * 60 + now.wMinute) {
    FILETIME file{};
    SystemTimeToFileTime(&now, &file);
    std::uint64_t t = (static_cast<std::uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
    // FILETIME counts units of 100 ns, so one day is 86400 times 10,000,000. Adding it to the
    // joined 64-bit value carries into the high half, and converting back rolls month and year
    // over, as on 31 December.
    t += 86400ULL * 10000000ULL;
    file.dwLowDateTime = static_cast<DWORD>(t);
    file.dwHighDateTime = static_cast<DWORD>(t >> 32);
    FileTimeToSystemTime(&file, &when);
  }
  char text[64];
  // Only the date comes from the clock; hour and minute are the option's own values.
  std::snprintf(text, sizeof(text), "%4d:%02d:%02d:%02d:%02d", when.wYear, when.wMonth, when.wDay, hour, minute);
  WriteJobAttr(out, "PRTM", text);
}

void CPJLCommand_HOLD::WriteMailbox(std::string& out) {
  WriteSet(out, "HOLD", "BOXSTORE", false);
  std::u16string password;
  if (manager_ && SUCCEEDED(manager_->GetOptionW("MailboxPassword", password)) && !password.empty()) {
    WriteSet(out, "HOLDTYPE", "PRIVATE", false);
    // The mailbox password is scrambled and encoded here, whereas the secure passcode already
    // arrives in that form.
    WriteSet(out, "BOXENCRYPTKEY", ScrambleAndEncodeBase64(LineText(password)), true);
  }
  std::string number;
  if (manager_ && SUCCEEDED(manager_->GetOptionString("MailboxNumber", number)) && !number.empty()) {
    WriteSet(out, "BOXNUMBER", number, false);
  }
}

void CPJLCommand_USERNAME::Make(std::string& out) {
  const int type = GetJobType();
  if (type == kJobSecure || type == kJobSample) WriteUserName(out);
}

// A user ID given for the secure job comes first and skips all the option tests below. It goes out
// as ACID in the short dialect and as USERNAME otherwise.
void CPJLCommand_USERNAME::WriteUserName(std::string& out) {
  const std::string user_id = job_info_ ? job_info_->GetString(kJoiSecureUserId) : std::string();
  if (!user_id.empty()) {
    if (dialect_ == kDialectShort) {
      WriteJobAttr(out, "ACID", user_id);
    } else {
      WriteSet(out, "USERNAME", user_id, true);
    }
    return;
  }
  if (!IsOption("pfsst_AccountingType", "Simple") && !IsOption("pfsst_OEM", "Morvel")) return;
  // A secure job without a user ID sends the login name only if the option asks for it; sample
  // jobs are not held to this.
  if (GetJobType() == kJobSecure && !IsOption("SpecifySecurePrintUserID", "LoginName")) return;
  const std::string user = job_info_ ? job_info_->GetString(kJoiUserName) : std::string();
  if (!user.empty()) {
    WriteSet(out, "USERNAME", user, true);
  } else {
    // Once the option tests have passed, USERNAME is always written, with this placeholder when
    // the job has no user name.
    WriteSetWide(out, "USERNAME", u"UnknownUser");
  }
}

}  // namespace Qvpf
