/*
 * Checks requested option changes against the description's normal and forced constraint arrays
 * and searches for the follow-on changes that make a request possible. The arrays and the handler
 * share one what-if model: a check sets the requested option there, lets each array add its
 * findings to a CWhyCstInfo, and puts the earlier option back. The search repeats such checks
 * recursively, keeps accepted options pending, and collects them as the solutions. Since that
 * pending set is shared state, entry points clear it around their work, and the manager itself is
 * never written here.
 */
#include "constraints/cst_handler.h"

#include <algorithm>

#include "constraints/constraint_macro.h"
#include "devmodel/device_description.h"

namespace Qvpf {
namespace {

// Follow-on changes stop at this depth (the requested change is depth 0).
constexpr int kMaxSolveDepth = 20;

}  // namespace

// ---------------------------------------------------------------------------
// ICstHandler
// ---------------------------------------------------------------------------

bool ICstHandler::CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                      const std::string& option, CWhyCstInfo& why) {
  return CheckChange(devmode, size, feature, option, why, true);
}

// The check fills `why`, and its kind picks the action. The caller should hand the same `why` to
// Execute, because the messages take their text and conflicts from it.
std::unique_ptr<CConstraintAction> ICstHandler::CreateAction(const std::string& feature, const std::string& option,
                                                             CWhyCstInfo& why) {
  CheckChangeAndClear(nullptr, 0, feature, option, why);
  return CreateConstraintAction(why.GetKind());
}

// ---------------------------------------------------------------------------
// CCstHandler: loading
// ---------------------------------------------------------------------------

std::unique_ptr<CCstHandler> CCstHandler::Create(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager) {
  if (!description || !manager) return nullptr;
  return std::make_unique<CCstHandler>(description, manager);
}

CCstHandler::CCstHandler(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager)
    : description_(description) {
  Initialize(manager);
}

CCstHandler::~CCstHandler() = default;

// The accessor and the model must exist before the arrays are loaded, as each array is given raw
// pointers to both.
void CCstHandler::Initialize(IDeviceModelMgr* manager) {
  access_ = std::make_unique<CDXDAccess>(description_);
  model_ = std::make_unique<CCstDMM>(manager);
  LoadConstraintsArrays();
  LoadForcedConstraintsArrays();
}

// Makes one array per matching entry, in the order the accessor lists them. Without entries the
// list is empty, and checks over it find nothing.
CCstHandler::Arrays CCstHandler::LoadArrays(const char* keyword) {
  Arrays arrays;
  std::vector<NodeHandle> entries;
  access_->GetChildNodes(nullptr, keyword, entries);
  for (const NodeHandle& entry : entries) {
    arrays.push_back(std::make_unique<CConstraintsArray>(access_.get(), model_.get(), entry));
  }
  return arrays;
}

void CCstHandler::LoadConstraintsArrays() { normal_ = LoadArrays("*ConstraintsArray:"); }

void CCstHandler::LoadForcedConstraintsArrays() { forced_ = LoadArrays("*ForcedConstraintsArray:"); }

// Builds a second set from the same entries as normal_ and keeps only the single hide rules,
// leaving normal_ untouched.
void CCstHandler::LoadHideConstraintsArrays() {
  hide_ = LoadArrays("*ConstraintsArray:");
  std::erase_if(hide_, [](const std::unique_ptr<CConstraintsArray>& array) { return !array->IsSingleHideRule(); });
}

// The arrays point at the model object, so it is kept and only the manager inside it is exchanged.
// Replacing the object would leave them with dangling pointers.
void CCstHandler::ResetDeviceModel(IDeviceModelMgr* manager) { model_->ResetDeviceModel(manager); }

// ---------------------------------------------------------------------------
// States
// ---------------------------------------------------------------------------

bool CCstHandler::GetFeaturesInfo(DEVMODEW*, DWORD, CCstFeaturesInfo& info) {
  // Normal states are added to whatever `info` already holds. Forced states are gathered in a list
  // of their own and merged in last.
  for (const auto& array : normal_) array->CollectFeatures(info);
  CCstFeaturesInfo forced;
  for (const auto& array : forced_) array->CollectFeatures(forced);
  info.Merge(forced);
  return true;
}

