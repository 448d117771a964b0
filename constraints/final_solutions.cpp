#include "constraints/final_solutions.h"

#include "constraints/cst_handler.h"

namespace Qvpf {

// The handler's search; the checks of locked features join it with the
// customised-driver pass.
bool FindFinalSolutions(ICstHandler* handler, DEVMODEW* devmode, DWORD size, const std::string& feature,
                        const std::string& option, CFinalSolutionsInfo& solutions) {
  return handler && handler->FindSolutions(devmode, size, feature, option, solutions);
}

}  // namespace Qvpf
