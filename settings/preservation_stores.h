// The small settings stores: each answers only its media.
//
//   CPreservation_Devmode           "OEMDM_MUST": the feature block of the
//                                   private devmode section, ordered by
//                                   "*DMOrder:"; its one medium is the
//                                   favourite (2)
//   CPreservation_UserInfo_DocProp  "EXTERNAL" "DOC_PROPERTY": subkey
//                                   "UserInfo" of printer data (0) or of the
//                                   per-user key (1), and defaults (8)
//   CPreservation_UserInfo_UserOnly "EXTERNAL" "PRINTER_PROPERTY" / "POPUP":
//                                   written like the above, read only from
//                                   the per-user key (1) and defaults (8)
//   CPreservation_Temp              "TEMPORARY": memory only, starting from
//                                   the defaults (read 7; writes of code 0
//                                   answer true and write nothing)
//
// Reads that find nothing fall back as the base's primitives do (per-user
// key, printer data, the default).
#pragma once

#include <string>

#include "settings/preservation.h"

namespace Qvpf {

inline constexpr char16_t kUserInfoSubKey[] = u"UserInfo";
inline constexpr char16_t kNonDevSubKey[] = u"NonDev";

class CPreservation_Devmode : public CPreservation {
 public:
  bool OrdersByDmOrder() const override { return true; }
  // Code 2 with the property "SettingName", for every keyword but
  // "DocPropFileName" and "PrinterPreference": the favourite's subkey of the
  // per-user key (a value missing there reads as its default).
  bool WriteToMedium(StoreMedium code, const std::string& keyword, const std::string& text) override;
  bool ReadFromMedium(StoreMedium code, const std::string& keyword, std::string& text) override;
  // To another medium than the favourite nothing is written, and values are
  // loaded only while the favourite is the medium they load from.
  void Save(HANDLE printer, StoreMedium code) override;

 private:
  bool FavoriteSubKey(StoreMedium code, const std::string& keyword, std::u16string& sub_key) const;
};

class CPreservation_UserInfo_DocProp : public CPreservation {
 public:
  bool WriteToMedium(StoreMedium code, const std::string& keyword, const std::string& text) override;
  // "MailNotify" of the model families that kept it under "NonDev" is also
  // looked for there.
  bool ReadFromMedium(StoreMedium code, const std::string& keyword, std::string& text) override;

  // Per-user "UserInfo", per-user "NonDev", then ReadPrinterValueWithLegacy.
  bool ReadUserValueWithLegacy(const std::u16string& sub_key, const std::u16string& name, std::u16string& text);
  // Printer data "UserInfo", printer data "NonDev", then the default.
  bool ReadPrinterValueWithLegacy(const std::u16string& sub_key, const std::u16string& name, std::u16string& text);

 private:
  bool IsLegacyKeyword(const std::string& keyword);
};

class CPreservation_UserInfo_UserOnly : public CPreservation {
 public:
  bool WriteToMedium(StoreMedium code, const std::string& keyword, const std::string& text) override;
  bool ReadFromMedium(StoreMedium code, const std::string& keyword, std::string& text) override;
};

class CPreservation_Temp : public CPreservation {
 public:
  bool WriteToMedium(StoreMedium code, const std::string& keyword, const std::string& text) override;
  bool ReadFromMedium(StoreMedium code, const std::string& keyword, std::string& text) override;
  // No medium is written: a save only loads the values not loaded yet.
  void Save(HANDLE printer, StoreMedium code) override;
};

// Writes of the user-information stores: 0 printer data, 1 the per-user key,
// under "UserInfo".
bool WriteUserInfoValue(CPreservation& store, StoreMedium code, const std::string& keyword, const std::string& text);

}  // namespace Qvpf
