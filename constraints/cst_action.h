// The actions that carry out one requested option change by the kind the
// rules give it: set it directly, set it with the follow-on changes that the
// solution search finds (silently, with a report, after a confirmation), or
// refuse it.  The constraint handler makes the action for the kind of its
// check (CCstHandler::CreateAction); the caller runs it once and deletes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "constraints/cst_info.h"

namespace Qvpf {

class CCstMessageCreator;
class ICstHandler;
class IDeviceModelMgr;

class CConstraintAction {
 public:
  explicit CConstraintAction(int kind) : kind_(kind) {}
  CConstraintAction(const CConstraintAction&) = delete;
  CConstraintAction& operator=(const CConstraintAction&) = delete;
  virtual ~CConstraintAction() = default;

  // Carries the change out on the real device-model manager, asking the
  // creator's messages where the kind says so; true when it was made.
  virtual bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* model, CWhyCstInfo& why,
                       ICstHandler* handler, CCstMessageCreator* creator) = 0;
  // The searched change without any message: the solutions applied when
  // the search succeeds (or marked them to be applied although it failed).
  virtual bool Solve(const std::string& feature, const std::string& option, IDeviceModelMgr* model,
                     ICstHandler* handler);
  // Sets every solution in order; true.
  virtual bool ApplySolutions(IDeviceModelMgr* model, const std::vector<CFinalSolutionsInfo::Solution>& solutions);

  int GetKind() const { return kind_; }

 protected:
  // The search of the change into `final`; on failure the marked partial
  // changes are applied and, with `warn`, the no-solution warning shown.
  bool SearchChange(const std::string& feature, const std::string& option, IDeviceModelMgr* model, ICstHandler* handler,
                    CCstMessageCreator* creator, bool warn, CFinalSolutionsInfo& final);

 private:
  int kind_;
};

// NORMAL and MARKED: the option set directly.
class CConstraintAction_Normal : public CConstraintAction {
 public:
  explicit CConstraintAction_Normal(int kind) : CConstraintAction(kind) {}
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* model, CWhyCstInfo& why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
  bool Solve(const std::string& feature, const std::string& option, IDeviceModelMgr* model,
             ICstHandler* handler) override;
};

// SILENTCHANGE: the searched change, no question.
class CConstraintAction_SilentChange : public CConstraintAction {
 public:
  CConstraintAction_SilentChange() : CConstraintAction(kConstraintSilentChange) {}
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* model, CWhyCstInfo& why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
};

// CHANGE: the searched change, reported while warnings are shown.
class CConstraintAction_Change : public CConstraintAction {
 public:
  CConstraintAction_Change() : CConstraintAction(kConstraintChange) {}
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* model, CWhyCstInfo& why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
};

// SELECTIONCHANGE: confirmed (while warnings are shown), then the searched
// change.
class CConstraintAction_SelectionChange : public CConstraintAction {
 public:
  explicit CConstraintAction_SelectionChange(int kind = kConstraintSelectionChange) : CConstraintAction(kind) {}
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* model, CWhyCstInfo& why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
};

// SELECTION: the searched change after the creator's kind-4 message agrees.
class CConstraintAction_Selection : public CConstraintAction {
 public:
  CConstraintAction_Selection() : CConstraintAction(kConstraintSelection) {}
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* model, CWhyCstInfo& why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
};

// NOTALLOW: the refusal message; nothing changes.
class CConstraintAction_NotAllow : public CConstraintAction {
 public:
  CConstraintAction_NotAllow() : CConstraintAction(kConstraintNotAllow) {}
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* model, CWhyCstInfo& why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
  bool Solve(const std::string&, const std::string&, IDeviceModelMgr*, ICstHandler*) override { return false; }
};

// Every other kind: nothing shown or changed.
class CConstraintAction_NoSolution : public CConstraintAction {
 public:
  explicit CConstraintAction_NoSolution(int kind) : CConstraintAction(kind) {}
  bool Execute(const std::string&, const std::string&, IDeviceModelMgr*, CWhyCstInfo&, ICstHandler*,
               CCstMessageCreator*) override {
    return false;
  }
  bool Solve(const std::string&, const std::string&, IDeviceModelMgr*, ICstHandler*) override { return false; }
};

// The action of the kind's class.
std::unique_ptr<CConstraintAction> CreateConstraintAction(int kind);

}  // namespace Qvpf
