/*
 * Runs the dialogs that edit covers, inserts and exception pages, with the data manager's settings
 * as the state that the controls share. A page list is held as text while it is typed, checked on
 * commit or validation, and then either written or replaced by the stored one. Paper choices go
 * through display information whose kind depends on whether several elements are edited together;
 * in that case a "NoChange" setting beside each feature decides whether its value applies. While
 * "CoverOptions" is "Both", a change to one cover paper is copied to the other, so the two stay
 * alike.
 */
#include "ui/dialogcontrols/sp_dialog_controls.h"

#include <climits>
#include <cstdlib>
#include <vector>

#include "common/code_page_conversion.h"
#include "constraints/cst_info.h"
#include "constraints/cst_message.h"
#include "constraints/cst_numbered_messages.h"
#include "constraints/final_solutions.h"
#include "jobheader/text_checks.h"
#include "platform/controls.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"
#include "ui/dialogcontrols/text_format.h"
#include "ui/shell/display/dsp_base.h"
#include "ui/specialpages/sp_display_info.h"

namespace Qvpf {
namespace {

// The page list's window text is read up to this many characters.
constexpr int kPageBoxLimit = 512;
// String of the "keep each element's own value" entry.
constexpr UINT kNoChangeText = 54210;
// The picture of that entry.
constexpr int kNoChangeBitmap = 54227;

std::string Read(IDataMgr* data_mgr, const std::string& feature) { return ReadOption(data_mgr, feature); }

// Answers false for a missing manager or a failed read too, so a false answer for "On" does not
// prove that the setting is "Off".
bool Is(IDataMgr* data_mgr, const std::string& feature, const char* option) {
  std::string value;
  return data_mgr && data_mgr->GetCurrentOption(feature, value) == S_OK && value == option;
}

// The first value of a feature attribute read as a decimal number.
bool FirstNumber(IDataMgr* data_mgr, const std::string& feature, const char* attribute, int& value) {
  // On failure `value` stays as it was, so callers set their default first. A value that does not
  // start with a number reads as 0.
  std::vector<std::string> values;
  if (!data_mgr || data_mgr->GetFeatureAttribute(feature, attribute, values) != S_OK || values.empty()) return false;
  value = std::atoi(values.front().c_str());
  return true;
}

CSP_ListViewDisplayInfo* KeyZeroList() { return GetSPDisplayInfo(GetSPDisplayInfoMap(), 0); }

}  // namespace

// --- Page lists -----------------------------------------------------------------

void ShowPageListError(IDataMgr* data_mgr, HWND owner, const std::string& feature, int code) {
  UINT caption = 0;
  switch (code) {
    case kPageListMalformed:
    case kPageListNoDigit:
    case kPageListOutOfRange:
      caption = 4051;
      break;
    case kPageListReversed:
      caption = 4053;
      break;
    case kPageListOpenTwice:
      caption = 4055;
      break;
    default:
      return;
  }
  // The message text is the string after its caption: a reversed range shows 4053 with 4054.
  CCstMessage_90 message(data_mgr, StringLibraryName(data_mgr), owner, feature);
  message.ShowFor(caption, caption + 1);
}

bool CDspInfo_Pages::SetFeatureName(const std::string& name) {
  if (!CDspInfo_Text::SetFeatureName(name)) return false;
  // Both limits are cleared first because FirstNumber leaves its target alone on failure;
  // otherwise a newly bound feature without the attributes would keep the limits of the one
  // before.
  maxPage = 0;
  minPage = 0;
  FirstNumber(dataMgr, featureName, "*MaxValue:", maxPage);
  FirstNumber(dataMgr, featureName, "*MinValue:", minPage);
  return true;
}

int CCstHandler_InsertOptions::GetConstraintKind(const char* feature) {
  // The answer is the same for whatever feature is asked about, and the ordinary constraints are
  // not consulted.
  if (IsSpecialPagesMultiEdit()) return kConstraintDimout;
  return CCstHandler_Dialog::GetConstraintKind(feature);
}

// The display information holds a plain pointer to `handler`. Members of this class are destroyed
// before those of the base, so without this reset the handler would go first and leave that
// pointer dangling.
CEditBox_Pages::~CEditBox_Pages() { dspInfo.reset(); }

bool CEditBox_Pages::Initialize(CToolTip* tooltip) {
  if (HasDspInfo()) return true;
  if (!CCtrlBase::Initialize(tooltip)) return false;
  // The handler has to exist before the display information, which is given its address.
  handler = std::make_unique<CCstHandler_InsertOptions>(dataMgr->GetConstraintHandler(), dataMgr);
  dspInfo = std::make_unique<CDspInfo_Pages>(dataMgr, handler.get());
  return true;
}

int CEditBox_Pages::ValidatePageList(const std::u16string& text) {
  auto* pages = dynamic_cast<CDspInfo_Pages*>(dspInfo.get());
  // Without page display information there are no limits to check against, so the text counts as
  // valid.
  if (!pages) return kPageListValid;
  const CCheckStringCode* rules = checker.get();
  return CheckPageList(text, pages->GetMinPage(), pages->GetMaxPage(), [rules](const std::u16string& typed) {
    // The page lists take single-byte characters only.
    return !rules || rules->CheckText(typed, 1);
  });
}

// Shared by CommitText and Validate, so leaving the box and pressing OK treat a list alike. The
// held text is checked, not the window's, which relies on OnTextChange having kept the two in
// step.
bool CEditBox_Pages::ApplyOrRefuse() {
  const int code = ValidatePageList(dspInfo->GetText());
  if (code == kPageListValid) {
    dspInfo->Apply();
    return true;
  }
  const std::string feature = GetFeatureName();
  std::u16string stored;
  // A failed read restores an empty list rather than leaving the refused text in place.
  if (dataMgr->GetCurrentOptionW(feature.c_str(), stored) != S_OK) stored.clear();
  dspInfo->SetText(stored);
  // Stays set through the text change, the message and the focus change, so that OnTextChange
  // returns at once and does not take the restored list for typing.
  busy = true;
  SetTextAndCaret(stored);
  ShowPageListError(dataMgr, dialogWindow, feature, code);
  if (controlWindow) SetFocus(controlWindow);
  busy = false;
  return false;
}

LRESULT CEditBox_Pages::OnTextChange(CMsgInfo&) {
  if (!dspInfo || busy) return 1;
  std::u16string text = ReadText();
  if (dspInfo->GetMaxLength() > 0 && text.size() > static_cast<std::size_t>(dspInfo->GetMaxLength())) {
    text.resize(static_cast<std::size_t>(dspInfo->GetMaxLength()));
  }
  if (HWND ok = dialogWindow ? GetDlgItem(dialogWindow, IDOK) : nullptr) EnableWindow(ok, text.empty() ? FALSE : TRUE);
  // While typing, only IsInRange is asked. The full check waits for CommitText or Validate, since
  // a half-typed list may not pass it yet.
  if (IsInRange(text)) {
    if (text != dspInfo->GetText()) dspInfo->SetText(text);
  } else {
    // Takes back the last edit in the window; the held text is not touched here and still has the
    // last accepted state.
    SendDlgItemMessageW(dialogWindow, controlId, EM_UNDO, 0, 0);
  }
  // Emptied after each change, so that a later undo goes back one edit at most and cannot bring a
  // refused one back.
  SendDlgItemMessageW(dialogWindow, controlId, EM_EMPTYUNDOBUFFER, 0, 0);
  return 1;
}

LRESULT CEditBox_Pages::CommitText(CMsgInfo& message) {
  if (!dspInfo || !IsCheckWanted(&message)) return 1;
  // The refresh is posted only after a written list; a refused one has changed no setting.
  if (ApplyOrRefuse()) message.PostRefresh();
  return 1;
}

bool CEditBox_Pages::Validate() {
  // A list that is dimmed or hidden is not checked, so it cannot keep the dialog from closing.
  if (!dspInfo || dspInfo->GetState() != kStateNormal) return true;
  return ApplyOrRefuse();
}

void CEditBox_Pages::ApplyDisplayState() {
  // The window, the held text and the setting are emptied together, so that a later check or write
  // does not bring back a list typed for another insert position.
  if (Is(dataMgr, "InsertOptions", "Before") && Is(dataMgr, "IsOpenAddInsertsDialog", "True")) {
    // One insert before the first page takes no page list.
    if (controlWindow) SetWindowTextW(controlWindow, u"");
    if (dspInfo) dspInfo->SetText(u"");
    dataMgr->SetCurrentOptionW("InsertPages", u"");
  }
  Base::ApplyDisplayState();
}

void CButton_AddSPPages::ApplyDisplayState() {
  DisplayState state = GetDisplayState();
  // Each of the two dialogs has its own page box, chosen here by the name of the OK button.
  const char* box = itemName == "BTN_D036_OK" ? "EDT_D036_InsertPages" : "EDT_D037_ExceptionPages";
  DWORD id = 0;
  if (LayoutResource(box, "Resource", id) && dialogWindow) {
    std::vector<WCHAR> text(kPageBoxLimit + 1, 0);
    // Only a length of 0 matters below, so cutting a long list at the limit does not change the
    // result.
    const UINT length = GetDlgItemTextW(dialogWindow, static_cast<int>(id), text.data(), kPageBoxLimit);
    // Inserts need pages only for "After", while exceptions need them in every case.
    const bool pages_needed =
        (Is(dataMgr, "IsOpenAddInsertsDialog", "True") && Is(dataMgr, "InsertOptions", "After")) ||
        Is(dataMgr, "IsOpenAddExceptionsDialog", "True");
    if (length == 0 && pages_needed) state = kStateDimmed;
  }
  // These two checks come last because they overrule the page list: an unavailable button is
  // hidden whatever the box holds, and one without its owner flag is dimmed even when pages are
  // there.
  if (!IsAvailable()) {
    state = kStateHidden;
  } else if (!GetOwnerFlag()) {
    state = kStateDimmed;
  }
  SetDisplayState(state, nullptr);
}

// --- Covers -----------------------------------------------------------------------

bool CCstHandler_CoverOptions::IsSwitchToBoth(const std::string& feature, const std::string& option) {
  if (feature != "CoverOptions" || option != "Both") return false;
  // Compares with the stored choice, so the answer is true only until "Both" itself has been
  // written.
  const std::string current = Read(dataMgr, "CoverOptions");
  return current == "FrontOnly" || current == "BothDifferent";
}

bool CCstHandler_CoverOptions::CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                   const std::string& option, CWhyCstInfo& why) {
  if (!CCstHandler_Dialog::CheckChangeAndClear(devmode, size, feature, option, why)) return false;
  // Set after the base check, whose kind would otherwise decide how the change is presented.
  if (IsSwitchToBoth(feature, option)) why.SetKind(kConstraintSilentChange);
  return true;
}

