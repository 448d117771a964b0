/*
 * Checks how one IPv4 and one IPv6 address are chosen from the addresses of a simulated host, and
 * which code each failure gives. A test installs the host, may hide library parts or make the
 * start-up fail, then calls through V4 or V6 and compares result, code and text together. Winsock
 * counters and the list of loaded modules show that calls release what they took.
 */
#include "common/host_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/library.h"
#include "platform/network.h"

namespace Qvpf {
namespace {

void SetHost(const std::vector<std::string>& addresses) {
  plat::NetworkHost host;
  host.host_name = "qvhost";
  for (const auto& text : addresses) {
    auto address = plat::IpAddress::Parse(text);
    // A failed assertion leaves only this helper, before the host is installed; the calling test
    // carries on with the earlier host.
    ASSERT_TRUE(address) << text;
    host.addresses.push_back(*address);
  }
  plat::SetNetworkHost(host);
}

struct Answer {
  int result;
  WORD code;
  std::string text;
};

Answer V4() {
  // Text and code start with values that no expected answer contains, so a failing call has to
  // clear the text and set the code. 16 characters hold the longest dotted address, 15 plus the
  // terminator.
  char text[16] = "garbage";
  WORD code = 0xFFFF;
  int result = GetHostIPv4Address(text, &code);
  return {result, code, text};
}

Answer V6() {
  // 32 hexadecimal digits and the terminator.
  char text[33] = "garbage";
  WORD code = 0xFFFF;
  int result = GetHostIPAddress(text, &code);
  return {result, code, text};
}

struct Case {
  std::vector<std::string> addresses;
  WORD code;
  std::string text;  // on success
};

void ExpectAnswer(const Answer& answer, const Case& c) {
  EXPECT_EQ(answer.code, c.code);
  EXPECT_EQ(answer.result, c.code == 0 ? 1 : 0);
  EXPECT_EQ(answer.text, c.code == 0 ? c.text : "");
}

bool Ws2Loaded() {
  for (const auto& module : plat::LoadedModules())
    if (module.posix_path.find("ws2_32") != std::string::npos) return true;
  return false;
}

TEST(HostAddress, IPv4Choice) {
  const Case cases[] = {
      {{"127.0.0.1", "169.254.10.20"}, 0, "169.254.10.20"},
      {{"169.254.10.20", "127.0.0.1"}, 0, "169.254.10.20"},
      {{"127.0.0.1"}, 10, ""},
      {{"127.0.0.1", "10.0.0.5"}, 0, "10.0.0.5"},
      {{"169.254.1.1", "192.168.1.10"}, 0, "192.168.1.10"},
      {{"192.168.1.10", "10.0.0.1"}, 0, "192.168.1.10"},
      {{"169.254.1.1", "169.254.2.2"}, 0, "169.254.2.2"},  // only the first 169.254 one is kept aside
      {{"::1", "2001:db8::5", "192.0.2.7"}, 0, "192.0.2.7"},
      {{"255.255.255.254"}, 0, "255.255.255.254"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addresses.front());
    SetHost(c.addresses);
    ExpectAnswer(V4(), c);
  }
}

TEST(HostAddress, IPv6Choice) {
  // A 2001:db8 address wins even when a link-local one comes first, and otherwise the first
  // acceptable fe80 address is taken. fe80::1 and fe80::ffff:ffff:fffd are not acceptable and end
  // in code 10, whereas no candidate at all gives 9. The scope in fe80::1234%3 does not appear in
  // the text.
  const Case cases[] = {
      {{"::1", "2001:db8::5"}, 0, "20010db8000000000000000000000005"},
      {{"::1", "fe80::1"}, 10, ""},
      {{"fe80::ffff:ffff:fffd", "::1"}, 10, ""},
      {{"::1"}, 9, ""},
      {{"::1", "fe80::1234"}, 0, "fe800000000000000000000000001234"},
      {{"fe80::1234%3", "127.0.0.1"}, 0, "fe800000000000000000000000001234"},
      {{"fe80::5", "2001:db8::1"}, 0, "20010db8000000000000000000000001"},
      {{"fe80::1", "fe80::7"}, 0, "fe800000000000000000000000000007"},
      {{"fe80::7", "fe80::8"}, 0, "fe800000000000000000000000000007"},
      {{"192.0.2.7", "2001:db8:1:2:3:4:5:6"}, 0, "20010db8000100020003000400050006"},
      {{"192.0.2.7"}, 9, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addresses.front());
    SetHost(c.addresses);
    ExpectAnswer(V6(), c);
  }
}

TEST(HostAddress, WinsockIsStartedAndReleasedOncePerCall) {
  SetHost({"127.0.0.1", "10.0.0.5", "2001:db8::5"});
  EXPECT_EQ(V4().code, 0);
  EXPECT_EQ(V6().code, 0);
  EXPECT_EQ(plat::GetWinsockCounts().startups, 2);
  EXPECT_EQ(plat::GetWinsockCounts().balance(), 0);
  EXPECT_FALSE(Ws2Loaded());
}

TEST(HostAddress, MissingLibraryOrEntryPoint) {
  SetHost({"10.0.0.5", "2001:db8::5"});
  plat::HideExport(u"ws2_32", "inet_addr");
  ExpectAnswer(V4(), {{}, 8, ""});
  EXPECT_EQ(V6().code, 0);  // needs no inet_addr
  // The hidden names add up, so inet_addr is still missing here; the IPv6 call now fails because
  // of freeaddrinfo.
  plat::HideExport(u"ws2_32", "freeaddrinfo");
  ExpectAnswer(V6(), {{}, 8, ""});
  plat::HideLibrary(u"Ws2_32");
  ExpectAnswer(V4(), {{}, 8, ""});
  ExpectAnswer(V6(), {{}, 8, ""});
  // The other calls stopped at the missing library or entry point before starting Winsock.
  EXPECT_EQ(plat::GetWinsockCounts().startups, 1);  // the one IPv6 call that could run
  EXPECT_EQ(plat::GetWinsockCounts().balance(), 0);
  EXPECT_FALSE(Ws2Loaded());
}

TEST(HostAddress, StartupFailures) {
  SetHost({"10.0.0.5", "2001:db8::5"});
  plat::SetWinsockStartupError(10091);  // WSASYSNOTREADY
  ExpectAnswer(V4(), {{}, 5, ""});
  ExpectAnswer(V6(), {{}, 5, ""});
  plat::SetWinsockStartupError(0);

  // A start-up that gives another version fails the call and is still
  // balanced by a clean-up.
  plat::SetWinsockReportedVersion(MAKEWORD(1, 1));
  ExpectAnswer(V4(), {{}, 5, ""});
  ExpectAnswer(V6(), {{}, 5, ""});
  // Four calls ran, but only the two that started with version 1.1 count; the two refused with
  // 10091 do not.
  EXPECT_EQ(plat::GetWinsockCounts().startups, 2);
  EXPECT_EQ(plat::GetWinsockCounts().balance(), 0);
  EXPECT_FALSE(Ws2Loaded());
}

TEST(HostAddress, NameThatResolvesToNothing) {
  SetHost({});
  ExpectAnswer(V4(), {{}, 7, ""});
  ExpectAnswer(V6(), {{}, 113, ""});
  // A host with only an IPv6 address gives the IPv4 call the same code as a host with none.
  SetHost({"2001:db8::5"});
  ExpectAnswer(V4(), {{}, 7, ""});
  EXPECT_EQ(plat::GetWinsockCounts().balance(), 0);
}

TEST(HostAddress, NullCodeIsAllowed) {
  SetHost({"10.0.0.5"});
  char text[16] = {};
  EXPECT_EQ(GetHostIPv4Address(text, nullptr), 1);
  EXPECT_STREQ(text, "10.0.0.5");
}

}  // namespace
}  // namespace Qvpf
