/*
 * Runs the commands behind the driver's settings dialogs and property sheets, and puts features
 * back to their defaults. The opening commands take a snapshot of the settings, show the window
 * and, on cancel, restore the snapshot; dialog subclasses then tidy up settings that depend on
 * what was entered. The default commands build a feature list from a page's layout or from the
 * whole description, cut it down with attribute filters, and reset what remains through the data
 * manager, with or without solving constraints. The top-level layout names are cached for the
 * process and shared by the page commands until they are reset.
 */
#include "ui/shell/commands/ui_command.h"

#include <algorithm>
#include <list>
#include <set>

#include "common/code_page_conversion.h"
#include "common/number_text.h"
#include "constraints/cst_info.h"
#include "devmodel/device_description.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/layer.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"
#include "settings/rule_helpers.h"
#include "ui/shell/display/dsp_dlg.h"
#include "ui/specialpages/sp_display_info.h"

namespace Qvpf {
namespace {

// The commands' trace lines go to the debug trace formatter, which writes
// nothing in this build.
void TraceCommand(const char16_t*) {}

constexpr char16_t kTraceOpenDlg[] = u"UICommand:CUICmd_OpenDialog::Execute entry.\n";
constexpr char16_t kTraceOpenSheet[] = u"UICommand:CUICmd_OpenPropSheet::Execute entry.\n";
constexpr char16_t kTraceBackup[] = u"UICommand:CUICmd_SettingsBackup::Execute entry.\n";
constexpr char16_t kTraceCancel[] = u"UICommand:m_pDlg->Open() returned IDCANCEL.\n";
constexpr char16_t kTraceOk[] = u"UICommand:m_pDlg->Open() returned IDOK.\n";

// The extra features that a layout's page defaults reset besides its items'.
const std::map<std::string, std::vector<std::string>>& ExtraLayoutFeatures() {
  // Built on first use and never deleted, so the returned reference stays valid through static
  // destruction.
  static const auto* table = [] {
    auto* map = new std::map<std::string, std::vector<std::string>>;
    std::vector<std::string>& separators = (*map)["DLG_D008_SeparatorsCovers"];
    for (int i = 1; i <= 20; ++i) {
      // Numbers below ten get a leading zero: 3 gives "SeparatorLocation03", 12 gives
      // "SeparatorLocation12".
      separators.push_back(std::string("SeparatorLocation") + (i < 10 ? "0" : "") + std::to_string(i));
    }
    (*map)["DLG_D026_EditWatermark"] = {"wmLogfont", "wmColor"};
    (*map)["TAB_T014_WatermarkForm"] = {"wmName"};
    return map;
  }();
  return *table;
}

// Features that resetting every setting leaves alone.
constexpr const char* kKeptByDefaultAll[] = {"DecimalComma",      "IsEnableChangeHF",      "IsIEProtectedProcess",
                                             "CapsPapersChanged", "CapsInputBinsChanged",  "CapsExtentChanged",
                                             "CapsOtherChanged",  "CapsbilitiesNotDefault"};

// The top-level layout names of both sheets, filled on first use.
struct TopLevelNames {
  // Kept apart from the set so that a query that found no names still counts as done.
  bool filled = false;
  std::set<std::string> names;
};
TopLevelNames& TopLevels() {
  static TopLevelNames* names = new TopLevelNames;
  return *names;
}
// The cached names come from one data manager's layout but outlive it, so a platform reset has to
// drop them.
const plat::ResetRegistration kTopLevelsReset("ui.commands.top_levels", plat::ResetRank::kCaches,
                                              [] { ResetTopLevelLayoutNames(); });

// Erases in place and keeps the order of the remaining features, which is also the order they are
// reset in.
template <class Pred>
void RemoveIf(FeatureList& features, Pred pred) {
  features.erase(std::remove_if(features.begin(), features.end(), pred), features.end());
}

// Takes out one occurrence at most; a duplicate further on would stay in the list.
void RemoveFirst(FeatureList& features, const std::string& feature) {
  auto it = std::find(features.begin(), features.end(), feature);
  if (it != features.end()) features.erase(it);
}

// Keeps first-seen order, so a feature bound to several controls is listed, and reset, once.
void AppendMissing(FeatureList& features, const std::string& feature) {
  if (std::find(features.begin(), features.end(), feature) == features.end()) features.push_back(feature);
}

}  // namespace

// Both parts must go: the next fill inserts into the set, so names left behind would mix with the
// new ones.
void ResetTopLevelLayoutNames() {
  TopLevels().filled = false;
  TopLevels().names.clear();
}

CUICommand::~CUICommand() = default;

// ---------------------------------------------------------------------------
// Settings backup and the dialog commands

int CUICmd_SettingsBackup::Execute() {
  TraceCommand(kTraceBackup);
  // Replaces an earlier snapshot. Without a data manager it is null, and Restore then does
  // nothing.
  snapshot_ = data_mgr_ ? data_mgr_->GetCurrentSettings() : nullptr;
  return 1;
}

int CUICmd_SettingsBackup::Restore() {
  if (data_mgr_ && snapshot_) data_mgr_->ApplySettings(*snapshot_);
  return 1;
}

int CUICmd_OpenDlg::Execute() { return RunDialog(true); }

// Returns the dialog's answer, or 0 when there is no dialog. The snapshot must be taken before
// Open, since the dialog may change settings while it is up.
int CUICmd_OpenDlg::RunDialog(bool trace) {
  if (trace) TraceCommand(kTraceOpenDlg);
  if (!dialog_) return 0;
  backup_.Execute();
  const INT_PTR answer = dialog_->Open();
  if (answer == IDCANCEL) {
    if (trace) TraceCommand(kTraceCancel);
    backup_.Restore();
    // Runs after the restore, so the subclasses judge the settings as they were before the dialog
    // opened, not what was typed and then cancelled.
    AfterCancel();
  } else if (trace) {
    TraceCommand(kTraceOk);
  }
  // Reached on cancel and on OK alike, so no snapshot is carried over to the next run.
  backup_.Discard();
  return static_cast<int>(answer);
}

// Falls back to normal printing when the cancelled dialog leaves its job type without the entry it
// needs. If "SecurePrintUserID" held a text before the secure print dialog opened, the job type
// stays; if it was empty, "JobType" becomes "NormalPrint".
void CUICmd_OpenDlg_JobType::AfterCancel() {
  const char* entry = nullptr;
  if (dialog_name_ == "DLG_D047_CreateBackgroundForm") entry = "FormName";
  if (dialog_name_ == "DLG_D002_SecurePrint" || dialog_name_ == "DLG_D003_SamplePrint") entry = "SecurePrintUserID";
  std::u16string value;
  // For a dialog named in neither test, entry stays null and value stays empty, so the job type
  // falls back to "NormalPrint". A failed read counts as empty too.
  if (entry && data_mgr_->GetCurrentOptionW(entry, value) != S_OK) value.clear();
  if (value.empty()) data_mgr_->SetCurrentOption("JobType", "NormalPrint");
}

void CUICmd_OpenDlg_CustomPaperSize::AfterCancel() {
  ICstHandler* handler = data_mgr_->GetConstraintHandler();
  std::string paper;
  if (data_mgr_->GetCurrentOption("PaperSize", paper) == S_OK) {
    std::vector<std::string> type;
    std::vector<std::string> defaults;
    if (data_mgr_->GetOptionAttribute("PaperSize", paper, "FormPaperType", type) == S_OK && !type.empty()) {
      DWORD number = 0;
      if (ParseUnsigned(type.front(), &number) && (number == 1 || number == 2) &&
          data_mgr_->GetFeatureAttribute("PaperSize", "DefaultOption", defaults) == S_OK && !defaults.empty()) {
        // For form paper types 1 and 2 the default paper is set first, so the interactive change
        // below starts from the default option and leads back to the paper read above.
        data_mgr_->SetCurrentOption("PaperSize", defaults.front());
      }
    }
    // When the interactive change reports failure, the paper is written directly, so the default
    // set above does not remain in its place.
    if (!data_mgr_->ChangeOptionInteractive("PaperSize", paper, handler, parent_)) {
      data_mgr_->SetCurrentOption("PaperSize", paper);
    }
  }
  // Raises the flag through the interactive path, then lowers it with a plain write, so it ends as
  // "False" whatever the first call returned.
  data_mgr_->ChangeOptionInteractive("IsCustomDlgReadyToClose", "True", handler, parent_);
  data_mgr_->SetCurrentOption("IsCustomDlgReadyToClose", "False");
  std::string output;
  // Read here and not at the top, because the steps above may have changed the output size.
  if (data_mgr_->GetCurrentOption("OutputPaperSize", output) == S_OK) {
    data_mgr_->ChangeOptionInteractive("OutputPaperSize", output, handler, parent_);
  }
}

void CUICmd_OpenDlg_EmailJobConfirmation::AfterCancel() {
  std::u16string address;
  if (data_mgr_->GetCurrentOptionW("EMailAddress", address) != S_OK) address.clear();
  // Goes through the constraint solutions, so settings tied to "MailNotify" change along with it.
  // If none are found, nothing is written.
  if (address.empty()) ApplyFinalSolutions(data_mgr_, "MailNotify", "Off");
}

void CUICmd_OpenDlg_SpecifyURL::AfterCancel() {
  std::u16string url;
  if (data_mgr_->GetCurrentOptionW("SpecifyURL", url) != S_OK) url.clear();
  if (url.empty()) ApplyFinalSolutions(data_mgr_, "LaunchWebBrowser", "Off");
}

int CUICmd_OpenPropSheet::Execute() {
  TraceCommand(kTraceOpenSheet);
  if (!sheet_) return 0;
  backup_.Execute();
  std::vector<std::string> action;
  // The start page must be chosen before Open. An action attribute without exactly three parts is
  // ignored, and the sheet opens without a page being asked for.
  if (data_mgr_ && data_mgr_->GetFeatureAttribute(feature_, "*Action:", action) == S_OK && action.size() == 3) {
    sheet_->FindStartPage(action[2]);
  }
  const INT_PTR answer = sheet_->Open();
  if (answer == IDCANCEL) {
    TraceCommand(kTraceCancel);
    backup_.Restore();
  } else {
    TraceCommand(kTraceOk);
  }
  backup_.Discard();
  return static_cast<int>(answer);
}

// Returns false, with no setting changed, when there is no data manager or no solution. The
// requested option is itself written only if the solutions contain it.
bool ApplyFinalSolutions(IDataMgr* data_mgr, const std::string& feature, const std::string& option) {
  CFinalSolutionsInfo solutions;
  if (!data_mgr || !data_mgr->FindFinalSolutions(nullptr, 0, feature, option, solutions)) return false;
  for (const auto& [name, value] : solutions.GetSolutions()) data_mgr->SetCurrentOption(name, value);
  return true;
}

// ---------------------------------------------------------------------------
// Feature filters

const std::vector<std::string>& HeaderFooterFeatures() {
  static const auto* list = new std::vector<std::string>{
      "HFUserNameToPrint", "HFUserIDToPrint",    "HFDocNameToPrint", "HFPageNumberToPrint", "HFDateToPrint",
      "HFTimeToPrint",     "HFUserNamePosition", "HFUserIDPosition", "HFDocNamePosition",   "HFPageNumberPosition",
      "HFDatePosition",    "HFTimePosition",     "HFFont",           "HFFontSize",          "HFFontBold",
      "HFFontItalic",      "HFFontColor"};
  return *list;
}

// On failure value is left untouched. A null data manager, a failed query and an empty attribute
// all count as "no value", which lets the filters below treat them alike.
bool CUICmd_DefaultBase::FirstValue(const std::string& feature, const std::string& attribute, std::string& value) {
  std::vector<std::string> values;
  if (!data_mgr_ || data_mgr_->GetFeatureAttribute(feature, attribute, values) != S_OK || values.empty()) return false;
  value = values.front();
  return true;
}

bool CUICmd_DefaultBase::IsInvocationFeature(const std::string& feature) {
  std::string value;
  return FirstValue(feature, "*InvocationFeature:", value) && value == "True";
}

// A keyword map of either kind is enough, whatever the OEM data type says. Without one, the
// feature needs an OEM data type other than "NODATA"; with neither attribute it is not stored.
bool CUICmd_DefaultBase::IsStoredFeature(const std::string& feature) {
  std::string value;
  if (FirstValue(feature, "*GPDKeywordMap:", value) || FirstValue(feature, "*PPDKeywordMap:", value)) return true;
  return FirstValue(feature, "*OEMDataType:", value) && value != "NODATA";
}

// Differs from IsStoredFeature in the excluded word: "NODATA" passes here, and "TEMPORARY" passes
// there.
bool CUICmd_DefaultBase::IsNonTemporaryFeature(const std::string& feature) {
  std::string value;
  if (FirstValue(feature, "*GPDKeywordMap:", value) || FirstValue(feature, "*PPDKeywordMap:", value)) return true;
  return FirstValue(feature, "*OEMDataType:", value) && value != "TEMPORARY";
}

bool CUICmd_DefaultBase::IsDataType(const std::string& feature, const char* word) {
  std::vector<std::string> values;
  if (!data_mgr_ || data_mgr_->GetFeatureAttribute(feature, "*DataType:", values) != S_OK || values.empty()) {
    return false;
  }
  // The attribute may come as one text ("STR(64)") or already cut.
  std::vector<std::string> words;
  IDeviceModelMgr* manager = data_mgr_->GetDeviceModelMgr();
  CDeviceDescription_PlugIn* description = manager ? manager->GetDescription() : nullptr;
  if (values.size() > 1) {
    words = values;
  } else if (description) {
    description->SplitValue(values.front().c_str(), words);
  } else {
    std::string piece;
    // The added space flushes the last piece. In "STR(64)" the "(" ends "STR" and the ")" ends
    // "64"; separators in a row add no empty words.
    for (char c : values.front() + " ") {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(' || c == ')' || c == ',') {
        if (!piece.empty()) words.push_back(piece);
        piece.clear();
      } else {
        piece.push_back(c);
      }
    }
  }
  // A type needs its word and at least one argument: "STR(64)" matches "STR", a bare "STR" does
  // not.
  return words.size() > 1 && words.front() == word;
}

