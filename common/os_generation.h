// The Windows generation the plug-ins run on, as the user-interface shell and
// the system features tell it.
#pragma once

#include <atomic>

#include "platform/wintypes.h"

namespace Qvpf {

// True when the system passes a version check for major.minor or later.
bool IsOsVersionAtLeast(DWORD major, DWORD minor);

// A version check made once: 0 not made, 1 passed, 2 failed.  The owner's
// reset sets the outcome back to 0.
struct CachedVersionCheck {
  DWORD major, minor;
  std::atomic<int> outcome{0};
  bool Get() {
    int value = outcome.load();
    if (value == 0) {
      value = IsOsVersionAtLeast(major, minor) ? 1 : 2;
      outcome.store(value);
    }
    return value == 1;
  }
};

// 0 when the version cannot be read or is older than 5.0; 1 for 5.0, 2 for
// 5.1, 3 for 5.2; 4 for every 6.x; for a major version above 6, 5 when the
// system passes a version check for 10.0 or later (made once per process),
// else 0.  Other 5.x versions answer 0.
int GetOsGeneration();

}  // namespace Qvpf
