/*
 * Exercises the logger from the manager down to the written line. The manager finds or creates
 * channels, groups and sinks by name; a channel whose level mask admits a message formats it and
 * passes the line to its sinks, and a group such as "All" hands its settings on to its members.
 * The tests share one manager and expect its defaults at the start, so its state has to be reset
 * between them. Sinks that capture lines, standard output and real files show what was written.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "platform/paths.h"
#include "prnmgr/core/pmc_log_impl.h"
#include "prnmgr_test_util.h"

namespace {

using prnmgr_test::CaptureSink;

IPmcLogManager* Manager() { return pmc_log_manager(nullptr); }

// A folder of its own for each test's files.
class LogFileTest : public testing::Test {
 protected:
  // The process id and test name keep parallel runs apart. The folder is removed first in case an
  // earlier process with the same id left one.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("qv-prnmgr-log-" + std::to_string(getpid()) + "-" +
                                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static std::uintmax_t Size(const std::string& p) { return std::filesystem::file_size(p); }

  std::filesystem::path dir_;
};

TEST(PmcComponent, QueryByIdentifier) {
  IPmcLogChannel* channel = Manager()->get_channel("plain", nullptr);
  // A non-null start value shows that a failed query clears the output.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(channel->query_interface("AA6E3A7A-4A81-45FA-95E0-2ABD5E1A0847", &out), -4);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(channel->query_interface(PMC_IID_COMPONENT, nullptr), -2);
  EXPECT_EQ(channel->query_interface(nullptr, &out), -2);
  // The whole identifier has to match: one extra character or only the first group of digits is
  // refused.
  EXPECT_EQ(channel->query_interface("aa6e3a7a-4a81-45fa-95e0-2abd5e1a0847x", &out), -4);
  EXPECT_EQ(channel->query_interface("aa6e3a7a", &out), -4);
  EXPECT_EQ(channel->query_interface(PMC_IID_LOG_CHANNEL, &out), 0);
  EXPECT_EQ(out, static_cast<IPmcLogChannel*>(channel));
  EXPECT_EQ(channel->query_interface_2(PMC_IID_LOG_CHANNEL_OBJ, &out), 0);
  EXPECT_EQ(channel->reserved(), -5);

  // A plain channel is no group; the null channel answers the group interface.
  EXPECT_EQ(channel->query_interface(PMC_IID_LOG_GROUP, &out), -4);
  int status = 0;
  IPmcLogChannel* null_channel = Manager()->get_channel(nullptr, &status);
  EXPECT_EQ(status, -2);
  EXPECT_STREQ(null_channel->name(), "null_session");
  EXPECT_EQ(null_channel->query_interface(PMC_IID_LOG_GROUP, &out), 0);
  EXPECT_NE(out, nullptr);
  EXPECT_EQ(null_channel->query_interface(PMC_IID_LOG_CHANNEL_OBJ, &out), -4);
}

// A group object has a group part and a channel part. A query returns void*, which must be cast
// back to the type that the identifier stands for, so the channel part is queried for and not cast
// from the group pointer.
TEST(PmcComponent, GroupObjectIsTheGroupInterfaceAndItsChannelPartAnswersTheChannelObject) {
  IPmcLogChannel* all = Manager()->get_channel("All", nullptr);
  void* group = nullptr;
  void* object = nullptr;
  void* channel_part = nullptr;
  ASSERT_EQ(all->query_interface(PMC_IID_LOG_GROUP, &group), 0);
  ASSERT_EQ(all->query_interface(PMC_IID_LOG_GROUP_OBJ, &object), 0);
  EXPECT_EQ(group, object);
  ASSERT_EQ(all->query_interface(PMC_IID_LOG_CHANNEL_OBJ, &channel_part), 0);
  EXPECT_STREQ(static_cast<CPmcLogChannel*>(channel_part)->name(), "All");
}

TEST(PmcLog, NothingIsWrittenByDefault) {
  testing::internal::CaptureStdout();
  // A message that the level mask drops counts as success, so the result is 0 and not an error.
  EXPECT_EQ(pmc_log_output("KTD", PMC_LOG_ERROR, "x"), 0);
  EXPECT_EQ(pmc_log_output("KTD", PMC_LOG_ALL, "%d", 5), 0);
  pmc_log_snmp().channel()->log(PMC_LOG_ERROR, "snmp line");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // The channel now exists and is a member of "All", with the defaults.
  IPmcLogChannel* ktd = Manager()->get_channel("KTD", nullptr);
  EXPECT_STREQ(ktd->name(), "KTD");
  EXPECT_EQ(ktd->level_mask(), 0u);
  EXPECT_EQ(ktd->format(), 7u);
  EXPECT_EQ(ktd->radix(), 10);
  void* group = nullptr;
  Manager()->get_channel("All", nullptr)->query_interface(PMC_IID_LOG_GROUP_OBJ, &group);
  EXPECT_GE(static_cast<CPmcLogGroup*>(static_cast<IPmcLogGroup*>(group))->member_count(), 2u);
}

TEST(PmcLog, AllReachesExistingAndNewChannels) {
  IPmcLogChannel* existing = Manager()->get_channel("socket", nullptr);
  IPmcLogChannel* all = Manager()->get_channel("All", nullptr);
  // "All" passes the mask and the sink to "socket", which exists already, and to "snmp", which may
  // first appear at the log call below.
  all->set_level_mask(PMC_LOG_ALL);
  IPmcLogSink* out = Manager()->get_or_create_sink("stdout", "out");
  ASSERT_STREQ(out->kind(), "stdout");
  ASSERT_EQ(all->add_sink(out), 0);

  testing::internal::CaptureStdout();
  existing->log(PMC_LOG_WARN, "old %s", "channel");
  pmc_log_output("snmp", PMC_LOG_ERROR, "new %d", 42);
  std::string text = testing::internal::GetCapturedStdout();

  // Process and thread ids are right-aligned in eight columns and the channel name is padded to
  // sixteen.
  std::regex line(
      "\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}:\\d{3}, [ \\d]{8}, [ \\d]{8}, snmp            , Error, new 42\n");
  EXPECT_TRUE(std::regex_search(text, line)) << text;
  EXPECT_NE(text.find("socket          , Warn , old channel\n"), std::string::npos) << text;
  std::string pid = std::to_string(getpid());
  // Process 1234 is expected as four spaces, then "1234, ".
  EXPECT_NE(text.find(std::string(8 - pid.size(), ' ') + pid + ", "), std::string::npos);
}

TEST(PmcLog, ModuleChannelLinesAndTraceScopes) {
  CaptureSink sink;
  IPmcLogChannel* socket = pmc_log_socket().channel();
  socket->set_level_mask(PMC_LOG_ALL);
  socket->set_format(0);
  socket->add_sink(&sink);
  pmc_log_socket().log(PMC_LOG_WARN, "port %d of %s", 161, "10.0.0.1");
  {
    // The scope logs "enter" when constructed and "exit" when destroyed, so the braces make the
    // exit line appear before the count is checked.
    CPmcTraceScope trace(pmc_log_socket(), "Socket::open");
    pmc_log_socket().log(PMC_LOG_DEBUG, "inside");
  }
  ASSERT_EQ(sink.lines.size(), 4u);
  // Format 0 blanks the time, process and thread columns but keeps their widths, so later columns
  // stay at the same offset.
  const std::string head = std::string(23, ' ') + ", " + std::string(8, ' ') + ", " + std::string(8, ' ') + ", ";
  EXPECT_EQ(sink.lines[0], head + "socket          , Warn , port 161 of 10.0.0.1");
  EXPECT_EQ(sink.lines[1], head + "socket          , Trace, [Socket::open] enter.");
  EXPECT_EQ(sink.lines[2], head + "socket          , Debug, inside");
  EXPECT_EQ(sink.lines[3], head + "socket          , Trace, [Socket::open] exit.");
  // The "snmp" channel is another one: nothing of it reaches the sink.
  pmc_log_snmp().log(PMC_LOG_ERROR, "elsewhere");
  EXPECT_EQ(sink.lines.size(), 4u);
}

TEST(PmcLog, LineLayout) {
  CaptureSink sink;
  IPmcLogChannel* ch = Manager()->get_channel("a-channel-name-of-20", nullptr);
  ch->set_level_mask(PMC_LOG_ALL);
  ch->add_sink(&sink);
  ch->add_sink(&sink);  // attached once
  ch->set_format(0);
  ch->log(PMC_LOG_INFO, "hello");
  ASSERT_EQ(sink.lines.size(), 1u);
  // The 20-character name is cut to the sixteen of its column.
  EXPECT_EQ(sink.lines[0], std::string(23, ' ') + ", " + std::string(8, ' ') + ", " + std::string(8, ' ') +
                               ", a-channel-name-o, Info , hello");

  struct Case {
    std::uint32_t level;
    const char* word;
  } cases[] = {{1, "Error, "},  {2, "Warn , "},  {4, "Info , "}, {8, "Debug, "},
               {16, "Trace, "}, {31, "All  , "}, {3, ""}};
  // The level word starts at offset 63: 23 + 2 for the time, 8 + 2 for each id and 16 + 2 for the
  // name. Level 3 combines two bits and has no word of its own, yet the line is still written.
  for (const Case& c : cases) {
    sink.lines.clear();
    ch->log(c.level, "m");
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].substr(63), std::string(c.word) + "m") << c.level;
  }
  sink.lines.clear();
  // 32 is a bit that the mask lacks, so no line is made.
  ch->log(32, "dropped");
  EXPECT_TRUE(sink.lines.empty());

  // Indent 2 puts eight spaces before the text, and a null message is replaced by a fixed
  // sentence.
  ch->set_indent(2);
  ch->log(PMC_LOG_DEBUG, nullptr);
  EXPECT_EQ(sink.lines.back().substr(63), "Debug,         (client was about to output null message...)");

  ch->set_format(PMC_LOG_FORMAT_PROCESS | PMC_LOG_FORMAT_THREAD);
  // A refused radix leaves the old one in force.
  EXPECT_EQ(ch->set_radix(8), -2);
  EXPECT_EQ(ch->radix(), 10);
  EXPECT_EQ(ch->set_radix(16), 0);
  ch->log(PMC_LOG_DEBUG, "hex");
  char pid[16];
  std::snprintf(pid, sizeof pid, "%08X", static_cast<unsigned>(getpid()));
  // The process id follows the 23 time columns and their separator. In radix 16 it is padded with
  // zeros, so 4660 reads "00001234".
  EXPECT_EQ(sink.lines.back().substr(25, 8), pid);
}

TEST(PmcLog, LongMessageIsCutAtTheBufferEnd) {
  CaptureSink sink;
  IPmcLogChannel* ch = Manager()->get_channel("long", nullptr);
  ch->set_level_mask(PMC_LOG_ERROR);
  ch->add_sink(&sink);
  std::string message(3000, 'z');
  ch->log(PMC_LOG_ERROR, "%s", message.c_str());
  ASSERT_EQ(sink.lines.size(), 1u);
  // The limit covers the whole line: the columns take 63 characters and "Error, " seven, which
  // leaves 954 of the 3000.
  EXPECT_EQ(sink.lines[0].size(), 1024u);
}

TEST(PmcLog, EverySinkIsTriedAndTheLastFailureReported) {
  CaptureSink a("a"), b("b"), c("c");
  a.result = -7;
  b.result = -10;
  IPmcLogChannel* ch = Manager()->get_channel("multi", nullptr);
  ch->set_level_mask(PMC_LOG_ERROR);
  ch->add_sink(&a);
  ch->add_sink(&b);
  ch->add_sink(&c);
  // The failure of a does not stop b and c, and the later success of c does not hide the -10 from
  // b.
  EXPECT_EQ(ch->log(PMC_LOG_ERROR, "x"), -10);
  EXPECT_EQ(a.lines.size() + b.lines.size() + c.lines.size(), 3u);
}

// The lookups fail in different ways: a plain channel gives null and -1, an unknown name null and
// -6, but a null name gives a usable object with -2.
TEST(PmcLog, GroupsAndLookups) {
  int status = 1;
  EXPECT_NE(Manager()->get_group("All", &status), nullptr);
  EXPECT_EQ(status, 0);
  Manager()->get_channel("plain", nullptr);
  EXPECT_EQ(Manager()->get_group("plain", &status), nullptr);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(Manager()->get_group_2("absent", &status), nullptr);
  EXPECT_EQ(status, -6);
  EXPECT_NE(Manager()->get_group(nullptr, &status), nullptr);
  EXPECT_EQ(status, -2);

  // Logging to the group itself gives -6; it serves to set up its members.
  EXPECT_EQ(Manager()->get_channel("All", nullptr)->log(PMC_LOG_ERROR, "x"), -6);

  IPmcLogGroup* all = Manager()->get_group("All", nullptr);
  IPmcLogChannel* plain = Manager()->get_channel("plain", nullptr);
  EXPECT_EQ(all->remove_member(plain), plain);
  EXPECT_EQ(all->remove_member(plain), nullptr);
  Manager()->get_channel("All", nullptr)->set_level_mask(PMC_LOG_ALL);
  EXPECT_EQ(plain->level_mask(), 0u);  // no member any more
  // The group remembers its mask and gives it to a channel created later.
  EXPECT_EQ(Manager()->get_channel("other", nullptr)->level_mask(), PMC_LOG_ALL);

  // A group passes any radix on; each member keeps only 10 and 16.
  IPmcLogChannel* all_channel = Manager()->get_channel("All", nullptr);
  EXPECT_EQ(all_channel->set_radix(8), 0);
  // The group stores 8 and reports success although its member refuses the value, so the two can
  // differ.
  EXPECT_EQ(all_channel->radix(), 8);
  EXPECT_EQ(Manager()->get_channel("other", nullptr)->radix(), 10);
}

TEST(PmcLog, SinksByNameAndKind) {
  IPmcLogSink* out = Manager()->get_or_create_sink("stdout", "shared");
  EXPECT_EQ(Manager()->get_or_create_sink("stdout", "shared"), out);
  // The name already belongs to a "stdout" sink, so asking for another kind gives the null file
  // sink and not the existing one.
  IPmcLogSink* wrong = Manager()->get_or_create_sink("file", "shared");
  EXPECT_STREQ(wrong->kind(), "null_file");
  EXPECT_STREQ(Manager()->get_or_create_sink(nullptr, "x")->kind(), "null_standard");
  EXPECT_STREQ(Manager()->get_or_create_sink("file", nullptr)->kind(), "null_file");
  // An unknown kind gives a real null pointer, unlike the missing names above, so this result has
  // to be checked.
  EXPECT_EQ(Manager()->get_or_create_sink("nosuchkind", "x"), nullptr);
  int status = 1;
  EXPECT_EQ(Manager()->find_sink("shared", &status), out);
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(Manager()->find_sink("absent", &status)->kind(), "null_standard");
  EXPECT_STREQ(Manager()->find_sink(nullptr, &status)->kind(), "null_standard");
  EXPECT_EQ(status, -2);
  void* fs = nullptr;
  // The null file sink answers the file interface too, so code that sets a path on it needs no
  // special case.
  EXPECT_EQ(wrong->query_interface(PMC_IID_LOG_FILE_SINK, &fs), 0);
  EXPECT_EQ(out->query_interface(PMC_IID_LOG_FILE_SINK, &fs), -4);
}

TEST(PmcLog, ResetForgetsChannelsAndSinks) {
  IPmcLogChannel* all = Manager()->get_channel("All", nullptr);
  all->set_level_mask(PMC_LOG_ALL);
  all->add_sink(Manager()->get_or_create_sink("stdout", "out"));
  Manager()->get_channel("gone", nullptr);
  pmc_log_reset();
  testing::internal::CaptureStdout();
  pmc_log_output("gone", PMC_LOG_ERROR, "x");
  pmc_log_snmp().channel()->log(PMC_LOG_ERROR, "y");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The pointer taken before the reset still works and shows the default mask.
  EXPECT_EQ(all->level_mask(), 0u);
}

TEST_F(LogFileTest, FileSinkRotatesToBak) {
  IPmcLogSink* sink = Manager()->get_or_create_sink("file", "file");
  void* raw = nullptr;
  ASSERT_EQ(sink->query_interface(PMC_IID_LOG_FILE_SINK, &raw), 0);
  IPmcLogFileSink* file = static_cast<IPmcLogFileSink*>(raw);
  std::string path = Path("trace.log");
  EXPECT_EQ(file->set_path(nullptr), -2);
  ASSERT_EQ(file->set_path(path.c_str()), 0);
  EXPECT_TRUE(file->set_max_size(100));

  std::string line60(60, 'a');
  EXPECT_EQ(sink->write_line(line60.c_str()), 0);
  // Each line gains CR and LF, so 60 characters take 62 bytes. A second line would make 124, over
  // the limit of 100, so the file is moved to .bak first.
  EXPECT_EQ(Size(path), 62u);
  EXPECT_EQ(sink->write_line(std::string(60, 'b').c_str()), 0);
  ASSERT_TRUE(std::filesystem::exists(path + ".bak"));
  EXPECT_EQ(Size(path + ".bak"), 62u);
  EXPECT_EQ(Size(path), 62u);
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, std::string(60, 'b') + "\r\n");

  // 99 characters and the line end make 101 bytes, which no empty file could take either. The line
  // is refused and neither file changes.
  EXPECT_EQ(sink->write_line(std::string(99, 'c').c_str()), -7);
  EXPECT_EQ(Size(path), 62u);
  // A third rotation replaces the old backup.
  EXPECT_EQ(sink->write_line(std::string(60, 'd').c_str()), 0);
  std::ifstream bak(path + ".bak", std::ios::binary);
  std::string backup((std::istreambuf_iterator<char>(bak)), std::istreambuf_iterator<char>());
  EXPECT_EQ(backup, std::string(60, 'b') + "\r\n");
}

TEST_F(LogFileTest, FileSinkStartsFromTheSizeOfAnExistingFile) {
  std::string path = Path("existing.log");
  std::ofstream(path, std::ios::binary) << std::string(50, 'x');
  // The cast to CPmcFileSink holds only because "existing" is a new name; one taken by another
  // kind would give a null file sink.
  IPmcLogFileSink* file =
      static_cast<IPmcLogFileSink*>(static_cast<CPmcFileSink*>(Manager()->get_or_create_sink("file", "existing")));
  file->set_path(path.c_str());
  file->set_max_size(100);
  EXPECT_EQ(file->write_line(std::string(60, 'y').c_str()), 0);  // 50 + 62 > 100: rotated first
  EXPECT_EQ(Size(path + ".bak"), 50u);
  EXPECT_EQ(Size(path), 62u);
}

TEST_F(LogFileTest, FileSinkInAMissingFolderFailsEveryWrite) {
  IPmcLogSink* sink = Manager()->get_or_create_sink("file", "missing");
  static_cast<CPmcFileSink*>(sink)->set_path(Path("no/such/folder/x.log").c_str());
  // The sink does not create folders. The second write gives the same error, so the first failure
  // is not forgotten.
  EXPECT_EQ(sink->write_line("a"), -10);
  EXPECT_EQ(sink->write_line("b"), -10);
}

TEST_F(LogFileTest, ChannelWritesThroughTheFileSink) {
  IPmcLogSink* sink = Manager()->get_or_create_sink("file", "chan");
  std::string path = Path("chan.log");
  static_cast<CPmcFileSink*>(sink)->set_path(path.c_str());
  // The sink is attached as the channel is made, so no add_sink is needed.
  IPmcLogChannel* ch = Manager()->get_or_create_channel("filed", sink, nullptr);
  ch->set_level_mask(PMC_LOG_ERROR);
  ch->set_format(0);
  EXPECT_EQ(ch->log(PMC_LOG_ERROR, "to file"), 0);
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // "Error, " and "to file" have seven characters each and the line end two, which makes 16. The
  // file is read without closing the sink, so the line must be on disk once log returns.
  EXPECT_EQ(content.substr(content.size() - 16), "Error, to file\r\n");
}

TEST(PmcLogFile, WindowsPathsGoThroughThePathMapper) {
  IPmcLogSink* sink = Manager()->get_or_create_sink("file", "windows");
  static_cast<CPmcFileSink*>(sink)->set_path("C:\\qvprnmgr.log");
  EXPECT_EQ(sink->write_line("mapped"), 0);
  std::string posix = plat::MapPath(std::string_view("C:\\qvprnmgr.log"));
  // Six characters of "mapped" and the two of the line end.
  EXPECT_EQ(std::filesystem::file_size(posix), 8u);
  pmc_log_reset();  // closes the file before the drive root goes
  std::filesystem::remove(posix);
}

// Offers one key, spelled "ExtentionName" as the factory looks it up, and none when the path is
// null. It keeps the caller's pointer, so the string must outlive it.
class FileOptions : public IPmcLogSinkOptions {
 public:
  explicit FileOptions(const char* path) : path_(path) {}
  bool has_key(const char* key) const override { return path_ != nullptr && std::string(key) == "ExtentionName"; }
  const char* value(const char*) const override { return path_; }

 private:
  const char* path_;
};

TEST_F(LogFileTest, FileFactoryTakesThePathFromItsOptions) {
  CPmcFileSinkFactory factory;
  std::string path = Path("opt.log");
  FileOptions with(path.c_str());
  // Made by the factory directly and not through the manager, so the test releases it itself.
  IPmcLogSink* sink = factory.create("opt", &with);
  ASSERT_STREQ(sink->kind(), "file");
  EXPECT_EQ(sink->write_line("x"), 0);
  EXPECT_TRUE(std::filesystem::exists(path));
  sink->release();
  FileOptions without(nullptr);
  // Without a path the factory still returns an object, the null file sink.
  EXPECT_STREQ(factory.create("opt", &without)->kind(), "null_file");
  EXPECT_STREQ(factory.create(nullptr, nullptr)->kind(), "null_file");
}

}  // namespace
