/*
 * Asks a printer for its configuration through the ZadcLib library and writes the answers into the
 * driver's settings. Run drives it: PrepareConnection gathers names and paths from settings and
 * printer data, OpenAndConfigure opens and selects the device, QueryDevice reads back the address,
 * and ApplyInstallableOptions maps the device's values to options. The steps share device_, mode_
 * and network_address_, and the device has to stay open until the options are read. WriteResults
 * and RunForAddress wrap Run with the settings changes their callers need.
 */
#include "ui/devcaps/device_config.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstring>
#include <list>
#include <vector>

#include "common/code_page_conversion.h"
#include "constraints/cst_info.h"
#include "constraints/cst_numbered_messages.h"
#include "platform/spooler.h"
#include "settings/customize_info.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"

namespace Qvpf {

namespace {

constexpr UINT kLanguageIdString = 8308;
constexpr UINT kResultOkString = 30107;
constexpr UINT kResultFailedString = 30108;

// Walks the labels between dots, within the DNS limits of 253 characters in all and 63 per label.
// "a.b." passes, since the empty label after the last dot starts at the end of the text; "a..b"
// and "." fail, since their empty label comes earlier.
bool IsHostName(const std::string& text) {
  if (text.empty() || text.size() > 253) return false;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t dot = text.find('.', start);
    if (dot == std::string::npos) dot = text.size();
    const std::size_t length = dot - start;
    // A trailing dot ends the name; an empty label elsewhere does not fit.
    if (length == 0) return dot == text.size() && start == text.size() && start > 0;
    if (length > 63 || text[start] == '-' || text[dot - 1] == '-') return false;
    for (std::size_t i = start; i < dot; ++i) {
      // isalnum is undefined for negative values, so bytes above 127 have to be made unsigned
      // first.
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (!std::isalnum(c) && c != '-') return false;
    }
    if (dot == text.size()) return true;
    start = dot + 1;
  }
  return false;
}

// The folder part of a Windows path ("C:\a\b\x.dxd" gives "C:\a\b\"); empty
// without one.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A library file name relative to the driver's folder: no drive, no leading
// separator, no ".." part.
bool IsRelativeLibraryName(const std::string& name) {
  if (name.empty() || name.find(':') != std::string::npos || name[0] == '\\' || name[0] == '/') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    // Whole parts are compared, so "a..b\x.dll" passes while "a\..\x.dll" is refused at its second
    // part.
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// A decimal text of at most `width` characters; false when it does not fit.
bool FitsText(std::int64_t value, std::size_t width, std::string& text) {
  text = std::to_string(value);
  return text.size() <= width;
}

}  // namespace

bool IsDeviceAddressText(const std::string& text) {
  if (text.empty()) return false;
  unsigned char bytes[16];
  if (inet_pton(AF_INET, text.c_str(), bytes) == 1) return true;
  if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) return true;
  // All digits and dots but no valid IPv4 literal: not a host name either.
  if (text.find_first_not_of("0123456789.") == std::string::npos) return false;
  return IsHostName(text);
}

CADCInfomationControl::CADCInfomationControl(HWND owner, IDataMgr* data) : data_(data), owner_(owner) {}

CADCInfomationControl::~CADCInfomationControl() { CloseDevice(); }

// Clearing the handle makes repeated calls harmless, which matters because the error paths, the
// end of Run and the destructor all call this.
void CADCInfomationControl::CloseDevice() {
  if (device_) ZadcLib_CloseDevice(device_);
  device_ = nullptr;
}

// --- The run --------------------------------------------------------------------

int CADCInfomationControl::Run(WORD mode, std::string& address) {
  // The result starts at 1, so a failed preparation reports 1 without opening a device. The
  // caller's address changes only when the query succeeds or is skipped.
  mode_ = mode;
  int result = 1;
  if (PrepareConnection()) result = OpenAndConfigure();
  // The query is skipped only in mode 3 with query_in_mode3_ off; RunForAddress turns that on.
  // When skipped, the address returned is the one read from the settings.
  const bool query = !(mode_ == 3 && !query_in_mode3_);
  if (!query || QueryDevice(result)) {
    address = network_address_;
    // The options are read from the open device, so this has to come before CloseDevice. Mode 2
    // returns an address but does not touch the options.
    if (result == 0 && mode_ != 2 && !ApplyInstallableOptions()) result = 1;
  }
  CloseDevice();
  return result;
}

