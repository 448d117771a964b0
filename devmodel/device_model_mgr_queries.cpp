// The keyword queries of CDeviceModelMgr: current options, lists, attributes,
// display names and device fonts.
#include <initializer_list>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "constraints/constraint_macro.h"
#include "devmodel/dd_attribute.h"
#include "devmodel/device_model_mgr.h"
#include "platform/codepage.h"

namespace Qvpf {
namespace {

bool Is(const std::string& text, const char* wanted) { return text == wanted; }

// The keys of the text-input rules, which a "*CodeRange:" entry may hold.
bool IsTextInputKeyword(const std::string& attribute) {
  // The comparison is exact, with asterisk and colon. The same text then serves as the key looked
  // up inside the "*CodeRange:" object.
  static constexpr const char* kKeys[] = {
      "*MinMaxSb:", "*MinMaxDb:", "*InhibitCharsSb:", "*InhibitCharsDb:", "*MinMaxUnicode:", "*ErrMsgID:"};
  for (const char* key : kKeys) {
    if (attribute == key) return true;
  }
  return false;
}

// Strict conversions: false for text that does not convert.
bool ToWide(const char* text, std::u16string& out) {
  // A length of -1 makes the count include the terminator: "A4" needs 3 units, and the buffer is
  // cut back to 2 afterwards. Empty text needs 1 and so converts successfully to an empty string.
  // The output is assigned only after the second call succeeds, so a failure leaves it unchanged.
  const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (needed <= 0) return false;
  std::u16string buffer(static_cast<std::size_t>(needed), u'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, buffer.data(), needed) != needed) return false;
  buffer.resize(static_cast<std::size_t>(needed - 1));
  out = std::move(buffer);
  return true;
}

bool ToUtf8(const std::u16string& text, std::string& out) {
  // Reading stops at the first null in the string, even if the string object is longer. The flag
  // makes an unpaired surrogate fail instead of being replaced.
  const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  std::string buffer(static_cast<std::size_t>(needed), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.c_str(), -1, buffer.data(), needed, nullptr, nullptr) !=
      needed) {
    return false;
  }
  buffer.resize(static_cast<std::size_t>(needed - 1));
  out = std::move(buffer);
  return true;
}

// An attribute answer as narrow text, bounded by its size.  UTF-16 answers
// are converted to UTF-8 (their bytes read as narrow text would stop at the
// first character).
std::string AnswerText(DWORD type, const BYTE* data, DWORD size) {
  if (!data) return {};
  if (type == kADT_UNICODE) {
    const WCHAR* wide = reinterpret_cast<const WCHAR*>(data);
    // The size counts bytes: 6 bytes holding "A4" and a null give a limit of 3 units and a length
    // of 2. An odd last byte is dropped by the division. Text that cannot be converted is answered
    // as empty, which callers cannot tell from a truly empty answer.
    const std::size_t limit = size / sizeof(WCHAR);
    std::size_t length = 0;
    while (length < limit && wide[length] != 0) ++length;
    std::string text;
    return ToUtf8(std::u16string(wide, length), text) ? text : std::string();
  }
  const char* text = reinterpret_cast<const char*>(data);
  return std::string(text, strnlen(text, size));
}

// Signed 32-bit number `index` of an answer, or false when the answer is
// too short to hold it.
bool ReadLong(const BYTE* data, DWORD size, DWORD index, std::int32_t& value) {
  // Number 0 needs 4 bytes, number 1 needs 8, and so on. The value is copied with memcpy because
  // the answer's bytes need not be aligned for a 32-bit read.
  if (!data || size < (index + 1) * sizeof(std::int32_t)) return false;
  std::memcpy(&value, data + index * sizeof(std::int32_t), sizeof value);
  return true;
}

// atoi's reading, held within 32 bits.
int ReadInteger(const char* text) {
  // Leading blanks are skipped and reading stops at the first character that is no digit: "12pt"
  // gives 12, "abc" gives 0, and "3000000000" is held at 2147483647.
  const long long value = std::strtoll(text, nullptr, 10);
  if (value < INT_MIN) return INT_MIN;
  if (value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}

}  // namespace

// ---------------------------------------------------------------------------
// Current options
// ---------------------------------------------------------------------------

HRESULT CDeviceModelMgr::GetOption(const char* feature, const char** option) {
  if (!feature || !option) return E_FAIL;
  // A keyword with an object is answered by that object alone: if it fails, its error is returned
  // and the core model is not tried.
  if (CFeature* object = FindFeature(feature)) return object->GetOption(option);
  if (CDeviceModel* core = CoreFallback()) return core->GetOption(feature, option);
  return E_FAIL;
}

HRESULT CDeviceModelMgr::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                                              const char** option) {
  if (!feature || !option) return E_FAIL;
  if (CFeature* object = FindFeature(feature)) return object->GetOptionFromDevmode(devmode, size, option);
  if (CDeviceModel* core = CoreFallback()) return core->GetOptionFromDevmode(devmode, size, feature, option);
  return E_FAIL;
}

HRESULT CDeviceModelMgr::GetOptionString(const std::string& feature, std::string& option) {
  const char* text = nullptr;
  if (FAILED(GetOption(feature.c_str(), &text)) || !text) {
    // A failure empties the output here, while GetOptionW leaves its output as it was. Every kind
    // of failure is reported as E_FAIL.
    option.clear();
    return E_FAIL;
  }
  option = text;
  return S_OK;
}

HRESULT CDeviceModelMgr::GetOptionW(const char* feature, std::u16string& option) {
  const char* text = nullptr;
  if (FAILED(GetOption(feature, &text)) || !text) return E_FAIL;
  return ToWide(text, option) ? S_OK : E_FAIL;
}

HRESULT CDeviceModelMgr::GetOptionInt(const char* feature, int& value) {
  const char* text = nullptr;
  if (FAILED(GetOption(feature, &text)) || !text) {
    // Zero is also a regular value, and text without a number reads as 0 with S_OK, so callers
    // need the return code to recognise a failed query.
    value = 0;
    return E_FAIL;
  }
  value = ReadInteger(text);
  return S_OK;
}

HRESULT CDeviceModelMgr::GetOptionBuffer(const std::string& feature, BYTE* buffer, DWORD* size) {
  // Buffers are exchanged with feature objects only; a keyword without one fails even on a PPD
  // core, where GetOption would still find an answer.
  CFeature* object = FindFeature(feature);
  return object ? object->GetOptionBuffer(buffer, size) : E_FAIL;
}

HRESULT CDeviceModelMgr::SetOption(const char* feature, const char* option, DWORD* result) {
  if (!feature || !option) return E_FAIL;
  if (CFeature* object = FindFeature(feature)) return object->SetOption(option, result);
  if (CDeviceModel* core = CoreFallback()) {
    // The core model takes keyword and option as a pair. The pair lives on the stack and holds the
    // caller's pointers, so it is good for this call only.
    const PRINT_FEATURE_OPTION pair{feature, option};
    return core->SetOption(&pair, result);
  }
  return E_FAIL;
}

HRESULT CDeviceModelMgr::SetOptionPair(const PRINT_FEATURE_OPTION& pair, DWORD* result) {
  return SetOption(pair.pszFeature, pair.pszOption, result);
}

HRESULT CDeviceModelMgr::SetOptionString(const std::string& feature, const std::string& option) {
  DWORD result = 0;
  // Any code but S_OK becomes E_FAIL, including other success codes. SetOptionW and SetOptionInt
  // hand the code of SetOption through unchanged.
  return SetOption(feature.c_str(), option.c_str(), &result) == S_OK ? S_OK : E_FAIL;
}

HRESULT CDeviceModelMgr::SetOptionW(const char* feature, const std::u16string& option) {
  std::string text;
  if (!ToUtf8(option, text)) return E_FAIL;
  DWORD result = 0;
  return SetOption(feature, text.c_str(), &result);
}

HRESULT CDeviceModelMgr::SetOptionInt(const char* feature, int value) {
  DWORD result = 0;
  return SetOption(feature, std::to_string(value).c_str(), &result);
}

HRESULT CDeviceModelMgr::SetOptionBuffer(const std::string& feature, const BYTE* data, DWORD size) {
  CFeature* object = FindFeature(feature);
  return object ? object->SetOptionBuffer(data, size) : E_FAIL;
}

HRESULT CDeviceModelMgr::SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts,
                                    const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* pairs_written,
                                    DWORD* result) {
  if (!pairs || count == 0 || !pairs[0].pszFeature) return E_FAIL;
  // The first pair's keyword selects the object, which receives the whole array; the keywords of
  // later pairs are not looked at here. There is no core fallback, so the first keyword must have
  // an object.
  CFeature* object = FindFeature(pairs[0].pszFeature);
  if (!object) return E_FAIL;
  return object->SetOptions(devmode, size, resolve_conflicts, pairs, count, pairs_written, result);
}

