// A function-ID manager over a description made from text and a Unidrv
// core stand-in, initialised and (unless asked not to) with its settings
// loaded, so that its adapters exist.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ddm/device_model_mgr_ddm.h"
#include "support/installed_manager_util.h"

namespace qvtest {

// Holds everything a manager needs for as long as it lives. The manager gets plain pointers to the
// description and the core, so both have to outlast it.
struct DdmSetup {
  // Declared because the deleted copy constructor suppresses the implicit one, which make_unique
  // in Make needs.
  DdmSetup() = default;
  // A copy would release the same core a second time.
  DdmSetup(const DdmSetup&) = delete;
  DdmSetup& operator=(const DdmSetup&) = delete;
  ~DdmSetup() {
    // The manager goes first, while the core it was given is still held. Left to member
    // destruction, it would go only after the Release below.
    manager.reset();
    if (uni) uni->Release();
  }

  // The description and the core are set before Initialize. Failures are reported with EXPECT_EQ,
  // since ASSERT_EQ cannot be used in a function that returns a value, so a setup comes back even
  // then. With load false the settings stay unread and the ID adapters unbuilt.
  static std::unique_ptr<DdmSetup> Make(const std::string& text, bool load = true) {
    auto setup = std::make_unique<DdmSetup>();
    setup->description = MakeDescription(text);
    setup->uni = MakeUniCore();
    setup->manager = std::make_unique<Qvpf::CDeviceModelMgrDdm>();
    setup->manager->SetDescription(setup->description.get());
    setup->manager->SetUniCoreHelper(setup->uni);
    EXPECT_EQ(setup->manager->Initialize(true), S_OK);
    if (load) setup->manager->LoadSettings(nullptr, Qvpf::SettingsKind::DocumentProperties, true, false);
    return setup;
  }

  Qvpf::CDeviceModelMgrDdm& m() { return *manager; }
  std::string Option(const std::string& feature) { return OptionOf(*manager, feature); }
  void Set(const std::string& feature, const std::string& option) {
    EXPECT_EQ(manager->SetOptionString(feature, option), S_OK) << feature << "=" << option;
  }
  // GetIntegerByID's value, or -999999 when it fails.
  int Int(WORD id) {
    int value = -999999;
    return manager->GetIntegerByID(nullptr, 0, id, &value) == S_OK ? value : -999999;
  }
  HRESULT SetInt(WORD id, int value) { return manager->SetIntegerByID(nullptr, 0, id, value); }
  std::vector<int> Values(WORD id) {
    std::vector<int> values;
    // Marks a failed call, so that it differs from an empty list.
    if (!manager->GetOptionValuesByID(id, values)) values.push_back(-999999);
    return values;
  }

  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description;
  // One reference owned by this struct and given back in the destructor.
  IPrintCoreHelperUni* uni = nullptr;
  std::unique_ptr<Qvpf::CDeviceModelMgrDdm> manager;
};

// A stored PickOne feature whose options carry "*DdmMap:" numbers.
inline std::string MappedFeature(const std::string& keyword, const std::vector<std::string>& attributes,
                                 const std::vector<std::pair<std::string, std::string>>& options) {
  std::vector<std::string> lines = {"*OEMDataType: OEMDM_MUST"};
  lines.insert(lines.end(), attributes.begin(), attributes.end());
  std::vector<std::string> option_lines;
  // The pair {"A4", "9"} becomes "A4|*DdmMap: 9"; an empty number leaves the option unmapped.
  for (const auto& [option, map] : options) option_lines.push_back(map.empty() ? option : option + "|*DdmMap: " + map);
  return FeatureText(keyword, lines, option_lines);
}

// A stored text feature.
inline std::string TextFeature(const std::string& keyword, const std::string& default_text,
                               const std::vector<std::string>& more = {}) {
  std::vector<std::string> lines = {"*OEMDataType: OEMDM_MUST", "*InputType: Text", "*DataType: STR(64)"};
  // An empty default writes no "*DefaultOption:" line at all.
  if (!default_text.empty()) lines.push_back("*DefaultOption: " + default_text);
  lines.insert(lines.end(), more.begin(), more.end());
  return FeatureText(keyword, lines);
}

// A stored PickOne feature with plain options.
inline std::string PickFeature(const std::string& keyword, const std::vector<std::string>& options,
                               const std::vector<std::string>& more = {}) {
  // No default is written here; a caller who needs a certain one passes a "*DefaultOption:" line
  // in more.
  std::vector<std::string> lines = {"*OEMDataType: OEMDM_MUST"};
  lines.insert(lines.end(), more.begin(), more.end());
  return FeatureText(keyword, lines, options);
}

}  // namespace qvtest
