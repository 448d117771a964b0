// The displays of property-sheet pages: CDspTab, a page of the document or
// device sheet that the common property-sheet service shows, and
// CDspPropPage, a page of a property sheet that the plug-in opens itself.
#pragma once

#include <string>

#include "ui/shell/display/dsp_basic.h"

namespace Qvpf {

// The plug-in module's own activation context (its manifest resource 2);
// INVALID_HANDLE_VALUE when it cannot be made.
HANDLE CreateModuleActivationContext();

// Runs inside the plug-in module's activation context for the scope (the
// process default stays when there is none).
class CDisplayActivation {
 public:
  CDisplayActivation();
  ~CDisplayActivation();
  CDisplayActivation(const CDisplayActivation&) = delete;
  CDisplayActivation& operator=(const CDisplayActivation&) = delete;

 private:
  HANDLE context_;
  ULONG_PTR cookie_ = 0;
  bool active_ = false;
};

class CDspTab : public CDspBasic {
 public:
  CDspTab(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable);
  ~CDspTab() override;

  HPROPSHEETPAGE Create() override;
  LRESULT OnMessage(CMsgInfo& message) override;
  LRESULT OnInitDialog(CMsgInfo& message) override;

  virtual LRESULT OnRefreshRequest(CMsgInfo& message);
  virtual LRESULT OnSetActive(CMsgInfo& message);
  virtual LRESULT OnApply(CMsgInfo& message);
  virtual LRESULT OnKillActive(CMsgInfo& message);
  virtual LRESULT OnReset(CMsgInfo&) { return 0; }
  virtual LRESULT OnQueryCancel(CMsgInfo& message);
  virtual LRESULT OnCheckJobType(CMsgInfo& message);

  HANDLE ActivationContext() const { return activation_context_; }

 protected:
  // Fills the page template with the template module, the id, the title, the
  // page procedure and the display.
  void FillTemplate(PROPSHEETPAGEW& page);
  // True when the owner holds a valid common property-sheet service.
  bool HasService() const;
  LONG_PTR CallService(UINT function, LPARAM lparam1, LPARAM lparam2) const;

 private:
  HANDLE activation_context_;
};

class CDspPropPage : public CDspTab {
 public:
  using CDspTab::CDspTab;

  LRESULT OnRefreshRequest(CMsgInfo& message) override;
  LRESULT OnApply(CMsgInfo& message) override;
  // Fills the caller's page template (no activation context, no service
  // call); answers true.
  virtual bool FillPageTemplate(PROPSHEETPAGEW& page);
};

}  // namespace Qvpf