HRESULT CDeviceModelMgr::SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const char* feature, const char* option) {
  // A null feature is caught by the check of the first pair in SetOptions. The count of pairs
  // written and the result value are dropped, leaving the return code as the only answer.
  const PRINT_FEATURE_OPTION pair{feature, option};
  DWORD written = 0;
  DWORD result = 0;
  return SetOptions(devmode, size, FALSE, &pair, 1, &written, &result);
}

std::unique_ptr<std::map<std::string, std::string>> CDeviceModelMgr::GetCurrentSettings() {
  auto settings = std::make_unique<std::map<std::string, std::string>>();
  // Walks the listed keywords, so features known only from the public DEVMODE and the system
  // features are not in the result unless a listed keyword has the same name. Keywords that give
  // no option are left out rather than stored as empty.
  for (const char* keyword : keywords_) {
    const char* option = nullptr;
    if (GetOption(keyword, &option) == S_OK && option) settings->emplace(keyword, option);
  }
  return settings;
}

void CDeviceModelMgr::ApplySettings(const std::map<std::string, std::string>& settings) {
  for (const auto& [feature, option] : settings) {
    std::string current;
    // Writes only what differs, and also tries features whose current option cannot be read. A
    // refused option does not stop the rest, and no failure is reported. The order is that of the
    // map, sorted by keyword, not that of EnumFeatures.
    if (FAILED(GetOptionString(feature, current)) || current != option) SetOptionString(feature, option);
  }
}

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------

