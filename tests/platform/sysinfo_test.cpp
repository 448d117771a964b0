/*
 * Checks that the Windows calls describing the system answer from the platform layer's stored
 * profile. Two tests copy that profile, change a few fields and hand it back before calling the
 * API, so they expect the values just set. The user name and processor tests rely on values they
 * do not set.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel.h"
#include "platform/profile.h"
#include "platform/sysinfo.h"

namespace {

TEST(SystemProfile, LocaleAnswersFollowTheProfile) {
  auto p = plat::GetSystemProfile();
  p.ui_language = 1041;
  p.country_code = 81;
  p.measurement = 0;
  plat::SetSystemProfile(p);
  EXPECT_EQ(GetUserDefaultUILanguage(), 1041);
  WCHAR buf[16];
  ASSERT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buf, 16), 3);
  EXPECT_EQ(std::u16string(buf), u"81");
  ASSERT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, buf, 16), 2);
  EXPECT_EQ(std::u16string(buf), u"0");
  // With no buffer the call only reports the length, NUL included. A buffer of 2 is one short for
  // "81", so it fails with 0.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0), 3);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buf, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(SystemProfile, UserNameReportsTheSizeNeeded) {
  WCHAR buf[8];
  DWORD size = 2;
  EXPECT_FALSE(GetUserNameW(buf, &size));
  EXPECT_EQ(size, 5u);  // "user" and its NUL
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_TRUE(GetUserNameW(buf, &size));
  EXPECT_EQ(std::u16string(buf), u"user");
}

TEST(SystemProfile, VersionAndVersionChecks) {
  auto p = plat::GetSystemProfile();
  p.os_major = 6;
  p.os_minor = 1;
  plat::SetSystemProfile(p);
  OSVERSIONINFOW v{};
  EXPECT_FALSE(GetVersionExW(&v));  // size not set
  v.dwOSVersionInfoSize = sizeof(v);
  ASSERT_TRUE(GetVersionExW(&v));
  EXPECT_EQ(v.dwMajorVersion, 6u);
  EXPECT_EQ(v.dwMinorVersion, 1u);

  auto check = [](DWORD major, DWORD minor) {
    OSVERSIONINFOEXW want{};
    want.dwOSVersionInfoSize = sizeof(want);
    want.dwMajorVersion = major;
    want.dwMinorVersion = minor;
    // Each call adds one field's comparison to the mask it is given, so the second must start from
    // the first's result.
    ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION, mask) != FALSE;
  };
  EXPECT_TRUE(check(6, 0));
  EXPECT_TRUE(check(6, 1));
  EXPECT_TRUE(check(5, 2));  // 6.1 >= 5.2 although 1 < 2
  // The minor version decides only between equal majors: 6.1 fails here on 1 < 2, and fails 10.0
  // on the major alone.
  EXPECT_FALSE(check(6, 2));
  EXPECT_FALSE(check(10, 0));
}

TEST(SystemProfile, NativeSystemInfo) {
  SYSTEM_INFO info;
  GetNativeSystemInfo(&info);
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
}

}  // namespace
