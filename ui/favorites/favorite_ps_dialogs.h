// The save and load setting dialogs of the PostScript driver
// ("DLG_D018_SaveSetting", "DLG_D019_LoadSetting"): the current settings go
// to the device model's favourite store (settings kind 5) under the name in
// "SettingName", and come back from there.  The names listed are the
// subkeys of the printer's per-user favourites key.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "common/user_registry.h"
#include "constraints/cst_handler_override.h"
#include "ui/controls/button.h"
#include "ui/controls/edit_combo_box.h"
#include "ui/shell/display/dsp_dlg.h"

namespace Qvpf {

class IDataMgr;

// The stored names of the favourites key: only subkeys that decode to a
// name of this scheme (the favourites store's own entries end in "_UserDef"
// or "_PreDef" and are not listed); a deletion takes the subkey with all it
// holds.
class CFavoriteNameList : public CFavoriteRegInfo {
 public:
  explicit CFavoriteNameList(HANDLE printer);
  explicit CFavoriteNameList(std::u16string key_path);
  std::u16string GetName(std::size_t index) const override;
  bool FindIndex(const std::u16string& name, std::size_t* index) const override;
  std::size_t GetCount() const override { return names.size(); }
  bool DeleteFavorite(const std::u16string& name) override;
  const std::vector<std::u16string>& Listed() const { return names; }

 private:
  void Read();
  std::vector<std::u16string> names;
};

// The name rules of one dialog.
class CFavoriteUIInfo {
 public:
  CFavoriteUIInfo(IDataMgr* data_mgr, DWORD control_id);
  virtual ~CFavoriteUIInfo() = default;
  virtual DWORD GetControlId() const { return controlId; }
  virtual int GetMaxLength() const { return maxLength; }
  virtual int GetMinLength() const { return minLength; }
  // The options of "SettingNameSelect" minus one.
  virtual int GetMaxCount() const { return maxCount; }
  virtual bool NeedsRefill() const { return refill; }
  virtual void SetNeedsRefill(bool value) { refill = value; }

 private:
  DWORD controlId;
  int maxLength = 0;
  int minLength = 0;
  int maxCount = 0;
  bool refill = true;
};

class CDspFavoriteInfo {
 public:
  CDspFavoriteInfo(IDataMgr* data_mgr, DWORD control_id, HANDLE printer)
      : reg(std::make_unique<CFavoriteNameList>(printer)),
        ui(std::make_unique<CFavoriteUIInfo>(data_mgr, control_id)) {}
  virtual ~CDspFavoriteInfo() = default;
  CFavoriteNameList* GetRegInfo() const { return reg.get(); }
  CFavoriteUIInfo* GetUIInfo() const { return ui.get(); }

 private:
  std::unique_ptr<CFavoriteNameList> reg;
  std::unique_ptr<CFavoriteUIInfo> ui;
};

// What saving under a name comes to.
enum class PsSaveCheck { kEmpty, kOverwrite, kNew, kFull };
PsSaveCheck CheckPsSaveName(const CDspFavoriteInfo& info, const std::u16string& name);

// Sets the locked document settings back to their defaults; message 112
// when anything was reset.  True when something was.
bool ResetLockedDocumentSettings(IDataMgr* data_mgr, HWND parent);
// Loads the favourite named by "SettingName" into the current settings and
// settles it with the open-time solutions; when that changed something
// significant, message 59 asks whether to store the adjusted settings.
// True when a significant change was reported.
bool LoadPsFavorite(IDataMgr* data_mgr, HWND parent);

class CDlgSaveSetting : public CDspDlg {
 public:
  CDlgSaveSetting(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable);
  ~CDlgSaveSetting() override;
  LRESULT OnOK(CMsgInfo& message) override;
  virtual void ReleaseFavoriteInfo();
  CDspFavoriteInfo* GetFavoriteInfo() const { return favoriteInfo; }

 protected:
  CDlgSaveSetting(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable, const char* name_item);
  void FocusNameBox();
  CDspFavoriteInfo* favoriteInfo = nullptr;
};

class CDlgLoadSetting : public CDlgSaveSetting {
 public:
  CDlgLoadSetting(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable);
  LRESULT OnOK(CMsgInfo& message) override;
};

// The save dialog's name box: the stored names, then the new-name entry
// (option 0's display text).
class CEditComboBox_Favorite_PS : public CEditComboBox_Favorite {
 public:
  using CEditComboBox_Favorite::CEditComboBox_Favorite;
  void SetContext(void* value) { context = value; }
  void* GetContext() const { return context; }

  bool Initialize(CToolTip* tooltip) override;
  bool Validate() override;
  bool ValidateOnLeave() override;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  unsigned char GetDisplayFlags() override;
  void RefreshList(unsigned char flags, bool value_changed) override;
  void Refresh(unsigned char flags, bool value_changed) override;
  LRESULT OnSelChange(CMsgInfo& message) override;
  void DrawItemText(DRAWITEMSTRUCT& item) override;
  LRESULT OnEditUpdate(CMsgInfo& message) override;
  LRESULT OnEditKillFocus(CMsgInfo& message) override;
  int GetMaxTextLength() override;
  int GetMinTextLength() override;

  std::size_t GetListedCount() const { return listed; }
  // "SettingName" := the stored name at the list index, else empty.
  void SelectName(std::size_t index);
  // The save button is enabled while the typed name is usable.
  void EnableSaveButton();

 protected:
  CDspFavoriteInfo* Info() const { return static_cast<CDspFavoriteInfo*>(context); }
  std::u16string NewNameText() const;
  void ShowNameMessage();
  virtual bool IsLoadBox() const { return false; }

  void* context = nullptr;
  unsigned char messageFlags = 0;
  std::size_t listed = 0;
};

class CComboBox_Favorite_PS : public CEditComboBox_Favorite_PS {
 public:
  using CEditComboBox_Favorite_PS::CEditComboBox_Favorite_PS;

 protected:
  bool IsLoadBox() const override { return true; }
};

// Delete is dimmed while "SettingName" names no stored favourite.
class CCstHandler_DeleteSetting : public CCstHandler_Override {
 public:
  CCstHandler_DeleteSetting(ICstHandler* handler, IDataMgr* data_mgr, CFavoriteRegInfo* names = nullptr)
      : CCstHandler_Override(handler), dataMgr(data_mgr), regInfo(names) {}
  int GetConstraintKind(const char* feature) override;

 private:
  IDataMgr* dataMgr;
  CFavoriteRegInfo* regInfo;
};

class CButton_DeleteSetting : public CButton {
 public:
  using CButton::CButton;
  ~CButton_DeleteSetting() override { dspInfo.reset(); }
  void SetContext(void* value) { context = value; }
  void* GetContext() const { return context; }
  bool Initialize(CToolTip* tooltip) override;
  LRESULT OnCommand(CMsgInfo& message) override;

 protected:
  CDspFavoriteInfo* Info() const { return static_cast<CDspFavoriteInfo*>(context); }
  void* context = nullptr;
  std::unique_ptr<CCstHandler_DeleteSetting> handler;
};

class CButton_FavoriteOk_PS : public CButton {
 public:
  using CButton::CButton;
  LRESULT OnInitDialog(CMsgInfo& message) override;
};

}  // namespace Qvpf