HRESULT CDeviceModelMgr::EnumFeatures(const char* const** features, DWORD* count) {
  // The caller gets a pointer into keywords_ and no copy: it must not free it, and it holds until
  // the list is rebuilt. Before a successful build the call still returns S_OK, with a count of 0.
  if (!features || !count) return E_INVALIDARG;
  *features = keywords_.data();
  *count = static_cast<DWORD>(keywords_.size());
  return S_OK;
}

HRESULT CDeviceModelMgr::GetFeatureNames(std::vector<std::string>& names) {
  const char* const* features = nullptr;
  DWORD count = 0;
  if (EnumFeatures(&features, &count) != S_OK) return E_FAIL;
  // Appends to whatever the caller's list already holds; it is not cleared first.
  for (DWORD i = 0; i < count; ++i) names.emplace_back(features[i]);
  return S_OK;
}

HRESULT CDeviceModelMgr::GetFeatureNameList(std::list<std::string>& names) {
  const char* const* features = nullptr;
  DWORD count = 0;
  if (EnumFeatures(&features, &count) != S_OK) return E_FAIL;
  for (DWORD i = 0; i < count; ++i) names.emplace_back(features[i]);
  return S_OK;
}

HRESULT CDeviceModelMgr::EnumOptions(const char* feature, const char* const** options, DWORD* count, DWORD flags) {
  if (!feature || !options || !count) return E_INVALIDARG;
  CFeature* object = FindFeature(feature);
  return object ? object->GetOptions(options, count, flags) : E_FAIL;
}

HRESULT CDeviceModelMgr::GetOptionNames(const std::string& feature, std::vector<std::string>& options, DWORD flags) {
  const char* const* list = nullptr;
  DWORD count = 0;
  if (EnumOptions(feature.c_str(), &list, &count, flags) != S_OK) return E_FAIL;
  // A null entry becomes an empty string instead of being skipped, so the appended names keep the
  // positions they have in EnumOptions.
  for (DWORD i = 0; list && i < count; ++i) options.emplace_back(list[i] ? list[i] : "");
  return S_OK;
}

HRESULT CDeviceModelMgr::GetOptionNameList(const std::string& feature, std::list<std::string>& options, DWORD flags) {
  const char* const* list = nullptr;
  DWORD count = 0;
  if (EnumOptions(feature.c_str(), &list, &count, flags) != S_OK) return E_FAIL;
  for (DWORD i = 0; list && i < count; ++i) options.emplace_back(list[i] ? list[i] : "");
  return S_OK;
}

