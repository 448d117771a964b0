#include "jobheader/job_text.h"

#include <cstdlib>
#include <vector>

#include "platform/codepage.h"
#include "platform/registry.h"

namespace Qvpf {

bool IsPjlUtf8Setting(IDeviceModelMgr* manager) {
  if (!manager) return false;
  std::string value;
  return SUCCEEDED(manager->GetOptionString("pfsst_PJLUTF8", value)) && value == "On";
}

int FirstValueAsInt(const std::vector<std::string>& values) {
  if (values.empty()) return 0;
  return static_cast<int>(std::strtol(values.front().c_str(), nullptr, 10));
}

UINT GetSettingsCodePage(IDeviceModelMgr* manager) {
  if (manager) {
    std::string feature_set;
    std::vector<std::string> values;
    if (SUCCEEDED(manager->GetOptionString("pfsst_FeatureSet", feature_set)) &&
        SUCCEEDED(manager->GetOptionAttributeValues("pfsst_FeatureSet", feature_set.c_str(), "*CodePage:", values)) &&
        !values.empty()) {
      return static_cast<UINT>(FirstValueAsInt(values));
    }
  }
  return GetACP();
}

bool IsBlankText(const std::u16string& text) {
  for (char16_t c : text) {
    if (c != u' ' && c != u'\u3000') return false;
  }
  return true;
}

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A variation selector of the supplementary range (U+E0100-U+E01EF) is the
// pair DB40 DD00-DDEF.
bool IsVariationSelectorAt(const std::u16string& text, std::size_t at) {
  return at + 1 < text.size() && text[at] == 0xDB40 && text[at + 1] >= 0xDD00 && text[at + 1] <= 0xDDEF;
}

}  // namespace

bool TruncateToCharCount(std::u16string& text, std::size_t count, bool keep_whole) {
  if (count == 0 || text.size() <= count) return false;
  std::size_t cut = count;
  // Never end on the first half of a pair.
  if (IsHighSurrogate(text[cut - 1]) && IsLowSurrogate(text[cut])) --cut;
  if (keep_whole) {
    // The text at `cut` is a selector: its base character goes with it.
    while (cut > 0 && IsVariationSelectorAt(text, cut)) {
      --cut;
      if (cut > 0 && IsLowSurrogate(text[cut]) && IsHighSurrogate(text[cut - 1])) --cut;
    }
    // A selector cut in its middle is removed with its base.
    if (cut >= 1 && text[cut - 1] == 0xDB40 && cut < text.size() && text[cut] >= 0xDD00 && text[cut] <= 0xDDEF) --cut;
  }
  text.resize(cut);
  return true;
}

bool GetDefaultLogonUserName(std::u16string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0, KEY_READ,
                    &key) != ERROR_SUCCESS) {
    return false;
  }
  BYTE data[258] = {};
  DWORD size = 256;
  DWORD type = 0;
  LSTATUS status = RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, data, &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ || size < 1 || size > 256) return false;
  std::u16string value;
  for (DWORD i = 0; i + 1 < size; i += 2) {
    char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    value.push_back(c);
  }
  if (value.empty()) return false;
  name = value;
  return true;
}

}  // namespace Qvpf
