// The favourite selector of the paper-output, basic and tray tabs: a
// drop-down list of the stored favourites.  Choosing one applies its values
// to the current settings, settles them with the open-time constraint
// solutions and tells the user what was refused or adjusted; the selection
// field carries a mark while the settings differ from the selected
// favourite, and its tip shows the favourite's comment.
#pragma once

#include <memory>
#include <string>

#include "ui/controls/combo_box.h"
#include "ui/controls/dsp_info.h"
#include "ui/favorites/favorite_settings.h"

namespace Qvpf {

class CUICmd_Favorite;
class IDataMgr;

// Settings that count when a favourite is compared with the current
// settings: every name but the six pseudo features of the sheets.
bool IsSignificantSetting(const std::string& feature);

// Cuts a favourite name to "*MaxLength:" of "FavoriteCurrentSelName": UTF-16
// units (no surrogate pair split) with UTF-8 job text, else bytes of the
// ANSI code page, whole characters only.
std::u16string TruncateToNameLength(IDataMgr* data_mgr, const std::u16string& text);

// Recomputes "IsFavoriteChanged" against the favourite that
// "FavoriteCurrentSelName"/"FavoriteCurrentSelID" select; true when the
// settings differ.
bool CheckFavoriteChanged(IDataMgr* data_mgr, CUICmd_Favorite& store);

// What applying a favourite came to.
enum class FavoriteApplyResult {
  kNotStored,           // the store holds no such entry: nothing changed
  kApplied,             // applied, nothing significant adjusted
  kRefused,             // a setting is locked by the customisation (message 112)
  kAdjustedPredefined,  // adjusted; predefined favourites stay (message 60)
  kAdjustedRewritten,   // adjusted; the user accepted the rewrite (message 59, OK)
  kAdjustedKept,        // adjusted; the user kept the stored values (message 59, Cancel)
};

// Applies the stored favourite (name, id) to the current settings with the
// open-time constraint solutions; messages go to `parent`.
FavoriteApplyResult ApplyStoredFavorite(IDataMgr* data_mgr, CUICmd_Favorite& store, const std::u16string& name, int id,
                                        HWND parent);

// The selector's options: the stored favourites in store order (text the
// name, keyword the ID in decimal), the selection following
// "FavoriteCurrentSelName" and "FavoriteCurrentSelID".
class CDspInfo_SelectFavoriteName : public CDspInfo_Select {
 public:
  CDspInfo_SelectFavoriteName(IDataMgr* data_mgr, ICstHandler* handler) : CDspInfo_Select(data_mgr, handler) {}
  bool SetFeatureName(const std::string& name) override;
  bool UpdateOptionStates() override { return false; }
  bool UpdateValue() override;
  bool BuildOptionList(std::vector<Entry>& out) override;
  // Reloads the options and the selection; true when either changed.
  bool Reload();
};

class CComboBox_SelectFavoriteName : public CComboBox {
 public:
  CComboBox_SelectFavoriteName(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item);
  ~CComboBox_SelectFavoriteName() override;

  bool Initialize(CToolTip* tooltip) override;
  LRESULT Update(CMsgInfo& message) override;
  LRESULT GetToolTipText(CMsgInfo&) override { return 0; }
  // The selector gets the display's tooltip whatever "pfsst_UseToolTip" says.
  bool IsToolTipEnabled() override { return true; }
  LRESULT OnSelChange(CMsgInfo& message) override;
  void DrawItemIcons(DRAWITEMSTRUCT& item) override { DrawItemIcon(item); }
  void DrawItemIcon(DRAWITEMSTRUCT& item) override;
  void DrawItemText(DRAWITEMSTRUCT& item) override;
  void OffsetItemIcon(DRAWITEMSTRUCT& item) override { item.rcItem.left += 1; }
  void AdjustTextRect(DRAWITEMSTRUCT& item) override;
  void UpdateToolTipText() override;
  virtual int GetItemTextLeft();
  // The text an entry is drawn with: in the selection field the changed mark
  // (string 20627) goes before the name while "IsFavoriteChanged" is "True",
  // cut to the name limit.
  virtual std::u16string GetDrawnText(unsigned position, bool selection_field);
  virtual void AddToolTip();
  virtual void PaintItemIcon(DRAWITEMSTRUCT& item, HICON icon);

  const std::string& GetPictureAttribute() const { return pictureAttribute; }
  CUICmd_Favorite* GetFavorites() const { return favorites.get(); }
  const std::u16string& GetComment() const { return wideText; }
  // The result of the last choice, for the host and the tests.
  FavoriteApplyResult GetLastApplyResult() const { return lastResult; }

 protected:
  // Reads the selected favourite's comment into the comment member.
  bool ReadSelectedComment();
  // The icon number of an entry from "FavoriteDefaultList"; 0 for none.
  UINT EntryIconId(const std::u16string& name, int id);

  std::string pictureAttribute = "*Bitmap:";
  std::u16string wideText;
  std::unique_ptr<CUICmd_Favorite> favorites;
  FavoriteApplyResult lastResult = FavoriteApplyResult::kNotStored;
};

class CComboBox_SelectFavoriteName_Pellan : public CComboBox_SelectFavoriteName {
 public:
  CComboBox_SelectFavoriteName_Pellan(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item);
  void OffsetItemIcon(DRAWITEMSTRUCT& item) override;
  void AdjustTextRect(DRAWITEMSTRUCT& item) override;
  int GetItemTextLeft() override;
  void PaintItemIcon(DRAWITEMSTRUCT& item, HICON icon) override;
};

// The first step of the paper-output defaults button: on PCL and PLW
// drivers the favourite selection is cleared ("FavoriteCurrentSelName"
// empty, "FavoriteCurrentSelID" its default).  True when the paper-output
// restore path follows (PCL and PS), false for the general one.
bool ResetFavoriteSelection(IDataMgr* data_mgr);

// Icon `id` of the first "Layout" resource library that holds the group
// icon 20503, at the system icon size and shared (never destroyed); null
// when none does.
HICON LoadFavoriteIcon(IDataMgr* data_mgr, UINT id);

// A favourite's ID as it is stored in settings and attributes: hexadecimal
// after "0x", else decimal, its low 32 bits.
int ParseFavoriteId(const std::string& text);
// "FavoriteCurrentSelName" and "FavoriteCurrentSelID".
std::u16string CurrentFavoriteName(IDataMgr* data_mgr);
int CurrentFavoriteId(IDataMgr* data_mgr);

}  // namespace Qvpf
