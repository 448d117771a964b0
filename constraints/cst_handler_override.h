// A constraint handler that wraps another one and leaves every operation to
// it; the user interface's dialog handlers derive from it and replace single
// operations.  The wrapped handler is not owned.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "constraints/cst_handler.h"

namespace Qvpf {

class CCstHandler_Override : public ICstHandler {
 public:
  explicit CCstHandler_Override(ICstHandler* handler) : handler_(handler) {}

  // The handler that the forwarding operations call (the wrapped one; a
  // subclass may answer another).  Without one they answer false, 0 or null.
  virtual ICstHandler* GetBaseHandler() { return handler_; }

  bool GetFeaturesInfo(DEVMODEW* devmode, DWORD size, CCstFeaturesInfo& info) override;
  bool GetAllFeaturesInfo(CCstFeaturesInfo** info) override;
  bool GetOptionsInfo(DEVMODEW* devmode, DWORD size, const std::string& feature, CCstOptionsInfo& info) override;
  bool CheckChange(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                   CWhyCstInfo& why, bool clear) override;
  bool CheckChangeWithLog(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                          CWhyCstInfo& why) override;
  // CheckChangeAndClear and CreateAction keep the common bodies, which call
  // this object's CheckChange and CheckChangeAndClear.
  // The final solution search on the base handler.
  bool FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
  void RefreshFeaturesInfo() override;
  int GetConstraintKind(const char* feature) override;
  bool EvaluateMacro(const std::string& expression, const std::string& feature, std::vector<std::string>& out) override;
  // The wrapped handler's what-if model.
  CCstDMM* GetDeviceModel() override;
  bool IsSelectableKind(int kind) override;

 private:
  ICstHandler* handler_;
};

}  // namespace Qvpf
