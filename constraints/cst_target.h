// Targets: the evaluable form of one expression of the constraint rule
// language about one feature (a rule's trigger, a term of a logic
// expression, a macro's result, a case of a macro switch).
//
// An expression names options of its feature, or compares its option:
//
//   .A4   .LIST(A4, A3)   .!A4          the option(s); '!' negates
//   &A4                                 the committed option (pending change ignored)
//   :OPEN                               an event of a pseudo-feature (AllProp:OPEN)
//   $>8                                 the length of a text option (> >= < <=)
//   #>-5   #RANGE(1, 999)               the option as a number
//   ^>(w, l)  ^<=WIDTH(w)  ^RANGE(w1, l1, w2, l2)  ^>=RATIO(r)
//                                       the edges of a paper size; with '?'
//                                       after the word (WIDTH?) the edges are
//                                       rounded and the arguments are
//                                       arithmetic over LONGEDGE(Feature) and
//                                       SHORTEDGE(Feature)
//   .@CM_Name                           a constraint macro of the description
//   .A4-A3+@CM_Name  .(A4+A3)*B5        a logic expression of terms, each with
//                                       its set operator: + add, - remove,
//                                       * intersect
//
// and the option terms "DEFAULT", "CURRENT", "DEFAULT_PAPERSIZE",
// "CURRENT_PAPERSIZE", "CURRENT_OUTPUTPAPERSIZE", "USER_PAPERSIZE",
// "ENDOPENING_PAPERSIZE" and "SIDEOPENING_PAPERSIZE" stand for options read
// when the target is evaluated.
//
// All reads go through the what-if model (CCstDMM).  Macros, logic terms and
// case targets nest at most 16 levels deep on a thread (also through feature
// code that evaluates macros itself): deeper, a logic target matches nothing
// and a macro answers false.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/expression_evaluator.h"
#include "devmodel/device_description.h"

namespace Qvpf {

class CCstDMM;

// Target kinds (the operator character after the feature).
inline constexpr int kTargetNone = 0;       // no operator: a rule on the whole feature
inline constexpr int kTargetOption = 1;     // '.', and logic, macro, plain terms
inline constexpr int kTargetPreOption = 2;  // '&'
inline constexpr int kTargetString = 3;     // '$'
inline constexpr int kTargetValue = 4;      // '#'
inline constexpr int kTargetPairValue = 5;  // '^'
inline constexpr int kTargetEvent = 6;      // ':'

// Set operators of a target (its leading sign).
inline constexpr int kSetAdd = 0;        // none or '+'
inline constexpr int kSetRemove = 1;     // '-'
inline constexpr int kSetIntersect = 2;  // '*'

inline constexpr int kMaxTargetNesting = 16;

using OptionList = std::vector<std::string>;

// --- Text helpers of the rule language ----------------------------------------

// The position of the next separator outside parentheses, from `start`.
// Counting starts at `start` (a ')' of a group opened before it counts as a
// closing).  Not found: the last index of the text (`start` itself when it is
// at or past the last index), so a separator in the last place is never found.
std::size_t FindTopLevel(const std::string& text, std::size_t start, const char* separators);
// Whether FindTopLevel's answer is a separator (and not its "not found").
bool IsFoundAtTopLevel(const std::string& text, std::size_t position);
// Removes one pair of parentheses that encloses the whole text.
void StripOuterParentheses(std::string& text);
// The logic test of an expression that contains '?': a top-level '+' or '-'
// (else '*') after its first character, once a leading sign and one pair of
// enclosing parentheses are set aside.
bool IsLogicExpression(const std::string& expression);
// The items of a list: after the first '(' that follows "LIST", each ending
// at the next ',' or ')' (no nesting; empty ones included).  None when the
// text has no "LIST(".
std::vector<std::string> ListItems(const std::string& text);
// How often, on this thread, an evaluation went past the nesting limit (a
// count that only grows): an evaluation during which it grows was cut short.
unsigned NestingRefusals();
// The first "*FactoryDefault:" value of the feature; false when it cannot be
// read.
bool ReadFactoryDefault(CCstDMM& model, const std::string& feature, std::string& value);

// --- Targets -------------------------------------------------------------------

class CTarget {
 public:
  CTarget(std::string feature, std::string expression, int kind, CDXDAccess* access, CCstDMM* model)
      : expression_(std::move(expression)), kind_(kind), feature_(std::move(feature)), model_(model), access_(access) {}
  CTarget(const CTarget&) = delete;
  CTarget& operator=(const CTarget&) = delete;
  virtual ~CTarget() = default;

