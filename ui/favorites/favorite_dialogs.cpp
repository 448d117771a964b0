#include "ui/favorites/favorite_dialogs.h"

#include "ui/favorites/favorite_editor.h"
#include "ui/favorites/favorite_ps_dialogs.h"
#include "ui/favorites/favorite_save_dialog.h"
#include "ui/shell/commands/dsp_creator.h"

namespace Qvpf {

void InstallFavoriteDialogs() {
  InstallDialogMaker("DLG_D058_SaveSetting", MakeDisplay<CDspDlg, CDlgFavoriteSaveSetting>());
  InstallDialogMaker("DLG_D048_EditSetting", MakeDisplay<CDspDlg, CDlgEditSetting>());
  InstallDialogMaker("DLG_D018_SaveSetting", MakeDisplay<CDspDlg, CDlgSaveSetting>());
  InstallDialogMaker("DLG_D019_LoadSetting", MakeDisplay<CDspDlg, CDlgLoadSetting>());
}

namespace {
[[maybe_unused]] const bool g_installed = (InstallFavoriteDialogs(), true);
}  // namespace

}  // namespace Qvpf
