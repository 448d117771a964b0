/*
 * Cuts texts to length, chooses among text variants and reads names from the command line and the
 * registry. The two cutting functions edit the caller's text and answer whether it got shorter;
 * one converts the text again for each unit it drops, the other scans for surrogate halves.
 * Document names lose a prefix by matching a list from the device model in order, and the process
 * check compares the file name that GetProcessFileName extracts.
 */
#include "settings/text_helpers.h"

#include <algorithm>

#include "common/code_page_conversion.h"
#include "common/number_text.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/shell.h"

namespace Qvpf {
namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// The high half of the variation selectors U+E0100 to U+E01EF.
constexpr char16_t kVariationSelectorHigh = 0xDB40;

// The byte length of the first `units` units in the code page; -1 when it
// cannot be converted.
int ConvertedLength(const std::u16string& text, std::size_t units, UINT code_page) {
  // WideCharToMultiByte fails on a length of 0, so the empty prefix is answered here; a 0 from the
  // call below then means failure.
  if (units == 0) return 0;
  const int length =
      WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(units), nullptr, 0, nullptr, nullptr);
  return length > 0 ? length : -1;
}

}  // namespace

bool TruncateToByteLength(std::u16string& text, UINT code_page, std::size_t limit) {
  std::size_t units = text.size();
  int length = ConvertedLength(text, units, code_page);
  if (length < 0) return false;
  // Example in UTF-8 with limit 3: "A" and U+65E5 take 4 bytes; dropping one unit leaves 1 byte
  // and ends the loop. Only `units` changes here, so a failed conversion leaves the text
  // untouched.
  while (units > 0 && static_cast<std::size_t>(length) > limit) {
    --units;
    length = ConvertedLength(text, units, code_page);
    if (length < 0) return false;
  }
  if (units == text.size()) return false;
  text.resize(units);
  return true;
}

bool TruncateToCharCount(std::u16string& text, std::size_t limit, bool keep_whole) {
  const std::size_t original = text.size();
  std::size_t n = std::min(limit, original);
  if (n == 0) return false;
  // A limit equal to the length counts too, so a lone high half at the very end goes even when the
  // caller passed false.
  if (limit <= original) keep_whole = true;
  // Runs from the back, so erasing does not move the units still to be examined. Units past `n`
  // stay in `text` until the final resize.
  for (std::size_t i = n; i-- > 0;) {
    const char16_t c = text[i];
    std::size_t first = i;  // the first unit to remove
    if (IsLowSurrogate(c) && (i == 0 || !IsHighSurrogate(text[i - 1]))) {
      // a lone low half
    } else if (keep_whole && IsHighSurrogate(c) && (i + 1 >= n || !IsLowSurrogate(text[i + 1]))) {
      // Example: "A", "B", 0xDB40, 0xDD00 with limit 3. The high half at index 2 has its low half
      // beyond the limit, so it goes together with "B", and "A" remains.
      if (c == kVariationSelectorHigh && i >= 1) {
        // Its base character goes with it: a pair or one unit.
        first = i >= 2 && IsHighSurrogate(text[i - 2]) && IsLowSurrogate(text[i - 1]) ? i - 2 : i - 1;
      }
    } else {
      continue;
    }
    const std::size_t count = i - first + 1;
    text.erase(first, count);
    n -= count;
    i = first;
  }
  if (n >= original) return false;
  text.resize(n);
  return true;
}