bool CCstHandler_CoverOptions::FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                             const std::string& option, CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Dialog::FindSolutions(devmode, size, feature, option, solutions)) return false;
  if (!IsSwitchToBoth(feature, option)) return true;
  const std::string paper_size = Read(dataMgr, "SPPaperSize");
  solutions.SetSolution("SPPaperSize2nd", paper_size);
  // The custom width and length go along only when the front paper uses them; for a named size the
  // back's own custom values stay as they are.
  if (paper_size == "SpecifySize") {
    solutions.SetSolution("SPCustomPageWidth2nd", Read(dataMgr, "SPCustomPageWidth"));
    solutions.SetSolution("SPCustomPageLength2nd", Read(dataMgr, "SPCustomPageLength"));
  }
  solutions.SetSolution("SPPaperType2nd", Read(dataMgr, "SPPaperType"));
  solutions.SetSolution("SPPaperColor2nd", Read(dataMgr, "SPPaperColor"));
  solutions.SetSolution("SPTray8Inserter2nd", Read(dataMgr, "SPTray8Inserter"));
  solutions.SetSolution("OpenSPAdvancedPaperSelection2nd", Read(dataMgr, "OpenSPAdvancedPaperSelection"));
  return true;
}

// --- Keeping each element's own paper ---------------------------------------------

