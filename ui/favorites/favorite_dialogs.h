// The favourite dialogs' display classes go into the display factory by
// layout name (InstallFavoriteDialogs, after the services of the layers
// below: InstallStandardControls).  Every program that links the layer calls
// it once at start; calling it again changes nothing.
#pragma once

namespace Qvpf {

void InstallFavoriteDialogs();

}  // namespace Qvpf
