// The base of the PJL header commands: the settings and job-owner block they
// read, the dialect and line end of their lines, the line writers, the job
// type, the option tests, the account conditions and the text-field rules.
//
// Values are inserted into the lines as they are, never escaped.  A value
// that would change what the line says (a control byte 0x00-0x1F or 0x7F,
// or a double quote where the line quotes the value) makes the writer leave
// the whole line out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devmodel/idevice_model_mgr.h"
#include "jobheader/job_owner_info.h"

namespace Qvpf {

// Dialects of the lines.
inline constexpr int kDialectNone = 0;
inline constexpr int kDialectShort = 1;    // "@CODE=value"
inline constexpr int kDialectSet = 2;      // "@PJL SET KEY=value"
inline constexpr int kDialectJobAttr = 3;  // "@PJL SET JOBATTR=\"@CODE=value\"" beside SET lines

// PDL kinds.
inline constexpr int kPdlPostScript = 0;
inline constexpr int kPdlPcl = 1;
inline constexpr int kPdlPlw = 2;

// Job types.
enum JobType : int {
  kJobNormal = 0,
  kJobSecure = 1,
  kJobSample = 2,
  kJobDelayed = 3,
  kJobFax = 4,
  kJobMailbox = 5,
  kJobForm = 6,
};

// Text-field rules.
struct TextFieldRule {
  WORD field_id;
  DWORD flags;
  WORD minimum;
  WORD maximum;
};
inline constexpr WORD kFieldHostName = 1;
inline constexpr WORD kFieldJobOwner = 2;
inline constexpr WORD kFieldDocName = 7;
inline constexpr WORD kFieldJobName = 8;
inline constexpr WORD kFieldDocNameComment = 9;

inline constexpr DWORD kRuleNotEmpty = 0x80000;
inline constexpr DWORD kRuleNotBlank = 0x40000;
inline constexpr DWORD kRuleCut = 0x20000;
inline constexpr DWORD kRuleStrictLength = 0x10000;
inline constexpr DWORD kRuleSingleByteClasses = 0x0010;
inline constexpr DWORD kRuleKeepDbcsWhole = 0x0008;

// Check codes.
inline constexpr int kCheckNone = 0;
inline constexpr int kCheckBadCharacter = 1;
inline constexpr int kCheckTooShort = 2;
inline constexpr int kCheckTooLong = 3;
inline constexpr int kCheckEmpty = 4;

// The built-in rules, ending with field id 0.
const std::vector<TextFieldRule>& BuiltInTextFieldRules();

// The checks of narrow (ANSI) and wide text under a rule; `text` may be cut.
// The narrow text is in `code_page`, whose lead bytes keep a double-byte
// character whole when the text is cut.
bool CheckAnsiText(std::string& text, DWORD flags, WORD minimum, WORD maximum, int& code, UINT code_page);
bool CheckTextUtf8(std::u16string& text, DWORD flags, WORD minimum, WORD maximum, int& code);
bool CheckTextAnsi(std::u16string& text, DWORD flags, WORD minimum, WORD maximum, int& code);
// 0x10000 when `text` is non-empty and only blanks (0x20 and 0x81 0x40).
DWORD IsBlankAnsi(const std::string& text, DWORD flags);
bool IsPrintableAnsi(const std::u16string& text, int& code);

// True when no byte of `value` is a control byte, nor a double quote when
// `quoted`.
bool IsSafeLineValue(const std::string& value, bool quoted);

// A row of a command's value table: a setting's option keyword and the
// printer word it stands for.
struct KeywordValue {
  const char* keyword;
  const char* value;
};

// The value of `keyword` in a table (compared exactly), or null.
template <std::size_t N>
const char* FindKeywordValue(const KeywordValue (&table)[N], std::string_view keyword) {
  for (const auto& entry : table) {
    if (keyword == entry.keyword) return entry.value;
  }
  return nullptr;
}

class CPJLCommand {
 public:
  CPJLCommand(IDeviceModelMgr* manager, CJobOwnerInfo* job_info);
  CPJLCommand(const CPJLCommand&) = delete;
  CPJLCommand& operator=(const CPJLCommand&) = delete;
  virtual ~CPJLCommand() = default;

