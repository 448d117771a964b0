/*
 * Exercises the log through real files on a mapped drive: a test writes a configuration or enabler
 * file, hands over the settings, lets short-lived CLog objects write, and reads the text back. Two
 * switches are covered, the pre-configuration value that logs under the drive root and the enabler
 * whose folder, flags and expiry decide once its file opens. A CLog has to be closed before its
 * file is read, hence the small scopes. The dump tests mostly write to a string stream and compare
 * line by line, with one run going through a CLog to the file.
 */
#include "common/debug_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/timeapi.h"

namespace Qvpf {
namespace {

namespace fs = std::filesystem;

const std::u16string kPreConfig = u"C:\\Drivers\\qv\\QVC3050.cfg";
const std::u16string kEnabler = u"C:\\ProgramData\\qv\\QVC3050.cfg";
// No test creates this file, so settings that name it leave the decision to the pre-configuration
// switch.
const std::u16string kMissingEnabler = u"C:\\ProgramData\\qv\\none.cfg";

void WriteWindowsFile(const std::u16string& path, const std::string& text) {
  const std::string posix = plat::MapPath(path);
  // An ofstream does not create folders; without this step the open would fail silently and the
  // test would run with no file at all.
  fs::create_directories(fs::path(posix).parent_path());
  std::ofstream(posix, std::ios::binary) << text;
}

// The file's text, or "<none>" when there is no such file.
std::string ReadPosix(const std::string& posix) {
  std::ifstream in(posix, std::ios::binary);
  if (!in) return "<none>";
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string RootLog() { return plat::DriveRoot() + "/DEBUG_LOG/DEBUG_LOG.txt"; }
std::string RootTrace() { return plat::DriveRoot() + "/DEBUG_LOG/WIN2000/DDI_UM_TRACE_LOG.txt"; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Pins the clock to a whole Unix second, so a test can place an expiry exactly at, before or after
// the present. AdvanceClock then moves it on in milliseconds.
void FixClock(std::int64_t unix_seconds) { plat::SetFixedClock(plat::FileTimeFromUnix(unix_seconds, 0)); }

// The pre-configuration switch, as the private-devmode handler hands it over
// for a printer whose enabler file is missing.
void SwitchOnByPreConfig(const std::string& value = "1") {
  WriteWindowsFile(kPreConfig, "[Log]\nLog=" + value + "\n");
  SetLogPreConfigFile(kPreConfig);
  // The empty folder and the zero flags and expiry give the enabler side nothing to contribute, so
  // whatever gets logged is due to the value in the [Log] section.
  SetLogSettings(u"", 0, 0, kMissingEnabler);
}

TEST(DebugLog, NothingIsWrittenWithoutASwitch) {
  // The key is right but the section is not: Log=1 counts under [Log] and must be ignored under
  // [Other].
  WriteWindowsFile(kPreConfig, "[Other]\nLog=1\n");
  SetLogPreConfigFile(kPreConfig);
  SetLogSettings(u"", 0, 0, kMissingEnabler);
  {
    CLog log;
    log << "dropped\n";
    CLog trace(kTraceLogFileName, kTraceIn);
    trace << " DrvDevMode\n";
  }
  EXPECT_EQ(GetLogMode(), kLogModeOff);
  EXPECT_FALSE(fs::exists(plat::DriveRoot() + "/DEBUG_LOG"));
}

TEST(DebugLog, PreConfigSwitchAppendsUnderTheDriveRoot) {
  SwitchOnByPreConfig();
  {
    CLog log;
    log << "first " << 12 << "\n";
  }
  {
    CLog log;
    log << "second\n";
  }
  {
    CLog in(kTraceLogFileName, kTraceIn);
    in << " DrvDocumentEvent\n";
  }
  {
    CLog out(kTraceLogFileName, kTraceOut);
    out << " DrvDocumentEvent\n";
  }
  EXPECT_EQ(GetLogFlags(), 1);
  EXPECT_EQ(GetLogMode(), kLogModeDriveRoot);
  EXPECT_EQ(ReadPosix(RootLog()), "first 12\nsecond\n");
  // The direction given to the constructor supplies the prefix, without a trailing space. The
  // space after "IN <<" and "OUT>>" comes from the text that the test streams in.
  EXPECT_EQ(ReadPosix(RootTrace()), "IN << DrvDocumentEvent\nOUT>> DrvDocumentEvent\n");
  EXPECT_EQ(GetLogFolder(kDebugLogFileName), u"C:\\DEBUG_LOG\\");
  EXPECT_EQ(GetLogFolder(kTraceLogFileName), u"C:\\DEBUG_LOG\\WIN2000\\");
}

TEST(DebugLog, ThePreConfigFlagWordIsReadAsANumber) {
  SwitchOnByPreConfig("0x10000004");
  { CLog log; }
  // The value is hexadecimal text with two bits set, 0x10000000 and 0x00000004. A reader that knew
  // only decimal would stop at the x and return 0.
  EXPECT_EQ(GetLogFlags(), kLogCallTrace | kLogDumpPrivateDevmode);
}

TEST(DebugLog, APreConfigPathIsKeptOnceSet) {
  SetLogPreConfigFile(u"C:\\a.cfg");
  // The second call must be ignored: the first path stays in force, so a later caller cannot
  // redirect the switch.
  SetLogPreConfigFile(u"C:\\b.cfg");
  EXPECT_EQ(GetLogPreConfigFile(), u"C:\\a.cfg");
}

TEST(DebugLog, ALogBeforeTheSettingsDoesNotSpendTheSwitch) {
  {
    // This log opens before any settings arrive and drops its text. It must not fix the mode as
    // off for good, or the log opened after the switch would stay silent too.
    CLog early;
    early << "dropped\n";
  }
  SwitchOnByPreConfig();
  {
    CLog log;
    log << "kept\n";
  }
  EXPECT_EQ(ReadPosix(RootLog()), "kept\n");
}

TEST(DebugLog, TheEnablerDecidesWhileItLasts) {
  constexpr std::int64_t kNow = 1700000000;
  // The first two rows are valid and must lead to the same file, with or without the trailing
  // backslash. Each other row breaks one condition: the expiry must lie strictly after the
  // present, so kNow itself already counts as expired, and neither the flags, the folder nor the
  // expiry may be zero or empty.
  const struct {
    const char* what;
    std::u16string folder;
    LONG flags;
    LONG expiry;
    bool written;
  } cases[] = {
      {"valid", u"C:\\logs", kLogCallTrace, kNow + 3600, true},
      {"folder with its backslash", u"C:\\logs\\", kLogCallTrace, kNow + 3600, true},
      {"expired", u"C:\\logs", kLogCallTrace, kNow - 1, false},
      {"expiring now", u"C:\\logs", kLogCallTrace, kNow, false},
      {"no flags", u"C:\\logs", 0, kNow + 3600, false},
      {"no folder", u"", kLogCallTrace, kNow + 3600, false},
      {"no expiry", u"C:\\logs", kLogCallTrace, 0, false},
  };
  for (const auto& c : cases) {
    // Each row starts from a reset platform layer, which is why the clock, both files and the
    // settings are set up again inside the loop.
    plat::ResetAll();
    FixClock(kNow);
    WriteWindowsFile(kEnabler, "[LOG_ENABLER]\n");
    fs::create_directories(plat::MapPath(u"C:\\logs"));
    // An enabler that opens stops the pre-configuration switch too.
    WriteWindowsFile(kPreConfig, "[Log]\nLog=1\n");
    SetLogPreConfigFile(kPreConfig);
    SetLogSettings(c.folder, c.flags, c.expiry, kEnabler);
    {
      CLog log;
      log << c.what << "\n";
    }
    const std::string file = plat::MapPath(u"C:\\logs\\DEBUG_LOG\\DEBUG_LOG.txt");
    EXPECT_EQ(ReadPosix(file), c.written ? std::string(c.what) + "\n" : "<none>") << c.what;
    EXPECT_EQ(GetLogMode(), c.written ? kLogModeEnablerFolder : kLogModeOff) << c.what;
    // The pre-configuration file says Log=1 in every row, so a folder at the drive root would mean
    // that a rejected enabler had fallen back to it.
    EXPECT_FALSE(fs::exists(plat::DriveRoot() + "/DEBUG_LOG")) << c.what;
  }
}

TEST(DebugLog, AnExpiredEnablerStopsTheLogWithoutARestart) {
  constexpr std::int64_t kNow = 1700000000;
  FixClock(kNow);
  WriteWindowsFile(kEnabler, "[LOG_ENABLER]\n");
  SetLogSettings(u"C:\\logs", kLogCallTrace, kNow + 60, kEnabler);
  {
    CLog trace(kTraceLogFileName, kTraceIn);
    trace << " one\n";
  }
  // 61000 milliseconds carry the clock one second past the expiry at kNow + 60. No new settings
  // follow, so the next log has to notice the expiry by itself.
  plat::AdvanceClock(61 * 1000);
  {
    CLog trace(kTraceLogFileName, kTraceIn);
    trace << " two\n";
  }
  EXPECT_EQ(ReadPosix(plat::MapPath(u"C:\\logs\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt")), "IN << one\n");
  EXPECT_EQ(GetLogMode(), kLogModeOff);
}

TEST(DebugLog, AFolderThatCannotBeMadeWritesNothing) {
  SwitchOnByPreConfig();
  // A file where the folder would be.
  std::ofstream(plat::DriveRoot() + "/DEBUG_LOG") << "a file";
  {
    CLog log;
    log << "dropped\n";
  }
  EXPECT_EQ(ReadPosix(plat::DriveRoot() + "/DEBUG_LOG"), "a file");
  // This is the name that results when the bare folder path and the file name are joined without a
  // separator. A failed folder must not lead to such a stray file.
  EXPECT_FALSE(fs::exists(plat::DriveRoot() + "/DEBUG_LOGDEBUG_LOG.txt"));
  EXPECT_EQ(GetLogFolder(kDebugLogFileName), u"");
}

TEST(DebugLog, AnEnablerFolderThatCannotBeMadeWritesNothingAnywhere) {
  constexpr std::int64_t kNow = 1700000000;
  FixClock(kNow);
  WriteWindowsFile(kEnabler, "[LOG_ENABLER]\n");
  const std::string locked = plat::MapPath(u"C:\\locked");
  // The outer folder exists beforehand, so the step that gets refused is making DEBUG_LOG inside
  // it.
  fs::create_directories(locked);
  ::chmod(locked.c_str(), 0555);  // read-only, for root too
  SetLogSettings(u"C:\\locked", kLogCallTrace, kNow + 60, kEnabler);
  {
    CLog log;
    log << "dropped\n";
  }
  ::chmod(locked.c_str(), 0755);
  EXPECT_FALSE(fs::exists(locked + "/DEBUG_LOG"));
  // An empty folder joined with the file name would be a relative path, and the text would then
  // land in the working directory.
  EXPECT_FALSE(fs::exists("DEBUG_LOG.txt"));
}

TEST(DebugLog, ALinkInPlaceOfTheLogFileIsNotFollowed) {
  SwitchOnByPreConfig();
  const std::string target = plat::DriveRoot() + "/elsewhere.txt";
  std::ofstream(target) << "untouched";
  fs::create_directories(plat::DriveRoot() + "/DEBUG_LOG");
  // The link sits exactly where the log would open its file. Opening it in the ordinary way would
  // append to the target and change its text.
  fs::create_symlink(target, RootLog());
  {
    CLog log;
    log << "must not reach the target\n";
  }
  EXPECT_EQ(ReadPosix(target), "untouched");
}

TEST(DebugLog, ThreadsWriteWholePieces) {
  SwitchOnByPreConfig();
  constexpr int kThreads = 4;
  constexpr int kLines = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        // Every line has a CLog of its own and is written in three pieces. A piece from another
        // thread in between would break the pattern checked below, so an open log must keep the
        // others out until it is destroyed.
        CLog log;
        log << "thread " << t;
        log << " line " << i;
        log << " end\n";
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const auto lines = Lines(ReadPosix(RootLog()));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  std::map<int, int> per_thread;
  for (const auto& line : lines) {
    int t = -1, i = -1;
    char end[8] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d %3s", &t, &i, end), 3) << line;
    EXPECT_STREQ(end, "end");
    ++per_thread[t];
  }
  // The total of 4 * 50 = 200 lines could still hide a thread that lost lines while another wrote
  // too many, so each thread is counted separately.
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(per_thread[t], kLines);
}

TEST(DebugLog, ElapsedTimeRunsFromTheOutermostInToTheOut) {
  EXPECT_EQ(TakeElapsedTime(), 0.0f);  // no frequency read yet
  FixClock(1700000000);
  { CLog in(kTraceLogFileName, kTraceIn); }
  plat::AdvanceClock(2);
  { CLog nested(kTraceLogFileName, kTraceIn); }
  plat::AdvanceClock(3);
  { CLog out(kTraceLogFileName, kTraceOut); }
  // 2 ms before the nested call and 3 ms after it make 5 ms, or 5000 microseconds. Had the nested
  // entry restarted the measurement, the result would be 3000. Taking the value also clears it, so
  // the next call returns 0.
  EXPECT_FLOAT_EQ(TakeElapsedTime(), 5000.0f);
  EXPECT_EQ(TakeElapsedTime(), 0.0f);
}

TEST(DebugLog, TheTraceWritesFixedNumbers) {
  SwitchOnByPreConfig();
  {
    CLog out(kTraceLogFileName, kTraceOut);
    out << " -> Calling Time is " << 12.5f << " microseconds.\n";
  }
  // Floats are written in fixed notation with six decimals; the default format of a stream would
  // print 12.5.
  EXPECT_EQ(ReadPosix(RootTrace()), "OUT>> -> Calling Time is 12.500000 microseconds.\n");
}

// ---------------------------------------------------------------------------
// Dumps
// ---------------------------------------------------------------------------
std::string Padded(const std::string& name, const std::string& value) {
  // Labels are filled up to 25 columns: dmCopies has 8 characters and gets 17 spaces. A name
  // longer than 25 would make the unsigned subtraction wrap round to a huge count.
  return name + std::string(25 - name.size(), ' ') + "=  " + value;
}

TEST(DebugLogDump, DmFieldsOfZeroGiveThirtyOffLines) {
  DEVMODEW dm{};
  std::ostringstream out;
  DumpDevmodeFields(out, &dm);
  const auto lines = Lines(out.str());
  // Order and spelling are part of the expected output, including forms such as dmPelsheight and
  // dmICMMetHod, so a label changed in the dump has to change here as well.
  const std::vector<std::string> labels = {"dmOrientation",
                                           "dmPaperSize",
                                           "dmPaperLength",
                                           "dmPaperWidth",
                                           "dmScale",
                                           "dmPosition",
                                           "dmNup",
                                           "dmDisplayOrientation",
                                           "dmCopies",
                                           "dmDefaultSource",
                                           "dmPrintQuality",
                                           "dmColor",
                                           "dmDuplex",
                                           "dmYResolution",
                                           "dmTTOption",
                                           "dmCollate",
                                           "dmFormName",
                                           "dmLogPixels",
                                           "dmBitsPerPel",
                                           "dmPelsWidth",
                                           "dmPelsheight",
                                           "dmDisplayFlags",
                                           "dmDisplayFrequen",
                                           "dmICMMetHod",
                                           "dmICMintent",
                                           "dmMediaType",
                                           "dmDitherType",
                                           "dmPanningWidth",
                                           "dmPanningHeight",
                                           "dmDisplayFixedOutPut"};
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[0], "<dmFields>");
  for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(lines[i + 1], Padded(labels[i], "OFF"));
}

TEST(DebugLogDump, DmFieldsShowTheirBits) {
  DEVMODEW dm{};
  dm.dmFields = DM_COPIES | 0x20000000 | DM_ORIENTATION;
  std::ostringstream out;
  DumpDevmodeFields(out, &dm);
  const auto lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[1], Padded("dmOrientation", "ON"));
  EXPECT_EQ(lines[9], Padded("dmCopies", "ON"));
  EXPECT_EQ(lines[30], Padded("dmDisplayFixedOutPut", "ON"));
  // Three of the 30 fields are on, which leaves 27 lines ending in OFF. The heading does not end
  // that way and is not counted.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.ends_with("OFF"); }), 27);
}

TEST(DebugLogDump, PublicDevmodeInFieldOrder) {
  DEVMODEW dm{};
  const std::u16string name = u"QV \u30d7\u30ea\u30f3\u30bf";  // "QV プリンタ"
  // The extra unit copies the terminator as well: seven characters and the zero make 16 bytes.
  std::memcpy(dm.dmDeviceName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  // A form name that fills its field without a terminator.
  for (int i = 0; i < CCHFORMNAME; ++i) dm.dmFormName[i] = u'A';
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmOrientation = 2;
  dm.dmPaperSize = -1;
  dm.dmCopies = 3;
  dm.dmNup = 1;
  // This is above 2147483647, so printing the field as a signed 32-bit number would show a
  // negative value. dmPaperSize is the opposite case and must keep its sign.
  dm.dmPanningHeight = 4000000000u;
  std::ostringstream out;
  DumpPublicDevmode(out, &dm);
  const auto lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 35u);
  EXPECT_EQ(lines[0], "<PublicDevmode>");
  EXPECT_EQ(lines[1], Padded("dmDeviceName", "QV \xe3\x83\x97\xe3\x83\xaa\xe3\x83\xb3\xe3\x82\xbf"));
  EXPECT_EQ(lines[4], Padded("dmSize", std::to_string(sizeof(DEVMODEW))));
  EXPECT_EQ(lines[7], Padded("dmOrientation", "2"));
  EXPECT_EQ(lines[8], Padded("dmPaperSize", "-1"));
  EXPECT_EQ(lines[12], Padded("dmCopies", "3"));
  // The form name has no terminator, so the dump must stop at the field's length instead of
  // running on into the next fields.
  EXPECT_EQ(lines[20], Padded("dmFormName", std::string(CCHFORMNAME, 'A')));
  // dmDisplayFlags shares its storage with dmNup in DEVMODEW, so the 1 stored in dmNup shows up
  // here.
  EXPECT_EQ(lines[25], Padded("dmDisplayFlags", "1"));
  EXPECT_EQ(lines[34], Padded("dmPanningHeight", "4000000000"));
}

TEST(DebugLogDump, ThroughALogIntoItsFile) {
  SwitchOnByPreConfig();
  DEVMODEW dm{};
  {
    CLog log;
    DumpDevmodeFields(log, &dm);
  }
  const auto lines = Lines(ReadPosix(RootLog()));
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[30], Padded("dmDisplayFixedOutPut", "OFF"));
}

}  // namespace
}  // namespace Qvpf
