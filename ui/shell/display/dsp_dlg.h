// The displays of modal dialogs (CDspDlg) and of modal property sheets that
// the plug-in opens itself (CDspPropSheet, a dialog shown as a sheet of
// CDspPropPage pages).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/shell/display/dsp_basic.h"
#include "ui/shell/display/dsp_tab.h"

namespace Qvpf {

class CDspDlg : public CDspBasic {
 public:
  using CDspBasic::CDspBasic;

  // A dialog is no sheet page.
  HPROPSHEETPAGE Create() override { return nullptr; }
  LRESULT OnMessage(CMsgInfo& message) override;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT OnCommand(CMsgInfo& message) override;

  // Runs the dialog; IDOK or IDCANCEL, and IDCANCEL when it could not be
  // created.
  virtual INT_PTR Open();
  virtual LRESULT OnOK(CMsgInfo& message);
  virtual LRESULT OnCancel(CMsgInfo& message);
};

class CDspPropSheet : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  ~CDspPropSheet() override;

  INT_PTR Open() override;
  // Makes the page named `name` the one shown first (0 when no page is).
  virtual void FindStartPage(const std::string& name);
  // One page per page layout below the sheet's layout, in layout order.
  virtual void CreatePages();

  const std::vector<std::unique_ptr<CDspPropPage>>& Pages() const { return pages_; }
  UINT StartPage() const { return start_page_; }

 private:
  std::vector<std::unique_ptr<CDspPropPage>> pages_;
  UINT start_page_ = 0;
};

}  // namespace Qvpf
