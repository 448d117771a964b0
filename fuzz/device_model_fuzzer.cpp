// libFuzzer target of the description as the plug-ins use it: the
// device-model manager over a fuzzed description and core driver, with every
// feature's options read and set, the layout handler walked, the devmode
// feature layout built and the constraint macros evaluated; then the
// settings are loaded, which builds the function-ID catalogue and adapters,
// and every ID is read, written back and asked for its type and values; last
// the input is set as feature/value pairs.
//
// The input holds up to five parts, separated by kPartSeparator lines: the
// description's main file, the file it includes, the layout and rules files
// merged after it (as in description_text_fuzzer), and the core driver's
// file: a Unidrv table when it begins with "{", else a PPD.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "constraints/constraint_macro.h"
#include "support/description_test_util.h"
#include "ddm/device_model_mgr_ddm.h"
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

// Of each adapter at most this many IDs are walked: its first ones take
// every path of it (the tray adapter's first six are one of each kind).
constexpr std::size_t kIdsPerAdapter = 6;

void WalkFunctionIds(Qvpf::CDeviceModelMgrDdm& manager) {
  manager.LoadSettings(nullptr, Qvpf::SettingsKind::DocumentProperties, true, false);
  std::vector<WORD> ids;
  bool catalogue = true;  // the catalogue adapter comes first
  for (const auto& adapter : manager.GetAdapters()) {
    std::vector<WORD> own;
    adapter->GetIDList(own);
    const std::size_t limit = catalogue ? kMaxWalk : kIdsPerAdapter;
    catalogue = false;
    ids.insert(ids.end(), own.begin(), own.begin() + static_cast<std::ptrdiff_t>(std::min(limit, own.size())));
  }
  for (WORD id : ids) {
    int kind = 0;
    manager.GetDataTypeByID(id, &kind);
    std::vector<int> values;
    manager.GetOptionValuesByID(id, values);
    int value = 0;
    if (manager.GetIntegerByID(nullptr, 0, id, &value) == S_OK) manager.SetIntegerByID(nullptr, 0, id, value);
    if (!values.empty()) manager.SetIntegerByID(nullptr, 0, id, values.back());
    const WCHAR* text = nullptr;
    manager.GetStringByID(nullptr, 0, id, &text);
    char buffer[96];
    DWORD length = sizeof buffer;
    if (manager.GetStringBufferByID(nullptr, 0, id, buffer, &length) == S_OK) {
      manager.SetStringByID(nullptr, 0, id, buffer, static_cast<DWORD>(std::strlen(buffer)));
    }
    LOGFONTW font{};
    if (manager.GetLogFontWByID(id, &font) == S_OK) manager.SetLogFontWByID(id, &font);
    LOGFONTA ansi{};
    if (manager.GetLogFontByID(id, &ansi) == S_OK) manager.SetLogFontByID(id, &ansi);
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
    Qvpf::CDeviceModelMgrDdm manager;
    manager.SetDescription(description.get());
    if (ps) manager.SetPsCoreHelper(ps);
    if (uni) manager.SetUniCoreHelper(uni);
    if (manager.Initialize(true) == S_OK) {
      WalkManager(manager);
      WalkLayout(description.get(), manager);
      WalkMacros(*description, manager);
      WalkFunctionIds(manager);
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
