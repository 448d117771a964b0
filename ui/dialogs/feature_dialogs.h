// The feature dialogs of the property sheets.  Their display classes go into
// the display factory by layout name (InstallFeatureDialogs), which happens
// when the plug-in loads this layer; a test that links the layer calls it.
#pragma once

namespace Qvpf {

void InstallFeatureDialogs();

}  // namespace Qvpf
