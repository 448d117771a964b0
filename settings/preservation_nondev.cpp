/*
 * Routes document settings to printer data, the user's registry key, a favourite or a file
 * section, converting names and values between UTF-8 and UTF-16 on the way. ReadFromMedium and
 * WriteToMedium pick the place by medium. The special-pages summary takes a detour in
 * ReadPrinterValue and WritePrinterValue: callers see hex text, printer data holds the bytes.
 * Those helpers work on GetPrinter(), so the printer has to be set before them. Per-user values
 * sit in a map that Load empties and the first preference read fills again.
 */
#include "settings/preservation_nondev.h"

#include <vector>

#include "common/printer_data.h"
#include "common/printer_info.h"
#include "common/code_page_conversion.h"
#include "common/hex_text.h"
#include "common/user_registry.h"
#include "platform/spooler.h"
#include "settings/preservation_stores.h"

namespace Qvpf {
namespace {

// Callers always ask for the summary by the first name; the second one is used only as a storage
// name inside printer data.
constexpr char16_t kSpecialPagesSummary[] = u"SpecialPagesSummary";
constexpr char16_t kSpecialPagesSummaryEx[] = u"SpecialPagesSummary_Ex";

// Deletes the old text value through a handle with full access to the
// printer (the caller's may not have it).
void DeleteOldSummary(HANDLE printer) {
  // The level 4 record supplies the printer name needed to open a second handle. If the name or
  // that handle cannot be had, the old value stays where it is.
  PrinterInfoHolder info(printer, 4);
  if (!info.Load() || !info.As<PRINTER_INFO_4W>()->pPrinterName) return;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE admin = nullptr;
  if (!OpenPrinterW(info.As<PRINTER_INFO_4W>()->pPrinterName, &admin, &all) || !admin) return;
  DeletePrinterDataValue(admin, kNonDevSubKey, kSpecialPagesSummary);
  ClosePrinter(admin);
}

}  // namespace

CPreservation_NonDev::~CPreservation_NonDev() = default;

bool CPreservation_NonDev::Initialize(CDeviceDescription_PlugIn* description, HANDLE printer, const char* oem_data_type,
                                      const char* feature_type, const char* feature_property, bool write_cache) {
  // Must come first: the migration below reads and writes through GetPrinter(), not through the
  // argument.
  SetPrinter(printer);
  // A description that is already bound wins over the argument; with neither there is no hash to
  // compare, and the conversion is skipped.
  CDeviceDescription_PlugIn* bound = GetDescription() ? GetDescription() : description;
  if (bound && !CFeatureDataCache().IsFeatureDataCacheIdCurrent(printer, static_cast<DWORD>(bound->GetSourceHash()))) {
    MigrateSpecialPagesSummary();
    // The old text goes only once the binary value holds the summary: a
    // conversion that could not be written keeps it for the next time.
    DWORD size = 0;
    // Only the size matters here, so no buffer is passed; 0 counts as "not stored".
    GetPrinterDataBinaryToBuffer(printer, kNonDevSubKey, kSpecialPagesSummaryEx, &size, nullptr);
    if (size != 0) DeleteOldSummary(printer);
  }
  return CPreservation::Initialize(description, printer, oem_data_type, feature_type, feature_property, write_cache);
}

// An existing binary value wins and is never overwritten from the text.
void CPreservation_NonDev::MigrateSpecialPagesSummary() {
  DWORD size = 0;
  GetPrinterDataBinaryToBuffer(GetPrinter(), kNonDevSubKey, kSpecialPagesSummaryEx, &size, nullptr);
  if (size != 0) return;
  std::u16string text;
  if (GetPrinterDataString(GetPrinter(), kNonDevSubKey, kSpecialPagesSummary, text)) {
    // Passing the text name is intended: WritePrinterValue recognises it and stores the bytes
    // under the _Ex name instead.
    WritePrinterValue(kNonDevSubKey, kSpecialPagesSummary, text);
  }
}

void CPreservation_NonDev::Load(HANDLE printer, StoreMedium code, SettingsKind kind) {
  user_values_.clear();
  user_values_loaded_ = false;
  if (kind == SettingsKind::DocumentPropertiesFile) {
    ResetValues();
    SetLoadState(kFeatureValueNotLoaded);
  }
  CPreservation::Load(printer, code, kind);
}

// Defaults can be read but not written, so that medium ends in the false of the default branch. A
// favourite without a setting name is refused before any key name is built.
bool CPreservation_NonDev::WriteToMedium(StoreMedium code, const std::string& keyword, const std::string& text) {
  const std::u16string name = Utf8ToWide(keyword);
  const std::u16string value = Utf8ToWide(text);
  switch (code) {
    case StoreMedium::PrinterData:
      return WritePrinterValue(kNonDevSubKey, name, value);
    case StoreMedium::User:
      return WriteUserValue(kNonDevSubKey, name, value);
    case StoreMedium::Favorite: {
      std::u16string setting;
      return GetProperty(kPropertySettingName, setting) && WriteUserValue(GetFavoriteRegKeyName(setting), name, value);
    }
    case StoreMedium::DocPropFile:
      return WriteDocPropFile(kNonDevSubKey, name, value);
    default:
      return false;
  }
}

// The caller's text changes only when a value was found, so it may hold a fallback beforehand.
bool CPreservation_NonDev::ReadFromMedium(StoreMedium code, const std::string& keyword, std::string& text) {
  const std::u16string name = Utf8ToWide(keyword);
  std::u16string value;
  bool found = false;
  switch (code) {
    case StoreMedium::PrinterData:
      found = ReadPrinterValue(kNonDevSubKey, name, value);
      break;
    case StoreMedium::User:
      found = ReadUserValue(kNonDevSubKey, name, value);
      break;
    case StoreMedium::Favorite: {
      std::u16string setting;
      found = GetProperty(kPropertySettingName, setting) &&
              ReadUserValueOrDefault(GetFavoriteRegKeyName(setting), name, value);
      break;
    }
    case StoreMedium::DocPropFile:
      found = ReadDocPropFile(kNonDevSubKey, name, value);
      break;
    case StoreMedium::Defaults:
      found = ReadDefaultValue(name, value);
      break;
    default:
      return false;
  }
  if (found) text = WideToUtf8(value);
  return found;
}

// A name missing from the user's map is no failure: the printer's value is returned for it, so a
// user key with two values overrides just those two.
bool CPreservation_NonDev::ReadUserValue(const std::u16string& sub_key, const std::u16string& name,
                                         std::u16string& text) {
  std::u16string preference;
  if (GetProperty(kPropertyPrinterPreference, preference) && preference == u"True") {
    if (!user_values_loaded_) LoadUserValues();
    if (auto it = user_values_.find(name); it != user_values_.end()) {
      text = it->second;
      return true;
    }
  }
  return ReadPrinterValue(sub_key, name, text);
}

bool CPreservation_NonDev::LoadUserValues() {
  user_values_.clear();
  // Set before the key is read, so an unreadable key costs one attempt and not one for each value;
  // Load clears the flag.
  user_values_loaded_ = true;
  std::u16string path;
  if (!GetPrinterUserKeyPath(GetPrinter(), path)) return false;
  return CCurrentUserRegAccess(path + u"\\" + kNonDevSubKey).EnumValues(user_values_);
}

bool CPreservation_NonDev::ReadPrinterValue(const std::u16string& sub_key, const std::u16string& name,
                                            std::u16string& text) {
  if (name == kSpecialPagesSummary) {
    std::vector<BYTE> bytes;
    // An absent or empty binary value falls through to the base read under the text name, which
    // still finds a summary that was not converted.
    if (GetPrinterDataBinary(GetPrinter(), sub_key, kSpecialPagesSummaryEx, bytes) && !bytes.empty()) {
      text = Utf8ToWide(BytesToHex(bytes.data(), bytes.size()));
      return true;
    }
  }
  return CPreservation::ReadPrinterValue(sub_key, name, text);
}

bool CPreservation_NonDev::WritePrinterValue(const std::u16string& sub_key, const std::u16string& name,
                                             const std::u16string& text) {
  if (name != kSpecialPagesSummary) return CPreservation::WritePrinterValue(sub_key, name, text);
  const std::string hex = WideToUtf8(text);
  if (hex.empty()) return false;
  // Two hex digits make one byte, rounded up: 6 digits need 3 bytes, 7 digits need 4.
  std::vector<BYTE> bytes((hex.size() + 1) / 2, 0);
  DWORD capacity = static_cast<DWORD>(bytes.size());
  // Text that does not convert is rejected before the write, so the stored bytes stay as they
  // were.
  if (HexToBytes(hex, bytes.data(), &capacity) != S_OK) return false;
  return SetPrinterDataBinary(GetPrinter(), sub_key, kSpecialPagesSummaryEx, bytes.data(),
                              static_cast<DWORD>(bytes.size()));
}

}  // namespace Qvpf
