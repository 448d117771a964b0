/*
 * Sets the version the platform reports and checks the generation number derived from it.
 */
#include "common/os_generation.h"

#include <gtest/gtest.h>

#include "platform/profile.h"

namespace {

// Starts from the current profile so that only the version changes.
void SetVersion(DWORD major, DWORD minor) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.os_major = major;
  profile.os_minor = minor;
  plat::SetSystemProfile(profile);
}

TEST(OsGeneration, ByVersion) {
  struct Case {
    DWORD major, minor;
    int generation;
  };
  const Case cases[] = {
      {4, 0, 0}, {4, 90, 0}, {5, 0, 1}, {5, 1, 2}, {5, 2, 3}, {5, 3, 0}, {6, 0, 4}, {6, 1, 4}, {6, 3, 4}, {10, 0, 5},
  };
  for (const Case& c : cases) {
    SetVersion(c.major, c.minor);
    EXPECT_EQ(Qvpf::GetOsGeneration(), c.generation) << c.major << "." << c.minor;
  }
}

// Needs a process in which no version after 6 was looked up before, since an earlier outcome would
// be kept instead of the one for 7.0.
TEST(OsGeneration, VersionCheckIsMadeOncePerProcess) {
  SetVersion(7, 0);  // a version after 6 that fails the check for 10.0
  EXPECT_EQ(Qvpf::GetOsGeneration(), 0);
  SetVersion(10, 0);
  EXPECT_EQ(Qvpf::GetOsGeneration(), 0);  // the first outcome is kept
}

}  // namespace
