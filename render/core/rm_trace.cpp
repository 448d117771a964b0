/*
 * Collects the trace switches from a configuration file and turns traced calls, settings and free
 * text into lines for the debugger or a log file. RmInitTrace or RmSetTraceConfigPath sets the
 * path, and the flag word and ID list read from it decide what is written. Call, time and print
 * lines are built and length-checked first and end in RmTraceWrite, which opens and closes the
 * file for a single line unless a dump already holds it open. The functions share one process-wide
 * state.
 */
#include "render/core/rm_trace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "common/debug_log.h"
#include "common/printer_info.h"
#include "platform/codepage.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/profileapi.h"
#include "platform/spooler.h"
#include "platform/timeapi.h"
#include "render/core/rm_base.h"
#include "render/core/rm_settings.h"

namespace {

// Limits in UTF-16 units. The call text leaves room for the five-character prefix: 508 + 5 = 513,
// so a call line that passes kMaxCallText also passes PrintLine.
constexpr std::size_t kMaxFormatted = 513;
constexpr std::size_t kMaxCallText = 508;
constexpr std::size_t kMaxTimeLine = 514;
// Caps the matching entries looked at, so duplicates and unreadable numbers use up places too.
constexpr int kMaxIdEntries = 256;

// kFailed remembers an unsuccessful open, so later lines return 0 at once instead of trying the
// path again; it lasts until the state is reset.
enum class FileState { kClosed, kOpen, kFailed };

struct TraceState {
  // Signed on purpose, since the sign selects the debugger: 0x80000001 is negative and still has
  // the log bit set.
  LONG flags = 0;
  // Stays false while no path is set, so RmIsLogOn asks again on its next call.
  bool flags_read = false;
  std::vector<WORD> ids;
  std::u16string cfg_path;
  std::u16string trace_path;
  FileState file_state = FileState::kClosed;
  HANDLE file = INVALID_HANDLE_VALUE;
  // Holders of the open file; the handle is closed when the last one calls RmTraceClose.
  int users = 0;
  int call_trace = -1;  // undecided
  LONGLONG frequency = 0;
  // Performance counter ticks, with 0 meaning that no stamp has been taken since RmTraceTime last
  // cleared them.
  LONGLONG start = 0;
  LONGLONG end = 0;
};

// Built on first use, so the lock exists whatever the order of static initialisation. It must be
// recursive: RmTraceWrite, for one, calls RmTraceOpen and RmTraceClose while holding it.
std::recursive_mutex& TraceMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}
TraceState g_trace;

// Assigning a new TraceState does not close the old handle, so an open file is closed first. The
// fresh state also lets a failed file be tried again and the call trace be decided anew.
plat::ResetRegistration g_reset("render core trace", plat::ResetRank::kDebugLog, [] {
  std::lock_guard<std::recursive_mutex> hold(TraceMutex());
  if (g_trace.file_state == FileState::kOpen) CloseHandle(g_trace.file);
  g_trace = TraceState{};
});

// Formats into a stack buffer and repeats the work only when the text does not fit. The first pass
// reads a copy of the argument list because vsnprintf uses it up. 2047 bytes still fit; 2048 need
// the second pass, as the terminator takes one byte. A formatting error gives an empty string.
__attribute__((format(printf, 1, 0))) std::string Format(const char* format, va_list arguments) {
  char buffer[2048];
  va_list copy;
  va_copy(copy, arguments);
  const int n = std::vsnprintf(buffer, sizeof(buffer), format, copy);
  va_end(copy);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof(buffer)) return std::string(buffer, static_cast<std::size_t>(n));
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, arguments);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// Writes a composed line verbatim when the log is on.
int PrintLine(const std::u16string& line) {
  // An overlong line gives 0 even with the log off, while a line dropped because the log is off
  // counts as success.
  if (line.size() > kMaxFormatted) return 0;
  if (!RmIsLogOn()) return 1;
  return RmTraceWrite(line.c_str());
}

