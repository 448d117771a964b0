/*
 * Keeps a table from setting IDs to the description's features and uses it to read and write
 * settings as numbers, text or fonts. The table is filled at the first lookup from the "*Feature:"
 * entries that carry a "*DdmMap:" number, and is kept with the description so that later instances
 * copy it instead of walking the entries again. The adapter asks the table for the feature, input
 * type and byte size of an ID, then translates between numbers and option names around each read
 * or write of the stored option. Fonts skip the option text: they travel as LOGFONTW buffers, and
 * the ANSI form is converted on the way in and out.
 */
#include "ddm/ddm_feature.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/code_page_conversion.h"
#include "common/number_text.h"
#include "devmodel/device_description.h"
#include "devmodel/idevice_model_mgr.h"
#include "settings/paper_helpers.h"

namespace Qvpf {

namespace {

// The input types by name; -1 for a name the catalogue does not take.
int InputTypeOf(const char* text) {
  // A feature without "*InputType:" counts as PickOne, while an unlisted name gives -1 and drops
  // the feature from the catalogue.
  if (!text) return kDdmTypePickOne;
  // The index found is the answer ("Text" gives 2), so the order of the names must match the
  // kDdmType numbers they are compared with later.
  static constexpr const char* kNames[] = {"PickOne", "Integer", "Text", "Logfont"};
  for (int i = 0; i < 4; ++i)
    if (std::strcmp(text, kNames[i]) == 0) return i;
  return -1;
}

// A sub-entry's value, or null.
const char* ChildValue(CDeviceDescription_PlugIn* description, const NodeHandle& node, const char* key) {
  const char* value = nullptr;
  DWORD length = 0;
  // Only S_OK counts here; any other success code also reads as a missing sub-entry.
  if (description->GetChildValue(&node, &value, &length, key, 0) != S_OK) return nullptr;
  return value;
}

// The size of a LOGFONTW, which a Logfont feature stores.
constexpr unsigned kLogFontWSize = sizeof(LOGFONTW);

}  // namespace

// ---------------------------------------------------------------------------
// The catalogue
// ---------------------------------------------------------------------------

CDdmFeature::CDdmFeature(IDeviceModelMgr* manager) : manager_(manager) {
  // Read once, at construction: a later change of "PDLKind" does not alter which catalogue this
  // object uses. Without a manager the text stays empty and counts as not PostScript.
  if (manager_) manager_->GetOptionString("PDLKind", pdl_kind_);
}

CDdmFeature::~CDdmFeature() = default;

void CDdmFeature::EnsureFilled() {
  if (filled_) return;
  // Set before the work, so a missing description leaves the catalogue empty for the life of this
  // object and is not tried again.
  filled_ = true;
  CDeviceDescription_PlugIn* description = manager_ ? manager_->GetDescription() : nullptr;
  if (!description) return;
  // The catalogue follows from the description's entries and whether the
  // PDL is PostScript alone: it is read once per description and kept with
  // it (every manager of a job builds one).
  const bool postscript = pdl_kind_ == "PS";
  // The two variants differ in content, so each needs its own name; with one name, the first
  // manager to fill it would decide for the others.
  const std::string name = postscript ? "ddm catalogue\nPS" : "ddm catalogue\nother PDL";
  // The cast checks no type: these names must only ever be used to keep a map of exactly this
  // type.
  if (auto kept = std::static_pointer_cast<const std::map<WORD, Entry>>(description->FindDerived(name))) {
    entries_ = *kept;
    return;
  }
  entries_ = ReadCatalogue(description, postscript);
  description->KeepDerived(name, std::make_shared<const std::map<WORD, Entry>>(entries_));
}

// Collects the features that have a "*DdmMap:" number, a known input type and a keyword. If the
// entries cannot be listed the result is empty, and the caller keeps that empty map like any
// other.
std::map<WORD, CDdmFeature::Entry> CDdmFeature::ReadCatalogue(CDeviceDescription_PlugIn* description,
                                                              bool postscript) {
  std::map<WORD, Entry> entries;
  std::vector<NodeHandle> nodes;
  if (FAILED(description->FindChild(nullptr, "*Feature:", nodes))) return entries;
  for (const NodeHandle& node : nodes) {
    const char* map = ChildValue(description, node, "*DdmMap:");
    if (!map) continue;
    // The cast keeps the low 16 bits, so IDs are expected to lie within 0 to 65535.
    const WORD id = static_cast<WORD>(StringToUInt(map));
    // Under PostScript this ID stays out of the table, so each lookup of it fails as for an
    // unknown ID.
    if (postscript && id == 8210) continue;
    const int input_type = InputTypeOf(ChildValue(description, node, "*InputType:"));
    if (input_type < 0) continue;
    const char* data_type = ChildValue(description, node, "*DataType:");
    const char* keyword = description->GetNodeValue(&node);
    if (!keyword) continue;
    Entry entry;
    entry.feature = keyword;
    entry.input_type = input_type;
    // Without "*DataType:" the value counts as 4 bytes, which GetInteger still accepts as its
    // largest size.
    entry.byte_size = data_type ? GetDmDataTypeSize(data_type) : 4;
    // emplace does not overwrite: when two features carry the same number, the first in the
    // description's order wins.
    entries.emplace(id, std::move(entry));
  }
  return entries;
}

// The pointer leads into entries_, which no longer changes once filled, so it stays valid as long
// as this object. A hit also proves that manager_ is not null, which is why the methods below use
// it unchecked after Find.
const CDdmFeature::Entry* CDdmFeature::Find(WORD id) {
  EnsureFilled();
  const auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : &it->second;
}

// The number of an option is the first value of its attribute: "FormID" for "PaperSize",
// "*DdmMap:" for other features. An option without that attribute has no number, and value is left
// untouched.
bool CDdmFeature::OptionNumber(const std::string& feature, const std::string& option, int* value) {
  std::vector<std::string> values;
  const char* attribute = feature == "PaperSize" ? "FormID" : "*DdmMap:";
  if (FAILED(manager_->GetOptionAttributeValues(feature.c_str(), option.c_str(), attribute, values)) ||
      values.empty()) {
    return false;
  }
  *value = static_cast<int>(StringToUInt(values.front()));
  return true;
}

// Appends without clearing, in ascending order of ID because the map is sorted. kDdmTypeNone acts
// as "no filter".
void CDdmFeature::GetIDList(std::vector<WORD>& ids, int input_type) {
  EnsureFilled();
  for (const auto& [id, entry] : entries_)
    if (input_type == kDdmTypeNone || entry.input_type == input_type) ids.push_back(id);
}

// The meaning of the list depends on the input type: a PickOne gives the numbers of its options,
// an Integer gives exactly two values, its lower and upper bound. Text and Logfont have no list
// and return false with values emptied.
bool CDdmFeature::GetOptionValues(WORD id, std::vector<int>& values) {
  values.clear();
  const Entry* entry = Find(id);
  if (!entry) return false;
  if (entry->input_type == kDdmTypePickOne) {
    std::vector<std::string> options;
    if (manager_->GetOptionNames(entry->feature, options, 0) != S_OK) return false;
    for (const std::string& option : options) {
      int number = 0;
      // Options without a number are skipped, so positions here need not match the option list:
      // options numbered 1, none and 3 give {1, 3}.
      if (OptionNumber(entry->feature, option, &number)) values.push_back(number);
    }
    return true;
  }
  if (entry->input_type == kDdmTypeInteger) {
    std::vector<std::string> minimum;
    std::vector<std::string> maximum;
    if (FAILED(manager_->GetFeatureAttributeValues(entry->feature.c_str(), "*MinValue:", minimum)) || minimum.empty() ||
        FAILED(manager_->GetFeatureAttributeValues(entry->feature.c_str(), "*MaxValue:", maximum)) || maximum.empty()) {
      return false;
    }
    LONG low = 0;
    LONG high = 0;
    ParseSignedDecimal(minimum.front(), &low);
    ParseSignedDecimal(maximum.front(), &high);
    // With "*MinValue:" 1 and "*MaxValue:" 999 the result is {1, 999}, a range and not two
    // choices.
    values = {static_cast<int>(low), static_cast<int>(high)};
    return true;
  }
  return false;
}

bool CDdmFeature::GetFeatureInfo(WORD id, std::string& feature, int* input_type, int* byte_size) {
  const Entry* entry = Find(id);
  if (!entry) return false;
  feature = entry->feature;
  if (input_type) *input_type = entry->input_type;
  if (byte_size) *byte_size = static_cast<int>(entry->byte_size);
  return true;
}

// Searches the options in list order and returns the first with this number, so of two options
// sharing a number only the earlier can be chosen by value.
bool CDdmFeature::GetOptionForValue(WORD id, int value, std::string& option) {
  const Entry* entry = Find(id);
  if (!entry) return false;
  std::vector<std::string> options;
  if (manager_->GetOptionNames(entry->feature, options, 0) != S_OK) return false;
  for (const std::string& candidate : options) {
    int number = 0;
    if (OptionNumber(entry->feature, candidate, &number) && number == value) {
      option = candidate;
      return true;
    }
  }
  return false;
}

// The reverse of GetOptionForValue, for PickOne features only. A null value pointer is allowed and
// just tests whether the option has a number.
bool CDdmFeature::GetValueForOption(WORD id, const char* option, int* value) {
  const Entry* entry = Find(id);
  if (!entry || entry->input_type != kDdmTypePickOne || !option) return false;
  int number = 0;
  if (!OptionNumber(entry->feature, option, &number)) return false;
  if (value) *value = number;
  return true;
}

// ---------------------------------------------------------------------------
// LOGFONT forms
// ---------------------------------------------------------------------------

namespace {

// One template serves both directions because LOGFONTA and LOGFONTW share these field names. The
// face name is left to the callers, as its character width differs.
template <class To, class From>
void CopyLogFontNumbers(To& to, const From& from) {
  to.lfHeight = from.lfHeight;
  to.lfWidth = from.lfWidth;
  to.lfEscapement = from.lfEscapement;
  to.lfOrientation = from.lfOrientation;
  to.lfWeight = from.lfWeight;
  to.lfItalic = from.lfItalic;
  to.lfUnderline = from.lfUnderline;
  to.lfStrikeOut = from.lfStrikeOut;
  to.lfCharSet = from.lfCharSet;
  to.lfOutPrecision = from.lfOutPrecision;
  to.lfClipPrecision = from.lfClipPrecision;
  to.lfQuality = from.lfQuality;
  to.lfPitchAndFamily = from.lfPitchAndFamily;
}

}  // namespace

LOGFONTW LogFontToWide(const LOGFONTA& font) {
  LOGFONTW wide{};
  CopyLogFontNumbers(wide, font);
  // The length is bounded because a face that fills all LF_FACESIZE characters has no terminating
  // zero.
  const std::string face(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
  const std::u16string converted = AnsiToWide(face);
  // At most 31 of the 32 units are filled; the zeroed structure supplies the terminator.
  const std::size_t count = std::min<std::size_t>(converted.size(), LF_FACESIZE - 1);
  std::copy_n(converted.begin(), count, wide.lfFaceName);
  return wide;
}

LOGFONTA LogFontToAnsi(const LOGFONTW& font) {
  LOGFONTA ansi{};
  CopyLogFontNumbers(ansi, font);
  std::size_t units = 0;
  while (units < LF_FACESIZE && font.lfFaceName[units] != 0) ++units;
  std::string converted = WideToAnsi(std::u16string(font.lfFaceName, units));
  // The limit is in bytes, not characters: 20 double-byte characters take 40 bytes and must be cut
  // to fit 31. The cut is made inside the buffer and leaves converted.size() as it was, so the
  // copy below measures with strlen.
  TruncateMultiByteString(LF_FACESIZE - 1, converted.data());
  std::memcpy(ansi.lfFaceName, converted.c_str(), std::strlen(converted.c_str()));
  return ansi;
}

// ---------------------------------------------------------------------------
// The catalogue adapter
// ---------------------------------------------------------------------------

void CDdmAdapter_SimpleMap::GetIDList(std::vector<WORD>& ids) { catalogue_->GetIDList(ids, kDdmTypeNone); }

bool CDdmAdapter_SimpleMap::GetValueInfo(WORD id, std::string& feature, int* data_type, unsigned* byte_size) {
  int type = 0;
  int bytes = 0;
  if (!catalogue_->GetFeatureInfo(id, feature, &type, &bytes)) return false;
  if (data_type) *data_type = type;
  if (byte_size) *byte_size = static_cast<unsigned>(bytes);
  return true;
}

// Returns the size a caller must allow for, or 0 for an unknown ID, in which case kind is not
// written.
unsigned CDdmAdapter_SimpleMap::GetDataType(WORD id, int* kind) {
  std::string feature;
  int type = -1;
  unsigned bytes = 0;
  if (!GetValueInfo(id, feature, &type, &bytes)) return 0;
  int answer_kind = kDdmKindInteger;
  unsigned size = 0;
  switch (type) {
    case kDdmTypePickOne:
    case kDdmTypeInteger:
      size = 4;
      break;
    case kDdmTypeText:
      // Text is measured in two-byte units, so 64 bytes give 32.
      size = bytes / 2;
      answer_kind = kDdmKindString;
      break;
    case kDdmTypeLogfont:
      size = kDdmLogfontSize;
      answer_kind = kDdmKindLogfont;
      break;
    default:
      return 0;
  }
  if (kind) *kind = answer_kind;
  return size;
}

bool CDdmAdapter_SimpleMap::GetOptionValues(WORD id, std::vector<int>& values) {
  return catalogue_->GetOptionValues(id, values);
}

// A PickOne number is first turned into its option name, and a number that no option carries fails
// before anything is written. An Integer is stored as its decimal text.
HRESULT CDdmAdapter_SimpleMap::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  std::string feature;
  int type = 0;
  unsigned bytes = 0;
  if (!GetValueInfo(id, feature, &type, &bytes)) return E_FAIL;
  std::string option;
  if (type == kDdmTypePickOne) {
    if (!catalogue_->GetOptionForValue(id, value, option)) return E_FAIL;
  } else if (type == kDdmTypeInteger) {
    option = std::to_string(value);
  } else {
    return E_FAIL;
  }
  return WriteOption(devmode, size, feature.c_str(), option);
}

HRESULT CDdmAdapter_SimpleMap::GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) {
  std::string feature;
  int type = 0;
  unsigned bytes = 0;
  if (!GetValueInfo(id, feature, &type, &bytes)) return E_FAIL;
  // Values wider than 4 bytes are refused, since they would not fit the int handed back.
  if ((type != kDdmTypePickOne && type != kDdmTypeInteger) || bytes > 4) return E_FAIL;
  std::string option;
  if (HRESULT hr = ReadOption(devmode, size, feature.c_str(), option); FAILED(hr)) return hr;
  if (type == kDdmTypeInteger) {
    LONG number = 0;
    // When the strict parse refuses the text, strtol takes the number it starts with; text that
    // starts with none reads as 0 instead of failing.
    if (!ParseSignedDecimal(option, &number)) number = static_cast<LONG>(std::strtol(option.c_str(), nullptr, 10));
    if (value) *value = static_cast<int>(number);
    return S_OK;
  }
  int number = 0;
  // A stored option without a number fails here, as there is nothing to report for it.
  if (!catalogue_->GetValueForOption(id, option.c_str(), &number)) return E_FAIL;
  if (value) *value = number;
  return S_OK;
}

