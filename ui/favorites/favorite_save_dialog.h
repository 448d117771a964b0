// The save-settings dialog of the PCL drivers ("DLG_D058_SaveSetting"): an
// editable name box listing the user favourites and a comment box.  OK only
// marks the dialog saved; the favourite is written when the dialog window is
// destroyed, so Cancel writes nothing, and it becomes the selected
// favourite.
#pragma once

#include <string>

#include "ui/controls/dsp_info.h"
#include "ui/controls/edit_box_text.h"
#include "ui/controls/edit_combo_box.h"
#include "ui/shell/display/dsp_dlg.h"

namespace Qvpf {

class CUICmd_Favorite;
class IDataMgr;

// What the name check of a favourite to be saved found.
enum class SaveNameCheck {
  kAccepted,
  kBadText,     // the text rules, the length or the registry's key-name limit
  kPredefined,  // the name of a predefined favourite (message 57)
  kFull,        // a new name while the user favourites fill "SelectFavoriteName" (message 29)
};

// The check of a name to be saved as a user favourite; `text_ok` is the
// name box's own text-rule answer.
SaveNameCheck CheckFavoriteSaveName(IDataMgr* data_mgr, CUICmd_Favorite& store, const std::u16string& name,
                                    bool text_ok);
// Shows the message of a refused name for the box's feature; `feature` names
// the box's feature.
void ShowSaveNameMessage(IDataMgr* data_mgr, HWND parent, SaveNameCheck check, const std::string& feature,
                         const std::u16string& name);
// The number of user favourites "SelectFavoriteName" allows (its options).
long long UserFavoriteLimit(IDataMgr* data_mgr);

// Writes the current settings as the user favourite named by
// "FavoriteNameSelect" with the comment "FavoriteCommentSave" and selects
// it.  False, with nothing selected, when the store refused the entry.
bool WriteSavedFavorite(IDataMgr* data_mgr);

class CDlgFavoriteSaveSetting : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  LRESULT OnOK(CMsgInfo& message) override;
  LRESULT OnDestroy(CMsgInfo& message) override;
  bool IsSaved() const { return saved; }

 protected:
  bool saved = false;
};

// The name box's display information: the user favourites' names as options
// (keyword "0"), the name typed and its limits.
class CDspInfo_SaveSettings_EditComboBox : public CDspInfo_SelectText {
 public:
  using CDspInfo_SelectText::CDspInfo_SelectText;
  bool SetFeatureName(const std::string& name) override;
  bool RefreshOptionList() override;
  bool BuildOptionList(std::vector<Entry>& out) override;
  // Reloads the options; true when the names differ from those shown.
  bool NeedsOptionUpdate();
};

class CEditComboBox_Favoriate_PCLPLW : public CEditComboBox_Favorite {
 public:
  using CEditComboBox_Favorite::CEditComboBox_Favorite;
  bool Initialize(CToolTip* tooltip) override;
  bool Validate() override;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  void RefreshList(unsigned char flags, bool value_changed) override;
  LRESULT OnSelChange(CMsgInfo& message) override;
  LRESULT OnEditUpdate(CMsgInfo& message) override;
  LRESULT OnEditKillFocus(CMsgInfo& message) override;
  int GetMaxTextLength() override { return dspInfo ? dspInfo->GetMaxLength() : 0; }
  int GetMinTextLength() override { return dspInfo ? dspInfo->GetMinLength() : 0; }
  const std::u16string& GetLastAccepted() const { return lastAccepted; }

 protected:
  unsigned char messageFlags = 0;
  std::u16string stringLibrary;
  std::u16string lastAccepted;
};

// The comment box: opens with the selected favourite's comment.
class CEditBox_CommentSave : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
  LRESULT OnInitDialog(CMsgInfo& message) override;
};

}  // namespace Qvpf
