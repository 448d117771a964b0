#include "ui/pages/sheet_tabs.h"

#include "ui/dialogs/feature_dialogs.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/display/dsp_base.h"

namespace Qvpf {

void InstallSheetTabs() {
  // Each tab class of this layer, by the layout names it shows.
}

namespace {
[[maybe_unused]] const bool g_installed = (InstallSheetTabs(), true);
}  // namespace

}  // namespace Qvpf