bool IsSpecialPagesMultiEdit() {
  const CSP_ListViewDisplayInfo* list = KeyZeroList();
  return list && list->IsMultiEdit();
}

std::u16string SpecialPaperOptionText(IDataMgr* data_mgr, const std::string& feature, const std::string& keyword,
                                      const std::u16string& display_name) {
  if (keyword != "SpecifySize" || !data_mgr) return display_name;
  // "SPPaperSize2nd" ends in "2nd" and so reads the second paper's width and length. The length
  // test keeps the start position of the comparison from going below zero.
  const bool second = feature.size() > 3 && feature.compare(feature.size() - 3, 3, "2nd") == 0;
  int width = 0;
  int length = 0;
  if (data_mgr->GetCurrentOptionInt(second ? "SPCustomPageWidth2nd" : "SPCustomPageWidth", width) != S_OK) width = 0;
  if (data_mgr->GetCurrentOptionInt(second ? "SPCustomPageLength2nd" : "SPCustomPageLength", length) != S_OK)
    length = 0;
  // The settings hold tenths of a millimetre and the division drops the last digit: 2159 is shown
  // as 215.
  return FormatDisplayText(display_name,
                           {Utf8ToWide(std::to_string(width / 10)), Utf8ToWide(std::to_string(length / 10))});
}

