#include "ui/favorites/favorite_file.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <optional>
#include <set>

#include "common/code_page_conversion.h"
#include "common/debug_log.h"
#include "common/hex_text.h"
#include "common/number_text.h"
#include "common/printer_data.h"
#include "common/printer_info.h"
#include "common/qv_file.h"
#include "devmodel/feature_data_cache.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/codepage.h"
#include "platform/kernel.h"
#include "platform/profileapi.h"
#include "platform/spooler.h"
#include "platform/sysinfo.h"
#include "settings/data_mgr.h"
#include "settings/model_helpers.h"
#include "settings/text_helpers.h"
#include "ui/favorites/favorite_editor.h"
#include "ui/shell/commands/ui_cmd_favorite.h"

namespace Qvpf {
namespace {

constexpr char16_t kHeader[] = u"Header";
constexpr char16_t kComment[] = u"Sel Comment";
constexpr char16_t kSettingKey[] = u"Keyword";
// The characters a favourite field holds (its bytes less a terminator).
constexpr std::size_t kFieldCharacters = CUICmd_Favorite::kFieldBytes / sizeof(char16_t) - 1;

void LogLine(const std::string& text) {
  CLog log;
  log << "Favorite file: " << text << "\n";
  log.flush();
}

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Section names are one name whatever the case of their ASCII letters.
std::u16string SectionKey(const std::u16string& name) {
  std::u16string folded = name;
  for (char16_t& c : folded) c = FoldAscii(c);
  return folded;
}

std::vector<std::u16string> SplitNulList(const std::u16string& list) {
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find(u'\0', start);
    if (end == std::u16string::npos) end = list.size();
    if (end == start) break;
    parts.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The printer's driver name and the driver version of its DEVMODE.
bool ReadPrinterDriver(IDataMgr* data_mgr, std::u16string& driver, WORD& version) {
  driver.clear();
  version = 0;
  HANDLE printer = data_mgr ? data_mgr->GetPrinterHandle() : nullptr;
  if (!printer) return false;
  PrinterInfoHolder holder(printer, 2);
  if (!holder.Load() || !holder.Info()) return false;
  const auto* info = holder.As<PRINTER_INFO_2W>();
  if (info->pDriverName) driver = info->pDriverName;
  if (info->pDevMode) version = info->pDevMode->dmDriverVersion;
  return !driver.empty();
}

IDeviceModelMgr* ManagerOf(const CFavoriteINIFileInfo& file) {
  return file.GetDataMgr() ? file.GetDataMgr()->GetDeviceModelMgr() : nullptr;
}

bool IsCustomized(const CFavoriteINIFileInfo& file) {
  IDeviceModelMgr* manager = ManagerOf(file);
  return manager && manager->IsCustomizedDriver();
}

std::string FirstAttribute(IDataMgr* data_mgr, const std::string& feature, const char* attribute) {
  std::vector<std::string> values;
  if (!data_mgr || data_mgr->GetFeatureAttribute(feature, attribute, values) != S_OK || values.empty()) return {};
  return values.front();
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string Trim(std::u16string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::u16string(text.substr(begin, end - begin));
}

// ---------------------------------------------------------------------------
// The file, read once

// One line of a section: key and value trimmed, quotes kept.
struct FileEntry {
  std::u16string key;
  std::u16string value;
  bool hasEquals = false;
};

struct FileSection {
  std::u16string name;
  std::vector<FileEntry> entries;
};

// The file's text: UTF-16 after FF FE, UTF-8 after EF BB BF, else the ANSI
// code page, as the profile functions read it.
std::u16string DecodeFileText(const std::string& bytes) {
  const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
    std::u16string text;
    text.reserve((bytes.size() - 2) / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) text += static_cast<char16_t>(byte(i) | (byte(i + 1) << 8));
    return text;
  }
  if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return Utf8ToWide(bytes.substr(3));
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int count = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  if (count <= 0) return {};
  std::u16string text(static_cast<std::size_t>(count), u'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, text.data(), count);
  return text;
}

// The lines of the text as the profile functions take them: "[name]" opens
// a section, a line whose first character that is not blank is ";" is a
// comment, blank lines and lines before the first section count for
// nothing, and a NUL ends what a line says.
std::vector<FileSection> ParseFileText(const std::u16string& text) {
  std::vector<FileSection> sections;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string_view line(text.data() + start, end - start);
    start = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
    line = line.substr(0, line.find(u'\0'));
    std::size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    if (first == line.size() || line[first] == u';') continue;
    if (line[first] == u'[') {
      const std::size_t close = line.find(u']', first + 1);
      const std::size_t length = close == std::u16string_view::npos ? std::u16string_view::npos : close - first - 1;
      sections.push_back({Trim(line.substr(first + 1, length)), {}});
      continue;
    }
    if (sections.empty()) continue;
    const std::size_t equals = line.find(u'=');
    FileEntry entry;
    entry.hasEquals = equals != std::u16string_view::npos;
    entry.key = Trim(line.substr(0, equals));
    if (entry.hasEquals) entry.value = Trim(line.substr(equals + 1));
    sections.back().entries.push_back(std::move(entry));
  }
  return sections;
}

// Reads the whole file once, after its size was found within what this
// printer's favourites can give; false for a missing, unreadable or larger
// file.
bool LoadFileSections(const CFavoriteINIFileInfo& file, std::vector<FileSection>& sections) {
  sections.clear();
  CQvFile in;
  if (!in.Open(file.GetPath(), CQvFile::kModeRead)) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(in.Handle(), &size) || size.QuadPart < 0) return false;
  if (static_cast<std::uint64_t>(size.QuadPart) > LargestFavoriteFile(file.GetDataMgr())) {
    LogLine("the file is larger than any favourite of this printer; not read");
    return false;
  }
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  if (!bytes.empty() && in.Read(bytes.data(), static_cast<DWORD>(bytes.size())) != bytes.size()) return false;
  sections = ParseFileText(DecodeFileText(bytes));
  return true;
}

// The first section of the name, as every read finds it.
const FileSection* FindSection(const std::vector<FileSection>& sections, std::u16string_view name) {
  const std::u16string key = SectionKey(std::u16string(name));
  for (const FileSection& section : sections) {
    if (SectionKey(section.name) == key) return &section;
  }
  return nullptr;
}

// One value as GetPrivateProfileStringW reads it: the first key of the name
// in the first section of the name, without a pair of the same quotes
// around it; empty when either is missing.
std::u16string ValueOf(const std::vector<FileSection>& sections, std::u16string_view section, std::u16string_view key) {
  const FileSection* found = FindSection(sections, section);
  if (!found) return {};
  const std::u16string wanted = SectionKey(std::u16string(key));
  for (const FileEntry& entry : found->entries) {
    if (SectionKey(entry.key) != wanted) continue;
    const std::u16string& value = entry.value;
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
      return value.substr(1, value.size() - 2);
    }
    return value;
  }
  return {};
}

// A section's lines as GetPrivateProfileSectionW lists them.
std::u16string SectionText(const FileSection& section) {
  std::u16string text;
  for (const FileEntry& entry : section.entries) {
    text += entry.hasEquals ? entry.key + u"=" + entry.value : entry.key;
    text += u'\0';
  }
  text += u'\0';
  return text;
}

// ---------------------------------------------------------------------------
// What a feature takes

std::optional<LONG> FirstSigned(IDataMgr* data_mgr, const std::string& feature, const char* attribute) {
  LONG value = 0;
  const std::string text = FirstAttribute(data_mgr, feature, attribute);
  if (text.empty() || !ParseSignedDecimal(text, &value)) return std::nullopt;
  return value;
}

// The byte count of a "*DataType:" of BYTE(n); none for other types.
std::optional<std::size_t> ByteStringSize(IDataMgr* data_mgr, const std::string& feature) {
  std::string word;
  WORD count = 0;
  const std::string type = FirstAttribute(data_mgr, feature, "*DataType:");
  if (type.empty() || !ParseDataTypeText(type, word, &count) || word != "BYTE") return std::nullopt;
  return count;
}

// A favourite value: an option keyword of a choice, a whole number within
// its bounds, the hexadecimal digits of a byte string of its size, or a
// text within its limit and the store's field.
struct ValueRule {
  enum class Kind { kOption, kNumber, kBytes, kText };
  Kind kind = Kind::kText;
  std::vector<std::string> options;  // kOption
  std::optional<LONG> minimum;       // kNumber
  std::optional<LONG> maximum;       // kNumber
  std::size_t length = 0;            // kBytes: the digits; kText: the most characters
};

ValueRule ReadValueRule(IDataMgr* data_mgr, const std::string& feature) {
  ValueRule rule;
  const std::string input = FirstAttribute(data_mgr, feature, "*InputType:");
  if (input == "PickOne") {
    rule.kind = ValueRule::Kind::kOption;
    if (data_mgr->GetOptionNames(feature, rule.options, 0) != S_OK) rule.options.clear();
  } else if (input == "Integer") {
    rule.kind = ValueRule::Kind::kNumber;
    rule.minimum = FirstSigned(data_mgr, feature, "*MinValue:");
    rule.maximum = FirstSigned(data_mgr, feature, "*MaxValue:");
  } else if (const std::optional<std::size_t> bytes = ByteStringSize(data_mgr, feature)) {
    rule.kind = ValueRule::Kind::kBytes;
    rule.length = 2 * *bytes;
  } else {
    rule.length = kFieldCharacters;
    DWORD limit = 0;
    const std::string maximum = FirstAttribute(data_mgr, feature, "*MaxLength:");
    if (!maximum.empty() && ParseUnsignedDecimal(maximum, &limit))
      rule.length = std::min<std::size_t>(limit, rule.length);
  }
  return rule;
}

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

bool Accepts(const ValueRule& rule, const std::u16string& value) {
  switch (rule.kind) {
    case ValueRule::Kind::kOption:
      return std::find(rule.options.begin(), rule.options.end(), WideToUtf8(value)) != rule.options.end();
    case ValueRule::Kind::kNumber: {
      LONG number = 0;
      const std::string narrow = WideToUtf8(value);
      if (narrow.empty() || !ParseSignedDecimal(narrow, &number)) return false;
      return !(rule.minimum && number < *rule.minimum) && !(rule.maximum && number > *rule.maximum);
    }
    case ValueRule::Kind::kBytes:
      return value.size() == rule.length && std::all_of(value.begin(), value.end(), IsHexDigit);
    case ValueRule::Kind::kText:
      return value.size() <= rule.length;
  }
  return false;
}

// The longest value the rule accepts, in characters.
std::size_t LongestValue(const ValueRule& rule) {
  constexpr std::size_t kLongestNumber = 11;  // "-2147483648"
  switch (rule.kind) {
    case ValueRule::Kind::kOption: {
      std::size_t longest = 0;
      for (const std::string& option : rule.options) longest = std::max(longest, Utf8ToWide(option).size());
      return longest;
    }
    case ValueRule::Kind::kNumber:
      return kLongestNumber;
    case ValueRule::Kind::kBytes:
    case ValueRule::Kind::kText:
      return rule.length;
  }
  return 0;
}

// The limit of a text feature's "*MaxLength:"; the store's field without one.
std::size_t TextLimit(IDataMgr* data_mgr, const char* feature) {
  DWORD limit = 0;
  const std::string maximum = FirstAttribute(data_mgr, feature, "*MaxLength:");
  return !maximum.empty() && ParseUnsignedDecimal(maximum, &limit) ? limit : kFieldCharacters;
}

// The editor's rules for a name typed into its name box (which holds one
// line): the box's length limits, not only white space, a registry key.
bool FollowsNameRules(IDataMgr* data_mgr, const std::u16string& name) {
  if (name.find_first_of(u"\r\n") != std::u16string::npos) return false;
  DWORD minimum = 0, maximum = INT_MAX;
  const std::string min_text = FirstAttribute(data_mgr, "FavoriteNameEdit", "*MinLength:");
  if (!min_text.empty() && !ParseUnsignedDecimal(min_text, &minimum)) minimum = 0;
  const std::string max_text = FirstAttribute(data_mgr, "FavoriteNameEdit", "*MaxLength:");
  if (max_text.empty() || !ParseUnsignedDecimal(max_text, &maximum)) maximum = INT_MAX;
  return IsEditedNameInRange(name, static_cast<int>(std::min<DWORD>(minimum, INT_MAX)),
                             static_cast<int>(std::min<DWORD>(maximum, INT_MAX)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Values

bool IsFavoriteFileValue(const std::u16string& value) {
  if (value.find_first_of(u"\r\n") != std::u16string::npos || value.find(u'\0') != std::u16string::npos) {
    return false;
  }
  if (value.empty()) return true;
  const char16_t first = value.front();
  const char16_t last = value.back();
  return !IsBlank(first) && !IsBlank(last) && first != u'"' && first != u'\'' && last != u'"' && last != u'\'';
}

bool IsAcceptedFavoriteValue(IDataMgr* data_mgr, const std::string& feature, const std::u16string& value) {
  return data_mgr && Accepts(ReadValueRule(data_mgr, feature), value);
}

std::uint64_t LargestFavoriteFile(IDataMgr* data_mgr) {
  constexpr std::uint64_t kRoom = 64 * 1024;
  if (!data_mgr) return kRoom;
  // In characters: the name and every comment character as four digits,
  // each comment line a key of its own; each setting a section of its own.
  std::uint64_t characters = 4 * TextLimit(data_mgr, "FavoriteNameEdit");
  const std::uint64_t comment = TextLimit(data_mgr, "FavoriteCommentEdit");
  characters += 4 * comment + (comment / 2 + 1) * 16;
  CUICmd_Favorite store(data_mgr);
  for (const std::string& feature : store.GetFavoriteFeatures()) {
    characters += feature.size() + 16 + LongestValue(ReadValueRule(data_mgr, feature));
  }
  // At most three bytes a character (UTF-8).
  return 3 * characters + kRoom;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

bool HasLineBreak(const std::u16string& text) { return text.find_first_of(u"\r\n") != std::u16string::npos; }

// The text in the ANSI code page, when each of its characters is there.
bool ToAnsiExact(const std::u16string& text, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  BOOL lossy = FALSE;
  const int size = static_cast<int>(text.size());
  const int count = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, &lossy);
  if (count <= 0 || lossy) return false;
  out.resize(static_cast<std::size_t>(count));
  WideCharToMultiByte(CP_ACP, 0, text.data(), size, out.data(), count, nullptr, &lossy);
  return !lossy;
}

// A favourite file being put together: its sections and lines in the order
// they are added, as WritePrivateProfileStringW would leave a new file after
// one call per value, and written once.
class FavoriteFileText {
 public:
  void Add(const std::u16string& section, const std::u16string& key, const std::u16string& value) {
    if (section != section_) {
      text_ += u"[" + section + u"]\r\n";
      section_ = section;
    }
    text_ += key + u"=" + value + u"\r\n";
  }

  // The text in the ANSI code page when every character has its own byte
  // there, else in UTF-16 after FF FE (as the profile functions keep it).
  bool WriteTo(const std::u16string& path) const {
    std::string bytes;
    if (!ToAnsiExact(text_, bytes)) {
      bytes = "\xFF\xFE";
      bytes.reserve(2 + 2 * text_.size());
      for (char16_t c : text_) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
      }
    }
    CQvFile out;
    if (!out.Open(path, CQvFile::kModeWrite)) return false;
    return bytes.empty() || out.Write(bytes.data(), static_cast<DWORD>(bytes.size())) == bytes.size();
  }

 private:
  std::u16string text_;
  std::u16string section_;
};

// The comment, one line a key, each line's characters as hexadecimal digits.
void AddComment(FavoriteFileText& text, const std::u16string& comment) {
  std::size_t start = 0;
  for (int line = 1;; ++line) {
    const std::size_t end = comment.find(u"\r\n", start);
    const std::u16string part = comment.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    text.Add(kComment, u"String" + Utf8ToWide(std::to_string(line)), WideToHex(part));
    if (end == std::u16string::npos) return;
    start = end + 2;
  }
}

}  // namespace

bool WriteFavoriteFile(const CFavoriteINIFileInfo& file, const FavoriteEntry& entry) {
  const std::u16string& path = file.GetPath();
  // Always a new file: nothing of an earlier favourite stays.
  DeleteFileW(path.c_str());
  std::u16string driver;
  WORD version = 0;
  if (!ReadPrinterDriver(file.GetDataMgr(), driver, version)) {
    LogLine("the printer has no driver name; nothing written");
    return false;
  }
  // The whole file is put together first and written once: a write of each
  // value through the profile functions reads and rewrites the whole file.
  if (HasLineBreak(driver)) return false;
  FavoriteFileText text;
  text.Add(kHeader, u"Model Name", driver);
  text.Add(kHeader, u"DRVVersion", Utf8ToWide(std::to_string(version)));
  text.Add(kHeader, u"Lang", Utf8ToWide(std::to_string(GetUserDefaultLangID())));
  if (IsCustomized(file)) {
    std::u16string id;
    if (GetCustomizationId(file, id)) {
      if (HasLineBreak(id)) {
        LogLine("the customisation ID was not written");
      } else {
        text.Add(kHeader, u"CustomizeID", id);
      }
    }
  }
  text.Add(kHeader, u"Sel Name", WideToHex(entry.name));
  AddComment(text, entry.comment);
  // Section names are compared without regard to case: a setting that would
  // share its section with another would overwrite it.
  std::set<std::u16string> sections = {SectionKey(kHeader), SectionKey(kComment)};
  for (const auto& [feature, value] : entry.settings) {
    const std::u16string section = Utf8ToWide(feature);
    if (section.empty() || !IsFavoriteFileValue(section) || section.find(u']') != std::u16string::npos ||
        !sections.insert(SectionKey(section)).second) {
      LogLine("the setting \"" + feature + "\" cannot have a section of its own; left out");
      continue;
    }
    if (!IsFavoriteFileValue(value)) {
      LogLine("the value of \"" + feature + "\" would not read back as it is; left out");
      continue;
    }
    text.Add(section, kSettingKey, value);
  }
  return text.WriteTo(path);
}

// ---------------------------------------------------------------------------
// Reading

bool GetCustomizationId(const CFavoriteINIFileInfo& file, std::u16string& id) {
  id.clear();
  IDeviceModelMgr* manager = ManagerOf(file);
  if (!manager || !manager->IsCustomizedDriver()) return false;
  std::string text;
  if (manager->GetGlobalAttributeString("*PDCTID:", text) == S_OK) {
    id = Utf8ToWide(text);
    return true;
  }
  HANDLE printer = file.GetDataMgr()->GetPrinterHandle();
  return printer && GetPrinterId(printer, &id);
}

bool IsFavoriteFileForPrinter(const CFavoriteINIFileInfo& file) {
  std::vector<FileSection> sections;
  if (!LoadFileSections(file, sections)) return false;
  std::u16string expected;
  const bool customized = IsCustomized(file);
  if (customized && !GetCustomizationId(file, expected)) expected.clear();
  const std::u16string found = ValueOf(sections, kHeader, u"CustomizeID");
  const bool customization_matches = customized ? !expected.empty() && expected == found : found.empty();
  std::u16string driver;
  WORD version = 0;
  if (!ReadPrinterDriver(file.GetDataMgr(), driver, version)) return false;
  // A missing key reads as the empty default; the driver name is never empty.
  return customization_matches && ValueOf(sections, kHeader, u"Model Name") == driver;
}

void ParseFavoriteFileSection(const std::u16string& section, FavoriteFilePairs& pairs) {
  for (const std::u16string& line : SplitNulList(section)) {
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string::npos) return;
    pairs.emplace_back(WideToUtf8(line.substr(0, equals)), line.substr(equals + 1));
  }
}

bool ReadFavoriteFile(const CFavoriteINIFileInfo& file, FavoriteEntry& entry) {
  IDataMgr* data_mgr = file.GetDataMgr();
  std::vector<FileSection> sections;
  if (!LoadFileSections(file, sections) || sections.empty()) return false;
  const std::u16string hex = ValueOf(sections, kHeader, u"Sel Name");
  if (hex.empty()) return false;
  std::u16string name = HexToWide(hex);
  DWORD limit = 0;
  const std::string maximum = FirstAttribute(data_mgr, "FavoriteNameEdit", "*MaxLength:");
  if (!maximum.empty() && ParseUnsignedDecimal(maximum, &limit)) {
    const UINT code_page = GetSettingsCodePage(data_mgr ? data_mgr->GetDeviceModelMgr() : nullptr);
    // A name the code page cannot hold is cut by its units instead.
    if (!TruncateToByteLength(name, code_page, limit) && WideToMultiByte(name, code_page).size() > limit) {
      TruncateToCharCount(name, limit, true);
    }
  }
  if (name.empty()) {
    LogLine("the favourite name does not read");
    return false;
  }
  if (!FollowsNameRules(data_mgr, name)) {
    LogLine("the favourite name is not one the editor takes");
    return false;
  }
  entry.name = name;
  entry.storedName = name;
  entry.comment.clear();
  entry.settings.clear();

  CUICmd_Favorite store(data_mgr);
  const FeatureList& features = store.GetFavoriteFeatures();
  const std::set<std::string> favorite_features(features.begin(), features.end());
  std::set<std::u16string> seen;
  for (const FileSection& section : sections) {
    const std::u16string key = SectionKey(section.name);
    // The first section of a name is the one its reads find.
    if (key == SectionKey(kHeader) || !seen.insert(key).second) continue;
    FavoriteFilePairs pairs;
    ParseFavoriteFileSection(SectionText(section), pairs);
    if (key == SectionKey(kComment)) {
      std::u16string comment;
      for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0) comment += u"\r\n";
        comment += HexToWide(pairs[i].second);
      }
      entry.comment = comment;
      continue;
    }
    const std::string feature = WideToUtf8(section.name);
    if (pairs.empty()) {
      LogLine("the setting \"" + feature + "\" has no value; skipped");
      continue;
    }
    if (!favorite_features.count(feature)) {
      LogLine("\"" + feature + "\" is no favourite setting of this printer; dropped");
      continue;
    }
    const std::u16string& value = pairs.front().second;
    if (!IsAcceptedFavoriteValue(data_mgr, feature, value)) {
      LogLine("\"" + feature + "\" does not take the value \"" + WideToUtf8(value) + "\"; dropped");
      continue;
    }
    entry.settings[feature] = value;
  }
  return true;
}

}  // namespace Qvpf
