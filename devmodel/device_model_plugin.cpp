/*
 * Answers questions about a printer's features, options, device fonts and global entries from a
 * device description, and passes reads and writes of current options on to a settings object. A
 * request finds its entry by keyword, then a dispatcher compares the attribute name with the ones
 * that need a computed answer and sends the rest to GetAttributeValue, which reads a child entry
 * by its key. Answers go out as pointers rather than into caller buffers, so a computed one must
 * first rest in the cache, the interned set or static storage. Display names try the cache, then a
 * Load method, then a fixed "unknown".
 */
#include "devmodel/device_model_plugin.h"

#include <cstring>
#include <stdexcept>
#include <string_view>

#include "common/code_page_conversion.h"
#include "common/ui_language.h"
#include "settings/printer_driver_settings.h"

namespace Qvpf {
namespace {

constexpr const char* kFeatureKey = "*Feature:";
constexpr const char* kOptionKey = "*Option:";
// Entry keys carry the leading star and the closing colon as part of the key, so they are compared
// and searched in that full form.
constexpr const char* kDeviceFontKey = "*DeviceFont:";
// Marks a value as a reference to a string resource. It is searched for anywhere in the value, not
// just at its start.
constexpr const char* kStringReference = "RESDLL.StringRes.";

// The answers that live in static storage.
constexpr BYTE kFalseByte = 0;
// These bytes need static storage because callers receive their address and read it after the
// method has returned.
constexpr BYTE kTrueByte = 1;
constexpr WCHAR kUnknownName[] = u"unknown";

// Exact, case-sensitive comparison. A null text matches nothing, so callers can pass an absent
// keyword or value without testing it first.
bool Is(const char* text, const char* wanted) { return text && std::strcmp(text, wanted) == 0; }

// Writes just the outputs that are present, which lets internal callers pass a null type when they
// have no use for it. The data pointer is handed on and the bytes are not copied, so they must
// outlive the call.
void Fill(const AttributeOut& out, DWORD type, const void* data, DWORD size) {
  if (out.type) *out.type = type;
  if (out.data) *out.data = static_cast<const BYTE*>(data);
  if (out.size) *out.size = size;
}

// Test for the dispatchers that require all three outputs, unlike GetAttributeValue, which accepts
// a null type.
bool Complete(const AttributeOut& out) { return out.type && out.data && out.size; }

// The size counts bytes with the terminator: seven letters and a zero make 8 units, so 16 bytes.
void AnswerUnknown(const AttributeOut& out) { Fill(out, kADT_UNICODE, kUnknownName, sizeof kUnknownName); }

}  // namespace

CDeviceModel_PlugIn::CDeviceModel_PlugIn(CDeviceDescription_PlugIn* description, BYTE* private_devmode, HANDLE printer)
    : description_(description) {
  // Must come before the settings object is built, because that constructor receives the same
  // pointer. The description is held as a raw pointer and not deleted here, so its owner has to
  // keep it alive as long as the model.
  if (!description_) throw std::invalid_argument("CDeviceModel_PlugIn");
  settings_ = std::make_unique<CPrinterDriverSettings>(description_, printer, private_devmode);
  std::u16string folder;
  description_->GetSourceFolder(folder);
  resources_ = std::make_unique<CResourceHandler>(folder);
}

// Defined here rather than in the header because the header only forward-declares
// CPrinterDriverSettings, and unique_ptr needs the complete type to delete it.
CDeviceModel_PlugIn::~CDeviceModel_PlugIn() = default;

// ---------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------

const char* CDeviceModel_PlugIn::FeatureKeyword(const NodeHandle* feature) {
  // A null feature gives a null keyword, which leaves the feature place of a cache key empty and
  // matches none of the names the dispatchers compare.
  return feature ? description_->GetNodeValue(feature) : nullptr;
}

// The null parent starts the search at the top level, where feature entries live. A null keyword
// is turned away before the description sees it.
HRESULT CDeviceModel_PlugIn::FindFeature(const char* feature, NodeHandle* out) {
  if (!feature) return E_FAIL;
  return description_->FindByKeyValue(nullptr, out, kFeatureKey, feature);
}

// Searches below the given feature, so the same option keyword under two features leads to two
// different entries.
HRESULT CDeviceModel_PlugIn::FindOption(const NodeHandle* feature, const char* option, NodeHandle* out) {
  if (!option) return E_FAIL;
  return description_->FindByKeyValue(feature, out, kOptionKey, option);
}

HRESULT CDeviceModel_PlugIn::FindFont(const char* font, NodeHandle* out) {
  if (!font) return E_FAIL;
  return description_->FindByKeyValue(nullptr, out, kDeviceFontKey, font);
}

// On a miss the outputs stay untouched, so the caller can go on to load the answer into the same
// outputs.
bool CDeviceModel_PlugIn::AnswerCached(const std::string& key, const AttributeOut& out) {
  DWORD type = 0;
  const void* data = nullptr;
  DWORD size = 0;
  if (!cache_.Get(key, &type, &data, &size)) return false;
  Fill(out, type, data, size);
  return true;
}

// Stores first and then answers from the cache, never from the data argument. Several callers pass
// the bytes of a local string or struct that is gone once they return, so answering with that
// pointer would leave the caller with a dangling one.
void CDeviceModel_PlugIn::CacheAndAnswer(const std::string& key, DWORD type, const void* data, DWORD size,
                                         const AttributeOut& out) {
  cache_.SetCopy(key, type, data, size);
  AnswerCached(key, out);
}

// Inserting a text that is already in the set returns the existing element, so equal texts share
// one copy and repeated requests do not make the set grow.
const std::u16string& CDeviceModel_PlugIn::InternWide(const std::u16string& text) {
  return *interned_.insert(text).first;
}

void CDeviceModel_PlugIn::AnswerWide(const std::u16string& text, const AttributeOut& out) {
  const std::u16string& kept = InternWide(text);
  // The size is in bytes and includes the terminator: "Off" has 3 units, so 2 * (3 + 1) = 8. The
  // pointer comes from the kept copy, not from the argument, which may be a temporary.
  Fill(out, kADT_UNICODE, kept.c_str(), static_cast<DWORD>(2 * (kept.size() + 1)));
}

// A null text is treated as an empty one, so the result is a valid pointer to a terminated string
// in either case.
const WCHAR* CDeviceModel_PlugIn::InternText(const char* text) {
  return InternWide(Utf8ToWide(text ? text : "")).c_str();
}

// Turns a bare attribute name into the form used for entry keys: "Product" becomes "*Product:".
std::string CDeviceModel_PlugIn::MakeKeyword(const char* name) {
  if (!name) return {};
  return std::string("*") + name + ":";
}

// Every part keeps its own place between separators even when it is missing, so a feature's answer
// and an option's answer for the same attribute cannot share a key. Methods that store and methods
// that look up must pass the same parts, or the stored answer is not found again.
std::string CDeviceModel_PlugIn::MakeCacheKey(const char* feature, const char* option, const char* attribute,
                                              WORD language) {
  constexpr const char* kSeparator = "*%*";
  std::string key = kSeparator;
  if (feature) key += feature;
  key += kSeparator;
  if (option) key += option;
  key += kSeparator;
  if (attribute) key += attribute;
  // Language 0 adds no part at all, so its answers are kept apart from those of a language whose
  // suffix is empty, which end in "*%*_1033*%*".
  if (language != 0) {
    std::u16string suffix = GetLanguageSuffix(language);
    key += kSeparator;
    key += suffix.empty() ? std::string("_1033") : WideToUtf8(suffix);
  }
  key += kSeparator;
  return key;
}

bool CDeviceModel_PlugIn::ParseResourceReference(const char* value, std::u16string& libraries, DWORD& id) {
  // The namespace must be spelled out: inside the class the member of the same name hides the free
  // function. Being virtual, the member also gives derived models a place to change how references
  // are read.
  return Qvpf::ParseResourceReference(description_, value, libraries, id);
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

HRESULT CDeviceModel_PlugIn::GetAttributeValue(const NodeHandle* entry, const char* keyword, const AttributeOut& out) {
  // The common path for values as stored. Type may be null, data and size may not, and an empty
  // keyword is told apart from a missing one by E_INVALIDARG. Outputs are written only on success.
  if (!keyword || !out.data || !out.size) return E_FAIL;
  if (!*keyword) return E_INVALIDARG;
  NodeHandle child;
  // Takes the first child with this key; a null entry means the top level. The description's own
  // result code goes back to the caller unchanged.
  if (HRESULT hr = description_->FindByKey(entry, &child, keyword, 0); hr != S_OK) return hr;
  const char* value = nullptr;
  DWORD length = 0;
  if (HRESULT hr = description_->GetValue(&child, &value, &length); hr != S_OK) return hr;
  if (!value) return E_FAIL;
  // A plain value is answered with the description's own pointer and length, without a copy or a
  // cache entry.
  if (!std::strstr(value, kStringReference)) {
    Fill(out, kADT_ASCII, value, length);
    return S_OK;
  }
  // The string the value names, as UTF-8, made once.
  const std::string key = value;
  // The whole reference text serves as the key, so all entries that name the same string share one
  // converted copy, whatever feature or option they belong to.
  if (AnswerCached(key, out)) return S_OK;
  std::u16string libraries;
  DWORD id = 0;
  std::u16string text;
  // The string is loaded for language 0, and no language is part of the key. Texts wanted in a
  // particular language go through LocalizedText instead.
  if (!ParseResourceReference(value, libraries, id) || !resources_->LoadStringFromDlls(libraries, id, text, 0)) {
    return E_FAIL;
  }
  const std::string utf8 = WideToUtf8(text);
  // The size is the number of UTF-8 bytes plus the terminator, so a letter that takes two bytes
  // counts twice. The local string ends with this method, hence the copy in the cache.
  CacheAndAnswer(key, kADT_ASCII, utf8.c_str(), static_cast<DWORD>(utf8.size() + 1), out);
  return S_OK;
}

// Follows the same search and error codes as GetAttributeValue, but produces UTF-16 in the
// caller's string and keeps nothing. The caller decides whether the text is interned or cached.
HRESULT CDeviceModel_PlugIn::LocalizedText(const NodeHandle* entry, const char* keyword, WORD language,
                                           std::u16string& text) {
  if (!keyword) return E_FAIL;
  if (!*keyword) return E_INVALIDARG;
  NodeHandle child;
  if (HRESULT hr = description_->FindByKey(entry, &child, keyword, 0); hr != S_OK) return hr;
  const char* value = nullptr;
  DWORD length = 0;
  if (HRESULT hr = description_->GetValue(&child, &value, &length); hr != S_OK) return hr;
  if (!value) return E_FAIL;
  // Only a resource reference depends on the language. A literal value is converted as it stands
  // and reads the same for every language.
  if (std::strstr(value, kStringReference)) {
    std::u16string libraries;
    DWORD id = 0;
    if (!ParseResourceReference(value, libraries, id) ||
        !resources_->LoadStringFromDlls(libraries, id, text, language)) {
      return E_FAIL;
    }
    return S_OK;
  }
  text = Utf8ToWide(value);
  return S_OK;
}

// Interns the text instead of caching it by key, so the reference is resolved again on each call,
// while the returned pointer stays valid.
HRESULT CDeviceModel_PlugIn::GetLocalizedValue(const NodeHandle* entry, const char* keyword, const AttributeOut& out,
                                               WORD language) {
  if (!keyword || !out.data || !out.size) return E_FAIL;
  std::u16string text;
  if (HRESULT hr = LocalizedText(entry, keyword, language, text); hr != S_OK) return hr;
  AnswerWide(text, out);
  return S_OK;
}

// The value is fetched with a null type and a local data pointer, so the caller's text pointer
// changes only when the result is S_OK. The size goes straight through to the caller's variable.
HRESULT CDeviceModel_PlugIn::GetGlobalValue(const char* keyword, const char** text, DWORD* size) {
  if (!text || !size) return E_FAIL;
  const BYTE* data = nullptr;
  HRESULT hr = GetAttributeValue(nullptr, keyword, {nullptr, &data, size});
  if (hr == S_OK) *text = reinterpret_cast<const char*>(data);
  return hr;
}

// The size is in bytes, not characters, and counts the terminator: "A4" gives 6.
HRESULT CDeviceModel_PlugIn::GetEntryText(const NodeHandle* entry, const char* keyword, const WCHAR** text,
                                          DWORD* size) {
  if (!text || !size) return E_FAIL;
  const BYTE* data = nullptr;
  HRESULT hr = GetLocalizedValue(entry, keyword, {nullptr, &data, size}, 0);
  if (hr == S_OK) *text = reinterpret_cast<const WCHAR*>(data);
  return hr;
}

HRESULT CDeviceModel_PlugIn::GetEntryValue(const NodeHandle* entry, const char* keyword, const char** text,
                                           DWORD* size) {
  if (!text || !size) return E_FAIL;
  const BYTE* data = nullptr;
  HRESULT hr = GetAttributeValue(entry, keyword, {nullptr, &data, size});
  if (hr == S_OK) *text = reinterpret_cast<const char*>(data);
  return hr;
}

// Two searches in a row: the option below the feature, then the text below the option. If the
// option is not found, the code of that search is returned and the outputs are left alone.
HRESULT CDeviceModel_PlugIn::GetOptionText(const NodeHandle* feature, const char* option, const char* keyword,
                                           const WCHAR** text, DWORD* size, WORD language) {
  if (!text || !size) return E_FAIL;
  NodeHandle entry;
  if (HRESULT hr = FindOption(feature, option, &entry); hr != S_OK) return hr;
  const BYTE* data = nullptr;
  HRESULT hr = GetLocalizedValue(&entry, keyword, {nullptr, &data, size}, language);
  if (hr == S_OK) *text = reinterpret_cast<const WCHAR*>(data);
  return hr;
}

HRESULT CDeviceModel_PlugIn::GetOptionValue(const NodeHandle* feature, const char* option, const char* keyword,
                                            const char** text, DWORD* size) {
  if (!text || !size) return E_FAIL;
  NodeHandle entry;
  if (HRESULT hr = FindOption(feature, option, &entry); hr != S_OK) return hr;
  return GetEntryValue(&entry, keyword, text, size);
}

// Walks the full path from feature keyword to option keyword to child key. PictureText relies on
// it to find the library list that a picture reference names. The output pointers are checked
// further down, in GetOptionValue.
HRESULT CDeviceModel_PlugIn::GetOptionValueByKeywords(const char* feature, const char* option, const char* keyword,
                                                      const char** text, DWORD* size) {
  NodeHandle entry;
  if (HRESULT hr = FindFeature(feature, &entry); hr != S_OK) return hr;
  return GetOptionValue(&entry, option, keyword, text, size);
}

// Reads the value as text first. Only the two listed spellings give 0, so "false", "0" and an
// empty text all give 1. A missing entry is reported as an error, not as false.
HRESULT CDeviceModel_PlugIn::GetBoolAttribute(const NodeHandle* entry, const char* keyword, const AttributeOut& out) {
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (HRESULT hr = GetAttributeValue(entry, keyword, {nullptr, &data, &size}); hr != S_OK) return hr;
  const char* text = reinterpret_cast<const char*>(data);
  const bool is_false = Is(text, "FALSE") || Is(text, "False");
  Fill(out, kADT_BOOL, is_false ? &kFalseByte : &kTrueByte, 1);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetBinaryAttribute(const NodeHandle* entry, const char* keyword, const AttributeOut& out) {
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (HRESULT hr = GetAttributeValue(entry, keyword, {nullptr, &data, &size}); hr != S_OK) return hr;
  // The length counts the terminator, so 5 becomes 4. The test for zero keeps the unsigned
  // subtraction from wrapping round to 4294967295.
  Fill(out, kADT_BINARY, data, size == 0 ? 0 : size - 1);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Names, defaults, pictures
// ---------------------------------------------------------------------------

HRESULT CDeviceModel_PlugIn::LoadFeatureName(const NodeHandle* feature, const AttributeOut& out) {
  // Any failure here leads to the literal name, including a reference whose string could not be
  // loaded. A failed attempt writes no outputs, so the second one can use the same ones.
  if (GetLocalizedValue(feature, "*rcNameID:", out, 0) == S_OK) return S_OK;
  return GetLocalizedValue(feature, "*Name:", out, 0);
}

HRESULT CDeviceModel_PlugIn::GetFeatureDisplayName(const NodeHandle* feature, const AttributeOut& out) {
  // The key is built from the feature's keyword rather than its node handle, so different handles
  // to the same feature share one cached name.
  const std::string key = MakeCacheKey(FeatureKeyword(feature), nullptr, "DisplayName", 0);
  if (AnswerCached(key, out)) return S_OK;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // Loads into locals so that the caller's outputs are filled once, either from the cache or with
  // the fallback.
  if (LoadFeatureName(feature, {&type, &data, &size}) != S_OK) {
    // The fallback is returned with S_OK but not cached, so the next request tries the description
    // and the resources again.
    AnswerUnknown(out);
    return S_OK;
  }
  CacheAndAnswer(key, type, data, size, out);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::LoadOptionName(const NodeHandle* feature, const char* option, const AttributeOut& out,
                                            WORD language) {
  NodeHandle entry;
  if (HRESULT hr = FindOption(feature, option, &entry); hr != S_OK) return hr;
  if (GetLocalizedValue(&entry, "*rcNameID:", out, language) == S_OK) return S_OK;
  return GetLocalizedValue(&entry, "*Name:", out, language);
}

// Works like the feature name, with the option and the language added to the key, so each language
// keeps its own text. An option that does not exist still gets S_OK, with a fallback name.
HRESULT CDeviceModel_PlugIn::GetOptionDisplayName(const NodeHandle* feature, const char* option,
                                                  const AttributeOut& out, WORD language) {
  const std::string key = MakeCacheKey(FeatureKeyword(feature), option, "DisplayName", language);
  if (AnswerCached(key, out)) return S_OK;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (LoadOptionName(feature, option, {&type, &data, &size}, language) == S_OK) {
    CacheAndAnswer(key, type, data, size, out);
    return S_OK;
  }
  // An integer feature's options are numbers that name themselves.
  if (option && GetFeatureAttributeOfNode(feature, "*InputType:", &type, &data, &size) == S_OK &&
      Is(reinterpret_cast<const char*>(data), "Integer")) {
    // The option text belongs to the caller, so its wide form has to be interned before it can be
    // handed out. Option "600" is answered as the text "600" with 2 * (3 + 1) = 8 bytes.
    const WCHAR* text = InternText(option);
    Fill(out, kADT_UNICODE, text, static_cast<DWORD>(2 * (std::char_traits<WCHAR>::length(text) + 1)));
    return S_OK;
  }
  AnswerUnknown(out);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::LoadOptionRegisterName(const NodeHandle* feature, const char* option,
                                                    const AttributeOut& out, WORD language) {
  // Register names have a single source: unlike display names, there is no second attempt with
  // "*Name:".
  NodeHandle entry;
  if (HRESULT hr = FindOption(feature, option, &entry); hr != S_OK) return hr;
  return GetLocalizedValue(&entry, "*rcRegisterNameID:", out, language);
}

HRESULT CDeviceModel_PlugIn::GetOptionRegisterName(const NodeHandle* feature, const char* option,
                                                   const AttributeOut& out, WORD language) {
  const std::string key = MakeCacheKey(FeatureKeyword(feature), option, "*rcRegisterNameID:", language);
  if (AnswerCached(key, out)) return S_OK;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // A missing register name is answered as "unknown" with S_OK, and that answer is not cached.
  if (LoadOptionRegisterName(feature, option, {&type, &data, &size}, language) != S_OK) {
    AnswerUnknown(out);
    return S_OK;
  }
  CacheAndAnswer(key, type, data, size, out);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetDefaultOption(const NodeHandle* feature, const AttributeOut& out) {
  // Any failure moves on to the second line, where the option key is used as a plain child key.
  // The value found there is the keyword of the first option listed under the feature.
  if (GetAttributeValue(feature, "*DefaultOption:", out) == S_OK) return S_OK;
  return GetAttributeValue(feature, kOptionKey, out);
}

HRESULT CDeviceModel_PlugIn::PictureText(const NodeHandle* entry, const char* attribute, std::string& text) {
  if (!attribute || !*attribute) return E_FAIL;
  NodeHandle child;
  if (description_->FindByKey(entry, &child, attribute, 0) != S_OK) return E_FAIL;
  // Reads the raw value instead of calling GetAttributeValue, because the reference itself has to
  // be split here.
  const char* value = description_->GetNodeValue(&child);
  if (!value) return E_FAIL;
  // <feature>.<option>.<rest>: the picture libraries are the "*Name:" of that
  // option of that feature.
  const std::string_view raw(value);
  // For "RESDLL.Pics.12" the dots are at 6 and 11, giving feature "RESDLL", option "Pics" and rest
  // "12". If that option's "*Name:" is "a.dll", the result is "a.dll=12". Dots after the second
  // stay in the rest, and fewer than two dots is a failure.
  const std::size_t first = raw.find('.');
  const std::size_t second = first == std::string_view::npos ? first : raw.find('.', first + 1);
  if (second == std::string_view::npos) return E_FAIL;
  // Copied into strings because the lookups take terminated text, which a slice of a string_view
  // does not provide.
  const std::string feature(raw.substr(0, first));
  const std::string option(raw.substr(first + 1, second - first - 1));
  const char* libraries = nullptr;
  DWORD size = 0;
  if (GetOptionValueByKeywords(feature.c_str(), option.c_str(), "*Name:", &libraries, &size) != S_OK || !libraries) {
    return E_FAIL;
  }
  text = std::string(libraries) + "=" + std::string(raw.substr(second + 1));
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::LoadFeatureBitmap(const NodeHandle* feature, const char* attribute,
                                               const AttributeOut& out) {
  std::string text;
  if (HRESULT hr = PictureText(feature, attribute, text); hr != S_OK) return hr;
  // Here the Load method does the caching itself, so this key must match the one GetFeatureBitmap
  // looks up.
  CacheAndAnswer(MakeCacheKey(FeatureKeyword(feature), nullptr, attribute, 0), kADT_ASCII, text.c_str(),
                 static_cast<DWORD>(text.size() + 1), out);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::LoadOptionBitmap(const NodeHandle* feature, const char* option, const char* attribute,
                                              const AttributeOut& out) {
  NodeHandle entry;
  // Every lookup failure becomes E_FAIL here, while the name loaders pass on the description's
  // code.
  if (FindOption(feature, option, &entry) != S_OK) return E_FAIL;
  std::string text;
  if (HRESULT hr = PictureText(&entry, attribute, text); hr != S_OK) return hr;
  CacheAndAnswer(MakeCacheKey(FeatureKeyword(feature), option, attribute, 0), kADT_ASCII, text.c_str(),
                 static_cast<DWORD>(text.size() + 1), out);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetFeatureBitmap(const NodeHandle* feature, const char* attribute,
                                              const AttributeOut& out) {
  // Unlike names, pictures have no fallback: a failed load is returned as an error and nothing is
  // cached for it.
  if (AnswerCached(MakeCacheKey(FeatureKeyword(feature), nullptr, attribute, 0), out)) return S_OK;
  return LoadFeatureBitmap(feature, attribute, out);
}

HRESULT CDeviceModel_PlugIn::GetOptionBitmap(const NodeHandle* feature, const char* option, const char* attribute,
                                             const AttributeOut& out) {
  if (AnswerCached(MakeCacheKey(FeatureKeyword(feature), option, attribute, 0), out)) return S_OK;
  return LoadOptionBitmap(feature, option, attribute, out);
}

// The data argument points to a local of the calling method, and the cached copy is what gives the
// answer a lasting address. The option is not looked up in the description, so the result is S_OK
// for any option keyword.
HRESULT CDeviceModel_PlugIn::FixedPageSizeAnswer(const char* feature, const char* option, const char* attribute,
                                                 DWORD type, const void* data, DWORD size, const AttributeOut& out) {
  const std::string key = MakeCacheKey(feature, option, attribute, 0);
  if (!AnswerCached(key, out)) CacheAndAnswer(key, type, data, size, out);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetCustomImageableArea(const char* feature, const char* option, const AttributeOut& out) {
  // Left and top are 0, right and bottom are 210000 and 297000, which is 210 mm by 297 mm.
  const RECT area{0, 0, 210000, 297000};
  return FixedPageSizeAnswer(feature, option, "ImageableArea", kADT_RECT, &area, sizeof area, out);
}

HRESULT CDeviceModel_PlugIn::GetCustomPaperDimension(const char* feature, const char* option, const AttributeOut& out) {
  // The same A4 measures as a width and height pair, so the answer is typed as a size rather than
  // a rectangle.
  const SIZE dimension{210000, 297000};
  return FixedPageSizeAnswer(feature, option, "PaperDimension", kADT_SIZE, &dimension, sizeof dimension, out);
}

HRESULT CDeviceModel_PlugIn::GetHWMargins(const char* feature, const char* option, const AttributeOut& out) {
  // The same rectangle as the custom imageable area, but cached under its own attribute name and
  // reached for options other than "CustomPageSize".
  const RECT margins{0, 0, 210000, 297000};
  return FixedPageSizeAnswer(feature, option, "HWMargins", kADT_RECT, &margins, sizeof margins, out);
}

HRESULT CDeviceModel_PlugIn::GetMaxMediaHeight(const char* feature, const char* option, const AttributeOut& out) {
  // In thousandths of a millimetre this is 1116 mm; the width below is 840 mm.
  const DWORD height = 1116000;
  return FixedPageSizeAnswer(feature, option, "MaxMediaHeight", kADT_DWORD, &height, sizeof height, out);
}

HRESULT CDeviceModel_PlugIn::GetMaxMediaWidth(const char* feature, const char* option, const AttributeOut& out) {
  const DWORD width = 840000;
  return FixedPageSizeAnswer(feature, option, "MaxMediaWidth", kADT_DWORD, &width, sizeof width, out);
}

HRESULT CDeviceModel_PlugIn::GetWatermarkListOptionAttribute(const NodeHandle* feature, const char* option,
                                                             const char* attribute, const AttributeOut& out) {
  NodeHandle entry;
  // The option must exist before anything else happens, even when the text is already cached.
  if (HRESULT hr = FindOption(feature, option, &entry); hr != S_OK) return hr;
  // These four attributes are answered as UTF-16 text in language 0. All others keep the form in
  // which the description stores them.
  if (Is(attribute, "*Name:") || Is(attribute, "*Text:") || Is(attribute, "*Bitmap:") ||
      Is(attribute, "*FontFaceName:")) {
    const std::string key = MakeCacheKey(FeatureKeyword(feature), option, attribute, 0);
    if (AnswerCached(key, out)) return S_OK;
    std::u16string text;
    // A failed lookup is returned as an error here; watermark texts have no "unknown" fallback.
    if (HRESULT hr = LocalizedText(&entry, attribute, 0, text); hr != S_OK) return hr;
    CacheAndAnswer(key, kADT_UNICODE, text.c_str(), static_cast<DWORD>(2 * (text.size() + 1)), out);
    return S_OK;
  }
  return GetAttributeValue(&entry, attribute, out);
}

HRESULT CDeviceModel_PlugIn::GetAttributeObject(const NodeHandle* entry, const char* keyword, CDDAttribute& out) {
  if (!keyword) return E_FAIL;
  if (!*keyword) return E_INVALIDARG;
  NodeHandle child;
  // The output object is attached only after the child has been found, so on failure it keeps its
  // earlier state.
  if (HRESULT hr = description_->FindByKey(entry, &child, keyword, 0); hr != S_OK) return hr;
  out.Attach(description_, child);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Device fonts
// ---------------------------------------------------------------------------

HRESULT CDeviceModel_PlugIn::GetDeviceFontText(const char* font, const char* keyword, const WCHAR** text, DWORD* size) {
  NodeHandle entry;
  if (HRESULT hr = FindFont(font, &entry); hr != S_OK) return hr;
  return GetEntryText(&entry, keyword, text, size);
}

HRESULT CDeviceModel_PlugIn::LoadDeviceFontName(const char* font, const AttributeOut& out) {
  NodeHandle entry;
  if (HRESULT hr = FindFont(font, &entry); hr != S_OK) return hr;
  if (GetLocalizedValue(&entry, "*rcNameID:", out, 0) == S_OK) return S_OK;
  return GetLocalizedValue(&entry, "*Name:", out, 0);
}

// Takes the same path as feature names, so a null or unknown font gives "unknown" with S_OK.
HRESULT CDeviceModel_PlugIn::GetDeviceFontDisplayName(const char* font, const AttributeOut& out) {
  // The option place holds the font entry's key, which no option keyword can
  // be, so that a feature named like a font keeps its own name.
  const std::string key = MakeCacheKey(font, kDeviceFontKey, "DisplayName", 0);
  if (AnswerCached(key, out)) return S_OK;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (LoadDeviceFontName(font, {&type, &data, &size}) != S_OK) {
    AnswerUnknown(out);
    return S_OK;
  }
  CacheAndAnswer(key, type, data, size, out);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::EnumDeviceFonts(const char* const** fonts, DWORD* count) {
  if (!fonts || !count) return E_INVALIDARG;
  // The description's own error code is replaced by E_FAIL, so callers see one failure code apart
  // from the one for null outputs.
  if (description_->FindCached(nullptr, fonts, count, kDeviceFontKey, false) != S_OK) return E_FAIL;
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type,
                                                    const BYTE** data, DWORD* size) {
  if (!font || !attribute || !type || !data || !size) return E_FAIL;
  const AttributeOut out{type, data, size};
  // Tested before the font is looked up. An unknown font therefore succeeds with "unknown" for its
  // display name, but returns the lookup's error for any other attribute.
  if (Is(attribute, "DisplayName")) return GetDeviceFontDisplayName(font, out);
  NodeHandle entry;
  if (HRESULT hr = FindFont(font, &entry); hr != S_OK) return hr;
  return GetAttributeValue(&entry, attribute, out);
}

HRESULT CDeviceModel_PlugIn::GetDeviceFontAttributeObject(const char* font, const char* keyword, CDDAttribute& out) {
  if (!font || !keyword) return E_FAIL;
  NodeHandle entry;
  if (HRESULT hr = FindFont(font, &entry); hr != S_OK) return hr;
  return GetAttributeObject(&entry, keyword, out);
}

// ---------------------------------------------------------------------------
// Features and options
// ---------------------------------------------------------------------------

HRESULT CDeviceModel_PlugIn::EnumFeatureNodes(std::vector<NodeHandle>& nodes) {
  return description_->FindChild(nullptr, kFeatureKey, nodes);
}

HRESULT CDeviceModel_PlugIn::EnumFeatures(const char* const** features, DWORD* count) {
  if (!features || !count) return E_INVALIDARG;
  if (description_->FindCached(nullptr, features, count, kFeatureKey, false) != S_OK) return E_FAIL;
  return S_OK;
}

// Null outputs give E_FAIL here, not the E_INVALIDARG of EnumFeatures, and the description's
// result code is passed through as it is.
HRESULT CDeviceModel_PlugIn::EnumOptionsOfNode(const NodeHandle* feature, const char* const** options, DWORD* count) {
  if (!options || !count) return E_FAIL;
  return description_->FindCached(feature, options, count, kOptionKey, false);
}

HRESULT CDeviceModel_PlugIn::EnumOptions(const char* feature, const char* const** options, DWORD* count) {
  NodeHandle entry;
  if (!feature || FindFeature(feature, &entry) != S_OK) return E_FAIL;
  return EnumOptionsOfNode(&entry, options, count);
}

HRESULT CDeviceModel_PlugIn::GetBinaryOption(const char* feature, BYTE* buffer, DWORD* size) {
  return settings_->GetBinary(feature, buffer, size);
}

HRESULT CDeviceModel_PlugIn::GetOption(const char* feature, const char** option) {
  // Null and 0 mean that the caller supplied no DEVMODE; GetOptionFromDevmode makes the same call
  // with one.
  return settings_->GetOption(nullptr, 0, feature, option);
}

HRESULT CDeviceModel_PlugIn::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                                                  const char** option) {
  return settings_->GetOption(devmode, size, feature, option);
}

HRESULT CDeviceModel_PlugIn::SetBinaryOption(const char* feature, const BYTE* data, DWORD size) {
  return settings_->SetBinary(feature, data, size);
}

HRESULT CDeviceModel_PlugIn::SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  return SetOptionInDevmode(nullptr, 0, pair, result);
}

HRESULT CDeviceModel_PlugIn::SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const PRINT_FEATURE_OPTION* pair,
                                                DWORD* result) {
  if (!pair) return E_FAIL;
  const HRESULT hr = settings_->SetOption(devmode, size, pair->pszFeature, pair->pszOption);
  // The result is cleared only on success. After a failure it still holds what the caller put
  // there, so the return code has to be checked first.
  if (SUCCEEDED(hr) && result) *result = 0;
  return hr;
}

HRESULT CDeviceModel_PlugIn::SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts,
                                        const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* pairs_written,
                                        DWORD* result) {
  // Conflict resolution is accepted for exactly one pair. Without it any count from 1 up is
  // accepted, but only pairs[0] is applied: with 3 pairs, pairs_written comes back as 1, which
  // tells the caller that the others were not set.
  if (resolve_conflicts && count != 1) return E_FAIL;
  if (!pairs || count == 0) return E_FAIL;
  const HRESULT hr = SetOptionInDevmode(devmode, size, &pairs[0], nullptr);
  if (SUCCEEDED(hr)) {
    if (result) *result = 0;
    if (pairs_written) *pairs_written = 1;
  }
  return hr;
}

HRESULT CDeviceModel_PlugIn::GetFeatureAttributeOfNode(const NodeHandle* feature, const char* attribute, DWORD* type,
                                                       const BYTE** data, DWORD* size) {
  const AttributeOut out{type, data, size};
  if (!attribute || !Complete(out)) return E_FAIL;
  // Names without star and colon ask for computed answers, and full keys are read directly.
  // "DefaultOption" can thus fall back to the first option, while "*DefaultOption:" fails when the
  // entry is missing.
  if (Is(attribute, "DisplayName")) return GetFeatureDisplayName(feature, out);
  if (Is(attribute, "DefaultOption")) return GetDefaultOption(feature, out);
  // Picture keys are full keys too, but their stored value is a reference that must be turned into
  // a library list and an id before it is useful.
  if (Is(attribute, "*Bitmap:") || Is(attribute, "*Bitmap2:")) return GetFeatureBitmap(feature, attribute, out);
  return GetAttributeValue(feature, attribute, out);
}

HRESULT CDeviceModel_PlugIn::GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type,
                                                 const BYTE** data, DWORD* size) {
  NodeHandle entry;
  // A null feature and any lookup failure both become E_FAIL; past this point the codes come from
  // the node version.
  if (!feature || FindFeature(feature, &entry) != S_OK) return E_FAIL;
  return GetFeatureAttributeOfNode(&entry, attribute, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) {
  const AttributeOut out{type, data, size};
  if (!attribute || !Complete(out)) return E_FAIL;
  // The temporary keyword lives until the call has returned. That is long enough, because the
  // answer points to a static byte and not into the keyword.
  if (Is(attribute, "ColorDevice")) return GetBoolAttribute(nullptr, MakeKeyword(attribute).c_str(), out);
  // Asking for "Product" leaves out the terminator and is typed binary, whereas "*Product:" goes
  // to the line below and returns the value as stored.
  if (Is(attribute, "Product")) return GetBinaryAttribute(nullptr, MakeKeyword(attribute).c_str(), out);
  return GetAttributeValue(nullptr, attribute, out);
}

HRESULT CDeviceModel_PlugIn::GetOptionAttributeOfNode(const NodeHandle* feature, const char* option,
                                                      const char* attribute, DWORD* type, const BYTE** data,
                                                      DWORD* size, WORD language) {
  const AttributeOut out{type, data, size};
  if (!option || !attribute || !Complete(out)) return E_FAIL;
  const char* keyword = FeatureKeyword(feature);
  // Must come before the display name test. For this feature "DisplayName" gets no computed name
  // and is looked up as an ordinary key of the option.
  if (Is(keyword, "WaterMarkDefaultList")) return GetWatermarkListOptionAttribute(feature, option, attribute, out);
  if (Is(attribute, "DisplayName")) return GetOptionDisplayName(feature, option, out, language);
  // Which fixed values apply depends on the option: "A4" with "MaxMediaWidth" gives 840000, while
  // "CustomPageSize" with the same attribute falls through to the lookup at the end.
  if (Is(keyword, "PageSize")) {
    if (Is(option, "CustomPageSize")) {
      if (Is(attribute, "ImageableArea")) return GetCustomImageableArea(keyword, option, out);
      if (Is(attribute, "PaperDimension")) return GetCustomPaperDimension(keyword, option, out);
    } else {
      if (Is(attribute, "HWMargins")) return GetHWMargins(keyword, option, out);
      if (Is(attribute, "MaxMediaHeight")) return GetMaxMediaHeight(keyword, option, out);
      if (Is(attribute, "MaxMediaWidth")) return GetMaxMediaWidth(keyword, option, out);
    }
  } else {
    // Reached only for features other than "PageSize". There, picture and register name keys are
    // answered with the plain stored value.
    if (Is(attribute, "*Bitmap:") || Is(attribute, "*Bitmap2:") || Is(attribute, "*Icon:")) {
      return GetOptionBitmap(feature, option, attribute, out);
    }
    if (Is(attribute, "*rcRegisterNameID:")) return GetOptionRegisterName(feature, option, out, language);
  }
  NodeHandle entry;
  // The fixed page-size and display name answers have returned by now without requiring the option
  // to exist; from here on an unknown option is an error.
  if (HRESULT hr = FindOption(feature, option, &entry); hr != S_OK) return hr;
  return GetAttributeValue(&entry, attribute, out);
}

HRESULT CDeviceModel_PlugIn::GetOptionAttribute(const char* feature, const char* option, const char* attribute,
                                                DWORD* type, const BYTE** data, DWORD* size) {
  if (!feature || !option || !attribute || !type || !data || !size) return E_FAIL;
  NodeHandle entry;
  if (FindFeature(feature, &entry) != S_OK) return E_FAIL;
  // Callers that use keywords get language 0; a specific language can be chosen only through the
  // node version.
  return GetOptionAttributeOfNode(&entry, option, attribute, type, data, size, 0);
}

HRESULT CDeviceModel_PlugIn::GetGlobalAttributeObject(const char* keyword, CDDAttribute& out) {
  if (!keyword) return E_FAIL;
  return GetAttributeObject(nullptr, keyword, out);
}

HRESULT CDeviceModel_PlugIn::GetNodeAttributeObject(const NodeHandle* node, const char* keyword, CDDAttribute& out) {
  if (!keyword) return E_FAIL;
  // A null node passes through and means the top level, which gives the same result as
  // GetGlobalAttributeObject.
  return GetAttributeObject(node, keyword, out);
}

HRESULT CDeviceModel_PlugIn::GetFeatureAttributeObject(const char* feature, const char* keyword, CDDAttribute& out) {
  if (!feature || !keyword) return E_FAIL;
  NodeHandle entry;
  if (HRESULT hr = FindFeature(feature, &entry); hr != S_OK) return hr;
  return GetAttributeObject(&entry, keyword, out);
}

HRESULT CDeviceModel_PlugIn::GetOptionAttributeObjectOfNode(const NodeHandle* feature, const char* option,
                                                            const char* keyword, CDDAttribute& out) {
  // Attribute objects refer to entries that exist in the description, so the computed names and
  // fixed page-size values of GetOptionAttributeOfNode are not available this way.
  if (!option || !keyword) return E_FAIL;
  NodeHandle entry;
  if (HRESULT hr = FindOption(feature, option, &entry); hr != S_OK) return hr;
  return GetAttributeObject(&entry, keyword, out);
}

HRESULT CDeviceModel_PlugIn::GetOptionAttributeObject(const char* feature, const char* option, const char* keyword,
                                                      CDDAttribute& out) {
  if (!feature || !option || !keyword) return E_FAIL;
  NodeHandle entry;
  // The feature is resolved first because the option search needs its node as parent. Either
  // lookup's error code reaches the caller unchanged.
  if (HRESULT hr = FindFeature(feature, &entry); hr != S_OK) return hr;
  return GetOptionAttributeObjectOfNode(&entry, option, keyword, out);
}

// ---------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------

HRESULT CDeviceModel_PlugIn::SaveSettings(HANDLE printer, SettingsKind kind) {
  // The settings object reports success as a true or false value, which is mapped to a result code
  // here without any detail about the cause.
  return settings_->SaveSettings(printer, kind) ? S_OK : E_FAIL;
}

void CDeviceModel_PlugIn::LoadSettings(HANDLE printer, SettingsKind kind) { settings_->LoadSettings(printer, kind); }

void CDeviceModel_PlugIn::AttachPrivateDevmode(BYTE* private_devmode) { settings_->AttachDevmode(private_devmode); }

int CDeviceModel_PlugIn::QueryStoreFeature(SettingsStore store, const char* feature) {
  // A store value that fails this test is reported as absent and does not reach the settings
  // object.
  if (!IsSettingsStore(store)) return kStoreFeatureAbsent;
  return settings_->GetValueState(store, feature);
}

}  // namespace Qvpf
