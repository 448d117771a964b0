// The host model, ws2_32.dll and IP Helper.  This file uses Windows' socket
// values (winsock.h) and so none of the C library's socket headers.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/iphlpapi.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/network.h"
#include "platform/winsock.h"

namespace {

// Installs a description of a machine's network, either built in code or read from the JSON
// fixture, then asks for it back through Winsock and IP Helper calls and compares the answers. The
// injected host is shared state inside the plat layer, so a test sets it before the first query
// that depends on it. Winsock functions are reached through pointers bound by name, and the host
// name calls work only between WSAStartup and WSACleanup. IP Helper calls mostly follow a two-step
// pattern: a first call learns the size, a second fills a buffer of that size.
plat::IpAddress Ip(const char* text) {
  auto a = plat::IpAddress::Parse(text);
  // A fatal ASSERT needs a function returning void, so this is an EXPECT: bad text fails the test,
  // yet the caller goes on with a default address.
  EXPECT_TRUE(a) << text;
  return a.value_or(plat::IpAddress{});
}

// Sets just the name and the address list, leaving adapters and routes at their defaults, so it
// suits the name resolution tests rather than IP Helper ones. The order of the list is kept, and
// the tests compare results in that order.
plat::NetworkHost HostWith(std::vector<const char*> addresses) {
  plat::NetworkHost host;
  host.host_name = "qvhost";
  for (const char* a : addresses) host.addresses.push_back(Ip(a));
  return host;
}

// The fixture holds three adapters in a fixed order: loopback with index 1, Ethernet with index 3,
// and wlan0, which is down and has no address. The expected numbers in the IP Helper tests come
// from it. A failed ASSERT leaves this helper but not the test that called it.
void LoadFixtureHost() {
  std::string error;
  ASSERT_TRUE(plat::LoadNetworkHostFile(std::string(QV_TEST_DATA_DIR) + "/network_host.json", &error)) << error;
}

// ws2_32.dll as the system reaches it: loaded by name, entry points by name.
struct Ws2 {
  // Stays null until Load succeeds; the destructor tests it before freeing.
  HMODULE module = nullptr;
  PFN_WSAStartup WSAStartup = nullptr;
  PFN_WSACleanup WSACleanup = nullptr;
  PFN_WSAGetLastError WSAGetLastError = nullptr;
  PFN_gethostname gethostname = nullptr;
  PFN_gethostbyname gethostbyname = nullptr;
  PFN_inet_ntoa inet_ntoa = nullptr;
  PFN_inet_addr inet_addr = nullptr;
  PFN_getaddrinfo getaddrinfo = nullptr;
  PFN_getnameinfo getnameinfo = nullptr;
  PFN_freeaddrinfo freeaddrinfo = nullptr;
  PFN_htons htons = nullptr;

  // T is deduced from the slot, so the cast always fits the member's type, but nothing ties the
  // name string to that member. A missing export fails the test without stopping it and leaves the
  // slot null.
  template <typename T>
  void Bind(T* slot, const char* name) {
    *slot = reinterpret_cast<T>(GetProcAddress(module, name));
    EXPECT_NE(*slot, nullptr) << name;
  }
  // The name has no extension and mixed case, so the loader must complete it as Windows does. When
  // the ASSERT fails inside SetUp, gtest skips the test body, so no test calls through unbound
  // pointers.
  void Load() {
    module = LoadLibraryA("Ws2_32");
    ASSERT_NE(module, nullptr) << GetLastError();
    Bind(&WSAStartup, "WSAStartup");
    Bind(&WSACleanup, "WSACleanup");
    Bind(&WSAGetLastError, "WSAGetLastError");
    Bind(&gethostname, "gethostname");
    Bind(&gethostbyname, "gethostbyname");
    Bind(&inet_ntoa, "inet_ntoa");
    Bind(&inet_addr, "inet_addr");
    Bind(&getaddrinfo, "getaddrinfo");
    Bind(&getnameinfo, "getnameinfo");
    Bind(&freeaddrinfo, "freeaddrinfo");
    Bind(&htons, "htons");
  }
  // Balances the LoadLibraryA in Load. The struct owns that one reference, so a copy of it would
  // free the module twice.
  ~Ws2() {
    if (module) FreeLibrary(module);
  }
};

// SetUp loads the library but does not call WSAStartup, because some tests check what happens
// before startup or count the startups themselves.
class Winsock : public ::testing::Test {
 protected:
  void SetUp() override { ws.Load(); }
  // Each call opens one more startup, which needs its own WSACleanup. MAKEWORD puts the major
  // version in the low byte and the minor in the high byte.
  void Start() {
    WSADATA data;
    ASSERT_EQ(ws.WSAStartup(MAKEWORD(2, 2), &data), 0);
    ASSERT_EQ(data.wVersion, MAKEWORD(2, 2));
  }
  Ws2 ws;
};

// ---------------------------------------------------------------------------
// Addresses
// ---------------------------------------------------------------------------
TEST(IpAddress, TextForms) {
  // Each input is parsed and printed again, so the second column is the canonical form: lower
  // case, no leading zeros, and the longest run of two or more zero groups written as "::". For
  // example 2001:0db8:0000:0000:0000:0000:0002:0001 has four zero groups in a row and becomes
  // 2001:db8::2:1.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"192.168.1.10", "192.168.1.10"},
      {"0.0.0.0", "0.0.0.0"},
      {"::1", "::1"},
      {"::", "::"},
      {"FE80:0:0:0:0:0:0:1", "fe80::1"},
      {"2001:0db8:0000:0000:0000:0000:0002:0001", "2001:db8::2:1"},
      {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},  // the first of equal runs
      {"1:0:1:0:1:0:1:0", "1:0:1:0:1:0:1:0"},         // single zero groups stay
      {"1::", "1::"},
      {"::ffff:192.0.2.1", "::ffff:192.0.2.1"},
      {"fe80::1%12", "fe80::1%12"},
  };
  for (const auto& c : cases) {
    auto a = plat::IpAddress::Parse(c.in);
    ASSERT_TRUE(a) << c.in;
    EXPECT_EQ(a->ToString(), c.out) << c.in;
  }
  // Covers parts out of range, too few or too many parts, a scope on an IPv4 address, an empty or
  // non-numeric scope, a second "::", a group of five digits and a digit that is not hexadecimal.
  for (const char* bad : {"", "256.1.1.1", "1.2.3", "1.2.3.4.5", "1.2.3.4%1", ":::", "1::2::3", "12345::", "1:2:3",
                          "fe80::1%", "fe80::1%x", "::g", "1:2:3:4:5:6:7:8:9"})
    EXPECT_FALSE(plat::IpAddress::Parse(bad)) << bad;
  EXPECT_TRUE(Ip("169.254.3.4").IsLinkLocal());
  EXPECT_TRUE(Ip("fe80::1").IsLinkLocal());
  EXPECT_TRUE(Ip("127.9.9.9").IsLoopback());
  EXPECT_FALSE(Ip("::2").IsLoopback());
}

