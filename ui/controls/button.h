// Push buttons: the button's feature names its role ("OK", "Cancel",
// "Help", "Defaults", "DefaultAll", ...) and its "*Action:" what a click does
// (open a menu or a dialog, restore the display's or all defaults).  A button
// takes part in the cancel protocol with edit boxes: while Defaults, Cancel
// or DefaultAll is held down "IsDefultCancelBtnDown" is "True", and an edit
// box that lost the focus to it hands its check over (WM_APP+3), to get it
// back when the click is abandoned outside the button.
#pragma once

#include <string>

#include "ui/controls/ctrl_base.h"

namespace Qvpf {

inline constexpr UINT kMsgPendingCheck = WM_APP + 3;
inline constexpr WORD kNotifyKillFocus = 0x200;  // EN_KILLFOCUS

// A control whose window runs through the shared control procedure.
class IControlWindowProc {
 public:
  virtual ~IControlWindowProc() = default;
  virtual LRESULT WindowProc(CMsgInfo& message) = 0;
};

// The procedure of windows subclassed through GWLP_USERDATA: the control
// there gets the message (with its dialog window); DefWindowProcW without.
LRESULT CALLBACK SharedControlProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The window is one of the dialog's cancel-type buttons: Cancel (item 2) or
// items 3110 and 3033.
bool IsCancelTypeItem(HWND dialog, HWND window);

class CButton : public CCtrlBase, public IControlWindowProc {
 public:
  CButton(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item, std::string display_layout_name)
      : CCtrlBase(owner_info, data_mgr, dialog, std::move(item), 0),
        displayLayoutName(std::move(display_layout_name)) {}
  ~CButton() override;

  LRESULT OnInitDialog(CMsgInfo& message) override { return Update(message); }
  LRESULT OnCommand(CMsgInfo& message) override;
  void Refresh(unsigned char flags, bool value_changed) override;
  int GetTitleId() override { return GetItemId(); }
  std::u16string GetDisplayText() override;
  void ApplyTitleFont() override {}
  DisplayState AdjustStateForSheet(DisplayState state) override;

  const std::string& GetDisplayLayoutName() const { return displayLayoutName; }
  virtual void OpenMenu(const std::string& menu_name);
  virtual void OpenDialog(const std::string& dialog_name);
  virtual void RestoreDefaults();
  virtual void RestoreDefaultsFuncID1646();
  virtual void RestoreDefaultsPaperOutput();
  virtual void RestoreAllDefaults();
  virtual void ShowHelp();
  virtual HWND GetTextWindow() { return GetControlWindow(); }
  virtual void SubclassWindow();
  LRESULT WindowProc(CMsgInfo& message) override;

  int GetPendingCommandId() const { return pendingCommandId; }

 protected:
  // The "*Action:" values of the button's feature.
  std::vector<std::string> ActionValues() const;
  // The window a drop-down menu opens below.
  virtual HWND MenuAnchor() { return controlWindow; }
  void FocusBack() {
    if (controlWindow) SetFocus(controlWindow);
  }
  int SheetKind() const;

  std::string displayLayoutName;
  WNDPROC previousWindowProc = nullptr;
  bool subclassed = false;
  int pendingCommandId = 0;
};

// A button that opens its menu below another item (the summary it belongs
// to), with the summary icon on it.
class CButtonSummary : public CButton {
 public:
  CButtonSummary(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item,
                 std::string display_layout_name, std::string anchor_item)
      : CButton(owner_info, data_mgr, dialog, std::move(item), std::move(display_layout_name)),
        anchorItemName(std::move(anchor_item)) {}
  LRESULT OnInitDialog(CMsgInfo& message) override;

 protected:
  HWND MenuAnchor() override;
  std::string anchorItemName;
};

class CButton_SelectPaper : public CButtonSummary {
 public:
  using CButtonSummary::CButtonSummary;
  void SetFlag(bool value) { flag = value; }
  bool GetFlag() const { return flag; }

 private:
  bool flag = false;
};

// A button that always opens something: its caption always carries the
// suffix.
class CButton_DOT : public CButton {
 public:
  using CButton::CButton;
  std::u16string GetDisplayText() override;
};

}  // namespace Qvpf
