// Constraint rules and rule arrays of the device description.
//
//   *ConstraintsArray: Name             (or *ForcedConstraintsArray:)
//   {
//     *Constraint: LIST(Trigger, ACTION, Results)
//     *Constraint: LIST(Trigger, ACTION, Results, MessageName)
//   }
//
// The trigger is a feature and a target expression (cst_target.h), or a
// feature alone (a rule on the whole feature); "OutputPaperSize_NotSame-
// AsPaperSize" triggers on "OutputPaperSize" but never on "SameAsPaperSize".
// The action is one of "NORMAL", "SILENTCHANGE", "CHANGE", "SELECTIONCHANGE",
// "SELECTION", "MARKED", "NOTALLOW", "SHOW", "CHECKED", "DIMOUT", "HIDE" and
// "DIMOUTNOTALLOW" (NOTALLOW when the global "*DimoutNotAllowPolicy:" is
// "NOTALLOW", else DIMOUT); any other word counts as NORMAL.  The results are
// "NONE", Feature.Option or LIST(Feature.Option, ...); "DEFAULT", "CURRENT"
// and "DEFAULT_PAPERSIZE" are read when the rules load, "CURRENT_PAPERSIZE",
// "CURRENT_OUTPUTPAPERSIZE" and "@Macro" options when the rule fires.  A
// text without three top-level fields is no rule.
//
// The rules of one array act together: a rule fires on a change when its
// trigger matches the change and the triggers of the array's other rules
// (but those on a whole feature and the events) hold in the what-if model.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "constraints/cst_info.h"
#include "constraints/cst_target.h"

namespace Qvpf {

class CCstDMM;

class CConstraint {
 public:
  using Result = std::pair<std::string, std::string>;

  CConstraint(CCstDMM* model, CDXDAccess* access) : model_(model), access_(access) {}
  CConstraint(const CConstraint&) = delete;
  CConstraint& operator=(const CConstraint&) = delete;
  virtual ~CConstraint() = default;

  virtual int GetActionKind() const { return action_; }
  virtual int GetTargetKind() const { return target_kind_; }
  virtual const std::string& GetFeature() const { return feature_; }
  // Whether the text satisfies the trigger (string triggers of the feature).
  virtual bool MatchesText(const std::string& feature, const std::u16string& text);
  // Whether the trigger matches the feature's option.
  virtual bool Matches(const std::string& feature, const std::string& option);
  // Adds the trigger's options with the rule's kind and message name.
  virtual void CollectTriggerOptions(CCstOptionsInfo& info);
  // Adds the trigger feature's what-if option as a conflict of the rule's kind.
  virtual void AddTriggerAsConflict(CWhyCstInfo& why);
  // Raises the why's kind (but for MARKED), sets its message name and adds
  // the rule's results, resolved now.
  virtual void ApplyResults(CWhyCstInfo& why);
  // Adds the switches of the what-if model's switch log; false without one
  // (or with an empty one).
  virtual bool AddMacroSwitches(CWhyCstInfo& why);
  virtual const std::vector<Result>& GetResults() const { return results_; }
  // Reads the rule text of a "*Constraint:" entry; false when it is no rule.
  virtual bool Parse(const NodeHandle& entry);

  const std::string& GetMessageName() const { return message_; }
  bool IsNotSameAsPaperSize() const { return not_same_as_paper_size_; }
  CTarget* GetTarget() const { return target_.get(); }

 private:
  friend bool ParseRuleText(CConstraint& rule, const std::string& text);
  friend bool ParseAction(CConstraint& rule, const std::string& action);
  friend bool ParseResult(CConstraint& rule, const std::string& item);

  CCstDMM* model_;
  CDXDAccess* access_;
  int action_ = kConstraintNone;
  int target_kind_ = kTargetNone;
  std::string feature_;
  std::unique_ptr<CTarget> target_;
  std::vector<Result> results_;
  std::string message_;
  bool not_same_as_paper_size_ = false;
};

// The four fields of a rule text: trigger, action, results, message name.
struct RuleFields {
  std::string trigger;
  std::string action;
  std::string results;
  std::string message;
};

// Cuts a rule text at its top-level commas; false when it has fewer than
// three fields (no '(' or fewer than two commas outside parentheses).
bool SplitRuleFields(const std::string& text, RuleFields& fields);
// Fills the rule from its text; false when the text is no rule.
bool ParseRuleText(CConstraint& rule, const std::string& text);
// Sets the action kind from a keyword; false (and NORMAL) for a word outside
// the table.
bool ParseAction(CConstraint& rule, const std::string& action);
// Appends one result item; false when a keyword's value cannot be read (the
// item is dropped).
bool ParseResult(CConstraint& rule, const std::string& item);

class CConstraintsArray {
 public:
  // The rules of the array entry ("*Constraint:" children, in file order).
  CConstraintsArray(CDXDAccess* access, CCstDMM* model, const NodeHandle& entry);
  CConstraintsArray(const CConstraintsArray&) = delete;
  CConstraintsArray& operator=(const CConstraintsArray&) = delete;
  virtual ~CConstraintsArray() = default;

  // Adds the states of the rules on whole features whose other triggers hold.
  virtual bool CollectFeatures(CCstFeaturesInfo& info);
  // Adds the option states that the array's rules give the feature.
  virtual bool CollectOptions(const std::string& feature, CCstOptionsInfo& info);
  // Collects what the pending change of the feature to the option runs into;
  // the caller has set it pending in the what-if model.
  virtual bool Check(const std::string& feature, const std::string& option, CWhyCstInfo& why);
  // Exactly one rule, HIDE, on a whole feature.
  virtual bool IsSingleHideRule() const;
  virtual void Load(const NodeHandle& entry);
  // Whether the triggers of every other rule (but those on a whole feature
  // and the events) hold in the what-if model.
  virtual bool AreOtherTriggersMet(const CConstraint* rule);
  virtual void AddSwitchesOfAllRules(CWhyCstInfo& why);
  // While the navigation dialog is open ("IsOpenNaviDialog" "True"), a CHANGE
  // or SELECTIONCHANGE that touches no paper setting.
  virtual bool IsSuppressedInNavigation(int kind, const std::vector<CConstraint::Result>& results);

  const std::vector<std::unique_ptr<CConstraint>>& GetRules() const { return rules_; }

 private:
  CDXDAccess* access_;
  CCstDMM* model_;
  std::vector<std::unique_ptr<CConstraint>> rules_;
};

// Whether a change of the kind goes silently while the navigation dialog is
// open: the kind is CHANGE or SELECTIONCHANGE, "IsOpenNaviDialog" reads
// "True" and `touches_paper` is false.
bool IsSuppressedWhileNavigating(CCstDMM& model, int kind, bool touches_paper);
// "PaperSize", "PaperType", "BypassPaperType" and "InputBin".
bool IsPaperSetting(const std::string& feature);

}  // namespace Qvpf
