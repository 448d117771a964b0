// The favourites editor ("DLG_D048_EditSetting"): the user reorders,
// renames, comments and deletes favourites on the dialog's own copy of the
// list (CFavoriteDataCache), which OK writes back through the store;
// deletion alone reaches the store at once.  Every control of the dialog
// keeps the cache as its context and dims by the selected entry
// (CCstHandler_EditSetting).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "constraints/cst_handler_override.h"
#include "ui/controls/button.h"
#include "ui/controls/dsp_info.h"
#include "ui/controls/edit_box_text.h"
#include "ui/controls/list_box.h"
#include "ui/favorites/favorite_settings.h"
#include "ui/shell/commands/ui_cmd_favorite.h"
#include "ui/shell/display/dsp_dlg.h"

namespace Qvpf {

class IDataMgr;

class CFavoriteDataCache {
 public:
  explicit CFavoriteDataCache(IDataMgr* data_mgr);
  CFavoriteDataCache(const CFavoriteDataCache&) = delete;
  CFavoriteDataCache& operator=(const CFavoriteDataCache&) = delete;
  virtual ~CFavoriteDataCache();

  // The store's entries in their order, with their comments.
  void LoadEntries();
  // Selects the entry that "FavoriteCurrentSelName"/"FavoriteCurrentSelID"
  // name while "IsFavoriteChanged" is "False", else entry 0.
  void UpdateFavoriteSelection();
  void CollectNamesAndIds(CUICmd_Favorite::Names& names, CUICmd_Favorite::Ids& ids) const;
  // Appends an entry (an import); a duplicate name moves the selection to it.
  void Append(std::unique_ptr<FavoriteEntry> entry);
  // The first entry of this current name and ID; none when there is none.
  std::optional<std::size_t> IndexOf(const std::u16string& name, int id) const;
  bool ContainsName(const std::u16string& name) const;
  bool Contains(const std::u16string& name, int id) const { return IndexOf(name, id).has_value(); }
  // Deletes the selected user entry from the list and at once from the store;
  // the default favourite (else entry 0) becomes the selection.
  void DeleteSelected();
  // Swaps the selected entry with its neighbour; false at the list's end.
  bool MoveSelectedUp();
  bool MoveSelectedDown();
  // The first user entry whose name an earlier user entry has already.
  std::optional<std::size_t> FindDuplicateUserName() const;
  // Writes new entries, renames, comments and the order to the store.
  void WriteBack();

  FavoriteEntry* Selected() const;
  std::size_t Count() const { return entries.size(); }
  std::size_t UserCount() const;
  const FavoriteEntry& At(std::size_t index) const { return *entries[index]; }
  FavoriteEntry& At(std::size_t index) { return *entries[index]; }
  std::size_t GetSelected() const { return selected; }
  void SetSelected(std::size_t index) { selected = index; }
  IDataMgr* GetDataMgr() const { return dataMgr; }
  CUICmd_Favorite& Store() { return store; }

  // The selected favourite's value of a feature: the store's value of a
  // stored entry, the current option of an "EXTERNAL" feature, an unsaved
  // entry's own setting, else the default (`is_default` set).  False when
  // no entry is selected.  The narrow form is the UTF-8 text, the integer
  // form its number (hexadecimal after "0x") in 32 bits.
  bool GetSelectedValue(const std::string& feature, std::u16string& value, bool& is_default);
  bool GetSelectedValue(const std::string& feature, std::string& value, bool& is_default);
  bool GetSelectedValue(const std::string& feature, int& value, bool& is_default);

 private:
  IDataMgr* dataMgr;
  std::vector<std::unique_ptr<FavoriteEntry>> entries;
  std::size_t selected = 0;
  CUICmd_Favorite store;
};

// The editor's dimming: answers DIMOUT (9) for the buttons and boxes that
// the selected entry rules out, else 0; the wrapped handler is not asked.
class CCstHandler_EditSetting : public CCstHandler_Override {
 public:
  CCstHandler_EditSetting(ICstHandler* handler, IDataMgr* data_mgr, CFavoriteDataCache* data_cache = nullptr)
      : CCstHandler_Override(handler), dataMgr(data_mgr), cache(data_cache) {}
  int GetConstraintKind(const char* feature) override;
  void SetCache(CFavoriteDataCache* value) { cache = value; }

 private:
  IDataMgr* dataMgr;
  CFavoriteDataCache* cache;
};

class CDlgEditSetting : public CDspDlg {
 public:
  CDlgEditSetting(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable);
  ~CDlgEditSetting() override;
  LRESULT OnOK(CMsgInfo& message) override;
  LRESULT OnDestroy(CMsgInfo& message) override;
  CFavoriteDataCache* GetCache() const { return cache.get(); }
  bool IsAccepted() const { return accepted; }

 protected:
  std::unique_ptr<CFavoriteDataCache> cache;
  bool accepted = false;
};

// What a control of the editor shares: the cache as its context (without
// one it cannot be used) and its own dimming handler.
template <class Base>
class CFavoriteEditorControl : public Base {
 public:
  using Base::Base;
  ~CFavoriteEditorControl() override { this->dspInfo.reset(); }
  void SetContext(void* value) { context = value; }
  void* GetContext() const { return context; }
  CFavoriteDataCache* Cache() const { return static_cast<CFavoriteDataCache*>(context); }
  CCstHandler_EditSetting* GetOwnHandler() const { return handler.get(); }

