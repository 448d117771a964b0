// Time over one injectable clock.
#include "platform/timeapi.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/kernel.h"
#include "platform/layer.h"

namespace {

// FILETIME counts 100 ns units from 1601-01-01 and the uptime uses the same unit, so one set of
// factors serves both.
constexpr std::int64_t kTicksPerSecond = 10000000;  // FILETIME units: 100 ns
constexpr std::int64_t kTicksPerMillisecond = 10000;
constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr std::int64_t kUnixEpoch = 116444736000000000LL;  // 1970-01-01 as a FILETIME
// Largest value that still fits a signed 64-bit integer, so a checked FILETIME can be cast to
// int64_t and shifted by a signed bias.
constexpr std::uint64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFULL;
// Agrees with kUnixEpoch: 134774 days * 86400 s * 10000000 ticks = 116444736000000000.
constexpr std::int64_t kDaysFrom1601To1970 = 134774;

// While fixed is true the two fixed_ values are the readings themselves and the offsets are
// ignored; while it is false the offsets are added to the system clocks. The mutex guards every
// field, bias included.
struct Clock {
  std::mutex mutex;
  bool fixed = false;
  std::int64_t fixed_utc = 0;      // FILETIME units
  std::int64_t fixed_uptime = 0;   // 100 ns
  std::int64_t utc_offset = 0;     // running clock: added to the real time
  std::int64_t uptime_offset = 0;  // running clock: added to the real uptime
  LONG bias = 0;                   // minutes
};

Clock& TheClock() {
  static auto* clock = new Clock;  // never destroyed: threads may ask for the time during exit
  return *clock;
}

// Besides what UseRealClock undoes, a reset also clears the bias.
plat::ResetRegistration reset_clock("clock", plat::ResetRank::kClock, [] {
  Clock& c = TheClock();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.fixed = false;
  c.fixed_utc = c.fixed_uptime = c.utc_offset = c.uptime_offset = 0;
  c.bias = 0;
});

std::int64_t RealUtc() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return kUnixEpoch + static_cast<std::int64_t>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
}

// CLOCK_BOOTTIME goes on counting while the machine is suspended and does not jump when the wall
// clock is set.
std::int64_t RealUptime() {
  timespec ts;
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
}

std::int64_t NowUtc() {
  Clock& c = TheClock();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.fixed ? c.fixed_utc : RealUtc() + c.utc_offset;
}

// AdvanceClock accepts negative amounts and can push the uptime below zero. Only the returned
// value is clamped to 0, not the stored one. It takes the clock's mutex, so a caller must not hold
// that already.
std::int64_t NowUptime() {
  Clock& c = TheClock();
  std::lock_guard<std::mutex> lock(c.mutex);
  std::int64_t up = c.fixed ? c.fixed_uptime : RealUptime() + c.uptime_offset;
  return up < 0 ? 0 : up;
}

LONG Bias() {
  Clock& c = TheClock();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.bias;
}

std::uint64_t ToU64(const FILETIME& ft) {
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME FromU64(std::uint64_t v) { return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)}; }

// Returns FALSE so that a failing BOOL function can set the error and leave in one statement.
BOOL Invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so that a leap day falls at the end of its year: January and
  // February belong to the year before. For 1970-01-01, y becomes 1969, era 4 and yoe 369.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year, from 0; (153 * month + 2) / 5 gives the days before each month
  // from March on. January is month 10, so 1 January gives 306 + 1 - 1 = 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 moves day 0 to 1970-01-01. In the example 4 *
  // 146097 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out of doe before dividing by 365. Day 0 has doe 135080, so (135080 - 92 +
  // 3 - 0) / 365 = 369, and the steps below arrive at 1970-01-01 again.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table directly, so it must be 1 to 12.