std::u16string CDspInfo_SPPaper::GetOptionDisplayName(unsigned index) const {
  textBuffer = SpecialPaperOptionText(dataMgr, featureName, GetOptionKeyword(index),
                                      CDspInfo_Select::GetOptionDisplayName(index));
  return textBuffer;
}

bool CDspInfo_NoChange::SetFeatureName(const std::string& name) {
  // "SPPaperSize" gives "SPPaperSizeNoChange". It is set before the base call so that any override
  // run from there already asks for the right setting.
  noChangeFeature = name + "NoChange";
  return CDspInfo_SPPaper::SetFeatureName(name);
}

bool CDspInfo_NoChange::BuildOptionList(std::vector<Entry>& out) {
  if (!CDspInfo_SPPaper::BuildOptionList(out)) return false;
  std::u16string text;
  if (!dataMgr->GetString(kNoChangeText, text)) text.clear();
  // The entry goes in even when its text could not be read, because the other methods take index 0
  // to mean "NoChange". The real options move up by one.
  out.insert(out.begin(), Entry{"NoChange", text, kStateNormal});
  return true;
}

bool CDspInfo_NoChange::NoChangeIsOn() const { return Is(dataMgr, noChangeFeature, "On"); }

bool CDspInfo_NoChange::UpdateValue() {
  // The setting outranks the feature's own value: while it is "On", entry 0 is shown whatever
  // option is stored. True is returned only when the selection moved.
  if (!NoChangeIsOn()) return CDspInfo_SPPaper::UpdateValue();
  if (selectedIndex == 0) return false;
  selectedIndex = 0;
  return true;
}

bool CDspInfo_NoChange::Apply() {
  // Keeping the own values writes only the setting and leaves the feature's option alone. False
  // means that it was already "On" and nothing was written.
  if (selectedIndex == 0) {
    if (NoChangeIsOn()) return false;
    dataMgr->SetCurrentOption(noChangeFeature, "On");
    return true;
  }
  dataMgr->SetCurrentOption(noChangeFeature, "Off");
  return CDspInfo_SPPaper::Apply();
}

