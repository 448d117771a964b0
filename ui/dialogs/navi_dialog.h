// The paper navigation wizard: three steps to a paper the printer takes (the
// kind of media, then paper size and tray, then a guidance text).  While it
// shows, "IsOpenNaviDialog" is "True" so that the constraint engine holds
// some of its messages back; its step is "NaviStatus".  Its controls always
// show tool tips.
#pragma once

#include "ui/shell/display/dsp_dlg.h"

namespace Qvpf {

class CDlgNavi : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  // The selectable-media flags all go back to "False".
  ~CDlgNavi() override;
  bool IsToolTipEnabled() override { return true; }
  // Marks the wizard open, computes the flags, replaces a constrained media
  // type and starts at "page1".
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // On the third step the wizard goes back to "page1" and closed; then the
  // controls' checks.
  LRESULT OnOK(CMsgInfo& message) override;
  LRESULT OnCancel(CMsgInfo& message) override;
};

// Installs the wizard under "DLG_D081_Navi".
void InstallNaviDialog();

}  // namespace Qvpf