bool CUICmd_DefaultBase::IsStringType(const std::string& feature) { return IsDataType(feature, "STR"); }
bool CUICmd_DefaultBase::IsByteType(const std::string& feature) { return IsDataType(feature, "BYTE"); }

void CUICmd_DefaultBase::RemoveInvocationFeatures(FeatureList& features) {
  RemoveIf(features, [this](const std::string& f) { return IsInvocationFeature(f); });
}

void CUICmd_DefaultBase::KeepStoredFeatures(FeatureList& features) {
  RemoveIf(features, [this](const std::string& f) { return !IsStoredFeature(f); });
}

void CUICmd_DefaultBase::KeepNonTemporaryFeatures(FeatureList& features) {
  RemoveIf(features, [this](const std::string& f) { return !IsNonTemporaryFeature(f); });
}

void CUICmd_DefaultBase::FilterBySheetKind(FeatureList& features) {
  RemoveIf(features, [this](const std::string& f) {
    std::string type;
    // A feature without the attribute counts as a document setting: it is kept for sheet kind 1
    // and dropped for any other kind.
    const bool printer_property = FirstValue(f, "*Featuretype:", type) && type == "PRINTER_PROPERTY";
    return sheet_kind_ == 1 ? printer_property : !printer_property;
  });
}

void CUICmd_DefaultBase::RemoveExternalFeatures(FeatureList& features) {
  RemoveIf(features, [this](const std::string& f) {
    std::string type;
    return FirstValue(f, "*OEMDataType:", type) && type == "EXTERNAL";
  });
}