// The input type is not looked at, so a PickOne gives its option name and an Integer its digits.
HRESULT CDdmAdapter_SimpleMap::GetWideString(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) {
  std::string feature;
  if (!GetValueInfo(id, feature, nullptr, nullptr)) return E_FAIL;
  std::string option;
  if (HRESULT hr = ReadOption(devmode, size, feature.c_str(), option); FAILED(hr)) return hr;
  text = Utf8ToWide(option);
  return S_OK;
}

// The text is stored as it comes, without a lookup by number, so for a PickOne it has to be the
// option name itself.
HRESULT CDdmAdapter_SimpleMap::SetWideString(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) {
  std::string feature;
  if (!GetValueInfo(id, feature, nullptr, nullptr)) return E_FAIL;
  return WriteOption(devmode, size, feature.c_str(), WideToUtf8(text));
}

HRESULT CDdmAdapter_SimpleMap::SetLogFontW(WORD id, LOGFONTW font) {
  std::string feature;
  int type = 0;
  unsigned bytes = 0;
  if (!GetValueInfo(id, feature, &type, &bytes) || type != kDdmTypeLogfont) return E_FAIL;
  // The stored value is a LOGFONTW; another size holds no font.
  if (bytes != kLogFontWSize) return E_FAIL;
  // Fonts go through the manager's option buffer, not through a DEVMODEW as the other values do.
  return Manager()->SetOptionBuffer(feature, reinterpret_cast<const BYTE*>(&font), kLogFontWSize);
}

