// The install calls of the layers a fuzz target links (display makers,
// factories, hooks: what the plug-in modules install at process attach).
// Each target gets its own definition, made by CMake from the layers it links
// (qv_install_source); InitializeDrive calls it at the target's start.
#pragma once

namespace qvfuzz {

void InstallLinkedLayers();

}  // namespace qvfuzz