// Zero has two meanings: the first option, or no usable list at all. An option that is not in the
// list gives the list's length. For A4, A5, Letter, asking for A5 gives 1, while B5 or a null
// option gives 3.
DWORD CDeviceModelMgr::GetOptionIndex(const char* feature, const char* option) {
  CFeature* object = feature ? FindFeature(feature) : nullptr;
  if (!object) return 0;
  const char* const* list = nullptr;
  DWORD count = 0;
  if (object->GetOptions(&list, &count, 0) != S_OK || !list || count == 0) return 0;
  for (DWORD i = 0; i < count; ++i) {
    if (option && list[i] && std::strcmp(list[i], option) == 0) return i;
  }
  return count;
}

// ---------------------------------------------------------------------------
// Types and names
// ---------------------------------------------------------------------------

int CDeviceModelMgr::GetFeatureType(const char* feature) {
  CFeature* object = feature ? FindFeature(feature) : nullptr;
  return object ? object->GetFeatureType() : kFeatureTypeNone;
}

int CDeviceModelMgr::GetInputType(const char* feature) {
  CFeature* object = feature ? FindFeature(feature) : nullptr;
  return object ? object->GetInputType() : kInputTypeUnknown;
}

HRESULT CDeviceModelMgr::GetFeatureDisplayName(const char* feature, const WCHAR** name) {
  if (!feature || !name) return E_INVALIDARG;
  CFeature* object = FindFeature(feature);
  if (!object) return E_FAIL;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  const HRESULT hr = object->GetFeatureAttribute("DisplayName", &type, &data, &size);
  if (FAILED(hr)) return hr;
  // Only a UTF-16 answer may be handed out as WCHAR text; other types are refused instead of being
  // cast. The returned pointer refers to the answer's own data, so the caller does not free it.
  if (type != kADT_UNICODE || !data) return E_FAIL;
  *name = reinterpret_cast<const WCHAR*>(data);
  return S_OK;
}

bool CDeviceModelMgr::GetFeatureDisplayNameW(const std::string& feature, std::u16string& name) {
  const WCHAR* text = nullptr;
  if (GetFeatureDisplayName(feature.c_str(), &text) != S_OK) return false;
  name = text;
  return true;
}

HRESULT CDeviceModelMgr::GetOptionDisplayName(const char* feature, const char* option, const WCHAR** name,
                                              WORD language) {
  if (!feature || !option || !name) return E_INVALIDARG;
  CFeature* object = FindFeature(feature);
  if (!object) return E_FAIL;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // The language goes to the feature object, which chooses the text. An error from it is returned
  // unchanged, whereas a missing object gives E_FAIL.
  const HRESULT hr = object->GetOptionAttribute(option, "DisplayName", &type, &data, &size, language);
  if (FAILED(hr)) return hr;
  if (type != kADT_UNICODE || !data) return E_FAIL;
  *name = reinterpret_cast<const WCHAR*>(data);
  return S_OK;
}

bool CDeviceModelMgr::GetOptionDisplayNameW(const std::string& feature, const std::string& option, std::u16string& name,
                                            WORD language) {
  const WCHAR* text = nullptr;
  if (GetOptionDisplayName(feature.c_str(), option.c_str(), &text, language) != S_OK) return false;
  name = text;
  return true;
}

bool CDeviceModelMgr::FindPaperSizeByName(const WCHAR* display_name, DWORD* form_flags) {
  CFeature* object = FindFeature("PaperSize");
  return object && object->FindPaperSizeByName(display_name, form_flags);
}

// ---------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------

HRESULT CDeviceModelMgr::GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                                             DWORD* size) {
  if (!feature) return E_FAIL;
  if (CFeature* object = FindFeature(feature)) return object->GetFeatureAttribute(attribute, type, data, size);
  // Uses CoreModel and not CoreFallback, so unlike option queries this also reaches a GPD core and
  // works while initialized_ is still false.
  CDeviceModel* core = CoreModel();
  return core ? core->GetFeatureAttribute(feature, attribute, type, data, size) : E_FAIL;
}

