// qvhost show-description: sets up the sample printer, loads its device
// description the way the plug-ins do (from its cache image, or compiled from
// the description files and then cached, saying which) and prints the
// features as the printer's device-model manager answers them (display
// names, options, current values, locks), then the document and device
// property sheets as the layout handler gives them: tabs, their items and the
// sheets and pages nested in them, each with the feature it shows.
//
//   qvhost [--driver-folder <folder>] show-description [--option Feature=Option]...
//
// The manager is made as a plug-in makes it: over the description, the
// sample's Unidrv core and the printer handle (so the spooler's forms are in
// the paper list).  --option sets current options before anything is shown;
// the layout's switches are resolved by those current options.
//
// With the host's drive folder kept between runs, the second run reads the
// cache that the first one wrote.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/resource_handler.h"
#include "devmodel/current_option_source.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/device_description.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/layout_access.h"
#include "devmodel/layout_handler.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/sample_printer.h"
#include "tools/qvhost/setting_check.h"

namespace qvhost {
namespace {

std::string ChildValue(Qvpf::CDXDAccess& access, const Qvpf::NodeHandle* parent, const char* key) {
  std::string value;
  access.GetChildValueString(parent, key, 0, value);
  return value;
}

std::vector<std::string> Values(Qvpf::CDXDAccess& access, const Qvpf::NodeHandle* parent, const char* key) {
  std::vector<std::string> values;
  access.GetValues(parent, key, values);
  return values;
}

void PrintResourceLibraries(Qvpf::CDXDAccess& access) {
  // The resource libraries are options of the feature "RESDLL", no setting.
  Qvpf::NodeHandle resdll;
  if (!access.FindEntry(nullptr, "*Feature:", "RESDLL", &resdll)) return;
  std::printf("Resource libraries:");
  for (const auto& option : Values(access, &resdll, "*Option:")) {
    Qvpf::NodeHandle node;
    if (access.FindEntry(&resdll, "*Option:", option, &node)) {
      std::printf(" %s=%s", option.c_str(), ChildValue(access, &node, "*Name:").c_str());
    }
  }
  std::printf("\n\n");
}

// The features as the plug-ins see them through the device-model manager:
// its feature list, display names, options (the merged paper list included)
// and current values, after what --option set.
void PrintFeatures(Qvpf::CDeviceModelMgr& manager) {
  std::vector<std::string> features;
  manager.GetFeatureNames(features);
  // "RESDLL" lists the resource libraries (shown above); it is no setting.
  features.erase(std::remove(features.begin(), features.end(), "RESDLL"), features.end());
  std::printf("Features (%zu):\n", features.size());
  for (std::size_t f = 0; f < features.size(); ++f) {
    const std::string& keyword = features[f];
    const bool last_feature = f + 1 == features.size();
    std::printf("%s %s", last_feature ? "`--" : "|--", keyword.c_str());
    if (std::u16string name; manager.GetFeatureDisplayNameW(keyword, name) && !name.empty())
      std::printf("  \"%s\"", Narrow(name).c_str());
    if (std::string current; SUCCEEDED(manager.GetOptionString(keyword, current)))
      std::printf("  = %s", current.c_str());
    if (manager.GetInputTypeString(keyword) == Qvpf::kInputTypeInteger) {
      std::vector<std::string> low, high;
      if (SUCCEEDED(manager.GetFeatureAttributeValues(keyword.c_str(), "*MinValue:", low)) &&
          SUCCEEDED(manager.GetFeatureAttributeValues(keyword.c_str(), "*MaxValue:", high)) && !low.empty() &&
          !high.empty())
        std::printf("  [%s..%s]", low[0].c_str(), high[0].c_str());
    }
    if (const Qvpf::CFeature* object = manager.FindFeature(keyword); object && object->IsLocked())
      std::printf("  [locked]");
    std::printf("\n");
    std::vector<std::string> options;
    manager.GetOptionNames(keyword, options, 0);
    for (std::size_t o = 0; o < options.size(); ++o) {
      std::printf("%s   %s %s", last_feature ? " " : "|", o + 1 == options.size() ? "`--" : "|--", options[o].c_str());
      if (std::u16string name; manager.GetOptionDisplayNameW(keyword, options[o], name, 0) && !name.empty())
        std::printf("  \"%s\"", Narrow(name).c_str());
      std::printf("\n");
    }
  }
}

// The current options by which the layout's switches are resolved: the
// printer's device-model manager over the description and the Unidrv core
// (the sample's core table), with what "--option Feature=Option" sets.  Every
// feature asked for is remembered with its answer.
class HostOptions : public Qvpf::ICurrentOptionSource {
 public:
  explicit HostOptions(Qvpf::CDeviceModelMgr& manager) : manager_(manager) {}

  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    HRESULT hr = manager_.GetOptionString(feature, option);
    if (FAILED(hr)) option.clear();
    asked_[feature] = option;
    return hr;
  }

