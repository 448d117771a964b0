// The mixed-size settings dialog (one layout per setting pattern): it keeps
// "IsOpenMixSizeDialog" "True" while it shows, so that the constraint rules
// can refer to it, and tells the user at opening when stapling four sheets
// cannot go with mixed sizes on a "PLW" printer.
#pragma once

#include "ui/shell/display/dsp_dlg.h"

namespace Qvpf {

class CDlgMixedSizeSettings : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT OnOK(CMsgInfo& message) override;
  LRESULT OnCancel(CMsgInfo& message) override;
};

// Installs the dialog into the display factory under both layout names.
void InstallMixedSizeDialog();

}  // namespace Qvpf
