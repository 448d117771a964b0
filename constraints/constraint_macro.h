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
//       *Case: None                       no feature of that name answers)
//       {
//         *Return: LIST(A4, A3)
//       }
//     }
//     *Return: !A6                       when no case matches
//   }
//
// The switches are tried in order; the first case whose target holds the
// switch's value is walked the same way; a walk without a switch that leads
// to a "*Return:" ends at the body's first "*Return:".  The returned target is
// taken for the feature given as the argument.
//
// Targets understood here: an option keyword, LIST(a, b, ...), either of them
// negated with "!" (every option of the feature but those), "CURRENT" (the
// feature's current option), "DEFAULT" (its factory default) and another
// macro ("@Name").  Anything else (logic expressions, comparisons, events)
// cannot be evaluated here: the evaluation answers false.
#pragma once

#include <string>
#include <vector>

namespace Qvpf {

class CDeviceDescription_PlugIn;
class IDeviceModelMgr;

// Evaluates the macro named by `macro` ("@" + its name) against the
// manager's current settings, with `feature` (possibly empty) as the feature
// of the returned target.  True when the macro exists and was evaluated: the
// option keywords it yields are appended to `out` (a keyword already there is
// not added again).  False when there is no such macro or it cannot be
// evaluated; `out` is then unchanged.
bool EvaluateConstraintMacro(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager, const std::string& macro,
                             const std::string& feature, std::vector<std::string>& out);

}  // namespace Qvpf
