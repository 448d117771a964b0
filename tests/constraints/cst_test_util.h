// Helpers of the constraint tests: a manager over a small description (its
// rules and macros written as text) whose paper sizes the test gives, the
// what-if model and accessor over it, and text builders for features, rule
// arrays and macros.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "constraints/cst_dmm.h"
#include "constraints/cst_info.h"
#include "constraints/cst_target.h"
#include "devmodel/device_model_mgr.h"
#include "support/installed_manager_util.h"

namespace Qvpf {
// Conflict, result and switch records as the test messages show them.
inline void PrintTo(const CWhyCstInfo::Record& r, std::ostream* os) {
  *os << "(" << r.feature << ", " << r.option << ", " << r.kind << ")";
}
}  // namespace Qvpf

namespace qvtest {

using Strings = std::vector<std::string>;

// A feature of the plug-in store with its options, the first of them the
// default.
inline std::string Feature(const std::string& keyword, const Strings& options) {
  return FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", "*DefaultOption: " + options.front()}, options);
}

// "*ConstraintsArray: name" (or another array keyword) with the rules.
inline std::string RuleArray(const std::string& name, const Strings& rules,
                             const std::string& keyword = "*ConstraintsArray:") {
  std::string text = keyword + " " + name + "\n{\n";
  for (const std::string& rule : rules) text += "  *Constraint: " + rule + "\n";
  return text + "}\n";
}

inline std::string ForcedArray(const std::string& name, const Strings& rules) {
  return RuleArray(name, rules, "*ForcedConstraintsArray:");
}

// A manager whose "PaperSize" the test describes: the options listed for a
// selection, and the "PaperDimension" and "FormPaperType" of any feature's
// options.  Everything else is the manager's own.
class PaperManager : public Qvpf::CDeviceModelMgr {
 public:
  using Key = std::pair<std::string, std::string>;  // feature, option

  HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& options, DWORD flags) override {
    selections_asked.push_back(flags);
    if (feature == "PaperSize") {
      auto it = selections.find(flags);
      if (it != selections.end()) {
        options.insert(options.end(), it->second.begin(), it->second.end());
        return S_OK;
      }
    }
    return CDeviceModelMgr::GetOptionNames(feature, options, flags);
  }
  HRESULT GetOptionAttributeValues(const char* feature, const char* option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    const Key key(feature ? feature : "", option ? option : "");
    if (attribute == "PaperDimension") {
      auto it = dimensions.find(key);
      if (it == dimensions.end()) return E_FAIL;
      values.push_back(std::to_string(it->second.first));
      values.push_back(std::to_string(it->second.second));
      return S_OK;
    }
    if (attribute == "FormPaperType") {
      auto it = paper_types.find(key);
      if (it == paper_types.end()) return E_FAIL;
      values.push_back(it->second);
      return S_OK;
    }
    return CDeviceModelMgr::GetOptionAttributeValues(feature, option, attribute, values);
  }

  // Features the test keeps here, with their current option and default
  // (their options are listed by `selections`).
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    auto it = held.find(feature);
    if (it == held.end()) return CDeviceModelMgr::GetOptionString(feature, option);
    option = it->second.first;
    return S_OK;
  }
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    auto it = held.find(feature);
    if (it == held.end()) return CDeviceModelMgr::SetOptionString(feature, option);
    it->second.first = option;
    return S_OK;
  }
  HRESULT GetFeatureAttributeValues(const char* feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    auto it = held.find(feature ? feature : "");
    if (it == held.end() || attribute != "DefaultOption")
      return CDeviceModelMgr::GetFeatureAttributeValues(feature, attribute, values);
    values.push_back(it->second.second);
    return S_OK;
  }
  std::map<std::string, std::pair<std::string, std::string>> held;  // feature: current, default

  // Per selection flags: the "PaperSize" options listed.
  std::map<DWORD, Strings> selections;
  std::map<Key, std::pair<int, int>> dimensions;
  std::map<Key, std::string> paper_types;
  std::vector<DWORD> selections_asked;
};

// The manager, initialised over the description with a Unidrv core, and the
// what-if model and description accessor over it.
struct CstSetup {
  explicit CstSetup(const std::string& description_text)
      : description(MakeDescription(description_text)), uni(MakeUniCore()), access(description.get()) {
    manager->SetDescription(description.get());
    manager->SetUniCoreHelper(uni);
    EXPECT_EQ(manager->Initialize(true), S_OK);
  }
  CstSetup(const CstSetup&) = delete;
  CstSetup& operator=(const CstSetup&) = delete;
  ~CstSetup() {
    manager.reset();
    if (uni) uni->Release();
  }

  std::unique_ptr<Qvpf::CTarget> Target(const std::string& feature, const std::string& expression) {
    return Qvpf::CreateTarget(feature, expression, &access, &model);
  }
  // The committed option of the manager.
  void Commit(const std::string& feature, const std::string& option) {
    ASSERT_EQ(manager->SetOptionString(feature, option), S_OK) << feature << "=" << option;
  }

  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description;
  IPrintCoreHelperUni* uni = nullptr;
  std::unique_ptr<PaperManager> manager = std::make_unique<PaperManager>();
  Qvpf::CDXDAccess access;
  Qvpf::CCstDMM model{manager.get()};
};

// The options a target names (ApplyToList on an empty list).
inline Strings Named(Qvpf::CTarget& target) {
  Qvpf::OptionList list;
  target.ApplyToList(list);
  return list;
}

}  // namespace qvtest
