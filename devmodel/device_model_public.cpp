/*
 * Maps keywords to fields of a Windows DEVMODEW through one constant table, and converts between
 * the raw bytes there and option texts. Reads and writes follow the same path: pick the caller's
 * DEVMODE or the stored one, find the row, check that the field lies within the usable bytes, then
 * switch on the row's kind. The attribute and enumeration calls need only the table and touch no
 * DEVMODE. Texts built while answering are interned in two sets of the model, so the pointers
 * handed out last as long as the model does.
 */
#include "devmodel/device_model_public.h"

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "devmodel/favorite_options.h"

namespace {

using Qvpf::LocaleMultiByteToWide;
using Qvpf::LocaleWideToMultiByte;

constexpr const char* kColorModeNames[] = {"Mono", "Color", nullptr};
// Each enumerated field has two parallel lists, the names alone and the names with their values.
// EnumOptions hands out the first but counts the second, so both need the same entries in the same
// order.
constexpr PublicDevmodeOption kColorModeOptions[] = {{"Mono", 1}, {"Color", 2}, {nullptr, 0}};
constexpr const char* kTTOptionNames[] = {"Bitmap", "SubDev", "Download", "DownloadOutline", nullptr};
// The stored value is not the position in the list: "SubDev" stands second and is stored as 3,
// "Download" third and stored as 2. Go by the value member, never by the index.
constexpr PublicDevmodeOption kTTOptionOptions[] = {
    {"Bitmap", 1}, {"SubDev", 3}, {"Download", 2}, {"DownloadOutline", 4}, {nullptr, 0}};
constexpr const char* kICMMethodNames[] = {"None", "System", "Driver", "Device", nullptr};
constexpr PublicDevmodeOption kICMMethodOptions[] = {
    {"None", 1}, {"System", 2}, {"Driver", 3}, {"Device", 4}, {nullptr, 0}};
constexpr const char* kICMIntentNames[] = {"Saturate", "Contrast", "ColorIMetric", "AbsColorIMetric", nullptr};
constexpr PublicDevmodeOption kICMIntentOptions[] = {
    {"Saturate", 1}, {"Contrast", 2}, {"ColorIMetric", 3}, {"AbsColorIMetric", 4}, {nullptr, 0}};
constexpr const char* kOrientationNames[] = {"Portrait", "Landscape", nullptr};
constexpr PublicDevmodeOption kOrientationOptions[] = {{"Portrait", 1}, {"Landscape", 2}, {nullptr, 0}};
constexpr const char* kDuplexNames[] = {"None", "DuplexLongEdge", "DuplexShortEdge", nullptr};
constexpr PublicDevmodeOption kDuplexOptions[] = {
    {"None", 1}, {"DuplexLongEdge", 2}, {"DuplexShortEdge", 3}, {nullptr, 0}};
constexpr const char* kCollateNames[] = {"On", "Off", nullptr};
// This list has a real option of value 0, "Off". The end of a list is therefore recognised by its
// null keyword and not by a zero value.
constexpr PublicDevmodeOption kCollateOptions[] = {{"On", 1}, {"Off", 0}, {nullptr, 0}};

constexpr DWORD Offset(std::size_t offset) { return static_cast<DWORD>(offset); }

// The text of an empty attribute, with room for the two bytes it is
// answered with.
constexpr char kEmptyAttribute[2] = {0, 0};

// atoi's reading: blanks, a sign, digits; what cannot be read counts 0, and
// a number beyond 32 bits is held at the nearest end of the range.
std::int32_t ReadInteger(const char* text) {
  // strtoll itself stops at the ends of the 64-bit range, so the two checks below suffice for
  // digits of any length: "3000000000" comes out as 2147483647.
  const long long value = std::strtoll(text, nullptr, 10);
  if (value < INT32_MIN) return INT32_MIN;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<std::int32_t>(value);
}

// The bytes the row's field takes in the DEVMODE.
DWORD FieldBytes(const PublicDevmodeFeature& row) {
  switch (row.kind) {
    case kPublicValueShort:
      return 2;
    case kPublicValueLong:
      return 4;
    case kPublicValueText:
      return 2 * row.width;
    default:
      return row.width;
  }
}

// The field lies within the first `limit` bytes of the DEVMODE.
bool FieldFits(const PublicDevmodeFeature& row, DWORD limit) { return row.offset + FieldBytes(row) <= limit; }

// How many bytes of the DEVMODE may be touched: its dmSize, and no more
// than the caller's size when it gives one.
DWORD DevmodeLimit(const DEVMODEW* devmode, DWORD size) {
  DWORD limit = devmode->dmSize;
  if (size != 0 && size < limit) limit = size;
  return limit;
}

void SetIf(DWORD* out, DWORD value) {
  if (out) *out = value;
}

}  // namespace

