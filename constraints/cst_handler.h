// The constraint handler as the device-model manager and the data manager use
// it: made once per manager, asked for the constraint kind of a feature, for
// the states of a feature's options and for the solutions a change needs, and
// the records those answers fill.
//
// This body loads no rules: every feature and option is unconstrained (kind
// 0, no option states) and no change needs a solution; the output-bin rule
// proposes no change.  The rule engine replaces it behind the same
// operations.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;
class IDeviceModelMgr;

// Action kinds of the rules that the manager tests.
inline constexpr int kConstraintNone = 0;
inline constexpr int kConstraintMarked = 5;
inline constexpr int kConstraintDimout = 9;
inline constexpr int kConstraintHide = 10;

// The states of the options of one feature: {option, state, message name}
// records, one per option, in the order first added.  A state is an action
// kind (kConstraintMarked and the others above).
class CCstOptionsInfo {
 public:
  struct Record {
    std::string option;
    int state = kConstraintNone;
    std::string message;
  };

  CCstOptionsInfo() = default;
  virtual ~CCstOptionsInfo() = default;

  const std::vector<Record>& GetList() const { return records_; }
  // A listed option takes the state and message when its state is smaller;
  // another option is appended.
  void Add(const std::string& option, int state, const std::string& message);

 private:
  std::vector<Record> records_;
};

// {feature, option} changes in the order found.
class CFinalSolutionsInfo {
 public:
  using Solution = std::pair<std::string, std::string>;

  CFinalSolutionsInfo() = default;
  virtual ~CFinalSolutionsInfo() = default;

  const std::vector<Solution>& GetSolutions() const { return solutions_; }
  bool Contains(const std::string& feature, const std::string& option) const;
  // Replaces the option of a listed feature, else appends the pair.
  void SetSolution(const std::string& feature, const std::string& option);
  void Clear() { solutions_.clear(); }
  std::size_t Size() const { return solutions_.size(); }

 private:
  std::vector<Solution> solutions_;
};

class CCstHandler {
 public:
  // A new handler over the description and the manager, or null without a
  // description or manager.
  static std::unique_ptr<CCstHandler> Create(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager);

  CCstHandler(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager)
      : description_(description), manager_(manager) {}
  CCstHandler(const CCstHandler&) = delete;
  CCstHandler& operator=(const CCstHandler&) = delete;
  virtual ~CCstHandler() = default;

  // Collects the handler's information about the features again.
  virtual void RefreshFeaturesInfo() {}
  // Adds the states that the rules give the options of the feature (the
  // devmode and size are the caller's context, handed on to the rules);
  // true.
  virtual bool GetOptionsInfo(DEVMODEW* devmode, DWORD size, const std::string& feature, CCstOptionsInfo& info);
  // The action kind of the rules that constrain the feature (0 none, 9
  // DIMOUT, 10 HIDE).
  virtual int GetConstraintKind(const char* feature);
  // Adds the changes the rules require for the request; false when the
  // request cannot be satisfied.
  virtual bool FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                             CFinalSolutionsInfo& solutions);

  CDeviceDescription_PlugIn* GetDescription() const { return description_; }
  IDeviceModelMgr* GetDeviceModel() const { return manager_; }

 private:
  CDeviceDescription_PlugIn* description_;
  IDeviceModelMgr* manager_;
};

// The output-bin rule: with an empty feature and option, proposes the
// output-bin change that the finisher and tray rules require (at most one:
// {"OutputBin", bin}).  This body knows no finisher rules and proposes none;
// it answers true while it wraps a handler.
class CCstHandler_OutputBin : public CCstHandler {
 public:
  CCstHandler_OutputBin(CCstHandler* handler, IDeviceModelMgr* manager)
      : CCstHandler(handler ? handler->GetDescription() : nullptr, manager), handler_(handler) {}

  bool FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;

 private:
  CCstHandler* handler_;
};

}  // namespace Qvpf
