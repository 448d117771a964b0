/*
 * Runs the margin boxes, the list of margin entries and the paper-size combo box behind them. A
 * margin box has a fixed place on the page, but the setting it edits changes with the orientation,
 * so reads and checks go through EditedSide or a turned feature name. CommitText, OnDeltaPos and
 * Validate compare a margin plus its opposite with the extent of the entry's paper.
 * "MarginsEntryList" names the entry being edited, and that entry is itself the setting that holds
 * the paper size. Choosing another size for a defined entry also brings in that size's default
 * margins.
 */
#include "ui/dialogcontrols/margin_controls.h"

#include <atomic>
#include <vector>

#include "constraints/cst_info.h"
#include "constraints/cst_message.h"
#include "constraints/cst_numbered_messages.h"
#include "common/code_page_conversion.h"
#include "features/paper_info.h"
#include "platform/controls.h"
#include "platform/layer.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"
#include "ui/shell/display/dsp_base.h"
#include "ui/shell/display/msg_info.h"
#include "ui/dialogcontrols/trim_controls.h"
#include "ui/shell/display/page_services.h"

namespace Qvpf {
namespace {

constexpr char kOtherSizesEntry[] = "MarginsEntry_OtherSize";
constexpr UINT kOtherSizesText = 35407;
// "MarginsEntry" and the entry's digit.
constexpr std::size_t kEntryBaseLength = 13;

// Set while a margin message box shows: the focus change that the box
// causes must not bring a second one.
std::atomic<bool> g_margin_message_showing{false};

// CommitText returns at once while the flag is set, so a reset must clear it or margins could no
// longer be committed.
plat::ResetRegistration g_reset("Qvpf.MarginControls", plat::ResetRank::kCachedAnswers,
                                [] { g_margin_message_showing = false; });

// Holds the flag for one scope and clears it on every way out, an exception included. It does not
// count: an inner guard would clear the flag for the outer one, and so would a copy, which is why
// copying is deleted.
class MessageShowing {
 public:
  MessageShowing() { g_margin_message_showing = true; }
  ~MessageShowing() { g_margin_message_showing = false; }
  MessageShowing(const MessageShowing&) = delete;
  MessageShowing& operator=(const MessageShowing&) = delete;
};

using Side = CSpinEditBox_PrintMargins::Side;

// Per side (in the order of Side): the box of the side, the side the
// landscape turn brings to its place, and the other side of its pair.
struct SideRow {
  const char* item;
  Side turned;
  Side opposite;
};
// RowOf uses the enumerator's value as the index, so the rows must stay in the order of Side, with
// kNone first. The turned column must agree with TurnMarginSide, which makes the same turn on
// feature names.
constexpr SideRow kSideRows[] = {
    {"", Side::kNone, Side::kNone},
    {"SPN_D071_MarginsEntry_Left", Side::kBottom, Side::kRight},
    {"SPN_D071_MarginsEntry_Right", Side::kTop, Side::kLeft},
    {"SPN_D071_MarginsEntry_Top", Side::kLeft, Side::kBottom},
    {"SPN_D071_MarginsEntry_Bottom", Side::kRight, Side::kTop},
};
const SideRow& RowOf(Side side) { return kSideRows[static_cast<int>(side)]; }

// A length of the description's unit (micrometres) in tenths of a
// millimetre.
int ToTenthMm(LONG length) { return static_cast<int>((static_cast<long long>(length) + 50) / 100); }

// The paper-size setting of the entry being edited, or the other sizes'.
std::string EditedEntry(IDataMgr* data_mgr) { return ReadOption(data_mgr, "MarginsEntryList"); }

}  // namespace

// The four turns form a cycle: Left to Bottom, Bottom to Right, Right to Top, Top to Left. A name
// ending in "_Left" thus comes back ending in "_Bottom". The side word has to end the name, as the
// text after it is not carried over; a name without a side comes back unchanged.
std::string TurnMarginSide(const std::string& name) {
  static constexpr const char* kSides[] = {"Bottom", "Left", "Right", "Top"};
  static constexpr const char* kTurned[] = {"Right", "Bottom", "Top", "Left"};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t at = name.find(kSides[i]);
    if (at != std::string::npos) return name.substr(0, at) + kTurned[i];
  }
  return name;
}

