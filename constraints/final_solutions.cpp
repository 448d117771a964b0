/*
 * Runs the handler's solution search and, on a customised driver, sorts the found changes into
 * permitted ones and ones that a lock blocks. Without blocked changes the solutions stay as found;
 * otherwise the code drops the blocked changes, proposes another paper size or sets flags on the
 * final information. The repairs try options out through the handler's conflict check, with the
 * devmode passed on as it came. Pending options live in the handler's model, so the retry clears
 * them before and after its checks.
 */
#include "constraints/final_solutions.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "constraints/cst_handler.h"
#include "devmodel/idevice_model_mgr.h"
#include "settings/customize_info.h"

namespace Qvpf {
namespace {

using Solutions = std::vector<CFinalSolutionsInfo::Solution>;

// The search's handler and its context, passed on unchanged.
struct Search {
  ICstHandler* handler;
  DEVMODEW* devmode;
  DWORD size;

  CCstDMM& Model() const { return *handler->GetDeviceModel(); }
  IDeviceModelMgr* Manager() const { return handler->GetDeviceModel()->GetDeviceModel(); }

  // An option without a state of its own is selectable.
  bool IsOptionSelectable(const std::string& feature, const std::string& option) const {
    CCstOptionsInfo info;
    handler->GetOptionsInfo(devmode, size, feature, info);
    for (const CCstOptionsInfo::Record& record : info.GetList()) {
      if (record.option == option) return handler->IsSelectableKind(record.state);
    }
    return true;
  }

  // The option is selectable, and so is the current option of every feature
  // that the change runs into.
  bool IsChangeAcceptable(const std::string& feature, const std::string& option, bool clear) const {
    // The option itself is tested first, so CheckChange runs only for a selectable one. The retry
    // passes false for clear while its own options are pending in the model; the paper size search
    // passes true.
    if (!IsOptionSelectable(feature, option)) return false;
    CWhyCstInfo why;
    handler->CheckChange(devmode, size, feature, option, why, clear);
    const auto& conflicts = why.GetConflicts();
    return std::all_of(conflicts.begin(), conflicts.end(), [&](const CWhyCstInfo::Record& conflict) {
      return IsOptionSelectable(conflict.feature, conflict.option);
    });
  }

  // The changes and the blocked features' options must all be acceptable
  // together.
  bool RetryWithoutLockedChanges(const std::vector<std::string>& blocked, const Solutions& work) const {
    CCstDMM& model = Model();
    // Only the work changes may be pending during the checks, so older options go first. The loops
    // end through ok instead of returning, so that the closing ClearOptions is reached on failure
    // too.
    model.ClearOptions();
    for (const auto& [feature, option] : work) model.SetOption(feature, option);
    bool ok = std::all_of(work.begin(), work.end(),
                          [&](const auto& change) { return IsChangeAcceptable(change.first, change.second, false); });
    for (auto it = blocked.begin(); ok && it != blocked.end(); ++it) {
      std::string current;
      if (FAILED(model.GetOption(*it, current))) current.clear();
      CWhyCstInfo why;
      handler->CheckChange(devmode, size, *it, current, why, false);
      for (const CWhyCstInfo::Record& result : why.GetResults()) {
        // A blocked feature that keeps its current option must not force a work change elsewhere.
        // If work sets A to X and the check yields A with Y, the two contradict each other and the
        // retry fails.
        if (std::any_of(work.begin(), work.end(), [&](const auto& change) {
              return change.first == result.feature && change.second != result.option;
            }))
          ok = false;
      }
      ok = ok && IsChangeAcceptable(*it, current, false);
    }
    model.ClearOptions();
    return ok;
  }

  // The current paper size when it is still acceptable gives none; else
  // the default size, else the first acceptable one.
  std::optional<std::string> FindAlternativePaperSize() const {
    IDeviceModelMgr* manager = Manager();
    std::string current;
    if (FAILED(manager->GetOptionString("PaperSize", current))) current.clear();
    // No value here has the same effect as finding no size: the caller leaves the no-solution mark
    // in place.
    if (IsChangeAcceptable("PaperSize", current, true)) return std::nullopt;
    std::vector<std::string> defaults;
    if (FAILED(Model().GetFeatureAttributeValues("PaperSize", "DefaultOption", defaults)) || defaults.empty())
      return std::nullopt;
    if (IsChangeAcceptable("PaperSize", defaults.front(), true)) return defaults.front();
    std::vector<std::string> sizes;
    if (FAILED(manager->GetOptionNames("PaperSize", sizes, 0))) return std::nullopt;
    for (const std::string& size_option : sizes) {
      if (IsChangeAcceptable("PaperSize", size_option, true)) return size_option;
    }
    return std::nullopt;
  }

  bool CheckCustomizedSolutions(const std::string& requested, CFinalSolutionsInfo& final) const {
    const Solutions& found = final.GetSolutions();
    // These solutions are accepted before any lock is looked at.
    if (requested == "Orientation" && std::any_of(found.begin(), found.end(), [](const auto& change) {
          return change.first == "MarginShiftPosition";
        }))
      return true;

    // The changes that would move a locked feature off its option.
    CCustomizeInfo customize(Manager());
    Solutions work;
    std::vector<std::string> blocked;
    for (const auto& change : found) {
      // A locked feature may still take part when IsLockedToOption accepts the found option.
      if (customize.IsLocked(change.first) && !customize.IsLockedToOption(change.first, change.second)) {
        blocked.push_back(change.first);
      } else {
        work.push_back(change);
      }
    }
    if (blocked.empty()) return true;

    if (requested == "MultipleUp" && std::find(blocked.begin(), blocked.end(), "ImageOrder") != blocked.end() &&
        RetryWithoutLockedChanges(blocked, work)) {
      // The work list holds copies, so it can refill the final information after Clear.
      final.Clear();
      for (const auto& [feature, option] : work) final.SetSolution(feature, option);
      return true;
    }

    final.SetNoSolution(true);
    std::vector<std::string> installable;
    if (SUCCEEDED(Model().GetOptionNames("InstallableOptionList", installable, 0))) {
      if (std::any_of(blocked.begin(), blocked.end(), [&](const std::string& feature) {
            return std::find(installable.begin(), installable.end(), feature) != installable.end();
          }))
        final.SetInstallableOptionNeeded(true);
    }

    // Even with a replacement the result stays false; apply_partial tells the caller that there is
    // a solution to apply.
    if (requested == "PaperSize") {
      if (const std::optional<std::string> replacement = FindAlternativePaperSize()) {
        final.Clear();
        final.SetSolution("PaperSize", *replacement);
        final.apply_partial = true;
      }
    } else {
      final.apply_partial = false;
    }
    return false;
  }
};

}  // namespace

bool FindFinalSolutions(ICstHandler* handler, DEVMODEW* devmode, DWORD size, const std::string& feature,
                        const std::string& option, CFinalSolutionsInfo& final) {
  if (!handler || !handler->FindSolutions(devmode, size, feature, option, final)) return false;
  CCstDMM* model = handler->GetDeviceModel();
  IDeviceModelMgr* manager = model ? model->GetDeviceModel() : nullptr;
  // Without a device model or a customised driver the handler's own result stands.
  if (!manager || !manager->IsCustomizedDriver()) return true;
  return Search{handler, devmode, size}.CheckCustomizedSolutions(feature, final);
}

}  // namespace Qvpf
