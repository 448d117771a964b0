/*
 * Classifies the running Windows version into a small generation number. GetOsGeneration reads the
 * version and maps 5.x and 6.x directly; above major 6 it relies on IsOsVersionAtLeast, whose
 * answer for 10.0 is cached in one shared object until the registered reset clears it.
 */
#include "common/os_generation.h"

#include "platform/layer.h"
#include "platform/sysinfo.h"

namespace Qvpf {
namespace {

// The check for 10.0 or later.
CachedVersionCheck g_windows10_check{10, 0};
plat::ResetRegistration g_reset("Qvpf.OsGeneration", plat::ResetRank::kCachedAnswers,
                                [] { g_windows10_check.outcome.store(0); });

bool IsWindows10OrLater() { return g_windows10_check.Get(); }

}  // namespace

bool IsOsVersionAtLeast(DWORD major, DWORD minor) {
  OSVERSIONINFOEXW wanted{};
  wanted.dwOSVersionInfoSize = sizeof wanted;
  wanted.dwMajorVersion = major;
  wanted.dwMinorVersion = minor;
  DWORDLONG mask = 0;
  mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  // The minor version decides only when the major is equal: 10.0 passes a check for 6.1.
  return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION, mask) != FALSE;
}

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