// --- Display information ---------------------------------------------------------

bool CDspInfo_Margins::NeedsUpdate(const std::string& name) {
  // The name as asked for is kept apart from the turned one handed to the base. The value
  // therefore follows the orientation, while the display name stays that of the box's own place.
  if (name != requestedName) displayNameCache.clear();
  requestedName = name;
  // An orientation that cannot be read counts as turned.
  const bool portrait = IsFeatureOption(dataMgr, "Orientation", "Portrait");
  return CDspInfo::NeedsUpdate(portrait ? name : TurnMarginSide(name));
}

std::u16string CDspInfo_Margins::GetDisplayName() const {
  // Looked up at the first request and then kept until the name changes. A failed lookup leaves
  // the cache empty, so the next call tries again.
  if (displayNameCache.empty() && !dataMgr->GetFeatureDisplayNameW(requestedName, displayNameCache)) {
    displayNameCache.clear();
  }
  return displayNameCache;
}

// --- Margin boxes --------------------------------------------------------------------

bool CSpinEditBox_PrintMargins::Initialize(CToolTip* tooltip) {
  if (HasDspInfo()) return true;
  if (!dataMgr) return false;
  dspInfo = std::make_unique<CDspInfo_Margins>(dataMgr);
  if (tooltip && controlWindow) tooltip->AddTool(controlWindow);
  if (!IsAvailable()) {
    ApplyDisplayState();
    return false;
  }
  return true;
}

LRESULT CSpinEditBox_PrintMargins::Update(CMsgInfo&) {
  if (!dspInfo) return 0;
  const unsigned char flags = GetDisplayFlags();
  // The binding follows the orientation.
  if (flags & kFlagRebound) dspInfo->NeedsUpdate(LayoutFeature());
  // Read after any rebinding, so that the value is that of the setting the box now stands for.
  const bool value_changed = dspInfo->UpdateValue();
  Refresh(flags, value_changed);
  SubclassWindow();
  return 0;
}

void CSpinEditBox_PrintMargins::ApplyDisplayState() {
  // With own margins switched off, the edit box and its spin buttons are separate windows and must
  // both be dimmed; the generic state is not consulted.
  if (IsFeatureOption(dataMgr, "SpecifyMargins", "Off")) {
    SetDisplayState(kStateDimmed, nullptr);
    if (HWND spin = SpinWindow()) SetDisplayState(kStateDimmed, spin);
    return;
  }
  bases::CSpinEditBox_Decimal::ApplyDisplayState();
}

void CSpinEditBox_PrintMargins::SetValueText(int shown) {
  if (IsFeatureOption(dataMgr, "SpecifyMargins", "Off")) {
    // The passed value is dropped while own margins are off: the box shows 0 for "Margins" "None"
    // and otherwise the margin that the paper itself needs.
    shown = IsFeatureOption(dataMgr, "Margins", "None") ? 0 : GetPrintableMargin();
  }
  // An unchanged text is left as it is, with the caret and selection in it.
  const std::u16string text = ValueText(shown);
  if (text != ReadText()) SetTextAndCaret(text);
}

std::u16string CSpinEditBox_PrintMargins::ValueText(int shown) { return FormatValue(shown); }

// The left box, whose word is "Portrait", edits Left in portrait and Bottom in any other
// orientation.
CSpinEditBox_PrintMargins::Side CSpinEditBox_PrintMargins::EditedSide() {
  const Side side = PlacedSide();
  // Left and right turn whenever the orientation is not their word; top and
  // bottom only when it is theirs.
  const bool turned = orientationWord == "Portrait" ? !IsFeatureOption(dataMgr, "Orientation", orientationWord)
                                                    : IsFeatureOption(dataMgr, "Orientation", orientationWord);
  return turned ? RowOf(side).turned : side;
}