bool CADCInfomationControl::PrepareConnection() {
  if (!data_ || !data_->GetResourceDllName(u"String", string_library_)) return false;
  data_->GetCurrentOption("NetworkAddress", network_address_);
  std::u16string language;
  // Zero stands for no language and makes OpenAndConfigure leave the attribute out.
  language_id_ = 0;
  if (data_->LoadResourceString(string_library_, kLanguageIdString, language)) {
    const std::string text = WideToUtf8(language);
    // With only digits and at most five of them, stoul can neither throw nor overflow.
    if (!text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos) {
      language_id_ = static_cast<WORD>(std::stoul(text));
    }
  }
  if (!ReadPrinterInfo()) return false;

  HANDLE printer = data_->GetPrinterHandle();
  DWORD needed = 0;
  // The first call only asks for the size. needed stays 0 if the call fails early, and the size
  // check then stops before the buffer is read as a structure.
  GetPrinterDriverA(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_3A)) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverA(printer, nullptr, 3, buffer.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const DRIVER_INFO_3A*>(buffer.data());
  // Without a dependent file there is no folder to take the library from.
  if (!info->pDependentFiles || !*info->pDependentFiles) return false;
  // pDependentFiles is a list of NUL-separated names, so read as a plain string it gives the first
  // one. Its folder keeps the trailing separator: "C:\d\x.dll" with the name "lib.dll" gives
  // "C:\d\lib.dll".
  const std::string folder = FolderOf(info->pDependentFiles);
  std::string name;
  data_->GetGlobalAttributeString("*DriverADCDLL:", name);
  if (folder.empty() || !IsRelativeLibraryName(name)) return false;
  library_path_ = folder + name;

  resource_module_.clear();
  device_module_.clear();
  sys_object_id_.clear();
  data_->GetGlobalAttributeString("*AddResoDLL:", resource_module_);
  data_->GetGlobalAttributeString("*DeviceDLL:", device_module_);
  data_->GetGlobalAttributeString("*SysObjectID:", sys_object_id_);
  std::string community;
  data_->GetCurrentOption("CommunityName", community);
  // Settings hold the community name as UTF-8, the library takes ANSI. QueryDevice compares in
  // ANSI and converts back when it stores.
  community_name_ = Utf8ToAnsi(community);
  return true;
}

bool CADCInfomationControl::ReadPrinterInfo() {
  HANDLE printer = data_->GetPrinterHandle();
  // Sized by the ANSI query itself: the wide size may be short for a
  // multi-byte code page.
  DWORD needed = 0;
  GetPrinterA(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2A)) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterA(printer, 2, buffer.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
  // The strings point into the local buffer, so they are copied before it goes; a null pointer
  // becomes an empty name.
  driver_name_ = info->pDriverName ? info->pDriverName : "";
  port_name_ = info->pPortName ? info->pPortName : "";
  return true;
}

// Returns 1 when the library path or the device cannot be set up, otherwise the code of the last
// library call. Each failure after the opening closes the device, so device_ is null then.
int CADCInfomationControl::OpenAndConfigure() {
  device_ = nullptr;
  if (!ZadcLib_SetLibraryPath(library_path_.c_str())) return 1;
  device_ = ZadcLib_OpenDevice(resource_module_.c_str(), device_module_.c_str());
  if (!device_) return 1;

  auto attribute = [&](const char* name, const void* value) {
    const int code = ZadcLib_SetAttribute(device_, name, value);
    if (!ZadcSucceeded(code)) CloseDevice();
    return code;
  };
  int code = 0;
  const WORD mode = mode_;
  const std::int32_t timeout = 1, retries = 0;
  if (language_id_ != 0 && !ZadcSucceeded(code = attribute("_QVZADC_LangId", &language_id_))) return code;
  if (!ZadcSucceeded(code = attribute("_QVZADC_Mode", &mode))) return code;
  // The known address is offered only in modes 2 and 3, and only when there is one.
  if ((mode_ == 2 || mode_ == 3) && !network_address_.empty() &&
      !ZadcSucceeded(code = attribute("_QVZADC_EWSTryAddress", network_address_.c_str()))) {
    return code;
  }
  if (mode_ == 3) {
    if (!ZadcSucceeded(code = attribute("_QVZADC_RetrTimeout", &timeout))) return code;
    if (!ZadcSucceeded(code = attribute("_QVZADC_RetrRetries", &retries))) return code;
  }
  if (!ZadcSucceeded(code = attribute("_QVZADC_CommunityName", community_name_.c_str()))) return code;

  // Selection comes last, once the attributes are in place.
  code = ZadcLib_SelectDevice(device_, owner_, port_name_.c_str(), driver_name_.c_str(), sys_object_id_.c_str());
  if (!ZadcSucceeded(code)) CloseDevice();
  return code;
}

