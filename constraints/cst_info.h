// The action kinds of the constraint rules and the records in which the
// constraint handler's answers are collected: a state per feature, a state
// per option of one feature, what one requested change runs into, and the
// changes a solution search found.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Qvpf {

// Action kinds of the rule language ("NORMAL" ... "HIDE"); a feature's or an
// option's state is one of them.
inline constexpr int kConstraintNone = 0;  // NORMAL
inline constexpr int kConstraintSilentChange = 1;
inline constexpr int kConstraintChange = 2;
inline constexpr int kConstraintSelectionChange = 3;
inline constexpr int kConstraintSelection = 4;
inline constexpr int kConstraintMarked = 5;
inline constexpr int kConstraintNotAllow = 6;
inline constexpr int kConstraintShow = 7;
inline constexpr int kConstraintChecked = 8;
inline constexpr int kConstraintDimout = 9;
inline constexpr int kConstraintHide = 10;

// {feature, state} records, one per feature, in the order first added.
class CCstFeaturesInfo {
 public:
  struct Record {
    std::string feature;
    int state = kConstraintNone;
  };

  CCstFeaturesInfo() = default;
  virtual ~CCstFeaturesInfo() = default;

  virtual const std::vector<Record>& GetList() const { return records_; }
  // A listed feature keeps the larger of its state and `state`; another one
  // is appended.
  virtual void Add(const std::string& feature, int state);
  // Takes the states of `other`: a listed feature takes the other's state,
  // except that a state of 6 (NOTALLOW) or more is never replaced by one
  // below 6; features not listed yet are appended after the merge, in the
  // other's order.
  virtual void Merge(const CCstFeaturesInfo& other);
  virtual void Clear() { records_.clear(); }

 private:
  std::vector<Record> records_;
};

// The states of the options of one feature: {option, state, message name}
// records, one per option, in the order first added.  The message name is
// the fourth field of the rule that set the state.
class CCstOptionsInfo {
 public:
  struct Record {
    std::string option;
    int state = kConstraintNone;
    std::string message;
  };

  CCstOptionsInfo() = default;
  virtual ~CCstOptionsInfo() = default;

  virtual const std::vector<Record>& GetList() const { return records_; }
  // A listed option takes the state and message when its state is smaller;
  // another option is appended.
  virtual void Add(const std::string& option, int state, const std::string& message);
  // As CCstFeaturesInfo::Merge, state and message name taken together.
  virtual void Merge(const CCstOptionsInfo& other);

 private:
  std::vector<Record> records_;
};

// What one requested change runs into.
class CWhyCstInfo {
 public:
  // A conflict, a result or a switch: {feature, option or value, kind}.
  struct Record {
    std::string feature;
    std::string option;
    int kind = kConstraintNone;
    bool operator==(const Record&) const = default;
  };

  CWhyCstInfo() = default;
  virtual ~CWhyCstInfo() = default;

  // Empties the three lists, the kind (0) and the message name.
  virtual void Clear();
  // The features whose current options make the rules fire, one record per
  // feature.
  virtual const std::vector<Record>& GetConflicts() const { return conflicts_; }
  // The macro switches consulted while the rules were evaluated.
  virtual const std::vector<Record>& GetSwitches() const { return switches_; }
  // The changes the fired rules ask for, in firing order.
  virtual const std::vector<Record>& GetResults() const { return results_; }
  // The strongest action kind of the rules that fired.
  virtual int GetKind() const { return kind_; }
  // The message name of the last rule that fired.
  virtual const std::string& GetText() const { return text_; }
  virtual void SetKind(int kind) { kind_ = kind; }
  virtual void SetText(const std::string& text) { text_ = text; }
  // Does nothing when a conflict of the feature is listed already.
  virtual void AddConflict(const std::string& feature, const std::string& option, int kind);
  virtual void AddSwitch(const std::string& feature, const std::string& value, int kind) {
    switches_.push_back({feature, value, kind});
  }
  virtual void AddResult(const std::string& feature, const std::string& option, int kind) {
    results_.push_back({feature, option, kind});
  }

 private:
  int kind_ = kConstraintNone;
  std::vector<Record> conflicts_;
  std::vector<Record> results_;
  std::string text_;
  std::vector<Record> switches_;
};

// The {feature, option} changes a solution search found, one per feature in
// the order first set, and what its callers are to tell the user.
class CFinalSolutionsInfo {
 public:
  using Solution = std::pair<std::string, std::string>;

  CFinalSolutionsInfo() = default;
  virtual ~CFinalSolutionsInfo() = default;

  virtual const std::vector<Solution>& GetSolutions() const { return solutions_; }
  virtual bool Contains(const std::string& feature, const std::string& option) const;
  // Replaces the option of a listed feature, else appends the pair.
  virtual void SetSolution(const std::string& feature, const std::string& option);
  virtual void Clear() { solutions_.clear(); }
  // No solution exists (the callers show the no-solution warning).
  virtual void SetNoSolution(bool value) { no_solution_ = value; }
  virtual bool IsNoSolution() const { return no_solution_; }
  // An option involved belongs to "InstallableOptionList" (the installable-
  // option warning is shown instead).
  virtual bool IsInstallableOptionNeeded() const { return installable_option_needed_; }
  virtual void SetInstallableOptionNeeded(bool value) { installable_option_needed_ = value; }
  std::size_t Size() const { return solutions_.size(); }

  // The solutions found so far are applied although the search failed; set
  // by the search, read by its callers.
  bool apply_partial = false;

 private:
  std::vector<Solution> solutions_;
  bool no_solution_ = false;
  bool installable_option_needed_ = false;
};

}  // namespace Qvpf