unsigned DaysInMonth(unsigned y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Splits the value into whole days, which give the date and weekday, and the ticks left in the
// day, which give the time. Anything finer than a millisecond is dropped.
SYSTEMTIME ToSystemTime(std::uint64_t ft) {
  std::int64_t days = static_cast<std::int64_t>(ft / (86400ULL * kTicksPerSecond));
  std::uint64_t rest = ft % (86400ULL * kTicksPerSecond);
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(days - kDaysFrom1601To1970, &y, &m, &d);
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  // Sunday is 0, so day 0 gives (0 + 1) % 7 = 1.
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = static_cast<WORD>(rest / (3600ULL * kTicksPerSecond));
  st.wMinute = static_cast<WORD>(rest / kTicksPerMinute % 60);
  st.wSecond = static_cast<WORD>(rest / kTicksPerSecond % 60);
  st.wMilliseconds = static_cast<WORD>(rest / kTicksPerMillisecond % 1000);
  return st;
}

// Month is checked before day because DaysInMonth indexes with it. 30827 is the last year that
// lies wholly below kMaxFileTime. wDayOfWeek is not looked at, since the date decides it.
bool ValidSystemTime(const SYSTEMTIME& st) {
  return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 &&
         st.wMilliseconds < 1000;
}

// Checks nothing itself: callers pass a time that ValidSystemTime accepted or, in TransitionIn,
// one with day and hour clamped.
std::uint64_t ToFileTimeUnchecked(const SYSTEMTIME& st) {
  std::int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDaysFrom1601To1970;
  return static_cast<std::uint64_t>(days) * 86400ULL * kTicksPerSecond +
         (st.wHour * 3600ULL + st.wMinute * 60ULL + st.wSecond) * kTicksPerSecond +
         st.wMilliseconds * static_cast<std::uint64_t>(kTicksPerMillisecond);
}

// Shifts a FILETIME by a signed number of 100 ns units within the valid range.
bool Shift(std::uint64_t value, std::int64_t delta, std::uint64_t* out) {
  if (value > kMaxFileTime) return false;
  auto v = static_cast<std::int64_t>(value);
  // Compares before adding, so the sum can neither go below zero nor overflow. On failure *out
  // keeps its old value, which GetLocalTime relies on.
  if ((delta < 0 && v < -delta) || (delta > 0 && v > static_cast<std::int64_t>(kMaxFileTime) - delta)) return false;
  *out = static_cast<std::uint64_t>(v + delta);
  return true;
}

// The moment, in the given year, at which a zone's transition rule fires, as
// a FILETIME of local (pre-transition) time.
std::uint64_t TransitionIn(unsigned year, const SYSTEMTIME& rule) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = rule.wMonth;
  st.wHour = rule.wHour;
  st.wMinute = rule.wMinute;
  st.wSecond = rule.wSecond;
  st.wMilliseconds = rule.wMilliseconds;
  // A rule with a year names a day of the month; its year is not used, and the day is applied to
  // the year asked for.
  if (rule.wYear != 0) {
    st.wDay = rule.wDay;
  } else {
    // The wDay-th (5 = last) weekday wDayOfWeek of the month.
    std::int64_t first = DaysFromCivil(year, rule.wMonth, 1);
    // The remainder is negative for dates before 1970, so 7 is added before the weekday is taken.
    unsigned first_dow = static_cast<unsigned>(((first % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    unsigned week = std::clamp<unsigned>(rule.wDay, 1, 5);
    // Steps from the 1st to the first matching weekday, then on by weeks. Second Sunday of March
    // 2024: the 1st is a Friday (5), so 1 + 2 + 7 = 10. Last Sunday of October 2024: 1 + 5 + 28 =
    // 34, which the loop below brings back to 27.
    unsigned day = 1 + (rule.wDayOfWeek % 7 + 7 - first_dow) % 7 + 7 * (week - 1);
    while (day > DaysInMonth(year, rule.wMonth)) day -= 7;
    st.wDay = static_cast<WORD>(day);
  }
  // Only a rule with a year can need this, such as 29 February in a common year, which becomes the
  // 28th.
  if (st.wDay < 1 || st.wDay > DaysInMonth(year, st.wMonth)) st.wDay = static_cast<WORD>(DaysInMonth(year, st.wMonth));
  if (st.wHour >= 24) st.wHour = 23;
  return ToFileTimeUnchecked(st);
}

// Rules with a month out of range are taken as no daylight saving at all.
bool ZoneHasDaylight(const TIME_ZONE_INFORMATION& z) {
  return z.DaylightDate.wMonth >= 1 && z.DaylightDate.wMonth <= 12 && z.StandardDate.wMonth >= 1 &&
         z.StandardDate.wMonth <= 12;
}

// The bias in effect at a UTC time in a zone with daylight-saving rules.
LONG BiasAtUtc(const TIME_ZONE_INFORMATION& z, std::uint64_t utc) {
  // A bias is what is added to local time to get UTC, so zones east of Greenwich have negative
  // ones.
  LONG standard = z.Bias + z.StandardBias;
  if (!ZoneHasDaylight(z)) return standard;
  LONG daylight = z.Bias + z.DaylightBias;
  unsigned year = ToSystemTime(utc).wYear;
  // Both transitions as UTC: daylight starts at standard local time, ends at daylight local time.
  std::int64_t start = static_cast<std::int64_t>(TransitionIn(year, z.DaylightDate)) + standard * kTicksPerMinute;
  // With Bias 300 and DaylightBias -60, a 02:00 start is 07:00 UTC (300 minutes) and a 02:00 end
  // is 06:00 UTC (240 minutes).
  std::int64_t end = static_cast<std::int64_t>(TransitionIn(year, z.StandardDate)) + daylight * kTicksPerMinute;
  auto t = static_cast<std::int64_t>(utc);
  // Where daylight time spans the new year, as in the southern hemisphere, start comes after end
  // and the period is the two outer parts of the year.
  bool in_daylight = start < end ? (t >= start && t < end) : (t >= start || t < end);
  return in_daylight ? daylight : standard;
}

// The zeroed months make ZoneHasDaylight false, so this zone has one bias all year. The zeroed
// names also supply the terminators for GetTimeZoneInformation.
TIME_ZONE_INFORMATION LayerZone() {
  TIME_ZONE_INFORMATION z;
  std::memset(&z, 0, sizeof(z));
  z.Bias = Bias();
  return z;
}

}  // namespace

namespace plat {

// The uptime freezes at its present reading instead of jumping. It is read before the lock is
// taken because NowUptime locks the same mutex, which is not recursive.
void SetFixedClock(const FILETIME& utc) {
  std::int64_t uptime = NowUptime();
  Clock& c = TheClock();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.fixed = true;
  c.fixed_utc = static_cast<std::int64_t>(ToU64(utc) & kMaxFileTime);
  c.fixed_uptime = uptime;
}

// A time that fails validation fixes the clock at FILETIME 0, 1601-01-01, and leaves
// ERROR_INVALID_PARAMETER as the last error.
void SetFixedClock(const SYSTEMTIME& utc) {
  FILETIME ft;
  if (!SystemTimeToFileTime(&utc, &ft)) ft = FILETIME{0, 0};
  SetFixedClock(ft);
}

// Replaces the earlier offset rather than adding to it, and sets a fixed clock running again. As
// in SetFixedClock, the uptime must be read before locking.
void SetClockOffset(std::int64_t offset_100ns) {
  std::int64_t uptime = NowUptime();
  Clock& c = TheClock();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.fixed) c.uptime_offset = uptime - RealUptime();  // the uptime runs on from where it stood
  c.fixed = false;
  c.utc_offset = offset_100ns;
}

// Moves UTC and uptime by the same amount in either mode: 1500 ms adds 15000000 ticks to both.
void AdvanceClock(std::int64_t milliseconds) {
  Clock& c = TheClock();
  std::lock_guard<std::mutex> lock(c.mutex);
  std::int64_t delta = milliseconds * kTicksPerMillisecond;
  if (c.fixed) {
    c.fixed_utc += delta;
    c.fixed_uptime += delta;
  } else {
    c.utc_offset += delta;
    c.uptime_offset += delta;
  }
}

// Drops the uptime offset too, so the uptime may jump here. The bias stays.
void UseRealClock() {
  Clock& c = TheClock();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.fixed = false;
  c.utc_offset = c.uptime_offset = 0;
}

void SetTimeZoneBias(LONG bias_minutes) {
  Clock& c = TheClock();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.bias = bias_minutes;
}

LONG GetTimeZoneBias() { return Bias(); }

FILETIME CurrentFileTime() { return FromU64(static_cast<std::uint64_t>(NowUtc())); }

// Rounds down before 1970 as well: one tick before the epoch gives -((1 + 9999999) / 10000000) =
// -1, where plain division would give 0.
std::int64_t CurrentUnixTime() {
  std::int64_t t = NowUtc() - kUnixEpoch;
  return t >= 0 ? t / kTicksPerSecond : -((-t + kTicksPerSecond - 1) / kTicksPerSecond);
}

}  // namespace plat

extern "C" {

// Counts are uptime ticks, so they follow the fixed and shifted clock and match the constant
// frequency below: 5000000 counts are half a second.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return Invalid();
  count->QuadPart = NowUptime();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return Invalid();
  frequency->QuadPart = kTicksPerSecond;
  return TRUE;
}

ULONGLONG GetTickCount64() { return static_cast<ULONGLONG>(NowUptime() / kTicksPerMillisecond); }

// Keeps the low 32 bits, so it wraps to 0 after about 49.7 days of uptime.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64() & 0xFFFFFFFFu); }

void GetSystemTimeAsFileTime(LPFILETIME utc) {
  if (utc) *utc = plat::CurrentFileTime();
}

void GetSystemTime(LPSYSTEMTIME utc) {
  if (utc) *utc = ToSystemTime(static_cast<std::uint64_t>(NowUtc()));
}

void GetLocalTime(LPSYSTEMTIME local) {
  if (!local) return;
  std::uint64_t now = static_cast<std::uint64_t>(NowUtc());
  std::uint64_t shifted = now;
  // The result is ignored on purpose: if the shift would leave the valid range, shifted still
  // holds the UTC time. A bias of -540 adds nine hours.
  Shift(now, -static_cast<std::int64_t>(Bias()) * kTicksPerMinute, &shifted);
  *local = ToSystemTime(shifted);
}

BOOL FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME system_time) {
  if (!file_time || !system_time) return Invalid();
  std::uint64_t v = ToU64(*file_time);
  if (v > kMaxFileTime) return Invalid();
  *system_time = ToSystemTime(v);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, LPFILETIME file_time) {
  if (!system_time || !file_time || !ValidSystemTime(*system_time)) return Invalid();
  *file_time = FromU64(ToFileTimeUnchecked(*system_time));
  return TRUE;
}