  const std::map<std::string, std::string>& Asked() const { return asked_; }

 private:
  Qvpf::CDeviceModelMgr& manager_;
  std::map<std::string, std::string> asked_;
};

std::string KindName(DWORD type_id) {
  for (const auto& row : Qvpf::LayoutElementTypes()) {
    if (row.type_id == type_id) {
      const std::string keyword = row.keyword;
      return keyword.size() > 2 ? keyword.substr(1, keyword.size() - 2) : keyword;
    }
  }
  return "?";
}

struct LayoutPrinter {
  Qvpf::CLayoutHandler& handler;
  Qvpf::CDXDLayoutAccess& access;
  Qvpf::CResourceHandler& resources;

  std::string Title(const std::string& element) {
    std::u16string libraries, text;
    DWORD id = 0;
    for (const char* kind : {"Title", "Name"}) {
      if (handler.GetResource(element, kind, libraries, id) && resources.LoadStringFromDlls(libraries, id, text, 0)) {
        return Narrow(text);
      }
    }
    return {};
  }

  // One line per element: its kind, name, title, the feature it shows now
  // and, when the settings decide, every feature it can show.
  void Line(const std::string& element, const std::string& prefix, bool last) {
    std::string line = prefix + (last ? "`-- " : "|-- ") + KindName(handler.GetLayoutTypeID(element)) + " " + element;
    if (std::string title = Title(element); !title.empty()) line += "  \"" + title + "\"";
    std::string feature;
    const bool shown = handler.GetFeature(element, feature);
    std::list<std::string> features;
    handler.CollectLayoutFeatures(element, features);
    if (shown) line += "  -> " + feature;
    if (features.size() > 1 || (!features.empty() && !shown)) {
      std::string all;
      for (const auto& f : features) all += (all.empty() ? "" : " | ") + f;
      line += "  (by settings: " + all + ")";
    }
    std::printf("%s\n", line.c_str());
  }