void CUICmd_DefaultBase::AddSecurePrintPasscode(FeatureList& features) {
  // Appended without looking for a copy already in the list. Callers add it after the stored and
  // external filters, so those cannot take it out again.
  if (IsCurrentOption(data_mgr_, "SpecifySecurePrintUserID", "EnterName")) features.push_back("SecurePrintPasscode");
}

void CUICmd_DefaultBase::RemoveHeaderFooterFeatures(FeatureList& features) {
  std::string enabled;
  // The list is cut only when the option reads exactly "True"; a failed read leaves the header and
  // footer features in, to be reset with the rest.
  if (!data_mgr_ || data_mgr_->GetCurrentOption("IsEnableChangeHF", enabled) != S_OK || enabled != "True") return;
  for (const std::string& feature : HeaderFooterFeatures()) RemoveFirst(features, feature);
}

// ---------------------------------------------------------------------------
// Resetting

void CUICmd_DefaultBase::ResetFeatures(const FeatureList& features, bool constraints) {
  for (const std::string& feature : features) {
    if (feature == "SpecialPagesSummary") {
      CSP_ListViewDisplayInfo* list = GetSPDisplayInfo(GetSPDisplayInfoMap(), 0);
      // The list is loaded before it is emptied; if loading fails, the stored summary is left as
      // it is.
      if (list && list->LoadFromSummary(*data_mgr_)) {
        // The default is a job without special pages.
        list->DeleteAll();
        list->SetLastOperation(kSPOpDeletedAll);
        uint32_t size = 0;
        const BYTE* block = list->BuildSummaryBlock(size);
        // A null block leaves the stored summary unchanged.
        if (block) data_mgr_->SetCurrentValue("SpecialPagesSummary", block, size);
      }
    } else if (IsStringType(feature)) {
      ResetStringFeature(feature);
    } else {
      ResetFeature(feature, constraints);
    }
  }
}

