// The watermark choices of two tabs: the layout and watermark tab's summary
// box, watermark menu with its entries and New, Edit and Delete, Defaults and
// booklet-finishing button; the watermark and form tab's list with its
// exclusion of universal emphasis printing, New, Edit, Delete and Defaults.
#include <list>
#include <string>
#include <vector>

#include "constraints/cst_handler.h"
#include "constraints/cst_message.h"
#include "constraints/cst_numbered_messages.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"
#include "ui/dialogcontrols/dialog_controls.h"
#include "ui/shell/commands/ui_command.h"
#include "ui/watermark/watermark_list.h"

namespace Qvpf {
namespace {

constexpr char kDefaultEntry[] = "*DefaultOption:";
constexpr char kWatermarkFeature[] = "Watermark";
constexpr char kWatermarkMenu[] = "MN_SelectWatermark";
constexpr char kWatermarkButton[] = "BTN_T006_Watermark";
constexpr int kDimmedOut = 9;

// A list handed in by the owner takes precedence; otherwise the instance belonging to the data
// manager is used.
CWaterMarkList* ListOf(IDataMgr* data, CWaterMarkList* given) {
  return given ? given : CWaterMarkList::GetInstance(data);
}

int CurrentId(IDataMgr* data) {
  int id = 0;
  if (data->GetCurrentOptionInt("wmID", id) != S_OK) id = 0;
  return id;
}

// The name of the current watermark: a predefined identifier's own name.
std::u16string CurrentName(IDataMgr* data, CWaterMarkList* list) {
  // The stored "wmName" is only the starting point: a predefined identifier replaces it with the
  // list's own name, unless that name is empty.
  std::u16string name;
  if (data->GetCurrentOptionW("wmName", name) != S_OK) name.clear();
  const int id = CurrentId(data);
  if (list->IsPredefinedID(id)) {
    const std::u16string predefined = list->GetPredefinedName(data, id);
    if (!predefined.empty()) name = predefined;
  }
  return name;
}

// The display name of the feature's default option: the text of no watermark.
std::u16string NoWatermarkText(IDataMgr* data, const std::string& feature) {
  // The result is empty when the feature has no default option or that option has no display name.
  std::vector<std::string> values;
  std::u16string text;
  if (data->GetFeatureAttribute(feature, "DefaultOption", values) != S_OK || values.empty() ||
      !data->GetOptionDisplayNameW(feature, values.front(), text)) {
    text.clear();
  }
  return text;
}

constexpr char kEditDialog[] = "DLG_D026_EditWatermark";
constexpr char kEditButton[] = "BTN_T014_EditWatermark";
constexpr char kWatermarkList[] = "LST_T014_Watermark";
constexpr char kEmphasis[] = "UniversalEmphasisPrint";
constexpr UINT kMsgRefreshDisplay = WM_APP + 1;

// The dialog item id of a layout item; 0 when the layout has none.
int ItemId(IDataMgr* data, const std::string& item) {
  std::u16string libraries;
  DWORD id = 0;
  if (!CLayoutQuery(data).GetLayoutResource(item, "Resource", libraries, id)) id = 0;
  return static_cast<int>(id);
}

// Appends the name only if it is not there yet, keeping the existing order: adding b to {a, b}
// changes nothing, adding c gives {a, b, c}.
void AppendMissing(FeatureList& list, const std::string& name) {
  for (const std::string& present : list) {
    if (present == name) return;
  }
  list.push_back(name);
}

// The tab's defaults command: the features of the Edit Watermark dialog's
// items and every feature the layout finds under the dialog.
class CUICmd_Default_T014 : public CUICmd_Default {
 public:
  // The base is given the Edit Watermark dialog's layout name, so the command resets that dialog's
  // settings although it is started from the tab.
  CUICmd_Default_T014(IDataMgr* data_mgr, int sheet_kind) : CUICmd_Default(data_mgr, sheet_kind, kEditDialog) {}
  // Each layout item is taken without a further test; narrowing down is left to the filters in
  // CollectFeatures.
  void CollectLayoutItems(const std::string& layout_name, FeatureList& items) override { items.push_back(layout_name); }
  void CollectFeatures(FeatureList& features) override {
    // Both sources are merged before the three filters run, so features found only through the
    // layout query are filtered like the rest. AppendMissing keeps a feature known to both from
    // being listed twice.
    CollectLayoutFeatures(features);
    std::list<std::string> found;
    CLayoutQuery(data_mgr_).CollectLayoutFeatures(layout_name_, found);
    for (const std::string& feature : found) AppendMissing(features, feature);
    FilterBySheetKind(features);
    KeepStoredFeatures(features);
    RemoveHeaderFooterFeatures(features);
  }
};

// True when the list has room for a new watermark, which the edit dialog is
// then told to create; otherwise message 29 says that the list is full.
bool PrepareNewWatermark(IDataMgr* data, CWaterMarkList* list, HWND window) {
  // Room is judged by the total count against the total maximum, while the message quotes the
  // maximum for user watermarks.
  if (list->GetCount() < list->GetMaxCount(data)) {
    // Set before the caller opens the edit dialog, because the dialog's Defaults button reads this
    // flag to tell a new watermark from an existing one.
    data->SetCurrentOption("IsNewWatermark", "True");
    return true;
  }
  CCstMessage_29 message(data, StringLibraryName(data), window, kWatermarkFeature, list->GetMaxUserCount(data));
  message.Show();
  return false;
}

// Asks (message 36) and deletes the current user watermark; false when the
// user did not confirm.  `removed`: the deletion succeeded (the selection is
// then cleared).
bool DeleteCurrentWatermark(IDataMgr* data, CWaterMarkList* list, HWND window, bool& removed) {
  // Cleared first so that it is defined on the early return as well. The return value tells
  // whether the user confirmed, `removed` whether the list then really dropped the watermark; a
  // confirmed deletion can still fail.
  removed = false;
  CCstMessage_36 message(data, StringLibraryName(data), window, "wmName");
  if (message.Show() != IDOK) return false;
  std::u16string name;
  if (data->GetCurrentOptionW("wmName", name) != S_OK) name.clear();
  removed = SUCCEEDED(list->Remove(data, name));
  // The selection is cleared only after a successful removal; a failed one leaves the current
  // watermark selected.
  if (removed) list->Select(data, u"");
  return true;
}

// "wmID" back to its "DefaultOption" when it differs.
void RestoreDefaultWatermarkId(IDataMgr* data) {
  std::vector<std::string> values;
  if (data->GetFeatureAttribute("wmID", "DefaultOption", values) == S_OK && !values.empty()) {
    std::string current;
    // An identifier that cannot be read is treated as different and gets the default written.
    if (data->GetCurrentOption("wmID", current) != S_OK || current != values.front()) {
      data->SetCurrentOption("wmID", values.front());
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The entries
// ---------------------------------------------------------------------------
CDspInfo_WaterMarkList::CDspInfo_WaterMarkList(IDataMgr* data_mgr, CWaterMarkList* list)
    : CDspInfo_Select(data_mgr, nullptr), watermarks(ListOf(data_mgr, list)) {}

// Entry 0 is the choice of no watermark and the names follow, so name i sits at entry i + 1.
// SelectIndex, UpdateValue and RefreshOptionList all rely on this offset.
bool CDspInfo_WaterMarkList::BuildOptionList(std::vector<Entry>& out) {
  std::vector<std::u16string> names;
  if (watermarks) watermarks->GetNames(names);
  out.clear();
  out.push_back(Entry{kDefaultEntry, NoWatermarkText(dataMgr, featureName), kStateNormal});
  for (const std::u16string& name : names) out.push_back(Entry{std::string(), name, kStateNormal});
  return true;
}

// Compares the list's names with the lines already built and rebuilds only on a difference; the
// return value tells the caller whether it did. Three names match only four entries, the first
// being the line for no watermark.
bool CDspInfo_WaterMarkList::RefreshOptionList() {
  std::vector<std::u16string> names;
  if (watermarks) watermarks->GetNames(names);
  // The emptiness test comes first because size() - 1 on an empty vector would wrap around to a
  // huge number.
  bool same = !entries.empty() && names.size() == entries.size() - 1;
  for (std::size_t i = 0; same && i < names.size(); ++i) same = names[i] == entries[i + 1].displayName;
  if (same) return false;
  entries.clear();
  BuildOptionList(entries);
  return true;
}

bool CDspInfo_WaterMarkList::UpdateValue() {
  if (!watermarks) return false;
  std::u16string name;
  if (dataMgr->GetCurrentOptionW(nameFeature.c_str(), name) != S_OK) name.clear();
  const int id = CurrentId(dataMgr);
  // Predefined names are expected right after entry 0, so a user watermark is searched for behind
  // them: with 4 predefined ones the search starts at entry 5. A user watermark that shares a
  // predefined name is thus not mistaken for it.
  std::size_t start = watermarks->GetPredefinedCount() + 1;
  if (watermarks->IsPredefinedID(id)) {
    const std::u16string predefined = watermarks->GetPredefinedName(dataMgr, id);
    if (!predefined.empty()) name = predefined;
    // A predefined identifier searches from the first name on, where the predefined ones are.
    start = 1;
  }
  // 0 stands both for not found and for the entry of no watermark, so a name that has vanished
  // from the list falls back to no watermark.
  unsigned found = 0;
  for (std::size_t i = start; i < entries.size(); ++i) {
    if (entries[i].displayName == name) {
      found = static_cast<unsigned>(i);
      break;
    }
  }
  // This runs on each update that finds no name, even if entry 0 was already selected; the return
  // value still reports only a changed index.
  if (found == 0) {
    watermarks->Select(dataMgr, u"");
    ApplyWatermarkPreviewDefaults(dataMgr);
  }
  if (found == selectedIndex) return false;
  selectedIndex = found;
  return true;
}

bool CDspInfo_WaterMarkList::SelectIndex(CCstMessageCreator* creator, unsigned position) {
  // The caller passes a position among the shown entries, which need not equal the index. Choosing
  // the current entry again, or a position beyond the list, changes nothing and returns false.
  const unsigned index = IndexFromPosition(position);
  if (index == selectedIndex || index >= entries.size() || !watermarks) return false;
  selectedIndex = index;
  // The empty name stands for no watermark; the display text of entry 0 must not reach Select, as
  // it is not the name of a watermark.
  watermarks->Select(dataMgr, index == 0 ? std::u16string() : entries[index].displayName);
  // The feature is set to "None" whichever entry was chosen. UpdateValue finds the choice again
  // through the stored name and "wmID", not through this feature.
  dataMgr->ChangeOptionWithConstraints(kWatermarkFeature, "None", GetConstraintHandler(), creator);
  return true;
}

void CMenuItems_Watermark::AddItems() {
  auto info = std::make_unique<CDspInfo_WaterMarkList>(dataMgr, watermarks);
  // The plain pointer is taken before the move, because `info` is empty afterwards; the object
  // itself lives on under the control's ownership.
  CDspInfo_WaterMarkList* entries = info.get();
  SetDspInfo(std::move(info));
  // The feature name has to be set before RefreshOptionList, which uses it for the text of entry
  // 0, and the entries have to exist before UpdateValue searches them. The base adds the menu
  // items last, from the finished list.
  entries->SetFeatureName(kWatermarkFeature);
  entries->UpdateOptionStates();
  entries->RefreshOptionList();
  entries->UpdateValue();
  Base::AddItems();
}

// ---------------------------------------------------------------------------
// New, Edit, Delete
// ---------------------------------------------------------------------------
bool CMenuAction_NewWM::OnSelect(UINT id) {
  if (!CMenuEntry::OnSelect(id)) return false;
  // With a full list the message has already been shown, so the entry reports true without running
  // the base's action.
  if (PrepareNewWatermark(dataMgr, ListOf(dataMgr, watermarks), dialogWindow)) return Base::OnSelect(id);
  return true;
}

// Without the owner flag the entry is dimmed whatever the feature's state, even if that state is
// hidden.
UINT CMenuAction_NewWM::GetMenuState() { return StateToMenuState(GetOwnerFlag() ? GetFeatureState() : kStateDimmed); }

bool CMenuAction_EditWM::OnSelect(UINT id) {
  if (!CMenuEntry::OnSelect(id)) return false;
  // New leaves this flag at "True", so it must be reset before the base acts, or the dialog would
  // treat the existing watermark as a new one.
  dataMgr->SetCurrentOption("IsNewWatermark", "False");
  return Base::OnSelect(id);
}

bool CMenuAction_DelWM::OnSelect(UINT id) {
  if (!CMenuEntry::OnSelect(id)) return false;
  bool removed = false;
  // Declining the question returns true like a successful deletion; false is left for a deletion
  // that was confirmed but failed.
  if (!DeleteCurrentWatermark(dataMgr, ListOf(dataMgr, watermarks), dialogWindow, removed)) return true;
  return removed;
}

UINT CMenuAction_DelWM::GetMenuState() {
  DisplayState state = GetFeatureState();
  // A predefined watermark dims the entry. Hidden and dimmed states skip the lookup, so hidden
  // survives it, but a missing owner flag below turns even hidden into dimmed.
  if (state != kStateHidden && state != kStateDimmed &&
      ListOf(dataMgr, watermarks)->IsPredefinedID(CurrentId(dataMgr))) {
    state = kStateDimmed;
  }
  if (!GetOwnerFlag()) state = kStateDimmed;
  return StateToMenuState(state);
}

// ---------------------------------------------------------------------------
// The summary box
// ---------------------------------------------------------------------------
LRESULT CEditBox_WatermarkSummary::Update(CMsgInfo& message) {
  Base::Update(message);
  CWaterMarkList* list = CWaterMarkList::GetInstance(dataMgr);
  std::u16string name = CurrentName(dataMgr, list);
  // A watermark and emphasis printing exclude each other. Here the watermark wins without a
  // question, and "None" is written only if another value is stored.
  if (!name.empty()) {
    std::string emphasis;
    if (dataMgr->GetCurrentOption("UniversalEmphasisPrint", emphasis) == S_OK && emphasis != "None") {
      dataMgr->SetCurrentOption("UniversalEmphasisPrint", "None");
    }
  } else {
    name = NoWatermarkText(dataMgr, kWatermarkFeature);
  }
  if (controlWindow) {
    WCHAR shown[256] = {};
    GetWindowTextW(controlWindow, shown, 256);
    // Setting the text only when it differs avoids needless repainting and change notifications
    // from the edit control.
    if (std::u16string(reinterpret_cast<const char16_t*>(shown)) != name) SetWindowTextW(controlWindow, name.c_str());
  }
  ApplyDisplayState();
  return 1;
}

std::string CEditBox_WatermarkSummary::GetMenuName() {
  return MenuUnlessButtonDisabled(kWatermarkButton, kWatermarkMenu);
}

// ---------------------------------------------------------------------------
// Defaults and booklet finishing
// ---------------------------------------------------------------------------
void CButton_DefaultLayoutWatermark::RestoreDefaults() {
  // Only for PS and PCL are the defaults restored by the steps below, with the identifier last;
  // for other kinds the base does the whole work.
  if (!IsFeatureOption(dataMgr, "PDLKind", "PS") && !IsFeatureOption(dataMgr, "PDLKind", "PCL")) {
    Base::RestoreDefaults();
    return;
  }
  RestoreDefaultsFuncID1646();
  RestoreDefaultWatermarkId(dataMgr);
}

LRESULT CButton_OpenBookletFinishing::OnCommand(CMsgInfo& message) {
  const LRESULT result = Base::OnCommand(message);
  ICstHandler* handler = dataMgr->GetConstraintHandler();
  const std::string feature = GetFeatureName();
  // The kind is asked for after the base has run, since handling the command may have dimmed this
  // button. A disabled window that keeps the focus would leave the dialog without keyboard input,
  // so the focus moves to the previous tab stop.
  if (handler && !feature.empty() && handler->GetConstraintKind(feature.c_str()) == kDimmedOut && dialogWindow) {
    if (HWND previous = GetNextDlgTabItem(dialogWindow, controlWindow, TRUE)) SetFocus(previous);
  }
  return result;
}

// ---------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------
bool CListBox_WaterMark::Initialize(CToolTip* tooltip) {
  // A repeated call finds the entries in place and does nothing, so the list is not built and the
  // tooltip not added twice.
  if (HasDspInfo()) return true;
  if (!dataMgr) return false;
  auto info = std::make_unique<CDspInfo_WaterMarkList>(dataMgr, watermarks);
  // Needed before the refresh below, because the text of entry 0 is looked up under this feature.
  info->SetFeatureName(LayoutFeature());
  info->RefreshOptionList();
  SetDspInfo(std::move(info));
  if (tooltip && controlWindow) tooltip->AddTool(controlWindow);
  // An unavailable control has its entries and tooltip by now, but the false result tells the
  // caller that it is not usable.
  if (!IsAvailable()) {
    ApplyDisplayState();
    return false;
  }
  return true;
}

LRESULT CListBox_WaterMark::OnCommand(CMsgInfo& message) {
  // A double click acts as the Edit button and returns without the base handling or the preview
  // defaults below.
  if (message.message == WM_COMMAND && HIWORD(message.wParam) == LBN_DBLCLK) return OpenSelected();
  const LRESULT result = Base::OnCommand(message);
  ApplyWatermarkPreviewDefaults(dataMgr);
  return result;
}

LRESULT CListBox_WaterMark::OpenSelected() {
  const int id = ItemId(dataMgr, kEditButton);
  if (id == 0 || !dialogWindow) return 0;
  HWND button = GetDlgItem(dialogWindow, id);
  // A posted click would reach the dialog even for a disabled button, hence the test. Posting
  // instead of sending lets the list finish the double click before the command is handled. The
  // result is 1 even if the button is disabled.
  if (button && IsWindowEnabled(button)) {
    PostMessageW(dialogWindow, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  }
  return 1;
}

void CListBox_WaterMark::Refresh(unsigned char flags, bool value_changed) {
  if (dspInfo) {
    // A watermark added or removed elsewhere rebuilds the lines.
    auto* entries = dynamic_cast<CDspInfo_Select*>(dspInfo.get());
    // The flag tells the base that the lines themselves have changed, not only the selected one.
    if (entries && entries->RefreshOptionList()) flags |= kFlagOptionStatesChanged;
    // A true result means that the watermark was just given up, so the selection is read again
    // before the base shows it.
    if (CheckExclusiveSettings()) value_changed = dspInfo->UpdateValue();
  }
  Base::Refresh(flags, value_changed);
}

bool CListBox_WaterMark::CheckExclusiveSettings() {
  // The question runs its own message loop, through which a refresh can arrive here again;
  // `asking` stops that call from opening a second question.
  if (!dspInfo || asking) return false;
  std::u16string none;
  const unsigned selected = dspInfo->GetSelectedIndex();
  // Entry 0 is no watermark, and an index beyond the count can remain after the list has shrunk.
  // Neither can conflict.
  if (selected == 0 || selected >= dspInfo->GetOptionCount()) return false;
  // A line whose text equals the display name of "None" counts as no watermark too.
  if (dataMgr->GetOptionDisplayNameW(kWatermarkFeature, "None", none) &&
      dspInfo->GetOptionDisplayName(selected) == none) {
    return false;
  }
  std::string emphasis;
  if (dataMgr->GetCurrentOption(kEmphasis, emphasis) != S_OK || emphasis == "None") return false;
  // For PCL emphasis printing is switched off without asking; otherwise the user decides.
  if (!IsFeatureOption(dataMgr, "PDLKind", "PCL")) {
    CCstMessage_08_WithCheck message(dataMgr, StringLibraryName(dataMgr), dialogWindow, kMessageStyleYesNo);
    const FeatureOptionPairs conflicts{{"wmName", "dummy"}, {kEmphasis, emphasis}};
    const FeatureOptionPairs solution{{kEmphasis, "None"}};
    asking = true;
    const bool accepted = message.ShowFor("wmName", "dummy", conflicts, solution);
    asking = false;
    // Refusing keeps emphasis printing and drops the watermark. With entry 2 selected, No clears
    // the name and identifier and the caller's UpdateValue moves to entry 0; Yes leaves entry 2
    // and sets emphasis printing to "None".
    if (!accepted) {
      dataMgr->SetCurrentOptionW("wmName", u"");
      dataMgr->SetCurrentOptionInt("wmID", 0);
      if (dialogWindow) PostMessageW(dialogWindow, kMsgRefreshDisplay, 0, 0);
      return true;
    }
  }
  dataMgr->SetCurrentOption(kEmphasis, "None");
  // False here means that the list's selection stands, although emphasis printing has been
  // changed.
  return false;
}

// ---------------------------------------------------------------------------
// New, Edit, Delete
// ---------------------------------------------------------------------------
LRESULT CButton_NewWM::OnCommand(CMsgInfo& message) {
  if (PrepareNewWatermark(dataMgr, ListOf(dataMgr, watermarks), dialogWindow)) return Base::OnCommand(message);
  // The list is full and the message was shown, so the click counts as handled and no dialog
  // opens.
  return 1;
}

LRESULT CButton_EditWM::OnCommand(CMsgInfo& message) {
  // Reset before the base acts, for the same reason as in the menu entry: an earlier New may have
  // left it at "True".
  dataMgr->SetCurrentOption("IsNewWatermark", "False");
  return Base::OnCommand(message);
}

void CButton_DelWM::SetDisplayState(DisplayState state, HWND window) {
  if (state != kStateDimmed && state != kStateHidden && dataMgr &&
      ListOf(dataMgr, watermarks)->IsPredefinedID(CurrentId(dataMgr))) {
    state = kStateDimmed;  // predefined watermarks cannot be deleted
  }
  Base::SetDisplayState(state, window);
}

LRESULT CButton_DelWM::OnCommand(CMsgInfo& message) {
  // Starts as true so that declining the question counts as handled; only a confirmed deletion
  // that fails returns 0.
  bool result = true;
  bool removed = false;
  if (DeleteCurrentWatermark(dataMgr, ListOf(dataMgr, watermarks), dialogWindow, removed)) {
    result = removed;
    // After a confirmed deletion the focus goes to the list, whether or not the removal succeeded,
    // so it does not stay on a Delete button that the refresh may dim.
    if (const int id = ItemId(dataMgr, kWatermarkList); id != 0 && dialogWindow) {
      if (HWND box = GetDlgItem(dialogWindow, id)) SetFocus(box);
    }
  }
  message.PostRefresh();
  return result ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Defaults
// ---------------------------------------------------------------------------
void CButton_DefaultT014::RestoreDefaults() {
  Base::RestoreDefaults();
  // The base's defaults come first, then those of the Edit Watermark dialog. The identifier is
  // restored last, so that nothing in the earlier steps can leave "wmID" at another value.
  CUICmd_Default_T014(dataMgr, SheetKind()).Execute();
  RestoreDefaultWatermarkId(dataMgr);
}

}  // namespace Qvpf
