/*
 * Saves, loads and deletes named sets of printer settings, kept in the current user's registry
 * with one subkey per name, the name written in hexadecimal. Each dialog creates one favourite
 * information object holding the name list and the name box's limits; its controls share that
 * object and must be gone before it is. The chosen name travels through the "SettingName" option:
 * the name box writes it, and the dialogs' OK handlers read it after validation. A deletion marks
 * the list for refilling, and the box rebuilds it when its display flags are next asked for. A
 * load resets locked settings and resolves constraints before the dialog closes.
 */
#include "ui/favorites/favorite_ps_dialogs.h"

#include <algorithm>

#include "common/code_page_conversion.h"
#include "common/debug_log.h"
#include "common/hex_text.h"
#include "constraints/cst_info.h"
#include "constraints/cst_message.h"
#include "constraints/cst_numbered_messages.h"
#include "devmodel/idevice_model_mgr.h"
#include "devmodel/settings_ids.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/registry.h"
#include "platform/user.h"
#include "settings/customize_info.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"
#include "settings/rule_helpers.h"
#include "ui/favorites/favorite_selector.h"
#include "ui/shell/display/msg_info.h"

namespace Qvpf {
namespace {

// Posted to the dialog after a deletion, with the name box's control ID as wParam.
constexpr UINT kMsgNameListChanged = WM_APP + 1;
// Counted without the closing NUL, hence the buffer of one character more in Read.
constexpr std::size_t kKeyNameLimit = 255;

void LogLine(const std::string& text) {
  CLog log;
  log << "Favorite: " << text << "\n";
  log.flush();
}

bool EndsWith(const std::u16string& text, const std::u16string& suffix) {
  // The size test comes first because the subtraction would wrap around for a text shorter than
  // the suffix.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Takes the first value of the attribute; a missing attribute gives 0, which callers cannot tell
// from a written 0.
int FirstNumber(IDataMgr* data_mgr, const std::string& feature, const char* attribute) {
  std::vector<std::string> values;
  if (!data_mgr || data_mgr->GetFeatureAttribute(feature, attribute, values) != S_OK || values.empty()) return 0;
  return ParseFavoriteId(values.front());
}

// An option that cannot be read counts as no name, the same as an empty one.
std::u16string SettingName(IDataMgr* data_mgr) {
  std::u16string name;
  if (!data_mgr || data_mgr->GetCurrentOptionW("SettingName", name) != S_OK) name.clear();
  return name;
}

// Gives 0 when the layout has no such item, so callers can test the ID before looking for a
// window.
DWORD ItemResource(IDataMgr* data_mgr, const std::string& item) {
  std::u16string libraries;
  DWORD id = 0;
  if (!CLayoutQuery(data_mgr).GetLayoutResource(item, "Resource", libraries, id)) return 0;
  return id;
}

// The name's subkey (its hexadecimal form) fits the 255 characters of a
// registry key name.
bool FitsKeyName(const std::u16string& name) { return WideToHex(name).size() <= kKeyNameLimit; }

void ShowPsNameMessage(IDataMgr* data_mgr, HWND parent) {
  const std::u16string library = StringLibraryName(data_mgr);
  if (IsPjlUtf8Enabled(data_mgr)) {
    CCstMessage_119(data_mgr, library, parent, "SettingName").Show();
  } else {
    CCstMessage_24(data_mgr, library, parent, "SettingName").Show();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The stored names

CFavoriteNameList::CFavoriteNameList(HANDLE printer) : CFavoriteRegInfo(printer) { Read(); }

// Both constructors read the names at once, so the list can be used without a further call.
CFavoriteNameList::CFavoriteNameList(std::u16string key_path) : CFavoriteRegInfo(std::move(key_path)) { Read(); }

// Builds the list anew from the registry. Without a path or an existing key it stays empty, which
// is the normal state before the first save.
void CFavoriteNameList::Read() {
  names.clear();
  if (KeyPath().empty()) return;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  std::vector<WCHAR> buffer(kKeyNameLimit + 1, 0);
  for (DWORD index = 0;; ++index) {
    // Set again for every subkey: RegEnumKeyExW takes the buffer size here and overwrites it with
    // the length of the name found, which would be too small for a longer name after it.
    DWORD length = static_cast<DWORD>(buffer.size());
    if (RegEnumKeyExW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::u16string sub_key(buffer.data(), length);
    const std::u16string name = HexToWide(sub_key);
    // Names that do not decode, that come back other than they were
    // written, or that belong to the favourites store's own scheme are
    // somebody else's keys.
    if (name.empty() || WideToHex(name).size() != sub_key.size() || EndsWith(name, u"_UserDef") ||
        EndsWith(name, u"_PreDef")) {
      LogLine("the favourites key holds a subkey that is no setting name; it is not listed");
      continue;
    }
    names.push_back(name);
  }
  RegCloseKey(key);
}

// An index past the end gives an empty name instead of an error.
std::u16string CFavoriteNameList::GetName(std::size_t index) const {
  return index < names.size() ? names[index] : std::u16string();
}

// The comparison is exact, case included. The index may be null, and it is left alone when the
// name is not found, so callers can preset a fallback in it.
bool CFavoriteNameList::FindIndex(const std::u16string& name, std::size_t* index) const {
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return false;
  if (index) *index = static_cast<std::size_t>(it - names.begin());
  return true;
}

bool CFavoriteNameList::DeleteFavorite(const std::u16string& name) {
  if (KeyPath().empty()) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath().c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  const std::u16string sub_key = WideToHex(name);
  // An empty name must not reach RegDeleteTreeW: it names no subkey, so the call would be aimed at
  // the favourites key itself instead of one favourite.
  const bool deleted = !sub_key.empty() && RegDeleteTreeW(key, sub_key.c_str()) == ERROR_SUCCESS;
  RegCloseKey(key);
  // Read again whether or not the deletion worked, so the list follows the registry. Indexes taken
  // before the call may no longer fit.
  Read();
  return deleted;
}

CFavoriteUIInfo::CFavoriteUIInfo(IDataMgr* data_mgr, DWORD control_id) : controlId(control_id) {
  maxLength = FirstNumber(data_mgr, "SettingName", "*MaxLength:");
  minLength = FirstNumber(data_mgr, "SettingName", "*MinLength:");
  std::vector<std::string> options;
  if (data_mgr && data_mgr->GetOptionNames("SettingNameSelect", options, 0) == S_OK) {
    // One option is not counted as a place for a name: 51 options give a limit of 50. An empty
    // option list gives -1, which the code using the limit has to treat like 0.
    maxCount = static_cast<int>(options.size()) - 1;
  }
}

// The name is looked up before the places are counted, so a full list still lets a favourite be
// replaced. With a limit of 50 and 50 stored names, a known name gives kOverwrite and a new one
// kFull. A limit of 0 or less makes every unknown name kFull.
PsSaveCheck CheckPsSaveName(const CDspFavoriteInfo& info, const std::u16string& name) {
  if (name.empty()) return PsSaveCheck::kEmpty;
  if (info.GetRegInfo()->FindIndex(name, nullptr)) return PsSaveCheck::kOverwrite;
  const int limit = info.GetUIInfo()->GetMaxCount();
  if (limit > 0 && info.GetRegInfo()->GetCount() < static_cast<std::size_t>(limit)) return PsSaveCheck::kNew;
  return PsSaveCheck::kFull;
}

// ---------------------------------------------------------------------------
// Loading

bool ResetLockedDocumentSettings(IDataMgr* data_mgr, HWND parent) {
  if (!data_mgr) return false;
  std::vector<std::string> features;
  if (data_mgr->GetFeatureNames(features) != S_OK) return false;
  CCustomizeInfo customize(data_mgr->GetDeviceModelMgr());
  bool reset = false;
  for (const std::string& feature : features) {
    std::vector<std::string> type;
    // A feature whose type cannot be read counts as a document setting; it is skipped only when
    // the type is known to be another.
    if (data_mgr->GetFeatureAttribute(feature, "*Featuretype:", type) == S_OK && !type.empty() &&
        type.front() != "DOC_PROPERTY") {
      continue;
    }
    if (!customize.IsLocked(feature)) continue;
    std::vector<std::string> fallback;
    // Without a default there is nothing to fall back on, so the locked feature keeps its value
    // and does not count as reset.
    if (data_mgr->GetFeatureAttribute(feature, "DefaultOption", fallback) != S_OK || fallback.empty()) continue;
    data_mgr->SetCurrentOption(feature, fallback.front());
    reset = true;
  }
  // One message covers all the features reset in the loop.
  if (reset) CCstMessage_112(data_mgr, StringLibraryName(data_mgr), parent).Show();
  return reset;
}

// The result tells whether constraints changed a setting worth showing, not whether the load
// worked: false is also the answer after a load without such changes.
bool LoadPsFavorite(IDataMgr* data_mgr, HWND parent) {
  if (!data_mgr) return false;
  const HANDLE printer = data_mgr->GetPrinterHandle();
  // Taken before the loads, which may replace this option along with the others; it is set back
  // after the search.
  const std::u16string name = SettingName(data_mgr);
  // The store takes the settings in two passes, as the model needs.
  data_mgr->LoadSettings(printer, SettingsKind::Favorite, true, false);
  data_mgr->LoadSettings(printer, SettingsKind::Favorite, true, false);
  // Comes before the search, so that constraints are resolved against the values the locks leave.
  ResetLockedDocumentSettings(data_mgr, parent);
  CFinalSolutionsInfo changes;
  data_mgr->FindFinalSolutions(nullptr, 0, "DocProp", "OPEN", changes);
  bool significant = false;
  for (const auto& [feature, option] : changes.GetSolutions()) {
    // Every change is applied, also those the user is not told about; the test below decides only
    // about the message.
    data_mgr->SetCurrentOption(feature, option);
    std::u16string display;
    if (IsSignificantSetting(feature) && data_mgr->GetFeatureDisplayNameW(feature, display) && !display.empty() &&
        display != u"unknown") {
      significant = true;
    }
  }
  data_mgr->SetCurrentOptionW("SettingName", name);
  if (!significant) return false;
  // A nonzero answer stores the resolved settings. Otherwise they stay current, and this function
  // does not write them to the favourite.
  if (CCstMessage_59(data_mgr, StringLibraryName(data_mgr), parent, "Favorites", name)
          .ShowForItem(changes.GetSolutions())) {
    data_mgr->SaveSettings(printer, SettingsKind::Favorite);
  }
  return true;
}

// ---------------------------------------------------------------------------
// The dialogs

CDlgSaveSetting::CDlgSaveSetting(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
    : CDlgSaveSetting(owner, data_mgr, std::move(name), editable, "CMB_D018_SaveSettingName") {}

CDlgSaveSetting::CDlgSaveSetting(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable,
                                 const char* name_item)
    : CDspDlg(owner, data_mgr, std::move(name), editable) {
  if (!data_mgr_) return;
  // The resource ID of the name box goes in here, which is how FocusNameBox later finds the right
  // box in either dialog.
  favoriteInfo = new CDspFavoriteInfo(data_mgr_, ItemResource(data_mgr_, name_item), data_mgr_->GetPrinterHandle());
  SetControlContext(favoriteInfo);
}

CDlgSaveSetting::~CDlgSaveSetting() {
  // The controls hold the favourite information: they go first.
  for (auto& control : controls_) control.reset();
  controls_.clear();
  ReleaseFavoriteInfo();
}

void CDlgSaveSetting::ReleaseFavoriteInfo() {
  delete favoriteInfo;
  favoriteInfo = nullptr;
  // Clears the context together with the object, so that no deleted pointer stays behind in it.
  SetControlContext(nullptr);
}

void CDlgSaveSetting::FocusNameBox() {
  if (window_ && favoriteInfo)
    SetFocus(GetDlgItem(window_, static_cast<int>(favoriteInfo->GetUIInfo()->GetControlId())));
}

LRESULT CDlgSaveSetting::OnOK(CMsgInfo&) {
  // Validation comes first because it lets the name box put its typed text into "SettingName",
  // which the next line reads. Returning without EndDialog keeps the dialog open.
  if (!favoriteInfo || !Validate()) return 0;
  const std::u16string name = SettingName(data_mgr_);
  const std::u16string library = StringLibraryName(data_mgr_);
  switch (CheckPsSaveName(*favoriteInfo, name)) {
    case PsSaveCheck::kEmpty:
      ShowPsNameMessage(data_mgr_, window_);
      FocusNameBox();
      return 0;
    case PsSaveCheck::kOverwrite:
      // Any answer but IDOK leaves the stored favourite as it is and takes the user back to the
      // name.
      if (CCstMessage_30(data_mgr_, library, window_, "Favorites", name).Show() != IDOK) {
        FocusNameBox();
        return 0;
      }
      break;
    case PsSaveCheck::kFull:
      CCstMessage_29(data_mgr_, library, window_, "Favorites", favoriteInfo->GetUIInfo()->GetMaxCount()).Show();
      FocusNameBox();
      return 0;
    case PsSaveCheck::kNew:
      break;
  }
  // Reached for a new name and for a confirmed overwrite only; the other cases have returned
  // above.
  data_mgr_->SaveSettings(data_mgr_->GetPrinterHandle(), SettingsKind::Favorite);
  EndDialog(window_, IDOK);
  return 0;
}

CDlgLoadSetting::CDlgLoadSetting(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
    : CDlgSaveSetting(owner, data_mgr, std::move(name), editable, "CMB_D019_LoadSettingName") {}

LRESULT CDlgLoadSetting::OnOK(CMsgInfo&) {
  if (!favoriteInfo || !Validate()) return 0;
  // Only a stored favourite can be loaded.
  if (!favoriteInfo->GetRegInfo()->FindIndex(SettingName(data_mgr_), nullptr)) {
    FocusNameBox();
    return 0;
  }
  // The result is not tested, since false does not mean a failed load; the dialog closes either
  // way.
  LoadPsFavorite(data_mgr_, window_);
  EndDialog(window_, IDOK);
  return 0;
}

// ---------------------------------------------------------------------------
// The name boxes

bool CEditComboBox_Favorite_PS::Initialize(CToolTip* tooltip) {
  // Without the shared information there are neither names nor length limits, so the box is not
  // set up.
  if (!Info()) return false;
  return CEditComboBox_Favorite::Initialize(tooltip);
}

int CEditComboBox_Favorite_PS::GetMaxTextLength() { return Info() ? Info()->GetUIInfo()->GetMaxLength() : 0; }
int CEditComboBox_Favorite_PS::GetMinTextLength() { return Info() ? Info()->GetUIInfo()->GetMinLength() : 0; }

std::u16string CEditComboBox_Favorite_PS::NewNameText() const {
  return dspInfo ? dspInfo->GetOptionDisplayName(0) : std::u16string();
}

// An index at or past the listed names stands for the new-name entry and empties "SettingName".
void CEditComboBox_Favorite_PS::SelectName(std::size_t index) {
  const std::u16string name = index < listed && Info() ? Info()->GetRegInfo()->GetName(index) : std::u16string();
  dataMgr->SetCurrentOptionW("SettingName", name);
}

unsigned char CEditComboBox_Favorite_PS::GetDisplayFlags() {
  unsigned char result = 0;
  if (RebindFeature()) {
    SetItemText();
    result |= kFlagRebound;
  }
  if (dspInfo && dspInfo->UpdateState()) result |= kFlagStateChanged;
  CDspFavoriteInfo* info = Info();
  // The list is rebuilt only when marked, so a plain state change does not disturb the box's
  // content.
  if (!info || !info->GetUIInfo()->NeedsRefill()) return result;
  if (controlWindow) SendMessageW(controlWindow, CB_RESETCONTENT, 0, 0);
  listed = 0;
  // A limit of -1 cast directly to an unsigned type would be huge and list every stored name;
  // raised to 0 first, it lists none.
  const std::size_t limit = static_cast<std::size_t>(std::max(0, info->GetUIInfo()->GetMaxCount()));
  while (listed < info->GetRegInfo()->GetCount() && listed < limit) {
    const std::u16string name = info->GetRegInfo()->GetName(listed);
    if (controlWindow) SendMessageW(controlWindow, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ++listed;
  }
  // Added after the names, so its index equals `listed`; the other methods rely on that to tell it
  // from a stored name.
  const std::u16string entry = NewNameText();
  if (controlWindow) SendMessageW(controlWindow, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  info->GetUIInfo()->SetNeedsRefill(false);
  return result | kFlagRebound;
}

void CEditComboBox_Favorite_PS::RefreshList(unsigned char, bool) { InitializeTextCheck("SettingName"); }

LRESULT CEditComboBox_Favorite_PS::OnInitDialog(CMsgInfo& message) {
  flags = 0;
  messageFlags = 0;
  PrepareWindow();
  if (!dspInfo || !Info()) return 0;
  const unsigned char display = GetDisplayFlags();
  const bool reloaded = dspInfo->UpdateValue();
  if (display != 0 || reloaded) {
    if (IsLoadBox()) {
      std::size_t index = listed;
      // More names may be stored than are listed. With a limit of 3, a name found at index 4 is
      // not in the box, so the new-name entry at index 3 is selected instead.
      if (!Info()->GetRegInfo()->FindIndex(SettingName(dataMgr), &index) || index > listed) index = listed;
      SelectName(index);
      if (controlWindow) SendMessageW(controlWindow, CB_SETCURSEL, index, 0);
    } else {
      // The save box starts without a name, whatever "SettingName" held before.
      SelectName(listed);
    }
    ApplyDisplayState();
  }
  return Update(message);
}

void CEditComboBox_Favorite_PS::Refresh(unsigned char refresh_flags, bool value_changed) {
  if (!dspInfo) return;
  if (refresh_flags != 0 || value_changed) {
    std::size_t index = listed;
    // A typed new name stays in the field; a stored one is selected.
    if (Info() && Info()->GetRegInfo()->FindIndex(SettingName(dataMgr), &index) && index < listed && controlWindow) {
      SendMessageW(controlWindow, CB_SETCURSEL, index, 0);
    }
    ApplyDisplayState();
  }
  RefreshList(refresh_flags, value_changed);
  ApplyDisplayState();
  UpdateToolTipText();
}

LRESULT CEditComboBox_Favorite_PS::OnSelChange(CMsgInfo& message) {
  if (!controlWindow) return 0;
  const LRESULT selected = SendMessageW(controlWindow, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives -1 when nothing is selected; cast to an unsigned index, that would pass for
  // the new-name entry and clear the name.
  if (selected < 0) return 0;
  SelectName(static_cast<std::size_t>(selected));
  EnableSaveButton();
  message.PostRefresh();
  return 1;
}

void CEditComboBox_Favorite_PS::DrawItemText(DRAWITEMSTRUCT& item) {
  SetBkMode(item.hDC, TRANSPARENT);
  // An owner-drawn combo box without a selection passes -1 as the item, which is a huge unsigned
  // number here and so falls to the new-name text.
  const std::u16string text =
      item.itemID < listed && Info() ? Info()->GetRegInfo()->GetName(item.itemID) : NewNameText();
  AdjustTextRect(item);
  DrawTextW(item.hDC, text.c_str(), -1, &item.rcItem, DT_SINGLELINE | DT_VCENTER);
}

LRESULT CEditComboBox_Favorite_PS::OnEditUpdate(CMsgInfo&) {
  std::u16string text = GetEditText();
  // Written back only when the text was cut, so ordinary typing leaves the field and its caret
  // alone.
  if (TruncateToMaxLength(text)) SetEditText(text);
  EnableSaveButton();
  return 1;
}

void CEditComboBox_Favorite_PS::EnableSaveButton() {
  const std::u16string text = GetEditText();
  // The new-name entry's text is a prompt and not a name, so it keeps the button disabled just as
  // an empty field does.
  const bool enable = !text.empty() && text != NewNameText();
  const DWORD id = ItemResource(dataMgr, "BTN_D018_SaveSetting");
  if (id == 0 || !dialogWindow) return;
  // In a dialog without this button GetDlgItem finds no window and nothing happens.
  if (HWND button = GetDlgItem(dialogWindow, static_cast<int>(id))) EnableWindow(button, enable);
}

void CEditComboBox_Favorite_PS::ShowNameMessage() {
  // The message box takes the focus from the edit field; with this bit set OnEditKillFocus returns
  // early instead of checking the same text and showing a second message.
  messageFlags |= 0x01;
  ShowPsNameMessage(dataMgr, dialogWindow);
  messageFlags &= static_cast<unsigned char>(~0x01);
}

bool CEditComboBox_Favorite_PS::Validate() {
  if (!dspInfo || GetDisplayState() != kStateNormal) {
    // A box that is not in its normal state passes with an empty name. The save dialog's own check
    // then reports the empty name and stays open.
    dataMgr->SetCurrentOptionW("SettingName", u"");
    return true;
  }
  std::u16string text = GetEditText();
  if (text.size() > 255) text.resize(255);
  // Three conditions have to hold: the box's text rules, a hexadecimal form short enough for a
  // registry key, and a text other than the new-name prompt.
  if (ValidateText(text, true) && FitsKeyName(text) && text != NewNameText()) {
    dataMgr->SetCurrentOptionW("SettingName", text);
    return true;
  }
  ShowNameMessage();
  // Goes back to the last name accepted, so the refused text does not stay in the field.
  SetEditText(SettingName(dataMgr));
  if (controlWindow) SetFocus(controlWindow);
  return false;
}

// An empty field may be left without a message; the complaint about a missing name waits until OK.
bool CEditComboBox_Favorite_PS::ValidateOnLeave() { return GetEditText().empty() || Validate(); }

LRESULT CEditComboBox_Favorite_PS::OnEditKillFocus(CMsgInfo& message) {
  if (!ShouldCommitOnKillFocus(&message) || (messageFlags & 0x03)) return 1;
  std::u16string text = GetEditText();
  if (text.empty()) return 1;
  // Here the prompt text means no name and is stored as an empty one, whereas Validate refuses it,
  // because OK needs a real name.
  const bool as_empty = text == NewNameText();
  if (as_empty) text.clear();
  if (as_empty || (ValidateText(text, true) && FitsKeyName(text))) {
    dataMgr->SetCurrentOptionW("SettingName", text);
  } else {
    ShowNameMessage();
    SetEditText(SettingName(dataMgr));
    const auto caret = static_cast<WORD>(GetMaxTextLength());
    // Equal start and end positions select nothing; the maximum length puts the caret behind the
    // restored text.
    if (controlWindow) SendMessageW(controlWindow, CB_SETEDITSEL, 0, MAKELPARAM(caret, caret));
  }
  std::size_t index = listed;
  // A name that is not stored selects the new-name entry, whose index is `listed`.
  if (Info() && !Info()->GetRegInfo()->FindIndex(SettingName(dataMgr), &index)) index = listed;
  if (dspInfo) dspInfo->SetSelectedIndex(static_cast<unsigned>(index));
  message.PostRefresh();
  return 1;
}

// ---------------------------------------------------------------------------
// The buttons

int CCstHandler_DeleteSetting::GetConstraintKind(const char* feature) {
  // The usual constraint answer is given only for a name that is stored, since any other name has
  // nothing to delete. The option is read on each call, so the answer follows the name box.
  if (regInfo && regInfo->FindIndex(SettingName(dataMgr), nullptr)) {
    return CCstHandler_Override::GetConstraintKind(feature);
  }
  return 9;
}

bool CButton_DeleteSetting::Initialize(CToolTip* tooltip) {
  if (HasDspInfo()) return true;
  if (!Info() || !dataMgr) return false;
  // Created before the display information, which is given the bare pointer; the handler has to
  // live as long as that object uses it.
  handler = std::make_unique<CCstHandler_DeleteSetting>(dataMgr->GetConstraintHandler(), dataMgr, Info()->GetRegInfo());
  std::string feature;
  // The layout's feature for this item comes first; the button's own is the fallback.
  if (!dataMgr->GetLayoutFeature(itemName, feature)) feature = LayoutFeature();
  dspInfo = CreateDspInfo(dataMgr, feature, handler.get());
  if (tooltip && controlWindow) tooltip->AddTool(controlWindow);
  if (!IsAvailable()) {
    SetDisplayState(kStateHidden, nullptr);
    return false;
  }
  return true;
}

LRESULT CButton_DeleteSetting::OnCommand(CMsgInfo& message) {
  if (message.message != WM_COMMAND || HIWORD(message.wParam) != BN_CLICKED || !Info()) {
    return CButton::OnCommand(message);
  }
  const std::u16string name = SettingName(dataMgr);
  CCstMessage_36 confirm(dataMgr, StringLibraryName(dataMgr), dialogWindow, "SettingName");
  if (confirm.ShowFor(name) == IDOK) {
    // A failed deletion is only logged. The refill goes ahead regardless, because DeleteFavorite
    // has read the list again in either case.
    if (!Info()->GetRegInfo()->DeleteFavorite(name)) LogLine("the favourite \"" + WideToUtf8(name) + "\" stays");
    Info()->GetUIInfo()->SetNeedsRefill(true);
    const DWORD box = Info()->GetUIInfo()->GetControlId();
    if (dialogWindow) {
      // Posted and not sent, so the dialog handles it after this click has been dealt with.
      PostMessageW(dialogWindow, kMsgNameListChanged, box, 0);
      SetFocus(GetDlgItem(dialogWindow, static_cast<int>(box)));
    }
    message.PostRefresh();
  }
  return 1;
}

LRESULT CButton_FavoriteOk_PS::OnInitDialog(CMsgInfo& message) {
  const LRESULT result = Update(message);
  // Comes after Update so that the disabled state is what remains when the dialog opens.
  if (controlWindow) EnableWindow(controlWindow, FALSE);
  return result;
}

}  // namespace Qvpf