void CUICmd_DefaultBase::ResetStringFeature(const std::string& feature) {
  std::string value;
  // A string feature without a default is set to empty text, whereas ResetFeature leaves a feature
  // without a default alone.
  const std::u16string text = FirstValue(feature, "DefaultOption", value) ? Utf8ToWide(value) : std::u16string();
  data_mgr_->SetCurrentOptionW(feature.c_str(), text);
}

void CUICmd_DefaultBase::ResetFeature(const std::string& feature, bool constraints) {
  std::string value;
  if (!FirstValue(feature, "DefaultOption", value)) return;
  std::string current;
  // Skipping a feature already at its default saves a needless solver run, which could move other
  // settings.
  if (data_mgr_->GetCurrentOption(feature, current) == S_OK && current == value) return;
  if (constraints) {
    // Solving may change other features as well, including some reset earlier in the same list.
    data_mgr_->SolveOptionChange(feature, value, data_mgr_->GetConstraintHandler());
  } else {
    data_mgr_->SetCurrentOption(feature, value);
  }
}

// ---------------------------------------------------------------------------
// Page defaults

void CUICmd_Default::CollectLayoutItems(const std::string& layout_name, FeatureList& items) {
  // The page itself comes first, so it is covered even when nothing below it is looked up.
  items.push_back(layout_name);
  if (IsCurrentOption(data_mgr_, "PDLKind", "PLW")) return;
  TopLevelNames& top = TopLevels();
  // Filled once from both sheets and then shared by later commands, whatever their data manager,
  // until ResetTopLevelLayoutNames runs.
  if (!top.filled) {
    for (const char* list : {"DOCPROP", "DEVPROP"}) {
      std::list<std::string> names;
      CLayoutQuery(data_mgr_).EnumTopLevels(list, names);
      top.names.insert(names.begin(), names.end());
    }
    top.filled = true;
  }
  // Descendants are added for top-level pages only; any other layout stands for itself.
  if (top.names.count(layout_name)) {
    std::list<std::string> below;
    CLayoutQuery(data_mgr_).EnumHierarchyDescendants(layout_name, below, false);
    items.insert(items.end(), below.begin(), below.end());
  }
  if (layout_name == "DLG_D036_AddInserts") {
    items.push_back("DLG_D039_SPAdvancedPaperSelection");
    items.push_back("MN_InsertSelectPaper");
  } else if (layout_name == "DLG_D037_AddExceptions") {
    items.push_back("DLG_D039_SPAdvancedPaperSelection");
    items.push_back("MN_ExceptionSelectPaper");
  }
}

