#include "common/os_generation.h"

#include <atomic>

#include "platform/layer.h"
#include "platform/sysinfo.h"

namespace Qvpf {
namespace {

// The outcome of the check for 10.0 or later: 0 not made yet, 1 passed, 2 failed.
std::atomic<int> g_windows10_check{0};
plat::ResetRegistration g_reset("Qvpf.OsGeneration", plat::ResetRank::kCachedAnswers,
                                [] { g_windows10_check.store(0); });

bool IsWindows10OrLater() {
  int outcome = g_windows10_check.load();
  if (outcome == 0) {
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof wanted;
    wanted.dwMajorVersion = 10;
    wanted.dwMinorVersion = 0;
    DWORDLONG mask = 0;
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    outcome = VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION, mask) ? 1 : 2;
    g_windows10_check.store(outcome);
  }
  return outcome == 1;
}

}  // namespace

int GetOsGeneration() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return 0;
  if (info.dwMajorVersion < 5) return 0;
  if (info.dwMajorVersion == 5) {
    switch (info.dwMinorVersion) {
      case 0:
        return 1;
      case 1:
        return 2;
      case 2:
        return 3;
      default:
        return 0;
    }
  }
  if (info.dwMajorVersion == 6) return 4;
  return IsWindows10OrLater() ? 5 : 0;
}

}  // namespace Qvpf
