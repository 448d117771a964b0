/*
 * Carries out one requested option change according to the kind the rules gave it. Execute on a
 * searching action runs SearchChange to fill a local CFinalSolutionsInfo, shows a message where
 * the kind calls for one, and passes the solutions to ApplySolutions, which writes them to the
 * real device-model manager. A successful search therefore changes nothing by itself, so a user
 * can still decline before the first option is set. Solve takes the same path without messages.
 * The direct and refusing kinds skip the search.
 */
#include "constraints/cst_action.h"

#include "constraints/cst_handler.h"
#include "constraints/cst_message.h"
#include "constraints/final_solutions.h"
#include "devmodel/idevice_model_mgr.h"
#include "settings/rule_helpers.h"

namespace Qvpf {
namespace {

// Gives null when there is no creator. Callers test the pointer and treat null as nothing to show,
// so a change that would have been reported or asked about then goes ahead without it.
std::unique_ptr<CCstMessage> MessageFor(CCstMessageCreator* creator, int kind, const CWhyCstInfo& why) {
  return creator ? creator->CreateMessage(kind, why.GetText()) : nullptr;
}

}  // namespace

// Options are set one by one in the order of the list, and the result of each set is ignored, so
// one refused option does not stop those after it. A null model sets nothing and still answers
// true.
bool CConstraintAction::ApplySolutions(IDeviceModelMgr* model,
                                       const std::vector<CFinalSolutionsInfo::Solution>& solutions) {
  if (!model) return true;
  for (const auto& [feature, option] : solutions) model->SetOptionString(feature, option);
  return true;
}

// Only a found solution gives true, and the caller must then apply it. On failure the result is
// false even when partial changes have just been applied here. Without a handler the search is
// skipped and counts as failed.
bool CConstraintAction::SearchChange(const std::string& feature, const std::string& option, IDeviceModelMgr* model,
                                     ICstHandler* handler, CCstMessageCreator* creator, bool warn,
                                     CFinalSolutionsInfo& final) {
  if (handler && FindFinalSolutions(handler, nullptr, 0, feature, option, final)) return true;
  // Partial changes reach the manager before the warning is shown, so they are already in force
  // while the user reads it.
  if (final.apply_partial) ApplySolutions(model, final.GetSolutions());
  // The warning is limited to searches that ended with no solution at all. Its text depends on
  // whether an installable option is what the change is waiting for.
  if (warn && creator && final.IsNoSolution()) {
    std::unique_ptr<CCstMessage> warning =
        creator->CreateWarningMessage(final.IsInstallableOptionNeeded() ? "WARNING_115" : "WARNING_113");
    warning->Show();
  }
  return false;
}

// Passes no creator and no warning flag, so a failed search stays silent. That is the difference
// from the SILENTCHANGE Execute, which warns.
bool CConstraintAction::Solve(const std::string& feature, const std::string& option, IDeviceModelMgr* model,
                              ICstHandler* handler) {
  CFinalSolutionsInfo final;
  if (!SearchChange(feature, option, model, handler, nullptr, false, final)) return false;
  return ApplySolutions(model, final.GetSolutions());
}

bool CConstraintAction_Normal::Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* model,
                                       CWhyCstInfo&, ICstHandler* handler, CCstMessageCreator*) {
  return Solve(feature, option, model, handler);
}

// Replaces the searched change of the base class with a single set, so the handler is not used.
// Only S_OK counts as made; another success code such as S_FALSE gives false.
bool CConstraintAction_Normal::Solve(const std::string& feature, const std::string& option, IDeviceModelMgr* model,
                                     ICstHandler*) {
  return model && model->SetOptionString(feature, option) == S_OK;
}

bool CConstraintAction_SilentChange::Execute(const std::string& feature, const std::string& option,
                                             IDeviceModelMgr* model, CWhyCstInfo&, ICstHandler* handler,
                                             CCstMessageCreator* creator) {
  CFinalSolutionsInfo final;
  if (!SearchChange(feature, option, model, handler, creator, true, final)) return false;
  return ApplySolutions(model, final.GetSolutions());
}