void CUICmd_Default::CollectItemFeatures(const std::string& item, FeatureList& features) {
  std::list<std::string> children;
  // A name the layout does not know adds nothing.
  if (!CLayoutQuery(data_mgr_).EnumLayout(item, children, true)) return;
  for (const std::string& child : children) {
    const DWORD type = data_mgr_->GetLayoutTypeID(child);
    // Children of these layout types are walked in turn, and their own bound features are still
    // added afterwards. The walk ends only if such children never lead back to an item above them.
    if (type == 26 || type == 29 || type == 30) CollectItemFeatures(child, features);
    std::list<std::string> bound;
    data_mgr_->GetLayoutFeatures(child, bound);
    for (const std::string& feature : bound) AppendMissing(features, feature);
  }
  const auto& extra = ExtraLayoutFeatures();
  // Looked up at each level of the walk, so a nested item brings its extra features too, provided
  // the layout knows it.
  if (auto it = extra.find(item); it != extra.end()) {
    for (const std::string& feature : it->second) AppendMissing(features, feature);
  }
}

void CUICmd_Default::CollectLayoutFeatures(FeatureList& features) {
  FeatureList items;
  CollectLayoutItems(layout_name_, items);
  // The items share one list, so a feature found under several of them is still listed once.
  for (const std::string& item : items) CollectItemFeatures(item, features);
}

