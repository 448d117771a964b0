// The services that the model layer fills into the common utilities below
// it: the driver key of the per-user registry (read from the description),
// the reader of a description's resource-library lists, and the load steps
// of the description, attribute-cache and forms locks.  Every program that
// links the layer calls InstallModelServices once before it uses them (the
// plug-in modules at process attach, the host, the benchmarks, the fuzz
// targets and each test binary at start); calling it again changes nothing.
#pragma once

namespace Qvpf {

void InstallModelServices();

}  // namespace Qvpf
