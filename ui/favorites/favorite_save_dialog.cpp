/*
 * Saves the current settings as a named user favourite through a dialog with a name box and a
 * comment box. The name box refuses bad text, a predefined name, or a new name in a full list, and
 * the dialog closes as saved once validation passes. The boxes and the writer meet in the
 * settings, not in calls: WriteSavedFavorite reads the name from FavoriteNameSelect and the
 * comment from FavoriteCommentSave, so both must be applied before the window is destroyed. User
 * favourites carry the ID 0 throughout; any other current ID is treated as predefined.
 */
#include "ui/favorites/favorite_save_dialog.h"

#include "common/code_page_conversion.h"
#include "common/debug_log.h"
#include "constraints/cst_message.h"
#include "constraints/cst_numbered_messages.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"
#include "ui/favorites/favorite_selector.h"
#include "ui/favorites/favorite_settings.h"
#include "ui/shell/commands/ui_cmd_favorite.h"

namespace Qvpf {
namespace {

void LogLine(const std::string& text) {
  CLog log;
  log << "Favorite: " << text << "\n";
  log.flush();
}

std::u16string WideSetting(IDataMgr* data_mgr, const char* feature) {
  std::u16string value;
  if (data_mgr->GetCurrentOptionW(feature, value) != S_OK) value.clear();
  return value;
}

}  // namespace

// A missing manager or a failed lookup counts as a limit of 0.
long long UserFavoriteLimit(IDataMgr* data_mgr) {
  std::vector<std::string> options;
  if (!data_mgr || data_mgr->GetOptionNames("SelectFavoriteName", options, 0) != S_OK) return 0;
  return static_cast<long long>(options.size());
}

SaveNameCheck CheckFavoriteSaveName(IDataMgr* data_mgr, CUICmd_Favorite& store, const std::u16string& name,
                                    bool text_ok) {
  // The first check that fails decides the message, and a name with bad text is never looked up in
  // the store.
  if (!text_ok || !FitsRegistryKeyName(name)) return SaveNameCheck::kBadText;
  if (store.ContainsName(name)) return SaveNameCheck::kPredefined;
  CUICmd_Favorite::Names users;
  store.ListNames(users);
  // The limit concerns new names, since overwriting adds no entry. With 30 slots and 30 stored
  // names, a registered name is accepted and a new one gives kFull; with 29 stored names both are
  // accepted.
  if (static_cast<long long>(users.size()) != UserFavoriteLimit(data_mgr) || store.IsRegisteredName(name)) {
    return SaveNameCheck::kAccepted;
  }
  return SaveNameCheck::kFull;
}

void ShowSaveNameMessage(IDataMgr* data_mgr, HWND parent, SaveNameCheck check, const std::string& feature,
                         const std::u16string& name) {
  const std::u16string library = StringLibraryName(data_mgr);
  switch (check) {
    case SaveNameCheck::kAccepted:
      return;
    case SaveNameCheck::kPredefined:
      CCstMessage_57(data_mgr, library, parent, "Favorites", name).Show();
      return;
    case SaveNameCheck::kFull:
      CCstMessage_29(data_mgr, library, parent, feature, UserFavoriteLimit(data_mgr)).Show();
      return;
    case SaveNameCheck::kBadText:
      // The text rules depend on whether names go out as UTF-8 in PJL, so the explanation differs
      // as well.
      if (IsPjlUtf8Enabled(data_mgr)) {
        CCstMessage_119(data_mgr, library, parent, feature).Show();
      } else {
        CCstMessage_24(data_mgr, library, parent, feature).Show();
      }
      return;
  }
}

bool WriteSavedFavorite(IDataMgr* data_mgr) {
  if (!data_mgr) return false;
  CUICmd_Favorite store(data_mgr);
  const std::u16string name = WideSetting(data_mgr, "FavoriteNameSelect");
  // A registered name is cleared and reused instead of being added again, so that a feature
  // skipped in the loop below does not keep its value from the earlier save.
  if (store.IsRegisteredName(name)) {
    store.ClearEntryValues(name, 0);
  } else if (!store.AddUserEntry(name)) {
    // The selection never names a favourite that is not there.
    LogLine("the store refused the new favourite \"" + WideToUtf8(name) + "\"");
    return false;
  }
  if (!store.SetComment(name, 0, WideSetting(data_mgr, "FavoriteCommentSave"))) {
    LogLine("the comment of \"" + WideToUtf8(name) + "\" was not written");
  }
  // A value that cannot be read or written does not stop the save; a failed write is logged and
  // the remaining features still follow.
  for (const std::string& feature : store.GetFavoriteFeatures()) {
    std::u16string value;
    if (!ReadFavoriteValue(store, data_mgr, feature, value)) continue;
    if (!store.SetEntryValue(name, 0, feature, value)) {
      LogLine("\"" + feature + "\" of \"" + WideToUtf8(name) + "\" was not written");
    }
  }
  // The selection moves to the new favourite last, so the early returns above leave the former
  // selection in place.
  data_mgr->SetCurrentOptionW("FavoriteCurrentSelName", name);
  data_mgr->SetCurrentOptionInt("FavoriteCurrentSelID", 0);
  return true;
}

// ---------------------------------------------------------------------------
// The dialog

LRESULT CDlgFavoriteSaveSetting::OnOK(CMsgInfo&) {
  // A refused name returns before the mark is set, which keeps the dialog open for correction.
  if (!Validate()) return 0;
  saved = true;
  EndDialog(window_, IDOK);
  return 0;
}

LRESULT CDlgFavoriteSaveSetting::OnDestroy(CMsgInfo& message) {
  // The write comes before the base handler takes the dialog down, and clearing the mark keeps a
  // repeated call from writing twice.
  if (saved) {
    WriteSavedFavorite(data_mgr_);
    saved = false;
  }
  return CDspDlg::OnDestroy(message);
}

// ---------------------------------------------------------------------------
// The name box

bool CDspInfo_SaveSettings_EditComboBox::SetFeatureName(const std::string& name) {
  if (!CDspInfo_SelectText::SetFeatureName(name)) return false;
  entries.clear();
  BuildOptionList(entries);
  limits.text.clear();
  return true;
}

bool CDspInfo_SaveSettings_EditComboBox::RefreshOptionList() { return NeedsOptionUpdate(); }

bool CDspInfo_SaveSettings_EditComboBox::BuildOptionList(std::vector<Entry>& out) {
  CUICmd_Favorite store(dataMgr);
  CUICmd_Favorite::Names names;
  if (!store.ListNames(names)) return false;
  // BuildOptionList appends and does not clear, so callers hand it an empty list. Each keyword is
  // the user ID "0"; the display name alone tells the entries apart.
  for (const std::u16string& name : names) out.push_back(Entry{"0", name, kStateNormal});
  return true;
}

bool CDspInfo_SaveSettings_EditComboBox::NeedsOptionUpdate() {
  std::vector<Entry> fresh;
  BuildOptionList(fresh);
  // Names are compared position by position, so a changed order counts as a difference too. Old
  // names A, B against new names A, C stop at the second entry and give true. The fresh list
  // replaces the old one in either case.
  bool same = fresh.size() == entries.size();
  for (std::size_t i = 0; same && i < fresh.size(); ++i) same = fresh[i].displayName == entries[i].displayName;
  entries = std::move(fresh);
  return !same;
}

bool CEditComboBox_Favoriate_PCLPLW::Initialize(CToolTip*) {
  if (HasDspInfo()) return true;
  if (!dataMgr) return false;
  stringLibrary = StringLibraryName(dataMgr);
  // The feature is bound at the first update, which fills the list and
  // sets up the text rules.
  dspInfo = std::make_unique<CDspInfo_SaveSettings_EditComboBox>(dataMgr, nullptr);
  if (!IsAvailable()) {
    SetDisplayState(kStateHidden, nullptr);
    return false;
  }
  return true;
}

LRESULT CEditComboBox_Favoriate_PCLPLW::OnInitDialog(CMsgInfo& message) {
  messageFlags = 0;
  const LRESULT result = CEditComboBox_Favorite::OnInitDialog(message);
  if (!dspInfo) return result;
  // A predefined favourite is never saved over: its name is not offered.
  const std::u16string text = CurrentFavoriteId(dataMgr) != 0 ? std::u16string() : CurrentFavoriteName(dataMgr);
  // The display information, the edit field and lastAccepted start from the same text;
  // lastAccepted is what Validate puts back after a badly typed name.
  dspInfo->SetText(text);
  SetEditText(text);
  lastAccepted = text;
  return result;
}

void CEditComboBox_Favoriate_PCLPLW::RefreshList(unsigned char, bool) { InitializeTextCheck(GetFeatureName()); }

LRESULT CEditComboBox_Favoriate_PCLPLW::OnSelChange(CMsgInfo& message) {
  if (!dspInfo || !controlWindow) return 1;
  const LRESULT selected = SendMessageW(controlWindow, CB_GETCURSEL, 0, 0);
  if (selected < 0) return 1;
  const unsigned option = dspInfo->IndexFromPosition(static_cast<unsigned>(selected));
  const unsigned previous = dspInfo->GetSelectedIndex();
  CCstMessageCreator creator(dataMgr, stringLibrary, dialogWindow);
  // Picking the option that is already selected still goes through, because the user may have
  // typed over its name and the pick must bring it back.
  if (dspInfo->SelectIndex(&creator, static_cast<unsigned>(selected)) || option == previous) {
    RunOptionAction(option);
    dspInfo->SetText(dspInfo->GetOptionDisplayName(option));
    dspInfo->Apply();
  }
  message.PostRefresh();
  return 1;
}

LRESULT CEditComboBox_Favoriate_PCLPLW::OnEditUpdate(CMsgInfo&) {
  if (!dspInfo) return 1;
  std::u16string text = GetEditText();
  dspInfo->SetText(text);
  // TruncateToMaxLength shortens the local copy, so both the display information and the edit
  // field need it again; text that fits leaves the field untouched.
  if (TruncateToMaxLength(text)) {
    dspInfo->SetText(text);
    SetEditText(text);
  }
  return 1;
}

LRESULT CEditComboBox_Favoriate_PCLPLW::OnEditKillFocus(CMsgInfo& message) {
  if (!dspInfo || !ShouldCommitOnKillFocus(&message)) return 1;
  const std::u16string text = dspInfo->GetText();
  HWND edit = GetEditWindow();
  // Empty text raises no message when the focus leaves, so the user can move on and fill the name
  // in later; Validate looks at it again on OK.
  if (!ValidateText(text, false) && !text.empty()) {
    messageFlags |= 0x01;
    ShowSaveNameMessage(dataMgr, dialogWindow, SaveNameCheck::kBadText, GetFeatureName(), text);
    messageFlags &= static_cast<unsigned char>(~0x01);
    if (edit) {
      // EM_UNDO takes back the last edit, and the focus returns to the field so that the name can
      // be corrected.
      SendMessageW(edit, EM_UNDO, 0, 0);
      SetFocus(edit);
    }
  } else if (dspInfo->Apply()) {
    message.PostRefresh();
    lastAccepted = text;
  }
  // Emptying the undo buffer makes this the new starting point: a later EM_UNDO cannot reach an
  // edit made before it.
  if (edit) SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
  return 1;
}

bool CEditComboBox_Favoriate_PCLPLW::Validate() {
  // A box that is not in its normal display state, or has no owner flag, has nothing to object to
  // and must not block OK.
  if (!dspInfo || !GetOwnerFlag() || GetDisplayState() != kStateNormal) return true;
  const std::u16string text = GetEditText();
  CUICmd_Favorite store(dataMgr);
  const SaveNameCheck check = CheckFavoriteSaveName(dataMgr, store, text, ValidateText(text, true));
  if (check == SaveNameCheck::kAccepted) {
    // What the box shows is what is saved.
    dspInfo->SetText(text);
    dspInfo->Apply();
    return true;
  }
  messageFlags |= 0x01;
  ShowSaveNameMessage(dataMgr, dialogWindow, check, GetFeatureName(), text);
  messageFlags &= static_cast<unsigned char>(~0x01);
  // Only bad text is replaced by the last accepted name. A predefined name or a full list leaves
  // the typed text in place, to be changed by the user.
  if (check == SaveNameCheck::kBadText) SetEditText(lastAccepted);
  if (controlWindow) SetFocus(controlWindow);
  return false;
}

// ---------------------------------------------------------------------------
// The comment box

LRESULT CEditBox_CommentSave::OnInitDialog(CMsgInfo& message) {
  if (dataMgr) {
    const std::u16string name = CurrentFavoriteName(dataMgr);
    // The setting is filled before the base handler runs, so the box opens on the favourite's
    // comment. The ID goes along, so a predefined favourite's comment is offered as well; without
    // a selected name the setting stays as it was.
    if (!name.empty()) {
      CUICmd_Favorite store(dataMgr);
      std::u16string comment;
      if (!store.GetComment(name, CurrentFavoriteId(dataMgr), comment)) comment.clear();
      dataMgr->SetCurrentOptionW("FavoriteCommentSave", comment);
    }
  }
  return CEditBoxMBCS::OnInitDialog(message);
}

}  // namespace Qvpf
