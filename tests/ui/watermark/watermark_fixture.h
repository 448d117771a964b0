// A device-model manager over a description with the watermark settings and
// two entries of "WaterMarkDefaultList" ("Reference" and "Express").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "settings/data_mgr.h"
#include "support/installed_manager_util.h"

namespace qvtest {

// The lower bound allows negative angles and offsets; wmID passes 0 to rule out negative IDs.
inline std::string WatermarkIntFeature(const std::string& keyword, int value, int min = -100000) {
  return FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*DataType: LONG",
                               "*MinValue: " + std::to_string(min), "*MaxValue: 100000",
                               "*DefaultOption: " + std::to_string(value)});
}

inline std::string WatermarkTextFeature(const std::string& keyword, const std::string& value) {
  // The default is quoted so that an empty value still gives a complete entry. Integer and pick
  // defaults go without quotes.
  return FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", "*InputType: Text", "*DataType: STR(256)",
                               "*DefaultOption: \"" + value + "\""});
}

inline std::string WatermarkPickFeature(const std::string& keyword, const std::vector<std::string>& options,
                                        const std::string& default_option = {}) {
  // Without an explicit default the first option is taken, so the list must not be empty in that
  // case.
  return FeatureText(keyword,
                     {"*OEMDataType: OEMDM_MUST", "*DefaultOption: " + (default_option.empty() ? options.front()
                                                                                                : default_option)},
                     options);
}

// The wm* settings and the entries; `entries` replaces the default entries.
inline std::string WatermarkDescription(const std::vector<std::string>& entries = {}, const std::string& more = {}) {
  std::vector<std::string> list = entries;
  // An empty list means the two standard entries, so a description without entries cannot be asked
  // for.
  if (list.empty()) {
    // The fields of an entry are separated by '|', and the first is its keyword, which differs
    // here from the display name. Reference leaves out keys such as *Scale and *Density on
    // purpose, so that the fallback to the setting's default can be tested. Express gives all the
    // values its tests read.
    list = {"Reference|*ID: 3|*Name: \"Reference Copy\"|*Type: Text|*Text: \"REFERENCE\"|*FontHeight: 48"
            "|*FontWeight: FW_BOLD|*FontItalic: True|*FontPitchAndFamily: FF_SWISS"
            "|*FontFaceName: \"QV Sans\"|*Color: 255|*Angle: 45|*Position: Top|*Border: Circle"
            "|*IsRepeatOnWholePage: True",
            "Express|*ID: 4|*Name: \"Express\"|*Type: Text|*Text: \"EXPRESS\"|*FontHeight: 36|*FontWeight: 700"
            "|*Color: 65280|*Angle: -30|*Scale: 80|*Density: 60|*Position: RightBottom|*Horizontal: 12"
            "|*Vertical: -7|*Border: Square|*IsRepeatOnWholePage: False"};
  }
  // The default option is the keyword before the first '|', for example Reference. Among the
  // picks, Foo, Nowhere, Wavy, Never and Maybe are valid options that the watermark record has no
  // value for, so a test can set them and see the read fail. The 92 bytes of wmLogfont are the
  // size of a LOGFONTW: 28 bytes of fields and 32 two-byte characters. Text in `more` is appended
  // last.
  return FeatureText("WaterMarkDefaultList", {"*OEMDataType: TEMPORARY", "*DefaultOption: " +
                                                  list.front().substr(0, list.front().find('|'))},
                     list) +
         WatermarkTextFeature("wmName", "") + WatermarkIntFeature("wmID", 0, 0) +
         WatermarkPickFeature("wmType", {"Text", "Bitmap", "TimeStamp", "Foo"}) + WatermarkTextFeature("wmText", "") +
         WatermarkTextFeature("wmBitmap", "") +
         WatermarkPickFeature("wmTimeFormat", {"DateAndTime", "Date", "Time", "WeekdayDateAndTime", "WeekdayAndDate",
                                               "WeekdayDateTimeAndTimeZone", "DateTimeAndTimeZone",
                                               "TimeAndTimeZone", "Never"}) +
         FeatureText("wmLogfont", {"*OEMDataType: OEMDM_MUST", "*DataType: BYTE(92)", "*DefaultOption: 0"}) +
         WatermarkIntFeature("wmColor", 128) + WatermarkIntFeature("wmAngle", 0) + WatermarkIntFeature("wmScale", 100) +
         WatermarkIntFeature("wmDensity", 100) +
         WatermarkPickFeature("wmPosition",
                              {"LeftTop", "Top", "RightTop", "Left", "Center", "Right", "LeftBottom", "Bottom",
                               "RightBottom", "Nowhere"},
                              "Center") +
         WatermarkIntFeature("wmHorizontal", 0) + WatermarkIntFeature("wmVertical", 0) +
         WatermarkPickFeature("wmBorder", {"Off", "Circle", "Square", "Wavy"}) +
         WatermarkPickFeature("wmRepeatOnWholePage", {"Off", "On", "False", "True", "Maybe"}) + more;
}

// The manager with a data manager over it, as the watermark stores use them.
struct WatermarkSettings {
  explicit WatermarkSettings(std::unique_ptr<ManagerSetup> made) : setup(std::move(made)) {
    // The data manager keeps a plain pointer, so setup must outlive data; the order of the two
    // members takes care of that.
    data.SetDeviceModelMgr(setup->manager.get());
  }
  // Sets a current option (false when the data manager refuses it).
  bool Set(const char* feature, const std::string& value) { return data.SetCurrentOption(feature, value) == S_OK; }
  std::string Get(const char* feature) {
    // An option that cannot be read normally comes back as an empty string, since the result is
    // not checked.
    std::string value;
    data.GetCurrentOption(feature, value);
    return value;
  }
  std::unique_ptr<ManagerSetup> setup;
  Qvpf::CDataMgr data;
};

inline std::unique_ptr<ManagerSetup> WatermarkManager(const std::vector<std::string>& entries = {},
                                                      const std::string& more = {}) {
  return ManagerSetup::Uni(WatermarkDescription(entries, more));
}

}  // namespace qvtest
