#include "ui/favorites/favorite_file.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "common/code_page_conversion.h"
#include "common/debug_log.h"
#include "common/hex_text.h"
#include "common/number_text.h"
#include "common/printer_data.h"
#include "common/printer_info.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/kernel.h"
#include "platform/profileapi.h"
#include "platform/spooler.h"
#include "platform/sysinfo.h"
#include "settings/data_mgr.h"
#include "settings/model_helpers.h"
#include "settings/text_helpers.h"
#include "ui/shell/commands/ui_cmd_favorite.h"

namespace Qvpf {
namespace {

constexpr char16_t kHeader[] = u"Header";
constexpr char16_t kComment[] = u"Sel Comment";
constexpr char16_t kSettingKey[] = u"Keyword";
// No text of a favourite file is read past this many characters.
constexpr DWORD kLongestRead = 1u << 24;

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

// Reads with a buffer that grows until the text fits: `read` answers the
// profile function's count for a buffer of `size`, which is full when it
// reaches `size - full_margin`.
template <class Read>
bool ReadGrowing(Read read, DWORD full_margin, std::u16string& out) {
  for (DWORD size = 512; size <= kLongestRead; size *= 2) {
    std::u16string buffer(size, u'\0');
    const DWORD count = read(buffer.data(), size);
    if (count + full_margin < size) {
      buffer.resize(count);
      out = std::move(buffer);
      return true;
    }
  }
  LogLine("a text longer than the reader allows was not read");
  return false;
}

bool ReadValue(const std::u16string& path, const char16_t* section, const char16_t* key, std::u16string& out) {
  return ReadGrowing(
      [&](WCHAR* buffer, DWORD size) {
        return GetPrivateProfileStringW(section, key, u"", buffer, size, path.c_str());
      },
      1, out);
}

// A NUL-separated list; `out` keeps the NULs between the strings.
bool ReadSectionNames(const std::u16string& path, std::u16string& out) {
  return ReadGrowing(
      [&](WCHAR* buffer, DWORD size) { return GetPrivateProfileSectionNamesW(buffer, size, path.c_str()); }, 2, out);
}

bool ReadSection(const std::u16string& path, const std::u16string& section, std::u16string& out) {
  return ReadGrowing(
      [&](WCHAR* buffer, DWORD size) { return GetPrivateProfileSectionW(section.c_str(), buffer, size, path.c_str()); },
      2, out);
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

bool WriteValue(const std::u16string& path, const std::u16string& section, const char16_t* key,
                const std::u16string& value) {
  return WritePrivateProfileStringW(section.c_str(), key, value.c_str(), path.c_str()) != FALSE;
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
  if (!data_mgr) return false;
  const std::string input = FirstAttribute(data_mgr, feature, "*InputType:");
  const std::string narrow = WideToUtf8(value);
  if (input == "PickOne") {
    std::vector<std::string> options;
    if (data_mgr->GetOptionNames(feature, options, 0) != S_OK) return false;
    return std::find(options.begin(), options.end(), narrow) != options.end();
  }
  if (input == "Integer") {
    LONG number = 0;
    if (narrow.empty() || !ParseSignedDecimal(narrow, &number)) return false;
    LONG bound = 0;
    const std::string minimum = FirstAttribute(data_mgr, feature, "*MinValue:");
    if (!minimum.empty() && ParseSignedDecimal(minimum, &bound) && number < bound) return false;
    const std::string maximum = FirstAttribute(data_mgr, feature, "*MaxValue:");
    if (!maximum.empty() && ParseSignedDecimal(maximum, &bound) && number > bound) return false;
    return true;
  }
  // A text: what its limit and the store's field take.
  if ((value.size() + 1) * sizeof(char16_t) > CUICmd_Favorite::kFieldBytes) return false;
  DWORD limit = 0;
  const std::string maximum = FirstAttribute(data_mgr, feature, "*MaxLength:");
  return maximum.empty() || !ParseUnsignedDecimal(maximum, &limit) || value.size() <= limit;
}

// ---------------------------------------------------------------------------
// Writing

bool WriteFavoriteFileComment(const CFavoriteINIFileInfo& file, const std::u16string& comment) {
  std::size_t start = 0;
  for (int line = 1;; ++line) {
    const std::size_t end = comment.find(u"\r\n", start);
    const std::u16string text = comment.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    const std::u16string key = u"String" + Utf8ToWide(std::to_string(line));
    if (!WriteValue(file.GetPath(), kComment, key.c_str(), WideToHex(text))) return false;
    if (end == std::u16string::npos) return true;
    start = end + 2;
  }
}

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
  const std::u16string language = Utf8ToWide(std::to_string(GetUserDefaultLangID()));
  if (!WriteValue(path, kHeader, u"Model Name", driver) ||
      !WriteValue(path, kHeader, u"DRVVersion", Utf8ToWide(std::to_string(version))) ||
      !WriteValue(path, kHeader, u"Lang", language)) {
    return false;
  }
  if (IsCustomized(file)) {
    std::u16string id;
    if (GetCustomizationId(file, id) && !WriteValue(path, kHeader, u"CustomizeID", id)) {
      LogLine("the customisation ID was not written");
    }
  }
  if (!WriteValue(path, kHeader, u"Sel Name", WideToHex(entry.name))) return false;
  if (!WriteFavoriteFileComment(file, entry.comment)) return false;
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
    if (!WriteValue(path, section, kSettingKey, value)) return false;
  }
  return true;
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
  const std::u16string& path = file.GetPath();
  std::u16string expected;
  const bool customized = IsCustomized(file);
  if (customized && !GetCustomizationId(file, expected)) expected.clear();
  std::u16string found;
  if (!ReadValue(path, kHeader, u"CustomizeID", found)) return false;
  const bool customization_matches = customized ? !expected.empty() && expected == found : found.empty();
  std::u16string driver;
  WORD version = 0;
  if (!ReadPrinterDriver(file.GetDataMgr(), driver, version)) return false;
  // A missing key reads as the empty default; the driver name is never empty.
  std::u16string model;
  if (!ReadValue(path, kHeader, u"Model Name", model)) return false;
  return customization_matches && model == driver;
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
  const std::u16string& path = file.GetPath();
  std::u16string hex;
  if (!ReadValue(path, kHeader, u"Sel Name", hex) || hex.empty()) return false;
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
  entry.name = name;
  entry.storedName = name;
  entry.comment.clear();
  entry.settings.clear();

  std::u16string list;
  if (!ReadSectionNames(path, list)) return false;
  const std::vector<std::u16string> sections = SplitNulList(list);
  if (sections.empty()) return false;
  CUICmd_Favorite store(data_mgr);
  const FeatureList& features = store.GetFavoriteFeatures();
  const std::set<std::string> favorite_features(features.begin(), features.end());
  std::set<std::u16string> seen;
  for (const std::u16string& section : sections) {
    const std::u16string key = SectionKey(section);
    // The first section of a name is the one its reads find.
    if (key == SectionKey(kHeader) || !seen.insert(key).second) continue;
    std::u16string content;
    if (!ReadSection(path, section, content)) return false;
    FavoriteFilePairs pairs;
    ParseFavoriteFileSection(content, pairs);
    if (key == SectionKey(kComment)) {
      std::u16string comment;
      for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0) comment += u"\r\n";
        comment += HexToWide(pairs[i].second);
      }
      entry.comment = comment;
      continue;
    }
    const std::string feature = WideToUtf8(section);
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