int CSpinEditBox_PrintMargins::StoredMarginOf(Side side) {
  if (side == Side::kNone || !dataMgr) return 0;
  std::string feature;
  // The setting is found through the layout item of that side, so the opposite margin can be read
  // without reaching for the other box. A missing item or an unreadable value counts as 0.
  if (!CLayoutQuery(dataMgr).GetLayoutFeature(RowOf(side).item, feature)) return 0;
  int value = 0;
  return dataMgr->GetCurrentOptionInt(feature.c_str(), value) == S_OK ? value : 0;
}

int CSpinEditBox_PrintMargins::GetStoredMargin() {
  return PlacedSide() == Side::kNone ? 0 : StoredMarginOf(EditedSide());
}

int CSpinEditBox_PrintMargins::GetMarginPairSum() {
  if (PlacedSide() == Side::kNone) return 0;
  // This box's own part comes from lastValue, converted to the stored unit, and the other from the
  // settings. For the left box in landscape that is the edited Bottom margin plus the stored Top
  // margin.
  return ToStoredValue(lastValue) + StoredMarginOf(RowOf(EditedSide()).opposite);
}

int CSpinEditBox_PrintMargins::GetPrintableMargin() {
  if (PlacedSide() == Side::kNone) return 0;
  // The stored margin is the fallback for an entry without a defined paper size.
  int margin = GetStoredMargin();
  if (std::unique_ptr<CPaperInfo> paper = GetEntryPaperInfo()) {
    switch (PlacedSide()) {
      case Side::kLeft:
        // The paper's lengths are in micrometres and are rounded to the nearest tenth of a
        // millimetre: 4250 gives (4250 + 50) / 100 = 43, and 4249 gives 42.
        margin = ToTenthMm(paper->left_margin);
        break;
      case Side::kRight:
        margin = ToTenthMm(paper->right_margin);
        break;
      case Side::kTop:
        margin = ToTenthMm(paper->top_margin);
        break;
      // Only the bottom is left for this case, since kNone has already returned above.
      default:
        margin = ToTenthMm(paper->bottom_margin);
        break;
    }
  }
  return GetUnitKind() == 1 ? TenthMmToHundredthInch(margin) : margin;
}

// Null means there is no paper to ask: no entry is chosen, it is the one for other sizes, its size
// is "NotDefined", or there is no device model.
std::unique_ptr<CPaperInfo> CSpinEditBox_PrintMargins::GetEntryPaperInfo() {
  const std::string entry = EditedEntry(dataMgr);
  if (entry.empty() || entry == kOtherSizesEntry) return nullptr;
  const std::string paper = ReadOption(dataMgr, entry);
  if (paper.empty() || paper == "NotDefined" || !dataMgr->GetDeviceModelMgr()) return nullptr;
  return CreatePaperInfo(dataMgr->GetDeviceModelMgr(), paper);
}

int CSpinEditBox_PrintMargins::GetPaperExtent(const std::string& paper) {
  std::unique_ptr<CPaperInfo> info =
      dataMgr && dataMgr->GetDeviceModelMgr() ? CreatePaperInfo(dataMgr->GetDeviceModelMgr(), paper) : nullptr;
  if (!info) return 0;
  // The extent runs along the direction of the margin pair. For the left box, whose word is
  // "Portrait", it is the paper's width in portrait and its length otherwise.
  const bool across_width = IsFeatureOption(dataMgr, "Orientation", orientationWord);
  return ToTenthMm(across_width ? info->paper_width : info->paper_length);
}

