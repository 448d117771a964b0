/*
 * Checks how paper trays reported by the device become size, direction, type and colour settings.
 * SetUp describes the known papers in model_, Collect opens a device with the scenario's trays and
 * gathers the settings, and the tests compare the returned map. Custom paper names are the
 * exception: they are written straight to the model during collection, so they are checked there
 * and not in the map. The number of trays must be given to the control before collecting, or it
 * fails.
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
using plat::devconfig::TrayRecord;

class Trays : public AdcFixture {
 protected:
  void SetUp() override {
    AdcFixture::SetUp();
    // Dimensions are in tenths of a millimetre, so A4 is 2100 by 2970. "Near" is close enough to
    // compete with A4, "Far" is 1100 too narrow to match it, and "Named" has no dimensions and can
    // be found by its medium number 44 alone.
    model_.SetOptionNames("PaperSize", 0, {"SpecifySize", "A4", "Near", "Far", "Named"});
    model_.SetOptionAttr("PaperSize", "A4", "PaperDimension", {"2100", "2970"});
    model_.SetOptionAttr("PaperSize", "Near", "PaperDimension", {"2000", "3000"});
    model_.SetOptionAttr("PaperSize", "Far", "PaperDimension", {"1000", "2970"});
    model_.SetOptionAttr("PaperSize", "Named", "*pfvMediumSize:", {"44"});
    model_.SetOptionNames("PaperType", 0, {"Plain", "Custom_PaperType03"});
    model_.SetOptionAttr("PaperType", "Plain", "*QuorvinName:", {"plain"});
    model_.SetOptionAttr("PaperType", "Custom_PaperType03", "*QuorvinName:", {"Custom@Type@3"});
    model_.SetOptionNames("PaperColor", 0, {"White", "Custom02", "Mauve"});
    model_.SetOptionAttr("PaperColor", "Mauve", "*QuorvinName:", {"mauve"});
  }
  // Collects on the scenario with the composition; the count through the
  // Ex query unless `plain_count`.
  CADCInfomationControl::OptionValues Collect(const Scenario& scenario, const std::string& composition,
                                              HRESULT expected = S_OK, bool plain_count = false) {
    // The composition comes from the settings, not from the device, and decides which tray numbers
    // the records get.
    model_.Set("TrayComposition", composition);
    CADCInfomationControl control(nullptr, &data_);
    control.SetDeviceHandle(Open(scenario));
    const WORD count = static_cast<WORD>(scenario.trays.size());
    control.SetTrayCountResults(plain_count ? 1 : 0, plain_count ? 0 : 1, count);
    CADCInfomationControl::OptionValues out;
    EXPECT_EQ(control.CollectTrayPaperSettings(out), expected);
    return out;
  }
  static std::vector<std::string> Numbers(const CADCInfomationControl::OptionValues& values) {
    std::vector<std::string> numbers;
    for (const auto& [name, value] : values) {
      // "PaperSize_Tray" is 14 characters long, so "PaperSize_Tray8" leaves "8".
      if (name.starts_with("PaperSize_Tray")) numbers.push_back(name.substr(14));
    }
    return numbers;
  }
};

TEST_F(Trays, NumbersFollowTheComposition) {
  Scenario s;
  s.trays.assign(7, TrayRecord{2100, 2970, "plain", "white", 0});
  // Tray numbers are not simply counted up: this composition skips 3 and 4, and seven records
  // yield six numbers. With "5Tray" the five records give 1 to 4 and then 9.
  EXPECT_EQ(Numbers(Collect(s, "4TrayHC")), (std::vector<std::string>{"1", "2", "5", "6", "7", "8"}));
  s.trays.resize(5);
  EXPECT_EQ(Numbers(Collect(s, "5Tray")), (std::vector<std::string>{"1", "2", "3", "4", "9"}));
  const std::vector<std::string> calls = plat::devconfig::Calls();
  // Records are fetched by an index from zero, so the fifth is asked for as 4 whatever number its
  // settings carry.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "GetInputTrayInfoEx(4)"), calls.end());
}

TEST_F(Trays, SizesAndDirections) {
  // The third row is 50 and 40 away from A4 but 50 and 10 away from "Near", so the first fit wins
  // over the closest one. Swapping the sides of A4 keeps the size and changes the direction.
  // Medium 44 decides the size whatever the sides are, -1 gives a custom size even for exact A4
  // sides, and a side of 0 gives "*Undefined".
  const struct {
    std::int32_t width, length, media;
    const char* size;
    const char* direction;
  } cases[] = {
      {2100, 2970, 0, "A4", "LEF"},
      {2970, 2100, 0, "A4", "SEF"},
      {2050, 3010, 0, "A4", "LEF"},  // within 1000 of A4 (the first that fits)
      {500, 9000, 0, "*Size:500,9000", "LEF"},
      {4500, 5000, 0, "*Size:4500,5000", "SEF"},  // no size, sides within 1000
      {100, 100, 44, "Named", "SEF"},
      {2100, 2970, -1, "*Size:2100,2970", "SEF"},
      {0, 2970, 0, "*Undefined", "LEF"},
  };
  for (const auto& c : cases) {
    Scenario s;
    s.trays = {TrayRecord{c.width, c.length, "plain", "white", c.media}};
    auto out = Collect(s, "2Tray");
    EXPECT_EQ(out["PaperSize_Tray1"], c.size) << c.width << "x" << c.length;
    EXPECT_EQ(out["PaperDirection_Tray1"], c.direction) << c.width << "x" << c.length;
    EXPECT_EQ(out["PaperWidth_Tray1"], std::to_string(c.width));
  }
  // A hidden option is passed over; 1000 x 2970 never matches a tray of 2100 x 2970.
  data_.hidden_["PaperSize"] = {"A4", "Near"};
  Scenario s;
  // With A4 and "Near" hidden, "Far" is left, but its width is off by 2100 - 1000 = 1100, more
  // than the allowed 1000.
  s.trays = {TrayRecord{2100, 2970, "plain", "white", 0}};
  EXPECT_EQ(Collect(s, "2Tray")["PaperSize_Tray1"], "*Size:2100,2970");
}

TEST_F(Trays, TypesColoursAndCustomNames) {
  Scenario s;
  // The text before the bracket picks the option, and the text inside it becomes that option's
  // custom name. "Custom Type 3" matches the description's "Custom@Type@3", so the "@" signs there
  // stand for spaces.
  s.trays = {TrayRecord{2100, 2970, "Custom Type 3(Letterhead)", "custom2(Salmon)", 0},
             TrayRecord{2100, 2970, "customtype7", "mauve", 0}, TrayRecord{2100, 2970, "glossy", "custom9(Teal)", 0}};
  // An old name is set first, so that finding "Salmon" later proves it was replaced.
  model_.Set("Custom02_CustomName", "stale");
  auto out = Collect(s, "3Tray", S_OK, true);
  EXPECT_EQ(out["PaperType_Tray1"], "Custom_PaperType03");
  EXPECT_EQ(model_.Option("Custom_PaperType03_CustomName"), "Letterhead");
  EXPECT_EQ(out["PaperColor_Tray1"], "Custom02");
  EXPECT_EQ(model_.Option("Custom02_CustomName"), "Salmon");
  EXPECT_EQ(out["PaperType_Tray2"], "Custom_Paper07");  // the built-in table, not in the description
  EXPECT_EQ(out["PaperColor_Tray2"], "Mauve");
  EXPECT_EQ(out["PaperType_Tray3"], "*Undefined");
  EXPECT_EQ(out["PaperColor_Tray3"], "*Undefined");
  EXPECT_EQ(model_.Option("Custom01_CustomName"), "");  // emptied at the start
}

TEST_F(Trays, CustomNamesComeInTheDevicesCharacterSet) {
  Scenario s;
  // "ｻｰﾓﾝ" would be half-width katakana; "サーモン" in Shift_JIS.
  s.trays = {TrayRecord{2100, 2970, "plain", std::string("custom1(") + "\x83\x54\x81\x5B\x83\x82\x83\x93" + ")", 0}};
  // This answer makes the name be read as Shift_JIS: the eight bytes above are four characters of
  // two bytes each.
  s.charset = {0, 17};
  Collect(s, "2Tray");
  EXPECT_EQ(model_.wide_["Custom01_CustomName"], u"サーモン");
  // Bytes that are no text of the character set give an empty name.
  s.trays[0].colour = "custom1(\x83)";
  Collect(s, "2Tray");
  EXPECT_EQ(model_.wide_["Custom01_CustomName"], u"");
}

TEST_F(Trays, NamesEndWithinTheirFields) {
  Scenario s;
  // Names of 64 characters match nothing in the description; reading them must stop at the end of
  // each field and not run on into what follows.
  s.trays = {TrayRecord{2100, 2970, std::string(64, 'p'), std::string(64, 'c'), 0}};
  auto out = Collect(s, "2Tray");
  EXPECT_EQ(out["PaperType_Tray1"], "*Undefined");
  EXPECT_EQ(out["PaperColor_Tray1"], "*Undefined");
}

TEST_F(Trays, FailuresWriteNoTraySetting) {
  Scenario s;
  s.trays.assign(2, TrayRecord{2100, 2970, "plain", "white", 0});
  // The tray count is known here but reading a record fails, and the result must hold no settings
  // at all.
  s.tray_info_ex_code = 5;
  EXPECT_TRUE(Collect(s, "2Tray", E_FAIL).empty());
  // This control is never told a tray count, so collecting fails even though its device is open.
  CADCInfomationControl control(nullptr, &data_);
  control.SetDeviceHandle(Open(s));
  CADCInfomationControl::OptionValues out;
  EXPECT_EQ(control.CollectTrayPaperSettings(out), E_FAIL);  // no count read
  EXPECT_EQ(model_.Option("Custom05_CustomName"), "");
}

}  // namespace
}  // namespace Qvpf::test
