#include "ui/dialogs/feature_dialogs.h"

#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/display/dsp_dlg.h"

namespace Qvpf {

void InstallFeatureDialogs() {
  // Each dialog class of this layer, by the layout names it shows.
}

namespace {
[[maybe_unused]] const bool g_installed = (InstallFeatureDialogs(), true);
}  // namespace

}  // namespace Qvpf