std::u16string SelectTextVariant(const std::string& key, const std::u16string& text) {
  constexpr char16_t kCr = u'\r';
  std::size_t cr = text.find(kCr);
  if (cr == std::u16string::npos) return text;
  const std::u16string plain = text.substr(0, cr);
  // Kept apart from `fallback` because a default variant may be an empty text and still wins over
  // the plain part.
  bool has_default = false;
  std::u16string fallback;
  // Example, with | for CR: "Plain|A|TextA||Other" gives "TextA" for the key "A" and "Other" for
  // the key "B".
  while (cr != std::u16string::npos && cr + 1 < text.size()) {
    const std::size_t key_end = text.find(kCr, cr + 1);
    if (key_end == std::u16string::npos || key_end + 1 >= text.size()) break;
    const std::u16string variant_key = text.substr(cr + 1, key_end - cr - 1);
    const std::size_t next = text.find(kCr, key_end + 1);
    const std::u16string variant =
        text.substr(key_end + 1, next == std::u16string::npos ? std::u16string::npos : next - key_end - 1);
    // This test comes first, so an empty `key` takes the first variant with an empty key, while
    // other keys fall back to the last one.
    if (WideToUtf8(variant_key) == key) return variant;
    if (variant_key.empty()) {
      fallback = variant;
      has_default = true;
    }
    cr = next;
  }
  return has_default ? fallback : plain;
}

bool IsBlankText(const std::u16string& text) {
  for (char16_t c : text) {
    if (c != u' ' && c != u'\u3000') return false;
  }
  return true;
}

void GetApplicationNamePrefixes(IDeviceModelMgr* manager, std::vector<std::u16string>& prefixes) {
  if (!manager) return;
  std::vector<std::string> options;
  if (FAILED(manager->GetOptionNames("ExePrefixInfo", options, 0))) return;
  for (const std::string& option : options) {
    std::vector<std::string> values;
    if (SUCCEEDED(manager->GetOptionAttributeValues("ExePrefixInfo", option.c_str(), "*Description:", values)) &&
        !values.empty()) {
      prefixes.push_back(Utf8ToWide(values.front()));
    }
  }
}

void StripApplicationNameFromDocName(IDeviceModelMgr* manager, std::u16string& name) {
  if (!manager) return;
  std::string option;
  if (FAILED(manager->GetOptionString("RemoveAppNamefromDocName", option)) || option != "On") return;
  std::vector<std::u16string> prefixes;
  GetApplicationNamePrefixes(manager, prefixes);
  for (const std::u16string& prefix : prefixes) {
    // List order decides: with "App" listed before "App - ", a name beginning with "App - " loses
    // only "App".
    if (name.starts_with(prefix)) {
      name.erase(0, prefix.size());
      return;
    }
  }
}

int ParseIntValue(const std::string& text) { return static_cast<int>(StringToUInt(text)); }

bool GetProcessFileName(std::u16string& name) {
  const LPWSTR command_line = GetCommandLineW();
  if (!command_line) return false;
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(command_line, &count);
  if (!args) return false;
  const bool found = count >= 1 && args[0];
  if (found) {
    // Copied before LocalFree, which releases the argument strings along with the array.
    const std::u16string first = args[0];
    const std::size_t slash = first.rfind(u'\\');
    name = slash == std::u16string::npos ? first : first.substr(slash + 1);
  }
  LocalFree(args);
  return found;
}

bool IsSplwow64Process() {
  std::u16string name;
  if (!GetProcessFileName(name)) return false;
  return plat::EqualsNoCase(name, u"splwow64") || plat::EqualsNoCase(name, u"splwow64.exe");
}

bool GetDefaultLogonUserName(std::u16string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\", 0, KEY_READ,
                    &key) != ERROR_SUCCESS) {
    return false;
  }
  bool found = false;
  DWORD size = 0;
  if (RegQueryValueExW(key, u"DefaultUserName", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size >= 1 &&
      size <= 256) {
    WCHAR buffer[129] = {};
    // Tells the call how much room it may use. A value that has grown since the size query makes
    // the read fail, and `name` stays as it was.
    DWORD read = size;
    if (RegQueryValueExW(key, u"DefaultUserName", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &read) ==
        ERROR_SUCCESS) {
      // At most 128 units were read: the buffer's last unit stays 0.
      name.assign(buffer);
      found = true;
    }
  }
  RegCloseKey(key);
  return found;
}

}  // namespace Qvpf
