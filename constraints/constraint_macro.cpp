#include "constraints/constraint_macro.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "devmodel/device_description.h"
#include "devmodel/idevice_model_mgr.h"

namespace Qvpf {
namespace {

// Macros that name each other are walked at most this deep.
constexpr int kMaxDepth = 16;
thread_local int t_depth = 0;

struct DepthGuard {
  DepthGuard() { ++t_depth; }
  ~DepthGuard() { --t_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

void AppendUnique(std::vector<std::string>& out, const std::string& item) {
  if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
}

// One parsed target: a macro, or a list of option keywords, maybe negated.
struct Target {
  bool negated = false;
  std::string macro;               // "@Name" when the target is a macro
  std::vector<std::string> items;  // the options otherwise
};

class MacroEvaluator {
 public:
  MacroEvaluator(CDeviceDescription_PlugIn& description, IDeviceModelMgr& manager)
      : description_(description), manager_(manager) {}

  // The macro's result for `feature`; false when it does not exist or cannot
  // be evaluated.
  bool Evaluate(const std::string& macro, const std::string& feature, std::vector<std::string>& out) {
    if (t_depth >= kMaxDepth || macro.size() < 2 || macro[0] != '@') return false;
    DepthGuard depth;
    NodeHandle entry;
    if (!FindMacro(macro.substr(1), entry)) return false;
    NodeHandle result;
    if (!EvaluateSwitches(entry, result) || failed_) return false;
    const char* text = description_.GetNodeValue(&result);
    Target target;
    if (!text || !ParseTarget(text, feature, target)) return false;
    std::vector<std::string> options;
    if (!TargetOptions(target, feature, options)) return false;
    for (const std::string& option : options) AppendUnique(out, option);
    return true;
  }

 private:
  bool FindMacro(const std::string& name, NodeHandle& entry) {
    return description_.FindByKeyValue(nullptr, &entry, "*ConstraintMacro:", name.c_str()) == S_OK ||
           description_.FindByKeyValue(nullptr, &entry, "*Macro:", name.c_str()) == S_OK;
  }

  // The switch's feature and its value; false when neither the feature nor
  // the global keyword answers.
  bool ReadSwitchValue(const NodeHandle& entry, std::string& feature, std::string& value) {
    const char* text = description_.GetNodeValue(&entry);
    feature = Trim(text ? text : "");
    if (SUCCEEDED(manager_.GetOptionString(feature, value))) return true;
    if (!feature.empty() && feature[0] == '$') {
      return SUCCEEDED(manager_.GetGlobalAttributeString("*" + feature.substr(1) + ":", value));
    }
    value = "E_FAIL";
    return true;
  }

  bool CaseHolds(const char* text, const std::string& feature, const std::string& value) {
    Target target;
    if (!text || !ParseTarget(text, feature, target)) {
      failed_ = true;
      return false;
    }
    if (!target.macro.empty()) {
      std::vector<std::string> listed;
      MacroEvaluator nested(description_, manager_);
      if (!nested.Evaluate(target.macro, feature, listed)) return false;
      return std::find(listed.begin(), listed.end(), value) != listed.end();
    }
    const bool listed = std::find(target.items.begin(), target.items.end(), value) != target.items.end();
    // A negated case holds every real option but the listed ones; a switch
    // that could not be read holds none.
    return target.negated ? !listed && value != "E_FAIL" : listed;
  }

  bool EvaluateSwitches(const NodeHandle& entry, NodeHandle& result) {
    for (DWORD i = 0;; ++i) {
      NodeHandle switch_entry;
      if (description_.FindByKey(&entry, &switch_entry, "*Switch:", i) != S_OK) break;
      std::string feature;
      std::string value;
      if (!ReadSwitchValue(switch_entry, feature, value)) continue;
      for (DWORD j = 0;; ++j) {
        NodeHandle case_entry;
        if (description_.FindByKey(&switch_entry, &case_entry, "*Case:", j) != S_OK) break;
        if (!CaseHolds(description_.GetNodeValue(&case_entry), feature, value)) {
          if (failed_) return false;
          continue;
        }
        if (EvaluateSwitches(case_entry, result)) return true;
        break;  // the first matching case decides this switch
      }
    }
    return description_.FindByKey(&entry, &result, "*Return:", 0) == S_OK;
  }

  // Reads a target expression; false for the kinds this evaluator does not
  // understand.
  bool ParseTarget(const std::string& raw, const std::string& feature, Target& target) {
    std::string text = Trim(raw);
    if (!text.empty() && text[0] == '.') text = Trim(text.substr(1));
    if (!text.empty() && text[0] == '!') {
      target.negated = true;
      text = Trim(text.substr(1));
    }
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = Trim(text.substr(1, text.size() - 2));
    if (text.empty()) return false;
    if (text[0] == '@') {
      if (target.negated || text.find_first_of("+-*(),") != std::string::npos) return false;
      target.macro = text;
      return true;
    }
    if (text.find_first_of("@#^$:&+*!") != std::string::npos) return false;
    std::vector<std::string> items;
    if (text.rfind("LIST", 0) == 0) {
      const std::size_t open = text.find('(');
      const std::size_t close = text.rfind(')');
      if (open == std::string::npos || close == std::string::npos || close < open) return false;
      std::string inner = text.substr(open + 1, close - open - 1);
      std::size_t start = 0;
      while (start <= inner.size()) {
        std::size_t comma = inner.find(',', start);
        if (comma == std::string::npos) comma = inner.size();
        std::string item = Trim(inner.substr(start, comma - start));
        if (!item.empty()) items.push_back(item);
        start = comma + 1;
      }
    } else {
      if (text.find_first_of("(),- \t") != std::string::npos) return false;
      items.push_back(text);
    }
    for (std::string& item : items) {
      if (!ResolveItem(feature, item)) return false;
    }
    target.items = std::move(items);
    return true;
  }

  // "CURRENT" and "DEFAULT" stand for the feature's current option and its
  // factory default.
  bool ResolveItem(const std::string& feature, std::string& item) {
    if (item == "CURRENT") return !feature.empty() && SUCCEEDED(manager_.GetOptionString(feature, item));
    if (item == "DEFAULT") {
      std::vector<std::string> values;
      if (feature.empty() || FAILED(manager_.GetFeatureAttributeValues(feature.c_str(), "*FactoryDefault:", values)) ||
          values.empty()) {
        return false;
      }
      item = values.front();
    }
    return true;
  }

  bool TargetOptions(const Target& target, const std::string& feature, std::vector<std::string>& options) {
    if (!target.macro.empty()) {
      MacroEvaluator nested(description_, manager_);
      return nested.Evaluate(target.macro, feature, options);
    }
    if (!target.negated) {
      for (const std::string& item : target.items) AppendUnique(options, item);
      return true;
    }
    std::vector<std::string> all;
    if (feature.empty() || FAILED(manager_.GetOptionNames(feature, all, 0))) return false;
    for (const std::string& option : all) {
      if (std::find(target.items.begin(), target.items.end(), option) == target.items.end()) {
        AppendUnique(options, option);
      }
    }
    return true;
  }

  CDeviceDescription_PlugIn& description_;
  IDeviceModelMgr& manager_;
  bool failed_ = false;
};

}  // namespace

bool EvaluateConstraintMacro(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager, const std::string& macro,
                             const std::string& feature, std::vector<std::string>& out) {
  if (!description || !manager) return false;
  MacroEvaluator evaluator(*description, *manager);
  std::vector<std::string> result = out;
  if (!evaluator.Evaluate(macro, feature, result)) return false;
  out = std::move(result);
  return true;
}

}  // namespace Qvpf
