// The booklet creation and booklet finishing dialogs (one class, two
// layouts) and the trimmer and square-fold dialog.  Each keeps its
// open-dialog flag "True" while it shows.
#pragma once

#include "ui/shell/commands/display_classes.h"

namespace Qvpf {

class CDlgBookletCreation : public CFlaggedDlg {
 public:
  CDlgBookletCreation(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
      : CFlaggedDlg(owner, data_mgr, std::move(name), editable, "IsOpenBookletCreationDialog") {}
};

class CDlgTrimmerSquareFold : public CFlaggedDlg {
 public:
  CDlgTrimmerSquareFold(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
      : CFlaggedDlg(owner, data_mgr, std::move(name), editable, "IsOpenTrimmerSquareFoldDialog") {}
  // After the controls' checks, a trimmed booklet keeps the standard
  // paper's edges ("TrimWidthLongEdgeSize", and for three-edge trimming
  // "TrimHeightShortEdgeSize") for the limits while trimming is off.
  LRESULT OnOK(CMsgInfo& message) override;
};

// Installs the three layouts into the display factory.
void InstallBookletDialogs();

}  // namespace Qvpf