HRESULT CDeviceModelMgr::GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                                            const BYTE** data, DWORD* size, WORD language) {
  if (!feature) return E_FAIL;
  if (CFeature* object = FindFeature(feature)) {
    return object->GetOptionAttribute(option, attribute, type, data, size, language);
  }
  CDeviceModel* core = CoreModel();
  // The core model's call has no language parameter, so the language matters only for keywords
  // that have an object.
  return core ? core->GetOptionAttribute(feature, option, attribute, type, data, size) : E_FAIL;
}

HRESULT CDeviceModelMgr::GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) {
  // The first model to answer S_OK ends the search. If the plug-in model fails and the core model
  // answers, the public model is not asked. When none answers, the code of the last model tried is
  // returned, or E_FAIL when there is no model.
  HRESULT last = E_FAIL;
  for (DWORD kind : {kModelPlugIn, kModelGpdPpd, kModelPublic}) {
    CDeviceModel* model = container_.GetModel(kind);
    if (!model) continue;
    last = model->GetGlobalAttribute(attribute, type, data, size);
    if (last == S_OK) return S_OK;
  }
  return last;
}

HRESULT CDeviceModelMgr::GetGlobalAttributeString(const std::string& attribute, std::string& value) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  const HRESULT hr = GetGlobalAttribute(attribute.c_str(), &type, &data, &size);
  if (FAILED(hr)) return hr;
  if (type != kADT_ASCII) return E_INVALIDARG;
  value = AnswerText(type, data, size);
  // The result is not checked: a macro that cannot be evaluated leaves its "@" text in the value,
  // and the call still returns S_OK.
  ExpandMacroValue(value);
  return S_OK;
}

HRESULT CDeviceModelMgr::GetDescriptionAttribute(const char* keyword, CDDAttribute& out) {
  CDeviceModel* plugin = PlugInModel();
  return plugin ? plugin->GetGlobalAttributeObject(keyword, out) : E_FAIL;
}

// Appends one or more texts, depending on the attribute. Text-input rules, actions, bitmaps and
// defaults each have their own form, and the other attributes give a single text with its macro
// expanded. Entries already in values are kept.
HRESULT CDeviceModelMgr::GetFeatureAttributeValues(const char* feature, const std::string& attribute,
                                                   std::vector<std::string>& values) {
  if (!feature) return E_FAIL;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  CFeature* object = FindFeature(feature);
  if (!object) {
    CDeviceModel* core = CoreModel();
    if (!core) return E_FAIL;
    const HRESULT hr = core->GetFeatureAttribute(feature, attribute.c_str(), &type, &data, &size);
    if (FAILED(hr)) return hr;
    // An answer from the core model is passed on as it is: none of the special forms below apply,
    // and no macro is expanded.
    values.push_back(AnswerText(type, data, size));
    return S_OK;
  }

  if (IsTextInputKeyword(attribute)) {
    CDDAttribute range;
    // When the feature has a "*CodeRange:" object, that object decides: S_OK is returned even if
    // it adds nothing for the key. Without one, the key is looked up below like any other
    // attribute.
    if (object->GetFeatureAttributeObject("*CodeRange:", range) == S_OK) {
      range.GetValues(attribute.c_str(), values);
      return S_OK;
    }
  }

  const HRESULT hr = object->GetFeatureAttribute(attribute.c_str(), &type, &data, &size);
  if (FAILED(hr)) return hr;
  std::string value = AnswerText(type, data, size);

  if (Is(attribute, "*Action:")) {
    // Only these two actions carry a target. Another action gives one entry, its own text.
    if (value != "OpenMenu" && value != "OpenDialog") {
      values.push_back(value);
      return S_OK;
    }
    CDDAttribute action;
    if (HRESULT found = object->GetFeatureAttributeObject("*Action:", action); FAILED(found)) return found;
    std::string target;
    std::string page;
    // The target is always the second entry, empty when it is missing, so the position of the page
    // stays fixed. The page follows as a third entry only if it has text.
    if (action.GetValue("*Target:", target) != S_OK) target.clear();
    if (action.GetValue("*ActivePage:", page) != S_OK) page.clear();
    ExpandMacroValue(target);
    ExpandMacroValue(page);
    values.push_back(value);
    values.push_back(target);
    if (!page.empty()) values.push_back(page);
    return S_OK;
  }

  if (Is(attribute, "*Bitmap:") || Is(attribute, "*Bitmap2:")) {
    // Yields two entries in either case: "a=b" gives a and b, and a text without "=" is given
    // twice. Only the first "=" splits, so "a=b=c" gives a and "b=c". Macros are not expanded
    // here.
    const std::size_t equals = value.find('=');
    if (equals == std::string::npos) {
      values.push_back(value);
      values.push_back(value);
    } else {
      values.push_back(value.substr(0, equals));
      values.push_back(value.substr(equals + 1));
    }
    return S_OK;
  }

  if (Is(attribute, "DefaultOption") && description_) {
    // The data type is fetched into variables of its own, because type, data and size still
    // describe the default option and are needed for the hex output.
    DWORD data_type = 0;
    const BYTE* data_type_text = nullptr;
    DWORD data_type_size = 0;
    std::vector<std::string> items;
    if (GetFeatureAttribute(feature, "*DataType:", &data_type, &data_type_text, &data_type_size) == S_OK &&
        description_->SplitValue(AnswerText(data_type, data_type_text, data_type_size).c_str(), items) &&
        items.size() > 1 && items.front() == "BYTE") {
      // A byte string: its default written out as lower-case hex.  A text
      // answer's terminator is no byte of the value.
      static constexpr char kDigits[] = "0123456789abcdef";
      // For the bytes 01 AF 00, an ASCII answer loses its last byte and gives "01af"; any other
      // type gives "01af00". At most one null is removed.
      DWORD bytes = size;
      if (type == kADT_ASCII && bytes > 0 && data && data[bytes - 1] == 0) --bytes;
      value.clear();
      for (DWORD i = 0; data && i < bytes; ++i) {
        value.push_back(kDigits[data[i] >> 4]);
        value.push_back(kDigits[data[i] & 0x0F]);
      }
    }
  }
  // Hex text begins with a digit or a letter from a to f, not with "@", so it passes through
  // unchanged.
  ExpandMacroValue(value);
  values.push_back(value);
  return S_OK;
}

