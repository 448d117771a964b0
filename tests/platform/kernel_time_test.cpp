/*
 * Checks the platform layer's Windows time calls: converting between SYSTEMTIME and FILETIME,
 * reading the clock, and shifting between UTC and local time. Small helpers build the inputs and
 * turn results into numbers or text, so a case fits in a table row and a mismatch prints as a
 * readable date. The clock tests first put the layer's clock or zone bias into a known state and
 * then expect the separate calls to agree with it. A bias is the minutes to add to local time to
 * get UTC, so zones east of it have negative ones.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/timeapi.h"

namespace {

// Widens the high half before the shift, because moving a 32-bit DWORD by 32 places is undefined.
std::uint64_t U64(const FILETIME& ft) {
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
FILETIME Ft(std::uint64_t v) { return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFF), static_cast<DWORD>(v >> 32)}; }

// wDayOfWeek stays 0 whatever the date is. The conversion to FILETIME has to ignore that field:
// 1970-01-01 goes in marked as day 0 and is a Thursday, day 4.
SYSTEMTIME St(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  return st;
}

// Puts the eight fields in one string, so a single comparison covers the whole structure, weekday
// included. Even eight five-digit values and the ten other characters take just 50 of the 64
// places.
std::string Text(const SYSTEMTIME& st) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%04u-%02u-%02u %02u:%02u:%02u.%03u dow%u", st.wYear, st.wMonth, st.wDay, st.wHour,
                st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek);
  return buf;
}

struct KnownDate {
  SYSTEMTIME st;
  std::uint64_t ft;
  WORD day_of_week;
};

TEST(TimeConversions, KnownDatesBothWays) {
  const KnownDate cases[] = {
      {St(1601, 1, 1), 0, 1},
      {St(1970, 1, 1), 116444736000000000ULL, 4},
      {St(1900, 3, 1), 94405824000000000ULL, 4},    // 1900 is no leap year
      {St(2000, 2, 29), 125962560000000000ULL, 2},  // 2000 is one
      {St(2024, 2, 29, 23, 59, 59, 999), 133537247999990000ULL, 4},
      {St(9999, 12, 31, 23, 59, 59, 999), 2650467743999990000ULL, 5},
  };
  for (const auto& c : cases) {
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << Text(c.st);
    EXPECT_EQ(U64(ft), c.ft) << Text(c.st);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    SYSTEMTIME expected = c.st;
    expected.wDayOfWeek = c.day_of_week;
    EXPECT_EQ(Text(back), Text(expected));
  }
  // The last FILETIME there is.
  FILETIME last = Ft(0x7FFFFFFFFFFFFFFFULL);
  SYSTEMTIME st;
  ASSERT_TRUE(FileTimeToSystemTime(&last, &st));
  // 9223372036854775807 counts of 100 ns end in 4775807, which is .4775807 s; the conversion cuts
  // this to 477 ms and does not round up to 478.
  EXPECT_EQ(Text(st), "30828-09-14 02:48:05.477 dow4");
  FILETIME beyond = Ft(0x8000000000000000ULL);
  EXPECT_FALSE(FileTimeToSystemTime(&beyond, &st));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(TimeConversions, FieldsOutOfRangeFail) {
  // Years 1601 to 30827 are accepted as input. 30828 is refused here although FileTimeToSystemTime
  // can produce dates in it. Second 60, as a leap second would have, is refused too.
  const SYSTEMTIME bad[] = {St(1900, 2, 29),
                            St(2023, 2, 29),
                            St(2024, 2, 30),
                            St(2024, 4, 31),
                            St(2024, 13, 1),
                            St(2024, 0, 1),
                            St(2024, 1, 0),
                            St(1600, 12, 31),
                            St(30828, 1, 1),
                            St(2024, 1, 1, 24),
                            St(2024, 1, 1, 0, 60),
                            St(2024, 1, 1, 0, 0, 60),
                            St(2024, 1, 1, 0, 0, 0, 1000)};
  for (const auto& st : bad) {
    FILETIME ft{1, 1};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << Text(st);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  SYSTEMTIME ok = St(30827, 12, 31, 23, 59, 59, 999);
  FILETIME ft;
  EXPECT_TRUE(SystemTimeToFileTime(&ok, &ft));
}

TEST(TimeConversions, CompareFileTime) {
  // The low half of a is 5 and that of b is 0, so a comparison that looked at the low halves first
  // would get the order wrong.
  FILETIME a = Ft(5), b = Ft(0x100000000ULL), c = Ft(5);
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &c), 0);
}

TEST(Clock, EveryCallReadsTheFixedClock) {
  SYSTEMTIME when = St(2024, 2, 29, 12, 34, 56, 789);
  plat::SetFixedClock(when);
  plat::SetTimeZoneBias(-540);  // UTC+09:00

  SYSTEMTIME utc;
  GetSystemTime(&utc);
  EXPECT_EQ(Text(utc), "2024-02-29 12:34:56.789 dow4");
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  // 1709210096 s since 1970 plus the 11644473600 s from 1601 to 1970 give 13353683696 s; times
  // 10,000,000, plus 7890000 for the 789 ms, is this number.
  EXPECT_EQ(U64(ft), 133536836967890000ULL);
  SYSTEMTIME local;
  GetLocalTime(&local);
  EXPECT_EQ(Text(local), "2024-02-29 21:34:56.789 dow4");
  EXPECT_EQ(plat::CurrentUnixTime(), 1709210096);

  ULONGLONG ticks = GetTickCount64();
  DWORD ticks32 = GetTickCount();
  LARGE_INTEGER counter, counter2, frequency;
  ASSERT_TRUE(QueryPerformanceCounter(&counter));
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 10000000);
  EXPECT_EQ(GetTickCount64(), ticks);  // stopped
  ASSERT_TRUE(QueryPerformanceCounter(&counter2));
  EXPECT_EQ(counter2.QuadPart, counter.QuadPart);

  plat::AdvanceClock(86400000 + 1500);  // a day and a half second: into March
  GetSystemTime(&utc);
  EXPECT_EQ(Text(utc), "2024-03-01 12:34:58.289 dow5");
  EXPECT_EQ(GetTickCount64(), ticks + 86401500);
  // The 32-bit count wraps at 2^32 ms, about 49.7 days, so the expected sum is cut to 32 bits as
  // well.
  EXPECT_EQ(GetTickCount(), static_cast<DWORD>(ticks32 + 86401500u));
  QueryPerformanceCounter(&counter2);
  EXPECT_EQ(counter2.QuadPart - counter.QuadPart, 864015000000LL);
  GetLocalTime(&local);
  EXPECT_EQ(local.wDay, 1);
  EXPECT_EQ(local.wHour, 21);

  TIME_ZONE_INFORMATION zone;
  EXPECT_EQ(GetTimeZoneInformation(&zone), TIME_ZONE_ID_UNKNOWN);
  EXPECT_EQ(zone.Bias, -540);
  EXPECT_EQ(std::u16string(zone.StandardName), u"UTC+09:00");
}

TEST(Clock, OffsetShiftsTheRealClockAndResetRestoresIt) {
  std::time_t real_now = std::time(nullptr);
  // The offset is in units of 100 ns. 36500 days fall some 24 days short of a hundred calendar
  // years, so in January the year may have moved on by 99, which the check on the year allows for.
  plat::SetClockOffset(100LL * 365 * 86400 * 10000000);  // about a hundred years on
  SYSTEMTIME st;
  GetSystemTime(&st);
  std::tm tm_now;
  gmtime_r(&real_now, &tm_now);
  EXPECT_GE(st.wYear, tm_now.tm_year + 1900 + 99);
  EXPECT_GE(plat::CurrentUnixTime(), real_now + 100LL * 365 * 86400);

  plat::ResetAll();
  GetSystemTime(&st);
  EXPECT_GE(st.wYear, tm_now.tm_year + 1900);
  EXPECT_LE(st.wYear, tm_now.tm_year + 1901);
  EXPECT_EQ(plat::GetTimeZoneBias(), 0);
  SYSTEMTIME local;
  GetLocalTime(&local);
  EXPECT_EQ(local.wYear, st.wYear);
  EXPECT_GE(plat::CurrentUnixTime(), real_now);
}

TEST(Clock, LocalFileTimesFollowTheBias) {
  plat::SetTimeZoneBias(60);  // UTC-01:00
  FILETIME utc = Ft(116444736000000000ULL), local, back;
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  EXPECT_EQ(U64(local), 116444736000000000ULL - 36000000000ULL);
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(U64(back), U64(utc));
  FILETIME start = Ft(0);
  EXPECT_FALSE(FileTimeToLocalFileTime(&start, &local));  // before 1601
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // The submitted-time road: UTC SYSTEMTIME -> FILETIME -> local FILETIME -> SYSTEMTIME.
  plat::SetTimeZoneBias(-60);
  SYSTEMTIME submitted = St(2023, 12, 31, 23, 30), shown;
  FILETIME f, l;
  ASSERT_TRUE(SystemTimeToFileTime(&submitted, &f));
  ASSERT_TRUE(FileTimeToLocalFileTime(&f, &l));
  ASSERT_TRUE(FileTimeToSystemTime(&l, &shown));
  EXPECT_EQ(Text(shown), "2024-01-01 00:30:00.000 dow1");
}

TEST(Clock, TimeZoneWithDaylightSaving) {
  TIME_ZONE_INFORMATION eastern{};
  // Standard time is UTC minus 300 minutes; in summer the -60 is added, giving 240. The dates are
  // rules, not days: with wYear 0, wDay says which wDayOfWeek of the month is meant, and the hour
  // is the local time just before the change.
  eastern.Bias = 300;
  eastern.DaylightBias = -60;
  eastern.StandardDate = St(0, 11, 1, 2);  // first Sunday of November, 02:00
  eastern.StandardDate.wDayOfWeek = 0;
  eastern.DaylightDate = St(0, 3, 2, 2);  // second Sunday of March, 02:00
  eastern.DaylightDate.wDayOfWeek = 0;
  // Spring: 06:59 UTC is 01:59 at 300 minutes, and a minute later 02:00 becomes 03:00. Autumn:
  // 05:59 UTC is 01:59 at 240 minutes, and a minute later the clock shows 01:00 again.
  struct Case {
    SYSTEMTIME utc;
    const char* local;
  } cases[] = {
      {St(2024, 1, 15, 12), "2024-01-15 07:00:00.000 dow1"},
      {St(2024, 7, 1, 12), "2024-07-01 08:00:00.000 dow1"},
      {St(2024, 3, 10, 6, 59), "2024-03-10 01:59:00.000 dow0"},  // 2024-03-10 is the second Sunday
      {St(2024, 3, 10, 7, 0), "2024-03-10 03:00:00.000 dow0"},
      {St(2024, 11, 3, 5, 59), "2024-11-03 01:59:00.000 dow0"},
      {St(2024, 11, 3, 6, 0), "2024-11-03 01:00:00.000 dow0"},
  };
  for (const auto& c : cases) {
    SYSTEMTIME local;
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&eastern, &c.utc, &local));
    EXPECT_EQ(Text(local), c.local);
  }
  SYSTEMTIME summer_local = St(2024, 7, 1, 8), utc;
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(&eastern, &summer_local, &utc));
  EXPECT_EQ(utc.wHour, 12);

  // Rules out of range do not hang or misread: week 0 counts as the first, a month 13 as no daylight saving.
  TIME_ZONE_INFORMATION odd = eastern;
  odd.DaylightDate.wDay = 0;
  // Under the second-Sunday rule this noon would still be standard time, 07:00. Hour 8 shows that
  // daylight saving began that morning at 02:00.
  SYSTEMTIME mid = St(2024, 3, 3, 12), shifted;
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&odd, &mid, &shifted));
  EXPECT_EQ(shifted.wHour, 8);  // 2024-03-03 is the first Sunday of March
  odd.StandardDate.wMonth = 13;
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&odd, &mid, &shifted));
  EXPECT_EQ(shifted.wHour, 7);

  // No zone given: the layer's bias.
  plat::SetTimeZoneBias(-330);  // UTC+05:30
  SYSTEMTIME noon = St(2024, 6, 1, 12), local;
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &noon, &local));
  EXPECT_EQ(local.wHour, 17);
  EXPECT_EQ(local.wMinute, 30);
}

}  // namespace
