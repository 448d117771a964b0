// The framework core's second log writer: level-filtered lines appended to
// "<log name>.log" in the temporary folder.  The level threshold and the log
// name start at 0 and empty, and nothing in the plug-ins sets them, so in a
// plug-in this writes nothing; SetQvpsLogSettings switches it on (support
// tools and tests).
#pragma once

#include <cstdarg>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

// Levels.
inline constexpr int kQvpsLogNone = 0;
inline constexpr int kQvpsLogInfo = 1;
inline constexpr int kQvpsLogNotice = 2;
inline constexpr int kQvpsLogWarn = 3;
inline constexpr int kQvpsLogError = 4;
inline constexpr int kQvpsLogAssert = 5;

// Lines of a level at or above the threshold are written (0: none).
void SetQvpsLogSettings(int threshold, const std::u16string& log_name);
int GetQvpsLogThreshold();

// "QVPS[<level>]: ", then "<file name>(<line>): " when a source file is
// given (its name after the last "\" or "/"), "<function>: " when a function
// is, and the message formatted by printf's rules (%S, %ls and %ws take a
// wide WCHAR text).  The line is cut to 255 bytes.  -1 for a null format;
// otherwise 0 (also when the level filters the line out).
int WriteQvpsLog(int level, const char* source_file, int line, const char* function, const char* format, ...);
int WriteQvpsLogV(int level, const char* source_file, int line, const char* function, const char* format,
                  va_list arguments);

// Appends "YYYY/MM/DD hh:mm:ss " (local time), the text without its last
// character when it holds a line feed, and CR LF to the log file.  Nothing is
// written without a log name, without a temporary folder (or one of more
// than 259 characters) or when the file does not open.
void AppendLogFile(const std::string& text);

// printf over a va_list, with %S, %ls and %ws taking WCHAR texts (converted
// to the ANSI code page).
std::string FormatWithWideArguments(const char* format, va_list arguments);

}  // namespace Qvpf