// The report is informative only: its answer is dropped and the solutions are applied either way.
// It comes before they are applied, and is left out when warnings are switched off.
bool CConstraintAction_Change::Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* model,
                                       CWhyCstInfo& why, ICstHandler* handler, CCstMessageCreator* creator) {
  CFinalSolutionsInfo final;
  if (!SearchChange(feature, option, model, handler, creator, true, final)) return false;
  if (IsWarningDisplayOn(model)) {
    if (std::unique_ptr<CCstMessage> report = MessageFor(creator, kConstraintChange, why))
      report->ShowConflict(feature, option, final.GetSolutions());
  }
  return ApplySolutions(model, final.GetSolutions());
}

// More lenient than the other searching kinds. For example, a failed search that left two
// solutions and is not marked as having no solution still goes on to the question with those two,
// while one that left an empty list ends here with false.
bool CConstraintAction_SelectionChange::Execute(const std::string& feature, const std::string& option,
                                                IDeviceModelMgr* model, CWhyCstInfo& why, ICstHandler* handler,
                                                CCstMessageCreator* creator) {
  CFinalSolutionsInfo final;
  // A failed search goes on with what it left, unless it was blocked or left
  // nothing at all.
  if (!SearchChange(feature, option, model, handler, creator, true, final) &&
      (final.IsNoSolution() || final.GetSolutions().empty()))
    return false;
  // With warnings switched off the question is skipped and the change is applied as if confirmed.
  if (IsWarningDisplayOn(model)) {
    if (std::unique_ptr<CCstMessage> question = MessageFor(creator, kConstraintSelectionChange, why)) {
      // A CCstMessage_08 can also show the conflicts behind the question, so it is given them
      // along with the solutions. Other message classes get the solutions alone.
      auto* confirmation = dynamic_cast<CCstMessage_08*>(question.get());
      const bool agreed =
          confirmation ? confirmation->ShowFor(feature, option, PairsOf(why.GetConflicts()), final.GetSolutions())
                       : question->ShowConflict(feature, option, final.GetSolutions());
      if (!agreed) return false;
    }
  }
  return ApplySolutions(model, final.GetSolutions());
}

// Unlike SELECTIONCHANGE, the question does not depend on the warning display setting, and a
// failed search ends the action whatever it left behind.
bool CConstraintAction_Selection::Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* model,
                                          CWhyCstInfo& why, ICstHandler* handler, CCstMessageCreator* creator) {
  CFinalSolutionsInfo final;
  if (!SearchChange(feature, option, model, handler, creator, true, final)) return false;
  if (std::unique_ptr<CCstMessage> question = MessageFor(creator, kConstraintSelection, why)) {
    if (!question->ShowConflict(feature, option, final.GetSolutions())) return false;
  }
  return ApplySolutions(model, final.GetSolutions());
}

// No search is made, so the message lists the conflicts found by the check instead of solutions.
// The result is false whether or not a message could be made.
bool CConstraintAction_NotAllow::Execute(const std::string& feature, const std::string& option, IDeviceModelMgr*,
                                         CWhyCstInfo& why, ICstHandler*, CCstMessageCreator* creator) {
  if (std::unique_ptr<CCstMessage> refusal = MessageFor(creator, kConstraintNotAllow, why))
    refusal->ShowConflict(feature, option, PairsOf(why.GetConflicts()));
  return false;
}

// Never returns null. NONE and MARKED share a class, so the kind is handed on for GetKind to tell
// them apart. Kinds without a case, such as kConstraintDimout and kConstraintHide, get the action
// that refuses everything.
std::unique_ptr<CConstraintAction> CreateConstraintAction(int kind) {
  switch (kind) {
    case kConstraintNone:
    case kConstraintMarked:
      return std::make_unique<CConstraintAction_Normal>(kind);
    case kConstraintSilentChange:
      return std::make_unique<CConstraintAction_SilentChange>();
    case kConstraintChange:
      return std::make_unique<CConstraintAction_Change>();
    case kConstraintSelectionChange:
      return std::make_unique<CConstraintAction_SelectionChange>();
    case kConstraintSelection:
      return std::make_unique<CConstraintAction_Selection>();
    case kConstraintNotAllow:
      return std::make_unique<CConstraintAction_NotAllow>();
    default:
      return std::make_unique<CConstraintAction_NoSolution>(kind);
  }
}

}  // namespace Qvpf
