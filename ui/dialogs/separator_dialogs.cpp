/*
 * Adds to the flagged dialogs a check of the page list at OK and a tool-tip rule that depends on
 * the printer language, and registers five layouts for three classes.
 */
#include "ui/dialogs/separator_dialogs.h"

#include "constraints/cst_numbered_messages.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "ui/controls/ctrl_base.h"
#include "ui/dialogs/dialog_items.h"
#include "ui/shell/commands/dsp_creator.h"

namespace Qvpf {
namespace {

// The page list is read up to this many characters at OK.
constexpr int kPageListLength = 256;

}  // namespace

LRESULT CDlgSeparatorsCovers::OnOK(CMsgInfo& message) {
  if (ReadOption(data_mgr_, "InsertSeparators") == "On") {
    HWND field = LayoutItemWindow(data_mgr_, window_, "EDT_D008_SeparatorLocations");
    // The check reads the text in the edit window itself, not a stored option.
    if (LimitedWindowText(field, kPageListLength).empty()) {
      CCstMessage_68 refusal(data_mgr_, StringLibraryName(data_mgr_), window_);
      refusal.Show();
      // The focus moves to the empty list so the user can type at once; a layout without the field
      // gives no window to focus.
      if (field) SetFocus(field);
      // Returning before CFlaggedDlg::OnOK leaves the dialog open.
      return 0;
    }
  }
  return CFlaggedDlg::OnOK(message);
}

bool CDlgTransparencySeparators::IsToolTipEnabled() {
  return ReadOption(data_mgr_, "PDLKind") == "PLW" || CFlaggedDlg::IsToolTipEnabled();
}

void InstallSeparatorDialogs() {
  InstallDialogMaker("DLG_D008_SeparatorsCovers", MakeDisplay<CDspDlg, CDlgSeparatorsCovers>());
  InstallDialogMaker("DLG_D009_TransparencySeparators", MakeDisplay<CDspDlg, CDlgTransparencySeparators>());
  InstallDialogMaker("DLG_D060_TransparencySeparators", MakeDisplay<CDspDlg, CDlgTransparencySeparators>());
  InstallDialogMaker("DLG_D014_Folding", MakeDisplay<CDspDlg, CDlgFolding>());
  InstallDialogMaker("DLG_D014_FoldingWithTrimmer", MakeDisplay<CDspDlg, CDlgFolding>());
}

}  // namespace Qvpf
