// A data manager for the special-pages checker tests: the macros it knows
// answer the lists the test gives, every flag write is logged in order
// ("SP_CNST_6621=True", solved writes with " solved"), reads are counted and
// the constraint kinds come from the test.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "settings/data_mgr.h"
#include "ui/specialpages/sp_constraint_checker.h"
#include "ui/specialpages/sp_display_info.h"
#include "ui/specialpages/sp_element.h"
#include "ui/specialpages/sp_test_util.h"

namespace Qvpf::test {

// Overrides the calls the checker makes on its data manager, so a test can script the answers and
// inspect the calls. Option values still go through CDataMgr to the model.
class ScriptedCheckerData : public CDataMgr {
 public:
  using CDataMgr::CDataMgr;

  // A missing key means the description lacks the macro. A key with an empty vector is a macro
  // that exists and lists nothing.
  std::map<std::string, std::vector<std::string>> macros_;
  std::map<std::string, int> kinds_;
  std::vector<std::string> log_;
  // Macro and feature of each evaluation in call order, recorded before the lookup, so that failed
  // attempts such as the Z-fold one can be seen too.
  std::vector<std::pair<std::string, std::string>> evaluated_;
  int reads_ = 0;

  bool EvaluateMacro(const std::string& macro, const std::string& feature, std::vector<std::string>& out) override {
    evaluated_.emplace_back(macro, feature);
    auto it = macros_.find(macro);
    if (it == macros_.end()) return false;
    // Values are appended and not assigned, and a missing macro leaves the output as it was.
    out.insert(out.end(), it->second.begin(), it->second.end());
    return true;
  }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    ++reads_;
    return CDataMgr::GetCurrentOption(feature, option);
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    log_.push_back(feature + "=" + option);
    return CDataMgr::SetCurrentOption(feature, option);
  }
  // No constraint is run and the handler is ignored; the " solved" mark is what tells this write
  // from a plain one. The base class method is called by its qualified name, because the override
  // above would log the write a second time.
  bool SolveOptionChange(const std::string& feature, const std::string& option, ICstHandler*) override {
    log_.push_back(feature + "=" + option + " solved");
    return CDataMgr::SetCurrentOption(feature, option) == S_OK;
  }
  int GetConstraintKind(const char* feature) override {
    auto it = kinds_.find(feature);
    return it == kinds_.end() ? 0 : it->second;
  }
};

// Every macro of the checker's map defined with the given lists: sizes for
// the macros evaluated for "PaperSize", types for the others.
inline void DefineAllMacros(ScriptedCheckerData& data, const std::vector<std::string>& sizes,
                            const std::vector<std::string>& types) {
  for (const auto& row : CSPConstraintChecker::MacroRows()) {
    // Existing lists are overwritten, so a test narrows single macros after this call. Macros
    // outside the rows, such as the fixed-size output lists, stay undefined.
    data.macros_[row.macro] = std::string(row.feature) == "PaperSize" ? sizes : types;
  }
}

struct CheckerFixture {
  SPModel model;
  // Declared after the model because it is given the model's address. There is no constraint
  // handler here, so solved writes are merely logged and stored.
  ScriptedCheckerData data{&model, nullptr, nullptr};

  // The list lives in the display info map and not in the fixture, so a new fixture alone does not
  // give an empty list.
  SPElementList& List() { return GetSPDisplayInfo(GetSPDisplayInfoMap(), 0)->Elements(); }

  // Runs a check and answers the flags that read "True".
  std::set<std::string> Check() {
    // The log must start empty, since WritesAfterReset counts from its front. The read counter and
    // the evaluations are not cleared and go on adding up over several checks.
    data.log_.clear();
    CSPConstraintChecker checker(data);
    checker.CheckAll();
    return Raised();
  }
  std::set<std::string> Raised() const {
    std::set<std::string> raised;
    // Reads the model directly, which keeps these lookups out of the read counter.
    for (const auto& [feature, value] : model.current_) {
      if (feature.starts_with("SP_CNST_") && value == "True") raised.insert(feature);
    }
    return raised;
  }
  std::string Flag(const std::string& flag) const {
    auto it = model.current_.find(flag);
    return it == model.current_.end() ? "(unset)" : it->second;
  }
  // The writes after the reset (and the 252 reset writes left out).
  std::vector<std::string> WritesAfterReset() const {
    // The reset logs one write per flag, so skipping that many entries leaves what the rules
    // wrote. A shorter log means no full reset took place and gives an empty answer.
    const std::size_t reset = CSPConstraintChecker::FlagNames().size();
    if (data.log_.size() < reset) return {};
    return std::vector<std::string>(data.log_.begin() + static_cast<std::ptrdiff_t>(reset), data.log_.end());
  }
};

inline std::unique_ptr<CSPElement> Cover(int kind, const std::string& cover_option, const std::string& printing,
                                         const std::string& size = "A4", const std::string& type = "Plain",
                                         const std::string& inserter = "Off", int width = 0, int length = 0) {
  // The helper takes width before length, but the constructor wants length before width. Swapping
  // them would turn 2100 by 2970 into a landscape size without any compile error.
  return std::make_unique<CSP_CoverElement>(cover_option, size, "White", type, printing, inserter, "Millimeter", length,
                                            width, kind, 0);
}

inline std::unique_ptr<CSPElement> Insert(const std::string& size = "A4", const std::string& type = "Plain",
                                          const std::string& inserter = "Off", int width = 0, int length = 0) {
  return std::make_unique<CSP_InsertElement>("After", size, "White", type, inserter, "Millimeter", 1, 3, length, width,
                                             0);
}

inline std::unique_ptr<CSPElement> Exception(const std::string& size = "A4", const std::string& type = "Plain",
                                             const std::string& duplex = "None", int width = 0, int length = 0) {
  auto range = std::make_unique<CSP_ExceptionElement>(size, "White", type, "Millimeter", length, width, duplex);
  // The page range is not part of the constructor and is set afterwards, to pages 2 to 4.
  range->SetStartPage(2);
  range->SetEndPage(4);
  return range;
}

}  // namespace Qvpf::test