bool CCstHandler::GetOptionsInfo(DEVMODEW*, DWORD, const std::string& feature, CCstOptionsInfo& info) {
  for (const auto& array : normal_) array->CollectOptions(feature, info);
  CCstOptionsInfo forced;
  for (const auto& array : forced_) array->CollectOptions(feature, forced);
  info.Merge(forced);
  return true;
}

// GetFeaturesInfo adds to its argument, so the states of the previous refresh have to be cleared
// first.
void CCstHandler::RefreshFeaturesInfo() {
  current_states_.Clear();
  GetFeaturesInfo(nullptr, 0, current_states_);
}

// The hide rules are loaded and evaluated on the first call only; later calls hand out the same
// states. The pointer given back belongs to the handler and must not be deleted or used after it.
bool CCstHandler::GetAllFeaturesInfo(CCstFeaturesInfo** info) {
  if (!hide_states_ready_) {
    LoadHideConstraintsArrays();
    for (const auto& array : hide_) array->CollectFeatures(hide_states_);
    hide_states_ready_ = true;
  }
  if (info) *info = &hide_states_;
  return true;
}

// Evaluates no rules: the answer is as old as the last RefreshFeaturesInfo. A null feature or one
// without a record counts as unconstrained.
int CCstHandler::GetConstraintKind(const char* feature) {
  if (!feature) return kConstraintNone;
  for (const CCstFeaturesInfo::Record& record : current_states_.GetList()) {
    if (record.feature == feature) return record.state;
  }
  return kConstraintNone;
}

bool CCstHandler::IsSelectableKind(int kind) {
  return kind != kConstraintNotAllow && kind != kConstraintDimout && kind != kConstraintHide;
}

// A range test, so it relies on the numeric order of the constants: a kind placed between these
// two would count as a change kind.
bool CCstHandler::IsChangeKind(int kind) { return kind >= kConstraintSilentChange && kind <= kConstraintSelection; }

// ---------------------------------------------------------------------------
// Checks
// ---------------------------------------------------------------------------

bool CCstHandler::IsSuppressedInNavigation(int kind, const std::vector<CWhyCstInfo::Record>& results) {
  const bool touches_paper = std::any_of(results.begin(), results.end(),
                                         [](const CWhyCstInfo::Record& result) { return IsPaperSetting(result.feature); });
  return IsSuppressedWhileNavigating(*model_, kind, touches_paper);
}

// Tries the option in the what-if model, runs one of the two rule sets over it, and adds the
// findings to `why`. With `clear` false the other pending options survive, which lets the search
// build on changes it has already accepted.
bool CCstHandler::CollectConflicts(DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                                   CWhyCstInfo& why, bool forced, bool clear) {
  std::string earlier;
  // The earlier option may itself be a pending one. If the feature cannot be read, empty text is
  // put back in its place.
  if (FAILED(model_->GetOption(feature, earlier))) earlier.clear();
  model_->SetOption(feature, option);
  for (const auto& array : forced ? forced_ : normal_) array->Check(feature, option, why);
  // The feature stays pending, with the option it had.
  model_->SetOption(feature, earlier);
  if (clear) model_->ClearOptions();
  // Asked after the trial option has been taken back, so the model no longer shows the requested
  // change. A suppressed kind becomes a silent change, which needs no question.
  if (IsSuppressedInNavigation(why.GetKind(), why.GetResults())) why.SetKind(kConstraintSilentChange);
  return true;
}

// Forced rules come first, and normal rules are consulted only when those found nothing, so a
// forced result is not mixed with normal ones.
bool CCstHandler::CheckChange(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                              CWhyCstInfo& why, bool clear) {
  CollectConflicts(devmode, size, feature, option, why, true, clear);
  if (why.GetKind() != kConstraintNone) return true;
  return CollectConflicts(devmode, size, feature, option, why, false, clear);
}

