/*
 * Decides whether entered text may be used for a device setting, and whether a file is an
 * acceptable RGB ICC profile. The text rules are hexadecimal byte lists read from the device model
 * once, on construction; a list that is absent stays empty. CheckText then either compares UTF-16
 * units and ASCII bytes, or converts the text to the settings code page and walks its single-byte
 * and double-byte characters. The profile check works on the path length and the fixed file
 * header, and leaves its reason in a status field.
 */
#include "jobheader/text_checks.h"

#include <cstdlib>

#include "common/code_page_conversion.h"
#include "common/qv_file.h"
#include "jobheader/job_text.h"
#include "platform/codepage.h"

namespace Qvpf {

// Joins the bytes of all the values into one list, reading each comma-separated piece as
// hexadecimal: "20,7E" gives 0x20 and 0x7E. A piece without a hexadecimal number adds nothing, and
// a larger number keeps its low byte, so "1FF" gives 0xFF.
std::vector<BYTE> ParseRuleBytes(const std::vector<std::string>& values) {
  std::vector<BYTE> bytes;
  for (const std::string& value : values) {
    std::size_t start = 0;
    // The bound includes the size because a trailing comma leaves start there; substr then yields
    // an empty piece, which is skipped.
    while (start <= value.size()) {
      std::size_t comma = value.find(',', start);
      std::string piece = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      const char* begin = piece.c_str();
      char* end = nullptr;
      unsigned long number = std::strtoul(begin, &end, 16);
      if (end != begin) bytes.push_back(static_cast<BYTE>(number & 0xFF));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return bytes;
}

CCheckStringCode::CCheckStringCode(IDeviceModelMgr* manager, const std::string& feature)
    : manager_(manager), feature_(feature) {
  Load();
}

CCheckStringCode::CCheckStringCode(IDeviceModelMgr* manager, const std::string& feature, const std::string& option)
    : manager_(manager), feature_(feature), option_(option) {
  Load();
}

// Reads the option's own attributes when an option was named, else the feature's. A failed read
// counts as an empty list.
void CCheckStringCode::Load() {
  if (!manager_) return;
  auto read = [&](const char* attribute) {
    std::vector<std::string> values;
    HRESULT hr = option_.empty()
                     ? manager_->GetFeatureAttributeValues(feature_.c_str(), attribute, values)
                     : manager_->GetOptionAttributeValues(feature_.c_str(), option_.c_str(), attribute, values);
    return SUCCEEDED(hr) ? ParseRuleBytes(values) : std::vector<BYTE>{};
  };
  sb_ranges_ = read("*MinMaxSb:");
  db_ranges_ = read("*MinMaxDb:");
  unicode_ranges_ = read("*MinMaxUnicode:");
  sb_inhibit_ = read("*InhibitCharsSb:");
  db_inhibit_ = read("*InhibitCharsDb:");
}

// The list holds inclusive low and high pairs, and an odd last byte is ignored. An empty list
// matches nothing, so callers that treat "no ranges" as "no limit" must test for that first.
bool CCheckStringCode::InSingleByteRange(BYTE b) const {
  for (std::size_t i = 0; i + 1 < sb_ranges_.size(); i += 2) {
    if (b >= sb_ranges_[i] && b <= sb_ranges_[i + 1]) return true;
  }
  return false;
}

bool CCheckStringCode::IsInhibitedSingle(BYTE b) const {
  for (BYTE c : sb_inhibit_) {
    if (c == b) return true;
  }
  return false;
}

// Text must pass two tests: each UTF-16 unit against the Unicode ranges, then each ASCII byte
// against the single-byte rules. Either test is skipped when its ranges are empty.
bool CCheckStringCode::CheckUnicode(const std::u16string& text) const {
  if (!unicode_ranges_.empty() && !text.empty()) {
    for (char16_t unit : text) {
      if (unicode_ranges_.size() % 4 != 0) return false;
      bool found = false;
      for (std::size_t i = 0; i + 3 < unicode_ranges_.size(); i += 4) {
        // Four bytes make one range, high byte first: 00,20,00,7E covers 0x0020 to 0x007E. The
        // halves of a surrogate pair are compared separately.
        unsigned low = (unicode_ranges_[i] << 8) | unicode_ranges_[i + 1];
        unsigned high = (unicode_ranges_[i + 2] << 8) | unicode_ranges_[i + 3];
        if (unit >= low && unit <= high) found = true;
      }
      if (!found) return false;
    }
  }
  std::string utf8 = WideToUtf8(text);
  if (utf8.empty() || sb_ranges_.empty()) return true;
  for (char c : utf8) {
    BYTE b = static_cast<BYTE>(c);
    // In UTF-8, bytes from 0x80 up occur just inside multi-byte characters, which the single-byte
    // rules do not cover.
    if (b >= 0x80) continue;
    if (!InSingleByteRange(b) || IsInhibitedSingle(b)) return false;
  }
  return true;
}

namespace {

// The bytes hold a double-byte character of the code page.
bool HoldsLeadByte(UINT code_page, const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (IsDBCSLeadByteEx(code_page, static_cast<BYTE>(bytes[i]))) return true;
  }
  return false;
}

}  // namespace

// Mode 1 refuses double-byte characters, and mode 0 alone can take the UTF-8 route. Empty text is
// accepted.
bool CCheckStringCode::CheckText(const std::u16string& text, int mode) const {
  UINT code_page = GetSettingsCodePage(manager_);
  if (code_page == 0) code_page = GetACP();
  if (IsPjlUtf8Setting(manager_) && mode == 0) return CheckUnicode(text);
  int size = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, text.c_str(), static_cast<int>(text.size()), nullptr,
                                 0, nullptr, nullptr);
  if (size <= 0) return true;
  BOOL used_default = FALSE;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // Without WC_NO_BEST_FIT_CHARS a similar-looking character could be substituted without setting
  // used_default, and the loss would go unnoticed.
  WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, text.c_str(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, &used_default);
  // A character the code page cannot carry would be lost in the job, and a
  // single-byte entry never takes a double-byte one: both are refused
  // whether or not the feature has range rules.
  if (used_default) return false;
  if (mode == 1 && HoldsLeadByte(code_page, bytes)) return false;
  // Past this point both kinds of character need ranges of their own, since an empty list matches
  // nothing in the loop.
  if (sb_ranges_.empty() && (db_ranges_.empty() || mode == 1)) return true;
  for (std::size_t i = 0; i < bytes.size();) {
    BYTE b = static_cast<BYTE>(bytes[i]);
    if (IsDBCSLeadByteEx(code_page, b)) {
      if (mode == 1) return false;
      if (db_ranges_.size() % 4 != 0) return false;
      // A lead byte at the very end is paired with 0. Bytes 0x81 0x40 become 0x8140, which lies
      // within a rule of 81,40,9F,FC.
      BYTE trail = i + 1 < bytes.size() ? static_cast<BYTE>(bytes[i + 1]) : 0;
      unsigned value = (b << 8) | trail;
      bool found = false;
      for (std::size_t r = 0; r + 3 < db_ranges_.size(); r += 4) {
        unsigned low = (db_ranges_[r] << 8) | db_ranges_[r + 1];
        unsigned high = (db_ranges_[r + 2] << 8) | db_ranges_[r + 3];
        if (value >= low && value <= high) found = true;
      }
      if (!found) return false;
      for (std::size_t r = 0; r + 1 < db_inhibit_.size(); r += 2) {
        if (db_inhibit_[r] == b && db_inhibit_[r + 1] == trail) return false;
      }
      // Steps over the trail byte too, so that it is not tested as a single-byte character.
      i += 2;
      continue;
    }
    if (!InSingleByteRange(b) || IsInhibitedSingle(b)) return false;
    ++i;
  }
  return true;
}

namespace {

// ICC profiles store numbers high byte first; shifting gives the same result on any host byte
// order.
DWORD BigEndian32(const BYTE* p) {
  return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) | (static_cast<DWORD>(p[2]) << 8) |
         static_cast<DWORD>(p[3]);
}

// Packs four characters the way BigEndian32 reads them, so "acsp" becomes 0x61637370. The array
// size of 5 counts the terminating null and rejects other lengths at compile time.
constexpr DWORD Sig(const char (&s)[5]) {
  return (static_cast<DWORD>(static_cast<BYTE>(s[0])) << 24) | (static_cast<DWORD>(static_cast<BYTE>(s[1])) << 16) |
         (static_cast<DWORD>(static_cast<BYTE>(s[2])) << 8) | static_cast<DWORD>(static_cast<BYTE>(s[3]));
}

}  // namespace

