/*
 * Carries a setting change out and then runs the poster check on it, and drives two booklet
 * controls. The handler checks a change and returns an action that keeps a plain pointer back to
 * it, so the handler must outlive the action. Executing the action makes the change first and
 * calls the handler's PosterCheck last. The booklet controls work on their settings through the
 * data manager.
 */
#include "ui/dialogcontrols/poster_controls.h"

#include "common/text_fill.h"
#include "constraints/cst_message.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/user.h"
#include "platform/window.h"

namespace Qvpf {

std::unique_ptr<CConstraintAction> CCstHandler_Poster::CreateAction(const std::string& feature,
                                                                    const std::string& option, CWhyCstInfo& why) {
  // Called for what it writes into why: the kind is read from there for the new action, so the
  // check must come first.
  CheckChangeAndClear(nullptr, 0, feature, option, why);
  return std::make_unique<CConstraintAction_Poster>(why.GetKind(), this);
}

bool CCstHandler_Poster::PosterCheck(const std::string& feature, const std::string& option) {
  CCstPosterChecker checker(dataMgr, window);
  if (!checker.SaveState(feature, option)) return false;
  checker.NotifyChanges(feature, option);
  return true;
}

bool CConstraintAction_Poster::Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* model,
                                       CWhyCstInfo& why, ICstHandler* handler, CCstMessageCreator* creator) {
  // With no conflicts and no results nothing else has to change, so the option is set directly;
  // otherwise the kind's ordinary action does the work, and getting no action counts as failure.
  if (why.GetConflicts().empty() && why.GetResults().empty()) {
    if (!model || FAILED(model->SetOptionString(feature, option))) return false;
  } else {
    const std::unique_ptr<CConstraintAction> action = CreateConstraintAction(GetKind());
    if (!action || !action->Execute(feature, option, model, why, handler, creator)) return false;
  }
  return !poster || poster->PosterCheck(feature, option);
}

LRESULT CStaticText_CenterMarginInfo::Update(CMsgInfo&) {
  if (!dspInfo) return 1;
  GetDisplayFlags();
  std::u16string text;
  std::string limit;
  // When the limit cannot be read the text stays empty, which clears the window.
  if (dataMgr->GetCurrentOption("MaxBookletNumber", limit) == S_OK) {
    std::u16string pattern;
    std::u16string limit_name;
    dataMgr->GetFeatureDisplayNameW("CenterMarginInfo", pattern);
    dataMgr->GetOptionDisplayNameW("MaxBookletNumber", limit, limit_name);
    text = FillTextInserts(pattern, {limit_name});
  }
  if (HWND window = GetTextWindow()) SetWindowTextW(window, text.c_str());
  ApplyDisplayState();
  return 1;
}

std::u16string CSpinEditBox_SheetsPerSubsets::GetDisplayText() {
  SetSuffixStringId(0);
  return Base::GetDisplayText();
}

LRESULT CSpinEditBox_SheetsPerSubsets::CommitText(CMsgInfo& message) {
  // Read before the base commit, which may replace the stored number; a refusal needs the old one.
  std::u16string previous;
  const bool known = dataMgr && dataMgr->GetCurrentOptionW("SheetsPerSubsets", previous) == S_OK;
  const LRESULT result = Base::CommitText(message);
  if (!CheckSheetsPerSubsets(dataMgr)) return result;
  std::string sheets;
  dataMgr->GetCurrentOption("SheetsPerSubsets", sheets);
  const FeatureOptionPairs conflicts = {{"SheetsPerSubsets", sheets},
                                        {"PageLayout", "Booklet"},
                                        {"Divide", "CustomSubsets"},
                                        {"BookletFinishing", "FoldAndStaple"}};
  const FeatureOptionPairs solutions = {{"BookletFinishing", "Off"}, {"FoldingType", "Off"}};
  CCstMessage_08 question(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  if (question.ShowFor("SheetsPerSubsets", sheets, conflicts, solutions)) {
    dataMgr->SetCurrentOption("BookletFinishing", "Off");
    dataMgr->SetCurrentOption("FoldingType", "Off");
    // Posted rather than sent, so it is handled after this commit has returned.
    if (dialogWindow) PostMessageW(dialogWindow, WM_APP + 1, 0, 0);
  } else if (known) {
    // Only a number that could be read is put back, in the box and in the setting so that the two
    // agree.
    if (controlWindow) SetWindowTextW(controlWindow, previous.c_str());
    dataMgr->SetCurrentOptionW("SheetsPerSubsets", previous);
  }
  return result;
}

}  // namespace Qvpf
