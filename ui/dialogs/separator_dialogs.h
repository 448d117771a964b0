// The separators and covers dialog (its page list must not be empty while
// separators are on), the transparency-separators dialog and the folding
// dialog.  Each keeps its open-dialog flag "True" while it shows.
#pragma once

#include "ui/shell/commands/display_classes.h"

namespace Qvpf {

class CDlgSeparatorsCovers : public CFlaggedDlg {
 public:
  CDlgSeparatorsCovers(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
      : CFlaggedDlg(owner, data_mgr, std::move(name), editable, "IsOpenSeparatorsCoversDialog") {}
  LRESULT OnOK(CMsgInfo& message) override;
};

class CDlgTransparencySeparators : public CFlaggedDlg {
 public:
  CDlgTransparencySeparators(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
      : CFlaggedDlg(owner, data_mgr, std::move(name), editable, "IsOpenTransparencySeparatorsDialog") {}
  // Always on for "PLW"; else the display's rule.
  bool IsToolTipEnabled() override;
};

class CDlgFolding : public CFlaggedDlg {
 public:
  CDlgFolding(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
      : CFlaggedDlg(owner, data_mgr, std::move(name), editable, "IsOpenFoldingDialog") {}
};

// Installs the three dialogs into the display factory.
void InstallSeparatorDialogs();

}  // namespace Qvpf
