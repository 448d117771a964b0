// The advanced tray selection dialog, the perfect-binding tab and the
// body-finishing page:
// - CDlgAdvancedTraySelection ("DLG_D066_AdvancedTraySelection") keeps
//   "IsOpenAdvancedTraySelection" "True" while it is open;
// - CTabPerfectBinding ("TAB_T018_PerfectBinding") checks the job's special
//   pages against the rules on its first activation (never for "PLW");
// - CDlgBodyFinishingSettings ("CTAB_C008_BodyFinishingSettings") repairs
//   sizes that are no longer allowed when it opens, refuses to be applied
//   while one is forbidden and keeps the finishing length never smaller than
//   its width.
#pragma once

#include <string>

#include "ui/shell/commands/display_classes.h"
#include "ui/shell/display/dsp_tab.h"

namespace Qvpf {

class CDlgAdvancedTraySelection : public CFlaggedDlg {
 public:
  CDlgAdvancedTraySelection(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
      : CFlaggedDlg(owner, data_mgr, std::move(name), editable, "IsOpenAdvancedTraySelection") {}
};

class CTabPerfectBinding : public CDspTab {
 public:
  using CDspTab::CDspTab;
  LRESULT OnSetActive(CMsgInfo& message) override;
  bool SpecialPagesChecked() const { return specialPagesChecked; }

 private:
  bool specialPagesChecked = false;
};

class CDlgBodyFinishingSettings : public CDspPropPage {
 public:
  using CDspPropPage::CDspPropPage;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT OnApply(CMsgInfo& message) override;
};

// The first of the three perfect-binding sizes whose current option is not
// available or is marked by a constraint (in the page's order); empty when
// all are valid.
std::string FindInvalidBindingSize(IDataMgr* data_mgr);

}  // namespace Qvpf