// The order is that of the table below, and a keyword added here needs its row there: EnumFeatures
// answers from this list, while each lookup goes through the table. The closing null is not part
// of the count.
const char* const PublicDevmodeKeywords[kPublicDevmodeFeatureCount + 1] = {
    "DMFields", "dmPaperSize", "PaperLength",  "PaperWidth",  "dmFormName", "InputBin",    "AppZoomValue",
    "Copies",   "ColorMode",   "TTOption",     "ICMMethod",   "ICMIntent",  "Orientation", "Duplex",
    "Collate",  "PaperType",   "PrintQuality", "YResolution", nullptr};

const std::array<PublicDevmodeFeature, kPublicDevmodeFeatureCount> PublicDevmodeFeatureTable = {{
    {"DMFields", nullptr, "0", kPublicValueLong, Offset(offsetof(DEVMODEW, dmFields)), 4, nullptr},
    {"dmPaperSize", nullptr, "A4", kPublicValueShort, Offset(offsetof(DEVMODEW, dmPaperSize)), 2, nullptr},
    {"PaperLength", nullptr, "210", kPublicValueShort, Offset(offsetof(DEVMODEW, dmPaperLength)), 2, nullptr},
    {"PaperWidth", nullptr, "297", kPublicValueShort, Offset(offsetof(DEVMODEW, dmPaperWidth)), 2, nullptr},
    {"dmFormName", nullptr, "A4", kPublicValueText, Offset(offsetof(DEVMODEW, dmFormName)), CCHFORMNAME, nullptr},
    {"InputBin", nullptr, "Auto", kPublicValueShort, Offset(offsetof(DEVMODEW, dmDefaultSource)), 2, nullptr},
    {"AppZoomValue", nullptr, "100", kPublicValueShort, Offset(offsetof(DEVMODEW, dmScale)), 2, nullptr},
    {"Copies", nullptr, "1", kPublicValueShort, Offset(offsetof(DEVMODEW, dmCopies)), 2, nullptr},
    {"ColorMode", kColorModeNames, "Color", kPublicValueOption, Offset(offsetof(DEVMODEW, dmColor)), 2,
     kColorModeOptions},
    {"TTOption", kTTOptionNames, "SubDev", kPublicValueOption, Offset(offsetof(DEVMODEW, dmTTOption)), 2,
     kTTOptionOptions},
    {"ICMMethod", kICMMethodNames, "None", kPublicValueOption, Offset(offsetof(DEVMODEW, dmICMMethod)), 4,
     kICMMethodOptions},
    {"ICMIntent", kICMIntentNames, "Contrast", kPublicValueOption, Offset(offsetof(DEVMODEW, dmICMIntent)), 4,
     kICMIntentOptions},
    {"Orientation", kOrientationNames, "Portrait", kPublicValueOption, Offset(offsetof(DEVMODEW, dmOrientation)), 2,
     kOrientationOptions},
    {"Duplex", kDuplexNames, "None", kPublicValueOption, Offset(offsetof(DEVMODEW, dmDuplex)), 2, kDuplexOptions},
    {"Collate", kCollateNames, "On", kPublicValueOption, Offset(offsetof(DEVMODEW, dmCollate)), 2, kCollateOptions},
    // dmMediaType is 32 bits wide; its low 16 bits are the value.
    {"PaperType", nullptr, "None", kPublicValueShort, Offset(offsetof(DEVMODEW, dmMediaType)), 2, nullptr},
    {"PrintQuality", nullptr, "600", kPublicValueShort, Offset(offsetof(DEVMODEW, dmPrintQuality)), 2, nullptr},
    {"YResolution", nullptr, "600", kPublicValueShort, Offset(offsetof(DEVMODEW, dmYResolution)), 2, nullptr},
}};

