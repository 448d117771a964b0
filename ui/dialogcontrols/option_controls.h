// The installable-options dialog and the bidirectional-communication dialog.
//
// Installable options: the list shows one row per installable option, its
// label on the left and the option's current value on the right; a
// double-click steps that option to its next selectable value through the
// constraint engine.  The combo chooses the group of settings to change, the
// Defaults button restores the dialog's defaults, the creep amounts of their
// description and the settings the opening rules ask for, and the static
// text names the printer's driver.  Every change by hand clears
// "NetworkAddress": the options no longer come from the device.
//
// Bidirectional communication: switching it on, like the query button, asks
// the device for its configuration (CADCInfomationControl) before the choice
// is applied; the result box shows "ADCResult", emptied when the dialog
// opens.  The query button and the result box stay usable without the
// permission to change settings.
#pragma once

#include <string>

#include "ui/dialogcontrols/generic_bases.h"

namespace Qvpf {

// The control id of the "On" button of the bidirectional-communication
// dialog.
inline constexpr UINT kBiDirectionalOnButtonId = 30096;

class CListBox_OptionList : public bases::CListBox {
 public:
  using Base = bases::CListBox;
  using Base::Base;
  LRESULT OnCommand(CMsgInfo& message) override;
  void ApplyDisplayState() override;
  void Refresh(unsigned char flags, bool value_changed) override;
  // The rows carry no state icons.
  void DrawItemIcon(const DRAWITEMSTRUCT&) override {}
  void DrawItemText(const DRAWITEMSTRUCT& item) override;
  // Steps the selected row's option to its next selectable value.
  virtual LRESULT OnDoubleClick(CMsgInfo& message);

  // The two texts of a row: the installable option's label and the display
  // name of its current value (empty when either cannot be read).
  void GetRowTexts(UINT row, std::u16string& label, std::u16string& value);
  int GetRowHeight() const { return rowHeight; }

 protected:
  int rowHeight = 0;
};

// The driver's name, in bold whatever the description says of titles.
class CStaticText_ProductName : public bases::CStaticText {
 public:
  using Base = bases::CStaticText;
  using Base::Base;
  LRESULT Update(CMsgInfo& message) override;
  bool IsTitleBold() override { return true; }
};

class CComboBox_SettingsToChange : public bases::CComboBox {
 public:
  using Base = bases::CComboBox;
  using Base::Base;
  LRESULT OnSelChange(CMsgInfo& message) override;
  void Refresh(unsigned char flags, bool value_changed) override;
};

class CButton_DefaultOptions : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  void RestoreDefaults() override;
};

class CButton_GetprinterInfomation : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  LRESULT OnCommand(CMsgInfo& message) override;
  DisplayState AdjustStateForSheet(DisplayState state) override { return state; }
};

class CRadioButtons_BiDirectionalCommunication : public bases::CRadioButtons_Option {
 public:
  using Base = bases::CRadioButtons_Option;
  using Base::Base;
  LRESULT OnCommand(CMsgInfo& message) override;
  // The button of the layout item is checked; false for an item without a
  // "Resource" id.
  virtual bool IsItemChecked(const std::string& item);
  // Asks the device for its configuration and stores the results.
  virtual void RunDeviceQuery();
};

class CEdit_ADCResult : public bases::CEditBox {
 public:
  using Base = bases::CEditBox;
  using Base::Base;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  DisplayState AdjustStateForSheet(DisplayState state) override { return state; }
};

}  // namespace Qvpf
