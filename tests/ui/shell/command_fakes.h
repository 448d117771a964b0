// Fakes for the command, settings-preparation and item-tree tests: a data
// manager whose settings, attributes, layout, constraint solutions and rule
// follow-ups live in maps and that logs every write, and a dialog whose
// Open runs a script and answers as the test says.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "constraints/cst_info.h"
#include "devmodel/layout_handler.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "tests/ui/shell/display_fakes.h"
#include "ui/shell/display/dsp_dlg.h"

namespace qvtest {

// Answers lookups from the maps at the end of the class, which a test fills directly or through
// AddFeature; a missing entry gives the failure or default noted at each method. Current options,
// wide values and the write log are inherited from DisplayDataMgr. Log entries tell the routes
// apart: "f=W:o" is a wide set, "f=bytes:n" a raw value, "solve:f=o" a solved change and "msg:f=o"
// an interactive one.
class CommandDataMgr : public DisplayDataMgr {
 public:
  using Pairs = std::vector<std::pair<std::string, std::string>>;

  // A feature with a default (and its current option equal to it unless
  // `current` is given), stored in the devmode.
  void AddFeature(const std::string& name, const std::string& default_option, const std::string& current = {}) {
    // Nothing checks for duplicates: a name added twice is listed twice, while the maps keep the
    // later values.
    features.push_back(name);
    attrs[name + "|DefaultOption"] = {default_option};
    // Attribute keys are matched as exact text, so this one is found only when asked for with its
    // asterisk and colon, and the default only without them.
    attrs[name + "|*OEMDataType:"] = {"OEMDM_MUST"};
    options[name] = current.empty() ? default_option : current;
  }

