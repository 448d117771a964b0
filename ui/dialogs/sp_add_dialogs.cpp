/*
 * Fills working options from the selected list elements, or from defaults, before the dialog
 * opens, and has the list turn them back into elements on OK. PrepareWorkingSettings fixes the
 * order of opening, while each dialog supplies its own test for source elements and its own
 * loading. Loading writes through ApplyOption, so the changes the rules ask for come along with
 * each value. The dialogs share the key-0 list, and its summary block is stored only after the
 * list's apply step answers 0.
 */
#include "ui/dialogs/sp_add_dialogs.h"

#include <cstdlib>
#include <vector>

#include "common/code_page_conversion.h"
#include "constraints/cst_numbered_messages.h"
#include "constraints/final_solutions.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "ui/controls/ctrl_base.h"
#include "ui/dialogcontrols/sp_dialog_controls.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/commands/ui_command.h"
#include "ui/shell/sheet/system_ui_info.h"
#include "ui/specialpages/sp_display_info.h"

namespace Qvpf {
namespace {

constexpr int kEditSelection = 4;
constexpr int kAddingExceptions = 3;

const char* const kPaperNoChange[] = {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"};

const char* OnOff(bool on) { return on ? "On" : "Off"; }

// The first value of the feature's "DefaultOption"; false when it cannot be
// read.
bool DefaultOf(IDataMgr* data_mgr, const std::string& feature, std::string& value) {
  std::vector<std::string> values;
  // On failure value keeps what it held. LoadedPaper::Write relies on that: the first element's
  // value then stands in for the default.
  if (data_mgr->GetFeatureAttribute(feature, "DefaultOption", values) != S_OK || values.empty()) return false;
  value = values.front();
  return true;
}

// The paper of the first selected element and what the later ones share
// with it.
struct LoadedPaper {
  std::string size;
  std::string color;
  std::string type;
  std::string units;
  int length = 0;
  int width = 0;
  bool size_differs = false;
  bool color_differs = false;
  bool type_differs = false;
  bool units_differ = false;

  explicit LoadedPaper(const CSPElement& first)
      : size(first.GetPaperSize()),
        color(first.GetPaperColor()),
        type(first.GetPaperType()),
        units(first.GetUnits()),
        length(first.GetCustomLength()),
        width(first.GetCustomWidth()) {}

  // Differences add up over the calls, and a flag once set stays set. Custom measures count only
  // for "SpecifySize": against a first element of width 100 and length 200, one of 100 by 250 sets
  // size_differs, while one of 100 by 200 in other units sets only units_differ.
  void Compare(const CSPElement& other) {
    if (!size_differs) {
      if (other.GetPaperSize() != size) {
        size_differs = true;
      } else if (size == "SpecifySize") {
        if (other.GetCustomLength() != length || other.GetCustomWidth() != width) {
          size_differs = true;
        } else if (other.GetUnits() != units) {
          units_differ = true;
        }
      }
    }
    color_differs = color_differs || other.GetPaperColor() != color;
    type_differs = type_differs || other.GetPaperType() != type;
  }

  // The shared values, or each feature's default where the elements differ,
  // with the three no-change settings.
  void Write(CDlgAddSpecialPages& dialog, IDataMgr* data_mgr) {
    // The default replaces the member itself, but the flags stay as they were, so WriteNoChange
    // can still run afterwards.
    if (size_differs) DefaultOf(data_mgr, "SPPaperSize", size);
    if (color_differs) DefaultOf(data_mgr, "SPPaperColor", color);
    if (type_differs) DefaultOf(data_mgr, "SPPaperType", type);
    dialog.ApplyOption("SPPaperSize", size);
    dialog.ApplyOption("SPPaperColor", color);
    dialog.ApplyOption("SPPaperType", type);
  }
  void WriteNoChange(CDlgAddSpecialPages& dialog) {
    dialog.ApplyOption("SPPaperSizeNoChange", OnOff(size_differs));
    dialog.ApplyOption("SPPaperColorNoChange", OnOff(color_differs));
    dialog.ApplyOption("SPPaperTypeNoChange", OnOff(type_differs));
  }
  void WriteUnits(CDlgAddSpecialPages& dialog) { dialog.ApplyOption("Units", units_differ ? "Inches" : units); }
};

// Adding "7" to "3" gives "3, 7"; an empty text takes the page without a separator.
void AppendPage(std::string& pages, const std::string& page) {
  if (!pages.empty()) pages += ", ";
  pages += page;
}

}  // namespace

// --- Shared -------------------------------------------------------------------------

CSP_ListViewDisplayInfo& CDlgAddSpecialPages::List() { return *GetSPDisplayInfo(GetSPDisplayInfoMap(), 0); }

// Without an owner the kind falls back to 1.
int CDlgAddSpecialPages::SheetKind() const { return owner_ ? static_cast<int>(owner_->SheetKind()) : 1; }

void CDlgAddSpecialPages::ApplyOption(const std::string& feature, const std::string& option) {
  CFinalSolutionsInfo solutions;
  data_mgr_->FindFinalSolutions(nullptr, 0, feature, option, solutions);
  bool requested = false;
  for (const auto& [name, value] : solutions.GetSolutions()) {
    data_mgr_->SetCurrentOption(name, value);
    // The search may answer with another value for the requested feature; that value then stands
    // and option is not written over it.
    requested = requested || name == feature;
  }
  // A search that gave nothing still loads the element's own value.
  if (!requested) data_mgr_->SetCurrentOption(feature, option);
}

void CDlgAddSpecialPages::ApplyOptionInt(const std::string& feature, int value) {
  ApplyOption(feature, std::to_string(value));
}

bool CDlgAddSpecialPages::IsEditMode() { return List().GetEditMode() == kEditSelection; }

void CDlgAddSpecialPages::SetTitleText(UINT id) {
  std::u16string text;
  // When the string cannot be read, the dialog keeps the title it has.
  if (data_mgr_->GetString(id, text)) title_ = text;
}

void CDlgAddSpecialPages::SetOpenFlag() {
  data_mgr_->SolveOptionChange(openFlag, "True", data_mgr_->GetConstraintHandler());
}

void CDlgAddSpecialPages::PrepareWorkingSettings() {
  if (!data_mgr_) return;
  ApplyFinalSolutions(data_mgr_, "DocProp", "OPEN");
  SetOpenFlag();
  // Exactly one path runs: loading sets the no-change options from the elements' differences,
  // while the defaults path has to clear them itself, since an earlier loading may have left them
  // "On".
  if (HasSourceElements()) {
    LoadFromElements();
  } else {
    CUICmd_Default_SP(data_mgr_, SheetKind(), name_).Execute();
    for (const char* flag : kPaperNoChange) data_mgr_->SetCurrentOption(flag, "Off");
    if (HasDuplexNoChange()) data_mgr_->SetCurrentOption("ExceptionDuplexNoChange", "Off");
  }
  if (IsEditMode()) SetTitleText(EditTitleId());
}

LRESULT CDlgAddSpecialPages::OnInitDialog(CMsgInfo& message) {
  PrepareWorkingSettings();
  return CDspDlg::OnInitDialog(message);
}

// Of the options, this override touches just the open flag. The working options need no cleaning
// here, because the next opening fills them again from elements or defaults.
LRESULT CDlgAddSpecialPages::OnCancel(CMsgInfo& message) {
  if (data_mgr_) data_mgr_->SetCurrentOption(openFlag, "False");
  return CDspDlg::OnCancel(message);
}

void CDlgAddSpecialPages::StoreSummary() {
  uint32_t size = 0;
  const BYTE* block = List().BuildSummaryBlock(size);
  // When the list gives no block, the stored summary stays as it was, but the parent is still
  // asked to refresh.
  if (block) data_mgr_->SetCurrentValue("SpecialPagesSummary", block, size);
  // Posting does not wait, so the parent refreshes later from its own message queue.
  if (GetParentWindow()) PostMessageW(GetParentWindow(), kMsgRefresh, 0, 0);
}

// --- Add Covers ---------------------------------------------------------------------

void CDlgAddCovers::SetOpenFlag() { data_mgr_->SetCurrentOption(openFlag, "True"); }

// Calls CDspDlg::OnInitDialog directly, since the shared override would run PrepareWorkingSettings
// a second time.
LRESULT CDlgAddCovers::OnInitDialog(CMsgInfo& message) {
  PrepareWorkingSettings();
  if (GetParentWindow()) PostMessageW(GetParentWindow(), kMsgRefresh, 0, 0);
  return CDspDlg::OnInitDialog(message);
}

LRESULT CDlgAddCovers::OnOK(CMsgInfo&) {
  // Nothing is written while a control refuses its value.
  if (!Validate()) return 0;
  if (data_mgr_) {
    data_mgr_->SetCurrentOption(openFlag, "False");
    // Any result but 0 skips the summary and the refresh; the dialog closes all the same.
    if (List().ApplyCovers(*data_mgr_) == 0) StoreSummary();
  }
  EndDialog(window_, IDOK);
  return 0;
}

bool CDlgAddCovers::HasSourceElements() {
  const SPElementList& elements = List().Elements();
  // Only the two ends are examined, a front cover being expected first and a back cover last. The
  // test for an empty list must come first, because front() and back() need an element.
  return !elements.empty() &&
         (elements.front()->GetKind() == kSPFrontCover || elements.back()->GetKind() == kSPBackCover);
}

// The two ends decide "CoverOptions", which is written before the covers' own values. In a list of
// one element, front and back are the same object, so a lone back cover takes the "BackOnly"
// branch.
void CDlgAddCovers::LoadFromElements() {
  const SPElementList& elements = List().Elements();
  if (elements.empty()) return;
  const CSPElement& front = *elements.front();
  const CSPElement& back = *elements.back();
  auto load = [this](const CSPElement& cover, bool second) {
    // The back cover uses the options with the suffix, such as "SPPaperSize2nd". The printing
    // options do not follow that pattern and are named in full below.
    const std::string suffix = second ? "2nd" : "";
    ApplyOption("SPPaperSize" + suffix, cover.GetPaperSize());
    ApplyOption("SPPaperColor" + suffix, cover.GetPaperColor());
    ApplyOption("SPPaperType" + suffix, cover.GetPaperType());
    ApplyOption("SPTray8Inserter" + suffix, cover.GetTray8Inserter());
    ApplyOption(second ? "BackCoverPrintingOptions" : "CoverPrintingOptions", cover.GetCoverPrintingOption());
    if (!second) ApplyOption("Units", cover.GetUnits());
    ApplyOptionInt("SPCustomPageWidth" + suffix, cover.GetCustomWidth());
    ApplyOptionInt("SPCustomPageLength" + suffix, cover.GetCustomLength());
  };
  if (front.GetKind() == kSPFrontCover && back.GetKind() == kSPBackCover) {
    const std::string option = front.GetCoverOption();
    if (option == "BothDifferent" || option == "Both") ApplyOption("CoverOptions", option);
    load(front, false);
    load(back, true);
  } else if (front.GetKind() != kSPFrontCover) {
    ApplyOption("CoverOptions", "BackOnly");
    load(back, true);
  } else {
    ApplyOption("CoverOptions", "FrontOnly");
    load(front, false);
  }
}

// --- Add Inserts and Add Exceptions -------------------------------------------------

LRESULT CDlgAddPages::OnOK(CMsgInfo&) {
  if (!Validate()) return 0;
  if (!data_mgr_) return 0;
  // Lowered before the list does its work, and raised again below if the list does not answer 0.
  data_mgr_->SetCurrentOption(openFlag, "False");
  const int result = ApplyToList();
  if (result == 0) {
    StoreSummary();
    EndDialog(window_, IDOK);
    return 0;
  }
  // The dialog stays open, and so does its flag.
  data_mgr_->SetCurrentOption(openFlag, "True");
  // The refusal value differs by dialog, 1 for inserts and 3 for exceptions. Another nonzero
  // result also keeps the dialog open, but without this message.
  if (result == RefusalResult()) {
    CCstMessage_90 message(data_mgr_, StringLibraryName(data_mgr_), window_, PageFeature());
    message.ShowFor(4049, 4050);
  }
  return 0;
}

bool CDlgAddInserts::HasSourceElements() {
  int count = 0;
  // Outside edit mode a single selected insert serves as the pattern for new ones; with two
  // selected, the dialog starts from the defaults.
  return IsEditMode() || (List().GetSelectionKind(count) == kSPInsert && count == 1);
}

int CDlgAddInserts::ApplyToList() {
  return IsEditMode() ? List().ModifyInserts(*data_mgr_) : List().AddInserts(*data_mgr_);
}

// Merges the selected inserts into one set of values, with the first as the reference, and writes
// options only once the merging is done.
void CDlgAddInserts::LoadFromElements() {
  std::vector<const CSPElement*> selected;
  for (const auto& element : List().Elements()) {
    if (element->IsSelected()) selected.push_back(element.get());
  }
  // With nothing selected, or another kind of element first, the working options are left
  // untouched.
  if (selected.empty() || selected.front()->GetKind() != kSPInsert) return;
  const CSPElement& first = *selected.front();
  LoadedPaper paper(first);
  int sheets = first.GetSheetCount();
  // A page below 1 adds no text, so inserts without a page leave the list empty and
  // "InsertOptions" becomes "Before".
  std::string pages = first.GetInsertPage() >= 1 ? std::to_string(first.GetInsertPage()) : std::string();
  std::size_t inserters = first.GetTray8Inserter() == "On" ? 1 : 0;
  for (std::size_t i = 1; i < selected.size(); ++i) {
    const CSPElement& insert = *selected[i];
    if (insert.GetKind() != kSPInsert) continue;
    if (insert.GetInsertPage() >= 1) AppendPage(pages, std::to_string(insert.GetInsertPage()));
    paper.Compare(insert);
    if (insert.GetTray8Inserter() == "On") ++inserters;
    // -1 marks differing counts, and the test for a positive count then ends the comparing: 2, 2,
    // 5 turns to -1 at the 5 and stays there.
    if (sheets > 0 && insert.GetSheetCount() != sheets) sheets = -1;
  }
  paper.Write(*this, data_mgr_);
  paper.WriteNoChange(*this);
  // "On" needs the inserter on every selected element; two out of three gives "Off".
  ApplyOption("SPTray8Inserter", OnOff(inserters == selected.size()));
  if (sheets == -1) {
    std::string quantity;
    // The default comes as text and is turned into a number; if it cannot be read, the quantity is
    // not written.
    if (DefaultOf(data_mgr_, "InsertQuantity", quantity)) ApplyOptionInt("InsertQuantity", std::atoi(quantity.c_str()));
  } else {
    ApplyOptionInt("InsertQuantity", sheets);
  }
  ApplyOption("InsertOptions", pages.empty() ? "Before" : "After");
  paper.WriteUnits(*this);
  ApplyOption("InsertPages", pages);
  // The custom measures come last, so changes the rules attach to the writes above cannot replace
  // them.
  ApplyOptionInt("SPCustomPageWidth", paper.width);
  ApplyOptionInt("SPCustomPageLength", paper.length);
}

bool CDlgAddExceptions::HasSourceElements() {
  int count = 0;
  return IsEditMode() || (List().GetSelectionKind(count) == kSPException && count == 1);
}

int CDlgAddExceptions::ApplyToList() {
  return IsEditMode() ? List().ModifyExceptions(*data_mgr_) : List().AddExceptions(*data_mgr_);
}

// Merges like the inserts' loading, but with page ranges in place of single pages and the duplex
// setting as a further value that may differ.
void CDlgAddExceptions::LoadFromElements() {
  const CSP_ListViewDisplayInfo& list = List();
  std::vector<const CSPElement*> selected;
  for (const auto& element : list.Elements()) {
    if (element->IsSelected()) selected.push_back(element.get());
  }
  if (selected.empty() || selected.front()->GetKind() != kSPException) return;
  const CSPElement& first = *selected.front();
  LoadedPaper paper(first);
  std::string duplex = first.GetExceptionDuplex();
  bool duplex_differs = false;
  // The list words a range as UTF-16, while options are written as narrow strings, hence the
  // conversion.
  auto range_text = [&list](const CSPElement& element) {
    std::u16string text;
    list.GetPageRangeText(text, element);
    return WideToUtf8(text);
  };
  std::string pages = range_text(first);
  for (std::size_t i = 1; i < selected.size(); ++i) {
    const CSPElement& range = *selected[i];
    if (range.GetKind() != kSPException) continue;
    AppendPage(pages, range_text(range));
    paper.Compare(range);
    duplex_differs = duplex_differs || range.GetExceptionDuplex() != duplex;
  }
  // The defaults stand first, then the values, then the no-change settings.
  if (duplex_differs) DefaultOf(data_mgr_, "ExceptionDuplex", duplex);
  paper.Write(*this, data_mgr_);
  ApplyOption("ExceptionDuplex", duplex);
  paper.WriteNoChange(*this);
  ApplyOption("ExceptionDuplexNoChange", OnOff(duplex_differs));
  paper.WriteUnits(*this);
  if (list.GetEditMode() == kAddingExceptions) {
    // New ranges start with the selected range's paper but the default
    // page list.
    std::string fallback;
    std::string current;
    if (DefaultOf(data_mgr_, "ExceptionPages", fallback) &&
        (data_mgr_->GetCurrentOption("ExceptionPages", current) != S_OK || current != fallback)) {
      ApplyOption("ExceptionPages", fallback);
    }
  } else {
    ApplyOption("ExceptionPages", pages);
  }
  ApplyOptionInt("SPCustomPageWidth", paper.width);
  ApplyOptionInt("SPCustomPageLength", paper.length);
}

void InstallSpecialPagesAddDialogs() {
  InstallDialogMaker("DLG_D035_AddCovers", MakeDisplay<CDspDlg, CDlgAddCovers>());
  InstallDialogMaker("DLG_D036_AddInserts", MakeDisplay<CDspDlg, CDlgAddInserts>());
  InstallDialogMaker("DLG_D037_AddExceptions", MakeDisplay<CDspDlg, CDlgAddExceptions>());
}

}  // namespace Qvpf