 protected:
  CCstHandler_EditSetting* MakeHandler() {
    if (!handler) {
      handler =
          std::make_unique<CCstHandler_EditSetting>(this->dataMgr->GetConstraintHandler(), this->dataMgr, Cache());
    }
    return handler.get();
  }
  void* context = nullptr;
  std::unique_ptr<CCstHandler_EditSetting> handler;
};

// A button of the editor: its feature's display information asks the
// editor's dimming.
class CFavoriteEditorButton : public CFavoriteEditorControl<CButton> {
 public:
  using CFavoriteEditorControl<CButton>::CFavoriteEditorControl;
  bool Initialize(CToolTip* tooltip) override;
  LRESULT OnCommand(CMsgInfo& message) override;
  // The click; 1 when handled.
  virtual LRESULT OnClicked(CMsgInfo&) { return 1; }
};

class CButton_FavoriteUp : public CFavoriteEditorButton {
 public:
  using CFavoriteEditorButton::CFavoriteEditorButton;
  LRESULT OnClicked(CMsgInfo& message) override;
  void ApplyDisplayState() override;
};

class CButton_FavoriteDown : public CFavoriteEditorButton {
 public:
  using CFavoriteEditorButton::CFavoriteEditorButton;
  LRESULT OnClicked(CMsgInfo& message) override;
  void ApplyDisplayState() override;
};

class CButton_FavoriteDelete : public CFavoriteEditorButton {
 public:
  using CFavoriteEditorButton::CFavoriteEditorButton;
  LRESULT OnClicked(CMsgInfo& message) override;
};

// The list's options: the cache's entries (key the ID, text the name).
class CDspInfo_SelectFavoriteList : public CDspInfo_Select {
 public:
  CDspInfo_SelectFavoriteList(IDataMgr* data_mgr, CFavoriteDataCache* data_cache)
      : CDspInfo_Select(data_mgr, nullptr), cache(data_cache) {}
  bool SetFeatureName(const std::string& name) override;
  bool UpdateOptionStates() override { return false; }
  bool UpdateValue() override;
  bool RefreshOptionList() override;
  bool BuildOptionList(std::vector<Entry>& out) override;

 private:
  CFavoriteDataCache* cache;
};

// The list repaints on every refresh; when it was refilled or its value
// re-read it shows its vertical scroll bar exactly while fewer rows fit its
// client height than it holds (the row height measured once, in the list's
// font).
class CListBox_FavoriteList : public CFavoriteEditorControl<CListBox> {
 public:
  using CFavoriteEditorControl<CListBox>::CFavoriteEditorControl;
  bool Initialize(CToolTip* tooltip) override;
  void Refresh(unsigned char flags, bool value_changed) override;
  LRESULT OnSelChange(CMsgInfo& message) override;
  void DrawItemIcon(const DRAWITEMSTRUCT& item) override;
  void DrawItemText(const DRAWITEMSTRUCT& item) override;

 protected:
  int rowHeight = 0;
};

// The name box's value: the selected entry's current name.
class CDspInfo_FavoriteNameEdit : public CDspInfo_Text {
 public:
  CDspInfo_FavoriteNameEdit(IDataMgr* data_mgr, ICstHandler* handler, CFavoriteDataCache* data_cache)
      : CDspInfo_Text(data_mgr, handler), cache(data_cache) {}
  bool UpdateValue() override;

 private:
  CFavoriteDataCache* cache;
};

// The comment box's value: the selected entry's comment.
class CDspInfo_FavoriteCommentEdit : public CDspInfo_Text {
 public:
  CDspInfo_FavoriteCommentEdit(IDataMgr* data_mgr, ICstHandler* handler, CFavoriteDataCache* data_cache)
      : CDspInfo_Text(data_mgr, handler), cache(data_cache) {}
  bool UpdateValue() override;
  bool Apply() override;

 private:
  CFavoriteDataCache* cache;
};

// What renaming the selected entry to a text comes to.
enum class EditNameCheck { kAccepted, kOutOfRange, kDuplicate };
EditNameCheck CheckEditedName(const CFavoriteDataCache& cache, const std::u16string& text, bool in_range);
// The message of a refused name: 57 for another entry's name, else the
// text-length message of `feature` (119 with UTF-8 job text, else 24).
void ShowEditedNameMessage(IDataMgr* data_mgr, HWND parent, EditNameCheck check, const std::string& feature,
                           const std::u16string& text);
// A text that is only white space, or whose length lies outside the limits.
bool IsEditedNameInRange(const std::u16string& text, int min_length, int max_length);

// A text box of the editor: Alt+D reaches the delete-key handling, which
// keeps the focus in a box whose text cannot be left.
class CFavoriteEditorBox : public CFavoriteEditorControl<CEditBoxMBCS> {
 public:
  using CFavoriteEditorControl<CEditBoxMBCS>::CFavoriteEditorControl;
  long OnHotKey(CMsgInfo& message) override;
};

class CEditBox_SettingName : public CFavoriteEditorBox {
 public:
  using CFavoriteEditorBox::CFavoriteEditorBox;
  bool Initialize(CToolTip* tooltip) override;
  bool Validate() override;
  LRESULT OnTextChange(CMsgInfo& message) override;
  LRESULT CommitText(CMsgInfo& message) override;
  bool IsInRange(const std::u16string& text) override;

 protected:
  void ShowNameMessage(EditNameCheck check, const std::u16string& text);
};

class CEditBox_CommentEdit : public CFavoriteEditorBox {
 public:
  using CFavoriteEditorBox::CFavoriteEditorBox;
  bool Initialize(CToolTip* tooltip) override;
  LRESULT OnTextChange(CMsgInfo& message) override;
  LRESULT CommitText(CMsgInfo& message) override;
};

}  // namespace Qvpf