bool CSpinEditBox_PrintMargins::MarginsExceedPaper() {
  const std::string entry = EditedEntry(dataMgr);
  if (entry.empty() || entry == kOtherSizesEntry) return false;
  std::string paper;
  if (dataMgr->GetCurrentOption(entry, paper) != S_OK || paper == "NotDefined") return false;
  // Equality is refused too, because nothing printable would remain: on a width of 2100 tenths of
  // a millimetre, 1000 + 1100 exceeds, while 1000 + 1099 passes.
  return GetMarginPairSum() >= GetPaperExtent(paper);
}

void CSpinEditBox_PrintMargins::ShowExceedingMessage() {
  // Declared before the message, so it is destroyed after it and the flag covers the message's
  // whole life.
  MessageShowing showing;
  CCstMessage_50 message(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  message.Show();
}

LRESULT CSpinEditBox_PrintMargins::CommitText(CMsgInfo& message) {
  // The message box takes the focus from the edit box, which can lead back here while the first
  // commit is still running.
  if (g_margin_message_showing) return 1;
  // The text shown in this state is derived by SetValueText and not typed, so it must not be
  // stored as the user's margin.
  if (IsFeatureOption(dataMgr, "SpecifyMargins", "Off")) return 0;
  if (!dspInfo) return 1;
  std::u16string text = ReadText();
  // True means the text was refused. The message and the return to the stored value follow only
  // when a check is wanted for this message.
  if (NormalizeText(text)) {
    if (IsCheckWanted(&message)) {
      ShowValueMessage();
      SetTextAndCaret(FormatValue(ToDisplayValue(dspInfo->GetValue())));
      if (controlWindow) SetFocus(controlWindow);
    }
  } else if (MarginsExceedPaper() && IsCheckWanted(&message)) {
    if (controlWindow) {
      SendMessageW(controlWindow, EM_UNDO, 0, 0);
      // The restored text is where the next typing starts: a later undo
      // must come back to it, not to the refused text.
      SendMessageW(controlWindow, EM_EMPTYUNDOBUFFER, 0, 0);
    }
    std::u16string restored = ReadText();
    NormalizeText(restored);
    ShowExceedingMessage();
    if (controlWindow) SetFocus(controlWindow);
  }
  return bases::CSpinEditBox_Decimal::CommitText(message);
}

LRESULT CSpinEditBox_PrintMargins::OnDeltaPos(CMsgInfo& message) {
  // The base takes the step first, and a result of 0 ends the handling without a pair check.
  if (bases::CSpinEditBox_Decimal::OnDeltaPos(message) == 0) return 0;
  if (MarginsExceedPaper()) {
    busy = true;
    ShowExceedingMessage();
    busy = false;
  }
  return 1;
}

bool CSpinEditBox_PrintMargins::Validate() {
  if (!dspInfo) return true;
  const DisplayState state = dspInfo->GetState();
  std::u16string text = ReadText();
  if (state == kStateNormal || state == kStateDimmed || state == kStateHidden) {
    const bool refused = NormalizeText(text);
    // The pair is compared only for an accepted text, since a refused one gives no usable margin.
    const bool exceeding = !refused && MarginsExceedPaper();
    if (refused || exceeding) {
      // The stored value and the focus are put back before the message opens, and false tells the
      // caller that the box did not pass.
      SetTextAndCaret(FormatValue(ToDisplayValue(dspInfo->GetValue())));
      if (controlWindow) SetFocus(controlWindow);
      busy = true;
      if (exceeding) {
        ShowExceedingMessage();
      } else {
        ShowValueMessage();
      }
      busy = false;
      return false;
    }
  }
  dspInfo->SetValue(StoredValueOfText(text));
  // The display information takes the value in either case, but it is applied to the settings only
  // while own margins are on.
  if (IsFeatureOption(dataMgr, "SpecifyMargins", "On")) dspInfo->Apply();
  return true;
}

// --- Entry list ----------------------------------------------------------------------

std::u16string CListBox_MarginsEntry::GetLineText(UINT line) {
  std::u16string text;
  const std::string entry = dspInfo->GetOptionKeyword(OptionOfLine(line));
  if (entry == kOtherSizesEntry) {
    if (!dataMgr->GetString(kOtherSizesText, text)) text.clear();
    return text;
  }
  // The entry's keyword is also the name of the setting that holds its paper size. A defined size
  // shows the first "DisplayNameBase" value, or an empty line if there is none; undefined entries
  // all share one text.
  const std::string paper = ReadOption(dataMgr, entry);
  if (paper != "NotDefined") {
    std::vector<std::string> base;
    if (dataMgr->GetOptionAttribute("PaperSize", paper, "DisplayNameBase", base) == S_OK && !base.empty()) {
      return Utf8ToWide(base.front());
    }
    return text;
  }
  if (!dataMgr->GetOptionDisplayNameW(kOtherSizesEntry, "NotDefined", text)) text.clear();
  return text;
}

// --- Paper sizes ---------------------------------------------------------------------

bool CCstHandler_PrintMarginsPaperSize::GetOptionsInfo(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                       CCstOptionsInfo& info) {
  if (!CCstHandler_Dialog::GetOptionsInfo(devmode, size, feature, info)) return false;
  for (int entry = 1; entry <= 6; ++entry) {
    const std::string other = MarginBaseName(entry) + "_PaperSize";
    // An entry must not hide its own size, or its current choice would vanish from its list.
    if (other == feature) continue;
    std::string paper;
    if (!dataMgr || dataMgr->GetCurrentOption(other, paper) != S_OK || paper == "NotDefined") continue;
    // A size used by one entry is hidden in the lists of the others: with A4 in entry 2, entry 1
    // no longer offers it. Undefined entries are skipped above, so "NotDefined" stays open to
    // several entries at once.
    info.Add(paper, kConstraintHide, "");
  }
  return true;
}

bool CCstHandler_PrintMarginsPaperSize::CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                            const std::string& option, CWhyCstInfo& why) {
  const bool result = CCstHandler_Dialog::CheckChangeAndClear(devmode, size, feature, option, why);
  // Choosing the option that is already set is no change and adds nothing to the base result.
  if (dataMgr && ReadOption(dataMgr, feature) != option) {
    why.SetKind(kConstraintSilentChange);
    why.AddResult(feature, option, kConstraintNone);
  }
  return result;
}