// ---------------------------------------------------------------------------
// ws2_32.dll
// ---------------------------------------------------------------------------
TEST_F(Winsock, AnswersFromTheInjectedHost) {
  // The two IPv6 addresses are there to be left out: gethostbyname answers with IPv4, so four
  // addresses go in and two come back, in their original order.
  plat::SetNetworkHost(HostWith({"127.0.0.1", "169.254.10.20", "::1", "fe80::1"}));
  Start();
  char name[260];
  ASSERT_EQ(ws.gethostname(name, sizeof name), 0);
  EXPECT_STREQ(name, "qvhost");
  HOSTENT* entry = ws.gethostbyname(name);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->h_addrtype, AF_INET);
  EXPECT_EQ(entry->h_length, 4);
  std::vector<std::string> texts;
  // The list is an array of pointers ended by a null one, each pointing to four bytes in network
  // order. They are copied out because a char pointer promises no alignment for IN_ADDR.
  for (char** p = entry->h_addr_list; *p; ++p) {
    IN_ADDR a;
    std::memcpy(&a, *p, 4);
    // inet_ntoa hands back a buffer that a later call may overwrite, so the text is copied into a
    // string at once.
    texts.push_back(ws.inet_ntoa(a));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"127.0.0.1", "169.254.10.20"}));
  EXPECT_EQ(ws.WSACleanup(), 0);
  // The counters are compared as absolute values, so they have to be at zero when the test begins.
  EXPECT_EQ(plat::GetWinsockCounts().startups, 1);
  EXPECT_EQ(plat::GetWinsockCounts().balance(), 0);
}