bool CDspInfo_NoChange::SelectIndex(CCstMessageCreator* creator, unsigned position) {
  // The list position is turned into an option index first, as the two can differ.
  const unsigned index = IndexFromPosition(position);
  if (index == selectedIndex) return false;
  if (index == 0) {
    dataMgr->SetCurrentOption(noChangeFeature, "On");
    selectedIndex = 0;
    return true;
  }
  // Switched off before the base takes the choice; while it is "On", UpdateValue would go back to
  // entry 0.
  dataMgr->SetCurrentOption(noChangeFeature, "Off");
  return CDspInfo_SPPaper::SelectIndex(creator, position);
}

std::unique_ptr<CDspInfo_Select> MakeSpecialPaperDspInfo(IDataMgr* data_mgr) {
  if (IsSpecialPagesMultiEdit()) return std::make_unique<CDspInfo_NoChange>(data_mgr);
  return std::make_unique<CDspInfo_SPPaper>(data_mgr);
}

void CopySpecialPaper(IDataMgr* data_mgr, bool to_second, bool inserter) {
  std::vector<const char*> names = {"SPPaperSize", "SPPaperType", "SPPaperColor"};
  if (inserter) names.push_back("SPTray8Inserter");
  names.push_back("OpenSPAdvancedPaperSelection");
  for (const char* name : names) {
    const std::string first = name;
    const std::string second = first + "2nd";
    // With `to_second` false, "SPPaperType2nd" is read and "SPPaperType" is written. A value that
    // cannot be read leaves its target unchanged.
    const std::string& from = to_second ? first : second;
    const std::string& to = to_second ? second : first;
    std::u16string value;
    if (data_mgr->GetCurrentOptionW(from.c_str(), value) == S_OK) data_mgr->SetCurrentOptionW(to.c_str(), value);
  }
}

bool CComboBox_NoChange::Initialize(CToolTip* tooltip) {
  if (HasDspInfo()) return true;
  if (!dataMgr) return false;
  dspInfo = MakeSpecialPaperDspInfo(dataMgr);
  // The feature has to be bound before FillList, which needs its options.
  dspInfo->SetFeatureName(LayoutFeature());
  SetToolTip(tooltip);
  FillList(false);
  if (!IsAvailable()) {
    ApplyDisplayState();
    return false;
  }
  return true;
}

