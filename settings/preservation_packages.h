// The package stores: settings that describe the printer rather than a
// document, kept as one masked binary value (the package) holding the whole
// data block, beside the keyword list and entry table of its layout.
//
//   CPreservation_PrinterData_PS     "PRINTERDATA": printer-wide settings,
//                                    machine-wide only (subkey
//                                    "DriverSettings"); the job-accounting
//                                    keys go through the job-accounting portal
//   CPreservation_UserDriverSettings "EXTERNAL_PRINTERDATA" "DEVICE_OPTIONS" /
//                                    "DEVICE_COMMUNICATION": a machine-wide
//                                    package and a per-user copy, under
//                                    "DriverSettings\DeviceOptions" or
//                                    "DriverSettings\DeviceCommunication"
//
// Because a package carries its own layout, a package written under one
// description is decoded after a driver update changed the layout: the
// store's Initialize remembers the old values by keyword and Flush writes
// them into the new block and package.  The old-named values of earlier
// versions are read once and deleted.  Single values named by keyword are
// read from printer data (written by others, never by the stores).
#pragma once

#include <array>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "settings/device_portal.h"
#include "settings/preservation.h"

namespace Qvpf {

inline constexpr char16_t kDriverSettingsSubKey[] = u"DriverSettings";
inline constexpr char16_t kUpdateTimeValue[] = u"UpdateTime";

// Carried values: keyword -> text (the text of an "Encrypt" value scrambled,
// as ApplyValues expects).
using CarriedValues = std::map<std::string, std::u16string>;

// The values of the store's package values read from a decoded old block.
void CollectCarriedValues(CPreservation& store, std::span<const BYTE> block, CarriedValues& out);

// A store whose whole block is read from a package on the first get or set
// after each reset.
class CPreservation_Package : public CPreservation {
 public:
  HRESULT SetValue(std::span<BYTE> block, const char* keyword, const char* text) override;
  HRESULT GetValue(std::span<BYTE> block, const char* keyword, const char** text) override;
  void ResetValues() override;
  bool IsPackageLoaded() const { return package_loaded_; }

 protected:
  HRESULT GetValueToSave(const std::string& keyword, CFeatureOnDevmode* value, const char** text) override;
  // Reads the block from the medium's package; true when it was read.
  virtual bool ReadPackageBlock(StoreMedium medium, std::span<BYTE> block) = 0;

 private:
  void LoadPackageBlock();

  bool package_loaded_ = false;
  std::vector<BYTE> read_aside_;  // LoadPackageBlock's buffer
};

class CPreservation_PrinterData_PS : public CPreservation_Package {
 public:
  CPreservation_PrinterData_PS();
  ~CPreservation_PrinterData_PS() override;

  // After a description change with consistent ids, decodes the old package;
  // deletes the old-named values; then the base's Initialize.
  bool Initialize(CDeviceDescription_PlugIn* description, HANDLE printer, const char* oem_data_type,
                  const char* feature_type, const char* feature_property, bool write_cache) override;
  void WriteKeywordCache(HANDLE printer, const std::vector<FeatureDataCacheEntry>& entries) override;
  // Code 0 also writes the package and the portal's values.
  void Save(HANDLE printer, StoreMedium code) override;
  void Load(HANDLE printer, StoreMedium code, SettingsKind kind) override;
  void Flush() override;
  // Under a PostScript description ("PDLKind" defaulting to "PS") the
  // portal's keys stay not loaded: they are always read through the portal.
  void SetValueStates(int state) override;
  bool WriteToMedium(StoreMedium code, const std::string& keyword, const std::string& text) override;
  bool ReadFromMedium(StoreMedium code, const std::string& keyword, std::string& text) override;
  bool DeletePackage(HANDLE printer, const char* oem_data_type, const char* feature_type,
                     const char* feature_property) override;
  virtual bool LoadPackage(CDeviceDescription_PlugIn* description, HANDLE printer);

  CDevicePortal& Portal() { return *portal_; }

 protected:
  bool ReadPackageBlock(StoreMedium medium, std::span<BYTE> block) override;

 private:
  bool WritePackage();

  std::unique_ptr<CDevicePortal> portal_;
  CarriedValues carried_;
};

class CPreservation_UserDriverSettings : public CPreservation_Package {
 public:
  // Sources of a package.
  static constexpr int kMachine = 0;
  static constexpr int kUser = 1;

  explicit CPreservation_UserDriverSettings(bool device_options);
  ~CPreservation_UserDriverSettings() override;

  bool Initialize(CDeviceDescription_PlugIn* description, HANDLE printer, const char* oem_data_type,
                  const char* feature_type, const char* feature_property, bool write_cache) override;
  void WriteKeywordCache(HANDLE printer, const std::vector<FeatureDataCacheEntry>& entries) override;
  void Save(HANDLE printer, StoreMedium code) override;
  // Also decides whether the per-user copy is current (its "UpdateTime"
  // equals the machine-wide one).
  void Load(HANDLE printer, StoreMedium code, SettingsKind kind) override;
  void Flush() override;
  // Single values are never written: the package carries them.
  bool WriteToMedium(StoreMedium code, const std::string& keyword, const std::string& text) override;
  bool ReadFromMedium(StoreMedium code, const std::string& keyword, std::string& text) override;
  bool DeletePackage(HANDLE printer, const char* oem_data_type, const char* feature_type,
                     const char* feature_property) override;

  virtual bool LoadPackage(CDeviceDescription_PlugIn* description, HANDLE printer, int source);
  virtual bool ReadPackageLayout(HANDLE printer, const std::u16string& table_name, const std::u16string& list_name,
                                 int source, std::vector<std::u16string>& keywords, std::vector<BYTE>& table);
  virtual bool ReadPackageData(const std::u16string& name, int source, DWORD* length, BYTE* buffer);
  virtual bool DeletePackageValues(HANDLE printer, const std::u16string& first, const std::u16string& second,
                                   const std::u16string& third, int source);
  virtual bool IsUserLayoutChanged(HANDLE printer, DWORD hash);

  const std::u16string& KeyPath() const { return key_path_; }
  bool IsUserCopyCurrent() const { return user_copy_current_; }

 protected:
  bool ReadPackageBlock(StoreMedium medium, std::span<BYTE> block) override;

 private:
  bool DeletePackageFrom(HANDLE printer, int source);
  bool IsMachineWriteAllowed() const;
  bool WritePackage(StoreMedium code);
  bool WriteUserPackage();
  void CopyLayoutToUser();
  void WriteUpdateTime(StoreMedium code);
  bool ReadUserBinaryValue(const std::u16string& name, DWORD length, BYTE* buffer);
  bool ReadDeviceOption(const std::string& keyword, std::u16string& text);
  bool ReadMachineDeviceOption(const std::u16string& name, const std::u16string& legacy_name, std::u16string& text);
  bool ReadDeviceOptionForUser(const std::string& keyword, std::u16string& text);
  std::u16string MapTrayFeatureName(const std::string& keyword);
  std::u16string Name(const char16_t* options, const char16_t* communication) const {
    return device_options_ ? options : communication;
  }

  bool device_options_;
  bool user_copy_current_ = false;
  bool machine_write_allowed_ = true;
  std::u16string key_path_;
  CarriedValues carried_machine_;
  CarriedValues carried_user_;
  std::array<BYTE, 16> machine_time_{};
};

}  // namespace Qvpf