__attribute__((format(printf, 3, 0))) int CallLine(const char* prefix, bool take_end, const char* format,
                                                va_list arguments) {
  if (!RmIsCallTraceOn()) return 1;
  const std::u16string text = plat::ToUtf16(Format(format, arguments));
  if (text.size() > kMaxFormatted) return 0;
  std::lock_guard<std::recursive_mutex> hold(TraceMutex());
  // The frequency is fixed while the system runs, so one query serves all timings; RmTraceTime
  // depends on it having been made here.
  if (g_trace.frequency == 0) {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    g_trace.frequency = frequency.QuadPart;
  }
  LARGE_INTEGER now{};
  // An exit overwrites the end, but an entry sets the start only when none is pending. When A
  // calls B and only A reports its time, the span runs from A's entry to A's exit.
  if (take_end) {
    QueryPerformanceCounter(&now);
    g_trace.end = now.QuadPart;
  } else if (g_trace.start == 0) {
    QueryPerformanceCounter(&now);
    g_trace.start = now.QuadPart;
  }
  // Tested after the stamps, so a text of 509 to 513 characters is not written but its call is
  // still timed.
  if (text.size() > kMaxCallText) return 0;
  return PrintLine(plat::ToUtf16(prefix) + text);
}

// The caller holds the lock. The flags are cleared before parsing, so an overlong or unreadable
// value switches the log off instead of keeping the old word.
bool ReadSwitchesLocked() {
  if (g_trace.cfg_path.empty()) return false;
  WCHAR value[261] = {};
  const DWORD length = GetPrivateProfileStringW(u"LOG", u"Log", u"0", value, 261, g_trace.cfg_path.c_str());
  g_trace.flags = 0;
  g_trace.flags_read = true;
  // Ten characters hold the largest 32-bit value in either notation, 4294967295 or 0xFFFFFFFF.
  if (length == 0 || length > 10) return false;
  DWORD number = 0;
  if (!RmParseNumber(value, &number)) return false;
  g_trace.flags = static_cast<LONG>(number);
  return RmReadLogIdList();
}

}  // namespace

// ---------------------------------------------------------------------------
// Switches
// ---------------------------------------------------------------------------
int RmInitTrace(const WCHAR* printer_name) {
  // The printer is looked up before the lock is taken, so other tracing threads do not wait for
  // the spooler.
  std::u16string cfg;
  HANDLE printer = nullptr;
  if (printer_name && OpenPrinterW(const_cast<WCHAR*>(printer_name), &printer, nullptr)) {
    cfg = Qvpf::FindDependentFile(printer, u".cfg");
    ClosePrinter(printer);
  }
  std::lock_guard<std::recursive_mutex> hold(TraceMutex());
  // An empty result clears the path, while one of MAX_PATH or more characters is ignored and the
  // earlier path stays.
  if (cfg.empty())
    g_trace.cfg_path.clear();
  else if (cfg.size() < MAX_PATH)
    g_trace.cfg_path = cfg;
  ReadSwitchesLocked();
  return 1;
}

void RmSetTraceConfigPath(const WCHAR* path) {
  std::lock_guard<std::recursive_mutex> hold(TraceMutex());
  const std::u16string text = path ? std::u16string(path) : std::u16string();
  if (text.size() < MAX_PATH) g_trace.cfg_path = text;
  ReadSwitchesLocked();
}

bool RmReadLogSwitches() {
  std::lock_guard<std::recursive_mutex> hold(TraceMutex());
  return ReadSwitchesLocked();
}

