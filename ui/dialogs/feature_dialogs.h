// The feature dialogs of the property sheets.  Their display classes go into
// the display factory by layout name (InstallFeatureDialogs, after the
// services of the layers below: InstallDialogControls).  Every program that
// links the layer calls it once at start; calling it again changes nothing.
#pragma once

namespace Qvpf {

void InstallFeatureDialogs();

}  // namespace Qvpf
