// The constraint handler: the rule engine of one device model.
//
// It loads the rule arrays of the description ("*ConstraintsArray:" and
// "*ForcedConstraintsArray:"), tells for every feature and option which state
// the rules give it (what displays dim, hide, mark or refuse), checks a
// requested option change against the rules and searches the chain of
// follow-on changes that makes it valid.  Every read goes through its own
// what-if model, so checks and searches never touch the real settings.
//
// The checking operations take a context (a DEVMODE and its size) that they
// hand on unread; callers without one pass null and 0.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "constraints/constraint.h"
#include "constraints/cst_action.h"
#include "constraints/cst_dmm.h"
#include "constraints/cst_info.h"
#include "platform/wintypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;
class IDeviceModelMgr;

// What every constraint handler answers.
class ICstHandler {
 public:
  ICstHandler() = default;
  ICstHandler(const ICstHandler&) = delete;
  ICstHandler& operator=(const ICstHandler&) = delete;
  virtual ~ICstHandler() = default;

  // Adds the states the rules give whole features.
  virtual bool GetFeaturesInfo(DEVMODEW* devmode, DWORD size, CCstFeaturesInfo& info) = 0;
  // The states of the unconditional HIDE rules, worked out on the first call
  // and kept by the handler.
  virtual bool GetAllFeaturesInfo(CCstFeaturesInfo** info) = 0;
  // Adds the states the rules give the feature's options.
  virtual bool GetOptionsInfo(DEVMODEW* devmode, DWORD size, const std::string& feature, CCstOptionsInfo& info) = 0;
  // What changing the feature to the option runs into: the forced rules,
  // and the normal ones only when no forced rule applies.  With `clear` the
  // pending options are dropped afterwards.
  virtual bool CheckChange(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                           CWhyCstInfo& why, bool clear) = 0;
  // Both the forced and the normal rules, with the macro switches consulted.
  virtual bool CheckChangeWithLog(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                  const std::string& option, CWhyCstInfo& why) = 0;
  // CheckChange with the pending options dropped afterwards.
  virtual bool CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                   const std::string& option, CWhyCstInfo& why);
  // The change and its follow-on changes; false when none is valid.
  virtual bool FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                             CFinalSolutionsInfo& solutions) = 0;
  // Works out the states of whole features again.
  virtual void RefreshFeaturesInfo() = 0;
  // The state of the feature at the last refresh (0 none, 9 DIMOUT, 10 HIDE).
  virtual int GetConstraintKind(const char* feature) = 0;
  // Appends what the constraint macro of the expression ("@Name") yields for
  // the feature, without duplicates; false (`out` unchanged) when it is no
  // macro or cannot be evaluated.
  virtual bool EvaluateMacro(const std::string& expression, const std::string& feature,
                             std::vector<std::string>& out) = 0;
  // Checks the change (CheckChangeAndClear) and makes the action for the
  // kind found; the caller owns it.
  virtual std::unique_ptr<CConstraintAction> CreateAction(const std::string& feature, const std::string& option,
                                                          CWhyCstInfo& why);
  virtual CCstDMM* GetDeviceModel() = 0;
  // Every kind but NOTALLOW, DIMOUT and HIDE.
  virtual bool IsSelectableKind(int kind) = 0;
};

class CCstHandler : public ICstHandler {
 public:
  // A new handler over the description and the manager, its rule arrays
  // loaded; null without a description or manager.
  static std::unique_ptr<CCstHandler> Create(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager);

  CCstHandler(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager);
  ~CCstHandler() override;

  bool GetFeaturesInfo(DEVMODEW* devmode, DWORD size, CCstFeaturesInfo& info) override;
  bool GetAllFeaturesInfo(CCstFeaturesInfo** info) override;
  bool GetOptionsInfo(DEVMODEW* devmode, DWORD size, const std::string& feature, CCstOptionsInfo& info) override;
  bool CheckChange(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                   CWhyCstInfo& why, bool clear) override;
  bool CheckChangeWithLog(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                          CWhyCstInfo& why) override;
  bool FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
  void RefreshFeaturesInfo() override;
  int GetConstraintKind(const char* feature) override;
  bool EvaluateMacro(const std::string& expression, const std::string& feature,
                     std::vector<std::string>& out) override;
  CCstDMM* GetDeviceModel() override { return model_.get(); }
  bool IsSelectableKind(int kind) override;

  // Points the what-if model at another manager (its pending options go).
  virtual void ResetDeviceModel(IDeviceModelMgr* manager);
  // Sets the option pending, runs the forced (or the normal) arrays' checks
  // and puts the feature's earlier option back as pending.
  virtual bool CollectConflicts(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                                CWhyCstInfo& why, bool forced, bool clear);
  virtual bool IsSuppressedInNavigation(int kind, const std::vector<CWhyCstInfo::Record>& results);
  virtual void Initialize(IDeviceModelMgr* manager);
  virtual void LoadConstraintsArrays();
  virtual void LoadHideConstraintsArrays();
  virtual void LoadForcedConstraintsArrays();
  // Sets the option pending when the rules allow it, and its follow-on
  // changes after it; follow-on links stop at depth 20.
  virtual bool SolveRecursive(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                              bool forced, int depth);
  // SILENTCHANGE to SELECTION.
  virtual bool IsChangeKind(int kind);

  CDeviceDescription_PlugIn* GetDescription() const { return description_; }

 private:
  using Arrays = std::vector<std::unique_ptr<CConstraintsArray>>;

  // One array per top-level entry of the keyword.
  Arrays LoadArrays(const char* keyword);
  // Copies the pending options, in keyword order, into the solutions.
  void TakePending(CFinalSolutionsInfo& solutions);

  CDeviceDescription_PlugIn* description_;
  std::unique_ptr<CCstDMM> model_;
  std::unique_ptr<CDXDAccess> access_;
  Arrays normal_;
  Arrays hide_;
  Arrays forced_;
  CCstFeaturesInfo current_states_;
  CCstFeaturesInfo hide_states_;
  bool hide_states_ready_ = false;
};

}  // namespace Qvpf
