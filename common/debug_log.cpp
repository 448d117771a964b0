/*
 * Decides for each CLog whether and where diagnostic text goes, buffers it and appends it to a
 * file. The CLog constructor takes the process-wide lock, InitLogOutput settles the mode from the
 * enabler or the pre-configuration switch and opens that mode's stream, and Attach makes the
 * stream the buffer of the ostream. Text collects in the CLogFileBuf until a flush; the destructor
 * flushes, closes both streams and releases the lock. Mode, flag word and trace times are shared
 * state, so settings must be handed over before the first CLog that should see them. The dump
 * functions write to whichever ostream they are given.
 */
#include "common/debug_log.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "common/code_page_conversion.h"
#include "common/number_text.h"
#include "common/process_objects.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/profileapi.h"
#include "platform/shell.h"
#include "platform/timeapi.h"

namespace Qvpf {
namespace {

constexpr DWORD kProfileBuffer = 261;
constexpr std::size_t kDumpNameWidth = 25;

// The lock of everything below; a CLog holds it for its lifetime.
std::recursive_mutex& LogMutex() {
  // It must be recursive: a CLog holds it while InitLogOutput, GetLogFolder and GetLogFlags lock
  // it again on the same thread, which would deadlock a plain mutex.
  static std::recursive_mutex mutex;
  return mutex;
}

struct LogStrings {
  std::u16string folder;          // the enabler's folder, with "\" once accepted
  std::u16string enabler_path;    // the log-enabler file
  std::u16string preconfig_path;  // the pre-configuration file with the switch
};

struct LogStreams {
  CLogFileBuf drive_root;      // mode 2, the first built
  CLogFileBuf enabler_folder;  // mode 1
};

// What the steps remember between logs. The two "examined" and "read" flags make their steps run
// once, and a counter or frequency of 0 means not taken yet.
struct LogState {
  LONG flags = 0;
  LONG expiry = 0;
  DWORD mode = kLogModeOff;
  bool enabler_examined = false;
  bool preconfig_read = false;
  bool enabler_accepted = false;
  bool use_preconfig = false;
  LONGLONG frequency = 0;
  LONGLONG in_counter = 0;
  LONGLONG out_counter = 0;
};

LogState g_state;
CProcessObject<LogStrings> g_strings("debug log strings");
CProcessObject<LogStreams> g_streams("debug log file streams");

std::unique_ptr<std::u16string> MakeDriveRoot() {
  auto root = std::make_unique<std::u16string>();
  WCHAR buffer[MAX_PATH] = {};
  DWORD length = GetWindowsDirectoryW(buffer, MAX_PATH);
  // A length of MAX_PATH or more means the buffer was too small and holds no usable path. The root
  // then stays empty, and GetLogFolder answers no folder for mode 2.
  if (length == 0 || length >= MAX_PATH) return root;
  std::u16string windows(buffer, length);
  auto slash = windows.find(u'\\');
  // The backslash is kept: for "C:\Windows" it is found at index 2, so three characters, "C:\",
  // are taken.
  if (slash != std::u16string::npos) *root = windows.substr(0, slash + 1);
  return root;
}
CProcessObject<std::u16string> g_drive_root("debug log drive root", MakeDriveRoot);

bool IsDirectory(const std::u16string& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The tests' reset: the switch, the times, the mode, the strings and the
// streams start afresh.
plat::ResetRegistration g_reset("Qvpf.DebugLog", plat::ResetRank::kDebugLog, [] {
  std::lock_guard<std::recursive_mutex> hold(LogMutex());
  g_state = LogState{};
  g_streams.Destroy();
  g_strings.Destroy();
  g_drive_root.Destroy();
});

// Step 1 of InitLogOutput: once per process, once the enabler file is known.
void ExamineEnabler(LogStrings& strings) {
  if (g_state.enabler_examined) return;
  if (strings.enabler_path.empty()) {
    // No enabler handed over yet: the switch of the pre-configuration file
    // counts for now, and the enabler is examined once it is known.
    g_state.use_preconfig = true;
    return;
  }
  // Set before the file is opened, so a failed open is final and is not tried again for every
  // CLog.
  g_state.enabler_examined = true;
  // The open only tests that the enabler file exists and can be read; its content is not used,
  // since the values came through SetLogSettings.
  HANDLE file = CreateFileW(strings.enabler_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    g_state.use_preconfig = true;
    return;
  }
  CloseHandle(file);
  // Takes back the provisional choice that an earlier call made while no enabler path was known.
  g_state.use_preconfig = false;
  // Acceptance covers only the values themselves. Whether the expiry has passed is left to
  // InitLogOutput, which compares the clock anew for each log.
  g_state.enabler_accepted =
      g_state.flags != 0 && g_state.expiry != 0 && !strings.folder.empty() && g_state.expiry >= 1;
  if (g_state.enabler_accepted && strings.folder.back() != u'\\') strings.folder += u'\\';
}

// Step 3: the flag word of the pre-configuration file, read once it is known.
void ReadPreConfigSwitch(const LogStrings& strings) {
  // An empty path does not count as read, so a path stored later is still picked up by the next
  // log.
  if (g_state.preconfig_read || strings.preconfig_path.empty()) return;
  g_state.preconfig_read = true;
  // The present flag word is passed as the default text, so a missing file, section or key gives
  // the same value back instead of switching the log off.
  const std::u16string current = IntToWString(g_state.flags);
  WCHAR buffer[kProfileBuffer] = {};
  GetPrivateProfileStringW(u"Log", u"Log", current.c_str(), buffer, kProfileBuffer, strings.preconfig_path.c_str());
  g_state.flags = static_cast<LONG>(StringToUInt(WideToUtf8(std::u16string(buffer))));
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------
void SetLogSettings(const std::u16string& folder, LONG flags, LONG expiry, const std::u16string& enabler_path) {
  std::lock_guard<std::recursive_mutex> hold(LogMutex());
  LogStrings& strings = g_strings.Get();
  // A later call still replaces the folder, flag word and expiry, but once the enabler has been
  // examined its acceptance is not decided again.
  strings.folder = folder;
  strings.enabler_path = enabler_path;
  g_state.flags = flags;
  g_state.expiry = expiry;
}

void SetLogPreConfigFile(const std::u16string& path) {
  std::lock_guard<std::recursive_mutex> hold(LogMutex());
  LogStrings& strings = g_strings.Get();
  if (strings.preconfig_path.empty()) strings.preconfig_path = path;
}

std::u16string GetLogPreConfigFile() {
  std::lock_guard<std::recursive_mutex> hold(LogMutex());
  LogStrings* strings = g_strings.Peek();
  return strings ? strings->preconfig_path : std::u16string();
}

LONG GetLogFlags() {
  std::lock_guard<std::recursive_mutex> hold(LogMutex());
  return g_state.flags;
}

DWORD GetLogMode() {
  std::lock_guard<std::recursive_mutex> hold(LogMutex());
  return g_state.mode;
}

void MakeLogStrings() { g_strings.Make(); }
void MakeLogStreams() { g_streams.Make(); }

// ---------------------------------------------------------------------------
// The steps of a CLog
// ---------------------------------------------------------------------------
void InitLogOutput(const std::u16string& file_name) {
  std::lock_guard<std::recursive_mutex> hold(LogMutex());
  LogStrings& strings = g_strings.Get();
  ExamineEnabler(strings);
  // The expiry second itself is already too late: with an expiry of 1000, a log made at 999 is
  // written and one made at 1000 is not. A long-running process thus stops logging by itself.
  const bool enabler_live = g_state.enabler_accepted && plat::CurrentUnixTime() < g_state.expiry;
  g_state.mode = enabler_live ? kLogModeEnablerFolder : kLogModeOff;
  if (g_state.use_preconfig) {
    ReadPreConfigSwitch(strings);
    // Any non-zero flag word turns on mode 2, whichever bits are set.
    if (g_state.flags != 0) g_state.mode = kLogModeDriveRoot;
  }
  // The mode has to be settled by now, because OpenLogFile asks GetLogFolder, which reads it from
  // the shared state.
  LogStreams& streams = g_streams.Get();
  if (g_state.mode == kLogModeEnablerFolder)
    OpenLogFile(g_state.flags, kDebugLogFileName, file_name, streams.enabler_folder);
  else if (g_state.mode == kLogModeDriveRoot)
    OpenLogFile(g_state.flags, kDebugLogFileName, file_name, streams.drive_root);
}

void OpenLogFile(LONG flags, const std::u16string& default_name, const std::u16string& file_name, CLogFileBuf& stream) {
  if (flags == 0) return;
  const std::u16string& name = file_name.empty() ? default_name : file_name;
  const std::u16string folder = GetLogFolder(name);
  // A folder that cannot be made writes nothing (never a file beside it or
  // in the working directory).
  if (folder.empty()) return;
  // The result is not needed: after a failed open the stream stays closed and drops what is
  // written to it.
  stream.Open(folder + name);
}

std::u16string GetLogFolder(const std::u16string& file_name) {
  std::lock_guard<std::recursive_mutex> hold(LogMutex());
  std::u16string folder;
  if (g_state.mode == kLogModeEnablerFolder) {
    LogStrings& strings = g_strings.Get();
    folder = strings.folder;
  } else if (g_state.mode == kLogModeDriveRoot) {
    folder = GetWindowsDriveRoot();
  }
  if (folder.empty()) return {};
  if (folder.back() != u'\\') folder += u'\\';
  // The default log lies directly in DEBUG_LOG and any other file one level deeper. With the
  // folder "D:\Logs\", DEBUG_LOG.txt goes to "D:\Logs\DEBUG_LOG\" and the trace file to
  // "D:\Logs\DEBUG_LOG\WIN2000\".
  folder += file_name == kDebugLogFileName ? u"DEBUG_LOG" : u"DEBUG_LOG\\WIN2000";
  if (IsDirectory(folder)) return folder + u'\\';
  // This call also makes missing parent folders, so WIN2000 can be asked for before DEBUG_LOG
  // exists.
  const int result = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  if (result == ERROR_PATH_NOT_FOUND || result == ERROR_BAD_PATHNAME || result == ERROR_FILENAME_EXCED_RANGE) return {};
  // Other results are settled by looking again: a folder that another process made in the meantime
  // is accepted, a plain file of that name is not.
  return IsDirectory(folder) ? folder + u'\\' : std::u16string();
}

std::u16string GetWindowsDriveRoot() { return g_drive_root.Get(); }

// ---------------------------------------------------------------------------
// CLogFileBuf
// ---------------------------------------------------------------------------
bool CLogFileBuf::Open(const std::u16string& path) {
  if (file_) return true;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  // The invalid handle is never stored, so a null file_ remains the single sign of a closed
  // stream.
  if (file == INVALID_HANDLE_VALUE) return false;
  file_ = file;
  return true;
}

void CLogFileBuf::Close() {
  if (!file_) return;
  // Buffered text must go out while the handle is still open.
  sync();
  CloseHandle(file_);
  file_ = nullptr;
  pending_.clear();
}

// No put area is ever set up, so each single character put into the stream arrives here. The
// character is reported as accepted even while closed, which keeps the ostream from entering an
// error state.
CLogFileBuf::int_type CLogFileBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (file_) pending_.push_back(traits_type::to_char_type(c));
  return c;
}

std::streamsize CLogFileBuf::xsputn(const char* text, std::streamsize count) {
  if (file_ && count > 0) pending_.append(text, static_cast<std::size_t>(count));
  // The full count is answered even when the text was dropped, since a smaller one would set the
  // error state of the ostream.
  return count;
}

int CLogFileBuf::sync() {
  if (!file_ || pending_.empty()) return 0;
  // Every piece goes to the end, where another writer may have added text.
  SetFilePointer(file_, 0, nullptr, FILE_END);
  std::size_t done = 0;
  while (done < pending_.size()) {
    DWORD written = 0;
    // Long text goes out in pieces of at most 1,048,576 bytes: 2,500,000 bytes take two full
    // pieces and one of 402,848. A short write only advances by what was written.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(pending_.size() - done, 1u << 20));
    // A write that succeeds with 0 bytes also ends the loop, which would otherwise never finish.
    if (!WriteFile(file_, pending_.data() + done, chunk, &written, nullptr) || written == 0) break;
    done += written;
  }
  // Text left over after a failed write is discarded, so the buffer cannot grow while the disk
  // refuses data.
  pending_.clear();
  return 0;
}

// ---------------------------------------------------------------------------
// CLog
// ---------------------------------------------------------------------------
CLog::CLog() : std::ostream(nullptr) {
  // Locked by hand because the lock must outlast the constructor; the destructor releases it. When
  // Attach throws, no destructor of CLog runs, so the handler has to unlock.
  LogMutex().lock();
  try {
    Attach(kDebugLogFileName);
  } catch (...) {
    LogMutex().unlock();
    throw;
  }
}

CLog::CLog(const std::u16string& file_name, int direction) : std::ostream(nullptr) {
  LogMutex().lock();
  try {
    Attach(file_name);
  } catch (...) {
    LogMutex().unlock();
    throw;
  }
  // Floating-point values that the caller adds to the line get six decimals, 12.5 appearing as
  // 12.500000.
  setf(std::ios_base::fixed, std::ios_base::floatfield);
  precision(6);
  if (g_state.frequency == 0) {
    LARGE_INTEGER frequency{};
    if (QueryPerformanceFrequency(&frequency)) g_state.frequency = frequency.QuadPart;
  }
  LARGE_INTEGER now{};
  if (direction == kTraceIn) {
    // The first IN time is kept and the last OUT time wins, so the span covers nested calls. With
    // IN at 100 and 200 and OUT at 300 and 400, it is 300 ticks, until TakeElapsedTime clears
    // both.
    if (g_state.in_counter == 0 && QueryPerformanceCounter(&now)) g_state.in_counter = now.QuadPart;
    *this << "IN <<";
  } else {
    if (QueryPerformanceCounter(&now)) g_state.out_counter = now.QuadPart;
    *this << "OUT>>";
  }
}

void CLog::Attach(const std::u16string& file_name) {
  InitLogOutput(file_name);
  LogStreams& streams = g_streams.Get();
  // Setting a buffer also resets the error state that the null buffer of the constructor left
  // behind. With the log off the buffer stays null, and inserted text is skipped.
  if (g_state.mode == kLogModeDriveRoot)
    rdbuf(&streams.drive_root);
  else if (g_state.mode == kLogModeEnablerFolder)
    rdbuf(&streams.enabler_folder);
  else
    rdbuf(nullptr);
  setf(std::ios_base::left, std::ios_base::adjustfield);
}

CLog::~CLog() {
  unsetf(std::ios_base::left);
  flush();
  // Closing both streams lets the next CLog open a different file, as Open ignores its path while
  // a file is open.
  if (LogStreams* streams = g_streams.Peek()) {
    streams->drive_root.Close();
    streams->enabler_folder.Close();
  }
  // The shared buffer is let go before the unlock, after which another thread may use it.
  rdbuf(nullptr);
  LogMutex().unlock();
}

float TakeElapsedTime() {
  std::lock_guard<std::recursive_mutex> hold(LogMutex());
  float elapsed = 0;
  if (g_state.frequency != 0 && g_state.in_counter != 0 && g_state.out_counter != 0) {
    // Computed in double and narrowed only at the end: 25,000 ticks at a frequency of 10,000,000
    // give 2,500 microseconds.
    elapsed = static_cast<float>(static_cast<double>(g_state.out_counter - g_state.in_counter) * 1000000.0 /
                                 static_cast<double>(g_state.frequency));
  }
  g_state.in_counter = 0;
  g_state.out_counter = 0;
  return elapsed;
}

// ---------------------------------------------------------------------------
// Dumps
// ---------------------------------------------------------------------------
namespace log_detail {

void WriteDumpText(std::ostream& log, const std::string& text) {
  log.write(text.data(), static_cast<std::streamsize>(text.size()));
  log.flush();
}

void WriteDumpLine(std::ostream& log, const char* name, const std::string& value) {
  // The line is put together first and written in one piece. "dmScale" has 7 characters and gets
  // 18 blanks; a name of 25 or more stays whole without padding.
  std::string line = name;
  if (line.size() < kDumpNameWidth) line.append(kDumpNameWidth - line.size(), ' ');
  line += "=  ";
  line += value;
  line += '\n';
  WriteDumpText(log, line);
}

std::string AttributeText(const BYTE* data, DWORD size) {
  if (!data) return {};
  const char* text = reinterpret_cast<const char*>(data);
  // The size bounds the scan, so data without a terminator is handled too: "PS" gives the same
  // text with size 2 as with size 3 and a NUL.
  std::size_t length = 0;
  while (length < size && text[length] != '\0') ++length;
  return std::string(text, length);
}

}  // namespace log_detail

namespace {

// A text field of the devmode up to its terminator, at most `count` units.
std::string FieldText(const WCHAR* text, std::size_t count) {
  // A devmode name can fill its whole array and then has no terminator, hence the limit.
  std::size_t length = 0;
  while (length < count && text[length] != 0) ++length;
  return WideToUtf8(std::u16string(text, length));
}

template <class T>
void Number(std::ostream& log, const char* name, T value) {
  // 16-bit fields are promoted to int, so a negative dmPrintQuality such as -4 is printed with its
  // sign.
  log_detail::WriteDumpLine(log, name, std::to_string(value));
}

}  // namespace

void DumpPublicDevmode(std::ostream& log, const DEVMODEW* devmode) {
  if (!devmode) return;
  const DEVMODEW& dm = *devmode;
  // The values below are written whether or not their bits in dmFields are set; DumpDevmodeFields
  // shows which of them count.
  log_detail::WriteDumpText(log, "<PublicDevmode>\n");
  log_detail::WriteDumpLine(log, "dmDeviceName", FieldText(dm.dmDeviceName, CCHDEVICENAME));
  Number(log, "dmSpecVersion", dm.dmSpecVersion);
  Number(log, "dmDriverVersion", dm.dmDriverVersion);
  Number(log, "dmSize", dm.dmSize);
  Number(log, "dmDriverExtra", dm.dmDriverExtra);
  Number(log, "dmFields", dm.dmFields);
  Number(log, "dmOrientation", dm.dmOrientation);
  Number(log, "dmPaperSize", dm.dmPaperSize);
  Number(log, "dmPaperLength", dm.dmPaperLength);
  Number(log, "dmPaperWidth", dm.dmPaperWidth);
  Number(log, "dmScale", dm.dmScale);
  Number(log, "dmCopies", dm.dmCopies);
  Number(log, "dmDefaultSource", dm.dmDefaultSource);
  Number(log, "dmPrintQuality", dm.dmPrintQuality);
  Number(log, "dmColor", dm.dmColor);
  Number(log, "dmDuplex", dm.dmDuplex);
  Number(log, "dmYResolution", dm.dmYResolution);
  Number(log, "dmTTOption", dm.dmTTOption);
  Number(log, "dmCollate", dm.dmCollate);
  log_detail::WriteDumpLine(log, "dmFormName", FieldText(dm.dmFormName, CCHFORMNAME));
  Number(log, "dmLogPixels", dm.dmLogPixels);
  Number(log, "dmBitsPerPel", dm.dmBitsPerPel);
  Number(log, "dmPelsWidth", dm.dmPelsWidth);
  Number(log, "dmPelsHeight", dm.dmPelsHeight);
  // dmNup and dmDisplayFlags share one union member of DEVMODEW, so the label fits the value read
  // here.
  Number(log, "dmDisplayFlags", dm.dmNup);
  Number(log, "dmDisplayFrequency", dm.dmDisplayFrequency);
  Number(log, "dmICMMethod", dm.dmICMMethod);
  Number(log, "dmICMIntent", dm.dmICMIntent);
  Number(log, "dmMediaType", dm.dmMediaType);
  Number(log, "dmDitherType", dm.dmDitherType);
  Number(log, "dmReserved1", dm.dmReserved1);
  Number(log, "dmReserved2", dm.dmReserved2);
  Number(log, "dmPanningWidth", dm.dmPanningWidth);
  Number(log, "dmPanningHeight", dm.dmPanningHeight);
}

void TraceDevmode(std::ostream& log, const DEVMODEW* devmode) {
  // Read once, so both tests see the same word. The bits are independent: with 0x3 both dumps are
  // written, and a null devmode gives its line twice.
  const LONG flags = GetLogFlags();
  if (flags & kLogDumpPublicDevmode) {
    if (devmode)
      DumpPublicDevmode(log, devmode);
    else
      log << "lpDevmode = NULL\n";
  }
  if (flags & kLogDumpDevmodeFields) {
    if (devmode)
      DumpDevmodeFields(log, devmode);
    else
      log << "lpDevmode = NULL\n";
  }
}

void DumpDevmodeFields(std::ostream& log, const DEVMODEW* devmode) {
  if (!devmode) return;
  const auto& kFields = kDevmodeFieldBits;
  // Stops the build when the table in the header gains or loses an entry, since the dump has one
  // line per entry. A dmFields of 0x3 gives ON for dmOrientation and dmPaperSize and OFF for the
  // other 28.
  static_assert(std::size(kFields) == 30);
  log_detail::WriteDumpText(log, "<dmFields>\n");
  for (const auto& field : kFields)
    log_detail::WriteDumpLine(log, field.label, (devmode->dmFields & field.bit) ? "ON" : "OFF");
}

}  // namespace Qvpf
