// The generic control classes the dialog-specific classes derive from, as
// the names `bases::X`.  Where there is no generic class a least stand-in
// takes its place (namespace `pending`): it keeps its construction values
// and otherwise behaves as the control base (or the nearest generic class);
// the factory also builds these stand-ins for the layout type codes that
// have no generic control.  A generic class replaces its stand-in through
// its alias below.
#pragma once

#include <string>
#include <vector>

#include "ui/controls/bitmap_ctrl.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/ctrl_base.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/edit_box_text.h"
#include "ui/controls/edit_combo_box.h"
#include "ui/controls/icon_ctrl.h"
#include "ui/controls/list_box.h"
#include "ui/controls/menus.h"
#include "ui/controls/radio_buttons.h"
#include "ui/controls/slider_ctrl.h"
#include "ui/controls/spin_edit_box.h"
#include "ui/controls/static_text.h"
#include "ui/controls/time_ctrl.h"
#include "ui/controls/tree_view.h"

namespace Qvpf {

namespace pending {

// A control whose caption suffix is string 3 (combo boxes, lists, trees,
// sliders, icons, date-time and static controls).
class CCaptionedCtrl : public CCtrlBase {
 public:
  CCaptionedCtrl(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item)
      : CCtrlBase(owner_info, data_mgr, dialog, std::move(item), 3) {}
};

class CRadioButtons_Option : public ::Qvpf::CRadioButtons {
 public:
  using ::Qvpf::CRadioButtons::CRadioButtons;
};

// A summary box opens the menu its feature's "*Action:" names ("OpenMenu"
// and the menu) until its family names its own.
class CEditBox_Summary : public ::Qvpf::CEditBox_Summary {
 public:
  using ::Qvpf::CEditBox_Summary::CEditBox_Summary;
  std::string GetMenuName() override;
};

// A favourite name's length limits are its display information's until the
// family gives its own.
class CEditComboBox_Favorite : public ::Qvpf::CEditComboBox_Favorite {
 public:
  using ::Qvpf::CEditComboBox_Favorite::CEditComboBox_Favorite;
  int GetMaxTextLength() override { return dspInfo ? dspInfo->GetMaxLength() : 0; }
  int GetMinTextLength() override { return dspInfo ? dspInfo->GetMinLength() : 0; }
};

}  // namespace pending

namespace bases {
using CActionBitmap = ::Qvpf::CActionBitmap;
using CBitmapCtrl = ::Qvpf::CBitmapCtrl;
using CButton = ::Qvpf::CButton;
using CButtonSummary = ::Qvpf::CButtonSummary;
using CButton_DOT = ::Qvpf::CButton_DOT;
using CCheckBox = ::Qvpf::CCheckBox;
using CClickBitmap = ::Qvpf::CClickBitmap;
using CEditBox = ::Qvpf::CEditBox;
using CEditBox_Decimal = ::Qvpf::CEditBox_Decimal;
using CEditBox_Value = ::Qvpf::CEditBox_Value;
using CMenu = ::Qvpf::CMenu;
using CMenuAction = ::Qvpf::CMenuAction;
using CMenuItems = ::Qvpf::CMenuItems;
using CRadioButtons = ::Qvpf::CRadioButtons;
using CRadioButtons_Units = ::Qvpf::CRadioButtons_Units;
using CSelectOptionBitmap = ::Qvpf::CSelectOptionBitmap;
using CSpinEditBox = ::Qvpf::CSpinEditBox;
using CSpinEditBox_Decimal = ::Qvpf::CSpinEditBox_Decimal;
using CStaticText = ::Qvpf::CStaticText;
using CStaticTextDescription = ::Qvpf::CStaticTextDescription;
using CStaticTextTitle = ::Qvpf::CStaticTextTitle;
using CStaticText_Units = ::Qvpf::CStaticText_Units;
using CComboBox = ::Qvpf::CComboBox;
using CEditBoxMBCS = ::Qvpf::CEditBoxMBCS;
using CEditBoxMBCS_UserID = ::Qvpf::CEditBoxMBCS_UserID;
using CEditBoxSBCS = ::Qvpf::CEditBoxSBCS;
using CEditBox_Summary = pending::CEditBox_Summary;
using CEditComboBox_Favorite = pending::CEditComboBox_Favorite;
using CEditComboBox = ::Qvpf::CEditComboBox;
using CIconicComboBox = ::Qvpf::CIconicComboBox;
using CIconicListBox = ::Qvpf::CIconicListBox;
using CListBox = ::Qvpf::CListBox;
using CListView = ::Qvpf::CListView;
using CSliderCtrl = ::Qvpf::CSliderCtrl;
using CTimeCtrl = ::Qvpf::CTimeCtrl;
using CTreeView = ::Qvpf::CTreeView;
using CClickIconCtrl = ::Qvpf::CClickIconCtrl;
using CIconCtrl = ::Qvpf::CIconCtrl;
// Without a generic class: the stand-ins.
using CRadioButtons_Option = pending::CRadioButtons_Option;
}  // namespace bases

}  // namespace Qvpf