const PublicDevmodeFeature* FindPublicDevmodeFeature(const char* keyword) {
  // A null keyword counts as unknown, so callers may pass one through without a check of their
  // own; strcmp could not take it.
  if (!keyword) return nullptr;
  const PublicDevmodeFeature* found = nullptr;
  for (const PublicDevmodeFeature& row : PublicDevmodeFeatureTable) {
    if (std::strcmp(row.keyword, keyword) == 0) found = &row;  // the last equal row
  }
  return found;
}

CDeviceModel_public::~CDeviceModel_public() = default;

const char* CDeviceModel_public::InternValue(const std::string& text) {
  // Inserting a text that is already there yields the existing element, so equal answers share one
  // pointer. The nodes of a std::set do not move when others are added, which keeps earlier
  // pointers valid.
  return value_texts_.insert(text).first->c_str();
}

const std::u16string& CDeviceModel_public::InternWide(const std::u16string& text) {
  return *made_texts_.insert(text).first;
}

HRESULT CDeviceModel_public::EnumFeatures(const char* const** features, DWORD* count) {
  if (features) *features = PublicDevmodeKeywords;
  SetIf(count, static_cast<DWORD>(kPublicDevmodeFeatureCount));
  return S_OK;
}

// A feature that is unknown or has no fixed options, such as "Copies", fails with the outputs set
// to null and 0. For "Duplex" the walk to the record without keyword counts 3. Either output may
// be null when the caller does not want it.
HRESULT CDeviceModel_public::EnumOptions(const char* feature, const char* const** options, DWORD* count) {
  const PublicDevmodeFeature* row = FindPublicDevmodeFeature(feature);
  if (!row || !row->option_keywords) {
    if (options) *options = nullptr;
    SetIf(count, 0);
    return E_FAIL;
  }
  if (!row->options) return E_FAIL;
  DWORD n = 0;
  while (row->options[n].keyword) ++n;
  if (options) *options = row->option_keywords;
  SetIf(count, n);
  return S_OK;
}

HRESULT CDeviceModel_public::GetOption(const char* feature, const char** option) {
  // The null DEVMODE selects the stored one, so E_INVALIDARG comes back if none has been set.
  return GetOptionFromDevmode(nullptr, 0, feature, option);
}

HRESULT CDeviceModel_public::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                                                  const char** option) {
  if (!devmode) {
    devmode = devmode_;
    // A size passed along with a null devmode describes no buffer of the caller's and must not
    // narrow the stored one.
    size = 0;  // the stored DEVMODE is bounded by its dmSize alone
  }
  if (!devmode) return E_INVALIDARG;
  const PublicDevmodeFeature* row = FindPublicDevmodeFeature(feature);
  if (!row || !option) return E_FAIL;
  // DevmodeLimit is about to read dmSize. A buffer too short to contain that member has to be
  // refused before, or the bounds check would itself read past the end.
  if (size != 0 && size < offsetof(DEVMODEW, dmSize) + sizeof(WORD)) return E_FAIL;
  if (!FieldFits(*row, DevmodeLimit(devmode, size))) return E_FAIL;

  // The offset is in bytes, hence the byte pointer. The fields are copied out with memcpy, so the
  // DEVMODE needs no particular alignment.
  const BYTE* field = reinterpret_cast<const BYTE*>(devmode) + row->offset;
  std::string text;
  switch (row->kind) {
    case kPublicValueShort: {
      // The value is signed, so the stored bytes 0xFFFF read as "-1" and not as "65535".
      std::int16_t value;
      std::memcpy(&value, field, sizeof value);
      text = std::to_string(value);
      break;
    }
    case kPublicValueLong: {
      std::int32_t value;
      std::memcpy(&value, field, sizeof value);
      text = std::to_string(value);
      break;
    }
    case kPublicValueText: {
      std::u16string wide;
      // Stops at the first NUL or after the full width, so a name that fills all 32 characters
      // without a terminator is still read within its field.
      for (DWORD i = 0; i < row->width; ++i) {
        WCHAR c;
        std::memcpy(&c, field + 2 * i, sizeof c);
        if (c == 0) break;
        wide.push_back(c);
      }
      if (!LocaleWideToMultiByte(wide, text)) return E_FAIL;
      break;
    }
    case kPublicValueOption: {
      // Starts at zero because a 2-byte field fills only the low half of the DWORD in the
      // little-endian layout of Windows; the upper half must not hold stray bits when it is
      // compared.
      DWORD stored = 0;
      std::memcpy(&stored, field, row->width);
      for (const PublicDevmodeOption* o = row->options; o && o->keyword; ++o) {
        // For 2 bytes the mask is (1 << 16) - 1 = 0xFFFF. Width 4 is handled apart, because
        // shifting a 32-bit value by 32 bits is undefined.
        const DWORD mask = row->width >= 4 ? 0xFFFFFFFFu : (1u << (8 * row->width)) - 1;
        if ((o->value & mask) == stored) {
          *option = o->keyword;
          // The keyword is a constant of the table, so this answer skips the interning that the
          // built texts need.
          return S_OK;
        }
      }
      return E_FAIL;  // a value no option stands for
    }
    default:
      return E_FAIL;
  }
  *option = InternValue(text);
  return S_OK;
}