HRESULT CDdmAdapter_SimpleMap::GetLogFontW(WORD id, LOGFONTW* font) {
  std::string feature;
  int type = 0;
  unsigned bytes = 0;
  if (!GetValueInfo(id, feature, &type, &bytes) || type != kDdmTypeLogfont || !font) return E_FAIL;
  if (bytes != kLogFontWSize) return E_FAIL;
  // Read into a local first, so the caller's font stays unchanged when the read fails.
  LOGFONTW stored{};
  DWORD size = kLogFontWSize;
  if (FAILED(Manager()->GetOptionBuffer(feature, reinterpret_cast<BYTE*>(&stored), &size))) return E_FAIL;
  *font = stored;
  return S_OK;
}

HRESULT CDdmAdapter_SimpleMap::SetLogFont(WORD id, LOGFONTA font) { return SetLogFontW(id, LogFontToWide(font)); }

// The face name may come back shorter than stored, because the ANSI form holds at most 31 bytes of
// it.
HRESULT CDdmAdapter_SimpleMap::GetLogFont(WORD id, LOGFONTA* font) {
  LOGFONTW wide{};
  if (!font || FAILED(GetLogFontW(id, &wide))) return E_FAIL;
  *font = LogFontToAnsi(wide);
  return S_OK;
}

}  // namespace Qvpf
