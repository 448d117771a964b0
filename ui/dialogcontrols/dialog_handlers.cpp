/*
 * Answers constraint questions for booklet controls by asking the wrapped handler first and adding
 * a sheet-limit or dimming rule to its answer. A requested change meets CheckChangeAndClear, which
 * sets how it is asked, and FindSolutions, which proposes the lowered sheet count; both consult
 * the subclass's IsOverLimit, so they apply the same rule. The unit handlers only raise the
 * constraint kind. The rules read the current settings through the data manager given at
 * construction.
 */
#include "ui/dialogcontrols/dialog_handlers.h"

#include <algorithm>
#include <climits>

#include "constraints/cst_info.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"
#include "ui/dialogcontrols/separator_controls.h"

namespace Qvpf {
namespace {

// Raised by the constructor and lowered by the destructor; copying is deleted, so no handler
// escapes the count.
std::atomic<int> g_live{0};

}  // namespace

CCstHandler_Dialog::CCstHandler_Dialog(ICstHandler* handler, IDataMgr* data_mgr)
    : CCstHandler_Override(handler), dataMgr(data_mgr) {
  ++g_live;
}

CCstHandler_Dialog::~CCstHandler_Dialog() { --g_live; }

int CCstHandler_Dialog::LiveCount() { return g_live.load(); }

// --- Booklet creation ---------------------------------------------------------

namespace {

// A null data manager counts as no match, which lets the rules below use this test as their null
// guard.
bool Is(IDataMgr* data_mgr, const char* feature, const char* option) {
  return data_mgr && IsCurrentOption(data_mgr, feature, option);
}

// The current subsets hold more sheets than the limit.
bool SheetsOverLimit(IDataMgr* data_mgr) {
  // Needs a non-null data manager; the callers test a setting with Is first. Reaching the limit is
  // allowed: with a limit of 15, 15 sheets pass and 16 are over. A count that cannot be read is
  // not over.
  int sheets = 0;
  return data_mgr->GetCurrentOptionInt("SheetsPerSubsets", sheets) == S_OK && MaxBookletNumber(data_mgr) < sheets;
}

}  // namespace

int MaxBookletNumber(IDataMgr* data_mgr) {
  long limit = 0;
  // No int exceeds INT_MAX, so without a limit SheetsOverLimit is false and FindSolutions never
  // proposes this value.
  if (!GetBookletSheetLimit(data_mgr, limit)) return INT_MAX;
  return static_cast<int>(limit);
}

bool CheckSheetsPerSubsets(IDataMgr* data_mgr) {
  return Is(data_mgr, "PageLayout", "Booklet") && Is(data_mgr, "Divide", "CustomSubsets") &&
         Is(data_mgr, "BookletFinishing", "FoldAndStaple") && SheetsOverLimit(data_mgr);
}

bool CCstHandler_SubsetLimit::CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                  const std::string& option, CWhyCstInfo& why) {
  if (!CCstHandler_Dialog::CheckChangeAndClear(devmode, size, feature, option, why)) return false;
  if (IsOverLimit(feature, option)) MarkOverLimit(why);
  return true;
}

bool CCstHandler_SubsetLimit::FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                            const std::string& option, CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Dialog::FindSolutions(devmode, size, feature, option, solutions)) return false;
  // The limit replaces the count: 20 sheets against a limit of 15 give the solution "15".
  if (IsOverLimit(feature, option))
    solutions.SetSolution("SheetsPerSubsets", std::to_string(MaxBookletNumber(dataMgr)));
  return true;
}

void CCstHandler_SubsetLimit::MarkOverLimit(CWhyCstInfo& why) { why.SetKind(kConstraintSilentChange); }

bool CCstHandler_Divide::IsOverLimit(const std::string& feature, const std::string& option) {
  // The requested change is judged from the arguments, the other conditions from the current
  // settings, since a change being asked about need not be current.
  return feature == "Divide" && option == "CustomSubsets" && Is(dataMgr, "PageLayout", "Booklet") &&
         Is(dataMgr, "BookletFinishing", "FoldAndStaple") && SheetsOverLimit(dataMgr);
}

void CCstHandler_Divide::MarkOverLimit(CWhyCstInfo& why) {
  // A null data manager also takes this branch, so the direct read further down needs no test of
  // its own.
  if (!Is(dataMgr, "PDLKind", "PLW")) {
    CCstHandler_SubsetLimit::MarkOverLimit(why);
    return;
  }
  // The question names the settings that make the change too large.
  why.SetKind(kConstraintSelectionChange);
  std::string sheets;
  // A count that cannot be read is named as empty text, so the question still lists its four
  // settings.
  if (dataMgr->GetCurrentOption("SheetsPerSubsets", sheets) != S_OK) sheets.clear();
  why.AddConflict("SheetsPerSubsets", sheets, kConstraintNone);
  why.AddConflict("PageLayout", "Booklet", kConstraintNone);
  why.AddConflict("Divide", "CustomSubsets", kConstraintNone);
  why.AddConflict("BookletFinishing", "FoldAndStaple", kConstraintNone);
}

bool CCstHandler_BookletFinishing::IsOverLimit(const std::string& feature, const std::string& option) {
  return Is(dataMgr, "PDLKind", "PS") && feature == "BookletFinishing" && option == "FoldAndStaple" &&
         Is(dataMgr, "PageLayout", "Booklet") && Is(dataMgr, "Divide", "CustomSubsets") && SheetsOverLimit(dataMgr);
}

int CCstHandler_BookletUnitsGroup::GetConstraintKind(const char* feature) {
  const int kind = CCstHandler_Dialog::GetConstraintKind(feature);
  if (Is(dataMgr, "PageLayout", "Booklet")) return kind;
  // The larger number wins: a kind above the dim-out is kept, a lower one is raised to it.
  return std::max(kind, kConstraintDimout);
}

int CCstHandler_BookletUnitsText::GetConstraintKind(const char* feature) {
  const int kind = CCstHandler_Dialog::GetConstraintKind(feature);
  if (!Is(dataMgr, "CenterMargin", "Off")) return kind;
  return std::max(kind, kConstraintDimout);
}

}  // namespace Qvpf
