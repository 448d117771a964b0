/*
 * Passes feature, option and attribute questions to the core driver's helper, and picks the
 * features that a favourite saves and loads. Calls into the helper go through Guarded, which
 * answers E_FAIL when there is none. Lists and data from the helper are handed on as its own
 * pointers, while display names of private keywords are made here and kept by the model. Saving
 * and loading both start from GetDocumentFeatureNames, which relies on EnumFeatures and the
 * derived class's GetFeatureAttribute.
 */
#include "devmodel/device_model_gpdppd.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "devmodel/device_model_public.h"
#include "devmodel/favorite_options.h"

namespace Qvpf {
namespace {

void SetIf(DWORD* out, DWORD value) {
  if (out) *out = value;
}

// The text of an ASCII attribute answer, bounded by its size.
std::string_view AnsweredText(const BYTE* data, DWORD size) {
  // Null data gives an empty view. The text ends at the first null or at size, so
  // "InstallableOptions" reads the same with size 18 as with size 19 and a terminator.
  if (!data) return {};
  const char* text = reinterpret_cast<const char*>(data);
  return std::string_view(text, strnlen(text, size));
}

}  // namespace

CDeviceModel_GpdPpd::~CDeviceModel_GpdPpd() = default;

HRESULT CDeviceModel_GpdPpd::EnumFeatures(const char* const** features, DWORD* count) {
  return Guarded([&] {
    // The answer lands in a local and is copied inside the guarded call, so neither a failure code
    // nor an access violation in the core changes *features. A null features is passed on as null.
    PCSTR* list = nullptr;
    const HRESULT hr = helper_->EnumFeatures(features ? &list : nullptr, count);
    if (SUCCEEDED(hr) && features) *features = list;
    return hr;
  });
}

HRESULT CDeviceModel_GpdPpd::EnumOptions(const char* feature, const char* const** options, DWORD* count) {
  return Guarded([&] {
    PCSTR* list = nullptr;
    const HRESULT hr = helper_->EnumOptions(feature, options ? &list : nullptr, count);
    if (SUCCEEDED(hr) && options) *options = list;
    return hr;
  });
}

HRESULT CDeviceModel_GpdPpd::GetFontSubstitution(const WCHAR* truetype_font, const WCHAR** device_font) {
  return Guarded([&] { return helper_->GetFontSubstitution(truetype_font, device_font); });
}

HRESULT CDeviceModel_GpdPpd::SetFontSubstitution(const WCHAR* truetype_font, const WCHAR* device_font) {
  return Guarded([&] { return helper_->SetFontSubstitution(truetype_font, device_font); });
}

HRESULT CDeviceModel_GpdPpd::GetOption(const char* feature, const char** option) {
  return Guarded([&] { return helper_->GetOption(nullptr, 0, feature, option); });
}

HRESULT CDeviceModel_GpdPpd::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                                                  const char** option) {
  return Guarded([&] { return helper_->GetOption(devmode, size, feature, option); });
}

HRESULT CDeviceModel_GpdPpd::SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  return Guarded([&] {
    DWORD written = 0;
    return helper_->SetOptions(nullptr, 0, TRUE, pair, 1, &written, result);
  });
}

HRESULT CDeviceModel_GpdPpd::SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts,
                                        const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* pairs_written,
                                        DWORD* result) {
  return Guarded(
      [&] { return helper_->SetOptions(devmode, size, resolve_conflicts, pairs, count, pairs_written, result); });
}

bool CDeviceModel_GpdPpd::GetDocumentFeatureNames(std::vector<std::string>& names) {
  names.clear();
  const char* const* features = nullptr;
  DWORD count = 0;
  if (FAILED(EnumFeatures(&features, &count)) || (count != 0 && !features)) return false;
  // The names are copied because the list is thinned out below, which must not touch the core's
  // own list. A null entry ends it early even when count is larger.
  for (DWORD i = 0; i < count && features[i]; ++i) names.emplace_back(features[i]);

  // The public-devmode features are stored by the public-devmode model.
  for (std::size_t i = 0; i < kPublicDevmodeFeatureCount; ++i) {
    auto it = std::find(names.begin(), names.end(), PublicDevmodeKeywords[i]);
    if (it != names.end()) names.erase(it);
  }
  // Installable options belong to the device, not to the document.
  std::erase_if(names, [&](const std::string& keyword) {
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    // A feature whose group type cannot be read stays in the list. For a GPD model that is the
    // case for each feature, since its GetFeatureAttribute answers E_FAIL, so only the
    // public-devmode keywords are removed there.
    if (FAILED(GetFeatureAttribute(keyword.c_str(), "OpenGroupType", &type, &data, &size))) return false;
    return AnsweredText(data, size) == "InstallableOptions";
  });
  return true;
}