// Mode 2 gives up on any open result but 0. In the other modes a failed open still returns true
// with an empty address, which mode 1 also writes to the settings in place of the old one.
bool CADCInfomationControl::QueryDevice(int open_result) {
  std::string address;
  if (mode_ == 2 && open_result != 0) return false;
  if (ZadcSucceeded(open_result) && device_) {
    if (!ReadString("_QVZADC_NetworkAddress", address)) {
      CloseDevice();
      return false;
    }
    // Unusable text counts as no address rather than as a failed query.
    if (!IsDeviceAddressText(address)) address.clear();
    if (mode_ == 1) {
      std::string community;
      if (!ReadString("_QVZADC_CommunityName", community)) {
        CloseDevice();
        return false;
      }
      if (community != community_name_) {
        community_name_ = community;
        if (data_) data_->SetCurrentOption("CommunityName", AnsiToUtf8(community));
      }
    }
  }
  if (mode_ == 1 && data_) data_->SetCurrentOption("NetworkAddress", address);
  network_address_ = address;
  return true;
}

// Collects the mapped options in option_values_, checks them against the locks and only then
// writes them, so one conflict keeps back the whole set.
bool CADCInfomationControl::ApplyInstallableOptions() {
  if (!data_) return false;
  std::list<std::string> list;
  data_->GetOptionNameList("InstallableOptionList", list, 0);
  const std::vector<std::string> features(list.begin(), list.end());
  option_values_.clear();

  std::string setting;
  if (SUCCEEDED(data_->GetCurrentOption("pfsst_ADCInputTrayPattern", setting))) {
    tray_pattern_b_ = setting == "PatternB" ? 1 : 0;
  }
  if (SUCCEEDED(data_->GetCurrentOption("FaxKit3_SC34097", setting))) fax_kit3_ = setting == "True";

  std::uint32_t count = 0;
  // The extended count is tried first and the plain one only when it fails. The result codes are
  // kept in members beside the count.
  tray_count_ex_result_ = ZadcLib_GetNumberOfInputTrayInfoEx(device_, &count);
  if (!ZadcSucceeded(tray_count_ex_result_)) tray_count_result_ = ZadcLib_GetNumberOfInputTrayInfo(device_, &count);
  tray_count_ = static_cast<WORD>(count & 0xFFFF);

  MapInstallableOptions(features);
  MapDualColor();

  std::int32_t number = 0;
  std::string text;
  // Up to four characters are taken: 9999 is stored, 10000 is skipped and the setting stays as it
  // was.
  if (ReadInteger("AddressDataMaxVolume", number) && FitsText(number, 4, text)) {
    data_->SetCurrentOption("PhonebookAddressMax", text);
  }
  static const char* const kScreening[][2] = {{"DiffusionValueOfInitialLightK", "Config_DiffusionValue_BlackLow"},
                                              {"DiffusionValueOfInitialLightC", "Config_DiffusionValue_CyanLow"},
                                              {"DiffusionValueOfInitialLightM", "Config_DiffusionValue_MagentaLow"},
                                              {"DiffusionValueOfInitialNormalK", "Config_DiffusionValue_BlackMid"},
                                              {"DiffusionValueOfInitialNormalC", "Config_DiffusionValue_CyanMid"},
                                              {"DiffusionValueOfInitialNormalM", "Config_DiffusionValue_MagentaMid"},
                                              {"DiffusionValueOfInitialDarkK", "Config_DiffusionValue_BlackHigh"},
                                              {"DiffusionValueOfInitialDarkC", "Config_DiffusionValue_CyanHigh"},
                                              {"DiffusionValueOfInitialDarkM", "Config_DiffusionValue_MagentaHigh"}};
  for (const auto& [value, feature] : kScreening) {
    if (!ReadInteger(value, number)) continue;
    // -1 would fit the two characters as "-1", so it is turned into 0 before the text is made.
    if (number == -1) number = 0;
    if (FitsText(number, 2, text)) SetOption(feature, text);
  }

  CCustomizeInfo customize(data_->GetDeviceModelMgr());
  for (const auto& [feature, option] : option_values_) {
    // A locked feature is no conflict when the lock already holds the option the device reports.
    // The first real conflict shows the message, drops the collected values and makes Run return
    // 1.
    if (customize.IsLocked(feature) && !customize.IsLockedToOption(feature, option)) {
      if (!string_library_.empty() || data_->GetResourceDllName(u"String", string_library_)) {
        CCstMessage_116(data_, string_library_, owner_).Show();
      }
      option_values_.clear();
      return false;
    }
  }

  for (const auto& [feature, option] : option_values_) data_->SetCurrentOption(feature, option);

  OptionValues trays;
  // Tray settings are collected after the options have been written, and their values win where
  // both name the same feature.
  if (SUCCEEDED(CollectTrayPaperSettings(trays))) {
    for (const auto& [feature, value] : trays) data_->SetCurrentOption(feature, value);
  }

  // In mode 1 the solutions are looked up last, after the new values are in the settings, and are
  // written over them.
  if (mode_ == 1) {
    CFinalSolutionsInfo solutions;
    if (data_->FindFinalSolutions(nullptr, 0, "AllProp", "OPEN", solutions)) {
      for (const auto& [feature, option] : solutions.GetSolutions()) data_->SetCurrentOption(feature, option);
    }
  }
  return true;
}

