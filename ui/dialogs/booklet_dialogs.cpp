/*
 * Registers the booklet dialogs by layout name and, when the trimmer dialog is accepted, copies
 * paper edges into the trim settings before closing it.
 */
#include "ui/dialogs/booklet_dialogs.h"

#include "platform/dialog.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "ui/dialogcontrols/trim_controls.h"
#include "ui/shell/commands/dsp_creator.h"

namespace Qvpf {

LRESULT CDlgTrimmerSquareFold::OnOK(CMsgInfo&) {
  if (!Validate()) return 0;
  std::string trim;
  // A failed read returns before EndDialog, so the dialog stays open.
  if (!data_mgr_ || data_mgr_->GetCurrentOption("BookletTrim", trim) != S_OK) return 0;
  int long_edge = 0;
  int short_edge = 0;
  // "ThreeEdgeTrim" writes both edges, other values except "Off" only the long one; without paper
  // edges the dialog still closes with IDOK.
  if (trim != "Off" && GetStandardPaperEdges(data_mgr_, long_edge, short_edge)) {
    data_mgr_->SetCurrentOptionInt("TrimWidthLongEdgeSize", long_edge);
    if (trim == "ThreeEdgeTrim") data_mgr_->SetCurrentOptionInt("TrimHeightShortEdgeSize", short_edge);
  }
  EndDialog(window_, IDOK);
  return 0;
}

void InstallBookletDialogs() {
  InstallDialogMaker("DLG_D016_BookletCreation", MakeDisplay<CDspDlg, CDlgBookletCreation>());
  InstallDialogMaker("DLG_D025_BookletFinishing", MakeDisplay<CDspDlg, CDlgBookletCreation>());
  InstallDialogMaker("DLG_D059_TrimmerSquareFold", MakeDisplay<CDspDlg, CDlgTrimmerSquareFold>());
}

}  // namespace Qvpf
