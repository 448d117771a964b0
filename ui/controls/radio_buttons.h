// A feature with options shown as a group of radio buttons: one button per
// child layout item, button i for option i.  The group's own "Resource" and
// "Title" (a group box or label) behave as for any control.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "ui/controls/ctrl_base.h"

namespace Qvpf {

class CRadioButtons : public CCtrlBase {
 public:
  struct Button {
    HWND window = nullptr;
    int id = 0;
    std::string helpTopic;
  };

  CRadioButtons(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item)
      : CCtrlBase(owner_info, data_mgr, dialog, std::move(item), 3) {}

  bool Initialize(CToolTip* tooltip) override;
  void ApplyDisplayState() override;
  bool IsItemId(UINT id) override;
  bool IsControlWindow(HWND window) override;
  LRESULT OnInitDialog(CMsgInfo& message) override { return Update(message); }
  LRESULT OnCommand(CMsgInfo& message) override;
  LRESULT GetToolTipText(CMsgInfo& message) override;
  void RefreshList(unsigned char flags, bool value_changed) override;
  void RefreshValue() override;
  std::string GetHelpTopic(CMsgInfo* message = nullptr) override;

  virtual bool SetButtonTexts();
  const std::vector<Button>& Buttons() const { return buttons; }

 protected:
  std::list<std::string> ChildItems();
  // Hides and disables the children's windows (the group's own windows for
  // a child without one).
  void HideChildren();
  int ButtonAt(HWND window) const;

  std::vector<Button> buttons;
};

class CRadioButtons_withGroupBox : public CRadioButtons {
 public:
  using CRadioButtons::CRadioButtons;
};

// A unit choice: starts from the description's default each time its display
// is built.
class CRadioButtons_Units : public CRadioButtons {
 public:
  using CRadioButtons::CRadioButtons;
  bool Initialize(CToolTip* tooltip) override;
  void Refresh(unsigned char flags, bool value_changed) override;
};

}  // namespace Qvpf
