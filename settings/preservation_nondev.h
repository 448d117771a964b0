// The non-devmode document store ("OEMDM"): document settings that do not
// travel inside the DEVMODE, under the subkey "NonDev" of printer data (the
// printer's defaults, 0), of the per-user key (a user's preferences, 1), of a
// favourite (2), or in the section "NonDev" of the document-properties file
// (one document's settings, 4).
//
// Per-user values count only while the property "PrinterPreference" is
// "True" (the settings are edited as the printer's preferences); otherwise a
// document starts from the printer's defaults.  The special-pages summary is
// kept in printer data as the binary value "SpecialPagesSummary_Ex"; the
// text value "SpecialPagesSummary" of earlier versions is converted once
// after a change of the description.
#pragma once

#include <map>
#include <string>

#include "settings/preservation.h"

namespace Qvpf {

class CPreservation_NonDev : public CPreservation {
 public:
  ~CPreservation_NonDev() override;

  // Under a changed description ("FeatureDataCache_ID" not current) converts
  // the old special-pages summary first, then the base's Initialize.
  bool Initialize(CDeviceDescription_PlugIn* description, HANDLE printer, const char* oem_data_type,
                  const char* feature_type, const char* feature_property, bool write_cache) override;
  // Drops the per-user values; kind 6 (like 8) makes every value not loaded.
  void Load(HANDLE printer, StoreMedium code, SettingsKind kind) override;
  bool WriteToMedium(StoreMedium code, const std::string& keyword, const std::string& text) override;
  bool ReadFromMedium(StoreMedium code, const std::string& keyword, std::string& text) override;
  bool ReadUserValue(const std::u16string& sub_key, const std::u16string& name, std::u16string& text) override;
  bool ReadPrinterValue(const std::u16string& sub_key, const std::u16string& name, std::u16string& text) override;
  bool WritePrinterValue(const std::u16string& sub_key, const std::u16string& name,
                         const std::u16string& text) override;
  // Every value of the per-user "NonDev" key, read once between two loads.
  virtual bool LoadUserValues();

  // "SpecialPagesSummary_Ex" from the text value when it is missing.
  void MigrateSpecialPagesSummary();

 private:
  std::map<std::u16string, std::u16string> user_values_;
  bool user_values_loaded_ = false;
};

}  // namespace Qvpf
