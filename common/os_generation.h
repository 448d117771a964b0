// The Windows generation the plug-ins run on, as the user-interface shell and
// the system features tell it.
#pragma once

namespace Qvpf {

// 0 when the version cannot be read or is older than 5.0; 1 for 5.0, 2 for
// 5.1, 3 for 5.2; 4 for every 6.x; for a major version above 6, 5 when the
// system passes a version check for 10.0 or later (made once per process),
// else 0.  Other 5.x versions answer 0.
int GetOsGeneration();

}  // namespace Qvpf