// Rebuilds the list in file order without duplicates. True means that the section had content,
// even if no entry named an ID.
bool RmReadLogIdList() {
  std::lock_guard<std::recursive_mutex> hold(TraceMutex());
  g_trace.ids.clear();
  if (g_trace.cfg_path.empty()) return false;
  // The section arrives as zero-terminated strings with one more zero after the last, which ends
  // the loop.
  std::vector<WCHAR> section(32768, 0);
  const DWORD length =
      GetPrivateProfileSectionW(u"LOG", section.data(), static_cast<DWORD>(section.size()), g_trace.cfg_path.c_str());
  if (length == 0) return false;
  static const std::u16string kPrefix = u"LOGOUT.DDMID=";
  int looked_at = 0;
  for (std::size_t at = 0; at < length && section[at] && looked_at < kMaxIdEntries;) {
    const std::u16string entry(section.data() + at);
    // Advances before any continue, so a skipped entry cannot stall the loop.
    at += entry.size() + 1;
    if (entry.size() < kPrefix.size() || !plat::EqualsNoCase(entry.substr(0, kPrefix.size()), kPrefix)) continue;
    ++looked_at;
    DWORD value = 0;
    const std::u16string number = entry.substr(kPrefix.size());
    if (!RmParseNumber(number.c_str(), &value)) continue;
    const WORD id = static_cast<WORD>(value);
    if (std::find(g_trace.ids.begin(), g_trace.ids.end(), id) == g_trace.ids.end()) g_trace.ids.push_back(id);
  }
  return true;
}

bool RmIsLogOn() {
  std::lock_guard<std::recursive_mutex> hold(TraceMutex());
  if (!g_trace.flags_read) ReadSwitchesLocked();
  return (g_trace.flags & kRmTraceLogOn) != 0;
}

bool RmIsCallTraceOn() {
  std::lock_guard<std::recursive_mutex> hold(TraceMutex());
  // Decided once and kept when the switches are read again, so the path has to be set before the
  // first traced call.
  if (g_trace.call_trace < 0) g_trace.call_trace = RmIsLogOn() && (g_trace.flags & kRmTraceCalls) ? 1 : 0;
  return g_trace.call_trace == 1;
}

LONG RmGetTraceFlags() {
  std::lock_guard<std::recursive_mutex> hold(TraceMutex());
  return g_trace.flags;
}

std::vector<WORD> RmGetTraceIdList() {
  std::lock_guard<std::recursive_mutex> hold(TraceMutex());
  return g_trace.ids;
}

// ---------------------------------------------------------------------------
// Call trace
// ---------------------------------------------------------------------------
int RmTraceIn(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = CallLine("IN <<", false, format, arguments);
  va_end(arguments);
  return result;
}

int RmTraceOut(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = CallLine("OUT>>", true, format, arguments);
  va_end(arguments);
  return result;
}

// Reports the span between the stamps and clears both, so the next traced entry starts a new
// measurement. Gives 0 while the counter frequency is unknown.
int RmTraceTime(const char* entry_name) {
  if (!RmIsCallTraceOn()) return 1;
  std::lock_guard<std::recursive_mutex> hold(TraceMutex());
  if (g_trace.frequency <= 0) return 0;
  const LONGLONG difference = g_trace.end > g_trace.start ? g_trace.end - g_trace.start : 0;
  // Nanoseconds in 64 bits, without overflow for long calls.
  const LONGLONG frequency = g_trace.frequency;
  // Only the remainder, which is below the frequency, is multiplied. At 10,000,000 ticks per
  // second, 25,000,003 ticks give 2,000,000,000 + 500,000,300 = 2,500,000,300. Multiplying the
  // whole difference would overflow after about 15 minutes at that rate.
  const LONGLONG nanoseconds =
      (difference / frequency) * 1000000000LL + (difference % frequency) * 1000000000LL / frequency;
  g_trace.start = 0;
  g_trace.end = 0;
  char time_text[96];
  if (nanoseconds == 0)
    std::snprintf(time_text, sizeof(time_text), " -> Calling Time is less than 1 nanosecond.");
  else
    std::snprintf(time_text, sizeof(time_text), " -> Calling Time is %lld nanoseconds.",
                  static_cast<long long>(nanoseconds));
  const std::u16string line = u"OUT>>" + plat::ToUtf16(entry_name ? entry_name : "") + plat::ToUtf16(time_text) + u"\n";
  if (line.size() > kMaxTimeLine) return 0;
  if (!RmIsLogOn()) return 1;
  return RmTraceWrite(line.c_str());
}

int RmTracePrint(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::u16string line = plat::ToUtf16(Format(format, arguments));
  va_end(arguments);
  return PrintLine(line);
}

