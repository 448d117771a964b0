// The generic control classes the dialog-specific classes derive from, as
// the names `bases::X`.  Where the generic class is not built yet a least
// stand-in takes its place (namespace `pending`): it keeps its construction
// values and otherwise behaves as the control base (or the nearest generic
// class); the factory also builds these stand-ins for the layout type codes
// that have no generic control yet.  When the generic class comes, its
// alias below points to it instead.
#pragma once

#include <string>
#include <vector>

#include "ui/controls/bitmap_ctrl.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/ctrl_base.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/menus.h"
#include "ui/controls/radio_buttons.h"
#include "ui/controls/spin_edit_box.h"
#include "ui/controls/static_text.h"

namespace Qvpf {

// The five values of an iconic list, in 96-dpi units.
struct IconListLayout {
  int iconResource = 0;
  int iconSize = 0;
  int itemHeight = 0;
  int textLeft = 0;
  int iconLeft = 0;
};

namespace pending {

// A control whose caption suffix is string 3 (combo boxes, lists, trees,
// sliders, icons, date-time and static controls).
class CCaptionedCtrl : public CCtrlBase {
 public:
  CCaptionedCtrl(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item)
      : CCtrlBase(owner_info, data_mgr, dialog, std::move(item), 3) {}
};

class CComboBox : public CCaptionedCtrl {
 public:
  using CCaptionedCtrl::CCaptionedCtrl;
};
class CIconicComboBox : public CComboBox {
 public:
  using CComboBox::CComboBox;
};
class CEditComboBox : public CComboBox {
 public:
  using CComboBox::CComboBox;
};
class CListBox : public CCaptionedCtrl {
 public:
  using CCaptionedCtrl::CCaptionedCtrl;
};
class CIconicListBox : public CListBox {
 public:
  CIconicListBox(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item,
                 IconListLayout layout = {})
      : CListBox(owner_info, data_mgr, dialog, std::move(item)), iconLayout(layout) {}
  const IconListLayout& GetIconLayout() const { return iconLayout; }

 protected:
  IconListLayout iconLayout;
};
class CListView : public CCaptionedCtrl {
 public:
  using CCaptionedCtrl::CCaptionedCtrl;
};
// A tree of nodes; starts with no child nodes.
class CTreeView : public CCaptionedCtrl {
 public:
  using CCaptionedCtrl::CCaptionedCtrl;
  std::size_t ChildCount() const { return children.size(); }

 protected:
  std::vector<std::string> children;
};
class CTimeCtrl : public CCaptionedCtrl {
 public:
  using CCaptionedCtrl::CCaptionedCtrl;
};
// A trackbar: its tick frequency starts at 1 and gives way to the feature's
// "*Frequency:" when the control is bound.
class CSliderCtrl : public CCaptionedCtrl {
 public:
  using CCaptionedCtrl::CCaptionedCtrl;
  bool Initialize(CToolTip* tooltip) override;
  int GetTickFrequency() const { return tickFrequency; }
  // The slider position is the value.
  virtual int PositionToValue(int position) { return position; }
  virtual int ValueToPosition(int value) { return value; }

 protected:
  int tickFrequency = 1;
};
class CIconCtrl : public CCaptionedCtrl {
 public:
  using CCaptionedCtrl::CCaptionedCtrl;
};
// An icon drawn at an offset in its window.
class CClickIconCtrl : public CIconCtrl {
 public:
  CClickIconCtrl(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item, int x, int y)
      : CIconCtrl(owner_info, data_mgr, dialog, std::move(item)), offsetX(x), offsetY(y) {}
  POINT GetIconOffset() const { return POINT{offsetX, offsetY}; }

 protected:
  int offsetX;
  int offsetY;
};
class CEditBoxSBCS : public ::Qvpf::CEditBox {
 public:
  using ::Qvpf::CEditBox::CEditBox;
};
class CEditBoxMBCS : public ::Qvpf::CEditBox {
 public:
  using ::Qvpf::CEditBox::CEditBox;
};
class CEditBoxMBCS_UserID : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
};
class CEditBox_Summary : public ::Qvpf::CEditBox {
 public:
  using ::Qvpf::CEditBox::CEditBox;
};
class CRadioButtons_Option : public ::Qvpf::CRadioButtons {
 public:
  using ::Qvpf::CRadioButtons::CRadioButtons;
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
// Not built yet: the stand-ins.
using CClickIconCtrl = pending::CClickIconCtrl;
using CComboBox = pending::CComboBox;
using CEditBoxMBCS = pending::CEditBoxMBCS;
using CEditBoxMBCS_UserID = pending::CEditBoxMBCS_UserID;
using CEditBoxSBCS = pending::CEditBoxSBCS;
using CEditBox_Summary = pending::CEditBox_Summary;
using CEditComboBox = pending::CEditComboBox;
using CIconCtrl = pending::CIconCtrl;
using CIconicComboBox = pending::CIconicComboBox;
using CIconicListBox = pending::CIconicListBox;
using CListBox = pending::CListBox;
using CListView = pending::CListView;
using CRadioButtons_Option = pending::CRadioButtons_Option;
using CSliderCtrl = pending::CSliderCtrl;
using CTimeCtrl = pending::CTimeCtrl;
using CTreeView = pending::CTreeView;
}  // namespace bases

}  // namespace Qvpf