// Runs mode 1 and records the outcome. Result 0 sets the change flags, state "On" and the success
// text; result 8 gives "On" with the failure text and no flags; other results give "Off" with the
// failure text.
int CADCInfomationControl::WriteResults(std::string& address) {
  if (!data_) return 1;
  const int result = Run(1, address);
  std::string state = "Off";
  UINT text_id = kResultFailedString;
  if (result == 0) {
    for (const char* setting : kCapsChangedSettings) data_->SetCurrentOption(setting, "On");
    state = "On";
    text_id = kResultOkString;
  } else if (result == 8) {
    state = "On";
  }
  std::string feature;
  if (CanGetTrayInformation(data_, feature) == S_OK && !feature.empty()) data_->SetCurrentOption(feature, state);
  std::u16string text;
  if (data_->GetString(text_id, text)) data_->SetCurrentOptionW("ADCResult", text);
  return result;
}

// PrepareConnection reads address and community from the settings, so both are put there for the
// run. The old community always comes back afterwards; the old address comes back only on failure,
// while success keeps the one Run returned.
int CADCInfomationControl::RunForAddress(const std::string& address, const std::string& community) {
  if (!data_) return 1;
  query_in_mode3_ = true;
  std::string old_address, old_community;
  data_->GetCurrentOption("NetworkAddress", old_address);
  data_->GetCurrentOption("CommunityName", old_community);
  data_->SetCurrentOption("NetworkAddress", address);
  data_->SetCurrentOption("CommunityName", AnsiToUtf8(community));
  std::string device_address = address;
  const int result = Run(3, device_address);
  if (result == 0) {
    data_->SetCurrentOption("NetworkAddress", device_address);
    for (const char* setting : kCapsChangedSettings) data_->SetCurrentOption(setting, "On");
  } else {
    data_->SetCurrentOption("NetworkAddress", old_address);
  }
  data_->SetCurrentOption("CommunityName", old_community);
  query_in_mode3_ = false;
  return result;
}

// --- Device values ----------------------------------------------------------------

bool CADCInfomationControl::ReadInteger(const char* name, std::int32_t& value, WORD index) {
  std::int32_t read = 0;
  if (!ZadcSucceeded(ZadcLib_GetValueInteger(device_, name, index, &read))) return false;
  value = read;
  return true;
}

bool CADCInfomationControl::ReadString(const char* name, std::string& value, WORD index) {
  char buffer[kZadcValueTextBytes] = {};
  if (!ZadcSucceeded(ZadcLib_GetValueString(device_, name, index, buffer))) return false;
  // The text ends within its field, NUL or not.
  value.assign(buffer, strnlen(buffer, sizeof buffer));
  return true;
}

}  // namespace Qvpf
