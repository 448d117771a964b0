#include "constraints/cst_handler.h"

#include <algorithm>

namespace Qvpf {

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

int CCstHandler::GetConstraintKind(const char*) { return kConstraintNone; }

bool CCstHandler::FindSolutions(DEVMODEW*, DWORD, const std::string&, const std::string&, CFinalSolutionsInfo&) {
  return true;
}

bool CCstHandler_OutputBin::FindSolutions(DEVMODEW*, DWORD, const std::string&, const std::string&,
                                          CFinalSolutionsInfo&) {
  return handler_ != nullptr;
}

}  // namespace Qvpf
