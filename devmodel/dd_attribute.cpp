/*
 * Turns resource references held in a description entry's values into the strings they name.
 * Attach binds an entry to its description and must come first, since the lookups fail without a
 * description. GetValuesW then fetches the values of a key, has ParseResourceReference split each
 * into a library list and an id, and loads the string through the resource handler. GetValues
 * passes through it, while GetValue returns the raw text.
 */
#include "devmodel/dd_attribute.h"

#include <cstring>

#include "common/code_page_conversion.h"
#include "common/number_text.h"
#include "common/ui_language.h"

namespace Qvpf {

bool ParseResourceReference(CDeviceDescription_PlugIn* description, const char* value, std::u16string& libraries,
                            DWORD& id) {
  if (!description || !value) return false;
  static constexpr char kPrefix[] = "RESDLL.";
  const char* start = std::strstr(value, kPrefix);
  if (!start) return false;
  // sizeof counts the terminating NUL, hence the - 1. For "RESDLL.Lib.120" the option is "Lib" and
  // the number 120.
  const char* option_start = start + sizeof kPrefix - 1;
  const char* dot = std::strchr(option_start, '.');
  if (!dot) return false;
  const std::string option(option_start, dot);
  DWORD number = 0;
  if (!ParseUnsignedDecimal(dot + 1, &number)) return false;
  NodeHandle feature, entry;
  if (description->FindByKeyValue(nullptr, &feature, "*Feature:", "RESDLL") != S_OK) return false;
  if (description->FindByKeyValue(&feature, &entry, "*Option:", option.c_str()) != S_OK) return false;
  const char* names = nullptr;
  DWORD length = 0;
  if (description->GetChildValue(&entry, &names, &length, "*Name:", 0) == S_OK && names) libraries = Utf8ToWide(names);
  // Set only once both lookups succeed, so a false result leaves both outputs untouched.
  id = number;
  return true;
}

void CDDAttribute::Attach(CDeviceDescription_PlugIn* description, const NodeHandle& node) {
  description_ = description;
  node_ = node;
  resources_.reset();
  if (description_) {
    std::u16string folder;
    description_->GetSourceFolder(folder);
    resources_ = std::make_unique<CResourceHandler>(folder);
  }
}

HRESULT CDDAttribute::GetChild(const char* key, CDDAttribute& child) {
  if (!key || !description_) return E_FAIL;
  NodeHandle found;
  HRESULT hr = description_->FindByKey(&node_, &found, key, 0);
  if (hr == S_OK) child.Attach(description_, found);
  return hr;
}

HRESULT CDDAttribute::GetValue(const char* key, std::string& value) {
  if (!key || !description_) return E_FAIL;
  const char* text = nullptr;
  DWORD length = 0;
  HRESULT hr = description_->GetChildValue(&node_, &text, &length, key, 0);
  if (hr == S_OK) value = text ? text : "";
  return hr;
}

HRESULT CDDAttribute::GetValues(const char* key, std::vector<std::string>& values) {
  std::vector<std::u16string> wide;
  HRESULT hr = GetValuesW(key, wide);
  for (const auto& text : wide) values.push_back(WideToUtf8(text));
  return hr;
}

HRESULT CDDAttribute::GetValuesW(const char* key, std::vector<std::u16string>& values) {
  if (!key || !description_) return E_FAIL;
  const char* const* list = nullptr;
  DWORD count = 0;
  HRESULT hr = description_->FindCached(&node_, &list, &count, key, false);
  // A lookup that succeeds without a list returns S_OK with nothing appended.
  if (hr != S_OK || !list) return hr;
  const WORD language = GetUserUILanguage();
  for (DWORD i = 0; i < count && list[i]; ++i) {
    // Fresh for each value: an option without "*Name:" would otherwise inherit the previous
    // value's libraries.
    std::u16string libraries;
    DWORD id = 0;
    if (!ParseResourceReference(description_, list[i], libraries, id)) continue;
    std::u16string text;
    if (resources_ && resources_->LoadStringFromDlls(libraries, id, text, language)) values.push_back(std::move(text));
  }
  // Still S_OK when every value was skipped, so callers must look at the vector itself.
  return hr;
}

}  // namespace Qvpf
