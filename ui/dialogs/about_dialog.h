// The about box: the model, the plug-in's version, the product and the
// log switch, over the maker's logo.  With the new corporate design
// ("pfsst_NewCI" "On") the frame item 30081 is hidden and the texts are drawn
// over the logo's background.
#pragma once

#include "ui/shell/display/dsp_dlg.h"

namespace Qvpf {

class CDlgAbout : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  LRESULT InitControls(CMsgInfo& message) override;
};

// Installs the about box under its three layouts.
void InstallAboutDialog();

}  // namespace Qvpf
