/*
 * Builds log lines from printf-style calls and appends them to a file in the temporary folder.
 * WriteQvpsLog packs its arguments for WriteQvpsLogV, which filters by level, adds the prefix,
 * expands the message with FormatWithWideArguments and passes the shortened line to AppendLogFile.
 * The threshold and log name share one settings object under one mutex, held just long enough to
 * copy or replace a value. The two are read at different moments, so a change made between them
 * can affect a line already under way.
 */
#include "common/qvps_log.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/code_page_conversion.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/timeapi.h"

namespace Qvpf {
namespace {

// Counts bytes of prefix and message together; the time stamp and CR LF come on top.
constexpr std::size_t kMaxLine = 255;
constexpr DWORD kMaxTempPath = 259;

struct QvpsLogSettings {
  int threshold = 0;
  std::u16string name;
};

std::mutex& SettingsMutex() {
  // A local static is built on first use, so the mutex is ready even for code that runs during
  // static initialisation.
  static std::mutex mutex;
  return mutex;
}

QvpsLogSettings& Settings() {
  static QvpsLogSettings settings;
  return settings;
}

plat::ResetRegistration g_reset("Qvpf.QvpsLog", plat::ResetRank::kLibraryHolders, [] {
  std::lock_guard<std::mutex> hold(SettingsMutex());
  Settings() = QvpsLogSettings{};
});

// An unknown level gives an empty name, so its line starts with "QVPS[]: ".
const char* LevelName(int level) {
  switch (level) {
    case kQvpsLogNone:
      return "NONE";
    case kQvpsLogInfo:
      return "INFO";
    case kQvpsLogNotice:
      return "NOTICE";
    case kQvpsLogWarn:
      return "WARN";
    case kQvpsLogError:
      return "ERROR";
    case kQvpsLogAssert:
      return "ASSERT";
    default:
      return "";
  }
}

// Both separators count: "a\b/c.cpp" gives "c.cpp", and a path ending in a separator gives an
// empty name. The path must not be null.
std::string BaseName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

}  // namespace

void SetQvpsLogSettings(int threshold, const std::u16string& log_name) {
  std::lock_guard<std::mutex> hold(SettingsMutex());
  Settings().threshold = threshold;
  Settings().name = log_name;
}

int GetQvpsLogThreshold() {
  std::lock_guard<std::mutex> hold(SettingsMutex());
  return Settings().threshold;
}

// Each conversion is handed to snprintf on its own, with the format piece
// built here from the caller's format.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string FormatWithWideArguments(const char* format, va_list arguments) {
  // Copies plain text through and rebuilds each conversion as a small format of its own. Arguments
  // have to be taken in the order and with the types the caller passed, because one wrong va_arg
  // would misread those after it.
  std::string out;
  if (!format) return out;
  va_list args;
  // Works on a copy, since reading a va_list directly can advance the caller's own list.
  va_copy(args, arguments);
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      out.push_back(*p++);
      continue;
    }
    // One conversion: %[flags][width][.precision][length]conversion.
    const char* start = p++;
    if (*p == '%') {
      out.push_back('%');
      ++p;
      continue;
    }
    // For "%-8.3I64d" spec becomes "%-8.3", length "ll" and conversion 'd', so the value is
    // printed with "%-8.3lld".
    std::string spec = "%";
    // Holds the arguments of "*" for width and precision, which come before the value itself.
    // "%*.*f" with 8, 2, 3.14159 stores 8 and 2 and leaves 3.14159 for the conversion.
    int star_values[2] = {0, 0};
    int stars = 0;
    while (*p && std::strchr("-+ #0", *p)) spec.push_back(*p++);
    if (*p == '*') {
      star_values[stars++] = va_arg(args, int);
      spec.push_back(*p++);
    } else {
      while (*p >= '0' && *p <= '9') spec.push_back(*p++);
    }
    if (*p == '.') {
      spec.push_back(*p++);
      if (*p == '*') {
        star_values[stars++] = va_arg(args, int);
        spec.push_back(*p++);
      } else {
        while (*p >= '0' && *p <= '9') spec.push_back(*p++);
      }
    }
    std::string length;
    // strchr also finds the terminating null, so without the test of *p the loop would run past
    // the end of the format.
    while (*p && std::strchr("hljztLwI", *p)) {
      // "I64" and "I32" are Windows' length forms; "w" marks a wide text.
      if (*p == 'I') {
        if (std::strncmp(p, "I64", 3) == 0) {
          length += "ll";
          p += 3;
        } else if (std::strncmp(p, "I32", 3) == 0) {
          // Adds no length, as a plain int already has 32 bits.
          p += 3;
        } else {
          // A bare "I" means pointer-sized, which is handled below as "z".
          length += "z";
          ++p;
        }
        continue;
      }
      length.push_back(*p++);
    }
    const char conversion = *p;
    // The format ends inside a conversion, as in "50%": the raw text from the percent sign on is
    // kept and no value is read.
    if (!conversion) {
      out.append(start);
      break;
    }
    ++p;
    char buffer[512];
    auto emit = [&](auto value, const std::string& conv_spec) {
      int n = 0;
      if (stars == 2)
        n = std::snprintf(buffer, sizeof buffer, conv_spec.c_str(), star_values[0], star_values[1], value);
      else if (stars == 1)
        n = std::snprintf(buffer, sizeof buffer, conv_spec.c_str(), star_values[0], value);
      else
        n = std::snprintf(buffer, sizeof buffer, conv_spec.c_str(), value);
      // snprintf returns the length the full text would have had, which can exceed the buffer. The
      // cap of 511 keeps append inside what was really written.
      if (n > 0) out.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
    };
    const bool wide_text = conversion == 'S' || (conversion == 's' && (length == "l" || length == "w"));
    switch (conversion) {
      case 'd':
      case 'i':
        // Lengths "h" and "hh" go to the last branch: short and char arguments are promoted to int
        // when passed, so int is the type to read.
        if (length == "ll")
          emit(va_arg(args, long long), spec + "lld");
        else if (length == "l")
          emit(va_arg(args, long), spec + "ld");
        else if (length == "z")
          emit(static_cast<long long>(va_arg(args, std::ptrdiff_t)), spec + "lld");
        else
          emit(va_arg(args, int), spec + length + conversion);
        break;
      case 'u':
      case 'x':
      case 'X':
      case 'o':
        if (length == "ll")
          emit(va_arg(args, unsigned long long), spec + "ll" + conversion);
        else if (length == "l")
          emit(va_arg(args, unsigned long), spec + "l" + conversion);
        else if (length == "z")
          emit(static_cast<unsigned long long>(va_arg(args, std::size_t)), spec + "ll" + conversion);
        else
          emit(va_arg(args, unsigned int), spec + length + conversion);
        break;
      case 'c':
        emit(va_arg(args, int), spec + "c");
        break;
      case 'p':
        emit(va_arg(args, void*), spec + "p");
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (length == "L")
          emit(va_arg(args, long double), spec + "L" + conversion);
        else
          emit(va_arg(args, double), spec + conversion);
        break;
      case 's':
      case 'S': {
        std::string text;
        if (wide_text) {
          const WCHAR* wide = va_arg(args, const WCHAR*);
          text = wide ? WideToAnsi(std::u16string(wide)) : std::string("(null)");
        } else {
          const char* narrow = va_arg(args, const char*);
          text = narrow ? narrow : "(null)";
        }
        // Width and precision apply as to any text.
        std::string conv_spec = spec + "s";
        // A string can be longer than the fixed buffer, so a first pass only measures it and a
        // second prints into a piece of that size. The extra byte takes snprintf's terminator and
        // is removed again by the resize.
        int n = 0;
        if (stars == 2)
          n = std::snprintf(nullptr, 0, conv_spec.c_str(), star_values[0], star_values[1], text.c_str());
        else if (stars == 1)
          n = std::snprintf(nullptr, 0, conv_spec.c_str(), star_values[0], text.c_str());
        else
          n = std::snprintf(nullptr, 0, conv_spec.c_str(), text.c_str());
        if (n > 0) {
          std::string piece(static_cast<std::size_t>(n) + 1, '\0');
          if (stars == 2)
            std::snprintf(piece.data(), piece.size(), conv_spec.c_str(), star_values[0], star_values[1], text.c_str());
          else if (stars == 1)
            std::snprintf(piece.data(), piece.size(), conv_spec.c_str(), star_values[0], text.c_str());
          else
            std::snprintf(piece.data(), piece.size(), conv_spec.c_str(), text.c_str());
          piece.resize(static_cast<std::size_t>(n));
          out += piece;
        }
        break;
      }
      default:
        // Not a conversion this writer knows (%n among them): kept as text.
        out.append(start, p);
        break;
    }
  }
  va_end(args);
  return out;
}
#pragma GCC diagnostic pop

