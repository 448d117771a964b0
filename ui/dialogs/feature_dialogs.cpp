#include "ui/dialogs/feature_dialogs.h"

#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/booklet_dialogs.h"
#include "ui/dialogs/custom_form_dialog.h"
#include "ui/dialogs/job_type_dialogs.h"
#include "ui/dialogs/mixed_size_dialog.h"
#include "ui/dialogs/navi_dialog.h"
#include "ui/dialogs/poster_dialogs.h"
#include "ui/dialogs/separator_dialogs.h"
#include "ui/dialogs/sp_add_dialogs.h"
#include "ui/dialogs/sp_size_dialogs.h"
#include "ui/dialogcontrols/dialog_factory.h"

namespace Qvpf {

void InstallFeatureDialogs() {
  // The control factory and the layers below it.
  InstallDialogControls();
  // Each dialog class of this layer, by the layout names it shows.
  InstallJobTypeDialogs();
  InstallSeparatorDialogs();
  InstallBookletDialogs();
  InstallPosterDialogs();
  InstallMixedSizeDialog();
  InstallSpecialPagesDialogs();
  InstallSpecialPagesAddDialogs();
  InstallCustomFormDialog();
  InstallNaviDialog();
  InstallAboutDialog();
}

}  // namespace Qvpf
