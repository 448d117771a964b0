// The favourite dialogs' display classes go into the display factory by
// layout name (InstallFavoriteDialogs), which happens when this layer is
// loaded; tests that link the layer may call it again.
#pragma once

namespace Qvpf {

void InstallFavoriteDialogs();

}  // namespace Qvpf