HRESULT CDeviceModel_public::SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  return SetOptionInDevmode(nullptr, 0, pair, result);
}

// All checks come before the first write, and each case converts its text completely before it
// touches the field. A call that fails therefore leaves the DEVMODE as it was. Setting a field
// does not mark it in dmFields; that is a feature of its own, "DMFields".
HRESULT CDeviceModel_public::SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const PRINT_FEATURE_OPTION* pair,
                                                DWORD* result) {
  if (!devmode) {
    devmode = devmode_;
    size = 0;
  }
  if (!devmode) return E_INVALIDARG;
  if (!pair) return E_FAIL;
  const PublicDevmodeFeature* row = FindPublicDevmodeFeature(pair->pszFeature);
  if (!row || !pair->pszOption) return E_FAIL;
  if (size != 0 && size < offsetof(DEVMODEW, dmSize) + sizeof(WORD)) return E_FAIL;
  if (!FieldFits(*row, DevmodeLimit(devmode, size))) return E_FAIL;

  BYTE* field = reinterpret_cast<BYTE*>(devmode) + row->offset;
  switch (row->kind) {
    case kPublicValueShort: {
      // Only the low 16 bits are kept: "70000" is stored as 70000 - 65536 = 4464, and "-1" as
      // 0xFFFF, which reads back as "-1". The unsigned steps make the narrowing well defined.
      const auto value = static_cast<std::uint16_t>(static_cast<std::uint32_t>(ReadInteger(pair->pszOption)));
      std::memcpy(field, &value, sizeof value);
      break;
    }
    case kPublicValueLong: {
      const auto value = static_cast<std::uint32_t>(ReadInteger(pair->pszOption));
      std::memcpy(field, &value, sizeof value);
      break;
    }
    case kPublicValueText: {
      std::u16string wide;
      if (!LocaleMultiByteToWide(pair->pszOption, wide)) {
        SetIf(result, 0);
        return E_FAIL;
      }
      // The field holds width - 1 characters and the terminator; a longer
      // text is cut, never in the middle of a surrogate pair.
      std::size_t keep = std::min<std::size_t>(wide.size(), row->width - 1);
      // With 40 characters given, keep is 31. If character 30 is the first half of a pair, its
      // second half would be lost, so keep falls to 30.
      if (keep < wide.size() && keep > 0 && wide[keep - 1] >= 0xD800 && wide[keep - 1] <= 0xDBFF) --keep;
      wide.resize(keep);
      // Fills the rest with NULs, so that the copy overwrites the whole field and nothing of a
      // longer earlier name remains behind the terminator.
      wide.resize(row->width, u'\0');
      std::memcpy(field, wide.data(), 2 * static_cast<std::size_t>(row->width));
      break;
    }
    case kPublicValueOption: {
      const PublicDevmodeOption* found = nullptr;
      for (const PublicDevmodeOption* o = row->options; o && o->keyword; ++o) {
        if (std::strcmp(o->keyword, pair->pszOption) == 0) {
          found = o;
          break;
        }
      }
      if (!found) return E_INVALIDARG;
      // Option rows are 2 or 4 bytes wide. Writing the full DWORD into a 2-byte field would spill
      // into the member after it.
      if (row->width == 2) {
        const auto value = static_cast<std::uint16_t>(found->value);
        std::memcpy(field, &value, sizeof value);
      } else {
        std::memcpy(field, &found->value, sizeof found->value);
      }
      break;
    }
    default:
      return E_FAIL;
  }
  SetIf(result, 0);
  return S_OK;
}

