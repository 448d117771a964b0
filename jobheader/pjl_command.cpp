/*
 * Turns a job's options into the lines of a print job header and checks the text fields that go
 * into them. Build stores the dialect, page language and line ending and then runs a command's
 * Make, whose Write calls depend on those three, so they belong inside Make. The option readers
 * report failure instead of raising it, which lets a command skip a line or fall back on a
 * default. The text checks work either on UTF-16 text or on bytes of the ANSI code page, as chosen
 * once when the command is constructed. A value that could break its line is dropped without
 * notice.
 */
#include "jobheader/pjl_command.h"

#include <cstring>

#include "common/code_page_conversion.h"
#include "jobheader/job_text.h"
#include "platform/codepage.h"

namespace Qvpf {

// A row holds field id, flags, minimum and maximum length. The row with id 0 ends the searches in
// SetTextFieldLimit and CheckTextField, so new rows go before it. A minimum of 0 switches the
// too-short test off.
const std::vector<TextFieldRule>& BuiltInTextFieldRules() {
  static const std::vector<TextFieldRule> kRules = {
      {kFieldHostName, 0x8000F, 0, 32}, {kFieldJobOwner, 0xC000F, 0, 32},        {kFieldDocName, 0xE000F, 0, 64},
      {kFieldJobName, 0xE000F, 0, 64},  {kFieldDocNameComment, 0xE000F, 0, 260}, {0, 0, 0, 0},
  };
  return kRules;
}

namespace {

// These are the Shift-JIS lead byte ranges, fixed whatever the code page; the gap from 0xA0 to
// 0xDF holds single-byte characters such as half-width katakana.
bool IsTableLeadByte(BYTE b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The strict length test: passes when the length is at most the maximum.
bool FitsStrictly(std::size_t length, WORD maximum, int& code) {
  if (length <= maximum) return true;
  code = kCheckTooLong;
  return false;
}

}  // namespace

// Blank means nothing but spaces, counting the Shift-JIS full-width space 81 40 unless
// kRuleSingleByteClasses is set. The bytes 20 81 40 are thus blank, and with that flag they are
// not. Empty text returns 0, that is, not blank.
DWORD IsBlankAnsi(const std::string& text, DWORD flags) {
  if (text.empty()) return 0;
  const bool dbcs = (flags & kRuleSingleByteClasses) == 0;
  for (std::size_t i = 0; i < text.size();) {
    BYTE b = static_cast<BYTE>(text[i]);
    if (b == 0x20) {
      ++i;
      continue;
    }
    if (dbcs && IsTableLeadByte(b)) {
      // A lead byte at the very end has no partner to compare, so the text counts as not blank.
      if (i + 1 >= text.size()) return 0;
      if (b == 0x81 && static_cast<BYTE>(text[i + 1]) == 0x40) {
        i += 2;
        continue;
      }
    }
    return 0;
  }
  return 0x10000;
}

// Applies the rules in a fixed order: strict length, cut, maximum, blank, minimum. Lengths are
// bytes. Empty text fails with code still kCheckNone, so callers must go by the return value and
// not by the code.
bool CheckAnsiText(std::string& text, DWORD flags, WORD minimum, WORD maximum, int& code, UINT code_page) {
  code = kCheckNone;
  if (text.empty()) return false;
  // The strict test gives the final answer; the cut, blank and minimum rules are not applied after
  // it.
  if (flags & kRuleStrictLength) return FitsStrictly(text.size(), maximum, code);
  if (flags & kRuleCut) {
    if (text.size() > maximum) text.resize(maximum);
    if ((flags & kRuleKeepDbcsWhole) && maximum >= 1) {
      // A double-byte character cut in half loses its lead byte too; the
      // lead bytes are those of the text's code page (a single-byte code
      // page has none).
      bool lead = false;
      // The scan starts at the front because a trail byte can have a lead byte's value, so the
      // last byte alone proves nothing. In code page 932 the bytes 41 82 A0 82 read as single,
      // lead, trail, lead; the last is unpaired and is removed, leaving three.
      for (char c : text) lead = lead ? false : IsDBCSLeadByteEx(code_page, static_cast<BYTE>(c)) != FALSE;
      if (lead) text.pop_back();
    }
    if (text.empty()) return false;
  }
  // A maximum of 0 means no limit at this point, whereas with kRuleCut it empties the text and
  // fails above.
  if (maximum >= 1 && text.size() > maximum) {
    code = kCheckTooLong;
    return false;
  }
  if ((flags & 0xFFFF) && (flags & kRuleNotBlank) && IsBlankAnsi(text, flags)) {
    code = kCheckBadCharacter;
    return false;
  }
  if (minimum >= 1 && text.size() < minimum) {
    code = kCheckTooShort;
    return false;
  }
  return true;
}

// Converts the text to the active code page and tests the resulting bytes. Text that yields no
// bytes, such as empty text, passes, and code is set only on refusal.
bool IsPrintableAnsi(const std::u16string& text, int& code) {
  const UINT acp = GetACP();
  int size = WideCharToMultiByte(acp, WC_NO_BEST_FIT_CHARS, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  if (size <= 0) return true;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(acp, WC_NO_BEST_FIT_CHARS, text.c_str(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  for (std::size_t i = 0; i < bytes.size();) {
    BYTE b = static_cast<BYTE>(bytes[i]);
    if (IsDBCSLeadByteEx(acp, b)) {
      // A double-byte character is accepted whole. Its trail byte must be skipped, since on its
      // own it could fall into the refused range.
      i += 2;
      continue;
    }
    // Refuses control characters and everything from 0x7F to 0xA0, so a tab fails, as does the
    // euro sign, 0x80 in code page 1252.
    if (!((b >= 0x20 && b <= 0x7E) || b >= 0xA1)) {
      code = kCheckBadCharacter;
      return false;
    }
    ++i;
  }
  return true;
}

// Lengths here are UTF-16 units, not the bytes finally written: 64 units can take up to 192 bytes
// in UTF-8. The maximum acts only through the strict or the cut rule.
bool CheckTextUtf8(std::u16string& text, DWORD flags, WORD minimum, WORD maximum, int& code) {
  code = kCheckNone;
  if ((flags & kRuleNotEmpty) && text.empty()) {
    code = kCheckEmpty;
    return false;
  }
  if (flags & kRuleStrictLength) return FitsStrictly(text.size(), maximum, code);
  if (flags & kRuleCut) {
    TruncateToCharCount(text, maximum, true);
    if (text.size() > maximum) text.clear();  // a cut to 0 units
    if (text.empty()) {
      code = kCheckEmpty;
      return false;
    }
  }
  if (!IsPrintableAnsi(text, code)) return false;
  if ((flags & kRuleNotBlank) && IsBlankText(text)) {
    code = kCheckBadCharacter;
    return false;
  }
  if (minimum >= 1 && text.size() < minimum) {
    code = kCheckTooShort;
    return false;
  }
  return true;
}

// Checks the text in the form it will have in the ANSI code page, so lengths are bytes and a
// maximum of 64 holds 32 double-byte characters. A character that the code page cannot represent
// fails the field, and so does empty text, which converts to no bytes.
bool CheckTextAnsi(std::u16string& text, DWORD flags, WORD minimum, WORD maximum, int& code) {
  code = kCheckNone;
  BOOL used_default = FALSE;
  int size =
      WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, &used_default);
  if (size <= 0 || used_default) {
    code = kCheckBadCharacter;
    return false;
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  if (!CheckAnsiText(bytes, flags, minimum, maximum, code, GetACP())) return false;
  // Any cut was made on the bytes, so the caller's text is rebuilt from them to match. A result
  // longer than the original is not taken over.
  std::u16string back = AnsiToWide(bytes);
  if (back.size() <= text.size()) text = back;
  return true;
}

// A control character such as a line feed would end the line early and let the rest be read as
// another command, and a quote would close a quoted value. Bytes from 0x80 up pass, as UTF-8 and
// double-byte text need them.
bool IsSafeLineValue(const std::string& value, bool quoted) {
  for (char c : value) {
    // Where char is signed, a byte such as 0xE3 would be negative and fail the test below without
    // this cast.
    BYTE b = static_cast<BYTE>(c);
    if (b < 0x20 || b == 0x7F || (quoted && b == '"')) return false;
  }
  return true;
}

// The rules are copied, so a limit changed on one command does not touch the shared table.
// IsOption needs manager_, which the initializer list has already set.
CPJLCommand::CPJLCommand(IDeviceModelMgr* manager, CJobOwnerInfo* job_info)
    : manager_(manager), job_info_(job_info), rules_(BuiltInTextFieldRules()) {
  utf8_ = IsOption("pfsst_PJLUTF8", "On");
}

void CPJLCommand::Make(std::string&) {}

// The members are set before Make because the Write methods read them. A null booklet_count keeps
// the pointer from before; one that is passed in is stored and must stay valid while the command
// uses it.
std::string CPJLCommand::Build(int dialect, int pdl_kind, std::int32_t* booklet_count) {
  dialect_ = dialect;
  pdl_kind_ = pdl_kind;
  line_end_ = pdl_kind == kPdlPostScript ? "\r\n" : "\n";
  if (booklet_count) booklet_count_ = booklet_count;
  std::string out;
  Make(out);
  return out;
}

// Missing job information or an unlisted name counts as a normal print job.
int CPJLCommand::GetJobType() const {
  if (!job_info_) return kJobNormal;
  static const std::pair<const char*, int> kTypes[] = {{"NormalPrint", kJobNormal},
                                                       {"SecurePrint", kJobSecure},
                                                       {"SamplePrint", kJobSample},
                                                       {"DelayedPrint", kJobDelayed},
                                                       {"Fax", kJobFax},
                                                       {"SaveToMailBox", kJobMailbox},
                                                       {"Form", kJobForm}};
  std::string text = job_info_->GetString(kJoiJobType);
  for (const auto& [name, type] : kTypes) {
    if (text == name) return type;
  }
  return kJobNormal;
}

// False covers a missing manager and a failed read as well as a different value, so it does not
// prove that another keyword is set.
bool CPJLCommand::IsOption(const char* feature, const char* keyword) const {
  std::string value;
  return manager_ && SUCCEEDED(manager_->GetOptionString(feature, value)) && value == keyword;
}

// If the option cannot be read, the first DefaultOption value of the feature stands in for it.
bool CPJLCommand::GetOptionOrDefault(const char* feature, std::string& value) const {
  if (!manager_) return false;
  if (SUCCEEDED(manager_->GetOptionString(feature, value))) return true;
  std::vector<std::string> values;
  if (SUCCEEDED(manager_->GetFeatureAttributeValues(feature, "DefaultOption", values)) && !values.empty()) {
    value = values.front();
    return true;
  }
  return false;
}

// The string is emptied on failure, so commands can reuse one variable for several options without
// seeing an old keyword.
bool CPJLCommand::ReadOption(const char* feature, std::string& keyword) const {
  keyword.clear();
  if (manager_ && SUCCEEDED(manager_->GetOptionString(feature, keyword))) return true;
  keyword.clear();
  return false;
}

// The caller's variable changes only on success, so its starting value serves as the default, as
// with Copies starting at 1.
bool CPJLCommand::ReadInt(const char* feature, int& value) const {
  int read = 0;
  if (!manager_ || FAILED(manager_->GetOptionInt(feature, read))) return false;
  value = read;
  return true;
}

// A result of 0 can also mean that the attribute could not be read.
int CPJLCommand::FeatureAttributeInt(const char* feature, const char* attribute) const {
  std::vector<std::string> values;
  if (!manager_ || FAILED(manager_->GetFeatureAttributeValues(feature, attribute, values))) return 0;
  return FirstValueAsInt(values);
}

bool CPJLCommand::IsFaxOrForm() const {
  const int type = GetJobType();
  return type == kJobFax || type == kJobForm;
}

bool CPJLCommand::SetTextFieldLimit(WORD field_id, WORD maximum) {
  for (auto& rule : rules_) {
    if (rule.field_id == 0) break;
    if (rule.field_id == field_id) {
      rule.maximum = maximum;
      return true;
    }
  }
  return false;
}

// The same maximum counts UTF-16 units in UTF-8 mode and bytes otherwise. A field without a rule
// is refused with kCheckNone.
bool CPJLCommand::CheckTextField(WORD field_id, std::u16string& text, int& code) const {
  code = kCheckNone;
  for (const auto& rule : rules_) {
    if (rule.field_id == 0) break;
    if (rule.field_id == field_id) {
      return utf8_ ? CheckTextUtf8(text, rule.flags, rule.minimum, rule.maximum, code)
                   : CheckTextAnsi(text, rule.flags, rule.minimum, rule.maximum, code);
    }
  }
  return false;
}

bool CPJLCommand::IsAccountingEnabled() const {
  std::string value;
  return manager_ && SUCCEEDED(manager_->GetOptionString("AccountingSystem", value)) && value != "None";
}

bool CPJLCommand::UsesBillingID() const {
  if (IsOption("AccountingSystem", "UseTool")) return false;
  return IsOption("AccountIDSelection", "BillingID") || IsOption("AccountIDSelection", "UseAll");
}

// The buffer must hold kAccountRecordSize bytes. It is cleared again after a failed call, so no
// partly filled record reaches the caller.
void CPJLCommand::AccountBlob(BYTE* record) const {
  std::memset(record, 0, kAccountRecordSize);
  if (!job_info_ || !job_info_->GetAccountBlob(record)) std::memset(record, 0, kAccountRecordSize);
}

bool CPJLCommand::UsesAccountPopup() const {
  BYTE record[kAccountRecordSize];
  AccountBlob(record);
  return (AccountFlags(record) & kAccFlagPopup) != 0;
}

// Five options must match first. After that the application must either leave the colour alone, or
// specify it while AppSpecifiedColorWhenOutputColorGray is Off; if ApplicationSpecifyDmColor
// cannot be read, the answer is false.
bool CPJLCommand::IsBlackAndWhiteFree() const {
  if (!IsOption("UseBlackAndWhiteFreeMode", "On") || !IsOption("pfsst_DeviceType", "MF") ||
      !IsOption("AccountingSystem", "Standard") || !IsOption("AccountIDSelection", "UserID_AccountID") ||
      !IsOption("OutputColorOnUiSetting", "Gray")) {
    return false;
  }
  if (IsOption("ApplicationSpecifyDmColor", "Off")) return true;
  return IsOption("ApplicationSpecifyDmColor", "On") && IsOption("AppSpecifiedColorWhenOutputColorGray", "Off");
}

// Follows the same flag as CheckTextField, so text is written in the encoding it was checked for.
std::string CPJLCommand::LineText(const std::u16string& value) const {
  return utf8_ ? WideToUtf8(value) : WideToAnsi(value);
}

// Tests neither dialect nor characters; that is left to the caller.
void CPJLCommand::WriteRaw(std::string& out, const std::string& text) const {
  out += text;
  out += line_end_;
}

// Writes nothing in the short dialect, which has no SET lines here.
void CPJLCommand::WriteSet(std::string& out, const char* key, const std::string& value, bool quoted) const {
  if (dialect_ != kDialectSet && dialect_ != kDialectJobAttr) return;
  if (!IsSafeLineValue(value, quoted)) return;
  out += "@PJL SET ";
  out += key;
  out += quoted ? "=\"" + value + "\"" : "=" + value;
  out += line_end_;
}

void CPJLCommand::WriteSetWide(std::string& out, const char* key, const std::u16string& value) const {
  WriteSet(out, key, LineText(value), true);
}

// The short dialect writes the text bare, so a quote may stay in it. The JOBATTR form wraps the
// text in quotes and therefore refuses one.
void CPJLCommand::WriteJobAttrText(std::string& out, const std::string& text) const {
  if (text.empty()) return;
  if (dialect_ == kDialectShort) {
    if (!IsSafeLineValue(text, false)) return;
    WriteRaw(out, text);
  } else if (dialect_ == kDialectJobAttr) {
    if (!IsSafeLineValue(text, true)) return;
    WriteRaw(out, "@PJL SET JOBATTR=\"" + text + "\"");
  }
}

// Code PBBW with value 2100 becomes @PBBW=2100 in the short dialect and @PJL SET
// JOBATTR="@PBBW=2100" in the other; kDialectSet writes nothing. An empty value is still written,
// unlike empty text in WriteJobAttrText.
void CPJLCommand::WriteJobAttr(std::string& out, const char* code, const std::string& value) const {
  if (dialect_ == kDialectShort) {
    if (!IsSafeLineValue(value, false)) return;
    WriteRaw(out, std::string("@") + code + "=" + value);
  } else if (dialect_ == kDialectJobAttr) {
    if (!IsSafeLineValue(value, true)) return;
    WriteRaw(out, std::string("@PJL SET JOBATTR=\"@") + code + "=" + value + "\"");
  }
}

void CPJLCommand::WriteJobAttrWide(std::string& out, const char* code, const std::u16string& value) const {
  WriteJobAttr(out, code, LineText(value));
}

}  // namespace Qvpf