void CDeviceModel_GpdPpd::SaveOptionsToUserKey(HANDLE printer, std::u16string favorite, DWORD) {
  if (!printer || favorite.empty()) return;
  std::vector<std::string> names;
  if (!GetDocumentFeatureNames(names)) return;
  SaveFavoriteOptions(*this, printer, favorite, names);
}

void CDeviceModel_GpdPpd::LoadOptionsFromUserKey(HANDLE printer, std::u16string favorite, DWORD) {
  if (!printer || favorite.empty()) return;
  std::vector<std::string> names;
  // Uses the same filter as saving, so installable options and public-devmode keywords are not
  // passed to the load either.
  if (!GetDocumentFeatureNames(names)) return;
  LoadFavoriteOptions(*this, printer, favorite, names);
}

// ---------------------------------------------------------------------------
// GPD
// ---------------------------------------------------------------------------

HRESULT CDeviceModel_Gpd::GetFeatureAttribute(const char*, const char*, DWORD*, const BYTE**, DWORD*) { return E_FAIL; }
// Overrides the base's 0, which would read as success with no data written.
HRESULT CDeviceModel_Gpd::GetGlobalAttribute(const char*, DWORD*, const BYTE**, DWORD*) { return E_FAIL; }
HRESULT CDeviceModel_Gpd::GetOptionAttribute(const char*, const char*, const char*, DWORD*, const BYTE**, DWORD*) {
  return E_FAIL;
}

// ---------------------------------------------------------------------------
// PPD
// ---------------------------------------------------------------------------

bool CDeviceModel_Ppd::AnswerOwnKeyword(const char* tested, const char* answered, const char* attribute, DWORD* type,
                                        const BYTE** data, DWORD* size) {
  // The keyword tested and the text answered can differ: feature "%Fold" with option "Left"
  // answers "Left", although the option has no "%". False sends the caller on to the core driver.
  if (!tested || tested[0] != '%' || !answered || !attribute || !data) return false;
  if (std::strcmp(attribute, "DisplayName") != 0) return false;
  std::u16string wide;
  if (!LocaleMultiByteToWide(answered, wide)) return false;
  // Set elements do not move, so the pointer stays good while other texts are added, and asking
  // again for the same keyword reuses the stored text.
  const std::u16string& kept = MakeText(wide);
  *data = reinterpret_cast<const BYTE*>(kept.c_str());
  SetIf(type, kADT_UNICODE);
  // In bytes with the terminator: "%Ab" has 3 units, so 2 * (3 + 1) = 8.
  SetIf(size, static_cast<DWORD>(2 * (kept.size() + 1)));
  return true;
}

HRESULT CDeviceModel_Ppd::GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type,
                                              const BYTE** data, DWORD* size) {
  // Checked before the private keywords, so a model without a helper fails for them as well,
  // although their answer needs no core call.
  if (!helper_) return E_FAIL;
  if (AnswerOwnKeyword(feature, feature, attribute, type, data, size)) return S_OK;
  return Guarded([&] {
    PBYTE answer = nullptr;
    const HRESULT hr = Helper()->GetFeatureAttribute(feature, attribute, type, data ? &answer : nullptr, size);
    if (SUCCEEDED(hr) && data) *data = answer;
    return hr;
  });
}

HRESULT CDeviceModel_Ppd::GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) {
  return Guarded([&] {
    // There is no feature keyword to test for "%" here, so the question goes straight to the core
    // driver.
    PBYTE answer = nullptr;
    const HRESULT hr = Helper()->GetGlobalAttribute(attribute, type, data ? &answer : nullptr, size);
    if (SUCCEEDED(hr) && data) *data = answer;
    return hr;
  });
}

HRESULT CDeviceModel_Ppd::GetOptionAttribute(const char* feature, const char* option, const char* attribute,
                                             DWORD* type, const BYTE** data, DWORD* size) {
  if (!helper_) return E_FAIL;
  if (AnswerOwnKeyword(feature, option, attribute, type, data, size)) return S_OK;
  return Guarded([&] {
    PBYTE answer = nullptr;
    const HRESULT hr = Helper()->GetOptionAttribute(feature, option, attribute, type, data ? &answer : nullptr, size);
    if (SUCCEEDED(hr) && data) *data = answer;
    return hr;
  });
}

}  // namespace Qvpf
