/*
 * Forwards the questions asked of a constraint handler to another handler, so that a subclass
 * needs to replace just the operations it changes. The forwarding methods fetch their target from
 * GetBaseHandler() on every call and keep no copy, so a subclass that answers another handler
 * there redirects them together. The && stops before the call when there is no target, which
 * leaves the caller's output arguments as they were. FindSolutions and GetDeviceModel depart from
 * this pattern.
 */
#include "constraints/cst_handler_override.h"

#include "constraints/final_solutions.h"

namespace Qvpf {

bool CCstHandler_Override::GetFeaturesInfo(DEVMODEW* devmode, DWORD size, CCstFeaturesInfo& info) {
  ICstHandler* base = GetBaseHandler();
  return base && base->GetFeaturesInfo(devmode, size, info);
}

bool CCstHandler_Override::GetAllFeaturesInfo(CCstFeaturesInfo** info) {
  ICstHandler* base = GetBaseHandler();
  return base && base->GetAllFeaturesInfo(info);
}

bool CCstHandler_Override::GetOptionsInfo(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                          CCstOptionsInfo& info) {
  ICstHandler* base = GetBaseHandler();
  return base && base->GetOptionsInfo(devmode, size, feature, info);
}

bool CCstHandler_Override::CheckChange(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                       const std::string& option, CWhyCstInfo& why, bool clear) {
  ICstHandler* base = GetBaseHandler();
  return base && base->CheckChange(devmode, size, feature, option, why, clear);
}

bool CCstHandler_Override::CheckChangeWithLog(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                              const std::string& option, CWhyCstInfo& why) {
  ICstHandler* base = GetBaseHandler();
  return base && base->CheckChangeWithLog(devmode, size, feature, option, why);
}

bool CCstHandler_Override::FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                         const std::string& option, CFinalSolutionsInfo& solutions) {
  ICstHandler* base = GetBaseHandler();
  // The search is handed `base` and not this object, so a CheckChange replaced in a subclass is
  // not reached through that argument. The shared search function runs here, not
  // base->FindSolutions.
  return base && FindFinalSolutions(base, devmode, size, feature, option, solutions);
}

void CCstHandler_Override::RefreshFeaturesInfo() {
  if (ICstHandler* base = GetBaseHandler()) base->RefreshFeaturesInfo();
}

int CCstHandler_Override::GetConstraintKind(const char* feature) {
  ICstHandler* base = GetBaseHandler();
  return base ? base->GetConstraintKind(feature) : kConstraintNone;
}

bool CCstHandler_Override::EvaluateMacro(const std::string& expression, const std::string& feature,
                                         std::vector<std::string>& out) {
  ICstHandler* base = GetBaseHandler();
  return base && base->EvaluateMacro(expression, feature, out);
}

// Reads handler_ directly, so a subclass that answers another handler from GetBaseHandler() still
// gets the model of the wrapped one.
CCstDMM* CCstHandler_Override::GetDeviceModel() { return handler_ ? handler_->GetDeviceModel() : nullptr; }

bool CCstHandler_Override::IsSelectableKind(int kind) {
  ICstHandler* base = GetBaseHandler();
  return base && base->IsSelectableKind(kind);
}

}  // namespace Qvpf
