// The command-line host's printer sub-commands (discover, status, jobs) on
// the fixture printer: what they print of what the API returns, and where
// they send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_test_util.h"

#ifndef QV_HOST_PROGRAM
#error "QV_HOST_PROGRAM (the command-line host) must be defined"
#endif

namespace {

using namespace prnmgr_test;

std::string Host(const std::vector<std::string>& arguments, int* status) {
  return RunCommand(QV_HOST_PROGRAM, arguments, status);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(QvhostPrinterCommands, DiscoverListsThePrinterAtTheDefaultAddress) {
  QV_REQUIRE_PRINTER();
  int status = -1;
  std::string out = Host({"discover", "--timeout", "300"}, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Contains(out, "searching 127.0.0.1 (1 of 1) ...")) << out;
  EXPECT_TRUE(Contains(out, "127.0.0.1")) << out;
  EXPECT_TRUE(Contains(out, "Torvane Lumora R4405 Printer     1.3.6.1.4.1.32473.1.11.93.1.39.4.1")) << out;
  EXPECT_TRUE(Contains(out, "1 printer found at 1 address\n")) << out;
}

TEST(QvhostPrinterCommands, DiscoverAsksEveryAddressOfARangeAndNoOther) {
  QV_REQUIRE_PRINTER();
  FixturePrinter r4410("127.0.0.3");
  FixturePrinter outside("127.0.0.5");
  ASSERT_TRUE(r4410.ok()) << r4410.error();
  ASSERT_TRUE(outside.ok()) << outside.error();
  r4410.Put("1.3.6.1.2.1.1.2.0", "objectid", std::string(kR4410) + ".1");
  int status = -1;
  std::string out = Host({"discover", "127.0.0.1-4", "--timeout", "200"}, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Contains(out, "searching 127.0.0.4 (4 of 4) ...")) << out;
  EXPECT_TRUE(Contains(out, "Torvane Lumora R4410 Printer     1.3.6.1.4.1.32473.1.11.93.1.39.4.2.1")) << out;
  EXPECT_TRUE(Contains(out, "2 printers found at 4 addresses\n")) << out;
  EXPECT_EQ(r4410.requests().size(), 1u);
  EXPECT_TRUE(outside.requests().empty());

  out = Host({"discover", "127.0.0.10-127.0.1.10"}, &status);
  EXPECT_EQ(status, 2) << out;
  out = Host({"discover", "--protocol", "4"}, &status);
  EXPECT_EQ(status, 2) << out;
}

TEST(QvhostPrinterCommands, StatusPrintsTheOptionsAndTables) {
  QV_REQUIRE_PRINTER();
  int status = -1;
  std::string out = Host({"status"}, &status);
  EXPECT_EQ(status, 0) << out;
  for (const char* line : {"Printer 127.0.0.1\n", "  system name         lumora-r4405\n",
                           "  controller          Printer Controller v1.20.3 - Processor (1.20.3)\n",
                           "  memory              512 MB (524288 KB)\n",
                           "  input tray 1: Cassette 1, size 25 direction 3, 500 sheets, 70%\n",
                           "Printer status 3, error state 00 80 00 00\n", "Storage (3)\n", "Devices (8)\n",
                           "Toners (3)\n", "  2: Magenta toner, 5 of 100 (unit 13)\n", "Alerts (2)\n"})
    EXPECT_TRUE(Contains(out, line)) << line << "\n" << out;

  out = Host({"status", "::1"}, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Contains(out, "Printer ::1\n")) << out;
}

TEST(QvhostPrinterCommands, JobsListsTheJobTables) {
  QV_REQUIRE_PRINTER();
  int status = -1;
  std::string out = Host({"jobs"}, &status);
  EXPECT_EQ(status, 0) << out;
  for (const char* line : {"Printer 127.0.0.1, character set 106\n", "Jobs (3)\n", "  abc: report.pdf\n",
                           "    texts \"Print\" \"Guest\" \"Completed\"\n",
                           "    times 2024-05-01 00:00:07, 2024-05-01 00:00:05, 2024-05-01 00:01:30\n",
                           "  LONGJOBI: quarterly figures.xlsx\n"})
    EXPECT_TRUE(Contains(out, line)) << line << "\n" << out;
  out = Host({"jobs", "--kind", "2"}, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Contains(out, "Jobs (1)\n  J0000012: scan-0012.tif\n")) << out;
  out = Host({"jobs", "--kind", "3"}, &status);
  EXPECT_EQ(status, 2) << out;
}

}  // namespace
