// The dialogs that items and options open by their "*Action:": made by the
// dialog factory and run through the UI command that keeps the settings as
// they were when the dialog is cancelled.
#include <memory>

#include "ui/controls/ctrl_base.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/commands/ui_command.h"
#include "ui/shell/display/dsp_dlg.h"

namespace Qvpf {

int CCtrlBase::OpenActionDialog(const std::string& dialog_name) {
  std::unique_ptr<CDspDlg> dialog = CDspCreator().CreateDialog(owner, dataMgr, GetOwnerFlag(), dialog_name);
  if (!dialog) return 0;
  dialog->SetParentWindow(dialogWindow);
  std::unique_ptr<CUICommand> command;
  if (dialog_name == "DLG_D002_SecurePrint" || dialog_name == "DLG_D003_SamplePrint" ||
      dialog_name == "DLG_D047_CreateBackgroundForm") {
    command = std::make_unique<CUICmd_OpenDlg_JobType>(dialog.get(), dataMgr, dialog_name);
  } else if (dialog_name == "DLG_D075_EnterURL") {
    command = std::make_unique<CUICmd_OpenDlg_SpecifyURL>(dialog.get(), dataMgr);
  } else if (dialog_name == "DLG_D052_CustomForm" || dialog_name == "DLG_D007_AdvancedPaperSelection") {
    command = std::make_unique<CUICmd_OpenDlg_CustomPaperSize>(dialog.get(), dataMgr, controlWindow);
  } else {
    command = std::make_unique<CUICmd_OpenDlg>(dialog.get(), dataMgr);
  }
  return command->Execute();
}

}  // namespace Qvpf
