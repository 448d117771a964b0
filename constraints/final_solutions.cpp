#include "constraints/final_solutions.h"

#include "constraints/cst_handler.h"
#include "devmodel/idevice_model_mgr.h"

namespace Qvpf {

bool FindFinalSolutions(ICstHandler* handler, DEVMODEW* devmode, DWORD size, const std::string& feature,
                        const std::string& option, CFinalSolutionsInfo& final) {
  if (!handler || !handler->FindSolutions(devmode, size, feature, option, final)) return false;
  return true;
}

}  // namespace Qvpf