  // Changes the list by the set operator: add appends the matching options it
  // lacks, remove erases the first entry equal to each, intersect keeps only
  // the entries that match.
  virtual void ApplyToList(OptionList& list);
  // Whether a text satisfies the target (string targets only).
  virtual bool MatchesText(const std::u16string&) { return false; }
  // Whether an option satisfies the target, negation included.
  virtual bool Matches(const std::string& option) = 0;
  // The feature and value the first macro switch looks at.
  virtual bool GetFirstSwitch(std::string&, std::string&) { return false; }
  // For "OutputPaperSize": "SameAsPaperSize" joins a list that holds the
  // what-if paper size.
  virtual void AddSameAsPaperSize(OptionList& list);
  // Takes the set operator, the operator character, the negation and one pair
  // of enclosing parentheses off the expression.
  virtual void Initialize();
  virtual void ParseSetOperator();
  virtual void StripOperator();
  virtual void ParseNegation();
  // Appends the options that satisfy the target, negation included.
  virtual void GetMatchingOptions(OptionList& list);
  // Appends the options the expression names; false when they cannot be
  // produced.
  virtual bool GetOptions(OptionList& list) = 0;

  int GetKind() const { return kind_; }
  const std::string& GetFeature() const { return feature_; }
  const std::string& GetExpression() const { return expression_; }
  int GetSetOperator() const { return set_operator_; }
  bool IsNegated() const { return negated_; }

 protected:
  // A target of the same description and model (null without a model).
  std::unique_ptr<CTarget> MakeTarget(const std::string& feature, const std::string& expression) const;
  CCstDMM& Model() const { return *model_; }

  std::string expression_;
  int kind_;
  std::string feature_;
  CCstDMM* model_;
  CDXDAccess* access_;
  int set_operator_ = kSetAdd;
  bool negated_ = false;
};

// Options: one term or LIST(a, b, ...); also the event targets (kind 6).
class CTarget_Option : public CTarget {
 public:
  using CTarget::CTarget;
  bool Matches(const std::string& option) override;
  bool GetOptions(OptionList& list) override;
  virtual void ResolveOptionTerm(const std::string& term, OptionList& list);
  // The "PaperSize" options (selection 10) whose "FormPaperType" is the
  // opening (1 end-opening, 2 side-opening).
  virtual void CollectPaperSizesByOpening(DWORD opening, OptionList& list);
};

// Feature&X: holds while the feature's committed option is X, whatever
// option is asked about.
class CTarget_PreOption : public CTarget_Option {
 public:
  using CTarget_Option::CTarget_Option;
  bool Matches(const std::string& option) override;
};

// Feature$>n: the length of a text; never names options.
class CTarget_String : public CTarget {
 public:
  using CTarget::CTarget;
  bool MatchesText(const std::u16string& text) override;
  bool Matches(const std::string&) override { return false; }
  bool GetOptions(OptionList&) override { return true; }
  // '>' 1, ">=" 2, '<' 3, "<=" 4, else 5 (no comparison).
  virtual int GetCompareOperator() const;
  virtual void ParseComparison();

 private:
  int operator_ = 5;
  DWORD number_ = 0;
};

// Feature#>x, Feature#RANGE(low, high): the option as a number.
class CTarget_Value : public CTarget {
 public:
  using CTarget::CTarget;
  bool Matches(const std::string& option) override;
  bool GetOptions(OptionList&) override { return true; }
  // '>' 0, ">=" 1, '<' 2, "<=" 3, RANGE 4, else 5 (no comparison).
  virtual int GetCompareOperator() const;
  virtual void ParseComparison();
  virtual void ParseRange();

