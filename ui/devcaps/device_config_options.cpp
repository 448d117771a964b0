// The installable options from the device's values: each feature of the
// installable-option list has a row (one device Boolean or integer) or a
// rule of its own.  A value the library does not answer with 0 or 8 leaves
// its feature out unless the rule sets a default.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "constraints/cst_info.h"
#include "settings/data_mgr.h"
#include "ui/devcaps/device_config.h"

namespace Qvpf {

namespace {

// Pairs a feature keyword with the device Boolean that decides it. The option stored is the text
// "True" or "False" itself.
struct BooleanRow {
  const char* feature;
  const char* value;
};

// "HardDisk" also sets "HardDisk_ADC" (handled with the row).
constexpr BooleanRow kBooleanRows[] = {
    {"HardDisk", "HardDisk"},
    {"RamDisk", "RamDisk"},
    {"DuplexOption", "DuplexModule"},
    {"SeparatorsCoversTray", "FinisherInterposer"},
    {"SideOutputTray", "OutTraySide"},
    {"BookletTray", "FinisherBooklet"},
    {"TriFoldOutputTray", "FinisherFolder"},
    {"TrimmerSquareFold", "TrimmerSquareFold"},
    {"CoilPunch", "GBCPuncher"},
    {"CoilPunchPro", "GBCSpartaPunch"},
    {"InnerOutputTray", "OutTrayCenter2"},
    {"FaxModule", "FAXUnit"},
    {"Stacker", "OutTrayHCS"},
    {"PerfectBinder", "PerfectBinder"},
};

// The option of an integer row; nullptr sets nothing.
using IntegerRule = std::string (*)(std::int32_t value);

// Pairs a feature keyword with a device integer and the rule that turns the number into an option
// keyword. An empty text from the rule leaves the feature out.
struct IntegerRow {
  const char* feature;
  const char* value;
  IntegerRule rule;
};

// The two rules differ for numbers other than 0 and 1: a device value of 2 gives "False" here and
// "True" with NonZeroTrue.
std::string OneTrue(std::int32_t v) { return v == 1 ? "True" : "False"; }
std::string NonZeroTrue(std::int32_t v) { return v != 0 ? "True" : "False"; }

// The lambdas capture nothing, which is what lets them convert to the plain function pointer of
// IntegerRule.
const IntegerRow kIntegerRows[] = {
    {"EnvelopeTraySetting", "EnvelopeTraySetting", OneTrue},
    {"EnvelopeFuser", "UseEnvelopeAsPaperType", OneTrue},
    {"SmallSizeFeederSetting", "SmallTraySetting", OneTrue},
    {"UseBlackAndWhiteFreeMode", "MonochromeFreemodeSetting",
     [](std::int32_t v) -> std::string { return v == 1   ? "On"
                                                : v == 2 ? "Off"
                                                         : ""; }},
    {"PhonebookExpansion", "FAXMaxSpeedDial",
     [](std::int32_t v) -> std::string { return v >= 999 ? "True" : "False"; }},
    {"CancelGlossLimitation", "PrintLimitedOffCoating1", NonZeroTrue},
    {"CancelTabStockSpecificationLimitation", "PrintLimitedOffTabPaper", NonZeroTrue},
    {"RegionalPaperSetting", "PaperSizeGroupSetting",
     [](std::int32_t v) -> std::string {
       // The device counts from 1, so 1 gives "Mm" and 5 gives "Legal"; 0 or 6 falls outside the
       // range and leaves the feature out.
       static const char* const kGroups[] = {"Mm", "Inch", "Legal13", "Kai", "Legal"};
       return v >= 1 && v <= 5 ? kGroups[v - 1] : "";
     }},
    {"SwitchPaperSize", "PaperSize8KSetting", [](std::int32_t v) -> std::string { return v == 1 ? "Taiwan" : "GCO"; }},
    {"SpeedModeSetting", "SpeedModeSetting", NonZeroTrue},
    // Two characters at most: other numbers leave the feature.
    {"MinDigitPasscode", "MinPasswordLength",
     [](std::int32_t v) -> std::string { return v >= -9 && v <= 99 ? std::to_string(v) : ""; }},
    {"SelectAccountingID", "UserPromptSetting",
     [](std::int32_t v) -> std::string {
       // Any number other than 0, 1 and 2, negative ones included, ends as "Both".
       return v == 0 ? "None" : v == 1 ? "UserID" : v == 2 ? "AccountID" : "Both";
     }},
    {"UseSpecialPaper", "LongSizePrintDetection", OneTrue},
};

constexpr std::string_view kMailboxPermission = "PermissionMailbox";

// The number n of "PermissionMailbox<n>" (1 to 10, no leading zero); 0 else.
int MailboxPermissionNumber(const std::string& feature) {
  if (!feature.starts_with(kMailboxPermission)) return 0;
  const std::string digits = feature.substr(kMailboxPermission.size());
  if (digits == "10") return 10;
  if (digits.size() == 1 && digits[0] >= '1' && digits[0] <= '9') return digits[0] - '0';
  return 0;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// A decimal number as the description writes it; false for other text.
bool ParseDecimal(const std::string& text, long long& value) {
  // Empty text is refused first, because strtoll would stop at its NUL and make it look like a
  // parsed 0. The whole text must be used up: "512" is taken, "512MB" is not.
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return end && *end == '\0';
}

}  // namespace

// --- Helpers -------------------------------------------------------------------------

std::string CADCInfomationControl::GetBooleanText(const char* name, WORD index) {
  // The answer has three states. A caller that compares with "True" treats an unread value like a
  // false one, while a caller that compares with "False" does not, so the choice of comparison
  // matters.
  std::int16_t value = 0;
  if (!ZadcSucceeded(ZadcLib_GetValueBoolean(device_, name, index, &value))) return {};
  return value != 0 ? "True" : "False";
}

// An unread value makes no entry, so the feature keeps whatever an earlier rule of the run stored
// for it.
void CADCInfomationControl::MapBooleanOption(const char* feature, const char* name) {
  const std::string text = GetBooleanText(name, 0);
  if (!text.empty()) SetOption(feature, text);
}

// A failed read gives an empty list, with anything partly filled thrown away. Callers that must
// tell a failure from a feature without options pass `ok`.
std::vector<std::string> CADCInfomationControl::OptionsOf(const std::string& feature, bool* ok) {
  std::vector<std::string> options;
  const bool read = data_ && SUCCEEDED(data_->GetOptionNames(feature, options, 0));
  if (ok) *ok = read;
  if (!read) options.clear();
  return options;
}

// A missing data manager, a failed read and an attribute without values all give empty text;
// callers cannot tell them apart.
std::string CADCInfomationControl::FirstFeatureValue(const std::string& feature, const std::string& attribute) {
  std::vector<std::string> values;
  if (!data_ || FAILED(data_->GetFeatureAttribute(feature, attribute, values)) || values.empty()) return {};
  return values.front();
}

std::string CADCInfomationControl::FirstOptionValue(const std::string& feature, const std::string& option,
                                                    const std::string& attribute, bool* ok) {
  std::vector<std::string> values;
  // `ok` is false for an attribute that was read but holds no value, so a true `ok` means that a
  // first value really exists.
  const bool read =
      data_ && SUCCEEDED(data_->GetOptionAttribute(feature, option, attribute, values)) && !values.empty();
  if (ok) *ok = read;
  return read ? values.front() : std::string();
}

// When the constraint information cannot be had the option counts as visible, so a failure here
// does not remove candidates.
bool CADCInfomationControl::IsOptionHidden(const std::string& feature, const std::string& option) {
  CCstOptionsInfo info;
  if (!data_ || !data_->GetOptionsInfo(nullptr, 0, feature, info)) return false;
  for (const auto& record : info.GetList()) {
    if (record.option == option && record.state == kConstraintHide) return true;
  }
  return false;
}

// The options keep the order of the description. This reads the constraint information once for
// each option, so callers fetch the list once and search it.
std::vector<std::string> CADCInfomationControl::TrayCompositionCandidates() {
  std::vector<std::string> candidates;
  for (const std::string& option : OptionsOf("TrayComposition")) {
    if (!IsOptionHidden("TrayComposition", option)) candidates.push_back(option);
  }
  return candidates;
}

// --- The list ------------------------------------------------------------------------

bool CADCInfomationControl::MapInstallableOptions(const std::vector<std::string>& features) {
  // A keyword is tried against the Boolean rows, the integer rows, the mailbox permissions and
  // then the named rules, and one that fits none is passed over. Results gather in option_values_,
  // where a later write for the same feature replaces an earlier one.
  for (const std::string& feature : features) {
    bool matched = false;
    for (const BooleanRow& row : kBooleanRows) {
      if (feature != row.feature) continue;
      matched = true;
      MapBooleanOption(row.feature, row.value);
      // Both features come from the same device Boolean, each with its own read.
      if (feature == "HardDisk") MapBooleanOption("HardDisk_ADC", row.value);
    }
    if (matched) continue;
    for (const IntegerRow& row : kIntegerRows) {
      if (feature != row.feature) continue;
      // Marked before the read, so a value that cannot be read still ends the search for this
      // keyword and leaves the feature out.
      matched = true;
      std::int32_t value = 0;
      if (!ReadInteger(row.value, value)) break;
      const std::string option = row.rule(value);
      if (!option.empty()) SetOption(row.feature, option);
      break;
    }
    if (matched) continue;
    if (const int n = MailboxPermissionNumber(feature)) {
      std::int32_t bins = 0;
      if (ReadInteger("MonopolyMailboxBin", bins)) {
        // Bit n - 1 belongs to mailbox n, and a set bit means "False". With bins = 5 (binary 101),
        // mailboxes 1 and 3 get "False" and mailbox 2 gets "True". The unsigned cast keeps the
        // sign bit out of the shift.
        SetOption(feature, (static_cast<std::uint32_t>(bins) >> (n - 1)) & 1u ? "False" : "True");
      }
      continue;
    }
    if (feature == "ROMVersion") {
      MapRomVersion();
    } else if (feature == "InstalledMemory") {
      MapInstalledMemory();
    } else if (feature == "TrayComposition") {
      // tray_pattern_b_ must be settled before the list is mapped, as it also picks the rule for
      // "HCFTray" and the two rules ask for different device values.
      tray_pattern_b_ ? MapTrayCompositionPatternB() : MapTrayCompositionPatternA();
    } else if (feature == "OffsetCatchTray") {
      // The finisher must be read and reported absent: an unread "Finisher" gives empty text,
      // which is not "False", so the feature becomes "False". Unlike the rows, this rule stores an
      // option even when nothing could be read.
      const bool offset = GetBooleanText("OffsetCatch") == "True" && GetBooleanText("Finisher") == "False";
      SetOption(feature, offset ? "True" : "False");
    } else if (feature == "CairnFinTopTray_Offset") {
      MapTopTrayOffset();
    } else if (feature == "HCFTray") {
      tray_pattern_b_ ? MapHcfPatternB() : MapHcfPatternA();
    } else if (feature == "Finisher") {
      MapFinisher();
    } else if (feature == "HolePunchingSettings") {
      MapPunch();
    } else if (feature == "MaxBookletNumber") {
      MapMaxBookletNumber();
    } else if (feature == "MailboxTray") {
      MapMailbox();
    } else if (feature == "TwosidedTrimmer") {
      MapTwoSidedTrimmer();
    } else if (feature == "FaxKit2") {
      std::int32_t type = 0, status = 0;
      // With fax_kit3_ both values must be read, otherwise the feature is left out. Type 2 with
      // status 2 gives "False", and type 2 with another status gives "True".
      if (fax_kit3_) {
        if (ReadInteger("FAXType", type) && ReadInteger("EmbeddedFAXServiceStatus", status)) {
          SetOption(feature, type == 2 && status != 2 ? "True" : "False");
        }
      } else if (ReadInteger("FAXType", type)) {
        SetOption(feature, type == 2 ? "True" : "False");
      }
    } else if (feature == "NormalPaperCreepSize") {
      MapNormalPaperCreep();
    } else if (feature == "ThickPaperCreepSize") {
      MapThickPaperCreep();
    }
  }
  return true;
}

void CADCInfomationControl::MapDualColor() {
  std::int32_t setting = 0;
  if (ReadInteger("PrintLimitedColorSetting", setting)) {
    // Only the bit of value 2 counts: a setting of 3 gives "On", settings of 1 and 4 give "Off".
    // The description's default is used only when the device value cannot be read.
    SetOption("DualColorPrint", (setting & 2) ? "On" : "Off");
    return;
  }
  const std::string fallback = FirstFeatureValue("DualColorPrint", "DefaultOption");
  if (!fallback.empty()) SetOption("DualColorPrint", fallback);
}

// --- Rules ---------------------------------------------------------------------------

std::uint32_t CADCInfomationControl::ParseVersionNumber(const std::string& text) {
  // Limits of 32 characters or more are no version.
  if (text.size() >= 32) return 0;
  // Up to three dotted fields are packed as major, minor and revision, eight bits apart; missing
  // ones stay 0. "1.2.3" gives 0x010203 and "2.5" gives 0x020500. Packed numbers compare in
  // version order as long as minor and revision stay below 256.
  std::uint32_t fields[3] = {0, 0, 0};
  int count = 0;
  std::size_t i = 0;
  while (i < text.size() && count < 3) {
    while (i < text.size() && text[i] == '.') ++i;
    // Trailing dots end the parse here instead of adding a zero field, and text made of dots alone
    // leaves count at 0.
    if (i >= text.size()) break;
    std::uint32_t value = 0;
    // Digits are taken from the start of the field only, and the rest is skipped up to the next
    // dot: "1a.2" reads as 1 and 2.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
      ++i;
    }
    fields[count++] = value;
    while (i < text.size() && text[i] != '.') ++i;
  }
  if (count == 0) return 0;
  return ((fields[0] << 8 | fields[1]) << 8) | fields[2];
}

// Returns 0 both for a missing limit and for text that holds no version; MapRomVersion takes 0 as
// a reason to give up.
std::uint32_t CADCInfomationControl::GetRomLimit(const std::string& option) {
  bool ok = false;
  const std::string limit = FirstOptionValue("ROMVersion", option, "*Quorvin_ROMLimit:", &ok);
  return ok ? ParseVersionNumber(limit) : 0;
}

void CADCInfomationControl::MapRomVersion() {
  std::int32_t major = 0, minor = 0, revision = 0;
  // All three parts are needed; if one cannot be read the feature is left out.
  if (!ReadInteger("PrinterRomVersionMajor", major) || !ReadInteger("PrinterRomVersionMinor", minor) ||
      !ReadInteger("PrinterRomVersionRevision", revision)) {
    return;
  }
  // Packed in the same layout as ParseVersionNumber, so the two numbers can be compared directly.
  const std::uint32_t version = ((static_cast<std::uint32_t>(major) << 8 | static_cast<std::uint32_t>(minor)) << 8) |
                                static_cast<std::uint32_t>(revision);
  if (version == 0) return;
  const std::vector<std::string> options = OptionsOf("ROMVersion");
  if (options.empty()) return;
  // Each limit is exclusive, and the options must stand in rising order of limit. With limits
  // 2.0.0 and 3.0.0 on the first two of three options, version 2.1.0 picks the second and version
  // 3.0.0 the last. The last option's limit is not read, as it takes whatever remains.
  for (std::size_t i = 0; i + 1 < options.size(); ++i) {
    const std::uint32_t limit = GetRomLimit(options[i]);
    // An option without a usable limit breaks the order, so nothing is stored, even if a later
    // option would fit.
    if (limit == 0) return;
    if (version < limit) {
      SetOption("ROMVersion", options[i]);
      return;
    }
  }
  SetOption("ROMVersion", options.back());
}

void CADCInfomationControl::MapInstalledMemory() {
  std::int32_t size = 0;
  if (!ReadInteger("MemorySizeInMByte", size)) return;
  for (const std::string& option : OptionsOf("InstalledMemory")) {
    long long value = 0;
    // The size must equal the option's mapped number exactly, with no rounding to the nearest, and
    // the first equal option wins. Without a match the feature is left out.
    if (ParseDecimal(FirstOptionValue("InstalledMemory", option, "*DdmMap:"), value) && value == size) {
      SetOption("InstalledMemory", option);
      return;
    }
  }
}

std::string CADCInfomationControl::GetCabinetComposition() {
  std::int16_t value = 0;
  // The raw code is needed here, because GetBooleanText would turn code 3 into the same empty text
  // as other failures. Code 3 gives "2Tray", just like a true value.
  const int code = ZadcLib_GetValueBoolean(device_, "InTrayExistSTM", 0, &value);
  if (ZadcSucceeded(code)) return value != 0 ? "2Tray" : "2TrayCabinet";
  return code == 3 ? "2Tray" : "";
}

void CADCInfomationControl::MapTrayCompositionPatternA() {
  const std::string ex1 = GetBooleanText("InTrayEx1"), ex2 = GetBooleanText("InTrayEx2"),
                    ex2hcf = GetBooleanText("InTrayEx2HCF"), ex3 = GetBooleanText("InTrayEx3"),
                    ex3hcf = GetBooleanText("InTrayEx3HCF");
  const std::vector<std::string> candidates = TrayCompositionCandidates();
  std::string text;
  // The tests run from the largest composition down, so a device that reports several trays gets
  // the highest one that applies.
  if (ex2hcf == "True" || ex3hcf == "True") {
    text = "4TrayHC";
  } else if (ex3 == "True") {
    text = "4Tray";
  } else if (ex2 == "True") {
    // A description that does not offer "3Tray", or hides it, gets "4Tray" instead.
    text = Contains(candidates, "3Tray") ? "3Tray" : "4Tray";
  } else if (ex1 == "True") {
    text = GetCabinetComposition();
  } else {
    std::int32_t trays = 0;
    // "1Tray" needs a reported count of exactly 2 and a visible option of that name; otherwise the
    // description's default is used.
    if (ReadInteger("NumberOfInputTray", trays) && trays == 2 && Contains(candidates, "1Tray")) text = "1Tray";
    if (text.empty()) text = FirstFeatureValue("TrayComposition", "DefaultOption");
  }
  SetOption("TrayComposition", text);
}

void CADCInfomationControl::MapTrayCompositionPatternB() {
  std::string text;
  if (TrayCountRead()) {
    auto is = [&](const char* name) { return GetBooleanText(name) == "True"; };
    const bool hcf = is("InTrayExistHCF"), hcf2 = is("InTrayExistHCF2"), hcfa3 = is("InTrayExistHCFA3"),
               pf35 = is("InTrayExistHCFPF35"), pf32 = is("InTrayExistHCFPF32"), pf31 = is("InTrayExistHCFPF31"),
               hcf21 = is("InTrayExistHCF21"), interposer = is("FinisherInterposer");
    // Feeders and the interposer are part of the library's tray count and are taken off to leave
    // the paper trays. A count of 6 with InTrayExistHCF2 and the interposer gives 6 - 2 - 1 = 3,
    // so the case for 3 decides. The subtraction is signed, so a count too small for its feeders
    // falls to the default case.
    const int feeders = (hcf2 || pf35 || pf32) ? 2 : (hcf || hcfa3 || pf31 || hcf21) ? 1 : 0;
    const int paper_trays = static_cast<int>(tray_count_) - feeders - (interposer ? 1 : 0);
    switch (paper_trays) {
      case 2:
        text = "1Tray";
        break;
      case 3:
        text = is("InTrayExistHTMA4GPF") ? "1Tray_HCF" : GetCabinetComposition();
        break;
      case 4:
        text = is("InTrayExistHTMA4GPF") ? "2Tray_HCF" : "3Tray";
        break;
      case 5:
        text = is("InTrayExistTTM") ? "4TrayHC" : "4Tray";
        break;
      case 6:
        text = "5Tray";
        break;
      default:
        break;
    }
  }
  // An option the description does not offer, or hides, is dropped. It then takes the same way to
  // the default as an unread tray count or a number of paper trays outside 2 to 6.
  if (!text.empty() && !Contains(TrayCompositionCandidates(), text)) text.clear();
  if (text.empty()) text = FirstFeatureValue("TrayComposition", "DefaultOption");
  SetOption("TrayComposition", text);
}

void CADCInfomationControl::MapTopTrayOffset() {
  // Starts from "False", so every failed read or missing tray below still stores an option.
  std::string text = "False";
  std::int32_t type = 0, outputs = 0;
  if (ReadInteger("FinisherType", type) && type == 9 && ReadInteger("NumberOfOutputTray", outputs)) {
    // The count is cut to the index type of the library calls. With both as WORD the index cannot
    // wrap around before it reaches the count.
    const WORD count = static_cast<WORD>(outputs);
    for (WORD index = 0; index < count; ++index) {
      std::string name;
      // A tray whose name cannot be read is passed over. The search ends at the first tray with
      // the name, whatever its stacking value says.
      if (ReadString("OutputTrayName", name, index) && name == "Right Top Tray") {
        if (GetBooleanText("OutputOffsetStacking", index) == "True") text = "True";
        break;
      }
    }
  }
  SetOption("CairnFinTopTray_Offset", text);
}

void CADCInfomationControl::MapFirstTrue(const char* feature, const char* const (*rows)[2], std::size_t count) {
  // The order of the rows is their priority, and the rows after the first true one are not read.
  // An unread value counts as not true, so a device that answers nothing ends as "None".
  for (std::size_t i = 0; i < count; ++i) {
    if (GetBooleanText(rows[i][0]) == "True") {
      SetOption(feature, rows[i][1]);
      return;
    }
  }
  SetOption(feature, "None");
}

void CADCInfomationControl::MapHcfPatternA() {
  // If InTrayHCF and InTrayHCF2 are both true, "HCF1" is stored because its row comes first.
  static const char* const kRows[][2] = {{"InTrayHCF", "HCF1"},
                                         {"InTrayHCF2", "HCF2"},
                                         {"InTrayHCFA3", "HCF1A3"},
                                         {"InTrayHCFA3_2", "HCF2A3"},
                                         {"InTrayHCF3_1", "HCF1A3_31"}};
  MapFirstTrue("HCFTray", kRows, std::size(kRows));
}

void CADCInfomationControl::MapHcfPatternB() {
  // Two device values lead to "HCF2A3". Both also count as two feeders in
  // MapTrayCompositionPatternB, so a change to one table usually concerns the other.
  static const char* const kRows[][2] = {{"InTrayExistHCF", "HCF1"},       {"InTrayExistHCF2", "HCF2"},
                                         {"InTrayExistHCFA3", "HCF1A3"},   {"InTrayExistHCFPF35", "HCF2A3"},
                                         {"InTrayExistHCFPF32", "HCF2A3"}, {"InTrayExistHCFPF31", "HCF1A3_31"},
                                         {"InTrayExistHCF21", "HCF1_PF21"}};
  MapFirstTrue("HCFTray", kRows, std::size(kRows));
}

void CADCInfomationControl::MapFinisher() {
  std::int32_t type = 0;
  if (!ReadInteger("FinisherType", type)) return;
  std::string folder;
  // The folder is asked for only when the description offers "DellFinisherFold". Otherwise the
  // text stays empty, type 5 becomes "DellFinisher" and the tri-fold tray is not touched below.
  if (Contains(OptionsOf("Finisher"), "DellFinisherFold")) folder = GetBooleanText("FinisherFolder");
  const std::string pinless = GetBooleanText("FinisherPinlessStapler");
  std::string option;
  switch (type) {
    case 2:
      option = "BrookFinisher";
      break;
    case 4:
      option = "CoveFinisher";
      break;
    case 5:
      option = folder == "True" ? "DellFinisherFold" : "DellFinisher";
      break;
    case 6:
    case 8:
      option = "TarnFinisher";
      break;
    case 7:
      option = "SedgeFinisher";
      break;
    case 9:
      option = "CairnFinisher";
      break;
    case 10:
      option = "GlenFinisher";
      break;
    case 11:
      option = "DuneFinisher";
      break;
    case 12:
      option = "GorseFinisher";
      break;
    case 13:
      // An unread pinless stapler counts as absent and gives "HeathFinisher".
      option = pinless == "True" ? "GullyFinisher" : "HeathFinisher";
      break;
    default:
      option = "None";
      break;
  }
  SetOption("Finisher", option);
  // This is the same device Boolean as in the "TriFoldOutputTray" row, so the order of the two
  // features in the list does not change the result. It also sets the tray when the list does not
  // name it.
  if (!folder.empty()) SetOption("TriFoldOutputTray", folder);
}

void CADCInfomationControl::MapPunch() {
  auto is = [&](const char* name) { return GetBooleanText(name) == "True"; };
  const bool h2 = is("FinisherPunchHole2"), h3 = is("FinisherPunchHole3"), h4 = is("FinisherPunchHole4"),
             h24 = is("FinisherPunchHole2_4"), h23 = is("FinisherPunchHole2_3");
  // The combined values are tested first, then pairs of single ones, then single ones. A device
  // that reports 2, 3 and 4 holes separately gets "2_3_Holes", because that pair is tested before
  // 2 with 4.
  const char* option = h24        ? "2_4_Holes"
                       : h23      ? "2_3_Holes"
                       : h2 && h3 ? "2_3_Holes"
                       : h2 && h4 ? "2_4_Holes"
                       : h2       ? "2_Holes"
                       : h3 && h4 ? "3_4Holes"
                       : h3       ? "3_Holes"
                       : h4       ? "4_Holes"
                                  : "None";
  SetOption("HolePunchingSettings", option);
}

void CADCInfomationControl::MapMaxBookletNumber() {
  std::int32_t number = 0;
  if (!ReadInteger("FinisherBookletImpression", number)) return;
  long long cap = 0;
  // The description's maximum caps the device's number: 30 with a maximum of 20 gives
  // "MaxBookletNum_20". Without a readable maximum the device's number stands.
  if (ParseDecimal(FirstFeatureValue("MaxBookletNumber", "*MaxValue:"), cap)) {
    number = std::min<std::int32_t>(number, static_cast<std::uint16_t>(cap));
  }
  // Three characters at most: other numbers leave the feature.
  if (number < -99 || number > 999) return;
  SetOption("MaxBookletNumber", "MaxBookletNum_" + std::to_string(number));
}

void CADCInfomationControl::MapMailbox() {
  bool ok = false;
  const std::vector<std::string> options = OptionsOf("MailboxTray", &ok);
  // A failed read must not pass for a list without "False", which would store a bin option the
  // description may not have.
  if (!ok) return;
  // A "False" option marks the feature as a plain Boolean; other descriptions choose between
  // "None", "4bin" and "10bin".
  if (Contains(options, "False")) {
    MapBooleanOption("MailboxTray", "OutTrayMailBox");
    return;
  }
  std::string text = "None";
  // The finisher decides the size and is asked for only when a mailbox is present. An unread
  // finisher gives "4bin".
  if (GetBooleanText("OutTrayMailBox") == "True") text = GetBooleanText("Finisher") == "True" ? "10bin" : "4bin";
  SetOption("MailboxTray", text);
}

void CADCInfomationControl::MapTwoSidedTrimmer() {
  const bool trimmer = GetBooleanText("FinSheetTrimmer") == "True";
  const bool creaser = GetBooleanText("FinCreaser") == "True";
  // The creaser counts only together with the trimmer; a creaser alone gives "False".
  SetOption("TwosidedTrimmer", trimmer && creaser ? "TrueWithCreaser" : trimmer ? "True" : "False");
}

// The creep sizes: the device's shift value while the square-fold trimmer
// is on (the setting as it was before this run), else the feature's default.
void CADCInfomationControl::MapCreep(const char* value_name, const char* feature) {
  std::string trimmer;
  std::int32_t value = 0;
  // The tests run in this order so that the device is asked only when the stored trimmer setting
  // is "True". A trimmer found by this run is still only in option_values_ and has no effect here.
  if (data_ && SUCCEEDED(data_->GetCurrentOption("TrimmerSquareFold", trimmer)) && trimmer == "True" &&
      ReadInteger(value_name, value)) {
    // The shift value is stored as plain decimal text without a check against the feature's
    // options, so 12 becomes "12".
    SetOption(feature, std::to_string(value));
  } else {
    SetOption(feature, FirstFeatureValue(feature, "DefaultOption"));
  }
}

void CADCInfomationControl::MapNormalPaperCreep() {
  // The normal and thick rules differ only in the device value and the feature they name; a change
  // to how the size is chosen belongs in MapCreep.
  MapCreep("TrimmingShiftValueStationaryPaper", "NormalPaperCreepSize");
}

void CADCInfomationControl::MapThickPaperCreep() { MapCreep("TrimmingShiftValueThickPaper", "ThickPaperCreepSize"); }

}  // namespace Qvpf
