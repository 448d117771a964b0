/*
 * Builds the texts of the paper summaries and carries out the choices in the paper menus. The two
 * sides meet only in the options of the data manager: a menu entry writes size, colour, type,
 * no-change and inserter options, and a summary reads them again when it is updated. The three
 * no-change switches have one name for both papers, while the other special-page options take the
 * suffix "2nd" for the second paper. Menus of options work through a display information object
 * that is bound anew at each build.
 */
#include "ui/dialogcontrols/sp_paper_controls.h"

#include <array>

#include "common/text_transform.h"
#include "constraints/cst_handler.h"
#include "constraints/cst_message.h"
#include "settings/data_mgr.h"
#include "ui/dialogcontrols/sp_dialog_controls.h"
#include "ui/specialpages/sp_element.h"

namespace Qvpf {
namespace {

constexpr char16_t kLineEnd[] = u"\r\n";
constexpr std::array<const char*, 3> kPaperNoChange = {"SPPaperSizeNoChange", "SPPaperColorNoChange",
                                                       "SPPaperTypeNoChange"};

// False for a null manager and for a failed read as well as for another value. A negated call such
// as !Reads(data, feature, "On") therefore also holds when the option cannot be read.
bool Reads(IDataMgr* data, const std::string& feature, const char* option) {
  std::string value;
  return data && data->GetCurrentOption(feature, value) == S_OK && value == option;
}

// A summary box, the paper button beside it and the menu both open.
struct SummaryMenu {
  const char* summary;
  const char* button;
  const char* menu;
};
constexpr SummaryMenu kSummaryMenus[] = {
    {"EDT_D036_InsertPaperSummary", "BTN_D036_InsertSelectPaper", "MN_InsertSelectPaper"},
    {"EDT_D035_CoverPaperSummary", "BTN_D035_CoverSelectPaper", "MN_CoverSelectPaper"},
    {"EDT_D035_BackCoverPaperSummary", "BTN_D035_BackCoverSelectPaper", "MN_BackCoverSelectPaper"},
    {"EDT_D037_ExceptionPaperSummary", "BTN_D037_ExceptionSelectPaper", "MN_ExceptionSelectPaper"},
};

bool IsReferenceSummary(const std::string& item) {
  return item == "EDT_D035_JobSettingReferenceSummary" || item == "EDT_D036_JobSettingReferenceSummary" ||
         item == "EDT_D037_JobSettingReferenceSummary";
}

// The text of a menu entry: its feature's display name in the entry's variant.
std::u16string EntryText(CCtrlBase& entry) {
  std::u16string name;
  IDataMgr* data = entry.GetDataMgr();
  if (!data || !data->GetFeatureDisplayNameW(entry.GetFeatureName(), name)) name.clear();
  return entry.SelectTextVariant(name);
}

}  // namespace

// --- The paper summaries -----------------------------------------------------------

LRESULT CEditBox_SPPaperSummary::Update(CMsgInfo&) {
  if (!dataMgr) return 1;
  GetDisplayFlags();
  RefreshList(0, false);
  // The text is built from the current options on each update, so a summary needs no notice of
  // which menu entry changed them.
  ShowSummary(BuildText());
  return 1;
}

std::u16string CEditBox_SPPaperSummary::BuildText() {
  if (IsReferenceSummary(itemName)) return BuildReferenceText();
  return BuildPaperText(itemName == "EDT_D035_BackCoverPaperSummary" || itemName == "EDT_D039_SPPaperSummary2nd");
}

// The line is appended whatever the lookups return; without a display name for the option it ends
// right after the colon and blank.
void CEditBox_SPPaperSummary::AppendLine(const std::string& feature, std::u16string& text) {
  std::string option;
  Current(feature, option);
  std::u16string option_name;
  if (!dataMgr->GetOptionDisplayNameW(feature, option, option_name)) option_name.clear();
  text += RemoveAccelerator(FeatureName(feature)) + u": " + option_name + kLineEnd;
}

void CEditBox_SPPaperSummary::AppendLastLine(const std::string& feature, std::u16string& text) {
  AppendLine(feature, text);
  std::string option;
  if (!Current(feature, option)) return;
  const std::u16string suffix = FormatTabNumberSuffix(*dataMgr, option);
  // AppendLine has just ended the text with a line end, so rfind meets that one and the suffix
  // lands at the end of the last line, not on a line of its own.
  const std::size_t end = text.rfind(kLineEnd);
  if (!suffix.empty() && end != std::u16string::npos) text.insert(end, suffix);
}

std::u16string CEditBox_SPPaperSummary::BuildPaperText(bool second) {
  const std::string suffix = second ? "2nd" : "";
  const std::string inserter = "SPTray8Inserter" + suffix;
  std::string exceptions_open;
  Current("IsOpenAddExceptionsDialog", exceptions_open);
  // The inserter's name replaces the whole summary only when three things hold: its constraint
  // does not hide it, "IsOpenAddExceptionsDialog" reads "False", and the inserter is "On".
  // Otherwise the paper lines are built even with the inserter on.
  if (dataMgr->GetConstraintKind(inserter.c_str()) != kConstraintHide && exceptions_open == "False" &&
      Reads(dataMgr, inserter, "On")) {
    return RemoveAccelerator(FeatureName(inserter));
  }
  std::u16string text;
  if (!Reads(dataMgr, "SPPaperSizeNoChange", "On")) AppendLine("SPPaperSize" + suffix, text);
  if (!Reads(dataMgr, "SPPaperColorNoChange", "On")) AppendLine("SPPaperColor" + suffix, text);
  if (!Reads(dataMgr, "SPPaperTypeNoChange", "On")) AppendLastLine("SPPaperType" + suffix, text);
  // The text is empty only when all three no-change switches read "On", since an appended line
  // holds at least its separator and line end.
  if (text.empty()) text = LibraryText(kSPNoChangeString);
  return text;
}

std::u16string CEditBox_SPPaperSummary::BuildReferenceText() {
  std::u16string text;
  AppendLine(Reads(dataMgr, "FitToNewPage", "Off") ? "PaperSize" : "OutputPaperSize", text);
  AppendLine("PaperColor", text);
  AppendLastLine("PaperType", text);
  return text;
}

std::string CEditBox_SPPaperSummary::GetMenuName() {
  for (const SummaryMenu& row : kSummaryMenus) {
    if (itemName == row.summary) return MenuUnlessButtonDisabled(row.button, row.menu);
  }
  return {};
}

// --- The no-change and inserter entries ----------------------------------------------

bool IsSPPaperNoChangeSelected(IDataMgr* data_mgr) {
  // Tests for "Off" rather than for "On", so a switch that cannot be read counts as no-change, and
  // a null manager gives true.
  for (const char* feature : kPaperNoChange) {
    if (Reads(data_mgr, feature, "Off")) return false;
  }
  return true;
}

void SelectSPPaperNoChange(IDataMgr* data_mgr) {
  for (const char* feature : kPaperNoChange) {
    // Reads has already returned false for a null manager, so the write is reached only with a
    // valid one.
    if (Reads(data_mgr, feature, "Off")) data_mgr->SetCurrentOption(feature, "On");
  }
}

void CMenuAction_SPNoChange::AddItems() {
  if (!IsSpecialPagesMultiEdit()) return;
  CMenuAction::AddItems();
}

bool CMenuAction_SPNoChange::OnSelect(UINT id) {
  if (!CMenuEntry::OnSelect(id)) return false;
  if (!IsNoChangeSelected()) SelectNoChange();
  return true;
}

std::u16string CMenuAction_SPNoChange::GetText() { return EntryText(*this); }

UINT CMenuAction_SPNoChange::GetMenuState() {
  // A greyed entry shows no check mark here, whereas the inserter entry below keeps its mark while
  // greyed.
  if (!GetOwnerFlag()) return MFS_GRAYED;
  return IsNoChangeSelected() ? MFS_CHECKED : 0;
}

bool CMenuAction_SPTray8Inserter::OnSelect(UINT id) {
  if (!CMenuEntry::OnSelect(id)) return false;
  if (!dspInfo || dspInfo->GetOptionCount() < 2) return true;
  const unsigned current = dspInfo->GetSelectedIndex();
  if (dspInfo->GetOptionKeyword(current) != "Off") return true;
  CCstMessageCreator creator(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  // The other option is found as 1 - current, which relies on "Off" and its counterpart holding
  // the indexes 0 and 1: from 0 the result is 1. The count test above guarantees that a second
  // option exists.
  dspInfo->SelectIndex(&creator, 1 - current);
  dspInfo->UpdateValue();
  return true;
}

std::u16string CMenuAction_SPTray8Inserter::GetText() { return EntryText(*this); }

UINT CMenuAction_SPTray8Inserter::GetMenuState() {
  // The check mark is added to the state instead of replacing it, so an inserter that is on stays
  // marked even when the entry is greyed or constrained.
  UINT state = GetOwnerFlag() ? StateToMenuState(GetFeatureState()) : MFS_GRAYED;
  if (Reads(dataMgr, GetFeatureName(), "On")) state |= MFS_CHECKED;
  return state;
}

// --- The paper options --------------------------------------------------------------

bool CMenuItems_SPPaper::IsMultiEdit() const { return IsSpecialPagesMultiEdit(); }

void CMenuItems_SPPaper::BindDspInfo() {
  if (!dataMgr) return;
  std::unique_ptr<CDspInfo_Select> info = MakeSpecialPaperDspInfo(dataMgr);
  // The feature name is set before the object is handed over. After the move info is empty, so the
  // value has to be updated through the member dspInfo.
  info->SetFeatureName(LayoutFeature());
  SetDspInfo(std::move(info));
  GetDisplayFlags();
  dspInfo->UpdateValue();
}

void CMenuItems_SPPaper::Build() {
  // Binding comes first so that the items are added from fresh display information; multi-edit may
  // have changed since the last build, and with it the option list.
  BindDspInfo();
  AddItems();
}

bool CMenuItems_SPPaper::HasSeparatorAfter(unsigned option_index) {
  return dspInfo && dspInfo->GetOptionKeyword(option_index) == "NoChange";
}

unsigned CMenuItems_SPPaper::IdToIndex(UINT id) const {
  unsigned index = id - firstId;
  // The separator behind the no-change option takes one id.
  if (IsMultiEdit() && index > 0) --index;
  return index;
}

bool CMenuItems_SPPaper::OnSelect(UINT id) {
  if (!CMenuItems::OnSelect(id)) return false;
  // Both inserters are switched off, whichever of the two papers the menu belongs to. This happens
  // only after the base class has accepted the choice, so a refused one leaves them alone.
  for (const char* inserter : {"SPTray8Inserter", "SPTray8Inserter2nd"}) {
    if (Reads(dataMgr, inserter, "On")) dataMgr->SetCurrentOption(inserter, "Off");
  }
  GetDisplayFlags();
  if (dspInfo) dspInfo->UpdateValue();
  if (Reads(dataMgr, "CoverOptions", "Both")) {
    if (itemName == "MI_CoverPaperSize" || itemName == "MI_CoverPaperColor" || itemName == "MI_CoverPaperType") {
      // Runs after the base class has handled the choice, because the copy works from the
      // settings. The first argument tells a front cover item (true) from a back cover item
      // (false).
      CopySpecialPaper(dataMgr, true, true);
    } else if (itemName == "MI_BackCoverPaperSize" || itemName == "MI_BackCoverPaperColor" ||
               itemName == "MI_BackCoverPaperType") {
      CopySpecialPaper(dataMgr, false, true);
    }
  }
  return true;
}

// --- The papers in the device --------------------------------------------------------

void CMenuItems_SPPaperInDevice::SetPaperNames(bool second) {
  // These members are the option names the base class works with, so changing them redirects its
  // next ApplyTrayPaper to the other paper.
  const std::string suffix = second ? "2nd" : "";
  sizeFeature = "SPPaperSize" + suffix;
  typeFeature = "SPPaperType" + suffix;
  colorFeature = "SPPaperColor" + suffix;
  widthFeature = "SPCustomPageWidth" + suffix;
  lengthFeature = "SPCustomPageLength" + suffix;
}

void CMenuItems_SPPaperInDevice::SetFeatureNames() { SetPaperNames(itemName == "MI_SPPaperInDevice2nd"); }

bool CMenuItems_SPPaperInDevice::IsCurrentEntry(const TrayPaper& paper) {
  for (const char* feature : kPaperNoChange) {
    // A single no-change switch at "On" is enough to leave all trays unmarked, since the stored
    // paper is then not fully in force.
    if (Reads(dataMgr, feature, "On")) return false;
  }
  return CMenuItems_PaperInDevice::IsCurrentEntry(paper);
}

bool CMenuItems_SPPaperInDevice::ApplyTrayPaper(const TrayPaper& paper) {
  for (const char* feature : {"SPPaperSizeNoChange", "SPPaperTypeNoChange", "SPPaperColorNoChange"}) {
    dataMgr->SetCurrentOption(feature, "Off");
  }
  const bool second = itemName == "MI_SPPaperInDevice2nd";
  dataMgr->SetCurrentOption(second ? "SPTray8Inserter2nd" : "SPTray8Inserter", "Off");
  std::string covers;
  // If "CoverOptions" cannot be read, the method ends here without applying a paper; the switches
  // above have been written by then.
  if (dataMgr->GetCurrentOption("CoverOptions", covers) != S_OK) return false;
  if (covers == "Both") {
    dataMgr->SetCurrentOption("SPTray8Inserter", "Off");
    dataMgr->SetCurrentOption("SPTray8Inserter2nd", "Off");
    // For both covers the base class runs twice: here with the first paper's names, then below
    // with the "2nd" names. The result returned is that of the last run.
    SetPaperNames(false);
    CMenuItems_PaperInDevice::ApplyTrayPaper(paper);
    SetPaperNames(true);
  }
  const bool applied = CMenuItems_PaperInDevice::ApplyTrayPaper(paper);
  // Puts back the names that belong to this item; after "Both" they would otherwise still point to
  // the second paper in an "MI_SPPaperInDevice" menu.
  SetFeatureNames();
  return applied;
}

}  // namespace Qvpf
