/*
 * Checks how answers from the device become option values for the installable features of a
 * printer. Each test fills a scenario with answers, maps a list of feature names on a control with
 * an open device, and looks up the resulting options. The printer description in model_ supplies
 * option names, limits and defaults, and the hidden options in data_ can rule a choice out. Both
 * outlive a single mapping, so changes made between two calls in one test affect the later one. A
 * feature that gets no option has no entry in the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_config_fixture.h"
#include "platform/devconfig.h"
#include "ui/devcaps/device_config.h"

namespace Qvpf::test {
namespace {

using plat::devconfig::Scenario;

// Each Map call builds its own control, so option values from one call cannot leak into the next;
// the model and the hidden options do carry over.
class Options : public AdcFixture {
 protected:
  // The option values that mapping `features` gives on the scenario.
  CADCInfomationControl::OptionValues Map(const Scenario& scenario, const std::vector<std::string>& features,
                                          WORD trays = 0, bool pattern_b = false, bool fax_kit3 = false) {
    CADCInfomationControl control(nullptr, &data_);
    control.SetDeviceHandle(Open(scenario));
    control.SetTrayCountResults(0, 1, trays);
    control.SetPatterns(pattern_b, fax_kit3);
    // Mapping reports success even when a listed feature ends up without an option, as many cases
    // below expect.
    EXPECT_TRUE(control.MapInstallableOptions(features));
    return control.GetOptionValues();
  }
  static std::string Of(const CADCInfomationControl::OptionValues& values, const std::string& feature) {
    auto it = values.find(feature);
    return it == values.end() ? "<none>" : it->second;
  }
};

TEST_F(Options, OnlyListedFeaturesAreMapped) {
  Scenario s;
  s.booleans[{"HardDisk", 0}] = {0, true};
  // Code 8 with a value is used just like code 0, so DuplexOption becomes "False" and is not left
  // out. The code 3 below makes its value unread, even though the value is true.
  s.booleans[{"DuplexModule", 0}] = {8, false};
  s.booleans[{"FinisherInterposer", 0}] = {3, true};  // not read
  auto values = Map(s, {"DuplexOption", "SeparatorsCoversTray"});
  EXPECT_EQ(Of(values, "HardDisk"), "<none>");
  EXPECT_EQ(Of(values, "HardDisk_ADC"), "<none>");
  EXPECT_EQ(Of(values, "DuplexOption"), "False");
  EXPECT_EQ(Of(values, "SeparatorsCoversTray"), "<none>");
  // One answer fills two entries here: the feature itself and a second one with the suffix "_ADC".
  values = Map(s, {"HardDisk"});
  EXPECT_EQ(Of(values, "HardDisk"), "True");
  EXPECT_EQ(Of(values, "HardDisk_ADC"), "True");
}

TEST_F(Options, IntegerRows) {
  // The rows sit on the edges of each mapping: 998 and 999 lie on either side of the speed dial
  // threshold, and a passcode length of 99 is kept while 100 and -10 give no option.
  const struct {
    const char* feature;
    const char* value;
    std::int32_t number;
    const char* option;
  } cases[] = {
      {"PhonebookExpansion", "FAXMaxSpeedDial", 998, "False"},
      {"PhonebookExpansion", "FAXMaxSpeedDial", 999, "True"},
      {"UseBlackAndWhiteFreeMode", "MonochromeFreemodeSetting", 2, "Off"},
      {"UseBlackAndWhiteFreeMode", "MonochromeFreemodeSetting", 3, "<none>"},
      {"RegionalPaperSetting", "PaperSizeGroupSetting", 4, "Kai"},
      {"RegionalPaperSetting", "PaperSizeGroupSetting", 6, "<none>"},
      {"SelectAccountingID", "UserPromptSetting", 7, "Both"},
      {"MinDigitPasscode", "MinPasswordLength", 99, "99"},
      {"MinDigitPasscode", "MinPasswordLength", 100, "<none>"},
      {"MinDigitPasscode", "MinPasswordLength", -10, "<none>"},
      {"SwitchPaperSize", "PaperSize8KSetting", 0, "GCO"},
  };
  for (const auto& c : cases) {
    Scenario s;
    // The scenario answers this one value and nothing else, so the option can come from no other
    // answer.
    s.integers[{c.value, 0}] = {0, c.number};
    EXPECT_EQ(Of(Map(s, {c.feature}), c.feature), c.option) << c.feature << " " << c.number;
  }
}

TEST_F(Options, MailboxPermissionsFollowTheBits) {
  Scenario s;
  // 5 is binary 101. Bits 0 and 2 are set, so mailboxes 1 and 3 are "False"; bit 1 is clear, so
  // mailbox 2 is "True". The number in the feature name must have no leading zero, which is why
  // "PermissionMailbox01" gets no entry.
  s.integers[{"MonopolyMailboxBin", 0}] = {0, 5};
  auto values = Map(s, {"PermissionMailbox1", "PermissionMailbox2", "PermissionMailbox3", "PermissionMailbox01"});
  EXPECT_EQ(Of(values, "PermissionMailbox1"), "False");
  EXPECT_EQ(Of(values, "PermissionMailbox2"), "True");
  EXPECT_EQ(Of(values, "PermissionMailbox3"), "False");
  EXPECT_EQ(Of(values, "PermissionMailbox01"), "<none>");
}

TEST_F(Options, RomVersionByLimits) {
  // An option covers the versions below its limit, tried in list order, and the last one needs no
  // limit. So 1.9.9 is under 2.0.0 and gives A, 3.0.5 is under 3.1.0 and gives B, and 3.1.0 itself
  // is no longer under B's limit and gives C. A version of 0.0.0 gives no option.
  model_.SetOptionNames("ROMVersion", 0, {"A", "B", "C"});
  model_.SetOptionAttr("ROMVersion", "A", "*Quorvin_ROMLimit:", {"2.0.0"});
  model_.SetOptionAttr("ROMVersion", "B", "*Quorvin_ROMLimit:", {"3..1.0"});  // a run of dots is one
  const struct {
    int major, minor, revision;
    const char* option;
  } cases[] = {{3, 0, 5, "B"}, {3, 1, 0, "C"}, {1, 9, 9, "A"}, {0, 0, 0, "<none>"}};
  for (const auto& c : cases) {
    Scenario s;
    s.integers[{"PrinterRomVersionMajor", 0}] = {0, c.major};
    s.integers[{"PrinterRomVersionMinor", 0}] = {0, c.minor};
    s.integers[{"PrinterRomVersionRevision", 0}] = {0, c.revision};
    EXPECT_EQ(Of(Map(s, {"ROMVersion"}), "ROMVersion"), c.option) << c.major << "." << c.minor << "." << c.revision;
  }
  // An option without a limit before the last one leaves the feature.
  model_.option_attrs_.erase({"ROMVersion", "A", "*Quorvin_ROMLimit:"});
  // Version 5.0.0 is above B's limit and would give C, but the missing limit on A ends the search
  // before that.
  Scenario s;
  s.integers[{"PrinterRomVersionMajor", 0}] = {0, 5};
  s.integers[{"PrinterRomVersionMinor", 0}] = {0, 0};
  s.integers[{"PrinterRomVersionRevision", 0}] = {0, 0};
  EXPECT_EQ(Of(Map(s, {"ROMVersion"}), "ROMVersion"), "<none>");
  // Leading dots are skipped, "1x" counts as 1 and the fourth part is ignored, leaving 2, 1 and 7
  // with one byte each. The next line shows that a text of 32 characters is not parsed and gives
  // 0.
  EXPECT_EQ(CADCInfomationControl::ParseVersionNumber("..2.1x.7.9"), 0x020107u);
  EXPECT_EQ(CADCInfomationControl::ParseVersionNumber(std::string(32, '1')), 0u);
}

TEST_F(Options, TrayCompositionPatterns) {
  model_.SetOptionNames("TrayComposition", 0, {"1Tray", "2Tray", "3Tray", "4Tray", "4TrayHC", "5Tray"});
  model_.SetFeatureAttr("TrayComposition", "DefaultOption", {"2Tray"});
  // Pattern B: five trays, two feeders, an interposer: two paper trays.
  Scenario b;
  b.booleans[{"InTrayExistHCF2", 0}] = {0, true};
  b.booleans[{"FinisherInterposer", 0}] = {0, true};
  EXPECT_EQ(Of(Map(b, {"TrayComposition"}, 5, true), "TrayComposition"), "1Tray");
  data_.hidden_["TrayComposition"] = {"1Tray"};
  // Pattern B falls back to the feature's DefaultOption when the option it worked out is hidden.
  EXPECT_EQ(Of(Map(b, {"TrayComposition"}, 5, true), "TrayComposition"), "2Tray");  // the default
  // Pattern A: "InTrayEx2" with "3Tray" hidden.
  data_.hidden_["TrayComposition"] = {"3Tray"};
  Scenario a;
  a.booleans[{"InTrayEx2", 0}] = {0, true};
  // Here a hidden option leads to "4Tray" and not to the default "2Tray", so the two patterns
  // replace a hidden option differently.
  EXPECT_EQ(Of(Map(a, {"TrayComposition"}), "TrayComposition"), "4Tray");
  // Pattern A, a cabinet: "InTrayExistSTM" answering 3 counts as present.
  Scenario cabinet;
  cabinet.booleans[{"InTrayEx1", 0}] = {0, true};
  // There is no value at all with this code. Elsewhere a code of 3 makes an answer unread, but for
  // this cabinet query it means present. An explicit false with code 0 gives "2TrayCabinet", a
  // name that is not in the option list set above.
  cabinet.booleans[{"InTrayExistSTM", 0}] = {3, std::nullopt};
  EXPECT_EQ(Of(Map(cabinet, {"TrayComposition"}), "TrayComposition"), "2Tray");
  cabinet.booleans[{"InTrayExistSTM", 0}] = {0, false};
  EXPECT_EQ(Of(Map(cabinet, {"TrayComposition"}), "TrayComposition"), "2TrayCabinet");
}

TEST_F(Options, FinisherAndFax) {
  model_.SetOptionNames("Finisher", 0, {"None", "GullyFinisher", "HeathFinisher"});
  Scenario s;
  s.integers[{"FinisherType", 0}] = {0, 13};
  s.booleans[{"FinisherPinlessStapler", 0}] = {0, true};
  EXPECT_EQ(Of(Map(s, {"Finisher"}), "Finisher"), "GullyFinisher");
  // Type 13 alone does not settle the finisher: with the pinless stapler it is "GullyFinisher",
  // and without an answer for the stapler it is "HeathFinisher".
  s.booleans.erase({"FinisherPinlessStapler", 0});
  EXPECT_EQ(Of(Map(s, {"Finisher"}), "Finisher"), "HeathFinisher");
  s.integers[{"FAXType", 0}] = {0, 2};
  s.integers[{"EmbeddedFAXServiceStatus", 0}] = {0, 2};
  EXPECT_EQ(Of(Map(s, {"FaxKit2"}), "FaxKit2"), "True");
  // The device answers are the same as in the line before; the fax_kit3 pattern alone turns
  // FaxKit2 to "False".
  EXPECT_EQ(Of(Map(s, {"FaxKit2"}, 0, false, true), "FaxKit2"), "False");
}

TEST_F(Options, HighCapacityFeederByPattern) {
  Scenario s;
  s.booleans[{"InTrayExistHCFPF32", 0}] = {0, true};
  s.booleans[{"InTrayExistHCF21", 0}] = {0, true};
  EXPECT_EQ(Of(Map(s, {"HCFTray"}, 0, true), "HCFTray"), "HCF2A3");
  EXPECT_EQ(Of(Map(s, {"HCFTray"}, 0, false), "HCFTray"), "None");  // pattern A reads other values
  // This is the value pattern A looks at, so the same feeder option now appears without the
  // pattern B flag.
  s.booleans[{"InTrayHCFA3_2", 0}] = {0, true};
  EXPECT_EQ(Of(Map(s, {"HCFTray"}, 0, false), "HCFTray"), "HCF2A3");
}

TEST_F(Options, TopTrayOffsetReadsTheNamedOutput) {
  Scenario s;
  s.integers[{"FinisherType", 0}] = {0, 9};
  s.integers[{"NumberOfOutputTray", 0}] = {0, 3};
  s.strings[{"OutputTrayName", 0}] = {0, "Center Tray"};
  // The name is found at index 1, and the offset stacking answer is then read at that same index.
  // Setting it at index 0 would not count for this tray.
  s.strings[{"OutputTrayName", 1}] = {0, "Right Top Tray"};
  s.booleans[{"OutputOffsetStacking", 1}] = {0, true};
  EXPECT_EQ(Of(Map(s, {"CairnFinTopTray_Offset"}), "CairnFinTopTray_Offset"), "True");
  // With finisher type 8 the feature is "False" although the tray names and the stacking answer
  // are unchanged.
  s.integers[{"FinisherType", 0}] = {0, 8};
  EXPECT_EQ(Of(Map(s, {"CairnFinTopTray_Offset"}), "CairnFinTopTray_Offset"), "False");
}

TEST_F(Options, DefaultsOfUnreadValues) {
  model_.SetFeatureAttr("DualColorPrint", "DefaultOption", {"Off"});
  model_.SetFeatureAttr("NormalPaperCreepSize", "DefaultOption", {"12"});
  model_.Set("TrimmerSquareFold", "True");
  Scenario s;
  s.integers[{"TrimmingShiftValueThickPaper", 0}] = {0, 33};
  // Built by hand because MapDualColor has to run on the same control before the values are read,
  // which Map leaves no room for.
  CADCInfomationControl control(nullptr, &data_);
  control.SetDeviceHandle(Open(s));
  control.MapInstallableOptions({"OffsetCatchTray", "TwosidedTrimmer", "NormalPaperCreepSize", "ThickPaperCreepSize",
                                 "MaxBookletNumber", "HolePunchingSettings"});
  // DualColorPrint is not in the feature list above; this separate step adds it to the same set of
  // values.
  control.MapDualColor();
  const auto& values = control.GetOptionValues();
  EXPECT_EQ(Of(values, "OffsetCatchTray"), "False");
  EXPECT_EQ(Of(values, "TwosidedTrimmer"), "False");
  // Unanswered creep size takes the description's default 12, while the thick paper size, which
  // was answered, keeps the device's 33. MaxBookletNumber has neither an answer nor a default and
  // gets no entry.
  EXPECT_EQ(Of(values, "NormalPaperCreepSize"), "12");
  EXPECT_EQ(Of(values, "ThickPaperCreepSize"), "33");
  EXPECT_EQ(Of(values, "MaxBookletNumber"), "<none>");
  EXPECT_EQ(Of(values, "HolePunchingSettings"), "None");
  EXPECT_EQ(Of(values, "DualColorPrint"), "Off");
}

TEST_F(Options, BookletNumberCapAndPunchOrder) {
  model_.SetFeatureAttr("MaxBookletNumber", "*MaxValue:", {"20"});
  Scenario s;
  // 25 is above the description's maximum of 20, so the option is built from 20. Both punch
  // answers are true, and they combine into one option where neither hides the other.
  s.integers[{"FinisherBookletImpression", 0}] = {0, 25};
  s.booleans[{"FinisherPunchHole2", 0}] = {0, true};
  s.booleans[{"FinisherPunchHole4", 0}] = {0, true};
  auto values = Map(s, {"MaxBookletNumber", "HolePunchingSettings"});
  EXPECT_EQ(Of(values, "MaxBookletNumber"), "MaxBookletNum_20");
  EXPECT_EQ(Of(values, "HolePunchingSettings"), "2_4_Holes");
  model_.feature_attrs_.erase({"MaxBookletNumber", "*MaxValue:"});
  s.integers[{"FinisherBookletImpression", 0}] = {0, 1000};  // does not fit three characters
  EXPECT_EQ(Of(Map(s, {"MaxBookletNumber"}), "MaxBookletNumber"), "<none>");
}

}  // namespace
}  // namespace Qvpf::test
