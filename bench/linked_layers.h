// The install calls of the layers a benchmark binary links (display makers,
// factories, hooks: what the plug-in modules install at process attach).
// Each benchmark gets its own definition, made by CMake from the layers it
// links (qv_install_source); the benchmarks' main calls it before the first
// benchmark.
#pragma once

namespace qvbench {

void InstallLinkedLayers();

}  // namespace qvbench