// Runs both rule sets whatever the first one finds, unlike CheckChange, so that `why` and the
// switch log cover both.
bool CCstHandler::CheckChangeWithLog(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                     const std::string& option, CWhyCstInfo& why) {
  CMacroSwitchMap log;
  model_->SetMacroSwitchMap(&log);
  CollectConflicts(devmode, size, feature, option, why, true, true);
  CollectConflicts(devmode, size, feature, option, why, false, true);
  // The log is a local object, so it must be detached before returning or the model would keep a
  // pointer to a dead one.
  model_->SetMacroSwitchMap(nullptr);
  return true;
}

// ---------------------------------------------------------------------------
// Solutions
// ---------------------------------------------------------------------------

bool CCstHandler::SolveRecursive(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                                 bool forced, int depth) {
  // The request is depth 0 and follow-on changes may reach depth 19; a call at depth 20 fails, and
  // that failure passes up through every level. This ends chains in which rules keep changing each
  // other's options.
  if (depth >= kMaxSolveDepth) return false;
  std::string current;
  // A follow-on change that is already in effect needs no further work, which also ends harmless
  // cycles: if A asks for B and B asks for the same A, the second A stops here. Depth 0 is exempt,
  // so the starting change is always checked.
  if (depth > 0 && SUCCEEDED(model_->GetOption(feature, current)) && current == option) return true;
  CWhyCstInfo why;
  CollectConflicts(devmode, size, feature, option, why, forced, false);
  if (!IsSelectableKind(why.GetKind())) return false;
  // CollectConflicts put the earlier option back, so the accepted one is set again. It must be
  // pending before the recursion, so that the follow-on checks see it.
  model_->SetOption(feature, option);
  if (IsChangeKind(why.GetKind())) {
    // The first follow-on change that fails ends the walk. Options accepted up to then stay
    // pending; FindSolutions clears them at its end.
    for (const CWhyCstInfo::Record& result : why.GetResults()) {
      if (!SolveRecursive(devmode, size, result.feature, result.option, forced, depth + 1)) return false;
    }
  }
  return true;
}

void CCstHandler::TakePending(CFinalSolutionsInfo& solutions) {
  for (const auto& [feature, option] : model_->GetPendingOptions()) solutions.SetSolution(feature, option);
}

// Searches in two passes, normal rules first and then forced rules over what the first pass found.
// Success means that the requested option is still among the solutions afterwards. If the first
// pass fails, `solutions` is left as it came in.
bool CCstHandler::FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                                CFinalSolutionsInfo& solutions) {
  model_->ClearOptions();
  bool solved = SolveRecursive(devmode, size, feature, option, false, 0);
  if (solved) {
    TakePending(solutions);
    solved = solutions.Contains(feature, option);
  }
  if (solved) {
    // The forced rules on every change found, the requested one evaluated
    // anew.
    model_->RemoveOption(feature);
    const std::vector<CFinalSolutionsInfo::Solution> found = solutions.GetSolutions();
    // Depth 0 makes each change go through the forced rules although most are already pending. The
    // results are not looked at here. A refused request leaves its feature pending with the option
    // it had before, which is what TakePending then picks up.
    for (const auto& [f, o] : found) SolveRecursive(devmode, size, f, o, true, 0);
    TakePending(solutions);
    // Asked again because the forced rules may have refused the request or moved its feature to
    // another option.
    solved = solutions.Contains(feature, option);
  }
  // Leaves no trial options behind, found or not, so later checks start from the manager's own
  // settings.
  model_->ClearOptions();
  return solved;
}

// ---------------------------------------------------------------------------
// Macros
// ---------------------------------------------------------------------------

bool CCstHandler::EvaluateMacro(const std::string& expression, const std::string& feature,
                                std::vector<std::string>& out) {
  // Uses the handler's own model, so options pending at the time of the call influence which case
  // a macro takes.
  return EvaluateMacroInto(access_.get(), model_.get(), expression, feature, out);
}

}  // namespace Qvpf
