/*
 * Moves single keyword values between a store's UTF-8 text and the place a medium code stands for:
 * per-user values, printer data or defaults. Each store's WriteToMedium and ReadFromMedium accept
 * the codes that store supports and return false for the others. Where a value is really written,
 * keyword and text are widened first; wide reads come back through Answer. The two user-info
 * stores share one write routine and one subkey but differ in the media they read. Two stores also
 * override Save, which there may only set the printer and fill in values not loaded yet.
 */
#include "settings/preservation_stores.h"

#include "common/printer_data.h"
#include "common/code_page_conversion.h"
#include "common/user_registry.h"
#include "settings/model_helpers.h"

namespace Qvpf {
namespace {

// The answer of a wide read, as UTF-8.
bool Answer(bool found, const std::u16string& wide, std::string& text) {
  // On a failed read text keeps what the caller had in it, so only the return value tells whether
  // it is valid.
  if (found) text = WideToUtf8(wide);
  return found;
}

}  // namespace

bool WriteUserInfoValue(CPreservation& store, StoreMedium code, const std::string& keyword, const std::string& text) {
  // Printer data and per-user values are the only targets; any other code, Defaults included,
  // returns false with nothing written.
  if (code == StoreMedium::PrinterData)
    return store.WritePrinterValue(kUserInfoSubKey, Utf8ToWide(keyword), Utf8ToWide(text));
  if (code == StoreMedium::User) return store.WriteUserValue(kUserInfoSubKey, Utf8ToWide(keyword), Utf8ToWide(text));
  return false;
}

// ---------------------------------------------------------------------------
// CPreservation_Devmode
// ---------------------------------------------------------------------------
bool CPreservation_Devmode::FavoriteSubKey(StoreMedium code, const std::string& keyword,
                                           std::u16string& sub_key) const {
  // These two keywords are refused even for a favorite, so they are neither read from nor written
  // to its key.
  if (code != StoreMedium::Favorite || keyword == "DocPropFileName" || keyword == "PrinterPreference") return false;
  std::u16string name;
  // The key is derived from the setting name, so without that property there is no key and sub_key
  // stays unset.
  if (!GetProperty(kPropertySettingName, name)) return false;
  sub_key = GetFavoriteRegKeyName(name);
  return true;
}

bool CPreservation_Devmode::WriteToMedium(StoreMedium code, const std::string& keyword, const std::string& text) {
  std::u16string sub_key;
  return FavoriteSubKey(code, keyword, sub_key) && WriteUserValue(sub_key, Utf8ToWide(keyword), Utf8ToWide(text));
}

bool CPreservation_Devmode::ReadFromMedium(StoreMedium code, const std::string& keyword, std::string& text) {
  std::u16string sub_key;
  if (!FavoriteSubKey(code, keyword, sub_key)) return false;
  std::u16string wide;
  // Answer takes wide by reference, which matters: argument order is unspecified, and a copy could
  // be made before the read fills it.
  return Answer(ReadUserValueOrDefault(sub_key, Utf8ToWide(keyword), wide), wide, text);
}

void CPreservation_Devmode::Save(HANDLE printer, StoreMedium code) {
  if (code == StoreMedium::Favorite) return CPreservation::Save(printer, code);
  SetPrinter(printer);
  // Tests the medium the store is on, not code: a Save with code User while the store is on
  // Favorite still loads the values not loaded yet.
  if (GetMedium() == StoreMedium::Favorite) LoadValuesNotLoaded();
}

// ---------------------------------------------------------------------------
// CPreservation_UserInfo_DocProp
// ---------------------------------------------------------------------------
bool CPreservation_UserInfo_DocProp::IsLegacyKeyword(const std::string& keyword) {
  // Both the keyword and the model family must match: MailNotify on family 0x7C0 is legacy, on
  // 0x7F0 it is not.
  if (keyword != "MailNotify") return false;
  const WORD family = GetModelFamily(GetDescription());
  for (WORD legacy : {0x7B0, 0x7C0, 0x7D0, 0x800, 0x810, 0x820, 0x830, 0x860}) {
    if (family == legacy) return true;
  }
  return false;
}

bool CPreservation_UserInfo_DocProp::WriteToMedium(StoreMedium code, const std::string& keyword,
                                                   const std::string& text) {
  return WriteUserInfoValue(*this, code, keyword, text);
}

bool CPreservation_UserInfo_DocProp::ReadFromMedium(StoreMedium code, const std::string& keyword, std::string& text) {
  const std::u16string name = Utf8ToWide(keyword);
  std::u16string wide;
  switch (code) {
    case StoreMedium::PrinterData:
      return Answer(IsLegacyKeyword(keyword) ? ReadPrinterValueWithLegacy(kUserInfoSubKey, name, wide)
                                             : ReadPrinterValue(kUserInfoSubKey, name, wide),
                    wide, text);
    case StoreMedium::User:
      return Answer(IsLegacyKeyword(keyword) ? ReadUserValueWithLegacy(kUserInfoSubKey, name, wide)
                                             : ReadUserValue(kUserInfoSubKey, name, wide),
                    wide, text);
    case StoreMedium::Defaults:
      return Answer(ReadDefaultValue(name, wide), wide, text);
    default:
      return false;
  }
}

bool CPreservation_UserInfo_DocProp::ReadUserValueWithLegacy(const std::u16string& sub_key, const std::u16string& name,
                                                             std::u16string& text) {
  // The first hit wins: the user's sub_key, the user's kNonDevSubKey, then the same two in printer
  // data, and last the default. A value under sub_key therefore hides one left under
  // kNonDevSubKey.
  return GetUserRegString(GetPrinter(), sub_key, name, text) ||
         GetUserRegString(GetPrinter(), kNonDevSubKey, name, text) || ReadPrinterValueWithLegacy(sub_key, name, text);
}

bool CPreservation_UserInfo_DocProp::ReadPrinterValueWithLegacy(const std::u16string& sub_key,
                                                                const std::u16string& name, std::u16string& text) {
  return GetPrinterDataString(GetPrinter(), sub_key, name, text) ||
         GetPrinterDataString(GetPrinter(), kNonDevSubKey, name, text) || ReadDefaultValue(name, text);
}

// ---------------------------------------------------------------------------
// CPreservation_UserInfo_UserOnly
// ---------------------------------------------------------------------------
bool CPreservation_UserInfo_UserOnly::WriteToMedium(StoreMedium code, const std::string& keyword,
                                                    const std::string& text) {
  return WriteUserInfoValue(*this, code, keyword, text);
}

bool CPreservation_UserInfo_UserOnly::ReadFromMedium(StoreMedium code, const std::string& keyword, std::string& text) {
  const std::u16string name = Utf8ToWide(keyword);
  std::u16string wide;
  // MailNotify gets no legacy lookup in this store; it is read like any other keyword.
  if (code == StoreMedium::User) return Answer(ReadUserValue(kUserInfoSubKey, name, wide), wide, text);
  if (code == StoreMedium::Defaults) return Answer(ReadDefaultValue(name, wide), wide, text);
  return false;
}

// ---------------------------------------------------------------------------
// CPreservation_Temp
// ---------------------------------------------------------------------------
bool CPreservation_Temp::WriteToMedium(StoreMedium code, const std::string&, const std::string&) {
  // Reports success for PrinterData without storing anything; keyword and text are dropped.
  return code == StoreMedium::PrinterData;
}

bool CPreservation_Temp::ReadFromMedium(StoreMedium code, const std::string& keyword, std::string& text) {
  return code == StoreMedium::None && ReadDefaultText(keyword, text);
}

void CPreservation_Temp::Save(HANDLE printer, StoreMedium) {
  // The medium argument is ignored; what happens next depends on the store's current medium.
  SetPrinter(printer);
  // Only the medium None answers (with the defaults).
  if (GetMedium() == StoreMedium::None) LoadDefaultsNotLoaded();
}

}  // namespace Qvpf
