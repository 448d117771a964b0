// The install calls of the layers a test binary links (display makers,
// factories, hooks: what the plug-in modules install at process attach).
// Each test binary gets its own definition, made by CMake from the layers it
// links (qv_install_source); the test main calls it once before the first
// test, so a binary without one does not link.
#pragma once

namespace qvtest {

void InstallLinkedLayers();

}  // namespace qvtest
