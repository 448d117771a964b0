// The command-line host's printer sub-commands (discover, status, jobs) on
// the fixture printer: what they print of what the API returns, where they
// send, how many addresses a discovery asks at a time, and SNMPv3 with its
// pass phrases from the environment or a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_test_util.h"
#include "forged_digest.h"

#ifndef QV_HOST_PROGRAM
#error "QV_HOST_PROGRAM (the command-line host) must be defined"
#endif

namespace {

using namespace prnmgr_test;

// Callers search the returned text for results and for error messages alike, and set *status to -1
// beforehand, so an exit code that was never filled in fails their check too.
std::string Host(const std::vector<std::string>& arguments, int* status) {
  return RunCommand(QV_HOST_PROGRAM, arguments, status);
}

// The host with variables added to its environment ("NAME=value").
std::string HostWith(const std::vector<std::string>& variables, const std::vector<std::string>& arguments,
                     int* status) {
  // The order matters: env takes the leading NAME=value words as variables and the first other
  // word as the program, so the variables come first, then the host, then its arguments. They
  // reach that one run only and leave the test's own environment as it was.
  std::vector<std::string> all = variables;
  all.push_back(QV_HOST_PROGRAM);
  all.insert(all.end(), arguments.begin(), arguments.end());
  return RunCommand("env", all, status);
}

// A file of the test's own with the text; removed with the object.
class TextFile {
 public:
  explicit TextFile(const std::string& text) {
    // An array and not a pointer to the literal, because mkstemp writes the chosen name over the
    // X's in place.
    char name[] = "/tmp/qvhost-phrase-XXXXXX";
    int fd = ::mkstemp(name);
    // Only the name is needed from here on; the file stays in existence, empty, for the stream
    // below to open again.
    if (fd >= 0) ::close(fd);
    path_ = name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // host can read the whole text once the constructor returns.
    std::ofstream(path_) << text;
  }
  ~TextFile() { ::unlink(path_.c_str()); }
  // A copy would remove the same path a second time, and the first of the two to go would take the
  // file from the other.
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(QvhostPrinterCommands, DiscoverListsThePrinterAtTheDefaultAddress) {
  QV_REQUIRE_PRINTER();
  int status = -1;
  std::string out = Host({"discover", "--timeout", "1.5"}, &status);
  EXPECT_EQ(status, 0) << out;
  // Its output is no terminal: no progress frames.
  EXPECT_FALSE(Contains(out, "searching")) << out;
  // A carriage return would show that a line is being redrawn in place, even if its wording had
  // changed.
  EXPECT_FALSE(Contains(out, "\r")) << out;
  EXPECT_TRUE(Contains(out, "127.0.0.1")) << out;
  // The run of spaces between the model and the object identifier is part of the match, so a
  // change of the column layout fails here.
  EXPECT_TRUE(Contains(out, "Torvane Lumora R4405 Printer     1.3.6.1.4.1.32473.1.11.93.1.39.4.1")) << out;
  // The newline closes the match right after the singular "address"; "1 addresses" would not pass.
  EXPECT_TRUE(Contains(out, "1 printer found at 1 address\n")) << out;
}

TEST(QvhostPrinterCommands, DiscoverAsksEveryAddressOfARangeAndNoOther) {
  QV_REQUIRE_PRINTER();
  FixturePrinter r4410("127.0.0.3");
  FixturePrinter outside("127.0.0.5");
  ASSERT_TRUE(r4410.ok()) << r4410.error();
  ASSERT_TRUE(outside.ok()) << outside.error();
  // Gives this printer another sysObjectID, so that the two found differ in model. The identifier
  // has a further ".1" behind the model's own, and the output must still name the model and print
  // the identifier in full.
  r4410.Put("1.3.6.1.2.1.1.2.0", "objectid", std::string(kR4410) + ".1");
  int status = -1;
  std::string out = Host({"discover", "127.0.0.1-4", "--timeout", "1.5"}, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_FALSE(Contains(out, "searching")) << out;
  EXPECT_TRUE(Contains(out, "Torvane Lumora R4410 Printer     1.3.6.1.4.1.32473.1.11.93.1.39.4.2.1")) << out;
  EXPECT_TRUE(Contains(out, "2 printers found at 4 addresses\n")) << out;
  // Exactly one request: the discovery neither repeats itself within its time-out nor follows up
  // with other queries to a printer it has found.
  EXPECT_EQ(r4410.requests().size(), 1u);
  EXPECT_TRUE(outside.requests().empty());

  out = Host({"discover", "127.0.0.10-127.0.1.10"}, &status);
  EXPECT_EQ(status, 2) << out;
  out = Host({"discover", "--protocol", "4"}, &status);
  EXPECT_EQ(status, 2) << out;
}

// The addresses of a range are asked in parallel, at most 32 at a time: the
// first 32 requests leave together, the 33rd only when a discovery has
// ended (a discovery listens for its whole time-out).
TEST(QvhostPrinterCommands, DiscoverAsksAtMost32AddressesAtATime) {
  QV_REQUIRE_PRIVATE_NETWORK();
  std::vector<std::string> addresses;
  // Eight addresses more than may be asked at a time, so a second batch has to wait.
  for (int i = 1; i <= 40; ++i) addresses.push_back("127.0.1." + std::to_string(i));
  ScriptedPeer peer(addresses, 161);  // never answers
  ASSERT_TRUE(peer.ok()) << peer.error();
  std::mutex mutex;
  std::vector<std::chrono::steady_clock::time_point> arrivals;
  // Notes when each request comes and returns no reply, so no discovery has an answer to work
  // with. The clock is read under the lock, which keeps the arrivals in ascending order; the same
  // lock guards the vector when the test body reads it.
  peer.set_handler([&](const PeerDatagram&, int) {
    std::lock_guard<std::mutex> lock(mutex);
    arrivals.push_back(std::chrono::steady_clock::now());
    return std::vector<PeerReply>{};
  });
  // The option below gets whole seconds from an integer division, 3000 / 1000 = 3, so keep this a
  // multiple of 1000; 1500 would be passed on as 1 and the limits further down would no longer
  // fit.
  const int timeout_ms = 3000;
  int status = -1;
  std::string out = Host({"discover", "127.0.1.1-40", "--timeout", std::to_string(timeout_ms / 1000)}, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Contains(out, "0 printers found at 40 addresses\n")) << out;
  std::vector<PeerDatagram> got = peer.received();
  ASSERT_EQ(got.size(), 40u);
  std::vector<int> sockets;
  for (const PeerDatagram& d : got) sockets.push_back(d.socket_index);
  std::sort(sockets.begin(), sockets.end());
  // std::unique returns the end only if the sorted list holds no duplicate. Together with the
  // count of 40 this means that each of the 40 sockets got one request.
  EXPECT_EQ(std::unique(sockets.begin(), sockets.end()), sockets.end());  // each address once
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(arrivals.size(), 40u);
  // Milliseconds from the first request to the one at index i, counted from 0: index 31 is the
  // 32nd request and index 32 the 33rd.
  auto since_first = [&](std::size_t i) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(arrivals[i] - arrivals[0]).count();
  };
  // The limit is 3000 * 2 / 3 = 2000 ms. The first batch should come almost at once and the 33rd
  // request after about 3000 ms, so a slow machine has some two seconds to spare on the one side
  // and one on the other.
  EXPECT_LT(since_first(31), timeout_ms * 2 / 3) << "the first 32 addresses were not asked together";
  EXPECT_GE(since_first(32), timeout_ms * 2 / 3) << "more than 32 addresses were asked at a time";
}

TEST(QvhostPrinterCommands, StatusPrintsTheOptionsAndTables) {
  QV_REQUIRE_PRINTER();
  int status = -1;
  // No address is given, so the heading checked below also shows that status falls back to
  // 127.0.0.1.
  std::string out = Host({"status"}, &status);
  EXPECT_EQ(status, 0) << out;
  // Each text is looked for on its own, so neither the order of the sections nor the lines between
  // them are fixed here. Leading spaces and the final newline do count. The memory line shows one
  // value in two units: 524288 KB / 1024 = 512 MB.
  for (const char* line : {"Printer 127.0.0.1\n", "  system name         lumora-r4405\n",
                           "  controller          Printer Controller v1.20.3 - Processor (1.20.3)\n",
                           "  memory              512 MB (524288 KB)\n",
                           "  input tray 1: Cassette 1, size 25 direction 3, 500 sheets, 70%\n",
                           "Printer status 3, error state 00 80 00 00\n", "Storage (3)\n", "Devices (8)\n",
                           "Toners (3)\n", "  2: Magenta toner, 5 of 100 (unit 13)\n", "Alerts (2)\n"})
    EXPECT_TRUE(Contains(out, line)) << line << "\n" << out;

  // An IPv6 address without a port needs no brackets, and the heading repeats it as it was typed.
  out = Host({"status", "::1"}, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Contains(out, "Printer ::1\n")) << out;
}

TEST(QvhostPrinterCommands, JobsListsTheJobTables) {
  QV_REQUIRE_PRINTER();
  int status = -1;
  std::string out = Host({"jobs"}, &status);
  EXPECT_EQ(status, 0) << out;
  // As for status, the lines are looked for one by one; a job is a heading with its id and name,
  // followed by indented lines of texts and times.
  for (const char* line : {"Printer 127.0.0.1, character set 106\n", "Jobs (3)\n", "  abc: report.pdf\n",
                           "    texts \"Print\" \"Guest\" \"Completed\"\n",
                           "    times 2024-05-01 00:00:07, 2024-05-01 00:00:05, 2024-05-01 00:01:30\n",
                           "  LONGJOBI: quarterly figures.xlsx\n"})
    EXPECT_TRUE(Contains(out, line)) << line << "\n" << out;
  // Another kind lists other jobs. The count and the row are one string here, so the row must
  // follow its heading directly.
  out = Host({"jobs", "--kind", "2"}, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Contains(out, "Jobs (1)\n  J0000012: scan-0012.tif\n")) << out;
  // A kind the host does not know is an error in the arguments, exit code 2, and not an empty
  // list.
  out = Host({"jobs", "--kind", "3"}, &status);
  EXPECT_EQ(status, 2) << out;
}

// SNMPv3: the user, level and protocols as options, the pass phrases from
// the environment; a wrong pass phrase fails the attach.  No pass phrase is
// ever printed.
TEST(QvhostPrinterCommands, StatusOverSnmpV3WithPassPhrasesFromTheEnvironment) {
  QV_REQUIRE_PRINTER();
  const std::vector<std::string> v3 = {"--snmp-version",  "3",   "--user",          "qvshaaes", "--level", "authPriv",
                                       "--auth-protocol", "SHA", "--priv-protocol", "AES"};
  std::vector<std::string> arguments = {"status"};
  arguments.insert(arguments.end(), v3.begin(), v3.end());
  int status = -1;
  // The phrases travel in the environment, not among the arguments, and the checks below make sure
  // that they do not come back in the output.
  std::string out = HostWith({"QVHOST_AUTH_PASS_PHRASE=sha-auth-phrase", "QVHOST_PRIV_PASS_PHRASE=sha-priv-phrase"},
                             arguments, &status);
  EXPECT_EQ(status, 0) << out;
  for (const char* line : {"Printer 127.0.0.1\n", "  system name         lumora-r4405\n", "Toners (3)\n"})
    EXPECT_TRUE(Contains(out, line)) << line << "\n" << out;
  EXPECT_FALSE(Contains(out, "sha-auth-phrase")) << out;
  EXPECT_FALSE(Contains(out, "sha-priv-phrase")) << out;

  // Only the authentication phrase is wrong; the privacy phrase stays the right one, so the
  // failure can be put down to authentication alone.
  out = HostWith({"QVHOST_AUTH_PASS_PHRASE=not-the-phrase", "QVHOST_PRIV_PASS_PHRASE=sha-priv-phrase"}, arguments,
                 &status);
  // Exit code 1, not 2: the options were in order and the printer was asked, but the request
  // failed.
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Contains(out, "qvhost status: 127.0.0.1: authentication failed (-214)")) << out;
  EXPECT_FALSE(Contains(out, "not-the-phrase")) << out;
}

// The pass phrases from files (their first line), for the jobs and a
// discovery; noAuthNoPriv needs none.
TEST(QvhostPrinterCommands, JobsAndDiscoverOverSnmpV3) {
  QV_REQUIRE_PRINTER();
  // The second file ends its first line with CR LF and has another line after it. If the CR or the
  // second line were taken into the phrase, the key would be a different one and the jobs could
  // not be read.
  TextFile auth("md5-auth-phrase\n"), priv("md5-priv-phrase\r\nsecond line\n");
  int status = -1;
  // The protocol names are in lower case and --level is left out; the host must get the jobs all
  // the same.
  std::string out =
      Host({"jobs", "--snmp-version", "3", "--user", "qvmd5des", "--auth-protocol", "md5", "--priv-protocol", "des",
            "--auth-pass-phrase-file", auth.path(), "--priv-pass-phrase-file", priv.path()},
           &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Contains(out, "Printer 127.0.0.1, character set 106\nJobs (3)\n")) << out;
  EXPECT_FALSE(Contains(out, "md5-auth-phrase")) << out;

  // No phrase is given by file or environment, and its absence must not be taken as an error at
  // this level. The run goes over IPv6 as well.
  out = Host(
      {"discover", "::1", "--timeout", "1.5", "--snmp-version", "3", "--user", "qvnoauth", "--level", "noAuthNoPriv"},
      &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Contains(out, "Torvane Lumora R4405 Printer     1.3.6.1.4.1.32473.1.11.93.1.39.4.1")) << out;
  EXPECT_TRUE(Contains(out, "1 printer found at 1 address\n")) << out;
}

// The short options of snmpget, HOST:PORT, SNMPv2c and the time-out in
// seconds reach the same printer.
TEST(QvhostPrinterCommands, StatusTakesSnmpgetsOptionsAndHostPort) {
  QV_REQUIRE_PRINTER();
  int status = -1;
  // The port is the usual one, but since it was typed the heading must show it.
  std::string out = Host({"status", "127.0.0.1:161", "-v", "2c", "-c", "public", "-t", "2", "-r", "1"}, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Contains(out, "Printer 127.0.0.1:161\n")) << out;
  EXPECT_TRUE(Contains(out, "  system name         lumora-r4405\n")) << out;
  // With a port an IPv6 address needs brackets, as its own colons could not be told from the one
  // before the port. The time-out is also given in the joined form, with an equals sign.
  out = Host({"status", "[::1]:161", "--timeout=2"}, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Contains(out, "  system name         lumora-r4405\n")) << out;
  // A host name in place of an address, which has to be resolved first.
  out = Host({"jobs", "localhost"}, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Contains(out, "Jobs (3)\n")) << out;
}

// A printer that does not answer is reported in words, with the code after
// them, on the standard error.
TEST(QvhostPrinterCommands, FailuresAreReportedInWords) {
  QV_REQUIRE_PRINTER();
  int status = -1;
  // One try of 0.2 seconds and no retry keeps the wait for a silent address short.
  std::string out = Host({"status", "127.0.0.77", "-t", "0.2", "-r", "0"}, &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Contains(out, "qvhost status: 127.0.0.77: time-out: no answer (-203)\n")) << out;
  // The top-level domain "invalid" is reserved and never resolves, so this fails at the name
  // lookup and not at the time-out. The match ends before any code, which is left open here.
  out = Host({"jobs", "no-such-printer.invalid", "-t", "0.2", "-r", "0"}, &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Contains(out, "qvhost jobs: no-such-printer.invalid: unknown host")) << out;
  // A port where nothing answers: the time-out.
  out = Host({"status", "127.0.0.1:" + std::to_string(FreeLoopbackPort()), "-t", "0.2", "-r", "0"}, &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_TRUE(Contains(out, "time-out: no answer (-203)\n")) << out;
}

// "status HOST:PORT --json" against an agent on its own port gives the
// values snmpget reads from the same agent.
TEST(QvhostPrinterCommands, StatusJsonHoldsTheValuesSnmpgetReads) {
  std::string error;
  // The agent is borrowed: the tests that call Shared use the pointer and do not delete it. A null
  // pointer means that it did not start, with the reason in error.
  SnmpdAgent* agent = SnmpdAgent::Shared(&error);
  ASSERT_NE(agent, nullptr) << "snmpd does not start: " << error;
  const std::string peer = "127.0.0.1:" + std::to_string(agent->port());
  int status = -1;
  const std::string text = Host({"status", peer, "--json"}, &status);
  ASSERT_EQ(status, 0) << text;
  // With the last argument false the parser throws nothing on bad JSON but returns a discarded
  // value, so the check below can show the text that was received.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << text;
  // Reads one value with snmpget. If nothing could be parsed it returns an empty string, so the
  // comparison fails with a message where values[0] would read past the end.
  auto get = [&](const std::string& oid) {
    int code = -1;
    std::vector<ToolValue> values =
        ParseToolOutput(RunNetSnmpTool("snmpget", {"-v1", "-c", "public", peer, oid}, &code));
    EXPECT_EQ(code, 0) << oid;
    return values.empty() ? std::string() : values[0].value;
  };
  // Reads one table column with snmpwalk, one value for each row in the agent's order; the
  // comparisons by index below rely on that order.
  auto walk = [&](const std::string& oid) {
    int code = -1;
    std::vector<ToolValue> values =
        ParseToolOutput(RunNetSnmpTool("snmpwalk", {"-v1", "-c", "public", peer, oid}, &code));
    EXPECT_EQ(code, 0) << oid;
    return values;
  };
  EXPECT_EQ(j["address"], peer);
  EXPECT_EQ(j["options"]["system_name"], get(".1.3.6.1.2.1.1.5.0"));                          // sysName
  // The tool's values are text and the JSON ones are numbers, so the number is turned into text
  // for the comparison, here and below.
  EXPECT_EQ(std::to_string(j["options"]["memory_kb"].get<long long>()), get(".1.3.6.1.2.1.25.2.2.0"));  // hrMemorySize
  EXPECT_EQ(std::to_string(j["printer"]["status"].get<int>()), get(".1.3.6.1.2.1.25.3.5.1.1.1"));      // hrPrinterStatus
  // hrStorageTable: each row's description and size, in order.
  const std::vector<ToolValue> descriptions = walk(".1.3.6.1.2.1.25.2.3.1.3");
  const std::vector<ToolValue> sizes = walk(".1.3.6.1.2.1.25.2.3.1.5");
  // Both sizes must be settled before the loop, which uses one index for the JSON rows and the two
  // columns.
  ASSERT_EQ(j["storage"]["count"].get<std::size_t>(), descriptions.size());
  ASSERT_EQ(sizes.size(), descriptions.size());
  for (std::size_t i = 0; i < descriptions.size(); ++i) {
    EXPECT_EQ(j["storage"]["rows"][i]["description"], descriptions[i].value) << i;
    EXPECT_EQ(std::to_string(j["storage"]["rows"][i]["size"].get<long long>()), sizes[i].value) << i;
  }
  // Each toner with the level of its row of prtMarkerSuppliesTable.
  const std::vector<ToolValue> supplies = walk(".1.3.6.1.2.1.43.11.1.1.6.1");
  // The final 1 in both identifiers is the device index, the first index of this table, so the two
  // walks cover the supplies of device 1 only and row i of one belongs to row i of the other.
  const std::vector<ToolValue> levels = walk(".1.3.6.1.2.1.43.11.1.1.9.1");
  ASSERT_EQ(levels.size(), supplies.size());
  // Without this an empty list would pass, since the loop below would check nothing.
  ASSERT_FALSE(j["toners"]["rows"].empty());
  // A toner is found by its description and not by its position, because the supplies table may
  // also have rows that are no toners. The first row with the same description counts.
  for (const auto& toner : j["toners"]["rows"]) {
    std::size_t row = 0;
    while (row < supplies.size() && supplies[row].value != toner["description"]) ++row;
    // The search stops at supplies.size() if no description matches, and levels[row] would then be
    // out of range.
    ASSERT_LT(row, supplies.size()) << toner.dump();
    EXPECT_EQ(std::to_string(toner["level"].get<long long>()), levels[row].value) << toner.dump();
  }
  // prtAlertTable: as many alerts as rows.
  EXPECT_EQ(j["alerts"]["count"].get<std::size_t>(), walk(".1.3.6.1.2.1.43.18.1.1.2").size());
}

// discover and jobs reach the agent on its own port too: discover gives the
// address back with the port, and jobs and status take it as it is.
TEST(QvhostPrinterCommands, DiscoverAndJobsOnItsOwnPort) {
  std::string error;
  SnmpdAgent* agent = SnmpdAgent::Shared(&error);
  ASSERT_NE(agent, nullptr) << "snmpd does not start: " << error;
  const std::string port = std::to_string(agent->port());
  int status = -1;
  std::string text = Host({"discover", "127.0.0.1:" + port, "[::1]:" + port, "--json", "-t", "1.5"}, &status);
  ASSERT_EQ(status, 0) << text;
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  ASSERT_TRUE(j.is_array()) << text;
  // Both elements are read by index below, so the size has to be right before the test goes on.
  // The results come in the order in which the addresses were given.
  ASSERT_EQ(j.size(), 2u) << text;
  EXPECT_EQ(j[0]["address"], "127.0.0.1:" + port);
  EXPECT_EQ(j[1]["address"], "[::1]:" + port);
  // A range with a port: each address on it.
  text = Host({"discover", "127.0.0.1-2:" + port, "-t", "0.5", "-r", "0"}, &status);
  EXPECT_EQ(status, 0) << text;
  // The space after the port ends the number; without it port 1610 would also match 16101.
  EXPECT_TRUE(Contains(text, "127.0.0.1:" + port + " ")) << text;
  EXPECT_TRUE(Contains(text, "1 printer found at 2 addresses\n")) << text;
  // Three ways to name the same agent: the address just as discover returned it, a host name, and
  // snmpget's transport prefix. The heading must repeat each one unchanged.
  for (const std::string& peer : {j[0]["address"].get<std::string>(), "localhost:" + port, "udp6:[::1]:" + port}) {
    text = Host({"jobs", peer}, &status);
    EXPECT_EQ(status, 0) << text;
    EXPECT_TRUE(Contains(text, "Printer " + peer + ", character set 106\nJobs (3)\n")) << text;
  }
  // SNMPv3 sessions go to the same port.
  text = HostWith(
      {std::string("QVHOST_AUTH_PASS_PHRASE=") + kShaAesUser.auth_phrase,
       std::string("QVHOST_PRIV_PASS_PHRASE=") + kShaAesUser.priv_phrase},
      {"status", "[::1]:" + port, "-v", "3", "-u", kShaAesUser.name, "-l", "authPriv", "-a", "SHA", "-x", "AES"},
      &status);
  // The line checked next comes from the agent itself, so the SNMPv3 session really reached its
  // port and not the usual one at that address.
  EXPECT_EQ(status, 0) << text;
  EXPECT_TRUE(Contains(text, "  system name         lumora-r4405\n")) << text;
}

// discover and jobs answer in JSON too: one object per printer.
TEST(QvhostPrinterCommands, DiscoverAndJobsJson) {
  QV_REQUIRE_PRINTER();
  int status = -1;
  std::string text = Host({"discover", "--json", "-t", "1.5"}, &status);
  ASSERT_EQ(status, 0) << text;
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  ASSERT_TRUE(j.is_array()) << text;
  // Even a single printer comes as an array with one element; jobs below gives a plain object.
  ASSERT_EQ(j.size(), 1u) << text;
  EXPECT_EQ(j[0]["address"], "127.0.0.1");
  EXPECT_EQ(j[0]["model"], "Torvane Lumora R4405 Printer");
  EXPECT_EQ(j[0]["sys_object_id"], "1.3.6.1.4.1.32473.1.11.93.1.39.4.1");
  text = Host({"jobs", "--json"}, &status);
  ASSERT_EQ(status, 0) << text;
  j = nlohmann::json::parse(text, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << text;
  EXPECT_EQ(j["character_set"], 106);
  ASSERT_EQ(j["jobs"].size(), 3u);
  EXPECT_EQ(j["jobs"][0]["id"], "abc");
  EXPECT_EQ(j["jobs"][0]["text_6_3"], "report.pdf");
  // The whole array is compared, so the number of texts and their order count as well.
  EXPECT_EQ(j["jobs"][0]["texts"], nlohmann::json({"Print", "Guest", "Completed"}));
  EXPECT_EQ(j["jobs"][0]["times"][0], "2024-05-01 00:00:07");
}

// authNoPriv answers whose authentication code is forged (random, or empty
// with the authentication flag set) by a relay in front of the printer at
// 127.0.0.2: status, jobs and discover show none of the printer's values,
// say "authentication failed" and exit non-zero.  The same users straight to
// the printer succeed.
TEST(QvhostPrinterCommands, ForgedSnmpV3AnswersFailAuthentication) {
  QV_REQUIRE_PRINTER();
  // A user of the agent together with the name of its authentication protocol as the command line
  // takes it. The level is authNoPriv, so one phrase for each user is enough.
  struct User {
    const SnmpdUser* user;
    const char* protocol;
  } users[] = {{&kMd5User, "MD5"}, {&kShaUser, "SHA"}};
  const char* commands[] = {"status", "jobs", "discover"};
  for (DigestForgery forgery : {DigestForgery::kRandom, DigestForgery::kEmpty}) {
    // Each forgery has a relay of its own, which goes out of scope at the end of the round, before
    // the next one takes the same address and port.
    ScriptedPeer relay({"127.0.0.2"}, 161);
    ASSERT_TRUE(relay.ok()) << relay.error();
    relay.set_handler(ForgingRelay(forgery, "127.0.0.1", 161));
    for (const User& u : users) {
      for (const char* command : commands) {
        for (const char* address : {"127.0.0.2", "127.0.0.1"}) {
          // Each command runs twice with the same user and phrase. The run straight to the printer
          // is the control: it shows that the credentials are right, so the failure through the
          // relay must come from the forged code.
          const bool forged = std::string(address) == "127.0.0.2";
          int status = -1;
          // The forged run gets a short time-out, 0.3 seconds in place of 1.5, because no answer
          // it can accept will come; without retries the 12 forged runs stay quick.
          std::string out =
              HostWith({std::string("QVHOST_AUTH_PASS_PHRASE=") + u.user->auth_phrase},
                       {command, address, "--timeout", forged ? "0.3" : "1.5", "--retries", "0", "--snmp-version", "3",
                        "--user", u.user->name, "--level", "authNoPriv", "--auth-protocol", u.protocol},
                       &status);
          // Names every loop variable, so that a failure can be traced to its one combination of
          // the 24.
          std::string label = std::string(command) + " " + address + " " + u.protocol +
                              (forgery == DigestForgery::kRandom ? " random" : " empty") + "\n" + out;
          if (forged) {
            EXPECT_NE(status, 0) << label;
            EXPECT_TRUE(Contains(out, std::string("qvhost ") + command + ": 127.0.0.2: authentication failed (-214)\n"))
                << label;
            // The search is case sensitive and aims at the system name, lumora-r4405.
            EXPECT_FALSE(Contains(out, "lumora")) << label;
            EXPECT_FALSE(Contains(out, kR4405)) << label;
          } else {
            EXPECT_EQ(status, 0) << label;
            EXPECT_FALSE(Contains(out, "authentication failed")) << label;
          }
        }
      }
    }
  }
}

// Option errors end with exit code 2 and a reason that holds no pass phrase.
TEST(QvhostPrinterCommands, SnmpV3OptionErrors) {
  // One character over the limit of 63, and a file whose first line is empty: the two ends of the
  // permitted length.
  TextFile long_phrase(std::string(64, 'p') + "\n"), empty("\n");
  // The arguments of one run and a part of the message they must lead to. No printer is required
  // for this test, since the errors have to come from the options alone.
  struct Case {
    std::vector<std::string> arguments;
    const char* reason;
  } cases[] = {
      {{"status", "--snmp-version", "2"}, "--snmp-version is 1, 2c or 3, not \"2\""},
      {{"status", "--user", "qvshaaes"}, "--user needs --snmp-version 3"},
      {{"discover", "--level", "authPriv"}, "--level needs --snmp-version 3"},
      {{"jobs", "--snmp-version", "3", "--level", "authAndPriv"}, "--level is noAuthNoPriv, authNoPriv or authPriv"},
      {{"jobs", "--snmp-version", "3", "--auth-protocol", "SHA256"}, "--auth-protocol is MD5 or SHA"},
      {{"jobs", "--snmp-version", "3", "--priv-protocol", "3DES"}, "--priv-protocol is DES or AES"},
      {{"status", "--snmp-version", "3", "--community", "public"}, "--community is for --snmp-version 1"},
      {{"status", "--snmp-version", "3", "--auth-pass-phrase-file", "/nonexistent/phrase"},
       "cannot read the authentication pass phrase file /nonexistent/phrase"},
      {{"status", "--snmp-version", "3", "--priv-pass-phrase-file", long_phrase.path()},
       "the privacy pass phrase is longer than 63 characters"},
      {{"status", "--snmp-version", "3", "--auth-pass-phrase-file", empty.path()},
       "the authentication pass phrase is empty"},
  };
  for (const Case& c : cases) {
    int status = -1;
    std::string out = Host(c.arguments, &status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_TRUE(Contains(out, c.reason)) << c.reason << "\n" << out;
    // Sixteen in a row, not the whole phrase, so that a message quoting only a part of it is
    // caught too, while the ordinary p's of the messages do not match.
    EXPECT_FALSE(Contains(out, std::string(16, 'p'))) << out;
  }
  int status = -1;
  // The length limit holds for a phrase from the environment as well: 70 characters, with no
  // phrase file among the options.
  std::string out =
      HostWith({"QVHOST_PRIV_PASS_PHRASE=" + std::string(70, 'q')}, {"status", "--snmp-version", "3"}, &status);
  EXPECT_EQ(status, 2) << out;
  EXPECT_TRUE(Contains(out, "the privacy pass phrase is longer than 63 characters")) << out;
  EXPECT_FALSE(Contains(out, std::string(16, 'q'))) << out;
}

}  // namespace
