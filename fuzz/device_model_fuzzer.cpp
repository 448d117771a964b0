// libFuzzer target of the description as the plug-ins use it: the
// device-model manager over a fuzzed description and core driver, with every
// feature's options read and set, the layout handler walked, the devmode
// feature layout built, the constraint macros evaluated and the input set as
// feature/value pairs.
//
// The input holds up to five parts, separated by kPartSeparator lines: the
// description's main file, the file it includes, the layout and rules files
// merged after it (as in description_text_fuzzer), and the core driver's
// file: a Unidrv table when it begins with "{", else a PPD.
#include <cstdint>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "constraints/constraint_macro.h"
#include "support/description_test_util.h"
#include "devmodel/device_description.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_tree.h"
#include "devmodel/feature_data_cache.h"
#include "devmodel/layout_handler.h"
#include "fuzz_util.h"
#include "platform/printcore.h"
#include "settings/rule_helpers.h"

namespace {

// At most this many features, options and elements are walked: a large
// description would otherwise make every input slow.
constexpr std::size_t kMaxWalk = 48;

std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> Compile(const std::vector<std::string>& parts) {
  qvtest::WriteWindowsFile(u"C:\\drv\\main.dxd", parts[0]);
  qvtest::WriteWindowsFile(u"C:\\drv\\inc.dxdi", parts[1]);
  qvtest::WriteWindowsFile(u"C:\\drv\\layout.dxdt", parts[2]);
  qvtest::WriteWindowsFile(u"C:\\drv\\rules.dxds", parts[3]);
  try {
    Qvpf::CDxdTree tree(u"C:\\drv\\main.dxd");
    if (!parts[2].empty()) tree.AddDescriptionFile(u"C:\\drv\\layout.dxdt");
    if (!parts[3].empty()) tree.AddDescriptionFile(u"C:\\drv\\rules.dxds");
    auto description = std::make_unique<Qvpf::CDeviceDescription_PlugIn_bin>(Qvpf::BuildDescriptionImage(tree));
    description->SetSourceFolder(u"C:\\drv\\main.dxd");
    return description;
  } catch (const std::invalid_argument&) {
    return nullptr;
  }
}

void WalkManager(Qvpf::CDeviceModelMgr& manager) {
  std::vector<std::string> features;
  if (manager.GetFeatureNames(features) != S_OK) return;
  if (features.size() > kMaxWalk) features.resize(kMaxWalk);
  for (const std::string& feature : features) {
    std::string current;
    manager.GetOptionString(feature, current);
    std::u16string wide;
    manager.GetOptionW(feature.c_str(), wide);
    int number = 0;
    manager.GetOptionInt(feature.c_str(), number);
    manager.GetFeatureType(feature.c_str());
    manager.GetInputType(feature.c_str());
    manager.GetFeatureDisplayNameW(feature, wide);
    DWORD type = 0, size = 0;
    const BYTE* data = nullptr;
    for (const char* attribute : {"DisplayName", "DefaultOption", "*OEMDataType:", "*DataType:", "*InputType:"})
      manager.GetFeatureAttribute(feature.c_str(), attribute, &type, &data, &size);
    BYTE buffer[64];
    DWORD buffer_size = sizeof(buffer);
    manager.GetOptionBuffer(feature, buffer, &buffer_size);
    std::vector<std::string> options;
    manager.GetOptionNames(feature, options, 0);
    if (options.size() > kMaxWalk) options.resize(kMaxWalk);
    for (const std::string& option : options) {
      manager.GetOptionDisplayNameW(feature, option, wide, 0);
      manager.GetOptionIndex(feature.c_str(), option.c_str());
      manager.GetOptionAttribute(feature.c_str(), option.c_str(), "DisplayName", &type, &data, &size, 0);
      manager.SetOptionString(feature, option);
      manager.IsFeatureEnabled(feature.c_str());
    }
    manager.SetOptionInt(feature.c_str(), 1);
    if (!current.empty()) manager.SetOptionString(feature, current);
  }
  if (auto settings = manager.GetCurrentSettings()) manager.ApplySettings(*settings);
  manager.CheckConstraints();
  manager.RunFinalSolutions();
  std::vector<std::string> fonts;
  manager.GetDeviceFonts(fonts);
}

void WalkLayout(Qvpf::CDeviceDescription_PlugIn* description, Qvpf::CDeviceModelMgr& manager) {
  Qvpf::CLayoutHandler layout;
  layout.Initialize(description, &manager);
  std::list<std::string> names;
  layout.EnumResourceDllNames(names);
  std::u16string libraries;
  layout.GetResourceDllName(u"String", libraries);
  layout.GetResourceDllName(u"Layout", libraries);
  std::list<std::string> elements;
  for (const char* list : {"DOCPROP", "DEVPROP"}) {
    layout.EnumTopLevels(list, elements);
    layout.EnumTabs(list, elements);
  }
  for (const auto& record : layout.HierarchyList()) elements.push_back(record.name);
  std::size_t walked = 0;
  for (const std::string& element : elements) {
    if (++walked > kMaxWalk) break;
    try {
      std::list<std::string> out;
      layout.EnumHierarchyDescendants(element, out, walked % 2 == 0);
      layout.EnumLayout(element, out, walked % 2 == 1);
      DWORD id = 0;
      for (const char* kind : {"Resource", "Title", "Name", "SubResource", "FavoriteName"})
        layout.GetResource(element, kind, libraries, id);
      std::string feature;
      layout.GetFeature(element, feature);
      layout.CollectLayoutFeatures(element, out);
      layout.GetLayoutTypeID(element);
      layout.GetLayoutAttrID(element, "*HelpTopic:");
      layout.GetLayoutLevel(element);
    } catch (const std::invalid_argument&) {
      // An element the handler does not index: the documented answer.
    }
  }
}

void WalkMacros(Qvpf::CDeviceDescription_PlugIn_bin& description, Qvpf::CDeviceModelMgr& manager) {
  std::vector<std::string> features;
  manager.GetFeatureNames(features);
  features.insert(features.begin(), "");
  if (features.size() > 4) features.resize(4);
  Qvpf::CDXDAccess access(&description);
  std::size_t walked = 0;
  for (const char* key : {"*ConstraintMacro:", "*Macro:"}) {
    std::vector<std::string> macros;
    access.GetValues(nullptr, key, macros);
    for (const std::string& macro : macros) {
      if (++walked > kMaxWalk) return;
      for (const std::string& feature : features) {
        std::vector<std::string> out;
        Qvpf::EvaluateConstraintMacro(&description, &manager, "@" + macro, feature, out);
      }
      std::string value = "@" + macro;
      manager.ExpandMacroValue(value);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  const auto parts = qvfuzz::SplitParts(data, size, 5);
  auto description = Compile(parts);
  if (!description) return 0;

  std::string error;
  IPrintCoreHelperPS* ps = nullptr;
  IPrintCoreHelperUni* uni = nullptr;
  if (!parts[4].empty() && parts[4].front() == '{') {
    uni = plat::CreateUniCoreHelperFromJson(parts[4], &error);
  } else if (!parts[4].empty()) {
    ps = plat::CreatePsCoreHelperFromText(parts[4], &error);
  }
  if (!ps && !uni) return 0;

  {
    Qvpf::CDeviceModelMgr manager;
    manager.SetDescription(description.get());
    if (ps) manager.SetPsCoreHelper(ps);
    if (uni) manager.SetUniCoreHelper(uni);
    if (manager.Initialize(true) == S_OK) {
      WalkManager(manager);
      WalkLayout(description.get(), manager);
      WalkMacros(*description, manager);
      // The whole input as a buffer of feature/value pairs, whose last text
      // need not end inside it.
      Qvpf::ApplyFeatureOptionPairs(&manager, reinterpret_cast<const char*>(data), size);
    }
    std::vector<Qvpf::FeatureDataCacheItem> items;
    DWORD data_size = 0;
    Qvpf::BuildDevmodeFeatureLayout(description.get(), ps ? "*PPDKeywordMap:" : "*GPDKeywordMap:", items, &data_size);
  }
  if (ps) ps->Release();
  if (uni) uni->Release();
  return 0;
}
