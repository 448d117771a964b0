/*
 * Tests settings against the printer's model and answers with text: empty for acceptance,
 * otherwise the reason for refusal. Each setting passes through CheckOne, which first looks up the
 * feature and then judges the option by the feature's input type. Settings are looked at one at a
 * time and none is applied, so a conflict between two of them is not found here. The overload
 * taking a printer handle builds a model just for the check and passes it to the other one.
 */
#include "tools/qvhost/setting_check.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "common/text_transform.h"
#include "constraints/cst_numbered_messages.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/user.h"
#include "platform/spooler.h"
#include "settings/data_mgr.h"
#include "settings/text_helpers.h"
#include "tools/qvhost/sample_printer.h"
#include "ui/controls/ctrl_base.h"

namespace qvhost {
namespace {

// A whole number in `text` (an optional sign, then digits), or false.
bool WholeNumber(const std::string& text, long long* value) {
  // `digits` is the index where the digits start: 1 after a sign, else 0.
  const std::size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  // Refuses text with no digit, such as "" or "+", and more than 12 digits, which keeps the atoll
  // below from overflowing. "-12" passes with `digits` 1 and gives -12.
  if (text.size() <= digits || text.size() > digits + 12 ||
      text.find_first_not_of("0123456789", digits) != std::string::npos)
    return false;
  *value = std::atoll(text.c_str());
  return true;
}

// The message the sheet shows for a number outside the feature's range: its
// label with the range, in the string library's words.
std::string RangeMessage(Qvpf::IDataMgr& data, const std::string& feature, const std::string& minimum,
                         const std::string& maximum) {
  std::u16string name;
  if (!data.GetFeatureDisplayNameW(feature, name) || name.empty()) name = plat::ToUtf16(feature);
  const std::u16string label = Qvpf::LabelBeforePlaceholder(Qvpf::RemoveAccelerator(Qvpf::SelectTextVariant(feature, name)));
  // Emptied first so that the last box found below can only come from ShowFor, and again at the
  // end so that this message is not left for a later reader of the list.
  plat::ClearMessageBoxes();
  Qvpf::CCstMessage_01 message(&data, Qvpf::StringLibraryName(&data), nullptr);
  message.ShowFor(label, plat::ToUtf16(minimum), plat::ToUtf16(maximum));
  const auto& boxes = plat::MessageBoxes();
  // When no box was recorded, a plain sentence with the feature's keyword takes its place.
  std::string text = boxes.empty() ? feature + " takes a number from " + minimum + " to " + maximum + "."
                                   : Narrow(boxes.back().text);
  plat::ClearMessageBoxes();
  return text;
}

std::string CheckOne(Qvpf::IDataMgr& data, const std::vector<std::string>& features, const std::string& feature,
                     const std::string& option) {
  Qvpf::IDeviceModelMgr& manager = *data.GetDeviceModelMgr();
  if (std::find(features.begin(), features.end(), feature) == features.end())
    return "unknown feature " + feature + DidYouMean(feature, features);
  const int type = manager.GetInputTypeString(feature);
  if (type == Qvpf::kInputTypeInteger) {
    std::vector<std::string> low, high;
    long long value = 0, minimum = 0, maximum = 0;
    // The range counts only when both limits are present and read as whole numbers. Otherwise any
    // whole number is accepted, and `minimum` and `maximum` are not looked at.
    const bool ranged = SUCCEEDED(manager.GetFeatureAttributeValues(feature.c_str(), "*MinValue:", low)) &&
                        SUCCEEDED(manager.GetFeatureAttributeValues(feature.c_str(), "*MaxValue:", high)) &&
                        !low.empty() && !high.empty() && WholeNumber(low[0], &minimum) &&
                        WholeNumber(high[0], &maximum);
    // With limits 1 and 999, both "1000" and "abc" get the range message. Without a range, "abc"
    // is answered by the sentence that quotes it.
    if (!WholeNumber(option, &value) || (ranged && (value < minimum || value > maximum)))
      return ranged ? RangeMessage(data, feature, low[0], high[0]) : feature + " takes a number, not \"" + option + "\"";
    return "";
  }
  if (type == Qvpf::kInputTypeText) return "";  // any text
  std::vector<std::string> options;
  manager.GetOptionNames(feature, options, 0);
  // A feature that lists no options accepts any text, as there is nothing to compare with. The
  // comparison is exact, including case.
  if (options.empty() || std::find(options.begin(), options.end(), option) != options.end()) return "";
  std::string list;
  for (const std::string& name : options) list += (list.empty() ? "" : ", ") + name;
  const std::string nearest = NearestName(option, options);
  return "unknown option " + option + " of " + feature + (nearest.empty() ? "" : " (did you mean " + nearest + "?)") +
         "; its options: " + list;
}

}  // namespace

// The feature names are fetched once for all settings. The first problem ends the loop, so later
// settings go unchecked.
std::string CheckSettings(Qvpf::IDataMgr& data, const SettingList& settings) {
  std::vector<std::string> features;
  data.GetDeviceModelMgr()->GetFeatureNames(features);
  for (const auto& [feature, option] : settings)
    if (std::string problem = CheckOne(data, features, feature, option); !problem.empty()) return problem;
  return "";
}

std::string CheckSettings(HANDLE printer, const SettingList& settings) {
  // With nothing to check, the cost of building the model is spared, and a model that does not
  // come up is not reported.
  if (settings.empty()) return "";
  try {
    SampleDataMgr model(printer);
    if (!model.Ready()) return "the device-model manager does not initialise: the settings cannot be checked";
    return CheckSettings(model.Data(), settings);
  } catch (const std::invalid_argument& e) {
    return std::string("the description does not load: ") + e.what();
  }
}

}  // namespace qvhost
