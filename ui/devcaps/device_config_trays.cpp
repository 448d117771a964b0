// The paper the device reports for each input tray, as per-tray settings:
// size, feed direction, type, colour, width and length, and the names the
// device gives custom types and colours.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/codepage.h"
#include "settings/data_mgr.h"
#include "settings/model_helpers.h"
#include "ui/devcaps/device_config.h"

namespace Qvpf {

namespace {

constexpr char kUndefined[] = "*Undefined";
constexpr char kCustomNameSuffix[] = "_CustomName";
// Largest difference per side at which a tray's paper still matches an option. Sides that differ
// by no more than this also count as square when the feed direction is chosen.
constexpr std::int32_t kSizeTolerance = 1000;

// ClearCustomNames empties these before a collection, because WriteCustomName skips an empty name
// and would leave an earlier text in place.
constexpr const char* kCustomNameSettings[] = {"Custom01_CustomName",           "Custom02_CustomName",
                                               "Custom03_CustomName",           "Custom04_CustomName",
                                               "Custom05_CustomName",           "Custom_PaperType01_CustomName",
                                               "Custom_PaperType02_CustomName", "Custom_PaperType03_CustomName",
                                               "Custom_PaperType04_CustomName", "Custom_PaperType05_CustomName"};

// Pairs of device colour name and PaperColor option, compared exactly and with case.
constexpr const char* kColourTable[][2] = {
    {"white", "White"},      {"blue", "Blue"},           {"yellow", "Yellow"},    {"green", "Green"},
    {"pink", "Pink"},        {"transparent", "Clear"},   {"ivory", "Ivory"},      {"gray", "Gray"},
    {"buff", "Buff"},        {"goldenrod", "Goldenrod"}, {"red", "Red"},          {"orange", "Orange"},
    {"custom1", "Custom01"}, {"custom2", "Custom02"},    {"custom3", "Custom03"}, {"custom4", "Custom04"},
    {"custom5", "Custom05"}, {"other", "Other"},         {"xxxxx", "Auto"}};

// Copies the bytes because the offset need not be aligned for an int32; they are taken in the
// host's byte order.
std::int32_t ReadInt32(const BYTE* bytes, std::size_t offset) {
  std::int32_t value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

// A name field of a tray record: its text ends within the field.
std::string ReadName(const BYTE* bytes, std::size_t offset) {
  const char* field = reinterpret_cast<const char*>(bytes + offset);
  // strnlen stops at the field's end, so a name that fills the field without a NUL does not run on
  // into the next one.
  return std::string(field, strnlen(field, kZadcTrayNameBytes));
}

// The leading decimal number of a description value.
long long LeadingNumber(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// Splits "name(custom)" into the name before the first "(" and the text
// after it up to the last ")" (to the end without one).  False without "(".
bool SplitCustomName(std::string& name, std::string& custom) {
  const std::size_t open = name.find('(');
  if (open == std::string::npos) return false;
  const std::size_t close = name.rfind(')');
  // For "custom1(Sky (light))" open is 7 and close is the last character, so custom becomes "Sky
  // (light)" and name "custom1". A ")" that stands before the "(" is ignored and the whole rest is
  // taken.
  custom = close != std::string::npos && close > open ? name.substr(open + 1, close - open - 1) : name.substr(open + 1);
  name.resize(open);
  return true;
}

// The built-in option of "customtypeN" and "custompaperN" (N 1 to 40, no
// leading zero): "Custom_PaperNN".
bool BuiltInPaperType(const std::string& name, std::string& option) {
  std::string digits;
  if (name.starts_with("customtype")) {
    digits = name.substr(10);
  } else if (name.starts_with("custompaper")) {
    digits = name.substr(11);
  } else {
    return false;
  }
  // "custompaper7" gives "Custom_Paper07", while "customtype07", "customtype41" and a bare
  // "customtype" are refused. The limit of two digits also keeps std::stoi within range.
  if (digits.empty() || digits.size() > 2 || digits[0] == '0' ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const int number = std::stoi(digits);
  if (number < 1 || number > 40) return false;
  option = std::string("Custom_Paper") + (number < 10 ? "0" : "") + std::to_string(number);
  return true;
}

}  // namespace

void CADCInfomationControl::ClearCustomNames() {
  if (!data_) return;
  for (const char* setting : kCustomNameSettings) data_->SetCurrentOption(setting, "");
}

// Picks the code page for the device's custom names from the charset number it reports. When the
// device gives none, the code page comes from the settings' model instead.
UINT CADCInfomationControl::GetDeviceCodePage() {
  std::int32_t charset = 0;
  if (!ZadcSucceeded(ZadcLib_GetCharSet(device_, &charset))) {
    return GetSettingsCodePage(data_ ? data_->GetDeviceModelMgr() : nullptr);
  }
  switch (charset) {
    case 106:
      return 65001;
    case 17:
      return 932;
    case 3:
      return 0;
    default:
      return GetACP();
  }
}

void CADCInfomationControl::WriteCustomName(const std::string& option, const std::string& custom_name) {
  if (custom_name.empty() || !data_) return;
  const UINT code_page = GetDeviceCodePage();
  std::u16string text;
  // The first call only measures, the second converts. MB_ERR_INVALID_CHARS makes the call return
  // 0 for bytes that are not valid in the code page; text then stays empty and an empty name is
  // stored.
  const int needed = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, custom_name.data(),
                                         static_cast<int>(custom_name.size()), nullptr, 0);
  if (needed > 0) {
    text.resize(static_cast<std::size_t>(needed));
    const int written = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, custom_name.data(),
                                            static_cast<int>(custom_name.size()), text.data(), needed);
    text.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  }
  data_->SetCurrentOptionW((option + kCustomNameSuffix).c_str(), text);
}

// Reads the trays one by one and adds six settings for each. A failed tray read empties out,
// including what the caller had in it, so a partial set is never returned. Mapping a type or
// colour also writes custom names to the data manager, which is why the old ones are cleared
// before the first tray.
HRESULT CADCInfomationControl::CollectTrayPaperSettings(OptionValues& out) {
  ClearCustomNames();
  std::string composition;
  // A composition already in option_values_ wins over the data manager's current option; an empty
  // one counts as missing.
  auto it = option_values_.find("TrayComposition");
  if (it != option_values_.end() && !it->second.empty()) {
    composition = it->second;
  } else if (data_) {
    data_->GetCurrentOption("TrayComposition", composition);
  }
  if (!TrayCountRead()) return E_FAIL;
  const bool ex = ZadcSucceeded(tray_count_ex_result_);
  for (WORD i = 0; i < tray_count_; ++i) {
    // Index 4, the fifth tray, is reported only for the "5Tray" composition; trays after it are
    // still read.
    if (composition != "5Tray" && i == 4) continue;
    BYTE record[kZadcTrayRecordSize] = {};
    const int code = ex ? ZadcLib_GetInputTrayInfoEx(device_, i, record) : ZadcLib_GetInputTrayInfo(device_, i, record);
    if (!ZadcSucceeded(code)) {
      out.clear();
      return E_FAIL;
    }
    const std::int32_t width = ReadInt32(record, kZadcTrayWidthOffset);
    const std::int32_t length = ReadInt32(record, kZadcTrayLengthOffset);
    // Only the Ex record is read for a media code; 0 makes FindTrayPaperSize match by dimensions
    // instead.
    const std::int32_t media = ex ? ReadInt32(record, kZadcTrayMediaOffset) : 0;
    const std::string size = FindTrayPaperSize(width, length, media);
    // Widened before subtracting so that extreme values from the device cannot overflow.
    const std::int64_t difference = static_cast<std::int64_t>(width) - length;
    std::string direction;
    // An unnamed size that is nearly square is taken as SEF: 210000 by 210500 differs by 500, so
    // it gives SEF although the width is smaller. Otherwise the plain comparison decides: 210000
    // by 297000 gives LEF, 297000 by 210000 gives SEF.
    if (size.starts_with("*Size:") && std::abs(difference) <= kSizeTolerance) {
      direction = "SEF";
    } else {
      direction = width < length ? "LEF" : "SEF";
    }
    const std::string type = MapTrayPaperType(ReadName(record, kZadcTrayTypeOffset));
    const std::string colour = MapTrayPaperColor(ReadName(record, kZadcTrayColourOffset));
    const std::string n = std::to_string(MapTrayNumberForComposition(composition, static_cast<DWORD>(i) + 1));
    out["PaperSize_Tray" + n] = size;
    out["PaperDirection_Tray" + n] = direction;
    out["PaperType_Tray" + n] = type;
    out["PaperColor_Tray" + n] = colour;
    out["PaperWidth_Tray" + n] = std::to_string(width);
    out["PaperLength_Tray" + n] = std::to_string(length);
  }
  return S_OK;
}

// Returns the first visible option that fits. A positive media code must equal the option's
// "*pfvMediumSize:" number, code 0 compares both sides within the tolerance, and a negative code
// matches no option. Without a match the sides themselves are returned, shorter first, as in
// "*Size:210000,297000".
std::string CADCInfomationControl::FindTrayPaperSize(std::int32_t width, std::int32_t length, std::int32_t media_code) {
  if (width < 1 || length < 1) return kUndefined;
  bool ok = false;
  std::vector<std::string> options = OptionsOf("PaperSize", &ok);
  if (!ok) return kUndefined;
  // SpecifySize is never the answer; paper that fits no other option falls through to the "*Size:"
  // form.
  if (auto it = std::find(options.begin(), options.end(), "SpecifySize"); it != options.end()) options.erase(it);
  const std::int64_t shorter = std::min(width, length), longer = std::max(width, length);
  for (const std::string& option : options) {
    bool passes = false;
    if (media_code > 0) {
      bool read = false;
      const std::string code = FirstOptionValue("PaperSize", option, "*pfvMediumSize:", &read);
      passes = read && LeadingNumber(code) == media_code;
    } else if (media_code == 0) {
      std::vector<std::string> values;
      if (data_ && SUCCEEDED(data_->GetOptionAttribute("PaperSize", option, "PaperDimension", values)) &&
          values.size() >= 2) {
        // The option's first value is held against the shorter side, so paper matches whichever
        // way it lies in the tray.
        passes = std::llabs(LeadingNumber(values[0]) - shorter) <= kSizeTolerance &&
                 std::llabs(LeadingNumber(values[1]) - longer) <= kSizeTolerance;
      }
    }
    // A hidden match does not end the search; a later visible option may still fit.
    if (passes && !IsOptionHidden("PaperSize", option)) return option;
  }
  return "*Size:" + std::to_string(shorter) + "," + std::to_string(longer);
}

// Only names that begin with one of the two custom prefixes, in any case, are split; a "(" in
// another name stays part of it. An unknown type stores no custom name.
std::string CADCInfomationControl::MapTrayPaperType(const std::string& device_name) {
  std::string name = device_name, custom;
  if (name.size() >= 11 &&
      (strncasecmp(name.c_str(), "customPaper", 11) == 0 || strncasecmp(name.c_str(), "Custom Type", 11) == 0)) {
    SplitCustomName(name, custom);
  }
  std::string option;
  if (!FindPaperTypeOption(name, custom, option)) return kUndefined;
  WriteCustomName(option, custom);
  return option;
}

bool CADCInfomationControl::FindPaperTypeOption(const std::string& name, const std::string& custom_name,
                                                std::string& option) {
  bool ok = false;
  const std::vector<std::string> options = OptionsOf("PaperType", &ok);
  if (!ok) return false;
  // Custom text rules out this shortcut: "custompaper3" gives "Custom_Paper03" at once, but
  // "custompaper3(Letterhead)" has to match an option's device name below.
  if (custom_name.empty() && BuiltInPaperType(name, option)) return true;
  for (const std::string& candidate : options) {
    bool read = false;
    std::string device_name = FirstOptionValue("PaperType", candidate, "*QuorvinName:", &read);
    if (!read) continue;
    // An "@" in the option's value stands for a space, so "Plain@Paper" matches the device's
    // "Plain Paper".
    std::replace(device_name.begin(), device_name.end(), '@', ' ');
    if (device_name == name) {
      option = candidate;
      return true;
    }
  }
  return false;
}

// Tries the fixed table first and then the options' device names. "custom2(Mint)" becomes
// "Custom02" and stores "Mint" as "Custom02_CustomName"; custom text is stored only on a table
// match.
std::string CADCInfomationControl::MapTrayPaperColor(const std::string& device_name) {
  std::string name = device_name, custom;
  if (name.starts_with("custom")) SplitCustomName(name, custom);
  for (const auto& [device, colour] : kColourTable) {
    if (name == device) {
      WriteCustomName(colour, custom);
      return colour;
    }
  }
  std::string option;
  return FindOptionByDeviceName("PaperColor", name, option) ? option : kUndefined;
}

bool CADCInfomationControl::FindOptionByDeviceName(const std::string& feature, const std::string& name,
                                                   std::string& option) {
  for (const std::string& candidate : OptionsOf(feature)) {
    bool read = false;
    // The call sets read, so it has to stand left of the test; without that test a failed read
    // could pass as a match for an empty name.
    if (FirstOptionValue(feature, candidate, "*QuorvinName:", &read) == name && read) {
      option = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace Qvpf
