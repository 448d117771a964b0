// Constraint macros evaluated without a constraint handler.
//
// A macro is the top-level "*ConstraintMacro:" entry (else "*Macro:") whose
// value is its name.  Its body holds "*Switch:" entries, each with "*Case:"
// children, and "*Return:" entries:
//
//   *ConstraintMacro: CM_PaperSize
//   {
//     *Switch: FinisherType              the feature whose current option is tested
//     {                                  ("$Name" tests the global "*Name:" when
//       *Case: None                       no feature of that name answers; a
//       {                                 feature that cannot be read has the
//         *Return: LIST(A4, A3)           value "E_FAIL")
//       }
//     }
//     *Return: !A6                       when no case leads to a return
//   }
//
// The switches are tried in order; the first case whose target names the
// switch's value is walked the same way; a walk that leads to no "*Return:"
// tries the next switch, and after the last one ends at the body's first
// "*Return:".  The returned expression is a target of the rule language
// (constraints/cst_target.h) taken for the feature given as the argument.
#pragma once

#include <string>
#include <vector>

namespace Qvpf {

class CCstDMM;
class CDXDAccess;
class CDeviceDescription_PlugIn;
class IDeviceModelMgr;

// Evaluates the macro named by `macro` ("@" + its name) against the
// manager's current settings, with `feature` (possibly empty) as the feature
// of the returned target.  True when the macro exists and was evaluated: the
// option keywords it yields are appended to `out` (a keyword already there is
// not added again; nothing is removed).  False when there is no such macro or
// it cannot be evaluated; `out` is then unchanged.
bool EvaluateConstraintMacro(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager, const std::string& macro,
                             const std::string& feature, std::vector<std::string>& out);

// The same through a description accessor and a what-if model.
bool EvaluateMacroInto(CDXDAccess* access, CCstDMM* model, const std::string& macro, const std::string& feature,
                       std::vector<std::string>& out);

}  // namespace Qvpf
