/*
 * Ties the layout names of four favourite dialogs to the classes that display them, once the
 * standard controls are installed, so that the display factory can build each dialog from its name
 * alone.
 */
#include "ui/favorites/favorite_dialogs.h"

#include "ui/controls/ctr_creator.h"
#include "ui/favorites/favorite_editor.h"
#include "ui/favorites/favorite_ps_dialogs.h"
#include "ui/favorites/favorite_save_dialog.h"
#include "ui/shell/commands/dsp_creator.h"

namespace Qvpf {

void InstallFavoriteDialogs() {
  InstallStandardControls();
  InstallDialogMaker("DLG_D058_SaveSetting", MakeDisplay<CDspDlg, CDlgFavoriteSaveSetting>());
  InstallDialogMaker("DLG_D048_EditSetting", MakeDisplay<CDspDlg, CDlgEditSetting>());
  InstallDialogMaker("DLG_D018_SaveSetting", MakeDisplay<CDspDlg, CDlgSaveSetting>());
  InstallDialogMaker("DLG_D019_LoadSetting", MakeDisplay<CDspDlg, CDlgLoadSetting>());
}

}  // namespace Qvpf