HRESULT CDeviceModelMgr::GetOptionAttributeValues(const char* feature, const char* option, const std::string& attribute,
                                                  std::vector<std::string>& values) {
  if (!feature || !option) return E_FAIL;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;

  if (Is(attribute, "PaperDimension")) {
    std::int32_t width = 0;
    std::int32_t length = 0;
    // Both numbers are read before either is stored, so an answer shorter than 8 bytes fails
    // without leaving a lone width in values.
    if (FAILED(GetOptionAttribute(feature, option, attribute.c_str(), &type, &data, &size, 0)) ||
        !ReadLong(data, size, 0, width) || !ReadLong(data, size, 1, length)) {
      return E_FAIL;
    }
    values.push_back(std::to_string(width));
    values.push_back(std::to_string(length));
    return S_OK;
  }
  if (Is(attribute, "ImageableArea")) {
    // The four numbers need 16 bytes, and nothing is stored unless they can be read. Left 1, top
    // 2, right 3 and bottom 4 come out as 2, 4, 3, 1.
    std::int32_t rect[4] = {};
    if (FAILED(GetOptionAttribute(feature, option, attribute.c_str(), &type, &data, &size, 0))) return E_FAIL;
    for (DWORD i = 0; i < 4; ++i) {
      if (!ReadLong(data, size, i, rect[i])) return E_FAIL;
    }
    // Stored left, top, right, bottom: answered top, bottom, right, left.
    for (DWORD i : {1u, 3u, 2u, 0u}) values.push_back(std::to_string(rect[i]));
    return S_OK;
  }

  CFeature* object = FindFeature(feature);
  if (IsTextInputKeyword(attribute)) {
    // A keyword without an object has no rules to report, which counts as success with nothing
    // added. With an object, a missing "*CodeRange:" is an error here, while the feature query
    // goes on to the plain attribute.
    if (!object) return S_OK;
    CDDAttribute range;
    if (HRESULT hr = object->GetOptionAttributeObject(option, "*CodeRange:", range); FAILED(hr)) return hr;
    range.GetValues(attribute.c_str(), values);
    return S_OK;
  }
  if (Is(attribute, "*Action:")) {
    if (!object) return S_OK;
    if (HRESULT hr = object->GetOptionAttribute(option, attribute.c_str(), &type, &data, &size, 0); FAILED(hr)) {
      return hr;
    }
    const std::string value = AnswerText(type, data, size);
    if (value != "OpenDialog" && value != "OpenMenu") {
      values.push_back(value);
      return S_OK;
    }
    CDDAttribute action;
    if (HRESULT hr = object->GetOptionAttributeObject(option, "*Action:", action); FAILED(hr)) return hr;
    std::string target;
    // A menu or dialog action of an option must name its target: without one the call fails and
    // adds nothing. The feature query gives an empty target instead, and may add a page.
    if (HRESULT hr = action.GetValue("*Target:", target); FAILED(hr)) return hr;
    ExpandMacroValue(target);
    values.push_back(value);
    values.push_back(target);
    return S_OK;
  }

  if (FAILED(GetOptionAttribute(feature, option, attribute.c_str(), &type, &data, &size, 0))) return E_FAIL;
  std::string value;
  if (type == kADT_DWORD) {
    std::int32_t number = 0;
    if (!ReadLong(data, size, 0, number)) return E_FAIL;
    // Printed as unsigned: four bytes of FF are read as -1 and come out as 4294967295.
    value = std::to_string(static_cast<std::uint32_t>(number));
  } else {
    value = AnswerText(type, data, size);
  }
  ExpandMacroValue(value);
  values.push_back(value);
  return S_OK;
}

