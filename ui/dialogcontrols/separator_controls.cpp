/*
 * Handles a list of separator pages, kept in numbered settings but edited as one text, and the
 * limits on folding types. Text typed by the user is parsed, sorted and written one page per
 * setting; for display the settings are joined again with commas. The folding handler decides when
 * a group title is dimmed and lowers the sheets per subset when fold-and-staple cannot take them.
 * Its check and its solutions share one test, so that they agree.
 */
#include "ui/dialogcontrols/separator_controls.h"

#include <algorithm>
#include <cstdio>

#include "constraints/cst_info.h"
#include "constraints/cst_numbered_messages.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "ui/shell/commands/ui_command.h"

namespace Qvpf {

// --- Separator page list ------------------------------------------------------

const std::vector<std::string>& SeparatorLocationSettings() {
  // Built once, on first use, and never deleted, so the returned reference stays valid until the
  // program ends. The names run from "SeparatorLocation01" upward, and their order is the order of
  // the pages.
  static const std::vector<std::string>* names = [] {
    auto* list = new std::vector<std::string>;
    for (int i = 1; i <= kMaxSeparatorLocations; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "SeparatorLocation%02d", i);
      list->push_back(name);
    }
    return list;
  }();
  return *names;
}

std::u16string JoinSeparatorLocations(const std::vector<std::string>& settings, IDataMgr* data_mgr) {
  std::u16string joined;
  if (!data_mgr) return joined;
  for (const std::string& name : settings) {
    int value = 0;
    // A setting of 0 means an unused place and is skipped like one that cannot be read: 3, 0, 7
    // gives "3,7".
    if (data_mgr->GetCurrentOptionInt(name.c_str(), value) != S_OK || value == 0) continue;
    if (!joined.empty()) joined += u',';
    const std::string digits = std::to_string(value);
    joined.append(digits.begin(), digits.end());
  }
  return joined;
}

void ShowSeparatorListMessage(IDataMgr* data_mgr, HWND parent, int code) {
  if (code == kSeparatorListValid) return;
  if (code == kSeparatorListTooMany) {
    CCstMessage_70 message(data_mgr, StringLibraryName(data_mgr), parent);
    message.Show();
    return;
  }
  // Every code other than valid and too many gets this message.
  CCstMessage_68 message(data_mgr, StringLibraryName(data_mgr), parent);
  message.Show();
}

CDspInfo_SeparatorLocations::CDspInfo_SeparatorLocations(IDataMgr* data_mgr, CEditBox_SeparatorLocations* edit_box)
    : CDspInfo_Text(data_mgr, nullptr), settingNames(SeparatorLocationSettings()), editBox(edit_box) {}

bool CDspInfo_SeparatorLocations::UpdateValue() {
  const std::u16string joined = JoinSeparatorLocations(settingNames, dataMgr);
  // A text the user is typing stays; otherwise the field shows the stored
  // list (sorted after a commit, the defaults after Defaults).
  HWND field = editBox ? editBox->GetControlWindow() : nullptr;
  // Focus alone does not protect the field: when its text is empty, the stored list is filled in
  // even while the user is in it.
  if (field && GetFocus() == field && !limits.text.empty()) return false;
  if (limits.text == joined) return false;
  limits.text = joined;
  return true;
}

// Parses before it writes, so an invalid text returns false with all the settings unchanged.
bool CDspInfo_SeparatorLocations::Apply() {
  std::vector<long> pages;
  if (ParseSeparatorLocations(limits.text, pages) != kSeparatorListValid) return false;
  std::sort(pages.begin(), pages.end());
  for (std::size_t i = 0; i < settingNames.size(); ++i) {
    // Places beyond the list are set to 0, or pages of a longer earlier list would remain. Pages 9
    // and 3 are stored as 3, 9, 0 and so on.
    dataMgr->SetCurrentOptionInt(settingNames[i].c_str(), i < pages.size() ? static_cast<int>(pages[i]) : 0);
  }
  return true;
}

bool CEditBox_SeparatorLocations::Initialize(CToolTip* tooltip) {
  // A second call keeps the display information that was already made.
  if (HasDspInfo()) return true;
  if (!dataMgr) return false;
  dspInfo = std::make_unique<CDspInfo_SeparatorLocations>(dataMgr, this);
  if (tooltip && controlWindow) tooltip->AddTool(controlWindow);
  if (!IsAvailable()) {
    SetDisplayState(kStateHidden, nullptr);
    return false;
  }
  return true;
}

// Shared by Validate and CommitText. A valid text is stored and remembered as accepted; for any
// other the stored list returns to the field, the user is told why and the focus goes back there.
bool CEditBox_SeparatorLocations::ApplyOrRefuse(const std::u16string& text) {
  std::vector<long> pages;
  const int code = ParseSeparatorLocations(text, pages);
  if (code == kSeparatorListValid) {
    // The text must be set before Apply, which takes no argument and parses the text held by the
    // display information.
    dspInfo->SetText(text);
    dspInfo->Apply();
    lastAcceptedText = text;
    return true;
  }
  const std::u16string stored = JoinSeparatorLocations(SeparatorLocationSettings(), dataMgr);
  dspInfo->SetText(stored);
  SetDlgItemTextW(dialogWindow, controlId, stored.c_str());
  // The message box and SetFocus both move the focus; busy is set for just that span.
  busy = true;
  ShowSeparatorListMessage(dataMgr, dialogWindow, code);
  if (controlWindow) SetFocus(controlWindow);
  busy = false;
  return false;
}

