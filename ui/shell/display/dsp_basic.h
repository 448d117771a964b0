// The base of every display built on a dialog template: its template id,
// window, help topic, title, tooltip and controls, the dispatch of window
// messages to the controls, and the page and dialog window procedures that
// bind a window to its display.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "ui/shell/display/display_control.h"
#include "ui/shell/display/dsp_base.h"
#include "ui/shell/display/msg_info.h"

namespace Qvpf {

class CDspBasic : public CDspBase {
 public:
  CDspBasic(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable);
  ~CDspBasic() override;

  virtual void SetFocusItem(const std::string& item) { focus_item_ = item; }
  virtual HWND GetWindow() const { return window_; }
  virtual DWORD GetTemplateId() const { return template_id_; }
  virtual const std::u16string& GetTitle() const { return title_; }
  virtual void* GetControlContext() const { return control_context_; }
  virtual void SetControlContext(void* context) { control_context_ = context; }
  virtual void AddControl(std::unique_ptr<IDisplayControl> control);
  // True for displays whose controls never get tooltips.
  virtual bool IsToolTipDisabled() const { return false; }
  virtual bool AttachWindow(HWND window);
  virtual LRESULT OnMessage(CMsgInfo& message);
  virtual LRESULT OnRefresh(CMsgInfo& message);
  virtual LRESULT SaveHotKeys();
  virtual LRESULT OnInitDialog(CMsgInfo&) { return 0; }
  virtual LRESULT OnNotify(CMsgInfo& message);
  virtual LRESULT OnDrawItem(CMsgInfo& message);
  virtual LRESULT OnCommand(CMsgInfo& message);
  virtual LRESULT OnHScroll(CMsgInfo& message);
  virtual LRESULT OnDateTimeChange(CMsgInfo& message);
  virtual LRESULT OnDeltaPos(CMsgInfo& message);
  virtual LRESULT OnClick(CMsgInfo& message);
  virtual LRESULT OnDblClick(CMsgInfo& message);
  virtual LRESULT OnItemChanged(CMsgInfo& message);
  virtual LRESULT OnListKeyDown(CMsgInfo& message);
  virtual LRESULT OnGetToolTipText(CMsgInfo& message);
  virtual LRESULT OnCtlColorStatic(CMsgInfo& message);
  virtual LRESULT InitControls(CMsgInfo& message);
  virtual LRESULT OnDestroy(CMsgInfo&) { return 0; }
  virtual LRESULT OnContextMenu(CMsgInfo& message);
  virtual LRESULT OnHelp(CMsgInfo& message);
  virtual bool ValidateControls();
  virtual bool Validate() { return ValidateControls(); }
  virtual bool LeaveControls(CMsgInfo& message);
  virtual IDisplayControl* FindControl(CMsgInfo& message);
  virtual IDisplayControl* FindControlByTitle(CMsgInfo& message);
  virtual void CreateControls();

  // Sets "Units" to its "DefaultOption" when it differs; any failed read
  // leaves it alone.
  void ApplyUnitsDefault();

  const std::string& GetHelpTopic() const { return help_topic_; }
  const std::vector<std::unique_ptr<IDisplayControl>>& Controls() const { return controls_; }
  CToolTip& ToolTip() { return tooltip_; }

  // The window procedures: the display comes from the PROPSHEETPAGEW of
  // WM_INITDIALOG (pages) or its init parameter (dialogs), then DWLP_USER.
  static INT_PTR PageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static INT_PTR DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 protected:
  // The first library of the display's "Resource" list holding its dialog
  // template; null when none does.
  HMODULE FindTemplateModule();
  // Sets the message's answer (DWLP_MSGRESULT) and answers TRUE.
  LRESULT SetMsgResult(LRESULT value);

  DWORD template_id_ = 0;
  HWND window_ = nullptr;
  std::string help_topic_;
  std::u16string title_;
  CToolTip tooltip_;
  std::vector<std::unique_ptr<IDisplayControl>> controls_;
  void* control_context_ = nullptr;
  std::string focus_item_;

 private:
  static INT_PTR Dispatch(CDspBasic* display, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
};

// The item id a message names: wParam of WM_DRAWITEM, the NMHDR idFrom of
// WM_NOTIFY, the low word of wParam of WM_COMMAND, else 0.
UINT MessageItemId(const CMsgInfo& message);

}  // namespace Qvpf