HRESULT CDeviceModel_public::SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts,
                                        const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* pairs_written,
                                        DWORD* result) {
  if (resolve_conflicts && count != 1) return E_FAIL;
  if (!pairs || count == 0) return E_FAIL;
  DWORD set_result = 0;
  // A failure is passed on before either output is written, so pairs_written means something only
  // after success. It is then 1, however large count was.
  if (HRESULT hr = SetOptionInDevmode(devmode, size, &pairs[0], &set_result); FAILED(hr)) return hr;
  SetIf(result, 0);
  SetIf(pairs_written, 1);
  return S_OK;
}

HRESULT CDeviceModel_public::GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type,
                                                 const BYTE** data, DWORD* size) {
  if (!feature || !attribute || !data) return E_INVALIDARG;
  const PublicDevmodeFeature* row = FindPublicDevmodeFeature(feature);
  if (!row) return E_INVALIDARG;
  if (std::strcmp(attribute, "DisplayName") == 0) {
    std::u16string wide;
    if (!LocaleMultiByteToWide(feature, wide)) return E_FAIL;
    // The pointer handed out has to outlive the local string, so the text is kept in the model
    // first.
    const std::u16string& kept = InternWide(wide);
    *data = reinterpret_cast<const BYTE*>(kept.c_str());
    SetIf(type, kADT_UNICODE);
    // Sizes are in bytes and include the terminator: "Duplex" gives 2 * (6 + 1) = 14. The narrow
    // "DefaultOption" below counts one byte per character, so "SubDev" gives 7.
    SetIf(size, static_cast<DWORD>(2 * (kept.size() + 1)));
    return S_OK;
  }
  if (std::strcmp(attribute, "DefaultOption") == 0) {
    *data = reinterpret_cast<const BYTE*>(row->default_option);
    SetIf(type, kADT_ASCII);
    SetIf(size, static_cast<DWORD>(std::strlen(row->default_option) + 1));
    return S_OK;
  }
  if (std::strcmp(attribute, "OpenGroupType") == 0) {
    *data = reinterpret_cast<const BYTE*>(kEmptyAttribute);
    SetIf(type, kADT_ASCII);
    SetIf(size, static_cast<DWORD>(sizeof kEmptyAttribute));
    return S_OK;
  }
  return E_FAIL;
}

HRESULT CDeviceModel_public::GetGlobalAttribute(const char*, DWORD*, const BYTE**, DWORD*) { return E_FAIL; }

HRESULT CDeviceModel_public::GetOptionAttribute(const char* feature, const char* option, const char* attribute,
                                                DWORD* type, const BYTE** data, DWORD* size) {
  if (!feature || !attribute || !data) return E_INVALIDARG;
  if (std::strcmp(attribute, "DisplayName") != 0 || !option || !*option) return E_INVALIDARG;
  const PublicDevmodeFeature* row = FindPublicDevmodeFeature(feature);
  // Rows without an option list stop here, which lets the loop below start at the list without a
  // null check of its own.
  if (!row || !row->options) return E_INVALIDARG;
  bool listed = false;
  for (const PublicDevmodeOption* o = row->options; o->keyword; ++o)
    listed = listed || std::strcmp(o->keyword, option) == 0;
  if (!listed) return E_INVALIDARG;
  std::u16string wide;
  if (!LocaleMultiByteToWide(option, wide)) return E_FAIL;
  const std::u16string& kept = InternWide(wide);
  *data = reinterpret_cast<const BYTE*>(kept.c_str());
  SetIf(type, kADT_UNICODE);
  SetIf(size, static_cast<DWORD>(2 * (kept.size() + 1)));
  return S_OK;
}

void CDeviceModel_public::SaveOptionsToUserKey(HANDLE printer, std::u16string favorite, DWORD) {
  // The range ends before the closing null of the list, since a std::string cannot be made from a
  // null pointer.
  std::vector<std::string> keywords(PublicDevmodeKeywords, PublicDevmodeKeywords + kPublicDevmodeFeatureCount);
  Qvpf::SaveFavoriteOptions(*this, printer, favorite, keywords);
}

void CDeviceModel_public::LoadOptionsFromUserKey(HANDLE printer, std::u16string favorite, DWORD) {
  std::vector<std::string> keywords(PublicDevmodeKeywords, PublicDevmodeKeywords + kPublicDevmodeFeatureCount);
  Qvpf::LoadFavoriteOptions(*this, printer, favorite, keywords);
}