  // Goes to `wide` alone; the narrow current option in `options` stays as it was. The log narrows
  // the text unit by unit, so it is readable only for ASCII options.
  HRESULT SetCurrentOptionW(const char* feature, const std::u16string& option) override {
    wide[feature] = option;
    writes.push_back(std::string(feature) + "=W:" + std::string(option.begin(), option.end()));
    return S_OK;
  }
  // Logs the size and nothing else: the bytes are not read and no current option changes.
  HRESULT SetCurrentValue(const std::string& feature, const BYTE*, DWORD size) override {
    writes.push_back(feature + "=bytes:" + std::to_string(size));
    return S_OK;
  }
  HRESULT GetFeatureNames(std::vector<std::string>& names) override {
    names = features;
    return S_OK;
  }
  HRESULT GetFeatureNameList(std::list<std::string>& names) override {
    names.assign(features.begin(), features.end());
    return S_OK;
  }
  // An unknown feature fails and leaves the caller's list untouched; a known one replaces it.
  HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& list, DWORD) override {
    auto it = option_lists.find(feature);
    if (it == option_lists.end()) return E_FAIL;
    list = it->second;
    return S_OK;
  }
  // Gives the option's index, or the list's size when it is not there: with {A, B, C}, B gives 1
  // and X gives 3. A result of 0 stands for the first option as well as for a feature without a
  // list.
  DWORD HasOptionString(const std::string& feature, const std::string& option) override {
    auto it = option_lists.find(feature);
    if (it == option_lists.end()) return 0;
    DWORD i = 0;
    while (i < it->second.size() && it->second[i] != option) ++i;
    return i;
  }
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    auto it = attrs.find(feature + "|" + attribute);
    if (it == attrs.end()) return E_FAIL;
    values = it->second;
    return S_OK;
  }
  // Shares `attrs` with the feature attributes, but under a key of three parts,
  // "feature|option|attribute".
  HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& attribute,
                             std::vector<std::string>& values) override {
    auto it = attrs.find(feature + "|" + option + "|" + attribute);
    if (it == attrs.end()) return E_FAIL;
    values = it->second;
    return S_OK;
  }
  // The feature's keyword, widened, serves as its display name, so this succeeds for names that
  // were never added too. Option names below need an entry in `display_names`.
  bool GetFeatureDisplayNameW(const std::string& feature, std::u16string& name) override {
    name = std::u16string(feature.begin(), feature.end());
    return true;
  }
  bool GetOptionDisplayNameW(const std::string& feature, const std::string& option, std::u16string& name) override {
    auto it = display_names.find(feature + "|" + option);
    if (it == display_names.end()) return false;
    name = it->second;
    return true;
  }
  int GetFeatureInputType(const std::string& feature) override {
    auto it = input_types.find(feature);
    return it == input_types.end() ? 0 : it->second;
  }
  // A snapshot: later writes do not reach it, so a caller can keep it and hand it back to
  // ApplySettings to restore the options.
  std::unique_ptr<std::map<std::string, std::string>> GetCurrentSettings() override {
    return std::make_unique<std::map<std::string, std::string>>(options);
  }
  void ApplySettings(const std::map<std::string, std::string>& settings) override {
    for (const auto& [feature, option] : settings) {
      // Only differences are written, so the log shows what a restore really changed. Features
      // missing from `settings` keep their options.
      if (options[feature] != option) SetCurrentOption(feature, option);
    }
  }
  bool FindFinalSolutions(DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                          Qvpf::CFinalSolutionsInfo& info) override {
    // Recorded before the lookup, so that searches without a solution are seen as well. A solution
    // is only reported through `info`; it is not applied to the options.
    searches.push_back(feature + "=" + option);
    auto it = solutions.find(feature + "=" + option);
    if (it == solutions.end()) return false;
    for (const auto& [f, o] : it->second) info.SetSolution(f, o);
    return true;
  }
  // The change and the rule follow-ups of `follow_ups`.
  bool SolveOptionChange(const std::string& feature, const std::string& option, Qvpf::ICstHandler*) override {
    writes.push_back("solve:" + feature + "=" + option);
    options[feature] = option;
    // Follow-ups are applied straight to `options`: they are not logged, and they do not trigger
    // follow-ups of their own.
    if (auto it = follow_ups.find(feature + "=" + option); it != follow_ups.end()) {
      for (const auto& [f, o] : it->second) options[f] = o;
    }
    return true;
  }
  bool ChangeOptionInteractive(const std::string& feature, const std::string& option, Qvpf::ICstHandler*,
                               HWND) override {
    // The attempt is logged even when `refused` then turns it down and the option stays. Unlike
    // SolveOptionChange, an accepted change runs no follow-ups.
    writes.push_back("msg:" + feature + "=" + option);
    if (refused.count(feature + "=" + option)) return false;
    options[feature] = option;
    return true;
  }
  // Appends to what the caller's list already holds; an unknown list adds nothing and still
  // succeeds.
  bool EnumTopLevels(const std::string& list, std::list<std::string>& out) override {
    auto it = top_levels.find(list);
    if (it != top_levels.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    return true;
  }
  bool EnumLayout(const std::string& element, std::list<std::string>& items, bool) override {
    auto it = children.find(element);
    // The one layout lookup here that throws for an unknown element. A test needs an entry in
    // `children`, if only an empty one, for each element whose items get enumerated, unless the
    // exception is what it wants.
    if (it == children.end()) throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
    items.insert(items.end(), it->second.begin(), it->second.end());
    return true;
  }
  bool GetLayoutFeatures(const std::string& element, std::list<std::string>& list) override {
    auto it = layout_features.find(element);
    if (it != layout_features.end()) list.insert(list.end(), it->second.begin(), it->second.end());
    return true;
  }
  // The first entry of the list that GetLayoutFeatures returns whole. Here an element without
  // features is a failure, whereas there it succeeds and adds nothing.
  bool GetLayoutFeature(const std::string& element, std::string& feature) override {
    auto it = layout_features.find(element);
    if (it == layout_features.end() || it->second.empty()) return false;
    feature = it->second.front();
    return true;
  }
  // Elements without an entry are of type 3, so a test has to list only those of another type.
  DWORD GetLayoutTypeID(const std::string& element) override {
    auto it = layout_types.find(element);
    return it == layout_types.end() ? 3 : it->second;
  }
  DWORD GetLayoutLevel(const std::string& element) override {
    auto it = layout_levels.find(element);
    return it == layout_levels.end() ? 0 : it->second;
  }
  std::string GetLayoutAttrID(const std::string& element, const std::string& key) override {
    auto it = layout_attrs.find(element + "|" + key);
    return it == layout_attrs.end() ? std::string() : it->second;
  }
  // The library is the same for every element; only the id comes from the map, under
  // "element|kind".
  bool GetLayoutResource(const std::string& element, const std::string& kind, std::u16string& libraries,
                         DWORD& id) override {
    auto it = layout_resources.find(element + "|" + kind);
    if (it == layout_resources.end()) return false;
    libraries = u"layout.dll";
    id = it->second;
    return true;
  }
  bool GetString(UINT id, std::u16string& out) override { return LoadResourceString(u"", id, out); }
  bool GetResourceDllName(const std::u16string& kind, std::u16string& library) override {
    library = kind == u"String" ? u"strings.dll" : u"layout.dll";
    return true;
  }
  // Callers get a null handler to pass on. SolveOptionChange and ChangeOptionInteractive ignore
  // that argument, so their outcome depends on the maps alone.
  Qvpf::ICstHandler* GetConstraintHandler() override { return nullptr; }

  // The writes that are plain sets ("feature=option"), in order.
  std::vector<std::string> PlainWrites() const {
    std::vector<std::string> plain;
    for (const std::string& w : writes) {
      // A colon marks the "solve:", "msg:" and "=bytes:" entries, which are dropped; "=W:" is let
      // back in, as a wide set is a plain one too. "Duplex=None" and "Name=W:abc" stay,
      // "solve:Duplex=None" goes. A plain option that itself contains a colon would be dropped, so
      // tests using this need options without one.
      if (w.find(':') == std::string::npos || w.find("=W:") != std::string::npos) plain.push_back(w);
    }
    return plain;
  }

  std::vector<std::string> features;
  // Keyed "feature|attribute" or "feature|option|attribute".
  std::map<std::string, std::vector<std::string>> attrs;
  std::map<std::string, std::vector<std::string>> option_lists;
  std::map<std::string, std::u16string> display_names;
  std::map<std::string, int> input_types;
  // Keyed "feature=option", as are `follow_ups` and `refused`: the change asked for, not the
  // feature alone.
  std::map<std::string, Pairs> solutions;
  std::map<std::string, Pairs> follow_ups;
  std::set<std::string> refused;
  std::map<std::string, std::vector<std::string>> top_levels;
  std::map<std::string, std::vector<std::string>> children;
  std::map<std::string, std::vector<std::string>> layout_features;
  std::map<std::string, DWORD> layout_types;
  std::map<std::string, DWORD> layout_levels;
  // Keyed "element|key"; a missing entry reads as an empty string.
  std::map<std::string, std::string> layout_attrs;
  std::map<std::string, DWORD> layout_resources;
  // The "feature=option" pairs passed to FindFinalSolutions, in call order and apart from the
  // write log.
  std::vector<std::string> searches;
};

// A dialog whose Open runs the script and answers `answer`.
class ScriptedDialog : public Qvpf::CDspDlg {
 public:
  // An empty script is allowed: the dialog then only counts its openings and answers.
  ScriptedDialog(Qvpf::IDataMgr* data_mgr, INT_PTR answer, std::function<void()> script = {})
      : Qvpf::CDspDlg(nullptr, data_mgr, "DLG_Test", true), answer_(answer), script_(std::move(script)) {}
  INT_PTR Open() override {
    // Counted before the script runs, so the script already sees the current opening in `opened`.
    ++opened;
    if (script_) script_();
    return answer_;
  }
  int opened = 0;

 private:
  // Fixed at construction: every opening gives the same answer, whatever the script did.
  INT_PTR answer_;
  std::function<void()> script_;
};

}  // namespace qvtest
