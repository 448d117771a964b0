// The check box of an on/off feature, and the keyboard filter of edit fields
// (CHotKeyEvent): it records the help and default/cancel hot keys as UI-state
// settings and keeps the focus in a field whose value is not valid when the
// user presses the access key of another control.
#pragma once

#include <memory>

#include "ui/controls/ctrl_base.h"

namespace Qvpf {

class CCstMessageCreator;

class CCheckBox : public CCtrlBase {
 public:
  CCheckBox(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item)
      : CCtrlBase(owner_info, data_mgr, dialog, std::move(item), 0) {}

  LRESULT OnInitDialog(CMsgInfo& message) override { return Update(message); }
  LRESULT OnCommand(CMsgInfo& message) override;
  void RefreshValue() override;
  int GetTitleId() override { return GetItemId(); }
  void ApplyTitleFont() override {}
  virtual HWND GetTextWindow() { return GetControlWindow(); }
  // What hands out the messages of the engine when the box is clicked.
  virtual std::unique_ptr<CCstMessageCreator> CreateMessageCreator();
};

// The first option whose keyword is "On" or "True" (`on`) or "Off" or
// "False"; 0 when none is.
unsigned FindBooleanOptionIndex(CCtrlBase* control, bool on);

class CHotKeyEvent {
 public:
  CHotKeyEvent(const CMsgInfo& msg, IDataMgr* data_mgr, CCtrlBase* ctrl, HWND edit, HWND dialog)
      : message(msg), dataMgr(data_mgr), control(ctrl), editWindow(edit), dialogWindow(dialog) {}
  virtual ~CHotKeyEvent() = default;
  // Non-zero: the key was handled and must not reach the edit's own
  // procedure.
  virtual long OnKey();

 protected:
  CMsgInfo message;
  IDataMgr* dataMgr;
  CCtrlBase* control;
  HWND editWindow;
  HWND dialogWindow;
};

class CHotKeyEvent_DeleteAction : public CHotKeyEvent {
 public:
  using CHotKeyEvent::CHotKeyEvent;
  long OnKey() override;
};

}  // namespace Qvpf
