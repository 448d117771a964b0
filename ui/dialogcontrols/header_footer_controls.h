// The header and footer dialog: which items are stamped on every page and
// where, and the font, size, style and colour of the stamped text.
//
// For an item keyword K of the printed-items list, "HF" + K + "ToPrint"
// says whether it is stamped ("Off": not) and "HF" + K + "Position" where
// ("LeftTop", "Top", "RightTop", "LeftBottom", "Bottom", "RightBottom").
// The font setting holds the face name itself, the size setting a whole
// number as decimal text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/dsp_info.h"
#include "ui/dialogcontrols/generic_bases.h"
#include "ui/dialogcontrols/list_helpers.h"

namespace Qvpf {

// The string of a position keyword (20521 to 20526); 0 for any other.
UINT HeaderFooterPositionString(const std::string& keyword);

// The printed items in three columns: the item, whether it is stamped and,
// when it is, where.  A double-click steps the item's "ToPrint" setting to
// its next selectable option through the constraint rules.
class CListBox_HFPrintedItems : public CDoubleClickList<CRedrawnOnUpdate<bases::CListBox>> {
 public:
  using Base = CDoubleClickList<CRedrawnOnUpdate<bases::CListBox>>;
  using Base::Base;
  // Nothing happens without the owner's permission or while the item's
  // "ToPrint" setting is dimmed.
  LRESULT OnDoubleClick(CMsgInfo& message) override;
  void DrawItemText(const DRAWITEMSTRUCT& item) override;

  // The three texts of the line of option `option`.
  std::vector<std::u16string> LineTexts(unsigned option);
};

// The font list's entries: the printer's fonts, each with its face name as
// text and no keyword; the setting holds the chosen face name.  A face that
// is empty or not listed is replaced by the default face (string 20540).
class CDspInfo_HFFont : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;
  bool SetFeatureName(const std::string& name) override;
  // Selects the current face's entry (the first when none matches); true
  // when the selection moved.
  bool UpdateValue() override;
  // Writes the face of the row chosen; no constraint check.
  bool SelectIndex(CCstMessageCreator* creator, unsigned position) override;

  // The system's fonts, then the printer's device fonts.
  virtual void LoadFontOptions();
  bool IsListedFont(const std::u16string& face) const;
  // The current face, the default face written first where it must be.
  std::u16string GetCurrentFont();
};

class CComboBox_HFFont : public bases::CComboBox {
 public:
  using Base = bases::CComboBox;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
  // The face name itself.
  void GetCurrentOptionDisplayName(std::u16string& name) override;
};

// The size: digits only, within the length and the "*MinValue:" and
// "*MaxValue:" limits; a valid text is written back normalised ("012" is
// "12"), an invalid one brings message 01 and the previous text.
class CEditComboBox_HFFontSize : public bases::CEditComboBox {
 public:
  using Base = bases::CEditComboBox;
  using Base::Base;
  bool Validate() override;
  void RefreshList(unsigned char flags, bool value_changed) override;
  LRESULT OnEditKillFocus(CMsgInfo& message) override;

  bool IsValidText(const std::u16string& text);
  virtual void ShowRangeMessage();
  long GetMinimum() const { return minimum; }
  long GetMaximum() const { return maximum; }

 private:
  long minimum = 0;
  long maximum = 0;
  bool reporting = false;
};

// The bold and italic boxes show their captions in the style they set: a
// bold 10-point font, italic for the box of "HFFontItalic".
class CCheckBox_HFFontBoldItalic : public bases::CCheckBox {
 public:
  using Base = bases::CCheckBox;
  using Base::Base;
  ~CCheckBox_HFFontBoldItalic() override;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  HFONT GetCaptionFont() const { return captionFont; }

 private:
  HFONT captionFont = nullptr;
};

// Each colour is shown with a swatch of it (black for a keyword outside the
// table).
class CComboBox_HFFontColor : public bases::CComboBox {
 public:
  using Base = bases::CComboBox;
  using Base::Base;
  void DrawItemIcons(DRAWITEMSTRUCT& item) override;
  void DrawItemIcon(DRAWITEMSTRUCT& item) override;
};

// The position buttons' labels start with ten blanks (room for the picture
// beside each).
class CRadioButtons_HFPosition : public bases::CRadioButtons {
 public:
  using Base = bases::CRadioButtons;
  using Base::Base;
  bool SetButtonTexts() override;
};

}  // namespace Qvpf