bool CDeviceModelMgr::ExpandMacroValue(std::string& value) {
  // Text that does not begin with "@" is no macro and counts as success. False means that a macro
  // could not be evaluated or gave no result, and the value is then unchanged. When a macro gives
  // several results, the first one is used.
  if (value.empty() || value[0] != '@') return true;
  std::vector<std::string> results;
  if (!EvaluateConstraintMacro(description_, this, value, std::string(), results) || results.empty()) return false;
  value = results.front();
  return true;
}

// ---------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------

HRESULT CDeviceModelMgr::GetFontSubstitution(const WCHAR* truetype_font, const WCHAR** device_font) {
  // Substitutions are read from and written to the core model, whereas the device font queries
  // below ask the plug-in model.
  CDeviceModel* core = CoreModel();
  return core ? core->GetFontSubstitution(truetype_font, device_font) : E_FAIL;
}

HRESULT CDeviceModelMgr::SetFontSubstitution(const WCHAR* truetype_font, const WCHAR* device_font) {
  CDeviceModel* core = CoreModel();
  return core ? core->SetFontSubstitution(truetype_font, device_font) : E_FAIL;
}

HRESULT CDeviceModelMgr::GetDeviceFonts(std::vector<std::string>& fonts) {
  CDeviceModel* plugin = PlugInModel();
  if (!plugin) return E_FAIL;
  const char* const* list = nullptr;
  DWORD count = 0;
  if (FAILED(plugin->EnumDeviceFonts(&list, &count))) return E_FAIL;
  for (DWORD i = 0; list && i < count; ++i) {
    // Null entries are skipped, so positions in the result can differ from those in the model's
    // list; option names are handled the other way.
    if (list[i]) fonts.emplace_back(list[i]);
  }
  return S_OK;
}

HRESULT CDeviceModelMgr::GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const BYTE** data,
                                                DWORD* size) {
  CDeviceModel* plugin = PlugInModel();
  return plugin ? plugin->GetDeviceFontAttribute(font, attribute, type, data, size) : E_FAIL;
}

HRESULT CDeviceModelMgr::GetDeviceFontAttributeString(const char* font, const std::string& attribute,
                                                      std::vector<std::string>& values) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  const HRESULT hr = GetDeviceFontAttribute(font, attribute.c_str(), &type, &data, &size);
  if (FAILED(hr)) return hr;
  // The answer is added as a single text without macro expansion, unlike the attribute values of
  // features and options.
  values.push_back(AnswerText(type, data, size));
  return S_OK;
}

HRESULT CDeviceModelMgr::GetSubstFontNames(const std::string& font, std::vector<std::u16string>& names) {
  CDeviceModel* plugin = PlugInModel();
  if (!plugin) return E_FAIL;
  CDDAttribute entry;
  // The names are read from the font's "*SubstFont:" object. Without that object the call fails
  // before names is touched; otherwise the code of GetValuesW is returned as it is.
  if (plugin->GetDeviceFontAttributeObject(font.c_str(), "*SubstFont:", entry) != S_OK) return E_FAIL;
  return entry.GetValuesW("*rcNameID:", names);
}

}  // namespace Qvpf