int WriteQvpsLogV(int level, const char* source_file, int line, const char* function, const char* format,
                  va_list arguments) {
  if (!format) return -1;
  const int threshold = GetQvpsLogThreshold();
  // The filter runs before any formatting, so a dropped line never touches its arguments. With
  // threshold 3, level 2 is dropped and level 3 is written; threshold 0 drops them all.
  if (threshold == 0 || level < threshold) return 0;
  std::string text = std::string("QVPS[") + LevelName(level) + "]: ";
  if (source_file && *source_file) text += BaseName(source_file) + "(" + std::to_string(line) + "): ";
  if (function && *function) text += std::string(function) + ": ";
  text += FormatWithWideArguments(format, arguments);
  if (text.size() > kMaxLine) text.resize(kMaxLine);
  AppendLogFile(text);
  return 0;
}

int WriteQvpsLog(int level, const char* source_file, int line, const char* function, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int result = WriteQvpsLogV(level, source_file, line, function, format, arguments);
  va_end(arguments);
  return result;
}

void AppendLogFile(const std::string& text) {
  // The name is copied in a scope of its own so that the lock is released before the slow file
  // work.
  std::u16string name;
  {
    std::lock_guard<std::mutex> hold(SettingsMutex());
    name = Settings().name;
  }
  if (name.empty()) return;
  WCHAR folder[MAX_PATH + 1] = {};
  DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // On success GetTempPathW returns the length without the terminator, and the required size when
  // the buffer is too small, so one upper bound covers both cases. The returned folder ends in a
  // backslash, which is why the name follows directly.
  if (length == 0 || length > kMaxTempPath) return;
  const std::u16string path = std::u16string(folder, length) + name + u".log";

  SYSTEMTIME now{};
  GetLocalTime(&now);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  std::string record = stamp;
  if (text.find('\n') != std::string::npos && !text.empty())
    record.append(text, 0, text.size() - 1);
  else
    record += text;
  record += "\r\n";

  // Share mode 0 keeps other openers out while a line is written; a second writer arriving then
  // fails to open the file and its line is lost. The reparse flag opens a link itself rather than
  // its target.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  // OPEN_ALWAYS keeps existing contents but starts at position 0, so without this move the record
  // would overwrite the oldest lines.
  SetFilePointer(file, 0, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace Qvpf