  // Appends the command's lines; the base appends nothing.
  virtual void Make(std::string& out);

  std::string Build(int dialect, int pdl_kind, std::int32_t* booklet_count = nullptr);

  int GetJobType() const;
  bool IsOption(const char* feature, const char* keyword) const;
  bool GetOptionOrDefault(const char* feature, std::string& value) const;
  // The feature's current option keyword; false (and an empty text) when the
  // feature cannot be read.
  bool ReadOption(const char* feature, std::string& keyword) const;
  // The feature's current option as an integer; false when it cannot be read.
  bool ReadInt(const char* feature, int& value) const;
  // The first value of a feature's attribute read as a decimal number, or 0.
  int FeatureAttributeInt(const char* feature, const char* attribute) const;
  bool IsFaxOrForm() const;
  // Evaluates a constraint macro of the description (with no argument) into
  // `list`, adding to what it holds; false when it cannot be evaluated.
  bool EvaluateMacro(const char* macro, std::vector<std::string>& list) const;

  // Job attribute or SET line `code` with the table's value for the
  // feature's keyword; nothing (false) for an unread feature or a keyword
  // outside the table.
  template <std::size_t N>
  bool WriteMappedJobAttr(std::string& out, const char* feature, const char* code,
                          const KeywordValue (&table)[N]) const {
    std::string keyword;
    if (!ReadOption(feature, keyword)) return false;
    const char* value = FindKeywordValue(table, keyword);
    if (value) WriteJobAttr(out, code, value);
    return value != nullptr;
  }
  template <std::size_t N>
  bool WriteMappedSet(std::string& out, const char* feature, const char* key, const KeywordValue (&table)[N]) const {
    std::string keyword;
    if (!ReadOption(feature, keyword)) return false;
    const char* value = FindKeywordValue(table, keyword);
    if (value) WriteSet(out, key, value, false);
    return value != nullptr;
  }
  bool SetTextFieldLimit(WORD field_id, WORD maximum);
  bool CheckTextField(WORD field_id, std::u16string& text, int& code) const;

  // Account conditions.
  bool IsAccountingEnabled() const;
  bool UsesBillingID() const;
  bool UsesAccountPopup() const;
  bool IsBlackAndWhiteFree() const;

  // Line writers.
  void WriteSet(std::string& out, const char* key, const std::string& value, bool quoted) const;
  void WriteSetWide(std::string& out, const char* key, const std::u16string& value) const;
  void WriteJobAttrText(std::string& out, const std::string& text) const;
  void WriteJobAttr(std::string& out, const char* code, const std::string& value) const;
  void WriteJobAttrWide(std::string& out, const char* code, const std::u16string& value) const;
  // A fixed line followed by the line end.
  void WriteRaw(std::string& out, const std::string& text) const;

  int dialect() const { return dialect_; }
  int pdl_kind() const { return pdl_kind_; }
  const std::string& line_end() const { return line_end_; }
  bool utf8() const { return utf8_; }

 protected:
  // The account record, all zero when the block holds none.
  void AccountBlob(BYTE* record) const;
  // The wide text in the line's byte form: UTF-8 with the switch on, else the
  // ANSI code page ("?" for a character it cannot hold).
  std::string LineText(const std::u16string& value) const;

  IDeviceModelMgr* manager_;
  CJobOwnerInfo* job_info_;
  int dialect_ = kDialectJobAttr;
  int pdl_kind_ = kPdlPostScript;
  std::int32_t* booklet_count_ = nullptr;
  std::string line_end_ = "\r\n";
  bool utf8_ = false;
  std::vector<TextFieldRule> rules_;
};

}  // namespace Qvpf
