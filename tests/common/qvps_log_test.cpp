/*
 * Checks the log writer from threshold to file, and the printf-like formatter beneath it. Tests
 * set the threshold and log name, write lines, and read the file back from the temporary folder; a
 * fixed clock and time zone make the time stamps predictable. The formatter is also tested
 * directly through a small variadic wrapper, because it takes a va_list and mixes narrow with wide
 * text arguments.
 */
#include "common/qvps_log.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel.h"
#include "platform/paths.h"
#include "platform/timeapi.h"

namespace Qvpf {
namespace {

// GetTempPathW returns a folder that ends in a backslash, so the log name is appended directly.
std::string LogFile(const std::u16string& name) {
  WCHAR folder[MAX_PATH + 1] = {};
  DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  return plat::MapPath(std::u16string(folder, length) + name + u".log");
}

std::string Read(const std::string& posix) {
  std::ifstream in(posix, std::ios::binary);
  // A marker in place of empty text lets tests tell a log that was never created from an empty
  // one.
  if (!in) return "<none>";
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = FormatWithWideArguments(format, arguments);
  va_end(arguments);
  return text;
}

// 2024-03-05 06:07:08 UTC, 15:07:08 in UTC+09:00.
void FixLocalTime() {
  // SYSTEMTIME lists the weekday before the day, so 5 is the day of the month. The bias is UTC
  // minus local time in minutes, hence negative east of Greenwich: 06:07 plus 540 minutes is
  // 15:07.
  SYSTEMTIME utc{2024, 3, 0, 5, 6, 7, 8, 0};
  plat::SetFixedClock(utc);
  plat::SetTimeZoneBias(-540);
}

TEST(QvpsLog, WritesNothingWhileNoThresholdIsSet) {
  SetQvpsLogSettings(0, u"qvps");
  EXPECT_EQ(WriteQvpsLog(kQvpsLogAssert, "a.cpp", 1, "F", "text"), 0);
  // A null format is reported as -1 even with logging off, so the argument check precedes the
  // threshold check.
  EXPECT_EQ(WriteQvpsLog(kQvpsLogError, nullptr, 0, nullptr, nullptr), -1);
  EXPECT_EQ(Read(LogFile(u"qvps")), "<none>");
}

TEST(QvpsLog, LinesAtOrAboveTheThresholdAreAppended) {
  FixLocalTime();
  SetQvpsLogSettings(kQvpsLogWarn, u"qvps");
  EXPECT_EQ(WriteQvpsLog(kQvpsLogNotice, "a.cpp", 1, "F", "below"), 0);
  EXPECT_EQ(WriteQvpsLog(kQvpsLogError, "C:\\src\\common\\binder.cpp", 42, "Load", "Cannot load [name = %S, err = %d].",
                         u"C:\\x\\y.zrl", 126),
            0);
  EXPECT_EQ(WriteQvpsLog(kQvpsLogWarn, "", 7, "", "plain %s\n", "text"), 0);
  // File paths are cut to their last part at either kind of slash, and an empty or null file or
  // function is left out along with its punctuation. The line above shows that a newline ending
  // the message is not doubled.
  EXPECT_EQ(WriteQvpsLog(kQvpsLogAssert, "/posix/path/file.cpp", 3, nullptr, "%d%%", 50), 0);
  EXPECT_EQ(Read(LogFile(u"qvps")),
            "2024/03/05 15:07:08 QVPS[ERROR]: binder.cpp(42): Load: Cannot load [name = C:\\x\\y.zrl, err = 126].\r\n"
            "2024/03/05 15:07:08 QVPS[WARN]: plain text\r\n"
            "2024/03/05 15:07:08 QVPS[ASSERT]: file.cpp(3): 50%\r\n");
}

TEST(QvpsLog, TheLineIsCutTo255Bytes) {
  FixLocalTime();
  SetQvpsLogSettings(kQvpsLogInfo, u"qvps");
  const std::string long_text(400, 'x');
  WriteQvpsLog(kQvpsLogInfo, nullptr, 0, nullptr, "%s", long_text.c_str());
  const std::string line = "QVPS[INFO]: " + long_text;
  // The limit covers the text from "QVPS[" on, not the time stamp or line end. The 12-character
  // prefix leaves room for 243 of the 400 letters.
  EXPECT_EQ(Read(LogFile(u"qvps")), "2024/03/05 15:07:08 " + line.substr(0, 255) + "\r\n");
}

TEST(QvpsLog, WithoutALogNameNothingIsWritten) {
  SetQvpsLogSettings(kQvpsLogInfo, u"");
  EXPECT_EQ(WriteQvpsLog(kQvpsLogError, nullptr, 0, nullptr, "x"), 0);
  AppendLogFile("direct");
  EXPECT_EQ(Read(LogFile(u"")), "<none>");
}

TEST(QvpsLog, FormatFollowsPrintfWithWideTexts) {
  // The cases cover what differs between platforms or is easily lost: wide text under %S, %ls and
  // %ws, the Microsoft size I64, widths and precisions taken from arguments by an asterisk, null
  // texts, and a lone percent sign at the end. 1.005 prints as 1.00 since its binary value lies
  // just below.
  const struct {
    std::string got;
    std::string want;
  } cases[] = {
      {Format("%d|%5s|%-3d|", -4, "ab", 7), "-4|   ab|7  |"},
      {Format("%S/%ls/%ws", u"w1", u"w2", u"w3"), "w1/w2/w3"},
      {Format("%x %X %08o %u", 255u, 255u, 8u, 4000000000u), "ff FF 00000010 4000000000"},
      {Format("%.2f %e", 1.005, 1500.0), "1.00 1.500000e+03"},
      {Format("%I64d %lld %ld", 1LL << 40, -5LL, 6L), "1099511627776 -5 6"},
      {Format("%*d|%-*s|%.*s", 4, 5, 3, "a", 2, "abc"), "   5|a  |ab"},
      {Format("%c%c %%", 'o', 'k'), "ok %"},
      {Format("%s %S", static_cast<const char*>(nullptr), static_cast<const WCHAR*>(nullptr)), "(null) (null)"},
      {Format("end %"), "end %"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
}  // namespace Qvpf