  // The element's items in description order, then what the sheet's
  // hierarchy nests in it (`node`, an entry of the hierarchy, or none).
  void Children(const std::string& element, const Qvpf::NodeHandle* node, const std::string& prefix) {
    std::list<std::string> items;
    handler.EnumLayout(element, items, true);
    std::list<Qvpf::NodeHandle> nested;
    if (node) access.EnumChildrenOfLevel(node, 1, nested, false);
    std::size_t left = items.size() + nested.size();
    for (const auto& item : items) {
      const bool last = --left == 0;
      Line(item, prefix, last);
      Children(item, nullptr, prefix + (last ? "    " : "|   "));
    }
    for (const auto& child : nested) {
      const bool last = --left == 0;
      std::string name;
      if (!access.GetValueString(&child, name)) continue;
      try {
        Line(name, prefix, last);
        Children(name, &child, prefix + (last ? "    " : "|   "));
      } catch (const std::invalid_argument&) {
        std::printf("%s%s%s (not defined)\n", prefix.c_str(), last ? "`-- " : "|-- ", name.c_str());
      }
    }
  }
};

void PrintLayouts(Qvpf::CDeviceDescription_PlugIn* description, Qvpf::CDeviceModelMgr& manager) {
  std::u16string folder;
  description->GetSourceFolder(folder);
  HostOptions options(manager);
  Qvpf::CLayoutHandler handler;
  handler.Initialize(description, &options);
  Qvpf::CDXDLayoutAccess layout_access(description);
  Qvpf::CResourceHandler resources(folder);
  LayoutPrinter printer{handler, layout_access, resources};
  for (const char* sheet : {"DOCPROP", "DEVPROP"}) {
    Qvpf::NodeHandle list;
    if (!layout_access.FindEntry(nullptr, "*LayoutHierarchy:", sheet, &list)) continue;
    std::printf("\nLayout %s (%s properties):\n", sheet, std::string(sheet) == "DOCPROP" ? "document" : "device");
    std::list<Qvpf::NodeHandle> top;
    layout_access.EnumChildrenOfLevel(&list, 1, top, false);
    std::size_t left = top.size();
    for (const auto& element : top) {
      const bool last = --left == 0;
      std::string name;
      if (!layout_access.GetValueString(&element, name)) continue;
      try {
        printer.Line(name, "", last);
        printer.Children(name, &element, last ? "    " : "|   ");
      } catch (const std::invalid_argument&) {
        std::printf("%s%s (not defined)\n", last ? "`-- " : "|-- ", name.c_str());
      }
    }
  }
  std::string asked;
  for (const auto& [feature, option] : options.Asked()) {
    asked += (asked.empty() ? "" : ", ") + feature + "=" + (option.empty() ? "?" : option);
  }
  if (!asked.empty()) std::printf("\nSwitched by: %s\n", asked.c_str());
}

// The printer's device-model manager as a plug-in makes it: over the
// description, the sample's Unidrv core and the printer handle (which brings
// the spooler's forms into the paper list), with what --option sets.  False
// when it does not initialise.
bool SetUpManager(Qvpf::CDeviceModelMgr& manager, Qvpf::CDeviceDescription_PlugIn* description, HANDLE printer,
                  IPrintCoreHelperUni* core, const std::map<std::string, std::string>& overrides) {
  if (core) manager.SetUniCoreHelper(core);
  manager.SetDescription(description);
  manager.SetPrinterHandle(printer);
  if (FAILED(manager.Initialize(true))) return false;
  for (const auto& [feature, option] : overrides) {
    if (FAILED(manager.SetOptionString(feature, option)))
      std::fprintf(stderr, "qvhost: %s=%s is not an option of the printer\n", feature.c_str(), option.c_str());
  }
  return true;
}

int Run(const Args& args) {
  static const CommandSpec kSpec = {
      "show-description", "", "loads the sample printer's description and shows its features and property sheets", {
          SetOption("sets the feature to the option before anything is shown (repeatable)"),
          {"option", 0, "FEATURE=OPTION", "the same as --set"}}};
  ParsedArgs parsed;
  if (int status = ParseArgs(kSpec, args, &parsed); status != kRun) return status;
  SettingList settings;
  if (int status = SettingsOf(kSpec, parsed, &settings); status != kRun) return status;
  std::map<std::string, std::string> overrides;
  for (const auto& [feature, option] : settings) overrides[feature] = option;  // the last one holds
  SamplePrinter sample;
  HANDLE printer = OpenSamplePrinter(&sample);
  if (!printer) return 1;
  if (std::string problem = CheckSettings(printer, settings); !problem.empty()) {
    std::fprintf(stderr, "qvhost show-description: %s\n", problem.c_str());
    ClosePrinter(printer);
    return 1;
  }
  int result = 0;
  try {
    auto* singleton = Qvpf::CDXDSingleton::GetInstance();
    Qvpf::CDeviceDescription_PlugIn* description = singleton->GetDescription(printer);
    const auto record = singleton->GetLoadRecord(description);
    std::printf("Printer \"%s\" (driver \"%s\")\n", Narrow(sample.printer_name).c_str(),
                Narrow(sample.driver_name).c_str());
    std::u16string source_folder;
    description->GetSourceFolder(source_folder);
    std::printf("Description files in %s\n", Narrow(source_folder).c_str());
    if (record && record->from_cache) {
      std::printf("Description: read from the cache %s (source hash 0x%08X)\n", Narrow(record->cache_path).c_str(),
                  record->source_hash);
    } else if (record && record->cache_written) {
      std::printf("Description: compiled; cache written to %s (source hash 0x%08X)\n",
                  Narrow(record->cache_path).c_str(), record->source_hash);
    } else {
      std::printf("Description: compiled; no cache could be written\n");
    }
    std::printf("Per-user settings key: HKEY_CURRENT_USER\\%s\n",
                Narrow(Qvpf::GetDriverRegistryKeyPath(printer)).c_str());
    Qvpf::CDXDAccess access(description);
    std::printf("Model: %s\n\n", ChildValue(access, nullptr, "*ModelName:").c_str());
    PrintResourceLibraries(access);
    std::string core_error;
    IPrintCoreHelperUni* core = plat::CreateUniCoreHelper(source_folder + u"qvsample_unidrv.json", &core_error);
    {
      Qvpf::CDeviceModelMgr manager;
      if (SetUpManager(manager, description, printer, core, overrides)) {
        PrintFeatures(manager);
        PrintLayouts(description, manager);
      } else {
        std::printf("(the device-model manager does not initialise: no features, no layouts)\n");
      }
    }
    if (core) core->Release();
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "qvhost: the description does not load: %s\n", e.what());
    result = 1;
  }
  ClosePrinter(printer);
  return result;
}

}  // namespace

int ShowDescriptionCommand(const Args& args) { return Run(args); }

}  // namespace qvhost