// ---------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------
int RmTraceWrite(const WCHAR* line) {
  if (!line) return 0;
  std::lock_guard<std::recursive_mutex> hold(TraceMutex());
  if (g_trace.flags < 0) {
    const std::u16string text = std::u16string(line) + u"\n";
    OutputDebugStringW(text.c_str());
    return 1;
  }
  // Room for 513 converted bytes and the terminator, which the newline then replaces. A line that
  // needs more bytes in the code page fails to convert and nothing of it is written.
  char bytes[kMaxFormatted + 2] = {};
  int length = 0;
  if (line[0]) {
    length = WideCharToMultiByte(CP_ACP, 0, line, -1, bytes, static_cast<int>(kMaxFormatted) + 1, nullptr, nullptr);
    if (length <= 0) return 0;
    --length;  // without the terminator
  }
  bytes[length++] = '\n';
  auto write = [&]() -> int {
    if (g_trace.file_state != FileState::kOpen) return 0;
    DWORD written = 0;
    return WriteFile(g_trace.file, bytes, static_cast<DWORD>(length), &written, nullptr) &&
                   written == static_cast<DWORD>(length)
               ? 1
               : 0;
  };
  // A file held open by a dump is used as it stands, and a failed one yields 0; only a closed file
  // is opened for this one line.
  if (g_trace.file_state != FileState::kClosed) return write();
  if (!RmTraceOpen()) return 0;
  const int result = write();
  RmTraceClose();
  return result;
}

