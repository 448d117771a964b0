// Time: the performance counter, tick counts, system and local time and the
// FILETIME / SYSTEMTIME conversions.
//
// Every call here reads one clock of the layer's, which tests can stop, set
// or shift (plat::SetFixedClock, plat::SetClockOffset, plat::AdvanceClock),
// and local time is UTC minus a settable time-zone bias (plat::SetTimeZoneBias,
// Windows' convention: UTC = local time + bias, so UTC+09:00 has the bias
// -540).  A reset returns to the real clock and to UTC+00:00 (bias 0), so that
// no test depends on the machine's zone.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wintypes.h"

#define TIME_ZONE_ID_UNKNOWN 0u
#define TIME_ZONE_ID_STANDARD 1u
#define TIME_ZONE_ID_DAYLIGHT 2u
#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu

struct TIME_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
};
using PTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;
static_assert(sizeof(TIME_ZONE_INFORMATION) == 172);

extern "C" {
// 10 MHz, as on current Windows: the counter is the clock's uptime in 100 ns.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// Milliseconds of uptime; GetTickCount wraps after 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

void GetSystemTime(LPSYSTEMTIME utc);
void GetLocalTime(LPSYSTEMTIME local);
void GetSystemTimeAsFileTime(LPFILETIME utc);

// FILETIME values above 0x7FFFFFFFFFFFFFFF and SYSTEMTIME fields out of range
// (year 1601 to 30827, month, day of that month, hour, minute, second,
// milliseconds; wDayOfWeek is ignored) fail with ERROR_INVALID_PARAMETER.
// FileTimeToSystemTime fills wDayOfWeek (0 = Sunday).
BOOL FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME system_time);
BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, LPFILETIME file_time);
// Through the layer's time-zone bias.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc);
// A null zone is the layer's; a zone given is applied with its Bias and, when
// its DaylightDate.wMonth is not 0, its daylight-saving dates (the "n-th
// weekday of the month" form when wYear is 0, else a fixed date).
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* utc, LPSYSTEMTIME local);
BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* local, LPSYSTEMTIME utc);
// -1, 0 or 1.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
// The layer's zone: its bias, no daylight saving (TIME_ZONE_ID_UNKNOWN).
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION zone);
}

namespace plat {

// The clock stops at the given UTC time; the uptime (tick count, performance
// counter) stops where it is.  AdvanceClock moves both.
void SetFixedClock(const FILETIME& utc);
void SetFixedClock(const SYSTEMTIME& utc);
// The clock runs with the real time shifted by the offset (in 100 ns units);
// the uptime runs on unshifted.
void SetClockOffset(std::int64_t offset_100ns);
// Moves the clock and the uptime forward (or back, for a negative count).
void AdvanceClock(std::int64_t milliseconds);
// The real clock again (what a reset gives).
void UseRealClock();

// Minutes, Windows' sign: UTC = local + bias.
void SetTimeZoneBias(LONG bias_minutes);
LONG GetTimeZoneBias();

// The layer clock's current UTC time, as a FILETIME and as seconds since
// 1970-01-01 (what the C library's time() gives on Windows): for code that
// needs "now" outside the Windows calls.
FILETIME CurrentFileTime();
std::int64_t CurrentUnixTime();

}  // namespace plat