 private:
  double value_ = 0;  // the value, or the low bound
  double high_ = 0;
  int operator_ = 5;
};

// Feature^...: the short and long edges of a paper size.
class CTarget_PairValue : public CTarget {
 public:
  using CTarget::CTarget;
  bool Matches(const std::string& option) override;
  bool GetOptions(OptionList& list) override;
  // Reads the operator and its arguments once (while the code is 17).
  virtual void ParseComparison();
  // Both edges '>' 0 ">=" 1 '<' 2 "<=" 3; WIDTH 4-7; LENGTH 8-11; RANGE 12;
  // RATIO 13-16; nothing 17.  Sets the rounding flag.
  virtual int GetCompareOperator();
  virtual double ParseOneValue();
  virtual void ParseTwoValues(double& first, double& second);
  virtual void ParseFourValues(double& first, double& second, double& third, double& fourth);

 private:
  // The text between the first '(' and the last ')'.
  std::string Arguments() const;
  // The arguments cut at their first count - 1 commas (missing ones empty).
  std::vector<std::string> SplitArguments(std::size_t count) const;
  double ParseNumber(std::string argument);
  // LONGEDGE(Feature) and SHORTEDGE(Feature) replaced by the edges of the
  // feature's what-if paper size.
  void ReplaceEdgeFunctions(std::string& argument);
  // Whether the option's edges satisfy the comparison (negation left out);
  // false in `readable` when its "PaperDimension" cannot be read.
  bool Satisfies(const std::string& option, bool& readable);

  double s1_ = 0, l1_ = 0, s2_ = 0, l2_ = 0, r_ = 0;
  int operator_ = 17;
  bool rounding_ = false;
  ExpressionCursor cursor_;
};

// .@Name: the "*Return:" that the walk of the macro's switches reaches,
// taken for this target's feature.
class CTarget_Macro : public CTarget {
 public:
  using CTarget::CTarget;
  bool Matches(const std::string& option) override;
  bool GetFirstSwitch(std::string& feature, std::string& value) override;
  bool GetOptions(OptionList& list) override;
  // The "*ConstraintMacro:" (else "*Macro:") entry of the name.
  virtual bool FindMacro(NodeHandle& entry);
  // The return entry of the walk of the entry's switches.
  virtual bool EvaluateSwitches(const NodeHandle& entry, NodeHandle& result);
  // The first case of the switch whose options hold the switch's value.
  virtual bool FindMatchingCase(const NodeHandle& switch_entry, NodeHandle& case_entry);
  // The switch's feature and its what-if option ("$Name": the global
  // "*Name:"; an unreadable feature: "E_FAIL").
  virtual bool ReadSwitchValue(const NodeHandle& switch_entry, std::string& feature, std::string& value);

 private:
  // The returned target of the macro, or null when it cannot be evaluated.
  std::unique_ptr<CTarget> Evaluate();
};

// Terms joined by '+' and '-' (else by '*') at top level.
class CTarget_Logic : public CTarget {
 public:
  using CTarget::CTarget;
  bool Matches(const std::string& option) override;
  bool GetFirstSwitch(std::string& feature, std::string& value) override;
  // '!' negates only a whole parenthesised expression: .!(A4+A3); in .!A4+A3
  // it belongs to the first term.
  void ParseNegation() override;
  bool GetOptions(OptionList& list) override;
  // The terms, each a target of its own; the later ones carry their sign.
  virtual std::vector<std::unique_ptr<CTarget>> SplitTerms();
  // Whether the expression splits into more than one term.
  bool HasSeveralTerms() const;
};

// A term of nothing but signs and blanks: matches and names nothing.
class CTarget_Nothing : public CTarget {
 public:
  using CTarget::CTarget;
  bool Matches(const std::string&) override { return false; }
  bool GetOptions(OptionList&) override { return true; }
};

// A new, initialised target of the class the expression calls for; null
// without a what-if model.  The caller owns it.
std::unique_ptr<CTarget> CreateTarget(const std::string& feature, const std::string& expression, CDXDAccess* access,
                                      CCstDMM* model);

}  // namespace Qvpf