// Applies the layer's current bias whatever the date, with no daylight rules. The output is
// written only on success.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local) {
  if (!utc || !local) return Invalid();
  std::uint64_t out;
  if (!Shift(ToU64(*utc), -static_cast<std::int64_t>(Bias()) * kTicksPerMinute, &out)) return Invalid();
  *local = FromU64(out);
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc) {
  if (!local || !utc) return Invalid();
  std::uint64_t out;
  if (!Shift(ToU64(*local), static_cast<std::int64_t>(Bias()) * kTicksPerMinute, &out)) return Invalid();
  *utc = FromU64(out);
  return TRUE;
}

// A null zone means the layer's own. The bias is looked up for the UTC moment given, so daylight
// rules apply as of that date.
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* utc, LPSYSTEMTIME local) {
  if (!utc || !local || !ValidSystemTime(*utc)) return Invalid();
  TIME_ZONE_INFORMATION z = zone ? *zone : LayerZone();
  std::uint64_t t = ToFileTimeUnchecked(*utc);
  std::uint64_t out;
  if (!Shift(t, -static_cast<std::int64_t>(BiasAtUtc(z, t)) * kTicksPerMinute, &out)) return Invalid();
  *local = ToSystemTime(out);
  return TRUE;
}

BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* local, LPSYSTEMTIME utc) {
  if (!local || !utc || !ValidSystemTime(*local)) return Invalid();
  TIME_ZONE_INFORMATION z = zone ? *zone : LayerZone();
  std::uint64_t t = ToFileTimeUnchecked(*local);
  // Try the standard bias first; when the result lies in daylight time, use that bias.
  LONG bias = z.Bias + z.StandardBias;
  std::uint64_t out;
  if (!Shift(t, static_cast<std::int64_t>(bias) * kTicksPerMinute, &out)) return Invalid();
  // With biases 300 and 240, noon in July is first taken as 17:00 UTC; that lies in daylight time,
  // so 240 is used and the answer is 16:00. A local time that occurs twice when daylight time ends
  // resolves to standard time.
  LONG actual = BiasAtUtc(z, out);
  if (actual != bias && !Shift(t, static_cast<std::int64_t>(actual) * kTicksPerMinute, &out)) return Invalid();
  *utc = ToSystemTime(out);
  return TRUE;
}