bool CCommCheckICCProFile::ReadMaxLength(std::vector<std::string>& values) {
  return manager_ && SUCCEEDED(manager_->GetFeatureAttributeValues(feature_.c_str(), "*MaxLength:", values));
}

// Goes beyond the length: it also opens the file and checks its signature, colour space,
// connection space and device class, stopping at the first failure. The path is measured in UTF-8
// bytes, and an empty path or a missing limit is refused.
bool CCommCheckICCProFile::CheckMaxLength() {
  std::vector<std::string> values;
  const bool have_limit = ReadMaxLength(values) && !values.empty();
  const std::size_t length = WideToUtf8(path_).size();
  if (!have_limit || length < 1 || static_cast<long long>(length) > FirstValueAsInt(values)) {
    status_ = kIccBadPathLength;
    return false;
  }
  status_ = 0;
  CQvFile file;
  if (!file.Open(path_, CQvFile::kModeRead)) {
    status_ = kIccNoFile;
    return false;
  }
  // An ICC header takes 128 bytes and the tag count 4 more, so a file shorter than 132 is refused.
  BYTE header[132] = {};
  if (file.Read(header, sizeof(header)) < sizeof(header)) {
    file.Close();
    status_ = kIccShortFile;
    return false;
  }
  file.Close();
  DWORD signature = BigEndian32(header + 36);
  if (signature == Sig("acsp")) {
    status_ = kIccOk;
  } else if (signature == Sig("nicc")) {
    status_ = kIccOkAlternate;
  } else {
    status_ = kIccBadSignature;
    return false;
  }
  // Signatures are padded with spaces to four characters, so the trailing space is part of the
  // comparison.
  if (BigEndian32(header + 16) != Sig("RGB ")) {
    status_ = kIccBadColourSpace;
    return false;
  }
  DWORD pcs = BigEndian32(header + 20);
  if (pcs != Sig("XYZ ") && pcs != Sig("Lab ")) {
    status_ = kIccBadConnectionSpace;
    return false;
  }
  DWORD device_class = BigEndian32(header + 12);
  if (device_class != Sig("mntr") && device_class != Sig("scnr")) {
    status_ = kIccBadColourSpace;
    return false;
  }
  return true;
}

}  // namespace Qvpf