bool CEditBox_SeparatorLocations::Validate() {
  // A field that is not in the normal state cannot be corrected by the user, so it does not hold
  // up validation.
  if (!dspInfo || dspInfo->GetState() != kStateNormal) return true;
  return ApplyOrRefuse(ReadText());
}

LRESULT CEditBox_SeparatorLocations::CommitText(CMsgInfo& message) {
  if (!dspInfo || !IsCheckWanted(&message)) return 1;
  // The refresh is posted only for an accepted list; a refusal has already put the stored list
  // back in the field.
  if (ApplyOrRefuse(dspInfo->GetText())) message.PostRefresh();
  return 1;
}

// --- Transparency separators ------------------------------------------------

void CButton_TransparencySeparators_Default::RestoreDefaults() {
  CUICmd_Default_TransparencySeparators(dataMgr, SheetKind(), displayLayoutName).Execute();
}

// --- Folding ----------------------------------------------------------------------

namespace {

struct FoldingGroup {
  const char* title;
  const char* types[2];
};
constexpr FoldingGroup kFoldingGroups[] = {
    {"BiFoldSingleTitle", {"BiFoldSingleInside", "BiFoldSingleOutside"}},
    {"BiFoldMultipleTitle", {"BiFoldMutiple", "BiFoldAndStapleMultiple"}},
    {"CTriFoldSingleTitle", {"CTriFoldSingleInside", "CTriFoldSingleOutside"}},
    {"ZTriFoldSingleTitle", {"ZTriFoldSingleInside", "ZTriFoldSingleOutside"}},
};

// False also when the manager is null or the setting cannot be read, so a failed read counts as no
// match.
bool Is(IDataMgr* data_mgr, const char* feature, const char* value) {
  std::string current;
  return data_mgr && data_mgr->GetCurrentOption(feature, current) == S_OK && current == value;
}

}  // namespace

// Takes the number after the last underscore, or the whole option without one: "Max_15" would give
// 15. On false, limit is left untouched.
bool GetBookletSheetLimit(IDataMgr* data_mgr, long& limit) {
  std::string option;
  if (!data_mgr || data_mgr->GetCurrentOption("MaxBookletNumber", option) != S_OK) return false;
  const std::size_t underscore = option.rfind('_');
  const std::string digits = underscore == std::string::npos ? option : option.substr(underscore + 1);
  // Nine digits at most keep std::stol in range even where long has 32 bits; the test also rules
  // out empty and non-numeric text, on which it would throw.
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  limit = std::stol(digits);
  return true;
}

// A group title is dimmed only when both of its folding types are. A type missing from the list
// counts as not dimmed, and features that are not titles go to the base class.
int CCstHandler_FoldingType::GetConstraintKind(const char* feature) {
  const std::string name = feature ? feature : "";
  for (const FoldingGroup& group : kFoldingGroups) {
    if (name != group.title) continue;
    ICstHandler* base = GetBaseHandler();
    CCstOptionsInfo info;
    if (!base || !base->GetOptionsInfo(nullptr, 0, "FoldingType", info)) return kConstraintNone;
    for (const char* type : group.types) {
      const auto& list = info.GetList();
      const auto it = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.option == type; });
      if (it == list.end() || it->state != kConstraintDimout) return kConstraintNone;
    }
    return kConstraintDimout;
  }
  return CCstHandler_Dialog::GetConstraintKind(feature);
}

// True only when each condition holds and the sheets exceed the limit: with a limit of 15, 15
// sheets pass and 16 do not. The limit is handed out only on true.
bool CCstHandler_FoldingType::IsSubsetLimitExceeded(const std::string& feature, const std::string& option,
                                                    long& limit) {
  if (!Is(dataMgr, "PDLKind", "PS")) return false;
  if (feature != "FoldingType" || option != "BiFoldAndStapleMultiple") return false;
  if (!Is(dataMgr, "PageLayout", "Booklet") || !Is(dataMgr, "Divide", "CustomSubsets")) return false;
  long sheet_limit = 0;
  int sheets = 0;
  if (!GetBookletSheetLimit(dataMgr, sheet_limit)) return false;
  if (dataMgr->GetCurrentOptionInt("SheetsPerSubsets", sheets) != S_OK || sheet_limit >= sheets) return false;
  limit = sheet_limit;
  return true;
}

bool CCstHandler_FoldingType::CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                  const std::string& option, CWhyCstInfo& why) {
  if (!CCstHandler_Dialog::CheckChangeAndClear(devmode, size, feature, option, why)) return false;
  long limit = 0;
  if (IsSubsetLimitExceeded(feature, option, limit)) {
    // The kind is only ever raised, so a more serious kind found by the base check is kept.
    if (why.GetKind() < kConstraintSilentChange) why.SetKind(kConstraintSilentChange);
    why.AddResult("SheetsPerSubsets", std::to_string(limit), kConstraintSilentChange);
  }
  return true;
}

bool CCstHandler_FoldingType::FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                            const std::string& option, CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Dialog::FindSolutions(devmode, size, feature, option, solutions)) return false;
  long limit = 0;
  // Offers the same lowered number that CheckChangeAndClear lists as a result, so the change
  // announced is the change made.
  if (IsSubsetLimitExceeded(feature, option, limit)) solutions.SetSolution("SheetsPerSubsets", std::to_string(limit));
  return true;
}

}  // namespace Qvpf
