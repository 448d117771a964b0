// What the displays ask of their controls: the control interface
// IDisplayControl, the tooltip window of a display, the control factory
// CCtrCreator and the job-type check.  The controls' root class (CCtrlBase,
// ui/controls) implements the interface; the control classes install the
// standard factory with SetStandardControlMaker (InstallStandardControls,
// which every program that links them calls at start); tests install their
// own with SetControlMaker, which comes first.
// Without either no control is made, and the debug log says so.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/commctrl.h"
#include "platform/window.h"

namespace Qvpf {

class CMenuEntry;
class CMsgInfo;
class CSystemUIInfo;
class IDataMgr;
class IDeviceModelMgr;

// The tooltip window of one display.  Every request fills a zeroed TOOLINFOW
// of the size the system takes (64 bytes on generation 1, else 72); a bool
// answer is true when the tooltip window answered non-zero.  Without a
// window every request fails quietly.
class CToolTip {
 public:
  CToolTip();
  CToolTip(const CToolTip&) = delete;
  CToolTip& operator=(const CToolTip&) = delete;
  virtual ~CToolTip();
  // A topmost tooltip window owned by `owner` (common controls initialised
  // first); a non-zero `max_width` is its maximum tip width.  True when made.
  virtual bool Create(HWND owner, int max_width);
  // A rectangle tool of the parent window with id `id`.
  virtual bool AddToolRect(UINT_PTR id, const RECT& rect, LPCWSTR text);
  // A window tool with a fixed text.
  virtual bool AddToolWithText(HWND tool, LPCWSTR text);
  // A window tool whose text is asked for each time (TTN_GETDISPINFOW).
  virtual bool AddTool(HWND tool);
  virtual LRESULT UpdateToolText(HWND tool, LPCWSTR text);
  virtual LRESULT UpdateToolRectText(UINT_PTR id, LPCWSTR text);
  virtual LRESULT SetToolRect(UINT_PTR id, const RECT& rect);
  virtual LRESULT Refresh();
  HWND Window() const { return window_; }
  UINT ToolInfoSize() const { return tool_info_size_; }

 private:
  TTTOOLINFOW NewToolInfo(UINT flags, UINT_PTR id) const;

  HWND parent_ = nullptr;
  HWND window_ = nullptr;
  UINT tool_info_size_;
};

// One control of a display, made for one layout item, as the display sees
// it.
class IDisplayControl {
 public:
  IDisplayControl() = default;
  IDisplayControl(const IDisplayControl&) = delete;
  IDisplayControl& operator=(const IDisplayControl&) = delete;
  virtual ~IDisplayControl() = default;

  // True when the control is usable; `tooltip` is null when tips are off.
  virtual bool Initialize(CToolTip* tooltip) = 0;
  virtual bool IsToolTipEnabled() { return true; }
  // The access-key characters of the control's caption.
  virtual void GetHotKeys(std::string& keys) { keys.clear(); }
  virtual LRESULT OnInitDialog(CMsgInfo&) { return 0; }
  // Re-reads state and value; non-zero when something changed.
  virtual LRESULT Update(CMsgInfo&) { return 0; }
  virtual bool Validate() { return true; }
  virtual bool ValidatesOnlyWhenShown() { return false; }
  virtual void OnLeave(CMsgInfo&) {}
  virtual bool IsControlWindow(HWND) { return false; }
  virtual bool IsItemId(UINT) { return false; }
  virtual bool IsTitleWindow(HWND) { return false; }
  virtual LRESULT OnDrawItem(LPARAM /*DRAWITEMSTRUCT*/) { return 0; }
  virtual LRESULT OnCommand(CMsgInfo&) { return 0; }
  virtual LRESULT OnHScroll(CMsgInfo&) { return 0; }
  virtual LRESULT OnCtlColor(CMsgInfo&) { return 0; }
  virtual LRESULT OnHelp(CMsgInfo&) { return 0; }
  virtual LRESULT GetToolTipText(CMsgInfo&) { return 0; }
  virtual LRESULT OnDateTimeChange(CMsgInfo&) { return 0; }
  virtual LRESULT OnDeltaPos(CMsgInfo&) { return 0; }
  virtual LRESULT OnClick(CMsgInfo&) { return 0; }
  virtual LRESULT OnDblClick(CMsgInfo&) { return 0; }
  virtual LRESULT OnItemChanged(CMsgInfo&) { return 0; }
  virtual LRESULT OnListKeyDown(CMsgInfo&) { return 0; }
};

// What a control factory gets for one layout item.
struct ControlRequest {
  CSystemUIInfo* owner;
  IDataMgr* data_mgr;
  const std::string& item;
  HWND window;
  const std::string& display_name;
  void* context;
};
using ControlMaker = std::function<std::unique_ptr<IDisplayControl>(const ControlRequest& request)>;
// The test's factory (cleared by the reset).
void SetControlMaker(ControlMaker maker);
// The standard factory of the control classes (kept across resets).
void SetStandardControlMaker(ControlMaker maker);

// The control factory of a display.
class CCtrCreator {
 public:
  CCtrCreator(CSystemUIInfo* owner, IDataMgr* data_mgr) : owner_(owner), data_mgr_(data_mgr) {}
  virtual ~CCtrCreator() = default;
  // The control of the layout item, or null.
  virtual std::unique_ptr<IDisplayControl> CreateControl(const std::string& item, HWND window,
                                                         const std::string& display_name, void* context);
  // The control classes' own choices, filled in by the controls' layer
  // (ui/controls/ctr_creator.cpp): the standard control of the item's layout
  // type code, and the menu entry of a layout menu item with its lines built
  // (null when the item gives none).
  std::unique_ptr<IDisplayControl> CreateStandardControl(const std::string& item, HWND window,
                                                         const std::string& display_name);
  std::unique_ptr<CMenuEntry> CreateMenu(HWND window, DWORD type, const std::string& item, UINT first_id);
  std::unique_ptr<CMenuEntry> CreateSpecificMenu(HWND window, DWORD type, const std::string& item, UINT first_id);
  std::unique_ptr<CMenuEntry> CreateStandardMenu(HWND window, DWORD type, const std::string& item, UINT first_id);

 private:
  CSystemUIInfo* owner_;
  IDataMgr* data_mgr_;
};

// True when the current job type has its required entries; otherwise the
// user was asked for them and the answer is false.  Installed by the
// job-type dialogs; true without one.
using JobTypeValidator = std::function<bool(IDataMgr* data_mgr, CSystemUIInfo* owner, HWND window)>;
void SetJobTypeValidator(JobTypeValidator validator);
bool ValidateJobTypeSettings(IDataMgr* data_mgr, CSystemUIInfo* owner, HWND window);

}  // namespace Qvpf