void CUICmd_Default::CollectFeatures(FeatureList& features) {
  CollectLayoutFeatures(features);
  FilterBySheetKind(features);
  KeepStoredFeatures(features);
  // Removes one occurrence per name, which is enough because the layout walk adds no duplicates.
  RemoveHeaderFooterFeatures(features);
}

// Appends to changed, so the caller must clear it between passes. Features without a default, or
// whose current value cannot be read, are passed over; a page reset therefore leaves a string
// feature without a default as it is.
int CUICmd_Default::CollectChangedFeatures(const FeatureList& features, FeatureList& changed) {
  int count = 0;
  for (const std::string& feature : features) {
    std::string value;
    std::string current;
    if (!FirstValue(feature, "DefaultOption", value)) continue;
    if (data_mgr_->GetCurrentOption(feature, current) != S_OK || current == value) continue;
    changed.push_back(feature);
    ++count;
  }
  return count;
}

int CUICmd_Default::Execute() {
  if (!data_mgr_) return 1;
  FeatureList features;
  CollectFeatures(features);
  FeatureList changed;
  // Solving one reset can move a feature that was already back at its default. If resetting B
  // shifts A, the second pass finds A changed and resets it again. Stopping after two passes keeps
  // rules that pull against each other from looping forever.
  for (int pass = 0; pass < 2; ++pass) {
    if (CollectChangedFeatures(features, changed) == 0) break;
    ResetFeatures(changed, true);
    changed.clear();
  }
  return 1;
}

void CUICmd_Default_TransparencySeparators::CollectFeatures(FeatureList& features) {
  CUICmd_Default::CollectFeatures(features);
  RemoveIf(features, [](const std::string& f) { return f == "OpenAdvancedPaperSelection"; });
}

void CUICmd_Default_PrintPosition::CollectFeatures(FeatureList& features) {
  CUICmd_Default::CollectFeatures(features);
  RemoveIf(features, [](const std::string& f) { return f == "PrintPositionBitmap"; });
}

void CUICmd_Default_FuncID1646::CollectFeatures(FeatureList& features) {
  CUICmd_Default::CollectFeatures(features);
  RemoveExternalFeatures(features);
}

void CUICmd_Default_PaperOutput::CollectFeatures(FeatureList& features) {
  CUICmd_Default_FuncID1646::CollectFeatures(features);
  // Added last, so the passcode is reset while the user ID is entered by name, even if the filters
  // would have dropped it.
  AddSecurePrintPasscode(features);
}

// ---------------------------------------------------------------------------
// All defaults

void CUICmd_DefaultBase::CollectSheetFeatures(FeatureList& features) {
  features.clear();
  // A failed query may leave part of the names behind; clearing them makes the reset touch none of
  // these features.
  if (data_mgr_->GetFeatureNames(features) != S_OK) features.clear();
  RemoveInvocationFeatures(features);
  KeepStoredFeatures(features);
  FilterBySheetKind(features);
  RemoveExternalFeatures(features);
}

void CUICmd_DefaultAll::CollectAllFeatures(FeatureList& features) {
  CollectSheetFeatures(features);
  AddSecurePrintPasscode(features);
  for (const char* kept : kKeptByDefaultAll) {
    RemoveIf(features, [kept](const std::string& f) { return f == kept; });
  }
  RemoveHeaderFooterFeatures(features);
}

void CUICmd_DefaultAll::ApplyOpenRules() {
  // The plain resets before this solve no constraints, so for sheet kind 1 the solutions for
  // "DocProp" set to "OPEN" are applied on top of the defaults.
  if (sheet_kind_ == 1) ApplyFinalSolutions(data_mgr_, "DocProp", "OPEN");
}

int CUICmd_DefaultAll::Execute() {
  if (!data_mgr_) return 1;
  // These go first and through the solver, whether or not the filters below would keep them.
  // Listed features that the solver moves are still put back by the plain reset that follows.
  for (const char* feature : {"PaperTraySelectionMethod", "MetafileSpool", "DisplayOversizedPaper"}) {
    ResetFeature(feature, true);
  }
  FeatureList features;
  CollectAllFeatures(features);
  // Constraints are off because the whole list goes to its defaults; solving midway could move
  // features already reset, and there is no second pass here.
  ResetFeatures(features, false);
  ApplyOpenRules();
  return 1;
}

}  // namespace Qvpf
