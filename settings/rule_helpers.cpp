/*
 * Answers yes-or-no questions about the current settings and writes defaults or stored pairs back,
 * through whichever manager the caller holds. Most device-model questions go through
 * ReadCurrentOption, so a null manager or a failed read ends as a plain mismatch. Data-manager
 * questions build on IsCurrentOption and on the constraint states and conflicts that the manager
 * reports. The functions that write change one setting after another without rolling back, so what
 * was set before an early stop remains.
 */
#include "settings/rule_helpers.h"

#include <algorithm>
#include <list>
#include <vector>

#include <array>
#include <cstring>

#include "constraints/cst_handler.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/customize_state.h"
#include "settings/customize_info.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"

namespace Qvpf {
namespace {

bool Is(IDeviceModelMgr* manager, const char* feature, const char* value) {
  std::string current;
  return ReadCurrentOption(manager, feature, current) && current == value;
}

}  // namespace

bool ReadCurrentOption(IDeviceModelMgr* manager, const std::string& feature, std::string& option) {
  option.clear();
  if (manager && SUCCEEDED(manager->GetOptionString(feature, option))) return true;
  // A failed read may have left text behind, so it is cleared again; CurrentOptionOrEmpty ignores
  // the result and relies on this.
  option.clear();
  return false;
}

std::string CurrentOptionOrEmpty(IDeviceModelMgr* manager, const std::string& feature) {
  std::string option;
  ReadCurrentOption(manager, feature, option);
  return option;
}

bool IsCurrentOption(IDataMgr* data, const std::string& feature, const std::string& option) {
  std::string current;
  return data && SUCCEEDED(data->GetCurrentOption(feature, current)) && current == option;
}

bool IsWarningDisplayOn(IDeviceModelMgr* manager) { return Is(manager, "WarningDisplaying", "Show"); }

bool IsWatermarkSelected(IDeviceModelMgr* manager) {
  std::u16string name;
  return manager && SUCCEEDED(manager->GetOptionW("wmName", name)) && !name.empty();
}

bool HasHeaderFooterItems(IDeviceModelMgr* manager) {
  static constexpr std::array<const char*, 6> kItems = {"HFUserNameToPrint",   "HFUserIDToPrint", "HFDocNameToPrint",
                                                        "HFPageNumberToPrint", "HFDateToPrint",   "HFTimeToPrint"};
  bool any = false;
  // Is stands left of the || because with `any` first the short circuit would skip the reads after
  // the first item that is on.
  for (const char* item : kItems) any = Is(manager, item, "On") || any;  // every item is read
  return any;
}

bool IsPjlUtf8Setting(IDeviceModelMgr* manager) { return Is(manager, "pfsst_PJLUTF8", "On"); }

bool IsPjlUtf8Enabled(IDataMgr* data) { return IsCurrentOption(data, "pfsst_PJLUTF8", "On"); }

HRESULT CanGetTrayInformation(IDataMgr* data, std::string& feature) {
  std::string set;
  if (!data || FAILED(data->GetCurrentOption("pfsst_FeatureSet", set))) return E_FAIL;
  if (set == "QV" || set == "KHN") {
    feature = "GetTrayInfomation";
    return S_OK;
  }
  if (set == "MN") {
    feature = "BiDirectionalCommunication";
    return S_OK;
  }
  return E_FAIL;
}

bool IsCenterTrayDefaultOutBin(IDeviceModelMgr* manager) {
  std::string value;
  return manager && SUCCEEDED(manager->GetGlobalAttributeString("*CapSupport_COVF_DEFAULTOUTBIN_CENTER:", value)) &&
         value == "True";
}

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
  // The result is dropped: true means that a default was found and handed over, not that the data
  // manager took it.
  data->SetCurrentOption(feature, values.front());
  return true;
}

bool IsOptionChangeAllowedByCustomization(IDataMgr* data, const std::string& feature, const std::string& option) {
  if (!data) return true;
  IDeviceModelMgr* manager = data->GetDeviceModelMgr();
  CDriverCustomizeInfo driver(manager, nullptr, data->GetPrinterHandle());
  if (!driver.IsCustomized()) return true;
  if (IsCurrentOption(data, feature, option)) return true;
  CCustomizeInfo customize(manager);
  // A lock on the feature itself refuses other options. With the feature locked to A while B is
  // current, a request for C ends here, but one for A goes on to the constraint checks.
  if (customize.IsLocked(feature) && !customize.IsLockedToOption(feature, option)) return false;

  CWhyCstInfo why;
  data->CheckChangeAndClear(nullptr, 0, feature, option, why);
  const int kind = why.GetKind();
  // Other kinds do not refuse here. For these three, a conflict counts only when it names an
  // option that its feature is locked to.
  if (kind == kConstraintNotAllow || kind == kConstraintDimout || kind == kConstraintHide) {
    for (const CWhyCstInfo::Record& conflict : why.GetConflicts()) {
      if (customize.IsLockedToOption(conflict.feature, conflict.option)) return false;
    }
  }
  CFinalSolutionsInfo solutions;
  data->FindFinalSolutions(nullptr, 0, feature, option, solutions);
  for (const auto& [f, o] : solutions.GetSolutions()) {
    if (customize.IsLockedToOption(f, o)) return false;
  }
  return true;
}

void ApplyFeatureOptionPairs(IDeviceModelMgr* manager, const char* buffer, std::size_t size) {
  if (!manager || !buffer) return;
  // The text at `at` when its NUL lies inside the buffer.
  auto text_at = [&](std::size_t at, std::string& text) {
    // `at` has to be below `size`, or the length would wrap around; the loop condition and the
    // test before the value see to that.
    const void* end = std::memchr(buffer + at, '\0', size - at);
    if (!end) return false;
    text.assign(buffer + at, static_cast<const char*>(end));
    return true;
  };
  std::size_t at = 0;
  std::string feature;
  std::string value;
  // Example: "Duplex", NUL, "On", NUL, NUL is 11 bytes. The value is read at 7, and the empty
  // feature at 10 ends the walk. Pairs set before an early end stay set.
  while (at < size) {
    if (!text_at(at, feature) || feature.empty()) return;
    at += feature.size() + 1;
    if (at >= size || !text_at(at, value)) return;
    manager->SetOptionString(feature, value);
    at += value.size() + 1;
  }
}

namespace {

// `path` holds the names from the starting element down to the present one. The only early return
// lies before the push, so push and pop stay paired.
void ApplyDefaultsBelow(IDataMgr* data, const std::string& layout_item, std::vector<std::string>& path) {
  std::list<std::string> items;
  const CLayoutQuery layout(data);
  if (!layout.EnumLayout(layout_item, items, false)) return;  // not a layout element: nothing below it
  path.push_back(layout_item);
  for (const std::string& item : items) {
    std::list<std::string> features;
    layout.CollectLayoutFeatures(item, features);
    // An item's own features are set before anything below it, even when the item is already on
    // the path: for A holding B holding A, the inner A gets its defaults but is not entered again.
    for (const std::string& feature : features) ApplyDefaultOption(data, feature);
    // Names are looked up in the layout's index, where a name that a
    // description gives twice stands for its first element: an item named
    // like an element it lies in would be walked without end.
    if (std::find(path.begin(), path.end(), item) == path.end()) ApplyDefaultsBelow(data, item, path);
  }
  // With the name removed, an item that also appears in another branch is entered there too.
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
