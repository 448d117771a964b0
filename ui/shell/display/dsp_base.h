// The base of every display of a property sheet (tabs, pages, dialogs and
// sheets): the owner, the data manager, the layout name, whether the user may
// change the settings, the parent window, the page handle that the common
// property-sheet service gave, and the constraint messages kept for later.
// The displays are made by the display factory (CDspCreator).
#pragma once

#include <list>
#include <memory>
#include <string>

#include "platform/prsht.h"

namespace Qvpf {

class CCstMessage;
class CSystemUIInfo;
class IDataMgr;

class CDspBase {
 public:
  CDspBase(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable);
  CDspBase(const CDspBase&) = delete;
  CDspBase& operator=(const CDspBase&) = delete;
  virtual ~CDspBase();

  // Adds the page to the common property-sheet service and answers its page
  // handle; displays that are no page throw std::logic_error.
  virtual HPROPSHEETPAGE Create();
  virtual void SetParentWindow(HWND window) { parent_ = window; }
  virtual const std::string& GetName() const { return name_; }
  virtual CSystemUIInfo* GetOwner() const { return owner_; }
  virtual IDataMgr* GetDataMgr() const { return data_mgr_; }
  virtual HWND GetParentWindow() const { return parent_; }
  virtual bool IsEditable() const { return editable_; }
  virtual HPROPSHEETPAGE GetPageHandle() const { return page_; }
  virtual void SetPageHandle(HPROPSHEETPAGE page) { page_ = page; }
  // Prepares the settings of the sheet when a page opens in `window`; with
  // `reprepare`, nothing happens once the settings were prepared.
  virtual void PrepareSettings(bool reprepare, HWND window);
  // False exactly when "pfsst_UseToolTip" reads "Off".
  virtual bool IsToolTipEnabled();
  virtual void ClearDeferredMessages();

  // Queues a constraint message to show once the page is on screen.
  void DeferMessage(std::unique_ptr<CCstMessage> message);
  std::list<std::unique_ptr<CCstMessage>>& DeferredMessages() { return deferred_; }

 protected:
  CSystemUIInfo* owner_;
  IDataMgr* data_mgr_;
  std::string name_;
  bool editable_;
  HWND parent_ = nullptr;
  HPROPSHEETPAGE page_ = nullptr;
  std::list<std::unique_ptr<CCstMessage>> deferred_;
};

// Reads the current option of a setting; empty when it cannot be read.
std::string ReadOption(IDataMgr* data_mgr, const std::string& feature);

}  // namespace Qvpf