LRESULT CComboBox_NoChange::OnSelChange(CMsgInfo& message) {
  if (!dspInfo || !controlWindow) return 1;
  const LRESULT selected = SendMessageW(controlWindow, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers -1 when nothing is selected.
  if (selected < 0) return 1;
  const unsigned option = dspInfo->IndexFromPosition(static_cast<unsigned>(selected));
  const std::string feature = GetFeatureName();
  if ((feature == "SPPaperSize" || feature == "SPPaperSize2nd") && dspInfo->GetOptionKeyword(option) == "SpecifySize") {
    // The custom-size dialog of the option's action writes the size.
    CWhyCstInfo why;
    // A constraint above a selection change stops here: the option is not selected and its dialog
    // does not open.
    if (dataMgr->CheckChangeAndClear(nullptr, 0, feature, "SpecifySize", why) &&
        why.GetKind() <= kConstraintSelectionChange) {
      dspInfo->SetSelectedIndex(option);
      RunOptionAction(option);
    }
  } else {
    Base::OnSelChange(message);
  }
  if (feature == "SPPaperSize" || feature == "SPPaperColor" || feature == "SPPaperType") {
    // Choosing the first paper switches both inserters off. This comes before the copy below,
    // which includes the inserter and so carries the new "Off" rather than the old "On".
    for (const char* inserter : {"SPTray8Inserter", "SPTray8Inserter2nd"}) {
      if (Is(dataMgr, inserter, "On")) dataMgr->SetCurrentOption(inserter, "Off");
    }
    if (Is(dataMgr, "CoverOptions", "Both")) CopySpecialPaper(dataMgr, true, true);
  } else if ((feature == "SPPaperSize2nd" || feature == "SPPaperColor2nd" || feature == "SPPaperType2nd") &&
             Is(dataMgr, "CoverOptions", "Both")) {
    CopySpecialPaper(dataMgr, false, true);
  }
  // Posted after a stopped choice too, as the combo box already shows the entry that was picked.
  message.PostRefresh();
  return 1;
}

bool CSelectOptionBitmap_NoChange::Initialize(CToolTip* tooltip) {
  if (HasDspInfo()) return true;
  if (!dataMgr) return false;
  if (IsMultiEdit()) {
    // Bound to the item's feature, so that "NoChange" stands first and the
    // option behind it can be asked for its picture.
    auto info = std::make_unique<CDspInfo_NoChange>(dataMgr);
    info->SetFeatureName(LayoutFeature());
    dspInfo = std::move(info);
  } else {
    dspInfo = CreateDspInfo(dataMgr, LayoutFeature(), nullptr);
  }
  if (tooltip && controlWindow) tooltip->AddTool(controlWindow);
  if (!IsAvailable()) {
    ApplyDisplayState();
    return false;
  }
  return true;
}

int CSelectOptionBitmap_NoChange::GetBitmapId() {
  if (!dspInfo || dspInfo->GetOptionKeyword(dspInfo->GetSelectedIndex()) != "NoChange") return Base::GetBitmapId();
  // The picture of "keep" stands where the option has a picture of its own.
  const std::string feature = GetFeatureName();
  std::string current;
  std::vector<std::string> values;
  // Asks about the stored option, not the "NoChange" entry. If that option has no picture, the
  // answer is 0.
  if (dataMgr->GetCurrentOption(feature, current) == S_OK &&
      dataMgr->GetOptionAttribute(feature, current, "*Bitmap:", values) == S_OK) {
    return kNoChangeBitmap;
  }
  return 0;
}

void CButton_DefaultSPPaper::RestoreDefaults() {
  // The defaults are written first; the settings below then decide whether they apply or each
  // element keeps its own value.
  CUICmd_Default_SP(dataMgr, SheetKind(), displayLayoutName).Execute();
  if (IsMultiEdit()) {
    std::vector<const char*> flags = {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"};
    if (itemName == "BTN_D037_Defaults") flags.push_back("ExceptionDuplexNoChange");
    for (const char* flag : flags) {
      if (Is(dataMgr, flag, "Off")) dataMgr->SetCurrentOption(flag, "On");
    }
    return;
  }
  // With one paper for both covers, the side just reset is copied over the other: the first button
  // copies front to back, the second back to front.
  if (!Is(dataMgr, "CoverOptions", "Both")) return;
  if (itemName == "BTN_D039_Defaults") CopySpecialPaper(dataMgr, true, false);
  if (itemName == "BTN_D039_Defaults2nd") CopySpecialPaper(dataMgr, false, false);
}

// --- Defaults ---------------------------------------------------------------------

void CUICmd_Default_SP::CollectFeatures(FeatureList& features) {
  CollectLayoutFeatures(features);
  bool page = false;
  for (const char* list : {"DOCPROP", "DEVPROP"}) {
    std::list<std::string> names;
    CLayoutQuery(data_mgr_).EnumTopLevels(list, names);
    // `page` becomes true when the layout is a top level of either list; only then are external
    // features removed.
    for (const std::string& name : names) page = page || name == layout_name_;
  }
  if (page) RemoveExternalFeatures(features);
  FilterBySheetKind(features);
  KeepStoredFeatures(features);
  // Names are compared whole, so the "2nd" flag needs an entry of its own.
  std::vector<std::string> dropped = {"OpenAdvancedPaperSelection", "OpenSPAdvancedPaperSelection",
                                      "OpenSPAdvancedPaperSelection2nd"};
  // Resetting the lists here would give all the elements edited together the same pages.
  if (IsSpecialPagesMultiEdit()) {
    dropped.push_back("InsertPages");
    dropped.push_back("ExceptionPages");
  }
  std::erase_if(features, [&](const std::string& f) {
    for (const std::string& name : dropped) {
      if (f == name) return true;
    }
    return false;
  });
}

}  // namespace Qvpf