// Compares as unsigned 64-bit values. Both pointers must be valid, as neither is checked.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  std::uint64_t x = ToU64(*a), y = ToU64(*b);
  return x < y ? -1 : x > y ? 1 : 0;
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION zone) {
  if (!zone) {
    Invalid();
    return TIME_ZONE_ID_INVALID;
  }
  *zone = LayerZone();
  // "UTC", or "UTC+09:00" style names, for both parts of the year.
  LONG bias = zone->Bias;
  std::string name = "UTC";
  if (bias != 0) {
    // The name shows the offset east of UTC, the opposite sign of the bias: -540 gives "UTC+09:00"
    // and 210 gives "UTC-03:30".
    LONG east = -bias;
    char buf[16];
    std::snprintf(buf, sizeof(buf), "UTC%c%02d:%02d", east > 0 ? '+' : '-', std::abs(east) / 60, std::abs(east) % 60);
    name = buf;
  }
  // Stops at 31 characters to leave the last element of each 32-element name as the terminator.
  for (std::size_t i = 0; i < name.size() && i < 31; ++i) {
    zone->StandardName[i] = static_cast<WCHAR>(name[i]);
    zone->DaylightName[i] = static_cast<WCHAR>(name[i]);
  }
  // The zone has no daylight rules, so neither the standard nor the daylight result applies.
  return TIME_ZONE_ID_UNKNOWN;
}

}  // extern "C"
