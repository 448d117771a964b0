/*
 * Turns the text of constraint entries into rules and evaluates the rules of one array as a
 * conjunction against the what-if model. Text is cut into fields, then the trigger becomes a
 * target object, the action a number and the results a list of pairs. The array's collect methods
 * and Check pick a rule, ask whether its neighbours' triggers hold, and let the rule write into
 * the info object passed in. Committed and default values are read while parsing, what-if values
 * during evaluation, so loaded rules keep the committed values they were built with.
 */
#include "constraints/constraint.h"

#include <algorithm>

#include "constraints/cst_dmm.h"

namespace Qvpf {
namespace {

constexpr char kSameAsPaperSize[] = "SameAsPaperSize";
constexpr char kNotSameAsPaperSize[] = "OutputPaperSize_NotSameAsPaperSize";

// Tells the rules that restrict their neighbours from those that don't: a whole-feature rule has
// no option to test, and an event isn't a state that can hold.
bool IsCondition(const CConstraint& rule) {
  return rule.GetTargetKind() != kTargetNone && rule.GetTargetKind() != kTargetEvent;
}

// The text from `from` up to `to` (exclusive), empty where the text ends first.
std::string Field(const std::string& text, std::size_t from, std::size_t to) {
  if (from >= text.size() || to <= from) return {};
  return text.substr(from, to - from);
}

}  // namespace

// ---------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------

bool SplitRuleFields(const std::string& text, RuleFields& fields) {
  // In "LIST(PaperSize.A4,NOTALLOW,NONE)" the parenthesis is at 4 and the commas at 17 and 26, so
  // the trigger is characters 5 to 16 and the action 18 to 25. Nothing is trimmed here, and later
  // comparisons are exact.
  const std::size_t open = text.find('(');
  if (open == std::string::npos) return false;
  const std::size_t s1 = FindTopLevel(text, open + 1, ",");
  const std::size_t s2 = FindTopLevel(text, s1 + 1, ",");
  if (!IsFoundAtTopLevel(text, s1) || !IsFoundAtTopLevel(text, s2)) return false;
  // These two searches go unchecked because the message field is optional; Field gives an empty
  // string when its range starts past the text.
  const std::size_t s3 = FindTopLevel(text, s2 + 1, ",");
  const std::size_t s4 = FindTopLevel(text, s3 + 1, ",");
  fields.trigger = Field(text, open + 1, s1);
  fields.action = Field(text, s1 + 1, s2);
  fields.results = Field(text, s2 + 1, s3);
  fields.message = Field(text, s3 + 1, s4);
  return true;
}

bool ParseAction(CConstraint& rule, const std::string& action) {
  // The position in the table is the kind: NORMAL is 0, CHANGE 2, NOTALLOW 6, HIDE 10. The order
  // must agree with the kConstraint constants, and it also ranks the kinds, since ApplyResults
  // keeps the larger one.
  static constexpr const char* kKeywords[] = {"NORMAL",  "SILENTCHANGE", "CHANGE", "SELECTIONCHANGE",
                                              "SELECTION", "MARKED",    "NOTALLOW", "SHOW",
                                              "CHECKED", "DIMOUT",       "HIDE"};
  for (int kind = 0; kind < static_cast<int>(std::size(kKeywords)); ++kind) {
    if (action == kKeywords[kind]) {
      rule.action_ = kind;
      return true;
    }
  }
  if (action == "DIMOUTNOTALLOW") {
    std::string policy;
    const bool not_allow = rule.model_ && SUCCEEDED(rule.model_->GetGlobalAttributeString("*DimoutNotAllowPolicy:", policy)) &&
                           policy == "NOTALLOW";
    rule.action_ = not_allow ? kConstraintNotAllow : kConstraintDimout;
    return true;
  }
  rule.action_ = kConstraintNone;
  return false;
}

bool ParseResult(CConstraint& rule, const std::string& item) {
  if (item == "NONE") return true;
  // The first dot separates feature and option, so later dots stay in the option. An item without
  // a dot is stored as both.
  const std::size_t dot = item.find('.');
  std::string feature = dot == std::string::npos ? item : item.substr(0, dot);
  std::string option = dot == std::string::npos ? item : item.substr(dot + 1);
  // DEFAULT_PAPERSIZE reads the factory default of "PaperSize" but keeps the item's own feature:
  // "OutputPaperSize.DEFAULT_PAPERSIZE" stores OutputPaperSize with the default paper size.
  if (option == "DEFAULT" || option == "CURRENT" || option == "DEFAULT_PAPERSIZE") {
    std::string value;
    const bool read = rule.model_ && (option == "CURRENT" ? SUCCEEDED(rule.model_->GetCommittedOption(feature, value))
                                                          : ReadFactoryDefault(*rule.model_,
                                                                               option == "DEFAULT" ? feature : "PaperSize",
                                                                               value));
    if (!read) return false;
    option = std::move(value);
  }
  rule.results_.emplace_back(std::move(feature), std::move(option));
  return true;
}

bool ParseRuleText(CConstraint& rule, const std::string& text) {
  RuleFields fields;
  if (!SplitRuleFields(text, fields)) return false;

  // The first operator character ends the feature name and stays at the head of the target
  // expression: "PaperSize.A4" gives "PaperSize" and ".A4".
  const std::size_t op = fields.trigger.find_first_of(".#^$:&");
  rule.feature_ = fields.trigger.substr(0, op);
  // The alias is replaced before the target is created, so that the target and later feature
  // comparisons use the real feature name; the flag keeps the exclusion.
  if (rule.feature_ == kNotSameAsPaperSize) {
    rule.feature_ = "OutputPaperSize";
    rule.not_same_as_paper_size_ = true;
  }
  if (op == std::string::npos) {
    rule.target_kind_ = kTargetNone;
  } else {
    rule.target_ = CreateTarget(rule.feature_, fields.trigger.substr(op), rule.access_, rule.model_);
    rule.target_kind_ = rule.target_ ? rule.target_->GetKind() : kTargetNone;
  }

  // The return value is ignored: a rule with an unknown action is kept with kConstraintNone. It
  // doesn't fire in Check, but its trigger still has to hold for the others.
  ParseAction(rule, fields.action);

  if (fields.results.find("LIST") != std::string::npos) {
    for (const std::string& item : ListItems(fields.results)) ParseResult(rule, item);
  } else {
    // A dropped result item doesn't reject the rule, which goes on with the results that could be
    // read.
    ParseResult(rule, fields.results);
  }
  rule.message_ = fields.message;
  return true;
}

bool CConstraint::Parse(const NodeHandle& entry) {
  std::string text;
  return access_ && access_->GetValueString(&entry, text) && ParseRuleText(*this, text);
}

// ---------------------------------------------------------------------------
// CConstraint
// ---------------------------------------------------------------------------

bool CConstraint::Matches(const std::string& feature, const std::string& option) {
  // Without a target there is no option to compare, so a whole-feature rule never fires through
  // Check.
  if (feature != feature_ || !target_) return false;
  if (not_same_as_paper_size_ && option == kSameAsPaperSize) return false;
  return target_->Matches(option);
}

bool CConstraint::MatchesText(const std::string& feature, const std::u16string& text) {
  if (feature != feature_ || target_kind_ != kTargetString || !target_) return false;
  return target_->MatchesText(text);
}

void CConstraint::CollectTriggerOptions(CCstOptionsInfo& info) {
  if (!target_) return;
  OptionList options;
  target_->ApplyToList(options);
  // Keeps the listed options in line with Matches, which refuses this option too.
  if (not_same_as_paper_size_) std::erase(options, kSameAsPaperSize);
  for (const std::string& option : options) info.Add(option, action_, message_);
}

void CConstraint::AddTriggerAsConflict(CWhyCstInfo& why) {
  std::string option;
  // An unreadable option is still reported as a conflict, with an empty option name.
  if (FAILED(model_->GetOption(feature_, option))) option.clear();
  why.AddConflict(feature_, option, action_);
}

void CConstraint::ApplyResults(CWhyCstInfo& why) {
  // The kind only rises while several rules fire: after NOTALLOW (6), a CHANGE (2) leaves it and a
  // DIMOUT (9) replaces it. MARKED is left out of this ranking, though its results are added
  // below.
  if (action_ != kConstraintMarked && why.GetKind() < action_) why.SetKind(action_);
  why.SetText(message_);
  for (const auto& [feature, option] : results_) {
    std::string resolved = option;
    if (option == "CURRENT_PAPERSIZE" || option == "CURRENT_OUTPUTPAPERSIZE") {
      // A result whose current size can't be read is skipped, and the remaining ones are still
      // added.
      if (FAILED(model_->GetOption(option == "CURRENT_PAPERSIZE" ? "PaperSize" : "OutputPaperSize", resolved))) continue;
    } else if (!option.empty() && option[0] == '@') {
      std::unique_ptr<CTarget> target = CreateTarget(feature, option, access_, model_);
      OptionList named;
      // The option must resolve to a macro target that names at least one option; the first named
      // option is the result.
      if (!dynamic_cast<CTarget_Macro*>(target.get()) || !target->GetOptions(named) || named.empty()) continue;
      resolved = named.front();
    }
    why.AddResult(feature, resolved, action_);
  }
}

bool CConstraint::AddMacroSwitches(CWhyCstInfo& why) {
  CMacroSwitchMap* log = model_->GetMacroSwitchMap();
  if (!log || log->GetMap().empty()) return false;
  for (const auto& [feature, value] : log->GetMap()) why.AddSwitch(feature, value, action_);
  return true;
}

// ---------------------------------------------------------------------------
// CConstraintsArray
// ---------------------------------------------------------------------------

bool IsPaperSetting(const std::string& feature) {
  return feature == "PaperSize" || feature == "PaperType" || feature == "BypassPaperType" || feature == "InputBin";
}

bool IsSuppressedWhileNavigating(CCstDMM& model, int kind, bool touches_paper) {
  // The kind is tested first, so the model is asked only for the two kinds that can be suppressed.
  // A failed read counts as not navigating.
  if (kind != kConstraintChange && kind != kConstraintSelectionChange) return false;
  std::string navigating;
  return SUCCEEDED(model.GetOption("IsOpenNaviDialog", navigating)) && navigating == "True" && !touches_paper;
}

CConstraintsArray::CConstraintsArray(CDXDAccess* access, CCstDMM* model, const NodeHandle& entry)
    : access_(access), model_(model) {
  // A virtual call in a constructor runs this class's Load, not an override in a derived class.
  Load(entry);
}

void CConstraintsArray::Load(const NodeHandle& entry) {
  if (!access_) return;
  std::vector<NodeHandle> entries;
  access_->GetChildNodes(&entry, "*Constraint:", entries);
  for (const NodeHandle& rule_entry : entries) {
    auto rule = std::make_unique<CConstraint>(model_, access_);
    // Rules are appended to those already held, so a second Load adds to the array. Entries that
    // fail to parse neither fire nor act as conditions.
    if (rule->Parse(rule_entry)) rules_.push_back(std::move(rule));
  }
}

bool CConstraintsArray::AreOtherTriggersMet(const CConstraint* rule) {
  for (const std::unique_ptr<CConstraint>& other : rules_) {
    if (other.get() == rule || !IsCondition(*other)) continue;
    const std::string& feature = other->GetFeature();
    bool read = false;
    bool holds = false;
    // String triggers compare the wide text of the option, the others its option name.
    if (other->GetTargetKind() == kTargetString) {
      std::u16string text;
      read = SUCCEEDED(model_->GetOptionW(feature, text));
      holds = read && other->MatchesText(feature, text);
    } else {
      std::string option;
      read = SUCCEEDED(model_->GetOption(feature, option));
      holds = read && other->Matches(feature, option);
    }
    // A failed read is tolerated when the model lacks the feature, so a rule about an absent
    // feature doesn't block the array. If the feature exists but can't be read, the trigger counts
    // as unmet.
    if (read ? !holds : model_->HasFeature(feature)) return false;
  }
  return true;
}

bool CConstraintsArray::CollectFeatures(CCstFeaturesInfo& info) {
  for (const std::unique_ptr<CConstraint>& rule : rules_) {
    if (rule->GetTargetKind() == kTargetNone && AreOtherTriggersMet(rule.get())) {
      info.Add(rule->GetFeature(), rule->GetActionKind());
    }
  }
  return true;
}

bool CConstraintsArray::CollectOptions(const std::string& feature, CCstOptionsInfo& info) {
  for (const std::unique_ptr<CConstraint>& rule : rules_) {
    // Suppression is judged by this rule's own results. A rule with the result NONE touches no
    // paper setting, so its CHANGE is left out during navigation.
    if (rule->GetActionKind() == kConstraintNone || !IsCondition(*rule) || rule->GetFeature() != feature ||
        !AreOtherTriggersMet(rule.get()) || IsSuppressedInNavigation(rule->GetActionKind(), rule->GetResults())) {
      continue;
    }
    rule->CollectTriggerOptions(info);
  }
  return true;
}

bool CConstraintsArray::Check(const std::string& feature, const std::string& option, CWhyCstInfo& why) {
  CMacroSwitchMap* log = model_->GetMacroSwitchMap();
  for (const std::unique_ptr<CConstraint>& rule : rules_) {
    // Cleared before each rule, so that switches logged for an earlier rule aren't reported with
    // this one.
    if (log) log->Clear();
    if (rule->GetActionKind() == kConstraintNone) continue;
    if (!rule->Matches(feature, option) || !AreOtherTriggersMet(rule.get())) continue;
    for (const std::unique_ptr<CConstraint>& other : rules_) {
      // Each conflict carries the kind of the neighbouring rule, not of the one that fired.
      if (other != rule && IsCondition(*other)) other->AddTriggerAsConflict(why);
    }
    rule->ApplyResults(why);
    if (log) AddSwitchesOfAllRules(why);
  }
  // The return value says nothing about conflicts; the caller reads them from `why`. The loop
  // doesn't stop at the first match, so several rules can contribute.
  return true;
}

bool CConstraintsArray::IsSingleHideRule() const {
  // Such a rule has no neighbours to satisfy, so CollectFeatures reports its feature whatever the
  // options are.
  return rules_.size() == 1 && rules_[0]->GetActionKind() == kConstraintHide &&
         rules_[0]->GetTargetKind() == kTargetNone;
}

void CConstraintsArray::AddSwitchesOfAllRules(CWhyCstInfo& why) {
  for (const std::unique_ptr<CConstraint>& rule : rules_) {
    // The rules share one log, so the same switches are added once per non-event rule, under that
    // rule's own kind.
    if (rule->GetTargetKind() != kTargetEvent) rule->AddMacroSwitches(why);
  }
}

bool CConstraintsArray::IsSuppressedInNavigation(int kind, const std::vector<CConstraint::Result>& results) {
  const bool touches_paper = std::any_of(results.begin(), results.end(),
                                         [](const CConstraint::Result& result) { return IsPaperSetting(result.first); });
  return IsSuppressedWhileNavigating(*model_, kind, touches_paper);
}

}  // namespace Qvpf
