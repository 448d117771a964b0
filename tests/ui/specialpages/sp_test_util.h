// A data manager over a small special-pages description for the tests: the
// special-page features with their "*Value:" codes and display names, string
// resources, constraint kinds and per-option constraint states.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/resource_handler.h"
#include "constraints/cst_handler.h"
#include "constraints/cst_info.h"
#include "settings/data_mgr.h"
#include "support/fake_model.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace Qvpf::test {

// Extends the fake model with the parts the special-pages code reads: display names, binary
// settings and a log of written options. Tests fill the maps directly or through AddFeature, and a
// missing entry makes the lookup fail instead of inventing a value.
class SPModel : public FakeModel {
 public:
  std::map<std::pair<std::string, std::string>, std::u16string> option_display_;
  std::map<std::string, std::u16string> feature_display_;
  // Binary settings by feature name. The tab test stores an all-zero "SpecialPagesSummary" here to
  // have the list reloaded as empty.
  std::map<std::string, std::vector<BYTE>> buffers_;
  // Each SetOptionString call in order, repeats included, so a test can find a value that was set
  // for a while and then overwritten in current_.
  std::vector<std::pair<std::string, std::string>> writes_;

  // Accepts any feature and option without checking that they exist, and always succeeds.
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    current_[feature] = option;
    writes_.emplace_back(feature, option);
    return S_OK;
  }
  bool GetOptionDisplayNameW(const std::string& feature, const std::string& option, std::u16string& name,
                             WORD language) override {
    // The language is ignored: there is one name per option. On a miss the caller's string is left
    // untouched.
    auto it = option_display_.find({feature, option});
    if (it == option_display_.end()) return false;
    name = it->second;
    return true;
  }
  bool GetFeatureDisplayNameW(const std::string& feature, std::u16string& name) override {
    auto it = feature_display_.find(feature);
    if (it == feature_display_.end()) return false;
    name = it->second;
    return true;
  }
  HRESULT GetOptionBuffer(const std::string& feature, BYTE* buffer, DWORD* size) override {
    auto it = buffers_.find(feature);
    // On entry *size is the room in the buffer. A missing setting and one that is too large fail
    // alike, with neither the buffer nor *size changed; on success *size becomes the number of
    // bytes copied.
    if (it == buffers_.end() || it->second.size() > *size) return E_FAIL;
    std::copy(it->second.begin(), it->second.end(), buffer);
    *size = static_cast<DWORD>(it->second.size());
    return S_OK;
  }
  HRESULT SetOptionBuffer(const std::string& feature, const BYTE* data, DWORD size) override {
    // Replaces the whole stored value, so a shorter block leaves no tail of a longer one.
    buffers_[feature].assign(data, data + size);
    return S_OK;
  }

  // A feature with its options, their codes and display names.
  void AddFeature(const std::string& feature, const std::vector<std::pair<std::string, int>>& options) {
    std::vector<std::string> names;
    for (const auto& [option, code] : options) {
      names.push_back(option);
      // The code is stored as decimal text, as an option attribute, so a test can erase it or put
      // in text that is not a number.
      SetOptionAttr(feature, option, "*Value:", {std::to_string(code)});
      // The suffix makes a display name differ from its keyword: a text with "A4-name" proves the
      // name was looked up, a bare "A4" would not.
      option_display_[{feature, option}] = Utf8ToWide(option + "-name");
    }
    SetOptionNames(feature, 0, names);
  }
};

// Strings come from the map alone; the library lookups find nothing, so no resource file is
// needed.
class SPResources : public IResourceHandler {
 public:
  std::map<UINT, std::u16string> strings_;
  HMODULE FindLibraryWithResource(const std::u16string&, UINT, LPCWSTR, WORD) override { return nullptr; }
  void SetLibraryFolder(const std::u16string&) override {}
  bool GetString(CDeviceDescription_PlugIn*, UINT id, std::u16string& out) override {
    auto it = strings_.find(id);
    if (it == strings_.end()) return false;
    out = it->second;
    return true;
  }
  bool LoadStringFromDlls(const std::u16string&, UINT, std::u16string&, WORD) override { return false; }
};

// Answers constraint queries from two tables the tests fill: a kind per feature and states per
// option. The device settings passed in are ignored.
class SPConstraints : public ICstHandler {
 public:
  std::map<std::string, int> kinds_;
  // Per feature: option and state, given only while `when` (a setting) is
  // "True" when it is not empty.
  struct State {
    std::string option;
    int state;
    std::string when;
  };
  // Filled per feature. With an entry like {"On", state, "SomeSetting"}, the state is reported
  // only while SomeSetting is "True" in the model.
  std::map<std::string, std::vector<State>> options_;
  SPModel* model_ = nullptr;

