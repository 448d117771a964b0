#include "constraints/constraint_macro.h"

#include <algorithm>

#include "constraints/cst_dmm.h"
#include "constraints/cst_target.h"
#include "devmodel/device_description.h"

namespace Qvpf {

bool EvaluateMacroInto(CDXDAccess* access, CCstDMM* model, const std::string& macro, const std::string& feature,
                       std::vector<std::string>& out) {
  std::unique_ptr<CTarget> target = CreateTarget(feature, macro, access, model);
  if (!dynamic_cast<CTarget_Macro*>(target.get())) return false;
  // Evaluated on a list of its own: a macro that removes options takes
  // nothing from the caller's list.
  // One that had to be cut short at the nesting limit (a macro that names
  // itself) cannot be evaluated.
  OptionList yielded;
  const unsigned refusals = NestingRefusals();
  if (!target->GetOptions(yielded) || NestingRefusals() != refusals) return false;
  for (const std::string& option : yielded) {
    if (std::find(out.begin(), out.end(), option) == out.end()) out.push_back(option);
  }
  return true;
}

bool EvaluateConstraintMacro(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager, const std::string& macro,
                             const std::string& feature, std::vector<std::string>& out) {
  if (!description || !manager) return false;
  CDXDAccess access(description);
  CCstDMM model(manager);
  return EvaluateMacroInto(&access, &model, macro, feature, out);
}

}  // namespace Qvpf
