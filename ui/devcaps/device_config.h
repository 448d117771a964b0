// Device auto-configuration: CADCInfomationControl reads the configuration of
// the printer behind the current queue through the device-configuration
// library (ui/devcaps/device_config_library.h) and writes it into the
// settings through the data manager: the installable options (the features
// named by the options of "InstallableOptionList"), the paper in each input
// tray, the printer's network address and community name, and a few device
// limits.
//
// One object serves one run.  Modes: 1 interactive (address and community
// read back and stored, options applied, then the constraint pass), 2
// address only (nothing applied), 3 silent (options applied; the device's
// address is read only for RunForAddress).  Results: 0 success, 8 success
// without applying, 1 a local failure, any other code the library's.
//
// The mapping of device values to options lives in device_config_options.cpp,
// the tray papers in device_config_trays.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/wintypes.h"
#include "ui/devcaps/device_config_library.h"

namespace Qvpf {

class IDataMgr;

// The four settings the capability refresh reads.
inline constexpr const char* kCapsChangedSettings[] = {"CapsOtherChanged", "CapsPapersChanged", "CapsInputBinsChanged",
                                                       "CapsExtentChanged"};

// Whether a device's address is an IPv4 or IPv6 literal or a host name, the
// only forms put into settings or web-page addresses.
bool IsDeviceAddressText(const std::string& text);

class CADCInfomationControl {
 public:
  using OptionValues = std::map<std::string, std::string>;

  CADCInfomationControl(HWND owner, IDataMgr* data);
  CADCInfomationControl(const CADCInfomationControl&) = delete;
  CADCInfomationControl& operator=(const CADCInfomationControl&) = delete;
  virtual ~CADCInfomationControl();

  // One run in `mode`; the device's address goes to `address` when it was
  // read (modes 1 and 2, and 3 for RunForAddress).
  virtual int Run(WORD mode, std::string& address);
  // Runs mode 1 and writes the result settings ("ADCResult", the
  // bidirectional-communication state, the capability-change flags).
  virtual int WriteResults(std::string& address);
  // Reads the device's address (and in mode 1 its community name).
  virtual bool QueryDevice(int open_result);
  // Maps the device's values and writes them; false when a customised lock
  // refuses a value.
  virtual bool ApplyInstallableOptions();
  // Configures from the given address and community name (ANSI): the two
  // settings are set for the run, the community name is put back after it,
  // and the address becomes the device's own on success.
  int RunForAddress(const std::string& address, const std::string& community);

  // --- Device values to options -------------------------------------------
  // For each keyword of the list, in order, its row or rule; true.
  bool MapInstallableOptions(const std::vector<std::string>& features);
  void MapDualColor();
  // "True", "False" or empty (not read).
  std::string GetBooleanText(const char* name, WORD index = 0);
  void MapBooleanOption(const char* feature, const char* name);
  void MapRomVersion();
  void MapInstalledMemory();
  void MapTrayCompositionPatternA();
  void MapTrayCompositionPatternB();
  void MapTopTrayOffset();
  void MapHcfPatternA();
  void MapHcfPatternB();
  void MapFinisher();
  void MapPunch();
  void MapMaxBookletNumber();
  void MapMailbox();
  void MapTwoSidedTrimmer();
  void MapNormalPaperCreep();
  void MapThickPaperCreep();
  std::uint32_t GetRomLimit(const std::string& option);
  static std::uint32_t ParseVersionNumber(const std::string& text);
  std::string GetCabinetComposition();

  // --- Tray papers -----------------------------------------------------------
  HRESULT CollectTrayPaperSettings(OptionValues& out);
  void ClearCustomNames();
  std::string FindTrayPaperSize(std::int32_t width, std::int32_t length, std::int32_t media_code);
  std::string MapTrayPaperType(const std::string& name);
  std::string MapTrayPaperColor(const std::string& name);
  bool FindPaperTypeOption(const std::string& name, const std::string& custom_name, std::string& option);
  bool FindOptionByDeviceName(const std::string& feature, const std::string& name, std::string& option);
  bool IsOptionHidden(const std::string& feature, const std::string& option);
  UINT GetDeviceCodePage();

  // What the mapping produced (feature keyword to option keyword).
  const OptionValues& GetOptionValues() const { return option_values_; }
  // For the tests and the host: the members a run reads.
  void SetTrayCountResults(int ex_result, int result, WORD count) {
    tray_count_ex_result_ = ex_result;
    tray_count_result_ = result;
    tray_count_ = count;
  }
  void SetDeviceHandle(ZADCHANDLE device) { device_ = device; }
  void SetPatterns(bool tray_pattern_b, bool fax_kit3) {
    tray_pattern_b_ = tray_pattern_b ? 1 : 0;
    fax_kit3_ = fax_kit3;
  }
  const std::string& GetLibraryPath() const { return library_path_; }

 private:
  bool PrepareConnection();
  bool ReadPrinterInfo();
  int OpenAndConfigure();
  void CloseDevice();
  bool TrayCountRead() const { return ZadcSucceeded(tray_count_ex_result_) || ZadcSucceeded(tray_count_result_); }
  // A device value, read when the library answers 0 or 8.
  bool ReadInteger(const char* name, std::int32_t& value, WORD index = 0);
  bool ReadString(const char* name, std::string& value, WORD index = 0);
  std::vector<std::string> OptionsOf(const std::string& feature, bool* ok = nullptr);
  std::string FirstFeatureValue(const std::string& feature, const std::string& attribute);
  std::string FirstOptionValue(const std::string& feature, const std::string& option, const std::string& attribute,
                               bool* ok = nullptr);
  // The candidates of "TrayComposition": its options less the hidden ones.
  std::vector<std::string> TrayCompositionCandidates();
  void MapCreep(const char* value_name, const char* feature);
  // The option of the first Boolean of the rows {value, option} that is
  // true, else "None".
  void MapFirstTrue(const char* feature, const char* const (*rows)[2], std::size_t count);
  void SetOption(const std::string& feature, const std::string& option) { option_values_[feature] = option; }
  // Writes a custom name found on a tray to `option` + "_CustomName".
  void WriteCustomName(const std::string& option, const std::string& custom_name);

  IDataMgr* data_;
  ZADCHANDLE device_ = nullptr;
  HWND owner_;
  WORD language_id_ = 0;
  WORD mode_ = 0;
  std::string device_module_;
  std::string sys_object_id_;
  std::string library_path_;
  std::string resource_module_;
  std::string driver_name_;
  std::string port_name_;
  std::string network_address_;
  std::string community_name_;
  OptionValues option_values_;
  int tray_count_ex_result_ = 1;
  int tray_count_result_ = 1;
  WORD tray_count_ = 0;
  int tray_pattern_b_ = 0;
  bool fax_kit3_ = false;
  bool query_in_mode3_ = false;
  std::u16string string_library_;
};

}  // namespace Qvpf
