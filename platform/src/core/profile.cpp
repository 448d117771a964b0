/*
 * Holds the one system profile the layer reports, behind a mutex. Readers get copies, so a later
 * change cannot alter what they hold, and the registered reset puts back a default-constructed
 * profile through the ordinary setter.
 */
#include "platform/profile.h"

#include <mutex>

#include "platform/layer.h"

namespace plat {
namespace {

std::mutex& ProfileMutex() {
  static std::mutex m;
  return m;
}

SystemProfile& Profile() {
  static SystemProfile profile;
  return profile;
}

ResetRegistration reset_profile("profile", ResetRank::kSystemProfile, [] { SetSystemProfile(SystemProfile{}); });

}  // namespace

SystemProfile GetSystemProfile() {
  std::lock_guard<std::mutex> lock(ProfileMutex());
  return Profile();
}

// Reads the one field under the lock, without copying the whole profile.
UINT SystemAnsiCodePage() {
  std::lock_guard<std::mutex> lock(ProfileMutex());
  return Profile().ansi_code_page;
}

UINT SystemOemCodePage() {
  std::lock_guard<std::mutex> lock(ProfileMutex());
  return Profile().oem_code_page;
}

void SetSystemProfile(const SystemProfile& profile) {
  std::lock_guard<std::mutex> lock(ProfileMutex());
  Profile() = profile;
}

}  // namespace plat
