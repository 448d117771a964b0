#include "constraints/cst_handler.h"

#include <algorithm>

namespace Qvpf {

void CCstOptionsInfo::Add(const std::string& option, int state, const std::string& message) {
  for (Record& record : records_) {
    if (record.option != option) continue;
    if (record.state < state) {
      record.state = state;
      record.message = message;
    }
    return;
  }
  records_.push_back({option, state, message});
}

bool CFinalSolutionsInfo::Contains(const std::string& feature, const std::string& option) const {
  return std::find(solutions_.begin(), solutions_.end(), Solution(feature, option)) != solutions_.end();
}

void CFinalSolutionsInfo::SetSolution(const std::string& feature, const std::string& option) {
  for (Solution& solution : solutions_) {
    if (solution.first == feature) {
      solution.second = option;
      return;
    }
  }
  solutions_.emplace_back(feature, option);
}

std::unique_ptr<CCstHandler> CCstHandler::Create(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager) {
  if (!description || !manager) return nullptr;
  return std::make_unique<CCstHandler>(description, manager);
}

bool CCstHandler::GetOptionsInfo(DEVMODEW*, DWORD, const std::string&, CCstOptionsInfo&) { return true; }

int CCstHandler::GetConstraintKind(const char*) { return kConstraintNone; }

bool CCstHandler::FindSolutions(DEVMODEW*, DWORD, const std::string&, const std::string&, CFinalSolutionsInfo&) {
  return true;
}

bool CCstHandler_OutputBin::FindSolutions(DEVMODEW*, DWORD, const std::string&, const std::string&,
                                          CFinalSolutionsInfo&) {
  return handler_ != nullptr;
}

}  // namespace Qvpf
