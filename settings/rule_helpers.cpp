#include "settings/rule_helpers.h"

#include <algorithm>
#include <list>
#include <stdexcept>
#include <vector>

#include "constraints/cst_handler.h"
#include "settings/data_mgr.h"

namespace Qvpf {

bool IsCurrentOptionListed(IDataMgr* data, const std::string& feature) {
  if (!data) return false;
  std::string current;
  if (FAILED(data->GetCurrentOption(feature, current))) current.clear();
  std::vector<std::string> options;
  if (FAILED(data->GetOptionNames(feature, options, 0))) return false;
  return std::find(options.begin(), options.end(), current) != options.end();
}

bool IsOptionMarkedByConstraint(IDataMgr* data, const std::string& feature, const std::string& option) {
  if (!data) return false;
  CCstOptionsInfo info;
  if (!data->GetOptionsInfo(nullptr, 0, feature, info)) return false;
  const auto& records = info.GetList();
  return std::any_of(records.begin(), records.end(), [&](const CCstOptionsInfo::Record& record) {
    return record.option == option && record.state == kConstraintMarked;
  });
}

bool IsCurrentOptionMarkedByConstraint(IDataMgr* data, const std::string& feature) {
  if (!data) return false;
  std::string current;
  if (FAILED(data->GetCurrentOption(feature, current))) return false;
  return IsOptionMarkedByConstraint(data, feature, current);
}

bool ApplyDefaultOption(IDataMgr* data, const std::string& feature) {
  if (!data) return false;
  std::vector<std::string> values;
  if (FAILED(data->GetFeatureAttribute(feature, "DefaultOption", values)) || values.empty()) return false;
  data->SetCurrentOption(feature, values.front());
  return true;
}

namespace {

void ApplyDefaultsBelow(IDataMgr* data, const std::string& layout_item, std::vector<std::string>& path) {
  std::list<std::string> items;
  try {
    data->EnumLayout(layout_item, items, false);
  } catch (const std::invalid_argument&) {
    return;  // not a layout element: nothing below it
  }
  path.push_back(layout_item);
  for (const std::string& item : items) {
    std::list<std::string> features;
    try {
      data->CollectLayoutFeatures(item, features, 0);
    } catch (const std::invalid_argument&) {
      continue;
    }
    for (const std::string& feature : features) ApplyDefaultOption(data, feature);
    // Names are looked up in the layout's index, where a name that a
    // description gives twice stands for its first element: an item named
    // like an element it lies in would be walked without end.
    if (std::find(path.begin(), path.end(), item) == path.end()) ApplyDefaultsBelow(data, item, path);
  }
  path.pop_back();
}

}  // namespace

bool ApplyDefaultOptionsRecursively(IDataMgr* data, const std::string& layout_item) {
  if (!data) return true;
  std::vector<std::string> path;
  ApplyDefaultsBelow(data, layout_item, path);
  return true;
}

}  // namespace Qvpf
