/*
 * Puts custom paper sizes into portrait order at OK, then marks the paper size as "SpecifySize";
 * the special-pages dialog here loads its list at opening and runs the constraint checker at OK.
 * One helper serves the job's size and both special-page sizes, told apart by a CustomSizeSettings
 * triple of option names.
 */
#include "ui/dialogs/sp_size_dialogs.h"

#include "constraints/cst_numbered_messages.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "ui/controls/ctrl_base.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/specialpages/sp_constraint_checker.h"
#include "ui/specialpages/sp_display_info.h"

namespace Qvpf {
namespace {

constexpr CustomSizeSettings kJobSize{"CustomPageWidth", "CustomPageLength", "PaperSize"};
constexpr CustomSizeSettings kFirstSize{"SPCustomPageWidth", "SPCustomPageLength", "SPPaperSize"};
constexpr CustomSizeSettings kSecondSize{"SPCustomPageWidth2nd", "SPCustomPageLength2nd", "SPPaperSize2nd"};

}  // namespace

// On true, width and length hold the stored pair with width no larger than length. Stored 300 by
// 200 shows the message and becomes 200 by 300 in both the options and the outputs; equal sides
// pass unchanged. On false nothing was written to the options.
bool MakeCustomSizePortrait(IDataMgr* data, const CustomSizeSettings& sizes, HWND parent, int& width, int& length) {
  if (!data || data->GetCurrentOptionInt(sizes.width, width) != S_OK ||
      data->GetCurrentOptionInt(sizes.length, length) != S_OK) {
    return false;
  }
  if (length >= width) return true;
  CCstMessage_87 message(data, StringLibraryName(data), parent);
  message.Show();
  data->SetCurrentOptionInt(sizes.width, length);
  data->SetCurrentOptionInt(sizes.length, width);
  std::swap(width, length);
  return true;
}

LRESULT CDlgSpecifyPaperSize::OnOK(CMsgInfo& message) {
  int width = 0;
  int length = 0;
  // The result is not needed: if the sizes cannot be read they stay as they are, and the paper
  // size is still set.
  MakeCustomSizePortrait(data_mgr_, kJobSize, GetParentWindow(), width, length);
  if (data_mgr_) data_mgr_->SetCurrentOption(kJobSize.size, "SpecifySize");
  return CDspDlg::OnOK(message);
}

LRESULT CDlgSPSpecifyPaperSize::OnOK(CMsgInfo&) {
  if (!ValidateControls() || !data_mgr_) return 0;
  // second_ decides which pair of options this dialog edits and which one receives the copy.
  const CustomSizeSettings& own = second_ ? kSecondSize : kFirstSize;
  const CustomSizeSettings& other = second_ ? kFirstSize : kSecondSize;
  int width = 0;
  int length = 0;
  if (MakeCustomSizePortrait(data_mgr_, own, GetParentWindow(), width, length)) {
    std::string covers;
    // With "Both" the two covers share one size. The copy follows the portrait step, so the other
    // pair gets the swapped values.
    if (data_mgr_->GetCurrentOption("CoverOptions", covers) == S_OK && covers == "Both") {
      data_mgr_->SetCurrentOptionInt(other.width, width);
      data_mgr_->SetCurrentOptionInt(other.length, length);
    }
  }
  data_mgr_->ChangeOptionInteractive(own.size, "SpecifySize", data_mgr_->GetConstraintHandler(), window_);
  EndDialog(window_, IDOK);
  return 0;
}

LRESULT CDlgSepcialPage::OnInitDialog(CMsgInfo& message) {
  // The list is filled from the stored summary before the base class opens the dialog.
  if (data_mgr_) GetSPDisplayInfo(GetSPDisplayInfoMap(), 0)->LoadFromSummary(*data_mgr_);
  return CDspDlg::OnInitDialog(message);
}

LRESULT CDlgSepcialPage::OnOK(CMsgInfo& message) {
  if (data_mgr_) {
    CSPConstraintChecker checker(*data_mgr_);
    // Runs ahead of the base class's OK, while the dialog is still open.
    checker.CheckAll();
  }
  return CDspDlg::OnOK(message);
}

void InstallSpecialPagesDialogs() {
  InstallDialogMaker("DLG_D034_SpecifyPaperSize", MakeDisplay<CDspDlg, CDlgSpecifyPaperSize>());
  // The description names this layout without the "DLG_" prefix of the others.
  InstallDialogMaker("D032_InstallableOptions", MakeDisplay<CDspDlg, CDlgSpecifyPaperSize>());
  InstallDialogMaker("DLG_D040_SPSpecifyPaperSize", MakeDisplay<CDspDlg, CDlgSPSpecifyPaperSize>());
  InstallDialogMaker("DLG_D040_SPSpecifyPaperSize2nd", MakeDisplay<CDspDlg, CDlgSPSpecifyPaperSize2nd>());
  InstallDialogMaker("DLG_D045_SpecialPages", MakeDisplay<CDspDlg, CDlgSepcialPage>());
}

}  // namespace Qvpf