// Also returns 1 without opening anything when the log is off or lines go to the debugger, so
// success does not prove that a file is open.
int RmTraceOpen() {
  std::lock_guard<std::recursive_mutex> hold(TraceMutex());
  if (!RmIsLogOn() || g_trace.flags < 0) return 1;
  if (g_trace.trace_path.empty()) {
    WCHAR folder[MAX_PATH] = {};
    if (RmGetDebugLogFolder(folder)) g_trace.trace_path = std::u16string(folder) + u"\\" + kRmTraceFileName;
  }
  if (g_trace.file_state != FileState::kClosed) {
    ++g_trace.users;
    return 1;
  }
  // Existing content is kept, and sharing lets other processes write to the same log. A link found
  // at the path is opened itself rather than followed.
  HANDLE file = g_trace.trace_path.empty() ? INVALID_HANDLE_VALUE
                                           : CreateFileW(g_trace.trace_path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  // New lines must follow the old ones; a file that cannot be positioned is given up, as writing
  // would start over its beginning.
  if (file != INVALID_HANDLE_VALUE && SetFilePointer(file, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER) {
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
  }
  if (file == INVALID_HANDLE_VALUE) {
    g_trace.file_state = FileState::kFailed;
    return 0;
  }
  g_trace.file = file;
  g_trace.file_state = FileState::kOpen;
  g_trace.users = 1;
  return 1;
}

int RmTraceClose() {
  std::lock_guard<std::recursive_mutex> hold(TraceMutex());
  if (g_trace.file_state == FileState::kClosed) return 1;
  // An inner holder only gives up its count, and the handle stays open for the others.
  if (g_trace.users > 1) {
    --g_trace.users;
    return 1;
  }
  if (g_trace.file_state == FileState::kFailed) return 0;
  CloseHandle(g_trace.file);
  g_trace.file = INVALID_HANDLE_VALUE;
  g_trace.file_state = FileState::kClosed;
  g_trace.users = 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Settings dumps
// ---------------------------------------------------------------------------
namespace {

constexpr char kDashLine[] = "---------------------------------------------------------------------";

}  // namespace

// Picks the notation by the type that RmDdmGetValue reports. ID 0 succeeds without printing, and a
// setting that cannot be read gives 0 and no line.
int RmTraceSettingId(WORD id, RmPDEV* pdev) {
  if (id == 0) return 1;
  std::uint64_t slot = 0;
  WORD type = 0;
  DWORD size = 0;
  if (RmDdmGetValue(id, pdev, &type, &size, &slot) != kRmSettingOk) return 0;
  const auto number = static_cast<std::uint32_t>(slot);
  switch (type) {
    case 1:
    case 2:
    case 10: {
      // Type 2 is a signed 16-bit number: 0xFFFE prints as -2, not 65534.
      const int value = type == 2 ? static_cast<SHORT>(number & 0xFFFF) : static_cast<int>(number);
      return RmTracePrint("[0x%04x] = [%d]", id, value);
    }
    case 3:
      return RmTracePrint("[0x%04x] = [0x%02x]", id, number & 0xFFFF);
    case 4:
      return RmTracePrint("[0x%04x] = [%ld]", id, static_cast<long>(static_cast<std::int32_t>(number)));
    case 5:
      return RmTracePrint("[0x%04x] = [0x%04x]", id, number);
    case 6: {
      const WCHAR* text = nullptr;
      // For this type the slot holds a pointer to the text instead of a number; a null pointer
      // prints as empty brackets.
      std::memcpy(&text, &slot, sizeof(text));
      return RmTracePrint("[0x%04x] = [%s]", id, plat::ToUtf8(text ? text : u"").c_str());
    }
    case 8:
      return RmTracePrint("[0x%04x] = [0x%x]", id, number & 0xFF);
    default:
      return RmTracePrint("???");
  }
}

int RmTraceDevmode(RmPDEV* pdev) {
  if (!RmIsLogOn() || !(RmGetTraceFlags() & kRmTraceDumpDevmode)) return 1;
  std::lock_guard<std::recursive_mutex> hold(TraceMutex());
  // Keeps the file open across the rows to spare an open and close for each. It is true only if
  // this call did the opening, so a dump inside RmTraceSettings leaves the file to its caller.
  const bool opened = g_trace.file_state == FileState::kClosed && g_trace.flags >= 0 && RmTraceOpen();
  RmTracePrint("\nDEVMODE(dmFields)");
  const DWORD fields = RmGetDevmodeFields(pdev);
  // The trace has no row for dmPanningWidth.
  for (const Qvpf::DevmodeFieldBit& row : Qvpf::kDevmodeFieldBits)
    if (row.bit != 0x8000000) RmTracePrint("%s = %s", row.label, fields & row.bit ? "ON" : "OFF");
  if (opened) RmTraceClose();
  return 1;
}

int RmTraceSettings(DWORD where, const char* title, RmPDEV* pdev) {
  if (!pdev || !RmIsLogOn()) return 1;
  // Held to the end, so no other thread can rebuild the ID list while it is walked below.
  std::lock_guard<std::recursive_mutex> hold(TraceMutex());
  const LONG flags = g_trace.flags;
  const bool any_range =
      flags & (kRmTraceDumpAllIds | kRmTraceDumpDevmode | kRmTraceDumpPublicIds | kRmTraceDumpPrivateIds);
  if (!any_range && g_trace.ids.empty()) return 1;
  // Without a dump-point bit the dump runs at each point; otherwise the point must match. Flags
  // 0x80005 dump all IDs only when where contains 0x80000.
  if ((flags & 0x1F0000) && !(static_cast<DWORD>(flags) & where)) return 1;
  const bool opened = g_trace.file_state == FileState::kClosed && flags >= 0 && RmTraceOpen();
  if (title) RmTracePrint("%s", title);
  RmTracePrint("%s", kDashLine);
  WORD first = 0, last = 0;
  if (flags & kRmTraceDumpAllIds) {
    first = 1, last = 491;
  } else if (flags & kRmTraceDumpPublicIds) {
    first = 1, last = flags & kRmTraceDumpPrivateIds ? 491 : 25;
  } else if (flags & kRmTraceDumpPrivateIds) {
    first = 257, last = 491;
  }
  // A first of 0 means no range. IDs 26 to 256 are skipped, so the public and private flags
  // together visit 1 to 25 and 257 to 491, the same as the all-IDs flag.
  for (WORD id = first; first && id <= last; ++id)
    if (id <= 25 || id >= 257) RmTraceSettingId(id, pdev);
  if (flags & kRmTraceDumpDevmode) RmTraceDevmode(pdev);
  for (WORD id : g_trace.ids) RmTraceSettingId(id, pdev);
  RmTracePrint("%s", kDashLine);
  if (opened) RmTraceClose();
  return 1;
}