bool CCstHandler_PrintMarginsPaperSize::FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                      const std::string& option, CFinalSolutionsInfo& solutions) {
  const bool result = CCstHandler_Dialog::FindSolutions(devmode, size, feature, option, solutions);
  if (dataMgr && ReadOption(dataMgr, feature) != option) {
    // The cut leaves the entry's base name, so "MarginsEntry2_PaperSize" becomes "MarginsEntry2".
    // It relies on a one-digit entry number, which holds for the six entries.
    for (const auto& [side, value] : ReadMarginDefaults(dataMgr, feature.substr(0, kEntryBaseLength))) {
      solutions.SetSolution(side, value);
    }
  }
  return result;
}

LRESULT CComboBox_MarginsPaperSize::OnSelChange(CMsgInfo& message) {
  // This has to run before the base call below stores the new size: FindSolutions adds the default
  // margins only while the stored size still differs from the chosen one.
  if (dspInfo && controlWindow && ReadOption(dataMgr, dspInfo->GetFeatureName()) != "NotDefined") {
    const LRESULT selected = SendMessageW(controlWindow, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL returns a negative value when nothing is selected, and that must not be turned
    // into a position.
    if (selected >= 0 && GetOwnHandler()) {
      const std::string feature = dspInfo->GetFeatureName();
      const std::string option = dspInfo->GetOptionKeyword(dspInfo->IndexFromPosition(static_cast<unsigned>(selected)));
      CFinalSolutionsInfo solutions;
      GetOwnHandler()->FindSolutions(nullptr, 0, feature, option, solutions);
      for (const auto& [changed, value] : solutions.GetSolutions()) dataMgr->SetCurrentOption(changed, value);
    }
  }
  return Base::OnSelChange(message);
}

}  // namespace Qvpf