TEST_F(Winsock, NameCallsNeedStartupAndCleanupBalances) {
  plat::SetNetworkHost(HostWith({"10.0.0.1"}));
  char name[64];
  // Before any startup the call fails through its return value, and the reason has to be fetched
  // with WSAGetLastError.
  EXPECT_EQ(ws.gethostname(name, sizeof name), SOCKET_ERROR);
  EXPECT_EQ(ws.WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(ws.gethostbyname("qvhost"), nullptr);
  EXPECT_EQ(ws.WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(ws.WSAGetLastError(), WSANOTINITIALISED);
  // Startups nest: two successful calls need two cleanups before the library counts as closed.
  Start();
  Start();
  EXPECT_EQ(plat::GetWinsockCounts().balance(), 2);
  EXPECT_EQ(ws.gethostname(name, 6), SOCKET_ERROR);  // "qvhost" needs 7 bytes
  EXPECT_EQ(ws.WSAGetLastError(), WSAEFAULT);
  EXPECT_EQ(ws.gethostbyname("elsewhere"), nullptr);
  EXPECT_EQ(ws.WSAGetLastError(), WSAHOST_NOT_FOUND);
  HOSTENT* numeric = ws.gethostbyname("10.1.2.3");
  ASSERT_NE(numeric, nullptr);
  EXPECT_EQ(std::memcmp(numeric->h_addr_list[0], "\x0a\x01\x02\x03", 4), 0);
  ws.WSACleanup();
  ws.WSACleanup();
  // A third cleanup has no startup left to match. It fails and is not counted, and neither was the
  // early one before Start, so the total stays at 2.
  EXPECT_EQ(ws.WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(plat::GetWinsockCounts().startups, 2);
  EXPECT_EQ(plat::GetWinsockCounts().cleanups, 2);
}

TEST_F(Winsock, StartupCanFailOrReportAnotherVersion) {
  WSADATA data;
  // The injected error stays in force until it is set back to 0. A startup that fails this way
  // does not raise the count, so it needs no cleanup.
  plat::SetWinsockStartupError(WSASYSNOTREADY);
  EXPECT_EQ(ws.WSAStartup(MAKEWORD(2, 2), &data), WSASYSNOTREADY);
  EXPECT_EQ(plat::GetWinsockCounts().startups, 0);
  plat::SetWinsockStartupError(0);
  // Overrides the version WSAStartup reports in wVersion, while the call still succeeds and
  // wHighVersion stays 2.2. A caller that wants 2.2 therefore has to compare wVersion, and still
  // owes a cleanup if it gives up.
  plat::SetWinsockReportedVersion(MAKEWORD(1, 1));
  EXPECT_EQ(ws.WSAStartup(MAKEWORD(2, 2), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
  EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
  EXPECT_EQ(ws.WSACleanup(), 0);
  // Zero removes the override, and the version is again negotiated from the request.
  plat::SetWinsockReportedVersion(0);
  EXPECT_EQ(ws.WSAStartup(MAKEWORD(3, 0), &data), 0);  // above 2.2: 2.2
  EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
  EXPECT_EQ(ws.WSAStartup(MAKEWORD(1, 1), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
  EXPECT_EQ(ws.WSAStartup(MAKEWORD(0, 9), &data), WSAVERNOTSUPPORTED);
  EXPECT_EQ(ws.WSAStartup(MAKEWORD(2, 2), nullptr), WSAEFAULT);
  // Three startups succeeded after the error was cleared and one was cleaned up, which leaves two.
  // The two refused calls, for version 0.9 and for the null pointer, add nothing.
  EXPECT_EQ(plat::GetWinsockCounts().balance(), 2);
}

// These conversions run without Start, since neither inet_addr nor htons depends on WSAStartup.
TEST_F(Winsock, InetAddrForms) {
  // The classic parser takes hexadecimal and octal parts, and a short form lets the last part fill
  // the remaining bytes. In "10.257" the 257 is 0x000101 spread over three bytes, giving 10.0.1.1.
  // "012" is octal for 10, while "08" is refused because 8 is no octal digit.
  struct Case {
    const char* text;
    const char* bytes;  // network order, or null for INADDR_NONE
  } cases[] = {
      {"192.168.1.10", "\xc0\xa8\x01\x0a"},
      {"127.0.0.1", "\x7f\x00\x00\x01"},
      {"0x7f.1", "\x7f\x00\x00\x01"},
      {"10.257", "\x0a\x00\x01\x01"},
      {"012.0.0.1", "\x0a\x00\x00\x01"},
      {"1.2.3.4 ", "\x01\x02\x03\x04"},
      {"256.1.1.1", nullptr},
      {"1.2.3.4.5", nullptr},
      {"1.2.3.x", nullptr},
      {"08.1.1.1", nullptr},
      {"", nullptr},
      {"255.255.255.255", nullptr},  // the same value as INADDR_NONE
  };
  for (const auto& c : cases) {
    ULONG v = ws.inet_addr(c.text);
    if (!c.bytes) {
      EXPECT_EQ(v, INADDR_NONE) << c.text;
    } else {
      // Comparing memory instead of numbers checks the network order directly, whatever the byte
      // order of the machine.
      EXPECT_EQ(std::memcmp(&v, c.bytes, 4), 0) << c.text;
    }
  }
  EXPECT_EQ(ws.inet_addr(nullptr), INADDR_NONE);
  // The swapped value is what a little-endian machine gives.
  EXPECT_EQ(ws.htons(0x1234), 0x3412);
}

TEST_F(Winsock, GetaddrinfoAndGetnameinfoOverIPv6) {
  // With AF_UNSPEC the addresses come back in the order they are listed here, with the single IPv4
  // one last.
  plat::SetNetworkHost(HostWith({"::1", "fe80::1", "2001:db8::5", "192.0.2.7"}));
  Start();
  ADDRINFOA hints{};
  hints.ai_flags = AI_PASSIVE;
  hints.ai_family = AF_UNSPEC;
  ADDRINFOA* result = nullptr;
  ASSERT_EQ(ws.getaddrinfo("qvhost", nullptr, &hints, &result), 0);
  std::vector<std::string> texts;
  std::vector<int> families;
  for (ADDRINFOA* p = result; p; p = p->ai_next) {
    families.push_back(p->ai_family);
    char host[NI_MAXHOST];
    // NI_NUMERICHOST is needed because these addresses belong to the host: without it the reverse
    // lookup would be free to answer with the name "qvhost".
    ASSERT_EQ(ws.getnameinfo(p->ai_addr, static_cast<int>(p->ai_addrlen), host, NI_MAXHOST, nullptr, 0, NI_NUMERICHOST),
              0);
    texts.push_back(host);
  }
  // The values are written out because the numbers themselves matter: Windows uses 23 for AF_INET6
  // where Linux uses 10, so a constant from the C library would show up here.
  EXPECT_EQ(families, (std::vector<int>{23, 23, 23, 2}));
  EXPECT_EQ(texts, (std::vector<std::string>{"::1", "fe80::1", "2001:db8::5", "192.0.2.7"}));
  // Windows' byte layout: the family is 23 in the first two bytes, the
  // address at offset 8, the scope at 24.
  const auto* raw = reinterpret_cast<const unsigned char*>(result->ai_addr);
  // Family 2, port 2, flow information 4, address 16 and scope 4 bytes add up to 28.
  EXPECT_EQ(result->ai_addrlen, 28u);
  EXPECT_EQ(raw[0], 23);
  EXPECT_EQ(raw[1], 0);
  // The first result is ::1, whose only nonzero byte is the last of the sixteen, at offset 8 + 15
  // = 23.
  EXPECT_EQ(raw[8 + 15], 1);
  // raw points into the result list, so the list is released after the byte checks.
  ws.freeaddrinfo(result);

  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  hints.ai_family = AF_INET6;
  ASSERT_EQ(ws.getaddrinfo("2001:db8::5", nullptr, &hints, &result), 0);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->ai_next, nullptr);
  const auto* sin6 = reinterpret_cast<const SOCKADDR_IN6*>(result->ai_addr);
  // The length is given because the address contains zero bytes, which would end a string
  // comparison early.
  EXPECT_EQ(std::memcmp(sin6->sin6_addr.u.Byte, "\x20\x01\x0d\xb8\0\0\0\0\0\0\0\0\0\0\0\x05", 16), 0);
  ws.freeaddrinfo(result);
  // A scoped numeric address keeps its scope both ways.
  ASSERT_EQ(ws.getaddrinfo("fe80::1%7", nullptr, &hints, &result), 0);
  // The part after "%" travels in sin6_scope_id, not in the address bytes, and getnameinfo must
  // add it again from there.
  EXPECT_EQ(reinterpret_cast<const SOCKADDR_IN6*>(result->ai_addr)->sin6_scope_id, 7u);
  char host[64];
  ASSERT_EQ(ws.getnameinfo(result->ai_addr, 28, host, sizeof host, nullptr, 0, NI_NUMERICHOST), 0);
  EXPECT_STREQ(host, "fe80::1%7");
  ws.freeaddrinfo(result);
  ws.WSACleanup();
}

TEST_F(Winsock, GetaddrinfoCases) {
  plat::SetNetworkHost(HostWith({"192.0.2.7"}));
  Start();
  // One row is a call and its outcome. When error is 0 the addresses and port are checked;
  // otherwise the error is expected both as the return value and from WSAGetLastError.
  struct Case {
    // A null node stands for this machine: the wildcard addresses with AI_PASSIVE, the loopback
    // address without it. Leaving out both node and service is an error.
    const char* node;
    // Either a number or a known name such as "snmp" for 161. "65536" is refused because it is one
    // more than a 16-bit port can hold.
    const char* service;
    // AI_NUMERICHOST makes even the host's own name unknown, and AI_NUMERICSERV does the same to
    // the service name "snmp".
    int flags;
    int family;
    // A known host without an address of the wanted family gives WSANO_DATA, but a numeric IPv4
    // address asked for as AF_INET6 gives WSAHOST_NOT_FOUND.
    int error;
    std::vector<std::string> addresses;
    int port;
  } cases[] = {
      {"qvhost", "161", 0, AF_UNSPEC, 0, {"192.0.2.7"}, 161},
      {"QVHOST", "snmp", 0, AF_INET, 0, {"192.0.2.7"}, 161},
      {"qvhost", nullptr, 0, AF_INET6, WSANO_DATA, {}, 0},
      {"localhost", nullptr, 0, AF_UNSPEC, 0, {"::1", "127.0.0.1"}, 0},
      {nullptr, "162", AI_PASSIVE, AF_UNSPEC, 0, {"::", "0.0.0.0"}, 162},
      {nullptr, "162", 0, AF_INET, 0, {"127.0.0.1"}, 162},
      {"10.1.2.3", nullptr, AI_NUMERICHOST, AF_UNSPEC, 0, {"10.1.2.3"}, 0},
      {"10.1.2.3", nullptr, 0, AF_INET6, WSAHOST_NOT_FOUND, {}, 0},
      {"qvhost", nullptr, AI_NUMERICHOST, AF_UNSPEC, WSAHOST_NOT_FOUND, {}, 0},
      {"nowhere", nullptr, 0, AF_UNSPEC, WSAHOST_NOT_FOUND, {}, 0},
      {"qvhost", nullptr, 0, 99, WSAEAFNOSUPPORT, {}, 0},
      {"qvhost", "no-such-service", 0, AF_UNSPEC, WSATYPE_NOT_FOUND, {}, 0},
      {"qvhost", "snmp", AI_NUMERICSERV, AF_UNSPEC, WSAHOST_NOT_FOUND, {}, 0},
      {"qvhost", "65536", 0, AF_UNSPEC, WSATYPE_NOT_FOUND, {}, 0},
      {nullptr, nullptr, 0, AF_UNSPEC, WSAHOST_NOT_FOUND, {}, 0},
  };
  for (const auto& c : cases) {
    // Building a std::string from a null pointer is undefined, so null arguments get a text of
    // their own.
    std::string label = std::string(c.node ? c.node : "(null)") + "/" + (c.service ? c.service : "(null)");
    ADDRINFOA hints{};
    hints.ai_flags = c.flags;
    hints.ai_family = c.family;
    hints.ai_socktype = SOCK_DGRAM;
    // Starts as a pointer that is not null, so the check after a failure proves that getaddrinfo
    // itself cleared it. It never came from the library and must not be passed to freeaddrinfo.
    ADDRINFOA* result = reinterpret_cast<ADDRINFOA*>(&hints);
    int rc = ws.getaddrinfo(c.node, c.service, &hints, &result);
    EXPECT_EQ(rc, c.error) << label;
    if (rc) {
      EXPECT_EQ(result, nullptr) << label;
      EXPECT_EQ(ws.WSAGetLastError(), c.error) << label;
      continue;
    }
    std::vector<std::string> got;
    for (ADDRINFOA* p = result; p; p = p->ai_next) {
      char host[64], service[16];
      // Both parts are asked for as numbers; otherwise port 161 could come back as "snmp" and not
      // match the port column.
      ASSERT_EQ(ws.getnameinfo(p->ai_addr, static_cast<int>(p->ai_addrlen), host, sizeof host, service, sizeof service,
                               NI_NUMERICHOST | NI_NUMERICSERV),
                0);
      got.push_back(host);
      EXPECT_EQ(std::string(service), std::to_string(c.port)) << label;
      EXPECT_EQ(p->ai_socktype, SOCK_DGRAM);
    }
    EXPECT_EQ(got, c.addresses) << label;
    ws.freeaddrinfo(result);
  }
  ws.WSACleanup();
}

TEST_F(Winsock, GetnameinfoNamesAndBuffers) {
  plat::SetNetworkHost(HostWith({"192.0.2.7"}));
  Start();
  SOCKADDR_IN sin{};
  sin.sin_family = AF_INET;
  // The port field is in network order, so 161 must be swapped before it is stored.
  sin.sin_port = ws.htons(161);
  std::memcpy(&sin.sin_addr, "\xc0\x00\x02\x07", 4);
  // An alias, not a copy: changing sin.sin_addr further down also changes what the later calls
  // receive.
  auto* sa = reinterpret_cast<SOCKADDR*>(&sin);
  char host[64], service[16];
  // With no flags both parts are looked up in reverse: the host's own address gives its name, and
  // port 161 gives the service name.
  ASSERT_EQ(ws.getnameinfo(sa, sizeof sin, host, sizeof host, service, sizeof service, 0), 0);
  EXPECT_STREQ(host, "qvhost");
  EXPECT_STREQ(service, "snmp");
  std::memcpy(&sin.sin_addr, "\xc0\x00\x02\x08", 4);  // not ours
  ASSERT_EQ(ws.getnameinfo(sa, sizeof sin, host, sizeof host, nullptr, 0, 0), 0);
  // An address without a name falls back to its numeric text, and NI_NAMEREQD turns that fallback
  // into an error.
  EXPECT_STREQ(host, "192.0.2.8");
  EXPECT_EQ(ws.getnameinfo(sa, sizeof sin, host, sizeof host, nullptr, 0, NI_NAMEREQD), WSAHOST_NOT_FOUND);
  EXPECT_EQ(ws.getnameinfo(sa, sizeof sin, host, 9, nullptr, 0, NI_NUMERICHOST), WSAEFAULT);
  // Eight bytes are fewer than the 16 of an IPv4 socket address, so the length is refused before
  // any lookup matters.
  EXPECT_EQ(ws.getnameinfo(sa, 8, host, sizeof host, nullptr, 0, 0), WSAEFAULT);
  // With neither a host nor a service buffer there is nothing to answer, which is an error too.
  EXPECT_EQ(ws.getnameinfo(sa, sizeof sin, nullptr, 0, nullptr, 0, 0), WSAHOST_NOT_FOUND);
  ws.WSACleanup();
}

TEST_F(Winsock, AnEntryPointCanBeRemoved) {
  // The library is named in another case than in Load, so the match has to ignore case. The
  // pointer in ws was fetched earlier in SetUp; the effect is seen by looking the name up again.
  plat::HideExport(u"WS2_32.dll", "getaddrinfo");
  // Cleared first, so that the error read below must come from the failed lookup.
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(ws.module, "getaddrinfo"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_NE(GetProcAddress(ws.module, "getnameinfo"), nullptr);
  // Names the library does not export are not found in the C library either.
  EXPECT_EQ(GetProcAddress(ws.module, "poll"), nullptr);
  EXPECT_EQ(GetProcAddress(ws.module, "recvmsg"), nullptr);
  EXPECT_EQ(GetProcAddress(ws.module, "getservent"), nullptr);
}

// ---------------------------------------------------------------------------
// IP Helper
// ---------------------------------------------------------------------------
TEST(IpHelper, GetAdaptersInfo) {
  LoadFixtureHost();
  ULONG size = 0;
  EXPECT_EQ(GetAdaptersInfo(nullptr, &size), static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, 2 * sizeof(IP_ADAPTER_INFO));  // the loopback adapter is not listed
  // One byte too few must be refused like no buffer at all, and the full size is written back to
  // the variable.
  ULONG small = size - 1;
  std::vector<unsigned char> buffer(size);
  auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  EXPECT_EQ(GetAdaptersInfo(info, &small), static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(small, size);
  ASSERT_EQ(GetAdaptersInfo(info, &size), static_cast<ULONG>(ERROR_SUCCESS));
  EXPECT_STREQ(info->AdapterName, "{4D36E972-E325-11CE-BFC1-08002BE10318}");
  EXPECT_STREQ(info->Description, "Intel Ethernet");
  EXPECT_EQ(info->AddressLength, 6u);
  EXPECT_EQ(std::memcmp(info->Address, "\x00\x1c\x42\x00\x00\x01", 6), 0);
  EXPECT_EQ(info->Index, 3u);
  EXPECT_EQ(info->Type, static_cast<UINT>(MIB_IF_TYPE_ETHERNET));
  EXPECT_EQ(info->DhcpEnabled, 1u);
  // This older structure carries addresses and masks as text, not as socket addresses.
  EXPECT_STREQ(info->IpAddressList.IpAddress.String, "192.168.10.20");
  EXPECT_STREQ(info->IpAddressList.IpMask.String, "255.255.255.0");
  EXPECT_EQ(info->IpAddressList.Next, nullptr);
  EXPECT_STREQ(info->GatewayList.IpAddress.String, "192.168.10.1");
  IP_ADAPTER_INFO* wlan = info->Next;
  ASSERT_NE(wlan, nullptr);
  // The records are laid out one after the other, so Next leads to the neighbouring array element.
  EXPECT_EQ(wlan, info + 1);
  EXPECT_EQ(wlan->Type, static_cast<UINT>(IF_TYPE_IEEE80211));
  EXPECT_STREQ(wlan->IpAddressList.IpAddress.String, "0.0.0.0");
  EXPECT_STREQ(wlan->GatewayList.IpAddress.String, "0.0.0.0");
  EXPECT_EQ(wlan->Next, nullptr);

  // Loopback only: no adapter.
  plat::NetworkHost host;
  plat::NetworkAdapter lo;
  lo.type = plat::kIfTypeSoftwareLoopback;
  host.adapters.push_back(lo);
  plat::SetNetworkHost(host);
  // The host does have an adapter, but loopback is left out of this call, so the answer is that
  // there is no data rather than a buffer size of zero.
  EXPECT_EQ(GetAdaptersInfo(nullptr, &size), static_cast<ULONG>(ERROR_NO_DATA));
  EXPECT_EQ(GetAdaptersInfo(nullptr, nullptr), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
}

TEST(IpHelper, GetAdaptersInfoChainsFurtherAddresses) {
  plat::NetworkHost host;
  plat::NetworkAdapter a;
  a.index = 7;
  a.hardware_address = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};  // InfiniBand-like
  // Three of the four addresses are IPv4. The IPv6 one must be skipped without breaking the chain.
  a.addresses = {{Ip("10.0.0.1"), 8}, {Ip("fe80::1"), 64}, {Ip("10.1.0.1"), 16}, {Ip("10.2.0.1"), 30}};
  host.adapters.push_back(a);
  plat::SetNetworkHost(host);
  ULONG size = 0;
  ASSERT_EQ(GetAdaptersInfo(nullptr, &size), static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
  // The first IPv4 address sits inside the adapter record, so only the second and third need an
  // extra IP_ADDR_STRING.
  EXPECT_EQ(size, sizeof(IP_ADAPTER_INFO) + 2 * sizeof(IP_ADDR_STRING));
  std::vector<unsigned char> buffer(size);
  auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  ASSERT_EQ(GetAdaptersInfo(info, &size), static_cast<ULONG>(ERROR_SUCCESS));
  EXPECT_EQ(info->AddressLength, 8u);  // at most 8 bytes shown
  std::vector<std::string> chain;
  for (IP_ADDR_STRING* s = &info->IpAddressList; s; s = s->Next)
    chain.push_back(std::string(s->IpAddress.String) + "/" + s->IpMask.String);
  // Prefix lengths come back as dotted masks: 30 leading one bits give 255.255.255.252.
  EXPECT_EQ(chain,
            (std::vector<std::string>{"10.0.0.1/255.0.0.0", "10.1.0.1/255.255.0.0", "10.2.0.1/255.255.255.252"}));
  const auto* end = buffer.data() + buffer.size();
  // Starts at Next because the first entry is part of the adapter record. The others must lie
  // behind that record and end within the buffer.
  for (IP_ADDR_STRING* s = info->IpAddressList.Next; s; s = s->Next) {
    EXPECT_GE(reinterpret_cast<const unsigned char*>(s), buffer.data() + sizeof(IP_ADAPTER_INFO));
    EXPECT_LE(reinterpret_cast<const unsigned char*>(s + 1), end);
  }
}

// Turns a socket address back into text and checks the Windows sizes on the way, 16 bytes for IPv4
// and 28 for IPv6. The IPv4 branch sets no family and relies on a new IpAddress being IPv4.
std::string SockaddrText(const SOCKET_ADDRESS& a) {
  plat::IpAddress ip;
  if (a.lpSockaddr->sa_family == AF_INET) {
    EXPECT_EQ(a.iSockaddrLength, 16);
    std::memcpy(ip.bytes.data(), &reinterpret_cast<SOCKADDR_IN*>(a.lpSockaddr)->sin_addr, 4);
  } else {
    EXPECT_EQ(a.lpSockaddr->sa_family, AF_INET6);
    EXPECT_EQ(a.iSockaddrLength, 28);
    auto* sin6 = reinterpret_cast<SOCKADDR_IN6*>(a.lpSockaddr);
    ip.family = plat::kAddressFamilyIPv6;
    std::memcpy(ip.bytes.data(), sin6->sin6_addr.u.Byte, 16);
    // Without the scope the text would lose its "%3" and the link-local comparisons would fail.
    ip.scope_id = sin6->sin6_scope_id;
  }
  return ip.ToString();
}

// Returns the filled buffer itself, since the records hold pointers into it. The caller must keep
// the vector alive and must not resize it while reading them.
std::vector<unsigned char> ReadAdapterAddresses(ULONG family, ULONG flags) {
  // As the job identifier does it: 11000 bytes first, then what is asked for.
  std::vector<unsigned char> buffer(11000);
  ULONG size = static_cast<ULONG>(buffer.size());
  ULONG rc =
      GetAdaptersAddresses(family, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  if (rc == ERROR_BUFFER_OVERFLOW) {
    // Resizing may move the storage, so the whole list is requested again instead of using
    // anything from the first attempt.
    buffer.resize(size);
    rc = GetAdaptersAddresses(family, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  EXPECT_EQ(rc, static_cast<ULONG>(ERROR_SUCCESS));
  // Returning the local vector hands over its heap block. A real copy would leave the pointers
  // inside aimed at the old block.
  return buffer;
}

TEST(IpHelper, GetAdaptersAddresses) {
  LoadFixtureHost();
  auto buffer = ReadAdapterAddresses(AF_UNSPEC, GAA_FLAG_INCLUDE_PREFIX);
  // Unlike GetAdaptersInfo, this call lists the loopback adapter, and in this host it comes first.
  auto* lo = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
  EXPECT_EQ(lo->Length, sizeof(IP_ADAPTER_ADDRESSES));
  EXPECT_EQ(lo->IfType, static_cast<IFTYPE>(IF_TYPE_SOFTWARE_LOOPBACK));
  EXPECT_EQ(lo->PhysicalAddressLength, 0u);
  EXPECT_EQ(lo->Mtu, 65536u);
  IP_ADAPTER_ADDRESSES* eth = lo->Next;
  ASSERT_NE(eth, nullptr);
  EXPECT_STREQ(eth->AdapterName, "{4D36E972-E325-11CE-BFC1-08002BE10318}");
  EXPECT_EQ(std::u16string(eth->FriendlyName), u"Ethernet");
  EXPECT_EQ(std::u16string(eth->Description), u"Intel Ethernet");
  // A missing suffix is an empty string, not a null pointer, so it can be read without a test.
  EXPECT_EQ(std::u16string(eth->DnsSuffix), u"");
  EXPECT_EQ(eth->IfIndex, 3u);
  EXPECT_EQ(eth->Ipv6IfIndex, 3u);
  EXPECT_EQ(eth->PhysicalAddressLength, 6u);
  EXPECT_EQ(std::memcmp(eth->PhysicalAddress, "\x00\x1c\x42\x00\x00\x01", 6), 0);
  EXPECT_EQ(eth->Flags,
            static_cast<ULONG>(IP_ADAPTER_DHCP_ENABLED | IP_ADAPTER_IPV4_ENABLED | IP_ADAPTER_IPV6_ENABLED));
  EXPECT_EQ(eth->OperStatus, IfOperStatusUp);
  EXPECT_EQ(eth->IfType, static_cast<IFTYPE>(IF_TYPE_ETHERNET_CSMACD));
  std::vector<std::string> unicast;
  for (auto* u = eth->FirstUnicastAddress; u; u = u->Next)
    unicast.push_back(SockaddrText(u->Address) + "/" + std::to_string(u->OnLinkPrefixLength));
  EXPECT_EQ(unicast, (std::vector<std::string>{"192.168.10.20/24", "fe80::21c:42ff:fe00:1%3/64"}));
  std::vector<std::string> prefixes;
  for (auto* p = eth->FirstPrefix; p; p = p->Next)
    prefixes.push_back(SockaddrText(p->Address) + "/" + std::to_string(p->PrefixLength));
  EXPECT_EQ(prefixes, (std::vector<std::string>{"192.168.10.0/24", "fe80::/64"}));
  EXPECT_EQ(eth->FirstGatewayAddress, nullptr);  // only with GAA_FLAG_INCLUDE_GATEWAYS
  IP_ADAPTER_ADDRESSES* wlan = eth->Next;
  ASSERT_NE(wlan, nullptr);
  EXPECT_EQ(wlan->OperStatus, IfOperStatusDown);
  EXPECT_EQ(wlan->FirstUnicastAddress, nullptr);
  EXPECT_EQ(wlan->Next, nullptr);
  // Every pointer stays inside the caller's buffer.
  const unsigned char* begin = buffer.data();
  const unsigned char* end = begin + buffer.size();
  // The socket addresses are separate blocks reached through pointers, so their full length is
  // checked against the buffer and not just their start.
  for (auto* a = lo; a; a = a->Next)
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      auto* p = reinterpret_cast<const unsigned char*>(u->Address.lpSockaddr);
      EXPECT_TRUE(p >= begin && p + u->Address.iSockaddrLength <= end);
    }
}

TEST(IpHelper, GetAdaptersAddressesFamiliesAndSizes) {
  LoadFixtureHost();
  auto buffer = ReadAdapterAddresses(AF_INET6, 0x1E);
  std::vector<std::string> seen;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
    std::string line = a->AdapterName;
    // An adapter without a matching address adds nothing, so its line is the bare name, as for
    // wlan0.
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) line.append(" ").append(SockaddrText(u->Address));
    seen.push_back(line);
  }
  // The family filters addresses: the Ethernet adapter stays in the list but shows its IPv6
  // address alone.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "lo ::1%1", "{4D36E972-E325-11CE-BFC1-08002BE10318} fe80::21c:42ff:fe00:1%3", "wlan0"}));
  // This assignment releases the previous buffer and with it the earlier records; the texts in
  // seen are copies and remain valid.
  buffer = ReadAdapterAddresses(AF_INET, GAA_FLAG_INCLUDE_GATEWAYS);
  auto* eth = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data())->Next;
  ASSERT_NE(eth, nullptr);
  ASSERT_NE(eth->FirstGatewayAddress, nullptr);
  EXPECT_EQ(SockaddrText(eth->FirstGatewayAddress->Address), "192.168.10.1");
  // The adapter without any address is listed for either family.
  ASSERT_NE(eth->Next, nullptr);
  EXPECT_STREQ(eth->Next->AdapterName, "wlan0");
  ULONG size = 100;
  std::vector<unsigned char> small(100);
  EXPECT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(small.data()), &size),
            static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
  // The size must exceed the three fixed records because names and addresses are stored in the
  // same buffer.
  EXPECT_GT(size, 3 * sizeof(IP_ADAPTER_ADDRESSES));
  EXPECT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, nullptr), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetAdaptersAddresses(99, 0, nullptr, nullptr, &size), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
  // Comes last because it replaces the fixture with a host that has no adapters.
  plat::SetNetworkHost(plat::NetworkHost{});
  EXPECT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, &size), static_cast<ULONG>(ERROR_NO_DATA));
}

TEST(IpHelper, BestInterfaceAndTables) {
  LoadFixtureHost();
  // Packs two outcomes into one number: the interface index on success, 1000 plus the error code
  // on failure. The indexes in the fixture are small, so the two ranges do not meet.
  auto best_v4 = [](const char* text) -> DWORD {
    SOCKADDR_IN sin{};
    sin.sin_family = AF_INET;
    std::memcpy(&sin.sin_addr, Ip(text).bytes.data(), 4);
    DWORD index = 0;
    DWORD rc = GetBestInterfaceEx(reinterpret_cast<SOCKADDR*>(&sin), &index);
    return rc ? 1000 + rc : index;
  };
  auto best_v6 = [](const char* text) -> DWORD {
    plat::IpAddress ip = Ip(text);
    SOCKADDR_IN6 sin6{};
    sin6.sin6_family = AF_INET6;
    std::memcpy(sin6.sin6_addr.u.Byte, ip.bytes.data(), 16);
    // A link-local address exists on each link, so the scope says which one is meant; in
    // "fe80::9%3" it selects interface 3.
    sin6.sin6_scope_id = ip.scope_id;
    DWORD index = 0;
    DWORD rc = GetBestInterfaceEx(reinterpret_cast<SOCKADDR*>(&sin6), &index);
    return rc ? 1000 + rc : index;
  };
  EXPECT_EQ(best_v4("8.8.8.8"), 3u);        // default route
  EXPECT_EQ(best_v4("192.168.10.77"), 3u);  // on-link
  EXPECT_EQ(best_v4("127.0.0.5"), 1u);
  EXPECT_EQ(best_v6("::1"), 1u);
  EXPECT_EQ(best_v6("fe80::9%3"), 3u);
  EXPECT_EQ(best_v6("2001:db8::1"), 1000u + ERROR_NETWORK_UNREACHABLE);  // no global IPv6 address
  IPAddr destination;
  std::memcpy(&destination, "\xc0\xa8\x0a\x09", 4);
  DWORD index = 0;
  EXPECT_EQ(GetBestInterface(destination, &index), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(index, 3u);

  ULONG size = 0;
  ASSERT_EQ(GetIpForwardTable(nullptr, &size, TRUE), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // A four-byte entry count is followed by three rows. The table calls report a short buffer as
  // ERROR_INSUFFICIENT_BUFFER, where the adapter calls use ERROR_BUFFER_OVERFLOW.
  EXPECT_EQ(size, 4u + 3u * sizeof(MIB_IPFORWARDROW));
  std::vector<unsigned char> buffer(size);
  auto* routes = reinterpret_cast<MIB_IPFORWARDTABLE*>(buffer.data());
  ASSERT_EQ(GetIpForwardTable(routes, &size, TRUE), static_cast<DWORD>(NO_ERROR));
  ASSERT_EQ(routes->dwNumEntries, 3u);
  // Reads the value byte by byte in memory order, which is how these tables store addresses, so no
  // swap is needed.
  auto bytes = [](DWORD v) {
    const auto* b = reinterpret_cast<const unsigned char*>(&v);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
  };
  EXPECT_EQ(bytes(routes->table[0].dwForwardDest), "0.0.0.0");
  EXPECT_EQ(bytes(routes->table[0].dwForwardNextHop), "192.168.10.1");
  EXPECT_EQ(routes->table[0].dwForwardType, static_cast<DWORD>(MIB_IPROUTE_TYPE_INDIRECT));
  EXPECT_EQ(bytes(routes->table[1].dwForwardDest), "127.0.0.0");
  EXPECT_EQ(bytes(routes->table[2].dwForwardDest), "192.168.10.0");
  EXPECT_EQ(bytes(routes->table[2].dwForwardMask), "255.255.255.0");
  EXPECT_EQ(routes->table[2].dwForwardIfIndex, 3u);
  EXPECT_EQ(routes->table[2].dwForwardMetric1, 281u);

  size = 0;
  ASSERT_EQ(GetIpAddrTable(nullptr, &size, TRUE), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // Reuses the storage, so the pointer routes must not be used after this line.
  buffer.assign(size, 0);
  auto* addrs = reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data());
  ASSERT_EQ(GetIpAddrTable(addrs, &size, TRUE), static_cast<DWORD>(NO_ERROR));
  // One row per IPv4 address and not per adapter: wlan0 has none, so three adapters give two rows.
  ASSERT_EQ(addrs->dwNumEntries, 2u);
  EXPECT_EQ(bytes(addrs->table[0].dwAddr), "127.0.0.1");
  EXPECT_EQ(bytes(addrs->table[0].dwMask), "255.0.0.0");
  EXPECT_EQ(bytes(addrs->table[1].dwAddr), "192.168.10.20");
  EXPECT_EQ(addrs->table[1].dwIndex, 3u);
  // The field holds 1, not a full broadcast address such as 192.168.10.255.
  EXPECT_EQ(addrs->table[1].dwBCastAddr, 1u);

  size = 0;
  ASSERT_EQ(GetIfTable(nullptr, &size, TRUE), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 4u + 3u * sizeof(MIB_IFROW));
  buffer.assign(size, 0);
  auto* ifs = reinterpret_cast<MIB_IFTABLE*>(buffer.data());
  ASSERT_EQ(GetIfTable(ifs, &size, TRUE), static_cast<DWORD>(NO_ERROR));
  ASSERT_EQ(ifs->dwNumEntries, 3u);
  EXPECT_EQ(ifs->table[1].dwIndex, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ifs->table[1].bDescr)), "Intel Ethernet");
  // "Intel Ethernet" has 14 characters, and the length counts the terminator as well.
  EXPECT_EQ(ifs->table[1].dwDescrLen, 15u);
  EXPECT_EQ(ifs->table[1].dwPhysAddrLen, 6u);
  EXPECT_EQ(ifs->table[2].dwOperStatus, static_cast<DWORD>(MIB_IF_OPER_STATUS_NON_OPERATIONAL));
  DWORD count = 0;
  EXPECT_EQ(GetNumberOfInterfaces(&count), static_cast<DWORD>(NO_ERROR));
  // Loopback and the adapter that is down are both counted.
  EXPECT_EQ(count, 3u);

  plat::SetNetworkHost(plat::NetworkHost{});
  EXPECT_EQ(GetIpForwardTable(nullptr, &size, TRUE), static_cast<DWORD>(ERROR_NO_DATA));
  // The same address was reached through interface 3 above; without routes and adapters there is
  // no way to it.
  EXPECT_EQ(best_v4("8.8.8.8"), 1000u + ERROR_NETWORK_UNREACHABLE);
}

TEST(IpHelper, LoadedByNameAsALibrary) {
  LoadFixtureHost();
  HMODULE module = LoadLibraryA("iphlpapi.dll");
  ASSERT_NE(module, nullptr);
  using GetAdaptersInfoProc = ULONG (*)(PIP_ADAPTER_INFO, PULONG);
  auto get = reinterpret_cast<GetAdaptersInfoProc>(GetProcAddress(module, "GetAdaptersInfo"));
  ASSERT_NE(get, nullptr);
  // The pointer found by name is not the function linked directly, so the answers through it are
  // checked separately. They must agree with the direct call: the same error and room for two
  // adapters.
  EXPECT_NE(reinterpret_cast<void*>(get), reinterpret_cast<void*>(&GetAdaptersInfo));
  ULONG size = 0;
  EXPECT_EQ(get(nullptr, &size), static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, 2 * sizeof(IP_ADAPTER_INFO));
  for (const char* name : {"GetAdaptersAddresses", "GetBestInterfaceEx", "GetIpForwardTable", "GetNumberOfInterfaces",
                           "GetIfTable", "GetIpAddrTable"})
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  // get points into this module and must not be called after the release.
  FreeLibrary(module);
}

// ---------------------------------------------------------------------------
// The model itself
// ---------------------------------------------------------------------------
TEST(NetworkHost, FixtureFileAndReset) {
  LoadFixtureHost();
  plat::NetworkHost host = plat::CurrentNetworkHost();
  EXPECT_TRUE(plat::NetworkHostInjected());
  EXPECT_EQ(host.host_name, "office-pc");
  ASSERT_EQ(host.addresses.size(), 4u);
  EXPECT_EQ(host.addresses[1].ToString(), "fe80::21c:42ff:fe00:1%3");
  ASSERT_EQ(host.adapters.size(), 3u);
  EXPECT_EQ(host.adapters[1].hardware_address, (std::vector<std::uint8_t>{0x00, 0x1C, 0x42, 0x00, 0x00, 0x01}));
  EXPECT_TRUE(host.adapters[1].dhcp_enabled);
  EXPECT_FALSE(host.adapters[2].up);
  EXPECT_EQ(host.adapters[2].mtu, 1500u);  // the default
  ASSERT_EQ(host.routes.size(), 3u);
  EXPECT_EQ(host.routes[0].type, 4u);

  // Each text breaks one rule: a top level that is not an object, a prefix above 32, a malformed
  // hardware address, an IPv6 route destination, an address that does not parse and a negative
  // index. Parsing must refuse it and also give a reason.
  for (const char* bad : {"[]", R"({"adapters": [{"addresses": ["10.0.0.1/33"]}]})",
                          R"({"adapters": [{"hardware_address": "0:1"}]})", R"({"routes": [{"destination": "::1"}]})",
                          R"({"addresses": ["nowhere"]})", R"({"adapters": [{"index": -1}]})"}) {
    std::string error;
    EXPECT_FALSE(plat::ParseNetworkHost(bad, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(plat::LoadNetworkHostFile("/nonexistent/host.json"));
  // A failed load must leave the host injected earlier in place instead of clearing it.
  EXPECT_EQ(plat::CurrentNetworkHost().host_name, "office-pc");  // unchanged
  // Drops the injected description, which is how a test returns to the state without one.
  plat::ResetAll();
  EXPECT_FALSE(plat::NetworkHostInjected());
}

// Runs against the machine it is on, so it checks relations that hold on a Linux system instead of
// fixed values.
TEST(NetworkHost, RealMachine) {
  plat::NetworkHost host = plat::ReadRealNetworkHost();
  std::ifstream in("/proc/sys/kernel/hostname");
  std::string name;
  std::getline(in, name);
  EXPECT_EQ(host.host_name, name);
  for (const auto& a : host.adapters) {
    // The checks apply to loopback adapters; a machine that reports none passes without them.
    if (a.type != plat::kIfTypeSoftwareLoopback) continue;
    bool has_loopback = false;
    for (const auto& u : a.addresses) has_loopback = has_loopback || u.address.ToString() == "127.0.0.1";
    EXPECT_TRUE(has_loopback) << a.name;
    // Loopback has no hardware address, which the model shows as an empty list and not as six zero
    // bytes.
    EXPECT_TRUE(a.hardware_address.empty());
  }
  for (const auto& r : host.routes) EXPECT_TRUE(r.destination.IsV4());
}

}  // namespace