  bool GetFeaturesInfo(DEVMODEW*, DWORD, CCstFeaturesInfo&) override { return false; }
  bool GetAllFeaturesInfo(CCstFeaturesInfo**) override { return false; }
  bool GetOptionsInfo(DEVMODEW*, DWORD, const std::string& feature, CCstOptionsInfo& info) override {
    for (const auto& s : options_[feature]) {
      // A conditional state needs the model: with model_ null it is left out. A setting that was
      // never set reads as an empty string and so counts as not "True".
      if (!s.when.empty() && (model_ == nullptr || model_->current_[s.when] != "True")) continue;
      info.Add(s.option, s.state, "");
    }
    // Succeeds for a feature without entries too; the caller then gets no states added to info.
    return true;
  }
  bool CheckChange(DEVMODEW*, DWORD, const std::string&, const std::string&, CWhyCstInfo&, bool) override {
    return false;
  }
  bool CheckChangeWithLog(DEVMODEW*, DWORD, const std::string&, const std::string&, CWhyCstInfo&) override {
    return false;
  }
  bool FindSolutions(DEVMODEW*, DWORD, const std::string&, const std::string&, CFinalSolutionsInfo&) override {
    return false;
  }
  void RefreshFeaturesInfo() override {}
  int GetConstraintKind(const char* feature) override {
    auto it = kinds_.find(feature);
    // A feature that no test mentions is unconstrained.
    return it == kinds_.end() ? kConstraintNone : it->second;
  }
  bool EvaluateMacro(const std::string&, const std::string&, std::vector<std::string>&) override { return false; }
  CCstDMM* GetDeviceModel() override { return nullptr; }
  bool IsSelectableKind(int) override { return true; }
};

// The data manager over the three, with the special-page features.
struct SPData {
  SPModel model;
  SPResources resources;
  SPConstraints constraints;
  // Declared last because it takes the addresses of the members above; they are constructed before
  // it and destroyed after it.
  CDataMgr data{&model, &constraints, nullptr};

  SPData() {
    data.SetResourceHandler(&resources);
    constraints.model_ = &model;
    model.AddFeature("CoverOptions", {{"None", 0}, {"FrontOnly", 1}, {"BackOnly", 2}, {"Both", 3}, {"BothDifferent", 4}});
    // The first and "2nd" features share keywords and codes, so loading both into one table gives
    // the same result as loading one.
    for (std::string suffix : {"", "2nd"}) {
      // 256 does not fit a byte, which is why the size takes two bytes in a record. Size, colour
      // and type have no code 0 here, so a 0 in those fields of a block means the keyword had no
      // code.
      model.AddFeature("SPPaperSize" + suffix, {{"A4", 9}, {"Letter", 1}, {"A3", 8}, {"SpecifySize", 256}});
      model.AddFeature("SPPaperColor" + suffix, {{"White", 1}, {"Blue", 2}, {"Custom1", 10}});
      model.AddFeature("SPPaperType" + suffix, {{"Plain", 1}, {"Thick", 2}, {"Tab1", 20}, {"CustomType2", 21}});
      model.AddFeature("SPTray8Inserter" + suffix, {{"Off", 0}, {"On", 1}});
    }
    model.AddFeature("CoverPrintingOptions", {{"Blank", 0}, {"Front", 1}, {"Back", 2}, {"Both", 3}});
    model.AddFeature("BackCoverPrintingOptions", {{"Blank", 0}, {"Front", 1}, {"Back", 2}, {"Both", 3}});
    model.AddFeature("InsertOptions", {{"Before", 0}, {"After", 1}});
    model.AddFeature("ExceptionDuplex", {{"None", 0}, {"Simplex", 1}, {"DuplexLongEdge", 2}, {"DuplexShortEdge", 3}});
    model.AddFeature("Units", {{"Millimeter", 0}, {"Inches", 1}, {"Point", 2}});
    // Only these three features have a display name; asking for any other one fails.
    model.feature_display_["SPTray8Inserter"] = u"Inserter";
    model.feature_display_["Parentheses_Left"] = u"(";
    model.feature_display_["Parentheses_Right"] = u")";
    model.Set("DecimalComma", ".");
    model.SetInt("NumberInSequence", 1);
    // Each string spells out its own id, such as "#54438:", so an expected text shows which
    // resource was used. Ids outside this list, 54441 for example, are not found.
    for (UINT id : {54435u, 54436u, 54437u, 54438u, 54439u, 54440u, 54444u, 54445u}) {
      resources.strings_[id] = u"#" + Utf8ToWide(std::to_string(id)) + u":";
    }
  }
};

}  // namespace Qvpf::test

#pragma GCC diagnostic pop
