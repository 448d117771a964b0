// What the displays ask of their controls: the control interface CCtrlBase,
// the tooltip window of a display, the control factory CCtrCreator, the
// job-type check and the hidden-watermark handler.  The controls' own
// classes derive from CCtrlBase and install their factory with
// SetControlMaker (tests install their own); without one no control is made.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/window.h"

namespace Qvpf {

class CMsgInfo;
class CSystemUIInfo;
class IDataMgr;
class IDeviceModelMgr;

// The tooltip window of one display.
class CToolTip {
 public:
  CToolTip() = default;
  CToolTip(const CToolTip&) = delete;
  CToolTip& operator=(const CToolTip&) = delete;
  virtual ~CToolTip();
  // A topmost tooltip window owned by `owner`; true when created.
  virtual bool Create(HWND owner, int max_width);
  HWND Window() const { return window_; }

 private:
  HWND window_ = nullptr;
};

// One control of a display, made for one layout item.
class CCtrlBase {
 public:
  CCtrlBase() = default;
  CCtrlBase(const CCtrlBase&) = delete;
  CCtrlBase& operator=(const CCtrlBase&) = delete;
  virtual ~CCtrlBase() = default;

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
using ControlMaker = std::function<std::unique_ptr<CCtrlBase>(const ControlRequest& request)>;
void SetControlMaker(ControlMaker maker);

// The control factory of a display.
class CCtrCreator {
 public:
  CCtrCreator(CSystemUIInfo* owner, IDataMgr* data_mgr) : owner_(owner), data_mgr_(data_mgr) {}
  virtual ~CCtrCreator() = default;
  // The control of the layout item, or null.
  virtual std::unique_ptr<CCtrlBase> CreateControl(const std::string& item, HWND window,
                                                   const std::string& display_name, void* context);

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

// The outside hidden-watermark library's handler for one printer.  The
// library's binding installs its checks (SetHvbLibrary); without one the
// interaction is off.
struct HvbLibrary {
  std::function<bool(HANDLE printer, IDeviceModelMgr* manager)> interaction_enabled;
  std::function<int(HANDLE printer, IDeviceModelMgr* manager, HWND parent)> check_conflict;
};
void SetHvbLibrary(HvbLibrary library);

class CHvbHandler {
 public:
  CHvbHandler(HANDLE printer, IDeviceModelMgr* manager) : printer_(printer), manager_(manager) {}
  virtual ~CHvbHandler() = default;
  virtual bool IsInteractionEnabled();
  // 0 when the library refuses the settings.
  virtual int CheckConflict(HWND parent);

 private:
  HANDLE printer_;
  IDeviceModelMgr* manager_;
};

}  // namespace Qvpf
