/*
 * Maps four layout names to one dialog class; a further layout of the same dialog needs its name
 * in the loop's list.
 */
#include "ui/dialogs/poster_dialogs.h"

#include "ui/shell/commands/dsp_creator.h"

namespace Qvpf {

void InstallPosterDialogs() {
  for (const char* name : {"DLG_D061_PosterBooklet", "DLG_D061_PosterBookletWithTrimmer",
                           "DLG_D061_PosterBooklet_Creep", "DLG_D061_PosterBookletWithTrimmer_Creep"}) {
    InstallDialogMaker(name, MakeDisplay<CDspDlg, CDlgPosterBooklet>());
  }
}

}  // namespace Qvpf
