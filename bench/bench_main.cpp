// The main of the benchmarks: the services of the layers the binary links go
// in first, as the plug-in modules install them when loaded.
#include <benchmark/benchmark.h>

#include "bench/linked_layers.h"

int main(int argc, char** argv) {
  qvbench::InstallLinkedLayers();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
